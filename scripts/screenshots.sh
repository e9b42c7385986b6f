#!/usr/bin/env bash
# Makes the screenshots the metainfo lists (data/screenshots/control-panel.png, picture-list.png)
# from the real program on the test desktop. Run it after a change to either window's looks, and
# publish the two files at <web site>/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target vantrel
tests/e2e/with-desktop.sh -- tests/e2e/screenshots.sh build/vantrel data/screenshots
