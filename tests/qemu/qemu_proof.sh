#!/bin/bash
# ddcedid on a real Linux kernel: Debian's own kernel boots under QEMU
# (software emulation, pc machine) from a small initramfs holding busybox, the
# kernel's i2c-piix4, i2c-dev, at24 and i2c-stub modules, the radeon driver
# with the modules it needs, the static ddcedid and a sample EDID.
# The guest's /init (guest_init.sh) runs the cases and prints a marker line
# with a token and its status on the serial console; a host timeout covers a
# hang.
#
#   qemu_proof.sh prepare CACHE WORK DDCEDID SOURCE
#       Take the kernel from CACHE (tools/fetch-vm-kernel fills it, and is
#       run here when it is empty) and build WORK/initrd.cpio.
#   qemu_proof.sh boot WORK SCENARIO
#       Boot it and run one scenario (eeprom; ddc: QEMU's i2c-ddc display
#       model in front of the EEPROM at 50h; radeon: the radeon driver on
#       QEMU's ATI RV100 card; stub: the kernel's i2c-stub).
#
# The only network used is Debian's package mirror, through apt-get, when the
# kernel cache is empty. What the proof needs but this machine lacks (QEMU,
# a static busybox, a kernel) makes it skip (exit 77) with the reason.

set -euo pipefail

boot_timeout=420

die() {
    echo "qemu proof: $*" >&2
    exit 1
}

is_static() {
    ! ldd "$1" > /dev/null 2>&1
}

# Gives up without failing when something the proof needs is not on this
# machine: prints why, leaves the reason in WORK/skipped for the boots, and
# exits 77, CTest's skip status here.
skip() {
    echo "qemu proof skipped: $*"
    [ -z "${skip_note:-}" ] || echo "$*" > "$skip_note"
    exit 77
}

need_or_skip() {
    local tool
    for tool in "$@"; do
        command -v "$tool" > /dev/null ||
            skip "'$tool' is missing (Debian: apt-get install qemu-system-x86 busybox-static xz-utils)"
    done
}

# Prints the folder of the kernel to boot from the cache, filled by
# tools/fetch-vm-kernel when it is empty (the only network the proof uses);
# fails when there is none and none can be fetched.
select_kernel() {
    local cache=$1 fetch=$2
    bash "$fetch" --cached "$cache" && return
    echo "no kernel in $cache yet: fetching one with tools/fetch-vm-kernel" >&2
    bash "$fetch" "$cache" >&2 && bash "$fetch" --cached "$cache"
}

# Copies one module (plain or xz-compressed; rel is its path under kernel/
# without .ko) into the initramfs as a plain .ko.
add_module() {
    local tree=$1 root=$2 version=$3 rel=$4 src dst
    src=$(ls "$tree/lib/modules/$version/kernel/$rel".ko* 2> /dev/null | head -n 1)
    [ -n "$src" ] || die "the kernel package has no $rel module"
    dst="$root/lib/modules/$version/kernel/$rel.ko"
    mkdir -p "$(dirname "$dst")"
    case "$src" in
        *.ko) cp "$src" "$dst" ;;
        *.ko.xz) xz -dc "$src" > "$dst" ;;
        *) die "cannot unpack $src" ;;
    esac
}

