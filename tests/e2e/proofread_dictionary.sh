#!/usr/bin/env bash
# The writer's prh dictionary with the command-line check, with no display: given with
# --dictionary, and kept beside the program's settings.
#   proofread_dictionary.sh KUMORIAL FIXTURES
set -u
program=$1
fixtures=$2
source "$(dirname "$0")/../support/e2e.sh"
e2e_start "$program"
# 「Javascriptでウィンドウを開き、3ヶ月使った。」 in code page 932 with CR LF, as the editor saves.
printf 'Javascript\202\305\203E\203B\203\223\203h\203E\202\360\212J\202\253\201A3\203\226\214\216\216g\202\301\202\275\201B\015\012' >"$work/entry.txt"
printf 'rules:\n  - expected: A\n  - pattern: b\n' >"$work/bad.yml"

check() {
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 30 ./kumorial --check "$@" \
        >"$work/out" 2>"$work/err")
}

check --rules=dictionary --dictionary="$fixtures/proofread/team.yml" entry.txt
code=$?
[ "$code" -eq 1 ] || fail "findings exit $code, not 1: $(cat "$work/err")"
expected='entry.txt:1:1: dictionary: 「Javascript」は「JavaScript」と書きます（製品名の表記）
entry.txt:1:12: dictionary: 「ウィンドウ」は「ウインドウ」と書きます
entry.txt:1:21: dictionary: 「3ヶ月」は「3か月」と書きます（「ヶ」は使わない）'
[ "$(cat "$work/out")" = "$expected" ] || fail "unexpected findings: $(cat "$work/out")"

check --format=json --rules=dictionary --dictionary="$fixtures/proofread/team.yml" entry.txt
grep -q '"suggestion": "3か月"' "$work/out" || fail "no suggestion in the JSON: $(cat "$work/out")"

check --dictionary=bad.yml entry.txt
code=$?
[ "$code" -eq 2 ] || fail "a faulty dictionary exits $code, not 2"
[ "$(cat "$work/err")" = "bad.yml の 3 行 5 文字目: 規則に expected（正しい表記）がありません" ] ||
    fail "unexpected message: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "a faulty dictionary still checked: $(cat "$work/out")"

# Kept beside the settings, it serves every check that names none.
cp "$fixtures/proofread/team.yml" "$fixtures/proofread/common.yml" "$work/"
mv "$work/team.yml" "$work/KumorialDictionary.yml"
check entry.txt
code=$?
[ "$code" -eq 1 ] || fail "the dictionary beside the settings: exit $code: $(cat "$work/err")"
grep -q 'dictionary: 「ウィンドウ」' "$work/out" || fail "the dictionary beside the settings was not read: $(cat "$work/out")"
echo "PASS"
