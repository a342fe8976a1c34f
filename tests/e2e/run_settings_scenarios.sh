#!/usr/bin/env bash
# End-to-end scenarios of the settings program's page and the removal hook under Wine, in one fresh prefix:
#
#   box cleared   the driver reads the keyboard, the settings program takes it over, and a click clears
#                 "Enable Keyboard ": no program holds COM1 and InitedFlag is 0; OK then ends the settings
#                 program, and still no program holds COM1 (the user's choice to leave the port free)
#   second start  the settings program reads the keyboard hidden; starting it again shows it in front, and the
#                 second start ends without taking COM1
#   removal       with the driver and a settings program running and another program's window titled
#                 "Arvo Nimbra Keyboard" made after theirs, Uninstall_Init ends both programs and leaves
#                 that window and its program alone
#
#   tests/e2e/run_settings_scenarios.sh [MINGW_BUILD_DIR] [NATIVE_BUILD_DIR]   (default build/mingw build/native)
#
# Needs root (private mount namespace), Wine, Xvfb, socat. Prints one ok/FAIL line per check; the exit code
# is 0 only when every check passed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"
e2e_start_run e2e_locate_chain "$0" "$@"

e2e_start_window_probe 300
# The driver watches the flag (its key exists); the keyboard is stored enabled.
e2e_set_value HKCU 'Software\ZelqAppFlag' ZelqAppInited 00
e2e_set_value HKCU 'Software\KBAppFlag' InitedFlag 01

registry_value() {  # registry_value ROOT PATH NAME EXPECTED-ANSWER
  local got
  got=$(e2e_ask ask reg "$1" "$2" "$3")
  [[ "$got" == "reg $4" ]] || { differs "$1\\$2 $3 = $4" "${got#reg }"; return 1; }
}
# nobody_holds_com1 SECONDS PID...: none of the programs opens COM1 during that time (checked every 100 ms).
nobody_holds_com1() {
  local deadline=$(( $(e2e_now_us) + $1 * 1000000 )) pid
  shift
  while (( $(e2e_now_us) < deadline )); do
    for pid in "$@"; do
      if e2e_holds "$pid" "$E2E_PTY_COM"; then
        info "process $pid holds COM1"
        return 1
      fi
    done
    sleep 0.1
  done
}

# --- box cleared --------------------------------------------------------------------------------------------
e2e_wine_bg driver 300 "$NIMBRA_TOLVEK"
driver_bg=$E2E_BG_PID
driver_pid=$(e2e_wait_program_pid "$driver_bg" 20) || e2e_die "Tolvek.exe did not start"
e2e_wait_holds "$driver_pid" "$E2E_PTY_COM" yes 20 >/dev/null || e2e_die "the driver did not open COM1"

e2e_start_settings_for_handover "$driver_pid" 300
settings_takes_over() {
  [[ -n "$settings_pid" ]] && e2e_wait_holds "$settings_pid" "$E2E_PTY_COM" yes 15 >/dev/null
}
check "the settings program takes the keyboard over (it holds COM1)" settings_takes_over

box_cleared_lets_go() {
  local answer
  answer=$(e2e_ask ask sheet-click 1000)
  [[ "$answer" == "sheet-click 1000 posted" ]] || { differs "sheet-click 1000 posted" "$answer"; return 1; }
  e2e_wait_holds "$settings_pid" "$E2E_PTY_COM" no 5 >/dev/null || { info "the settings program still holds COM1"; return 1; }
  answer=$(e2e_ask ask sheet-check 1000)
  [[ "$answer" == "sheet-check 1000 0" ]] || { differs "sheet-check 1000 0" "$answer"; return 1; }
  registry_value HKCU 'Software\KBAppFlag' InitedFlag "binary 1 00"
}
check "a click that clears Enable Keyboard lets go of COM1 and stores InitedFlag=0" box_cleared_lets_go
check "then no program holds COM1 for 3 s" nobody_holds_com1 3 "$driver_pid" "$settings_pid"

ok_ends_settings() {
  [[ "$(e2e_ask ask sheet-ok)" == "sheet-ok posted" ]] || return 1
  e2e_wait_gone "$settings_pid" 10 || { info "NimbraKB.exe is still running"; return 1; }
}
check "OK ends the settings program (nothing reads the keyboard there)" ok_ends_settings
check "after OK no program holds COM1 for 3 s: the port stays free" nobody_holds_com1 3 "$driver_pid"
check "the driver is still running" e2e_alive "$driver_pid"

