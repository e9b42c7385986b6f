#!/usr/bin/env bash
# The real program in a Wayland session (sway, headless, from with-sway.sh), as its user runs it:
#   wayland.sh VANTREL xwayland   through XWayland: clicks reach the native windows under it, the
#                                 picture is seen whatever QT_QPA_PLATFORM says and never becomes a
#                                 managed window, no flash after the idle time nor over a focused
#                                 full-screen native window (and flashes again after), swaylock hides
#                                 them
#   wayland.sh VANTREL native     without XWayland: the picture seen through the layer shell, no
#                                 managed window, clicks pass, full screen and swaylock as above,
#                                 two pictures of one size each seen as itself
#   wayland.sh VANTREL native placement
#                                 without XWayland, alone: a centred 400x300 picture at 400x300 of the
#                                 output's pixels, its centre at the output's, at scales 1, 1.5 and 2;
#                                 on two outputs of different sizes sized and placed for the one it
#                                 shows on; each output in turn (at scales of their own) and every
#                                 output at once
# A third argument runs a part only: `main` (all but what follows) or `more` (through XWayland:
# asked for Wayland, and the idle time), so that the parts can run in sessions side by side;
# `placement` changes the session's outputs, so it runs only when asked, in a session of its own.
# Flashes are counted from the program's own log; what the screen shows is read with grim at the
# picture's centre.
set -euo pipefail
bin=$(readlink -f "$1")
mode=$2
part=${3:-all}
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL ($mode): $*" >&2; exit 1; }
# Each way it is run tests something; a tool that is missing fails it rather than passing untested.
case "$mode/$part" in
  xwayland/all | xwayland/main | xwayland/more | native/all | native/main | native/placement) ;;
  *) fail "nothing to run for mode '$mode', part '$part'" ;;
esac
for tool in swaymsg foot grim wtype swaylock python3 od /usr/bin/convert; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done

work=$(mktemp -d /tmp/vantrel-wayland.XXXXXX)
chmod 755 "$work"
program=
locker=
cleanup() {
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  [ -z "$locker" ] || kill "$locker" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The session's windows: "name x y width height focused fullscreen_mode shell" a line.
windows() {
  swaymsg -t get_tree | python3 "$here/sway-windows.py"
}

# A home of the program's own, owned by the session's user: its settings, list, one red picture
# (200x200 unless a size is given).
make_home() {
  local home="$work/$1" options=${2:-} size=${3:-200x200}
  mkdir -p "$home/.config" "$home/Documents/QivPictures"
  printf '#Window1Position 70,10\n#OnscreenTime 50\n#PeriodBetweenFlashes 5000\n#Darkness 255\n#MyMode ListOrder\n#MyAutoMin False\n#FillScreen False\n' >"$home/.config/vantrel.txt"
  printf 'red.png\t1\n' >"$home/.config/vantrellist.txt"
  printf '%b' "$options" >"$home/.config/vantreloptions.txt"
  /usr/bin/convert -size "$size" xc:red "$home/Documents/QivPictures/red.png"
  [ "$(id -u)" -ne 0 ] || chown -R "$VANTREL_SWAY_USER" "$home"
  echo "$home"
}

# start HOME [VAR=value...]: the program as the session's user.
start() {
  local home=$1
  shift
  $VANTREL_AS_SWAY_USER HOME="$home" PATH=/usr/bin:/bin XDG_SESSION_TYPE=wayland VANTREL_FLASH_LOG="$home/flash.log" \
    "$@" "$bin" >"$home/out.log" 2>&1 &
  program=$!
}
stop() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  program=
}

flashes() { cat "$1/flash.log" 2>/dev/null | grep -c ' red.png$' || true; }
skips() { cat "$1/flash.log" 2>/dev/null | grep -c "skipped $2\$" || true; }
# wait_for SECONDS command...: until the command succeeds.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}
more_than() { [ "$("$1" "$2" "$3")" -gt "$4" ]; }

