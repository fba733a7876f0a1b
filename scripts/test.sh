#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then configures, builds and tests the
# normal build and the sanitizer build (end-to-end and package tests included), and runs
# the fuzzers for a bounded time. Each step tells how long it took.
#
# The tests spend most of their time waiting (on the X server, on servers, on timers) with
# the processors idle, so the next build runs beside them at the lowest priority: the
# sanitizer build beside the normal build's tests, the fuzzers' build beside the sanitizer
# tests. Such a build writes to build/<preset>.log, which is shown when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
export QT_QPA_PLATFORM=offscreen
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

started=$SECONDS
step_started=$SECONDS
step() {
    echo "== $* (at $((SECONDS - started)) s)"
    step_started=$SECONDS
}
took() {
    echo "== $* in $((SECONDS - step_started)) s"
}

# build_beside PRESET: configures and builds PRESET in the background, at the lowest
# priority, in a process group of its own (so that an early exit can end it whole).
beside=
build_beside() {
    mkdir -p build
    setsid nice -n 19 bash -c 'cmake --preset "$1" && cmake --build --preset "$1"' _ "$1" >"build/$1.log" 2>&1 &
    beside=$!
}
# wait_beside PRESET: waits for the build started beside; its log when it failed.
wait_beside() {
    local status=0
    wait "$beside" || status=$?
    beside=
    if [[ $status -ne 0 ]]; then
        tail -60 "build/$1.log" >&2
        echo "== the $1 build failed (whole log: build/$1.log)" >&2
        exit 1
    fi
}
trap '[[ -n $beside ]] && kill -- "-$beside" 2>/dev/null; true' EXIT

step "formatting"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

step "build (dev)"
cmake --preset dev
cmake --build --preset dev
took "built"

step "test (dev), with the asan build beside"
build_beside asan
ctest --preset dev
took "tested"
wait_beside asan
took "tested and the asan build done"

step "test (asan), with the fuzzers' build beside"
build_beside fuzz
ctest --preset asan
took "tested"
wait_beside fuzz
took "tested and the fuzzers' build done"

step "fuzzing"
scripts/fuzz.sh
took "fuzzed"
echo "== all tests passed in $((SECONDS - started)) s"
