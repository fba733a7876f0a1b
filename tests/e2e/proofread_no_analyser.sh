#!/usr/bin/env bash
# Runs a copy of the program without its analyser module, as on a machine without MeCab:
# the command line refuses the word rules and keeps the character rules, and the window
# starts, lists a character finding of the document it opened, edits and saves.
#   proofread_no_analyser.sh PATH_TO_KUMORIAL
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_start "$1"

rm "$work/kumorial-mecab.so"
printf 'ｶﾒﾗを買った。\r\n' | iconv -f UTF-8 -t CP932 >"$work/entry.txt"

set +e
words=$("$work/kumorial" --check --rules=ra-nuki "$work/entry.txt" 2>&1)
words_status=$?
chars=$("$work/kumorial" --check "$work/entry.txt" 2>&1)
chars_status=$?
set -e
[[ $words_status == 2 ]] || fail "a word rule without the analyser gave status $words_status: $words"
[[ $chars_status == 1 && $chars == *halfwidth-kana* ]] ||
    fail "the character rules without the analyser gave status $chars_status: $chars"

start_xvfb || fail "no X display"
export HOME=$work
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
export KUMORIAL_FINDINGS_DUMP=$work/findings
(cd "$work" && exec ./kumorial "$work/entry.txt") >"$work/log" 2>&1 &
app_pid=$!

window=
has_window() {
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(tail -5 "$work/log")"
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1 || true)
    [[ -n $window ]]
}
wait_for "the main window" 15 has_window
rows() { [[ -f $work/findings ]] && cat "$work/findings"; }
lists_kana() { rows | grep -qF '半角カナ「ｶﾒﾗ」'; }
wait_for "the list to show the half-width kana" 15 lists_kana

sleep 0.3
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.3
keys() { xdotool key --clearmodifiers --delay 80 "$@"; sleep 0.3; }
keys ctrl+End
xdotool type --delay 80 'ok'
keys ctrl+s
expected=$(printf 'ｶﾒﾗを買った。\r\nok' | iconv -f UTF-8 -t CP932 | od -An -tx1 | tr -d ' \n')
saved() { [[ $(od -An -tx1 "$work/entry.txt" | tr -d ' \n') == "$expected" ]]; }
wait_for "the saved bytes: $(od -An -tx1 "$work/entry.txt" | tr -d ' \n')" 10 saved

keys alt+f
keys x
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for "the program to exit" 10 ended
wait "$app_pid" || fail "the program exited with status $?"
app_pid=
echo "e2e: without the analyser the word rules are refused, the character rules listed, the text saved"