# red_samples HOME FLASHES SECONDS: "red taken" samples at the centre, one grim capture after another
# (each takes some 40 ms, less than a flash), until the program has flashed FLASHES times more; fails
# when it has not within SECONDS.
red_samples() {
  local until=$(($(flashes "$1") + $2)) end=$((SECONDS + $3)) red=0 taken=0 colour
  while [ "$(flashes "$1")" -lt "$until" ]; do
    [ "$SECONDS" -lt "$end" ] || return 1
    colour=$(grim -g "$centre 1x1" -t ppm - | tail -c 3 | od -An -tx1 | tr -d ' \n') || continue
    [ "${#colour}" -eq 6 ] || continue
    taken=$((taken + 1))
    [ "$colour" = ff0000 ] && red=$((red + 1))
  done
  echo "$red $taken"
}

# Whether a picture is seen at the centre within SECONDS, ending at the first: a busy machine slows
# grim, and a 50 ms picture may fall between two captures of several flashes in a row.
seen_red() { seen_colour ff0000 "$1"; }
seen_colour() {
  local end=$((SECONDS + $2))
  while [ "$SECONDS" -lt "$end" ]; do
    [ "$(grim -g "$centre 1x1" -t ppm - | tail -c 3 | od -An -tx1 | tr -d ' \n')" = "$1" ] && return 0
  done
  return 1
}

no_managed_overlay() {
  local list
  if ! list=$(windows) || [ -z "$list" ]; then fail "sway's windows could not be read"; fi
  ! grep -q '^Vantrel overlay ' <<<"$list"
}

read -r width height < <(swaymsg -t get_outputs | python3 -c 'import json,sys; r=json.load(sys.stdin)[0]["rect"]; print(r["width"], r["height"])')
centre="$((width / 2)),$((height / 2))"

if [ "$part" != placement ]; then
  # Two native windows side by side, and the program.
  # One after the other: sway tiles them in the order they map, and started together on a busy machine
  # the right one could map first and take the left half.
  swaymsg exec "foot -T vt-left cat" >/dev/null
  wait_for 60 bash -c "swaymsg -t get_tree | python3 '$here/sway-windows.py' | grep -q '^vt-left '" ||
    fail "the left native window did not come"
  swaymsg exec "foot -T vt-right cat" >/dev/null
  wait_for 60 bash -c "[ \$(swaymsg -t get_tree | python3 '$here/sway-windows.py' | grep -c '^vt-') -eq 2 ]" ||
    fail "the native windows did not come"
  left_x=$(swaymsg -t get_tree | python3 "$here/sway-windows.py" | awk '$1 == "vt-left" {print $2}')
  [ "$left_x" -lt $((width / 2)) ] || fail "the left window is not on the left: x $left_x"
fi

