#!/usr/bin/env bash
# Measurements of the driver Tolvek.exe under Wine, in one fresh prefix, every process at normal priority:
#
#   fidelity  English text, and a form being filled in (tests/bench/form.kbs: Tab, selections, forward
#             delete, application keys, the Windows key), typed with human timing (kbemu --wpm: holds of
#             116 ms on average, so keys roll over at speed) at 30, 50, 80 and 120 wpm into a window, and how
#             much of it arrives right, in order: on the idle machine, then with LOAD busy processes
#             (sha256sum of /dev/zero) running beside it
#   latency   from a key's make byte on the pseudo-terminal to its character in a window, over KEYS keys,
#             side by side with the bare chain: a program that waits on its port and types each byte's
#             character at once (nimbra_com_probe --type), so that Wine's and the window's share is known,
#             and with the same chain waiting as the driver waits between keys (--read-wait: the port in
#             overlapped mode, a pending read of one byte in place of WaitCommEvent, which under Wine is
#             a helper thread that samples the line every millisecond; then it reads only what the port
#             holds, as the driver does). The three run at once, the driver on COM1, the bare chains on
#             COM2 and COM3, each on a pty pair of its own, and get the same keys in ROUNDS rounds, a third
#             of a key's period apart, so that a slow stretch of the machine weighs on all alike; each
#             figure is given to the window's EN_CHANGE and to its thread taking the key. Each chain's first
#             key is not counted
#   repeat    delay and intervals of held keys, from the times at which the window got each character and
#             at which its thread took each key press from its queue
#   idle      CPU and wake-ups of the idle driver over IDLE seconds, per thread, with Wine's server; then
#             the same for a program that does nothing but wait on COM1, to tell the driver's own cost
#             from Wine's
#   handover  over HANDOVERS starts of the settings program beside the running driver: how long after the
#             raised flag the driver lets go of COM1, and how long after the settings program stops (killed
#             while it reads, or closed with OK before its page opens the port and lowering the flag, in
#             turn) the driver holds COM1 again. Two starts in four come right after the driver took the
#             keyboard back, its reader in its first wait on the port (a comm-event wait, which also watches
#             the line's state); before the other two a key is typed, so that the reader waits in a read
#             wait, as after any key; the release is given for each
#   sim       (with --sim-seeds N, N > 0) the simulator's fidelity benchmark, typing_fidelity, N seeds, and
#             the key path benchmark's latency in virtual time (byte -> first effect, over 60 phases)
#
#   scripts/measure/measure.sh [--keys N] [--rounds N] [--holds N] [--idle S] [--chars N] [--load N]
#                              [--handovers N] [--sim-seeds N] [--results FILE] [--logs DIR] [--mingw DIR] [--native DIR]
#
# Defaults: 600 keys in 30 rounds, 8 holds of 6 s, 60 s idle, 300 characters per fidelity row, 16 busy
# processes, 10 simulator seeds; about 30 minutes. Prints the figures; --results also appends them, with the method and
# the machine, to FILE (scripts/measure/LOG.md keeps such runs; RESULTS.md beside it says where each figure
# stands); --logs keeps the run's logs (what was
# sent, what the window got, the snapshots) in DIR. Needs root.
#
# How the two ends of the latency are timed: kbemu --log stamps each byte right after its write() to the
# keyboard side of the pty pair (CLOCK_REALTIME); the target window (nimbra_text_target --echo) stamps each
# EN_CHANGE of its edit control, in its own window procedure, with GetSystemTimePreciseAsFileTime, which
# Wine reads from the same CLOCK_REALTIME. The window's thread blocks in GetMessage, so it handles the
# character as soon as it is queued. With --stamp-keys it also stamps each key press as its thread takes it
# from the queue, before the edit control handles it: the second latency table ends there, without the
# edit control's own work (about 10 ms a character under Wine, and its spread of several ms, the same for
# every chain). On a real line the byte's last (stop) bit ends 10 bits at 4800 baud,
# 2.083 ms, after its first bit; the pty delivers it at once, so the figure "from the last bit" is the
# write time plus 2.083 ms.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
source "$repo/tests/e2e/lib.sh"

