#!/bin/bash
# The backend's serial tests: COM1 is a pseudo-terminal, never a device of the machine. Uses the
# end-to-end harness (tests/e2e/lib.sh) for the safe order: a private mount namespace in which every
# /dev/ttyS* is masked before any Wine process starts, a raw pty pair, a fresh prefix, COM1 mapped to
# the pty through HKLM\Software\Wine\Ports, and the test-only modem shim that makes Wine's serial wait
# work on a pty. Plays the keyboard side itself. Builds nothing; needs root (for the namespace).
#
#   tests/win32/run_serial.sh CROSS_BUILD_DIR MODEM_SHIM_SO
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../e2e/lib.sh"
e2e_enter_namespace "$here/run_serial.sh" "$@"

build=${1:?usage: tests/win32/run_serial.sh CROSS_BUILD_DIR MODEM_SHIM_SO}
NIMBRA_MODEM_SHIM=$(readlink -f "${2:?usage: tests/win32/run_serial.sh CROSS_BUILD_DIR MODEM_SHIM_SO}")
export NIMBRA_MODEM_SHIM
exe="$(cd "$build" && pwd)/tests/win32/win32_backend_test.exe"
[[ -f "$exe" ]] || e2e_die "$exe is missing; build the cross build first"

e2e_setup
e2e_wine_bg serial 60 "$exe" --serial-on-mapped-pty
e2e_wait_for serial '^serial: rts pulsed' 30 || { cat "$E2E_DIR/serial.out"; e2e_die "the test did not get to the RTS pulse"; }
# Each line "serial: send TEXT" asks for TEXT on the line, in the order asked.
sent=0
while e2e_alive "$E2E_BG_PID"; do
  mapfile -t asked < <(grep '^serial: send ' "$E2E_DIR/serial.out" 2>/dev/null)
  for ((; sent < ${#asked[@]}; sent++)); do
    line=${asked[sent]%$'\r'}  # the program's lines end in CR LF
    printf '%s' "${line#serial: send }" >"$E2E_PTY_KBD"
  done
  sleep 0.02
done
status=0
wait "$E2E_BG_PID" || status=$?
cat "$E2E_DIR/serial.out"

# The RTS pulse of the line settings reached the line, as the modem shim saw it.
if grep -q 'RTS 1->0' "$E2E_MODEM_LOG" && grep -q 'RTS 0->1' "$E2E_MODEM_LOG"; then
  echo "[  OK  ] the RTS pulse reached the line"
else
  echo "  FAILED: no RTS pulse in the modem log:"
  cat "$E2E_MODEM_LOG"
  status=1
fi
exit "$status"
