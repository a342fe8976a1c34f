#!/usr/bin/env bash
# End-to-end scenarios of the three Windows binaries under Wine, in one fresh prefix, one after the other:
#
#   typing        the driver types a sentence (capitals, Fn digits, punctuation, Enter, Backspace) from
#                 the emulated keyboard into a foreground window, which holds exactly that text
#   repeat        a held key repeats in the window as often as the delay and interval allow
#   second start  a second Tolvek.exe ends at once with exit code 0; the first goes on typing
#   reconfigure   WM_RECONFIGURE to the driver's window pulses RTS (off, then on) on the port
#   handover      NimbraKB.exe starts, the driver lets go of COM1 within about 1.1 s of the raised flag,
#                 the settings program opens it and the keyboard types into the Settings page's test box;
#                 the registry holds the system's values
#   the way back  the driver reads the keyboard again when the settings program is killed while it reads,
#                 when it is closed with OK before its page opened the port, and when COM1's device goes
#                 away and comes back
#   installer     Kellin.dll in a stand-in installer: Install_Exit registers the wake-up start and deletes
#                 the package record; Uninstall_Init ends both programs and deletes the shortcut;
#                 Uninstall_Exit withdraws the registration
#
#   tests/e2e/run_scenarios.sh [MINGW_BUILD_DIR] [NATIVE_BUILD_DIR]     (default build/mingw build/native)
#
# Needs root (private mount namespace), Wine, Xvfb, socat. Prints one ok/FAIL line per check and a few
# figures ("info" lines); the exit code is 0 only when every check passed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"

# Everything runs at normal priority, and the keyboard is a fast typist with human timing: holds of 116 ms
# on average at 100 words a minute, so keys roll over (the next key goes down before the last comes up).
# The driver must type every key of it, in order, also on a busy machine.
typist=(--wpm 100)

e2e_start_run e2e_locate_chain "$0" "$@"
# COM1 names the pair's link, not the pseudo-terminal itself, so that it finds the pair made again below
# whatever number the kernel gives it (another program may have taken the old one meanwhile).
e2e_map_port "$E2E_DIR/com" COM1
info "setup (Xvfb, prefix, pty pair, COM1) took $(elapsed_ms "$started") ms"

# The window and registry probe serves the whole run.
e2e_start_window_probe 400

# The handover key exists before the driver starts, so that its watcher watches (a driver that finds no key
# creates it and does not watch); the boot key exists, so that the settings program writes its entry.
# The settings key does not exist: the driver runs with its defaults (delay 250 ms, interval 150 ms).
e2e_set_value HKCU 'Software\ZelqAppFlag' ZelqAppInited 00
e2e_set_value HKLM 'init' Probe 00

# --- typing -----------------------------------------------------------------------------------------------
e2e_start_target 400

e2e_start_driver 400
driver_opened() { e2e_wait_holds "$driver_pid" "$E2E_PTY_COM" yes 20 >/dev/null; }
check "the driver starts and opens COM1" driver_opened
check "the driver's hidden window exists (class TOLVEK, title Tolvek)" \
  test "$(e2e_ask ask driver)" == "driver yes"

# The driver's hidden window takes the activation for a moment when it is created; the target gets it
# back by itself. Ask it into the foreground again only if it has not.
sleep 0.5
if [[ "$(e2e_request target state foreground)" != "foreground yes focus yes" ]]; then
  info "target not in the foreground after the driver's start; bringing it back: $(e2e_request target front front)"
fi

expected_sentence='"Hello World 42, ok?\r\nNimbra 7! Done."'
kbemu "${typist[@]}" --log --script "$here/typing.keys" "$E2E_PTY_KBD" >"$E2E_DIR/sent-typing.log"
check "the driver types the sentence into the foreground window, exactly" \
  e2e_wait_text "$expected_sentence" e2e_target_text

