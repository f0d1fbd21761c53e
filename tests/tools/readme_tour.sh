#!/usr/bin/env bash
# Runs the README's short tour as written, in a copy of the checkout's layout with nkhost on PATH,
# and compares each command's output with what the README shows. Paths under the checkout and
# the help cache are aside; a line "..." stands for any lines.
set -uo pipefail
readme=$(realpath "$1") program_dir=$(realpath "$2")
checkout=$(dirname "$readme")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$checkout/sample" "$work/sample"
cd "$work"
export PATH="$program_dir:$PATH" XDG_CACHE_HOME="$work/cache"

# The tour: the first block after "A short tour".
awk '/^A short tour/ { found = 1 } found && /^```$/ { if (++fences == 2) exit; next }
     fences == 1' "$readme" >tour

normalised() {
    sed -e "s|/src/nktools|$checkout|g" -e 's|^Page: .*/nktools/help/[^/]*/|Page: CACHE/|'
}

# Whether the output matches the expected lines, "..." matching any lines between.
matches() {
    local expected=$1 output=$2
    if ! grep -qx '\.\.\.' "$expected"; then
        cmp -s "$expected" "$output"
        return
    fi
    local before after
    before=$(sed -n '/^\.\.\.$/q;p' "$expected" | wc -l)
    after=$(sed '1,/^\.\.\.$/d' "$expected" | wc -l)
    cmp -s <(head -n "$before" "$expected") <(head -n "$before" "$output") &&
        cmp -s <(tail -n "$after" "$expected") <(tail -n "$after" "$output")
}

failures=0 count=0
run_example() {
    [ -n "$command" ] || return
    count=$((count + 1))
    bash -c "$command" 2>/dev/null | normalised >output
    normalised <expected >expected.normal
    if ! matches expected.normal output; then
        echo "The README's example \"$command\" prints otherwise:"
        diff expected.normal output
        failures=$((failures + 1))
    fi
}
command=""
: >expected
while IFS= read -r line; do
    if [[ $line == '$ '* ]]; then
        run_example
        command=${line#'$ '}
        : >expected
    else
        printf '%s\n' "$line" >>expected
    fi
done <tour
run_example
echo "$count examples, $failures printing otherwise"
[ "$count" -gt 5 ] && [ "$failures" -eq 0 ]
