#!/usr/bin/python3
"""The user's journey as a blind user makes it: the screen reader Orca reads the real program,
driven by keys alone (xdotool), and its debug log is the transcript of what it speaks. Focus the
window after the load, Tab through every control, choose an operator with the arrow keys, toggle
the check box with Space, Enter on the generate button, Enter to close the notice. Checked in the
transcript: each control's name and role as spoken, the notice spoken, and no flood or deluge
of events that Orca had to thin out. Checked through the bus: where the focus is after each key,
the focus back on the generate button after the notice. Then the area files.

Usage: KORVATH_CAPTION=<caption> KORVATH_BOX_TITLE=<title> orca_journey.py PROGRAM X11_CLOSE EXAMPLES_DIR EXPECTED_DIR

It runs in a session of its own (a11y_session.py). Orca starts with a settings folder of its
own, so no set-up wizard appears, with speech switched off (it still logs every utterance, and no
speech server is started). Its debug log goes to a pseudo-terminal, which Python writes line by
line instead of in 8 KiB blocks, so the transcript can be waited on as it grows.
"""

import datetime
import os
import pty
import re
import subprocess
import sys
import threading
import time
import tty

from a11y_session import (BOX_TITLE, CAPTION, CHECK_BOX, DONE_NOTICE, GENERATE, LOG_LABEL,
                          OPERATOR_LABEL, OPERATORS, READY_LINE, SAVE, Failure, Session, main)

# What Orca says of each control as the focus reaches it: its name and its role (and state).
SPOKEN = {
    "log": (LOG_LABEL, "read only text"),
    "save": (SAVE, "push button"),
    "operator": (OPERATOR_LABEL, "editable combo box"),
    "check box": (CHECK_BOX, "check box checked"),
    "generate": (GENERATE, "push button"),
}
# The Tab order, once round from the generate button, which has the focus when the window is
# first activated (the first control of the order).
TAB_ROUND = ["log", "save", "operator", "check box", "generate"]
# Orca's own marks of too many events at once (it then drops some unannounced).
FLOOD_MARKS = ("FLOOD?", "DELUGE!", "due to flood", "due to deluge")
BRAILLE = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) - BRAILLE LINE:  '(.*)'$")
SPEECH = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?(\{.*\})?$")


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
        """(time of day, text) of every utterance (or braille line) from line `since` on."""
        with self.lock:
            lines = self.lines[since:]
        return [(m.group(1), m.group(2)) for m in map(pattern.match, lines) if m]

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


def seconds_of_day(stamp):
    hours, minutes, seconds = stamp.split(":")
    return int(hours) * 3600 + int(minutes) * 60 + float(seconds)


