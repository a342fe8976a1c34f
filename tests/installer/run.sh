#!/usr/bin/env bash
# The installer's round trip under Wine, in one fresh prefix:
#
#   port names  the installer's check of names over a table (the check alone, and the installer's exit code
#               for names it refuses)
#   install     NimbraSetup.exe /S /PORT=com5 installs the three programs in their own folder (nothing in the
#               Windows folder), registers the uninstaller and the start at every user's log-on, and starts
#               the driver, which opens COM5 (not COM1) and types
#   again       a second installation over the first ends the running driver, installs and starts it anew
#   uninstall   Uninstall.exe /S ends the driver and the settings program, also a driver on another desktop
#               (as another user's session is), removes every file, and leaves no registration behind (log-on
#               start, uninstaller entry, port setting, start-at-event store); a file that another program
#               holds open is deleted at the next restart, and the removal says so
#   restart     an installation before that restart takes the removal's deletions back, so the restart keeps
#               the new driver; an upgrade that finds a file held open replaces it at the restart and ends
#               with exit code 3010; a plain installation, upgrade and removal leave nothing for the restart
#               (the list of restart-time file operations stays empty)
#   elsewhere   an installation in a folder outside Program Files (whose permissions Wine cannot show), and
#               its removal; a folder outside that holds other files is refused
#
#   tests/installer/run.sh [MINGW_BUILD_DIR] [NATIVE_BUILD_DIR]     (default build/mingw build/native)
#
# COM5 is the pseudo-terminal of the keyboard; COM1 names a device that does not exist, so that only the port
# chosen in the installer can type. Needs root (private mount namespace), Wine, Xvfb, socat, and the
# installer built by the cross build (makensis). One ok/FAIL line per check; exit code 0 when all passed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../e2e/lib.sh"

# locate_programs MINGW_BUILD NATIVE_BUILD: the installer, its check of port names, the probes.
locate_programs() {
  local probes
  e2e_locate_native "$2"
  export NIMBRA_SETUP="${NIMBRA_SETUP:-$1/installer/NimbraSetup.exe}"
  probes="$(e2e_probe_dir "$1" nimbra_text_target.exe)"
  export NIMBRA_TEXT_TARGET="${NIMBRA_TEXT_TARGET:-$probes/nimbra_text_target.exe}"
  probes="$(e2e_probe_dir "$1" nimbra_file_holder.exe nimbra_combo_probe.exe)"
  export NIMBRA_FILE_HOLDER="${NIMBRA_FILE_HOLDER:-$probes/nimbra_file_holder.exe}"
  export NIMBRA_COMBO_PROBE="${NIMBRA_COMBO_PROBE:-$probes/nimbra_combo_probe.exe}"
  export NIMBRA_PORT_CHECK="${NIMBRA_PORT_CHECK:-$1/installer/PortNameCheck.exe}"
  e2e_need_files "the installer needs nsis" "$NIMBRA_MODEM_SHIM" "$NIMBRA_KBEMU" "$NIMBRA_SETUP" \
    "$NIMBRA_TEXT_TARGET" "$NIMBRA_FILE_HOLDER" "$NIMBRA_PORT_CHECK" "$NIMBRA_COMBO_PROBE"
}
typist=(--wpm 100)  # a fast typist with human timing, as the end-to-end scenarios use
e2e_start_run locate_programs "$0" "$@"
e2e_map_port "$E2E_DIR/no-such-device" COM1
e2e_map_port "$E2E_PTY_COM" COM5
info "setup (Xvfb, prefix, pty pair, COM5) took $(elapsed_ms "$started") ms"

drive_c="$E2E_DIR/prefix/drive_c"
# The folder is not named like the settings window ("Arvo Nimbra Keyboard"), whose title the hooks look for.
program_dir="$drive_c/Program Files/Nimbra Keyboard"
installed_files=("$program_dir/Tolvek.exe" "$program_dir/NimbraKB.exe" "$program_dir/Kellin.dll"
  "$program_dir/Uninstall.exe" "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Arvo Nimbra Keyboard.lnk")
cp "$NIMBRA_SETUP" "$drive_c/NimbraSetup.exe"
cp "$NIMBRA_PORT_CHECK" "$drive_c/PortNameCheck.exe"

