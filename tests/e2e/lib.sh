# Harness for end-to-end tests of the Windows binaries under Wine. Source it from a bash script:
#
#   source tests/e2e/lib.sh
#   e2e_enter_namespace "$0" "$@"     # first: re-runs the script in a private mount namespace
#   e2e_setup                         # temp dir, masked /dev/ttyS*, Xvfb, prefix, pty pair, COM1
#   e2e_wine_bg probe "$PROBE"        # a Windows program with the modem shim, output to a file
#   ...
#   (cleanup runs on exit: our wineserver, our processes, our temp dir)
#
# A script run as `SCRIPT [MINGW_BUILD_DIR] [NATIVE_BUILD_DIR]` opens with `e2e_start_run LOCATE "$0" "$@"`
# (the programs, the namespace, the set-up) and closes with `e2e_report [WHAT]`.
#
# Every step is bounded by `timeout`. Only processes this script started are ended, each by its pid,
# and only our own wineserver, by its prefix. Settings (environment, all optional):
#   NIMBRA_MODEM_SHIM    path of modem_shim.so (needed by e2e_wine*)
#   E2E_KEEP=1           keep the temp dir after the run (for a post-mortem)
#   E2E_VERBOSE=1        say each step on stderr
# Every process of the chain runs at normal priority: a test that passes only at a raised priority would
# hide a key path that loses keys when the machine is busy.

E2E_LIB_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
E2E_DIR=""          # the run's temp dir: prefix, ptys, logs
E2E_PIDS=()         # every background process we started
E2E_DISPLAY=""      # our Xvfb, e.g. :7
E2E_PTY_KBD=""      # keyboard side of the pty pair: what the emulator writes to
E2E_PTY_COM=""      # Wine's side: the device that COM1 maps to
E2E_MODEM_LOG=""    # the modem shim's log of RTS/DTR changes

e2e_say() { [[ "${E2E_VERBOSE:-}" == 1 ]] && printf 'e2e: %s\n' "$*" >&2; return 0; }
e2e_die() { printf 'e2e: FAIL: %s\n' "$*" >&2; exit 1; }

# Monotonic-enough wall clock in microseconds, without a fork (bash 5).
e2e_now_us() { local t=${EPOCHREALTIME/./}; printf '%s' "$t"; }

# e2e_probe_dir MINGW_BUILD PROBE...: the folder holding the named probe programs: the cross build's, or, when
# it lacks one of them, a build of the probes on their own in build/e2e-probe (or NIMBRA_E2E_PROBE_BUILD).
e2e_probe_dir() {
  local probes="$1/tests/e2e/probe" name repo
  shift
  for name in "$@"; do
    [[ -f "$probes/$name" ]] && continue
    repo="$(cd "$E2E_LIB_DIR/../.." && pwd)"
    probes="${NIMBRA_E2E_PROBE_BUILD:-$repo/build/e2e-probe}"
    timeout 300 cmake -S "$E2E_LIB_DIR/probe" -B "$probes" -G Ninja \
      --toolchain "$repo/cmake/mingw-w64-x86_64.cmake" >/dev/null
    timeout 300 cmake --build "$probes" >/dev/null
    break
  done
  printf '%s' "$probes"
}

# e2e_locate_chain MINGW_BUILD NATIVE_BUILD: exports where the programs of the whole chain are (the driver, the
# settings program, the hook library, the keyboard emulator, the modem shim and the probes), unless the
# caller named them already, and stops when one is missing.
e2e_locate_chain() {
  e2e_locate_native "$2"
  export NIMBRA_TOLVEK="${NIMBRA_TOLVEK:-$1/driver/Tolvek.exe}"
  export NIMBRA_SETTINGS="${NIMBRA_SETTINGS:-$1/settings/NimbraKB.exe}"
  export NIMBRA_KELLIN="${NIMBRA_KELLIN:-$1/setuphooks/Kellin.dll}"
  local probes
  probes="$(e2e_probe_dir "$1" nimbra_text_target.exe nimbra_win_probe.exe \
    nimbra_installer_probe.exe)"
  export NIMBRA_TEXT_TARGET="${NIMBRA_TEXT_TARGET:-$probes/nimbra_text_target.exe}"
  export NIMBRA_WIN_PROBE="${NIMBRA_WIN_PROBE:-$probes/nimbra_win_probe.exe}"
  export NIMBRA_INSTALLER_PROBE="${NIMBRA_INSTALLER_PROBE:-$probes/nimbra_installer_probe.exe}"
  e2e_need_files "" "$NIMBRA_MODEM_SHIM" "$NIMBRA_KBEMU" "$NIMBRA_TOLVEK" "$NIMBRA_SETTINGS" "$NIMBRA_KELLIN" \
    "$NIMBRA_TEXT_TARGET" "$NIMBRA_WIN_PROBE" "$NIMBRA_INSTALLER_PROBE"
}

