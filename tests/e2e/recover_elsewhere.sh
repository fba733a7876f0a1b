#!/usr/bin/env bash
# Copies left by killed runs come back into the right file:
#   1. a file named relative to one working folder, killed, restored by a start from another
#      working folder that holds a file of the same name: the save goes into the first one;
#   2. two copies of the program on one settings folder, the second killed, the first ended
#      normally: the next start offers the second one's copy;
#   3. both copies killed: the next start restores the first copy, and another copy of the
#      program comes up to offer the second.
#   recover_elsewhere.sh PATH_TO_KUMORIAL
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_start "$1"

start_xvfb || fail "no X display"

export HOME=$work
export QT_QPA_PLATFORM=xcb
# The copy is written one second after typing pauses.
printf '[Recovery]\nPause=1\n' >"$work/Kumorial.ini"
mkdir "$work/A" "$work/B"

# Starts the program in folder $1 with the arguments after it; its process is $pid.
start_in() {
    local folder=$1
    shift
    (cd "$folder" && exec "$work/kumorial" "$@") >>"$work/log" 2>&1 &
    pid=$!
    pids+=("$pid")
}
# The visible top-level window of process $1 whose title is exactly $2.
window_titled() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null || true); do
        [[ $(xdotool getwindowname "$w" 2>/dev/null) == "$2" ]] && echo "$w"
    done | head -1
}
has_window() {
    kill -0 "$1" 2>/dev/null || fail "the program ended: $(tail -5 "$work/log")"
    window=$(window_titled "$1" "$2")
    [[ -n $window ]]
}
focus() {
    sleep 0.3
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    sleep 0.2
}
keys() { xdotool key --clearmodifiers --delay 60 "$@"; sleep 0.3; }
holds() { [[ -f $1 ]] && grep -qF -- "$2" "$1"; }
bytes_are() { [[ $(od -An -tx1 "$1" | tr -d ' \n') == "$(printf '%b' "$2" | od -An -tx1 | tr -d ' \n')" ]]; }
gone() { [[ ! -e $1 ]]; }
crash() {
    kill -9 "$1"
    wait "$1" 2>/dev/null || true
}
ended() { ! kill -0 "$1" 2>/dev/null; }
exit_normally() {
    wait_for "the program to exit" 10 ended "$1"
    wait "$1" || fail "the program exited with status $?"
}
box=クモリアル

# 1. Named as typed in folder A, restored from folder B.
printf 'first line\r\n' >"$work/A/entry.txt"
printf 'unrelated\r\n' >"$work/B/entry.txt"
start_in "$work/A" entry.txt
wait_for "the window of entry.txt" 15 has_window "$pid" "entry.txt - クモリアル"
focus "$window"
keys ctrl+End
xdotool type --delay 40 'added'
wait_for "the recovery copy" 15 holds "$work/Kumorial.recovery" 'added'
crash "$pid"

start_in "$work/B"
wait_for "the question to restore" 15 has_window "$pid" "$box"
focus "$window"
keys Return
wait_for "the restored window of entry.txt" 15 has_window "$pid" "entry.txt - クモリアル"
focus "$window"
keys ctrl+s
wait_for "the restored text saved into A/entry.txt" 10 bytes_are "$work/A/entry.txt" 'first line\r\nadded'
bytes_are "$work/B/entry.txt" 'unrelated\r\n' || fail "B/entry.txt was written"
wait_for "the copy to go after the save" 5 gone "$work/Kumorial.recovery"
keys alt+f
keys x
exit_normally "$pid"

# 2. A second copy killed while the first runs on and then ends normally.
printf 'second\r\n' >"$work/second.txt"
start_in "$work"
first=$pid
wait_for "the first window" 15 has_window "$first" "無題 - クモリアル"
first_window=$window
start_in "$work" "$work/second.txt"
second=$pid
wait_for "the second window" 15 has_window "$second" "second.txt - クモリアル"
focus "$window"
keys ctrl+End
xdotool type --delay 40 'from the second'
wait_for "the second copy's recovery copy" 15 holds "$work/Kumorial.recovery.1" 'from the second'
crash "$second"
focus "$first_window"
keys alt+f
keys x
exit_normally "$first"
[[ -e $work/Kumorial.recovery.1 ]] || fail "the first copy's exit removed the second one's copy"

start_in "$work"
wait_for "the question about the second copy's text" 15 has_window "$pid" "$box"
focus "$window"
keys Return
wait_for "the restored window of second.txt" 15 has_window "$pid" "second.txt - クモリアル"
focus "$window"
keys ctrl+s
wait_for "the restored text saved into second.txt" 10 bytes_are "$work/second.txt" 'second\r\nfrom the second'
wait_for "the copy to go after the save" 5 gone "$work/Kumorial.recovery"
gone "$work/Kumorial.recovery.1" || fail "the second copy's copy is still offered"
keys alt+f
keys x
exit_normally "$pid"

# 3. Both copies killed: one window for each restored text.
start_in "$work"
first=$pid
wait_for "the first window" 15 has_window "$first" "無題 - クモリアル"
focus "$window"
xdotool type --delay 40 'one'
wait_for "the first copy's recovery copy" 15 holds "$work/Kumorial.recovery" 'one'
start_in "$work" "$work/second.txt"
second=$pid
wait_for "the second window" 15 has_window "$second" "second.txt - クモリアル"
focus "$window"
keys ctrl+End
xdotool type --delay 40 ' two'
wait_for "the second copy's recovery copy" 15 holds "$work/Kumorial.recovery.1" ' two'
crash "$first"
crash "$second"

start_in "$work"
wait_for "the question about the first copy's text" 15 has_window "$pid" "$box"
focus "$window"
keys Return
wait_for "the restored untitled window" 15 has_window "$pid" "無題 - クモリアル"
restored_window=$window
# The question of a program other than this one.
other_question() {
    local w
    for w in $(xdotool search --onlyvisible --name "^${box}\$" 2>/dev/null || true); do
        [[ $(xdotool getwindowpid "$w" 2>/dev/null) != "$pid" ]] && echo "$w"
    done | head -1
}
has_other_question() {
    window=$(other_question)
    [[ -n $window ]]
}
wait_for "another copy of the program asking about the second copy's text" 15 has_other_question
other=$(xdotool getwindowpid "$window")
pids+=("$other")
focus "$window"
keys Return
wait_for "the restored window of second.txt" 15 has_window "$other" "second.txt - クモリアル"
focus "$window"
keys ctrl+s
wait_for "the second text saved into second.txt" 10 bytes_are "$work/second.txt" 'second\r\nfrom the second two'
keys alt+f
keys x
wait_for "the other copy to exit" 10 ended "$other"
focus "$restored_window"
keys alt+f
keys x
wait_for "the save question" 10 has_window "$pid" "$box"
focus "$window"
keys n
exit_normally "$pid"
for f in "$work"/Kumorial.recovery "$work"/Kumorial.recovery.1; do
    gone "$f" || fail "$f is still there after both windows ended"
done
echo "e2e: a copy came back into its own folder from another working folder; a killed second copy's copy was offered; two killed copies came back in two windows"
