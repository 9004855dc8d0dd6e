#!/usr/bin/python3
# Reads the accessibility tree over AT-SPI as a screen reader does, while the frame of the
# application named argv[1] (X window argv[2], process argv[4]) opens argv[3] - 1 more windows
# from File > Games (xdotool): after each, the frame's window pane must list one window more, and
# the reader must have been told of it (children-changed "add" on that pane naming the new
# window), for a reader that keeps a copy of the tree sees only what it is told. Prints what it
# found.
#
# Nothing is left to a guessed delay, however loaded the machine: Alt+F is pressed until the File
# menu shows (a window of its own on the display), "g" once it shows, the next window is opened
# once the menu has gone, and each window has up to 30 seconds to show in the tree.
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

app_name, x_window, count, pid = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
PATIENCE = 30  # seconds a step may take before it counts as failed
added = []  # (parent role, child name) of each children-changed "add"


def pane():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != app_name:
            continue
        for j in range(app.childCount):
            frame = app.getChildAtIndex(j)
            if frame is None or frame.getRoleName() != "frame":
                continue
            for k in range(frame.childCount):
                p = frame.getChildAtIndex(k)
                if p is not None and p.getRoleName() in ("layered pane", "desktop pane"):
                    return p
    return None


def windows():
    p = pane()
    if p is None:
        return []
    return [p.getChildAtIndex(n).name for n in range(p.childCount)
            if p.getChildAtIndex(n) is not None]


def on_added(event):
    try:
        child = event.any_data
        added.append((event.source.getRoleName(), child.name if child is not None else None))
    except Exception:  # a child gone again before it was read
        added.append((None, None))


def shown_windows():
    # The application's windows on the display: the frame, and a menu while one is open.
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", pid],
                         capture_output=True, text=True, check=False).stdout
    return len(out.split())


def wait_until(done):
    deadline = time.time() + PATIENCE
    while not done():
        if time.time() > deadline:
            return False
        time.sleep(0.05)
    return True


def open_file_menu():
    # Alt+F reaches the menu bar only once the toolkit has taken the focus in, which it may do
    # after the key under load: pressed again while the menu has not shown.
    deadline = time.time() + PATIENCE
    while time.time() < deadline:
        subprocess.run(["timeout", "10", "xdotool", "windowfocus", "--sync", x_window, "key",
                        "alt+f"], check=False)
        pressed = time.time()
        while time.time() - pressed < 2:
            if shown_windows() > 1:
                return True
            time.sleep(0.05)
    return False


failures = []
state = {"open": 1, "told": 0, "since": time.time()}


def check():
    found = windows()
    told = [a for a in added[state["told"]:] if a[0] in ("layered pane", "desktop pane")]
    want_told = state["open"] > 1
    if len(found) == state["open"] and (told or not want_told):
        print("%d window(s) in the tree%s: %s" % (
            len(found), ", the reader told" if want_told else "", ", ".join(found)))
        return True
    if time.time() - state["since"] > PATIENCE:
        failures.append("with %d open: %d in the tree, %d told" % (state["open"], len(found),
                                                                     len(told)))
        print(failures[-1])
        return True
    return False


def step():
    if not check():
        return True  # look again
    if state["open"] >= count:
        pyatspi.Registry.stop()
        return False
    state["told"] = len(added)
    if not open_file_menu():
        failures.append("with %d open: the File menu did not show" % state["open"])
        print(failures[-1])
    subprocess.run(["xdotool", "key", "g"], check=False)
    if not wait_until(lambda: shown_windows() <= 1):
        failures.append("with %d open: the File menu stayed open" % state["open"])
        print(failures[-1])
    state["open"] += 1
    state["since"] = time.time()
    return True


pyatspi.Registry.registerEventListener(on_added, "object:children-changed:add")
GLib.timeout_add(300, step)
pyatspi.Registry.start()
sys.exit(1 if failures else 0)
