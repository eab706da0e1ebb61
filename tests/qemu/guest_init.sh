#!/bin/busybox sh
# /init of the test guest: real kernel I2C drivers, the static ddcedid, and
# QEMU's emulated devices on the PIIX4 SMBus. The kernel hands the unknown
# command-line words ddcedid_token= and ddcedid_scenario= to us as variables.
#
# Scenarios:
#   eeprom  the pc machine's zero-filled 256-byte EEPROMs at 50h to 57h
#   ddc     QEMU's read-only display model (i2c-ddc) answering at 50h
#   radeon  the kernel's radeon driver on QEMU's ATI RV100 (ati-vga), its
#           bit-banged DDC bus and QEMU's display model on it, and
#           --override through the kernel's debugfs
#   stub    i2c-stub: an SMBus adapter with I2C block transfers, and an
#           EDID of three blocks that it cannot reach beyond the second
#   bench   the eeprom machine, timing ddcedid beside i2cdump and i2cset
#           (needs /bin/run-timed, which the benchmark adds to the initramfs)
#
# Every case compares the program's whole standard output, standard error and
# exit status with what they must be. The last line is the marker the host
# looks for: "DDCEDID-PROOF <token> <scenario> status=<failed cases>".

/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc none /proc
mount -t sysfs none /sys
mount -t devtmpfs none /dev
mkdir -p /tmp
mount -t tmpfs none /tmp

# Users for the access cases: viewer is in group i2c, watcher in group video,
# stranger in neither.
mkdir -p /etc
echo 'root:x:0:0:root:/:/bin/sh
viewer:x:1000:1000::/tmp:/bin/sh
stranger:x:1001:1001::/tmp:/bin/sh
watcher:x:1002:1002::/tmp:/bin/sh' > /etc/passwd
echo 'root:x:0:
i2c:x:109:viewer
video:x:44:watcher
viewer:x:1000:
stranger:x:1001:
watcher:x:1002:' > /etc/group

failures=0
sample=/edid/lumen1904.txt
drm=/sys/class/drm

finish() {
    echo "DDCEDID-PROOF ${ddcedid_token:-none} ${ddcedid_scenario:-none} status=$failures"
    poweroff -f
}

note_failure() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

uptime_cs() {
    read up rest < /proc/uptime
    echo "${up%.*}${up#*.}"
}

# --- expected texts ----------------------------------------------------------

usage_text() {
    printf '\n EDID update utility\n'
    printf 'use: -f <filename>  to specify the text file containing the correct\n'
    printf '     EDID data for compare and reprogram\n'
    printf 'use: -c <filename>  to specify the text file containing the correct\n'
    printf '     EDID data for compare ONLY\n'
    printf 'use: -p to automatically update the first 8 bytes of the A0 EDID to 00 FF FF FF FF FF FF 00\n'
    printf 'use: -m A to specify the output to use, A=0 (default) for VGA, A=1 for DVI\n'
    printf 'use: -q to suppress most output\n'
    printf ' -f -c and -p are mutually exclusive options: use only one of these\n'
}

# "XX XX ... XX " as the program prints a block: from an EDID text file ...
hex_of_file() {
    awk '{ for (i = 1; i <= NF; i++) printf "%s ", toupper($i) }' "$1"
}

# ... and from the device, read independently of ddcedid (byte-data reads).
hex_of_device() {
    i2cdump -y -r "$2" "$bus" "$1" b |
        awk 'NR > 1 { for (i = 2; i <= 17; i++) printf "%s ", toupper($i) }'
}

zeros() {
    awk 'BEGIN { for (i = 0; i < 128; i++) printf "00 " }'
}

device_dump() {
    printf '\nEDID read from device:\n%s\n' "$1"
}

file_dump() {
    printf '\nEDID read from file:\n%s\n' "$1"
}

# --- running cases -----------------------------------------------------------

# run_case NAME STATUS COMMAND...: the command's standard output and error
# must equal /tmp/want.out and /tmp/want.err (empty when absent).
run_case() {
    name=$1
    want_status=$2
    shift 2
    [ -f /tmp/want.err ] || : > /tmp/want.err
    start=$(uptime_cs)
    "$@" > /tmp/got.out 2> /tmp/got.err
    status=$?
    took=$(( $(uptime_cs) - start ))
    if [ "$status" = "$want_status" ] && cmp -s /tmp/want.out /tmp/got.out &&
        cmp -s /tmp/want.err /tmp/got.err; then
        echo "ok $name ($((took / 100)).$((took % 100 / 10)) s)"
    else
        note_failure "$name: status $status, wanted $want_status"
        diff -u /tmp/want.out /tmp/got.out
        diff -u /tmp/want.err /tmp/got.err
    fi
    rm -f /tmp/want.out /tmp/want.err
}

# check_equal NAME WANT GOT
check_equal() {
    if [ "$2" = "$3" ]; then
        echo "ok $1"
    else
        note_failure "$1"
        echo "  wanted: $2"
        echo "  got:    $3"
    fi
}

# --- the machine -------------------------------------------------------------

modprobe i2c-piix4 && modprobe i2c-dev || { note_failure "loading i2c-piix4 and i2c-dev"; finish; }

adapter=
for a in /sys/bus/i2c/devices/i2c-*; do
    case "$(cat "$a/name")" in
        "SMBus PIIX4 adapter"*) adapter=$(readlink -f "$a") ;;
    esac
