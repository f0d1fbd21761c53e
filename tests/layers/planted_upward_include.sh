#!/usr/bin/env bash
# The layer check notices an upward include planted in a copy of the tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
copy="$(mktemp -d)"
trap 'rm -rf "$copy"' EXIT
for layer in platform module util config help actions entry tools; do
    mkdir -p "$copy/$layer"
    cp -r "$root/$layer/." "$copy/$layer/"
done
"$root/tests/layers/check_layers.sh" "$copy" >/dev/null
echo '#include "NKUsedActions.h"' >>"$copy/module/Module.cpp"
if "$root/tests/layers/check_layers.sh" "$copy" >"$copy/found"; then exit 1; fi
grep -qx "module/Module.cpp includes NKUsedActions.h of actions, a higher layer than module" \
    "$copy/found"
