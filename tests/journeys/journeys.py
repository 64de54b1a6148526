"""The journeys: each starts the built application from a fresh settings and data folder and uses it as a person
does, through the X server only, checking after every step where the draft stands (read through the assistant
socket) and, at the end of each, that the window shows no stale pixels."""

import os
import time

import harness
from harness import JourneyFailure, check, pause, wait_for

SAMPLE_TOUR_SEEN = {"coachMarksSeen": "true"}


class Context:
    """What one journey uses: the app (started by the journey), its accessibility tree, input and checks."""

    def __init__(self, build, source, workdir, wm):
        self.build, self.source, self.workdir, self.wm = build, source, workdir, wm
        self.app = None
        self.access = None
        self.phone = None
        self.portal = None
        self.input = harness.Input()
        self.steps = []
        self.problems = []  # what the screen showed wrong; the journey goes on and fails at its end
        self.evidence = []

    # -- starting and ending -------------------------------------------------------------------------------------

    def start(self, args=("--sample",), settings=None, phone=None, environment=None):
        self.app = harness.App(self.build, self.workdir, args=args, settings=settings,
                               phone_socket=phone.socket if phone else None, environment=environment)
        self.app.connect_assistant()
        self.access = harness.Accessible(self.app)
        if self.wm == "openbox":
            wait_for("openbox to give the window its frame", lambda: self.app.geometry()[1] > 0, timeout=10)
        return self.app

    def start_portal(self):
        """The stand-in for the desktop's settings portal, on this worker's session bus until the journey ends."""
        self.portal = harness.Portal(self.source)
        return self.portal

    def start_phone(self, scenario="default.json"):
        self.phone = harness.Phone(self.build, self.source, self.workdir, scenario)
        return self.phone

    def start_sample(self):
        """The sample phone with the tour already seen, the editor showing and the draft read."""
        self.start(settings=SAMPLE_TOUR_SEEN)
        self.wait_loaded()
        self.access.find(role="push button", contains="Review", timeout=20)
        self.settle()
        return self.layout()

    def finish(self):
        """The person quits: SIGTERM ends the app with status 0."""
        if self.problems:
            self.last_screen = harness.grab_screen()
        app, self.app = self.app, None
        status = app.stop()
        self.app_log = app.log_text()
        check(status == 0, f"the application ended with status {status} on SIGTERM")
        check(not self.problems, "; ".join(self.problems))

    def close(self):
        if self.app:
            self.app_log = self.app.log_text()
            self.app.stop(timeout=5)
            self.app = None
        if self.phone:
            self.phone.stop()
            self.phone = None
        if self.portal:
            self.portal.stop()
            self.portal = None

    def keep_evidence(self, prefix):
        """On failure: a grab of the whole screen and the app's log."""
        try:
            (getattr(self, "last_screen", None) or harness.grab_screen()).save_png(prefix + ".png")
            for picture, name in self.evidence:
                picture.save_png(prefix + "-" + name)
        except Exception:
            pass
        log = self.app.log_text() if self.app else getattr(self, "app_log", "")
        tree = []
        try:
            if self.access and self.app:
                tree = [line for line in self.access.dump() if "(hidden)" not in line]
        except Exception as error:
            tree = [f"(the accessibility tree could not be read: {error})"]
        with open(prefix + ".log", "w") as f:
            f.write("steps:\n" + "\n".join(self.steps) + "\n\napp log:\n" + log)
            f.write("\naccessibility tree (showing):\n" + "\n".join(tree) + "\n")
            if self.phone:
                f.write("\nphone log:\n" + self.phone.log_text()[-20000:])

    # -- reading the draft -----------------------------------------------------------------------------------------

    def step(self, text):
        self.steps.append(f"{time.strftime('%T')} {text}")

    def layout(self):
        return self.app.layout()

    def wait_loaded(self, timeout=30):
        return wait_for("the draft to be loaded (get_status)", lambda: self.app.status().get("layoutLoaded"),
                        timeout=timeout, interval=0.2)

    def wait_layout(self, what, predicate, timeout=10):
        """Waits until the draft read through the socket satisfies predicate; returns that draft."""
        last = {}

        def probe():
            layout = self.layout()
            last["layout"] = layout
            return layout if predicate(layout) else None
        try:
            layout = wait_for(what, probe, timeout=timeout, interval=0.15)
            self.settle()  # what a person sees next is where things came to rest
            return layout
        except JourneyFailure as failure:
            seen = last.get("layout")
            raise JourneyFailure(f"{failure}; draft: {describe(seen) if seen else 'unread'}")

    def wait_same(self, expected, what, timeout=10):
        return self.wait_layout(what, lambda layout: layout == expected, timeout)

    # -- finding and pointing ----------------------------------------------------------------------------------------

    def find(self, name=None, role=None, contains=None, timeout=10):
        return self.access.find(name=name, role=role, contains=contains, timeout=timeout)

    def click_node(self, node):
        x, y = self.access.center(node)
        self.input.click(x, y)

    def click(self, name=None, role="push button", contains=None, timeout=10):
        node = self.find(name, role, contains, timeout)
        self.step(f"click {role} {name or contains!r}")
        self.click_node(node)
        return node

    def tile(self, name, timeout=10):
        """A tile on the canvas by the app's name (its accessible name starts with the name and a comma)."""
        return wait_for(f"a tile for {name!r}", lambda: next(
            (n for n in self.access.find_all() if n.name == name or (n.name or "").startswith(name + ",")), None),
            timeout=timeout, interval=0.2)

    def tile_center(self, name):
        return self.access.center(self.tile(name))

    def click_node_visible(self, node):
        """Clicks the middle of the part of a node that shows inside the window's stage."""
        x, y, w, h = self.access.extents(node)
        sx, sy, sw, sh = self.stage_box()
        left, right = max(x, sx), min(x + w, sx + sw)
        top, bottom = max(y, sy), min(y + h, sy + sh)
        check(right > left and bottom > top, f"{node.name!r} is not in view")
        self.input.click((left + right) // 2, (top + bottom) // 2)

    def expect_named(self, text, timeout=3):
        """A text the screen shows should be readable through the accessibility tree too; the journey goes on."""
        try:
            self.find(name=text, role=None, timeout=timeout)
        except JourneyFailure:
            self.problems.append(f"{text!r} is shown but not in the accessibility tree")

    def selected(self, name):
        node = self.tile(name)
        return node.getState().contains(self.access.pyatspi.STATE_SELECTED)

    def open_menu(self, node, button=1):
        """Clicks a node (button 3: its context menu) and waits until the menu it opens is shown, so that the keys
        that follow reach the menu."""
        shown = harness.menus_shown()
        self.step(f"open the menu of {node.name!r}")
        x, y = self.access.center(node)
        self.input.click(x, y, button=button)
        wait_for(f"the menu of {node.name!r} to open", lambda: harness.menus_shown() - shown, timeout=10,
                 interval=0.1)

    def key(self, *keys):
        self.step("key " + " ".join(keys))
        self.input.key(*keys)

    def drag(self, start, end, **kwargs):
        self.step(f"drag {start} -> {end}")
        self.input.drag(start, end, **kwargs)

    def focus_canvas(self):
        """A click on an empty corner of the stage, as a person does before typing shortcuts."""
        x, y, w, h = self.stage_box()
        self.input.click(x + w - 12, y + 12)

    def stage_box(self):
        """The canvas: the largest unnamed panel showing."""
        best, area = None, 0
        for node in self.access.find_all(name="", role="panel"):
            try:
                x, y, w, h = self.access.extents(node)
            except Exception:
                continue
            if w * h > area:
                best, area = (x, y, w, h), w * h
        check(best is not None, "no stage found in the accessibility tree")
        return best

    # -- the screen --------------------------------------------------------------------------------------------------

    def settle(self, timeout=6):
        """Waits until two grabs a moment apart are equal (animations over); returns the last grab."""
        return harness.settle(self.app, timeout)

    def check_no_stale_pixels(self, where):
        """The window as shown equals the same window after a forced full repaint (resized by one pixel and back)."""
        self.step(f"stale-pixel check: {where}")
        before = self.settle()
        x, y, w, h = self.app.geometry()
        harness.run("xdotool", "windowsize", str(self.app.window), str(w + 1), str(h))
        wait_for("the window to grow by a pixel", lambda: self.app.geometry()[2] == w + 1, timeout=5)
        self.settle(timeout=1)
        harness.run("xdotool", "windowsize", str(self.app.window), str(w), str(h))
        wait_for("the window to return to its size", lambda: self.app.geometry()[2] == w, timeout=5)
        after = {}

        def repainted_equal():
            pause(0.15)
            picture = self.app.grab()
            after["picture"] = picture
            return picture.same_as(before)
        try:
            wait_for("the repainted window to equal the window as it was", repainted_equal, timeout=1.5)
        except JourneyFailure:
            count, box = before.diff_box(after["picture"])
            if not self.evidence:
                self.evidence = [(before, "stale-before.png"), (after["picture"], "stale-after-repaint.png")]
            # The journey goes on, so one stale repaint does not hide what the later steps would find.
            self.problems.append(f"stale pixels {where}: {count} pixels differ from a full repaint, in box {box}")

    def check_tab_changes_picture(self, presses=1):
        """Each Tab press moves a visible focus: the picture changes."""
        failures = []
        before = self.settle()
        for i in range(presses):
            self.input.key("Tab")
            try:
                wait_for("the picture to change", lambda: not self.app.grab().same_as(before), timeout=1.2,
                         interval=0.1)
                before = self.settle()
            except JourneyFailure:
                failures.append(i + 1)
        if failures:
            self.problems.append(f"Tab press {failures} of {presses} changed nothing on screen (focus not shown)")


def actions(node):
    try:
        action = node.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except Exception:
        return []


def describe(layout):
    def name(i):
        item = layout.items.get(i) or {}
        return item.get("name", i)
    return ("dock " + ", ".join(name(i) for i in layout.dock) + " | "
            + " | ".join(f"p{n + 1} " + ", ".join(name(i) for i in page) for n, page in enumerate(layout.pages))
            + (" | bank " + ", ".join(name(i) for i in layout.bank) if layout.bank else ""))


# -------------------------------------------------------------------------------------------------------------------
# Shared steps

CALENDAR, PHOTOS, CAMERA, MAPS, NOTES = ("com.apple.mobilecal", "com.apple.mobileslideshow", "com.apple.camera",
                                         "com.apple.Maps", "com.apple.mobilenotes")
MAIL, UTILITIES = "com.apple.mobilemail", "folder:2"


class Cells:
    """A page's app cells as drawn now, read from where its app tiles stand: the centres of its columns and of the
    rows that hold apps, and the pitch between them. Read from the whole page, not from chosen neighbours, so it
    holds whichever app has left the page."""

    def __init__(self, c, page):
        boxes = [c.access.extents(n) for n in c.access.find_all(contains=f", page {page}, position ")]
        check(boxes, f"no tiles of page {page} in the accessibility tree")
        side = min(min(w, h) for _, _, w, h in boxes)
        apps = [(x + w // 2, y + h // 2) for x, y, w, h in boxes if max(w, h) <= side * 1.3]  # widgets left out
        self.columns, self.rows = distinct(x for x, _ in apps), distinct(y for _, y in apps)
        check(len(self.columns) > 1 and len(self.rows) > 1, f"page {page} shows too few apps to measure its cells")
        self.dx = min(b - a for a, b in zip(self.columns, self.columns[1:]))
        self.dy = min(b - a for a, b in zip(self.rows, self.rows[1:]))

    def below_last_row(self, column=-1):
        """An empty cell: the row under the page's last row of apps, in the given column."""
        return self.columns[column], self.rows[-1] + self.dy


def distinct(values, within=4):
    """Sorted values, those within a few pixels of the one before taken as the same."""
    out = []
    for v in sorted(values):
        if not out or v - out[-1] > within:
            out.append(v)
    return out


def page1_empty_cell(c):
    return Cells(c, 1).below_last_row()  # the row under the last row of apps, last column


def undo_redo(c, before, after, what):
    """Ctrl+Z puts the draft back as it was, Ctrl+Shift+Z brings the change again."""
    c.key("ctrl+z")
    c.wait_same(before, f"Ctrl+Z to undo {what}")
    c.check_no_stale_pixels(f"after undoing {what}")
    c.key("ctrl+shift+z")
    c.wait_same(after, f"Ctrl+Shift+Z to redo {what}")


def bank_point(c):
    """The App Bank's part of the shelf under the stage (the shelf draws it; the toggle of the drawer is a button on
    the same shelf)."""
    toggle = c.find(contains="App Library", role="push button")
    shelf = toggle.parent
    x, y, w, h = c.access.extents(shelf)
    return x + w // 5, y + min(h, 62) // 2


def keyboard_window(c):
    """The X window that has the keyboard (None: the root window or none)."""
    out = harness.run("xdotool", "getwindowfocus", check_status=False).strip()
    root = harness.run("xwininfo", "-root", check_status=False).split("Window id:")[-1].split()[0]
    return int(out) if out.isdigit() and int(out) > 1 and int(out) != int(root, 16) else None


def moved(item_id, where_predicate):
    return lambda layout: (lambda w: w is not None and where_predicate(w))(layout.where(item_id))


# -------------------------------------------------------------------------------------------------------------------
# Journeys


def welcome_sample_tour(c):
    c.start(args=())
    c.step("welcome shows")
    c.click(name="Try with sample apps")
    c.wait_loaded()
    # The tour: three marks, Next, Next, Got It; each one's progress shows as its main button changes.
    c.click(name="Next", timeout=15)
    pause(0.4)
    c.click(name="Next")
    c.click(name="Got It")
    c.access.gone(name="Got It")
    c.access.gone(name="Skip")
    layout = c.layout()
    check(layout.pages and len(layout.dock) == 4, f"the sample draft: {describe(layout)}")
    c.check_no_stale_pixels("after the tour")
    # The tour stays ended: a new start shows the editor straight away.
    c.finish()


def drag_on_page(c):
    before = c.start_sample()
    target = page1_empty_cell(c)
    c.drag(c.tile_center("Calendar, page 1"), target)
    after = c.wait_layout("Calendar to move to the end of page 1",
                          lambda l: l.pages[0][-1] == CALENDAR and l.dock == before.dock)
    c.check_no_stale_pixels("after a drop on the page")
    undo_redo(c, before, after, "the move on page 1")
    c.finish()


def drag_across_pages(c):
    before = c.start_sample()
    chat = c.tile_center("Circle Chat")
    one, two = Cells(c, 1), Cells(c, 2)
    target = (chat[0] + two.dx, chat[1])  # the empty cell right of Circle Chat
    photos = c.tile_center("Photos")
    # Along empty cells: down to page 1's empty row, across to page 2 under the target, then up to it. A path over
    # page 2's apps would show them making room (at a slow application's pace one moves into the target cell and
    # the rest there makes a folder). The release waits until the window is at rest: the application has caught up.
    low = one.rows[-1] + one.dy
    c.drag(photos, target, via=[(photos[0], low), (target[0], low)], rest=c.settle)
    after = c.wait_layout("Photos to move to page 2", moved(PHOTOS, lambda w: w[:2] == ("page", 1)))
    c.check_no_stale_pixels("after a drop on another page")
    undo_redo(c, before, after, "the move to page 2")
    c.finish()


def drag_to_dock(c):
    c.start_sample()
    c.drag(c.tile_center("Mail, Dock"), page1_empty_cell(c))
    out = c.wait_layout("Mail to leave the Dock for page 1", moved(MAIL, lambda w: w[:2] == ("page", 0)))
    check(len(out.dock) == 3, f"the Dock after Mail left: {describe(out)}")
    messages = c.tile_center("Messages, Dock")
    safari = c.tile_center("Safari, Dock")
    c.drag(c.tile_center("Camera"), (messages[0] + (messages[0] - safari[0]) // 2, messages[1]))
    after = c.wait_layout("Camera to go into the Dock", moved(CAMERA, lambda w: w[0] == "dock"))
    check(len(after.dock) == 4 and after.dock[-1] == CAMERA, f"the Dock: {describe(after)}")
    c.check_no_stale_pixels("after a drop in the Dock")
    undo_redo(c, out, after, "the move into the Dock")
    c.finish()


def drag_onto_app_makes_folder(c):
    before = c.start_sample()
    notes = c.tile_center("Notes")
    c.step("drag Maps onto Notes and rest there")
    # One quick move from Maps's own cell to the middle of Notes: a slow application that saw the pointer pass the
    # apps on the way, or Notes's edge, would first show them making room, and Notes would move from under it.
    c.drag(c.tile_center("Maps"), notes, before_release=1.4, steps=1)
    c.find(name="Create Folder", timeout=10)
    # The sheet a drop opened has the keyboard: the name is typed and Return pressed without a click on it first.
    wait_for("the new-folder sheet to take the keyboard", lambda: keyboard_window(c) not in (None, c.app.window))
    c.key("ctrl+a")
    c.input.type("Trips")
    c.key("Return")
    after = c.wait_layout("a folder named Trips with Notes and Maps", lambda l: any(
        f.get("name") == "Trips" and {i["id"] for p in f["pages"] for i in p} == {NOTES, MAPS}
        for f in l.folders()))
    c.access.gone(name="Create Folder")
    c.check_no_stale_pixels("after the folder was made")
    undo_redo(c, before, after, "the new folder")
    c.finish()


def bank_and_back(c):
    before = c.start_sample()
    c.drag(c.tile_center("Camera"), bank_point(c))
    parked = c.wait_layout("Camera to be parked in the App Bank", lambda l: l.bank == [CAMERA])
    c.check_no_stale_pixels("after parking in the App Bank")
    undo_redo(c, before, parked, "parking in the App Bank")
    # And back from the tray onto an empty cell of page 1 (the open drawer shows the tray's tiles).
    c.click(name="Show App Library")
    c.settle()
    target = page1_empty_cell(c)  # measured with Camera off the page and the drawer open
    c.drag(c.tile_center("Camera, in the App Bank"), target, rest=c.settle)
    back = c.wait_layout("Camera to come back from the App Bank onto page 1 where it was dropped",
                         lambda l: not l.bank and l.where(CAMERA)[:2] == ("page", 0) and len(l.dock) == 4)
    check(back.pages[0][-1] == CAMERA, f"Camera landed elsewhere than the cell it was dropped on: {describe(back)}")
    c.check_no_stale_pixels("after the drop from the App Bank")
    undo_redo(c, parked, back, "the move out of the App Bank")
    c.finish()


def library_to_page(c):
    before = c.start_sample()
    c.click(name="Show App Library")
    c.settle()
    tile = c.find(contains=", App Library only", role=None, timeout=10)
    name = tile.name.split(",")[0]
    def chips():  # the chips' titles, without the counts that a drop changes
        return sorted(n.name.split(" · ")[0] for n in c.access.find_all(role="push button") if n.name.startswith(
            ("All Apps", "Not on Home Screen")))
    chips_before = chips()
    all_apps = c.access.extents(c.find(name="All Apps", role="push button"))
    all_apps_drawn = harness.grab(all_apps)
    chat = c.tile_center("Circle Chat")
    target = (chat[0] + Cells(c, 2).dx, chat[1])
    c.drag(c.access.center(tile), target)
    after = c.wait_layout(f"{name} to come onto page 2 where it was dropped",
                          lambda l: l.by_name(name) is not None)
    where = after.where(after.by_name(name)["id"])
    check(where[:2] == ("page", 1) and len(after.dock) == 4,
          f"{name} landed at {where}, not on page 2 where it was dropped: {describe(after)}")
    chips_after = chips()
    check(chips_after == chips_before, f"the App Library's filter chips changed: {chips_before} -> {chips_after}")
    # The chip row stays drawn: the "All Apps" chip looks as it did before the drag.
    if not harness.grab(all_apps).same_as(all_apps_drawn):
        c.problems.append("the App Library's filter chips are no longer drawn after the drop")
    c.check_no_stale_pixels("after the drop from the App Library")
    undo_redo(c, before, after, "the move from the App Library")
    c.finish()


def folder_open_rename_drag_out(c):
    before = c.start_sample()
    folder = c.tile_center("Utilities, page 1")
    c.step("double-click the Utilities folder")
    c.input.double_click(*folder)
    title = c.find(name="Utilities", role="push button")
    c.find(contains="in folder Utilities", role="push button")
    c.check_no_stale_pixels("with the folder open")
    c.click_node(title)
    field = c.find(role="text")
    c.click_node(field)
    c.key("ctrl+a")
    c.input.type("Tools")
    c.key("Return")
    renamed = c.wait_layout("the folder to be named Tools", lambda l: l.items[UTILITIES].get("name") == "Tools")
    c.find(contains="in folder Tools", role="push button")
    # Tips out of the folder onto an empty cell of page 2.
    chat = c.tile_center("Circle Chat")
    fitness = c.tile_center("Fitness")
    sleep = c.tile_center("Sleepwell")
    target = (sleep[0], chat[1] + (chat[1] - fitness[1]))
    c.drag(c.tile_center("Tips, in folder Tools"), target, via=[(chat[0], chat[1] + 80)])
    out = c.wait_layout("Tips to leave the folder for page 2", moved("com.apple.tips", lambda w: w[:2] == ("page", 1)))
    c.key("Escape")
    c.access.gone(contains="in folder Tools")
    c.check_no_stale_pixels("after the drag out of the folder")
    undo_redo(c, renamed, out, "the drag out of the folder")
    c.key("ctrl+z", "ctrl+z")
    c.wait_same(before, "two undos to take back the rename as well")
    c.finish()


def page_menu_and_add_page_card(c):
    before = c.start_sample()
    pages = len(before.pages)
    # The caption's menu button under page 1 (the sidebar's thumbnail is a button named "Page 1" too).
    c.open_menu(wait_for("the menu button of page 1's caption", lambda: next(
        (n for n in c.access.find_all(name="Page 1", role="push button") if "ShowMenu" in actions(n)), None)))
    c.step("choose Add Page After from the page menu with the keyboard")
    c.key("Down", "Return")
    added = c.wait_layout("an empty page after page 1", lambda l: len(l.pages) == pages + 1 and l.pages[1] == [])
    c.check_no_stale_pixels("after adding a page from the page menu")
    undo_redo(c, before, added, "the page added from the page menu")
    # The add-page card after the last page: bring the last page into view first (its sidebar thumbnail).
    last = f"Page {pages + 1}"
    c.step(f"click the sidebar's thumbnail {last!r}")
    c.click_node(wait_for(f"the sidebar's thumbnail {last!r}", lambda: next(
        (n for n in c.access.find_all(name=last, role="push button") if "Press" in actions(n)), None)))
    card = c.find(name="Add Page", role="push button")
    c.settle()
    c.click_node_visible(card)
    more = c.wait_layout("an empty page at the end", lambda l: len(l.pages) == pages + 2 and l.pages[-1] == [])
    c.check_no_stale_pixels("after the add-page card")
    undo_redo(c, added, more, "the page added by the card")
    c.finish()


def marquee_and_tile_menu(c):
    before = c.start_sample()
    chat = c.tile_center("Circle Chat")
    fitness = c.tile_center("Fitness")
    sleep = c.tile_center("Sleepwell")
    start = (sleep[0] + 12, chat[1] + 14)  # the empty cell right of Circle Chat
    c.step("marquee from the empty cell over Fitness, Sleepwell and Circle Chat")
    c.input.drag(start, (fitness[0] - 14, fitness[1] - 14), hold=0.1)
    chosen = ("Fitness", "Sleepwell", "Circle Chat")
    wait_for("the marquee to select three tiles", lambda: all(c.selected(name) for name in chosen), timeout=5)
    check(not c.selected("Stride") and not c.selected("Chirp"), "the marquee selected more than it covered")
    c.check_no_stale_pixels("with a marquee selection")
    c.step("right-click Sleepwell: New Folder with Selection")
    c.open_menu(c.tile("Sleepwell"), button=3)
    c.key("Down", "Return")
    c.find(name="Create Folder")
    c.key("Return")
    after = c.wait_layout("a folder with the three selected apps", lambda l: any(
        len({i["name"] for p in f["pages"] for i in p} & set(chosen)) == 3 for f in l.folders()))
    c.access.gone(name="Create Folder")
    c.check_no_stale_pixels("after the folder from the selection")
    undo_redo(c, before, after, "the folder from the selection")
    c.finish()


def candidate_of(layout, dock):
    """A propose_layout candidate: the draft's pages as they are, with the given Dock."""
    def entry(item):
        if item.get("kind") == "folder":
            return {"folder": item["name"], "id": item["id"], "pages": [[i["id"] for i in p] for p in item["pages"]]}
        return item["id"]
    return {"dock": dock, "pages": [[entry(i) for i in page] for page in layout.payload["pages"]]}


def page_names(layout, index):
    return [layout.items[i]["name"] for i in layout.pages[index] if layout.items[i].get("kind") != "widget"]


def palette_gallery_tray(c):
    before = c.start_sample()
    c.focus_canvas()
    c.key("ctrl+k")
    c.find(role="text")
    c.input.type("Sort page 1")
    pause(0.3)
    c.key("Return")
    sorted_page = c.wait_layout("page 1 sorted A to Z from the command palette", lambda l: page_names(l, 0) == sorted(
        page_names(l, 0), key=str.casefold) and page_names(l, 0) != page_names(before, 0))
    c.check_no_stale_pixels("after a command from the palette")
    undo_redo(c, before, sorted_page, "the palette's sort")
    # The Organise gallery: a card is a whole arrangement, used with one click.
    c.click(name="Organise")
    card = c.find(name="Fewest Swipes", role=None)
    c.settle()
    c.click_node(card)
    organised = c.wait_layout("the draft to become the Fewest Swipes arrangement", lambda l: l != sorted_page)
    c.access.gone(name="Fewest Swipes")
    c.check_no_stale_pixels("after using an Organise card")
    undo_redo(c, sorted_page, organised, "the Organise card")
    # An assistant's proposal shows in the tray; Use This makes it the draft.
    dock = list(reversed(organised.dock))
    ack = c.app.assistant.tool("propose_layout", {"candidate": candidate_of(organised, dock),
                                                  "rationale": ["Dock reversed by a journey"]})
    check(ack and ack.get("status") == "pendingReview", f"propose_layout answered {ack}")
    use = c.find(name="Use This", role="push button", timeout=10)
    c.settle()
    c.click_node(use)
    used = c.wait_layout("the assistant's proposal to become the draft", lambda l: l.dock == dock)
    c.check_no_stale_pixels("after Use This")
    undo_redo(c, organised, used, "the assistant's proposal")
    c.finish()


def inspector_tab(c, title):
    """Shows an inspector tab. The tab strip publishes no tab nodes, so the strip's extents are split evenly among
    its four titles (the names journey reports the missing tabs)."""
    tabs = ["Overview", "Changes", "History", "Usage"]
    node = next(iter(c.access.find_all(name=title, role="page tab")), None)
    if node is None:
        strip = c.find(name="Inspector", role=None)
        x, y, w, h = c.access.extents(strip)
        i = tabs.index(title)
        c.step(f"click the inspector's {title} tab (by the strip's extents)")
        c.input.click(x + w * (2 * i + 1) // 8, y + h // 2)
    else:
        c.click_node(node)


def review_and_apply(c):
    """Review, tick the untested-iOS acknowledgement where it is asked, Apply; returns the result's Done button."""
    c.click(contains="Review", role="push button")
    apply = c.find(name="Apply to iPhone", role="push button", timeout=10)
    c.settle()
    ack = c.access.find_all(contains="hasn’t been tested", role="check box")
    if ack:
        c.step("tick the untested-iOS acknowledgement")
        c.click_node(ack[0])
        wait_for("Apply to be enabled", lambda: apply.getState().contains(c.access.pyatspi.STATE_ENABLED))
    c.click_node(apply)
    return c.find(name="Done", role="push button", timeout=40)


def review_apply_restore(c):
    before = c.start_sample()
    c.drag(c.tile_center("Calendar, page 1"), page1_empty_cell(c))
    changed = c.wait_layout("Calendar to move to the end of page 1", lambda l: l.pages[0][-1] == CALENDAR)
    done = review_and_apply(c)
    c.expect_named("Your Home Screen is updated")
    c.check_no_stale_pixels("on the apply result")
    c.click_node(done)
    c.access.gone(name="Done")
    check(c.layout() == changed, "the draft changed by applying")
    inspector_tab(c, "History")
    restore = c.find(name="Restore", role="push button", timeout=10)
    c.settle()
    c.click_node(restore)
    c.find(contains="Restore the layout from", role=None, timeout=10)
    dialog_restore = wait_for("the dialog's Restore button", lambda: next(
        (n for n in c.access.find_all(name="Restore", role="push button")
         if c.access.extents(n) != c.access.extents(restore)), None))
    c.step("confirm with the dialog's Restore")
    c.click_node(dialog_restore)
    c.find(name="Done", role="push button", timeout=20)
    c.expect_named("Your Home Screen is restored")
    c.check_no_stale_pixels("on the restore result")
    c.click(name="Done", timeout=10)
    c.wait_same(before, "the draft to be the restored layout")
    c.finish()


def profiles_save_apply_delete(c):
    saved = c.start_sample()
    c.click(name="Save Current Layout…")
    field = c.find(role="text")
    c.click_node(field)
    c.input.type("Journey")
    c.click(name="Save")
    row = c.find(name="Journey", role="push button", timeout=10)
    profiles = os.path.join(c.app.folder, "data")
    check(any("Journey" in open(os.path.join(d, f), errors="replace").read()
              for d, _, files in os.walk(profiles) for f in files
              if os.path.isfile(os.path.join(d, f)) and not f.endswith((".sock", ".jsonl"))),
          "no profile file holds the name Journey")
    check(c.layout() == saved, "saving a profile changed the draft")
    c.drag(c.tile_center("Calendar, page 1"), page1_empty_cell(c))
    changed = c.wait_layout("Calendar to move to the end of page 1", lambda l: l.pages[0][-1] == CALENDAR)
    c.step("apply the profile: click its row")
    c.click_node(c.find(name="Journey", role="push button"))
    c.wait_same(saved, "the profile's layout to become the draft")
    c.step("the load reports itself in a sheet: close it with Done")
    c.find(contains="Loaded profile", role=None, timeout=10)
    c.click(name="Done", timeout=10)
    c.access.gone(contains="Loaded profile", role=None)
    c.check_no_stale_pixels("after applying a profile")
    undo_redo(c, changed, saved, "applying the profile")
    c.step("delete the profile from its context menu")
    c.open_menu(row, button=3)
    c.key("Down", "Down", "Down", "Return")
    c.access.gone(name="Journey", role="push button")
    check(c.layout() == saved, "deleting a profile changed the draft")
    c.finish()


def connect_and_read(c, scenario):
    c.start_phone(scenario)
    c.start(args=(), settings=SAMPLE_TOUR_SEEN, phone=c.phone)
    c.click(name="Connect my iPhone")
    c.click(name="Read Home Screen", timeout=20)
    c.wait_loaded()
    status = c.app.status()
    check(status.get("deviceName") == "Simulated iPhone", f"status after reading the phone: {status}")
    read = c.layout()
    check(read.dock[:2] == ["com.apple.mobilephone", "com.apple.mobilesafari"],
          f"the draft is not the phone's layout: {describe(read)}")
    c.find(contains="Review", role="push button", timeout=20)
    c.settle()
    return read


def phone_page1_empty_cell(c):
    """The cell after Utilities, the last item of the simulated phone's first page (four columns)."""
    mail, calendar = c.tile_center("Mail, page 1"), c.tile_center("Calendar, page 1")
    utilities = c.tile_center("Utilities, page 1")
    return utilities[0] + (calendar[0] - mail[0]), utilities[1]


def phone_writes(c):
    return c.phone.log_text().count("setIconState")


def read_and_move_notebook(c, scenario):
    """Reads the simulated phone and drags Notebook to the end of page 1; returns the draft as read and after."""
    read = connect_and_read(c, scenario)
    # One quick move and a rest before the release: a busy machine's application must not see the pointer linger
    # on the tiles it crosses (a lingering drag reflows the page there, which is what a person would get).
    c.drag(c.tile_center("Notebook"), phone_page1_empty_cell(c), steps=1, rest=c.settle)
    edited = c.wait_layout("Notebook to move to the end of page 1",
                           lambda l: l.pages[0][-1] == "com.example.notebook")
    check(edited != read, "the drag changed nothing")
    return read, edited


def phone_connect_read_edit_apply(c):
    _, edited = read_and_move_notebook(c, "default.json")
    writes = phone_writes(c)
    done = review_and_apply(c)
    c.expect_named("Your Home Screen is updated")
    wait_for("the simulated phone to be written", lambda: phone_writes(c) > writes, timeout=10)
    c.check_no_stale_pixels("on the apply result")
    c.click_node(done)
    c.access.gone(name="Done")
    check(c.layout() == edited, "applying changed the draft")
    c.finish()


def phone_drops_an_app(c):
    read = connect_and_read(c, "drops-app.json")
    c.drag(c.tile_center("Runner"), phone_page1_empty_cell(c), steps=1, rest=c.settle)
    edited = c.wait_layout("Runner to move to the end of page 1", lambda l: l.pages[0][-1] == "com.example.runner")
    check(edited != read, "the drag changed nothing")
    writes = phone_writes(c)
    review_and_apply(c)
    # The phone left Runner out of what it shows: the pre-write arrangement is written back at once (a second
    # write), and as this phone drops Runner from every write, the result asks for attention and names the reason.
    wait_for("the write and the rollback to reach the phone", lambda: phone_writes(c) >= writes + 2, timeout=10)
    restore = c.find(name="Restore Previous Layout", role="push button", timeout=5)
    c.expect_named("This needs your attention")
    c.expect_named("Reason: missing apps: 1")
    c.check_no_stale_pixels("on the result that needs attention")
    # The person puts the backup back: one more write.
    c.click_node(restore)
    wait_for("the backup to be written to the phone", lambda: phone_writes(c) >= writes + 3, timeout=20)
    c.click(name="Done", timeout=30)
    c.access.gone(name="Done")
    c.wait_loaded()
    c.finish()


def review_picture(c):
    """Opens the review and takes a picture of its panel (the changes it lists are drawn, not published to AT-SPI),
    then cancels."""
    c.click(contains="Review", role="push button")
    apply = c.find(name="Apply to iPhone", role="push button", timeout=10)
    c.settle()
    picture = harness.grab(c.access.extents(apply.parent))
    c.key("Escape")
    c.access.gone(name="Apply to iPhone")
    return picture


def phone_ignores_writes(c):
    """A write the phone acknowledges and ignores asks for attention and keeps the person's work: the draft still
    holds the edit, Undo still takes it back, and the review shows the same changes to apply again."""
    read, edited = read_and_move_notebook(c, "ignores-writes.json")
    changes = review_picture(c)
    writes = phone_writes(c)
    done = review_and_apply(c)
    c.expect_named("This needs your attention")
    c.expect_named("Reason: notApplied")
    wait_for("the simulated phone to be written", lambda: phone_writes(c) > writes, timeout=10)
    c.check_no_stale_pixels("on the result that needs attention")
    c.click_node(done)
    c.access.gone(name="Done")
    c.settle()
    check(c.layout() == edited, f"the write the phone ignored took the edit away: {describe(c.layout())}")
    undo = c.find(name="Undo", role="push button")
    check(undo.getState().contains(c.access.pyatspi.STATE_SENSITIVE), "Undo is disabled after the failed write")
    again = review_picture(c)
    if not again.same_as(changes):
        c.evidence = [(changes, "review-before.png"), (again, "review-after.png")]
        c.problems.append("the review shows other changes after the failed write")
    c.focus_canvas()
    undo_redo(c, read, edited, "the move after the failed write")
    c.finish()


def keyboard_focus_and_shortcuts(c):
    c.start(args=())
    c.click(name="Try with sample apps")
    c.wait_loaded()
    c.click(name="Next", timeout=15)
    c.step("close the tour with Escape")
    c.key("Escape")
    c.access.gone(name="Skip")
    before = c.layout()
    # Shortcuts work straight after a popup closes, without a click on the canvas first.
    c.key("ctrl+f")
    try:
        c.find(name="Find an app", role=None, timeout=4)
    except JourneyFailure:
        try:
            c.find(role="text", timeout=1)
        except JourneyFailure:
            c.problems.append("Ctrl+F after the tour closed with Escape opened nothing")
    c.key("Escape")
    c.settle()
    c.key("ctrl+k")
    try:
        c.find(role="text", timeout=4)
        c.key("Escape")
        c.access.gone(role="text")
    except JourneyFailure:
        c.problems.append("Ctrl+K after the Find sheet closed opened nothing")
    c.settle()
    c.key("ctrl+k")
    try:
        c.find(role="text", timeout=4)
        c.key("Escape")
    except JourneyFailure:
        c.problems.append("Ctrl+K after the palette closed with Escape opened nothing")
    check(c.layout() == before, "opening and closing sheets changed the draft")
    # Every Tab stop shows where the keyboard is.
    c.focus_canvas()
    c.check_tab_changes_picture(presses=24)
    c.finish()


def accessible_names(c):
    """What a screen reader needs, by name: the inspector's tabs, the tour's text, the App Library's chips as shown."""
    c.start(args=())
    c.click(name="Try with sample apps")
    c.wait_loaded()
    c.click(name="Next", timeout=15)
    c.expect_named("Busy apps belong up front")
    c.click(name="Next")
    c.click(name="Got It")
    # Each tab is a page tab of the strip's page-tab list, the selected one carrying the selected state.
    for tab in ("Overview", "Changes", "History", "Usage"):
        if not c.access.find_all(name=tab, role="page tab"):
            c.problems.append(f"the inspector's {tab!r} tab is not in the accessibility tree as a page tab")
    c.click(name="Show App Library")
    try:
        c.find(contains=", App Library only", role=None, timeout=10)  # the drawer is open
    except JourneyFailure:
        pass  # reported below
    chips = [n.name for n in c.access.find_all(role="push button") if n.name and "  " in n.name]
    if chips:
        c.problems.append(f"App Library chips lose their '&' in their accessible names: {chips}")
    library = c.access.find_all(contains=", App Library only")
    if not library or any(n.getRoleName() != "push button" for n in library):
        c.problems.append("the App Library's tiles are not buttons in the accessibility tree")
    c.finish()


def mean_grey(picture):
    """The whole picture's mean grey, 0..1: a light window is well above the middle, a dark one well below."""
    return float(picture.pixels.mean()) / 255


def same_outside_caret(shown, fresh):
    """None when two grabs are equal pixel for pixel, apart from a text caret (a box at most 3 pixels wide and 30
    high, which blinks); else what differs."""
    count, box = shown.diff_box(fresh, tolerance=0)
    if count == 0 or (box[2] - box[0] < 3 and box[3] - box[1] < 30):
        return None
    return f"{count} pixels differ, in box {box}"


def appearance_follows_the_portal(c):
    """The desktop's settings portal answers "dark" only once the window is built, then changes to "light" and back
    to "dark" while the application runs. After each change, once the window is at rest, it equals a fresh start in
    that appearance (with the same draft and the App Library drawer open)."""
    portal = c.start_portal()
    portal.command("hold")  # started on demand: the answer comes late
    plain = {"GRIDLOOM_APPEARANCE": "", "GRIDLOOM_REDUCE_MOTION": "", "GTK_THEME": ""}
    # Both instances at the screen's top left, where a window manager would otherwise cascade the second one past
    # the screen's edge.
    args = ("--sample", "-geometry", "+0+0")
    c.start(args=args, settings=SAMPLE_TOUR_SEEN, environment=plain)
    c.wait_loaded()
    # The drawer opened from the keyboard: a press on its button would leave that button's pictures, drawn while it
    # springs back, in the drawing cache of one instance and not the other.
    x, y, w, h = c.stage_box()
    corner = (x + w - 12, y + 12)
    c.input.click(*corner)
    c.key("ctrl+alt+l")
    c.find(name="Hide App Library", role="push button", timeout=10)
    rest = (1595, 995)  # the screen's corner, away from both windows: nothing shows hovered
    c.input.move(*rest)
    before = c.settle()
    check(mean_grey(before) > 0.55, "the window is not light before the desktop answered")
    for step, scheme in enumerate(("dark", "light", "dark")):
        c.step(f"the desktop says {scheme}" + (" (a late answer)" if step == 0 else ""))
        if step == 0:
            portal.color_scheme(scheme, signal=False)
            portal.command("answer")
        else:
            portal.color_scheme(scheme)
        wait_for(f"the window to turn {scheme}", lambda: not c.app.grab().same_as(before), timeout=10)
        shown = c.settle()
        check((mean_grey(shown) < 0.35) == (scheme == "dark"), f"the window did not turn {scheme}")
        # A fresh start in the same appearance: the portal answers it at once.
        fresh_app = harness.App(c.build, c.workdir, args=args, settings=SAMPLE_TOUR_SEEN, name="fresh",
                                environment=plain)
        try:
            if c.wm == "openbox":
                wait_for("openbox to give the fresh window its frame", lambda: fresh_app.geometry()[1] > 0,
                         timeout=10)
            fresh_app.connect_assistant()
            wait_for("the fresh start's draft", lambda: fresh_app.status().get("layoutLoaded"), timeout=30)
            fresh_access = harness.Accessible(fresh_app)
            fresh_access.find(name="Show App Library", role="push button", timeout=20)
            c.input.click(*corner)  # the same place in the same window geometry
            c.input.key("ctrl+alt+l")
            fresh_access.find(name="Hide App Library", role="push button", timeout=10)
            c.input.move(*rest)
            fresh = harness.settle(fresh_app)
        finally:
            fresh_app.stop()
        difference = same_outside_caret(shown, fresh)
        if difference:
            c.evidence += [(shown, f"{scheme}-{step}-switched.png"), (fresh, f"{scheme}-{step}-fresh.png")]
            c.problems.append(f"after the change to {scheme}, the window differs from a fresh start: {difference}")
        before = c.settle()


def focused_nodes(c):
    """The controls AT-SPI reports as focused: (role, name)."""
    out = []
    for node in c.access.walk():
        try:
            if node.getState().contains(c.access.pyatspi.STATE_FOCUSED):
                out.append((node.getRoleName(), node.name))
        except Exception:
            continue
    return out


def expect_focus(c, what, predicate, timeout=3):
    """The keyboard is where predicate says (on (role, name)); never on the panel toggles."""
    try:
        wait_for(what, lambda: any(predicate(role, name) for role, name in focused_nodes(c)), timeout=timeout)
    except JourneyFailure:
        c.problems.append(f"{what}: the focus is on {focused_nodes(c) or 'nothing'}")
    for role, name in focused_nodes(c):
        if name in ("Hide Sidebar", "Hide Inspector"):
            c.problems.append(f"{what}: the focus fell to {name!r}")


class AtspiEvents:
    """AT-SPI events as a screen reader receives them (pyatspi's listener, spun through GLib)."""

    def __init__(self, access, *kinds):
        from gi.repository import GLib
        self.pyatspi, self.kinds, self.seen = access.pyatspi, kinds, []
        self.context = GLib.MainContext.default()
        self.pyatspi.Registry.registerEventListener(self._on, *kinds)

    def _on(self, event):
        try:
            self.seen.append((event.type, event.source.getRoleName(), event.source.name, event.detail1))
        except Exception:
            pass

    def wait(self, what, predicate, timeout=5):
        def probe():
            while self.context.iteration(False):
                pass
            return any(predicate(*e) for e in self.seen)
        return wait_for(what, probe, timeout=timeout, interval=0.05)

    def close(self):
        self.pyatspi.Registry.deregisterEventListener(self._on, *self.kinds)


def keyboard_and_assistive(c):
    """Return on a welcome card; the Organise cards as keyboard controls a screen reader can use, reached by Tab and
    by the wheel; the focus after a control goes away; the inspector's page tabs; a notice spoken as a notification."""
    c.start(args=(), settings=SAMPLE_TOUR_SEEN)
    c.find(name="Try with sample apps", role="push button", timeout=15)
    x, y, w, h = c.app.geometry()
    c.input.click(x + w - 20, y + h - 20)  # an empty corner: the window takes the keyboard, as after any click
    for _ in range(6):  # Tab to the sample card, one step at a time: each seen to move the focus before the next
        before = focused_nodes(c)
        if ("push button", "Try with sample apps") in before:
            break
        c.key("Tab")
        try:
            wait_for("Tab to move the focus", lambda: focused_nodes(c) != before, timeout=3)
        except JourneyFailure:
            pass
    wait_for("Tab to reach the sample card", lambda: ("push button", "Try with sample apps") in focused_nodes(c))
    c.key("Return")
    c.wait_loaded()
    c.find(role="push button", contains="Review", timeout=20)
    c.settle()

    # The inspector's tabs: one page-tab list of four page tabs, Overview selected.
    tabs = c.access.find_all(role="page tab")
    check([t.name for t in tabs] == ["Overview", "Changes", "History", "Usage"],
          f"the inspector's page tabs: {[t.name for t in tabs]}")
    check(tabs[0].parent.getRoleName() == "page tab list" and tabs[0].parent.childCount == 4,
          "the page tabs are not the four children of a page-tab list")
    check([t.getState().contains(c.access.pyatspi.STATE_SELECTED) for t in tabs] == [True, False, False, False],
          "Overview is not the one selected page tab")

    # Organise: every card a focusable button with Preview and Use; Tab from Close reaches the first card.
    c.click(name="Organise")
    first = c.find(name="Fewest Swipes", role="push button", timeout=15)
    c.settle()
    names = ["Fewest Swipes", "Keep My Pages, Reorder Them", "By Usage", "A to Z", "By Category", "By Colour"]
    for name in names:
        card = c.find(name=name, role="push button")
        check(card.getState().contains(c.access.pyatspi.STATE_FOCUSABLE), f"the {name!r} card takes no focus")
        check({"Preview", "Use"} <= set(actions(card)), f"the {name!r} card's actions: {actions(card)}")
    # The wheel over the strip brings the last cards into the gallery's view.
    gx, gy, gw, gh = c.access.extents(first)
    c.input.move(gx + gw // 2, gy + gh // 2)
    pause(0.2)
    for _ in range(8):
        harness.run("xdotool", "click", "5")
        pause(0.05)
    stage = c.stage_box()
    last = c.find(name="By Colour", role="push button")
    wait_for("By Colour to come into view by the wheel",
             lambda: c.access.extents(last)[0] + c.access.extents(last)[2] <= stage[0] + stage[2], timeout=5)
    # The card now under the still pointer previews; the pointer leaving the card takes the pill away.
    c.input.move(stage[0] + stage[2] // 2, stage[1] + stage[3] - 30)
    try:
        c.access.gone(contains="Preview ·", timeout=4)
    except JourneyFailure:
        c.problems.append("the preview pill stayed after the pointer left the cards")
    # Tab from Close reaches the first card (the keyboard on a card previews it, as the pointer does).
    c.find(name="Close", role="push button").queryComponent().grabFocus()
    c.key("Tab")
    expect_focus(c, "Tab from Close", lambda role, name: name == "Fewest Swipes")
    # Using a card from the keyboard: the gallery goes, the keyboard is on the stage.
    card = c.find(name="By Colour", role="push button")
    card.queryComponent().grabFocus()
    before = c.layout()
    c.key("Return")
    c.wait_layout("the By Colour arrangement to become the draft", lambda l: l != before)
    c.access.gone(name="By Colour", role="push button")
    expect_focus(c, "after using an Organise card", lambda role, name: role == "panel")

    # Zoom at its limit hands the keyboard to its partner.
    zoom_in = c.find(name="Zoom In", role="push button")
    zoom_in.queryComponent().grabFocus()
    expect_focus(c, "Zoom In to take the keyboard", lambda role, name: name == "Zoom In")
    sensitive = c.access.pyatspi.STATE_SENSITIVE
    for _ in range(8):  # one step at a time, each drawn before the next, until Zoom In is at its limit
        if not zoom_in.getState().contains(sensitive):
            break
        before = c.app.grab()
        c.key("space")
        wait_for("a zoom step to be drawn", lambda: c.app.grab() != before, timeout=5)
        c.settle()
    check(not zoom_in.getState().contains(sensitive), "Zoom In is still enabled after every step")
    expect_focus(c, "Zoom In at its limit", lambda role, name: name == "Zoom Out")

    # A profile saved from its chip: the keyboard goes to the profile's row, and the notice is spoken.
    events = AtspiEvents(c.access, "object:state-changed:showing")
    try:
        chip = c.find(name="Weekend", role="push button")
        chip.queryComponent().grabFocus()
        c.key("space")
        c.find(name="Weekend", role="push button", timeout=5)
        expect_focus(c, "after saving a profile from its chip", lambda role, name: name == "Weekend")
        try:
            events.wait("the notice to show as a notification", lambda kind, role, name, shown:
                        role == "notification" and shown == 1 and "Weekend" in (name or ""))
        except JourneyFailure:
            c.problems.append("no notification showed for the saved profile")
    finally:
        events.close()
    c.access.gone(role="notification", timeout=15)  # the timed notice is over: nothing moves during the check
    c.check_no_stale_pixels("after the keyboard steps")
    c.finish()


JOURNEYS = {
    "welcome-sample-tour": welcome_sample_tour,
    "drag-on-page": drag_on_page,
    "drag-across-pages": drag_across_pages,
    "drag-to-dock": drag_to_dock,
    "drag-onto-app-folder": drag_onto_app_makes_folder,
    "bank-and-back": bank_and_back,
    "library-to-page": library_to_page,
    "folder-open-rename-drag-out": folder_open_rename_drag_out,
    "page-menu-add-page": page_menu_and_add_page_card,
    "marquee-tile-menu": marquee_and_tile_menu,
    "palette-gallery-tray": palette_gallery_tray,
    "review-apply-restore": review_apply_restore,
    "profiles": profiles_save_apply_delete,
    "phone-connect-read-edit-apply": phone_connect_read_edit_apply,
    "phone-drops-an-app": phone_drops_an_app,
    "phone-ignores-writes": phone_ignores_writes,
    "keyboard-focus-shortcuts": keyboard_focus_and_shortcuts,
    "accessible-names": accessible_names,
    "appearance-follows-portal": appearance_follows_the_portal,
    "keyboard-and-assistive": keyboard_and_assistive,
}

# Seconds each takes today (failures included), to deal the longest out first.
WEIGHT = {"palette-gallery-tray": 135, "bank-and-back": 90, "keyboard-focus-shortcuts": 90, "page-menu-add-page": 85,
          "drag-to-dock": 85, "folder-open-rename-drag-out": 80, "drag-on-page": 80, "drag-across-pages": 75,
          "review-apply-restore": 75, "library-to-page": 70, "marquee-tile-menu": 65, "drag-onto-app-folder": 65,
          "phone-drops-an-app": 60, "phone-ignores-writes": 60, "profiles": 55, "phone-connect-read-edit-apply": 50,
          "welcome-sample-tour": 22, "accessible-names": 22, "appearance-follows-portal": 40,
          "keyboard-and-assistive": 40}
