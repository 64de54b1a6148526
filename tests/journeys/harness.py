"""Small helpers to use the built application as a person does: a virtual display (bare or under openbox), the app
started from a fresh settings and data folder, real pointer and key input through the X server (xdotool), the
accessibility tree over AT-SPI, the draft read through the app's own assistant socket (gridloom-mcp), and grabs of
the window compared pixel for pixel.

Every wait polls a condition; GRIDLOOM_JOURNEY_SLOW (a factor, default 1) stretches every time limit, for a
sanitized build."""

import json
import os
import select
import shutil
import struct
import subprocess
import tempfile
import time

SLOW = float(os.environ.get("GRIDLOOM_JOURNEY_SLOW", "1") or 1)


class JourneyFailure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise JourneyFailure(message)


def wait_for(what, probe, timeout=10.0, interval=0.1):
    """Polls probe() until it returns something true; returns it, or fails naming what was awaited."""
    deadline = time.monotonic() + timeout * SLOW
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except JourneyFailure:
            raise
        except Exception as error:  # a node that vanished mid-walk, a helper that has not started yet
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise JourneyFailure(f"timed out waiting for {what}{detail}")
        time.sleep(interval)


def pause(seconds):
    time.sleep(seconds * SLOW)


def end_process(process, timeout=5):
    """SIGTERM, then SIGKILL if it does not end in time; returns its status (None if it had to be killed)."""
    if process is None:
        return None
    if process.poll() is None:
        process.terminate()
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            return None
    return process.returncode


def run(*args, check_status=True, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, **kwargs)
    if check_status and result.returncode != 0:
        raise RuntimeError(f"{' '.join(args)}: {result.stderr.strip() or result.returncode}")
    return result.stdout


# ---------------------------------------------------------------------------------------------------------------
# The display


