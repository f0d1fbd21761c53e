#!/usr/bin/env bash
# Several nkhost processes open projects in one user file at the same moment, round after round:
# every project opened in a round must be in the list after it, and the file must stay valid.
# scripts/concurrency.sh [ROUNDS [WRITERS ...]] (default: 50 rounds of 2, 4 and 8 writers). The
# host program is build/default/bin/nkhost, or $NKHOST. Prints the figures; exits 1 on any loss.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-50}"
shift || true
writers=("${@:-2 4 8}")
read -r -a writers <<<"${writers[*]}"
host="${NKHOST:-build/default/bin/nkhost}"
[ -x "$host" ] || scripts/build.sh default >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
station="$work/station.xml"
cp sample/station.xml "$station"

failed=0
for count in "${writers[@]}"; do
    user="$work/user-$count.xml"
    # Room for every project of a round.
    sed 's|<value>6</value>|<value>10</value>|' sample/user.xml >"$user"
    lost=0
    corrupt=0
    for ((round = 1; round <= rounds; round++)); do
        for ((writer = 1; writer <= count; writer++)); do
            "$host" --station "$station" --user "$user" recent open "/p/w$writer-r$round.prj" \
                >/dev/null 2>>"$work/errors" &
        done
        wait
        if ! list="$("$host" --station "$station" --user "$user" recent list 2>>"$work/errors")"
        then
            corrupt=$((corrupt + 1))
            continue
        fi
        for ((writer = 1; writer <= count; writer++)); do
            grep -q "/p/w$writer-r$round.prj" <<<"$list" || lost=$((lost + 1))
        done
    done
    ls "$user".damaged* >/dev/null 2>&1 && corrupt=$((corrupt + 1))
    echo "$count writers, $rounds rounds: $((count * rounds)) updates, $lost lost, $corrupt corrupt"
    [ "$lost" -eq 0 ] && [ "$corrupt" -eq 0 ] || failed=1
done
if [ -s "$work/errors" ]; then
    echo "errors:" >&2
    sort "$work/errors" | uniq -c >&2
    failed=1
fi
exit "$failed"
