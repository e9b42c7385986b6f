#!/usr/bin/env bash
# Kills the real program at random moments while it saves, and checks that the user's two files are
# always whole: the old version or the new one, never torn; that the temporary files such kills leave
# are gone after the next start; and that a full disk or a read-only Preferences folder is said
# clearly and leaves the old files intact.
#   kill_soak.sh path/to/vantrel [rounds]     (DISPLAY must be set, see with-desktop.sh; run as root
#                                              for the full-disk and read-only parts, which mount)
set -euo pipefail
source "$(dirname "$0")/windows.sh"
vantrel=$(readlink -f "$1")
rounds=${2:-20}
home=$(mktemp -d)
pid=
trap 'stop_then_remove "$home" "$pid"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
prefs=$home/.config
pictures=$home/Documents/QivPictures
list=$prefs/vantrellist.txt
settings=$prefs/vantrel.txt
mkdir -p "$prefs" "$pictures"

# 10,000 pictures (names are all a synchronisation looks at) and their list, in a few categories.
python3 - "$pictures" "$list" <<'PY'
import os, sys
pictures, listfile = sys.argv[1], sys.argv[2]
rows = []
for i in range(10000):
    name = "p%05d.jpg" % i
    open(os.path.join(pictures, name), "w").close()
    if i % 2500 == 0:
        rows.append("*Group %d\t2" % (i // 2500))
    rows.append("%s\t%d" % (name, i % 3 != 0))
open(listfile, "w").write("\n".join(rows) + "\n")
PY
printf '#Window1Position 70,10\n#OnscreenTime 25\n#PeriodBetweenFlashes 60000\n#Darkness 128\n#MyMode ListOrder\n#MyAutoMin True\n#FillScreen False\n' >"$settings"

run() { env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$home" "$vantrel" 2>>"$home/stderr" & pid=$!; }
stop() { kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=; }
settings_whole() {
  [ "$(wc -l <"$settings")" -eq 7 ] && ! grep -qv '^#[A-Za-z0-9]* ' "$settings"
}
# The list as it must read after a start: every row of the old one whose picture is there, then
# toggle.jpg, checked, when it is there and was not listed.
expected_list() {
  local old=$1
  if [ -e "$pictures/toggle.jpg" ]; then
    cat "$old"
    grep -q $'^toggle.jpg\t' "$old" || printf 'toggle.jpg\t1\n'
  else
    grep -v $'^toggle.jpg\t' "$old" || true
  fi
}

old=0 new=0
for ((round = 1; round <= rounds; round++)); do
  # Each round the folder changes, so the list a start saves differs from the one on disk.
  if [ -e "$pictures/toggle.jpg" ]; then rm "$pictures/toggle.jpg"; else : >"$pictures/toggle.jpg"; fi
  cp "$list" "$home/old-list"
  cp "$settings" "$home/old-settings"
  expected_list "$home/old-list" >"$home/new-list"
  run
  # A moment anywhere in start-up (the list is saved there) or in the quit sequence (both are).
  sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", r / 32767 * 1.2 }')"
  if (( RANDOM % 2 )); then
    kill -TERM "$pid" 2>/dev/null || true
    sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", r / 32767 * 0.05 }')"
  fi
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  if cmp -s "$list" "$home/old-list"; then
    old=$((old + 1))
  elif cmp -s "$list" "$home/new-list"; then
    new=$((new + 1))
  else
    fail "round $round: the list is neither the old nor the new one ($(wc -l <"$list") lines)"
  fi
  settings_whole || cmp -s "$settings" "$home/old-settings" || fail "round $round: torn settings: $(cat -A "$settings")"
done
echo "kill soak: $rounds kills, list old $old times, new $new times, never torn"

# The next start removes what the kills left, and only that; left to finish, it saves the list for
# the folder as it is now (a program that never saved would have passed every round above).
: >"$prefs/keep.txt.notour"
# An options save interrupted in an earlier run leaves its temporary too.
: >"$prefs/vantreloptions.txt.Ab3xYz"
touch -d '1 hour ago' "$prefs/vantreloptions.txt.Ab3xYz"
# A list that differs from the one this start must save, whatever the kills left: toggle.jpg there
# and not listed.
: >"$pictures/toggle.jpg"
grep -v $'^toggle.jpg\t' "$list" >"$home/untoggled" || true
cp "$home/untoggled" "$list"
expected_list "$list" >"$home/new-list"
cmp -s "$list" "$home/new-list" && fail "the test's own lists do not differ"
run
# By the clock: a start under the sanitizers on a busy machine takes its time.
end=$((SECONDS + 120))
while [ "$SECONDS" -lt "$end" ]; do
  ! ls "$prefs" | grep -Eq '^vantrel(list|options)?\.txt\.[A-Za-z0-9]{6}$' && cmp -s "$list" "$home/new-list" && break
  sleep 0.05
done
stop
cmp -s "$list" "$home/new-list" || fail "a start left to finish did not save the list for the folder as it is"
left=$(ls "$prefs" | grep -E '^vantrel(list|options)?\.txt\.[A-Za-z0-9]{6}$' || true)
[ -z "$left" ] || fail "temporary files left after a clean start: $left"
[ -e "$prefs/keep.txt.notour" ] || fail "a file that is not ours was removed"
settings_whole || fail "settings not whole after a clean run"

# A full disk and a read-only Preferences folder, on a small file system of their own.
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
  echo "kill soak: full disk and read-only folder skipped (needs root to mount)"
  exit 0
fi
cp -a "$prefs" "$home/prefs-copy"
size_kb=$(( $(du -sk "$prefs" | cut -f1) + 16 ))
e2e=$(cd "$(dirname "$0")" && pwd)
export home vantrel e2e
unshare -m bash -euo pipefail -c '
  source "$e2e/windows.sh"
  prefs=$home/.config
  mount -t tmpfs -o size=${0}k tmpfs "$prefs"
  cp -a "$home/prefs-copy/." "$prefs/"
  # Fill what is left, so that no new copy of the list fits.
  dd if=/dev/zero of="$prefs/filler" bs=4k 2>/dev/null || true
  cp "$prefs/vantrellist.txt" "$home/before-list"; cp "$prefs/vantrel.txt" "$home/before-settings"
  if [ -e "$home/Documents/QivPictures/toggle.jpg" ]; then rm "$home/Documents/QivPictures/toggle.jpg"; else : >"$home/Documents/QivPictures/toggle.jpg"; fi
  for mode in full readonly; do
    [ "$mode" = readonly ] && { rm -f "$prefs/filler"; mount -o remount,ro "$prefs"; }
    : >"$home/stderr"
    env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$home" "$vantrel" 2>"$home/stderr" & p=$!
    wait_window 30 --all --pid "$p" --name "^Vantrel" >/dev/null || { kill -9 $p 2>/dev/null || true; echo "FAIL: no control panel ($mode)" >&2; exit 1; }
    kill -TERM $p 2>/dev/null || true; wait $p || true
    cmp -s "$prefs/vantrellist.txt" "$home/before-list" || { echo "FAIL: list changed on a $mode folder" >&2; exit 1; }
    cmp -s "$prefs/vantrel.txt" "$home/before-settings" || { echo "FAIL: settings changed on a $mode folder" >&2; exit 1; }
    want="No space left on device"; [ "$mode" = readonly ] && want="Read-only file system"
    grep -q "could not save .*vantrellist.txt ($want)" "$home/stderr" || { echo "FAIL: no clear message ($mode): $(cat "$home/stderr")" >&2; exit 1; }
    grep -q "could not save .*vantrel.txt ($want)" "$home/stderr" || { echo "FAIL: no clear message for the settings ($mode): $(cat "$home/stderr")" >&2; exit 1; }
    echo "kill soak: $mode Preferences folder: told ($want), old files intact"
  done
' "$size_kb"
# The small file system went with the mount namespace.
echo "kill soak: passed"
