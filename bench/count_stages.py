#!/usr/bin/env python3
"""Instruction counts of a run's three stages under valgrind's callgrind, against a baseline.

The stages, on the sample generator's medium-size data (korvath_count_stages):
  load      Wczytaj_baze: MCdb.csv read into a fresh table and the index built
  scan      scan_plan less generate: the plan read, every line looked at, the blocks expanded,
            the area files opened and closed
  generate  Generuj_Numery, all its calls: the lookup, the log line and the 1000 rows of each
            block written through the area file's buffer, its write calls included
  window    the same plan scan through the window (TForm1, offscreen), as the generate command
            runs it: the core's work, the log view, the progress bar, the event queue, painting
  window_log  the log view alone with ten times the window run's log lines (as many as the full
            case writes), each appended and followed by processing the pending events: the
            view's cost per line, shown as instructions a line

The window's pacing reads the clock, so the driver runs with a clock that advances by a fixed
step at each of the main thread's reads (bench/steady_clock.cpp): the same pacing in every run,
whatever valgrind's speed. What Qt does on threads of its own is kept out of the counts: its
painting's thread pool runs on the calling thread (bench/serial_pool.cpp, preloaded with the
clock), and the driver waits, the clock held, for the save dialog's folder listing before it
counts. QT_HASH_SEED=0 gives Qt's hash tables the same layout in every run. The window's cost is
reported as its ratio to scan plus generate (the goal: at most WINDOW_GOAL); only the growth
against the baseline fails the check.

Fails (exit 1) when a stage executes more instructions than the baseline allows, naming the stage
and both counts. Data reads and writes are shown for information only.

  bench/count_stages.py                 build korvath_count_stages (release preset, configured
                                        when missing), count, compare
  bench/count_stages.py --update        the same, then write the counts as the new baseline
  bench/count_stages.py --no-build      use the build as it is
"""

import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile

REPO = pathlib.Path(__file__).resolve().parent.parent
BASELINE = REPO / "bench" / "stage_counts.txt"
STAGES = ("load", "scan", "generate", "window", "window_log")
EVENTS = ("Ir", "Dr", "Dw")
GENERATE_FUNCTION = "korvath::Generation::Generuj_Numery("
# The allowed growth of a stage's instructions, in percent. Repeated runs of one build agree to
# within 0.02 % (window_log, the widest; load to the instruction), from any folder, in any locale
# and environment, on a busy machine; see docs/performance.md, "Why the counts repeat".
THRESHOLD = 2.0
# The one environment valgrind and the driver see, whoever starts the check (the preloaded clock
# and pool are added to it).
ENVIRONMENT = {"PATH": "/usr/bin:/bin", "LC_ALL": "C", "QT_QPA_PLATFORM": "offscreen",
               "QT_HASH_SEED": "0", "GLIBC_TUNABLES": "glibc.malloc.mmap_threshold=131072"}
# The window stage's instructions over those of scan plus generate that the window should keep to.
WINDOW_GOAL = 1.25


class Failure(Exception):
    pass


def tool_versions(build):
    """What the counts depend on besides the code: the compiler, the C library, valgrind."""
    compiler = "c++"
    cache = build / "CMakeCache.txt"
    if cache.exists():
        match = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.+)$", cache.read_text(), re.MULTILINE)
        if match:
            compiler = match.group(1).strip()

    def first_line(command):
        try:
            out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
        except (OSError, subprocess.CalledProcessError):
            return "unknown"
        return out.splitlines()[0].strip() if out else "unknown"

    return {
        "compiler": first_line([compiler, "--version"]),
        "libc": first_line(["ldd", "--version"]),
        "valgrind": first_line(["valgrind", "--version"]),
    }