class Journey(Session):
    name = "orca"

    def __init__(self, *args):
        super().__init__(*args)
        self.orca = None
        self.transcript = None
        self.controls = {}
        self.heard = []

    def start_orca(self):
        self.step = "start Orca"
        # Orca refuses to start beside another of the same user, and its --replace would end
        # that one, whoever it belongs to: wait for it instead.
        uid = str(os.getuid())
        self.wait_for(lambda: subprocess.run(["pgrep", "-u", uid, "-x", "orca"],
                                             capture_output=True).returncode != 0,
                      300, "another Orca of this user to end")
        self.transcript = Transcript(os.path.join(self.work, "orca-debug.log"))
        env = dict(self.env)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        with open(os.path.join(self.work, "orca.out"), "wb") as out:
            self.orca = self.processes.start(
                "orca",
                ["orca", "-u", os.path.join(self.work, "orca-settings"),
                 f"--debug-file={self.transcript.slave_path}", "--disable=speech"],
                env=env, stdout=out, stderr=subprocess.STDOUT)
        self.wait_for(lambda: self.transcript.find("ORCA: Startup complete"), 60,
                      "Orca to say it has started")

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

    def finish(self):
        if self.orca is not None:
            self.processes.stop(self.orca)
            self.transcript.close()
        super().finish()

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], env=self.env, timeout=10,
                       check=True)

    def activate_window(self):
        # There is no window manager: the window is given the input focus directly.
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window_id()], env=self.env,
                       timeout=10, check=True)

    def focused(self, key):
        return self.states(self.controls[key]).contains(self.atspi.STATE_FOCUSED)

    def hear(self, since, what, *parts, timeout=30, pattern=SPEECH):
        """Waits for Orca to say (or show in braille) every part at once after line `since`."""
        verb = "say" if pattern is SPEECH else "show in braille"
        heard = self.wait_for(
            lambda: self.transcript.spoken_after(since, *parts, pattern=pattern), timeout,
            f"Orca to {verb} {what} ({' | '.join(parts)})")
        self.heard.append((what if pattern is SPEECH else f"{what} (braille)", heard[1]))
        return heard

    def focus_by_key(self, key, control, spoken=None):
        """Presses the key; the focus must move to the control and Orca say it."""
        self.step = f"{key} to {control}"
        since = self.transcript.count()
        self.key(key)
        self.wait_for(lambda: self.focused(control), 15, f"focus on {control}")
        self.hear(since, control, *(spoken or SPOKEN[control]))

    def run(self):
        self.start_desktop()
        folder = os.path.join(self.work, "app")
        self.copy_program(folder)
        self.start_program(folder)
        atspi = self.atspi
        self.step = "find the program on the bus"
        self.app = self.wait_for(self.find_application, 30, "program on the accessibility bus")
        frame = self.wait_for(lambda: self.find_all(self.app, atspi.ROLE_FRAME, CAPTION), 30,
                              f"window titled [{CAPTION}]")[0]
        self.controls = {
            "generate": self.find_one(frame, atspi.ROLE_PUSH_BUTTON, GENERATE),
            "save": self.find_one(frame, atspi.ROLE_PUSH_BUTTON, SAVE),
            "log": self.find_one(frame, atspi.ROLE_TEXT, LOG_LABEL),
            "operator": self.find_one(frame, atspi.ROLE_COMBO_BOX),
            "check box": self.find_one(frame, atspi.ROLE_CHECK_BOX, CHECK_BOX),
        }
        self.step = "the load"
        self.wait_for(lambda: READY_LINE in self.text_of(self.controls["log"]), 30,
                      "ready line in the log")
        self.start_orca()

        self.step = "focus the window"
        since = self.transcript.count()
        self.activate_window()
        self.wait_for(lambda: self.focused("generate"), 15, "focus on the generate button")
        self.hear(since, "the caption", CAPTION)
        self.hear(since, "generate", *SPOKEN["generate"])

        for control in TAB_ROUND:
            self.focus_by_key("Tab", control)
        for control in ("log", "save", "operator"):
            self.focus_by_key("Tab", control)
        self.step = "choose the operator with the arrow keys"
        # Down three times ends on the last operator whether the list had an item chosen or
        # only its text; Up from there shows each on the way back to the first. Orca 43 shows
        # the new operator on the braille line but does not speak it (it takes the edit field's
        # replaced text for a redundant change), so braille is what is checked here.
        self.key("Down", "Down", "Down")
        self.wait_for(lambda: self.controls["operator"].name == OPERATORS[2], 15,
                      f"[{OPERATORS[2]}] in the operator list")
        for operator in (OPERATORS[1], OPERATORS[0]):
            since = self.transcript.count()
            self.key("Up")
            self.wait_for(lambda: self.controls["operator"].name == operator, 15,
                          f"[{operator}] in the operator list")
            self.hear(since, f"the operator {operator}", operator, pattern=BRAILLE)

        self.focus_by_key("Tab", "check box")
        self.step = "toggle the check box with Space"
        for ticked, spoken in ((False, "[not checked]"), (True, "[checked]")):
            since = self.transcript.count()
            self.key("space")
            self.wait_for(lambda: self.states(self.controls["check box"]).contains(
                atspi.STATE_CHECKED) == ticked, 15, f"the check box ticked: {ticked}")
            self.hear(since, f"the check box {spoken}", spoken)

        self.focus_by_key("Tab", "generate")
        self.step = "Enter on the generate button"
        since = self.transcript.count()
        self.key("Return")
        box = self.wait_for(self.notice_box(DONE_NOTICE), 60,
                            f"box titled {BOX_TITLE} saying [{DONE_NOTICE}]")
        shown = datetime.datetime.now()
        self.step = "the notice spoken"
        when, _ = self.hear(since, "the notice", DONE_NOTICE, timeout=60)
        delay = seconds_of_day(when) - (shown.hour * 3600 + shown.minute * 60 + shown.second +
                                        shown.microsecond / 1e6)
        print(f"orca: the notice was spoken {delay:.2f} s after the box was seen on the bus")

        self.step = "Enter to close the notice"
        self.key("Return")
        self.wait_for(lambda: not self.notice_box(DONE_NOTICE)(), 15, "the notice to close")
        self.step = "the focus back on the generate button"
        since = self.transcript.count()
        # Without a window manager the closed box leaves the focus on the root window.
        self.activate_window()
        self.wait_for(lambda: self.focused("generate"), 15, "focus on the generate button")
        self.hear(since, "generate, after the notice", *SPOKEN["generate"])

        self.stop_orca()
        self.step = "no flood of events in Orca"
        flood = self.transcript.flood_lines()
        if flood:
            raise Failure("Orca was flooded with events:\n" + "\n".join(flood[:10]))
        self.close_window()
        self.check_area_files(folder)
        print("orca: heard, in order:")
        for what, text in self.heard:
            print(f"  {what:<32} {text}")


if __name__ == "__main__":
    sys.exit(main(Journey, __doc__))