done
[ -n "$adapter" ] || { note_failure "finding the PIIX4 SMBus adapter"; finish; }
bus=${adapter##*/i2c-}
echo "PIIX4 SMBus: $adapter (/dev/i2c-$bus)"

# The guest has no display: give its SMBus the DRM connector entry a graphics
# driver would publish, on a tmpfs since sysfs takes no new entries.
connect() {
    mkdir -p $drm/card0-VGA-1
    rm -f $drm/card0-VGA-1/ddc
    ln -s "$1" $drm/card0-VGA-1/ddc
}
mount -t tmpfs none /sys/class
connect "$adapter"

# The bytes of an EDID text file as a binary file, as the kernel's edid
# attribute holds them.
binary_of_file() {
    printf "$(awk 'function digit(c) { return index("0123456789ABCDEF", toupper(c)) - 1 }
        { for (i = 1; i <= NF; i++)
              printf "\\%03o", digit(substr($i, 1, 1)) * 16 + digit(substr($i, 2, 1)) }' "$1")" > "$2"
}

# The sample with one byte of its serial text changed and the checksum made
# good again: a second block that differs from it.
other_sample() {
    awk 'NR == 8 { $2 = "59"; $16 = "DD" } { print }' $sample > "$1"
}

# The sample saying that one extension block follows (byte 126 = 1, the
# checksum made good again), then a small CTA-861 extension block: a 256-byte
# EDID in two lines, each as the program's dump prints it.
extended_sample() {
    awk 'function digit(c) { return index("0123456789ABCDEF", toupper(c)) - 1 }
         function value(t) { return digit(substr(t, 1, 1)) * 16 + digit(substr(t, 2, 1)) }
         { for (i = 1; i <= NF; i++) t[n++] = toupper($i) }
         END {
             t[126] = "01"
             sum = 0
             for (i = 0; i < 127; i++) sum += value(t[i])
             t[127] = sprintf("%02X", (256 - sum % 256) % 256)
             for (i = 0; i < 128; i++) printf "%s ", t[i]
             printf "\n"
             sum = 0
             for (i = 0; i < 127; i++) {
                 e = i < 4 ? substr("02030400", 2 * i + 1, 2) : sprintf("%02X", i)
                 sum += value(e)
                 printf "%s ", e
             }
             printf "%02X \n", (256 - sum % 256) % 256
         }' $sample > "$1"
}

# --- scenarios -------------------------------------------------------------

# -l reads only sysfs: the entries a graphics driver would publish, with the
# connector's status and the EDID it read; no I2C adapter is opened (i2c-dev
# is not even loaded here).
list_cases() {
    echo connected > $drm/card0-VGA-1/status
    binary_of_file $sample $drm/card0-VGA-1/edid
    mkdir -p $drm/card0-HDMI-A-1
    ln -s /sys/devices/platform/i2c-9 $drm/card0-HDMI-A-1/ddc
    echo disconnected > $drm/card0-HDMI-A-1/status
    : > $drm/card0-HDMI-A-1/edid
    rmmod i2c_dev
    { echo "-m 0: card0-HDMI-A-1 i2c-9 disconnected no EDID"
      echo "-m 1: card0-VGA-1 i2c-$bus connected ZQX model 6404 serial 10845 name \"LUMEN 1904\" checksum ok, 1 block"
    } > /tmp/want.out
    run_case "-l lists the connectors from sysfs alone" 0 ddcedid -l
    modprobe i2c-dev
    rm -r $drm/card0-HDMI-A-1 $drm/card0-VGA-1/status $drm/card0-VGA-1/edid
}

# The udev rules' helper (platform/linux/ddcedid-display-bus) on the guest's
# real i2c-dev device of the SMBus, as udev runs it (%p its devpath); then
# the group and mode the rule gives a matched node, for a member of video.
udev_rule_cases() {
    node=${adapter#/sys}/i2c-dev/i2c-$bus
    sh /rules/ddcedid-display-bus linked "$node"
    check_equal "the rule matches the adapter a connector names" 0 $?
    connect /sys/devices/platform/i2c-9
    sh /rules/ddcedid-display-bus linked "$node"
    check_equal "the rule leaves an adapter no connector names" 1 $?
    rm -r $drm/card0-VGA-1
    sh /rules/ddcedid-display-bus linked "$node"
    check_equal "the rule matches nothing without connectors" 1 $?
    connect "$adapter"

    # A connector's event asks udev for a change event on its adapter's node.
    mkdir -p /tmp/udevadm
    printf '#!/bin/sh\necho "$*" > /tmp/udevadm/asked\n' > /tmp/udevadm/udevadm
    chmod +x /tmp/udevadm/udevadm
    PATH=/tmp/udevadm:$PATH sh /rules/ddcedid-display-bus refresh card0-VGA-1
    check_equal "a connector's rule asks for a change event on its adapter's node" \
        "trigger --action=change $adapter/i2c-dev/i2c-$bus" "$(cat /tmp/udevadm/asked 2> /dev/null)"
    chgrp video /dev/i2c-$bus && chmod 0660 /dev/i2c-$bus
    echo "no input file specified - no update check performed" > /tmp/want.out
    run_case "a member of group video reads" 0 su -s /bin/sh watcher -c "ddcedid -q"
    chgrp root /dev/i2c-$bus
    chmod 0600 /dev/i2c-$bus
}

# --fast: the same run and messages, checked against i2cdump.
fast_cases() {
    other=/tmp/other.txt
    other_sample $other
    theirs=$(hex_of_file $other)

    { usage_text; device_dump "$wanted"; file_dump "$theirs";
      echo "Update successful"; } > /tmp/want.out
    run_case "--fast -f writes the other block" 0 ddcedid --fast -f $other
    check_equal "i2cdump reads the --fast update back" "$theirs" "$(hex_of_device 0x50 0x00-0x7f)"

    echo "Device and file match - no error" > /tmp/want.out
    run_case "--fast -c finds it" 0 ddcedid --fast -q -c $other

    echo "Update successful" > /tmp/want.out
    run_case "--fast -f writes the sample back" 0 ddcedid --fast -q -f $sample
    check_equal "i2cdump reads the sample again" "$wanted" "$(hex_of_device 0x50 0x00-0x7f)"
}

# -s and binary files: backups made from the device and refused when the
# name is taken, binary files compared and written, all checked against
# i2cdump. The device holds the sample before and after.
backup_cases() {
    echo "no input file specified - no update check performed" > /tmp/want.out
    run_case "-s saves the dump line" 0 ddcedid -q -s /tmp/backup.txt
    check_equal "the text backup is the block i2cdump reads" "$wanted" "$(cat /tmp/backup.txt)"

    echo "no input file specified - no update check performed" > /tmp/want.out
    run_case "-s saves the bytes to a .bin file" 0 ddcedid -q -s /tmp/backup.bin
    binary_of_file $sample /tmp/sample.bin
    cmp -s /tmp/sample.bin /tmp/backup.bin
    check_equal "the binary backup holds the sample's bytes" 0 $?

    other_sample /tmp/other.txt
    binary_of_file /tmp/other.txt /tmp/other.bin
    echo "Error saving to filename /tmp/backup.txt - it exists already, and -s never replaces a file" \
        > /tmp/want.out
    run_case "-s never replaces a file" 1 ddcedid -q -s /tmp/backup.txt -f /tmp/other.bin
    check_equal "the refused run wrote nothing" "$wanted" "$(hex_of_device 0x50 0x00-0x7f)"

    echo "Update successful" > /tmp/want.out
    run_case "-f writes a binary file after -s kept the block" 0 \
        ddcedid --fast -q -s /tmp/before.bin -f /tmp/other.bin
    check_equal "i2cdump reads the binary file's bytes" "$(hex_of_file /tmp/other.txt)" \
        "$(hex_of_device 0x50 0x00-0x7f)"
    cmp -s /tmp/sample.bin /tmp/before.bin
    check_equal "the backup holds the block before the update" 0 $?

    echo "Device and file match - no error" > /tmp/want.out
    run_case "-c with a binary file" 0 ddcedid -q -c /tmp/other.bin

    echo "Update successful" > /tmp/want.out
    run_case "the binary backup puts the block back" 0 ddcedid --fast -q -f /tmp/backup.bin
    check_equal "i2cdump reads the sample again" "$wanted" "$(hex_of_device 0x50 0x00-0x7f)"
}

# -e: offsets 80h to FFh of the 256-byte EEPROM as the extension block.
extension_cases() {
    extended_sample /tmp/ext.txt
    echo "Update successful" > /tmp/want.out
    run_case "-e -f writes both blocks" 0 ddcedid --fast -q -e -f /tmp/ext.txt
    check_equal "i2cdump reads both blocks" "$(hex_of_file /tmp/ext.txt)" "$(hex_of_device 0x50 0x00-0xff)"

    { usage_text; printf '\nEDID read from device:\n'; cat /tmp/ext.txt;
      echo "no input file specified - no update check performed"; } > /tmp/want.out
    run_case "-e shows the extension block as a second line" 0 ddcedid -e -s /tmp/ext.bin
    binary_of_file /tmp/ext.txt /tmp/ext-want.bin
    cmp -s /tmp/ext-want.bin /tmp/ext.bin
    check_equal "-e -s saves 256 bytes" 0 $?

    echo "Device and file match - no error" > /tmp/want.out
    run_case "-e -c compares both blocks" 0 ddcedid -q -e -c /tmp/ext.bin

    echo "Update successful" > /tmp/want.out
    run_case "the sample alone is written back" 0 ddcedid --fast -q -f $sample
    check_equal "i2cdump reads the sample" "$wanted" "$(hex_of_device 0x50 0x00-0x7f)"
}

# run_case NAME for an update of /tmp/other.txt while at24 holds 50h: it
# stops at the open and says why.
refused_while_held() {
    { echo "failure attempting to begin DDC control";
      echo "Failure to open DDC channel"; } > /tmp/want.out
    echo "/dev/i2c-$bus: address 50h is in use by the kernel driver at24: unbind it or unload the module" \
        > /tmp/want.err
    run_case "$1" 1 ddcedid -q -f /tmp/other.txt
}

# A kernel driver bound at 50h: at24, instantiated on the SMBus as a 24C02,
# holds the address, and i2c-dev refuses to bind it with EBUSY. The run
# names the driver and stops at the open; unbinding the driver, or unloading
# its module, lets the next run through, as the message says. The device
# holds the sample before and after.
kernel_driver_cases() {
    modprobe at24 || { note_failure "loading at24"; return; }
    echo 24c02 0x50 > "$adapter/new_device"
    client=/sys/bus/i2c/devices/$bus-0050
    check_equal "at24 is bound at 50h" at24 "$(basename "$(readlink $client/driver)")"

    other_sample /tmp/other.txt
    refused_while_held "-f while at24 holds 50h is refused"

    echo "$bus-0050" > /sys/bus/i2c/drivers/at24/unbind
    echo "Device and file match - no error" > /tmp/want.out
    run_case "the run goes through once at24 is unbound" 0 ddcedid --fast -q -c $sample

    echo "$bus-0050" > /sys/bus/i2c/drivers/at24/bind
    check_equal "at24 is bound again" at24 "$(basename "$(readlink $client/driver)")"
    refused_while_held "a run while at24 holds 50h again is refused"

    rmmod at24
    echo "Device and file match - no error" > /tmp/want.out
    run_case "the run goes through once at24 is unloaded" 0 ddcedid --fast -q -c $sample

    echo 0x50 > "$adapter/delete_device"
    check_equal "the device is gone" no "$([ -e $client ] && echo yes || echo no)"
    check_equal "the refused runs wrote nothing" "$wanted" "$(hex_of_device 0x50 0x00-0x7f)"
}

scenario_eeprom() {
    wanted=$(hex_of_file $sample)
    broken=$(echo "$wanted" | awk '{ $4 = "00"; printf "%s ", $0 }')

    list_cases

    { usage_text; device_dump "$(zeros)";
      echo "no input file specified - no update check performed"; } > /tmp/want.out
    run_case "reading the blank EEPROM" 0 ddcedid

    { usage_text; device_dump "$(zeros)"; file_dump "$wanted";
      echo "Update successful"; } > /tmp/want.out
    run_case "writing the sample with -f" 0 ddcedid -f $sample

    check_equal "i2cdump reads the sample back" "$wanted" "$(hex_of_device 0x50 0x00-0x7f)"
    check_equal "bytes 80h to FFh are untouched" "$(zeros)" "$(hex_of_device 0x50 0x80-0xff)"

    { usage_text; device_dump "$wanted"; file_dump "$wanted";
      echo "Device and file match - no error"; } > /tmp/want.out
    run_case "comparing with -c" 0 ddcedid -c $sample

    fast_cases
    backup_cases
    extension_cases

    { usage_text; device_dump "$wanted"; file_dump "$wanted";
      echo "Device and file match - no update performed"; } > /tmp/want.out
    run_case "-f on a matching device writes nothing" 0 ddcedid -f $sample

    i2cset -y "$bus" 0x50 0x03 0x00 b
    echo "Device - file mismatch ERROR at index 3" > /tmp/want.out
    run_case "a header broken with i2cset is found" 1 ddcedid -q -c $sample

    { usage_text; device_dump "$broken"; } > /tmp/want.out
    run_case "patching the header with -p" 0 ddcedid -p

    echo "Device and file match - no error" > /tmp/want.out
    run_case "the patched header matches" 0 ddcedid -q -c $sample

    # One run per bus: while a patch (the same header again, about 4 s) holds
    # the node locked, a second run is refused at the open.
    ddcedid -q -p > /tmp/first.out 2>&1 &
    first=$!
    tries=0
    until grep -q "FLOCK  *ADVISORY  *WRITE $first " /proc/locks || [ $tries -ge 100 ]; do
        usleep 20000
        tries=$((tries + 1))
    done
    { echo "failure attempting to begin DDC control";
      echo "Failure to open DDC channel"; } > /tmp/want.out
    echo "/dev/i2c-$bus: in use by another process" > /tmp/want.err
    run_case "a second run while the bus is in use is refused" 1 ddcedid -q -c $sample
    wait $first
    check_equal "the first run ends as if alone" "0:" "$?:$(cat /tmp/first.out)"

    kernel_driver_cases

    for chip in 0x51 0x52 0x53 0x54 0x55 0x56 0x57; do
        check_equal "the EEPROM at $chip is untouched" "$(zeros)" "$(hex_of_device $chip 0x00-0x7f)"
    done

    { echo " monitor number requested is not available";
      echo "Failure to open DDC channel"; } > /tmp/want.out
    run_case "-m 1 with one connector" 1 ddcedid -q -m 1

    # Access without root: Debian's i2c-tools gives /dev/i2c-* to group i2c.
    chgrp i2c /dev/i2c-$bus
    chmod 0660 /dev/i2c-$bus
    echo "no input file specified - no update check performed" > /tmp/want.out
    run_case "a member of group i2c reads" 0 su -s /bin/sh viewer -c "ddcedid -q"
    { echo "failure attempting to begin DDC control";
      echo "Failure to open DDC channel"; } > /tmp/want.out
    echo "/dev/i2c-$bus: Permission denied" > /tmp/want.err
    run_case "a user outside it is told why" 1 su -s /bin/sh stranger -c "ddcedid -q"
    chmod 0600 /dev/i2c-$bus

    udev_rule_cases

    rmmod i2c_dev
    { echo "failure attempting to begin DDC control";
      echo "Failure to open DDC channel"; } > /tmp/want.out
    echo "/dev/i2c-$bus: No such file or directory" > /tmp/want.err
    run_case "i2c-dev not loaded" 1 ddcedid -q
    modprobe i2c-dev

    connect /sys/devices/platform/i2c-9
    { echo "failure attempting to begin DDC control";
      echo "Failure to open DDC channel"; } > /tmp/want.out
    echo "/dev/i2c-9: No such file or directory" > /tmp/want.err
    run_case "a connector whose adapter is missing" 1 ddcedid -q
    { echo "failure attempting to begin DDC control";
      echo "Failure to open DDC channel"; } > /tmp/want.out
    echo "/dev/i2c-9: No such file or directory" > /tmp/want.err
    run_case "a run that cannot open its bus saves nothing" 1 ddcedid -q -s /tmp/never.txt
    check_equal "no backup is left" no "$([ -e /tmp/never.txt ] && echo yes || echo no)"

    # A node that is not the i2c-dev device of the adapter the link names is
    # never used, even when it is another adapter's (here the SMBus itself).
    mknod /dev/i2c-9 c 89 "$bus"
    echo "/dev/i2c-9: not the i2c-dev device of adapter i2c-9" > /tmp/want.err
    { echo "failure attempting to begin DDC control";
      echo "Failure to open DDC channel"; } > /tmp/want.out
    run_case "a node of another adapter is refused" 1 ddcedid -q
    rm /dev/i2c-9
    ln -s /dev/null /dev/i2c-9
    echo "/dev/i2c-9: not the i2c-dev device of adapter i2c-9" > /tmp/want.err
    { echo "failure attempting to begin DDC control";
      echo "Failure to open DDC channel"; } > /tmp/want.out
    run_case "a node that is no i2c-dev device is refused" 1 ddcedid -q
    rm /dev/i2c-9

    rm -r $drm/card0-VGA-1
    { echo "fatal error on request for capabilities";
      echo "Failure to open DDC channel"; } > /tmp/want.out
    echo "$drm: no display connector with a DDC bus" > /tmp/want.err
    run_case "no connector entry" 1 ddcedid -q

    : > /tmp/want.out
    echo "$drm: no display connector with a DDC bus" > /tmp/want.err
    run_case "-l with no connector entry" 0 ddcedid -l

    umount /sys/class
    { echo "fatal error on request for capabilities";
      echo "Failure to open DDC channel"; } > /tmp/want.out
    echo "$drm: No such file or directory" > /tmp/want.err
    run_case "no DRM class at all" 1 ddcedid -q

    : > /tmp/want.out
    echo "$drm: No such file or directory" > /tmp/want.err
    run_case "-l with no DRM class at all" 1 ddcedid -l

    check_equal "the EEPROM still holds the sample" "$wanted" "$(hex_of_device 0x50 0x00-0x7f)"
}

scenario_ddc() {
    before=$(hex_of_device 0x50 0x00-0x7f)
    check_equal "the display model serves an EDID header" "00 FF FF FF FF FF FF 00" \
        "$(echo "$before" | cut -d' ' -f1-8)"

    { usage_text; device_dump "$before";
      echo "no input file specified - no update check performed"; } > /tmp/want.out
    run_case "reading the display model" 0 ddcedid

    { usage_text; device_dump "$before"; file_dump "$(hex_of_file $sample)";
      echo "Update FAILURE"
      echo "no byte changed: the EEPROM is probably write-protected"; } > /tmp/want.out
    run_case "-f on a read-only display" 1 ddcedid -f $sample

    check_equal "the display's EDID is unchanged" "$before" "$(hex_of_device 0x50 0x00-0x7f)"
}

# Each figure is the median of several runs (one for the paced update, which
# takes some 20 s); the host prints them side by side. Three buses from one
# boot: radeon's bit-banged DVI bus with QEMU's read-only display model
# (reads only), the i2c-stub SMBus with I2C block transfers, and the PIIX4
# SMBus with its EEPROM (byte transfers only). Each run is traced once more
# for its transfer count; one i2ctransfer needs plain I2C (radeon only).
# The transfers of /tmp/trace on $bus: an SMBus transfer that the kernel
# makes of I2C messages is traced twice, so on plain I2C only the I2C ones.
transfers() {
    n=$(grep -c "i2c_result: i2c-$bus " /tmp/trace)
    [ "$n" -gt 0 ] || n=$(grep -c "smbus_result: i2c-$bus " /tmp/trace)
    echo "$n"
}

# edge_times NAME REPEATS COMMAND...: runs the command REPEATS times under
# the trace, with the scheduler's fork, exec and exit events beside the
# transfers on $bus, and prints the medians of the time from the command's
# start (its exec, or its fork where the shell runs it without one) to its
# first transfer, and from its last transfer to its exit.
edge_times() {
    name=$1 repeats=$2
    shift 2
    for event in sched_process_fork sched_process_exec sched_process_exit; do
        echo 1 > $tracing/events/sched/$event/enable
    done
    : > /tmp/edges
    i=0
    while [ $i -lt "$repeats" ]; do
        traced "$@" > /dev/null 2>&1
        awk -v bus="$bus" '
            { t = ""; ev = ""
              for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+\.[0-9]+:$/) { t = substr($i, 1, length($i) - 1); ev = $(i + 1); break } }
            ev == "sched_process_fork:" && child == "" {
                for (j = 1; j <= NF; j++) if ($j ~ /^child_pid=/) child = substr($j, 11)
                start = t
            }
            ev == "sched_process_exec:" && index($0, " pid=" child " ") { start = t }
            ev ~ /^(i2c|smbus)_(read|write|reply|result):$/ && index($0, " i2c-" bus " ") { if (first == "") first = t; last = t }
            ev == "sched_process_exit:" && index($0, " pid=" child " ") { stop = t }
            END { if (start != "" && first != "" && stop != "")
                      printf "%.3f %.3f\n", (first - start) * 1000, (stop - last) * 1000 }' /tmp/trace >> /tmp/edges
        i=$((i + 1))
    done
    for event in sched_process_fork sched_process_exec sched_process_exit; do
        echo 0 > $tracing/events/sched/$event/enable
    done
    n=$(wc -l < /tmp/edges)
    [ "$n" -gt 0 ] || { echo "$name: no start or end found in the trace"; return; }
    head_ms=$(cut -d' ' -f1 /tmp/edges | sort -n | sed -n "$((n / 2 + 1))p")
    tail_ms=$(cut -d' ' -f2 /tmp/edges | sort -n | sed -n "$((n / 2 + 1))p")
    echo "$name: start to first transfer $head_ms ms, last transfer to exit $tail_ms ms (medians of $n runs)"
}

bench_bus() {
    label=$1 updates=$2 plain_i2c=$3
    dump="i2cdump -y -r 0x00-0x7f $bus 0x50 b"
    one="i2ctransfer -y $bus w1@0x50 0x00 r128"
    connect /sys/bus/i2c/devices/i2c-$bus
    # The reads take turns, a run each a round: what else the host does
    # weighs on each alike.
    if [ "$plain_i2c" = no ]; then
        run-timed --interleaved 11 "$label read: i2cdump -r" "$dump" \
            "$label read: ddcedid --fast" "ddcedid --fast -q" || note_failure "timing the reads on $label"
    else
        run-timed --interleaved 11 "$label read: i2cdump -r" "$dump" "$label read: one i2ctransfer" "$one" \
            "$label read: ddcedid --fast" "ddcedid --fast -q" || note_failure "timing the reads on $label"
    fi
    edge_times "$label edges: i2cdump -r" 7 $dump
    [ "$plain_i2c" = no ] || edge_times "$label edges: one i2ctransfer" 7 $one
    edge_times "$label edges: ddcedid --fast" 7 ddcedid --fast -q
    traced sh -c "$dump" > /dev/null
    echo "$label transfers: i2cdump -r: $(transfers)"
    if [ "$plain_i2c" = yes ]; then
        traced sh -c "$one" > /dev/null
        echo "$label transfers: one i2ctransfer: $(transfers)"
    fi
    traced ddcedid --fast -q > /dev/null
    echo "$label transfers: ddcedid --fast read: $(transfers)"
    [ "$updates" = yes ] || return 0
    awk -v bus="$bus" '{ for (i = 1; i <= NF; i++)
        printf "i2cset -y %s 0x50 0x%02x 0x%s b\n", bus, n++, $i }' $sample > /tmp/i2cset.sh
    ddcedid --fast -q -f $sample > /dev/null 2>&1
    run-timed "$label update: i2cdump, 128 i2cset, i2cdump" 5 "$dump && sh /tmp/i2cset.sh && $dump" ||
        note_failure "timing the i2c-tools update on $label"
    run-timed "$label update: ddcedid --fast" 5 "ddcedid --fast -q -f $sample" \
        "ddcedid --fast -q -f $other" || note_failure "timing a fast update on $label"
    ddcedid --fast -q -f $other > /dev/null 2>&1
    traced ddcedid --fast -q -f $sample > /dev/null 2>&1
    echo "$label transfers: ddcedid --fast update: $(transfers)"
    echo "$label transfers: page writes: $(grep -cE "(I2C_BLOCK_DATA|a=050 f=[0-9a-f]+) l=9 " /tmp/trace)"
    traced sh -c "$dump && sh /tmp/i2cset.sh && $dump" > /dev/null
    echo "$label transfers: i2c-tools update: $(transfers)"
    check_equal "the benchmark leaves the sample on $label" "$(hex_of_file $sample)" \
        "$(hex_of_device 0x50 0x00-0x7f)"
}

