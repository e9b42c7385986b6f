#!/usr/bin/env bash
# Runs a command beside a fresh headless Wayland session (sway, software rendering), the way
# with-desktop.sh gives an X screen. sway will not run as root: as root it runs as the ordinary user
# of tests/e2e/desktop-user.sh, with a runtime folder of its own.
#   with-sway.sh [--no-xwayland] [--size WxH] -- command [args...]
# The command sees WAYLAND_DISPLAY (a full path), SWAYSOCK, and with XWayland DISPLAY (root may use
# it too); VANTREL_SWAY_USER, VANTREL_SWAY_HOME and VANTREL_SWAY_RUNTIME say whose session it is, and
# `$VANTREL_AS_SWAY_USER command...` runs a command as that user in the session (the command itself
# becomes the process started, so `$!` is its pid).
set -euo pipefail

xwayland=enable
size=1280x720
while [ $# -gt 0 ]; do
  case "$1" in
    --no-xwayland) xwayland=disable; shift ;;
    --size) size=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "with-sway.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "with-sway.sh: no command" >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
read -r user home < <("$here/desktop-user.sh")
runtime=$(mktemp -d /tmp/vantrel-sway.XXXXXX)
chmod 700 "$runtime"
[ "$(id -u)" -ne 0 ] || chown "$user" "$runtime"
sway_pid=
cleanup() {
  [ -z "$sway_pid" ] || kill "$sway_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid "$user" --regid "$user" --init-groups)
# The session's programs start where this runs: one that cannot enter it never shows a window.
if ! ${as_user[@]+"${as_user[@]}"} test -x "$PWD"; then
  echo "with-sway.sh: $user cannot enter $PWD, where the session's programs would start" >&2
  exit 1
fi

cat >"$runtime/config" <<CONFIG
output HEADLESS-1 resolution $size
xwayland $xwayland
exec env > $runtime/session-env
CONFIG
${as_user[@]+"${as_user[@]}"} env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
  WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$runtime/config" >"$runtime/sway.log" 2>&1 &
sway_pid=$!
# A busy machine may take a while; sway that has died will not come.
end=$((SECONDS + 60))
until [ -s "$runtime/session-env" ] && ls "$runtime"/sway-ipc.*.sock >/dev/null 2>&1; do
  if [ "$SECONDS" -ge "$end" ] || ! kill -0 "$sway_pid" 2>/dev/null; then
    echo "with-sway.sh: sway did not start" >&2
    cat "$runtime/sway.log" >&2
    exit 1
  fi
  sleep 0.05
done

export WAYLAND_DISPLAY="$runtime/$(sed -n 's/^WAYLAND_DISPLAY=//p' "$runtime/session-env")"
SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock)
export SWAYSOCK VANTREL_SWAY_USER=$user VANTREL_SWAY_HOME=$home VANTREL_SWAY_RUNTIME=$runtime
unset DISPLAY
if [ "$xwayland" = enable ]; then
  DISPLAY=$(sed -n 's/^DISPLAY=//p' "$runtime/session-env")
  export DISPLAY
  # XWayland lets in only the session's user; the test, as root, reads windows through it too.
  if [ "$(id -u)" -eq 0 ]; then
    swaymsg exec "xhost +si:localuser:root" >/dev/null
    end=$((SECONDS + 60))
    until xprop -root >/dev/null 2>&1; do
      [ "$SECONDS" -lt "$end" ] || { echo "with-sway.sh: XWayland did not let root in" >&2; exit 1; }
      sleep 0.05
    done
  fi
fi

# Runs a command as the session's user, in the session.
VANTREL_AS_SWAY_USER="${as_user[*]+${as_user[*]}} env XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$WAYLAND_DISPLAY"
[ -z "${DISPLAY:-}" ] || VANTREL_AS_SWAY_USER+=" DISPLAY=$DISPLAY"
export VANTREL_AS_SWAY_USER

"$@"
