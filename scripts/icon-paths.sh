#!/usr/bin/env bash
# Turns the text in the toolbar icons into outlines and draws the pixmaps kept beside them
# (see scripts/icon-paths/main.cpp): run it after changing an icon. Needs the Qt SVG
# development files (Debian: qt6-svg-dev).
#   scripts/icon-paths.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/icon-paths
cmake -S scripts/icon-paths -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
export QT_QPA_PLATFORM=offscreen
icons=src/core/res/icons
"$build/icon_paths" "$icons"/*.svg
# The sizes a toolbar button draws at one and two device pixels per pixel, and the sizes the
# window manager is given for the program's icon; other sizes are drawn from the SVG.
mkdir -p "$icons/pixmaps"
rm -f "$icons/pixmaps"/*.png
"$build/icon_paths" --pixmaps "$icons/pixmaps" 16,32 $(ls "$icons"/*.svg | grep -v kumorial.svg)
"$build/icon_paths" --pixmaps "$icons/pixmaps" 16,32,64,128 "$icons/kumorial.svg"
