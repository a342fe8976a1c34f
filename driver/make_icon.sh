#!/usr/bin/env bash
# Draws the driver's icon (a small keyboard, 16x16 and 32x32) into Tolvek.ico with ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
draw_keys=""
for row in 0 1 2; do
  for col in 0 1 2 3 4 5; do
    x=$((5 + col * 4)); y=$((11 + row * 4))
    draw_keys+=" rectangle $x,$y $((x + 2)),$((y + 2))"
  done
done
convert -size 32x32 xc:none -fill '#2b4c7e' -draw "roundrectangle 1,8 30,25 3,3" \
  -fill white -draw "$draw_keys" -fill white -draw "rectangle 9,23 22,23" "$tmp/32.png"
convert "$tmp/32.png" -resize 16x16 "$tmp/16.png"
convert "$tmp/16.png" "$tmp/32.png" Tolvek.ico
