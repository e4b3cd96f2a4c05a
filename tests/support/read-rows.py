"""Prints the texts of the one-line edit boxes of a shown window of the native program, top to
bottom, one a line, as a screen reader reads them through AT-SPI: the test that types into them
waits for what it typed to read back before it goes on.

    read-rows.py PID TITLE

Run it where the accessibility bus is up (tests/support/x-session.sh --accessibility)."""

import sys

import pyatspi


def rows(accessible, found):
    for child in accessible:
        if child is None:
            continue
        if child.getRoleName() == "text" and not child.getState().contains(pyatspi.STATE_MULTI_LINE):
            found.append(child.queryText().getText(0, -1))
        else:
            rows(child, found)
    return found


def main(pid, title):
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.get_process_id() != pid:
            continue
        for frame in application:
            if frame is not None and frame.name == title and frame.getState().contains(
                    pyatspi.STATE_SHOWING):
                for text in rows(frame, []):
                    print(text)
                return 0
    return 1


if __name__ == "__main__":
    sys.exit(main(int(sys.argv[1]), sys.argv[2]))