scenario_bench() {
    [ -x /bin/run-timed ] || { note_failure "no /bin/run-timed in the initramfs"; return; }
    [ -x /bin/wait-loop ] || { note_failure "no /bin/wait-loop in the initramfs"; return; }
    other=/tmp/other.txt
    other_sample $other
    piix4=$bus
    modprobe drm_kms_helper fbdev_emulation=0
    modprobe radeon
    modprobe i2c-stub chip_addr=0x50
    radeon_dvi=$(adapter_named DVI_DDC)
    stub=$(adapter_named "SMBus stub driver")
    [ -n "$radeon_dvi" ] && [ -n "$stub" ] || { note_failure "finding the benchmark's buses"; return; }
    trace_on
    echo 0 > $tracing/tracing_on
    echo "BENCH START"
    echo "clock source: $(cat /sys/devices/system/clocksource/clocksource0/current_clocksource)"
    # What starting a program costs here, before it does anything: the shell
    # alone (its builtin true), busybox executed again (as the shell starts
    # i2cdump), a static program that only exits, and ddcedid printing its help.
    run-timed "start and exit: the shell alone" 7 "true" || note_failure "timing the shell"
    run-timed "start and exit: busybox executed" 7 "busybox true" || note_failure "timing busybox"
    run-timed "start and exit: a static program" 7 "wait-loop /dev/null" ||
        note_failure "timing a static program"
    run-timed "start and exit: ddcedid --help" 7 "ddcedid --help" || note_failure "timing ddcedid --help"
    bus=$radeon_dvi
    bench_bus radeon no yes
    bus=$stub
    bench_bus stub yes no
    bus=$piix4
    bench_bus piix4 yes no
    run-timed --interleaved 3 "piix4 read: ddcedid" "ddcedid -q" \
        "piix4 read: clock_nanosleep loop of the same waits" "wait-loop /bin/read-waits.txt" \
        "piix4 read: the same loop, the waits in 133 sleeps" "wait-loop /bin/read-waits-133.txt" ||
        note_failure "timing a paced read and the wait loops"
    run-timed "piix4 update: ddcedid" 1 "ddcedid -q -f $sample" "ddcedid --fast -q -f $other" ||
        note_failure "timing a paced update"
    echo "BENCH END"
}