keys=600 rounds=30 holds=8 idle=60 chars=300 load=16 handovers=6 sim_seeds=10 results="" logs=""
mingw_build="$repo/build/mingw"
native_build="$repo/build/native"
while (($#)); do
  case "$1" in
    --keys) keys=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --holds) holds=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    --chars) chars=$2; shift 2 ;;
    --load) load=$2; shift 2 ;;
    --sim-seeds) sim_seeds=$2; shift 2 ;;
    --handovers) handovers=$2; shift 2 ;;
    --results) results="$(realpath -m "$2")"; shift 2 ;;
    --logs) logs="$(realpath -m "$2")"; shift 2 ;;
    --mingw) mingw_build="$(realpath -m "$2")"; shift 2 ;;
    --native) native_build="$(realpath -m "$2")"; shift 2 ;;
    *) sed -n '2,/Needs root/p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
export NIMBRA_MODEM_SHIM="$native_build/tools/modem_shim/modem_shim.so"
kbemu_bin="$native_build/tools/kbemu/kbemu"
fidelity_bin="$native_build/tests/bench/typing_fidelity"
bench_bin="$native_build/tests/bench/key_path_bench"
tolvek="$mingw_build/driver/Tolvek.exe"
probes="$mingw_build/tests/e2e/probe"
for f in "$NIMBRA_MODEM_SHIM" "$kbemu_bin" "$tolvek" "$probes/nimbra_text_target.exe" \
  "$probes/nimbra_win_probe.exe" "$probes/nimbra_com_probe.exe"; do
  [[ -f "$f" ]] || e2e_die "missing $f (build the native and mingw presets first)"
done
((sim_seeds == 0)) || [[ -x "$fidelity_bin" && -x "$bench_bin" ]] ||
  e2e_die "missing $fidelity_bin or $bench_bin (build the native preset)"
export NIMBRA_SETTINGS="$mingw_build/settings/NimbraKB.exe"
e2e_enter_namespace "$0" --keys "$keys" --rounds "$rounds" --holds "$holds" --idle "$idle" --chars "$chars" --load "$load" \
  --handovers "$handovers" --sim-seeds "$sim_seeds" --mingw "$mingw_build" --native "$native_build" ${results:+--results "$results"} \
  ${logs:+--logs "$logs"}
# Everything at normal priority: a figure that holds only at a raised priority hides a fault.
unset E2E_NICE
kbemu() { "$kbemu_bin" "$@"; }
analyse() { python3 "$here/analyse.py" "$@"; }
report="$(mktemp /tmp/nimbra-measure.XXXXXX)"
# The commit is named as the run starts (the tree may move on meanwhile), and a tree with changes to
# tracked files (other than these notes and results), or binaries from elsewhere, are said so.
commit="$(git -C "$repo" log -1 --format='%h %s' 2>/dev/null | cut -c1-80)"
[[ -z "$(git -C "$repo" status --porcelain --untracked-files=no -- . ':(exclude)scripts/measure' 2>/dev/null)" ]] ||
  commit+="; the tree had changes"
[[ "$mingw_build" == "$repo/build/mingw" ]] || commit+="; binaries of $mingw_build"
out() { printf '%s\n' "$*" | tee -a "$report"; }
lines_of() { wc -l <"$E2E_DIR/$1.out"; }
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
busy_pids=()
stop_busy() {
  local pid
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy_pids=()
}
# The busy processes end with the run, however it ends (after e2e_setup, whose own trap this replaces).
on_exit() {
  local status=$?
  stop_busy
  (exit "$status")
  e2e_cleanup
}

