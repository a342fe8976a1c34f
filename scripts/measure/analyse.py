#!/usr/bin/env python3
"""Figures from the logs of measure.sh.

  analyse.py latency TARGET_OUT NAME TEXT SENT_LOG FROM-TO [NAME TEXT SENT_LOG FROM-TO]...
                                                  key latency: make byte written -> character in the window,
                                                  per chain (TEXT: what it types for the keys of SENT_LOG, in
                                                  characters of its own, so that chains that type at once into
                                                  one window are told apart; FROM-TO: the target's output
                                                  lines of the round; a name given again is the same chain's
                                                  next round, pooled), and the difference of each later
                                                  chain to each earlier one; with
                                                  the target's "key" lines (--stamp-keys), the same again
                                                  to the window's thread taking each key press
  analyse.py repeat TARGET_OUT FROM-TO...         repeat timing of held keys (the output lines of each hold)
  analyse.py fidelity LABEL WPM TEXT GOT [SENT_LOG]
                                                  one table row: how much of TEXT arrived right in GOT (the
                                                  target's quoted text); lost, extra and wrong characters; with
                                                  the emulator's log, also how many keys were down 250 ms or
                                                  more on the line (the typematic delay: such a key repeats by
                                                  design); each difference goes to stderr, with its context
  analyse.py form-text KEY_SCRIPT                 the text an edit control shows once the form's key script
                                                  (tests/bench/form.kbs) is typed into it, each step once and
                                                  in order: Tab (Fn, Enter) a tab, Shift held with Left a
                                                  selection one further left, typing replaces the selection,
                                                  forward delete (Fn, Backspace) removes it; the application
                                                  keys and the Windows key leave no text
  analyse.py cpu BEFORE AFTER SECONDS [OWN]       CPU use per process and per thread between two snapshots;
                                                  OWN lists the program's threads found at its start, before
                                                  any byte: those are its own (with any of Wine's that start
                                                  with every program); threads started later are Wine's
                                                  helpers of the serial wait, one per WaitCommEvent
  analyse.py sleeps TRACE SECONDS OWN             wake-ups from sleep of the OWN threads: the system calls of
                                                  10 ms or more in perf trace --duration 10 output

SENT_LOG is kbemu --log ("sent <hh> <unix-us>"); TARGET_OUT the text target's output with --echo
("change <len> <unix-us> "<text>""). Both clocks are CLOCK_REALTIME of this machine. Snapshots are lines
"<label> <tid> <ns on a CPU (schedstat)> <voluntary switches> <involuntary switches>" (see measure.sh).
"""
import json
import re
import statistics
import sys

BYTE_MS = 10 / 4800 * 1000  # start bit, 8 data bits, stop bit at 4800 baud: 2.083 ms


def percentile(values, p):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    k = (len(ordered) - 1) * p / 100
    lo, hi = int(k), min(int(k) + 1, len(ordered) - 1)
    return ordered[lo] + (ordered[hi] - ordered[lo]) * (k - lo)


def arrivals(path, first_line=1, last_line=None):
    """(key-us, length, change-us, text) of each change line between first_line and last_line (1-based).
    key-us is the last "key" line since the change before (the window's thread took the key press from its
    queue; the target writes those with --stamp-keys), or None."""
    out, key_us = [], None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if number < first_line or (last_line and number > last_line):
                continue
            if line.startswith("key "):
                key_us = int(line.split()[2])
            elif line.startswith("change "):
                head, _, quoted = line.rstrip("\n").partition(' "')
                _, length, us = head.split()
                out.append((key_us, int(length), int(us), json.loads('"' + quoted)))
                key_us = None
    return out


def latency_of(sent_log, target_out, span, text):
    """Latencies (ms, from the write) of each character that arrived, to its EN_CHANGE and to the window's
    thread taking its key press (None where the target did not stamp it), and how many were lost."""
    makes = []
    with open(sent_log) as f:
        for line in f:
            _, hexbyte, us = line.split()
            if int(hexbyte, 16) < 0x80:
                makes.append(int(us))
    if len(makes) != len(text):
        sys.exit(f"latency: {len(makes)} make bytes for {len(text)} characters: the text must need no modifier")
    first, last = (int(n) for n in span.split("-"))
    # Each change adds one character at the end, the chain's own or another chain's; a key the chain lost
    # is skipped in its text.
    own = set(text)
    got = [(key_us, us, t[-1]) for key_us, _, us, t in arrivals(target_out, first, last) if t and t[-1] in own]
    lat, lat_key, lost, j = [], [], 0, 0
    for key_us, us, char in got:
        while j < len(text) and text[j] != char:
            j += 1
            lost += 1
        if j == len(text):
            break
        lat.append((us - makes[j]) / 1000)
        lat_key.append(None if key_us is None else (key_us - makes[j]) / 1000)
        j += 1
    return lat, lat_key, lost + len(text) - j


