#!/bin/sh
# The installed nkhost, moved to another folder, runs on the samples installed beside it and
# brings its manual page and completions.
set -eu
prefix=$1 expected=$2
moved=$(mktemp -d)
trap 'rm -rf "$moved"' EXIT
cp -a "$prefix/." "$moved"
for file in bin/nkhost share/man/man1/nkhost.1 share/bash-completion/completions/nkhost \
    share/zsh/site-functions/_nkhost share/nktools/sample/station.xml; do
    [ -e "$moved/$file" ] || { echo "not installed: $file"; exit 1; }
done
"$moved/bin/nkhost" show >"$moved/show.txt" 2>"$moved/show.err"
cmp "$moved/show.txt" "$expected/show.txt"
# The files taken by default are named, where they now are.
samples=$(cd "$moved/share/nktools/sample" && pwd -P)
echo "nkhost: using the bundled station file $samples/station.xml and user file $samples/user.xml." |
    cmp - "$moved/show.err"
# A change to the moved samples shows: they, not the ones it was built from, are read.
sed -i 's|<value>128</value>|<value>999</value>|' "$moved/share/nktools/sample/station.xml"
"$moved/bin/nkhost" settings STATION.SYSTEM.Menus.MainMenu | grep -Fx "STATION.SYSTEM.Menus.MainMenu.MenuID[0] = 999" >/dev/null ||
    { echo "the moved nkhost does not take the samples beside it"; exit 1; }