# What Windows renames or deletes at the next restart; Wine's restart (wineboot -r) does the same.
session_manager='HKLM\System\CurrentControlSet\Control\Session Manager'
pending_renames() {
  e2e_in_prefix 30 wine reg query "$session_manager" /v PendingFileRenameOperations 2>/dev/null | tr -d '\r' |
    grep -i 'REG_MULTI_SZ' || true
}
nothing_pending() {
  local pending
  pending=$(pending_renames)
  [[ -z "$pending" || "$pending" =~ REG_MULTI_SZ[[:space:]]*$ ]] && return 0
  info "left for the restart: $pending"
  return 1
}
# A restart: every program of the prefix ends, then Wine starts as Windows does after a restart.
restart_windows() {
  local t0
  t0=$(e2e_now_us)
  e2e_in_prefix 30 wineserver -k >/dev/null 2>&1 || true
  e2e_in_prefix 30 wineserver -w >/dev/null 2>&1 || true
  e2e_in_prefix 120 wineboot -r >"$E2E_DIR/restart.log" 2>&1 || { info "wineboot -r failed"; return 1; }
  info "the restart took $(elapsed_ms "$t0") ms"
}
payload_dir="$(dirname "$NIMBRA_SETUP")/payload"
same_as_built() {  # same_as_built NAME: the installed file is the one this installer carries
  cmp -s "$program_dir/$1" "$payload_dir/$1" || { info "$1 is not the one the installer carries"; return 1; }
}

