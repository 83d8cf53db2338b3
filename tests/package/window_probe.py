#!/usr/bin/python3
"""Reads Torvane's main window as a screen reader does, over AT-SPI.

window_probe.py PID OUT: waits (at most 120 s) until the program with that
process id shows its main window with a filled user list, then writes to
OUT, one per line, "export-enabled" or "export-disabled" (the state of the
"Export to Excel" button) followed by the entries of the user list, and
ends the program through its File, Exit menu item. Exit status 0 when all
of that was done.
"""

import sys
import time

import pyatspi

DEADLINE = 120


def find(accessible, role, name=None):
    """The first accessible below with that role (and name), depth first."""
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is None:
            continue
        if child.getRole() == role and (name is None or child.name == name):
            return child
        found = find(child, role, name)
        if found is not None:
            return found
    return None


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that went away meanwhile
            continue
    return None


def entries(users):
    return [users.getChildAtIndex(i).name for i in range(users.childCount)]


def main():
    pid, out = int(sys.argv[1]), sys.argv[2]
    start = time.monotonic()
    stable, last = 0, None
    while time.monotonic() - start < DEADLINE:
        time.sleep(0.5)
        app = application(pid)
        if app is None:
            continue
        frame = find(app, pyatspi.ROLE_FRAME, "Torvane")
        users = frame and find(frame, pyatspi.ROLE_LIST, "Users")
        if not users:
            continue
        now = entries(users)
        # Filled: more than "Everybody", and the same on three looks in a row.
        stable = stable + 1 if now == last and len(now) > 1 else 0
        last = now
        if stable < 2:
            continue
        button = find(frame, pyatspi.ROLE_PUSH_BUTTON, "Export to Excel")
        if button is None:
            print("window_probe: no Export to Excel button", file=sys.stderr)
            return 1
        enabled = button.getState().contains(pyatspi.STATE_ENABLED)
        with open(out, "w", encoding="utf-8") as f:
            f.write("export-enabled\n" if enabled else "export-disabled\n")
            for entry in now:
                f.write(entry + "\n")
        exit_item = find(frame, pyatspi.ROLE_MENU_ITEM, "Exit")
        if exit_item is None:
            print("window_probe: no File, Exit menu item", file=sys.stderr)
            return 1
        exit_item.queryAction().doAction(0)
        return 0
    print("window_probe: no filled user list within %d s (last seen: %r)" % (DEADLINE, last),
          file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
