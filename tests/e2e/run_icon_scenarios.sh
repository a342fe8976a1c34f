#!/usr/bin/env bash
# End-to-end scenarios of the driver's notification icon under Wine, played with the mouse and keys of the
# virtual display (xdotool), as a user plays them:
#
#   icon         the driver's icon is in the notification area (Wine shows it as a window of its own,
#                "Wine System Tray")
#   Exit         the right-click menu's last item ends the driver with exit code 0; its window and its icon
#                go
#   left click   (the driver started again) starts the settings program (the install folder's NimbraKB.exe:
#                here the cross build's), which takes the keyboard
#
# What Wine cannot show: the tip's changes (no way to read another program's tip from outside; the simulator's
# tests read it), balloons, and the shell's restart.
#
#   tests/e2e/run_icon_scenarios.sh [MINGW_BUILD_DIR] [NATIVE_BUILD_DIR]   (default build/mingw build/native)
#
# Needs root (private mount namespace), Wine, Xvfb, socat, xdotool. One ok/FAIL line per check; exit code 0
# only when every check passed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"

# locate_programs MINGW_BUILD NATIVE_BUILD: the whole chain, and xdotool.
locate_programs() {
  e2e_locate_chain "$@"
  command -v xdotool >/dev/null || e2e_die "xdotool is not installed"
}
e2e_start_run locate_programs "$0" "$@"
export DISPLAY="$E2E_DISPLAY"  # for xdotool

# The handheld's "\Windows\NimbraKB.exe" is the install folder's program: here the cross build's.
settings_folder="Z:$(dirname "$NIMBRA_SETTINGS" | tr / '\\')"
e2e_in_prefix 30 wine reg add 'HKLM\Software\Nimbra\Emulation' /v ProgramFolder /t REG_SZ /d "$settings_folder" \
  /f >>"$E2E_DIR/wine.log" 2>&1 || e2e_die "reg add ProgramFolder failed"

e2e_start_window_probe 300
e2e_set_value HKCU 'Software\ZelqAppFlag' ZelqAppInited 00

holds() { e2e_wait_holds "$1" "$E2E_PTY_COM" "$2" "$3" >/dev/null; }
# start_driver: starts Tolvek.exe and waits until it reads the keyboard; driver_bg and driver_pid.
start_driver() {
  e2e_start_driver 300
  holds "$driver_pid" yes 20
}
tray=""
find_tray() {
  local _
  for _ in $(seq 1 50); do
    tray=$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -1) || true
    [[ -n "$tray" ]] && return 0
    sleep 0.2
  done
  return 1
}
# A click where the pointer has rested: Wine routes a button to the window the pointer moved into, and a
# move and a press in one breath may reach it before the move.
click_at() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool click "$3"; }

check "the driver starts and opens COM1" start_driver
check "the driver's icon is in the notification area" find_tray
[[ -n "$tray" ]] || e2e_die "no notification area: nothing more to play"
eval "$(xdotool getwindowgeometry --shell "$tray")"  # X Y WIDTH HEIGHT
icon_x=$((X + 9))
icon_y=$((Y + HEIGHT / 2))

# --- Exit -------------------------------------------------------------------------------------------------
# The menu opens at the icon (a window without a name there); its last item is Exit. Keys do not reach a
# menu on a display without a window manager, so the mouse chooses.
click_at "$icon_x" "$icon_y" 3
menu_shown() {
  local _ w
  for _ in $(seq 1 25); do
    sleep 0.2
    for w in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
      [[ "$w" == "$tray" ]] && continue
      eval "$(xdotool getwindowgeometry --shell "$w")"
      (( X >= icon_x - 5 && X <= icon_x + 5 && Y >= icon_y - 5 && Y <= icon_y + 5 && HEIGHT > 30 )) || continue
      menu_x=$X menu_y=$Y menu_height=$HEIGHT
      return 0
    done
  done
  return 1
}
menu_x="" menu_y="" menu_height=""
check "a right click on the icon opens its menu" menu_shown
if [[ -n "$menu_x" ]]; then
  click_at "$((menu_x + 20))" "$((menu_y + menu_height - 10))" 1
fi
ended=no
e2e_wait_gone "$driver_pid" 10 && ended=yes
check "Exit in the icon's menu ends the driver" test "$ended" == yes
if [[ "$ended" == yes ]]; then
  status=0
  wait "$driver_bg" 2>/dev/null || status=$?
  check "the driver's exit code is 0" test "$status" == 0
  check "the driver's window is gone" test "$(e2e_ask ask driver)" == "driver no"
  # Wine hides its notification area's window when the last icon has gone.
  tray_hidden() { sleep 0.5; [[ -z "$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null)" ]]; }
  check "the driver took its icon away" tray_hidden
fi

# --- left click -------------------------------------------------------------------------------------------
check "the driver starts again and opens COM1" start_driver
check "its icon is back" find_tray
click_at "$icon_x" "$icon_y" 1
settings_opened() {
  local _
  for _ in $(seq 1 75); do
    [[ "$(e2e_ask ask sheet)" == "sheet yes" ]] && return 0
    sleep 0.2
  done
  return 1
}
check "a left click on the icon starts the settings program" settings_opened
check "the driver hands it the keyboard" holds "$driver_pid" no 5

e2e_ask ask quit >/dev/null || true
e2e_report "icon scenarios"
