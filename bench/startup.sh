#!/usr/bin/env bash
# nkhost show on the bundled samples beside cat of the same files, each as a whole process:
# medians of RUNS runs (21 unless given), taken in turns so that a changing load falls on both.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-21}"
nkhost=build/default/bin/nkhost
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

show=() cat=()
for ((i = 0; i < runs; ++i)); do
    show+=("$(elapsed "$nkhost" --station "${files[0]}" --user "${files[1]}" show)")
    cat+=("$(elapsed cat "${files[@]}")")
done
show_median=$(printf '%s\n' "${show[@]}" | median)
cat_median=$(printf '%s\n' "${cat[@]}" | median)
range() { printf '%s\n' "$@" | sort -n | sed -n '1p;$p' | paste -sd' ' | sed 's/ / to /'; }
awk -v s="$show_median" -v c="$cat_median" -v sr="$(range "${show[@]}")" -v cr="$(range "${cat[@]}")" \
    'BEGIN { r = s / c; printf "ratio nkhost show / cat = %.2f (target <= 4.00)%s\n      medians %d us (%s) / %d us (%s)\n", r, r <= 4 ? "" : "  ** over target **", s, sr, c, cr }'
