#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on) and runs
# each for SECONDS (default 30), starting from the seeds in fuzz/corpus/<target>. A crash fails the run
# and leaves its input in build-fuzz/crashes/; turn it into a regression test.
#   scripts/fuzz.sh [seconds] [target...]
#   scripts/fuzz.sh --build-only         builds them and runs nothing
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=false
[ "${1:-}" = --build-only ] && { build_only=true; shift; }
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings listfile update version picture)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON \
  -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}")
$build_only && exit 0

mkdir -p build-fuzz/crashes
# One target's run; its outcome in build-fuzz/fuzz_<target>.status.
fuzz_one() {
  local t=$1 corpus=build-fuzz/corpus/$1 log=build-fuzz/fuzz_$1.log
  mkdir -p "$corpus"
  cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  # Leaks are Qt's one-time allocations here; what is looked for is crashes, hangs and memory blow-ups.
  if ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     QT_QPA_PLATFORM=offscreen build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=65536 -artifact_prefix=build-fuzz/crashes/"$t"- "$corpus" >"$log" 2>&1; then
    echo ok >build-fuzz/fuzz_"$t".status
  else
    echo failed >build-fuzz/fuzz_"$t".status
  fi
}

# Each fuzzer is one process on one core: as many run at once as there are cores.
running=0
for t in "${targets[@]}"; do
  rm -f build-fuzz/fuzz_"$t".status
  echo "== fuzz_$t for ${seconds}s"
  fuzz_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
for t in "${targets[@]}"; do
  log=build-fuzz/fuzz_$t.log
  if [ "$(cat build-fuzz/fuzz_"$t".status 2>/dev/null)" = ok ]; then
    # The last status line: executions, coverage (edges) and features.
    echo "fuzz_$t: $(grep -E '^#[0-9]+' "$log" | tail -n1)"
    grep -E '^Done [0-9]+ runs' "$log" | tail -n1
  else
    echo "fuzz_$t FAILED; the last of its log:" >&2
    tail -n 40 "$log" >&2
    status=1
  fi
done
exit $status
