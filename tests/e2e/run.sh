#!/usr/bin/env bash
# Every end-to-end test of the Windows binaries under Wine: the smoke test of the harness, then the
# scenarios of the driver, the settings program and the installer hooks (run_scenarios.sh), the fresh device,
# the key codes that a program on the desktop sees (run_key_codes.sh), the settings page, the notification
# icon, the desktop's session and power messages, and a port that is not there (a start before the adapter is
# plugged in, the adapter pulled under the settings program), and the driver's process stopped and let go on at
# random moments for 1 to 600 ms while the user types. About 7 min.
#
#   tests/e2e/run.sh [MINGW_BUILD_DIR] [NATIVE_BUILD_DIR]     (default build/mingw build/native)
#
# Needs root, Wine, Xvfb and socat (scripts/install-deps.sh installs them). Each part prints one ok/FAIL
# line per check; the exit code is 0 only when both parts passed.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
mingw_build="$(realpath -m "${1:-$repo/build/mingw}")"
native_build="$(realpath -m "${2:-$repo/build/native}")"

failed=()
printf -- '--- e2e smoke (harness)\n'
"$here/run_smoke.sh" "$mingw_build" "$native_build" || failed+=(smoke)
printf -- '--- e2e scenarios (Tolvek.exe, NimbraKB.exe, Kellin.dll)\n'
"$here/run_scenarios.sh" "$mingw_build" "$native_build" || failed+=(scenarios)
printf -- '--- e2e fresh device\n' && "$here/run_fresh_device.sh" "$mingw_build" "$native_build" || failed+=(fresh-device)
printf -- '--- e2e key codes as the desktop sees them\n' && "$here/run_key_codes.sh" "$mingw_build" "$native_build" || failed+=(key-codes)
printf -- '--- e2e settings page and removal\n' && "$here/run_settings_scenarios.sh" "$mingw_build" "$native_build" || failed+=(settings-page)
printf -- '--- e2e notification icon\n' && "$here/run_icon_scenarios.sh" "$mingw_build" "$native_build" || failed+=(icon)
printf -- '--- e2e locked screen, switch of user, sleep\n' && "$here/run_desktop_scenarios.sh" "$mingw_build" "$native_build" || failed+=(desktop)
printf -- '--- e2e a port that is not there\n' && "$here/run_port_scenarios.sh" "$mingw_build" "$native_build" || failed+=(port)
printf -- '--- e2e the driver stalled while the user types\n' && "$here/run_stall_scenarios.sh" "$mingw_build" "$native_build" || failed+=(stalls)

if ((${#failed[@]})); then
  printf 'e2e: FAILED: %s\n' "${failed[*]}"
  exit 1
fi
printf 'e2e: all passed\n'
