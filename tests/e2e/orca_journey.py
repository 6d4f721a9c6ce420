#!/usr/bin/python3
"""The user's journey as a blind user makes it: the screen reader Orca reads the real program,
driven by keys alone (xdotool), and its debug log is the transcript of what it speaks.

On the sample inputs: focus the window after the load, Tab through every control, choose an
operator with the arrow keys, toggle the check box with Space, Enter on the generate button,
Enter to close the notice; then Tab to the log, Up and Down in it, Tab to the save command,
Enter, Enter in the save dialog to save under the proposed name, Enter to close the notice. In
a folder without the inputs: the start-up notice of the missing locality table, and Enter on the
generate button for the error box of the missing plan. One session for both programs, an Orca
for each. The words that differ between Orca's versions (a push button's role, the line that
tells Orca has started) are taken from a table by the version Orca gives.

Checked in the transcript: each control's name and role as spoken, the operator spoken as the arrows
choose it, the log's newest line and the one before it as the caret moves, the save dialog's title,
its file-name field and the proposed name, every notice and the error box's text, and no flood or
deluge of events that Orca had to thin out. Checked through the bus: where the focus is after each
key, the log's caret line and its scroll bar at the end, the focus given back to the command after
each notice. On disk: the area files are the chosen operator's, the report is the log. How long
after its cause each result was spoken is printed, not judged.

Usage: KORVATH_CAPTION=<caption> KORVATH_BOX_TITLE=<title> orca_journey.py PROGRAM X11_CLOSE EXAMPLES_DIR EXPECTED_DIR

With E2E_WINDOW_MANAGER=openbox the session has a window manager, which gives the window the
focus back after each box; without one the journey gives it the focus itself.

It runs in a session of its own (a11y_session.py). Orca starts with a settings folder of its
own, so no set-up wizard appears, with speech on but no speech server (so it logs every
utterance and synthesizes none). Its debug log goes to a pseudo-terminal, which Python writes
line by line instead of in 8 KiB blocks, so the transcript can be waited on as it grows.
"""

import datetime
import hashlib
import os
import pty
import random
import re
import shutil
import subprocess
import sys
import threading
import time
import tty

from a11y_session import (BOX_TITLE, CAPTION, CHECK_BOX, DONE_NOTICE, GENERATE, LOG_LABEL,
                          OPERATOR_LABEL, OPERATORS, READY_LINE, SAVE, Failure, Session, main)

# What each Orca version says where the versions differ, by the first version known to say it
# so: the line of its debug log once it listens to the bus, and a push button's role.
ORCA_WORDS = {
    43: {"started": "ORCA: Startup complete", "button": "push button"},
    48: {"started": "ORCA: Starting Atspi main event loop", "button": "button"},
}


def orca_words(version):
    """The words of the newest row at or below the Orca version (its major number)."""
    known = [row for row in ORCA_WORDS if row <= version]
    if not known:
        raise Failure(f"Orca {version} is older than every version the journey knows "
                      f"({sorted(ORCA_WORDS)})")
    return ORCA_WORDS[max(known)]


def spoken_controls(words):
    """What Orca says of each control as the focus reaches it: its name and its role (and
    state)."""
    return {
        "log": (LOG_LABEL, "read only text"),
        "save": (SAVE, words["button"]),
        "operator": (OPERATOR_LABEL, "editable combo box"),
        "check box": (CHECK_BOX, "check box checked"),
        "generate": (GENERATE, words["button"]),
    }


