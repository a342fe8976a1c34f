#!/usr/bin/env bash
# Screenshots of the settings program's two pages, as make-pictures.sh asks for them: NimbraKB.exe under
# Wine on a virtual display, its keyboard enabled and a line typed into the Settings page's test box by
# the emulated keyboard; then the About page, selected through the sheet (PSM_SETCURSEL).
#
#   scripts/pictures/settings-pages.sh OUT_DIR MINGW_BUILD NATIVE_BUILD
#
# Writes OUT_DIR/settings-page.png and OUT_DIR/about-page.png (the sheet's client area). Needs root.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"

locate_programs() {
  kbemu_bin="$native_build/tools/kbemu/kbemu"
  settings="$mingw_build/settings/NimbraKB.exe"
  win_probe="$mingw_build/tests/e2e/probe/nimbra_win_probe.exe"
  e2e_need_files "" "$NIMBRA_MODEM_SHIM" "$kbemu_bin" "$settings" "$win_probe"
}
pictures_start locate_programs "$0" "$@"
# Wine draws the frames itself (no window manager); the pictures show the sheet's client area.
e2e_in_prefix 30 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
e2e_wine_bg ask 120 "$win_probe"
e2e_wait_for ask '^ready' 40 || e2e_die "the window probe did not start"
[[ "$(e2e_ask ask set HKCU 'Software\KBAppFlag' InitedFlag 01)" == "set ok" ]] || e2e_die "registry"

e2e_wine_bg settings 120 "$settings"
settings_pid=$(e2e_wait_program_pid "$E2E_BG_PID" 20) || e2e_die "NimbraKB.exe did not start"
e2e_wait_holds "$settings_pid" "$E2E_PTY_COM" yes 20 >/dev/null || e2e_die "NimbraKB.exe did not open COM1"
[[ "$(e2e_ask ask sheet-focus)" == "sheet-focus foreground test-box" ]] || e2e_die "no focus in the test box"
line="Typed on the Nimbra keyboard: 1, 2, 3!"
"$kbemu_bin" --press 110 --text "$line" "$E2E_PTY_KBD"
for _ in $(seq 1 25); do
  [[ "$(e2e_ask ask sheet-text)" == "sheet-text \"$line\"" ]] && break
  sleep 0.2
done

shoot() {  # shoot FILE: the sheet's client area
  local x y w h
  sleep 0.5
  read -r _ x y w h < <(e2e_ask ask sheet-client-rect)
  (( w > 0 && h > 0 )) || e2e_die "no sheet on the screen"
  mkdir -p "$(dirname "$1")"
  import -display "$E2E_DISPLAY" -window root -crop "${w}x${h}+${x}+${y}" +repage -strip "$1"
  printf 'pictures: %s\n' "$1"
}
shoot "$out_dir/settings-page.png"
[[ "$(e2e_ask ask sheet-page 1)" == "sheet-page 1 ok" ]] || e2e_die "the About page could not be selected"
shoot "$out_dir/about-page.png"
