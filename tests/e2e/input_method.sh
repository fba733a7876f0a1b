#!/usr/bin/env bash
# Types Japanese into the real program through the real input method, ibus with the Mozc
# engine, on a private Xvfb display, session bus and ibus daemon. Each scenario starts a
# fresh program, and each checks the bytes it saved.   input_method.sh PATH_TO_KUMORIAL
#
# Mozc will not run as root (its server exits and the engine passes every key through), so
# a root caller runs the whole stack as nobody, in a folder that user owns.
# KUMORIAL_IM_KEEP=DIR copies that folder, with every log, to DIR at the end.
set -euo pipefail

if [[ -z ${KUMORIAL_IM_WORK:-} ]]; then
    source "$(dirname "$0")/../support/e2e.sh"
    for tool in Xvfb xdotool iconv setxkbmap dbus-daemon ibus ibus-daemon; do
        command -v "$tool" >/dev/null || fail "$tool is not installed"
    done
    [[ -x /usr/lib/ibus-mozc/ibus-engine-mozc ]] || fail "ibus-mozc is not installed"
    e2e_start "$1"
    cp "$0" "$work/input_method.sh"
    cp "$(dirname "$0")/../support/e2e.sh" "$(dirname "$0")/../support/xvfb.sh" "$work/"
    # A clean environment: nothing of the caller's session (bus, display, input method).
    run=(env -i PATH=/usr/local/bin:/usr/bin:/bin KUMORIAL_IM_WORK="$work"
        ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" bash "$work/input_method.sh")
    if [[ $(id -u) -eq 0 ]]; then
        chown -R nobody:nogroup "$work"
        run=(setpriv --reuid=nobody --regid=nogroup --clear-groups -- "${run[@]}")
    fi
    status=0
    "${run[@]}" || status=$?
    if [[ -n ${KUMORIAL_IM_KEEP:-} ]]; then
        cp -r "$work" "$KUMORIAL_IM_KEEP"
    fi
    exit "$status"
fi

# From here on: the unprivileged user, in its own folder, which the first part removes.
source "$KUMORIAL_IM_WORK/e2e.sh"
work=$KUMORIAL_IM_WORK
cd "$work"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime
# Mozc makes only the last level of ~/.config/mozc.
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$HOME" "$XDG_RUNTIME_DIR"
export LANG=C.UTF-8 GSETTINGS_BACKEND=memory QT_QPA_PLATFORM=xcb QT_IM_MODULE=ibus

bus_pid= ibus_pid= other_pid=
cleanup() {
    local p
    for p in $app_pid $other_pid $ibus_pid $bus_pid; do
        kill "$p" 2>/dev/null || true
    done
    # The engine starts Mozc's server on its own, and it outlives the daemon: ours is the
    # one with this HOME.
    for p in $(pgrep -u "$(id -u)" -x mozc_server || true); do
        if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "HOME=$HOME"; then
            kill "$p" 2>/dev/null || true
        fi
    done
    stop_xvfb
}
trap cleanup EXIT

start_xvfb || fail "no X display"
setxkbmap -model jp106 -layout jp || fail "setxkbmap could not set the jp106 keyboard"

fifo=$work/bus-address
mkfifo "$fifo"
dbus-daemon --session --nofork --print-address=3 3>"$fifo" >"$work/dbus.log" 2>&1 &
bus_pid=$!
address=
read -r -t 10 address <"$fifo" || true
[[ -n $address ]] || fail "the session bus did not start within 10 s: $(cat "$work/dbus.log")"
export DBUS_SESSION_BUS_ADDRESS=$address

# The daemon ends with its parent, so this shell, which lives to the end, starts it.
ibus-daemon --panel=disable --emoji-extension=disable >"$work/ibus.log" 2>&1 &
ibus_pid=$!
has_mozc() { ibus list-engine 2>/dev/null | grep -qw mozc-jp; }
wait_for "ibus to list the mozc-jp engine" 20 has_mozc
# `ibus engine NAME` exits 1 even when it works; the engine it reports is what counts.
ibus engine mozc-jp >/dev/null 2>&1 || true
mozc_is_on() { [[ $(ibus engine 2>/dev/null) == mozc-jp ]]; }
wait_for "ibus to take the mozc-jp engine" 10 mozc_is_on

keys() {
    xdotool key --delay 80 "$@"
    sleep 0.2
}
typed() {
    xdotool type --delay 80 "$1"
    sleep 0.2
}
main_window=
visible_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }
has_window() {
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$dir/log")"
    main_window=$(visible_windows | head -1)
    [[ -n $main_window ]]
}
# After a dialog closes the focus is on the root window: nothing gives it back without a
# window manager.
focus_main() {
    xdotool windowfocus --sync "$main_window" || fail "could not focus the main window"
    sleep 0.3
}
# A second top-level window of the program: a dialog or a message box.
dialog_window() {
    local w
    for w in $(visible_windows); do
        [[ $w != "$main_window" ]] && echo "$w" && return 0
    done
    return 1
}
has_dialog() { dialog_window >/dev/null; }
no_dialog() { ! has_dialog; }
# close_with_escape OPENER: focuses the dialog and presses Escape until it closes. On a busy
# machine a dialog can be mapped before it takes the focus, and the key then goes to the main
# window, where Escape does nothing; so a dialog still open after 2 s gets the key again.
close_with_escape() {
    local end=$((SECONDS + 10)) w
    while w=$(dialog_window); do
        ((SECONDS < end)) || fail "$scenario: the dialog of $1 did not close on Escape (waited 10 s)"
        xdotool windowfocus --sync "$w" 2>/dev/null || true
        keys Escape
        local closed_by=$((SECONDS + 2))
        while has_dialog && ((SECONDS < closed_by)); do sleep 0.1; done
    done
}

