#!/usr/bin/python3
"""For writing journeys: starts the app on a fresh folder under its own display and prints the showing part of
its accessibility tree (with screen extents), and saves a grab. Run inside dbus-run-session.

  explore.py BUILD OUT.png [app arguments...]"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

build, picture = sys.argv[1], sys.argv[2]
display = harness.Display(os.environ.get("JOURNEY_WM"))
bus = harness.AccessibilityBus()
workdir = tempfile.mkdtemp(prefix="gl-explore-")
app = harness.App(build, workdir, args=tuple(sys.argv[3:]) or ("--sample",),
                  settings={"coachMarksSeen": "true"} if os.environ.get("NO_TOUR") else None)
try:
    app.connect_assistant()
    access = harness.Accessible(app)
    harness.pause(1.5)
    for step in os.environ.get("STEPS", "").split(";"):
        if step.startswith("click:"):
            x, y = access.center(access.find(name=step[6:]))
            harness.Input().click(x, y)
        elif step.startswith("key:"):
            harness.Input().key(step[4:])
        elif step.startswith("dclick:"):
            x, y = access.center(access.find(name=step[7:]))
            harness.Input().double_click(x, y)
        elif step.startswith("rclick:"):
            x, y = access.center(access.find(name=step[7:]))
            harness.Input().right_click(x, y)
        harness.pause(1.5)
    print("\n".join(line for line in access.dump() if "(hidden)" not in line))
    app.grab().save_png(picture)
    print(app.geometry())
finally:
    print("exit", app.stop())
    bus.close()
    display.close()
    harness.remove_tree(workdir)
