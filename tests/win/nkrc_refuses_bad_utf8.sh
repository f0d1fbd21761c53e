#!/bin/sh
# The resource compiler refuses byte sequences that are not UTF-8, naming the file and line, and
# takes a character outside the Basic Multilingual Plane.
set -eu
nkrc=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for bytes in '\300\200' '\355\240\200' '\367\277\277\277' '\340\200\257'; do
    printf 'STRINGTABLE\nBEGIN\n  1 "a'"$bytes"'b"\nEND\n' >"$dir/bad.rc"
    if "$nkrc" "$dir/bad.rc" "$dir/bad.cpp" 2>"$dir/error"; then exit 1; fi
    grep -qx "$dir/bad.rc:3: the file is not UTF-8" "$dir/error"
done
printf 'STRINGTABLE\nBEGIN\n  1 "\360\237\214\211"\nEND\n' >"$dir/good.rc"
"$nkrc" "$dir/good.rc" "$dir/good.cpp"
grep -qF 'L"\xd83c" L"" L"\xdf09"' "$dir/good.cpp"
