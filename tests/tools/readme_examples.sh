#!/usr/bin/env bash
# Runs the README's examples as written, in a copy of the checkout's layout (build/default being
# the build tree under test) with nkhost on PATH, the way a fresh clone runs them:
# - each console block (fenced, "$ COMMAND" lines each followed by what it prints) is run line by
#   line and each command's standard output compared with what the README shows; paths under the
#   checkout and the help cache are aside, and a line "..." stands for any lines;
# - the settings file of the XML block is read as the station file, a line per value;
# - each "cmake --install" command installs below a root of the test's own (DESTDIR, and HOME is
#   a folder of its own), and the files the README names are there and the installed nkhost runs;
# - a command of an indented block that makes folders and copies runs as written, one that
#   serves is started, its address line checked and ended with SIGINT;
# - every other command of an indented block names a program that is there. scripts/run.sh and
#   scripts/test.sh build and test this very tree, and the benchmarks take minutes: they are
#   not run.
set -uo pipefail
readme=$(realpath "$1") build=$(realpath "$2")
checkout=$(dirname "$readme")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for folder in sample scripts tools; do ln -s "$checkout/$folder" "$work/$folder"; done
mkdir "$work/build" "$work/home" && ln -s "$build" "$work/build/default"
cd "$work"
export PATH="$build/bin:$PATH" XDG_CACHE_HOME="$work/cache" HOME="$work/home" DESTDIR="$work/root"
failures=0

fail() {
    echo "$1"
    failures=$((failures + 1))
}

# The console blocks, one after the other, and the XML block.
awk '/^```/ { if (inside) { inside = 0; next } inside = 1; language = substr($0, 4); first = 1; next }
     inside && first { console = language == "" && /^\$ /; first = 0 }
     inside && console' "$readme" >console
awk '/^```xml$/ { inside = 1; next } inside && /^```$/ { exit } inside' "$readme" >settings.xml
# The lines of indented blocks outside fences.
awk '/^```/ { fenced = !fenced; next } !fenced && /^    [^ ]/ { sub(/^    /, ""); print }' \
    "$readme" >commands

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

examples=0
run_example() {
    [ -n "$command" ] || return
    examples=$((examples + 1))
    bash -c "$command" 2>/dev/null | normalised >output
    normalised <expected >expected.normal
    matches expected.normal output ||
        fail "The README's example \"$command\" prints otherwise:
$(diff expected.normal output)"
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
done <console
run_example

values=$(grep -c '<value>' settings.xml)
settings=$(nkhost --station settings.xml settings | wc -l)
[ "$values" -gt 0 ] && [ "$settings" -eq "$values" ] ||
    fail "The README's settings file gives $settings settings lines for its $values values"

# What the README says an install puts below the prefix.
installed_files=(bin/nkhost lib/libNKTools.so lib/libNKToolsRes.so lib/libnkwin.so.1
    lib/pkgconfig/nktools.pc include/NKTools/NKMruProjects.h share/man/man1/nkhost.1
    share/bash-completion/completions/nkhost share/zsh/site-functions/_nkhost
    share/nktools/sample/station.xml share/nktools/sample/user.xml)
# A command that serves is started, the address line it prints checked against the form the
# README gives, and ended with SIGINT as Ctrl-C ends it: exit status 0.
served=0
serve_example() {
    served=$((served + 1))
    bash -c "exec $1" >address 2>/dev/null &
    local pid=$!
    for _ in $(seq 100); do
        [ -s address ] && break
        sleep 0.1
    done
    grep -Eqx 'Serving the configuration at http://127\.0\.0\.1:[0-9]+/\?token=[0-9a-f]{64} \(Ctrl-C ends\)' address ||
        fail "The README's \"$1\" printed no address line: $(cat address)"
    grep -q 'http://127.0.0.1:PORT/?token=' "$readme" ||
        fail "The README no longer gives the form of the address that serve prints"
    kill -INT "$pid"
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        fail "The README's \"$1\" did not end on SIGINT"
    fi
    wait "$pid" || fail "The README's \"$1\" did not end with exit status 0 on SIGINT"
}

installs=0
while IFS= read -r line; do
    if [[ $line == 'mkdir '* ]]; then
        # Folders and copies that a later example needs, below the test's own HOME.
        bash -c "$line" || fail "The README's \"$line\" failed"
        continue
    fi
    if [[ $line == *' serve'* ]]; then
        serve_example "$line"
        continue
    fi
    if [[ $line != 'cmake --install '* ]]; then
        program=${line%% *}
        [ -x "$program" ] || command -v "$program" >/dev/null ||
            fail "The README's command \"$line\" names no program that is there"
        continue
    fi
    installs=$((installs + 1))
    bash -c "$line" >/dev/null || { fail "The README's \"$line\" failed"; continue; }
    prefix=$DESTDIR$(bash -c "echo ${line##* }")
    for file in "${installed_files[@]}"; do
        [ -e "$prefix/$file" ] || fail "\"$line\" did not install $file"
    done
    cmp -s <(nkhost show menus 2>/dev/null) <("$prefix/bin/nkhost" show menus 2>/dev/null) ||
        fail "The nkhost that \"$line\" installed does not show what the built one shows"
done <commands

echo "$examples examples, $installs installs, $served served, $failures failures"
[ "$examples" -gt 5 ] && [ "$installs" -gt 0 ] && [ "$served" -gt 0 ] && [ "$failures" -eq 0 ]
