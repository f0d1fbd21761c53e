#!/bin/sh
# A user file on a read-only file system is refused before anything is written, by the check of
# the file itself. Needs a mount namespace of its own; skipped (77) where one cannot be had.
set -eu
host=$1 samples=$2
dir=$(mktemp -d) err=$(mktemp)
trap 'rm -rf "$dir" "$err"' EXIT
cp "$samples/station.xml" "$samples/user.xml" "$dir/"
unshare -m true 2>/dev/null || exit 77
unshare -m sh -c '
    mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" || exit 77
    if "$2" --station "$1/station.xml" --user "$1/user.xml" recent open /p.prj 2>"$3"; then
        exit 1
    fi
' sh "$dir" "$host" "$err" || exit $?
grep -q "user.xml: cannot save: cannot write the file: Read-only file system" "$err"
cmp "$samples/user.xml" "$dir/user.xml"
[ ! -e "$dir/user.xml.bak" ]