def latency_table(pooled):
    """The rows of each chain, then each later chain against each earlier one, pooled and round by round."""
    figures = []
    print("| chain | arrived | lost | median | p90 | p99 | min | max | median from the last bit | median per round |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for name, (v, lost, rounds) in pooled.items():
        per_round = " / ".join(f"{m:.2f}" for m in rounds)
        if not v:
            print(f"| {name} | 0 | {lost} | | | | | | | |")
            continue
        med, p99 = statistics.median(v), percentile(v, 99)
        figures.append((name, med, p99))
        print(f"| {name} | {len(v)} | {lost} | {med:.2f} ms | {percentile(v, 90):.2f} ms | {p99:.2f} ms | "
              f"{min(v):.2f} ms | {max(v):.2f} ms | {med - BYTE_MS:.2f} ms | {per_round} ms |")
    for (name, med, p99), (base, base_med, base_p99) in (
            (later, earlier) for i, later in enumerate(figures) for earlier in figures[:i]):
        print(f"{name} minus {base}: median {med - base_med:+.2f} ms, p99 {p99 - base_p99:+.2f} ms")
        # Round by round, each chain's median against the other's in the same round: a drift of the machine
        # between rounds cancels out.
        pairs = [m - b for m, b in zip(pooled[name][2], pooled[base][2])]
        if len(pairs) > 1:
            print(f"{name} minus {base}, round by round: " + " / ".join(f"{d:+.2f}" for d in pairs) +
                  f" ms; their median {statistics.median(pairs):+.2f} ms")


def latency(target_out, chains):
    """One row per chain name; a name given more than once (the rounds) pools its rounds. Then, when the
    target stamped the key presses, the same to the window's thread taking the key from its queue."""
    to_change, to_key = {}, {}
    for name, text, sent_log, span in chains:
        v, v_key, lost = latency_of(sent_log, target_out, span, text)
        v_key = [k for k in v_key if k is not None]
        for pooled, values in ((to_change, v), (to_key, v_key)):
            before, lost_before, rounds = pooled.get(name, ([], 0, []))
            rounds.append(statistics.median(values) if values else float("nan"))
            pooled[name] = (before + values, lost_before + lost, rounds)
    latency_table(to_change)
    if any(values for values, _, _ in to_key.values()):
        print()
        print("To the window's thread taking the key press from its queue (before the edit control handles it):")
        latency_table(to_key)


def repeat(target_out, ranges):
    """Delay and intervals of each hold, to the window's EN_CHANGE and, where the target stamped the key
    presses, to its thread taking each from the queue (without the edit control's own work and its spread)."""
    timings = {"EN_CHANGE": ([], []), "the queue": ([], [])}
    counts = []
    for span in ranges:
        first, last = (int(n) for n in span.split("-"))
        got = arrivals(target_out, first, last)
        counts.append(len(got))
        for name, times in (("EN_CHANGE", [us for _, _, us, _ in got]),
                            ("the queue", [key for key, _, _, _ in got])):
            if None in times:
                continue
            delays, intervals = timings[name]
            if len(times) >= 2:
                delays.append((times[1] - times[0]) / 1000)
            intervals += [(b - a) / 1000 for a, b in zip(times[1:], times[2:])]
    print(f"holds {len(ranges)}: characters per hold {counts} (design: 31, the first typing and 30 repeats)")
    for name, (delays, intervals) in timings.items():
        if not delays or not intervals:
            continue
        print(f"to {name}: delay (first -> second character): median {statistics.median(delays):.1f} ms, "
              f"min {min(delays):.1f}, max {max(delays):.1f} (design 250)")
        print(f"to {name}: interval (between repeats): median {statistics.median(intervals):.1f} ms, mean "
              f"{statistics.mean(intervals):.1f}, p1 {percentile(intervals, 1):.1f}, "
              f"p99 {percentile(intervals, 99):.1f}, min {min(intervals):.1f}, max {max(intervals):.1f} "
              f"(design 150), over {len(intervals)} intervals")


def held_past_delay(sent_log, delay_ms=250):
    """Keys whose break was written delay_ms or more after their make (kbemu --log write times)."""
    down, held = {}, 0
    with open(sent_log) as f:
        for line in f:
            _, hexbyte, us = line.split()
            byte, us = int(hexbyte, 16), int(us)
            if byte < 0x80:
                down[byte] = us
            elif (byte & 0x7F) in down:
                held += (us - down.pop(byte & 0x7F)) >= delay_ms * 1000
    return held


def fidelity(label, wpm, text, got_quoted, sent_log=None):
    want = text
    got = json.loads(got_quoted) if got_quoted.startswith('"') else ""
    n, m = len(want), len(got)
    cost = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n + 1):
        cost[i][0] = i
    for j in range(m + 1):
        cost[0][j] = j
    for i in range(1, n + 1):
        for j in range(1, m + 1):
            cost[i][j] = min(cost[i - 1][j] + 1, cost[i][j - 1] + 1,
                             cost[i - 1][j - 1] + (want[i - 1] != got[j - 1]))
    lost = extra = wrong = 0
    i, j = n, m
    while i > 0 or j > 0:
        if i > 0 and j > 0 and cost[i][j] == cost[i - 1][j - 1] + (want[i - 1] != got[j - 1]):
            if want[i - 1] != got[j - 1]:
                wrong += 1
                print(f"  {label} {wpm} wpm: wrong {got[j - 1]!r} for {want[i - 1]!r} in {want[max(i - 12, 0):i + 8]!r}",
                      file=sys.stderr)
            i, j = i - 1, j - 1
        elif i > 0 and cost[i][j] == cost[i - 1][j] + 1:
            lost, i = lost + 1, i - 1
            print(f"  {label} {wpm} wpm: lost {want[i]!r} in {want[max(i - 12, 0):i + 8]!r}", file=sys.stderr)
        else:
            extra, j = extra + 1, j - 1
            print(f"  {label} {wpm} wpm: extra {got[j]!r} in {got[max(j - 12, 0):j + 8]!r}", file=sys.stderr)
    right = 100 * (n - lost - extra - wrong) / n
    held = f" {held_past_delay(sent_log)} |" if sent_log else ""
    print(f"| {label} | {wpm} | {n} | {right:.2f} % | {lost} | {extra} | {wrong} |{held}")


