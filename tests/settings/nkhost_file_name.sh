#!/bin/sh
# The host program opens a settings file whose name is not UTF-8, and names it escaped when the
# file is missing.
set -eu
host=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
name=$(printf '%s/caf\351.xml' "$dir")
printf '<settings><node name="STATION"><setting name="s" type="DS_STRING"><value>v</value></setting></node></settings>' >"$name"
"$host" --station "$name" settings STATION | grep -qx 'STATION.s\[0\] = v'
rm "$name"
if "$host" --station "$name" settings 2>"$dir/error"; then exit 1; fi
grep -q 'caf\\xE9\.xml: No such file' "$dir/error"
