#!/usr/bin/env bash
# Runs the customise page's browser test: the locked playwright-core goes into WORK (once per
# lock file) and drives Debian's chromium headless. Skipped (77) when chromium is missing.
set -euo pipefail
nkhost=$1 samples=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
chromium=${CHROMIUM:-/usr/bin/chromium}
if [ ! -x "$chromium" ]; then
    echo "Skipped: $chromium is not installed (scripts/setup.sh installs it), so the page is not tested in a browser."
    exit 77
fi

mkdir -p "$work"
# The copy of the lock file beside node_modules says that an install from it completed.
if ! cmp -s "$here/package-lock.json" "$work/installed-lock.json"; then
    rm -f "$work/installed-lock.json"
    cp "$here/package.json" "$here/package-lock.json" "$work/"
    npm ci --prefix "$work" --no-audit --no-fund --loglevel=error
    cp "$here/package-lock.json" "$work/installed-lock.json"
fi
# Node finds playwright-core beside the test, so the test runs from WORK.
cp "$here/customise_page.test.mjs" "$work/"
export NKHOST="$nkhost" NKHOST_SAMPLE_DIR="$samples" NK_SCREENSHOT="$work/customise-page.png" \
    CHROMIUM="$chromium"
exec node --test --test-reporter=spec "$work/customise_page.test.mjs"