# --- the kernel's i2c and smbus trace ------------------------------------------

tracing=/sys/kernel/tracing

trace_on() {
    [ -d $tracing/events ] || mount -t tracefs none $tracing
    echo 1 > $tracing/events/i2c/enable
    echo 1 > $tracing/events/smbus/enable
}

# Clears the trace, runs the command, and keeps what the kernel traced in
# /tmp/trace.
traced() {
    : > $tracing/trace
    echo 1 > $tracing/tracing_on
    "$@"
    echo 0 > $tracing/tracing_on
    grep -v "^#" $tracing/trace > /tmp/trace
}

# count_in_trace PATTERN: lines of /tmp/trace that hold the extended regex.
count_in_trace() {
    grep -cE "$1" /tmp/trace
}

# The refusal of --bus for an adapter that is no display's, before any
# transfer: not one event on that adapter in the trace.
bus_refused() {
    { echo "fatal error on request for capabilities";
      echo "Failure to open DDC channel"; } > /tmp/want.out
    echo "/dev/i2c-$1: not a display bus: the adapter \"$(cat /sys/bus/i2c/devices/i2c-$1/name)\" $2" \
        > /tmp/want.err
    traced run_case "--bus $1 ($3) is refused" 1 ddcedid -q --fast --bus $1
    check_equal "no transfer on i2c-$1" 0 "$(count_in_trace " i2c-$1 ")"
}

