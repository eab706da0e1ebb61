#!/bin/bash
# deb_package_check.sh BUILD_DIR WORK_DIR EXPECT_DDCEDID LINTIAN STRICTNESS
#
# Makes the Debian package of BUILD_DIR with cpack in WORK_DIR, checks that
# it holds the programs, the gzipped man pages, the README, the copyright
# file and the changelog where Debian keeps them, has lintian find no error
# and no warning in it, unpacks it into a scratch root and runs that root's
# ddcedid-sim -q on the built-in display. EXPECT_DDCEDID is YES when the
# build has the real-display program too. LINTIAN is lintian's path, or NONE
# when it is not installed: then it is left out with a note, unless
# STRICTNESS is STRICT (CI), where that fails.
set -euo pipefail
build=$1
work=$2
expect_ddcedid=$3
lintian=$4
strictness=$5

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
  ./usr/share/man/man1/ddcedid.1.gz
  ./usr/share/man/man1/ddcedid-sim.1.gz
  ./usr/share/doc/ddcedid/README.md.gz
  ./usr/share/doc/ddcedid/reference.md.gz
  ./usr/share/doc/ddcedid/building.md.gz
  ./usr/share/doc/ddcedid/virtual-display.md.gz
  ./usr/share/doc/ddcedid/design-choices.md.gz
  ./usr/share/doc/ddcedid/copyright
  ./usr/share/doc/ddcedid/changelog.gz
)
[[ $expect_ddcedid == YES ]] && expected+=(./usr/bin/ddcedid ./usr/lib/udev/rules.d/61-ddcedid.rules
  ./usr/lib/udev/ddcedid-display-bus ./usr/lib/modules-load.d/ddcedid.conf
  ./usr/share/doc/ddcedid/examples/70-ddcedid-uaccess.rules)
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done

if [[ $lintian == NONE ]]; then
  [[ $strictness != STRICT ]] || fail "lintian is not installed (Debian: lintian)"
  echo "lintian not installed (Debian: lintian): the package was not checked with it"
else
  # Errors and warnings fail; what lintian only mentions is shown. Its
  # temporary files go to the work folder, which is removed with the rest.
  mkdir -p "$work/tmp"
  TMPDIR=$work/tmp "$lintian" --fail-on error,warning --display-info "$deb" ||
    fail "lintian found errors or warnings"
  echo "lintian: no errors or warnings"
fi

# With the rule, the scripts that apply it when the package comes and goes.
if [[ $expect_ddcedid == YES ]]; then
  control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
  for script in postinst postrm; do
    grep -qx "./$script" <<<"$control" || fail "the package has no $script"
  done
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
# The man page names the files where this build installs them.
if [[ $expect_ddcedid == YES ]]; then
  for path in /usr/lib/udev/rules.d/61-ddcedid.rules /usr/lib/modules-load.d/ddcedid.conf; do
    grep -qF "$path" <<<"$(gzip -dc "$root/usr/share/man/man1/ddcedid.1.gz" | sed 's/\\-/-/g')" ||
      fail "the man page does not name $path"
  done
fi
man=$root/usr/share/man/man1
[[ -L $man/ddcedid-sim.1.gz ]] || fail "ddcedid-sim.1.gz is not a link to ddcedid.1.gz"
[[ $(readlink "$man/ddcedid-sim.1.gz") == ddcedid.1.gz ]] ||
  fail "ddcedid-sim.1.gz does not point at ddcedid.1.gz"
# grep reads to the end (no -q): an early exit would end gzip with SIGPIPE,
# which pipefail takes for a failure.
gzip -dc "$man/ddcedid.1.gz" | grep '^\.TH ' > /dev/null || fail "ddcedid.1.gz holds no man page"
version=$(dpkg-deb -f "$deb" Version)
changelog_top=$(gzip -dc "$root/usr/share/doc/ddcedid/changelog.gz" | head -n 1)
[[ $changelog_top == "ddcedid ($version) "* ]] ||
  fail "the changelog's last entry is not for $version: $changelog_top"

output=$(env -u DDCEDID_DISPLAY "$root/usr/bin/ddcedid-sim" -q) || fail "the installed ddcedid-sim -q exited $?"
[[ $output == "no input file specified - no update check performed" ]] ||
  fail "the installed ddcedid-sim -q printed: $output"
echo "installed ddcedid-sim -q: $output"
rm -rf "$work"
