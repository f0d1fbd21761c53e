#!/usr/bin/env bash
# Builds the host program, and only what it needs, and runs it on the bundled sample
# configuration. The build's progress shows on a terminal; elsewhere only a failed build's output.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -t 2 ]; then
    scripts/build.sh default nkhost >&2
else
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    scripts/build.sh default nkhost >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
build/default/bin/nkhost show
