#!/bin/bash
# optional_parts.sh SOURCE WORK CMAKE-ARGS...
#
# Configures and builds SOURCE in WORK as a machine without clang, lld,
# libi2c and GoogleTest would: CMAKE-ARGS hide the system's program and
# header folders from CMake's searches (the host compiler, ar, make and gzip
# are named directly) and turn off the tests. The configure must pass and say
# that the DOS programs and ddcedid are left out and why, and ddcedid-sim
# must build.
set -euo pipefail
source=$1
work=$2
shift 2

fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cmake -S "$source" -B "$work/build" "$@" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "the configure failed"; }
cat "$work/configure.log"
grep -qx -- "-- DOS programs (DDCEDID.COM, VDISPLAY.COM): not built, clang++, ld.lld.* not found (Debian: clang lld binutils)" \
  "$work/configure.log" || fail "the configure did not say on one line that the DOS programs are left out"
grep -qF "ddcedid for real displays is NOT built: libi2c not found" "$work/configure.log" ||
  fail "the configure did not warn that ddcedid is left out"
grep -q "^GTest_DIR" "$work/build/CMakeCache.txt" && fail "the configure looked for GoogleTest with BUILD_TESTING=OFF"
cmake --build "$work/build" -j4 >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the build failed"; }
[[ -x $work/build/ddcedid-sim ]] || fail "no ddcedid-sim"
[[ ! -e $work/build/ddcedid && ! -e $work/build/dos ]] || fail "a part that was left out was built"
echo "configured and built without clang, lld, libi2c and GoogleTest: ddcedid-sim only"
rm -rf "$work"
