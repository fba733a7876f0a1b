# What the end-to-end scripts share, sourced first thing:
#   source "$(dirname "$0")/../support/e2e.sh"
#   e2e_start "$1"
# e2e_start makes the script's work folder ($work), copies the program named in $1 into it
# with the modules it loads on first use ($work/kumorial), and sets the clean-up at exit:
# it kills the program copies the script started (the process in app_pid and those in the
# array pids), runs what the script added with at_exit, stops the X server that start_xvfb
# (xvfb.sh, sourced here) started, and removes the folder.
# fail ends the script with a message and the program's log ($work/log, when there is one);
# wait_for WHAT SECONDS COMMAND... polls with a deadline.
# On X, once the program runs in app_pid: main_window waits for its window ($window) and
# focuses it; focus_window NAME WHAT waits for another of its windows titled NAME
# ($found_window) and focuses it; send_keys sends keys with a pause after them.

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
work=
app_pid=
pids=()
_e2e_at_exit=()

# Runs the command given, as one string, at exit, before the X server stops.
at_exit() {
    _e2e_at_exit+=("$1")
}

_e2e_clean_up() {
    local pid hook
    for pid in $app_pid "${pids[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
    done
    for hook in "${_e2e_at_exit[@]}"; do
        eval "$hook" || true
    done
    stop_xvfb
    [[ -n $work && -d $work ]] && rm -rf "$work"
}

e2e_start() {
    work=$(mktemp -d)
    trap _e2e_clean_up EXIT
    copy_program "$1"
}

fail() {
    echo "e2e: $*" >&2
    [[ -n $work && -f $work/log ]] && sed 's/^/e2e log: /' "$work/log" >&2
    exit 1
}

# Copies the program named in $1 into $work, with the modules it loads on first use, which
# it looks for beside itself.
copy_program() {
    cp "$1" "$work/kumorial"
    cp "$(dirname "$1")"/kumorial-*.so "$work/"
}

# Gives every character of $1 outside ASCII a key of its own in the display's keymap, so that
# xdotool types it with that key rather than remapping a spare one for each character: a
# program still busy reading the earlier remapping would miss or misread the key.
# Call it before the program starts, so that it reads the keymap once, complete.
map_characters() {
    local hex free i=0 code
    hex=$(printf '%s' "$1" | iconv -f UTF-8 -t UTF-32BE | od -An -tx1 -v | tr -d ' \n')
    mapfile -t free < <(xmodmap -pke | awk 'NF == 3 { print $2 }')
    while read -r code; do
        ((16#$code >= 0x80)) || continue
        code=$(printf '%X' "$((16#$code))")
        ((i < ${#free[@]})) || fail "no spare key left for U+$code"
        xmodmap -e "keycode ${free[i]} = U$code" || fail "xmodmap could not map U+$code"
        i=$((i + 1))
    done < <(for ((j = 0; j < ${#hex}; j += 8)); do echo "${hex:j+2:6}"; done | sort -u)
}

# Polls the command after the first two arguments every 0.1 s until it succeeds; after
# $2 seconds of polling fails, saying that it waited for $1.
wait_for() {
    local what=$1 seconds=$2 i
    shift 2
    for ((i = 0; i < seconds * 10; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    fail "gave up after ${seconds} s waiting for $what"
}

window=
found_window=

_e2e_has_window() {
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended at start-up"
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1 || true)
    [[ -n $window ]]
}

# Focuses the window $1, by its id.
focus() {
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    sleep 0.2
}

main_window() {
    wait_for "the main window" 15 _e2e_has_window
    sleep 0.5
    focus "$window"
}

_e2e_window_titled() {
    local w
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true); do
        [[ $w != "$window" && $(xdotool getwindowname "$w" 2>/dev/null) == "$1" ]] && { found_window=$w; return 0; }
    done
    return 1
}

focus_window() {
    wait_for "$2" 30 _e2e_window_titled "$1"
    sleep 0.5
    focus "$found_window"
}

send_keys() {
    xdotool key --clearmodifiers --delay 60 "$@"
    sleep 0.3
}