# e2e_locate_native NATIVE_BUILD: exports where the modem shim and the keyboard emulator are, unless the caller
# named them already.
e2e_locate_native() {
  export NIMBRA_MODEM_SHIM="${NIMBRA_MODEM_SHIM:-$1/tools/modem_shim/modem_shim.so}"
  export NIMBRA_KBEMU="${NIMBRA_KBEMU:-$1/tools/kbemu/kbemu}"
}

# e2e_need_files NOTE FILE...: stops at the first FILE that is missing, telling how to build it (and NOTE, when
# not empty).
e2e_need_files() {
  local note=$1 f
  shift
  for f in "$@"; do
    [[ -f "$f" ]] || e2e_die "missing $f (build the native and mingw presets first${note:+; $note})"
  done
}

# e2e_start_run LOCATE SCRIPT [MINGW_BUILD [NATIVE_BUILD]]: the opening of a script run as
# `SCRIPT [MINGW_BUILD_DIR] [NATIVE_BUILD_DIR]`; call it as `e2e_start_run LOCATE "$0" "$@"`. Sets mingw_build and
# native_build (default build/mingw and build/native), runs LOCATE MINGW_BUILD NATIVE_BUILD before the private
# namespace (it exports where the programs are and stops when one is missing, so that a missing one fails fast
# and plainly), re-runs SCRIPT with its own arguments in that namespace (e2e_enter_namespace), then sets
# `started` to the time of the set-up and makes it (e2e_setup).
e2e_start_run() {
  local locate=$1 repo
  shift
  repo="$(cd "$E2E_LIB_DIR/../.." && pwd)"
  mingw_build="$(realpath -m "${2:-$repo/build/mingw}")"
  native_build="$(realpath -m "${3:-$repo/build/native}")"
  if [[ "${E2E_IN_NAMESPACE:-}" != 1 ]]; then
    "$locate" "$mingw_build" "$native_build"
  fi
  e2e_enter_namespace "$@"
  started=$(e2e_now_us)
  e2e_setup
}

# info TEXT: a figure or remark, indented under the verdicts. differs EXPECTED GOT: what a failing check
# compared. elapsed_ms START_US: ms since a time from e2e_now_us.
info() { printf '     %s\n' "$*"; }
differs() { printf '       expected: %s\n       got:      %s\n' "$1" "$2"; }
elapsed_ms() { echo $(( ($(e2e_now_us) - $1) / 1000 )); }
# kbemu ARGS...: the keyboard emulator that e2e_locate_native found.
kbemu() { "$NIMBRA_KBEMU" "$@"; }

# e2e_start_window_probe SECONDS: starts the window and registry probe as "ask" (e2e_ask) for at most SECONDS,
# and waits until it is ready.
e2e_start_window_probe() {
  e2e_wine_bg ask "$1" "$NIMBRA_WIN_PROBE"
  e2e_wait_for ask '^ready' 40 || e2e_die "the window probe did not start (see $E2E_DIR/ask.err)"
}

# e2e_set_value ROOT PATH NAME HEX: the probe "ask" stores a binary registry value; stops the run when it cannot.
e2e_set_value() {
  [[ "$(e2e_ask ask set "$@")" == "set ok" ]] || e2e_die "registry set-up"
}

