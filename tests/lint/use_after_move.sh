#!/usr/bin/env bash
# No value of the program's own sources is used after it was moved from, also where the two are
# unsequenced (a call's arguments are made in whatever order the compiler chooses, so a use beside
# the move may read what is already gone): clang-tidy's check over every file the build compiles.
#   use_after_move.sh BUILD-DIR SOURCE-DIR
set -euo pipefail
command -v clang-tidy >/dev/null || { echo "FAIL: clang-tidy is not installed (scripts/deps.sh test installs it)"; exit 1; }
build=$1
sources=$2/src/
mapfile -t files < <(python3 -c '
import json, sys
print("\n".join(sorted({e["file"] for e in json.load(open(sys.argv[1])) if e["file"].startswith(sys.argv[2])})))' \
  "$build/compile_commands.json" "$sources")
# A check that looks at nothing finds nothing.
[ ${#files[@]} -ge 20 ] || { echo "FAIL: only ${#files[@]} files of $sources in the build's compile commands"; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -P 4 -n 6 clang-tidy -p "$build" --quiet --checks='-*,bugprone-use-after-move' --extra-arg=-w \
    >"$out" 2>&1 || status=$?
if grep -q 'bugprone-use-after-move' "$out" || [ $status -ne 0 ]; then
  echo "FAIL: used after a move (or a file clang-tidy could not read):"
  grep -v '^[0-9]* warnings\? generated\.$' "$out"
  exit 1
fi
echo "no use after a move in ${#files[@]} files"
