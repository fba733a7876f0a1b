# Sourced by the end-to-end scripts after they set `work`: fail ends the script with a message
# and the program's log ($work/log, when there is one); wait_for polls with a deadline.

fail() {
    echo "e2e: $*" >&2
    [[ -f $work/log ]] && sed 's/^/e2e log: /' "$work/log" >&2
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

# Waits up to $2 seconds for the command after them to succeed; $1 says what for.
wait_for() {
    local what=$1 seconds=$2
    shift 2
    local tries=$((seconds * 10))
    for ((i = 0; i < tries; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    fail "gave up after ${seconds} s waiting for $what"
}
