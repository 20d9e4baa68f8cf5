#!/usr/bin/python3
"""Finds a control of a running window through the accessibility bus and
prints the centre of its rectangle in screen coordinates ("X Y"), so that a
test clicks where the toolkit really put the control, whatever the font or
the screen's resolution.

usage: find_control.py TITLE ROLE [NAME] [--after LABEL]
  TITLE   the window's exact title
  ROLE    the accessible role: "push button", "text", "password text", ...
  NAME    the control's accessible name (a button's caption, mnemonic removed)
  LABEL   take the first control of ROLE after the label named LABEL, in the
          window's order of controls (a field has no name of its own)

Polls until the control is there and has a size, for at most 30 seconds;
exits 1 when it never is. Needs AT_SPI_BUS_ADDRESS (or a session bus) shared
with the window.
"""
import argparse
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

LIMIT_SECONDS = 30
STEP_SECONDS = 0.2
# Bounds the walk through a window's tree of accessible objects.
MAX_NODES = 2000


def windows(title):
    desktop = Atspi.get_desktop(0)
    for a in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(a)
        for w in range(application.get_child_count() if application else 0):
            window = application.get_child_at_index(w)
            if window and window.get_name() == title:
                yield window


def controls(window):
    """The window's accessible objects, depth first, in the window's order."""
    pending = [window]
    seen = 0
    while pending and seen < MAX_NODES:
        node = pending.pop()
        seen += 1
        yield node
        children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
        pending.extend(reversed([c for c in children if c]))


def find(title, role, name, after):
    for window in windows(title):
        passed_label = after is None
        for node in controls(window):
            node_role = node.get_role_name()
            if not passed_label:
                passed_label = node_role == "label" and node.get_name() == after
                continue
            if node_role == role and (name is None or node.get_name() == name):
                extents = node.get_extents(Atspi.CoordType.SCREEN)
                if extents.width > 0 and extents.height > 0:
                    return extents.x + extents.width // 2, extents.y + extents.height // 2
                return None
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("title")
    parser.add_argument("role")
    parser.add_argument("name", nargs="?")
    parser.add_argument("--after")
    args = parser.parse_args()
    deadline = time.monotonic() + LIMIT_SECONDS
    while True:
        try:
            centre = find(args.title, args.role, args.name, args.after)
        except GLib.Error:
            centre = None  # the window changed while it was read
        if centre:
            print(*centre)
            return 0
        if time.monotonic() >= deadline:
            print(f"find_control: no {args.role} {args.name or ''} in {args.title!r}", file=sys.stderr)
            return 1
        time.sleep(STEP_SECONDS)


if __name__ == "__main__":
    sys.exit(main())
