#!/usr/bin/env bash
# The driver held up while the user types, under Wine: its process is stopped (SIGSTOP) and let go on
# (SIGCONT) at random moments for random lengths from 1 ms to 600 ms, half of them under 40 ms, as a busy
# machine holds a program up. The keyboard types meanwhile with human timing (keys rolling over, Shift
# capitals, Fn digits, releases a few ms before the 250 ms repeat delay), and the window in front must hold
# exactly what was typed: nothing lost, nothing doubled, nothing out of order, no repeat of a key released
# before its delay. Keys held long enough to repeat are typed at least once and never more often than
# their time on the wire allows, however the stalls fall.
#
#   idle   the stalls on an otherwise idle machine
#   busy   the same with 2 x nproc busy loops at normal priority beside the driver
#
#   tests/e2e/run_stall_scenarios.sh [MINGW_BUILD_DIR] [NATIVE_BUILD_DIR]   (default build/mingw build/native)
#   E2E_STALL_SEED=N tests/e2e/run_stall_scenarios.sh ...                   replays a run (its typing and stalls)
#
# The seed and every stall (start and length, planned and as it happened) are printed. Only the driver's own
# process is stopped: the pid found below the job that started it, and only while its environment names this
# run's prefix. The keyboard emulator, the pty relay and the stall runner run raised, so that the bytes
# leave and the stalls end when planned; every program of the chain runs at normal priority.
#
# Needs root (private mount namespace), Wine, Xvfb, socat. One ok/FAIL line per check; the exit code is 0
# only when every check passed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"

seed=${E2E_STALL_SEED:-$(( ${EPOCHREALTIME/./} % 1000000000 ))}
[[ "$seed" =~ ^[0-9]+$ ]] || e2e_die "E2E_STALL_SEED must be a number"

# What the keyboard types, as kbemu script lines. The exact parts hold no key up to the delay: their holds
# end 5 to 19 ms before it, so that a stall around a release tempts a repeat the user never asked for.
idle_typing=(
  "text Stalls of 1 m"
  "hold s 244"
  "text  and 600 m"
  "hold s 239"
  "text  alike, o"
  "hold n 236"
  "text  an idle machine."
  "tap enter"
  "tap shift"
  "hold e 231"
  "text very Key typed once, in orde"
  "hold r 243"
  "text !"
)
busy_typing=(
  "text Busy CPUs and a stalled driv"
  "hold e 245"
  "text r: nothing lo"
  "hold s 237"
  "text t, nothing double"
  "hold d 242"
  "text ."
  "tap enter"
  "tap shift"
  "hold n 234"
  "text o repeat of a released ke"
  "hold y 241"
  "text , 7 of 7."
)
# Keys held past the delay (each letter once in the lines): 1, 3, 3 and 5 repeats by design, every hold at
# least 40 ms from the moment of a repeat.
held_typing=(
  "text hold:"
  "hold e 330"
  "text ,"
  "hold r 620"
  "text ,"
  "tap shift"
  "hold w 630"
  "text ,"
  "hold t 930"
  "text ."
)
repeat_delay_ms=250
repeat_interval_ms=150
near_delay_ms=220   # a release this long after its press or later is "close to the delay"
# kbemu stamps its writes; the relay and the port may pass a release on a few ms later than its press, so a
# hold that the exact text takes for one typing ends at least this long before the delay on the wire.
wire_margin_ms=3

e2e_start_run e2e_locate_chain "$0" "$@"
info "setup (Xvfb, prefix, pty pair, COM1) took $(elapsed_ms "$started") ms"
info "seed $seed (replay: E2E_STALL_SEED=$seed $0)"

e2e_start_target 300
e2e_start_driver 300
driver_opened() { e2e_wait_holds "$driver_pid" "$E2E_PTY_COM" yes 20 >/dev/null; }
check "the driver starts and opens COM1" driver_opened
# The one process to stop: the driver's, and only as long as it is one of this run's Wine programs.
ours() {
  e2e_of_our_prefix "$driver_pid" && tr '\0' '\n' <"/proc/$driver_pid/cmdline" | head -n1 | grep -qi 'Tolvek\.exe$'
}
check "the driver's process ($driver_pid) runs in this run's prefix" ours || e2e_die "no driver process to stop"

