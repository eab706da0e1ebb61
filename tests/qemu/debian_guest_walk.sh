#!/bin/bash
# Run by systemd at boot in the Debian guest of debian_walk.sh (from the
# test's disk, mounted at /mnt/walk): the README's Linux walk, as the user
# walker would take it on this machine, with the commands of the README's
# blocks marked <!-- walk: NAME -->. Each "$ command" line of such a block is
# run as walker in a login shell (sudo for root, as the README says); the
# lines after it are what the README shows, and where they hold no output
# particular to a machine they must equal what the command printed, with
# every i2c-N read as i2c-N.
#
# The machine: Debian 12 with systemd and its udevd, the radeon driver on
# QEMU's ATI RV100 (its DVI connector has QEMU's read-only display model),
# the PIIX4 SMBus and i2c-stub with an EEPROM at 50h. No graphics driver
# gives i2c-stub a connector: the test publishes one for it, card0-DP-1
# with a ddc link, on a tmpfs over /sys/class/drm that also holds the
# radeon connectors (as links to their sysfs folders). Its EEPROM holds the
# sample EDID of a monitor.
#
# Boot 1 installs the package and walks (the uaccess rule too, with a login
# on the seat's console); then the guest reboots, and boot 2
# checks what holds after a reboot, then removes and purges the package.
# Each boot ends with "DDCEDID-WALK <token> boot<N> status=<failures>".
exec > /dev/ttyS0 2>&1
set -u
export LC_ALL=C PATH=/usr/sbin:/usr/bin:/sbin:/bin
walk=/mnt/walk
state=/var/lib/ddcedid-walk
token=$(sed -n 's/.*ddcedid_token=\([0-9a-f]*\).*/\1/p' /proc/cmdline)
failures=0
mkdir -p $state
boot=1
[ -f $state/boot1-done ] && boot=2

note_failure() { echo "FAIL $*"; failures=$((failures + 1)); }

check_equal() {
    if [ "$2" = "$3" ]; then
        echo "ok $1"
    else
        note_failure "$1"
        echo "  wanted: $2"
        echo "  got:    $3"
    fi
}

finish() {
    echo "DDCEDID-WALK $token boot$boot status=$failures"
    if [ $boot = 1 ] && [ $failures = 0 ]; then
        touch $state/boot1-done
        systemctl reboot
    else
        systemctl poweroff
    fi
    exit 0
}

uptime_s() { cut -d' ' -f1 /proc/uptime; }

# A file's bytes in hexadecimal, and hexadecimal tokens (standard input) as bytes.
hex_of() { od -An -v -tx1 "$1" 2> /dev/null | tr -d ' \n'; }
bytes_of_hex() { awk '{ for (i = 1; i <= NF; i++) printf "\\x%s", $i }' | xargs -0 printf; }

# --- the README's blocks -----------------------------------------------------

# The block after <!-- walk: NAME --> in the README, as it stands.
readme_block() {
    awk -v tag="<!-- walk: $1 -->" '
        $0 == tag { found = 1; next }
        found && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' $walk/README.md
}

normalize() { sed -E 's/i2c-[0-9]+/i2c-N/g'; }

# as USER COMMAND: the command in USER's login shell, in the home folder,
# standard error with standard output as a terminal shows them.
as() {
    runuser -l "$1" -c "$2" 2>&1
}

# walk NAME USER COMPARE: every "$ command" of the block, run as USER; with
# COMPARE=exact the output must be the block's lines after the command.
# Each command's output and status are kept in $state/NAME.<n>.{out,status}.
walk_block() {
    local name=$1 user=$2 compare=$3 n=0 command shown
    readme_block "$name" > $state/$name.block
    [ -s $state/$name.block ] || { note_failure "the README has no block walk: $name"; return; }
    while IFS= read -r line; do
        case $line in
            '$ '*)
                [ $n = 0 ] || walk_command "$name" $n "$user" "$compare"
                n=$((n + 1))
                printf '%s\n' "${line#\$ }" > $state/$name.$n.command
                : > $state/$name.$n.shown
                ;;
            *) [ $n = 0 ] || printf '%s\n' "$line" >> $state/$name.$n.shown ;;
        esac
    done < $state/$name.block
    [ $n = 0 ] && { note_failure "the README's block walk: $name has no \$ command"; return; }
    walk_command "$name" $n "$user" "$compare"
}

