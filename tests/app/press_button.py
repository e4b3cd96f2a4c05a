"""Presses the push button of a given label in a shown window of the native program through
AT-SPI, as a screen reader's user would; fails when the window or the button is not there (yet).

    press_button.py PID TITLE LABEL

Run it where the accessibility bus is up (tests/support/x-session.sh --accessibility)."""

import sys

import pyatspi


def button(accessible, label):
    for child in accessible:
        if child is None:
            continue
        if child.getRoleName() == "push button" and child.name == label:
            return child
        found = button(child, label)
        if found is not None:
            return found
    return None


def main(arguments):
    pid, title, label = int(arguments[0]), arguments[1], arguments[2]
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.get_process_id() != pid:
            continue
        for window in application:
            if window is None or window.name != title or not window.getState().contains(
                    pyatspi.STATE_SHOWING):
                continue
            found = button(window, label)
            if found is not None and found.getState().contains(pyatspi.STATE_SENSITIVE):
                found.queryAction().doAction(0)
                return 0
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
