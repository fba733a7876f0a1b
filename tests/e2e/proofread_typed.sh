#!/usr/bin/env bash
# Types a ら抜き and a word typed twice into the real program on Xvfb, waits for the findings
# list to show both, steps to them with F8 and Shift+F8, applies the suggestion from the
# right-click menu opened with the keyboard, saves and checks the bytes on disk.
# The list's rows are read from the file KUMORIAL_FINDINGS_DUMP names.
#   proofread_typed.sh PATH_TO_KUMORIAL
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_start "$1"

# Without the analyser the word rules cannot run: that is the one reason to skip.
printf 'これは食べれる。\r\n' | iconv -f UTF-8 -t CP932 >"$work/probe.txt"
set +e
probe=$("$work/kumorial" --check --rules=ra-nuki "$work/probe.txt" 2>&1)
status=$?
set -e
if [[ $status == 2 ]]; then
    # With the dictionary installed, a missing analyser is a fault, not a reason to skip.
    [[ -d /var/lib/mecab/dic/ipadic-utf8 ]] && fail "no analyser although the dictionary is installed: $probe"
    echo "e2e: skipped, no morphological analyser: $probe"
    exit 77
fi
[[ $status == 1 ]] || fail "the check of the probe gave status $status: $probe"

start_xvfb || fail "no X display"
first_line='今日は毛布毛布を買った。'
second_line='これは食べれる。'
map_characters "$first_line$second_line"
export HOME=$work
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
export KUMORIAL_FINDINGS_DUMP=$work/findings
: >"$work/entry.txt"
(cd "$work" && exec ./kumorial "$work/entry.txt") >"$work/log" 2>&1 &
app_pid=$!

window=
has_window() {
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(tail -5 "$work/log")"
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1 || true)
    [[ -n $window ]]
}
wait_for "the main window" 15 has_window
sleep 0.5
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.3
keys() { xdotool key --clearmodifiers --delay 80 "$@"; sleep 0.3; }

# Each character has a key of its own in the keymap (map_characters).
xdotool type --delay 150 "$first_line"
keys Return
xdotool type --delay 150 "$second_line"

repeated='「毛布」が続いています'
ra_nuki='ら抜き言葉です。「食べられる」としてください'
rows() { [[ -f $work/findings ]] && cat "$work/findings"; }
lists_both() { rows | grep -qF "$repeated" && rows | grep -qF "$ra_nuki"; }
wait_for "the list to show both findings" 15 lists_both
[[ $(rows | wc -l) == 2 ]] || fail "the list shows more than the two findings: $(rows)"
# The text around each finding, as typed.
rows | grep -qF '今日は毛布毛布を買った' || fail "the list lacks the first line's text: $(rows)"
rows | grep -qF 'これは食べれる。' || fail "the list lacks the second line's text: $(rows)"

chosen_is() { rows | grep -q "^> .*$1"; }
# From the end of the text, F8 wraps around to the first finding.
keys F8
wait_for "F8 to choose the doubled word" 5 chosen_is "$repeated"
keys F8
wait_for "F8 to choose the ら抜き" 5 chosen_is "$ra_nuki"
keys F8
wait_for "F8 to wrap around to the doubled word" 5 chosen_is "$repeated"
keys shift+F8
wait_for "Shift+F8 to wrap around to the ら抜き" 5 chosen_is "$ra_nuki"

# The menu opened from the keyboard is the one for the chosen finding; its first item is
# the suggestion.
keys Menu
keys Down Return
gone() { lists_both && return 1; rows | grep -qF "$repeated"; }
wait_for "the ら抜き to be mended" 10 gone

keys ctrl+s
expected=$(printf '今日は毛布毛布を買った。\r\nこれは食べられる。' | iconv -f UTF-8 -t CP932 | od -An -tx1 | tr -d ' \n')
saved() { [[ $(od -An -tx1 "$work/entry.txt" | tr -d ' \n') == "$expected" ]]; }
wait_for "the saved bytes: $(od -An -tx1 "$work/entry.txt" | tr -d ' \n')" 10 saved

keys alt+f
keys x
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for "the program to exit" 10 ended
wait "$app_pid" || fail "the program exited with status $?"
app_pid=
echo "e2e: both findings listed, F8 and Shift+F8 wrapped, the suggestion saved as Shift_JIS with CR LF"
