#!/usr/bin/env bash
# Installs the Debian packages the build needs, and any named on the command line, when any is
# missing. Quiet when all are there.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    nettle-dev libicu-dev libexpat1-dev libxml2-dev libpugixml-dev
    libcli11-dev nlohmann-json3-dev libmspack-dev libmicrohttpd-dev
    groff-base
    chromium nodejs npm
    "$@"
)

# Whether the package, or one that provides it (a Node.js build that brings its own npm), is
# installed. The last grep reads to the end, as an early exit would fail the pipe (pipefail).
installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' && return
    dpkg-query -W -f='${Status}|${Provides}\n' 2>/dev/null | sed -n 's/^install ok installed|//p' |
        tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -x "$1" >/dev/null
}

missing=()
for package in "${packages[@]}"; do
    installed "$package" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
