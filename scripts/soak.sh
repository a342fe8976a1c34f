#!/usr/bin/env bash
# The soak: CI's seed sweeps with many more seeds, then the fuzz target for the rest of the time, on every
# core, with a table of what went wrong at the end (each count should be 0).
#
# Usage: scripts/soak.sh [options]
#   --seeds N        seeds per sweep (default 10000; CI runs a few hundred)
#   --time DUR       time budget for the whole soak (e.g. 90m, 4h, 3600s); the sweeps stop taking new seeds
#                    when it is used up, and the fuzz target runs for what is left of it
#   --fuzz DUR       how long to fuzz when no --time is given (default 10m; 0 = no fuzzing)
#   --jobs J         processes at once (default: the number of cores)
#   --only PATTERN   only the sweeps whose name contains PATTERN (e.g. DriverSweep)
#   --build DIR      the native build with the sweeps (default build/native)
#   --fuzz-build DIR the libFuzzer build (default build/fuzz, configured by tests/fuzz/run.sh's settings)
#   --table FILE     also write the final table (Markdown) to FILE
#
# The sweeps are the gtest cases that loop over SeedRange (tests/support/seed_range.h): typing with rollover
# and bursts (SeedSweep.*), a form filled in (words, Tab, selections, forward delete, application keys, the
# Start tap, the Windows-key chord) while the whole program or the output thread is stalled (StallSweep.*),
# the handover raised mid-typing (DriverSweep.FlagRaised...), the driver destroyed
# at a random moment (DriverSweep.Destroyed...), and the output thread of the driver and of the settings
# program ended with keys held (OutputEnded*, OutputEndTest.*), the handover's lifecycle
# (LifecycleSweep.*), and the whole system with both real programs, judged against the reference model of
# the keyboard (SystemSweep.*, --only system; its judge's own table follows the main one). Each is cut into
# chunks of seeds, one process per chunk. Sweeps listed in tests/keytrace/known_faults.txt, which CI skips,
# run here all the same.
#
# Replay: the table names the first failing seed of each sweep. Run that seed alone with
#   NIMBRA_SEED_FIRST=<seed> NIMBRA_SEED_COUNT=1 build/native/<binary> --gtest_filter=<test>
# (the table prints the exact line). A fuzz finding is kept as build/fuzz/soak-*-<target>-*/crash-*; replay
# it with build/fuzz/tests/fuzz/<target> <that file>. Every *_fuzz target of the fuzz build is run.
#
# Builds what is missing (the native test binaries; the fuzz build only when fuzzing). Examples:
#   scripts/soak.sh                       # 10,000 seeds per sweep, then 10 minutes of fuzzing
#   scripts/soak.sh --seeds 200 --fuzz 0  # a quick look
#   scripts/soak.sh --time 8h --jobs 16   # as many seeds as fit in 8 hours (up to --seeds), fuzz the rest
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

for arg in "$@"; do
  if [ "$arg" = "--help" ] || [ "$arg" = "-h" ]; then
    sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
  fi
done

exec python3 - "$repo" "$@" <<'PY'
import concurrent.futures as futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

repo = sys.argv[1]
args = sys.argv[2:]


def duration(text):
    m = re.fullmatch(r"(\d+(?:\.\d+)?)([smh]?)", text.strip())
    if not m:
        sys.exit(f"soak: '{text}' is not a duration (90s, 15m, 4h)")
    return float(m.group(1)) * {"": 1, "s": 1, "m": 60, "h": 3600}[m.group(2)]


opts = {"seeds": 10000, "time": None, "fuzz": 600.0, "jobs": os.cpu_count() or 1, "only": "",
        "build": os.path.join(repo, "build/native"), "fuzz_build": os.path.join(repo, "build/fuzz"),
        "table": None}
i = 0
while i < len(args):
    a = args[i]
    value = args[i + 1] if i + 1 < len(args) else None
    if a in ("--seeds", "--time", "--fuzz", "--jobs", "--only", "--build", "--fuzz-build", "--table"):
        if value is None:
            sys.exit(f"soak: {a} needs a value (see --help)")
        key = a[2:].replace("-", "_")
        try:
            if key in ("seeds", "jobs"):
                opts[key] = int(value)
                if opts[key] < 1:
                    raise ValueError
            elif key in ("time", "fuzz"):
                opts[key] = duration(value)
            else:
                opts[key] = value
        except ValueError:
            sys.exit(f"soak: {a} {value}: not a positive whole number")
        i += 2
    else:
        sys.exit(f"soak: unknown option {a} (see --help)")

