#!/usr/bin/env bash
# The program as a Linux desktop starts it: its command line (also with no display at all), one copy
# per display (a second start brings the first forward and touches no file; a killed copy's lock is
# taken over), and its menus from the keyboard.
#   desktop_program.sh path/to/vantrel      (DISPLAY must be set, see with-desktop.sh)
set -euo pipefail
source "$(dirname "$0")/windows.sh"
vantrel=$(realpath "$1")
home=$(mktemp -d)
pids=()
trap 'stop_then_remove "$home" "${pids[@]}"' EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$home"/stderr-*; do [ -s "$f" ] && { echo "--- $f:" >&2; cat "$f" >&2; }; done
  exit 1
}
# The sanitizers' settings of a sanitizer build pass through every empty environment below.
san=()
for v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do [ -n "${!v:-}" ] && san+=("$v=${!v}"); done
# A login's environment and nothing else; an array, so that `$!` of a start in the background is the program's.
run=(env -i "${san[@]}" PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" DISPLAY="$DISPLAY"
     ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"})
mkdir -p -m 700 "$home/run"

# --- The command line, with nothing of a desktop: no DISPLAY, no other variable.
out=$(env -i "${san[@]}" "$vantrel" --version) || fail "--version without a display"
[[ "$out" =~ ^Vantrel\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$out'"
out=$(env -i "${san[@]}" "$vantrel" --help) || fail "--help without a display"
for option in --help --version --pictures-folder --add-samples; do
  [[ "$out" == *"$option"* ]] || fail "--help does not name $option"
done
status=0
err=$(env -i "${san[@]}" "$vantrel" --no-such-option 2>&1 >/dev/null) || status=$?
[ "$status" -eq 2 ] || fail "an unknown option ended with $status"
[ "$(printf '%s\n' "$err" | head -n1)" = "vantrel: Unknown option 'no-such-option'." ] || fail "unknown option said: $err"
[[ "$err" == *"Usage: vantrel"* ]] || fail "no usage after an unknown option"
status=0
err=$(cd "$home" && env -i "${san[@]}" HOME="$home" "$vantrel" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "without a display it ended with $status"
[ "$err" = "Vantrel needs a display: neither DISPLAY (X11) nor WAYLAND_DISPLAY (Wayland) is set." ] ||
  fail "without a display it said: $err"
# Qt's X11 platform asked for by name, with no display: the same words, not Qt's abort.
status=0
err=$(cd "$home" && env -i "${san[@]}" HOME="$home" QT_QPA_PLATFORM=xcb "$vantrel" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "QT_QPA_PLATFORM=xcb without a display ended with $status"
[ "$err" = "Vantrel needs a display: neither DISPLAY (X11) nor WAYLAND_DISPLAY (Wayland) is set." ] ||
  fail "QT_QPA_PLATFORM=xcb without a display said: $err"
status=0
err=$(env -i "${san[@]}" HOME="$home" DISPLAY=:999 "$vantrel" 2>&1) || status=$?
[ "$status" -eq 1 ] && [ "$err" = "Vantrel cannot open the X11 display :999." ] || fail "display :999: $status, $err"
[ -z "$(ls "$home" | grep -i core || true)" ] || fail "a core file was left"
[ ! -e "$home/.config" ] || fail "the command line made files in the home folder"

# --- Where the pictures are: the desktop's Documents folder, which --add-samples fills.
[ "$("${run[@]}" "$vantrel" --pictures-folder)" = "$home/Documents/QivPictures" ] || fail "pictures folder without user-dirs.dirs"
mkdir -p "$home/.config"
# A relative one is ignored, never taken from wherever the program started.
printf 'XDG_DOCUMENTS_DIR="Papers"\n' >"$home/.config/user-dirs.dirs"
[ "$(cd "$home/.config" && "${run[@]}" "$vantrel" --pictures-folder)" = "$home/Documents/QivPictures" ] ||
  fail "a relative XDG_DOCUMENTS_DIR was used"
printf 'XDG_DOCUMENTS_DIR="$HOME/Papers"\n' >"$home/.config/user-dirs.dirs"
[ "$("${run[@]}" "$vantrel" --pictures-folder)" = "$home/Papers/QivPictures" ] || fail "pictures folder with user-dirs.dirs"
"${run[@]}" "$vantrel" --add-samples >/dev/null || fail "--add-samples"
ls "$home/Papers/QivPictures"/*.png >/dev/null 2>&1 || fail "--add-samples put no picture into Papers/QivPictures"
[ ! -e "$home/Documents" ] || fail "--add-samples wrote to ~/Documents"

# --- One copy per display.
panel_of() { xdotool search --all --pid "$1" --name '^Vantrel$' 2>/dev/null | head -n1; }
wait_panel() { # pid
  local w
  for _ in $(seq 300); do
    w=$(panel_of "$1") && [ -n "$w" ] && xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'window state: Normal' &&
      { echo "$w"; return 0; }
    sleep 0.05
  done
  return 1
}
state_of() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
on_top() { # window: the topmost of the window manager's stacking
  local top
  top=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/.*, //')
  [ "$((top))" -eq "$(($1))" ]
}
fingerprint() { (cd "$home" && find .config Papers -type f -print0 | sort -z | xargs -0 sha1sum; find .config Papers | sort) ; }

"${run[@]}" "$vantrel" 2>"$home/stderr-first" &
first=$!
pids+=("$first")
panel=$(wait_panel "$first") || fail "no control panel"
sleep_until() { for _ in $(seq 200); do eval "$1" && return 0; sleep 0.05; done; return 1; }
# Something else comes over it, and it is minimised.
xterm -geometry 80x24+0+0 -title cover 2>/dev/null &
pids+=($!)
sleep_until 'xdotool search --onlyvisible --name "^cover$" >/dev/null' || fail "no xterm"
xdotool windowminimize "$panel"
sleep_until '[ "$(state_of "$panel")" = Iconic ]' || fail "the panel did not minimise"
before=$(fingerprint)

status=0
"${run[@]}" timeout 20 "$vantrel" 2>"$home/stderr-second" || status=$?
[ "$status" -eq 0 ] || fail "the second start ended with $status"
sleep_until '[ "$(state_of "$panel")" = Normal ] && on_top "$panel"' ||
  fail "the first copy's panel did not come forward: $(state_of "$panel"), top $(xprop -root _NET_CLIENT_LIST_STACKING)"
[ "$(xdotool search --all --onlyvisible --name '^Vantrel$' | wc -l)" -eq 1 ] || fail "more than one control panel"
[ "$(fingerprint)" = "$before" ] || fail "the second start changed files"
kill -0 "$first" || fail "the first copy ended"
echo "second start: exit 0, the first copy's panel Normal and on top, files unchanged"

# --- A second start beside a thousand idle connections of the same user to the first copy's socket:
# it still hands over, and the first copy closes every idle one soon after.
socket="$home/run/vantrel-${DISPLAY//:/_}.socket"
[ -S "$socket" ] || fail "no socket where expected: $(ls "$home/run")"
/usr/bin/python3 -c '
import resource, selectors, socket, sys
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
n = int(sys.argv[2])
sel = selectors.DefaultSelector()
for _ in range(n):
    s = socket.socket(socket.AF_UNIX)
    s.connect(sys.argv[1])
    sel.register(s, selectors.EVENT_READ)
print("open", n, flush=True)
closed = 0
while closed < n:
    for key, _ in sel.select():
        if key.fileobj.recv(64) == b"":
            sel.unregister(key.fileobj)
            key.fileobj.close()
            closed += 1
print("closed", closed, flush=True)
' "$socket" 1000 >"$home/crowd" 2>"$home/stderr-crowd" &
pids+=($!)
xdotool windowminimize "$panel"
sleep_until '[ "$(state_of "$panel")" = Iconic ]' || fail "the panel did not minimise"
sleep_until 'grep -qx "open 1000" "$home/crowd"' || fail "the crowd did not connect: $(cat "$home/crowd")"
status=0
"${run[@]}" timeout 20 "$vantrel" 2>"$home/stderr-crowded" || status=$?
[ "$status" -eq 0 ] || fail "the second start beside 1000 idle connections ended with $status"
sleep_until '[ "$(state_of "$panel")" = Normal ]' || fail "beside the crowd the first copy's panel did not come forward"
sleep_until 'grep -qx "closed 1000" "$home/crowd"' || fail "the first copy kept idle connections open: $(cat "$home/crowd")"
kill -0 "$first" || fail "the first copy ended"
echo "second start beside 1000 idle connections: exit 0, the panel forward, every idle connection closed"

# --- The menus from the keyboard: Alt+I opens Images, Return picks Show Images.
xdotool windowactivate --sync "$panel" 2>/dev/null || true
sleep_until '[ "$(xdotool getactivewindow 2>/dev/null)" = "$panel" ]' || fail "the panel did not take the focus"
xdotool key --clearmodifiers alt+i
menu_open() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$first" --name '' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q 'DROPDOWN_MENU\|POPUP_MENU' && return 0
  done
  return 1
}
sleep_until menu_open || fail "Alt+I opened no menu"
xdotool key Return
sleep_until 'xdotool search --onlyvisible --name "^Image Maintenance$" >/dev/null' ||
  fail "Return in the Images menu did not open the picture list"
echo "keyboard: Alt+I opened the Images menu, Return opened Image Maintenance"

# --- A killed copy leaves its lock; the next start takes it over.
kill -9 "$first"
wait "$first" 2>/dev/null || true
[ -e "$home/run/vantrel-${DISPLAY//:/_}.lock" ] || fail "no lock file where expected: $(ls "$home/run")"
"${run[@]}" "$vantrel" 2>"$home/stderr-third" &
third=$!
pids+=("$third")
wait_panel "$third" >/dev/null || fail "after a killed copy no new control panel came"
kill -TERM "$third"
timeout 20 tail --pid="$third" -f /dev/null || fail "did not end after SIGTERM"
echo "stale lock taken over"

# --- Pictures with the other names cameras and programs give them start it; an empty folder ends it
# with status 1, once its message is answered.
rm -rf "$home/Papers/QivPictures"/*
/usr/bin/convert -size 64x48 xc:red "$home/Papers/QivPictures/camera.JPEG"
/usr/bin/convert -size 64x48 xc:blue "$home/Papers/QivPictures/web.webp"
rm -f "$home/.config/vantrellist.txt"
"${run[@]}" VANTREL_FLASH_LOG="$home/flash.log" "$vantrel" 2>"$home/stderr-fourth" &
fourth=$!
pids+=("$fourth")
wait_panel "$fourth" >/dev/null || fail "a folder of .jpeg and .webp pictures did not start"
sleep_until '[ -s "$home/.config/vantrellist.txt" ] || grep -q . "$home/flash.log" 2>/dev/null' || true
# The order is random: up to twelve flashes (one chance in 4096 of never drawing it) or four minutes.
for _ in $(seq 4800); do
  grep -q ' camera.JPEG$' "$home/flash.log" 2>/dev/null && break
  [ "$(grep -c . "$home/flash.log" 2>/dev/null)" -ge 12 ] && break
  sleep 0.05
done
grep -q ' camera.JPEG$' "$home/flash.log" || fail "the .JPEG picture was not flashed: $(cat "$home/flash.log" 2>/dev/null)"
kill -TERM "$fourth"
timeout 20 tail --pid="$fourth" -f /dev/null || fail "did not end after SIGTERM"
grep -q "^web.webp	1$" "$home/.config/vantrellist.txt" || fail "the .webp picture is not in the list"
echo "other names: .JPEG and .webp pictures listed and flashed"

rm -rf "$home/Papers/QivPictures"/*
"${run[@]}" "$vantrel" 2>"$home/stderr-fifth" &
fifth=$!
pids+=("$fifth")
message=
for _ in $(seq 300); do
  message=$(xdotool search --all --onlyvisible --pid "$fifth" --name '' 2>/dev/null | head -n1) && [ -n "$message" ] && break
  sleep 0.05
done
[ -n "$message" ] || fail "no message about the empty folder"
xdotool windowactivate --sync "$message" key Return 2>/dev/null || true
status=0
timeout 20 tail --pid="$fifth" -f /dev/null || fail "did not end after the empty folder's message"
wait "$fifth" || status=$?
[ "$status" -eq 1 ] || fail "an empty pictures folder ended with $status"
echo "empty folder: the message, then status 1"

# --- Without XDG_RUNTIME_DIR: no warning of Qt's, the lock in a folder of the user's own; a relative
# XDG_CONFIG_HOME is no folder at all.
printf 'red.png\t1\n' >"$home/.config/vantrellist.txt"
/usr/bin/convert -size 64x48 xc:red "$home/Papers/QivPictures/red.png"
mkdir -p "$home/elsewhere"
(cd "$home/elsewhere" && env -i "${san[@]}" PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" XDG_CONFIG_HOME=relcfg \
  "$vantrel" 2>"$home/stderr-sixth") &
sixth=$!
pids+=("$sixth")
sleep_until '[ -e "$home/.cache/vantrel/vantrel-${DISPLAY//:/_}.lock" ]' || fail "no lock in ~/.cache/vantrel: $(ls -la "$home/.cache" 2>&1)"
[ "$(stat -c %a "$home/.cache/vantrel")" = 700 ] || fail "the lock's folder is open to others"
kill -TERM "$(pgrep -P "$sixth" || echo "$sixth")" 2>/dev/null || true
kill -TERM "$sixth" 2>/dev/null || true
for _ in $(seq 200); do pgrep -f "^$vantrel$" >/dev/null || break; sleep 0.05; done
! grep -q QStandardPaths "$home/stderr-sixth" || fail "Qt warned: $(cat "$home/stderr-sixth")"
[ ! -e "$home/elsewhere/relcfg" ] || fail "a relative XDG_CONFIG_HOME was used"
echo "no runtime folder: the lock in ~/.cache/vantrel (0700), no warning; a relative XDG_CONFIG_HOME ignored"

# --- A runtime folder of the user's that others may enter is left as it is, the lock made elsewhere.
mkdir -p -m 755 "$home/open-run"
rm -f "$home/.cache/vantrel/vantrel-${DISPLAY//:/_}.lock"
env -i "${san[@]}" PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/open-run" DISPLAY="$DISPLAY" \
  "$vantrel" 2>"$home/stderr-seventh" &
seventh=$!
pids+=("$seventh")
wait_panel "$seventh" >/dev/null || fail "with a runtime folder of mode 0755 no control panel came"
[ "$(stat -c %a "$home/open-run")" = 755 ] || fail "the runtime folder's mode was changed to $(stat -c %a "$home/open-run")"
[ -e "$home/.cache/vantrel/vantrel-${DISPLAY//:/_}.lock" ] || fail "no lock in ~/.cache/vantrel: $(ls -la "$home/.cache/vantrel")"
[ -z "$(ls -A "$home/open-run")" ] || fail "files were made in the runtime folder: $(ls -A "$home/open-run")"
kill -TERM "$seventh"
timeout 20 tail --pid="$seventh" -f /dev/null || fail "did not end after SIGTERM"
! grep -q QStandardPaths "$home/stderr-seventh" || fail "Qt warned: $(cat "$home/stderr-seventh")"
echo "runtime folder of mode 0755: left so, the lock in ~/.cache/vantrel"