# --- the radeon driver on QEMU's ATI RV100 ---------------------------------------

# adapter_named TEXT: the number of the adapter whose name ends in TEXT.
adapter_named() {
    for a in /sys/bus/i2c/devices/i2c-*; do
        case "$(cat $a/name)" in
            *"$1") echo "${a##*/i2c-}"; return ;;
        esac
    done
}

# The kernel's radeon driver bit-bangs the card's DDC lines (i2c-algo-bit, a
# plain I2C adapter); QEMU's read-only display model answers on the DVI bus.
# MONID and CRT2 are buses of the card that no connector names.
scenario_radeon() {
    # No fbdev console: the driver's first mode set for it oopses on the
    # emulated card, with the connectors' lock held.
    modprobe drm_kms_helper fbdev_emulation=0
    modprobe radeon
    umount /sys/class
    dvi=$(adapter_named DVI_DDC)
    vga=$(adapter_named VGA_DDC)
    monid=$(adapter_named MONID)
    crt2=$(adapter_named CRT2_DDC)
    [ -n "$dvi" ] && [ -n "$monid" ] && [ -n "$crt2" ] || { note_failure "finding radeon's buses"; return; }
    trace_on
    piix4=$bus
    bus=$dvi
    before=$(hex_of_device 0x50 0x00-0x7f)
    echo "$before" > /tmp/display.txt

    ddcedid -l > /tmp/list.out 2> /tmp/list.err
    check_equal "-l exits 0" 0 $?
    # Without the fbdev console no output has been probed yet: their state
    # is unknown and the kernel holds no EDID.
    check_equal "-l: the connectors by their ddc links" \
        "-m 0: card0-DVI-I-1 i2c-$dvi unknown no EDID
-m 1: card0-VGA-1 i2c-$vga unknown no EDID" "$(sed -n 1,2p /tmp/list.out)"
    check_equal "-l: the unlinked buses, marked" \
        "--bus $monid: unlinked \"Radeon i2c bit bus MONID\" i2c-$monid unknown no EDID
--bus $crt2: unlinked \"Radeon i2c bit bus CRT2_DDC\" i2c-$crt2 unknown no EDID" \
        "$(sed -n '3,$p' /tmp/list.out)"
    check_equal "-l says nothing on standard error" "" "$(cat /tmp/list.err)"

    # The priming transaction's byte, its transfer answering for both
    # addresses, then the block in one combined transfer.
    echo "Device and file match - no error" > /tmp/want.out
    traced run_case "--fast -c reads the display" 0 ddcedid --fast -q -c /tmp/display.txt
    check_equal "two transfers" 2 "$(count_in_trace "i2c_result: i2c-$dvi ")"
    check_equal "the 128 bytes in one" 1 "$(count_in_trace "i2c_read: i2c-$dvi #1 a=050 f=[0-9a-f]+ l=128\$")"

    # Pages of 8 on the read-only display: 16 page writes, the read-back
    # differs, every byte written again alone, and that second read-back counts.
    { usage_text; device_dump "$before"; file_dump "$(hex_of_file $sample)";
      echo "Update FAILURE"
      echo "no byte changed: the EEPROM is probably write-protected"; } > /tmp/want.out
    traced run_case "--fast -f on the read-only display" 1 ddcedid --fast -f $sample
    check_equal "16 page writes" 16 "$(count_in_trace "i2c_write: i2c-$dvi #0 a=050 f=[0-9a-f]+ l=9 ")"
    check_equal "then 128 byte writes" 128 "$(count_in_trace "i2c_write: i2c-$dvi #0 a=050 f=0000 l=2 ")"
    check_equal "the display's EDID is unchanged" "$before" "$(hex_of_device 0x50 0x00-0x7f)"

    # --bus: the card's own buses are accepted, the SMBus is not.
    echo "no input file specified - no update check performed" > /tmp/want.out
    run_case "--bus $dvi reads the display" 0 ddcedid --fast -q --bus $dvi
    for unlinked in $monid $crt2; do
        echo "failure while performing read edid command, check device attached" > /tmp/want.out
        echo "/dev/i2c-$unlinked: No such device or address" > /tmp/want.err
        traced run_case "--bus $unlinked is accepted and finds no display" 1 ddcedid --fast -q --bus $unlinked
        check_equal "i2c-$unlinked was tried" yes "$([ "$(count_in_trace " i2c-$unlinked ")" -gt 0 ] && echo yes)"
    done
    bus_refused $piix4 "is an SMBus; memory modules keep their SPD EEPROM at 50h" PIIX4
    override_cases
}

