#!/usr/bin/env bash
# Runs the bash completion function on partial command lines and compares what it offers.
set -uo pipefail
source "$1"
cd "$(mktemp -d)" && touch station.xml stock.txt && mkdir sub

failures=0
# Each row: the line (its last word is completed) | the words expected, sorted.
while IFS='|' read -r line expected; do
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _nkhost
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | xargs)
    if [[ $got != "$expected" ]]; then
        echo "'$line': expected '$expected', got '$got'"
        failures=$((failures + 1))
    fi
done <<'ROWS'
nkhost s|serve settings show
nkhost serve --port 8080 --|--edit --help --open --port
nkhost --trace me|menu-item
nkhost show m|menus
nkhost recent |--help list menu open pages
nkhost help ma|main
nkhost check --|--help --json --quiet
nkhost --station st|station.xml stock.txt
nkhost --base s|sub
nkhost --user u.xml help context 1 --f|--file
ROWS
exit $((failures > 0))
