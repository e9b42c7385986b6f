#!/usr/bin/env python3
# sway's tree (swaymsg -t get_tree, on standard input) as one line a window:
# name x y width height focused fullscreen_mode shell
import json
import sys


def walk(node):
    if node.get("type") in ("con", "floating_con") and node.get("name"):
        r = node["rect"]
        print(node["name"], r["x"], r["y"], r["width"], r["height"], node.get("focused"),
              node.get("fullscreen_mode"), node.get("shell"))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)


walk(json.load(sys.stdin))