# --- the simulator's fidelity benchmark, before anything else loads the machine -----------------------------
if ((sim_seeds > 0)); then
  out "## Typing fidelity on the simulator (typing_fidelity --seeds $sim_seeds, tests/bench/english.txt and form.kbs)"
  out "$("$fidelity_bin" --seeds "$sim_seeds")"
  out ""
  out "## Latency in virtual time on the simulator (key_path_bench, byte -> first effect, 60 phases)"
  out "$("$bench_bin" --benchmark_filter='FirstEffect|Replacement' 2>/dev/null | grep -E '^BM_' |
    sed -E 's/ +[0-9.]+ ms +[0-9.]+ ms +[0-9]+ +(items_per_second=[^ ]+ )?/: /')"
  out ""
fi

e2e_setup
trap on_exit EXIT
# The bare chains' ports, COM2 and COM3, each on a pty pair of its own (COM1 is the driver's), mapped before
# any program of the prefix starts.
extra_kbd=()
for n in 2 3; do
  e2e_pty_pair "$n"
  extra_kbd+=("$(readlink -f "$E2E_DIR/kbd$n")")
  e2e_map_port "$(readlink -f "$E2E_DIR/com$n")" "COM$n"
done
e2e_wine_bg ask 3000 "$probes/nimbra_win_probe.exe"
e2e_wait_for ask '^ready' 40 || e2e_die "the window probe did not start"
# The handover key exists, so that the driver's watcher runs as it does after the settings program's first
# start (without it the watcher creates the key and ends): its cost is part of the idle figure.
[[ "$(e2e_ask ask set HKCU 'Software\ZelqAppFlag' ZelqAppInited 00)" == "set ok" ]] || e2e_die "registry set-up"
# Wide enough that a latency round's text (each chain's keys of the round) stays on one line: a line that
# wraps makes the edit control lay out the whole paragraph again for every character after the wrap,
# several ms each.
e2e_wine_bg target 3000 "$probes/nimbra_text_target.exe" --echo --stamp-keys --title "Nimbra measurements" \
  --size 960 200
e2e_wait_for target '^ready' 40 || e2e_die "the target window did not start"

