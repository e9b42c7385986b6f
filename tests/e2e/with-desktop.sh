#!/usr/bin/env bash
# Runs a command on a fresh X screen that behaves like a desktop: Xvfb, a solid background, openbox
# and, unless told otherwise, a compositor. The screen and everything started here end with it.
#   with-desktop.sh [--no-compositor | --compositor xcompmgr|picom] [--no-wm] [--two-monitors]
#                   [--background COLOUR] [--size WxH] -- command [args...]
# --two-monitors splits the screen into two RandR monitors side by side, the right one primary.
# The command sees VANTREL_DESKTOP_COMPOSITOR (xcompmgr, picom or none) and COMPOSITOR_PID; under
# picom (which lets a full-screen window bypass it when it can) also PICOM_LOG, its debug log.
set -euo pipefail

compositor=xcompmgr
wm=openbox
background='#204080'
size=1440x900
monitors=1
while [ $# -gt 0 ]; do
  case "$1" in
    --no-compositor) compositor=; shift ;;
    --compositor) compositor=$2; shift 2 ;;
    --no-wm) wm=; shift ;;
    --two-monitors) monitors=2; shift ;;
    --background) background=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "with-desktop.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "with-desktop.sh: no command" >&2; exit 2; }

pids=()
rc=
cleanup() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -z "$rc" ] || rm -f "$rc"
  [ -z "${PICOM_LOG:-}" ] || rm -f "$PICOM_LOG"
}
trap cleanup EXIT

# -displayfd picks a free display number, so parallel runs never collide.
fifo=$(mktemp -u)
mkfifo "$fifo"
# -s 0: the X server's own screen saver never starts; nobody types on this screen, and the program
# rightly does not flash under a screen saver, which would end flashing after ten minutes.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset -s 0 3>"$fifo" 2>/dev/null &
pids+=($!)
read -r display <"$fifo"
rm -f "$fifo"
export DISPLAY=":$display"

if [ "$monitors" = 2 ]; then
  half=$(( ${size%x*} / 2 ))
  height=${size#*x}
  xrandr --setmonitor left "$half/508x$height/286+0+0" screen >/dev/null
  xrandr --setmonitor '*right' "$half/508x$height/286+$half+0" none >/dev/null
fi

# Compositors paint the root window from the pixmap that hsetroot sets.
hsetroot -solid "$background" >/dev/null 2>&1 || xsetroot -solid "$background"
if [ -n "$wm" ]; then
  # Openbox as installed, but without the iconify animation: its frames drawn across the screen for a
  # moment after a window is minimised would be taken for the program's pixels.
  config=()
  if [ -r /etc/xdg/openbox/rc.xml ]; then
    rc=$(mktemp --suffix=.xml)
    sed 's|<animateIconify>yes</animateIconify>|<animateIconify>no</animateIconify>|' /etc/xdg/openbox/rc.xml >"$rc"
    config=(--config-file "$rc")
  fi
  openbox --sm-disable "${config[@]}" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi
export VANTREL_DESKTOP_COMPOSITOR=none COMPOSITOR_PID=
if [ "$compositor" = picom ]; then
  PICOM_LOG=$(mktemp --suffix=.picom.log)
  export PICOM_LOG
  picom --config /dev/null --backend xrender --unredir-if-possible --log-level debug --log-file "$PICOM_LOG" \
    >/dev/null 2>&1 &
  pids+=($!)
  export VANTREL_DESKTOP_COMPOSITOR=picom COMPOSITOR_PID=$!
elif [ -n "$compositor" ]; then
  "$compositor" >/dev/null 2>&1 &
  pids+=($!)
  export VANTREL_DESKTOP_COMPOSITOR=$compositor COMPOSITOR_PID=$!
fi
if [ -n "$compositor" ]; then
  # Ready once it owns the compositing manager selection, which it does with a window of its name.
  for _ in $(seq 200); do
    xwininfo -root -children 2>/dev/null | grep -q "\"$compositor\"" && break
    sleep 0.05
  done
  xwininfo -root -children 2>/dev/null | grep -q "\"$compositor\"" ||
    { echo "with-desktop.sh: $compositor did not start" >&2; exit 1; }
fi

"$@"
