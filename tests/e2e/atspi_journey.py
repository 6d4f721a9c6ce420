#!/usr/bin/python3
"""The user's journey through the accessibility bus, as a screen reader or any assistive tool
reaches the window: every control found by its role and name, text typed through the bus's
editable-text interface, buttons pressed by their actions, the boxes and the save dialog found and
answered the same way. Then the area files and the report are compared byte for byte.

Usage: KORVATH_CAPTION=<caption> KORVATH_BOX_TITLE=<title> atspi_journey.py PROGRAM X11_CLOSE EXAMPLES_DIR EXPECTED_DIR

It runs in a session of its own (a11y_session.py). On the way it counts the progress bar's value
changes during the run: no more than its pace allows in the time the run took.
"""

import os
import sys
import time

from a11y_session import (BOX_TITLE, CAPTION, CHECK_BOX, DONE_NOTICE, GENERATE, LOG_LABEL,
                          OPERATOR_LABEL, OPERATORS, PROGRESS, READY_LINE, SAVE, Failure,
                          Session, main)

DIALOG_TITLE = "Zapisz raport generowania do pliku"
# Qt's own texts in the dialog, from its Polish catalogue that the program always loads.
FILE_NAME_FIELD = "Nazwa pliku:"
ACCEPT_SAVE = "Zapisz"
# Starts before the window is reached on the bus while its table is still unloaded (the load
# begins a second after the start); a start that is reached too late is tried again.
STARTS = 3
# The bar is told of a new position at most this often (seconds), the ends of its range at once.
PROGRESS_INTERVAL = 0.5


