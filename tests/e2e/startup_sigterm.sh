#!/usr/bin/env bash
# The real program on a desktop-like X screen: it syncs a pictures folder with a list file, shows
# its control panel without ever mapping the maintenance window, and on SIGTERM saves both files.
#   startup_sigterm.sh path/to/vantrel      (DISPLAY must be set, see with-desktop.sh)
set -euo pipefail
source "$(dirname "$0")/windows.sh"
vantrel=$1
home=$(mktemp -d)
trap 'stop_then_remove "$home" "${pid:-}"' EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -s "$home/stderr" ] && { echo "--- the program's stderr:" >&2; cat "$home/stderr" >&2; }
  exit 1
}

mkdir -p "$home/.config" "$home/Documents/QivPictures/holiday.png"
printf 'a.jpg\t1\n*Travel\t2\nb.png\t0\n' >"$home/.config/vantrellist.txt"
printf '#Window1Position 20,-300\n#OnscreenTime 25\n#PeriodBetweenFlashes 20000\n#Darkness 128\n#MyMode random\n' \
  >"$home/.config/vantrel.txt"
/usr/bin/convert -size 40x30 xc:red "$home/Documents/QivPictures/b.png"
/usr/bin/convert -size 40x30 xc:green "$home/Documents/QivPictures/c.gif"

# Watch for any map of the maintenance window while the program starts.
env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$home" "$vantrel" 2>"$home/stderr" &
pid=$!
panel=$(wait_window 30 --onlyvisible --name '^Vantrel$') || fail "no control panel"
if xdotool search --onlyvisible --name '^Image Maintenance$' >/dev/null 2>&1; then
  fail "the maintenance window is on screen"
fi
# Pulled back to top 70, left 10 from a saved 20,-300.
eval "$(xdotool getwindowgeometry --shell "$panel")"
[ "$X" -ge 10 ] && [ "$Y" -ge 70 ] || fail "control panel at $X,$Y"

kill -TERM "$pid"
timeout 20 tail --pid="$pid" -f /dev/null || fail "did not end after SIGTERM"
wait "$pid" && rc=0 || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc"

expected_list=$(printf '*Travel\t2\nb.png\t0\nc.gif\t1\nholiday.png\t1')
[ "$(cat "$home/.config/vantrellist.txt")" = "$expected_list" ] || fail "list file: $(cat -A "$home/.config/vantrellist.txt")"
settings=$(cat "$home/.config/vantrel.txt")
# Read from a here-string, not a pipe: under pipefail, grep -q leaving at its match could end a
# writer still writing with SIGPIPE (seen once on a busy machine).
[ "$(wc -l <<<"$settings")" -eq 7 ] || fail "settings, not seven lines: $settings"
grep -qx '#OnscreenTime 25' <<<"$settings" || fail "settings, on-screen time: $settings"
grep -qx '#Darkness 128' <<<"$settings" || fail "settings, darkness: $settings"
grep -qx '#MyMode random' <<<"$settings" || fail "settings, order: $settings"
grep -Eqx '#Window1Position (7[0-9]|[89][0-9]|1[0-9]{2}),(1[0-9]|[2-9][0-9])' <<<"$settings" ||
  fail "position not pulled back: $settings"
echo "e2e: control panel shown, maintenance never mapped, both files saved on SIGTERM"
