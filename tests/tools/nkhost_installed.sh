#!/bin/sh
# The installed nkhost, moved to another folder, runs on the samples installed beside it and
# brings its manual page and completions.
set -eu
prefix=$1 expected=$2
moved=$(mktemp -d)
trap 'rm -rf "$moved"' EXIT
cp -a "$prefix/." "$moved"
for file in bin/nkhost share/man/man1/nkhost.1 share/bash-completion/completions/nkhost \
    share/zsh/site-functions/_nkhost share/nktools/sample/station.xml lib/libnkserve.so; do
    [ -e "$moved/$file" ] || { echo "not installed: $file"; exit 1; }
done
"$moved/bin/nkhost" show >"$moved/show.txt"
cmp "$moved/show.txt" "$expected/show.txt"
# A change to the moved samples shows: they, not the ones it was built from, are read.
sed -i 's|<value>128</value>|<value>999</value>|' "$moved/share/nktools/sample/station.xml"
"$moved/bin/nkhost" settings STATION.SYSTEM.Menus.MainMenu | grep -Fx "STATION.SYSTEM.Menus.MainMenu.MenuID[0] = 999" >/dev/null ||
    { echo "the moved nkhost does not take the samples beside it"; exit 1; }
# It finds its server module beside its libraries and serves until SIGTERM.
"$moved/bin/nkhost" serve >"$moved/serve.txt" &
server=$!
for _ in $(seq 100); do [ -s "$moved/serve.txt" ] && break; sleep 0.1; done
kill -TERM "$server"
status=0
wait "$server" || status=$?
grep -Eq '^Serving the configuration at http://127\.0\.0\.1:[0-9]+/\?token=[0-9a-f]{64} \(Ctrl-C ends\)$' \
    "$moved/serve.txt" && [ "$status" -eq 0 ] ||
    { echo "the moved nkhost does not serve (exit status $status)"; exit 1; }