# e2e_start_target SECONDS: starts the text window "Nimbra target" as "target" (e2e_request) for at most
# SECONDS, and waits until it is ready.
e2e_start_target() {
  e2e_wine_bg target "$1" "$NIMBRA_TEXT_TARGET" --title "Nimbra target"
  e2e_wait_for target '^ready' 40 || e2e_die "the target window did not start (see $E2E_DIR/target.err)"
}

# e2e_start_driver SECONDS: starts Tolvek.exe as "driver" for at most SECONDS; leaves driver_bg (its background
# job) and driver_pid (the program), and stops the run when the program does not start.
e2e_start_driver() {
  e2e_wine_bg driver "$1" "$NIMBRA_TOLVEK"
  driver_bg=$E2E_BG_PID
  driver_pid=$(e2e_wait_program_pid "$driver_bg" 20) || e2e_die "Tolvek.exe did not start"
}

# e2e_types_into_target TEXT: the keyboard types TEXT, with human timing, into the window "target" brought to the
# front and emptied; the window then holds exactly TEXT.
e2e_types_into_target() {
  e2e_request target front front >/dev/null || true
  e2e_request target clear cleared >/dev/null
  kbemu --wpm 100 --text "$1" "$E2E_PTY_KBD"
  e2e_wait_text "\"$1\"" e2e_target_text
}

# e2e_pull_device: COM1's device goes away, as a serial adapter pulled out: the pseudo-terminal pair behind it
# is closed (its socat ends) and its links are removed. e2e_return_device: it comes back, the pair made again;
# the kernel gives it the lowest free numbers, the old ones unless another program took them meanwhile
# (E2E_PTY_COM and E2E_PTY_KBD name the new pair).
e2e_pull_device() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do
    if { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -q "link=$E2E_DIR/com "; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -f "$E2E_DIR/kbd" "$E2E_DIR/com"
}
e2e_return_device() { e2e_make_pty_pair; }

# e2e_target_text: the text that the window "target" holds, quoted.
e2e_target_text() { local t; t=$(e2e_request target text text) && printf '%s' "${t#text }"; }

# e2e_wait_text_within SECONDS PAUSE EXPECTED COMMAND...: waits until COMMAND prints EXPECTED (a window's text,
# quoted), at most SECONDS, asking every PAUSE seconds; tells what it got when the text does not come.
e2e_wait_text_within() {
  local pause=$2 expected=$3 text deadline=$(( $(e2e_now_us) + $1 * 1000000 ))
  shift 3
  while :; do
    text=$("$@") || text=""
    [[ "$text" == "$expected" ]] && return 0
    (( $(e2e_now_us) < deadline )) || break
    sleep "$pause"
  done
  differs "$expected" "$text"
  return 1
}

# e2e_wait_text EXPECTED COMMAND...: the same within 5 s, asking every 0.2 s. Typed text arrives within a few ms
# of the last key; the rest allows for a slow machine.
e2e_wait_text() { e2e_wait_text_within 5 0.2 "$@"; }

# e2e_start_settings_for_handover DRIVER_PID SECONDS [NAME]: starts the settings program (which raises the
# handover flag) while the window probe "ask" watches the flag, and waits until the driver no longer holds COM1;
# NAME (default settings) names its background job, a new one for every start in a run. Leaves
# settings_bg (the settings program's background job), flag_answer, released_at and settings_pid, the last three
# for e2e_released_in_time.
e2e_start_settings_for_handover() {
  e2e_ask_begin ask watch-flag 20000
  settings_started_at=$(e2e_now_us)
  e2e_wine_bg "${3:-settings}" "$2" "$NIMBRA_SETTINGS"
  settings_bg=$E2E_BG_PID
  released_at=$(e2e_wait_holds "$1" "$E2E_PTY_COM" no 20) || released_at=""
  flag_answer=$(e2e_ask_end ask 5) || true
  settings_pid=$(e2e_wait_program_pid "$settings_bg" 5) || settings_pid=""
}

