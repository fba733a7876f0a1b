#!/usr/bin/env bash
# Runs a test program against a private WordPress started for it, and stops the server
# afterwards, also when the test fails.   with_wordpress.sh PROGRAM [ARGS...]
set -euo pipefail
source "$(dirname "$0")/../support/wordpress.sh"
trap stop_wordpress EXIT
start_wordpress
"$@"
