#!/bin/bash
# The README's Linux walk on a real Debian 12 system: the image of
# tools/fetch-debian-root (debootstrap) boots under QEMU with Debian's
# kernel, systemd as init and its udevd, QEMU's ATI RV100 card for the radeon
# driver and i2c-stub; debian_guest_walk.sh, run there by systemd, installs
# this build's package with apt, walks the README's steps as a user, reboots
# and removes the package. The image is only read: the guest writes to a
# copy-on-write layer that QEMU drops at the end, so every run starts from
# the same system. No network is used.
#
#   debian_walk.sh CACHE WORK BUILD SOURCE
#
# CACHE holds the image (tools/fetch-debian-root fills it, and is run here
# when it is empty and this runs as root); WORK is scratch; BUILD the build
# folder whose package (cpack) is installed; SOURCE this folder. What the
# proof needs but this machine lacks (QEMU, e2fsprogs, the image) makes it
# skip (exit 77) with the reason. DDCEDID_QEMU_ACCEL=kvm|tcg chooses the
# accelerator (default: kvm when /dev/kvm can be opened, else tcg).
set -euo pipefail
cache=$1
work=$2
build=$3
source=$4
tools=$source/../../tools

die() { echo "debian walk: $*" >&2; exit 1; }
skip() { echo "debian walk skipped: $*"; exit 77; }

for tool in qemu-system-x86_64 mke2fs cpack timeout; do
    command -v "$tool" > /dev/null ||
        skip "'$tool' is missing (Debian: apt-get install qemu-system-x86 e2fsprogs cmake coreutils)"
done
if ! bash "$tools/fetch-debian-root" --cached "$cache" > /dev/null; then
    [[ $(id -u) -eq 0 ]] && command -v debootstrap > /dev/null ||
        skip "no Debian image in $cache: run tools/fetch-debian-root once as root (tools/install-deps does)"
    echo "no Debian image in $cache yet: making one with tools/fetch-debian-root"
    bash "$tools/fetch-debian-root" "$cache" ||
        skip "no Debian image in $cache, and none could be made (offline?): run tools/fetch-debian-root once when online"
fi

rm -rf "$work"
mkdir -p "$work/disk"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; die "cpack -G DEB failed"; }
debs=("$work"/package/*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || die "expected one .deb in $work/package"
cp "${debs[0]}" "$source/../../README.md" "$work/disk/"
cp "$source/lumen1904_edid.txt" "$work/disk/sample_edid.txt"
cp "$source/debian_guest_walk.sh" "$work/disk/walk.sh"
mke2fs -q -t ext4 -L ddcedid-walk -d "$work/disk" "$work/walk.img" 64M

# KVM is used when it runs this kernel: with no root disk it must reach its
# panic within 20 s (where KVM cannot run a guest, qemu can still start and
# then hang).
kvm_runs() {
    { : < /dev/kvm; } 2> /dev/null && [[ -w /dev/kvm ]] || return 1
    timeout 20 qemu-system-x86_64 -M pc -accel kvm -m 256 -nodefaults -no-user-config -no-reboot \
        -display none -monitor none -serial "file:$work/kvm-probe.log" -kernel "$cache/vmlinuz" \
        -append "console=ttyS0 panic=-1 root=/dev/nowhere" < /dev/null > /dev/null 2>&1
    grep -q 'Kernel panic' "$work/kvm-probe.log"
}
accel=${DDCEDID_QEMU_ACCEL:-}
if [[ -z $accel ]]; then
    accel=tcg
    if kvm_runs; then accel=kvm; else echo "KVM cannot run the guest here: software emulation (tcg)"; fi
fi
# Two boots under emulation on a busy two-core machine; far less with KVM.
limit=1500
[[ $accel == kvm ]] && limit=600
token=$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
log=$work/console.log
echo "booting $cache/root.img with $accel (limit $limit s)"
start=$SECONDS
status=0
# systemd runs the walk from its command line and powers the guest off if
# the walk itself stops (the walk ends each boot by a reboot or power-off).
# drm_kms_helper.fbdev_emulation=0: no fbdev console, whose first mode set
# oopses in the radeon driver on the emulated card. no_timer_check: under
# emulation on a busy host the kernel's early IO-APIC timer check can count
# too few ticks and panic.
kernel_args=(console=ttyS0 root=LABEL=ddcedid-root rw quiet no_timer_check panic=-1
    drm_kms_helper.fbdev_emulation=0 systemd.show_status=0
    systemd.run=/mnt/walk/walk.sh systemd.run_success_action=none systemd.run_failure_action=poweroff
    "ddcedid_token=$token")
timeout "$limit" qemu-system-x86_64 \
    -M pc -accel "$accel" -m 1024 -nodefaults -no-user-config \
    -display none -monitor none -serial "file:$log" -device ati-vga,model=rv100 \
    -drive "file=$cache/root.img,format=raw,if=virtio,snapshot=on" \
    -drive "file=$work/walk.img,format=raw,if=virtio,readonly=on" \
    -kernel "$cache/vmlinuz" -initrd "$cache/initrd.img" -append "${kernel_args[*]}" \
    < /dev/null || status=$?
tr -d '\r' < "$log" | grep -v '^\[ *[0-9.]*\] ' || true
echo "the guest ran for $((SECONDS - start)) s ($accel)"
grep -a 'DDCEDID-WALK' "$log" | tr -d '\r' | sed "s/$token/TOKEN/" || true
[[ $status -ne 124 ]] || die "the guest did not finish within $limit s"
[[ $status -eq 0 ]] || die "qemu-system-x86_64 ended with status $status"
for boot in boot1 boot2; do
    # grep reads to the end (no -q; -a: as text, whatever the console wrote),
    # or tr ends with SIGPIPE, which pipefail takes for a failure.
    tr -d '\r' < "$log" | grep -ax "DDCEDID-WALK $token $boot status=0" > /dev/null ||
        die "the guest did not report success for $boot"
done
rm -rf "$work"
