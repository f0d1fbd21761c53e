#!/usr/bin/env bash
# Each folder is a layer and includes only headers of its own folder or of layers below it, so
# the folders form no cycle: check_layers.sh [ROOT]. Names every include that reaches upward and
# exits 1 when there is one.
set -euo pipefail
root="${1:-$(dirname "$0")/../..}"
# Lowest first.
layers=(platform/win platform/base platform/settings platform/os platform/af platform/gf
        module util config help actions entry tools)

declare -A rank holder
for ((i = 0; i < ${#layers[@]}; i++)); do
    rank[${layers[i]}]=$i
    for header in "$root/${layers[i]}"/*.h; do
        [ -e "$header" ] && holder[$(basename "$header")]=${layers[i]}
    done
done

upward=0
for layer in "${layers[@]}"; do
    for file in "$root/$layer"/*.h "$root/$layer"/*.cpp "$root/$layer"/*/*.cpp; do
        [ -e "$file" ] || continue
        while IFS= read -r header; do
            owner=${holder[$header]:-}
            if [ -n "$owner" ] && [ "${rank[$owner]}" -gt "${rank[$layer]}" ]; then
                echo "${file#"$root"/} includes $header of $owner, a higher layer than $layer"
                upward=1
            fi
        done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
    done
done
exit "$upward"