# --override on the radeon connector: a block made for a mode QEMU's display
# does not offer becomes the kernel's EDID for it and its modes hold the
# mode; reset brings the display's own EDID and modes back. Nothing is sent
# to the display.
override_cases() {
    connector=$drm/card0-DVI-I-1
    ddcedid --edit new /tmp/ov.bin --set timing=1200x700@60 > /tmp/made.out
    check_equal "--edit new makes the block" "/tmp/ov.bin block 0: good" "$(tail -n 1 /tmp/made.out)"
    echo "option --override needs the kernel's debugfs, which only root reads: /sys/kernel/debug/dri is missing or not readable (as root: mount -t debugfs none /sys/kernel/debug)" > /tmp/want.out
    run_case "--override without debugfs is refused" 1 ddcedid --override /tmp/ov.bin -m 0
    mount -t debugfs none /sys/kernel/debug || { note_failure "mounting debugfs"; return; }
    # The display's own EDID and modes, probed.
    echo detect > $connector/status
    own_edid=$(od -An -tx1 -v $connector/edid)
    own_modes=$(cat $connector/modes)
    check_equal "the display gives an EDID" yes "$([ -n "$own_edid" ] && echo yes)"
    check_equal "the display offers no 1200x700" no "$(grep -qx 1200x700 $connector/modes && echo yes || echo no)"

    { echo "the kernel now reports /tmp/ov.bin as the EDID of card0-DVI-I-1 (128 bytes)"
      echo "for every boot (nothing above lasts past one, and no boot file was changed):"
      echo "  sudo mkdir -p /lib/firmware/edid && sudo cp /tmp/ov.bin /lib/firmware/edid/ov.bin"
      echo "  the kernel parameter drm.edid_firmware=DVI-I-1:edid/ov.bin"
      echo "  on Debian: an initramfs-tools hook that copies /lib/firmware/edid/ov.bin into the initramfs, then sudo update-initramfs -u (the README shows one)"
    } > /tmp/want.out
    traced run_case "--override gives the kernel the block" 0 ddcedid --override /tmp/ov.bin -m 0
    # The kernel's probe sets the display's offset (writes of 1 byte); a
    # write to the EEPROM carries data after it.
    check_equal "nothing written to the display's EEPROM" 0 \
        "$(count_in_trace "i2c_write: i2c-$dvi #[0-9] a=050 f=[0-9a-f]+ l=([2-9]|[0-9]{2,}) ")"
    check_equal "the kernel's edid is the file" "$(od -An -tx1 -v /tmp/ov.bin)" "$(od -An -tx1 -v $connector/edid)"
    check_equal "the connector's modes hold 1200x700" yes "$(grep -qx 1200x700 $connector/modes && echo yes || echo no)"

    size=$(echo "$own_edid" | wc -w)
    echo "override taken back: the kernel reports the display's own EDID for card0-DVI-I-1 ($size bytes)" > /tmp/want.out
    run_case "--override reset takes it back" 0 ddcedid --override reset -m 0
    check_equal "the kernel's edid is the display's again" "$own_edid" "$(od -An -tx1 -v $connector/edid)"
    check_equal "the display's modes again" "$own_modes" "$(cat $connector/modes)"

    echo "option --override: there is no output 2 (ddcedid -l lists them)" > /tmp/want.out
    run_case "--override for an output that does not exist is refused" 1 ddcedid --override /tmp/ov.bin -m 2
}

