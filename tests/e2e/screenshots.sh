#!/usr/bin/env bash
# The real program on the test desktop, as a new user first sees it: the control panel and the picture
# list with the sample pictures, each window photographed with its frame into OUTDIR. On the way, each
# window must tell the window manager what it can do: the fixed-size panel cannot be maximised or
# resized, the picture list cannot be minimised (it holds flashing back while open).
#   screenshots.sh path/to/vantrel OUTDIR [--font POINTS] [--dark]   (DISPLAY set, see with-desktop.sh)
# --font and --dark dress the program as a desktop would, through qt6ct (a GNOME font is 11 pt, KDE's 10).
set -euo pipefail
source "$(dirname "$0")/windows.sh"
vantrel=$(realpath "$1")
out=$(realpath -m "$2")
shift 2
font= dark=
while [ $# -gt 0 ]; do
  case "$1" in
    --font) font=$2; shift 2 ;;
    --dark) dark=1; shift ;;
    *) echo "screenshots.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
mkdir -p "$out"
home=$(mktemp -d)
pid=
trap 'stop_then_remove "$home" "$pid"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Without it Qt ignores the platform theme and the shots would show the default font and palette.
if [ -n "$font$dark" ] && ! command -v qt6ct >/dev/null; then
  fail "--font and --dark dress the program through qt6ct, which is not installed (apt install qt6ct)"
fi
run=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" DISPLAY="$DISPLAY" LANG=C.UTF-8
     ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"})
mkdir -p -m 700 "$home/run" "$home/.config"
if [ -n "$font$dark" ]; then
  mkdir -p "$home/.config/qt6ct"
  {
    echo '[Appearance]'
    echo 'style=Fusion'
    [ -z "$dark" ] || echo 'color_scheme_path=/usr/share/qt6ct/colors/darker.conf'
    [ -z "$dark" ] || echo 'custom_palette=true'
    echo '[Fonts]'
    echo "general=\"Sans Serif,${font:-9},-1,5,400,0,0,0,0,0,0,0,0,0,0,1\""
  } >"$home/.config/qt6ct/qt6ct.conf"
  run+=(QT_QPA_PLATFORMTHEME=qt6ct)
fi
"${run[@]}" "$vantrel" --add-samples >/dev/null || fail "--add-samples"
# A long period: no flash comes into a photograph.
printf '#Window1Position 10,10\n#OnscreenTime 25\n#PeriodBetweenFlashes 60000\n#Darkness 255\n#MyMode ListOrder\n#MyAutoMin False\n#FillScreen False\n' \
  >"$home/.config/vantrel.txt"
"${run[@]}" "$vantrel" 2>"$home/stderr" &
pid=$!

# Waits up to $1 seconds for a visible window titled exactly $2; prints its id.
window() {
  local end=$((SECONDS + $1)) w
  while [ $SECONDS -lt $end ]; do
    w=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | tail -n1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.2
  done
  return 1
}
# The window as drawn, once the window manager has framed it and two looks a moment apart agree (the
# program has painted it); with a third argument, only a look that differs from that picture (what
# was asked for has changed the window).
photograph() {
  local w=$1 file=$2 unlike=${3:-} end=$((SECONDS + 30))
  rm -f "$file" "$home/previous.png"
  while [ $SECONDS -lt $end ]; do
    xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | grep -q = || { sleep 0.1; continue; }
    import -silent -frame -window "$w" "$file" 2>/dev/null || true
    if [ -s "$file" ] && [ -s "$home/previous.png" ] &&
      [ "$(compare -metric AE "$file" "$home/previous.png" null: 2>&1 || true)" = 0 ] &&
      { [ -z "$unlike" ] || [ "$(compare -metric AE "$file" "$unlike" null: 2>&1 || true)" != 0 ]; }; then
      return 0
    fi
    [ -s "$file" ] && cp "$file" "$home/previous.png"
    sleep 0.5
  done
  fail "$file never settled"
}
# Whether a menu of the program's is open.
menu_open() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$pid" --name '' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q 'DROPDOWN_MENU\|POPUP_MENU' && return 0
  done
  return 1
}
mwm_functions() { xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.*= \(0x[0-9a-f]*\), \(0x[0-9a-f]*\),.*/\2/p'; }

panel=$(window 60 Vantrel) || { cat "$home/stderr" >&2; fail "no control panel"; }
functions=$(mwm_functions "$panel")
[ -n "$functions" ] || fail "the control panel gives no Motif hints"
(((functions & 0x10) == 0 && (functions & 0x8) != 0)) || fail "control panel functions $functions: maximise offered or minimise not"
hints=$(xprop -id "$panel" WM_NORMAL_HINTS)
min=$(sed -n 's/.*minimum size: \(.*\)/\1/p' <<<"$hints")
max=$(sed -n 's/.*maximum size: \(.*\)/\1/p' <<<"$hints")
[ -n "$min" ] && [ "$min" = "$max" ] || fail "control panel is not fixed-size: min '$min', max '$max'"
if actions=$(xprop -id "$panel" _NET_WM_ALLOWED_ACTIONS 2>/dev/null) && [[ "$actions" == *ACTION_MOVE* ]]; then
  [[ "$actions" != *MAXIMIZE* && "$actions" != *ACTION_RESIZE* ]] || fail "the window manager lets the panel be maximised: $actions"
fi
photograph "$panel" "$out/control-panel.png"

xdotool windowactivate --sync "$panel" >/dev/null 2>&1 || true
list=
for _ in 1 2 3; do
  xdotool key --clearmodifiers alt+i
  opened=
  for _ in $(seq 100); do menu_open && { opened=1; break; }; sleep 0.1; done
  [ -n "$opened" ] || continue
  xdotool key s
  list=$(window 10 "Image Maintenance") && break
done
[ -n "$list" ] || fail "no picture list"
functions=$(mwm_functions "$list")
[ -n "$functions" ] || fail "the picture list gives no Motif hints"
(((functions & 0x8) == 0 && (functions & 0x10) != 0)) || fail "picture list functions $functions: minimise offered or maximise not"
# A picture Super-clicked: its preview shows.
xdotool mousemove 700 600
photograph "$list" "$home/unclicked.png"
xdotool mousemove --window "$list" 90 45 keydown super click 1 keyup super mousemove 700 600
photograph "$list" "$out/picture-list.png" "$home/unclicked.png"

for f in control-panel picture-list; do
  size=$(identify -format '%wx%h' "$out/$f.png")
  w=${size%x*} h=${size#*x}
  ((w > 200 && h > 150 && w < 1366 && h < 768)) || fail "$f.png is $size"
done
echo "screenshots in $out"
