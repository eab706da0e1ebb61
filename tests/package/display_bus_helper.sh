#!/bin/bash
# display_bus_helper.sh HELPER WORK
#
# The udev rules' helper (platform/linux/ddcedid-display-bus) on a sysfs
# tree made in WORK: a graphics card whose DVI connector's ddc link names
# adapter i2c-3, a VGA connector without a ddc link, a DisplayPort connector
# with its AUX adapter i2c-7 under it (found by the rules' own matching, so
# not by the helper), the card's sensor bus i2c-4 that no connector names, a
# motherboard SMBus i2c-0 and a later connector whose adapter i2c-9 has no
# node yet. udevadm is a stand-in that records what it is asked.
set -euo pipefail
helper=$1
work=$2
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work"
sys=$work/sys
pci=$sys/devices/pci0000:00/0000:00:02.0
mkdir -p "$pci"/{i2c-3,i2c-4,i2c-9} "$pci"/drm/card0/{card0-DVI-I-1,card0-VGA-1,card0-DP-1/i2c-7,card0-DP-2}
mkdir -p "$sys"/devices/pci0000:00/0000:00:01.3/i2c-0 "$sys"/class/drm
# Each adapter's i2c-dev device, with its device link back to the adapter.
for n in 0 3 4 7; do
  case $n in
    0) adapter=$sys/devices/pci0000:00/0000:00:01.3/i2c-0 ;;
    7) adapter=$pci/drm/card0/card0-DP-1/i2c-7 ;;
    *) adapter=$pci/i2c-$n ;;
  esac
  mkdir -p "$adapter/i2c-dev/i2c-$n"
  ln -s ../.. "$adapter/i2c-dev/i2c-$n/device"
done
ln -s ../../../i2c-3 "$pci/drm/card0/card0-DVI-I-1/ddc"
ln -s ../../../i2c-9 "$pci/drm/card0/card0-DP-2/ddc"
for c in card0-DVI-I-1 card0-VGA-1 card0-DP-1 card0-DP-2; do
  ln -s "../../devices/pci0000:00/0000:00:02.0/drm/card0/$c" "$sys/class/drm/$c"
done
ln -s ../../devices/pci0000:00/0000:00:02.0/drm/card0 "$sys/class/drm/card0"

mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$*" >> %q\n' "$work/udevadm.log" > "$work/bin/udevadm"
chmod +x "$work/bin/udevadm"

# run WANT-STATUS ARGS...: the helper's status, with the stand-in udevadm.
run() {
  local want=$1 status=0
  shift
  : > "$work/udevadm.log"
  DDCEDID_SYSFS=$sys PATH=$work/bin:$PATH sh "$helper" "$@" 2> "$work/err" || status=$?
  [[ $status == "$want" ]] || fail "ddcedid-display-bus $*: status $status, wanted $want ($(cat "$work/err"))"
}

# Which i2c-dev devices (udev's %p) are a connector's ddc bus.
gpu=/devices/pci0000:00/0000:00:02.0
while read -r devpath want; do
  run "$want" linked "$devpath"
done <<CASES
$gpu/i2c-3/i2c-dev/i2c-3 0
$gpu/i2c-4/i2c-dev/i2c-4 1
/devices/pci0000:00/0000:00:01.3/i2c-0/i2c-dev/i2c-0 1
$gpu/drm/card0/card0-DP-1/i2c-7/i2c-dev/i2c-7 1
$gpu/i2c-8/i2c-dev/i2c-8 1
CASES

# A connector's event asks for a change event on its adapter's i2c-dev
# device only: not for a connector without a ddc link, one whose adapter
# sits under it, or one whose adapter has no i2c-dev device yet.
run 0 refresh card0-DVI-I-1
[[ $(cat "$work/udevadm.log") == "trigger --action=change $sys$gpu/i2c-3/i2c-dev/i2c-3" ]] ||
  fail "refresh card0-DVI-I-1 asked udevadm: $(cat "$work/udevadm.log")"
for connector in card0-VGA-1 card0-DP-1 card0-DP-2; do
  run 0 refresh "$connector"
  [[ ! -s $work/udevadm.log ]] || fail "refresh $connector asked udevadm: $(cat "$work/udevadm.log")"
done

# Names that are not a device's are refused before anything is read.
for args in "linked" "linked card0-DVI-I-1" "linked i2c-3" "refresh i2c-3" \
            "linked $gpu/i2c-4/../i2c-3/i2c-dev/i2c-3" "refresh card0-DVI-I-1/.." \
            "refresh card0-DVI-I-1/ddc" "frobnicate $gpu/i2c-3/i2c-dev/i2c-3"; do
  # shellcheck disable=SC2086
  run 2 $args
  [[ ! -s $work/udevadm.log ]] || fail "ddcedid-display-bus $args asked udevadm"
done

((failures == 0)) || exit 1
echo "ddcedid-display-bus: all cases as expected"
rm -rf "$work"
