#!/usr/bin/env bash
# Draws the keyboard's layout from the scan-code table: layout.svg (every layer in its colour) and
# layout-<layer>.svg for plain, shift, fn, fnlock and ctrl, each with a PNG beside it.
#
#   scripts/pictures/layout-pictures.sh [OUT_DIR [NATIVE_BUILD]]   (default docs/pictures, build/native)
#
# The SVGs come from build/native's kblayout, which reads the table compiled into it; build it first
# (cmake --build --preset native --target kblayout). Needs rsvg-convert (Debian's librsvg2-bin). Seconds.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
out_dir="$(realpath -m "${1:-$repo/docs/pictures}")"
native_build="${2:-${NIMBRA_NATIVE_BUILD:-$repo/build/native}}"
tool="$native_build/tools/layout/kblayout"

[ -x "$tool" ] || { echo "layout-pictures: $tool is missing; build the native preset first" >&2; exit 1; }
command -v rsvg-convert >/dev/null || { echo "layout-pictures: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2; exit 1; }

mkdir -p "$out_dir"
"$tool" "$out_dir"
for svg in "$out_dir"/layout.svg "$out_dir"/layout-*.svg; do
  rsvg-convert --background-color=white -o "${svg%.svg}.png" "$svg"
done
