#!/usr/bin/env bash
# Takes the customise page's screenshot anew (the browser test saves it into the build tree) and
# copies it to doc/customise-page.png, which the README shows.
set -euo pipefail
cd "$(dirname "$0")/.."
shot=build/default/browser/customise-page.png
scripts/build.sh default
rm -f "$shot"
ctest --preset default -R '^browser\.CustomisePage$'
if [ ! -f "$shot" ]; then
    echo "The browser test saved no screenshot (was it skipped?), so doc/ is left as it was." >&2
    exit 1
fi
cp "$shot" doc/customise-page.png
echo "doc/customise-page.png is the page as it looks now."
