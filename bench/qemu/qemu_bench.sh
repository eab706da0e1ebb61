#!/bin/bash
# The fast bus (--fast) timed on a real kernel: the QEMU guest of the proof
# (tests/qemu) with the benchmark's timer added to its initramfs, running
# ddcedid beside i2c-tools (busybox's i2cdump and i2cset) on the same PIIX4
# SMBus and EEPROM. Prints each figure and the ratios against the goals.
#
#   qemu_bench.sh CACHE WORK DDCEDID RUN_TIMED PROOF_SOURCE
#
# Not a test: build the qemu-bench target, or run this by hand.

set -euo pipefail

[ $# -eq 5 ] || { echo "usage: $0 CACHE WORK DDCEDID RUN_TIMED PROOF_SOURCE" >&2; exit 2; }
cache=$1 work=$2 ddcedid=$3 run_timed=$4 source=$5
proof=$source/qemu_proof.sh

bash "$proof" prepare "$cache" "$work" "$ddcedid" "$source"

# A second cpio archive after the first: the kernel unpacks both.
extra=$work/extra
rm -rf "$extra"
mkdir -p "$extra/bin"
cp "$run_timed" "$extra/bin/run-timed"
(cd "$extra" && find . | busybox cpio -o -H newc 2> /dev/null) >> "$work/initrd.cpio"

log=$work/bench.log
bash "$proof" boot "$work" bench > "$log" || { cat "$log"; exit 1; }

sed -n '/^BENCH START$/,/^BENCH END$/p' "$log" | grep -v '^BENCH' | awk '
    function median(name) { return figure[name] + 0 }
    {
        line = $0
        name = line; sub(/: median .*/, "", name)
        m = line; sub(/.*: median /, "", m); sub(/ ms.*/, "", m)
        figure[name] = m
        printf "  %-40s %9.1f ms   (%s)\n", name, m, substr(line, index(line, "fastest"))
    }
    END {
        read = median("read: ddcedid --fast") / median("read: i2cdump")
        upd = median("update: ddcedid --fast") / median("update: 128 i2cset")
        job = median("update: ddcedid --fast") / median("update: i2cdump, 128 i2cset, i2cdump")
        printf "\n"
        printf "  read   --fast / i2cdump                      %5.2fx  (goal <= 1.5x)\n", read
        printf "  update --fast / 128 i2cset                   %5.2fx  (goal <= 1.2x)\n", upd
        printf "  update --fast / i2cdump + 128 i2cset + dump  %5.2fx\n", job
        printf "  paced read / --fast read                     %5.1fx\n",
               median("read: ddcedid") / median("read: ddcedid --fast")
        printf "  paced update / --fast update                 %5.1fx\n",
               median("update: ddcedid") / median("update: ddcedid --fast")
    }'
