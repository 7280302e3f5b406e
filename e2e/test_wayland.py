"""The program in a Wayland session, under mutter run headless. With XWayland its windows go
there: they stand where they were left, stay above others and out of the task bar, and a move is
stored. Without it they show on Wayland, where no window can tell its place: the stored places
outlive a start, a resize, a close and an exit, and a note torn off there is stored open where the
program put it and comes back at the next start. Neither logs a critical."""

import copy
import json
import re
import subprocess
import time
import unittest

import ui
from harness import WAYLAND, WAYLAND_ONLY, Session, observe, stop_process, wait_for
from test_layouts import LayoutWrites, entry, read_layouts, write_layouts
from ui import quit_via_tray

MEMOS_KEY = "plumoki-desktop:memos:v1"

NOTE = "sticky-wayland-note"
CLOSED_NOTE = "sticky-closed-note"
# On the 1600 x 1000 virtual monitor, apart from each other.
STORED = {
    "main": entry(900, 120, 430, 690, always_on_top=True),
    NOTE: entry(150, 420, 320, 300, always_on_top=True),
    CLOSED_NOTE: entry(600, 500, 300, 280, open_=False),
}
SHOWN = ("main", NOTE)
# Above other windows and out of the task bar and pager.
ABOVE_AND_UNLISTED = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}
# An X11 window of another program, over `main`.
COVER = "plumoki-e2e-cover"


def start_at_rest(test, desktop):
    """A session on `desktop` whose layout file holds STORED, with the program started in it and
    at rest: the open note shown and the start's saves written. Gives the session and its writes."""
    session = Session(desktop=desktop)
    test.addCleanup(session.close)
    write_layouts(session, STORED)
    writes = LayoutWrites(session.config_dir)
    test.addCleanup(writes.close)
    started = time.monotonic()
    session.start()
    session.wait_for_sticky_note(NOTE)
    # Every start stores main's always-on-top flag once its page is up; what else the start
    # saves (windows shown and placed) comes within the quiet time after.
    wait_for(lambda: writes.since(started), what="the start's first layout save")
    writes.settle(quiet=2.0)
    return session, writes


def stored(session):
    return read_layouts(session)["windows"]


def net_wm_state(session, xid):
    text = session.x("xprop", "-id", xid, "_NET_WM_STATE")
    return set(re.findall(r"_NET_WM_STATE_\w+", text.partition("=")[2]))


def stacking(session):
    """The X11 client windows from the bottom of the stack to its top, as the window manager tells."""
    text = session.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
    return [int(xid, 16) for xid in re.findall(r"0x[0-9a-f]+", text.partition("#")[2])]


class WaylandSessionCase(unittest.TestCase):
    def assertStepsRecord(self, session, writes, steps):
        """Takes each step (name, action, what it records: fields by label) in turn, and checks
        that the layout file then holds STORED with those records and no other change."""
        expected = copy.deepcopy(STORED)
        for name, action, records in steps:
            action()
            for label, fields in records.items():
                expected[label].update(fields)
            wait_for(lambda: stored(session) == expected,
                     what=lambda: f"the layouts after {name}: {expected} (stored: {stored(session)})")
            # A save that comes later (a resize's debounced one) must not undo it either.
            writes.settle()
            self.assertEqual(stored(session), expected, f"after {name}")

    def assertStoredAfterAStartAndItsExit(self, session, expected, shown):
        """Starts the program again and lets it come to rest with the windows `shown` open, then
        quits it through the tray: the layout file holds `expected` all along."""
        writes = LayoutWrites(session.config_dir)
        self.addCleanup(writes.close)
        started = time.monotonic()
        session.start()
        for label in shown:
            if label.startswith("sticky-"):
                session.wait_for_sticky_note(label)
        wait_for(lambda: writes.since(started), what="the start's first layout save")
        writes.settle(quiet=2.0)
        self.assertEqual(stored(session), expected, "after the start")
        self.assertEqual(sorted(session.windows()), sorted(shown))
        self.assertEqual(quit_via_tray(session), 0)
        self.assertEqual(stored(session), expected, "after the exit")

    def assertNoCriticalLine(self, session):
        criticals = [line for line in session.program_log().splitlines() if "CRITICAL" in line]
        self.assertEqual(criticals, [], "criticals in the program's log")


