#!/bin/bash
# The fast bus (--fast) timed on a real kernel: the QEMU guest of the proof
# (tests/qemu) with the benchmark's timer added to its initramfs, running
# ddcedid beside i2c-tools (busybox's i2cdump, i2ctransfer and i2cset) on
# three buses from one boot: radeon's bit-banged DVI bus (plain I2C, QEMU's
# read-only display model: reads only), i2c-stub (SMBus with I2C block
# transfers) and the PIIX4 SMBus with its EEPROM (byte transfers only).
# Prints each figure, the transfer counts from the kernel's i2c and smbus
# trace, and the ratios against the goals. The reads of a bus, and the paced
# read beside the wait loops, take turns a run each (run-timed --interleaved),
# so that what else the host does weighs on both sides of a ratio alike.
#
# Also: for each read, the time from the program's start to its first
# transfer and from its last transfer to its exit (the kernel trace's
# scheduler events beside its i2c and smbus ones), and for the paced runs the
# share of a CPU they used (user and system) and the page faults they took,
# beside a plain clock_nanosleep loop making the same waits (the list of a
# paced read's waits comes from ddcedid-sim's call log of the same read on
# the host), and the same loop making them in 133 sleeps.
#
#   qemu_bench.sh CACHE WORK DDCEDID RUN_TIMED WAIT_LOOP DDCEDID_SIM PROOF_SOURCE
#
# Not a test: build the qemu-bench target, or run this by hand.

set -euo pipefail

[ $# -eq 7 ] || { echo "usage: $0 CACHE WORK DDCEDID RUN_TIMED WAIT_LOOP DDCEDID_SIM PROOF_SOURCE" >&2; exit 2; }
cache=$1 work=$2 ddcedid=$3 run_timed=$4 wait_loop=$5 sim=$6 source=$7
proof=$source/qemu_proof.sh

bash "$proof" prepare "$cache" "$work" "$ddcedid" "$source"

# A second cpio archive after the first: the kernel unpacks both.
extra=$work/extra
rm -rf "$extra"
mkdir -p "$extra/bin"
cp "$run_timed" "$extra/bin/run-timed"
cp "$wait_loop" "$extra/bin/wait-loop"
# The waits of a paced read of the guest's sample, as the virtual display
# logs them (one number a line).
mkdir -p "$work/waits"
{ printf '{ "clock": "virtual", "call_log": "%s", "outputs": [ { "port": 0, "eeprom": "' "$work/waits/calls.txt"
  tr '\n' ' ' < "$source/lumen1904_edid.txt"
  printf '" } ] }\n'; } > "$work/waits/display.json"
rm -f "$work/waits/calls.txt"
DDCEDID_DISPLAY=$work/waits/display.json "$sim" -q > /dev/null
awk '$1 == "wait" { print $2 }' "$work/waits/calls.txt" > "$extra/bin/read-waits.txt"
echo "a paced read waits $(wc -l < "$extra/bin/read-waits.txt") times, $(awk '{ s += $1 } END { print s }' "$extra/bin/read-waits.txt") ms in all"
# The same waits in as many sleeps as the paced read on the PIIX4 makes
# transfers, 133, each the sum of one run of consecutive waits: what the
# sleeps of a run that sleeps once a transfer cost by themselves.
awk '{ w[NR] = $1 } END { for (i = 1; i <= NR; i++) s[int((i - 1) * 133 / NR)] += w[i]
                          for (k = 0; k < 133; k++) print s[k] }' "$extra/bin/read-waits.txt" \
    > "$extra/bin/read-waits-133.txt"
(cd "$extra" && find . | busybox cpio -o -H newc 2> /dev/null) >> "$work/initrd.cpio"

log=$work/bench.log
bash "$proof" boot "$work" bench > "$log" || { cat "$log"; exit 1; }

sed -n '/^BENCH START$/,/^BENCH END$/p' "$log" | grep -v '^BENCH' | awk '
    function m(name) { if (!(name in figure)) return 0; return figure[name] + 0 }
    function ratio(a, b) { return m(b) > 0 ? m(a) / m(b) : 0 }
    / transfers: / {
        bus = $1
        what = $0; sub(/^[^ ]+ transfers: /, "", what); sub(/: [0-9]+$/, "", what)
        count[bus ": " what] = $NF
        order[++n] = bus ": " what
        next
    }
    / edges: / { print "  " $0; next }
    / median / {
        name = $0; sub(/: median .*/, "", name)
        v = $0; sub(/.*: median /, "", v); sub(/ ms.*/, "", v)
        figure[name] = v
        cpu = $0; sub(/.*, CPU /, "", cpu); sub(/ of the wall time.*/, "", cpu)
        figure[name " cpu"] = cpu
        parts = $0; sub(/.* of the wall time, /, "", parts)
        fastest = substr($0, index($0, "fastest")); sub(/, CPU .*/, "", fastest)
        printf "  %-46s %9.1f ms   (%s; CPU %s: %s)\n", name, v, fastest, cpu, parts
        next
    }
    { print "  " $0 }
    END {
        printf "\n  transfers (kernel trace)\n"
        for (i = 1; i <= n; i++)
            printf "  %-46s %6d\n", order[i], count[order[i]]
        printf "\n"
        printf "  radeon read --fast / one i2ctransfer            %5.2fx  (goal <= 1.1x)\n",
               ratio("radeon read: ddcedid --fast", "radeon read: one i2ctransfer")
        printf "  radeon read --fast / i2cdump -r                 %5.2fx\n",
               ratio("radeon read: ddcedid --fast", "radeon read: i2cdump -r")
        printf "  stub   read --fast / i2cdump -r                 %5.2fx  (goal <= 1.0x)\n",
               ratio("stub read: ddcedid --fast", "stub read: i2cdump -r")
        printf "  stub   update --fast / dump + 128 i2cset + dump %5.2fx\n",
               ratio("stub update: ddcedid --fast", "stub update: i2cdump, 128 i2cset, i2cdump")
        printf "  piix4  read --fast / i2cdump -r                 %5.2fx\n",
               ratio("piix4 read: ddcedid --fast", "piix4 read: i2cdump -r")
        printf "  piix4  update --fast / dump + 128 i2cset + dump %5.2fx\n",
               ratio("piix4 update: ddcedid --fast", "piix4 update: i2cdump, 128 i2cset, i2cdump")
        printf "  piix4  paced read / --fast read                 %5.1fx\n",
               ratio("piix4 read: ddcedid", "piix4 read: ddcedid --fast")
        printf "  piix4  paced update / --fast update             %5.1fx\n",
               ratio("piix4 update: ddcedid", "piix4 update: ddcedid --fast")
        printf "  piix4  paced read / clock_nanosleep loop        %5.3fx  (goal <= 1x)\n",
               ratio("piix4 read: ddcedid", "piix4 read: clock_nanosleep loop of the same waits")
        printf "  piix4  paced read CPU                           %6s  (goal <= 3%%)\n",
               figure["piix4 read: ddcedid cpu"]
        printf "  piix4  its waits in a loop: CPU, 2,463 / 133 sleeps  %s / %s\n",
               figure["piix4 read: clock_nanosleep loop of the same waits cpu"],
               figure["piix4 read: the same loop, the waits in 133 sleeps cpu"]
        printf "  piix4  paced update CPU                         %6s  (goal <= 3%%)\n",
               figure["piix4 update: ddcedid cpu"]
    }'
