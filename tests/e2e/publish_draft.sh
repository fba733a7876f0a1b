#!/usr/bin/env bash
# Types an entry in the real program on its own Xvfb display, publishes it as a draft to a
# private WordPress on 127.0.0.1 through the Blog menu's key, and reads it back from
# WordPress. No session bus runs, so the program asks for the password.
#   publish_draft.sh PATH_TO_KUMORIAL [SCREENSHOT_FOLDER]
set -euo pipefail
program=$1
shots=${2:-}
work=$(mktemp -d)
app_pid=
source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/wordpress.sh"
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
    stop_xvfb
    stop_wordpress
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "e2e: $*" >&2
    [[ -f $work/log ]] && tail -20 "$work/log" >&2
    exit 1
}
shot() { [[ -n $shots ]] && mkdir -p "$shots" && import -window root "$shots/$1.png" || true; }

start_wordpress || fail "WordPress did not start"
start_xvfb || fail "no X display"

# No session bus: no Secret Service answers.
unset DBUS_SESSION_BUS_ADDRESS

printf '[BlogAccounts]\r\nAccounts=e2e\r\nAccounte2eName=e2e blog\r\nAccounte2eKind=wordpress\r\nAccounte2eSite=%s\r\nAccounte2eUser=%s\r\nAccounte2ePlainHttp=0\r\n' \
    "$WP_URL" "$WP_USER" >"$work/Kumorial.ini"
cp "$program" "$work/kumorial"
# The modules the program loads on first use stand beside it.
cp "$(dirname "$program")"/kumorial-*.so "$work/"
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
(cd "$work" && exec ./kumorial) >"$work/log" 2>&1 &
app_pid=$!

wait_window() { # NAME: a visible window of the program, other than the main one, titled NAME
    local w
    for _ in $(seq 300); do
        for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true); do
            [[ $w != "$window" && $(xdotool getwindowname "$w" 2>/dev/null) == "$1" ]] && { echo "$w"; return 0; }
        done
        kill -0 "$app_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
window=
for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1 || true)
    [[ -n $window ]] && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended at start-up"
    sleep 0.1
done
[[ -n $window ]] || fail "no window appeared"
sleep 0.5
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.2
keys() { xdotool key --clearmodifiers --delay 60 "$@"; sleep 0.3; }

title="E2E draft $RANDOM$RANDOM"
keys ctrl+a BackSpace
xdotool type --delay 40 "$title"
keys Return
xdotool type --delay 40 'Typed in the editor & sent as a draft.'
keys ctrl+shift+p

# The password, asked for since no keyring has it.
prompt=$(wait_window 'クモリアル') || fail "no password prompt"
sleep 0.5
xdotool windowfocus --sync "$prompt" 2>/dev/null || xdotool windowfocus "$prompt"
xdotool type --delay 20 "$WP_APP_PASSWORD"
keys Return

dialog=$(wait_window 'ブログに投稿') || fail "no publish dialog appeared"
sleep 1.5 # the categories arrive
shot publish_dialog
xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
keys Return

# Read it back: a draft with the first line as its title and the rest as its body.
found=
for _ in $(seq 100); do
    found=$(WP_SEARCH=$title php -r '
        $auth = base64_encode(getenv("WP_USER") . ":" . getenv("WP_APP_PASSWORD"));
        $url = getenv("WP_URL") . "?rest_route=/wp/v2/posts&status=draft&context=edit&search=" . rawurlencode(getenv("WP_SEARCH"));
        $json = @file_get_contents($url, false, stream_context_create(["http" => ["header" => "Authorization: Basic $auth", "timeout" => 5]]));
        $p = json_decode((string)$json, true);
        if (is_array($p) && count($p) == 1) echo $p[0]["title"]["raw"], "\n", $p[0]["content"]["raw"], "\n", $p[0]["status"];')
    [[ -n $found ]] && break
    sleep 0.2
done
[[ -n $found ]] || fail "no single draft titled \"$title\" on the blog"
expected=$(printf '%s\nTyped in the editor & sent as a draft.\ndraft' "$title")
[[ $found == "$expected" ]] || fail "the draft differs: expected [$expected], got [$found]"
sleep 0.5
shot published

# The recent list, from the Blog menu, shows the draft.
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
keys alt+b
keys r
recent=$(wait_window '最近の記事を開く') || fail "no recent list appeared"
sleep 1.5
shot recent_list
xdotool windowfocus --sync "$recent" 2>/dev/null || xdotool windowfocus "$recent"
keys Escape
echo "e2e: typed, published a draft, read it back from WordPress"
