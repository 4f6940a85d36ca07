#!/usr/bin/env bash
# The XML-RPC benchmark of record: the shared reference harness with our
# parser and writer added (see bench/xmlrpc_anchor.cpp).
#
#   bench/xmlrpc_anchor.sh [BUILD_DIR]      (default: build; RUNS=N passes on)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
HARNESS=${XMLRPC_ANCHOR_DIR:-$ROOT/../shared/bench/xmlrpc-anchor}
if [ ! -x "$HARNESS/run.sh" ]; then
    # A worktree keeps the shared folder one level further up.
    HARNESS=$ROOT/../../shared/bench/xmlrpc-anchor
fi
cmake --build "$BUILD" --target xmlrpc_anchor >&2
# The ratios below are only as good as the machine was quiet.
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
EXTRA_BENCH="$BUILD/bench/xmlrpc_anchor" "$HARNESS/run.sh"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
