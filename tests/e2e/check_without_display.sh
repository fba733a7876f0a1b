#!/usr/bin/env bash
# The command-line check with no display at all: no DISPLAY, no WAYLAND_DISPLAY and no
# QT_QPA_PLATFORM. It reads the rule choice from the Kumorial.ini beside the program.
#   check_without_display.sh KUMORIAL
set -u
source "$(dirname "$0")/../support/e2e.sh"
e2e_start "$1"
printf '[Proofread]\r\nexclamation=1\r\n' >"$work/Kumorial.ini"
printf 'すごい！\n' >"$work/found.txt"
printf 'plain\r\n' >"$work/clean.txt"

check() {
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 30 ./kumorial --check "$@" \
        >"$work/out" 2>"$work/err")
}

check found.txt
code=$?
[ "$code" -eq 1 ] || fail "a file with a finding exits $code, not 1: $(cat "$work/err")"
[ "$(cat "$work/out")" = "found.txt:1:4: exclamation: 感嘆符・疑問符「！」があります" ] ||
    fail "unexpected output: $(cat "$work/out")"

check clean.txt
code=$?
[ "$code" -eq 0 ] || fail "a clean file exits $code, not 0: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "a clean file printed: $(cat "$work/out")"

check --rules=no-such-rule clean.txt
code=$?
[ "$code" -eq 2 ] || fail "an unknown rule exits $code, not 2"
grep -q 'no-such-rule' "$work/err" || fail "no message names the unknown rule: $(cat "$work/err")"
echo "PASS"