def form_text(script_path):
    text, selected, shift, fn = "", 0, False, False

    def type_text(chars):
        nonlocal text, selected
        text = text[: len(text) - selected] + chars
        selected = 0

    with open(script_path) as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            command, _, rest = line.partition(" ")
            if command == "text":
                type_text(rest)
                continue
            for key in rest.split():
                if command in ("down", "up") and key in ("shift", "fn"):
                    if key == "shift":
                        shift = command == "down"
                elif command == "tap" and key == "fn":
                    fn = True
                elif command == "tap" and fn and key == "enter":
                    type_text("\t")
                    fn = False
                elif command == "tap" and fn and key == "backspace":
                    text, selected, fn = text[: len(text) - selected], 0, False
                elif command == "tap" and shift and key == "left":
                    selected = min(selected + 1, len(text))
                elif command == "tap" and key in ("app1", "app2", "app3", "app4"):
                    pass
                else:
                    sys.exit(f"analyse: {script_path}:{number}: not a step the form's text knows: {line}")
    print(json.dumps(text), end="")


def cpu(before, after, seconds, own_file=None):
    def load(path):
        rows = {}
        with open(path) as f:
            for line in f:
                label, tid, ns, voluntary, involuntary = line.split()
                rows[(label, tid)] = (int(ns), int(voluntary) + int(involuntary))
        return rows

    a, b = load(before), load(after)
    own = set(open(own_file).read().split()) if own_file else None
    totals, own_cpu, own_switches, own_count = {}, 0.0, 0.0, 0
    for key, (ns, switches) in sorted(b.items()):
        if key not in a:
            continue
        used = (ns - a[key][0]) / 1e9 / seconds * 100
        per_second = (switches - a[key][1]) / seconds
        label, tid = key
        totals[label] = totals.get(label, 0) + used
        mine = own is not None and label != "wineserver" and tid in own
        if mine:
            own_cpu, own_switches, own_count = own_cpu + used, own_switches + per_second, own_count + 1
        if used >= 0.05 or per_second >= 1:
            whose = "" if own is None or label == "wineserver" else (" (own)" if mine else " (Wine's wait helper)")
            print(f"  {label:10} thread {tid:>7}: {used:5.2f} % CPU, {per_second:7.1f} switches/s{whose}")
    for label, used in totals.items():
        print(f"{label}: {used:.2f} % of one CPU over {seconds} s")
    if own is not None:
        print(f"its own {own_count} threads together: {own_cpu:.2f} % of one CPU, {own_switches:.1f} switches/s")


def sleeps(trace, seconds, own_file):
    """Wake-ups from sleep: the system calls of 10 ms or more that perf trace saw end, per own thread."""
    own = set(open(own_file).read().split())
    counts = {}
    with open(trace) as f:
        for line in f:
            match = re.search(r"\(\s*[0-9.]+ ms\): [^ ]*/([0-9]+) ", line)
            if match and match.group(1) in own:
                counts[match.group(1)] = counts.get(match.group(1), 0) + 1
    for tid, n in sorted(counts.items()):
        print(f"  driver     thread {tid:>7}: {n / seconds:5.1f} wake-ups/s from a sleep of 10 ms or more (own)")
    print(f"its own threads together, over {seconds:.0f} s: {sum(counts.values()) / seconds:.1f} wake-ups/s from "
          "a sleep of 10 ms or more")


if __name__ == "__main__":
    what = sys.argv[1]
    if what == "latency":
        rest = sys.argv[3:]
        latency(sys.argv[2], [tuple(rest[k:k + 4]) for k in range(0, len(rest), 4)])
    elif what == "repeat":
        repeat(sys.argv[2], sys.argv[3:])
    elif what == "fidelity":
        fidelity(*sys.argv[2:7])
    elif what == "form-text":
        form_text(sys.argv[2])
    elif what == "cpu":
        cpu(sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5] if len(sys.argv) > 5 else None)
    elif what == "sleeps":
        sleeps(sys.argv[2], float(sys.argv[3]), sys.argv[4])
    else:
        sys.exit(__doc__)