# --- latency: lower-case letters and spaces only, one make byte per character ------------------------------
# The three chains run at once, each on its own port and pty pair, and type into the one window; in each
# round every chain gets the same keys, a third of a key's period after the one before it, the order
# turning with the round. A slow stretch of the machine or of the window (under Wine the edit control has
# episodes of seconds in which it takes 15 to 50 ms a character) thus weighs on all chains alike: when
# the chains took turns, such an episode fell into one chain's turn and decided its p99. Each chain types
# its own characters, by which the window's changes are told apart.
period=150 # press 80 + gap 70
text=$(python3 -c '
import random, sys
words = "the quick brown fox jumps over lazy dogs while nimbra keys type each letter in turn".split()
rng, out = random.Random(7), ""
while len(out) < int(sys.argv[1]):
    out += rng.choice(words) + " "
print(out[: int(sys.argv[1])].rstrip().ljust(int(sys.argv[1]), "x"), end="")' "$(( (keys + rounds - 1) / rounds ))")
letters="abcdefghijklmnopqrstuvwxyz "
names=("bare chain" "bare chain, read wait" driver)
alphabets=("ABCDEFGHIJKLMNOPQRSTUVWXYZ-" '0123456789!#$%&*+=?@^~;<>/.' "$letters")
texts=()
for alphabet in "${alphabets[@]}"; do
  texts+=("$(python3 -c 'import sys; print(sys.argv[1].translate(str.maketrans(sys.argv[2], sys.argv[3])), end="")' \
    "$text" "$letters" "$alphabet")")
done
# A bare chain types what each make byte stands for, in its own characters: the bytes come from the
# emulator's own layout.
make_bytes=$(kbemu --dry-run --press 10 --gap 10 --jitter 0 --text "$letters" | awk '$2 !~ /^[89a-f]/ { print $2 }')
type_map() {  # type_map ALPHABET: byte:character pairs for nimbra_com_probe --type
  python3 -c 'import sys
print(",".join(f"{b}:{ord(ch):x}" if ch == " " else f"{b}:{ch}" for b, ch in zip(sys.argv[1].split(), sys.argv[2])), end="")' \
    "$make_bytes" "$1"
}
e2e_wine_bg driver 3000 "$tolvek"
driver_pid=$(e2e_wait_program_pid "$E2E_BG_PID" 20) || e2e_die "Tolvek.exe did not start"
e2e_wait_holds "$driver_pid" "$E2E_PTY_COM" yes 20 >/dev/null || e2e_die "Tolvek.exe did not open COM1"
# Its threads before any byte: its own, and the first of Wine's wait helpers, which ends with the first byte.
ls "/proc/$driver_pid/task" >"$E2E_DIR/driver-threads"
bare_pids=()
e2e_wine_bg bare 3000 "$probes/nimbra_com_probe.exe" --port COM2: --type "$(type_map "${alphabets[0]}")" --seconds 2900
e2e_wait_for bare '^ready' 20 || e2e_die "the bare chain did not open COM2"
bare_pids+=("$(e2e_program_pid "$E2E_BG_PID")")
e2e_wine_bg readwait 3000 "$probes/nimbra_com_probe.exe" --port COM3: --type "$(type_map "${alphabets[1]}")" \
  --seconds 2900 --read-wait
e2e_wait_for readwait '^ready' 20 || e2e_die "the read-wait chain did not open COM3"
bare_pids+=("$(e2e_program_pid "$E2E_BG_PID")")
e2e_request target front front >/dev/null
ptys=("${extra_kbd[0]}" "${extra_kbd[1]}" "$E2E_PTY_KBD")
# Each chain's first key is not counted: it is not what a typist meets (the driver's first wait also
# watches the line state and is served by Wine's helper thread; it took 2 to 4 ms to the queue against 1 ms).
for pty in "${ptys[@]}"; do
  kbemu --press 80 --text x "$pty"
  sleep 0.3
done
latency_args=()
for ((round = 1; round <= rounds; round++)); do
  e2e_request target clear cleared >/dev/null
  from=$(( $(lines_of target) + 1 ))
  typing=()
  for i in 0 1 2; do
    kbemu --log --wait $(( (i + round) % 3 * period / 3 )) --press 80 --gap 70 --jitter 10 --seed "$((6 + round))" \
      --text "$text" "${ptys[i]}" >"$E2E_DIR/sent-$i-$round.log" &
    typing+=($!)
  done
  wait "${typing[@]}"
  sleep 1
  for i in 0 1 2; do
    latency_args+=("${names[i]}" "${texts[i]}" "$E2E_DIR/sent-$i-$round.log" "$from-$(lines_of target)")
  done
done
e2e_send bare quit || true
e2e_send readwait quit || true
for pid in "${bare_pids[@]}"; do e2e_wait_gone "$pid" 10 || e2e_die "a bare chain did not end"; done
out "## Latency: make byte on the pty -> character in the window ($keys keys a chain in $rounds rounds, press 80 ms, gap 70 ms)"
out "Three chains at once, each on its own port, their keys $((period / 3)) ms apart in turning order: the bare"
out "chain waiting in WaitCommEvent (synchronous mode), the same waiting in a pending read as the driver does,"
out "the driver:"
out "$(analyse latency "$E2E_DIR/target.out" "${latency_args[@]}")"
out ""
# --- repeat timing --------------------------------------------------------------------------------------
ranges=()
((holds > 0)) || out "(repeat timing skipped: --holds 0)"
for ((i = 0; i < holds; i++)); do
  e2e_request target clear cleared >/dev/null
  from=$(( $(lines_of target) + 1 ))
  kbemu --hold e:6000 "$E2E_PTY_KBD"
  sleep 0.3
  ranges+=("$from-$(lines_of target)")
done
if ((holds > 0)); then
  out "## Repeat timing: $holds holds of 6 s (delay 250 ms, interval 150 ms by design)"
  out "$(analyse repeat "$E2E_DIR/target.out" "${ranges[@]}")"
  out ""
fi

# --- typing fidelity -------------------------------------------------------------------------------------
passage=$(python3 -c '
import sys
text = open(sys.argv[1]).read().strip()
n = int(sys.argv[2])
print(text if len(text) <= n else text[: text.rfind(" ", 0, n)], end="")' "$repo/tests/bench/english.txt" "$chars")
# The second text, a form being filled in (Tab, selections, forward delete, application keys, the Windows
# key), as a key script; what the window must show once every step came once and in its place.
form_script="$repo/tests/bench/form.kbs"
form_text=$(analyse form-text "$form_script") && form_text=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1]), end="")' "$form_text")
fidelity_rows() {  # fidelity_rows LABEL: one row per speed and text
  local wpm got
  for wpm in 30 50 80 120; do
    fidelity_row "$1" "$wpm" "$passage" --text "$passage"
  done
  for wpm in 30 50 80 120; do
    fidelity_row "$1, form" "$wpm" "$form_text" --script "$form_script"
  done
}
fidelity_row() {  # fidelity_row LABEL WPM WANT KBEMU-INPUT...
  local label=$1 wpm=$2 want=$3 got
  shift 3
  e2e_request target clear cleared >/dev/null
  kbemu --log --wpm "$wpm" --seed "$wpm" "$@" "$E2E_PTY_KBD" >"$E2E_DIR/sent-fidelity.log"
  # On a loaded machine the chain can run seconds behind: wait until the window has not changed for 2 s.
  local lines=-1 quiet=0
  local waited=0
  while ((quiet < 10 && waited++ < 150)); do
    sleep 0.2
    if (( $(lines_of target) == lines )); then quiet=$((quiet + 1)); else quiet=0; lines=$(lines_of target); fi
  done
  got=$(e2e_request target text text 20) && got=${got#text }
  out "$(analyse fidelity "$label" "$wpm" "$want" "$got" "$E2E_DIR/sent-fidelity.log")"
}
if ((chars > 0)); then
  out "## Typing fidelity under Wine: ${#passage} characters of tests/bench/english.txt, and the form of tests/bench/form.kbs, per row, kbemu --wpm"
  out "Load average before, with only the run's own processes and what else the machine runs: $(cut -d' ' -f1-3 /proc/loadavg)"
  out ""
  out "Differences, each with its context, are on the standard error. Held past the delay: keys whose break"
  out "the emulator wrote 250 ms or more after their make (a late write on a busy machine): such a key repeats;"
  out "in the form, Shift held over a selection is counted too, and repeats nothing. The form's text is what the"
  out "window shows once every step came once and in its place (analyse.py form-text)."
  out ""
  out "| load added, text | wpm | characters | right | lost | extra | wrong | held past the delay |"
  out "|---|---|---|---|---|---|---|---|"
  fidelity_rows none
  for ((i = 0; i < load; i++)); do
    sha256sum /dev/zero >/dev/null &
    busy_pids+=($!)
  done
  sleep 2
  fidelity_rows "$load busy"
  out ""
  out "Load average with $load busy processes at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
  stop_busy
  out ""
fi

# --- idle CPU ---------------------------------------------------------------------------------------------
our_wineserver() {
  local p
  for p in $(pgrep -x wineserver64; pgrep -x wineserver); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$E2E_DIR/prefix" && { echo "$p"; return; }
  done
}
# The time on a CPU is the scheduler's own count in nanoseconds (schedstat), not utime + stime, which are
# sampled at the timer tick: a thread that runs 0.1 ms now and then is charged a whole 10 ms tick or nothing.
snapshot() {  # snapshot LABEL PID...: "<label> <tid> <ns on a CPU> <voluntary> <involuntary switches>"
  local label=$1 pid task
  shift
  for pid in "$@"; do
    for task in /proc/"$pid"/task/*; do
      printf '%s %s %s %s %s\n' "$label" "${task##*/}" "$(cut -d' ' -f1 "$task/schedstat")" \
        "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status")" \
        "$(awk '/^nonvoluntary_ctxt_switches/ { print $2 }' "$task/status")"
    done
  done
}
wineserver_pid=$(our_wineserver)
measure_idle() {  # measure_idle NAME PID [OWN]: snapshots IDLE seconds apart of the program and the wineserver
  { snapshot "$1" "$2"; snapshot wineserver "$wineserver_pid"; } >"$E2E_DIR/idle-$1-before"
  sleep "$idle"
  { snapshot "$1" "$2"; snapshot wineserver "$wineserver_pid"; } >"$E2E_DIR/idle-$1-after"
  analyse cpu "$E2E_DIR/idle-$1-before" "$E2E_DIR/idle-$1-after" "$idle" ${3:+"$3"}
}
# A switch is not always a wake-up: under Wine every registry read and every timed wait is a round trip to
# Wine's server, in which the thread blocks for some microseconds while it is awake anyway. perf trace
# lists the system calls in which a thread slept 10 ms or more; each ended in a wake-up from sleep. Its
# own window, after the one above: tracing Wine's wait helper (thousands of calls a second) costs CPU.
measure_sleeps() {  # measure_sleeps NAME PID OWN
  command -v perf >/dev/null || { echo "(wake-ups from sleep not measured: no perf)"; return; }
  local seconds=$(( idle < 30 ? idle : 30 ))
  perf trace --duration 10 -p "$2" -o "$E2E_DIR/idle-$1-sleeps" 2>/dev/null &
  local tracer=$!
  sleep "$seconds"
  kill -INT "$tracer" 2>/dev/null || true
  wait "$tracer" 2>/dev/null || true
  analyse sleeps "$E2E_DIR/idle-$1-sleeps" "$seconds" "$3"
}
if ((idle > 0)); then
  # The machine settles first: right after the busy processes, a thread's every wake-up runs on cold caches
  # and behind the kernel's clean-up of sixteen processes, and the idle figure would measure that.
  sleep $(( load > 0 && chars > 0 ? 20 : 2 ))
  out "## Idle CPU over $idle s (per thread: CPU, and switches per second, voluntary + involuntary)"
  out "The idle driver, Tolvek.exe (pid $driver_pid), with its wineserver:"
  out "$(measure_idle driver "$driver_pid" "$E2E_DIR/driver-threads")"
  out "$(measure_sleeps driver "$driver_pid" "$E2E_DIR/driver-threads")"
