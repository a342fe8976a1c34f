#!/usr/bin/env bash
# Measurements of the driver Tolvek.exe under Wine, in one fresh prefix:
#
#   latency   from a key's make byte on the pseudo-terminal to its character in a window, over KEYS keys
#   repeat    delay and intervals of held keys, from the times at which the window got each character
#   idle CPU  of the idle driver over IDLE seconds, per thread, with Wine's server; then the same for a
#             program that does nothing but wait on COM1, to tell the driver's own cost from Wine's
#
#   scripts/measure/measure.sh [--keys N] [--holds N] [--idle S] [--results FILE] [--mingw DIR] [--native DIR]
#
# Defaults: 300 keys, 4 holds of 6 s, 60 s idle; about 4 minutes. Prints the figures; --results also writes
# them, with the method and the machine, to FILE (scripts/measure/RESULTS.md is such a file). Needs root.
#
# How the two ends of the latency are timed: kbemu --log stamps each byte right after its write() to the
# keyboard side of the pty pair (CLOCK_REALTIME); the target window (nimbra_text_target --echo) stamps each
# EN_CHANGE of its edit control, in its own window procedure, with GetSystemTimePreciseAsFileTime, which
# Wine reads from the same CLOCK_REALTIME. The window's thread blocks in GetMessage, so it handles the
# character as soon as it is queued. On a real line the byte's last (stop) bit ends 10 bits at 4800 baud,
# 2.083 ms, after its first bit; the pty delivers it at once, so the figure "from the last bit" is the
# write time plus 2.083 ms.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
source "$repo/tests/e2e/lib.sh"

keys=300 holds=4 idle=60 results=""
mingw_build="$repo/build/mingw"
native_build="$repo/build/native"
while (($#)); do
  case "$1" in
    --keys) keys=$2; shift 2 ;;
    --holds) holds=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    --results) results="$(realpath -m "$2")"; shift 2 ;;
    --mingw) mingw_build="$(realpath -m "$2")"; shift 2 ;;
    --native) native_build="$(realpath -m "$2")"; shift 2 ;;
    *) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
export NIMBRA_MODEM_SHIM="$native_build/tools/modem_shim/modem_shim.so"
kbemu_bin="$native_build/tools/kbemu/kbemu"
tolvek="$mingw_build/driver/Tolvek.exe"
probes="$mingw_build/tests/e2e/probe"
for f in "$NIMBRA_MODEM_SHIM" "$kbemu_bin" "$tolvek" "$probes/nimbra_text_target.exe" \
  "$probes/nimbra_win_probe.exe" "$probes/nimbra_com_probe.exe"; do
  [[ -f "$f" ]] || e2e_die "missing $f (build the native and mingw presets first)"
done
e2e_enter_namespace "$0" --keys "$keys" --holds "$holds" --idle "$idle" --mingw "$mingw_build" \
  --native "$native_build" ${results:+--results "$results"}
export E2E_NICE=-10
kbemu() { nice -n "$E2E_NICE" "$kbemu_bin" "$@"; }
analyse() { python3 "$here/analyse.py" "$@"; }
report="$(mktemp /tmp/nimbra-measure.XXXXXX)"
out() { printf '%s\n' "$*" | tee -a "$report"; }
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

e2e_setup
e2e_wine_bg ask 900 "$probes/nimbra_win_probe.exe"
e2e_wait_for ask '^ready' 40 || e2e_die "the window probe did not start"
# The handover key exists, so that the driver's watcher runs as it does after the settings program's first
# start (without it the watcher creates the key and ends): its cost is part of the idle figure.
[[ "$(e2e_ask ask set HKCU 'Software\ZelqAppFlag' ZelqAppInited 00)" == "set ok" ]] || e2e_die "registry set-up"
e2e_wine_bg target 900 "$probes/nimbra_text_target.exe" --echo --title "Nimbra measurements"
e2e_wait_for target '^ready' 40 || e2e_die "the target window did not start"
e2e_wine_bg driver 900 "$tolvek"
driver_pid=$(e2e_wait_program_pid "$E2E_BG_PID" 20) || e2e_die "Tolvek.exe did not start"
e2e_wait_holds "$driver_pid" "$E2E_PTY_COM" yes 20 >/dev/null || e2e_die "Tolvek.exe did not open COM1"
sleep 0.5
e2e_request target front front >/dev/null