# Copies the module named `name` and every module it depends on (its
# depends= field), found anywhere in the package's tree; a name with no file
# is built into the kernel.
add_module_with_deps() {
    local tree=$1 root=$2 version=$3 name=$4 base src rel deps dep
    base="$tree/lib/modules/$version/kernel"
    src=$(find "$base" \( -name "$name.ko*" -o -name "$(echo "$name" | tr _ -).ko*" \
        -o -name "$(echo "$name" | tr - _).ko*" \) | head -n 1)
    [ -n "$src" ] || return 0
    rel=${src#"$base"/}
    rel=${rel%.ko*}
    [ -f "$root/lib/modules/$version/kernel/$rel.ko" ] && return 0
    add_module "$tree" "$root" "$version" "$rel"
    deps=$(grep -a -o 'depends=[^[:cntrl:]]*' "$root/lib/modules/$version/kernel/$rel.ko" |
        head -n 1 | sed 's/^depends=//' | tr ',' ' ')
    for dep in $deps; do
        add_module_with_deps "$tree" "$root" "$version" "$dep"
    done
}

prepare() {
    local cache=$1 work=$2 ddcedid=$3 source=$4 busybox pkg dir version root
    rm -rf "$work"
    mkdir -p "$work"
    skip_note="$work/skipped"
    need_or_skip qemu-system-x86_64 busybox xz timeout ldd
    busybox=$(command -v busybox)
    is_static "$busybox" || skip "$busybox is not static (Debian: apt-get install busybox-static)"
    [ -x "$ddcedid" ] || die "no static ddcedid at $ddcedid"
    is_static "$ddcedid" || die "$ddcedid is not statically linked"

    dir=$(select_kernel "$cache" "$source/../../tools/fetch-vm-kernel") ||
        skip "no kernel in $cache and none could be fetched from Debian's mirror" \
            "(offline, or stale package lists?); run tools/fetch-vm-kernel once when online"
    pkg=${dir##*/}
    version=$(cat "$dir/version")

    root="$work/root"
    mkdir -p "$root"/{bin,edid,proc,sys,dev,tmp,etc}
    cp "$busybox" "$root/bin/busybox"
    cp "$ddcedid" "$root/bin/ddcedid"
    cp "$source/lumen1904_edid.txt" "$root/edid/lumen1904.txt"
    cp "$source/lumen2702_edid.txt" "$root/edid/lumen2702.txt"
    cp "$source/guest_init.sh" "$root/init"
    # The udev rules' helper, which the guest runs without udev.
    mkdir -p "$root/rules"
    cp "$source/../../platform/linux/ddcedid-display-bus" "$root/rules/ddcedid-display-bus"
    chmod 0755 "$root/init"
    add_module "$dir/tree" "$root" "$version" drivers/i2c/i2c-dev
    add_module "$dir/tree" "$root" "$version" drivers/i2c/busses/i2c-piix4
    add_module "$dir/tree" "$root" "$version" drivers/misc/eeprom/at24
    add_module "$dir/tree" "$root" "$version" drivers/i2c/i2c-stub
    add_module_with_deps "$dir/tree" "$root" "$version" radeon
    "$busybox" depmod -b "$root" "$version"
    (cd "$root" && find . | "$busybox" cpio -o -H newc > "$work/initrd.cpio" 2> /dev/null)
    ln -s "$dir/$(cat "$dir/kernel")" "$work/kernel"
    echo "initramfs for $pkg ($(cat "$dir/kernel")): $work/initrd.cpio"
}

boot() {
    local work=$1 scenario=$2 token log devices=() start status
    [ ! -f "$work/skipped" ] || skip "$(cat "$work/skipped")"
    need_or_skip qemu-system-x86_64 timeout
    [ -f "$work/initrd.cpio" ] || die "nothing prepared in $work"
    token=$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
    log="$work/console-$scenario.log"
    case "$scenario" in
        ddc) devices=(-device i2c-ddc,address=0x50) ;;
        radeon|bench) devices=(-device ati-vga,model=rv100) ;;
    esac
    start=$(date +%s)
    status=0
    # no_timer_check: under software emulation on a busy host the kernel's
    # early check of the IO-APIC timer can count too few ticks and panic.
    timeout "$boot_timeout" qemu-system-x86_64 \
        -M pc -accel tcg -m 256 -nodefaults -no-user-config -no-reboot \
        -display none -monitor none -serial "file:$log" "${devices[@]}" \
        -kernel "$work/kernel" -initrd "$work/initrd.cpio" \
        -append "console=ttyS0 panic=-1 quiet no_timer_check ddcedid_token=$token ddcedid_scenario=$scenario" \
        < /dev/null || status=$?
    tr -d '\r' < "$log"
    echo "guest ran for $(($(date +%s) - start)) s"
    [ "$status" -ne 124 ] || die "the guest did not finish within $boot_timeout s"
    [ "$status" -eq 0 ] || die "qemu-system-x86_64 ended with status $status"
    # grep reads to the end (no -q; -a: as text, whatever the console wrote),
    # or tr ends with SIGPIPE, which pipefail takes for a failure.
    tr -d '\r' < "$log" | grep -ax "DDCEDID-PROOF $token $scenario status=0" > /dev/null ||
        die "the guest did not report success for scenario $scenario"
}

case "${1:-}" in
    prepare) shift; [ $# -eq 4 ] || die "usage: $0 prepare CACHE WORK DDCEDID SOURCE"; prepare "$@" ;;
    boot) shift; [ $# -eq 2 ] || die "usage: $0 boot WORK SCENARIO"; boot "$@" ;;
    *) die "usage: $0 prepare|boot ..." ;;
esac
