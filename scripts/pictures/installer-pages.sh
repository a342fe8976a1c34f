#!/usr/bin/env bash
# Screenshots of the installer's pages, as make-pictures.sh asks for them: NimbraSetup.exe under Wine on a
# virtual display, walked through with the Enter key: the serial port, the folder, and the finished
# installation.
#
#   scripts/pictures/installer-pages.sh OUT_DIR MINGW_BUILD NATIVE_BUILD
#
# Writes OUT_DIR/installer-port.png, installer-folder.png and installer-done.png. Needs root.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"

locate_programs() {
  setup="$mingw_build/installer/NimbraSetup.exe"
  e2e_need_files "the installer needs nsis" "$NIMBRA_MODEM_SHIM" "$setup"
}
pictures_start locate_programs "$0" "$@"
# Wine draws the frames itself (no window manager); the pictures show the installer's whole window.
e2e_in_prefix 30 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
cp "$setup" "$E2E_DIR/prefix/drive_c/NimbraSetup.exe"
e2e_wine_bg setup 120 'C:\NimbraSetup.exe'

window=""
for _ in $(seq 1 100); do
  window=$(DISPLAY=$E2E_DISPLAY xdotool search --name 'Arvo Nimbra Keyboard Setup' 2>/dev/null | head -n1) || true
  [[ -n "$window" ]] && break
  sleep 0.2
done
[[ -n "$window" ]] || e2e_die "the installer's window did not appear"

shoot() {  # shoot FILE: the installer's window
  local x y w h
  sleep 1
  eval "$(DISPLAY=$E2E_DISPLAY xdotool getwindowgeometry --shell "$window")"
  x=$X y=$Y w=$WIDTH h=$HEIGHT
  (( w > 0 && h > 0 )) || e2e_die "no installer window on the screen"
  mkdir -p "$(dirname "$1")"
  import -display "$E2E_DISPLAY" -window root -crop "${w}x${h}+${x}+${y}" +repage -strip "$1"
  printf 'pictures: %s\n' "$1"
}
next() {  # Enter on the installer's default button (Next, Install)
  DISPLAY=$E2E_DISPLAY xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  DISPLAY=$E2E_DISPLAY xdotool key --window "$window" Return
}
shoot "$out_dir/installer-port.png"
next
shoot "$out_dir/installer-folder.png"
next
sleep 3
shoot "$out_dir/installer-done.png"
next