# --- removal ------------------------------------------------------------------------------------------------
e2e_wine_bg settings2 300 "$NIMBRA_SETTINGS"
settings2_pid=$(e2e_wait_program_pid "$E2E_BG_PID" 20) || e2e_die "NimbraKB.exe did not start again"
sheet_up() {
  local deadline=$(( $(e2e_now_us) + 20000000 ))
  until [[ "$(e2e_ask ask sheet)" == "sheet yes" ]]; do
    (( $(e2e_now_us) < deadline )) || return 1
    sleep 0.2
  done
}
sheet_up || e2e_die "the settings program's sheet did not come up"

# --- second start -------------------------------------------------------------------------------------------
# The running program reads the keyboard hidden (ticked, then OK); a second start brings it back to the front
# and ends, leaving the keyboard with it.
enable_and_hide() {
  [[ "$(e2e_ask ask sheet-click 1000)" == "sheet-click 1000 posted" ]] || return 1
  e2e_wait_holds "$settings2_pid" "$E2E_PTY_COM" yes 10 >/dev/null || { info "COM1 not opened"; return 1; }
  [[ "$(e2e_ask ask sheet-ok)" == "sheet-ok posted" ]] || return 1
  local deadline=$(( $(e2e_now_us) + 5000000 ))
  until [[ "$(e2e_ask ask sheet-visible)" == "sheet-visible no" ]]; do
    (( $(e2e_now_us) < deadline )) || { info "the sheet stays shown"; return 1; }
    sleep 0.1
  done
}
check "ticked, then OK: the settings program reads the keyboard hidden" enable_and_hide
second_start_brings_forward() {
  local status=0 t0 ms answer deadline
  t0=$(e2e_now_us)
  e2e_wine 30 "$NIMBRA_SETTINGS" >"$E2E_DIR/settings3.out" 2>"$E2E_DIR/settings3.err" || status=$?
  ms=$(elapsed_ms "$t0")
  info "second NimbraKB.exe: exit code $status after $ms ms (Wine's own start included)"
  (( status == 0 && ms < 5000 )) || return 1
  deadline=$(( $(e2e_now_us) + 3000000 ))
  until [[ "$(e2e_ask ask sheet-visible)" == "sheet-visible yes" ]]; do
    (( $(e2e_now_us) < deadline )) || { info "the sheet stays hidden"; return 1; }
    sleep 0.1
  done
  answer=$(e2e_ask ask foreground)
  [[ "$answer" == 'foreground "Arvo Nimbra Keyboard"' ]] || { differs 'foreground "Arvo Nimbra Keyboard"' "$answer"; return 1; }
  e2e_holds "$settings2_pid" "$E2E_PTY_COM" || { info "the running program lost COM1"; return 1; }
}
check "a second start brings the running program to the front and ends; the first keeps COM1" \
  second_start_brings_forward
# Another program's window with the settings program's title, made after it: on the desktop the install
# folder's window carries that name.
e2e_wine_bg other 300 "$NIMBRA_TEXT_TARGET" --title "Arvo Nimbra Keyboard"
e2e_wait_for other '^ready' 40 || e2e_die "the other program did not start (see $E2E_DIR/other.err)"
other_pid=$(e2e_wait_program_pid "$E2E_BG_PID" 20) || e2e_die "the other program has no pid"

drive_c="$E2E_DIR/prefix/drive_c"
mkdir -p "$drive_c/nimbra"
cp "$NIMBRA_KELLIN" "$drive_c/nimbra/Kellin.dll"
removal_ends_ours_only() {
  local ok=0 status=0
  (cd "$drive_c" && e2e_wine 60 "$NIMBRA_INSTALLER_PROBE" 'C:\nimbra\Kellin.dll' uninstall-init \
    >"$E2E_DIR/uninstall.out" 2>"$E2E_DIR/uninstall.err") || status=$?
  grep -q '^uninstall-init returned 0 ' "$E2E_DIR/uninstall.out" || { cat "$E2E_DIR/uninstall.out"; return 1; }
  info "$(grep '^uninstall-init' "$E2E_DIR/uninstall.out")"
  e2e_wait_gone "$settings2_pid" 10 || { info "NimbraKB.exe is still running"; ok=1; }
  e2e_wait_gone "$driver_pid" 10 || { info "Tolvek.exe is still running"; ok=1; }
  e2e_alive "$other_pid" || { info "the other program has ended"; ok=1; }
  [[ "$(e2e_ask ask window 'Arvo Nimbra Keyboard')" == "window yes" ]] || { info "its window is gone"; ok=1; }
  [[ "$(e2e_request other text text)" == 'text ""' ]] || { info "the other program does not answer"; ok=1; }
  return $ok
}
check "Uninstall_Init ends both programs; another program's window titled like ours survives" removal_ends_ours_only

e2e_send other quit || true
e2e_ask ask quit >/dev/null || true
info "settings scenarios took $(elapsed_ms "$started") ms"
printf '%d passed, %d failed\n' "$passed" "$failed"
(( failed == 0 ))
