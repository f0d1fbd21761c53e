#!/usr/bin/env bash
# Compiles the sample help projects (sample/help/src/NAME/NAME.hhp) with chmcmd into
# sample/help/NAME.chm, and those of the broken sample (sample/broken/help/src) into
# sample/broken/help, where it also makes damaged help files from the sound ones:
# scripts/help.sh [OUTPUT_DIR [BROKEN_DIR]]. Needs root (or user namespaces) for chroot.
#
# chmcmd writes the project's absolute folder before each topic of the context map, so the
# compiler runs in a root of its own holding only the project: the topics come out as "/page.htm",
# names inside the file. It also writes the header's second GUID as a copy of the first; the
# documented value ends in ...FD11, which readers check, so that byte is set after compiling.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-sample/help}"
broken="${2:-sample/broken/help}"
scripts/setup.sh fp-utils
compiler="$(readlink -f "$(command -v chmcmd)")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The compiler and the libraries it loads, in a root of their own.
make_root() {
    local root="$1" library
    mkdir -p "$root"
    cp "$compiler" "$root/chmcmd"
    local libc
    libc="$(ldd "$compiler" | awk '/libc\.so/ { print $3 }')"
    for library in $(ldd "$compiler" | grep -o '/[^ ]*') \
        "$(dirname "$libc")/libpthread.so.0" "$(dirname "$libc")/libdl.so.2"; do
        mkdir -p "$root$(dirname "$library")"
        cp -L "$library" "$root$library"
    done
}

in_root() {
    if [ "$(id -u)" -eq 0 ]; then chroot "$@"; else unshare --map-root-user chroot "$@"; fi
}

# The byte that ends the second GUID of the header (offset 0x28): 0x10 from chmcmd, 0x11 as
# documented.
fix_guid() {
    local file="$1" byte
    byte="$(od -An -tx1 -j $((0x28)) -N1 "$file" | tr -d ' ')"
    [ "$byte" = "10" ] || [ "$byte" = "11" ] || { echo "$file: unexpected header" >&2; exit 1; }
    printf '\x11' | dd of="$file" bs=1 seek=$((0x28)) conv=notrunc status=none
}

# compile PROJECT_DIR OUTPUT_DIR
compile() {
    local project="$1" name root
    name="$(basename "$project")"
    root="$work/$name"
    make_root "$root"
    cp -r "$project." "$root/"
    in_root "$root" /chmcmd "/$name.hhp" >"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log" >&2; exit 1; }
    fix_guid "$root/$name.chm"
    cp "$root/$name.chm" "$2/$name.chm"
}

mkdir -p "$out" "$broken"
for project in sample/help/src/*/; do compile "$project" "$out"; done
for project in sample/broken/help/src/*/; do compile "$project" "$broken"; done

# Damaged files: one cut short, one whose system entry has a record longer than the entry.
size="$(stat -c %s "$out/EngDeskErrors.chm")"
head -c $((size / 2)) "$out/EngDeskErrors.chm" >"$broken/EngDeskErrors.chm"
cp "$out/ProjectErrors.chm" "$broken/ProjectErrors.chm"
# The system entry is stored uncompressed, first in section 0, whose offset the header gives at
# 0x58; its first record's length is at 6.
section="$(od -An -tu8 -j $((0x58)) -N8 "$broken/ProjectErrors.chm" | tr -d ' ')"
system="$((section + 136))"
[ "$(od -An -tx1 -j "$system" -N6 "$broken/ProjectErrors.chm" | tr -d ' ')" = "030000000a00" ] ||
    { echo "ProjectErrors.chm: the system entry is not where it was" >&2; exit 1; }
printf '\xff\x7f' | dd of="$broken/ProjectErrors.chm" bs=1 seek=$((system + 6)) conv=notrunc status=none
