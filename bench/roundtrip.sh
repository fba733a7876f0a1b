#!/usr/bin/env bash
# A publish's round trip (a new draft: the API's discovery, the categories and the post)
# through the program's blog worker, against the same requests sent by one curl run, both to
# a private WordPress on 127.0.0.1 (tests/support/wordpress.sh). Prints the medians and
# their ratio for REST and XML-RPC.
#   bench/roundtrip.sh [BUILD_DIR] [RUNS]     (default build/bench, 15 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runs=${2:-15}
source tests/support/wordpress.sh
trap stop_wordpress EXIT
start_wordpress >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/roundtrip/roundtrip_publish" "$runs"
