#!/usr/bin/python3
"""What a Windows screen reader is told of the program through UI Automation, under wine 10.

The client (tests/e2e/uia/uia_client.cpp) is a Windows program of COM IUIAutomation calls, run
beside korvath.exe. It registers as a screen reader does, on the desktop for everything below it:
the focus changes, the windows opened and closed, the text events. The journey drives the
program by keys alone (xdotool) through a table of steps and checks, at each one, what the
client was told: the element that took the focus (its name and control type, never empty), each
box as it opens (a window-opened event from the box itself, its name, and the focus on its OK
button), no window-opened event for the main window, which never opened again, and one
text-selection event of the log for each Up and Down.

Wine 10's client answers no pattern (E_NOTIMPL) and its focused element is always the desktop,
so the values are read inside the program (tests/e2e/uia/uia_reader.cpp): what the program's own
providers, those Qt hands to the system, answer for the focused element, the operator box's
value, the switch's toggle state, the progress bar's value and range, and the log's line at its
caret. That proves what the providers say, not how the system's UI Automation core carries it to
a screen reader, nor what Narrator or NVDA make of it: that is left to a real Windows.

Usage: uia_journey.py PROGRAM CLIENT READER EXAMPLES_DIR
  (KORVATH_CAPTION, KORVATH_BOX_TITLE: the window's caption and the boxes' title; WINEPREFIX set.)
Prints each step with what was told and how long after its key; fails naming the step.
"""

import os
import queue
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

CAPTION = os.environ["KORVATH_CAPTION"]
BOX_TITLE = os.environ["KORVATH_BOX_TITLE"]
SAVE_DIALOG = "Zapisz raport generowania do pliku"

# UI Automation's control types.
BUTTON, CHECK_BOX, COMBO_BOX, EDIT, PROGRESS_BAR, TEXT, WINDOW = (
    50000, 50002, 50003, 50004, 50012, 50020, 50032)
TYPE_NAMES = {BUTTON: "Button", CHECK_BOX: "CheckBox", COMBO_BOX: "ComboBox", EDIT: "Edit",
              PROGRESS_BAR: "ProgressBar", TEXT: "Text", WINDOW: "Window"}

GENERATE = "Generuj plik bazy danych numerów telefonicznych"
SAVE = "Zapisz podsumowanie"
OPERATOR = "Wybierz operatora:"
LOG = "Logi procesu generowania numerów:"
SWITCH = "Zapisuj tylko te rekordy, dla których poprawnie dopasowano kody pocztowe"
READY_LINE = "Program uruchomiony poprawnie - można generować bazy!"
TOTAL_LINE = "WSZYSTKICH WYGENEROWANYCH NUMERÓW: 11000"
LINE_BEFORE_TOTAL = "-> 912518xxx"
DONE_NOTICE = "Plik wygenerowany poprawnie!"
SAVED_NOTICE = "Zapisano raport do pliku!"
MISSING_TABLE_NOTICE = "Brak pliku MCdb.csv!"
PLAN_ERROR = "Nie można otworzyć pliku"

# The providers' automation ids of the controls the reader's values are checked on.
COMBO_ID = "Form1.ClientArea.ComboBox1"
SWITCH_ID = "Form1.ClientArea.CheckBox1"
PROGRESS_ID = "Form1.ClientArea.ProgressBar1"
LOG_ID = "Form1.ClientArea.Memo1"

WAIT = 20  # seconds any one thing may take on a busy machine


class Failure(Exception):
    pass


class Told:
    """One line the client printed, with the moment it arrived."""

    def __init__(self, line):
        self.at = time.monotonic()
        self.fields = line.split("\t")
        self.kind = self.fields[0]

    def element(self, first):
        # type, name, automation id, dialog, enabled, focused, focusable
        f = self.fields[first:] + [""] * 7
        return {"type": int(f[0] or 0), "name": f[1], "id": f[2], "dialog": f[3]}


