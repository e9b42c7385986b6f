#!/usr/bin/env bash
# Installs what is missing, builds build/vantrel and starts it.
#   scripts/run.sh             start Vantrel
#   scripts/run.sh --samples   first put a few sample pictures into an empty ~/Documents/QivPictures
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
cmake --build build --target vantrel

if [ -n "$samples" ]; then
  documents=$(xdg-user-dir DOCUMENTS 2>/dev/null || echo "$HOME/Documents")
  folder="$documents/QivPictures"
  mkdir -p "$folder"
  if [ -z "$(ls -A "$folder")" ]; then
    cp samples/* "$folder/"
    echo "Put $(ls samples | wc -l) sample pictures into $folder"
  else
    echo "$folder already holds files; no samples added"
  fi
fi

exec build/vantrel