# name, binary (relative to the build), gtest filter, CI's first seed
SWEEPS = [
    ("typing, rollover and bursts (even timing)", "tests/keytrace/keytrace_tests",
     "SeedSweep.WhereNoByteMeetsARepeatEverySeedPrintsTheSameTrace", 1),
    ("typing, rollover and bursts (any timing)", "tests/keytrace/keytrace_tests",
     "SeedSweep.AnyTimingRunsWithoutDeadlockOrSimulatorErrors", 100),
    ("a form filled in, whole program stalled", "tests/keytrace/keytrace_tests",
     "StallSweep.AFormFilledInWithTheWholeProgramStalledTypesExactlyWhatWasPressed", 1),
    ("a form filled in, output thread stalled", "tests/keytrace/keytrace_tests",
     "StallSweep.AFormFilledInWithTheOutputThreadStalledTypesExactlyWhatWasPressed", 100001),
    ("handover raised mid-typing", "tests/driver/driver_tests", "DriverSweep.FlagRaisedAtARandomMomentOfTyping", 1),
    ("driver destroyed at a random moment", "tests/driver/driver_tests", "DriverSweep.DestroyedAtARandomMoment", 1),
    ("driver's output ended with keys held", "tests/driver/driver_tests",
     "OutputEndedMidKey.EveryKeyItPressedIsReleasedAfterTheEnder", 1),
    ("settings program's output ended with keys held", "tests/settings/settings_tests",
     "OutputEndTest.EveryKeyItPressedIsReleasedAfterTheEnder", 1),
    ("handover lifecycle (settings programs, clicks, starts, a lost port)", "tests/driver/driver_tests",
     "LifecycleSweep.ExactlyTheRightProgramReadsTheKeyboardAfterEveryQuietSecond", 1),
    ("whole system: both real programs, handovers, a lost port, stalls, one judge", "tests/keytrace/keytrace_tests",
     "SystemSweep.EverySeamTypesWhatTheModelSays", 1),
    ("whole system: stalls past every patience (0.6 to 2.5 s), one judge", "tests/keytrace/keytrace_tests",
     "SystemSweep.StallsPastEveryPatienceTypeWhatTheModelSays", 1),
    ("whole system: a day of typing without seams, one judge", "tests/keytrace/keytrace_tests",
     "SystemSweep.ADayWithoutSeamsTypesWhatTheModelSays", 1),
]
sweeps = [s for s in SWEEPS if opts["only"] in s[0] or opts["only"] in s[2]]
if not sweeps:
    sys.exit(f"soak: no sweep matches '{opts['only']}'")

start = time.monotonic()
deadline = start + opts["time"] if opts["time"] else None


def build(targets, preset_dir, configure):
    if not os.path.exists(os.path.join(preset_dir, "CMakeCache.txt")):
        subprocess.run(configure, check=True, cwd=repo, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", preset_dir, f"-j{opts['jobs']}", "--target", *targets], check=True,
                   cwd=repo, stdout=subprocess.DEVNULL)


binaries = sorted({os.path.basename(s[1]) for s in sweeps})
build(binaries, opts["build"], ["cmake", "--preset", "native"])