# e2e_released_in_time [NOTE]: whether the driver let go of COM1 at most 1250 ms after the flag was raised, and
# not before the settings program was started, telling the time it took. The driver waits for the key's change
# and lets go within a few ms, so the probe, which looks at the flag every 2 ms from another process, may stamp
# the raise after the release: on a busy machine by a hundred ms and more, when the probe waits for a CPU. A
# time below 0 is that skew of the two observers; only a release before the start would be one before the raise.
e2e_released_in_time() {
  [[ "$flag_answer" =~ ^flag\ 1\ ([0-9]+)$ ]] || { differs "flag 1 <time>" "$flag_answer"; return 1; }
  [[ -n "$released_at" ]] || { info "the driver still holds COM1"; return 1; }
  local ms=$(( (released_at - BASH_REMATCH[1]) / 1000 ))
  info "the driver let go of COM1 $ms ms after the flag was raised${1:+ $1}"
  (( released_at >= settings_started_at && ms <= 1250 )) ||
    { info "released $(( (released_at - settings_started_at) / 1000 )) ms after the settings program's start"; return 1; }
}

# check NAME COMMAND...: one verdict line per check, counted in `passed` and `failed`.
passed=0
failed=0
check() {
  if "${@:2}"; then
    printf 'ok   %s\n' "$1"
    passed=$((passed + 1))
  else
    printf 'FAIL %s\n' "$1"
    failed=$((failed + 1))
  fi
}

# e2e_report [WHAT]: the close of a script: how long WHAT took since `started` (when named), the count of the
# verdicts, and the status to end with: 0 only when every check passed.
e2e_report() {
  [[ -z "${1:-}" ]] || info "$1 took $(elapsed_ms "$started") ms"
  printf '%d passed, %d failed\n' "$passed" "$failed"
  (( failed == 0 ))
}

# Re-runs the calling script inside a private mount namespace (we are root), so that the masks of
# e2e_mask_serial_devices never leak to the machine. Call it first, with "$0" "$@".
e2e_enter_namespace() {
  if [[ "${E2E_IN_NAMESPACE:-}" == 1 ]]; then return 0; fi
  [[ $(id -u) == 0 ]] || e2e_die "the harness needs root for its mount namespace"
  export E2E_IN_NAMESPACE=1
  exec unshare --mount --propagation private bash "$@"
}

# Masks every /dev/ttyS* (the machine's console among them) with /dev/null, so a wrong COM mapping
# writes nowhere. Wine itself maps COM ports it finds no registry value for to /dev/ttyS*: its first
# start in a prefix creates dosdevices/com1 -> /dev/ttyS0. Must run before any Wine process starts.
e2e_mask_serial_devices() {
  [[ "${E2E_IN_NAMESPACE:-}" == 1 ]] || e2e_die "mask only inside the private namespace (e2e_enter_namespace)"
  local dev
  for dev in /dev/ttyS*; do
    [[ -e "$dev" ]] || continue
    mount --bind /dev/null "$dev" || e2e_die "cannot mask $dev"
    [[ "$(stat -c %t:%T "$dev")" == 1:3 ]] || e2e_die "$dev is not masked"
  done
  e2e_say "masked $(ls /dev/ttyS* 2>/dev/null | wc -l) /dev/ttyS* devices"
}

# Creates the run's temp dir and arranges the cleanup on exit.
e2e_make_tempdir() {
  E2E_DIR="$(mktemp -d /tmp/nimbra-e2e.XXXXXX)" || e2e_die "mktemp"
  E2E_MODEM_LOG="$E2E_DIR/modem.log"
  : >"$E2E_MODEM_LOG"
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
  e2e_say "temp dir $E2E_DIR"
}

# Starts Xvfb on a display it chooses itself (-displayfd), so parallel runs never collide.
e2e_start_xvfb() {
  local fdfile="$E2E_DIR/xvfb.display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fdfile" >"$E2E_DIR/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -s "$fdfile" ]] && break
    sleep 0.05
  done
  [[ -s "$fdfile" ]] || e2e_die "Xvfb did not start (see $E2E_DIR/xvfb.log)"
  E2E_DISPLAY=":$(head -n1 "$fdfile")"
  timeout 10 xdpyinfo -display "$E2E_DISPLAY" >/dev/null 2>&1 || e2e_die "Xvfb on $E2E_DISPLAY does not answer"
  e2e_say "Xvfb on $E2E_DISPLAY"
}