class Client:
    def __init__(self, client, reader, env):
        self.process = subprocess.Popen(
            ["wine", client, reader, CAPTION, BOX_TITLE, SAVE_DIALOG], env=env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.lines = queue.Queue()
        self.seen = []  # every line told, for the printout on failure
        threading.Thread(target=self._pump, daemon=True).start()
        self.expect(lambda t: t.kind == "ready", "the client's start")

    def _pump(self):
        for raw in self.process.stdout:
            self.lines.put(Told(raw.decode("utf-8", "replace").rstrip("\r\n")))
        self.lines.put(None)

    def send(self, command):
        self.process.stdin.write((command + "\n").encode())
        self.process.stdin.flush()

    def next(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        try:
            told = self.lines.get(timeout=left)
        except queue.Empty:
            return None
        if told is None:
            raise Failure("the client ended")
        self.seen.append(told)
        return told

    def expect(self, wanted, what, timeout=WAIT, keep=None):
        """Waits for a line that `wanted` accepts; lines before it go to `keep`."""
        deadline = time.monotonic() + timeout
        while True:
            told = self.next(deadline)
            if told is None:
                raise Failure(f"not told within {timeout} s: {what}")
            if wanted(told):
                return told
            if keep is not None:
                keep.append(told)

    def gather(self, seconds):
        """Every line told within the next `seconds`."""
        got = []
        deadline = time.monotonic() + seconds
        while (told := self.next(deadline)) is not None:
            got.append(told)
        return got

    def read(self, keep, title=None):
        """What the program's providers say of its main window (or the window of that title):
        the focused element, the window itself, its every element, the controls by id."""
        self.send(f"read {title}" if title else "read")
        answer = {"focus": None, "by_id": {}, "root": None, "all": []}
        while True:
            told = self.expect(lambda t: t.kind.startswith("read"), "the reader's answer",
                               keep=keep)
            if told.kind == "read-end":
                return answer
            if told.kind == "read-error":
                # The program's window is not up yet, or is busy past the reader's wait.
                answer["error"] = told.fields[1:]
                return answer
            fields = told.fields[1:]
            if fields[0] == "focus":
                answer["focus"] = provider_element(fields[1:])
            elif fields[0] == "el":
                element = provider_element(fields[2:])
                answer["all"].append(element)
                if fields[1] == "0":
                    answer["root"] = element
                if element["id"]:
                    answer["by_id"][element["id"]] = element

    def walk(self, keep):
        """The raw-view tree of the program's windows, as wine's client walks it."""
        self.send("walk")
        elements = []
        while True:
            told = self.expect(lambda t: t.kind in ("el", "walk-end"), "the walk", keep=keep)
            if told.kind == "walk-end":
                return elements
            elements.append(told.element(2))


def provider_element(fields):
    """aid, control type, name, then key=value fields, as the reader prints them."""
    element = {"id": fields[0], "type": int(fields[1] or 0), "name": fields[2]}
    for field in fields[3:]:
        key, _, value = field.partition("=")
        element[key] = value
    return element


def show(element):
    return f'{TYPE_NAMES.get(element["type"], element["type"])} "{element["name"]}"'


class Journey:
    def __init__(self, program, client, reader, examples):
        self.program = program
        self.client_path = client
        self.reader = reader
        self.examples = examples
        self.work = tempfile.mkdtemp(prefix="korvath-uia-")
        self.children = []
        self.app = None
        self._step = "start"
        self.key_at = time.monotonic()

    @property
    def step(self):
        return self._step

    @step.setter
    def step(self, name):
        self._step = name
        print(name)

    # --- the session: a display, the program, the client
    def start_display(self):
        # A display number of its own, tried until one comes up and takes the Polish key map
        # (as in the desktop journey, a key is a real key of it).
        for _ in range(10):
            number = str(random.randrange(100, 900))
            log = open(os.path.join(self.work, "xvfb.log"), "w")
            xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp", "-noreset"], stdout=log, stderr=log)
            self.env = dict(os.environ, DISPLAY=f":{number}")
            deadline = time.monotonic() + 10
            while xvfb.poll() is None and time.monotonic() < deadline:
                if subprocess.run(["setxkbmap", "-display", self.env["DISPLAY"], "pl"],
                                  capture_output=True, timeout=20).returncode == 0:
                    break
                time.sleep(0.2)
            else:
                xvfb.kill()
                xvfb.wait(timeout=10)
                print(f"  display :{number} did not come up: "
                      f"{open(os.path.join(self.work, 'xvfb.log')).read()[-300:]!r}")
                continue
            self.children.append(xvfb)
            break
        else:
            raise Failure("Xvfb did not start")
        # wine and the programs under it in Polish, with the locales made for wine.
        self.wine_env = dict(self.env, LANG="pl_PL.UTF-8", LC_ALL="pl_PL.UTF-8",
                             LOCPATH=os.environ.get("UIA_WINE_LOCPATH", ""))

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=20).stdout

    def window_ids(self, title):
        return self.xdotool("search", "--onlyvisible", "--name", f"^{title}$").split()

    def start_program(self, folder):
        self.app = subprocess.Popen(["wine", os.path.join(folder, "korvath.exe")],
                                    env=self.wine_env,
                                    cwd=folder, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)

    def close_program(self):
        # As a user closes it, by keys: Alt+F4 to the window.
        deadline = time.monotonic() + WAIT
        while self.app.poll() is None and time.monotonic() < deadline:
            ids = self.window_ids(CAPTION)
            if ids:
                self.xdotool("windowfocus", ids[0])
                self.xdotool("key", "alt+F4")
            time.sleep(0.5)
        if self.app.poll() is None:
            raise Failure("the program did not end after Alt+F4")
        if self.app.returncode != 0:
            raise Failure(f"the program ended with {self.app.returncode}")

    def program_folder(self, name, inputs):
        folder = os.path.join(self.work, name)
        os.makedirs(folder)
        shutil.copy(self.program, os.path.join(folder, "korvath.exe"))
        for f in inputs:
            shutil.copy(os.path.join(self.examples, f), folder)
        return folder

    # --- the checks
    def key(self, key):
        self.key_at = time.monotonic()
        self.xdotool("key", "--clearmodifiers", key)

    def after(self, told):
        return f"{told.at - self.key_at:.2f} s"

    def expect(self, wanted, what, keep=None, timeout=WAIT):
        """The first line that `wanted` accepts, from those already told and kept, then from
        the client; the lines before it go to `keep`."""
        for i, told in enumerate(self.pending):
            if wanted(told):
                if keep is not None:
                    keep.extend(self.pending[:i])
                del self.pending[:i + 1]
                return told
        if keep is not None:
            keep.extend(self.pending)
        self.pending = []
        return self.client.expect(wanted, what, keep=keep, timeout=timeout)

    def focus_on(self, ctype, name, other=()):
        """The focus event that names the element: the first focus event after the key must be
        it, named (a focus event for an unnamed element fails). Focus events for `other`
        elements may come first (the focus passing on while a run works)."""
        while True:
            told = self.expect(lambda t: t.kind == "focus", f"the focus on {name}")
            element = told.element(1)
            if (element["type"], element["name"]) == (ctype, name):
                print(f"  focus: {show(element)} ({self.after(told)})")
                return told
            if (element["type"], element["name"]) not in other:
                raise Failure(f"the focus went to {show(element)}, expected "
                              f'{TYPE_NAMES[ctype]} "{name}"')

    def read_until(self, check, what, title=None):
        """Asks the reader until `check` accepts its answer (the program may still be busy)."""
        deadline = time.monotonic() + WAIT
        while True:
            answer = self.client.read(self.pending, title)
            if check(answer):
                return answer
            if time.monotonic() > deadline:
                said = answer.get("error") or [answer["focus"]] + answer["all"]
                raise Failure(f"the providers never said {what}; last: {said}")
            time.sleep(0.2)

    def value_of(self, element_id, field, expected):
        answer = self.read_until(lambda a: a["by_id"].get(element_id, {}).get(field) == expected,
                                 f"{field}={expected!r} for {element_id}")
        return answer["by_id"][element_id]

    def caret_line(self, expected):
        self.value_of(LOG_ID, "line", expected)
        print(f"  the log's caret line: {expected!r}")

    def progress_says_done(self):
        bar = self.read_until(lambda a: a["by_id"].get(PROGRESS_ID, {}).get("value", "") != "",
                              "the progress")["by_id"][PROGRESS_ID]
        if bar.get("value") != "100%":
            raise Failure(f"the progress bar says {bar.get('value')!r} (range "
                          f"{bar.get('range')}), expected a percentage, \"100%\"")
        print(f"  progress: value {bar['value']!r}, range {bar.get('range')}")

    def box(self, text, button_after=None, at_start=False):
        """A box opens: its own window-opened event, its text in its tree, the focus on OK;
        no window-opened event for the main window meanwhile. Enter closes it, and the focus
        comes back to `button_after` (type, name).

        `at_start`: the box opens as the program starts. Wine joins a program's providers to the
        desktop's listeners only as it sees the program's windows shown or focused, and on a
        busy machine a box that opens a second after the window may be told before that: its
        window-opened event is then waited for a while, not required (the other boxes show that
        the program raises it)."""
        before = []
        try:
            opened = self.expect(
                lambda t: t.kind == "event" and t.fields[2] == "WindowOpened"
                and t.element(3)["name"] == BOX_TITLE,
                f"a window-opened event of the box {text!r}", keep=before,
                timeout=5 if at_start else WAIT)
        except Failure:
            if not at_start:
                raise
            print("  window opened: not told (before wine joined the program to the listener)")
        else:
            box = opened.element(3)
            print(f"  window opened: {show(box)} ({self.after(opened)})")
            if box["type"] != WINDOW:
                raise Failure(f"the box is told as {show(box)}")
        self.pending = before + self.pending
        self.focus_on(BUTTON, "OK", other=self.passing_focus)
        # What the box's providers say: a dialog, its text, the focus on OK.
        answer = self.read_until(
            lambda a: a["root"] is not None and a["focus"] is not None
            and any(e["type"] == TEXT and e["name"].startswith(text) for e in a["all"]),
            f"the box's text {text!r}", title=BOX_TITLE)
        if answer["root"].get("dialog") != "1" or (answer["focus"]["type"],
                                                   answer["focus"]["name"]) != (BUTTON, "OK"):
            raise Failure(f"the box's providers: {answer['root']}, focus {answer['focus']}")
        said = next(e["name"] for e in answer["all"] if e["type"] == TEXT
                    and e["name"].startswith(text))
        print(f"  the box: a dialog, its text {said!r}, the focus on OK")
        # The same text as wine's client walks the box.
        tree = self.client.walk(self.pending)
        if not any(e["type"] == TEXT and e["name"] == said for e in tree):
            raise Failure(f"no text {said!r} in the box's tree: {[show(e) for e in tree]}")
        self.no_main_window_event()
        self.key("Return")
        if button_after:
            self.focus_on(*button_after, other=self.passing_focus)
        self.no_main_window_event()

    def no_main_window_event(self):
        told = self.pending + self.client.gather(0.5)
        self.pending = []
        for t in told:
            if t.kind == "event" and t.fields[2] in ("WindowOpened", "WindowClosed") and \
                    t.element(3)["name"] == CAPTION:
                raise Failure(f"{t.fields[2]} for the main window, which neither opened nor "
                              "closed")

    def log_events_per_key(self, key, expected_line):
        """One text-selection event of the log, told to the desktop's listener, for the key."""
        self.key(key)
        self.caret_line(expected_line)
        told = self.pending + self.client.gather(0.8)
        self.pending = []
        events = [t for t in told if t.kind == "event" and t.fields[1] == "desktop"
                  and t.fields[2] == "TextSelectionChanged" and t.element(3)["name"] == LOG]
        if len(events) != 1:
            raise Failure(f"{key} in the log told {len(events)} text-selection events, "
                          "expected one")
        print(f"  {key}: one text-selection event of the log ({self.after(events[0])})")

    # --- the journey
    def run(self):
        self.start_display()
        self.pending = []
        self.passing_focus = ()
        # The screen reader runs before the program starts, as a user's does.
        self.client = Client(self.client_path, self.reader, self.wine_env)
        folder = self.program_folder("app", ["MCdb.csv", "T1-PSTN.xml"])
        self.step = "start-up on the sample inputs"
        self.key_at = time.monotonic()
        self.start_program(folder)
        self.value_of(COMBO_ID, "value", "Orange Polska S.A.")
        answer = self.read_until(lambda a: a["focus"] is not None and a["focus"]["id"] == LOG_ID
                                 and a["focus"]["line"] == READY_LINE, "the focus on the log")
        print(f"  start-up: the focus on {show(answer['focus'])}, its line {READY_LINE!r}")
        # The program tells its window opened as it comes on screen, before wine joins it to the
        # desktop's listeners (as it sees the window shown): that event is not told here.
        self.progress_says_done()
        self.value_of(SWITCH_ID, "toggle", "1")

        # Tab round the window; each row: the key, the element told, and a value the providers
        # must then hold (element id, field, value) or None.
        rows = [
            ("Tab", (BUTTON, SAVE), None),
            ("Tab", (EDIT, OPERATOR), (COMBO_ID, "value", "Orange Polska S.A.")),
            ("Down", None, (COMBO_ID, "value", "Orange Polska S.A.")),
            ("Down", None, (COMBO_ID, "value", "Telefonia Dialog Sp. z o.o.")),
            ("Down", None, (COMBO_ID, "value", "Netia S.A.")),
            ("Up", None, (COMBO_ID, "value", "Telefonia Dialog Sp. z o.o.")),
            ("Tab", (CHECK_BOX, SWITCH), (SWITCH_ID, "toggle", "1")),
            ("space", None, (SWITCH_ID, "toggle", "0")),
            ("space", None, (SWITCH_ID, "toggle", "1")),
            ("Tab", (BUTTON, GENERATE), None),
        ]
        # The focus events of the start-up (the window, the log) may still be on their way as the
        # first Tab is pressed.
        start_focus = ((WINDOW, CAPTION), (EDIT, LOG))
        for index, (key, focus, value) in enumerate(rows):
            self.step = (f"{key} to {show({'type': focus[0], 'name': focus[1]})}" if focus
                         else f"{key}: {value[1]} {value[2]!r}")
            self.key(key)
            if focus:
                self.focus_on(*focus, other=start_focus if index == 0 else ())
                answer = self.read_until(lambda a: a["focus"] is not None, "a focused element")
                if (answer["focus"]["type"], answer["focus"]["name"]) != focus:
                    raise Failure(f"the providers' focus is {show(answer['focus'])}")
            if value:
                self.value_of(*value)
                print(f"  {key}: {value[1]} {value[2]!r}")
            self.pending += self.client.gather(0.1)
            self.no_main_window_event()

        # Wine joins the program to the desktop's listener once the program answers it after the
        # load, so the text events are counted after the Tab round, still before any box.
        self.step = "the log read by Up and Down before any box"
        self.key("Tab")
        self.focus_on(EDIT, LOG)
        self.caret_line(READY_LINE)
        self.log_events_per_key("Up", "Wczytuję bazę pomocniczą. Może to potrwać kilka minut...")
        self.log_events_per_key("Down", READY_LINE)
        self.key("shift+Tab")
        self.focus_on(BUTTON, GENERATE)

        self.step = "generate, the run's notice"
        self.key("Return")
        self.passing_focus = ((EDIT, LOG),)
        self.box(DONE_NOTICE, button_after=(BUTTON, GENERATE))
        self.progress_says_done()

        self.step = "the log after the run, Up and Down"
        self.key("Tab")
        self.focus_on(EDIT, LOG)
        self.caret_line(TOTAL_LINE)
        self.log_events_per_key("Up", LINE_BEFORE_TOTAL)
        self.log_events_per_key("Down", TOTAL_LINE)

        self.step = "the report's save dialog"
        self.key("Tab")
        self.focus_on(BUTTON, SAVE)
        self.key("Return")
        told = self.expect(lambda t: t.kind == "focus", "the focus in the save dialog")
        field = told.element(1)
        print(f"  focus in the save dialog: {show(field)} ({self.after(told)})")
        if not field["name"]:
            raise Failure(f"the save dialog's focus is on an unnamed {show(field)}")
        deadline = time.monotonic() + WAIT
        while not self.window_ids(SAVE_DIALOG):
            if time.monotonic() > deadline:
                raise Failure("the save dialog did not open")
            time.sleep(0.1)
        self.pending = []
        self.step = "the report saved, its notice"
        self.key("Return")
        # The focus comes back to the save command as the dialog closes, before the notice.
        self.passing_focus = ((EDIT, LOG), (BUTTON, SAVE))
        self.box(SAVED_NOTICE, button_after=(BUTTON, SAVE))
        if not os.listdir(folder) or not any(f.startswith("raport_") for f in os.listdir(folder)):
            raise Failure("no report was saved")
        self.passing_focus = ()
        self.step = "closing"
        self.close_program()

        self.step = "start-up without the inputs: the missing-table notice"
        bare = self.program_folder("bare", [])
        self.client.gather(0.2)
        self.pending = []
        self.key_at = time.monotonic()
        self.start_program(bare)
        # The notice comes during the load, while both commands are disabled: the focus is on
        # the log as the box closes, and stays there as the commands are enabled.
        self.passing_focus = ((WINDOW, CAPTION), (EDIT, LOG))
        self.box(MISSING_TABLE_NOTICE, button_after=(EDIT, LOG), at_start=True)
        self.value_of(LOG_ID, "line", READY_LINE)
        self.step = "Shift+Tab to the generate button"
        self.key("shift+Tab")
        self.focus_on(BUTTON, GENERATE)
        self.step = "generate without the plan: the error box"
        self.key("Return")
        self.passing_focus = ((EDIT, LOG),)
        self.box(PLAN_ERROR, button_after=(EDIT, LOG))
        self.step = "closing"
        self.close_program()

    def finish(self, failed):
        if self.app is not None and self.app.poll() is None:
            self.app.kill()
        if hasattr(self, "client"):
            try:
                self.client.send("quit")
                self.client.process.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired, ValueError):
                self.client.process.kill()
        subprocess.run(["wineserver", "-k"],
                       capture_output=True, timeout=60)
        for child in self.children:
            child.terminate()
            child.wait(timeout=10)
        if failed and hasattr(self, "client"):
            print("--- what the client was told:", file=sys.stderr)
            for told in self.client.seen[-80:]:
                print("  " + "\t".join(told.fields), file=sys.stderr)
        shutil.rmtree(self.work, ignore_errors=True)


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    started = time.monotonic()
    journey = Journey(*sys.argv[1:])
    failed = True
    try:
        journey.run()
        failed = False
    except Failure as error:
        print(f"FAIL at step \"{journey.step}\": {error}", file=sys.stderr)
    finally:
        journey.finish(failed)
    if failed:
        return 1
    print(f"uia journey: passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
