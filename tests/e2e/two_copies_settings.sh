#!/usr/bin/env bash
# Two copies of the editor on one settings folder. Copy B registers a new word 0 in the word
# dialog, turns always-on-top off and exits; copy A, started before B and changing nothing,
# exits later. B's settings must survive A's exit, and what A never changed stays as B
# wrote it.   two_copies_settings.sh PATH_TO_KUMORIAL
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_start "$1"
pid_a= pid_b=

start_xvfb || fail "no X display"

export HOME=$work
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
ini=$work/Kumorial.ini
# As an earlier run left it, in part.
printf '[Settings]\r\nMostTopWindow=1\r\n[UserWord]\r\nWord00=(*^^*)\r\nWord01=(o^^o)\r\n' >"$ini"

start() {
    (cd "$work" && exec ./kumorial) >>"$work/log" 2>&1 &
    started=$!
    pids+=("$started")
}
# The visible top-level window of process $1 whose title is exactly $2.
window_of() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null || true); do
        [[ $(xdotool getwindowname "$w" 2>/dev/null) == "$2" ]] && echo "$w"
    done | head -1
}
has_window() {
    kill -0 "$1" 2>/dev/null || fail "a copy ended: $(tail -5 "$work/log")"
    window=$(window_of "$1" "$2")
    [[ -n $window ]]
}
focus() {
    sleep 0.3
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    sleep 0.2
}
keys() { xdotool key --clearmodifiers --delay 60 "$@"; sleep 0.3; }
ended() { ! kill -0 "$1" 2>/dev/null; }
# Exits copy $1 through the File menu; the untitled, unchanged document asks nothing.
exit_copy() {
    wait_for "the main window to exit from" 15 has_window "$1" "$main"
    focus "$window"
    keys alt+f
    keys x
    wait_for "the copy to exit" 10 ended "$1"
    wait "$1" || fail "a copy exited with status $?"
}
ini_line() { tr -d '\r' <"$ini" | grep -qxF -- "$1"; }
main="無題 - クモリアル"

start
pid_a=$started
wait_for "copy A's window" 15 has_window "$pid_a" "$main"
start
pid_b=$started
wait_for "copy B's window" 15 has_window "$pid_b" "$main"

# B: word 0 becomes "B word", quotation marks included.
focus "$window"
keys alt+e
keys w
wait_for "B's word dialog" 10 has_window "$pid_b" "単語登録"
focus "$window"
# The first field after the two buttons; Tab selects its text.
keys Tab Tab ctrl+a
xdotool type --delay 40 '"B word"'
keys Return
wait_for "B's main window after the dialog" 10 has_window "$pid_b" "$main"
focus "$window"
keys alt+v
keys m
exit_copy "$pid_b"
pid_b=
ini_line 'Word00=""B word""' || fail "B did not write its word: $(tr -d '\r' <"$ini")"
ini_line 'MostTopWindow=0' || fail "B did not write always-on-top off: $(tr -d '\r' <"$ini")"

exit_copy "$pid_a"
pid_a=
ini_line 'Word00=""B word""' || fail "A's exit undid B's word: $(tr -d '\r' <"$ini")"
ini_line 'MostTopWindow=0' || fail "A's exit undid B's always-on-top: $(tr -d '\r' <"$ini")"
ini_line 'Word01=(o^^o)' || fail "word 1 changed: $(tr -d '\r' <"$ini")"
echo "e2e: B's word and always-on-top survived A's later exit"
