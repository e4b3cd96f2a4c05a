"""Prints the texts of the one-line edit boxes of a shown window of the native program, top to
bottom, one a line, as a screen reader reads them through AT-SPI; with --checks, the states of its
check boxes instead, "checked" or "unchecked"; with --log, the text of its multi-line edit box
(the status window's log). The test that types into them or clicks them waits for what it did to
read back before it goes on.

    read-rows.py [--checks | --log] PID TITLE

Run it where the accessibility bus is up (tests/support/x-session.sh --accessibility)."""

import sys

import pyatspi


def rows(accessible, kind, found):
    for child in accessible:
        if child is None:
            continue
        role, state = child.getRoleName(), child.getState()
        if kind == "--checks" and role == "check box":
            found.append("checked" if state.contains(pyatspi.STATE_CHECKED) else "unchecked")
        elif kind != "--checks" and role == "text" and (
                state.contains(pyatspi.STATE_MULTI_LINE) == (kind == "--log")):
            found.append(child.queryText().getText(0, -1))
        else:
            rows(child, kind, found)
    return found


def main(arguments):
    kind = ""
    if arguments[:1] in (["--checks"], ["--log"]):
        kind, arguments = arguments[0], arguments[1:]
    pid, title = int(arguments[0]), arguments[1]
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.get_process_id() != pid:
            continue
        for frame in application:
            if frame is not None and frame.name == title and frame.getState().contains(
                    pyatspi.STATE_SHOWING):
                for text in rows(frame, kind, []):
                    print(text.rstrip("\n") if kind == "--log" else text)
                return 0
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