fi
# --- handover both ways -------------------------------------------------------------------------------------
# The driver lets go of COM1 when the settings program raises the flag, and holds it again when that program
# stops: killed while it reads (odd rounds), or closed with OK right after its sheet shows, before its page
# opens the port (even rounds). Times are from the flag's raise (seen by the window probe) and from the kill
# or the flag's lowering to the moment the driver's process holds (or no longer holds) the device, polled every 10 ms.
if ((handovers > 0)); then
  [[ "$(e2e_ask ask set HKCU 'Software\KBAppFlag' InitedFlag 01)" == "set ok" ]] || e2e_die "registry set-up"
  releases=() releases_typed=() backs_kill=() backs_ok=()
  for ((round = 1; round <= handovers; round++)); do
    rm -f "$E2E_DIR/settings.in"
    # Rounds 1, 2, 5, 6, ...: a key typed first (the first round follows the keys above anyway); the others
    # follow the take-back of the round before with nothing typed.
    typed=$(( (round - 1) / 2 % 2 == 0 ))
    if ((typed)); then
      kbemu --press 80 --text x "$E2E_PTY_KBD"
      sleep 0.5
    fi
    e2e_start_settings_for_handover "$driver_pid" 60
    if [[ "$flag_answer" =~ ^flag\ 1\ ([0-9]+)$ && -n "$released_at" ]]; then
      ms=$(( (released_at - BASH_REMATCH[1]) / 1000 ))
      if ((typed)); then releases_typed+=("$ms"); else releases+=("$ms"); fi
    fi
    [[ -n "$settings_pid" ]] || continue
    if ((round % 2 == 1)); then
      e2e_wait_holds "$settings_pid" "$E2E_PTY_COM" yes 10 >/dev/null || continue
      stopped_at=$(e2e_now_us)
      kill -9 "$settings_pid" 2>/dev/null || true
    else
      for ((i = 0; i < 500; i++)); do [[ "$(e2e_ask ask sheet)" == "sheet yes" ]] && break; sleep 0.01; done
      e2e_ask ask sheet-ok >/dev/null
      # Timed from the flag's lowering, which the settings program does once it has stopped reading: the
      # time it takes to handle the OK is its own.
      e2e_ask_begin ask watch-flag 10000 lowered
      [[ "$(e2e_ask_end ask 15)" =~ ^flag\ 0\ ([0-9]+)$ ]] || continue
      stopped_at=${BASH_REMATCH[1]}
    fi
    if back_at=$(e2e_wait_holds "$driver_pid" "$E2E_PTY_COM" yes 10); then
      ms=$(( (back_at - stopped_at) / 1000 ))
      if ((round % 2 == 1)); then backs_kill+=("$ms"); else backs_ok+=("$ms"); fi
    fi
    wait "$settings_bg" 2>/dev/null || true
    sleep 1
  done
  out ""
  out "## Handover over $handovers starts of the settings program (ms; polled every 10 ms)"
  out "released after the raise, the reader in its first wait:  ${releases[*]:-none}"
  out "released after the raise, a key typed since the take-back: ${releases_typed[*]:-none}"
  out "held again after the kill while it reads: ${backs_kill[*]:-none}"
  out "held again after the flag's lowering (OK before the page's open): ${backs_ok[*]:-none}"
