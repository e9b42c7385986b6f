#!/usr/bin/env python3
# Captures the screen with grim again and again until some of it is pure red (ff0000), and prints
# where: "x y width height" in the capture's pixels, the smallest rectangle that holds every red pixel.
#   red-box.py SECONDS [--time] [--region X,Y,W,H...] [grim options...]
#                                          (e.g. -o HEADLESS-1 for one output at its own pixels)
# With --time, a fifth number: when the capture was taken, milliseconds since the epoch (midway
# through it). With regions, a line for each region, of the red within it (its x and y from the
# capture's corner), once one capture shows red in every region.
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


def red_box(width, height, data, region):
    """The red within region (x, y, w, h) of the capture as [x, y, w, h], or None."""
    x0, y0, w, h = region
    x0, y0 = max(0, x0), max(0, y0)
    x1, y1 = min(width, region[0] + w), min(height, region[1] + h)
    stride = width * 3
    box = None
    for y in range(y0, y1):
        found = red_in(data[y * stride + x0 * 3 : y * stride + x1 * 3])
        if found is None:
            continue
        left, right = found[0] + x0, found[1] + x0
        box = [left, y, right, y] if box is None else [min(box[0], left), box[1], max(box[2], right), y]
    return None if box is None else [box[0], box[1], box[2] - box[0] + 1, box[3] - box[1] + 1]


def main():
    seconds, args = float(sys.argv[1]), sys.argv[2:]
    stamp, regions = False, []
    while args and args[0] in ("--time", "--region"):
        if args[0] == "--time":
            stamp, args = True, args[1:]
        else:
            regions.append([int(v) for v in args[1].split(",")])
            args = args[2:]
    end, captures = time.monotonic() + seconds, 0
    while time.monotonic() < end:
        before = time.time()
        width, height, data = pixels(args)
        when = (before + time.time()) / 2
        captures += 1
        boxes = [red_box(width, height, data, r) for r in regions or [[0, 0, width, height]]]
        if all(boxes):
            for box in boxes:
                print(*box, *([round(when * 1000)] if stamp else []))
            return 0
    print("no red in %d captures in %g s" % (captures, seconds), file=sys.stderr)
    return 1


sys.exit(main())
