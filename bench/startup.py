#!/usr/bin/env python3
"""Start-up benchmark: from the process's start to the window shown, to the start-up timer's tick
and to the ready line, over repeated starts of the real program on the sample inputs.

Each start runs the program in a folder of its own beside copies of the samples, on a virtual
display (Xvfb), with KORVATH_STARTUP_MARKS naming a file: the program then writes a mark with the
system's clock at each step of its start (src/app/startup_marks.h) and closes its window once the
ready line is drawn and its event queue is empty. The script takes the time just before it starts
the process; every figure is milliseconds since then. The first start is a warm-up and is not
counted (the system's file cache, fontconfig's cache, wine's server).

  bench/startup.py                        the release build's korvath, 15 starts
  bench/startup.py --runs 31              more starts
  bench/startup.py --accessibility        with a session bus, the accessibility bus and its
                                          registry, and Qt's bridge to it switched on
  bench/startup.py --program PATH         another Linux build of the program
  bench/startup.py --wine PATH.exe        korvath.exe under wine (WINEPREFIX as set; the `wine`
                                          and `winepath` on PATH, or --wine-command and
                                          --winepath-command)
  bench/startup.py --offscreen            Qt's offscreen platform instead of a display

Prints the median and the spread (lowest, highest) of each mark and of each step between marks,
then the one figure that matters to a user: the ready line drawn, against the timer's 1 s.
"""

import argparse
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

REPO = pathlib.Path(__file__).resolve().parent.parent
SAMPLES = REPO / "examples"
INPUTS = ("MCdb.csv", "T1-PSTN.xml")
TIMER_MS = 1000

# The program's marks in their order, and what happens between one and the next.
MARKS = [
    ("main", "process start to main(): loading the program and its libraries"),
    ("application", "Qt's start: the application object, the platform and its display"),
    ("translations", "Qt's Polish catalogue"),
    ("fonts", "the window font (the stand-in Tahoma where the system has none)"),
    ("icon", "the program's icon"),
    ("style", "the style Carbon: Fusion, the palette, the style sheet"),
    ("controls", "the window's controls"),
    ("timer", "the timer started"),
    ("shown", "FormCreate, then show(): the window polished and placed"),
    ("dialog", "the save dialog made, as the window is first shown"),
    ("window", "show() returned"),
    ("drawn", "the window drawn for the first time"),
    ("tick", "the timer's tick (1 s after it started)"),
    ("tick drawn", "the window brought up to date before the load"),
    ("loaded", "the locality table loaded (Wczytaj_baze)"),
    ("ready", "the ready line written, the commands enabled"),
    ("idle", "the ready line drawn and the event queue empty"),
]


class Failure(Exception):
    pass


def read_line_from(fd, timeout, what):
    deadline = time.monotonic() + timeout
    data = b""
    os.set_blocking(fd, False)
    while time.monotonic() < deadline:
        try:
            chunk = os.read(fd, 256)
        except BlockingIOError:
            chunk = None
        if chunk:
            data += chunk
            if b"\n" in data:
                return data.split(b"\n", 1)[0].decode().strip()
        elif chunk == b"":
            break
        time.sleep(0.02)
    raise Failure(f"{what} did not answer within {timeout} s")