walk_command() {
    local name=$1 n=$2 user=$3 compare=$4 command start status
    command=$(cat $state/$name.$n.command)
    start=$(uptime_s)
    as "$user" "$command" > $state/$name.$n.out
    status=$?
    echo "$status" > $state/$name.$n.status
    echo "--- walk: $name, as $user: \$ $command (status $status, $(awk -v a="$start" -v b="$(uptime_s)" 'BEGIN { printf "%.1f", b - a }') s)"
    sed 's/^/    /' $state/$name.$n.out | head -n 40
    if [ "$compare" = exact ] &&
        ! diff -u <(normalize < $state/$name.$n.shown) <(normalize < $state/$name.$n.out); then
        note_failure "walk: $name: '$command' printed other than the README shows"
    fi
}

# status_of NAME N: the status of the block's Nth command.
status_of() { cat $state/$1.$2.status 2> /dev/null || echo none; }

# --- the machine ----------------------------------------------------------------

adapter_named() {
    local a
    for a in /sys/bus/i2c/devices/i2c-*; do
        case "$(cat $a/name)" in
            *"$1") echo "${a##*/i2c-}"; return ;;
        esac
    done
}

# The node's owner, group and mode as ls shows them: "root video crw-rw----".
node_access() {
    stat -c '%U %G %A' "/dev/i2c-$1" 2> /dev/null || echo "no node"
}

sample_bin=$state/sample.bin
# The sample EDID into the stub's EEPROM, byte by byte.
fill_stub() {
    local offset=0 byte
    for byte in $(cat $walk/sample_edid.txt); do
        i2cset -y "$stub" 0x50 $offset 0x$byte b || return 1
        offset=$((offset + 1))
    done
}

# The stub's first 128 bytes, read by i2c-tools, as a binary file.
stub_bytes() {
    i2cdump -y -r 0x00-0x7f "$stub" 0x50 b | awk 'NR > 1 { for (i = 2; i <= 17; i++) print $i }' |
        bytes_of_hex > "$1"
}

# Loads i2c-stub and publishes its connector on the tmpfs.
add_stub() {
    modprobe i2c-stub chip_addr=0x50 || { note_failure "loading i2c-stub"; return 1; }
    udevadm settle
    stub=$(adapter_named "SMBus stub driver")
    [ -n "$stub" ] || { note_failure "finding i2c-stub's adapter"; return 1; }
    publish_connectors "$(readlink -f /sys/bus/i2c/devices/i2c-$stub)"
}

# An adapter that comes after the connector naming it: the stub's adapter
# named by card0-DP-1 before the stub is loaded again, as a graphics
# driver's connector names its bus before (or after) the bus is there.
add_stub_after_connector() {
    local path number
    add_stub || return 1
    path=$(readlink -f /sys/bus/i2c/devices/i2c-$stub)
    number=$stub
    umount /sys/class/drm
    rmmod i2c-stub || { note_failure "unloading i2c-stub"; return 1; }
    udevadm settle
    publish_connectors "$path"
    modprobe i2c-stub chip_addr=0x50 || { note_failure "loading i2c-stub again"; return 1; }
    udevadm settle
    stub=$(adapter_named "SMBus stub driver")
    check_equal "the stub's adapter comes back as i2c-$number" "$number" "$stub"
}

# /sys/class/drm as the kernel has it, plus card0-DP-1 naming the adapter
# at sysfs path $1 (the stub's).
publish_connectors() {
    local entry
    mountpoint -q /sys/class/drm && umount /sys/class/drm
    mkdir -p $state/drm
    rm -rf $state/drm/*
    for entry in /sys/class/drm/*; do
        ln -s "$(readlink -f "$entry")" "$state/drm/${entry##*/}"
    done
    mount -t tmpfs -o mode=0755 none /sys/class/drm
    cp -a $state/drm/. /sys/class/drm/
    mkdir /sys/class/drm/card0-DP-1
    ln -s "$1" /sys/class/drm/card0-DP-1/ddc
    echo connected > /sys/class/drm/card0-DP-1/status
    cp $sample_bin /sys/class/drm/card0-DP-1/edid
}

