#!/usr/bin/env bash
# With "Auto Minimize Upon Launch" checked the control panel ends up minimised in the window manager
# (WM_STATE Iconic), at every launch; unchecked it is shown normally.
#   auto_minimise.sh path/to/vantrel [launches]      (DISPLAY must be set, see with-desktop.sh)
set -euo pipefail
vantrel=$1
launches=${2:-10}
home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$home/.config" "$home/Documents/QivPictures"
/usr/bin/convert -size 40x30 xc:red "$home/Documents/QivPictures/a.png"

# The panel's WM_STATE once the window manager has settled it: sampled until it has read the same
# for 40 samples in a row after the program's start-up has had its say (bounded).
settled_state() {
  local window state last= same=0
  for _ in $(seq 600); do
    window=$(xdotool search --all --pid "$pid" --name '^Vantrel$' 2>/dev/null | head -n1) || true
    state=
    [ -n "$window" ] && state=$(xprop -id "$window" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p')
    if [ -n "$state" ] && [ "$state" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 40 ] && { echo "$state"; return; }
    else
      same=0
    fi
    last=$state
    sleep 0.025
  done
  echo "${last:-none}"
}

run() { # autoMin expected launches
  printf '#Window1Position 100,100\n#OnscreenTime 5\n#PeriodBetweenFlashes 60000\n#Darkness 255\n#MyMode ListOrder\n#MyAutoMin %s\n#FillScreen False\n' \
    "$1" >"$home/.config/vantrel.txt"
  local seen=()
  for ((i = 1; i <= $3; i++)); do
    env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$home" "$vantrel" 2>/dev/null &
    pid=$!
    seen+=("$(settled_state)")
    kill -TERM "$pid"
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