# Chunks: small enough that the bar moves and the cores stay busy to the end, large enough that a process
# start is noise.
chunk = max(5, min(250, opts["seeds"] // (opts["jobs"] * 4) or 5))
work = []
for index, (name, binary, test, first) in enumerate(sweeps):
    for offset in range(0, opts["seeds"], chunk):
        work.append((index, first + offset, min(chunk, opts["seeds"] - offset)))
# Round-robin over the sweeps, so that a time budget shares out fairly.
work.sort(key=lambda w: (w[1] - sweeps[w[0]][3], w[0]))

FIELDS = ["worlds", "virtual_ms", "deadlocks", "lock_ends", "keys_held", "keys_lost", "zero_chars", "failures"]
totals = [dict({f: 0 for f in FIELDS}, seeds=0, first_bad=None, seconds=0.0, crashes=0) for _ in sweeps]
lock = threading.Lock()
done = [0]
soak_re = re.compile(r"^SOAK (\S+) first=(\d+) count=(\d+) (.*) first_bad_seed=(\S+)$")
# The whole-system sweep's judge adds a line of its own, with a count for each kind of fault.
judge_re = re.compile(r"^JUDGE (\S+) first=(\d+) count=(\d+) (.*)$")
judge = {}


def bar(total):
    elapsed = time.monotonic() - start
    frac = done[0] / total if total else 1
    left = elapsed / frac - elapsed if frac > 0 else 0
    width = 40
    filled = int(frac * width)
    budget = f" budget {fmt_time(deadline - time.monotonic())} left" if deadline else ""
    sys.stderr.write(f"\r  sweeps [{'#' * filled}{'.' * (width - filled)}] {done[0]}/{total} chunks, "
                     f"{fmt_time(elapsed)} elapsed, about {fmt_time(left)} left{budget}   ")
    sys.stderr.flush()


def fmt_time(seconds):
    seconds = max(0, int(seconds))
    return f"{seconds // 3600}h{seconds % 3600 // 60:02d}m{seconds % 60:02d}s"


def run_chunk(item):
    index, first, count = item
    if deadline and time.monotonic() > deadline:
        return
    name, binary, test, _ = sweeps[index]
    # A sweep listed among the known faults runs all the same here: the soak is where they are counted.
    env = dict(os.environ, NIMBRA_SEED_FIRST=str(first), NIMBRA_SEED_COUNT=str(count), NIMBRA_RUN_KNOWN_FAULTS="1")
    t0 = time.monotonic()
    proc = subprocess.run([os.path.join(opts["build"], binary), f"--gtest_filter={test}", "--gtest_brief=1"],
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          stdin=subprocess.DEVNULL)
    seconds = time.monotonic() - t0
    judged = [judge_re.match(line) for line in proc.stdout.splitlines()]
    judged = [m for m in judged if m]
    lines = [soak_re.match(line) for line in proc.stdout.splitlines()]
    lines = [m for m in lines if m]
    with lock:
        for m in judged:
            counts = judge.setdefault(index, {})
            for kv in m.group(4).split():
                key, value = kv.split("=")
                counts[key] = counts.get(key, 0) + int(value)
        t = totals[index]
        t["seconds"] += seconds
        seeds_seen = 0
        for m in lines:
            values = dict(kv.split("=") for kv in m.group(4).split())
            for f in FIELDS:
                t[f] += int(values.get(f, 0))
            seeds_seen = max(seeds_seen, int(m.group(3)))
            bad = m.group(5)
            if bad != "-" and (t["first_bad"] is None or int(bad) < t["first_bad"]):
                t["first_bad"] = int(bad)
        t["seeds"] += seeds_seen
        if proc.returncode != 0 and not lines:
            # Crashed or hung before the range could report: count the whole chunk as failed at its first seed.
            t["crashes"] += 1
            t["failures"] += 1
            if t["first_bad"] is None or first < t["first_bad"]:
                t["first_bad"] = first
        done[0] += 1
        bar(len(work))


print(f"soak: {len(sweeps)} sweeps x {opts['seeds']} seeds in chunks of {chunk}, {opts['jobs']} at once",
      file=sys.stderr)
with futures.ThreadPoolExecutor(max_workers=opts["jobs"]) as pool:
    list(pool.map(run_chunk, work))
sys.stderr.write("\n")

# Fuzzing: what is left of the budget, or --fuzz.
fuzz_seconds = (deadline - time.monotonic()) if deadline else opts["fuzz"]
fuzz = {"runs": 0, "bytes": 0, "findings": [], "seconds": 0}
if fuzz_seconds >= 5:
    fb = opts["fuzz_build"]
    configure = ["cmake", "-S", repo, "-B", fb, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                 "-DCMAKE_C_COMPILER=clang", "-DCMAKE_CXX_COMPILER=clang++", "-DNIMBRA_FUZZ=ON", "-DNIMBRA_BENCH=OFF",
                 "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined"]
    build(["key_path_fuzz"], fb, configure)
    # Every libFuzzer target of the build (named *_fuzz), the cores shared out among them.
    listing = subprocess.run(["cmake", "--build", fb, "--target", "help"], cwd=repo, text=True,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    targets = sorted(set(re.findall(r"^(\w+_fuzz): ", listing, re.M))) or ["key_path_fuzz"]
    build(targets, fb, configure)
    paths = {}
    for name in targets:
        found = [os.path.join(dp, name) for dp, _, files in os.walk(os.path.join(fb, "tests")) if name in files]
        paths[name] = found[0] if found else os.path.join(fb, "tests/fuzz", name)
    stamp = time.strftime("%Y%m%d-%H%M%S")
    print(f"soak: fuzzing {', '.join(targets)} for {fmt_time(fuzz_seconds)} on {opts['jobs']} cores", file=sys.stderr)

    def corpus_of(name):
        # The kept corpus of the key path's target is tests/fuzz/corpus; any other target's, if kept, is
        # tests/fuzz/corpus_<target>.
        for folder in ("corpus" if name == "key_path_fuzz" else "", f"corpus_{name}"):
            path = os.path.join(repo, "tests/fuzz", folder) if folder else ""
            if path and os.path.isdir(path):
                return [path]
        return []

    def fuzz_one(n):
        name = targets[n % len(targets)]
        findings = os.path.join(fb, f"soak-{stamp}-{name}-{n}")
        os.makedirs(findings, exist_ok=True)
        scratch = tempfile.mkdtemp(prefix="nimbra-soak-corpus-")
        try:
            proc = subprocess.run(
                [paths[name], f"-max_total_time={int(fuzz_seconds)}", "-timeout=20", "-rss_limit_mb=4096",
                 "-print_final_stats=1", f"-seed={n + 1}", f"-artifact_prefix={findings}/", scratch,
                 *corpus_of(name)],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, stdin=subprocess.DEVNULL)
            out = proc.stdout
            runs = re.findall(r"stat::number_of_executed_units: (\d+)", out)
            corp = re.findall(r"corp: (\d+)/(\d+)(b|Kb|Mb)", out)
            mean = 0.0
            if corp:
                count, size, unit = corp[-1]
                mean = int(size) * {"b": 1, "Kb": 1024, "Mb": 1 << 20}[unit] / max(1, int(count))
            found = sorted(os.path.join(findings, f) for f in os.listdir(findings))
            if not found:
                os.rmdir(findings)
            elif proc.returncode == 0:
                found = []
            return (int(runs[-1]) if runs else 0), mean, found, proc.returncode
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    t0 = time.monotonic()
    with futures.ThreadPoolExecutor(max_workers=opts["jobs"]) as pool:
        for runs, mean, found, code in pool.map(fuzz_one, range(max(opts["jobs"], len(targets)))):
            fuzz["runs"] += runs
            fuzz["bytes"] += int(runs * mean)
            fuzz["findings"] += found
            if code != 0 and not found:
                fuzz["findings"].append(f"(fuzzer exited {code} without an artifact)")
    fuzz["seconds"] = time.monotonic() - t0

# The table.
rows = []
header = ["sweep", "seeds run", "virtual hours", "deadlocks", "ended holding the lock", "keys left held",
          "keys lost", "characters 0 posted", "invariant failures", "s per seed", "first failure"]
replays = []
for (name, binary, test, _), t in zip(sweeps, totals):
    per_seed = t["seconds"] / t["seeds"] if t["seeds"] else 0
    first = "-" if t["first_bad"] is None else str(t["first_bad"])
    rows.append([name, t["seeds"], f"{t['virtual_ms'] / 3.6e6:.1f}", t["deadlocks"], t["lock_ends"], t["keys_held"],
                 t["keys_lost"], t["zero_chars"], t["failures"], f"{per_seed:.3f}", first])
    if t["first_bad"] is not None:
        replays.append(f"NIMBRA_RUN_KNOWN_FAULTS=1 NIMBRA_SEED_FIRST={t['first_bad']} NIMBRA_SEED_COUNT=1 {os.path.join(opts['build'], binary)} "
                       f"--gtest_filter={test}")
sums = [sum(t[f] for t in totals) for f in ("seeds", "deadlocks", "lock_ends", "keys_held", "keys_lost",
                                             "zero_chars", "failures")]
rows.append(["all sweeps", sums[0], f"{sum(t['virtual_ms'] for t in totals) / 3.6e6:.1f}", *sums[1:], "", ""])

lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
lines += ["| " + " | ".join(str(c) for c in r) + " |" for r in rows]
lines.append("")
judge_faults = 0
for index, counts in sorted(judge.items()):
    keys = list(counts)
    lines.append(f"The judge of '{sweeps[index][0]}', fault by fault (each should be 0):")
    lines.append("")
    lines.append("| " + " | ".join(k.replace("_", " ") for k in keys) + " |")
    lines.append("|" + "---|" * len(keys))
    lines.append("| " + " | ".join(str(counts[k]) for k in keys) + " |")
    lines.append("")
    judge_faults += sum(v for k, v in counts.items() if k != "seeds_failed")
if fuzz["seconds"]:
    lines.append(f"Fuzzing ({', '.join(targets)}): {fuzz['runs']:,} inputs (about {fuzz['bytes']:,} bytes: inputs times the mean length of "
                 f"the final corpus) in {fmt_time(fuzz['seconds'])} on {opts['jobs']} processes; "
                 f"invariant failures: {len(fuzz['findings'])}.")
else:
    lines.append("Fuzzing: not run.")
lines.append(f"Wall time: {fmt_time(time.monotonic() - start)}; {opts['jobs']} processes; chunks of {chunk} seeds.")
if deadline and any(t["seeds"] < opts["seeds"] for t in totals):
    lines.append("The time budget ended the sweeps before every seed had run.")
for r in replays:
    lines.append(f"Replay: `{r}`")
for f in fuzz["findings"]:
    lines.append(f"Fuzz finding: `{f}`")
text = "\n".join(lines)
print(text)
if opts["table"]:
    with open(opts["table"], "w") as out:
        out.write(text + "\n")

faults = sum(sums[1:]) + len(fuzz["findings"]) + judge_faults
sys.exit(1 if faults else 0)
PY
