#!/usr/bin/env bash
# The real program beside GNOME's compositor (mutter, headless, without XWayland) on a session bus of
# its own: it reads GNOME's idle monitor, and, with no way to show a picture above every window there,
# says so and ends with status 1 rather than open a plain window.
#   gnome.sh VANTREL
set -euo pipefail
bin=$(readlink -f "$1")
fail() { echo "FAIL (gnome): $*" >&2; exit 1; }
runtime=$(mktemp -d /tmp/vantrel-mutter.XXXXXX)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
unset DISPLAY WAYLAND_DISPLAY

dbus-run-session -- bash -s "$bin" "$runtime" <<'SESSION'
set -euo pipefail
bin=$1 runtime=$2
fail() { echo "FAIL (gnome): $*" >&2; exit 1; }
mutter --headless --wayland --no-x11 --virtual-monitor 1280x720 >"$runtime/mutter.log" 2>&1 &
mutter=$!
trap 'kill $mutter 2>/dev/null || true; wait 2>/dev/null || true' EXIT
for _ in $(seq 200); do
  [ -S "$runtime/wayland-0" ] && gdbus call --session --dest org.gnome.Mutter.IdleMonitor \
    --object-path /org/gnome/Mutter/IdleMonitor/Core --method org.gnome.Mutter.IdleMonitor.GetIdletime \
    >/dev/null 2>&1 && break
  sleep 0.1
done
[ -S "$runtime/wayland-0" ] || fail "mutter did not start: $(tail -5 "$runtime/mutter.log")"
export WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland

status=$("$bin" --status)
echo "$status"
grep -q '^Idle: *org.gnome.Mutter.IdleMonitor.GetIdletime' <<<"$status" || fail "the idle monitor is not read"
grep -q '^Overlay: *none: ' <<<"$status" || fail "--status promises an overlay"

code=0
err=$(HOME="$runtime" "$bin" 2>&1) || code=$?
[ "$code" -eq 1 ] || fail "it ended with $code"
[ "$err" = "Vantrel cannot show pictures in this Wayland session: it needs XWayland (DISPLAY), or a compositor that offers the layer shell (zwlr_layer_shell_v1), and this session has neither." ] ||
  fail "it said: $err"
echo "gnome: the idle monitor read; no layer shell and no XWayland said, status 1"
SESSION