class Display:
    """An Xvfb server on a free display number, optionally with openbox managing its windows."""

    def __init__(self, window_manager=None, size="1600x1000x24"):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        ready, _, _ = select.select([read_end], [], [], 30)
        while ready:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
            if number.endswith(b"\n"):
                break
        os.close(read_end)
        if not number.strip():
            self.server.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        os.environ["DISPLAY"] = self.name
        self.window_manager = None
        if window_manager == "openbox":
            self.window_manager = subprocess.Popen(
                ["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for("openbox to manage the screen", lambda: "_NET_SUPPORTING_WM_CHECK" in run(
                "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check_status=False), timeout=15)

    def close(self):
        end_process(self.window_manager)
        end_process(self.server)


class AccessibilityBus:
    """The AT-SPI bus inside the session bus that dbus-run-session gives this process."""

    def __init__(self):
        self.launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        end_process(self.launcher)


# ---------------------------------------------------------------------------------------------------------------
# Input through the X server (XTEST, as a hand would)


class Input:
    def __init__(self):
        self.step_pause = 0.012

    def move(self, x, y):
        run("xdotool", "mousemove", str(int(x)), str(int(y)))

    def click(self, x, y, button=1, count=1):
        self.move(x, y)
        pause(0.05)
        run("xdotool", "click", "--repeat", str(count), "--delay", "80", str(button))

    def right_click(self, x, y):
        self.click(x, y, button=3)

    def double_click(self, x, y):
        self.click(x, y, count=2)

    def key(self, *keys):
        for k in keys:
            run("xdotool", "key", "--clearmodifiers", k)
            pause(0.03)

    def type(self, text):
        run("xdotool", "type", "--delay", "30", text)

    def press(self, x, y):
        self.move(x, y)
        pause(0.05)
        run("xdotool", "mousedown", "1")

    def release(self):
        run("xdotool", "mouseup", "1")

    def glide(self, x0, y0, x1, y1, steps=None):
        """Moves the pointer in small steps from (x0, y0) to (x1, y1), with the button as it is."""
        distance = max(abs(x1 - x0), abs(y1 - y0))
        steps = steps or max(8, int(distance / 14))
        # One xdotool call for the whole path: short sleeps between steps, as a hand moves.
        args = ["xdotool"]
        for i in range(1, steps + 1):
            t = i / steps
            args += ["mousemove", str(int(x0 + (x1 - x0) * t)), str(int(y0 + (y1 - y0) * t)),
                     "sleep", f"{self.step_pause * SLOW:.3f}"]
        run(*args)

    def drag(self, start, end, hold=0.35, before_release=0.3, via=None, rest=None, steps=None):
        """A real drag: press, a little wiggle to start it, small steps to the end (through via), a rest, release.
        rest, when given, is awaited in place of the fixed rest before the release (e.g. the window coming to
        rest, so that the application has caught up with the pointer); steps, when given, is the number of moves
        of each leg (1: one quick move, which no slow application sees lingering on the way)."""
        x0, y0 = start
        self.press(x0, y0)
        pause(0.08)
        self.glide(x0, y0, x0 + 6, y0 + 6, steps=3)
        pause(hold)
        here = (x0 + 6, y0 + 6)
        for point in (via or []) + [end]:
            self.glide(here[0], here[1], point[0], point[1], steps=steps)
            here = point
            pause(0.15)
        if rest:
            rest()
        else:
            pause(before_release)
        self.release()


def menus_shown():
    """The menus the X server shows now, by window id: mapped override-redirect windows other than tooltips (Qt
    marks its menus as normal windows here, its tooltips as tooltips). Qt does not publish popup menus over AT-SPI."""
    shown = set()
    for line in run("xwininfo", "-root", "-children", check_status=False).splitlines():
        window = line.split()[0] if line.strip().startswith("0x") else None
        if not window:
            continue
        info = run("xwininfo", "-id", window, check_status=False)
        if "Map State: IsViewable" not in info or "Override Redirect State: yes" not in info:
            continue
        if "TOOLTIP" not in run("xprop", "-id", window, "_NET_WM_WINDOW_TYPE", check_status=False):
            shown.add(window)
    return shown


# ---------------------------------------------------------------------------------------------------------------
# Grabs of a window (xwd: raw pixels, no fonts or image libraries involved)


class Picture:
    """Pixels as an array of rows x columns x (blue, green, red)."""

    def __init__(self, pixels):
        self.pixels = pixels
        self.height, self.width = pixels.shape[:2]

    def __eq__(self, other):
        return self.pixels.shape == other.pixels.shape and bool((self.pixels == other.pixels).all())

    def diff_box(self, other, tolerance=24):
        """Count of pixels that differ by more than tolerance (summed over the three channels: a gradient's
        dithering differs by a level or two between renders, a stale label by far more) and their bounding box."""
        if self.pixels.shape != other.pixels.shape:
            return self.width * self.height, (0, 0, self.width, self.height)
        import numpy
        delta = numpy.abs(self.pixels.astype(numpy.int16) - other.pixels.astype(numpy.int16)).sum(axis=2)
        ys, xs = numpy.nonzero(delta > tolerance)
        if len(xs) == 0:
            return 0, None
        return int(len(xs)), (int(xs.min()), int(ys.min()), int(xs.max()), int(ys.max()))

    def same_as(self, other):
        return self == other or self.diff_box(other)[0] == 0

    def grey(self, x, y, radius=4):
        """Mean grey (0..1) of a small box around a point."""
        box = self.pixels[max(0, y - radius):y + radius + 1, max(0, x - radius):x + radius + 1]
        return float(box.mean()) / 255 if box.size else 0.0

    def save_png(self, path):
        """Writes the picture as a PNG through ImageMagick."""
        subprocess.run(["convert", "-size", f"{self.width}x{self.height}", "-depth", "8", "bgr:-", path],
                       input=self.pixels.tobytes(), capture_output=True)


def grab_screen():
    """The whole screen as the X server shows it (menus and dialogs over the window included, as a person sees)."""
    import numpy
    data = subprocess.run(["xwd", "-root", "-silent"], capture_output=True).stdout
    if len(data) < 100:
        raise JourneyFailure("could not grab the screen")
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    bits_per_pixel, stride, ncolors = header[11], header[12], header[19]
    check(bits_per_pixel in (24, 32), f"unexpected screen depth {bits_per_pixel}")
    size = bits_per_pixel // 8
    start = header_size + ncolors * 12
    raw = numpy.frombuffer(data, dtype=numpy.uint8, count=stride * height, offset=start)
    rows = raw.reshape(height, stride)[:, :width * size].reshape(height, width, size)[:, :, :3]
    if header[7] == 1:  # most significant byte first: the channels come as (x), red, green, blue
        rows = rows[:, :, ::-1] if size == 3 else raw.reshape(height, stride)[:, :width * 4].reshape(
            height, width, 4)[:, :, 1:][:, :, ::-1]
    return Picture(numpy.ascontiguousarray(rows))


def settle(app, timeout=6):
    """Waits until two grabs of the app's window a moment apart are equal (animations over); returns the last grab."""
    previous = {"picture": app.grab()}

    def probe():
        pause(0.12)
        picture = app.grab()
        same = picture == previous["picture"]
        previous["picture"] = picture
        return picture if same else None
    try:
        return wait_for("the window to be idle", probe, timeout=timeout, interval=0.05)
    except JourneyFailure:
        return previous["picture"]  # a blinking caret never settles: compare against several grabs then


def grab(box):
    """The part of the screen inside box (x, y, width, height)."""
    x, y, w, h = box
    screen = grab_screen()
    x0, y0 = max(0, x), max(0, y)
    return Picture(screen.pixels[y0:y + h, x0:x + w].copy())


# ---------------------------------------------------------------------------------------------------------------
# The assistant socket, from outside (gridloom-mcp over standard input and output)


class Assistant:
    def __init__(self, helper, env):
        self.process = subprocess.Popen([helper], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=env, text=True, bufsize=1)
        self.next_id = 1
        self.call("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                 "clientInfo": {"name": "journeys", "version": "1"}})
        self._send({"jsonrpc": "2.0", "method": "notifications/initialized"})

    def _send(self, message):
        self.process.stdin.write(json.dumps(message) + "\n")
        self.process.stdin.flush()

    def call(self, method, params, timeout=20.0):
        message_id = self.next_id
        self.next_id += 1
        self._send({"jsonrpc": "2.0", "id": message_id, "method": method, "params": params})
        deadline = time.monotonic() + timeout * SLOW
        while True:
            remaining = deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stdout], [], [], max(0, remaining))
            if not ready:
                raise JourneyFailure(f"gridloom-mcp did not answer {method} within {timeout * SLOW:.0f} s")
            line = self.process.stdout.readline()
            if not line:
                raise JourneyFailure("gridloom-mcp ended")
            reply = json.loads(line)
            if reply.get("id") == message_id:
                return reply

    def tool(self, name, arguments=None):
        """The tool's JSON answer, or None when the app reported an error (e.g. not answering yet)."""
        reply = self.call("tools/call", {"name": name, "arguments": arguments or {}})
        result = reply.get("result")
        if not result or result.get("isError"):
            return None
        return json.loads(result["content"][0]["text"])

    def status(self):
        return self.tool("get_status")

    def layout(self):
        return self.tool("get_layout")

    def close(self):
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            self.process.wait(3)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


# ---------------------------------------------------------------------------------------------------------------
# Layout reading (the get_layout payload)


class Layout:
    def __init__(self, payload):
        self.payload = payload
        self.dock = [item["id"] for item in payload["dock"]]
        self.pages = [[item["id"] for item in page] for page in payload["pages"]]
        self.bank = [item["id"] for item in payload.get("bank", [])]
        self.items = {}
        for item in payload["dock"] + [i for page in payload["pages"] for i in page] + payload.get("bank", []):
            self.items[item["id"]] = item

    def where(self, item_id):
        """('dock', index), ('page', page, index), ('folder', folder id, page, index), ('bank', index) or None."""
        if item_id in self.dock:
            return ("dock", self.dock.index(item_id))
        for p, page in enumerate(self.pages):
            if item_id in page:
                return ("page", p, page.index(item_id))
        if item_id in self.bank:
            return ("bank", self.bank.index(item_id))
        for item in self.items.values():
            for fp, page in enumerate(item.get("pages") or []):
                ids = [inner["id"] for inner in page]
                if item_id in ids:
                    return ("folder", item["id"], fp, ids.index(item_id))
        return None

    def by_name(self, name):
        for item in self.all_items():
            if item.get("name") == name:
                return item
        return None

    def all_items(self):
        out = []
        for item in self.items.values():
            out.append(item)
            for page in item.get("pages") or []:
                out.extend(page)
        return out

    def folders(self):
        return [i for i in self.items.values() if i.get("kind") == "folder"]

    def shape(self):
        return json.dumps({"dock": self.dock, "pages": self.pages, "bank": self.bank,
                           "folders": {f["id"]: [[i["id"] for i in p] for p in f.get("pages", [])]
                                       for f in self.folders()}}, sort_keys=True)

    def __eq__(self, other):
        return self.shape() == other.shape()


# ---------------------------------------------------------------------------------------------------------------
# The application


class App:
    """Gridloom started from a fresh settings and data folder, with assistants on and accessibility published."""

    def __init__(self, build, workdir, args=("--sample",), settings=None, phone_socket=None, name="app",
                 environment=None):
        self.build = build
        self.folder = tempfile.mkdtemp(prefix=name[:3], dir=workdir)
        config = os.path.join(self.folder, "config")
        os.makedirs(os.path.join(config, "com.vantiro"))
        os.makedirs(os.path.join(self.folder, "data"))
        runtime = os.path.join(self.folder, "run")
        os.makedirs(runtime, mode=0o700)
        values = {"aiAssistantsEnabled": "true"}
        values.update(settings or {})
        with open(os.path.join(config, "com.vantiro", "gridloom.conf"), "w") as f:
            f.write("[General]\n" + "".join(f"{k}={v}\n" for k, v in values.items()))
        self.env = dict(os.environ)
        self.env.update(XDG_CONFIG_HOME=config, XDG_DATA_HOME=os.path.join(self.folder, "data"),
                        XDG_RUNTIME_DIR=runtime, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        QT_ACCESSIBILITY="1", HOME=self.folder)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.update(environment or {})
        # No phone unless one is given: a missing socket means "nothing attached".
        self.env["USBMUXD_SOCKET_ADDRESS"] = "UNIX:" + (phone_socket or os.path.join(self.folder, "no-usbmuxd"))
        self.log = open(os.path.join(self.folder, "app.log"), "w")
        self.process = subprocess.Popen([os.path.join(build, "Gridloom", "Gridloom"), *args],
                                        stdout=self.log, stderr=subprocess.STDOUT, env=self.env)
        self.window = wait_for("the Gridloom window", self._find_window, timeout=30)
        self.assistant = None
        self.accessible = None

    def _find_window(self):
        check(self.process.poll() is None, f"the application ended with status {self.process.returncode}")
        # --all: the window must match both the process and the name (xdotool matches any one by default).
        out = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid), "--name", "^Gridloom$",
                  check_status=False).split()
        return int(out[0]) if out else None

    def alive(self):
        return self.process.poll() is None

    def connect_assistant(self):
        helper = os.path.join(self.build, "Gridloom", "gridloom-mcp")  # built beside the application
        self.assistant = Assistant(helper, self.env)
        last = {}

        def answered():
            reply = self.assistant.call("tools/call", {"name": "get_status", "arguments": {}})
            last["reply"] = reply
            result = reply.get("result") or {}
            return result and not result.get("isError")
        try:
            wait_for("the assistant bridge to answer get_status", answered, timeout=20, interval=0.2)
        except JourneyFailure as failure:
            raise JourneyFailure(f"{failure}; last answer: {json.dumps(last.get('reply'))[:300]}")
        return self.assistant

    def layout(self):
        payload = self.assistant.layout()
        check(payload is not None, "get_layout gave an error")
        return Layout(payload)

    def status(self):
        status = self.assistant.status()
        check(status is not None, "get_status gave an error")
        return status

    def geometry(self):
        """The window's content rectangle on the screen: x, y, width, height."""
        out = run("xdotool", "getwindowgeometry", "--shell", str(self.window))
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def grab(self):
        return grab(self.geometry())

    def stop(self, timeout=15):
        """SIGTERM; returns the exit status (None if it had to be killed)."""
        if self.assistant:
            self.assistant.close()
        status = end_process(self.process, timeout * SLOW)
        self.log.close()
        return status

    def log_text(self):
        try:
            with open(os.path.join(self.folder, "app.log")) as f:
                return f.read()
        except OSError:
            return ""