class Desktop:
    """Xvfb, and with accessibility the session bus, the accessibility bus and its registry."""

    def __init__(self, work, offscreen, accessibility):
        self.processes = []
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("QT_QPA_PLATFORM", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS",
                                 "QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
                                 "WAYLAND_DISPLAY", "DISPLAY")}
        runtime = work / "runtime"
        runtime.mkdir(mode=0o700)
        self.env.update({"XDG_RUNTIME_DIR": str(runtime), "HOME": str(work / "home"),
                         "XDG_CONFIG_HOME": str(work / "config"),
                         "XDG_CACHE_HOME": str(work / "cache")})
        (work / "home").mkdir()
        if offscreen:
            self.env["QT_QPA_PLATFORM"] = "offscreen"
        else:
            read_fd, write_fd = os.pipe()
            self.start(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                        "-nolisten", "tcp", "-noreset"], pass_fds=[write_fd])
            os.close(write_fd)
            try:
                self.env["DISPLAY"] = ":" + read_line_from(read_fd, 20, "Xvfb")
            finally:
                os.close(read_fd)
        if accessibility:
            read_fd, write_fd = os.pipe()
            self.start(["dbus-daemon", "--session", "--nofork", "--nosyslog",
                        "--address=unix:path=" + str(runtime / "session_bus"),
                        f"--print-address={write_fd}"], pass_fds=[write_fd])
            os.close(write_fd)
            try:
                self.env["DBUS_SESSION_BUS_ADDRESS"] = read_line_from(read_fd, 20, "dbus-daemon")
            finally:
                os.close(read_fd)
            launcher = shutil.which("at-spi-bus-launcher") or "/usr/libexec/at-spi-bus-launcher"
            registry = shutil.which("at-spi2-registryd") or "/usr/libexec/at-spi2-registryd"
            self.start([launcher, "--launch-immediately"])
            address = None
            for _ in range(200):
                answer = subprocess.run(
                    ["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply=literal",
                     "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                    env=self.env, capture_output=True, text=True)
                if answer.returncode == 0 and answer.stdout.strip():
                    address = answer.stdout.strip()
                    break
                time.sleep(0.1)
            if address is None:
                raise Failure("the accessibility bus did not come up")
            self.env["AT_SPI_BUS_ADDRESS"] = address
            self.start([registry])
            time.sleep(1)
            self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

    def start(self, command, **kwargs):
        self.processes.append(subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL, **kwargs))

    def stop(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def one_start(command, folder, marks_path, marks_name, env, timeout):
    """The marks of one start, in milliseconds since the process was started."""
    if marks_path.exists():
        marks_path.unlink()
    run_env = dict(env, KORVATH_STARTUP_MARKS=marks_name)
    begun = time.time()
    process = subprocess.Popen(command, cwd=folder, env=run_env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        raise Failure(f"the program did not end within {timeout} s")
    if not marks_path.exists():
        raise Failure("the program wrote no marks (is it a build with the start-up marks?)")
    marks = {}
    for line in marks_path.read_text().splitlines():
        name, _, micros = line.rpartition(" ")
        marks.setdefault(name, (int(micros) / 1e6 - begun) * 1000)
    return marks


def table(rows, header):
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    lines = ["  ".join(str(h).ljust(w) if i == 0 else str(h).rjust(w)
                       for i, (h, w) in enumerate(zip(header, widths)))]
    for row in rows:
        lines.append("  ".join(str(c).ljust(w) if i == 0 else str(c).rjust(w)
                               for i, (c, w) in enumerate(zip(row, widths))))
    return "\n".join(lines)


def summary(values):
    return (f"{statistics.median(values):.1f}", f"{min(values):.1f}", f"{max(values):.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--program", type=pathlib.Path,
                        default=REPO / "build" / "release" / "src" / "app" / "korvath")
    parser.add_argument("--wine", type=pathlib.Path, metavar="KORVATH_EXE")
    parser.add_argument("--wine-command", default="wine")
    parser.add_argument("--winepath-command", default="winepath")
    parser.add_argument("--offscreen", action="store_true")
    parser.add_argument("--accessibility", action="store_true")
    parser.add_argument("--timeout", type=float, default=60)
    args = parser.parse_args()

    program = args.wine or args.program
    if not program.is_file():
        raise Failure(f"no program at {program} (build it first: "
                      "cmake --build --preset release --target korvath)")
    with tempfile.TemporaryDirectory(prefix="korvath-startup-") as work_name:
        work = pathlib.Path(work_name)
        folder = work / "program"
        folder.mkdir()
        shutil.copy2(program, folder / program.name)
        if not args.wine:
            # The folder's own copy of the stand-in Tahoma, as the release folder carries it.
            fonts = program.parent / "fonts"
            if fonts.is_dir():
                shutil.copytree(fonts, folder / "fonts")
        for name in INPUTS:
            shutil.copy2(SAMPLES / name, folder / name)
        marks_path = work / "marks.txt"
        desktop = Desktop(work, args.offscreen, args.accessibility)
        try:
            env = dict(desktop.env)
            if args.wine:
                if "WINEPREFIX" in os.environ:
                    env["WINEPREFIX"] = os.environ["WINEPREFIX"]
                marks_name = subprocess.run([args.winepath_command, "-w",
                                             str(marks_path)], env=env, capture_output=True,
                                            text=True, check=True).stdout.strip()
                command = [args.wine_command, str(folder / program.name)]
                if args.offscreen:
                    command += ["-platform", "offscreen"]
            else:
                marks_name = str(marks_path)
                command = [str(folder / program.name)]
            one_start(command, folder, marks_path, marks_name, env, args.timeout)  # warm-up
            runs = []
            for _ in range(args.runs):
                runs.append(one_start(command, folder, marks_path, marks_name, env,
                                      args.timeout))
                shutil.rmtree(folder / "Gotowe", ignore_errors=True)
        finally:
            desktop.stop()

    where = "offscreen" if args.offscreen else "Xvfb"
    where += ", accessibility bus and bridge on" if args.accessibility else ", no session bus"
    print(f"startup: {args.runs} starts of {program.name}"
          f"{' under ' + args.wine_command if args.wine else ''} on the samples ({where})")
    names = [name for name, _ in MARKS if all(name in r for r in runs)]
    rows = [(name, *summary([r[name] for r in runs])) for name in names]
    print(table(rows, ("mark (ms since the process started)", "median", "lowest", "highest")))
    print()
    rows = []
    previous = None
    for name, what in MARKS:
        if name not in names:
            continue
        if previous is None:
            values = [r[name] for r in runs]
        else:
            values = [r[name] - r[previous] for r in runs]
        rows.append((f"{previous or 'start'} -> {name}: {what}", *summary(values)))
        previous = name
    print(table(rows, ("step (ms)", "median", "lowest", "highest")))
    print()
    ready = [r["idle"] for r in runs]
    before_timer = [r["timer"] for r in runs]
    after_tick = [r["idle"] - r["tick"] for r in runs]
    late_tick = [r["tick"] - r["timer"] - TIMER_MS for r in runs]
    print(f"ready line drawn: median {statistics.median(ready):.1f} ms after the process started "
          f"(lowest {min(ready):.1f}, highest {max(ready):.1f}); beyond the timer's {TIMER_MS} ms: "
          f"{statistics.median(ready) - TIMER_MS:.1f} ms")
    print(f"  of which before the timer started {statistics.median(before_timer):.1f} ms, "
          f"the tick late by {statistics.median(late_tick):.1f} ms, "
          f"from the tick to the ready line drawn {statistics.median(after_tick):.1f} ms")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as error:
        print(f"startup: {error}", file=sys.stderr)
        sys.exit(1)