if [ "$part" != more ] && [ "$part" != placement ]; then
  home=$(make_home main "#IdleMinutes 0\n")
  if [ "$mode" = xwayland ]; then
    start "$home"
  else
    start "$home" QT_QPA_PLATFORM=wayland
  fi
  wait_for 90 more_than flashes "$home" "" 0 || fail "no flash: $(cat "$home/out.log")"
  shell=$(windows | awk '$1 == "Vantrel" {print $NF; exit}')
  [ "$mode" = native ] && [ "$shell" != xdg_shell ] && fail "the control panel is not a Wayland window: $shell"
  [ "$mode" = xwayland ] && [ "$shell" != xwayland ] && fail "the control panel is not an XWayland window: $shell"

  # Clicks reach the native window under the pointer, while flashing goes on: ten at least, and more
  # until the program has flashed since the first.
  before=$(flashes "$home")
  good=0 clicks=0 end=$((SECONDS + 120))
  while [ "$clicks" -lt 10 ] || [ "$(flashes "$home")" -le "$before" ]; do
    [ "$SECONDS" -lt "$end" ] || fail "no flash while clicking: $clicks clicks in 120 s"
    clicks=$((clicks + 1))
    if [ $((clicks % 2)) -eq 0 ]; then x=$((width / 6)) want=vt-left; else x=$((width * 5 / 6)) want=vt-right; fi
    swaymsg "seat seat0 cursor set $x $((height * 5 / 6))" >/dev/null
    swaymsg "seat seat0 cursor press button1" >/dev/null
    swaymsg "seat seat0 cursor release button1" >/dev/null
    if wait_for 15 bash -c "swaymsg -t get_tree | python3 '$here/sway-windows.py' | awk '\$6 == \"True\" {print \$1}' | grep -qx $want"; then
      good=$((good + 1))
    fi
    no_managed_overlay || fail "a managed window of the overlay"
  done
  [ "$good" -eq "$clicks" ] ||
    fail "$good of $clicks clicks focused the window clicked; the windows then: $(swaymsg -t get_tree | python3 "$here/sway-windows.py" | tr '\n' ';')"
  echo "clicks: $good of $clicks reached the native window under the pointer, $(($(flashes "$home") - before)) flashes meanwhile"

  # The picture is seen at the centre; never more often than the program says it flashed; and no
  # managed window of it appears meanwhile.
  before=$(flashes "$home")
  samples=$(red_samples "$home" 3 90) || fail "not 3 flashes in 90 s: $(($(flashes "$home") - before))"
  read -r red taken <<<"$samples"
  after=$(flashes "$home")
  no_managed_overlay || fail "a managed window of the overlay"
  [ "$red" -ge 1 ] || seen_red 90 || fail "no picture seen in $((after - before)) flashes ($taken samples), nor in 90 s more"
  [ "$red" -le $((3 * (after - before))) ] || fail "$red red samples for $((after - before)) flashes"
  echo "seen: $red of $taken samples at the centre red in $((after - before)) flashes"

  # A focused full-screen native window holds flashes back; left, flashing comes back.
  swaymsg '[title="vt-left"] focus' >/dev/null
  swaymsg '[title="vt-left"] fullscreen enable' >/dev/null
  before=$(skips "$home" "full screen")
  shown=$(flashes "$home")
  wait_for 60 more_than skips "$home" "full screen" "$before" || fail "no flash held back over a full-screen window"
  [ "$(flashes "$home")" -le "$((shown + 1))" ] || fail "flashed over a full-screen window"
  shown=$(flashes "$home")
  swaymsg '[title="vt-left"] fullscreen disable' >/dev/null
  wait_for 60 more_than flashes "$home" "" "$shown" || fail "no flash after leaving full screen"
  echo "full screen: held back, then flashing again"

  # swaylock hides the pictures; after it, they are seen again.
  $VANTREL_AS_SWAY_USER swaylock -c 202020 &
  locker=$!
  wait_for 30 bash -c "[ \"\$(grim -g '$centre 1x1' -t ppm - | tail -c 3 | od -An -tx1 | tr -d ' \n')\" = 202020 ]" ||
    fail "swaylock did not come"
  before=$(flashes "$home")
  samples=$(red_samples "$home" 2 90) || fail "not 2 flashes in 90 s under swaylock: $(($(flashes "$home") - before))"
  read -r red taken <<<"$samples"
  after=$(flashes "$home")
  kill "$locker"
  wait "$locker" 2>/dev/null || true
  locker=
  [ "$taken" -ge 1 ] || fail "no sample read over swaylock"
  [ "$red" -eq 0 ] || fail "$red of $taken samples red over swaylock"
  echo "swaylock: no picture seen in $taken samples while the program flashed $((after - before)) times"
  seen_red 90 || fail "no picture seen after swaylock"
  stop
fi

if [ "$mode/$part" = native/main ] || [ "$mode/$part" = native/all ]; then
  # Two pictures of one size in turn: each is seen as itself, never the first one again.
  home=$(make_home two "#IdleMinutes 0\n")
  /usr/bin/convert -size 200x200 xc:lime "$home/Documents/QivPictures/green.png"
  printf 'red.png\t1\ngreen.png\t1\n' >"$home/.config/vantrellist.txt"
  [ "$(id -u)" -ne 0 ] || chown -R "$VANTREL_SWAY_USER" "$home"
  start "$home" QT_QPA_PLATFORM=wayland
  wait_for 90 bash -c "grep -q ' green.png\$' '$home/flash.log' 2>/dev/null" || fail "green.png never flashed: $(cat "$home/out.log")"
  seen_colour 00ff00 120 || fail "green.png flashed, but never seen: $(grep -c . "$home/flash.log") flashes"
  seen_red 120 || fail "red.png not seen again after green.png"
  echo "one size: red.png and green.png each seen as itself"
  stop