class Portal:
    """The stand-in for the desktop's settings portal (portal.py) on this session bus, driven line by line."""

    def __init__(self, source_dir):
        self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(source_dir, "tests", "journeys", "portal.py")],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True, bufsize=1)
        self._expect("ready")

    def _expect(self, word, timeout=10.0):
        ready, _, _ = select.select([self.process.stdout], [], [], timeout * SLOW)
        line = self.process.stdout.readline().strip() if ready else ""
        check(line == word, f"the stand-in portal said {line!r}, not {word!r}")

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        self._expect("ok")

    def color_scheme(self, scheme, signal=True):
        """The desktop's light or dark: "dark" or "light"; without signal the value waits for a held answer."""
        value = {"dark": 1, "light": 2}[scheme]
        self.command(f"{'set' if signal else 'put'} org.freedesktop.appearance color-scheme u {value}")

    def stop(self):
        if self.process.stdin:
            self.process.stdin.close()
        end_process(self.process)


class Phone:
    """The simulated phone (gridloom-phone-sim) on a socket in its own folder."""

    def __init__(self, build, source_dir, workdir, scenario="default.json"):
        self.folder = tempfile.mkdtemp(prefix="phone-", dir=workdir)
        self.socket = os.path.join(self.folder, "usbmuxd.sock")
        path = scenario if os.path.isabs(scenario) else os.path.join(source_dir, "tools", "phone-sim", "scenarios",
                                                                    scenario)
        self.log = open(os.path.join(self.folder, "phone.log"), "w")
        self.process = subprocess.Popen(
            [os.path.join(build, "tools", "phone-sim", "gridloom-phone-sim"), "--scenario", path, "--socket",
             self.socket, "--verbose"], stdout=self.log, stderr=subprocess.STDOUT)
        wait_for("the simulated phone's socket", lambda: os.path.exists(self.socket), timeout=15)

    def log_text(self):
        self.log.flush()
        with open(os.path.join(self.folder, "phone.log")) as f:
            return f.read()

    def stop(self):
        end_process(self.process)
        self.log.close()


