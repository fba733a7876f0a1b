#!/usr/bin/env bash
# The longest time the window's event loop goes without running while the program publishes a
# new post with a 5 MB picture, against a private WordPress on 127.0.0.1
# (tests/support/wordpress.sh). Prints each run's longest stall and their median.
#   bench/publish_stall.sh [BUILD_DIR] [RUNS]     (default build/bench, 5 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runs=${2:-5}
source tests/support/wordpress.sh
trap stop_wordpress EXIT
start_wordpress >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/publish_stall/publish_stall" "$runs"
