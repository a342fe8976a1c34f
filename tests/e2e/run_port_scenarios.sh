#!/usr/bin/env bash
# End-to-end scenarios of a port that is not there, under Wine, in one fresh prefix:
#
#   absent at start   COM1's device does not exist when the driver starts (a serial adapter not yet plugged
#                     in at log-on): the driver runs on, holds nothing and shows no message box; once the
#                     device is there it holds COM1 within 2 s and types
#   lost under the    the settings program reads the keyboard and COM1's device goes away: it lets go of it,
#   settings program  shows nothing, "Enable Keyboard " stays ticked, and OK hides it instead of ending it;
#                     the device back, it holds COM1 again within 2 s (the driver leaves it alone) and the
#                     keyboard types into the window in front
#   absent under the  COM1's device is away when the settings program starts: its page says so in a box and,
#   settings page     once the box is answered, shows the keyboard off and hands it back: with the device
#                     back, the driver holds COM1 within 2 s and types, while the settings program still runs
#
#   tests/e2e/run_port_scenarios.sh [MINGW_BUILD_DIR] [NATIVE_BUILD_DIR]   (default build/mingw build/native)
#
# A device "goes away" as a serial adapter pulled out does: the pseudo-terminal pair behind COM1 is closed
# (its socat ends), and "comes back" as the pair made again. COM1 is mapped to the pair's link, not to the
# pseudo-terminal itself, so that it finds the pair whatever number the kernel gives it. Without the device
# Wine takes COM1 for /dev/ttyS0 (masked here with /dev/null): a port that opens and refuses its set-up,
# which is what the programs meet under Wine while an adapter is away.
#
# Needs root (private mount namespace), Wine, Xvfb, socat. One ok/FAIL line per check; the exit code is 0
# only when every check passed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"
e2e_start_run e2e_locate_chain "$0" "$@"
e2e_map_port "$E2E_DIR/com" COM1

e2e_start_window_probe 300
# The driver watches the flag (its key exists); the keyboard is stored enabled.
e2e_set_value HKCU 'Software\ZelqAppFlag' ZelqAppInited 00
e2e_set_value HKCU 'Software\KBAppFlag' InitedFlag 01
e2e_start_target 300

com_device=$E2E_PTY_COM
return_device() {
  e2e_return_device
  returned_at=$(e2e_now_us)
  com_device=$E2E_PTY_COM
}
holds_within() {  # holds_within PID MS WHAT: the program holds COM1 at most MS after the device's return
  local at ms
  at=$(e2e_wait_holds "$1" "$com_device" yes 10) || { info "$3 did not open COM1"; return 1; }
  ms=$(( (at - returned_at) / 1000 ))
  (( ms >= 0 )) || ms=0
  info "$3 held COM1 $ms ms after the device's return"
  (( ms <= $2 ))
}
no_box_for() {  # no_box_for SECONDS: no message box comes up meanwhile
  local deadline=$(( $(e2e_now_us) + $1 * 1000000 ))
  while (( $(e2e_now_us) < deadline )); do
    [[ "$(e2e_ask ask window Error)" == "window no" ]] ||
      { info "a message box is up: $(e2e_ask ask window-text Error)"; return 1; }
    sleep 0.2
  done
}

# --- absent at start ----------------------------------------------------------------------------------------
e2e_pull_device
e2e_start_driver 300
waits_quietly() {
  no_box_for 4 && e2e_alive "$driver_pid" && [[ "$(e2e_ask ask driver)" == "driver yes" ]]
}
check "the driver started without COM1's device runs on and shows no message box" waits_quietly
return_device
check "the device plugged in: the driver holds COM1 within 2 s" holds_within "$driver_pid" 2000 "the driver"
check "... and the keyboard types through the driver" e2e_types_into_target "plugged in"

