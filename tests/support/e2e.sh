# Sourced by the end-to-end scripts after they set `work`: fail ends the script with a message
# and the program's log ($work/log, when there is one); wait_for polls with a deadline.

fail() {
    echo "e2e: $*" >&2
    [[ -f $work/log ]] && sed 's/^/e2e log: /' "$work/log" >&2
    exit 1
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
