#!/usr/bin/env bash
# Builds the Debian package from the build tree again, under another umask, time zone,
# output folder and clock second than the one build_package.sh made into FOLDER, and
# requires the same bytes; checks that every time stamp in it follows SOURCE_DATE_EPOCH;
# then runs Debian's and freedesktop.org's own checkers on the first: lintian (no error,
# no warning), appstreamcli, desktop-file-validate, and man on both manual pages.
#   check_package.sh BUILD_DIR CPACK FOLDER
set -euo pipefail
build=$1
cpack=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# package NAME: builds into $work/NAME and prints the path of the .deb.
package() {
    "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/$1" >"$work/$1.log" 2>&1 ||
        { cat "$work/$1.log" >&2; fail "cpack could not make the package ($1)"; }
    local debs=("$work/$1"/kumorial_*.deb)
    [[ -f ${debs[0]} ]] || fail "no kumorial_*.deb in the cpack output ($1)"
    echo "${debs[0]}"
}

firsts=("$3"/kumorial_*.deb)
[[ -f ${firsts[0]} ]] || fail "no kumorial_*.deb in $3"
first=${firsts[0]}
# Both builds without SOURCE_DATE_EPOCH: the changelog's date has to stand in for it.
# Files installed a second later carry other times unless the package ignores them.
start=$(date +%s)
for _ in $(seq 30); do
    [[ $(date +%s) != "$start" ]] && break
    sleep 0.1
done
second=$(unset SOURCE_DATE_EPOCH; umask 002; export TZ=Asia/Tokyo; package second)
sum_first=$(sha256sum "$first" | cut -d' ' -f1)
sum_second=$(sha256sum "$second" | cut -d' ' -f1)
echo "first build:  $sum_first  $(basename "$first")"
echo "second build: $sum_second  $(basename "$second")"
if [[ $sum_first != "$sum_second" ]]; then
    cmp "$first" "$second" >&2 || true
    diff <(dpkg-deb -c "$first") <(dpkg-deb -c "$second") >&2 || true
    fail "two builds of the same tree give different packages"
fi

# A time of our choosing: every member of the package and of its data carries it.
epoch=1700000000
dated=$(SOURCE_DATE_EPOCH=$epoch package dated)
ar_times=$(TZ=UTC ar tv "$dated" | awk '{print $4, $5, $6, $7}' | sort -u)
[[ $ar_times == "Nov 14 22:13 2023" ]] || fail "the package's members are not dated by SOURCE_DATE_EPOCH: $ar_times"
other_times=$(dpkg-deb --fsys-tarfile "$dated" | tar -tv --full-time --utc | awk '{print $4 " " $5}' |
    grep -vx '2023-11-14 22:13:20' || true)
[[ -z $other_times ]] || fail "files in the package not dated by SOURCE_DATE_EPOCH: $other_times"

echo "== lintian"
# Root is warned about on standard error; the tags go to standard output.
lintian --fail-on error,warning --display-info "$first" 2>"$work/lintian.err" | tee "$work/lintian.out" ||
    { cat "$work/lintian.err" >&2; fail "lintian reports errors or warnings"; }
grep -q '^[EW]: ' "$work/lintian.out" && fail "lintian reports errors or warnings"
echo "lintian: no errors or warnings"

root=$work/root
dpkg-deb -x "$first" "$root"
metainfo=$root/usr/share/metainfo/org.kumorial.kumorial.metainfo.xml
desktop=$root/usr/share/applications/org.kumorial.kumorial.desktop
# Every place that names the version names the package's.
version=$(dpkg-deb -f "$first" Version)
changelog_version=$(zcat "$root/usr/share/doc/kumorial/changelog.gz" | sed -n '1s/^kumorial (\([^)]*\)).*/\1/p')
release_version=$(grep -m1 -o '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
for page in man1 ja/man1; do
    page_version=$(zcat "$root/usr/share/man/$page/kumorial.1.gz" | sed -n 's/^\.TH .*"Kumorial \([^"]*\)".*/\1/p')
    [[ $page_version == "$version" ]] || fail "the $page page is of version '$page_version', the package $version"
done
[[ $changelog_version == "$version" ]] || fail "the changelog's newest entry is '$changelog_version', the package $version"
[[ $release_version == "$version" ]] || fail "the metainfo file's newest release is '$release_version', the package $version"
echo "version $version in the changelog, the metainfo file and the manual pages"
echo "== appstreamcli"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo file"
# The tree as installed: the launchable names a menu entry that is really there.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the installed tree"
# The screenshot is published from the source tree: it is there, at the size announced.
read -r width height path < <(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">https://[^/]*/\(.*\)</image>.*|\1 \2 \3|p' "$metainfo")
[[ -n ${path:-} ]] || fail "the metainfo file names no screenshot with its size"
png=$(dirname "$0")/../../dist/$path
[[ -f $png ]] || fail "the screenshot dist/$path is not in the source tree"
png_size=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
[[ $png_size == "$width $height" ]] || fail "dist/$path is $png_size, the metainfo file says $width $height"
echo "screenshot dist/$path: $png_size"
echo "== desktop-file-validate"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the menu entry"
echo "desktop-file-validate: no complaints"

echo "== man"
for page in man1/kumorial.1.gz ja/man1/kumorial.1.gz; do
    MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$root/usr/share/man/$page" 2>"$work/man.err" >/dev/null ||
        fail "man cannot render $page"
    [[ -s $work/man.err ]] && { cat "$work/man.err" >&2; fail "man warns about $page"; }
    echo "$page renders without warnings"
done
# The English page is also what a terminal without UTF-8 shows.
LC_ALL=C MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/kumorial.1.gz" 2>"$work/man.err" >/dev/null ||
    fail "man cannot render the English page in the C locale"
[[ -s $work/man.err ]] && { cat "$work/man.err" >&2; fail "man warns about the English page in the C locale"; }
echo "man1/kumorial.1.gz renders in ASCII without warnings"
echo "package checked: $(basename "$first")"