# QEMU's i2c-stub: an SMBus adapter with I2C block transfers and a 256-byte
# memory at 50h, given the connector entry a graphics driver would publish.
scenario_stub() {
    modprobe i2c-stub chip_addr=0x50 || { note_failure "loading i2c-stub"; return; }
    stub=$(adapter_named "SMBus stub driver")
    [ -n "$stub" ] || { note_failure "finding the stub adapter"; return; }
    connect /sys/bus/i2c/devices/i2c-$stub
    trace_on
    piix4=$bus
    bus=$stub
    wanted=$(hex_of_file $sample)

    # The trace counts a block write's length byte in its l=: a page is l=9.
    echo "Update successful" > /tmp/want.out
    traced run_case "--fast -f writes the sample in pages" 0 ddcedid --fast -q -f $sample
    check_equal "16 SMBus I2C block writes of 8" 16 \
        "$(count_in_trace "smbus_write: i2c-$stub a=050 f=0000 c=[0-9a-f]+ I2C_BLOCK_DATA l=9 ")"
    check_equal "no byte writes" 0 "$(count_in_trace "smbus_write: .* BYTE_DATA ")"
    check_equal "i2cdump reads the pages back" "$wanted" "$(hex_of_device 0x50 0x00-0x7f)"

    # The priming byte, then 32 bytes a transfer.
    echo "Device and file match - no error" > /tmp/want.out
    traced run_case "--fast -c reads in blocks" 0 ddcedid --fast -q -c $sample
    check_equal "five transfers" 5 "$(count_in_trace "smbus_result: i2c-$stub ")"
    check_equal "four of them block reads" 4 "$(count_in_trace "smbus_read: i2c-$stub .* I2C_BLOCK_DATA")"

    bus_refused $stub "is an SMBus; memory modules keep their SPD EEPROM at 50h" stub
    bus_refused $piix4 "is an SMBus; memory modules keep their SPD EEPROM at 50h" PIIX4

    bus=$stub
    segment_cases
}

