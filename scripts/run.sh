#!/usr/bin/env bash
# Builds the host program and runs it on the bundled sample configuration.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh default >/dev/null
build/default/bin/nkhost settings
