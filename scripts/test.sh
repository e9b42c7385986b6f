#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build with warnings as
# errors (which also makes build/vantrel), and a build under AddressSanitizer and
# UndefinedBehaviorSanitizer. The format check runs first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test

# Each stage's heading says how long the run has taken so far, installing included.
stage() { echo "== $* (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"; }
stage format
git ls-files -- '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

jobs=$(nproc)
stage "build (warnings as errors)"
# With the flags Debian's own packages are built with, hardening on, as scripts/package.sh makes the
# package: the packaging test checks what it gets.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build -j "$jobs"

# The sanitizer and fuzzing builds go on beside the first tests, at the lowest priority: those tests
# mostly wait for flashes, and the compilers take the time they leave. Their output is shown once the
# tests are done.
stage "build with AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzzers, beside the tests"
mkdir -p build-logs
beside_builds() {
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_WERROR=ON -DVANTREL_SANITIZE=ON \
    -DVANTREL_BUILD_BENCH=OFF >/dev/null &&
    cmake --build build-sanitize -j "$jobs" &&
    scripts/fuzz.sh --build-only
}
export -f beside_builds
export jobs
# A session of its own, so that an early end can stop every compiler in it.
setsid nice -n 19 bash -c 'set -euo pipefail; beside_builds' >build-logs/beside.log 2>&1 &
beside=$!
trap 'kill -- -$beside 2>/dev/null || true' EXIT

stage tests
tests_status=0
scripts/run-tests.sh normal || tests_status=$?
beside_status=0
if kill -0 "$beside" 2>/dev/null; then
  # On a machine busy with other work the lowest priority gets next to nothing: what is left is built
  # at normal priority now (ninja goes on from where it was stopped).
  kill -- -"$beside" 2>/dev/null || true
  wait "$beside" 2>/dev/null || true
  echo "the tests are done: the rest of the builds beside them at normal priority" >>build-logs/beside.log
  (set -euo pipefail; beside_builds) >>build-logs/beside.log 2>&1 || beside_status=$?
else
  wait "$beside" || beside_status=$?
fi
trap - EXIT
cat build-logs/beside.log
[ "$tests_status" -eq 0 ] || exit "$tests_status"
[ "$beside_status" -eq 0 ] || { echo "the sanitizer or fuzzing build failed" >&2; exit "$beside_status"; }

stage "tests under the sanitizers"
scripts/run-tests.sh sanitize

stage "fuzzing each reader of outside input for a short while"
scripts/fuzz.sh "${VANTREL_FUZZ_SECONDS:-30}"
stage done
