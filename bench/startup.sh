#!/usr/bin/env bash
# nkhost show on the bundled samples beside cat of the same files, each as a whole process:
# medians of RUNS runs (21 unless given), taken in turns so that a changing load falls on both.
# Two floors run in the same turns: a program that loads the C++ runtime and only prints, and the
# same with ICU loaded as nkhost loads it; their difference is ICU's load, which show pays too.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-21}"
bin=build/default/bin
files=(sample/station.xml sample/user.xml)

# Wall time of one run of the command, in microseconds, read from the shell's own clock so that no
# further process falls into it.
elapsed() {
    local start=${EPOCHREALTIME/./} end
    "$@" >/dev/null
    end=${EPOCHREALTIME/./}
    echo $((end - start))
}

median() {
    sort -n | awk '{ all[NR] = $1 } END { print (NR % 2) ? all[(NR + 1) / 2] : (all[NR / 2] + all[NR / 2 + 1]) / 2 }'
}

show=() cat=() floor=() floor_icu=()
for ((i = 0; i < runs; ++i)); do
    show+=("$(elapsed "$bin/nkhost" --station "${files[0]}" --user "${files[1]}" show)")
    cat+=("$(elapsed cat "${files[@]}")")
    floor+=("$(elapsed "$bin/startup_floor")")
    floor_icu+=("$(elapsed "$bin/startup_floor_icu")")
done
show_median=$(printf '%s\n' "${show[@]}" | median)
cat_median=$(printf '%s\n' "${cat[@]}" | median)
floor_median=$(printf '%s\n' "${floor[@]}" | median)
floor_icu_median=$(printf '%s\n' "${floor_icu[@]}" | median)
range() { printf '%s\n' "$@" | sort -n | sed -n '1p;$p' | paste -sd' ' | sed 's/ / to /'; }
awk -v s="$show_median" -v c="$cat_median" -v f="$floor_median" -v fi="$floor_icu_median" \
    -v sr="$(range "${show[@]}")" -v cr="$(range "${cat[@]}")" '
    function ratio(name, value, target) {
        printf "ratio %s / cat = %.2f%s\n", name, value / c,
            target == "" ? "" : sprintf(" (target <= %.2f)%s", target, value / c <= target ? "" : "  ** over target **")
    }
    BEGIN {
        ratio("nkhost show", s, 4)
        printf "      medians %d us (%s) / %d us (%s)\n", s, sr, c, cr
        ratio("nkhost show less ICU'"'"'s load", s - (fi - f), "")
        ratio("a C++ program that only prints", f, "")
        ratio("the same with ICU loaded", fi, "")
    }'
