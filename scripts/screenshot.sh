#!/usr/bin/env bash
# Takes the screenshot the AppStream metadata shows: the real program on a private Xvfb
# display, with a sample entry open, at 1024 x 576 (16:9), saved without time stamps.
#   scripts/screenshot.sh [PATH_TO_KUMORIAL]    (default: build/release/kumorial)
# Needs Xvfb, xdotool and ImageMagick's import (apt install xvfb xdotool imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/release/kumorial}")
output=$PWD/dist/screenshots/main-window.png
width=1024
height=576
work=$(mktemp -d)
app_pid=
source tests/support/xvfb.sh
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "screenshot: $*" >&2; exit 1; }

[[ -x $program ]] || fail "no program at $program (build it first)"
for tool in Xvfb xdotool import iconv; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done
start_xvfb || fail "no X display"

# A copy of its own, so that its settings are the defaults and nothing is left behind.
cp "$program" "$work/kumorial"
# The modules the program loads on first use stand beside it.
cp "$(dirname "$program")"/kumorial-*.so "$work/"
iconv -f UTF-8 -t CP932 >"$work/entry.txt" <<'EOF'
<h3>川沿いの散歩</h3>
土曜日は朝から晴れていたので、川沿いをのんびり歩いてきました。
<b>桜</b>がちょうど見ごろで、写真をたくさん撮りました (*^^*)

<img src="sakura.jpg" alt="桜並木">

途中の喫茶店で飲んだ<span style="color:#cc3366">桜ラテ</span>がおいしかったです。
<blockquote>春は、あけぼの。</blockquote>
来週も晴れたら、もう少し先まで行ってみようと思います。
EOF
sed -i 's/$/\r/' "$work/entry.txt"

export QT_QPA_PLATFORM=xcb
(cd "$work" && exec ./kumorial "$work/entry.txt") >"$work/log" 2>&1 &
app_pid=$!
window=
for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1 || true)
    [[ -n $window ]] && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended at start-up: $(cat "$work/log")"
    sleep 0.1
done
[[ -n $window ]] || fail "no window appeared within 15 s"
xdotool windowmove --sync "$window" 0 0 || xdotool windowmove "$window" 0 0
xdotool windowsize --sync "$window" "$width" "$height" || xdotool windowsize "$window" "$width" "$height"
xdotool windowfocus "$window" 2>/dev/null || true
# Let the window lay itself out and draw at its new size.
sleep 2

mkdir -p "$(dirname "$output")"
import -window root -crop "${width}x${height}+0+0" +repage -strip -define png:exclude-chunks=date,time \
    "png:$output"
echo "screenshot: $output"
