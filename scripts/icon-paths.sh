#!/usr/bin/env bash
# Turns the text in the toolbar icons into outlines (see scripts/icon-paths/main.cpp):
# run it after drawing an icon with <text>. Needs the Qt SVG development files.
#   scripts/icon-paths.sh [SVG...]      (default: every icon in src/core/res/icons)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/icon-paths
cmake -S scripts/icon-paths -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
if (($# == 0)); then
    set -- src/core/res/icons/*.svg
fi
QT_QPA_PLATFORM=offscreen "$build/icon_paths" "$@"