# An HDMI monitor's EDID of three blocks (/edid/lumen2702.txt: the base block
# announcing two more, EDID 1.3's block map, a CTA-861 block), of which the
# stub holds the first two. Block 2 lies beyond the 256 bytes at 50h, behind
# the E-DDC segment pointer at 30h, and an SMBus adapter cannot send the
# segment and the read in one transfer: a backup of every announced block
# fails, saying why, leaves no file (a backup is whole or none), and nothing
# is ever sent to 30h.
segment_cases() {
    head -n 16 /edid/lumen2702.txt > /tmp/two-blocks.txt
    awk -v bus="$bus" '{ for (i = 1; i <= NF; i++)
        printf "i2cset -y %s 0x50 0x%02x 0x%s b\n", bus, n++, $i }' /tmp/two-blocks.txt > /tmp/fill.sh
    sh /tmp/fill.sh
    check_equal "the stub holds the first two blocks" "$(hex_of_file /tmp/two-blocks.txt)" \
        "$(hex_of_device 0x50 0x00-0xff)"
    for fast in "" --fast; do
        rm -f /tmp/backup.txt
        echo "the display announces 3 blocks but has no E-DDC segment pointer" > /tmp/want.out
        echo "/dev/i2c-$bus: the adapter offers SMBus transfers only, and blocks beyond the first two" \
            "need the E-DDC segment pointer in one plain I2C transfer" > /tmp/want.err
        traced run_case "-s ${fast:+$fast }of three blocks on the SMBus stub fails" 1 \
            ddcedid $fast -q -s /tmp/backup.txt
        check_equal "${fast:+$fast: }no backup is left" no "$([ -e /tmp/backup.txt ] && echo yes || echo no)"
        check_equal "${fast:+$fast: }the first two blocks were read at 50h" yes \
            "$([ "$(count_in_trace " a=050 ")" -gt 0 ] && echo yes)"
        check_equal "${fast:+$fast: }nothing is sent to 30h" 0 "$(count_in_trace " a=030 ")"
    done
}

case "${ddcedid_scenario:-}" in
    eeprom) scenario_eeprom ;;
    ddc) scenario_ddc ;;
    bench) scenario_bench ;;
    radeon) scenario_radeon ;;
    stub) scenario_stub ;;
    *) note_failure "unknown scenario '${ddcedid_scenario:-}'" ;;
esac
finish
