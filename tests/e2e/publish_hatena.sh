#!/usr/bin/env bash
# A Hatena Blog account made through the accounts dialog of the real program on its own Xvfb
# display, then a Shift_JIS document with a picture published to the stand-in server
# (tests/support/hatena_server.py on 127.0.0.1) as a draft, then published. The server must
# hold one entry, public, with the picture uploaded to its Fotolife once. No session bus
# runs, so the account's key is asked for at the first publish.
#   publish_hatena.sh PATH_TO_KUMORIAL [SCREENSHOT_FOLDER]
set -euo pipefail
shots=${2:-}
here=$(dirname "$0")
source "$here/../support/e2e.sh"
e2e_start "$1"
shot() { [[ -n $shots ]] && mkdir -p "$shots" && import -window root "$shots/$1.png" || true; }

key="e2e-key-$RANDOM$RANDOM"
python3 "$here/../support/hatena_server.py" --user "writer:$key" --blog writer/example.hatenablog.com \
    --mode hatena --deadline 300 >"$work/server" 2>"$work/server.log" &
server_pid=$!
pids+=("$server_pid")
listening() { grep -q '^listening ' "$work/server"; }
wait_for "the stand-in server" 20 listening
base=$(sed -n 's/^listening //p' "$work/server")
state() { python3 -c 'import json, sys, urllib.request; print(json.dumps(json.load(urllib.request.urlopen(sys.argv[1] + "/_control/state"))))' "$base"; }

# The document: Shift_JIS, CR LF, a title line and a picture beside it.
python3 - "$work" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) + \
      chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00")) + chunk(b"IEND", b"")
open(sys.argv[1] + "/写真.png", "wb").write(png)
text = "クモリアルからの投稿\r\n本文です。写真を一枚。\r\n<img src=\"写真.png\">\r\n"
open(sys.argv[1] + "/entry.txt", "wb").write(text.encode("cp932"))
PY

start_xvfb || fail "no X display"
# No session bus: no Secret Service answers.
unset DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb
(cd "$work" && exec ./kumorial "$work/entry.txt") >"$work/log" 2>&1 &
app_pid=$!

main_window
keys() { send_keys "$@"; }
type_text() { xdotool type --delay 20 "$1"; sleep 0.2; }

# Blog menu, アカウント: a new account of the third kind, its endpoint pasted as shown on the
# blog's settings page, WSSE as it comes.
keys alt+b
keys a
focus_window 'ブログのアカウント' "the accounts dialog"
accounts=$found_window
keys alt+a
focus_window 'アカウント' "the account dialog"
type_text "e2e hatena"
keys Tab Down Down
keys Tab
type_text "$base/writer/example.hatenablog.com/atom"
keys Tab
type_text writer
keys Tab
type_text "$key"
shot account_dialog
keys Return
# Kept for this run only, since no keyring answers: a note says so.
focus_window 'クモリアル' "the note on the key kept for this run"
keys Return
focus "$accounts"
keys Escape
grep -q 'Kind=hatena' "$work/Kumorial.ini" || fail "no Hatena account in the settings: $(cat "$work/Kumorial.ini")"
grep -q "$key" "$work/Kumorial.ini" && fail "the key is in the settings file"

focus "$window"
# publish: the dialog opens as a draft for a new entry.
publish() {
    keys ctrl+shift+p
    focus_window 'ブログに投稿' "the publish dialog"
    sleep 1.5 # the categories and the blog's mode arrive
    [[ -n $1 ]] && keys "$1"
    shot "publish_dialog$2"
    keys Return
}
count() { state | python3 -c "import json, sys; s = json.load(sys.stdin); print($1)"; }

# A draft with a share link.
publish alt+k ""
draft() { [[ $(count 'len([e for e in s["entries"] if e["draft"] and e["preview"]])' 2>/dev/null) == 1 ]]; }
wait_for "a draft with a share link on the blog" 30 draft
[[ $(count 'len(s["pictures"])') == 1 ]] || fail "the picture went $(count 'len(s["pictures"])') times"
[[ $(count 's["entries"][0]["title"]') == 'クモリアルからの投稿' ]] || fail "the title came wrong: $(state)"
[[ $(count 's["entries"][0]["content"]') == *本文です。写真を一枚。* ]] || fail "the text came wrong: $(state)"

# Published: the same entry, now public, in the blog's own picture syntax; the picture is
# not sent again.
focus "$window"
publish alt+u _public
public() { [[ $(count 'len(s["entries"]) == 1 and not s["entries"][0]["draft"]' 2>/dev/null) == True ]]; }
wait_for "the entry published" 30 public
[[ $(count 'len(s["pictures"])') == 1 ]] || fail "the picture went again: $(state)"
posts=$(count 'len([r for r in s["requests"] if r["method"] == "POST" and r["path"] == "/atom/post"])')
[[ $posts == 1 ]] || fail "$posts uploads to Fotolife"
content=$(count 's["entries"][0]["content"]')
[[ $content == *"[f:id:writer:"*":image]"* && $content != *'<img'* ]] || fail "the picture is not in the blog's syntax: $content"
sleep 0.5
shot published
echo "e2e: a Hatena account made in its dialog, a Shift_JIS entry with a picture sent as a draft, then published"
