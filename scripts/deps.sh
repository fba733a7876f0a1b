#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the editor need, when missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev libxkbcommon-dev
    libicu-dev libfontconfig-dev fonts-ipafont-gothic libqt6svg6 libx11-dev qtkeychain-qt6-dev libsecret-1-0
    libmecab-dev libcmark-dev
)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(clang clang-format libclang-rt-14-dev libbenchmark-dev xvfb xdotool x11-utils x11-xserver-utils
               lintian appstream desktop-file-utils man-db)
    # The real input method for the end-to-end test: ibus with Mozc, a session bus and the
    # Japanese keyboard. Not dbus-x11: with it, programs on the display start buses of their own.
    packages+=(ibus ibus-mozc dbus-daemon x11-xkb-utils)
    # A WordPress on 127.0.0.1 for the publishing tests (tests/support/wordpress.sh).
    packages+=(wordpress wordpress-theme-twentytwentythree mariadb-server php-cli php-mysql php-xml php-curl
        php-mbstring)
    # The transport's scripted servers (tests/support/scripted_server.py) and the stand-in
    # Hatena Blog (tests/support/hatena_server.py), standard library only; curl for the
    # publish round-trip benchmark.
    packages+=(python3 curl)
    # The proofreading analyser's dictionary: IPADIC in UTF-8 (never the `mecab` package,
    # which brings a second dictionary nothing reads).
    packages+=(mecab-ipadic-utf8)
    # A Secret Service of the keyring tests' own (tests/publish/with_keyring.sh).
    packages+=(gnome-keyring dbus-bin)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