reg_has() {  # reg_has KEY [VALUE]: whether the prefix's registry holds the key (or the value)
  if [[ $# == 2 ]]; then
    e2e_in_prefix 30 wine reg query "$1" /v "$2" >/dev/null 2>&1
  else
    e2e_in_prefix 30 wine reg query "$1" >/dev/null 2>&1
  fi
}
# The start at log-on is the machine's, for whoever logs on: the installer runs elevated, maybe as another
# account than the keyboard's user.
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ArvoNimbraKeyboard'
emulation_key='HKLM\Software\Nimbra\Emulation'

# Our prefix's process of a Windows program, by its file name.
program_pids() {
  local pid argv0
  for pid in $(pgrep -f "$1" || true); do
    grep -qz "^WINEPREFIX=$E2E_DIR/prefix\$" "/proc/$pid/environ" 2>/dev/null || continue
    argv0=$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -n1)
    [[ "${argv0,,}" == *"${1,,}" ]] && printf '%s\n' "$pid"
  done
  return 0
}
wait_program() {  # wait_program NAME SECONDS: prints the pid once the program runs
  local deadline=$(( $(e2e_now_us) + $2 * 1000000 )) pid
  while (( $(e2e_now_us) < deadline )); do
    pid=$(program_pids "$1" | head -n1)
    [[ -n "$pid" ]] && { printf '%s' "$pid"; return 0; }
    sleep 0.1
  done
  return 1
}

e2e_start_target 400
types_ok() {
  e2e_request target front front >/dev/null || true
  e2e_request target clear cleared >/dev/null
  kbemu "${typist[@]}" --text "ok" "$E2E_PTY_KBD"
  local text deadline=$(( $(e2e_now_us) + 5000000 ))
  while :; do
    text=$(e2e_request target text text) || text=none
    [[ "$text" == 'text "ok"' ]] && return 0
    (( $(e2e_now_us) < deadline )) || break
    sleep 0.2
  done
  info "the window holds: $text"
  return 1
}

# --- the port page ----------------------------------------------------------------------------------------
# The system lists the machine's serial ports under HARDWARE\DEVICEMAP\SERIALCOMM (a value per device,
# holding the port's name); the page offers those, with COM1 (nothing set before) chosen.
port_page_lists_the_ports() {
  local items ok=0
  e2e_in_prefix 30 wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\NimbraTest7' /d COM7 /f >/dev/null 2>&1
  e2e_in_prefix 30 wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\NimbraTestUsb' /d COM12 /f >/dev/null 2>&1
  (cd "$drive_c" && e2e_wine 120 'C:\NimbraSetup.exe' >/dev/null 2>&1) &
  local setup=$!
  items=$(e2e_in_prefix 60 wine "$NIMBRA_COMBO_PROBE" 'Arvo Nimbra Keyboard' 2>/dev/null | tr -d '\r')
  wait "$setup" 2>/dev/null || true
  grep -qx 'item COM7' <<<"$items" || { info "COM7 is not offered"; ok=1; }
  grep -qx 'item COM12' <<<"$items" || { info "COM12 is not offered"; ok=1; }
  grep -qx 'text COM1' <<<"$items" || { info "COM1 is not chosen"; ok=1; }
  (( ok == 0 )) || info "the page: $(tr '\n' ' ' <<<"$items")"
  e2e_in_prefix 30 wine reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\NimbraTest7' /f >/dev/null 2>&1
  e2e_in_prefix 30 wine reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\NimbraTestUsb' /f >/dev/null 2>&1
  return $ok
}
check "the port page offers the machine's serial ports, with COM1 chosen" port_page_lists_the_ports

# --- port names -------------------------------------------------------------------------------------------
# NAME EXIT [STORED]: the check's exit code, and the name it stores when it takes it.
port_cases=(
  "COM1 0 COM1" "com5 0 COM5" "COM999 0 COM999" "Com12 0 COM12"
  "BAD 2" "COM 2" "COMX 2" "COM1X 2" "COM-1 2" "COM1234 2" "COM0 2" "COM01 2" "LPT1 2" "COM1: 2"
)
port_names_checked() {
  local c name want stored status ok=0
  for c in "${port_cases[@]}"; do
    read -r name want stored <<<"$c"
    rm -f "$drive_c/port.txt"
    status=0
    (cd "$drive_c" && e2e_wine 60 'C:\PortNameCheck.exe' "/PORT=$name" >/dev/null 2>&1) || status=$?
    if [[ "$status" != "$want" ]]; then
      info "/PORT=$name: exit code $status, expected $want"; ok=1
    elif [[ -n "${stored:-}" && "$(cat "$drive_c/port.txt" 2>/dev/null)" != "$stored" ]]; then
      info "/PORT=$name: stored \"$(cat "$drive_c/port.txt" 2>/dev/null)\", expected $stored"; ok=1
    fi
  done
  return $ok
}
check "port names: COM1 to COM999 in any case are taken, stored in upper case; others refused" port_names_checked
refused_by_the_installer() {
  local name status ok=0
  for name in COMX COM1X COM-1 COM1234; do
    status=0
    (cd "$drive_c" && e2e_wine 60 'C:\NimbraSetup.exe' /S "/PORT=$name" >/dev/null 2>&1) || status=$?
    (( status == 2 )) || { info "NimbraSetup.exe /S /PORT=$name: exit code $status, expected 2"; ok=1; }
  done
  [[ ! -e "$program_dir" ]] || { info "a refused name installed files"; ok=1; }
  return $ok
}
check "the installer refuses a bad port name with exit code 2 and installs nothing" refused_by_the_installer

# --- install ----------------------------------------------------------------------------------------------
install() {  # install NAME [EXIT_CODE]
  local t0 status=0
  t0=$(e2e_now_us)
  (cd "$drive_c" && e2e_wine 120 'C:\NimbraSetup.exe' /S /PORT=com5 >"$E2E_DIR/setup-$1.out" 2>&1) || status=$?
  info "NimbraSetup.exe /S /PORT=com5 ($1): exit code $status after $(elapsed_ms "$t0") ms"
  (( status == ${2:-0} ))
}
# Over an earlier version's layout: the driver in the Windows folder, the rest in a folder named like the
# settings window, the log-on start in the installing user's own Run key.
old_dir="$drive_c/Program Files/Arvo Nimbra Keyboard"
mkdir -p "$old_dir"
for f in "$drive_c/windows/Tolvek.exe" "$old_dir/NimbraKB.exe" "$old_dir/Kellin.dll" "$old_dir/Uninstall.exe"; do
  printf 'earlier version\n' >"$f"
done
e2e_in_prefix 30 wine reg add "$uninstall_key" /v InstallLocation /d 'C:\Program Files\Arvo Nimbra Keyboard' /f >/dev/null 2>&1
e2e_in_prefix 30 wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v '\Windows\Tolvek.exe' \
  /d '"C:\windows\Tolvek.exe"' /f >/dev/null 2>&1
check "the silent installation succeeds" install first
check "it leaves nothing for the restart" nothing_pending
earlier_layout_gone() {
  local f ok=0
  for f in "$drive_c/windows/Tolvek.exe" "$old_dir"; do [[ ! -e "$f" ]] || { info "left from before: $f"; ok=1; }; done
  ! reg_has 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' '\Windows\Tolvek.exe' ||
    { info "the earlier log-on start of the installing user is still there"; ok=1; }
  return $ok
}
check "an earlier version's files and its user's log-on start are gone" earlier_layout_gone
all_installed() {
  local f ok=0
  for f in "${installed_files[@]}"; do [[ -f "$f" ]] || { info "missing: $f"; ok=1; }; done
  return $ok
}
check "the three programs, the uninstaller and the shortcut are installed" all_installed
own_folder() {
  local ok=0
  [[ ! -e "$drive_c/windows/Tolvek.exe" ]] || { info "Tolvek.exe is in the Windows folder"; ok=1; }
  [[ ! -e "$drive_c/Program Files/Arvo Nimbra Keyboard" ]] || { info "a folder has the settings window's title"; ok=1; }
  return $ok
}
check "nothing goes to the Windows folder, and no folder has the settings window's title" own_folder
registered() {
  local run ok=0
  run=$(e2e_in_prefix 30 wine reg query "$run_key" /v '\Windows\Tolvek.exe' 2>/dev/null | tr -d '\r')
  [[ "$run" == *'"C:\Program Files\Nimbra Keyboard\Tolvek.exe"'* ]] ||
    { info "the machine's Run value: ${run:-none}"; ok=1; }
  ! reg_has 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' '\Windows\Tolvek.exe' ||
    { info "a Run value of the installing user"; ok=1; }
  reg_has "$uninstall_key" || { info "no uninstaller's entry"; ok=1; }
  [[ "$(e2e_in_prefix 30 wine reg query "$emulation_key" /v SerialPort 2>/dev/null | tr -d '\r')" == *COM5* ]] ||
    { info "the port is not COM5"; ok=1; }
  return $ok
}
check "the machine's log-on start of the installed driver, the uninstaller's entry and the port COM5 are registered" registered
driver_pid=$(wait_program Tolvek.exe 20) || driver_pid=""
driver_opened() { [[ -n "$driver_pid" ]] && e2e_wait_holds "$driver_pid" "$E2E_PTY_COM" yes 20 >/dev/null; }
check "the installer starts the driver, which opens COM5" driver_opened
check "the installed driver types" types_ok

# --- a second installation over the first -----------------------------------------------------------------
first_driver=$driver_pid
check "a second installation over the first succeeds" install second
check "it leaves nothing for the restart either" nothing_pending
replaced() {
  [[ -z "$first_driver" ]] || e2e_wait_gone "$first_driver" 10 || { info "the first driver still runs"; return 1; }
  driver_pid=$(wait_program Tolvek.exe 20) || { info "no driver runs"; return 1; }
  [[ "$driver_pid" != "$first_driver" ]] && e2e_wait_holds "$driver_pid" "$E2E_PTY_COM" yes 20 >/dev/null
}
check "it ends the running driver and starts the new one, which holds COM5" replaced
check "the new driver types" types_ok
all_installed || true

# --- uninstall ----------------------------------------------------------------------------------------------
# The settings program runs too: the removal ends both. A second driver runs on a desktop of its own, where
# the hook library's window messages do not reach, as in another user's session (it shows that the port is
# taken, and waits). Another program holds the driver's file open, so it cannot be deleted now.
e2e_wine_bg settings 400 "$program_dir/NimbraKB.exe"
settings_pid=$(wait_program NimbraKB.exe 20) || settings_pid=""
e2e_wine_bg elsewhere 400 explorer /desktop=NimbraElsewhere,640x480 \
  'C:\Program Files\Nimbra Keyboard\Tolvek.exe'
elsewhere_pid=""
for _ in $(seq 100); do
  elsewhere_pid=$(program_pids Tolvek.exe | grep -vx "$driver_pid" | head -n1 || true)
  [[ -n "$elsewhere_pid" ]] && break
  sleep 0.1
done
held='C:\Program Files\Nimbra Keyboard\Tolvek.exe'
e2e_wine_bg holder 400 "$NIMBRA_FILE_HOLDER" "$held"
e2e_wait_for holder '^(held|failed)' 30 || true
sleep 2
uninstall() {
  local t0 status=0
  [[ -n "$settings_pid" && -n "$driver_pid" ]] || { info "not both programs run before the removal"; return 1; }
  [[ -n "$elsewhere_pid" ]] || { info "no driver runs on the other desktop"; return 1; }
  t0=$(e2e_now_us)
  (cd "$drive_c" && e2e_wine 120 'C:\Program Files\Nimbra Keyboard\Uninstall.exe' /S \
    >"$E2E_DIR/uninstall.out" 2>&1) || status=$?
  # The uninstaller runs from a copy of itself in the temporary folder; its end is the end of its files.
  local deadline=$(( $(e2e_now_us) + 60000000 ))
  while [[ -e "$program_dir/Uninstall.exe" ]] && (( $(e2e_now_us) < deadline )); do sleep 0.2; done
  sleep 1
  info "Uninstall.exe /S: exit code $status, files gone after $(elapsed_ms "$t0") ms"
  (( status == 0 || status == 3010 ))
}
check "the silent removal succeeds" uninstall
held_file_at_restart() {
  local pending ok=0
  grep -q '^held' "$E2E_DIR/holder.out" || { info "the holder did not hold $held"; return 1; }
  pending=$(e2e_in_prefix 30 wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' \
    /v PendingFileRenameOperations 2>/dev/null | tr -d '\r')
  [[ "$pending" == *'Nimbra Keyboard\Tolvek.exe'* ]] ||
    { info "Tolvek.exe is not to be deleted at the restart: ${pending:-nothing pending}"; ok=1; }
  return $ok
}
check "a file held open is deleted at the next restart" held_file_at_restart
e2e_send holder quit || true
both_ended() {
  local ok=0
  e2e_wait_gone "$driver_pid" 10 || { info "Tolvek.exe still runs"; ok=1; }
  e2e_wait_gone "$settings_pid" 10 || { info "NimbraKB.exe still runs"; ok=1; }
  return $ok
}
check "the removal ends the driver and the settings program" both_ended
elsewhere_ended() {
  e2e_wait_gone "$elsewhere_pid" 10 || { info "the driver on the other desktop still runs"; return 1; }
}
check "it ends the driver on the other desktop too" elsewhere_ended
nothing_left() {
  local f ok=0
  for f in "${installed_files[@]}"; do
    [[ "$f" == */Tolvek.exe ]] && continue  # held open: deleted at the restart
    [[ ! -e "$f" ]] || { info "left behind: $f"; ok=1; }
  done
  return $ok
}
check "every installed file but the held one is removed" nothing_left
no_registration() {
  local ok=0
  ! reg_has "$run_key" '\Windows\Tolvek.exe' || { info "the log-on start is still there"; ok=1; }
  ! reg_has "$uninstall_key" || { info "the uninstaller's entry is still there"; ok=1; }
  ! reg_has 'HKLM\Software\Nimbra' || { info "HKLM\\Software\\Nimbra is still there"; ok=1; }
  return $ok
}
check "no registration is left behind" no_registration

# --- an installation before the restart -------------------------------------------------------------------
# The holder lets go and the product is installed again before the restart: the restart must keep it.
e2e_send holder quit || true
sleep 1
check "an installation before the restart succeeds" install before-restart
ours_withdrawn() {
  local pending
  pending=$(pending_renames)
  [[ "$pending" != *'Nimbra Keyboard'* ]] || { info "still for the restart: $pending"; return 1; }
}
check "it takes back the removal's deletions in its folder" ours_withdrawn
check "after the restart" restart_windows
kept_at_restart() {
  local ok=0
  all_installed || ok=1
  same_as_built Tolvek.exe || ok=1
  reg_has "$run_key" '\Windows\Tolvek.exe' || { info "the log-on start is gone"; ok=1; }
  return $ok
}
check "every installed file, the new driver among them, and the log-on start are still there" kept_at_restart

# --- an upgrade over a file held open ----------------------------------------------------------------------
# The installed driver is an earlier one, and another program holds it open: it is replaced at the restart.
printf 'earlier version\n' >"$program_dir/Tolvek.exe"
e2e_wine_bg holder2 400 "$NIMBRA_FILE_HOLDER" "$held"
e2e_wait_for holder2 '^(held|failed)' 30 || true
held_upgrade() {
  grep -q '^held' "$E2E_DIR/holder2.out" || { info "the holder did not hold $held"; return 1; }
  install held-upgrade $(( 3010 % 256 ))  # Wine passes on the exit code's low byte only
}
check "an upgrade over a driver held open ends with exit code 3010" held_upgrade
replaced_at_restart() {
  local pending
  pending=$(pending_renames)
  [[ "$pending" == *'!\??\C:\Program Files\Nimbra Keyboard\Tolvek.exe'* ]] ||
    { info "no replacement of Tolvek.exe at the restart: ${pending:-nothing pending}"; return 1; }
  e2e_send holder2 quit || true
  sleep 1
  restart_windows || return 1
  same_as_built Tolvek.exe && nothing_pending
}
check "the restart replaces the held driver with the new one" replaced_at_restart

# --- a plain removal --------------------------------------------------------------------------------------
plain_removal() {
  local deadline
  (cd "$drive_c" && e2e_wine 120 'C:\Program Files\Nimbra Keyboard\Uninstall.exe' /S >/dev/null 2>&1) || true
  deadline=$(( $(e2e_now_us) + 60000000 ))
  while [[ -e "$program_dir" ]] && (( $(e2e_now_us) < deadline )); do sleep 0.2; done
  sleep 1
  [[ ! -e "$program_dir" ]] || { info "the folder is still there"; return 1; }
  nothing_pending
}
check "a removal with nothing held removes the folder and leaves nothing for the restart" plain_removal

# --- a folder outside Program Files ------------------------------------------------------------------------
# It gets the permissions of Program Files; Wine keeps no permissions of files (it answers from the owner's
# and others' mode bits), so only the installation and removal around that step are seen here. (NSIS takes
# /D= unquoted and last, and Wine quotes an argument with a space: the folder's name has none.)
other_folder() {
  local status=0 dir="$drive_c/Tools/NimbraKeyboard" f ok=0
  (cd "$drive_c" && e2e_wine 120 'C:\NimbraSetup.exe' /S /PORT=com5 '/D=C:\Tools\NimbraKeyboard' \
    >"$E2E_DIR/setup-other.out" 2>&1) || status=$?
  (( status == 0 )) || { info "NimbraSetup.exe /S /D=C:\Tools\NimbraKeyboard: exit code $status"; return 1; }
  for f in Tolvek.exe NimbraKB.exe Kellin.dll Uninstall.exe; do
    [[ -f "$dir/$f" ]] || { info "missing: $dir/$f"; ok=1; }
  done
  [[ ! -e "$program_dir" ]] || { info "it installed in Program Files"; ok=1; }
  (cd "$drive_c" && e2e_wine 120 'C:\Tools\NimbraKeyboard\Uninstall.exe' /S >/dev/null 2>&1) || true
  local deadline=$(( $(e2e_now_us) + 60000000 ))
  while [[ -e "$dir" ]] && (( $(e2e_now_us) < deadline )); do sleep 0.2; done
  [[ ! -e "$dir" ]] || { info "the folder outside Program Files is still there after its removal"; ok=1; }
  nothing_pending || ok=1
  return $ok
}
check "an installation in a folder outside Program Files succeeds, and its removal removes it" other_folder
# A folder that holds other things keeps its permissions: the installer takes no such folder.
foreign_folder_refused() {
  local status=0 dir="$drive_c/Tools/Shared" ok=0
  mkdir -p "$dir"
  printf 'not ours\n' >"$dir/notes.txt"
  (cd "$drive_c" && e2e_wine 120 'C:\NimbraSetup.exe' /S /PORT=com5 '/D=C:\Tools\Shared' \
    >"$E2E_DIR/setup-shared.out" 2>&1) || status=$?
  (( status == 2 )) || { info "NimbraSetup.exe /S /D=C:\Tools\Shared: exit code $status, expected 2"; ok=1; }
  [[ ! -e "$dir/Tolvek.exe" ]] || { info "it installed in the shared folder"; ok=1; }
  [[ "$(cat "$dir/notes.txt")" == 'not ours' ]] || { info "the shared folder's file changed"; ok=1; }
  return $ok
}
check "a folder outside Program Files that holds other files is refused with exit code 2" \
  foreign_folder_refused

e2e_send target quit || true
e2e_report "installer round trip"