fi

e2e_ask ask end-driver >/dev/null
e2e_wait_gone "$driver_pid" 10 || e2e_die "the driver did not end"
if ((idle > 0)); then
  e2e_wine_bg comprobe $((idle + 60)) "$probes/nimbra_com_probe.exe" --seconds $((idle + 50))
  e2e_wait_for comprobe '^ready' 20 || e2e_die "the COM probe did not open COM1"
  comprobe_pid=$(e2e_program_pid "$E2E_BG_PID")
  sleep 2
  out ""
  out "For comparison, a program that only waits on COM1 (nimbra_com_probe: WaitCommEvent, no other thread):"
  out "$(measure_idle comprobe "$comprobe_pid")"
  e2e_send comprobe quit || true
fi

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
out ""
out "Machine: $(nproc) CPUs ($(lscpu | sed -n 's/^Model name: *//p')), $(wine --version 2>/dev/null), kernel $(uname -r);"
out "load average before $load_before, after $load_after; every process of the chain at normal priority."

if [[ -n "$results" ]]; then
  {
    printf '\n## Run of %s (%s), `scripts/measure/measure.sh --keys %s --rounds %s --holds %s --idle %s --chars %s --load %s --handovers %s --sim-seeds %s`\n\n' \
      "$(date -u '+%Y-%m-%d %H:%M')" "$commit" \
      "$keys" "$rounds" "$holds" "$idle" "$chars" "$load" "$handovers" "$sim_seeds"
    printf '```\n'
    cat "$report"
    printf '```\n\nBinary sizes (MinSizeRel cross build):\n\n```\n'
    (cd "$mingw_build" && ls -l driver/Tolvek.exe settings/NimbraKB.exe setuphooks/Kellin.dll 2>/dev/null |
      awk '{ printf "%8d  %s\n", $5, $9 }')
    printf '```\n'
  } >>"$results"
  printf 'measure: results appended to %s\n' "$results"
fi
if [[ -n "$logs" ]]; then
  mkdir -p "$logs"
  cp "$E2E_DIR"/*.out "$E2E_DIR"/*.err "$E2E_DIR"/sent-* "$E2E_DIR"/idle-* "$logs"/ 2>/dev/null || true
  printf '%s\n' "$text" >"$logs/latency-text"
  printf '%s\n' "${latency_args[@]//"$E2E_DIR"/"$logs"}" >"$logs/latency-args"
  printf 'measure: logs kept in %s\n' "$logs"
fi
rm -f "$report"
exit 0