def read_dump(path):
    """The trigger, the totals, and GENERATE_FUNCTION's inclusive cost and calls, of one dump.

    A cost line after "calls=" is the inclusive cost of that call and belongs to the calling
    function; any other cost line is the current function's own. Function names are compressed:
    "(id) name" the first time, "(id)" after, shared by fn= and cfn=."""
    names = {}
    trigger = events = totals = None
    current = callee = None
    after_call = False
    generate = None
    generate_calls = 0

    def function(value):
        match = re.fullmatch(r"\((\d+)\)(?: (.*))?", value)
        if match is None:
            return value
        if match.group(2) is not None:
            names[match.group(1)] = match.group(2)
        return names[match.group(1)]

    with open(path, encoding="utf-8", errors="replace") as dump:
        for line in dump:
            line = line.rstrip("\n")
            if line.startswith("desc: Trigger:"):
                trigger = line.split(":", 2)[2].strip()
            elif line.startswith("events:"):
                events = line.split()[1:]
                generate = [0] * len(events)
            elif line.startswith("summary:"):
                totals = [int(v) for v in line.split()[1:]]
            elif line.startswith("fn="):
                current = function(line[3:])
                after_call = False
            elif line.startswith("cfn="):
                callee = function(line[4:])
            elif line.startswith("calls="):
                after_call = True
                if callee is not None and callee.startswith(GENERATE_FUNCTION):
                    generate_calls += int(line[6:].split()[0])
            elif line[:1].isdigit() or line[:1] in ("+", "-", "*"):
                if current is not None and current.startswith(GENERATE_FUNCTION):
                    for i, value in enumerate(line.split()[1:]):
                        generate[i] += int(value)
                after_call = False
    if events is None or totals is None:
        raise Failure(f"{path} is not a callgrind dump")
    totals += [0] * (len(events) - len(totals))
    return trigger, events, totals, generate, generate_calls


def measure(binary, preload):
    """Counts per stage: {stage: {event: count}}, and the driver's description of the case."""
    with tempfile.TemporaryDirectory(prefix="korvath-counts-") as work:
        # The window's settings and caches, which it should not write, would go here.
        environment = dict(ENVIRONMENT, LD_PRELOAD=str(preload), HOME=work,
                           XDG_RUNTIME_DIR=work)
        # The driver gets a relative folder name, so no path of this machine reaches the counts.
        command = [
            "valgrind", "--tool=callgrind", "--instr-atstart=no", "--cache-sim=yes",
            "--callgrind-out-file=dumps/callgrind.out", str(binary), "case",
        ]
        # The dumps go to a folder of their own: the window's save dialog watches the folder it
        # was started in, and a dump written there would reach the window's event queue while a
        # later stage is counted.
        (pathlib.Path(work) / "dumps").mkdir()
        run = subprocess.run(command, cwd=work, env=environment, capture_output=True, text=True)
        if run.returncode != 0:
            raise Failure(f"korvath_count_stages failed under valgrind:\n{run.stdout}{run.stderr}")
        dumps = {}
        for path in sorted((pathlib.Path(work) / "dumps").glob("callgrind.out.*")):
            trigger, events, totals, generate, generate_calls = read_dump(path)
            stage = trigger.removeprefix("Client Request: ")
            dumps[stage] = (events, totals, generate, generate_calls)
    for stage in ("load", "scan_plan", "window", "window_log"):
        if stage not in dumps:
            raise Failure(f"no callgrind dump for {stage}")

    def by_event(events, values):
        return {e: values[events.index(e)] for e in EVENTS}

    events, totals, _, _ = dumps["load"]
    counts = {"load": by_event(events, totals)}
    events, totals, generate, generate_calls = dumps["scan_plan"]
    if generate_calls == 0:
        raise Failure(f"{GENERATE_FUNCTION}) was never called as a function (inlined?)")
    whole = by_event(events, totals)
    counts["generate"] = by_event(events, generate)
    counts["scan"] = {e: whole[e] - counts["generate"][e] for e in EVENTS}
    events, totals, _, _ = dumps["window"]
    counts["window"] = by_event(events, totals)
    events, totals, _, _ = dumps["window_log"]
    counts["window_log"] = by_event(events, totals)
    return counts, run.stdout.strip(), generate_calls


def read_baseline(path):
    counts = {}
    notes = {}
    with open(path, encoding="utf-8") as baseline:
        for line in baseline:
            if line.startswith("#"):
                match = re.match(r"#\s*(compiler|libc|valgrind):\s*(.*)", line)
                if match:
                    notes[match.group(1)] = match.group(2).strip()
                continue
            fields = line.split()
            if len(fields) == 1 + len(EVENTS) and fields[0] in STAGES:
                counts[fields[0]] = dict(zip(EVENTS, (int(v) for v in fields[1:])))
    missing = [s for s in STAGES if s not in counts]
    if missing:
        raise Failure(f"{path}: no baseline for {', '.join(missing)}")
    return counts, notes