# The relay between the keyboard's and COM1's pseudo-terminals carries the key's timing: raised.
for pid in "${E2E_PIDS[@]}"; do
  if { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -q "link=$E2E_DIR/com "; then
    renice -n -10 -p "$pid" >/dev/null
  fi
done

sleep 0.5
e2e_request target front front >/dev/null || true

# --- the generator: a 64-bit linear congruential one, so that a seed replays the same run anywhere --------
rng_state=$(( seed * 2654435761 + 1 ))
rng_below() {  # rng_below N: sets rng to a number in [0, N)
  rng_state=$(( rng_state * 6364136223846793005 + 1442695040888963407 ))
  rng=$(( ((rng_state >> 33) & 0x7fffffff) % $1 ))
}
# A stall's length in us: half of them 1 to 40 ms, denser towards 1 ms; the other half 40 to 600 ms.
stall_length_us() {
  rng_below 2
  if (( rng == 0 )); then
    rng_below 1000
    stall_us=$(( 1000 + 39000 * rng * rng / 1000000 ))
  else
    rng_below 560001
    stall_us=$(( 40000 + rng ))
  fi
}

# plan_of SCRIPT: the bytes kbemu will send, "<ms> <hh>" a line (the same seed makes the same timeline).
plan_of() { kbemu --dry-run --wpm 100 --seed "$kbemu_seed" --script "$1"; }
# holds_of: "<make> <press> <release>" per key stroke of "<hh> <time>" lines, in the order of the presses.
holds_of() {
  awk 'function hex(s) { return (index("0123456789abcdef", substr(s, 1, 1)) - 1) * 16 + index("0123456789abcdef", substr(s, 2, 1)) - 1 }
       { b = hex($1); k = b % 128 }
       b < 128 { at[k] = $2; n[k] = ++count; next }
       k in at { line[n[k]] = sprintf("%02x %s %s", k, at[k], $2); delete at[k] }
       END { for (i = 1; i <= count; i++) if (i in line) print line[i] }'
}

# make_schedule PLAN: the stalls, "<start us> <length us>" from kbemu's start, to a little past its last byte.
# Each starts after a random run of 5 to 250 ms; besides, one starts 0 to 20 ms before each release close to
# the delay, where a stall could be taken for the key still being held.
make_schedule() {
  local end_us aims=() t=0 gap next i=0
  end_us=$(( $(tail -n1 "$1" | cut -d' ' -f1) * 1000 + 300000 ))
  while read -r _ press release; do
    (( release - press >= near_delay_ms )) || continue
    rng_below 20001
    aims+=($(( release * 1000 - rng )))
  done < <(awk '{ print $2, $1 }' "$1" | holds_of)
  while (( t < end_us )); do
    rng_below 245001
    gap=$(( 5000 + rng ))
    stall_length_us
    next=${aims[i]:-$end_us}
    if (( t + gap + stall_us + 5000 > next && i < ${#aims[@]} )); then
      (( next > t )) || next=$t
      printf '%d %d\n' "$next" "$stall_us"
      t=$(( next + stall_us + 5000 ))
      i=$((i + 1))
    else
      printf '%d %d\n' $(( t + gap )) "$stall_us"
      t=$(( t + gap + stall_us ))
    fi
  done
}

# run_stalls T0 SCHEDULE LOG PID: stops PID at each planned moment after T0 (unix us) for the planned time,
# writes "<stopped us> <continued us>" per stall. Waits without a fork (a read time-out on a fifo that nobody
# writes), so that even a 1 ms stall is 1 ms and not the start of a sleep program.
run_stalls() {
  local t0=$1 schedule=$2 log=$3 pid=$4 at len wait_us stop_us fd pause
  renice -n -10 -p "$BASHPID" >/dev/null
  mkfifo "$E2E_DIR/pause.$BASHPID"
  exec {fd}<>"$E2E_DIR/pause.$BASHPID"
  while read -r at len; do
    wait_us=$(( t0 + at - ${EPOCHREALTIME/./} ))
    if (( wait_us > 0 )); then
      printf -v pause '%d.%06d' $(( wait_us / 1000000 )) $(( wait_us % 1000000 ))
      read -r -t "$pause" -u "$fd" _ || true
    fi
    kill -STOP "$pid"
    stop_us=${EPOCHREALTIME/./}
    printf -v pause '%d.%06d' $(( len / 1000000 )) $(( len % 1000000 ))
    read -r -t "$pause" -u "$fd" _ || true
    kill -CONT "$pid"
    printf '%s %s\n' "$stop_us" "${EPOCHREALTIME/./}" >>"$log"
  done <"$schedule"
}

# stalled_typing NAME LINES...: the keyboard types LINES into the emptied target while the driver is stalled
# after the schedule; leaves kbemu's log ($E2E_DIR/NAME.sent) and the stalls ($E2E_DIR/NAME.stalls).
stalled_typing() {
  local name=$1 t0 runner
  shift
  printf '%s\n' "$@" >"$E2E_DIR/$name.kbs"
  rng_below 1000000
  kbemu_seed=$rng
  plan_of "$E2E_DIR/$name.kbs" >"$E2E_DIR/$name.plan"
  make_schedule "$E2E_DIR/$name.plan" >"$E2E_DIR/$name.schedule"
  : >"$E2E_DIR/$name.stalls"
  e2e_request target clear cleared >/dev/null
  t0=${EPOCHREALTIME/./}
  run_stalls "$t0" "$E2E_DIR/$name.schedule" "$E2E_DIR/$name.stalls" "$driver_pid" &
  runner=$!
  E2E_PIDS+=("$runner")
  nice -n -10 "$NIMBRA_KBEMU" --wpm 100 --seed "$kbemu_seed" --log --script "$E2E_DIR/$name.kbs" "$E2E_PTY_KBD" \
    >"$E2E_DIR/$name.sent"
  wait "$runner" || true
  ours && kill -CONT "$driver_pid"
  report_stalls "$name" "$t0"
}

# report_stalls NAME T0: the schedule as planned (start+length in ms, from kbemu's start) and as it happened,
# and how many releases close to the delay came while the driver stood still.
report_stalls() {
  local name=$1 t0=$2
  info "$name: kbemu seed $kbemu_seed; stalls planned (start+length ms):"
  awk '{ printf "%s%.1f+%.1f", (NR % 12 == 1 ? (NR > 1 ? "\n" : "") "       " : " "), $1 / 1000, $2 / 1000 }
       END { print "" }' "$E2E_DIR/$name.schedule"
  sort -n -k1,1 <(awk '{ print $2 - $1 }' "$E2E_DIR/$name.stalls") | awk -v name="$name" '
    { v[NR] = $1; sum += $1; short += ($1 < 40000) }
    END { printf "     %s: %d stalls as they happened, %d under 40 ms; length min %.1f, median %.1f, max %.1f ms; %.1f s in all\n",
          name, NR, short, v[1] / 1000, v[int((NR + 1) / 2)] / 1000, v[NR] / 1000, sum / 1000000 }'
  awk '$1 == "sent" { print $2, $3 }' "$E2E_DIR/$name.sent" | holds_of | awk -v near="$near_delay_ms" -v name="$name" '
    FILENAME == ARGV[1] { stop[++n] = $1; cont[n] = $2; next }
    ($3 - $2) / 1000 >= near {
      close_ones++
      for (i = 1; i <= n; i++) if (stop[i] <= $3 && $3 <= cont[i]) { during++; break }
    }
    END { printf "     %s: %d releases %d ms or more after their press, %d of them while the driver stood still\n",
          name, close_ones, near, during }' "$E2E_DIR/$name.stalls" -
}

# expected_text LINES...: the window's text (quoted, as e2e_target_text prints it) that the lines type.
expected_text() {
  local line text="" shifted=0 typed key
  for line; do
    typed=""
    case $line in
      "text "*) typed=${line#text } ;;
      "tap enter") typed='\r\n' ;;
      "tap shift") shifted=1; continue ;;
      "hold "*) read -r _ key _ <<<"$line"; typed=$key ;;
    esac
    (( shifted )) && typed=${typed^}
    shifted=0
    text+=$typed
  done
  printf '"%s"' "$text"
}

# wire_holds_under_delay NAME: every key of the part was held on the wire less than the delay by the margin, as
# planned (the exact text assumes it).
wire_holds_under_delay() {
  local longest
  longest=$(awk '$1 == "sent" { print $2, $3 }' "$E2E_DIR/$1.sent" | holds_of |
    awk '{ d = ($3 - $2) / 1000; if (d > m) m = d } END { printf "%d", m }')
  info "$1: the longest hold on the wire $longest ms"
  (( longest <= repeat_delay_ms - wire_margin_ms )) ||
    { info "kbemu held a key up to the delay: the exact text does not apply"; return 1; }
}

exact_part() {  # exact_part NAME LINES...
  local name=$1
  shift
  stalled_typing "$name" "$@"
  check "$name: the keyboard's holds ended before the delay on the wire" wire_holds_under_delay "$name"
  check "$name: the window holds exactly the typed text, every key once and in order" \
    e2e_wait_text_within 30 0.2 "$(expected_text "$@")" e2e_target_text
}

# repeats_by_design MS: how many repeats a key held MS ms gets by design.
repeats_by_design() {
  local ms=$1
  (( ms >= repeat_delay_ms )) && echo $(( (ms - repeat_delay_ms) / repeat_interval_ms + 1 )) || echo 0
}

# held_fits NAME LINES...: the text is the lines' text with each held key typed 1 to 1 + (its repeats by
# design) times. The bound is that of the key's hold on the wire plus the margin of the relay: a repeat beyond
# it would be one after the release had reached the port. A stall is not holding time, so fewer repeats are
# right when stalls fell into the hold.
held_fits() {
  local name=$1 line key make ms stroke=0 pattern="" text bounds=() keys=() held i count most prev="" deadline
  shift
  for line; do
    case $line in
      "text "*) pattern+=$(printf '%s' "${line#text }" | sed 's/[.^$*+?()[\]{}|\\]/\\&/g') ;;
      "hold "*)
        read -r _ key _ <<<"$line"
        [[ "$prev" == "tap shift" ]] && key=${key^}
        keys+=("$key")
        pattern+="($key+)"
        read -r _ _ ms <<<"$line"
        # The stroke is found in the plan (its key, held ms give or take the bytes' spacing on the line, after
        # the last one found; punctuation shares keys with letters under Fn), and its time on the wire in
        # kbemu's log, which sends the same bytes in the same order.
        make=$(kbemu --dry-run --text "${key,}" | awk 'NR == 1 { print $2 }')
        stroke=$(awk '{ print $2, $1 }' "$E2E_DIR/$name.plan" | holds_of |
          awk -v m="$make" -v ms="$ms" -v after="$stroke" 'NR > after && $1 == m && $3 - $2 >= ms - 5 && $3 - $2 <= ms + 5 { print NR; exit }')
        held=$(awk '$1 == "sent" { print $2, $3 }' "$E2E_DIR/$name.sent" | holds_of |
          awk -v n="$stroke" 'NR == n { printf "%d", ($3 - $2) / 1000 }')
        [[ -n "$held" ]] || { info "$name: no stroke of $key held $ms ms in kbemu's log"; return 1; }
        bounds+=($(( 1 + $(repeats_by_design $(( held + wire_margin_ms ))) )))
        info "$name: $key held $held ms on the wire: at most ${bounds[-1]} typings"
        ;;
    esac
    prev=$line
  done
  # The text is complete once it ends as the lines do; a repeat still to come would show in a second look.
  deadline=$(( $(e2e_now_us) + 30000000 ))
  until text=$(e2e_target_text) && [[ "$text" =~ ^\"${pattern}\"$ ]] || (( $(e2e_now_us) > deadline )); do
    sleep 0.2
  done
  sleep 0.5
  text=$(e2e_target_text) || text=""
  [[ "$text" =~ ^\"${pattern}\"$ ]] || { differs "\"$pattern\" (as a pattern)" "$text"; return 1; }
  for i in "${!keys[@]}"; do
    count=${#BASH_REMATCH[i + 1]}
    most=${bounds[i]}
    info "$name: ${keys[i]} typed $count x"
    (( count >= 1 && count <= most )) || { differs "${keys[i]} 1 to $most times" "$count times"; return 1; }
  done
}

held_part() {  # held_part NAME LINES...
  local name=$1
  shift
  stalled_typing "$name" "$@"
  check "$name: held keys repeat, never more often than their hold on the wire allows" held_fits "$name" "$@"
}

# --- idle ---------------------------------------------------------------------------------------------------
exact_part idle "${idle_typing[@]}"
held_part idle-held "${held_typing[@]}"

# --- busy ---------------------------------------------------------------------------------------------------
# Twice as many busy loops as CPUs, at normal priority, each bounded in time and ended by its pid.
busy=()
for ((i = 0; i < 2 * $(nproc); i++)); do
  timeout 60 bash -c 'while :; do :; done' &
  busy+=($!)
  E2E_PIDS+=($!)
done
info "busy: ${#busy[@]} busy loops on $(nproc) CPUs"
exact_part busy "${busy_typing[@]}"
held_part busy-held "${held_typing[@]}"
for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done

check "the driver still runs and holds COM1" eval 'e2e_alive "$driver_pid" && e2e_holds "$driver_pid" "$E2E_PTY_COM"'
e2e_report "the stall scenarios"
