#!/usr/bin/env bash
# Makes the pictures of the README again, from the current binaries: the settings program's Settings and
# About pages, the installer's pages, the driver's notification icon with its tip and menu, and the demo's
# window with the sentence the driver typed. Run it after a change that shows.
#
#   scripts/pictures/make-pictures.sh [OUT_DIR]     (default docs/pictures)
#
# Uses build/mingw and build/native (NIMBRA_MINGW_BUILD, NIMBRA_NATIVE_BUILD override them); builds nothing.
# Needs root, Wine, Xvfb, socat and ImageMagick; about a minute (two fresh Wine prefixes).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
out_dir="$(realpath -m "${1:-$repo/docs/pictures}")"
mingw_build="${NIMBRA_MINGW_BUILD:-$repo/build/mingw}"
native_build="${NIMBRA_NATIVE_BUILD:-$repo/build/native}"

"$here/layout-pictures.sh" "$out_dir" "$native_build"
"$here/settings-pages.sh" "$out_dir" "$mingw_build" "$native_build"
"$here/installer-pages.sh" "$out_dir" "$mingw_build" "$native_build"
"$here/notify-icon.sh" "$out_dir" "$mingw_build" "$native_build"
"$repo/scripts/demo/demo.sh" --out "$out_dir/demo.png" --mingw "$mingw_build" --native "$native_build" \
  "The Nimbra keyboard types into any window: 4800 baud, 8N1, COM1."
ls -l "$out_dir"/*.png
