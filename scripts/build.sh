#!/usr/bin/env bash
# Sets up, configures and builds one preset (default unless named); further arguments name the
# targets to build (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
targets=("${@:2}")
scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" ${targets[@]+--target "${targets[@]}"}
