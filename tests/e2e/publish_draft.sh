#!/usr/bin/env bash
# Types an entry in the real program on its own Xvfb display, publishes it as a draft to a
# private WordPress on 127.0.0.1 through the Blog menu's key, and reads it back from
# WordPress. No session bus runs, so the program asks for the password.
#   publish_draft.sh PATH_TO_KUMORIAL [SCREENSHOT_FOLDER]
set -euo pipefail
shots=${2:-}
source "$(dirname "$0")/../support/e2e.sh"
source "$(dirname "$0")/../support/wordpress.sh"
e2e_start "$1"
at_exit stop_wordpress
shot() { [[ -n $shots ]] && mkdir -p "$shots" && import -window root "$shots/$1.png" || true; }

start_wordpress || fail "WordPress did not start"
start_xvfb || fail "no X display"

# No session bus: no Secret Service answers.
unset DBUS_SESSION_BUS_ADDRESS

printf '[BlogAccounts]\r\nAccounts=e2e\r\nAccounte2eName=e2e blog\r\nAccounte2eKind=wordpress\r\nAccounte2eSite=%s\r\nAccounte2eUser=%s\r\nAccounte2ePlainHttp=0\r\n' \
    "$WP_URL" "$WP_USER" >"$work/Kumorial.ini"
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
(cd "$work" && exec ./kumorial) >"$work/log" 2>&1 &
app_pid=$!

main_window
keys() { send_keys "$@"; }

title="E2E draft $RANDOM$RANDOM"
keys ctrl+a BackSpace
xdotool type --delay 40 "$title"
keys Return
xdotool type --delay 40 'Typed in the editor & sent as a draft.'
keys ctrl+shift+p

# The password, asked for since no keyring has it.
focus_window 'クモリアル' "the password prompt"
xdotool type --delay 20 "$WP_APP_PASSWORD"
keys Return

focus_window 'ブログに投稿' "the publish dialog"
sleep 1.5 # the categories arrive
shot publish_dialog
focus "$found_window"
keys Return

# Read it back: a draft with the first line as its title and the rest as its body.
found=
draft_found() {
    found=$(WP_SEARCH=$title php -r '
        $auth = base64_encode(getenv("WP_USER") . ":" . getenv("WP_APP_PASSWORD"));
        $url = getenv("WP_URL") . "?rest_route=/wp/v2/posts&status=draft&context=edit&search=" . rawurlencode(getenv("WP_SEARCH"));
        $json = @file_get_contents($url, false, stream_context_create(["http" => ["header" => "Authorization: Basic $auth", "timeout" => 5]]));
        $p = json_decode((string)$json, true);
        if (is_array($p) && count($p) == 1) echo $p[0]["title"]["raw"], "\n", $p[0]["content"]["raw"], "\n", $p[0]["status"];')
    [[ -n $found ]]
}
wait_for "a single draft titled \"$title\" on the blog" 20 draft_found
expected=$(printf '%s\nTyped in the editor & sent as a draft.\ndraft' "$title")
[[ $found == "$expected" ]] || fail "the draft differs: expected [$expected], got [$found]"
sleep 0.5
shot published

# The recent list, from the Blog menu, shows the draft.
focus "$window"
keys alt+b
keys r
focus_window '最近の記事を開く' "the list of recent posts"
sleep 1.5
shot recent_list
focus "$found_window"
keys Escape
echo "e2e: typed, published a draft, read it back from WordPress"