# --- latency: lower-case letters and spaces only, one make byte per character ----------------------------
text=$(python3 -c '
import random, sys
words = "the quick brown fox jumps over lazy dogs while nimbra keys type each letter in turn".split()
rng, out = random.Random(7), ""
while len(out) < int(sys.argv[1]):
    out += rng.choice(words) + " "
print(out[: int(sys.argv[1])].rstrip().ljust(int(sys.argv[1]), "x"), end="")' "$keys")
e2e_request target clear cleared >/dev/null
out "## Latency: make byte on the pty -> character in the window ($keys keys, press 80 ms, gap 70 ms)"
kbemu --log --press 80 --gap 70 --jitter 10 --text "$text" "$E2E_PTY_KBD" >"$E2E_DIR/sent-latency.log"
sleep 1
out "$(analyse latency "$E2E_DIR/sent-latency.log" "$E2E_DIR/target.out" "$text")"
out ""

# --- repeat timing --------------------------------------------------------------------------------------
ranges=()
((holds > 0)) || out "(repeat timing skipped: --holds 0)"
for ((i = 0; i < holds; i++)); do
  e2e_request target clear cleared >/dev/null
  from=$(( $(wc -l <"$E2E_DIR/target.out") + 1 ))
  kbemu --hold e:6000 "$E2E_PTY_KBD"
  sleep 0.3
  ranges+=("$from-$(wc -l <"$E2E_DIR/target.out")")
done
if ((holds > 0)); then
  out "## Repeat timing: $holds holds of 6 s (delay 250 ms, interval 150 ms by design)"
  out "$(analyse repeat "$E2E_DIR/target.out" "${ranges[@]}")"
  out ""
fi

# --- idle CPU ---------------------------------------------------------------------------------------------
our_wineserver() {
  local p
  for p in $(pgrep -x wineserver64; pgrep -x wineserver); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$E2E_DIR/prefix" && { echo "$p"; return; }
  done
}
snapshot() {  # snapshot LABEL PID...: "<label> <tid> <utime+stime> <voluntary switches>" per thread
  local label=$1 pid task
  shift
  for pid in "$@"; do
    for task in /proc/"$pid"/task/*; do
      printf '%s %s %s %s\n' "$label" "${task##*/}" \
        "$(sed 's/.*) //' "$task/stat" | awk '{ print $12 + $13 }')" \
        "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status")"
    done
  done
}
wineserver_pid=$(our_wineserver)
measure_idle() {  # measure_idle NAME PID: snapshots IDLE seconds apart of the program and the wineserver
  { snapshot "$1" "$2"; snapshot wineserver "$wineserver_pid"; } >"$E2E_DIR/idle-$1-before"
  sleep "$idle"
  { snapshot "$1" "$2"; snapshot wineserver "$wineserver_pid"; } >"$E2E_DIR/idle-$1-after"
  analyse cpu "$E2E_DIR/idle-$1-before" "$E2E_DIR/idle-$1-after" "$idle"
}
if ((idle == 0)); then
  rm -f "$report"
  exit 0
fi
out "## Idle CPU over $idle s (per thread: CPU and wake-ups per second)"
out "The idle driver, Tolvek.exe (pid $driver_pid), with its wineserver:"
out "$(measure_idle driver "$driver_pid")"
e2e_ask ask end-driver >/dev/null
e2e_wait_gone "$driver_pid" 10 || e2e_die "the driver did not end"
e2e_wine_bg comprobe $((idle + 60)) "$probes/nimbra_com_probe.exe" --seconds $((idle + 50))
e2e_wait_for comprobe '^ready' 20 || e2e_die "the COM probe did not open COM1"
comprobe_pid=$(e2e_program_pid "$E2E_BG_PID")
sleep 2
out ""
out "For comparison, a program that only waits on COM1 (nimbra_com_probe: WaitCommEvent, no other thread):"
out "$(measure_idle comprobe "$comprobe_pid")"
e2e_send comprobe quit || true

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
out ""
out "Machine: $(nproc) CPUs ($(lscpu | sed -n 's/^Model name: *//p')), $(wine --version 2>/dev/null), kernel $(uname -r);"
out "load average before $load_before, after $load_after; all processes of the chain at nice -10."

if [[ -n "$results" ]]; then
  {
    sed -n '/^# --- results header/,/^# --- end/p' "$0" | sed '1d;$d' | sed 's/^# \{0,1\}//'
    printf '\nMeasured %s with `scripts/measure/measure.sh --keys %s --holds %s --idle %s`.\n\n' \
      "$(date -u +%Y-%m-%d)" "$keys" "$holds" "$idle"
    printf '```\n'
    cat "$report"
    printf '```\n\nBinary sizes (MinSizeRel cross build):\n\n```\n'
    (cd "$mingw_build" && ls -l driver/Tolvek.exe settings/NimbraKB.exe setuphooks/Kellin.dll 2>/dev/null |
      awk '{ printf "%8d  %s\n", $5, $9 }')
    printf '```\n'
  } >"$results"
  printf 'measure: results written to %s\n' "$results"
fi
rm -f "$report"
exit 0

# --- results header
# # Measurements of the driver under Wine
#
# Made by `scripts/measure/measure.sh` (run it again after a change; it rewrites this file with `--results`).
# The driver Tolvek.exe runs under Wine 8 on a virtual display; the keyboard emulator writes to one side of a
# pseudo-terminal pair, whose other side is Wine's COM1; the target is a window with a multi-line edit control.
#
# - **Latency**: kbemu stamps each make byte right after writing it (CLOCK_REALTIME); the target window stamps
#   each EN_CHANGE of its edit control in its window procedure with GetSystemTimePreciseAsFileTime (the same
#   clock under Wine). "From the last bit" adds the 2.083 ms that the byte's 10 bits take at 4800 baud on a
#   real line, which the pty does not take. The chain: Wine's serial wait (it polls the line every ~1 ms) wakes
#   the reader, which decodes the byte; the output thread, polling every 6 ms, types the character
#   (SendInput with a Unicode character); the target's message loop hands it to the edit control.
# - **Repeat**: the times of successive characters of a held key in the window. The design waits the delay
#   and each interval as 50 sleeps (5 ms and 3 ms), so every late wake-up of a sleep adds to them.
# - **Idle CPU**: utime + stime of every thread from /proc over the idle period, with voluntary context
#   switches per second to tell the threads apart: the output thread polls the key state every 6 ms (~160
#   wake-ups/s), the handover watcher reads the registry every 550 ms, the reader sleeps in WaitCommEvent,
#   whose Wine implementation polls the line from a helper thread every ~1 ms (~800 wake-ups/s, Wine's cost,
#   not the driver's). The second figure, a program that only waits on COM1, is that cost alone.
# --- end