# The environment of every Wine command of this run.
e2e_wine_env() {
  printf '%s\n' "WINEPREFIX=$E2E_DIR/prefix" "WINEDEBUG=${E2E_WINEDEBUG:--all}" "WINEDLLOVERRIDES=mscoree,mshtml=" \
    "DISPLAY=$E2E_DISPLAY" "NIMBRA_MODEM_LOG=$E2E_MODEM_LOG"
}

# Runs a command (wine, wineboot, wineserver, ...) in our prefix, bounded by SECONDS.
e2e_in_prefix() {
  local seconds=$1; shift
  local -a envs
  mapfile -t envs < <(e2e_wine_env)
  env "${envs[@]}" timeout "$seconds" "$@"
}

# Creates and boots a fresh prefix quietly (no Mono or Gecko prompts).
e2e_make_prefix() {
  local t0; t0=$(e2e_now_us)
  e2e_in_prefix 120 wineboot --init >"$E2E_DIR/wineboot.log" 2>&1 || e2e_die "wineboot failed (see $E2E_DIR/wineboot.log)"
  e2e_say "prefix booted in $(( ($(e2e_now_us) - t0) / 1000 )) ms"
}

# Creates a connected pair of pseudo-terminals, both raw, linked as $E2E_DIR/kbdNAME (the keyboard's side)
# and $E2E_DIR/comNAME (Wine's side). Raw on both sides matters: the make codes include ^C, ^Q, ^S, ^\ and
# friends.
e2e_pty_pair() {
  local kbd="$E2E_DIR/kbd$1" com="$E2E_DIR/com$1" i
  socat -d -d "pty,raw,echo=0,link=$kbd" "pty,raw,echo=0,link=$com" >"$E2E_DIR/socat$1.log" 2>&1 &
  E2E_PIDS+=($!)
  for ((i = 0; i < 100; i++)); do
    [[ -L "$kbd" && -L "$com" ]] && break
    sleep 0.05
  done
  [[ -L "$kbd" && -L "$com" ]] || e2e_die "socat made no pty pair (see $E2E_DIR/socat$1.log)"
}

# The pair for COM1: bytes written to E2E_PTY_KBD come out of E2E_PTY_COM.
e2e_make_pty_pair() {
  e2e_pty_pair ""
  E2E_PTY_KBD="$(readlink -f "$E2E_DIR/kbd")"
  E2E_PTY_COM="$(readlink -f "$E2E_DIR/com")"
  e2e_say "pty pair: keyboard $E2E_PTY_KBD -> COM1 $E2E_PTY_COM"
}

# Maps the Windows port NAME (default COM1) to DEVICE in our prefix's registry, and restarts our
# wineserver so that Wine's mount manager applies it on the next start.
e2e_map_port() {
  local device=$1 name=${2:-COM1}
  case "$device" in /dev/ttyS*) e2e_die "refusing to map $name to $device" ;; esac
  e2e_in_prefix 60 wine reg add 'HKLM\Software\Wine\Ports' /v "$name" /t REG_SZ /d "$device" /f \
    >>"$E2E_DIR/wine.log" 2>&1 || e2e_die "reg add $name failed"
  # The mount manager reads the Ports key when it starts: restart our wineserver (and with it every
  # Wine process of the prefix) so that the next program sees the mapping.
  e2e_in_prefix 30 wineserver -k >/dev/null 2>&1 || true
  e2e_in_prefix 30 wineserver -w >/dev/null 2>&1 || true
  e2e_say "$name -> $device"
}

# Runs a Windows program in our prefix in the foreground, with the modem shim preloaded:
#   e2e_wine SECONDS program.exe args...
e2e_wine() {
  local seconds=$1; shift
  [[ -f "${NIMBRA_MODEM_SHIM:-}" ]] || e2e_die "NIMBRA_MODEM_SHIM does not name the modem shim library"
  LD_PRELOAD="$NIMBRA_MODEM_SHIM" e2e_in_prefix "$seconds" wine "$@"
}

