#!/usr/bin/env bash
# End-to-end scenarios of the driver on a desktop under Wine: the desktop's own messages, given to the
# driver's window as the system gives them, stop the keyboard and start it again.
#
#   lock           WM_WTSSESSION_CHANGE / WTS_SESSION_LOCK (posted): the driver lets go of COM1 within 1 s;
#                  keys typed while locked are never typed; WTS_SESSION_UNLOCK: COM1 held again within 2 s,
#                  and the keyboard types
#   switch of user WTS_CONSOLE_DISCONNECT, then WTS_CONSOLE_CONNECT: the same
#   sleep          WM_POWERBROADCAST / PBT_APMSUSPEND (sent, answered TRUE), then PBT_APMRESUMEAUTOMATIC:
#                  the same
#   pause          none here: the icon's menu cannot be clicked from outside under Wine (the simulator's
#                  tests cover it)
#   settings       the same three round trips given to the settings program's sheet while it reads the
#                  keyboard (hidden after OK): it lets go of COM1 and takes it again within 2 s, and the
#                  driver does not take COM1 meanwhile
#
# Wine has no sessions and sends neither message by itself: the window probe plays the system.
#
#   tests/e2e/run_desktop_scenarios.sh [MINGW_BUILD_DIR] [NATIVE_BUILD_DIR]   (default build/mingw build/native)
#
# Needs root (private mount namespace), Wine, Xvfb, socat. One ok/FAIL line per check; exit code 0 only
# when every check passed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"
e2e_start_run e2e_locate_chain "$0" "$@"

e2e_start_window_probe 300
e2e_set_value HKCU 'Software\ZelqAppFlag' ZelqAppInited 00

e2e_start_target 300

e2e_start_driver 300
holds_within() { e2e_wait_holds "$driver_pid" "$E2E_PTY_COM" yes "$1" >/dev/null; }
check "the driver starts and opens COM1" holds_within 20
sleep 0.5
if [[ "$(e2e_request target state foreground)" != "foreground yes focus yes" ]]; then
  e2e_request target front front >/dev/null || true
fi

window_empty() {
  local got; got=$(e2e_target_text)
  [[ "$got" == '""' ]] || { differs '""' "$got"; return 1; }
}
# types TEXT EXPECTED: the keyboard types TEXT and the window holds exactly EXPECTED (quoted) within 3 s.
types() {
  kbemu --text "$1" "$E2E_PTY_KBD" >/dev/null
  e2e_wait_text_within 3 0.1 "$2" e2e_target_text
}

check "the keyboard types before any desktop event" types "ab" '"ab"'

# Who gets the desktop's messages and reads the keyboard: the driver, and later the settings program.
reader=driver who="driver" to=to-driver
driver_leaves_com1() { ! e2e_holds "$driver_pid" "$E2E_PTY_COM"; }
# stop_and_go NAME HOW STOP-MSG STOP-CODE GO-MSG GO-CODE: the round trip of one kind of event.
stop_and_go() {
  local name=$1 how=$2 stop_msg=$3 stop_code=$4 go_msg=$5 go_code=$6 answer since back released
  local pid=${reader}_pid
  pid=${!pid}
  e2e_request target clear cleared >/dev/null
  since=$(e2e_now_us)
  answer=$(e2e_ask ask "$to" "$how" "$stop_msg" "$stop_code")
  if [[ "$how" == send ]]; then
    check "$name: the $who answers the broadcast with TRUE" test "$answer" == "$to answered 1"
  else
    check "$name: the message reached the $who's window" test "$answer" == "$to posted"
  fi
  released=$(e2e_wait_holds "$pid" "$E2E_PTY_COM" no 1) || released=""
  check "$name: the $who lets go of COM1 within 1 s" test -n "$released"
  [[ -n "$released" ]] && info "$name: released after $(( (released - since) / 1000 )) ms"
  # Keys of the stopped keyboard go nowhere, now or later.
  kbemu --text "lost" "$E2E_PTY_KBD" >/dev/null || true
  sleep 0.5
  check "$name: nothing is typed while stopped" window_empty
  if [[ "$reader" != driver ]]; then
    check "$name: the driver leaves COM1 alone meanwhile" driver_leaves_com1
  fi

  since=$(e2e_now_us)
  e2e_ask ask "$to" "$how" "$go_msg" "$go_code" >/dev/null
  back=$(e2e_wait_holds "$pid" "$E2E_PTY_COM" yes 2) || back=""
  check "$name: the $who holds COM1 again within 2 s" test -n "$back"
  [[ -n "$back" ]] && info "$name: taken back after $(( (back - since) / 1000 )) ms"
  sleep 0.5
  check "$name: the keys typed while stopped are not typed after it" window_empty
  e2e_request target clear cleared >/dev/null
  check "$name: the keyboard types again" types "ok" '"ok"'
}

# WM_WTSSESSION_CHANGE 0x2B1: WTS_SESSION_LOCK 7, WTS_SESSION_UNLOCK 8, WTS_CONSOLE_DISCONNECT 2,
# WTS_CONSOLE_CONNECT 1. WM_POWERBROADCAST 0x218: PBT_APMSUSPEND 4, PBT_APMRESUMEAUTOMATIC 0x12.
stop_and_go "lock" post 2b1 7 2b1 8
stop_and_go "switch of user" post 2b1 2 2b1 1
stop_and_go "sleep" send 218 4 218 12

# Events that hold nothing leave the keyboard alone.
e2e_request target clear cleared >/dev/null
e2e_ask ask to-driver post 2b1 5 >/dev/null  # WTS_SESSION_LOGON
e2e_ask ask to-driver send 218 a >/dev/null  # PBT_APMPOWERSTATUSCHANGE
check "a log-on and a power-status change leave the keyboard typing" types "go" '"go"'

# --- the settings program reads the keyboard: its sheet gets the same messages ------------------------------
e2e_start_settings_for_handover "$driver_pid" 300
settings_takes_over() {
  [[ -n "$settings_pid" ]] && e2e_wait_holds "$settings_pid" "$E2E_PTY_COM" yes 15 >/dev/null
}
check "the settings program takes the keyboard over (it holds COM1)" settings_takes_over
# Hidden by OK, it goes on reading; the keys go to the window in front. Under Wine on this bare X server the
# hiding holds the sheet's thread for about 4 s (measured; not so on Windows), and a message posted meanwhile
# waits with it: the round trips start once the sheet answers again (WM_NULL, sent).
e2e_ask ask sheet-ok >/dev/null
e2e_ask ask to-sheet send 0 0 >/dev/null
e2e_request target front front >/dev/null || true
e2e_request target clear cleared >/dev/null
check "the settings program types, hidden" types "ab" '"ab"'
reader=settings who="settings program" to=to-sheet
stop_and_go "settings, lock" post 2b1 7 2b1 8
stop_and_go "settings, switch of user" post 2b1 2 2b1 1
stop_and_go "settings, sleep" send 218 4 218 12

e2e_send target quit || true
e2e_ask ask quit >/dev/null || true
e2e_report "desktop scenarios"
