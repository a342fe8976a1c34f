#!/usr/bin/env bash
# End-to-end walk of a fresh device under Wine, as a new user meets it: nothing stored in the registry, no
# handover key. The driver starts and types; the settings program starts, takes the keyboard over, shows it
# enabled and types into its test box; OK hides it and the keyboard still types; the removal hook ends both
# programs.
#
#   tests/e2e/run_fresh_device.sh [MINGW_BUILD_DIR] [NATIVE_BUILD_DIR]     (default build/mingw build/native)
#
# Runs at normal priority and types with the keyboard emulator's human timing: a keyboard that keeps up only
# at a raised priority, or only with slow keys, is not one to trust. Needs root (private mount namespace),
# Wine, Xvfb, socat. Prints one ok/FAIL line per check; the exit code is 0 only when every check passed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"

e2e_start_run e2e_locate_chain "$0" "$@"
info "setup (Xvfb, prefix, pty pair, COM1) took $(elapsed_ms "$started") ms"

e2e_start_window_probe 300

registry_value() {  # registry_value ROOT PATH NAME EXPECTED-ANSWER
  local got
  got=$(e2e_ask ask reg "$1" "$2" "$3")
  [[ "$got" == "reg $4" ]] || { differs "$1\\$2 $3 = $4" "${got#reg }"; return 1; }
}
fresh_registry() {
  [[ "$(e2e_ask ask key HKCU 'Software\ZelqAppFlag')" == "key no" ]] &&
    [[ "$(e2e_ask ask key HKCU 'Software\KBAppFlag')" == "key no" ]]
}
check "a fresh device: no handover key, no stored settings" fresh_registry

sheet_text() { local t; t=$(e2e_ask ask sheet-text) && printf '%s' "${t#sheet-text }"; }

# --- the driver's first start ---------------------------------------------------------------------------------
e2e_start_target 300

e2e_start_driver 300
driver_opens() { e2e_wait_holds "$driver_pid" "$E2E_PTY_COM" yes 20 >/dev/null; }
check "the driver starts and opens COM1" driver_opens
check "the driver creates the handover key with the flag lowered" \
  registry_value HKCU 'Software\ZelqAppFlag' ZelqAppInited "binary 1 00"

sleep 0.5
if [[ "$(e2e_request target state foreground)" != "foreground yes focus yes" ]]; then
  info "target not in the foreground after the driver's start; bringing it back: $(e2e_request target front front)"
fi
driver_types() {
  "$NIMBRA_KBEMU" --text "First run." "$E2E_PTY_KBD"
  e2e_wait_text '"First run."' e2e_target_text
}
check "the driver types into the foreground window" driver_types

# --- the settings program's first start -----------------------------------------------------------------------
e2e_start_settings_for_handover "$driver_pid" 300
check "the driver watches the key it created and lets go of COM1 when the flag is raised" e2e_released_in_time
settings_opens() {
  [[ -n "$settings_pid" ]] || { info "NimbraKB.exe did not start"; return 1; }
  e2e_wait_holds "$settings_pid" "$E2E_PTY_COM" yes 15 >/dev/null || { info "COM1 not opened"; return 1; }
  [[ "$(e2e_ask ask window Error)" == "window no" ]] || { info "an Error message box is up"; return 1; }
}
check "the settings program opens COM1 without an error" settings_opens
check "the Settings page shows the keyboard enabled" test "$(e2e_ask ask sheet-check 1000)" == "sheet-check 1000 1"
page_types() {
  local focus
  focus=$(e2e_ask ask sheet-focus)
  [[ "$focus" == "sheet-focus foreground test-box" ]] || { differs "sheet-focus foreground test-box" "$focus"; return 1; }
  "$NIMBRA_KBEMU" --text "Page 2, ok." "$E2E_PTY_KBD"
  e2e_wait_text '"Page 2, ok."' sheet_text
}
check "the keyboard types into the Settings page's test box" page_types

# Only the user's click stores the keyboard setting: the page's own start stores nothing.
check "the page stored no setting (no click yet), the flag raised" eval \
  'registry_value HKCU "Software\KBAppFlag" InitedFlag "missing" &&
   registry_value HKCU "Software\KBAppFlag" RegSoundFlag "missing" &&
   registry_value HKCU "Software\ZelqAppFlag" ZelqAppInited "binary 1 01"'

# --- OK hides the program, which goes on serving the keyboard --------------------------------------------------
ok_hides() {
  [[ "$(e2e_ask ask sheet-ok)" == "sheet-ok posted" ]] || return 1
  local deadline=$(( $(e2e_now_us) + 5000000 )) visible
  while :; do
    visible=$(e2e_ask ask sheet-visible)
    [[ "$visible" == "sheet-visible no" ]] && break
    (( $(e2e_now_us) < deadline )) || { differs "sheet-visible no" "$visible"; return 1; }
    sleep 0.1
  done
  e2e_alive "$settings_pid" && e2e_holds "$settings_pid" "$E2E_PTY_COM"
}
check "OK hides the settings program, which keeps COM1" ok_hides
still_types() {
  e2e_request target clear cleared >/dev/null
  e2e_request target front front >/dev/null
  "$NIMBRA_KBEMU" --text "Still typing." "$E2E_PTY_KBD"
  e2e_wait_text '"Still typing."' e2e_target_text
}
check "the keyboard still types, into the foreground window" still_types

# --- removal ----------------------------------------------------------------------------------------------------
drive_c="$E2E_DIR/prefix/drive_c"
mkdir -p "$drive_c/nimbra" "$drive_c/windows/Startmenü"
cp "$NIMBRA_KELLIN" "$drive_c/nimbra/Kellin.dll"
removal_ends_both() {
  local ok=0 status t0
  e2e_alive "$driver_pid" && e2e_alive "$settings_pid" || { info "not both programs are running"; return 1; }
  t0=$(e2e_now_us)
  (cd "$drive_c" && e2e_wine 60 "$NIMBRA_INSTALLER_PROBE" 'C:\nimbra\Kellin.dll' uninstall-init \
    >"$E2E_DIR/uninstall.out" 2>"$E2E_DIR/uninstall.err") || { cat "$E2E_DIR/uninstall.out"; return 1; }
  grep -q '^uninstall-init returned 0 ' "$E2E_DIR/uninstall.out" || { cat "$E2E_DIR/uninstall.out"; return 1; }
  info "Uninstall_Init returned after $(elapsed_ms "$t0") ms (Wine's start of the installer included)"
  e2e_wait_gone "$settings_pid" 10 || { info "NimbraKB.exe is still running"; ok=1; }
  e2e_wait_gone "$driver_pid" 10 || { info "Tolvek.exe is still running"; ok=1; }
  status=0; wait "$driver_bg" 2>/dev/null || status=$?
  (( status == 0 )) || { info "Tolvek.exe exit code $status"; ok=1; }
  status=0; wait "$settings_bg" 2>/dev/null || status=$?
  (( status == 0 )) || { info "NimbraKB.exe exit code $status"; ok=1; }
  return $ok
}
check "the removal hook ends the settings program and the driver" removal_ends_both

e2e_send target quit || true
e2e_ask ask quit >/dev/null || true
e2e_report "fresh-device walk"
