#!/usr/bin/env bash
# Runs the tests of a build the test command made, as it runs them:
#   scripts/run-tests.sh normal      every test of build/
#   scripts/run-tests.sh sanitize    every test of build-sanitize/ but the placement ones
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# Most tests wait for flashes on a screen of their own and use little of a core: twice as many run at
# once as there are cores. Those that measure when and where a picture lands do so against the
# program's own log and period, so they run beside the rest too.
tests_at_once=$(($(nproc) * 2))
case "${1:-}" in
  normal)
    cd build && exec ctest --output-on-failure -j "$tests_at_once" ;;
  sanitize)
    # Every test but the pixel-by-pixel placement ones (label "placement"), which ran in the normal
    # build: what they measure is where and when pictures land, and the paths they drive run here in
    # the other flashing tests.
    # intercept_tls_get_addr=0: walking the dynamic TLS blocks it had tracked, this compiler's leak
    # checker crashed at exit ("Tracer caught signal 11") after every test had passed, depending on
    # which libraries were loaded. Static TLS stays a root and leaks are still found.
    cd build-sanitize
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS=suppressions="$root/tests/lsan.supp":print_suppressions=0 \
      exec ctest --output-on-failure -j "$tests_at_once" -LE placement ;;
  *) echo "usage: run-tests.sh normal|sanitize" >&2; exit 2 ;;
esac
