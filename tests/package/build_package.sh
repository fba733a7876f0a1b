#!/usr/bin/env bash
# Builds the Debian package from the build tree into the folder OUT, as a packager would
# (no SOURCE_DATE_EPOCH, umask 022, UTC), once for the tests that install and check it.
#   build_package.sh BUILD_DIR CPACK OUT
set -euo pipefail
build=$1
cpack=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
(unset SOURCE_DATE_EPOCH; umask 022; export TZ=UTC
 "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1) ||
    { cat "$out/cpack.log" >&2; echo "FAIL: cpack could not make the package" >&2; exit 1; }
debs=("$out"/kumorial_*.deb)
[[ -f ${debs[0]} ]] || { echo "FAIL: no kumorial_*.deb in the cpack output" >&2; exit 1; }
echo "built ${debs[0]}"
