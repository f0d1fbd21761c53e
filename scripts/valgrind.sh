#!/usr/bin/env bash
# Runs every test of the default build under valgrind's memcheck; fails on any error or leak.
# Extra arguments go to ctest (e.g. -R SettingsSave).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh valgrind
scripts/build.sh default

# Valgrind misreads glibc's AVX2 and AVX-512 string functions (they read whole vectors past the
# end of a string), so glibc is told to choose others. Older glibc names the features *_Usable;
# each version ignores the names it does not know.
export GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2_Usable,-AVX512F_Usable,-AVX512BW_Usable,-AVX2,-AVX512F,-AVX512BW,-AVX512VL

options=(
    --error-exitcode=99
    --leak-check=full
    --show-leak-kinds=definite,indirect
    --errors-for-leak-kinds=definite,indirect
    --num-callers=40
    --suppressions="$PWD/scripts/valgrind.supp"
)
log=build/default/Testing/valgrind.log
mkdir -p "$(dirname "$log")"
ctest --test-dir build/default -j "$(nproc)" --output-on-failure -T memcheck \
    --overwrite MemoryCheckCommand="$(command -v valgrind)" \
    --overwrite MemoryCheckCommandOptions="${options[*]}" "$@" | tee "$log"
# CTest counts a test that valgrind found fault with but that passed (or skipped) as passed.
if grep -q "Defects:" "$log"; then
    echo "valgrind found defects: see build/default/Testing/Temporary/MemoryChecker.*.log" >&2
    exit 1
fi