# The nodes of the radeon card, the stub and the SMBus, and who may open them.
find_buses() {
    dvi=$(adapter_named DVI_DDC)
    vga=$(adapter_named VGA_DDC)
    monid=$(adapter_named MONID)
    piix4=$(adapter_named "SMBus PIIX4 adapter at 0700")
    [ -n "$piix4" ] || piix4=$(adapter_named "adapter at 0700")
    [ -n "$dvi" ] && [ -n "$vga" ] && [ -n "$monid" ] && [ -n "$piix4" ] ||
        note_failure "finding the radeon and PIIX4 buses (dvi=$dvi vga=$vga monid=$monid piix4=$piix4)"
    echo "buses: DVI i2c-$dvi, VGA i2c-$vga, MONID i2c-$monid, PIIX4 i2c-$piix4, stub i2c-${stub:-none}"
}

# The display buses are group video's; the SMBus and the card's bus that no
# connector names stay as Debian's i2c-tools rule leaves them.
check_access() {
    local when=$1 bus
    for bus in $dvi $vga ${stub:-}; do
        check_equal "$when: /dev/i2c-$bus is group video's" "root video crw-rw----" "$(node_access $bus)"
    done
    for bus in $piix4 $monid; do
        check_equal "$when: /dev/i2c-$bus stays group i2c's" "root i2c crw-rw----" "$(node_access $bus)"
    done
}

# The user's runs that show the access works: the backup compared.
check_user_runs() {
    local when=$1
    check_equal "$when: walker's -c of the backup" "Device and file match - no error" \
        "$(as walker "ddcedid -m 0 -q -c backup.bin")"
    check_equal "$when: walker reads the radeon display model (-m 1)" \
        "no input file specified - no update check performed" "$(as walker "ddcedid -m 1 -q --fast")"
}

udev_messages() {
    journalctl -b -q -o cat -u systemd-udevd 2> /dev/null | grep -i 'ddcedid' || true
}

# --- boot 1: install and walk -------------------------------------------------------