def remove_tree(path):
    shutil.rmtree(path, ignore_errors=True)


# ---------------------------------------------------------------------------------------------------------------
# The accessibility tree (AT-SPI), to find things by their names


class Accessible:
    """The application's node in the AT-SPI desktop, and searches below it by role and name."""

    def __init__(self, app):
        import pyatspi  # Debian's python3-pyatspi: the system interpreter has it
        self.pyatspi = pyatspi
        self.app = app
        self.root = wait_for("the application in the accessibility tree", self._find_root, timeout=30, interval=0.3)

    def _find_root(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            node = desktop.getChildAtIndex(i)
            try:
                if node is not None and node.get_process_id() == self.app.process.pid:
                    return node
            except Exception:
                continue
        return None

    def showing(self, node):
        try:
            return node.getState().contains(self.pyatspi.STATE_SHOWING)
        except Exception:
            return False

    def walk(self, node=None, depth=0, showing_only=True, max_depth=40):
        node = node or self.root
        try:
            count = node.childCount
        except Exception:
            return
        for i in range(count):
            try:
                child = node.getChildAtIndex(i)
            except Exception:
                continue
            if child is None:
                continue
            if showing_only and not self.showing(child):
                continue
            yield child
            if depth < max_depth:
                yield from self.walk(child, depth + 1, showing_only, max_depth)

    def find_all(self, name=None, role=None, contains=None, within=None):
        out = []
        for node in self.walk(within):
            try:
                node_name, node_role = node.name or "", node.getRoleName()
            except Exception:
                continue
            if role and node_role != role:
                continue
            if name is not None and node_name != name:
                continue
            if contains is not None and contains not in node_name:
                continue
            out.append(node)
        return out

    def find(self, name=None, role=None, contains=None, within=None, timeout=10.0):
        what = f"{role or 'node'} named {name!r}" if name is not None else f"{role or 'node'} containing {contains!r}"
        return wait_for(f"{what} in the accessibility tree",
                        lambda: next(iter(self.find_all(name, role, contains, within)), None), timeout=timeout,
                        interval=0.2)

    def gone(self, name=None, role=None, contains=None, timeout=10.0):
        wait_for(f"{role or 'node'} {name or contains!r} to disappear",
                 lambda: not self.find_all(name, role, contains), timeout=timeout, interval=0.2)

    def extents(self, node):
        box = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def center(self, node, timeout=5.0):
        """The middle of a node, once it stands on the screen: a window just mapped (under a window manager
        especially) can report a place off the screen for a moment."""
        deadline = time.monotonic() + timeout * SLOW
        while True:
            x, y, w, h = self.extents(node)
            if w > 0 and h > 0 and x + w // 2 >= 0 and y + h // 2 >= 0:
                return x + w // 2, y + h // 2
            check(time.monotonic() < deadline, f"{node.name!r} is not on the screen: {x},{y} {w}x{h}")
            time.sleep(0.1)

    def dump(self, node=None, depth=0, out=None):
        out = [] if out is None else out
        node = node or self.root
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            try:
                x, y, w, h = self.extents(child)
            except Exception:
                x = y = w = h = -1
            out.append("  " * depth + f"[{child.getRoleName()}] {child.name!r} {x},{y} {w}x{h}"
                       + ("" if self.showing(child) else " (hidden)"))
            if depth < 30:
                self.dump(child, depth + 1, out)
        return out