fi

if [ "$mode" = xwayland ] && [ "$part" != main ]; then
  # Asked for Wayland while XWayland is there: the same overlay, never a plain window.
  home=$(make_home asked-wayland "#IdleMinutes 0\n")
  start "$home" QT_QPA_PLATFORM=wayland
  wait_for 90 more_than flashes "$home" "" 0 || fail "no flash with QT_QPA_PLATFORM=wayland"
  before=$(flashes "$home")
  seen_red 90 || fail "no picture seen with QT_QPA_PLATFORM=wayland in $(($(flashes "$home") - before)) flashes"
  after=$(flashes "$home")
  no_managed_overlay || fail "a managed window of the overlay with QT_QPA_PLATFORM=wayland"
  echo "QT_QPA_PLATFORM=wayland: a picture seen within $((after - before + 1)) flashes, no managed window"
  stop

  # Nobody touches anything for the idle time: no flash; a key typed into a native window: flashes.
  home=$(make_home idle "#IdleMinutes 1\n")
  start "$home"
  wait_for 100 more_than skips "$home" idle 0 || fail "no flash held back after a minute without input"
  shown=$(flashes "$home")
  held=$(skips "$home" idle)
  # Until the program has held the next one back too.
  wait_for 60 more_than skips "$home" idle "$held" || fail "no second flash held back while idle"
  [ "$(flashes "$home")" -eq "$shown" ] || fail "flashed while idle"
  swaymsg '[title="vt-right"] focus' >/dev/null
  wtype 'x'
  wait_for 60 more_than flashes "$home" "" "$shown" || fail "no flash after a key was typed"
  echo "idle: held back after a minute without input, flashing again after a key"
  stop
fi