# start NAME [CONTENT]: a fresh program in a folder of its own, on document NAME, which
# holds CONTENT (UTF-8 here, saved as Shift_JIS) when given and does not exist otherwise.
start() {
    scenario=$1
    dir=$work/$scenario
    mkdir -p "$dir"
    ln "$work/kumorial" "$dir/kumorial" 2>/dev/null || cp "$work/kumorial" "$dir/kumorial"
    if [[ $# -ge 2 ]]; then
        printf '%s' "$2" | iconv -f UTF-8 -t CP932 >"$dir/doc.txt"
    fi
    (cd "$dir" && exec ./kumorial doc.txt) >"$dir/log" 2>&1 &
    app_pid=$!
    wait_for "$scenario: the window" 20 has_window
    sleep 0.3
    focus_main
}

saved_as() {
    local expected
    expected=$(printf '%s' "$1" | iconv -f UTF-8 -t CP932 | od -An -tx1 | tr -d ' \n')
    [[ -f $dir/doc.txt && $(od -An -tx1 "$dir/doc.txt" | tr -d ' \n') == "$expected" ]]
}
# expect_saved TEXT: the document on disk holds TEXT in Shift_JIS, within a deadline.
expect_saved() {
    local shown
    if ! (
        end=$((SECONDS + 10))
        until saved_as "$1"; do
            ((SECONDS < end)) || exit 1
            sleep 0.1
        done
    ); then
        shown=$( [[ -f $dir/doc.txt ]] && iconv -f CP932 -t UTF-8 "$dir/doc.txt" || echo "(no file)")
        fail "$scenario: the saved text is \"$shown\", not \"$1\""
    fi
}

# Exits through the File menu; fails when the save question (or anything else) stops it.
exit_without_question() {
    focus_main
    keys alt+f
    keys x
    local end=$((SECONDS + 10)) w
    while kill -0 "$app_pid" 2>/dev/null; do
        # Message boxes have the application's title; a menu closing meanwhile has none.
        w=$(dialog_window || true)
        if [[ -n $w && $(xdotool getwindowname "$w" 2>/dev/null) == クモリアル ]]; then
            fail "$scenario: the exit asked the save question although the text was saved"
        fi
        ((SECONDS < end)) || fail "$scenario: the program did not exit within 10 s"
        sleep 0.1
    done
    wait "$app_pid" || fail "$scenario: the program exited with status $?: $(cat "$dir/log")"
    app_pid=
}

# 半角/全角 only toggles Mozc, and where Mozc stands after dialogs and other windows is its own
# affair; ひらがな always turns it on.
ime_on() { keys Hiragana_Katakana; }
ime_off() { keys Hiragana_Katakana Zenkaku_Hankaku; }

scenarios_run=0
done_scenario() {
    scenarios_run=$((scenarios_run + 1))
    echo "e2e-im: $scenario passed"
}

# Kept empty so that Ctrl+S saves with no dialog.
start convert ""
ime_on
typed nihongo
keys space Return
ime_off
keys ctrl+s
expect_saved "日本語"
exit_without_question
done_scenario

start commit_kana ""
ime_on
typed kana
keys Return
ime_off
keys ctrl+s
expect_saved "かな"
exit_without_question
done_scenario

start cancel ""
ime_on
typed nihongo
keys Escape
typed kana
keys Return
ime_off
keys ctrl+s
expect_saved "かな"
exit_without_question
done_scenario

start over_selection "abcd"
keys ctrl+End shift+Left shift+Left
ime_on
typed kana
keys Return
ime_off
keys ctrl+s
expect_saved "abかな"
exit_without_question
done_scenario

# The document does not exist yet: Ctrl+S asks for a name.
start save_as
ime_on
typed nihongo
keys space Return
ime_off
typed " abc"
keys ctrl+s
wait_for "$scenario: the Save As dialog" 10 has_dialog
sleep 0.5
keys ctrl+a
typed doc.txt
keys Return
wait_for "$scenario: the Save As dialog to close" 10 no_dialog
expect_saved "日本語 abc"
exit_without_question
done_scenario

# Every dialog the keys reach, opened and closed with Escape, then a switch to another
# program's window and back: none of them is an edit.
start dialogs "abc"
keys ctrl+End
ime_on
typed kana
keys Return
keys ctrl+s
expect_saved "abcかな"
for opener in ctrl+f ctrl+h ctrl+o "alt+f a" "alt+e w" "alt+e b" "alt+e u" "alt+e o" "alt+v f" "alt+v k" "alt+h a"; do
    keys $opener
    wait_for "$scenario: the dialog of $opener" 10 has_dialog
    sleep 0.3
    close_with_escape "$opener"
    focus_main
done
xmessage -geometry +700+500 other >/dev/null 2>&1 &
other_pid=$!
other_window() { xdotool search --onlyvisible --class Xmessage 2>/dev/null | head -1; }
has_other() { [[ -n $(other_window) ]]; }
wait_for "$scenario: the other program's window" 10 has_other
xdotool windowfocus --sync "$(other_window)" || fail "$scenario: could not focus the other window"
sleep 0.3
kill "$other_pid"
wait "$other_pid" 2>/dev/null || true
other_pid=
focus_main
ime_off
exit_without_question
expect_saved "abcかな"
done_scenario

# Copy All during an open composition copies the committed text only; the message box then
# takes the focus, and Qt has the input method commit the composition. The clipboard is
# pasted back to show what it held.
start copy_all "abc"
keys ctrl+End
ime_on
typed kana
# Copy All has no key: its button, the twelfth of the main toolbar, in the window as it
# first comes up.
xdotool mousemove --window "$main_window" 359 34 click 1
wait_for "$scenario: a message box after a click at 359,34, where the Copy All button was" 10 has_dialog
sleep 0.3
keys Return
wait_for "$scenario: the Copy All message box to close" 10 no_dialog
focus_main
keys ctrl+End ctrl+v
ime_off
keys ctrl+s
expect_saved "abcかなabc"
exit_without_question
done_scenario

# Mozc keeps Ctrl+S while it composes; should a save get through, it writes the committed
# text only. Return then commits the composition.
start save_in_composition "abc"
keys ctrl+End
typed x
ime_on
typed kana
keys ctrl+s
sleep 1
shown=$(iconv -f CP932 -t UTF-8 "$dir/doc.txt")
[[ $shown == abc || $shown == abcx ]] || fail "$scenario: a save during the composition wrote \"$shown\""
keys Return
ime_off
keys ctrl+s
expect_saved "abcxかな"
exit_without_question
done_scenario

echo "e2e-im: $scenarios_run scenarios passed"
