#!/usr/bin/env bash
# The real program flashing words when the words file holds a pasted paragraph of 10,000 characters:
# the flashes come on their grid, the file is left as it is, and SIGTERM ends the program at once.
#   long_phrase.sh path/to/vantrel      (DISPLAY must be set, see with-desktop.sh)
set -euo pipefail
source "$(dirname "$0")/windows.sh"
vantrel=$1
home=$(mktemp -d)
trap 'stop_then_remove "$home" "${pid:-}"' EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -s "$home/flash.log" ] && { echo "--- the flash log:" >&2; cat "$home/flash.log" >&2; }
  [ -s "$home/stderr" ] && { echo "--- the program's stderr:" >&2; cat "$home/stderr" >&2; }
  exit 1
}

period=5000
flashes=4
mkdir -p "$home/.config" "$home/Documents/QivPictures"
printf '#Window1Position 20,70\n#OnscreenTime 25\n#PeriodBetweenFlashes %d\n#Darkness 255\n#MyMode list\n' $period \
  >"$home/.config/vantrel.txt"
printf '#FlashContent Words\n#IdleMinutes 0\n' >"$home/.config/vantreloptions.txt"
# Words of every length, as a paragraph pasted from a document has them.
paragraph=$(python3 -c '
import random
r = random.Random(7)
words = []
while sum(len(w) + 1 for w in words) < 10000:
    words.append("".join(r.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(r.randint(1, 12))))
print(" ".join(words)[:10000].rstrip())')
printf '%s\t1\n' "$paragraph" >"$home/.config/vantrelwords.txt"
cp "$home/.config/vantrelwords.txt" "$home/words-before"

env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$home" VANTREL_FLASH_LOG="$home/flash.log" \
  "$vantrel" 2>"$home/stderr" &
pid=$!
wait_window 30 --onlyvisible --name '^Vantrel$' >/dev/null || fail "no control panel"

# The phrase flashes as they come: the ms each reached the screen.
onsets() { grep -a $'\tphrase ' "$home/flash.log" 2>/dev/null | cut -f1 || true; }
# Generous: a machine this busy would show the flashes late, and the test says so below.
guard=$((SECONDS + 30 + flashes * period / 1000 * 3))
while [ "$(onsets | wc -l)" -lt $flashes ] && [ $SECONDS -lt $guard ]; do
  kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
  sleep 0.2
done
mapfile -t seen < <(onsets)
# What goes wrong is gathered, so that a run tells of the flashes and of the quit both.
problems=()
[ ${#seen[@]} -ge $flashes ] || problems+=("${#seen[@]} phrase flashes of $flashes by the guard's end")

# On the grid: each within a fifth of the period of where the first puts it (the period timer keeps
# to its grid; a flash whose phrase was not ready comes late, off it).
on_grid=0
for ((k = 0; k < ${#seen[@]} && k < flashes; k++)); do
  off=$((seen[k] - seen[0] - k * period))
  if [ ${off#-} -le $((period / 5)) ]; then on_grid=$((on_grid + 1)); fi
done
[ $on_grid -eq $flashes ] || problems+=("$on_grid of $flashes flashes on the ${period} ms grid: ${seen[*]:0:$flashes}")

echo "the program's peak memory: $(sed -n 's/^VmHWM:[[:space:]]*//p' "/proc/$pid/status")"
ms() { echo $(($(date +%s%N) / 1000000)); }
kill -TERM "$pid"
asked=$(ms)
# Gone, or ended and only waiting to be reaped.
while state=$(sed -n 's/.*) \(.\).*/\1/p' "/proc/$pid/stat" 2>/dev/null) && [ -n "$state" ] && [ "$state" != Z ]; do
  [ $(($(ms) - asked)) -le 2000 ] || { problems+=("still running 2 s after SIGTERM"); break; }
  sleep 0.05
done
echo "ended $(($(ms) - asked)) ms after SIGTERM"
[ ${#problems[@]} -eq 0 ] || fail "$(printf '%s; ' "${problems[@]}")"
wait "$pid" && rc=0 || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc"
# Cut for the flashes, never written back behind the user's back.
cmp -s "$home/words-before" "$home/.config/vantrelwords.txt" || fail "the words file was rewritten"
echo "e2e: a 10,000-character phrase, $flashes flashes on the grid, ended on SIGTERM, words file as it was"
