#!/usr/bin/env bash
# Instructions each program runs from its start to the request that maps its main window,
# counted by callgrind: the same cases as bench/startup.sh, but a figure that machine load
# and page reclaim cannot move, so that a change of a few per cent shows.
#   bench/startup-instructions.sh [BUILD_DIR]     (default build/bench; needs valgrind)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
command -v valgrind >/dev/null || { echo "valgrind is missing (apt-get install valgrind)" >&2; exit 2; }
source bench/startup/prepare.sh
prepare_startup

# Runs the program under callgrind, which writes a first profile part just before the map
# request; the program is stopped once that part is there. Prints the part's instructions.
count_to_map() {
    local out="$work/cg.$1" pid deadline part
    shift
    mkdir "$out"
    valgrind --tool=callgrind --callgrind-out-file="$out/cg.%p" --dump-before=xcb_map_window "$@" \
        >/dev/null 2>&1 &
    pid=$!
    deadline=$((SECONDS + 120))
    part=
    while [[ -z $part && $SECONDS -lt $deadline ]] && kill -0 "$pid" 2>/dev/null; do
        sleep 0.2
        part=$(find "$out" -name 'cg.*.1' -size +0 | head -1)
    done
    # The part is complete once callgrind has written its totals.
    while [[ -n $part && $SECONDS -lt $deadline ]] && ! grep -q '^totals:' "$part"; do sleep 0.2; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [[ -z $part ]] || ! grep -q '^totals:' "$part"; then
        echo "no window from $1 within 120 s" >&2
        exit 1
    fi
    grep -m1 '^totals:' "$part" | cut -d' ' -f2
}

bare="$build/bench/startup/startup_bare_window"
japanese="$build/bench/startup/startup_japanese_window"
be=$(count_to_map be "$bare")
bd=$(count_to_map bd "$bare" "$work/doc8.txt")
je=$(count_to_map je "$japanese")
jd=$(count_to_map jd "$japanese" "$work/doc8.txt")
ke=$(count_to_map ke "$work/kumorial")
kd=$(count_to_map kd "$work/kumorial" "$work/doc932.txt")

printf '%-24s %14s %10s %16s\n' "case" "instructions" "× bare" "× japanese menus"
row() { awk -v n="$1" -v v="$2" -v b="$3" -v j="$4" 'BEGIN {
    printf "%-24s %13.1fM %9.2fx %15.2fx\n", n, v / 1e6, v / b, v / j }'; }
row "bare window, empty" "$be" "$be" "$je"
row "japanese menus, empty" "$je" "$be" "$je"
row "kumorial, empty" "$ke" "$be" "$je"
row "bare window, 32 KB" "$bd" "$bd" "$jd"
row "japanese menus, 32 KB" "$jd" "$bd" "$jd"
row "kumorial, 32 KB" "$kd" "$bd" "$jd"
