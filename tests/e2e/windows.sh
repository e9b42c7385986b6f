# Sourced by the desktop tests.
# wait_window SECONDS XDOTOOL-SEARCH-ARGS...: the first window found, once one is.
# xdotool dies on an X error when a window it lists goes away mid-search (a program that is
# starting creates and drops short-lived windows), so a failed search is tried again, never believed.
wait_window() {
  local end=$((SECONDS + $1)) w
  shift
  while [ $SECONDS -lt $end ]; do
    w=$(xdotool search "$@" 2>/dev/null | head -n1) || true
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