if [ "$mode/$part" = native/placement ]; then
  # output NAME: "x y width height scale pixel-width pixel-height" of that output as sway has it (its
  # place and size in the layout's logical pixels, its scale, its mode's pixels).
  output() {
    swaymsg -t get_outputs | python3 -c 'import json,sys
for o in json.load(sys.stdin):
    if o["name"] == sys.argv[1]:
        r, m = o["rect"], o["current_mode"]
        print(r["x"], r["y"], r["width"], r["height"], o["scale"], m["width"], m["height"])' "$1"
  }
  export -f output
  # within A B: whether twice a centre A and twice a centre B are at most a pixel apart (at 1.5 a
  # logical pixel is a pixel and a half of the output; the edges between are blended, not red).
  within() { [ $(($1 - $2)) -le 2 ] && [ $(($2 - $1)) -le 2 ]; }

  # One output at each scale: the centre of a centred 400x300 picture at the output's centre, in the
  # output's own pixels; at whole scales one picture pixel on one pixel of the output.
  for scale in 1 1.5 2; do
    swaymsg output HEADLESS-1 scale "$scale" >/dev/null
    wait_for 30 bash -c "swaymsg -t get_outputs | python3 -c 'import json,sys; sys.exit(json.load(sys.stdin)[0][\"scale\"] != $scale)'" ||
      fail "scale $scale not taken"
    read -r _ _ _ _ _ pw ph < <(output HEADLESS-1)
    home=$(make_home "scale-$scale" "#IdleMinutes 0\n" 400x300)
    start "$home" QT_QPA_PLATFORM=wayland
    box=$(python3 "$here/red-box.py" 120 -o HEADLESS-1) || fail "scale $scale: no picture seen: $(cat "$home/out.log")"
    read -r x y w h <<<"$box"
    stop
    echo "scale $scale: a 400x300 picture seen at $x,$y ${w}x$h of a ${pw}x$ph output: centre $((2 * x + w))/2,$((2 * y + h))/2, the output's $pw/2,$ph/2"
    within $((2 * x + w)) "$pw" && within $((2 * y + h)) "$ph" || fail "scale $scale: the picture's centre is not the output's"
    # One picture pixel on one pixel of the output; at 1.5 the surface can only start and end on whole
    # logical pixels, a pixel and a half each, and the pixels at its edges are blended.
    case $scale in
      1 | 2) [ "$w" -eq 400 ] && [ "$h" -eq 300 ] || fail "scale $scale: the picture is ${w}x$h, not 400x300" ;;
      *) within "$w" 400 && within "$h" 300 || fail "scale $scale: the picture is ${w}x$h, not 400x300" ;;
    esac
  done
  swaymsg output HEADLESS-1 scale 1 >/dev/null

  # Two outputs of different sizes, the focus on the other one than the program's main screen may be:
  # the picture, at natural size and filling the screen, sized and placed for the output it is on.
  swaymsg create_output >/dev/null
  wait_for 30 bash -c "swaymsg -t get_outputs | grep -q '\"HEADLESS-2\"'" || fail "no second output"
  read -r _ _ w1 h1 _ < <(output HEADLESS-1)
  # Both placed, or sway moves the first one to the right of the second (and the capture of the whole
  # layout starts where its leftmost output does).
  swaymsg output HEADLESS-1 position 0 0 >/dev/null
  swaymsg output HEADLESS-2 resolution 1920x1080 position "$w1" 0 scale 1 >/dev/null
  wait_for 30 bash -c "[ \"\$(output HEADLESS-1 | cut -d' ' -f1-4) \$(output HEADLESS-2 | cut -d' ' -f1-4)\" = '0 0 $w1 $h1 $w1 0 1920 1080' ]" ||
    fail "the outputs did not take their places: $(output HEADLESS-1), $(output HEADLESS-2)"
  for focused in HEADLESS-1 HEADLESS-2; do
    for fill in False True; do
      swaymsg focus output "$focused" >/dev/null
      home=$(make_home "two-$focused-$fill" "#IdleMinutes 0\n" 400x300)
      sed -i "s/^#FillScreen .*/#FillScreen $fill/" "$home/.config/vantrel.txt"
      start "$home" QT_QPA_PLATFORM=wayland
      # Both outputs at scale 1, captured at once in the layout's pixels.
      box=$(python3 "$here/red-box.py" 120) || fail "focus on $focused, fill $fill: no picture seen: $(cat "$home/out.log")"
      read -r x y w h <<<"$box"
      stop
      on=
      for name in HEADLESS-1 HEADLESS-2; do
        read -r ox oy ow oh _ < <(output "$name")
        if [ "$x" -ge "$ox" ] && [ "$y" -ge "$oy" ] && [ $((x + w)) -le $((ox + ow)) ] && [ $((y + h)) -le $((oy + oh)) ]; then
          on=$name
          break
        fi
      done
      echo "two outputs, focus on $focused, fill $fill: seen at $x,$y ${w}x$h, on ${on:-no one output}"
      [ -n "$on" ] || fail "focus on $focused, fill $fill: the picture is not within one output"
      within $((2 * (x - ox) + w)) "$ow" && within $((2 * (y - oy) + h)) "$oh" ||
        fail "focus on $focused, fill $fill: not centred on $on (${ow}x$oh at $ox,$oy)"
      if [ "$fill" = True ]; then
        [ "$w" -eq "$ow" ] || [ "$h" -eq "$oh" ] || fail "focus on $focused: ${w}x$h does not fill $on (${ow}x$oh)"
      else
        [ "$w" -eq 400 ] && [ "$h" -eq 300 ] || fail "focus on $focused: ${w}x$h at natural size"
      fi
    done
  done

  # Every output at once: in one capture a picture on each, centred on it.
  home=$(make_home all "#IdleMinutes 0\n#Monitors All\n" 400x300)
  start "$home" QT_QPA_PLATFORM=wayland
  read -r ox1 oy1 ow1 oh1 _ < <(output HEADLESS-1)
  read -r ox2 oy2 ow2 oh2 _ < <(output HEADLESS-2)
  boxes=$(python3 "$here/red-box.py" 120 --region "$ox1,$oy1,$ow1,$oh1" --region "$ox2,$oy2,$ow2,$oh2") ||
    fail "every output at once: not seen on both: $(cat "$home/out.log")"
  stop
  { read -r x1 y1 bw1 bh1; read -r x2 y2 bw2 bh2; } <<<"$boxes"
  echo "every output at once: seen at $x1,$y1 ${bw1}x$bh1 on HEADLESS-1 (${ow1}x$oh1 at $ox1,$oy1) and $x2,$y2 ${bw2}x$bh2 on HEADLESS-2 (${ow2}x$oh2 at $ox2,$oy2)"
  [ "$bw1" -eq 400 ] && [ "$bh1" -eq 300 ] && [ "$bw2" -eq 400 ] && [ "$bh2" -eq 300 ] ||
    fail "every output at once: not 400x300 on each"
  within $((2 * (x1 - ox1) + bw1)) "$ow1" && within $((2 * (y1 - oy1) + bh1)) "$oh1" &&
    within $((2 * (x2 - ox2) + bw2)) "$ow2" && within $((2 * (y2 - oy2) + bh2)) "$oh2" ||
    fail "every output at once: not centred on each"

  # Each output in turn, at scales of their own (a logical gap between them, as the first is half as
  # wide in logical pixels): flashes alternate between the two, each centred on its own output at one
  # picture pixel on one of its pixels. Each output is captured alone, in its own pixels, so a flash on
  # the other is missed; which flash each capture saw is told by the time of the flash logged nearest.
  swaymsg output HEADLESS-1 scale 2 >/dev/null
  wait_for 30 bash -c "output HEADLESS-1 | awk '{ exit !(\$3 == $((w1 / 2)) && \$5 == 2) }'" ||
    fail "scale 2 not taken: $(output HEADLESS-1)"
  home=$(make_home turn "#IdleMinutes 0\n#Monitors InTurn\n" 400x300)
  start "$home" QT_QPA_PLATFORM=wayland
  # flash_at MS: the number of the logged flash nearest to that time, from 1.
  flash_at() {
    awk -v at="$2" '$2 == "red.png" { n++; d = $1 - at; if (d < 0) d = -d; if (!best || d < nearest) { best = n; nearest = d } } END { print best + 0 }' "$1/flash.log"
  }
  parity=() seen=()
  for round in 1 2; do
    for name in HEADLESS-1 HEADLESS-2; do
      box=$(python3 "$here/red-box.py" 120 --time -o "$name") || fail "in turn: no picture seen on $name: $(cat "$home/out.log")"
      read -r x y w h when <<<"$box"
      read -r _ _ _ _ _ pw ph < <(output "$name")
      n=$(flash_at "$home" "$when")
      echo "in turn: flash $n seen on $name at $x,$y ${w}x$h of its ${pw}x$ph pixels"
      [ "$w" -eq 400 ] && [ "$h" -eq 300 ] || fail "in turn: ${w}x$h on $name, not 400x300"
      within $((2 * x + w)) "$pw" && within $((2 * y + h)) "$ph" || fail "in turn: not centred on $name"
      seen+=("$name:$n")
      # Odd flashes on one output, even ones on the other.
      k=${name#HEADLESS-}
      [ -n "${parity[$k]:-}" ] || parity[$k]=$((n % 2))
      [ $((n % 2)) -eq "${parity[$k]}" ] || fail "in turn: flash $n on $name, after ${seen[*]}"
      # The next capture waits for a flash after this one.
      wait_for 60 more_than flashes "$home" "" "$n" || fail "in turn: no flash after flash $n"
    done
  done
  [ "${parity[1]}" -ne "${parity[2]}" ] || fail "in turn: flashes of one parity on both outputs: ${seen[*]}"
  stop
  swaymsg output HEADLESS-1 scale 1 >/dev/null
fi
echo "wayland ($mode, $part): all passed"
