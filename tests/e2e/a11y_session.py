"""What the journeys through the accessibility bus share: a session of their own and the program
in it, reached on the bus.

A session is a folder with a virtual display (Xvfb), a private D-Bus session bus, the
accessibility bus that at-spi-bus-launcher starts on it and the registry daemon. Every wait is
bounded; a failure names its step and leaves a screenshot, the program's output and what the bus
showed of the program. All processes started here are ended by their ids.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

CAPTION = os.environ.get("KORVATH_CAPTION", "")
BOX_TITLE = os.environ.get("KORVATH_BOX_TITLE", "")
READY_LINE = "Program uruchomiony poprawnie - można generować bazy!"
GENERATE = "Generuj plik bazy danych numerów telefonicznych"
SAVE = "Zapisz podsumowanie"
LOG_LABEL = "Logi procesu generowania numerów:"
OPERATOR_LABEL = "Wybierz operatora:"
CHECK_BOX = "Zapisuj tylko te rekordy, dla których poprawnie dopasowano kody pocztowe"
OPERATORS = ["Orange Polska S.A.", "Telefonia Dialog Sp. z o.o.", "Netia S.A."]
PROGRESS = "Postęp"
DONE_NOTICE = "Plik wygenerowany poprawnie!"


class Failure(Exception):
    pass


def at_spi_program(name):
    for folder in ("/usr/libexec", "/usr/lib/at-spi2-core"):
        path = os.path.join(folder, name)
        if os.access(path, os.X_OK):
            return path
    raise Failure(f"{name} not found: is at-spi2-core installed?")


def read_line_from(fd, timeout, what):
    """The first line written to the pipe within the timeout (seconds)."""
    data = b""
    deadline = time.monotonic() + timeout
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise Failure(f"{what} did not say where it listens within {timeout} s")
        chunk = os.read(fd, 4096)
        if not chunk:
            raise Failure(f"{what} ended before it said where it listens")
        data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


class Processes:
    """Children started here, each ended by its id (killed outright after 5 s)."""

    def __init__(self):
        self.started = []

    def start(self, name, args, **kwargs):
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(args, **kwargs)
        self.started.append((name, process))
        return process

    def forget(self, process):
        self.started = [(n, p) for n, p in self.started if p is not process]

    def stop(self, process):
        # at-spi-bus-launcher runs the accessibility bus as its own child.
        children = []
        try:
            with open(f"/proc/{process.pid}/task/{process.pid}/children") as f:
                children = [int(pid) for pid in f.read().split()]
        except OSError:
            pass
        # Its children first, while it is there to reap them.
        for pid in children:
            stop_pid(pid)
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(5)
        self.forget(process)

    def stop_all(self):
        for _, process in reversed(list(self.started)):
            self.stop(process)


def stop_pid(pid):
    """Ends a process that is not our child (a grandchild) by its id."""
    try:
        os.kill(pid, 15)
    except ProcessLookupError:
        return
    for _ in range(50):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.1)
    try:
        os.kill(pid, 9)
    except ProcessLookupError:
        pass


class Session:
    """The session and the program in it; a journey adds its own steps (run())."""

    name = "a11y"

    def __init__(self, program, x11_close, examples, expected):
        self.program = program
        self.x11_close = x11_close
        self.examples = examples
        self.expected = expected
        self.work = tempfile.mkdtemp(prefix=f"korvath-{self.name}-")
        self.processes = Processes()
        self.app_process = None
        self.app_log = os.path.join(self.work, "app.log")
        self.step = "start"
        self.env = dict(os.environ)
        self.atspi = None
        self.app = None
        # A window manager to run in the session (E2E_WINDOW_MANAGER, say openbox); without
        # one the journey gives the windows the focus itself.
        self.window_manager = os.environ.get("E2E_WINDOW_MANAGER", "")

    # --- the desktop: display, session bus, accessibility bus, registry

    def start_desktop(self):
        if not CAPTION:
            raise Failure("KORVATH_CAPTION must hold the caption of the main window")
        if not BOX_TITLE:
            raise Failure("KORVATH_BOX_TITLE must hold the title of the boxes")
        self.step = "virtual display"
        read_fd, write_fd = os.pipe()
        with open(os.path.join(self.work, "xvfb.log"), "wb") as log:
            self.processes.start(
                "Xvfb",
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=[write_fd], stdout=log, stderr=log)
        os.close(write_fd)
        try:
            display = read_line_from(read_fd, 20, "Xvfb")
        finally:
            os.close(read_fd)
        runtime = os.path.join(self.work, "runtime")
        os.mkdir(runtime, 0o700)
        self.env.update({
            "DISPLAY": ":" + display,
            # Sockets, settings and caches of the buses and the program stay in the folder.
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "XDG_CACHE_HOME": os.path.join(self.work, "cache"),
            "XDG_DATA_HOME": os.path.join(self.work, "data"),
        })
        for name in ("QT_QPA_PLATFORM", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS",
                     "QT_ACCESSIBILITY", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)

        self.step = "session bus"
        read_fd, write_fd = os.pipe()
        self.processes.start(
            "dbus-daemon",
            ["dbus-daemon", "--session", "--nofork", "--nosyslog",
             "--address=unix:path=" + os.path.join(runtime, "session_bus"),
             f"--print-address={write_fd}"],
            pass_fds=[write_fd], env=self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_fd)
        try:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = read_line_from(read_fd, 20, "dbus-daemon")
        finally:
            os.close(read_fd)

        if self.window_manager:
            self.step = f"window manager {self.window_manager}"
            with open(os.path.join(self.work, "window-manager.log"), "wb") as log:
                self.processes.start(self.window_manager, [self.window_manager], env=self.env,
                                     stdout=log, stderr=log)
            self.wait_for(self.window_manager_up, 20, f"the window manager {self.window_manager}")

        self.step = "accessibility bus"
        self.processes.start(
            "at-spi-bus-launcher",
            [at_spi_program("at-spi-bus-launcher"), "--launch-immediately"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        address = self.wait_for(self.a11y_bus_address, 20, "the accessibility bus's address")
        self.env["AT_SPI_BUS_ADDRESS"] = address

        self.step = "registry"
        # Started here, so that the bus does not start one of its own that would outlive it.
        self.processes.start("at-spi2-registryd", [at_spi_program("at-spi2-registryd")],
                             env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.wait_for(self.registry_up, 20, "the registry on the accessibility bus")
        # E2E_BUS_MONITOR=1 keeps the accessibility bus's traffic, every event and every
        # question and answer, in bus.log (for a journey kept with E2E_KEEP=1).
        if os.environ.get("E2E_BUS_MONITOR"):
            with open(os.path.join(self.work, "bus.log"), "wb") as bus_log:
                self.processes.start("dbus-monitor", ["dbus-monitor", "--address", address],
                                     env=self.env, stdout=bus_log, stderr=subprocess.STDOUT)

        # This process talks to the same buses; the accessibility library reads them when it
        # first connects, so it is loaded only now.
        os.environ.update(self.env)
        import gi
        gi.require_version("Atspi", "2.0")
        import pyatspi
        # A busy machine may take the program longer than the library's 0.8 s to answer.
        pyatspi.Atspi.set_timeout(10000, 30000)
        self.atspi = pyatspi

    def dbus_send(self, bus, *args):
        result = subprocess.run(
            ["dbus-send", bus, "--print-reply=literal", "--reply-timeout=2000", *args],
            env=self.env, capture_output=True, text=True, timeout=10)
        return result.stdout.strip() if result.returncode == 0 else None

    def window_manager_up(self):
        """A window manager that follows the desktop's conventions names its check window on
        the root window."""
        result = subprocess.run(["xprop", "-root", "-notype", "_NET_SUPPORTING_WM_CHECK"],
                                env=self.env, capture_output=True, text=True, timeout=10)
        return result.returncode == 0 and "window id #" in result.stdout

    def a11y_bus_address(self):
        return self.dbus_send("--session", "--dest=org.a11y.Bus", "/org/a11y/bus",
                              "org.a11y.Bus.GetAddress")

    def registry_up(self):
        answer = self.dbus_send(
            "--bus=" + self.env["AT_SPI_BUS_ADDRESS"], "--dest=org.freedesktop.DBus", "/",
            "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.atspi.Registry")
        return answer is not None and answer.endswith("true")

    # --- waiting and finding

    def wait_for(self, probe, timeout, what):
        """probe()'s first true answer within the timeout; a probe that fails counts as no
        answer yet (the program may be busy or an object gone)."""
        deadline = time.monotonic() + timeout
        last_error = None
        while time.monotonic() < deadline:
            try:
                answer = probe()
                if answer:
                    return answer
            except Failure:
                raise
            except Exception as error:  # the bus's errors come in many types
                last_error = error
            if self.app_process is not None and self.app_process.poll() is not None:
                raise Failure(f"the program ended (exit code {self.app_process.returncode}) "
                              f"while waiting for {what}")
            self.pump_events()
            time.sleep(0.05)
        raise Failure(f"no {what} within {timeout} s" +
                      (f" (last error: {last_error})" if last_error else ""))

    def pump_events(self):
        """Hands the bus's events that have arrived to their listeners."""
        if self.atspi is not None:
            from gi.repository import GLib
            context = GLib.MainContext.default()
            while context.pending():
                context.iteration(False)

    def descendants(self, root, limit=3000):
        found, queue = [], [root]
        while queue and len(found) < limit:
            node = queue.pop(0)
            found.append(node)
            queue.extend(child for child in node if child is not None)
        return found

    def find_all(self, root, role, name=None):
        return [node for node in self.descendants(root)
                if node.getRole() == role and (name is None or node.name == name)]

    def find_one(self, root, role, name=None):
        found = self.find_all(root, role, name)
        if len(found) != 1:
            seen = sorted({n.name for n in self.find_all(root, role)})
            raise Failure(f"{len(found)} controls of role "
                          f"{self.atspi.Atspi.Role(role).value_nick} named [{name}]; "
                          f"that role's names here: {seen}")
        return found[0]

    def states(self, node):
        return node.getState()

    def enabled(self, node):
        state = self.states(node)
        return (state.contains(self.atspi.STATE_ENABLED) and
                state.contains(self.atspi.STATE_SENSITIVE))

    def text_of(self, node):
        text = node.queryText()
        return text.getText(0, text.characterCount)

    def top_level(self, role_names, name, inside=None):
        """A showing top-level of the program with the given title (and a label inside)."""
        def probe():
            for window in self.app:
                if window is None or window.name != name:
                    continue
                if window.getRoleName() not in role_names:
                    continue
                if not self.states(window).contains(self.atspi.STATE_SHOWING):
                    continue
                if inside is None or self.find_all(window, self.atspi.ROLE_LABEL, inside):
                    return window
            return None
        return probe

    def notice_box(self, text):
        return self.top_level(("alert", "dialog"), BOX_TITLE, text)

    # --- the program

    def copy_program(self, folder):
        """The program and the sample inputs in a folder of their own."""
        os.mkdir(folder)
        shutil.copy(self.program, os.path.join(folder, "korvath"))
        for name in ("MCdb.csv", "T1-PSTN.xml"):
            shutil.copy(os.path.join(self.examples, name), folder)

    def start_program(self, folder):
        env = dict(self.env)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # Qt 6.4 finds the accessibility bus through org.a11y.Bus on the session bus. Given the
        # address directly (AT_SPI_BUS_ADDRESS), it connects while its bridge is still being
        # made and misses its own announcement, so the program never appears on the bus.
        env.pop("AT_SPI_BUS_ADDRESS", None)
        with open(self.app_log, "ab") as log:
            self.app_process = self.processes.start(
                "korvath", [os.path.join(folder, "korvath")], env=env, stdout=log,
                stderr=subprocess.STDOUT)

    def find_application(self):
        desktop = self.atspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == self.app_process.pid:
                if app.childCount > 0:
                    return app
        return None

    def stop_program(self):
        if self.app_process is not None:
            self.processes.stop(self.app_process)
            self.app_process = None
        self.app = None

    def window_id(self):
        """The X window of the main window, by its caption."""
        result = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", f"^{CAPTION}$"],
            env=self.env, capture_output=True, text=True, timeout=10)
        ids = result.stdout.split()
        if not ids:
            raise Failure("no X window with the caption")
        return ids[0]

    def close_window(self):
        # The bus offers no way to close a top-level window (its frame has no action), so the
        # window manager's close request is sent, as the desktop journey does.
        self.step = "close the window"
        subprocess.run([self.x11_close, self.window_id()], env=self.env, timeout=10, check=True)
        try:
            code = self.app_process.wait(10)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within 10 s of the close request")
        self.processes.forget(self.app_process)
        self.app_process = None
        if code != 0:
            raise Failure(f"exit code {code}")

    def check_area_files(self, folder):
        self.step = "check the area files"
        made = sorted(os.listdir(os.path.join(folder, "Gotowe")))
        wanted = sorted(os.listdir(os.path.join(self.expected, "Gotowe")))
        if made != wanted:
            raise Failure(f"Gotowe holds {made}, expected {wanted}")
        for name in wanted:
            with open(os.path.join(folder, "Gotowe", name), "rb") as got, \
                    open(os.path.join(self.expected, "Gotowe", name), "rb") as want:
                if got.read() != want.read():
                    raise Failure(f"Gotowe/{name} differs from the expected file")

    # --- failing

    def report_failure(self, error):
        print(f"FAIL at step \"{self.step}\": {error}", file=sys.stderr)
        if "DISPLAY" in self.env:
            shot = os.path.join(self.work, "failure.png")
            try:
                subprocess.run(["import", "-display", self.env["DISPLAY"], "-window", "root", shot],
                               timeout=20, capture_output=True, check=True)
                print(f"screenshot: {shot}", file=sys.stderr)
            except (OSError, subprocess.SubprocessError):
                pass
        if self.app is not None:
            print("--- what the bus shows of the program:", file=sys.stderr)
            try:
                self.print_tree(self.app, 0)
            except Exception as tree_error:
                print(f"(the tree could not be read: {tree_error})", file=sys.stderr)
        if os.path.exists(self.app_log):
            with open(self.app_log, errors="replace") as log:
                print("--- program output:\n" + log.read(), file=sys.stderr)
        print(f"files kept in {self.work}", file=sys.stderr)

    def print_tree(self, node, depth):
        if depth > 12:
            return
        state = self.states(node)
        flags = [name for name, value in (("enabled", self.atspi.STATE_ENABLED),
                                          ("showing", self.atspi.STATE_SHOWING),
                                          ("focused", self.atspi.STATE_FOCUSED))
                 if state.contains(value)]
        print("  " * depth + f"{node.getRoleName()} [{node.name}] {' '.join(flags)}",
              file=sys.stderr)
        for child in node:
            if child is not None:
                self.print_tree(child, depth + 1)

    def finish(self):
        """Ends what the journey started; called whether it passed or not."""
        self.processes.stop_all()


def main(journey_class, usage):
    if len(sys.argv) != 5:
        print(usage, file=sys.stderr)
        return 2
    journey = journey_class(*sys.argv[1:])
    failed = True
    try:
        journey.run()
        failed = False
    except Failure as error:
        journey.report_failure(error)
    except Exception as error:
        journey.report_failure(f"{type(error).__name__}: {error}")
    finally:
        journey.finish()
        if not failed and not os.environ.get("E2E_KEEP"):
            shutil.rmtree(journey.work, ignore_errors=True)
    if failed:
        return 1
    print(f"{journey.name}: 1 passed, 0 failed")
    return 0
