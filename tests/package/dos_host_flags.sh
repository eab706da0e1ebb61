#!/bin/bash
# dos_host_flags.sh SOURCE WORK DOS_DIR CMAKE-ARGS...
#
# Builds the DOS programs on their own in WORK with a distribution's host
# flags in the environment (hardening that needs a C runtime and a linker
# driver the DOS programs do not have) and checks that DDCEDID.COM and
# VDISPLAY.COM come out byte for byte as this build's in DOS_DIR: the DOS
# toolchain must not take the host's flags.
set -euo pipefail
source=$1
work=$2
dos_dir=$3
shift 3

fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
export CFLAGS="-g -O2 -fstack-protector-strong -Wformat -Werror=format-security"
export CXXFLAGS=$CFLAGS
export CPPFLAGS="-Wdate-time -D_FORTIFY_SOURCE=2"
export LDFLAGS="-Wl,-z,relro,-z,now"
cmake -S "$source/platform/dos" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/dos-com.cmake" "$@" \
  >"$work/build.log" 2>&1 &&
  cmake --build "$work/build" -j4 >>"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; fail "the DOS programs did not build with the host's flags in the environment"; }
for program in DDCEDID.COM VDISPLAY.COM; do
  cmp "$dos_dir/$program" "$work/build/$program" || fail "$program differs from the one built without host flags"
done
echo "DDCEDID.COM and VDISPLAY.COM are the same with the host's CFLAGS, CXXFLAGS, CPPFLAGS and LDFLAGS set"
rm -rf "$work"
