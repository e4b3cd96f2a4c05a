#!/usr/bin/python3
"""A screen reader's view of the native program, read through AT-SPI from this process: every
control of the five windows, its role, its text, its place in the window and whether it can be
used, in the order Tab visits them, compared with the table of every control of every window
that tests/app/windows_test.cpp holds. The program is driven through the same interface, as a
screen reader's user would: its buttons pressed, the names of a task filled in.

    accessibility_test.py PROGRAM TABLE_SOURCE

Run it where the accessibility bus is up (tests/support/x-session.sh --accessibility)."""

import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi

# The native role of each kind of control in the table, by its class and style there.
ROLES = {
    ("STATIC", "label_style"): "label",
    ("BUTTON", "button_style"): "push button",
    ("BUTTON", "checkbox_style"): "check box",
    ("EDIT", "name_edit_style"): "text",
    ("EDIT", "log_style"): "text",
}

STRING = r'"(?:[^"\\]|\\.)*"'


def read_table(source):
    """The windows of the table in windows_test.cpp, in its order: title, client size, and the
    controls with their role, text, place and whether they can be used as setup leaves them."""
    text = open(source, encoding="utf-8").read()
    start = text.index("const Layout layouts[] = {")
    body = text[start:text.index("\n  };", start)]
    constants = dict(re.findall(r'const char \*const (\w+) = (' + STRING + ');', text))
    window = re.compile(r'\{&(\w+),\s*(' + STRING + r'),\s*(\d+),\s*(\d+),\s*\{')
    control = re.compile(r'\{&(\w+)\.(\w+),\s*"(\w+)",\s*(' + STRING + r'|\w+),\s*(\d+),\s*(\d+),'
                         r'\s*(\d+),\s*(\d+),\s*(\w+),\s*(true|false)\}')
    windows = []
    for match in sorted(list(window.finditer(body)) + list(control.finditer(body)),
                        key=lambda m: m.start()):
        if match.re is window:
            windows.append({"object": match[1], "title": eval(match[2]), "width": int(match[3]),
                            "height": int(match[4]), "controls": []})
            continue
        text_value = match[4] if match[4].startswith('"') else constants[match[4]]
        windows[-1]["controls"].append({
            "member": match[2], "role": ROLES[(match[3], match[9])], "text": eval(text_value),
            "place": tuple(int(match[i]) for i in range(5, 9)), "enabled": match[10] == "true"})
    return windows


