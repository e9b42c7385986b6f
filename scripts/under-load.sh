#!/usr/bin/env bash
# Runs the whole test command RUNS times in a row (default 5) on a busy machine: four busy loops (or
# as many as --loops says) and a two-job ninja build of this tree (in build-load/, made again from nothing each time it ends)
# beside it. Each run starts from a fresh clone of HEAD, as CI does. With --tests, only the two
# rounds of tests, on the builds the test command left in this tree. Stops at the first failure;
# prints each run's time and the load average seen.
#   scripts/under-load.sh [--tests] [--loops N] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tests_only=false
loops=4
while [ $# -gt 0 ]; do
  case "$1" in
    --tests) tests_only=true; shift ;;
    --loops) loops=$2; shift 2 ;;
    *) break ;;
  esac
done
runs=${1:-5}
if $tests_only && { [ ! -x build/vantrel ] || [ ! -x build-sanitize/vantrel ]; }; then
  echo "under-load.sh --tests: run scripts/test.sh once first, for its builds" >&2
  exit 2
fi
work=$(mktemp -d /tmp/vantrel-load.XXXXXX)
# The Wayland tests run the program and their windows as the desktop user, who must be able to enter
# the clone (mktemp makes the folder for its owner alone).
chmod 755 "$work"
scripts/deps.sh test

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -- -"$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

for _ in $(seq "$loops"); do
  setsid bash -c 'while :; do :; done' &
  pids+=($!)
done
setsid bash -c '
  cmake -S "$0" -B "$1/build-load" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  while :; do ninja -C "$1/build-load" clean >/dev/null; ninja -C "$1/build-load" -j 2 >/dev/null 2>&1 || true; done
' "$root" "$work" &
pids+=($!)

run_once() {
  if $tests_only; then
    scripts/run-tests.sh normal && scripts/run-tests.sh sanitize
  else
    rm -rf "$work/clone"
    git clone -q "$root" "$work/clone"
    (cd "$work/clone" && CI=true bash .ci/run)
  fi
}

for i in $(seq "$runs"); do
  start=$SECONDS
  log=$work/run-$i.log
  if run_once >"$log" 2>&1; then
    echo "run $i: green in $((SECONDS - start)) s, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  else
    echo "run $i: FAILED after $((SECONDS - start)) s; its log: $log" >&2
    grep -E 'Failed|FAIL|\*\*\*' "$log" | head -n 20 >&2 || true
    exit 1
  fi
done
echo "all $runs runs green"
