#!/usr/bin/env bash
# Screenshots of the driver's icon in the notification area, as make-pictures.sh asks for them: Tolvek.exe
# under Wine on a virtual display, reading the keyboard on COM3 (the port chosen at install, mapped to the
# emulated keyboard's pseudo-terminal); the mouse rests on the icon for its tip, then the right button opens
# its menu. Wine shows the notification area as a small window of its own ("Wine System Tray").
#
#   scripts/pictures/notify-icon.sh OUT_DIR MINGW_BUILD NATIVE_BUILD
#
# Writes OUT_DIR/notify-icon-tip.png and OUT_DIR/notify-icon-menu.png. Needs root and xdotool.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"

locate_programs() {
  driver="$mingw_build/driver/Tolvek.exe"
  e2e_need_files "" "$NIMBRA_MODEM_SHIM" "$driver"
  command -v xdotool >/dev/null || e2e_die "xdotool is not installed"
}
pictures_start locate_programs "$0" "$@"
export DISPLAY="$E2E_DISPLAY"  # for xdotool
# The desktop's keyboard port is COM3 here, as a USB adapter often is: the tip names it.
e2e_in_prefix 30 wine reg add 'HKLM\Software\Nimbra\Emulation' /v SerialPort /t REG_SZ /d COM3 /f \
  >>"$E2E_DIR/wine.log" 2>&1 || e2e_die "reg add SerialPort failed"
e2e_map_port "$E2E_PTY_COM" COM3

e2e_wine_bg driver 120 "$driver"
driver_pid=$(e2e_wait_program_pid "$E2E_BG_PID" 20) || e2e_die "Tolvek.exe did not start"
e2e_wait_holds "$driver_pid" "$E2E_PTY_COM" yes 20 >/dev/null || e2e_die "Tolvek.exe did not open COM3"

tray=""
for _ in $(seq 1 50); do
  tray=$(xdotool search --name '^Wine System Tray$' 2>/dev/null | head -1) && [[ -n "$tray" ]] && break
  sleep 0.2
done
[[ -n "$tray" ]] || e2e_die "no notification area on the display"
eval "$(xdotool getwindowgeometry --shell "$tray")"  # X Y WIDTH HEIGHT
icon_x=$((X + 9))
icon_y=$((Y + HEIGHT / 2))
mkdir -p "$out_dir"

# The tip shows after the mouse rests on the icon; the picture holds the tray and the tip below it.
xdotool mousemove "$icon_x" "$icon_y"
sleep 0.3
xdotool mousemove "$((icon_x + 1))" "$icon_y"
sleep 2
import -display "$E2E_DISPLAY" -window root -crop "330x60+0+$((Y - 4))" +repage -strip "$out_dir/notify-icon-tip.png"
printf 'pictures: %s\n' "$out_dir/notify-icon-tip.png"

xdotool mousemove "$((icon_x + 40))" "$((icon_y + 200))"
sleep 1
xdotool mousemove "$icon_x" "$icon_y" click 3
sleep 1.5
import -display "$E2E_DISPLAY" -window root -crop "330x130+0+$((Y - 4))" +repage -strip "$out_dir/notify-icon-menu.png"
printf 'pictures: %s\n' "$out_dir/notify-icon-menu.png"
xdotool key Escape || true