def wait(condition, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    return None


class Program:
    """The program running, as its accessible application shows it."""

    def __init__(self, path):
        self.process = subprocess.Popen([path])
        self.application = wait(self.find_application)
        if not self.application:
            raise RuntimeError("the program does not show on the accessibility bus")

    def find_application(self):
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.name == os.path.basename(
                    self.process.args[0]) and application.get_process_id() == self.process.pid:
                return application
        return None

    def window(self, title):
        """The shown window of this title."""
        def shown():
            for frame in self.application:
                if frame is not None and frame.name == title and frame.getState().contains(
                        pyatspi.STATE_SHOWING):
                    return frame
            return None
        frame = wait(shown)
        if not frame:
            raise RuntimeError("no window '%s'" % title)
        return frame

    def end(self):
        """Waits for the program to end; its exit status."""
        try:
            return self.process.wait(15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return "still running"


def controls_of(frame):
    """The window's controls in their order: the children of the panel that the client area is."""
    def panel(accessible):
        for child in accessible:
            if child.getRoleName() == "panel":
                return child
            found = panel(child)
            if found:
                return found
        return None
    area = panel(frame)
    return list(area) if area else []


def inner(accessible):
    """What a scroll pane holds (the log's text within its scroll bars), else the control."""
    if accessible.getRoleName() == "scroll pane":
        for child in accessible:
            if child.getRoleName() != "scroll bar":
                return child
    return accessible


def text_of(accessible):
    if accessible.getRoleName() == "text":
        return accessible.queryText().getText(0, -1)
    return accessible.name


def press(frame, text):
    """Presses the window's button of this text, as a screen reader's user does."""
    for control in controls_of(frame):
        if control.getRoleName() == "push button" and control.name == text:
            control.queryAction().doAction(0)
            return
    raise RuntimeError("no button '%s'" % text)


def type_into(frame, index, text):
    controls_of(frame)[index].queryEditableText().setTextContents(text)


failures = []
# The room below its controls that each task window keeps for its status bar's note, as its
# frame shows it: the same for all three, and more than nothing.
note_rooms = []


def compare(frame, window, expect):
    """Compares a shown window with its row of the table; `expect` overrides what a row says."""
    where = window["title"] or "the status window"
    extents = frame.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    room = 0
    if window["object"] in ("e", "n", "c"):
        room = extents.height - window["height"]
        note_rooms.append(room)
    if (extents.width, extents.height) != (window["width"], window["height"] + room):
        failures.append("%s: %d x %d, not %d x %d" % (where, extents.width, extents.height,
                                                        window["width"], window["height"] + room))
    controls = controls_of(frame)
    if len(controls) != len(window["controls"]):
        failures.append("%s: %d controls, not %d" % (where, len(controls), len(window["controls"])))
    for control, row in zip(controls, window["controls"]):
        want = dict(row, **expect.get(row["member"], {}))
        place = control.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        seen = {"role": inner(control).getRoleName(), "text": text_of(inner(control)),
                "place": (place.x, place.y, place.width, place.height),
                "enabled": control.getState().contains(pyatspi.STATE_SENSITIVE)}
        for key, value in seen.items():
            if value != want[key]:
                failures.append("%s, %s: %s is %r, not %r" % (where, row["member"], key, value,
                                                              want[key]))


def main():
    program_path, source = sys.argv[1:3]
    windows = {window["object"]: window for window in read_table(source)}
    if list(windows) != ["m", "s", "e", "n", "c"]:
        raise RuntimeError("the table's windows were not found as written: %s" % list(windows))
    menu = windows["m"]

    # Each task window, reached from the menu and left with "Quit program".
    for key, button in (("e", "Apply patch to an existing file"), ("n", "Apply patch to a new file"),
                        ("c", "Create a new patch")):
        program = Program(program_path)
        frame = program.window(menu["title"])
        if key == "e":
            compare(frame, menu, {})
        press(frame, button)
        task = program.window(windows[key]["title"])
        compare(task, windows[key], {})
        press(task, "Quit program")
        status = program.end()
        if status != 0:
            failures.append("%s: 'Quit program' ended the program with %s" % (button, status))

    # The status window shows once an operation runs: after a create, with its title and log,
    # and "Ok" enabled.
    folder = tempfile.mkdtemp()
    original, modified, patch = (os.path.join(folder, name) for name in
                                 ("original.bin", "modified.bin", "made.kvt"))
    open(original, "wb").write(b"a" * 3000)
    open(modified, "wb").write(b"a" * 1000 + b"XY" + b"a" * 1998)
    program = Program(program_path)
    press(program.window(menu["title"]), "Create a new patch")
    task = program.window(windows["c"]["title"])
    for index, name in ((1, patch), (4, original), (7, modified)):
        type_into(task, index, name)
    press(task, "Create patch")
    frame = program.window("KVT : Create patch")
    wait(lambda: controls_of(frame)[1].getState().contains(pyatspi.STATE_SENSITIVE))
    log = ("Creating patch file '%s' ...\nReading file '%s' ...\nReading file '%s' ...\n"
           "Patch creation will take approximately 0 minute(s), 0 second(s).\n"
           "Please be patient ... UI will not be responsive during this time.\n\n"
           "Patch created successfully.\n"
           "Patch size: 25 bytes, 0.8 %% of the larger file.\n" % (patch, original, modified))
    compare(frame, dict(windows["s"], title="KVT : Create patch"),
            {"log": {"text": log}, "ok_button": {"enabled": True}})
    press(frame, "Ok")
    status = program.end()
    if status != 0:
        failures.append("'Ok' ended the program with %s" % status)
    if not os.path.exists(patch):
        failures.append("no patch was made")

    if len(set(note_rooms)) != 1 or note_rooms[0] <= 0:
        failures.append("the task windows keep %s pixels below their controls for the note, "
                        "not one room for all" % note_rooms)
    for failure in failures:
        print("FAIL:", failure)
    count = sum(len(window["controls"]) for window in windows.values())
    print("%d windows, %d controls read through AT-SPI: %s" % (
        len(windows), count, "all as the table has them" if not failures else "%d differences" %
        len(failures)))
    return 1 if failures else 0


sys.exit(main())