# The operator the journey runs with; its area files on the sample inputs, by their SHA-256.
CHOSEN_OPERATOR = OPERATORS[1]
CHOSEN_OPERATOR_FILES = "telefonia_dialog.sha256"
SAVE_DIALOG = "Zapisz raport generowania do pliku"
FILE_NAME_LABEL = "Nazwa pliku:"
SAVED_NOTICE = "Zapisano raport do pliku!"
MISSING_TABLE_NOTICE = "Brak pliku MCdb.csv!"
PLAN_ERROR = "Nie można otworzyć pliku"
# Orca's settings of the journey, read as it starts: speech on, so that it goes all the way to
# the speech server (with speech off Orca drops some utterances before logging them, such as
# the text an arrow key puts in the operator box), but with no speech server to reach, so that
# each utterance is logged ("SPEECH OUTPUT") and nothing is synthesized.
SPEECH_WITHOUT_SERVER = """import orca.settings
orca.settings.speechFactoryModules = []
orca.settings.speechServerFactory = "none"
"""
# Orca's own marks of too many events at once (it then drops some unannounced).
FLOOD_MARKS = ("FLOOD?", "DELUGE!", "due to flood", "due to deluge")
BRAILLE = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) - BRAILLE LINE:  '(.*)'$", re.DOTALL)
# An utterance, then the voice it is spoken in (alone, or in a list); either may hold line breaks.
SPEECH = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?(\[?\{.*\}\]?)?$",
                    re.DOTALL)
OUTPUT_START = re.compile(r"^(\d\d:\d\d:\d\d\.\d+ - )(SPEECH OUTPUT|BRAILLE LINE): +'")
MAX_OUTPUT_LINES = 20


class Transcript:
    """Orca's debug log as it is written: read from the pseudo-terminal into memory and a file."""

    def __init__(self, path):
        self.path = path
        self.lines = []
        self.lock = threading.Lock()
        self.master, slave = pty.openpty()
        # Raw: the lines arrive as written, without echo or added carriage returns.
        tty.setraw(slave)
        self.slave_path = os.ttyname(slave)
        self.slave = slave
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        pending = b""
        with open(self.path, "wb") as copy:
            while True:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:  # every writer has closed the terminal
                    break
                if not chunk:
                    break
                copy.write(chunk)
                copy.flush()
                pending += chunk
                *whole, pending = pending.split(b"\n")
                with self.lock:
                    self.lines.extend(line.decode("utf-8", "replace") for line in whole)

    def close(self):
        os.close(self.slave)
        self.reader.join(10)
        os.close(self.master)

    def count(self):
        with self.lock:
            return len(self.lines)

    def output(self, since=0, pattern=SPEECH):
        """(time of day, text) of every utterance (or braille line) from line `since` on; the
        text of a box with several lines is one utterance over several lines of the log."""
        with self.lock:
            lines = self.lines[since:]
        found = []
        at = 0
        while at < len(lines):
            text = lines[at]
            at += 1
            match = pattern.match(text)
            start = OUTPUT_START.match(text) if match is None else None
            if start:
                # Orca indents the lines after the first as far as the time of day reaches.
                indent = " " * len(start.group(1))
                for end in range(at, min(at + MAX_OUTPUT_LINES, len(lines))):
                    line = lines[end]
                    text += "\n" + (line[len(indent):] if line.startswith(indent) else line)
                    match = pattern.match(text)
                    if match:
                        at = end + 1
                        break
            if match:
                found.append((match.group(1), match.group(2)))
        return found

    def spoken_after(self, since, *parts, pattern=SPEECH):
        """The first utterance (or braille line) after line `since` holding every part; a part
        in brackets is the whole utterance, less its closing full stop."""
        for when, text in self.output(since, pattern):
            if all(text.rstrip(".") == part[1:-1] if part.startswith("[") else part in text
                   for part in parts):
                return when, text
        return None

    def find(self, text):
        with self.lock:
            return any(text in line for line in self.lines)

    def flood_lines(self):
        with self.lock:
            return [line for line in self.lines if any(mark in line for mark in FLOOD_MARKS)]


def spoken_part(line, other):
    """What to look for in Orca's utterance of a log line: its longest run of words, which Orca
    says as it stands whatever it adds around it or makes of the punctuation; it must tell the
    line from the other one."""
    runs = re.findall(r"\w+(?: \w+)*", line)
    if not runs:
        raise Failure(f"the log line [{line}] holds no words to listen for")
    part = max(runs, key=len)
    if part in other:
        raise Failure(f"[{part}] of the log line [{line}] is also in [{other}]")
    return part


