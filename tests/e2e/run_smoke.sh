#!/usr/bin/env bash
# End-to-end smoke test of the Wine harness: keyboard emulator -> pseudo-terminal -> COM1 under Wine
# -> probe, every byte value intact; the RTS pulse seen in the modem shim's log; injected keys and
# Unicode input reaching an edit control under Xvfb. Prints the measured latency.
#
#   tests/e2e/run_smoke.sh [MINGW_BUILD_DIR] [NATIVE_BUILD_DIR]     (default build/mingw build/native)
#
# Finds modem_shim.so and kbemu in the native build, the probes in the cross build; when the cross build
# has no probes, builds them on their own into build/e2e-probe (or NIMBRA_E2E_PROBE_BUILD). Override any with
# NIMBRA_MODEM_SHIM, NIMBRA_KBEMU, NIMBRA_COM_PROBE, NIMBRA_EDIT_PROBE.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"

# locate_programs MINGW_BUILD NATIVE_BUILD: the line probe and the edit probe.
locate_programs() {
  local probes="$1/tests/e2e/probe"
  e2e_locate_native "$2"
  [[ -n "${NIMBRA_COM_PROBE:-}" ]] || probes="$(e2e_probe_dir "$1" nimbra_com_probe.exe)"
  export NIMBRA_COM_PROBE="${NIMBRA_COM_PROBE:-$probes/nimbra_com_probe.exe}"
  export NIMBRA_EDIT_PROBE="${NIMBRA_EDIT_PROBE:-$probes/nimbra_edit_probe.exe}"
  e2e_need_files "" "$NIMBRA_MODEM_SHIM" "$NIMBRA_KBEMU" "$NIMBRA_COM_PROBE" "$NIMBRA_EDIT_PROBE"
}
e2e_start_run locate_programs "$0" "$@"
printf 'setup (Xvfb, prefix, pty pair, COM1) took %d ms\n' $(( ($(e2e_now_us) - started) / 1000 ))

# --- 1. The RTS pulse ----------------------------------------------------------------------------------
e2e_wine_bg probe 40 "$NIMBRA_COM_PROBE" --seconds 35
e2e_wait_for probe '^(ready|error)' 20 || true
check "probe opened COM1 and reports CTS, DSR and CD on" grep -q '^ready COM1: modem=b0$' "$E2E_DIR/probe.out"

rts_pulse_seen() {
  e2e_send probe rts
  e2e_wait_for probe '^rts-pulse' 5 || return 1
  grep -q '^rts-pulse ok$' "$E2E_DIR/probe.out" || return 1
  # The shim's log: RTS goes off, then on again, and nothing else touched the line.
  [[ "$(awk '$5 == "RTS" { printf "%s ", $6 }' "$E2E_MODEM_LOG")" == "1->0 0->1 " ]]
}
check "RTS pulse: off then on, in the modem shim's log" rts_pulse_seen

# COM1 is exclusive, as on Windows: a second open fails with ERROR_ACCESS_DENIED (5) while it is held.
e2e_wine 20 "$NIMBRA_COM_PROBE" --seconds 10 >"$E2E_DIR/second.out" 2>&1 || true
check "a second open of COM1 is refused while the first holds it" grep -qx 'error open 5' "$E2E_DIR/second.out"

# --- 2. Every byte value crosses the chain unchanged, in order --------------------------------------
every_byte=$(for ((b = 0; b < 256; b++)); do printf '%02x ' $b; done)
"$NIMBRA_KBEMU" --log --gap 0 --press 0 --jitter 0 --bytes "$every_byte" "$E2E_PTY_KBD" >"$E2E_DIR/sent-burst.log"
# Human timing for the latency figures; the probe has drained the burst long before the first key.
"$NIMBRA_KBEMU" --log --text "Hi 5" "$E2E_PTY_KBD" >"$E2E_DIR/sent-typed.log"

all_received() {
  local expected
  expected=$(cat "$E2E_DIR/sent-burst.log" "$E2E_DIR/sent-typed.log" | wc -l)
  local deadline=$(( $(e2e_now_us) + 10000000 ))
  while (( $(grep -c '^rx ' "$E2E_DIR/probe.out") < expected && $(e2e_now_us) < deadline )); do sleep 0.05; done
  local sent got
  sent=$(cat "$E2E_DIR/sent-burst.log" "$E2E_DIR/sent-typed.log" | awk '{ printf "%s ", $2 }')
  got=$(awk '$1 == "rx" { printf "%s ", $2 }' "$E2E_DIR/probe.out")
  [[ "$sent" == "$got" ]] || { printf '  sent: %s\n  got:  %s\n' "$sent" "$got"; return 1; }
}
check "all 256 byte values and a typed text arrive intact and in order" all_received
e2e_send probe quit || true
wait "$E2E_BG_PID" 2>/dev/null || true

reopened() {
  e2e_wine_bg again 20 "$NIMBRA_COM_PROBE" --count 1 --seconds 10
  e2e_wait_for again '^(ready|error)' 20 || return 1
  "$NIMBRA_KBEMU" --bytes 1e "$E2E_PTY_KBD"
  e2e_wait_for again '^rx 1e ' 5
}
check "COM1 opens again once the first program has ended" reopened

# Latency of the typed keys: from kbemu's write to the probe's ReadFile returning the byte.
awk 'NR == FNR { sent[NR] = $3; next }
     $1 == "rx" && ++i > 256 { printf "%.3f\n", ($3 - sent[i - 256]) / 1000.0 }' \
  "$E2E_DIR/sent-typed.log" "$E2E_DIR/probe.out" | sort -n >"$E2E_DIR/latency.txt"
awk '{ v[NR] = $1 } END { if (NR) printf "latency write -> ReadFile over %d bytes: min %.2f ms, median %.2f ms, max %.2f ms\n", NR, v[1], v[int((NR + 1) / 2)], v[NR] }' \
  "$E2E_DIR/latency.txt"

# --- 3. Injected input reaches an edit control ---------------------------------------------------------
e2e_wine 30 "$NIMBRA_EDIT_PROBE" >"$E2E_DIR/edit.out" 2>"$E2E_DIR/edit.err" || true
edit_has() { grep -qxF -- "$1" "$E2E_DIR/${2:-edit}.out"; }
check "edit window is foreground and focused" edit_has "foreground yes"
check "keybd_event keys reach the edit control" edit_has 'keybd_event "Hi" 0048 0069'
check "SendInput Unicode characters reach the edit control" \
  edit_has "sendinput_unicode \"Hié€1\" 0048 0069 00e9 20ac 0031"
check "a posted WM_CHAR reaches the edit control" \
  edit_has "post_wm_char \"Hié€1!\" 0048 0069 00e9 20ac 0031 0021"

# From another process, as the driver types: that process first shows and hides a window of its own,
# which takes the activation away from the target for a moment.
e2e_wine_bg target 30 "$NIMBRA_EDIT_PROBE" --serve 8000 --title Notes
e2e_wait_for target '^ready' 20 || true
e2e_wine 30 "$NIMBRA_EDIT_PROBE" --inject --hidden-window >"$E2E_DIR/inject.out" 2>"$E2E_DIR/inject.err" || true
check "another process sees the target as the foreground window" \
  edit_has 'foreground-title "Notes" 004e 006f 0074 0065 0073' inject
check "keys injected by another process reach the target's edit control" \
  e2e_wait_for target '^text "Hié" 0048 0069 00e9$' 5
e2e_send target quit || true

printf 'smoke took %d ms\n' $(( ($(e2e_now_us) - started) / 1000 ))
e2e_report
