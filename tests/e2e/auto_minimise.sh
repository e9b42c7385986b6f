#!/usr/bin/env bash
# With "Auto Minimize Upon Launch" checked the control panel ends up minimised in the window manager
# (WM_STATE Iconic), at every launch; unchecked it is shown normally.
#   auto_minimise.sh path/to/vantrel [launches]      (DISPLAY must be set, see with-desktop.sh)
set -euo pipefail
source "$(dirname "$0")/windows.sh"
vantrel=$1
launches=${2:-10}
home=$(mktemp -d)
pid=
trap 'stop_then_remove "$home" "$pid"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$home/.config" "$home/Documents/QivPictures"
/usr/bin/convert -size 40x30 xc:red "$home/Documents/QivPictures/a.png"

# The panel's WM_STATE once the window manager has settled it: the same for two seconds by the clock,
# read by one process that the X server tells of every change (so a busy machine only makes it
# slower, never different); within 30 seconds a launch.
settled_state() {
  local window= end=$((SECONDS + 30)) state= line value
  while [ -z "$window" ] && [ $SECONDS -lt $end ]; do
    window=$(xdotool search --all --pid "$pid" --name '^Vantrel$' 2>/dev/null | head -n1) || true
    [ -n "$window" ] || sleep 0.1
  done
  [ -n "$window" ] || { echo none; return; }
  coproc SPY { exec xprop -spy -id "$window" WM_STATE 2>/dev/null; }
  local spy=$SPY_PID
  while [ $SECONDS -lt $end ]; do
    if IFS= read -r -t 2 line <&"${SPY[0]}"; then
      value=${line##*window state: }
      [ "$value" != "$line" ] && state=$value
    elif [ $? -gt 128 ] && [ -n "$state" ]; then
      break # two seconds without a change
    elif [ -z "$state" ]; then
      sleep 0.1 # not managed yet; xprop may have ended on a window without the property
      kill "$spy" 2>/dev/null || true
      wait "$spy" 2>/dev/null || true
      coproc SPY { exec xprop -spy -id "$window" WM_STATE 2>/dev/null; }
      spy=$SPY_PID
    else
      break # the window went
    fi
  done
  kill "$spy" 2>/dev/null || true
  wait "$spy" 2>/dev/null || true
  echo "${state:-none}"
}

run() { # autoMin expected launches
  printf '#Window1Position 100,100\n#OnscreenTime 5\n#PeriodBetweenFlashes 60000\n#Darkness 255\n#MyMode ListOrder\n#MyAutoMin %s\n#FillScreen False\n' \
    "$1" >"$home/.config/vantrel.txt"
  local seen=()
  for ((i = 1; i <= $3; i++)); do
    env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$home" "$vantrel" 2>/dev/null &
    pid=$!
    seen+=("$(settled_state)")
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || true
    pid=
  done
  local good=0
  for s in "${seen[@]}"; do [ "$s" = "$2" ] && good=$((good + 1)); done
  echo "MyAutoMin $1: $good of $3 launches $2 (${seen[*]})"
  [ "$good" -eq "$3" ] || fail "the control panel was not $2 at every launch"
}

run True Iconic "$launches"
run False Normal 3
