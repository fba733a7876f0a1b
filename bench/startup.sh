#!/usr/bin/env bash
# Start-up time (process start -> main window mapped) and peak memory of the editor, with
# an empty document and with a 32 KB document, against a bare Qt main window holding an
# empty (or the same) plain-text editor, and against that window with the program's
# Japanese menu titles and "ready" text (what any Japanese window pays for its font). Runs on
# the X display in DISPLAY, or on a private Xvfb when there is none.
#   bench/startup.sh [BUILD_DIR] [RUNS]     (default build/bench, 15 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runs=${2:-15}
source bench/startup/prepare.sh
# The rows below measure the editor with proofreading off; a row of its own turns it on.
prepare_startup bench/startup/startup_launch

launch="$build/bench/startup/startup_launch"
bare="$build/bench/startup/startup_bare_window"
japanese="$build/bench/startup/startup_japanese_window"
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
summary() { # launcher lines -> "median_ms peak_kib median_cpu_ms"
    echo "$(cut -d' ' -f1 <<<"$1" | median) $(cut -d' ' -f2 <<<"$1" | sort -n | tail -1)" \
        "$(cut -d' ' -f3 <<<"$1" | median)"
}
# The files a launch reads, read again before every launch: this machine's page reclaim
# drops them between launches, and the page faults that read them back swung one program's
# time by four times from one launch to the next.
mapfile -t warm_files < <(
    {
        for f in "$build/kumorial" "$build"/kumorial-*.so "$build/bench/startup/startup_bare_window"; do
            echo "$f"
            ldd "$f" | awk '/=>/ { print $3 }'
        done
        qtplugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
        find "$qtplugins"/{platforms,platforminputcontexts,imageformats,xcbglintegrations,iconengines} \
            /usr/share/fonts /var/cache/fontconfig -type f 2>/dev/null
    } | sort -u
)
warm() { cat "${warm_files[@]}" >/dev/null 2>&1 || true; }

# Runs the named cases (variables holding a command line each) in turn, one launch of each
# per round, so that a burst of load on the machine falls on every case alike instead of on
# one case's whole series; then sets <case>_ms, <case>_kib and <case>_cpu.
measure() {
    local -A lines=()
    local round c command
    for ((round = 0; round < runs; ++round)); do
        for c in "$@"; do
            command="$c[@]"
            warm
            lines[$c]+="$("$launch" 1 "${!command}")"$'\n'
        done
    done
    for c in "$@"; do
        read -r "${c}_ms" "${c}_kib" "${c}_cpu" < <(summary "${lines[$c]%$'\n'}")
    done
}
be=("$bare")
bd=("$bare" "$work/doc8.txt")
je=("$japanese")
jd=("$japanese" "$work/doc8.txt")
ke=("$work/kumorial")
kd=("$work/kumorial" "$work/doc932.txt")
measure be bd je jd ke kd

printf '%-22s %10s %7s %9s %7s %10s %7s\n' "case (median of $runs)" "start ms" "ratio" "cpu ms" "ratio" "peak MiB" "ratio"
row() { awk -v n="$1" -v t="$2" -v k="$3" -v c="$4" -v bt="$5" -v bk="$6" -v bc="$7" 'BEGIN {
    printf "%-22s %10.1f %6.2fx %9.1f %6.2fx %10.1f %6.2fx\n", n, t, t / bt, c, c / bc, k / 1024, k / bk }'; }
row "bare window, empty" "$be_ms" "$be_kib" "$be_cpu" "$be_ms" "$be_kib" "$be_cpu"
row "japanese menus, empty" "$je_ms" "$je_kib" "$je_cpu" "$be_ms" "$be_kib" "$be_cpu"
row "kumorial, empty" "$ke_ms" "$ke_kib" "$ke_cpu" "$be_ms" "$be_kib" "$be_cpu"
row "bare window, 32 KB" "$bd_ms" "$bd_kib" "$bd_cpu" "$bd_ms" "$bd_kib" "$bd_cpu"
row "japanese menus, 32 KB" "$jd_ms" "$jd_kib" "$jd_cpu" "$bd_ms" "$bd_kib" "$bd_cpu"
row "kumorial, 32 KB" "$kd_ms" "$kd_kib" "$kd_cpu" "$bd_ms" "$bd_kib" "$bd_cpu"
echo "document: $(stat -c %s "$work/doc932.txt") bytes of code page 932 text"
# The figures start-up is held to: the time to the mapped window in both cases and the peak
# memory with the empty document, each at most 1.15 times the bare window's.
limit() { awk -v n="$1" -v v="$2" -v b="$3" 'BEGIN {
    r = v / b; printf "%-34s %6.2fx  (at most 1.15x)%s\n", n, r, (r > 1.15 ? "  OVER" : "") }'; }
limit "start-up, empty document" "$ke_ms" "$be_ms"
limit "start-up, 32 KB document" "$kd_ms" "$bd_ms"
limit "peak memory, empty document" "$ke_kib" "$be_kib"
# The same against the window with Japanese menus: what the program adds beyond its font.
echo "against the window with Japanese menus:"
limit "start-up, empty document" "$ke_ms" "$je_ms"
limit "start-up, 32 KB document" "$kd_ms" "$jd_ms"
limit "peak memory, empty document" "$ke_kib" "$je_kib"

# Proofreading on: the window must not wait for the analyser, which opens after it is shown;
# the peak memory is read once the first check of the 32 KB document has had time to finish.
settle=2000
# A second copy with proofreading on, so that the two alternate like the rows above.
mkdir "$work/on"
cp "$work"/kumorial "$work"/kumorial-*.so "$work/on/"
printf '[Proofread]\r\nEnabled=1\r\n' >"$work/on/Kumorial.ini"
pon=("$work/on/kumorial" "$work/doc932.txt")
poff=("$work/kumorial" "$work/doc932.txt")
STARTUP_SETTLE_MS=$settle measure pon poff
echo
echo "kumorial rows above: proofreading off ([Proofread] Enabled=0 in Kumorial.ini)"
printf '%-40s %10s %9s %22s\n' "32 KB document (median of $runs)" "start ms" "cpu ms" "peak MiB after ${settle} ms"
printf '%-40s %10.1f %9.1f %22.1f\n' "kumorial, proofreading off (Enabled=0)" "$poff_ms" "$poff_cpu" \
    "$(awk -v k="$poff_kib" 'BEGIN { print k / 1024 }')"
printf '%-40s %10.1f %9.1f %22.1f\n' "kumorial, proofreading on (Enabled=1)" "$pon_ms" "$pon_cpu" \
    "$(awk -v k="$pon_kib" 'BEGIN { print k / 1024 }')"
limit "start-up, proofreading on vs off" "$pon_ms" "$poff_ms"
