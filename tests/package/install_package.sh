#!/usr/bin/env bash
# Installs the Debian package built from the build tree (by build_package.sh, into FOLDER)
# with dpkg into an empty root of its own and checks that the program, its icon, the menu
# entry, the manual pages, the AppStream metadata, the README and the copyright and
# changelog files are where the desktop, man and the packaging tools look for them.
#   install_package.sh FOLDER
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
debs=("$1"/kumorial_*.deb)
[[ -f ${debs[0]} ]] || fail "no kumorial_*.deb in $1"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
# The modules' libraries are the package's too, though the program loads them only on use.
for lib in libqt6widgets6 libicu libqt6network6 libqt6keychain1 libqt6printsupport6 libmecab2; do
    [[ $depends == *$lib* ]] || fail "Depends does not name $lib: $depends"
done

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The empty root knows none of the libraries, so their dependencies are not checked here.
dpkg --root="$root" --force-not-root --force-depends --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log" >&2; fail "dpkg could not install the package"; }

listed=$(dpkg --root="$root" -L kumorial)
desktop=/usr/share/applications/org.kumorial.kumorial.desktop
for f in /usr/bin/kumorial \
         $desktop \
         /usr/share/icons/hicolor/scalable/apps/kumorial.svg \
         /usr/share/metainfo/org.kumorial.kumorial.metainfo.xml \
         /usr/share/man/man1/kumorial.1.gz \
         /usr/share/man/ja/man1/kumorial.1.gz \
         /usr/share/doc/kumorial/README.md \
         /usr/share/doc/kumorial/copyright \
         /usr/share/doc/kumorial/changelog.gz; do
    grep -qx "$f" <<<"$listed" || fail "the package does not list $f"
    [[ -s $root$f ]] || fail "$f is not installed (or empty) in the root"
done
[[ -x $root/usr/bin/kumorial ]] || fail "/usr/bin/kumorial is not executable"
grep -qx 'Exec=kumorial %f' "$root$desktop" ||
    fail "the menu entry does not start kumorial"
cmp -s "$root/usr/share/doc/kumorial/README.md" "$(dirname "$0")/../../README.md" ||
    fail "the installed README differs from the repository's"
# The copyright file carries the licence's own words.
sed -n '/^Permission is hereby granted/,$p' "$(dirname "$0")/../../LICENSE" >"$work/licence"
awk '/^License: Expat$/ { body = ""; inside = 1; next }
     inside && /^ / { body = body $0 "\n"; next }
     { inside = 0 }
     END { printf "%s", body }' "$root/usr/share/doc/kumorial/copyright" |
    sed 's/^ //; s/^\.$//' >"$work/copyright-licence"
cmp -s "$work/licence" "$work/copyright-licence" ||
    fail "the copyright file's licence text differs from LICENSE"
for m in publish print mecab; do
    grep -qx "/usr/lib/.*kumorial/modules/kumorial-$m.so" <<<"$listed" || fail "the package lacks the $m module"
done
# The installed program finds its analyser module from its own folder (where the host has
# the dictionary the analyser reads).
if [[ -d /var/lib/mecab/dic/ipadic-utf8 ]]; then
    printf '\x8f\x91\x82\xa9\x82\xc8\x82\xa2\x82\xed\x82\xaf\x82\xc5\x82\xcd\x82\xc8\x82\xa2\x81\x42\r\n' \
        >"$work/negative.txt" # 書かないわけではない。 in code page 932
    found=$(env -u DISPLAY QT_QPA_PLATFORM=offscreen "$root/usr/bin/kumorial" --check --rules=double-negative \
        "$work/negative.txt" 2>&1 || true)
    [[ $found == *"negative.txt:1:3: double-negative:"* ]] || fail "the installed program did not proofread with its analyser: $found"
fi
echo "package installs: $(basename "$deb")"
