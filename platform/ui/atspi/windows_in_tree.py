#!/usr/bin/python3
# Reads the accessibility tree over AT-SPI, as a screen reader does, and checks that the frame
# of the application named in argv[1] holds exactly argv[2] windows (MDI children), waiting up to
# five seconds for the tree to follow. Prints the windows it found.
import sys
import time

import pyatspi


def frame_windows(app_name):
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
                pane = frame.getChildAtIndex(k)
                if pane is not None and pane.getRoleName() in ("layered pane", "desktop pane"):
                    return [pane.getChildAtIndex(n).name for n in range(pane.childCount)
                            if pane.getChildAtIndex(n) is not None]
    return None


def main():
    app_name, want = sys.argv[1], int(sys.argv[2])
    found = None
    deadline = time.time() + 5
    while time.time() < deadline:
        found = frame_windows(app_name)
        if found is not None and len(found) == want:
            break
        time.sleep(0.2)
    print("%d window(s) in the tree: %s" % (len(found or []), ", ".join(found or [])))
    return 0 if found is not None and len(found) == want else 1


if __name__ == "__main__":
    sys.exit(main())