class Journey(Session):
    name = "atspi"

    def press(self, node, action_name):
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if action_name not in names:
            raise Failure(f"[{node.name}] has no action {action_name}; it has {names}")
        if not action.doAction(names.index(action_name)):
            raise Failure(f"the bus refused the action {action_name} of [{node.name}]")

    def answer_notice(self, text):
        box = self.wait_for(self.notice_box(text), 30, f"box titled {BOX_TITLE} saying [{text}]")
        self.press(self.find_one(box, self.atspi.ROLE_PUSH_BUTTON, "OK"), "Press")
        self.wait_for(lambda: not self.notice_box(text)(), 10,
                      f"box saying [{text}] to close after OK")

    def reach_window_before_load(self, folder):
        """Starts the program and finds its window and controls while the table is unloaded;
        returns the controls, or None when the window was reached only after the load."""
        self.start_program(folder)
        self.step = "find the program on the bus"
        self.app = self.wait_for(self.find_application, 30, "program on the accessibility bus")
        atspi = self.atspi
        frame = self.wait_for(
            lambda: self.find_all(self.app, atspi.ROLE_FRAME, CAPTION), 30,
            f"window titled [{CAPTION}]")[0]
        self.step = "find the controls by role and name"
        controls = {
            "generate": self.find_one(frame, atspi.ROLE_PUSH_BUTTON, GENERATE),
            "save": self.find_one(frame, atspi.ROLE_PUSH_BUTTON, SAVE),
            "log": self.find_one(frame, atspi.ROLE_TEXT, LOG_LABEL),
        }
        # The buttons' states are read before the log: a log without the ready line then proves
        # that they were read before the load had ended.
        generate_enabled = self.enabled(controls["generate"])
        save_enabled = self.enabled(controls["save"])
        if READY_LINE in self.text_of(controls["log"]):
            return None
        self.step = "buttons disabled before the load"
        if generate_enabled or save_enabled:
            raise Failure(f"before the load: generate enabled {generate_enabled}, "
                          f"save enabled {save_enabled}; both must be disabled")
        controls["frame"] = frame
        return controls

    def check_controls(self, frame, log):
        atspi = self.atspi
        self.step = "labels, operator list, check box, progress bar"
        operator_label = self.find_one(frame, atspi.ROLE_LABEL, OPERATOR_LABEL)
        log_label = self.find_one(frame, atspi.ROLE_LABEL, LOG_LABEL)
        combo = self.find_one(frame, atspi.ROLE_COMBO_BOX)
        labelled_by = [relation.getTarget(i)
                       for relation in combo.getRelationSet()
                       if relation.getRelationType() == atspi.RELATION_LABELLED_BY
                       for i in range(relation.getNTargets())]
        if operator_label not in labelled_by:
            raise Failure(f"the operator list is not labelled [{OPERATOR_LABEL}] "
                          f"(labelled by {[t.name for t in labelled_by]})")
        if log_label.name != LOG_LABEL or not self.states(log).contains(atspi.STATE_MULTI_LINE):
            raise Failure("the log is not a multi-line text box named after its label")
        if self.states(log).contains(atspi.STATE_EDITABLE):
            raise Failure("the log can be edited")
        items = [item.name for item in self.find_all(combo, atspi.ROLE_LIST_ITEM)]
        if items != OPERATORS:
            raise Failure(f"operator items {items}, expected {OPERATORS}")
        check_box = self.find_one(frame, atspi.ROLE_CHECK_BOX, CHECK_BOX)
        if not self.states(check_box).contains(atspi.STATE_CHECKED):
            raise Failure("the check box is not ticked at start")
        self.find_one(frame, atspi.ROLE_PROGRESS_BAR, PROGRESS)
        return combo

    def type_operator(self, combo):
        atspi = self.atspi
        self.step = "type the operator"
        field = self.find_one(combo, atspi.ROLE_TEXT)
        editable = field.queryEditableText()
        if not editable.deleteText(0, field.queryText().characterCount):
            raise Failure("the bus refused to clear the operator field")
        if self.text_of(field) != "":
            raise Failure(f"the operator field holds [{self.text_of(field)}] after clearing")
        # One character at a time at the end, as typing goes.
        operator = OPERATORS[0]
        for position, character in enumerate(operator):
            if not editable.insertText(position, character, 1):
                raise Failure(f"the bus refused to insert [{character}] into the operator field")
        typed = self.text_of(field)
        if typed != operator or combo.name != operator:
            raise Failure(f"the operator field holds [{typed}], the list shows [{combo.name}], "
                          f"expected [{operator}]")

    def save_report(self, save_button, report):
        atspi = self.atspi
        self.step = "open the save dialog"
        self.press(save_button, "Press")
        dialog = self.wait_for(self.top_level(("dialog", "file chooser"), DIALOG_TITLE), 30,
                               f"save dialog titled [{DIALOG_TITLE}]")
        self.step = "enter the report's path"
        field = self.find_one(dialog, atspi.ROLE_TEXT, FILE_NAME_FIELD)
        if not field.queryEditableText().setTextContents(report):
            raise Failure("the bus refused to set the file name")
        if self.text_of(field) != report:
            raise Failure(f"the file-name field holds [{self.text_of(field)}], "
                          f"expected [{report}]")
        self.step = "accept the save dialog"
        self.press(self.find_one(dialog, atspi.ROLE_PUSH_BUTTON, ACCEPT_SAVE), "Press")
        self.step = "answer the saved notice"
        self.answer_notice("Zapisano raport do pliku!")

    def check_files(self, folder, report):
        self.step = "check the report"
        with open(report, "rb") as got, open(os.path.join(self.expected, "raport.txt"), "rb") as want:
            if got.read() != want.read():
                raise Failure(f"the report {report} differs from the expected raport.txt")
        self.check_area_files(folder)

    def generate_at_a_human_pace(self, button):
        """Presses the button and answers the notice, counting the progress bar's value changes
        on the way: no more than the run's time allows at the bar's pace."""
        atspi = self.atspi
        changes = []

        def on_value(event):
            if event.source is not None and event.source.getRole() == atspi.ROLE_PROGRESS_BAR:
                changes.append(event.source.queryValue().currentValue)

        listener = atspi.Atspi.EventListener.new(on_value)
        listener.register("object:property-change:accessible-value")
        try:
            self.step = "generate"
            pressed = time.monotonic()
            self.press(button, "Press")
            self.step = "the generated notice"
            self.wait_for(self.notice_box(DONE_NOTICE), 30,
                          f"box titled {BOX_TITLE} saying [{DONE_NOTICE}]")
            # Every change was sent before the box opened: its events follow theirs on the bus.
            span = time.monotonic() - pressed
            self.pump_events()
        finally:
            listener.deregister("object:property-change:accessible-value")
        self.step = "the progress bar's pace"
        allowed = 2 + int(span / PROGRESS_INTERVAL)
        print(f"atspi: {len(changes)} value changes of the progress bar in a run of {span:.2f} s "
              f"(at most {allowed} at its pace)")
        if len(changes) > allowed:
            raise Failure(f"{len(changes)} value changes of the progress bar in {span:.2f} s: "
                          f"more than one a {PROGRESS_INTERVAL} s ({allowed})")
        if not changes or changes[-1] != max(changes):
            raise Failure(f"the progress bar's last value change is not the full bar: {changes}")
        self.answer_notice(DONE_NOTICE)

    def run(self):
        self.start_desktop()
        controls = None
        for start in range(STARTS):
            self.step = f"start on the sample inputs (start {start + 1})"
            folder = os.path.join(self.work, f"app{start + 1}")
            self.copy_program(folder)
            controls = self.reach_window_before_load(folder)
            if controls is not None:
                break
            print(f"atspi: start {start + 1} reached the window only after the load; again")
            self.stop_program()
        if controls is None:
            self.step = "buttons disabled before the load"
            raise Failure(f"in {STARTS} starts the window was never reached on the bus before "
                          "the table was loaded")
        frame, log = controls["frame"], controls["log"]
        combo = self.check_controls(frame, log)

        self.step = "buttons enabled after the ready line"
        self.wait_for(lambda: READY_LINE in self.text_of(log), 30, "ready line in the log")
        for key in ("generate", "save"):
            if not self.enabled(controls[key]):
                raise Failure(f"[{controls[key].name}] is not enabled after the ready line")

        self.type_operator(combo)
        self.generate_at_a_human_pace(controls["generate"])

        report = os.path.join(self.work, "raporty z dnia", "raport_łódź.txt")
        os.mkdir(os.path.dirname(report))
        self.save_report(controls["save"], report)
        self.close_window()
        self.check_files(folder, report)



if __name__ == "__main__":
    sys.exit(main(Journey, __doc__))
