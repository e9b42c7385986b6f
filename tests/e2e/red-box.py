#!/usr/bin/env python3
# Captures the screen with grim again and again until some of it is pure red (ff0000), and prints
# where: "x y width height" in the capture's pixels, the smallest rectangle that holds every red pixel.
#   red-box.py SECONDS [grim options...]   (e.g. -o HEADLESS-1 for one output at its own pixels)
# Fails when no capture within SECONDS shows red. A flash lasts some 50 ms; a capture here takes a
# fraction of that, so one falls within it.
import subprocess
import sys
import time

RED = b"\xff\x00\x00"


def pixels(args):
    ppm = subprocess.run(["grim", *args, "-t", "ppm", "-"], capture_output=True, check=True).stdout
    # P6, width, height, maxval, each followed by one whitespace byte
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at : at + 1].isspace():
            at += 1
        end = at
        while not ppm[end : end + 1].isspace():
            end += 1
        fields.append(ppm[at:end])
        at = end
    return int(fields[1]), int(fields[2]), ppm[at + 1 :]


def red_in(row):
    """The first and last red pixel of a row, or None."""
    first = row.find(RED)
    while first >= 0 and first % 3:
        first = row.find(RED, first + 1)
    if first < 0:
        return None
    last = row.rfind(RED)
    while last % 3:
        last = row.rfind(RED, 0, last + 2)
    return first // 3, last // 3


def main():
    seconds, args = float(sys.argv[1]), sys.argv[2:]
    end, captures = time.monotonic() + seconds, 0
    while time.monotonic() < end:
        width, height, data = pixels(args)
        captures += 1
        stride = width * 3
        box = None
        for y in range(height):
            found = red_in(data[y * stride : (y + 1) * stride])
            if found is None:
                continue
            left, right = found
            box = [left, y, right, y] if box is None else [min(box[0], left), box[1], max(box[2], right), y]
        if box:
            print(box[0], box[1], box[2] - box[0] + 1, box[3] - box[1] + 1)
            return 0
    print("no red in %d captures in %g s" % (captures, seconds), file=sys.stderr)
    return 1


sys.exit(main())