# Starts a Windows program in the background, stdin from a fifo ($E2E_DIR/NAME.in, kept open by
# us on fd that e2e_send writes to), stdout and stderr to $E2E_DIR/NAME.out and NAME.err:
#   e2e_wine_bg NAME SECONDS program.exe args...
# Sets E2E_BG_PID to the pid of the `timeout` that bounds it.
e2e_wine_bg() {
  local name=$1 seconds=$2; shift 2
  [[ -f "${NIMBRA_MODEM_SHIM:-}" ]] || e2e_die "NIMBRA_MODEM_SHIM does not name the modem shim library"
  mkfifo "$E2E_DIR/$name.in"
  LD_PRELOAD="$NIMBRA_MODEM_SHIM" e2e_in_prefix "$seconds" wine "$@" <"$E2E_DIR/$name.in" \
    >"$E2E_DIR/$name.out" 2>"$E2E_DIR/$name.err" &
  E2E_BG_PID=$!
  E2E_PIDS+=("$E2E_BG_PID")
  # Opening the fifo's write end unblocks the program's stdin; keep it open until cleanup.
  eval "exec {E2E_FD_$name}>\"\$E2E_DIR/\$name.in\""
}

# Sends one line to a background program's stdin: e2e_send NAME TEXT
e2e_send() {
  local fdvar="E2E_FD_$1"
  # In a subshell: when the program has already ended, SIGPIPE ends the subshell, not the test.
  ( printf '%s\n' "$2" >&"${!fdvar}" ) 2>/dev/null
}

# Waits until a background program's output has a line matching REGEX: e2e_wait_for NAME REGEX [SECONDS]
e2e_wait_for() {
  local name=$1 regex=$2 seconds=${3:-10}
  local deadline=$(( $(e2e_now_us) + seconds * 1000000 ))
  while (( $(e2e_now_us) < deadline )); do
    grep -Eq -- "$regex" "$E2E_DIR/$name.out" 2>/dev/null && return 0
    sleep 0.02
  done
  return 1
}

# Everything a test needs, in the order that keeps the console safe: namespace masks before Wine.
e2e_setup() {
  e2e_make_tempdir
  e2e_mask_serial_devices
  e2e_start_xvfb
  e2e_make_pty_pair
  e2e_make_prefix
  e2e_map_port "$E2E_PTY_COM" COM1
}

# Ends our wineserver (by our prefix), then the processes we started (by pid), then removes the
# temp dir unless E2E_KEEP=1.
e2e_cleanup() {
  local status=$?
  if [[ -n "$E2E_DIR" && -d "$E2E_DIR/prefix" ]]; then
    e2e_in_prefix 30 wineserver -k >/dev/null 2>&1 || true
  fi
  local pid
  for pid in "${E2E_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${E2E_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [[ -n "$E2E_DIR" && -d "$E2E_DIR" ]]; then
    if [[ "${E2E_KEEP:-}" == 1 ]]; then
      printf 'e2e: kept %s\n' "$E2E_DIR" >&2
    elif [[ $status != 0 ]]; then
      # Keep the logs of a failed run, not the prefix (hundreds of MB).
      rm -rf "$E2E_DIR/prefix"
      printf 'e2e: logs kept in %s\n' "$E2E_DIR" >&2
    else
      rm -rf "$E2E_DIR"
    fi
  fi
  return $status
}

# --- Helpers of the scenario tests (run_scenarios.sh), the demo and the pictures ---------------------------

# The pid of the Windows program started by e2e_wine_bg (whose E2E_BG_PID is the subshell around
# `timeout wine ...`): the first process below it whose argv[0] is a Windows program (Wine gives the
# process the program's path as argv[0]; the launcher's exec chain keeps the pid).
e2e_program_pid() {
  local pid=$1 child argv0 i
  for ((i = 0; i < 6; i++)); do
    child=$(pgrep -P "$pid" | head -n1)
    [[ -n "$child" ]] || return 1
    pid=$child
    argv0=$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -n1)
    if [[ "${argv0,,}" == *.exe ]]; then
      printf '%s' "$pid"
      return 0
    fi
  done
  return 1
}

