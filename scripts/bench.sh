#!/usr/bin/env bash
# Builds the optimised benchmarks (bench preset) and prints one table: the core
# operations (settings, markup, codec, search, Replace All) from the kumorial_bench
# executable (bench/table.sh), then the start-up time and peak memory from bench/startup.sh,
# and, where valgrind is installed, the instructions to the mapped window from
# bench/startup-instructions.sh, and, where Debian's WordPress is installed, a publish's
# round trip against the same requests sent by curl from bench/roundtrip.sh and the longest
# stall of the window's event loop while a 5 MB picture is published (bench/publish_stall.sh).
#   scripts/bench.sh                  everything
#   scripts/bench.sh 'Settings|Wrap'  only benchmarks matching the filter; no start-up runs
# Benchmarks report; they never fail on a figure. The script fails when a build, the
# benchmark executable or a benchmark itself fails.
set -euo pipefail
cd "$(dirname "$0")/.."
filter=${1:-}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake --preset bench && cmake --build --preset bench -j "$(nproc)"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "scripts/bench.sh: the bench build failed" >&2
    exit 1
fi

export QT_QPA_PLATFORM=offscreen
args=()
[[ -n $filter ]] && args+=("--benchmark_filter=$filter")
bench/table.sh build/bench/bench/kumorial_bench "${args[@]}"

if [[ -z $filter && -x bench/startup.sh ]]; then
    echo
    bench/startup.sh build/bench
    if command -v valgrind >/dev/null; then
        echo
        bench/startup-instructions.sh build/bench
    else
        echo "(instructions to the mapped window: install valgrind and run bench/startup-instructions.sh)"
    fi
    echo
    if (source tests/support/wordpress.sh && wordpress_available) && command -v curl >/dev/null; then
        bench/roundtrip.sh build/bench
    else
        echo "(publish round trip: install WordPress, PHP, MariaDB and curl (scripts/deps.sh --test) and run bench/roundtrip.sh)"
    fi
    echo
    if (source tests/support/wordpress.sh && wordpress_available); then
        bench/publish_stall.sh build/bench
    else
        echo "(the event loop while publishing: install WordPress, PHP and MariaDB (scripts/deps.sh --test) and run bench/publish_stall.sh)"
    fi
fi