# --- repeat -----------------------------------------------------------------------------------------------
# Delay 250 ms, interval 150 ms, each waited as 50 sleeps: a sleep never ends early, but runs long under
# Wine (delay about 260 ms, intervals about 160 ms) and longer still on a busy machine. So the checks are
# strict where the design is (never sooner, never more repeats than it allows) and allow a slowdown of up
# to 2x on the other side.
#
# Held 950 ms: typed at once, then repeated at 250, 400, 550, 700 and 850 ms, 5 repeats; with Wine's usual
# timing at 260 ... 900 ms, 5 as well, so 950 ms lies well between two counts.
hold_ms=950
repeats_design=$(( (hold_ms - 250) / 150 + 1 ))
repeats_slowest=$(( (hold_ms - 500) / 300 + 1 ))
held_key() {  # held_key KEY MS: clears the window, holds KEY, prints the change times (unix-us) one a line
  e2e_request target clear cleared >/dev/null
  local from=$(( $(wc -l <"$E2E_DIR/target.out") + 1 ))
  kbemu --log --hold "$1:$2" "$E2E_PTY_KBD" >>"$E2E_DIR/sent-hold.log"
  sleep 0.6
  held_text=$(e2e_request target text text) && held_text=${held_text#text }
  tail -n +"$from" "$E2E_DIR/target.out" | awk '$1 == "change" { print $3 }'
}
timing_of() {  # "<delay ms> <median interval ms>" of a file of change times
  local delay median
  delay=$(awk 'NR == 1 { first = $1 } NR == 2 { printf "%d", ($1 - first) / 1000 }' "$1")
  median=$(awk 'NR > 2 { printf "%d\n", ($1 - last) / 1000 } { last = $1 }' "$1" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }')
  echo "${delay:-0} ${median:-0}"
}
held_key a "$hold_ms" >"$E2E_DIR/hold-times.txt"
awk 'NR == 1 { first = $1 } NR == 2 { delay = ($1 - first) / 1000 } NR > 2 { iv = iv sprintf(" %.0f", ($1 - last) / 1000) }
     { last = $1 } END { printf "     held %s ms: %d characters; delay %.0f ms; intervals (ms):%s\n", hold, NR, delay, iv }' \
  hold="$hold_ms" "$E2E_DIR/hold-times.txt"
repeat_fits() {
  [[ "$held_text" =~ ^\"a+\"$ ]] || { differs '"aaaaaa"' "$held_text"; return 1; }
  local repeats=$(( ${#held_text} - 3 ))
  (( repeats >= repeats_slowest && repeats <= repeats_design + 1 )) ||
    { differs "$repeats_design repeats (at least $repeats_slowest, at most $((repeats_design + 1)))" "$repeats"; return 1; }
}
check "a key held $hold_ms ms repeats $repeats_design times (as designed; fewer only on a slow machine)" repeat_fits
repeat_timing_fits() {
  local delay median
  read -r delay median < <(timing_of "$E2E_DIR/hold-times.txt")
  # The delay is seen in the window, from the first character to the second: the driver waits 250 ms from
  # its first typing, but the two characters cross Wine and the window's queue with latencies that differ by
  # up to about 15 ms on a busy machine (235 ms seen), so the lower bound leaves room for that, no more.
  (( delay >= 230 && delay <= 500 && median >= 145 && median <= 300 )) ||
    { differs "delay 250 (to 500) ms, interval 150 (to 300) ms" "delay $delay ms, interval $median ms"; return 1; }
}
check "the first repeat comes after the delay (250 ms), then one every interval (150 ms)" repeat_timing_fits

# Held 7 s: after 30 repeats the key goes quiet, 31 characters in all (30 repeats end after 4.75 s by design).
held_key b 7000 >"$E2E_DIR/cap-times.txt"
repeat_cap() {
  [[ "$held_text" == "\"$(printf 'b%.0s' {1..31})\"" ]] || { differs "31 x b" "$held_text"; return 1; }
}
check "a key held 7 s is typed 31 times (30 repeats), then no more" repeat_cap

# --- second start -------------------------------------------------------------------------------------------
second_start_ends() {
  local t0 status=0 ms
  t0=$(e2e_now_us)
  e2e_wine 20 "$NIMBRA_TOLVEK" >"$E2E_DIR/second.out" 2>"$E2E_DIR/second.err" || status=$?
  ms=$(elapsed_ms "$t0")
  info "second Tolvek.exe: exit code $status after $ms ms (Wine's own start included)"
  (( status == 0 && ms < 5000 ))
}
check "a second Tolvek.exe ends at once with exit code 0" second_start_ends
first_goes_on() {
  e2e_alive "$driver_pid" && e2e_holds "$driver_pid" "$E2E_PTY_COM" || return 1
  [[ "$(e2e_ask ask driver)" == "driver yes" ]] || return 1
  e2e_request target clear cleared >/dev/null
  kbemu "${typist[@]}" --text "ok" "$E2E_PTY_KBD"
  sleep 0.3
  local text
  text=$(e2e_request target text text)
  [[ "$text" == 'text "ok"' ]] || { differs 'text "ok"' "$text"; return 1; }
}
check "the first driver keeps running, holds COM1 and still types" first_goes_on

# --- reconfigure ------------------------------------------------------------------------------------------
modem_lines_before=$(wc -l <"$E2E_MODEM_LOG")
reconfigure_pulses() {
  local answer changes
  answer=$(e2e_ask ask reconfigure)
  [[ "$answer" == "reconfigure answered 0" ]] || { differs "reconfigure answered 0" "$answer"; return 1; }
  sleep 0.2
  # Only the driver's process touched the line, RTS went off and on again, and nothing else changed.
  changes=$(tail -n +"$((modem_lines_before + 1))" "$E2E_MODEM_LOG" | grep -v '^#' |
    awk -v pid="pid=$driver_pid" '{ printf "%s %s %s;", ($3 == pid ? "driver" : $3), $5, $6 }')
  [[ "$changes" == "driver RTS 1->0;driver RTS 0->1;" ]] || { differs "driver RTS 1->0;driver RTS 0->1;" "$changes"; return 1; }
}
check "WM_RECONFIGURE to the driver's window pulses RTS: 1->0, then 0->1" reconfigure_pulses
awk -v from="$modem_lines_before" 'NR > from && $5 == "RTS" { t[++n] = $1 }
  END { if (n == 2) printf "     RTS was off for %.0f us\n", (t[2] - t[1]) * 1e6 }' "$E2E_MODEM_LOG"

# --- handover -----------------------------------------------------------------------------------------------
e2e_set_value HKCU 'Software\KBAppFlag' InitedFlag 01
e2e_start_settings_for_handover "$driver_pid" 400
check "the driver lets go of COM1 within about 1.1 s of the raised flag" \
  e2e_released_in_time "(protocol: at most 2 x 550 ms)"
driver_released_state() {
  e2e_alive "$driver_pid" && [[ "$(e2e_ask ask driver)" == "driver yes" ]]
}
check "the released driver stays, with its window" driver_released_state
settings_opened() {
  [[ -n "$settings_pid" ]] || return 1
  local at
  at=$(e2e_wait_holds "$settings_pid" "$E2E_PTY_COM" yes 15) || return 1
  [[ "$flag_answer" =~ ^flag\ 1\ ([0-9]+)$ ]] &&
    info "the settings program opened COM1 $(( (at - BASH_REMATCH[1]) / 1000 )) ms after raising the flag"
  [[ "$(e2e_ask ask window Error)" == "window no" ]] || { info "an Error message box is up"; return 1; }
}
check "the settings program opens COM1 (keyboard enabled)" settings_opened
test_box_typing() {
  local focus text expected='"Test 1, ok."' deadline
  focus=$(e2e_ask ask sheet-focus)
  [[ "$focus" == "sheet-focus foreground test-box" ]] || { differs "sheet-focus foreground test-box" "$focus"; return 1; }
  kbemu "${typist[@]}" --text "Test 1, ok." "$E2E_PTY_KBD"
  deadline=$(( $(e2e_now_us) + 5000000 ))
  while :; do
    text=$(e2e_ask ask sheet-text) && text=${text#sheet-text }
    [[ "$text" == "$expected" ]] && return 0
    (( $(e2e_now_us) < deadline )) || break
    sleep 0.2
  done
  differs "$expected" "$text"
  info "foreground: $(e2e_ask ask foreground); target window: $(e2e_request target text text)"
  return 1
}
check "the keyboard types into the Settings page's test box" test_box_typing
registry_value() {  # registry_value ROOT PATH NAME EXPECTED-ANSWER
  local got
  got=$(e2e_ask ask reg "$1" "$2" "$3")
  [[ "$got" == "reg $4" ]] || { differs "$1\\$2 $3 = $4" "${got#reg }"; return 1; }
}
launch87_hex=$(printf 'PrTolvek.exe\0' | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 | tr -d ' \n')
registry_holds_values() {
  local ok=0
  registry_value HKCU 'Software\ZelqAppFlag' ZelqAppInited "binary 1 01" || ok=1
  registry_value HKCU 'Software\KBAppFlag' InitedFlag "binary 1 01" || ok=1
  registry_value HKCU 'Software\KBAppFlag' RegSoundFlag "binary 1 00" || ok=1
  registry_value HKLM 'init' Launch87 "sz 26 $launch87_hex" || ok=1
  return $ok
}
check "the registry holds ZelqAppInited=1, InitedFlag=1, RegSoundFlag=0 (1 byte each), Launch87" \
  registry_holds_values
info "RegREPReat: $(e2e_ask ask reg HKCU 'Software\KBAppFlag' RegREPReat) (written only when the slider moves)"

# --- the way back -------------------------------------------------------------------------------------------
# Whenever the settings program stops reading the keyboard, the driver reads it again, with no action of
# the user: the settings program killed while it reads, closed with OK before its page opened the port,
# and COM1's device gone and made again under the driver.
taken_back_within() {  # taken_back_within SINCE_US MS WHAT: the driver holds COM1 again at most MS after SINCE
  local at ms
  at=$(e2e_wait_holds "$driver_pid" "$E2E_PTY_COM" yes 10) || { info "the driver did not take COM1 back"; return 1; }
  ms=$(( (at - $1) / 1000 ))
  (( ms >= 0 )) || ms=0
  info "the driver held COM1 again $ms ms after $3"
  (( ms <= $2 ))
}

killed_at=$(e2e_now_us)
kill -9 "$settings_pid" 2>/dev/null || true
check "the settings program killed while it reads: the driver holds COM1 again within 1 s" \
  taken_back_within "$killed_at" 1000 "the kill"
wait "$settings_bg" 2>/dev/null || true
check "... and the keyboard types through the driver again" e2e_types_into_target "back one"

rm -f "$E2E_DIR/settings.in"  # the fifo of the killed one
e2e_start_settings_for_handover "$driver_pid" 400
ok_before_start() {
  local i answer
  [[ -n "$settings_pid" ]] || { info "NimbraKB.exe did not start"; return 1; }
  for ((i = 0; i < 500; i++)); do
    [[ "$(e2e_ask ask sheet)" == "sheet yes" ]] && break
    sleep 0.01
  done
  answer=$(e2e_ask ask sheet-ok)
  ok_at=$(e2e_now_us)
  [[ "$answer" == "sheet-ok posted" ]] || { differs "sheet-ok posted" "$answer"; return 1; }
  # The settings program lowers the flag once it has stopped reading (its port closed): the moment it has
  # let go of the keyboard, from which the driver's part is timed.
  e2e_ask_begin ask watch-flag 10000 lowered
  lowered=$(e2e_ask_end ask 15) || lowered=""
  [[ "$lowered" =~ ^flag\ 0\ ([0-9]+)$ ]] || { differs "flag 0 <time>" "$lowered"; return 1; }
  lowered_at=${BASH_REMATCH[1]}
  info "the settings program lowered the flag $(( (lowered_at - ok_at) / 1000 )) ms after the OK was posted"
}
check "the settings program closed with OK before its page opened COM1 lets go of the keyboard" ok_before_start
# Timed at once: the settings program may take a while longer to end.
check "... and the driver holds COM1 again within 1 s of the settings program letting go" \
  taken_back_within "${lowered_at:-0}" 1000 "the flag was lowered"
check "... and the settings program ends" e2e_wait_gone "$settings_pid" 10
wait "$settings_bg" 2>/dev/null || true
check "... and the keyboard types through the driver" e2e_types_into_target "back two"

# The pseudo-terminal pair goes away and is made again.
com_before=$E2E_PTY_COM
e2e_pull_device
gone_quietly() {
  sleep 2
  ! e2e_holds "$driver_pid" "$com_before" && e2e_alive "$driver_pid" &&
    [[ "$(e2e_ask ask window Error)" == "window no" ]]
}
check "COM1's device gone: the driver lets go of it, keeps running and shows nothing" gone_quietly
e2e_return_device
remade_at=$(e2e_now_us)
[[ "$E2E_PTY_COM" == "$com_before" ]] || info "the device came back as $E2E_PTY_COM, not $com_before"
check "COM1's device made again: the driver holds it again within 2 s" \
  taken_back_within "$remade_at" 2000 "the device's return"
check "... and the keyboard types through the driver again" e2e_types_into_target "back three"

# For the removal below, both programs run again, the settings program reading the keyboard.
rm -f "$E2E_DIR/settings.in"
e2e_start_settings_for_handover "$driver_pid" 400
check "the settings program started again opens COM1" settings_opened

# --- installer hooks -----------------------------------------------------------------------------------------
# As the package installer would, from the installed package: the library in a folder of drive C:, the
# hooks called with C: as the current drive, so that the system's "\Windows\..." paths land in C:\windows.
drive_c="$E2E_DIR/prefix/drive_c"
mkdir -p "$drive_c/nimbra" "$drive_c/windows/Startmenü"
cp "$NIMBRA_KELLIN" "$drive_c/nimbra/Kellin.dll"
shortcut="$drive_c/windows/Startmenü/Arvo Nimbra Keyboard.lnk"
printf 'shortcut\n' >"$shortcut"
record='SOFTWARE\Apps\Arvo Nimbra Keyboard Ver 1. 18'
e2e_set_value HKLM "$record" Installed 01
e2e_set_value HKLM "$record\\Files" Count 03
installer() {  # installer NAME HOOK...: runs the stand-in installer from drive C:, output in NAME.out
  local name=$1
  shift
  (cd "$drive_c" && e2e_wine 60 "$NIMBRA_INSTALLER_PROBE" 'C:\nimbra\Kellin.dll' "$@" \
    >"$E2E_DIR/$name.out" 2>"$E2E_DIR/$name.err")
}
# The desktop stand-in of the start-at-event service: under ...\AppAtEvent one subkey per event number (11:
# wake-up), one string value per program, named by and holding its path.
wakeup_key='Software\Nimbra\Emulation\AppAtEvent\11'
tolvek_path_hex=$(printf '\\Windows\\Tolvek.exe\0' | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 | tr -d ' \n')
# On the desktop the wake-up start is the log-on start of every user, what the shell itself starts
# programs by: a value of the machine's Run key, named by the program's path, that holds the quoted path of
# the file (on the system drive here: no installer has named a program folder). None for this user alone.
run_key='Software\Microsoft\Windows\CurrentVersion\Run'
run_tail_hex=$(printf '\\Tolvek.exe"\0' | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 | tr -d ' \n')
starts_at_log_on() {
  local got
  got=$(e2e_ask ask reg HKLM "$run_key" '\Windows\Tolvek.exe')
  [[ "$got" =~ ^reg\ sz\ [0-9]+\ 2200[0-9a-f]*$run_tail_hex$ ]] ||
    { differs "HKLM\\$run_key \\Windows\\Tolvek.exe = the quoted path of Tolvek.exe" "${got#reg }"; return 1; }
  registry_value HKCU "$run_key" '\Windows\Tolvek.exe' "missing"
}
install_exit_registers() {
  installer install install-init install-exit || { cat "$E2E_DIR/install.out"; return 1; }
  grep -qx 'exports Install_Init=yes Install_Exit=yes Uninstall_Init=yes Uninstall_Exit=yes' "$E2E_DIR/install.out" &&
    grep -q '^install-init returned 0 ' "$E2E_DIR/install.out" &&
    grep -q '^install-exit returned 0 ' "$E2E_DIR/install.out" || { cat "$E2E_DIR/install.out"; return 1; }
  # What the desktop starts the driver by, then the wake-up start (event 11) as the stand-in keeps it.
  starts_at_log_on || return 1
  registry_value HKLM "$wakeup_key" '\Windows\Tolvek.exe' "sz $(( ${#tolvek_path_hex} / 2 )) $tolvek_path_hex" || return 1
  [[ "$(e2e_ask ask key HKLM "$record")" == "key no" ]] || { info "the package record key is still there"; return 1; }
}
check "Install_Exit registers the driver's start at wake-up (and at log-on) and deletes the package record key" \
  install_exit_registers
uninstall_init_ends_both() {
  local ok=0 status
  e2e_alive "$driver_pid" && [[ -n "$settings_pid" ]] && e2e_alive "$settings_pid" ||
    { info "not both programs are running before the removal"; return 1; }
  installer uninstall uninstall-init || { cat "$E2E_DIR/uninstall.out"; return 1; }
  grep -q '^uninstall-init returned 0 ' "$E2E_DIR/uninstall.out" || { cat "$E2E_DIR/uninstall.out"; return 1; }
  info "$(grep '^uninstall-init' "$E2E_DIR/uninstall.out")"
  e2e_wait_gone "$settings_pid" 10 || { info "NimbraKB.exe is still running"; ok=1; }
  e2e_wait_gone "$driver_pid" 10 || { info "Tolvek.exe is still running"; ok=1; }
  status=0; wait "$driver_bg" 2>/dev/null || status=$?
  info "Tolvek.exe exit code $status"
  (( status == 0 )) || ok=1
  status=0; wait "$settings_bg" 2>/dev/null || status=$?
  info "NimbraKB.exe exit code $status"
  [[ ! -e "$shortcut" ]] || { info "the shortcut is still there"; ok=1; }
  return $ok
}
check "Uninstall_Init ends NimbraKB.exe and Tolvek.exe and deletes the Start-menu shortcut" uninstall_init_ends_both
# The settings program lowers the flag when it lets go of the keyboard, also when the removal ends it.
check "the handover flag is lowered after both programs have ended" \
  registry_value HKCU 'Software\ZelqAppFlag' ZelqAppInited "binary 1 00"
uninstall_exit_withdraws() {
  installer withdraw uninstall-exit || { cat "$E2E_DIR/withdraw.out"; return 1; }
  grep -q '^uninstall-exit returned 0 ' "$E2E_DIR/withdraw.out" || { cat "$E2E_DIR/withdraw.out"; return 1; }
  registry_value HKLM "$run_key" '\Windows\Tolvek.exe' "missing" &&
    registry_value HKCU "$run_key" '\Windows\Tolvek.exe' "missing" &&
    registry_value HKLM "$wakeup_key" '\Windows\Tolvek.exe' "missing"
}
check "Uninstall_Exit withdraws the wake-up and log-on registrations" uninstall_exit_withdraws

e2e_send target quit || true
e2e_ask ask quit >/dev/null || true
e2e_report "scenarios"
