#!/usr/bin/env bash
# Makes the PNG sizes of the icon from data/icons/vantrel.svg (needs rsvg-convert, librsvg2-bin).
# The PNGs are committed, so building needs no SVG renderer; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" vantrel.svg -o "hicolor/${size}x${size}/apps/vantrel.png"
done
