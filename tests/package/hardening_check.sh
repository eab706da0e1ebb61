#!/bin/bash
# hardening_check.sh HARDENING_CHECK HELLO required:CHECK,... PROGRAM...
#
# Runs hardening-check on HELLO (a hello world built with the same flags) and
# on each PROGRAM. A PROGRAM fails when a check says "no" for it but not for
# HELLO, or when one of the required checks (fortify, relro, now: what the
# build adds by itself) does not say "yes".
set -euo pipefail
export LC_ALL=C
checker=$1
hello=$2
required=${3#required:}
shift 3

# The checks of one file as "Name: result" lines.
checks_of() {
    { "$checker" "$1" || true; } | sed -n 's/^ \([^:]*\): \(.*\)$/\1: \2/p'
}

declare -A names=([fortify]="Fortify Source functions" [relro]="Read-only relocations" [now]="Immediate binding")
hello_checks=$(checks_of "$hello")
echo "hello world with the same flags:"
echo "$hello_checks"
failed=0
for program in "$@"; do
    checks=$(checks_of "$program")
    printf '\n%s:\n%s\n' "$program" "$checks"
    while IFS= read -r line; do
        name=${line%%: *}
        result=${line#*: }
        if [[ $result == no* ]] && ! grep -qF "$name: no" <<<"$hello_checks"; then
            echo "FAIL: $program: $name: $result, but not in the hello world"
            failed=1
        fi
    done <<<"$checks"
    IFS=, read -ra wanted <<<"$required"
    for check in "${wanted[@]}"; do
        [[ -n $check ]] || continue
        name=${names[$check]}
        grep -q "^$name: yes" <<<"$checks" || {
            echo "FAIL: $program: $name is not \"yes\", though the build adds it"
            failed=1
        }
    done
done
exit $failed