boot1() {
    local bus
    echo "boot 1 at $(uptime_s) s: $(uname -r), $(systemctl is-system-running 2> /dev/null)"
    udevadm settle
    bytes_of_hex < $walk/sample_edid.txt > $sample_bin
    # The machine as the user finds it: i2c-dev loaded (another tool's
    # doing), i2c-tools installed, the monitor's EDID in the stub.
    modprobe i2c-dev
    add_stub || return
    fill_stub || { note_failure "filling the stub"; return; }
    find_buses
    check_equal "before the package: the stub's node is group i2c's" "root i2c crw-rw----" "$(node_access $stub)"
    adduser --disabled-password --gecos "" stranger > /dev/null
    cp $walk/ddcedid_*.deb ~walker/
    chown walker: ~walker/*.deb

    walk_block install walker any
    check_equal "apt-get installs the package" 0 "$(status_of install 1)"
    dpkg-query -W -f '${Version}\n' ddcedid > /dev/null 2>&1 || note_failure "ddcedid is not installed"
    dpkg -L ddcedid > $state/package-files
    check_equal "udev says nothing of the rules" "" "$(udev_messages)"
    udevadm test "/sys/class/i2c-dev/i2c-$stub" > $state/udevadm-test.log 2>&1
    check_equal "udevadm test parses the rules without a message about them" "" \
        "$(grep -iE 'ddcedid.*(invalid|error|ignor|fail)' $state/udevadm-test.log)"
    # The nodes that were there before: the package's own trigger.
    check_access "after apt-get install"

    walk_block access walker any
    check_equal "the access step succeeds" "0 0" "$(status_of access 1) $(status_of access 2)"
    walk_block list walker any
    check_equal "-l exits 0" 0 "$(status_of list 1)"
    check_equal "-l lists the stub and the radeon connectors, then the unlinked bus" \
        "-m 0: card0-DP-1 i2c-$stub connected ZQX model 6404 serial 10845 name \"LUMEN 1904\" checksum ok, 1 block
-m 1: card0-DVI-I-1 i2c-$dvi $(cat /sys/class/drm/card0-DVI-I-1/status) no EDID
-m 2: card0-VGA-1 i2c-$vga $(cat /sys/class/drm/card0-VGA-1/status) no EDID" "$(grep '^-m' $state/list.1.out)"
    walk_block backup walker exact
    check_equal "the backup holds the monitor's EDID" "$(hex_of $sample_bin)" "$(hex_of ~walker/backup.bin)"
    walk_block look walker exact
    walk_block help walker any
    check_equal "man ddcedid and ddcedid --help exit 0" "0 0" "$(status_of help 1) $(status_of help 2)"
    grep -q '^usage: ddcedid ' $state/help.2.out || note_failure "--help shows no usage line"
    grep -q 'ddcedid' $state/help.1.out || note_failure "man ddcedid shows no page"

    # The EDID is damaged (the first eight bytes cleared), then restored.
    for offset in 0 1 2 3 4 5 6 7; do i2cset -y "$stub" 0x50 $offset 0x00 b; done
    walk_block restore walker exact
    stub_bytes $state/restored.bin
    check_equal "i2c-tools reads the restored EDID back" "$(hex_of $sample_bin)" "$(hex_of $state/restored.bin)"

    # Read through radeon's bit-banged bus: the backup of the read-only
    # display model equals what i2c-tools reads.
    as walker "ddcedid -m 1 -q -s dvi.bin" > /dev/null
    i2cdump -y -r 0x00-0x7f "$dvi" 0x50 b | awk 'NR > 1 { for (i = 2; i <= 17; i++) print $i }' |
        bytes_of_hex > $state/dvi.bin
    check_equal "a backup of the radeon display model (-m 1)" "$(hex_of $state/dvi.bin)" \
        "$(hex_of ~walker/dvi.bin)"

    # A user outside the group: the README's message about access, nothing else.
    walk_block denied stranger exact

    # Every event but remove, the change events of a trigger too. udevadm
    # cannot enumerate the tmpfs of connectors: every device is triggered
    # without it (the stub's node then has no connector and goes back to
    # group i2c), then the i2c-dev nodes with it.
    umount /sys/class/drm
    udevadm trigger || note_failure "udevadm trigger"
    udevadm settle
    check_equal "udevadm trigger, no connector names the stub: group i2c" "root i2c crw-rw----" \
        "$(node_access $stub)"
    publish_connectors "$(readlink -f /sys/bus/i2c/devices/i2c-$stub)"
    udevadm trigger --action=change --subsystem-match=i2c-dev || note_failure "udevadm trigger of i2c-dev"
    udevadm settle
    check_access "after udevadm trigger"
    check_user_runs "after udevadm trigger"

    # An adapter added later, with the connector naming it already there.
    add_stub_after_connector && fill_stub || note_failure "adding the stub after its connector"
    check_access "a new adapter"
    check_user_runs "a new adapter"

    # The connector after the node: radeon loaded again while i2c-dev is
    # loaded, so its buses' nodes come before its connectors.
    umount /sys/class/drm
    if rmmod radeon; then
        modprobe radeon
        udevadm settle
        find_buses
        publish_connectors "$(readlink -f /sys/bus/i2c/devices/i2c-$stub)"
        check_access "radeon loaded after i2c-dev"
    else
        note_failure "radeon cannot be unloaded"
    fi
    check_equal "udev said nothing of the rules" "" "$(udev_messages)"
    seat_access
}

# The uaccess rule, copied as the README says: a user in no group, logged in
# on the seat's active console (tty1, through PAM's login stack and
# pam_systemd, as a console login is), gets an ACL from logind on the display
# buses, and only on those, while the session lasts. The walk runs early in
# the boot, before D-Bus and logind would start: they are started here.
seat_access() {
    local bus
    walk_block uaccess walker any
    check_equal "the uaccess steps succeed" "0 0 0" \
        "$(status_of uaccess 1) $(status_of uaccess 2) $(status_of uaccess 3)"
    udevadm settle
    check_equal "udev says nothing of the uaccess rule" "" "$(udev_messages)"
    systemctl start dbus.service systemd-logind.service || note_failure "starting D-Bus and logind"
    adduser --disabled-password --gecos "" seated > /dev/null
    cp ~walker/backup.bin ~seated/ && chown seated: ~seated/backup.bin
    # In the session: wait for logind's ACL, then show the session, the
    # ACLs of the nodes (display buses, then the others) and a run of -c.
    cat > $state/seat.sh <<SEAT
cd
for i in \$(seq 50); do getfacl -p /dev/i2c-$stub | grep -q '^user:seated:' && break; sleep 0.2; done
loginctl show-session "\$XDG_SESSION_ID" -p Seat -p Active
for bus in $stub $dvi $vga $piix4 $monid; do
    echo "i2c-\$bus: \$(getfacl -p /dev/i2c-\$bus | grep '^user:seated:')"
done
ddcedid -m 0 -q -c backup.bin
SEAT
    systemd-run --quiet --wait --collect -p PAMName=login -p User=seated -p TTYPath=/dev/tty1 \
        -p StandardInput=tty -p StandardOutput=file:$state/seat.out -p StandardError=file:$state/seat.err \
        /bin/sh $state/seat.sh || note_failure "the session on tty1"
    cat $state/seat.err 2> /dev/null
    check_equal "the seat's session: ACLs on the display buses only, and its run of -c" "Seat=seat0
Active=yes
i2c-$stub: user:seated:rw-
i2c-$dvi: user:seated:rw-
i2c-$vga: user:seated:rw-
i2c-$piix4: 
i2c-$monid: 
Device and file match - no error" "$(cat $state/seat.out 2> /dev/null)"
    sleep 1
    check_equal "after the session, no ACL is left" "" "$(getfacl -p /dev/i2c-$stub | grep '^user:seated:')"
    rm /etc/udev/rules.d/70-ddcedid-uaccess.rules
    udevadm control --reload-rules
}

# --- boot 2: after a reboot, then removal -------------------------------------------

boot2() {
    local file left
    echo "boot 2 at $(uptime_s) s: $(systemctl is-system-running 2> /dev/null)"
    udevadm settle
    check_equal "i2c-dev is loaded at boot" yes "$([ -d /sys/module/i2c_dev ] && echo yes)"
    stub=
    add_stub_after_connector && fill_stub || { note_failure "adding the stub"; return; }
    find_buses
    check_access "after a reboot"
    check_user_runs "after a reboot"
    check_equal "udev says nothing of the rules" "" "$(udev_messages)"

    as walker "sudo apt-get remove -y ddcedid" > $state/remove.log || { cat $state/remove.log; note_failure "apt-get remove"; }
    for bus in $dvi $stub; do
        check_equal "after apt-get remove: /dev/i2c-$bus is group i2c's again" "root i2c crw-rw----" \
            "$(node_access $bus)"
    done
    check_equal "walker's run after the removal" "" "$(as walker "command -v ddcedid")"
    as walker "sudo apt-get purge -y ddcedid" > $state/purge.log || { cat $state/purge.log; note_failure "apt-get purge"; }
    check_equal "dpkg knows no ddcedid" "" "$(dpkg-query -W -f '${Status}' ddcedid 2> /dev/null)"
    left=
    while read -r file; do
        [ -d "$file" ] && continue
        [ -e "$file" ] || [ -L "$file" ] && left="$left $file"
    done < $state/package-files
    check_equal "no file of the package is left" "" "$left"
    check_equal "no trace under /etc or /var/lib/dpkg/info" "" \
        "$(find /etc /var/lib/dpkg/info /usr/lib/udev /usr/lib/modules-load.d -name '*ddcedid*' | tr '\n' ' ')"
}

if [ $boot = 1 ]; then boot1; else boot2; fi
finish
