#!/bin/bash
# deb_package_check.sh BUILD_DIR WORK_DIR EXPECT_DDCEDID
#
# Makes the Debian package of BUILD_DIR with cpack in WORK_DIR, checks that
# it holds the programs, the man pages and the README where Debian keeps
# them, unpacks it into a scratch root and runs that root's ddcedid-sim -q
# on the built-in display. EXPECT_DDCEDID is YES when the build has the
# real-display program too.
set -euo pipefail
build=$1
work=$2
expect_ddcedid=$3

fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
debs=("$work"/out/*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "expected one .deb in $work/out"
deb=${debs[0]}
echo "package: $deb"
dpkg-deb --info "$deb"

expected=(
  ./usr/bin/ddcedid-sim
  ./usr/share/man/man1/ddcedid.1
  ./usr/share/man/man1/ddcedid-sim.1
  ./usr/share/doc/ddcedid/README.md
)
[[ $expect_ddcedid == YES ]] && expected+=(./usr/bin/ddcedid)
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
[[ -L $root/usr/share/man/man1/ddcedid-sim.1 ]] || fail "ddcedid-sim.1 is not a link to ddcedid.1"
[[ $(readlink "$root/usr/share/man/man1/ddcedid-sim.1") == ddcedid.1 ]] ||
  fail "ddcedid-sim.1 does not point at ddcedid.1"

output=$(env -u DDCEDID_DISPLAY "$root/usr/bin/ddcedid-sim" -q) || fail "the installed ddcedid-sim -q exited $?"
[[ $output == "no input file specified - no update check performed" ]] ||
  fail "the installed ddcedid-sim -q printed: $output"
echo "installed ddcedid-sim -q: $output"
