#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) and runs each for SECONDS (default 60) on a copy of its
# seed corpus (fuzz/corpus/NAME) with its dictionary (fuzz/NAME.dict) when there is one:
# scripts/fuzz.sh [SECONDS]. A finding stops the run with the fuzzer's exit status.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/setup.sh clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in build/fuzz/bin/fuzz_*; do
    name="$(basename "$target")"
    corpus="$work/$name"
    mkdir -p "$corpus"
    seeds="fuzz/corpus/${name#fuzz_}"
    [ -d "$seeds" ] && cp -r "$seeds/." "$corpus/"
    options=(-max_total_time="$seconds" -print_final_stats=1)
    dictionary="fuzz/${name#fuzz_}.dict"
    [ -f "$dictionary" ] && options+=(-dict="$dictionary")
    echo "$name: ${seconds} s"
    "$target" "${options[@]}" "$corpus" 2>"$work/$name.log" ||
        { tail -50 "$work/$name.log"; exit 1; }
    grep -E '^stat::number_of_executed_units' "$work/$name.log" || true
done