# --- lost under the settings program ------------------------------------------------------------------------
e2e_start_settings_for_handover "$driver_pid" 300
settings_takes_over() {
  [[ -n "$settings_pid" ]] && e2e_wait_holds "$settings_pid" "$com_device" yes 15 >/dev/null
}
check "the settings program takes the keyboard over (it holds COM1)" settings_takes_over
e2e_pull_device
lets_go_quietly() {
  local answer
  e2e_wait_holds "$settings_pid" "$com_device" no 5 >/dev/null || { info "it still holds COM1"; return 1; }
  no_box_for 3 || return 1
  answer=$(e2e_ask ask sheet-check 1000)
  [[ "$answer" == "sheet-check 1000 1" ]] || { differs "sheet-check 1000 1" "$answer"; return 1; }
}
check "COM1's device gone under the settings program: it lets go, shows nothing, the box stays ticked" \
  lets_go_quietly
ok_hides() {
  local deadline answer
  [[ "$(e2e_ask ask sheet-ok)" == "sheet-ok posted" ]] || return 1
  deadline=$(( $(e2e_now_us) + 5000000 ))
  until [[ "$(e2e_ask ask sheet-visible)" == "sheet-visible no" ]]; do
    (( $(e2e_now_us) < deadline )) || { info "the sheet stays shown"; return 1; }
    sleep 0.1
  done
  # Wine without a window manager takes a few seconds to hide a window, holding up the program's windows
  # meanwhile; the box's answer comes once they run again.
  answer=$(e2e_ask ask sheet-check 1000)
  [[ "$answer" == "sheet-check 1000 1" ]] || { differs "sheet-check 1000 1" "$answer"; return 1; }
  e2e_alive "$settings_pid" || { info "NimbraKB.exe ended"; return 1; }
}
check "OK while the device is gone hides the settings program, which keeps running" ok_hides
return_device
check "the device back: the settings program holds COM1 within 2 s" holds_within "$settings_pid" 2000 \
  "the settings program"
check "... the driver leaves it alone" eval '! e2e_holds "$driver_pid" "$com_device"'
check "... and the keyboard types into the window in front" e2e_types_into_target "back again"

# --- absent under the settings page -------------------------------------------------------------------------
ends_by_destroy() {
  [[ "$(e2e_ask ask to-sheet post 2 0)" == "to-sheet posted" ]] || return 1
  e2e_wait_gone "$settings_pid" 10 || { info "NimbraKB.exe still runs"; return 1; }
  e2e_wait_holds "$driver_pid" "$com_device" yes 5 >/dev/null || { info "the driver did not take COM1"; return 1; }
}
check "the settings program ended by its destroy message: the driver holds COM1 again" ends_by_destroy
e2e_pull_device
e2e_start_settings_for_handover "$driver_pid" 300 settings2
tells_and_shows_off() {
  local deadline=$(( $(e2e_now_us) + 20000000 )) text answer
  until [[ "$(e2e_ask ask window Error)" == "window yes" ]]; do
    (( $(e2e_now_us) < deadline )) || { info "no message box"; return 1; }
    sleep 0.2
  done
  text=$(e2e_ask ask window-text Error)
  info "the page told: $text"
  [[ "$text" == *'"Unable to '* ]] || return 1
  [[ "$(e2e_ask ask window-ok Error)" == "window-ok posted" ]] || return 1
  deadline=$(( $(e2e_now_us) + 5000000 ))
  until answer=$(e2e_ask ask sheet-check 1000) && [[ "$answer" == "sheet-check 1000 0" ]]; do
    (( $(e2e_now_us) < deadline )) || { differs "sheet-check 1000 0" "$answer"; return 1; }
    sleep 0.1
  done
}
check "the page started without COM1's device tells it in a box and then shows the keyboard off" \
  tells_and_shows_off
return_device
check "the device back: the driver holds COM1 within 2 s" holds_within "$driver_pid" 2000 "the driver"
check "... and the keyboard types through the driver, the settings program still running" \
  eval 'e2e_types_into_target "handed back" && e2e_alive "$settings_pid" && ! e2e_holds "$settings_pid" "$com_device"'

e2e_report "the port scenarios"