# Waits until e2e_program_pid finds the program: e2e_wait_program_pid BGPID [SECONDS]
e2e_wait_program_pid() {
  local deadline=$(( $(e2e_now_us) + ${2:-20} * 1000000 )) pid
  while (( $(e2e_now_us) < deadline )); do
    pid=$(e2e_program_pid "$1") && { printf '%s' "$pid"; return 0; }
    sleep 0.02
  done
  return 1
}

# Whether process PID has DEVICE open (one of its descriptors links to it).
e2e_holds() {
  [[ -n "$(find "/proc/$1/fd" -maxdepth 1 -lname "$2" -print -quit 2>/dev/null)" ]]
}

# Polls every ~10 ms until e2e_holds PID DEVICE answers WANT (yes or no), at most SECONDS; prints the
# Unix time in microseconds at which it did: e2e_wait_holds PID DEVICE yes|no SECONDS
e2e_wait_holds() {
  local pid=$1 device=$2 want=$3 deadline=$(( $(e2e_now_us) + $4 * 1000000 )) now
  while :; do
    now=$(e2e_now_us)
    if e2e_holds "$pid" "$device"; then [[ $want == yes ]] && break; else [[ $want == no ]] && break; fi
    (( now < deadline )) || return 1
    sleep 0.01
  done
  printf '%s' "$now"
}

# Whether process PID runs in this run's prefix (its environment names it): a pid to be signalled is
# checked so, since a pid can be reused by any process of the machine once ours has ended.
e2e_of_our_prefix() {
  { tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$E2E_DIR/prefix"
}

# Whether a process is still alive.
e2e_alive() { [[ -d "/proc/$1" ]] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }

# Waits until a process has ended: e2e_wait_gone PID SECONDS
e2e_wait_gone() {
  local deadline=$(( $(e2e_now_us) + $2 * 1000000 ))
  while e2e_alive "$1"; do
    (( $(e2e_now_us) < deadline )) || return 1
    sleep 0.05
  done
}

# Question and answer with a probe that numbers its answers (nimbra_win_probe): the fields go out joined
# by tabs, and the answer line "<n> ..." comes back without its number.
#   e2e_ask NAME FIELD...        (prints the answer; fails on a time-out of E2E_ASK_SECONDS, default 20)
#   e2e_ask_begin NAME FIELD...; ...; e2e_ask_end NAME [SECONDS]    for a question that waits for an event
e2e_ask_begin() {
  local name=$1 seqfile="$E2E_DIR/$1.seq" seq=0
  shift
  [[ -f "$seqfile" ]] && seq=$(<"$seqfile")
  echo $((seq + 1)) >"$seqfile"
  local IFS=$'\t'
  e2e_send "$name" "$*"
}
e2e_ask_end() {
  local name=$1 seq
  seq=$(<"$E2E_DIR/$name.seq")
  e2e_wait_for "$name" "^$seq " "${2:-${E2E_ASK_SECONDS:-20}}" || { echo "no-answer"; return 1; }
  sed -n "s/^$seq //p" "$E2E_DIR/$name.out" | head -n1
}
e2e_ask() {
  e2e_ask_begin "$@"
  e2e_ask_end "$1"
}

# Sends COMMAND to a background program and prints the first new output line that starts with PREFIX
# (the programs that answer without numbers, nimbra_text_target): e2e_request NAME COMMAND PREFIX [SECONDS]
e2e_request() {
  local name=$1 command=$2 prefix=$3 seconds=${4:-10} before now
  before=$(grep -c -- "^$prefix" "$E2E_DIR/$name.out" 2>/dev/null) || before=0
  e2e_send "$name" "$command"
  local deadline=$(( $(e2e_now_us) + seconds * 1000000 ))
  while :; do
    now=$(grep -c -- "^$prefix" "$E2E_DIR/$name.out" 2>/dev/null) || now=0
    (( now > before )) && break
    (( $(e2e_now_us) < deadline )) || return 1
    sleep 0.02
  done
  grep -- "^$prefix" "$E2E_DIR/$name.out" | sed -n "$((before + 1))p"
}