def seconds_of_day(stamp):
    hours, minutes, seconds = stamp.split(":")
    return int(hours) * 3600 + int(minutes) * 60 + float(seconds)


def now_of_day():
    now = datetime.datetime.now()
    return now.hour * 3600 + now.minute * 60 + now.second + now.microsecond / 1e6


class Journey(Session):
    name = "orca"

    def __init__(self, *args):
        super().__init__(*args)
        self.orca = None
        self.transcript = None
        self.controls = {}
        self.frame = None
        self.aside = None
        self.heard = []
        self.delays = []
        self.version = None
        self.words = None
        self.spoken = None
        self.orcas = 0
        self.flood = []

    def learn_orca_version(self):
        """Orca's version ("43.1", or "Orca version 48.1, AT-SPI2 version: 2.56.2") picks its
        words."""
        self.step = "Orca's version"
        result = subprocess.run(["orca", "--version"], env=self.env, capture_output=True,
                                text=True, timeout=30)
        found = re.search(r"(\d+)\.(\d+)", result.stdout)
        if result.returncode != 0 or found is None:
            raise Failure(f"orca --version answered [{result.stdout.strip()}] "
                          f"(exit code {result.returncode})")
        self.version = found.group(0)
        self.words = orca_words(int(found.group(1)))
        self.spoken = spoken_controls(self.words)

    def start_orca(self):
        """An Orca of its own, with its own settings folder and transcript (the first one's
        files are orca-settings and orca-debug.log, a second one's end in -2)."""
        if self.version is None:
            self.learn_orca_version()
        self.step = "start Orca"
        self.orcas += 1
        suffix = "" if self.orcas == 1 else f"-{self.orcas}"
        settings = os.path.join(self.work, f"orca-settings{suffix}")
        os.mkdir(settings)
        with open(os.path.join(settings, "orca-customizations.py"), "w") as customizations:
            customizations.write(SPEECH_WITHOUT_SERVER)
        env = dict(self.env)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        output = os.path.join(self.work, f"orca{suffix}.out")
        # Orca refuses to start beside another of the same user, and its --replace would end
        # that one, whoever it belongs to: wait for it instead. Another journey's Orca may
        # start between the look and Orca's own, and then both may end at once, each having
        # seen the other: Orca is started again after a pause of a random length, so that one
        # of them goes first.
        deadline = time.monotonic() + 300
        pauses = random.Random()
        for attempt in range(1, 7):
            self.wait_for(lambda: not self.other_orca(), max(1, deadline - time.monotonic()),
                          "another Orca of this user to end")
            self.transcript = Transcript(os.path.join(self.work, f"orca-debug{suffix}.log"))
            with open(output, "wb") as out:
                self.orca = self.processes.start(
                    "orca",
                    ["orca", "-u", settings, f"--debug-file={self.transcript.slave_path}"],
                    env=env, stdout=out, stderr=subprocess.STDOUT)
            self.wait_for(lambda: (self.transcript.find(self.words["started"]) or
                                   self.orca.poll() is not None),
                          60, "Orca to say it has started")
            if self.transcript.find(self.words["started"]):
                return
            code = self.orca.returncode
            self.processes.stop(self.orca)
            self.orca = None
            self.transcript.close()
            with open(output, errors="replace") as out:
                said = out.read().strip()
            print(f"orca: Orca ended with exit code {code} before it had started "
                  f"(attempt {attempt}): {said}")
            if time.monotonic() > deadline:
                break
            time.sleep(pauses.uniform(0.5, 3))
        raise Failure(f"Orca ended with exit code {code} before it had started: {said}")

    def other_orca(self):
        uid = str(os.getuid())
        return subprocess.run(["pgrep", "-u", uid, "-x", "orca"],
                              capture_output=True).returncode == 0

    def stop_orca(self):
        if self.orca is None:
            return
        self.orca.terminate()
        # Orca ends only at its next event after the signal.
        subprocess.run(["xdotool", "key", "shift"], env=self.env, timeout=10,
                       capture_output=True)
        try:
            self.orca.wait(10)
        except subprocess.TimeoutExpired:
            pass
        self.processes.stop(self.orca)
        self.orca = None
        self.transcript.close()
        self.flood += self.transcript.flood_lines()

    def finish(self):
        if self.orca is not None:
            self.processes.stop(self.orca)
            self.transcript.close()
        super().finish()

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], env=self.env, timeout=10,
                       check=True)

    def activate_window(self):
        # A window manager is asked to activate the window, as a user's switch to it does;
        # without one the window is given the input focus directly.
        how = "windowactivate" if self.window_manager else "windowfocus"
        window = self.aside or self.window_id()
        self.aside = None
        self.xdotool(how, "--sync", window)

    def xdotool(self, *args):
        # Its complaint that no window is active yet, as when the window comes back from
        # being minimized, is no failure; its exit code tells.
        result = subprocess.run(["xdotool", *args], env=self.env, timeout=10,
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)}: exit code {result.returncode}, "
                          f"{result.stderr.strip()}")

    def put_window_aside(self):
        """With a window manager the window has the focus from its start: it is minimized
        before Orca starts, so that Orca hears it come back as a user who switches to it."""
        self.step = "minimize the window"
        # Found while it is shown, for the activation that brings it back.
        self.aside = self.window_id()
        self.xdotool("windowminimize", "--sync", self.aside)
        self.wait_for(lambda: not self.states(self.frame).contains(self.atspi.STATE_ACTIVE),
                      15, "the window inactive")

    def focused(self, key):
        return self.states(self.controls[key]).contains(self.atspi.STATE_FOCUSED)

    def hear(self, since, what, *parts, timeout=30, pattern=SPEECH, cause=None):
        """Waits for Orca to say (or show in braille) every part at once after line `since`;
        with `cause` (a time of day and what happened then), notes how long after it they came."""
        verb = "say" if pattern is SPEECH else "show in braille"
        heard = self.wait_for(
            lambda: self.transcript.spoken_after(since, *parts, pattern=pattern), timeout,
            f"Orca to {verb} {what} ({' | '.join(parts)})")
        self.heard.append((what if pattern is SPEECH else f"{what} (braille)", heard[1]))
        if cause is not None:
            # Across midnight, and below zero when Orca spoke before the journey saw its cause
            # (a box is looked for on the bus every 50 ms).
            delay = (seconds_of_day(heard[0]) - cause[0] + 43200) % 86400 - 43200
            self.delays.append((what, delay, cause[1]))
        return heard

    def focus_by_key(self, key, control):
        """Presses the key; the focus must move to the control and Orca say it."""
        self.step = f"{key} to {control}"
        since = self.transcript.count()
        self.key(key)
        self.wait_for(lambda: self.focused(control), 15, f"focus on {control}")
        self.hear(since, control, *self.spoken[control])

    def find_window(self):
        atspi = self.atspi
        self.step = "find the program on the bus"
        self.app = self.wait_for(self.find_application, 30, "program on the accessibility bus")
        frame = self.wait_for(lambda: self.find_all(self.app, atspi.ROLE_FRAME, CAPTION), 30,
                              f"window titled [{CAPTION}]")[0]
        self.frame = frame
        self.controls = {
            "generate": self.find_one(frame, atspi.ROLE_PUSH_BUTTON, GENERATE),
            "save": self.find_one(frame, atspi.ROLE_PUSH_BUTTON, SAVE),
            "log": self.find_one(frame, atspi.ROLE_TEXT, LOG_LABEL),
            "operator": self.find_one(frame, atspi.ROLE_COMBO_BOX),
            "check box": self.find_one(frame, atspi.ROLE_CHECK_BOX, CHECK_BOX),
        }

    def box_saying(self, start):
        """A showing box of the program whose text begins so, and its text."""
        def probe():
            for window in self.app:
                if (window is None or window.name != BOX_TITLE or
                        window.getRoleName() not in ("alert", "dialog") or
                        not self.states(window).contains(self.atspi.STATE_SHOWING)):
                    continue
                for label in self.find_all(window, self.atspi.ROLE_LABEL):
                    if label.name.startswith(start):
                        return window, label.name
            return None
        return probe

    def box_heard(self, since, what, start, cause=None, timeout=60):
        """Waits for a box whose text begins so, then for Orca to say its text whole; notes the
        delay after the box was seen on the bus, or after `cause`."""
        self.step = f"{what} shown"
        _, text = self.wait_for(self.box_saying(start), timeout,
                                f"box titled {BOX_TITLE} saying [{start}...]")
        shown = (now_of_day(), "the box was seen on the bus")
        self.step = f"{what} spoken"
        self.hear(since, what, text, timeout=timeout, cause=cause or shown)
        return text

    def close_box(self, start):
        self.key("Return")
        self.wait_for(lambda: not self.box_saying(start)(), 15, f"the box [{start}...] to close")

    def focus_given_back(self, control, what):
        """After a box closes, the focus is on the control given, and Orca says so."""
        self.step = f"the focus back on {control}, {what}"
        since = self.transcript.count()
        # A window manager gives the window the focus back itself; without one the closed box
        # leaves the focus on the root window.
        if not self.window_manager:
            self.activate_window()
        self.wait_for(lambda: self.focused(control), 15, f"focus on {control}")
        self.hear(since, f"{control}, {what}", *self.spoken[control])

    def run(self):
        self.start_desktop()
        folder = os.path.join(self.work, "app")
        self.copy_program(folder)
        self.start_program(folder)
        self.find_window()
        self.step = "the load"
        self.wait_for(lambda: READY_LINE in self.text_of(self.controls["log"]), 30,
                      "ready line in the log")
        # A window that had the focus while the commands were disabled in the load keeps it
        # on the log; one that gets it only now gives it to the first command.
        first = "log" if self.window_manager else "generate"
        if self.window_manager:
            self.wait_for(lambda: self.focused(first), 15, f"focus on {first}")
            self.put_window_aside()
        self.start_orca()

        self.step = "focus the window"
        since = self.transcript.count()
        self.activate_window()
        self.wait_for(lambda: self.focused(first), 15, f"focus on {first}")
        self.hear(since, "the caption", CAPTION)
        self.hear(since, first, *self.spoken[first])
        if first != "generate":
            self.focus_by_key("shift+Tab", "generate")

        # The Tab order once round, the operator chosen and the check box toggled on the way.
        for control in ("log", "save", "operator"):
            self.focus_by_key("Tab", control)
        self.choose_operator()

        self.focus_by_key("Tab", "check box")
        self.step = "toggle the check box with Space"
        for ticked, spoken in ((False, "[not checked]"), (True, "[checked]")):
            since = self.transcript.count()
            self.key("space")
            self.wait_for(lambda: self.states(self.controls["check box"]).contains(
                self.atspi.STATE_CHECKED) == ticked, 15, f"the check box ticked: {ticked}")
            self.hear(since, f"the check box {spoken}", spoken)

        self.focus_by_key("Tab", "generate")
        self.step = "Enter on the generate button"
        since = self.transcript.count()
        self.key("Return")
        self.box_heard(since, "the notice", DONE_NOTICE)
        self.close_box(DONE_NOTICE)
        self.focus_given_back("generate", "after the notice")

        self.read_log()
        self.focus_by_key("Tab", "save")
        self.save_report(folder)
        self.close_window()
        self.check_operators_files(folder)

        self.without_inputs()

        self.stop_orca()
        self.step = "no flood of events in Orca"
        if self.flood:
            raise Failure("Orca was flooded with events:\n" + "\n".join(self.flood[:10]))
        print(f"orca: Orca {self.version}, heard, in order:")
        for what, text in self.heard:
            text = text.replace("\n", " / ")
            print(f"  {what:<40} {text}")
        print("orca: how long after its cause each was spoken (printed, not judged):")
        for what, delay, cause in self.delays:
            print(f"  {what:<40} {delay:5.2f} s after {cause}")

    def choose_operator(self):
        """Down, Down, Down, Up in the operator list, each new operator spoken."""
        self.step = "choose the operator with the arrow keys"
        operator = self.controls["operator"]
        # The untouched list shows the first operator's text without having it chosen: the
        # first Down chooses it, with nothing new to say, and the second moves on. The third
        # Down, on the last operator, has nothing to say either.
        for keys, shown in ((("Down", "Down"), OPERATORS[1]), (("Down",), OPERATORS[2]),
                            (("Down", "Up"), CHOSEN_OPERATOR)):
            since = self.transcript.count()
            pressed = (now_of_day(), "the key")
            self.key(*keys)
            self.wait_for(lambda: operator.name == shown, 15, f"[{shown}] in the operator list")
            self.hear(since, f"the operator {shown}", shown, cause=pressed)

    def read_log(self):
        """Tab to the log: Orca reads its newest line; Up reads the line before, Down the newest
        again. After each key the caret is on that line and the log is scrolled to its end."""
        log = self.controls["log"]
        lines = self.text_of(log).split("\n")
        newest, before = len(lines) - 1, len(lines) - 2
        parts = {newest: spoken_part(lines[newest], lines[before]),
                 before: spoken_part(lines[before], lines[newest])}
        for key, line in (("Tab", newest), ("Up", before), ("Down", newest)):
            self.step = f"{key} to the log's line {line + 1} of {len(lines)}"
            since = self.transcript.count()
            pressed = (now_of_day(), key)
            self.key(key)
            if key == "Tab":
                self.wait_for(lambda: self.focused("log"), 15, "focus on the log")
                self.hear(since, "log", *self.spoken["log"])
            self.wait_for(lambda: self.caret_line(log) == line, 15, f"caret on line {line + 1}")
            which = "newest line" if line == newest else "line before it"
            self.hear(since, f"the log's {which}, {key}", parts[line], cause=pressed)
            value, maximum = self.log_scrolled(log)
            if maximum <= 0 or value != maximum:
                raise Failure(f"the log is scrolled to {value} of 0..{maximum} after {key}, "
                              "not to its end")

    def caret_line(self, log):
        text = log.queryText()
        return text.getText(0, text.caretOffset).count("\n")

    def log_scrolled(self, log):
        """The value and the maximum of the log's vertical scroll bar (the one taller than wide;
        the horizontal one is hidden)."""
        for bar in self.find_all(log, self.atspi.ROLE_SCROLL_BAR):
            box = bar.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
            if box.height > box.width:
                value = bar.queryValue()
                return value.currentValue, value.maximumValue
        raise Failure("no vertical scroll bar in the log")

    def save_report(self, folder):
        """Enter on the save command, Enter in the dialog: the report under the proposed name."""
        self.step = "Enter on the save command"
        log = self.text_of(self.controls["log"])
        since = self.transcript.count()
        pressed = (now_of_day(), "Enter")
        self.key("Return")
        dialog = self.wait_for(self.top_level(("dialog", "file chooser"), SAVE_DIALOG), 30,
                               f"the dialog titled [{SAVE_DIALOG}]")
        self.hear(since, "the save dialog", SAVE_DIALOG, "dialog", cause=pressed)
        name_field = self.wait_for(lambda: self.focused_text(dialog), 15,
                                   "the focus on a text field of the dialog")
        proposed = self.text_of(name_field)
        if not re.fullmatch(r"raport_.+\.txt", proposed):
            raise Failure(f"the file-name field holds [{proposed}], not the proposed name")
        self.hear(since, "the file-name field", FILE_NAME_LABEL, "text", cause=pressed)
        self.hear(since, "the proposed name", proposed, cause=pressed)

        self.step = "Enter in the save dialog"
        since = self.transcript.count()
        self.key("Return")
        self.box_heard(since, "the save notice", SAVED_NOTICE)
        path = os.path.join(folder, proposed)
        self.step = "the report on disk"
        with open(path, "rb") as report:
            saved = report.read()
        # The report is the log, line by line, in Windows-1250 with CR LF.
        wanted = "".join(line + "\r\n" for line in log.split("\n")).encode("cp1250")
        if saved != wanted:
            raise Failure(f"{proposed} is not the log ({len(saved)} bytes, {len(wanted)} wanted)")
        self.close_box(SAVED_NOTICE)
        self.focus_given_back("save", "after the save notice")

    def focused_text(self, root):
        for node in self.find_all(root, self.atspi.ROLE_TEXT):
            if self.states(node).contains(self.atspi.STATE_FOCUSED):
                return node
        return None

    def check_operators_files(self, folder):
        """The area files are those the chosen operator's blocks give, byte for byte."""
        self.step = "check the area files"
        wanted = {}
        with open(os.path.join(self.expected, CHOSEN_OPERATOR_FILES)) as sums:
            for line in sums:
                digest, name = line.split()
                wanted[os.path.basename(name)] = digest
        gotowe = os.path.join(folder, "Gotowe")
        made = sorted(os.listdir(gotowe))
        if made != sorted(wanted):
            raise Failure(f"Gotowe holds {made}, expected {sorted(wanted)}")
        for name, digest in wanted.items():
            with open(os.path.join(gotowe, name), "rb") as area_file:
                if hashlib.sha256(area_file.read()).hexdigest() != digest:
                    raise Failure(f"Gotowe/{name} differs from {CHOSEN_OPERATOR}'s file")

    def without_inputs(self):
        """The program alone in its folder: the start-up notice, then the error of the plan."""
        folder = os.path.join(self.work, "bare")
        os.mkdir(folder)
        shutil.copy(self.program, os.path.join(folder, "korvath"))
        # An Orca of its own for the second program. Orca 48 notes the objects of an ended
        # program that it found gone by their address in its own memory, and forgets the notes
        # only once a minute; the objects it makes for the next program come to lie at the same
        # addresses, so it takes some of the new program's controls for gone ones and says
        # nothing of them (its debug log names them "[DEAD]" without asking the program).
        self.stop_orca()
        self.start_orca()
        self.step = "start without the inputs"
        since = self.transcript.count()
        self.start_program(folder)
        self.find_window()
        self.box_heard(since, "the start-up notice", MISSING_TABLE_NOTICE)
        self.close_box(MISSING_TABLE_NOTICE)
        self.step = "the load without the table"
        self.wait_for(lambda: self.enabled(self.controls["generate"]), 30,
                      "the commands enabled")
        # Enter only once Orca has said where the focus is, as a listening user would. Orca
        # forgets its window when the box closes; a key that comes before it has taken the
        # window again makes it look for the active window itself, and if the error box is
        # up by then it takes the box for a window it already knows and never reads its text.
        # The notice came in the load, while the commands were disabled: with a window manager
        # the window had the focus before it, on the log, and gets it back there.
        if self.window_manager:
            self.focus_given_back("log", "after the start-up notice")
            self.focus_by_key("shift+Tab", "generate")
        else:
            self.focus_given_back("generate", "after the start-up notice")
        self.step = "Enter on the generate button without the plan"
        since = self.transcript.count()
        pressed = (now_of_day(), "Enter")
        self.key("Return")
        text = self.box_heard(since, "the error box", PLAN_ERROR, cause=pressed)
        if "T1-PSTN.xml" not in text:
            raise Failure(f"the error box does not name the plan: [{text}]")
        self.close_box(PLAN_ERROR)
        # The commands stay disabled after an error, so the focus stays where it fell when the
        # run disabled them.
        self.focus_given_back("log", "after the error box")
        self.close_window()


if __name__ == "__main__":
    sys.exit(main(Journey, __doc__))