def write_baseline(path, counts, versions):
    lines = [
        "# Instruction counts (Ir), data reads (Dr) and data writes (Dw) of each stage on the",
        "# medium sample, counted by valgrind's callgrind (bench/count_stages.py --update).",
        "# Change this file only in a commit that says why the counts moved.",
    ]
    lines += [f"# {key}: {value}" for key, value in versions.items()]
    lines.append("# stage " + " ".join(EVENTS))
    lines += [f"{stage} " + " ".join(str(counts[stage][e]) for e in EVENTS) for stage in STAGES]
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(REPO / "build" / "release"),
                        help="the release build folder (default: build/release)")
    parser.add_argument("--no-build", action="store_true", help="use the build as it is")
    parser.add_argument("--update", action="store_true", help="write the counts as the baseline")
    parser.add_argument("--baseline", default=str(BASELINE))
    parser.add_argument("--threshold", type=float, default=THRESHOLD,
                        help=f"allowed growth in percent (default {THRESHOLD})")
    args = parser.parse_args()
    build = pathlib.Path(args.build)
    try:
        if not args.no_build:
            if build == REPO / "build" / "release" and not (build / "CMakeCache.txt").exists():
                subprocess.run(["cmake", "--preset", "release"], cwd=REPO, check=True,
                               stdout=subprocess.DEVNULL)
            subprocess.run(
                ["cmake", "--build", str(build), "-j", "2", "--target", "korvath_count_stages",
                 "korvath_count_preload"],
                check=True, stdout=subprocess.DEVNULL)
        binary = build / "bench" / "korvath_count_stages"
        preload = build / "bench" / "libkorvath_count_preload.so"
        for needed in (binary, preload):
            if not needed.exists():
                raise Failure(f"{needed} is missing: build the release preset first")
        counts, case, generate_calls = measure(binary.resolve(), preload.resolve())
        versions = tool_versions(build)
        print("case: " + ", ".join(case.splitlines())
              + f", {generate_calls} calls of Generuj_Numery")
        if args.update:
            write_baseline(pathlib.Path(args.baseline), counts, versions)
            print(f"baseline written: {args.baseline}")
        baseline, notes = read_baseline(pathlib.Path(args.baseline))
    except (Failure, subprocess.CalledProcessError, OSError) as error:
        print(f"count_stages: {error}", file=sys.stderr)
        return 2

    for key, value in versions.items():
        if notes.get(key, value) != value:
            print(f"note: the baseline was counted with {key} {notes[key]!r}, this is {value!r}")
    print(f"{'stage':<10} {'Ir':>14} {'baseline Ir':>14} {'change':>8} {'Dr':>13} {'Dw':>13}")
    grown = []
    shrunk = []
    for stage in STAGES:
        now, then = counts[stage]["Ir"], baseline[stage]["Ir"]
        change = 100.0 * (now - then) / then
        print(f"{stage:<10} {now:>14,} {then:>14,} {change:>+7.2f}% "
              f"{counts[stage]['Dr']:>13,} {counts[stage]['Dw']:>13,}")
        if change > args.threshold:
            grown.append(f"stage {stage}: {now:,} instructions against {then:,} in the baseline "
                         f"({change:+.2f} %, more than {args.threshold} % allowed)")
        elif change < -args.threshold:
            shrunk.append(stage)
    core = counts["scan"]["Ir"] + counts["generate"]["Ir"]
    ratio = counts["window"]["Ir"] / core
    print(f"window over scan and generate: {ratio:.2f} (goal at most {WINDOW_GOAL}; "
          f"the window adds {counts['window']['Ir'] - core:,} instructions)")
    lines = re.search(r"log case lines (\d+)", case)
    if lines:
        print(f"window_log: {counts['window_log']['Ir'] / int(lines.group(1)):,.0f} instructions "
              f"a log line ({int(lines.group(1)):,} lines)")
    for message in grown:
        print(f"count_stages: FAIL {message}", file=sys.stderr)
    if shrunk and not args.update:
        print(f"note: {', '.join(shrunk)} now below the baseline by more than {args.threshold} %: "
              "write the new counts (--update) in a commit that says why")
    if not grown:
        print(f"count_stages: every stage within +{args.threshold} % of the baseline")
    return 1 if grown else 0


if __name__ == "__main__":
    sys.exit(main())
