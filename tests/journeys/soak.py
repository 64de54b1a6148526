#!/usr/bin/python3
"""A seeded random-input soak of the running application on the sample phone: clicks, drags and keys (Escape, Tab,
Return, arrows, Ctrl+Z, Ctrl+Shift+Z) within the window through the X server, a few assistant requests through
gridloom-mcp along the way, bounded in count and time. Then the application must still answer get_status and end
with status 0 on SIGTERM. Runs inside its own virtual display; GRIDLOOM_JOURNEY_SLOW stretches the waits.

  soak.py BUILD_DIR [--seconds 60] [--seed N] [--events N]"""

import argparse
import os
import random
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

KEYS = ["Escape", "Escape", "Tab", "Tab", "shift+Tab", "Return", "Left", "Right", "Up", "Down", "space",
        "ctrl+z", "ctrl+z", "ctrl+shift+z", "Delete", "ctrl+k", "ctrl+f", "ctrl+1", "ctrl+2", "a", "s"]
# Never ctrl+q, ctrl+w or ctrl+r: the soak ends the app itself, and a read-again confirmation is not an input.


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--events", type=int, default=600)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    rng = random.Random(args.seed)

    display = harness.Display(os.environ.get("GRIDLOOM_SOAK_WM"))
    workdir = tempfile.mkdtemp(prefix="gl-soak-")
    app = None
    try:
        app = harness.App(build, workdir, settings={"coachMarksSeen": "true"}, name="soak")
        assistant = app.connect_assistant()
        harness.wait_for("the sample to load", lambda: assistant.status().get("layoutLoaded"), timeout=60)
        x0, y0, width, height = app.geometry()
        inputs = harness.Input()
        inputs.step_pause = 0.004
        deadline = time.monotonic() + args.seconds * harness.SLOW
        counts = {"click": 0, "drag": 0, "key": 0, "assistant": 0}
        sent = 0
        # Stay below the menu bar: its menus would take the pointer grab for the rest of the run.
        top = 24

        def point():
            return x0 + rng.randrange(4, width - 4), y0 + rng.randrange(top, height - 4)
        while sent < args.events and time.monotonic() < deadline:
            check_alive(app)
            roll = rng.random()
            if roll < 0.35:
                x, y = point()
                if rng.random() < 0.15:
                    inputs.double_click(x, y)
                elif rng.random() < 0.1:
                    inputs.right_click(x, y)
                    inputs.key("Escape")
                else:
                    inputs.click(x, y)
                counts["click"] += 1
            elif roll < 0.6:
                start, end = point(), point()
                inputs.press(*start)
                inputs.glide(start[0], start[1], end[0], end[1], steps=rng.randrange(4, 16))
                inputs.release()
                counts["drag"] += 1
            elif roll < 0.97:
                inputs.key(rng.choice(KEYS))
                counts["key"] += 1
            else:
                ask(assistant, rng)
                counts["assistant"] += 1
            sent += 1
        # Whatever the input left open, the app answers and ends cleanly.
        check_alive(app)
        status = assistant.status()
        if not status or not status.get("appRunning"):
            raise harness.JourneyFailure(f"get_status after the soak answered {status}")
        code = app.stop(timeout=30)
        app_log = app.log_text()
        app = None
        if code != 0:
            raise harness.JourneyFailure(f"the application ended with status {code} on SIGTERM\n{app_log[-4000:]}")
        print(f"soak: ok - seed {args.seed}, {sent} events ({counts}), still answering, ended with status 0")
        return 0
    except harness.JourneyFailure as failure:
        print(f"soak: FAIL - seed {args.seed}: {failure}", file=sys.stderr)
        if app:
            print(app.log_text()[-4000:], file=sys.stderr)
        return 1
    finally:
        if app:
            app.stop(timeout=10)
        display.close()
        harness.remove_tree(workdir)


def check_alive(app):
    if not app.alive():
        raise harness.JourneyFailure(f"the application died with status {app.process.returncode}:\n"
                                     f"{app.log_text()[-4000:]}")


def ask(assistant, rng):
    """A read, or a proposal built from the current draft (sometimes malformed on purpose)."""
    choice = rng.randrange(3)
    if choice == 0:
        assistant.tool("get_layout")
    elif choice == 1:
        assistant.tool("get_status")
    else:
        layout = assistant.tool("get_layout")
        if not layout:
            return
        dock = [item["id"] for item in layout["dock"]]
        rng.shuffle(dock)
        pages = [[item["id"] for item in page if item.get("kind") != "folder"] for page in layout["pages"]]
        candidate = {"dock": dock, "pages": pages} if rng.random() < 0.8 else {"dock": "not a list"}
        assistant.call("tools/call", {"name": "propose_layout",
                                      "arguments": {"candidate": candidate, "rationale": ["soak"]}})


if __name__ == "__main__":
    sys.exit(main())
