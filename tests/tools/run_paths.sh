#!/bin/sh
# No binary asks the loader to look in the current folder: every element of its run path is
# absolute or starts at $ORIGIN (an empty element means the current folder). Takes files and
# folders, whose shared objects and programs are checked.
set -eu
bad=0 checked=0
check() {
    readelf -h "$1" >/dev/null 2>&1 || return 0
    checked=$((checked + 1))
    paths=$(readelf -d "$1" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
    [ -n "$paths" ] || return 0
    case ":$paths:" in
    *::*) echo "$1: an empty element in its run path '$paths'"; bad=1; return ;;
    esac
    old_ifs=$IFS IFS=:
    for element in $paths; do
        case $element in
        /* | '$ORIGIN' | '$ORIGIN'/*) ;;
        *) echo "$1: a relative element '$element' in its run path"; bad=1 ;;
        esac
    done
    IFS=$old_ifs
}
for place in "$@"; do
    if [ -d "$place" ]; then
        for file in $(find "$place" -type f \( -name '*.so*' -o -perm -u+x \)); do check "$file"; done
    else
        check "$place"
    fi
done
[ "$checked" -gt 0 ] || { echo "no binary found in $*"; exit 1; }
exit $bad
