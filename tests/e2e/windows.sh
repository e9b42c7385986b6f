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

# stop_then_remove DIR PID...: ends each of these programs still running (TERM, then KILL after 10 s)
# and waits for it to be gone before removing DIR. A program saving its files as it ends would
# otherwise write into the folder while it is being removed, and the removal fail.
stop_then_remove() {
  local dir=$1 p state i
  shift
  for p in "$@"; do
    [ -n "$p" ] || continue
    kill "$p" 2>/dev/null || true
    for ((i = 0; i < 100; i++)); do
      # Gone, or ended and only waiting to be reaped.
      state=$(sed -n 's/.*) \(.\).*/\1/p' "/proc/$p/stat" 2>/dev/null) || break
      [ -n "$state" ] && [ "$state" != Z ] || break
      sleep 0.1
    done
    kill -9 "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$dir"
}
