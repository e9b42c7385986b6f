#!/usr/bin/env bash
# Installs what is missing, builds build/vantrel (and what `cmake --install build` installs) and starts it.
#   scripts/run.sh             start Vantrel
#   scripts/run.sh --samples   first put the sample pictures into the pictures folder when it holds none
set -euo pipefail
cd "$(dirname "$0")/.."

samples=
for arg in "$@"; do
  case "$arg" in
    --samples) samples=1 ;;
    *) echo "usage: scripts/run.sh [--samples]" >&2; exit 2 ;;
  esac
done

scripts/deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF >/dev/null
# Everything `cmake --install build` installs, not only the program.
cmake --build build

# The program itself says where its pictures folder is and fills it, so both always agree.
[ -n "$samples" ] && build/vantrel --add-samples

exec build/vantrel
