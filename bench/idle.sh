#!/usr/bin/env bash
# What the program costs while it waits: the real program with a 1,000-picture list and a 60 s period,
# on a desktop of its own. Prints the CPU time it used over the span measured (after start-up has
# settled) as a share of one core, the flashes it showed meanwhile, and its resident memory at the
# end and at its peak. Nobody types on this desktop, so the idle rule is off: it keeps flashing.
#   tests/e2e/with-desktop.sh -- bench/idle.sh build/vantrel [seconds, default 600]
set -euo pipefail
program=$(realpath "$1")
seconds=${2:-600}
home=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
mkdir -p "$home/.config" "$home/Documents/QivPictures"
printf '#Window1Position 70,10\n#OnscreenTime 50\n#PeriodBetweenFlashes 60000\n#Darkness 255\n#MyMode ListOrder\n#MyAutoMin False\n#FillScreen False\n' \
  >"$home/.config/vantrel.txt"
printf '#IdleMinutes 0\n' >"$home/.config/vantreloptions.txt"

# One real 400 x 300 PNG, under a thousand names.
python3 - "$home/Documents/QivPictures/p0000.png" <<'EOF'
import struct, sys, zlib
w, h = 400, 300
def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
rows = b"".join(b"\x00" + bytes([200, 60, 40]) * w for _ in range(h))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
EOF
list=$home/.config/vantrellist.txt
printf 'p0000.png\t1\n' >"$list"
for i in $(seq 1 999); do
  name=$(printf 'p%04d.png' "$i")
  cp "$home/Documents/QivPictures/p0000.png" "$home/Documents/QivPictures/$name"
  printf '%s\t1\n' "$name" >>"$list"
done

log=$home/flashes.log
HOME=$home XDG_RUNTIME_DIR=$home VANTREL_FLASH_LOG=$log "$program" >/dev/null 2>&1 &
pid=$!
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
shown() { if [ -f "$log" ]; then wc -l <"$log"; else echo 0; fi; }
sleep 30 # start-up: reading the list and the folder
start=$(cpu)
before=$(shown)
t0=$(date +%s.%N)
sleep "$seconds"
end=$(cpu)
t1=$(date +%s.%N)
flashes=$(( $(shown) - before ))
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
peak=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
awk -v s="$start" -v e="$end" -v t0="$t0" -v t1="$t1" -v hz="$ticks" -v rss="$rss" -v peak="$peak" -v flashes="$flashes" 'BEGIN {
  used = (e - s) / hz; span = t1 - t0
  printf "1,000 pictures, period 60 s: %.2f s of CPU in %.0f s = %.3f %% of one core, %d flashes shown\n", used, span, 100 * used / span, flashes
  printf "resident memory: %.1f MB now, %.1f MB at most\n", rss / 1024, peak / 1024
}'