class XWaylandTest(WaylandSessionCase):
    def test_windows_stand_where_they_were_left_above_others_and_out_of_the_task_bar(self):
        session, _ = start_at_rest(self, WAYLAND)
        windows = session.windows()
        for label in SHOWN:
            with self.subTest(window=label):
                # (xwininfo and xprop would wait for a click to pick a window for id 0.)
                self.assertNotEqual(windows[label]["xid"], 0, f"{label} has no X11 window")
                xid = str(windows[label]["xid"])
                # As the X server has it, not only as the program believes.
                geometry = session.x("xwininfo", "-id", xid)
                self.assertRegex(geometry, rf"Absolute upper-left X:\s+{STORED[label]['x']}\n")
                self.assertRegex(geometry, rf"Absolute upper-left Y:\s+{STORED[label]['y']}\n")
                self.assertEqual(ABOVE_AND_UNLISTED - net_wm_state(session, xid), set(), "missing from _NET_WM_STATE")

        cover = subprocess.Popen(["xmessage", "-title", COVER, "-geometry", "800x600+850+100", "cover"],
                                 env=session.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, cover)
        cover_id = wait_for(lambda: int(session.x("xdotool", "search", "--onlyvisible", "--name", f"^{COVER}$")
                                        .split()[0]), what=f"the window {COVER} shown")
        wait_for(lambda: cover_id in stacking(session), what=f"the window {COVER} managed by mutter")
        session.x("xdotool", "windowactivate", str(cover_id), "windowraise", str(cover_id))
        wait_for(lambda: session.x("xdotool", "getactivewindow").strip() == str(cover_id),
                 what=f"the window {COVER} active")
        # Above it however long one looks, not only until the window manager gets round to it.
        for order in observe(lambda: stacking(session), seconds=1.5):
            for label in SHOWN:
                self.assertIn(windows[label]["xid"], order, f"{label} is not in the stack")
                self.assertGreater(order.index(windows[label]["xid"]), order.index(cover_id),
                                   f"{label} below {COVER} in the stack {order}")

    def test_start_and_exit_change_no_stored_place(self):
        session, writes = start_at_rest(self, WAYLAND)
        self.assertStepsRecord(session, writes, [
            ("the start", lambda: None, {}),
            ("an exit through the tray", lambda: self.assertEqual(quit_via_tray(session), 0), {}),
        ])
        self.assertNoCriticalLine(session)

    def test_a_move_is_stored(self):
        session, _ = start_at_rest(self, WAYLAND)
        xid = session.windows()["main"]["xid"]
        self.assertNotEqual(xid, 0, "main has no X11 window")
        session.x("xdotool", "windowmove", str(xid), "700", "200")
        expected = dict(STORED, main=dict(STORED["main"], x=700, y=200))
        wait_for(lambda: stored(session) == expected,
                 what=lambda: f"main stored at 700,200 and the rest as before (stored: {stored(session)})")


class BackendTest(WaylandSessionCase):
    def test_windows_go_to_xwayland_where_it_runs_else_to_wayland_with_no_critical(self):
        # The desktop, and the display its windows should have.
        cases = [(WAYLAND, "GdkX11Display"), (WAYLAND_ONLY, "GdkWaylandDisplay")]
        for desktop, display in cases:
            with self.subTest(desktop=desktop):
                session, _ = start_at_rest(self, desktop)
                for label, window in session.windows().items():
                    with self.subTest(desktop=desktop, window=label):
                        self.assertTrue(window["visible"])
                        # An X11 window has an id; a Wayland one has none.
                        self.assertEqual((window.get("display"), window["xid"] != 0),
                                         (display, display == "GdkX11Display"))
                with self.subTest(desktop=desktop, log="criticals"):
                    self.assertNoCriticalLine(session)
                session.close()


class WaylandWithoutXTest(WaylandSessionCase):
    def test_stored_places_outlive_a_start_a_resize_a_close_and_an_exit(self):
        session, writes = start_at_rest(self, WAYLAND_ONLY)
        # What is known is recorded; no place moves, as no window knows its own.
        self.assertStepsRecord(session, writes, [
            ("the start", lambda: None, {}),
            ("a resize of main", lambda: session.set_inner_size("main", 520, 640),
             {"main": {"width": 520, "height": 640}}),
            (f"{NOTE} closed from its page",
             lambda: self.assertEqual(session.call(NOTE, "close_current_window"), {"ok": None}),
             {NOTE: {"open": False}}),
            ("an exit through the tray", lambda: self.assertEqual(quit_via_tray(session), 0), {}),
        ])
        self.assertNoCriticalLine(session)

    def test_a_note_torn_off_there_is_stored_open_and_comes_back_at_the_next_start(self):
        session = Session(desktop=WAYLAND_ONLY)
        self.addCleanup(session.close)
        write_layouts(session, {})
        session.start()
        now = int(time.time() * 1000)
        memo = {"id": "torn-off", "text": "우유 사기", "color": "yellow", "pinned": True,
                "createdAt": now, "updatedAt": now}
        session.eval("main", "localStorage.setItem(%s, %s); return null"
                     % (json.dumps(MEMOS_KEY), json.dumps(json.dumps({"notes": [memo]}))))
        ui.reload_page(session, "main")
        wait_for(lambda: ui.dom_click(session, "main", ".pixel-dock button[title='메모']"), what="the memo dock button")
        wait_for(lambda: ui.dom_click(session, "main", ".memo-card button", text="포스트잇"),
                 what="the memo's tear-off button")
        note = "sticky-" + memo["id"]
        session.wait_for_sticky_note(note)

        # Where the program put them on the 1600 x 1000 monitor: both centred, as at a first start.
        expected = {
            "main": entry(585, 155, 430, 690, always_on_top=True),
            note: entry(650, 360, 300, 280, always_on_top=True),
        }
        wait_for(lambda: stored(session) == expected,
                 what=lambda: f"main and the torn-off note stored: {expected} (stored: {stored(session)})")
        self.assertEqual(quit_via_tray(session), 0)
        self.assertEqual(stored(session), expected, "after the exit")

        self.assertStoredAfterAStartAndItsExit(session, expected, shown=["main", note])
        self.assertNoCriticalLine(session)


if __name__ == "__main__":
    unittest.main()
