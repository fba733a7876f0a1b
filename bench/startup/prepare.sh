# Sourced by the start-up benchmarks after they set `build`. prepare_startup checks that the
# program, both yardstick windows and the files named in its arguments are built; makes
# `work`, a private folder removed on exit, with a copy of the program (so that it starts with
# no settings file and writes none elsewhere), settings with proofreading off, and a 32 KB
# document in code page 932 (doc932.txt) and in UTF-8 (doc8.txt); and starts a private Xvfb
# when no display is set.
source tests/support/xvfb.sh

prepare_startup() {
    local f
    for f in kumorial bench/startup/startup_bare_window bench/startup/startup_japanese_window "$@"; do
        [[ -x "$build/$f" ]] || { echo "missing $build/$f (configure with -DKUMORIAL_BENCH=ON and build)" >&2; exit 2; }
    done
    work=$(mktemp -d)
    trap 'stop_xvfb; rm -rf "$work"' EXIT
    if [[ -z "${DISPLAY:-}" ]]; then
        start_xvfb || exit 1
    fi
    export QT_QPA_PLATFORM=xcb

    cp "$build/kumorial" "$build"/kumorial-*.so "$work/"
    local line='日本語のブログ記事を書くための試験用の行です。ABC abc 123' count
    printf '%s\r\n' "$line" | iconv -f UTF-8 -t CP932 >"$work/line932"
    count=$((32768 / $(stat -c %s "$work/line932")))
    for _ in $(seq "$count"); do cat "$work/line932"; done >"$work/doc932.txt"
    iconv -f CP932 -t UTF-8 "$work/doc932.txt" >"$work/doc8.txt"
    printf '[Proofread]\r\nEnabled=0\r\n' >"$work/Kumorial.ini"
}
