"""The window-layout file of the real program: debounced saving after moves, closing the widget,
restoring `main` and the sticky notes at start, and a file that survives a kill mid-save."""

import ctypes
import ctypes.util
import json
import os
import random
import select
import signal
import struct
import threading
import time
import unittest

from harness import EXIT_SECONDS, SERVICE_ORIGIN, Session, Timeout, send_delete_window, wait_for

LAYOUT_FILE = "window-layouts.json"
# Delay between our last move and the program's own view of it, on a loaded CI machine.
SCHEDULING_ALLOWANCE = 0.5




def read_layouts(session):
    with open(os.path.join(session.config_dir, LAYOUT_FILE), encoding="utf-8") as file:
        return json.load(file)


def write_layouts(session, windows, version=2):
    os.makedirs(session.config_dir, exist_ok=True)
    with open(os.path.join(session.config_dir, LAYOUT_FILE), "w", encoding="utf-8") as file:
        json.dump({"version": version, "windows": windows}, file)


def entry(x, y, width=300, height=280, open_=True, always_on_top=False):
    return {"x": x, "y": y, "width": width, "height": height, "open": open_, "alwaysOnTop": always_on_top}


class LayoutWrites:
    """Records every replacement of the layout file (its rename into place) with the time it was
    seen, through inotify, so that two writes close together are still counted apart."""

    IN_MOVED_TO = 0x00000080
    IN_CREATE = 0x00000100

    def __init__(self, directory):
        libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.fd = libc.inotify_init1(os.O_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if libc.inotify_add_watch(self.fd, os.fsencode(directory), self.IN_MOVED_TO | self.IN_CREATE) < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch")
        self.directory = directory
        self.times = []
        self.lock = threading.Lock()
        self.stop_read, self.stop_write = os.pipe()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while True:
            ready, _, _ = select.select([self.fd, self.stop_read], [], [])
            if self.stop_read in ready:
                return
            now = time.monotonic()
            data = os.read(self.fd, 65536)
            offset = 0
            while offset < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, offset)
                name = data[offset + 16:offset + 16 + length].rstrip(b"\0").decode()
                offset += 16 + length
                # A write renames the temporary file over the store; the store never appears otherwise.
                if name == LAYOUT_FILE and mask & (self.IN_MOVED_TO | self.IN_CREATE):
                    with self.lock:
                        self.times.append(now)

    def since(self, moment):
        with self.lock:
            return [t for t in self.times if t >= moment]

    def settle(self, quiet=1.5):
        """Waits until no write has come for `quiet` seconds (several debounce periods): a save
        still pending from before (the window shown, or placed by the window manager) must not
        be taken for one the test caused."""
        started = time.monotonic()

        def quiet_now():
            with self.lock:
                last = self.times[-1] if self.times else started
            return time.monotonic() - last >= quiet
        wait_for(quiet_now, timeout=15, interval=0.1, what=f"the layout file {quiet} s without a write")

    def close(self):
        os.write(self.stop_write, b"x")
        self.thread.join(EXIT_SECONDS)
        if self.thread.is_alive():
            # Its descriptors stay open: closed under it, a number could be reused for another file.
            raise Timeout(f"timed out after {EXIT_SECONDS} s waiting for the watcher of writes in {self.directory} "
                          "to stop")
        for fd in (self.fd, self.stop_read, self.stop_write):
            os.close(fd)


class MainLayoutTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session()
        cls.addClassCleanup(cls.session.close)
        cls.session.start()
        # The widget's page stores its always-on-top flag once it has mounted: the file exists then.
        wait_for(lambda: "main" in read_layouts(cls.session)["windows"], what="the first layout write")

    def setUp(self):
        self.writes = LayoutWrites(self.session.config_dir)
        self.addCleanup(self.writes.close)
        self.xid = str(self.session.windows()["main"]["xid"])
        if not self.session.windows()["main"]["visible"]:
            self.assertEqual(self.session.call("main", "window.show"), {"ok": None})
            wait_for(lambda: self.session.windows()["main"]["visible"], what="main shown")
        self.writes.settle()

    def move(self, x, y):
        self.session.x("xdotool", "windowmove", self.xid, str(x), str(y))

    def test_a_drag_is_saved_once_after_the_window_comes_to_rest(self):
        drag_start = time.monotonic()
        # Three seconds of dragging: a move every 100 ms, each well inside the 350 ms period, from
        # one xdotool run so that no process start stretches a pause.
        drag = []
        for step in range(30):
            drag += ["windowmove", self.xid, str(200 + step * 7), str(150 + step * 3), "sleep", "0.1"]
        self.session.x("xdotool", *drag)
        before_last = time.monotonic()
        self.move(420, 260)
        after_last = time.monotonic()

        wait_for(lambda: self.writes.since(after_last), timeout=5, what="the debounced save")
        # The save has happened; a second one would come within a period or two.
        self.writes.settle()
        writes = self.writes.since(drag_start)
        self.assertEqual(len(writes), 1, f"writes {[round(t - drag_start, 3) for t in writes]} s after the drag began")
        self.assertGreaterEqual(writes[0] - before_last, 0.350)
        # The program saves at most two periods after the last move it sees; seen from outside,
        # the X server's delivery and a busy machine's thread wake-ups and disk flush come on top.
        self.assertLessEqual(writes[0] - after_last, 0.700 + SCHEDULING_ALLOWANCE)

        main = read_layouts(self.session)["windows"]["main"]
        self.assertEqual(main, {"x": 420, "y": 260, "width": 430, "height": 690, "open": True,
                                "alwaysOnTop": True})

    def test_closing_main_hides_it_and_saves_it_open(self):
        closes = {
            "close_current_window from the page":
                lambda: self.assertEqual(self.session.call("main", "close_current_window"), {"ok": None}),
            "a close request through X": lambda: self.session.request_close("main"),
        }
        for how, close in closes.items():
            with self.subTest(how=how):
                if not self.session.windows()["main"]["visible"]:
                    self.session.call("main", "window.show")
                    wait_for(lambda: self.session.windows()["main"]["visible"], what="main shown")
                started = time.monotonic()
                close()
                wait_for(lambda: not self.session.windows()["main"]["visible"], what="main hidden")
                # close_current_window first stores `main` as closed; the close handler stores it
                # open again. A close through X is saved by the handler alone.
                wait_for(lambda: self.writes.since(started), what="the close's layout save")
                self.assertTrue(read_layouts(self.session)["windows"]["main"]["open"])
                self.assertIsNone(self.session.process.poll())
                self.assertIn("main", self.session.windows())


    def test_two_windows_moved_together_are_both_saved(self):
        self.assertEqual(self.session.call("main", "open_sticky_note",
                                     {"noteId": "together", "alwaysOnTop": False}), {"ok": None})
        wait_for(lambda: self.session.windows()["sticky-together"]["visible"], what="the note shown")
        note = str(self.session.windows()["sticky-together"]["xid"])
        for step in range(5):
            self.move(300 + step, 200)
            self.session.x("xdotool", "windowmove", note, str(700 + step), "500")
        wait_for(lambda: read_layouts(self.session)["windows"]["sticky-together"]["x"] == 704
                 and read_layouts(self.session)["windows"]["main"]["x"] == 304, what="both saves")
        stored = read_layouts(self.session)["windows"]
        self.assertEqual((stored["main"]["y"], stored["sticky-together"]["y"]), (200, 500))
        self.assertTrue(stored["sticky-together"]["open"])

    def test_a_window_closed_before_it_came_to_rest_is_not_saved_open(self):
        self.assertEqual(self.session.call("main", "open_sticky_note",
                                     {"noteId": "moved-then-closed", "alwaysOnTop": False}), {"ok": None})
        self.assertEqual(self.session.call("main", "open_link_window",
                                     {"url": SERVICE_ORIGIN + "/page/moved-then-closed"}), {"ok": None})
        for label in ("sticky-moved-then-closed", "plumoki-link"):
            wait_for(lambda: self.session.windows()[label]["visible"], what=f"{label} shown")
        # A window manager places a new window itself, and that placement comes to rest and is
        # saved like any other: let it, so that only the move below is still pending at the close.
        self.writes.settle()
        placed = read_layouts(self.session)["windows"]
        for label in ("sticky-moved-then-closed", "plumoki-link"):
            with self.subTest(window=label):
                xid = str(self.session.windows()[label]["xid"])
                started = time.monotonic()
                send_delete_window(self.session.display.name, int(xid), move_to=(640, 480), window=label)
                self.assertLess(time.monotonic() - started, 0.350, "the close was not sent inside the period")
                wait_for(lambda: label not in self.session.windows(), what=f"{label} closed")
                # Give the pending save its whole period and more: it must find the window gone.
                self.writes.settle()
                stored = read_layouts(self.session)["windows"]
                if label == "plumoki-link":
                    self.assertEqual(stored.get(label), placed.get(label))
                else:
                    self.assertFalse(stored[label]["open"])


class RestoreAtStartTest(unittest.TestCase):
    def test_main_comes_back_where_it_was_left(self):
        session = Session()
        self.addCleanup(session.close)
        session.start()
        xid = str(session.windows()["main"]["xid"])
        session.x("xdotool", "windowmove", xid, "37", "58")
        wait_for(lambda: read_layouts(session)["windows"]["main"]["x"] == 37, what="the debounced save")
        session.stop()

        session.start()
        # Under a window manager the stored place is carried out a moment after the start.
        place = lambda: tuple(session.windows()["main"][k] for k in ("x", "y", "width", "height"))
        wait_for(lambda: place() == (37, 58, 430, 690), what=lambda: f"main at (37, 58) (at {place()})")

    def test_main_stored_on_no_monitor_is_centred_and_one_partly_on_screen_stays(self):
        # The display is 1280 x 1024; `main` is stored at 400 x 600.
        cases = [
            ("far right and below", 5000, 5000, (440, 212)),
            ("left of the screen", -2000, 300, (440, 212)),
            ("a corner on screen", 1180, 924, (1180, 924)),
        ]
        for name, x, y, expected in cases:
            with self.subTest(name):
                session = Session()
                self.addCleanup(session.close)
                write_layouts(session, {"main": entry(x, y, 400, 600, always_on_top=True)})
                session.start()
                place = lambda: tuple(session.windows()["main"][k] for k in ("x", "y", "width", "height"))
                wait_for(lambda: place() == expected + (400, 600), what=lambda: f"main at {expected} (at {place()})")
                # As the X server has it, not only as the program believes.
                geometry = session.x("xwininfo", "-id", str(session.windows()["main"]["xid"]))
                self.assertRegex(geometry, rf"Absolute upper-left X:\s+{expected[0]}\b")
                self.assertRegex(geometry, rf"Absolute upper-left Y:\s+{expected[1]}\b")
                session.close()

    def test_sticky_notes_stored_open_are_reopened(self):
        session = Session()
        self.addCleanup(session.close)
        write_layouts(session, {
            "sticky-open-note": entry(40, 50, 320, 300, always_on_top=True),
            "sticky-sticky-twice": entry(500, 60),
            "sticky-closed-note": entry(100, 400, open_=False),
            "sticky-bad_id": entry(200, 400),
            "sticky-" + "a" * 65: entry(300, 400),
            "sticky-": entry(400, 400),
        })
        session.start()

        for label in ("sticky-open-note", "sticky-sticky-twice"):
            session.wait_for_page(label)
            wait_for(lambda: session.windows()[label]["visible"], what=f"{label} shown")
        windows = session.windows()
        self.assertEqual(sorted(windows), ["main", "sticky-open-note", "sticky-sticky-twice"])
        note = windows["sticky-open-note"]
        self.assertEqual((note["x"], note["y"], note["width"], note["height"], note["keepAbove"]),
                         (40, 50, 320, 300, True))
        self.assertEqual(note["uri"], "plumoki://localhost/index.html#sticky/open-note")
        twice = windows["sticky-sticky-twice"]
        self.assertEqual((twice["x"], twice["y"], twice["keepAbove"]), (500, 60, False))
        self.assertEqual(twice["uri"], "plumoki://localhost/index.html#sticky/sticky-twice")


class KilledWhileSavingTest(unittest.TestCase):
    def test_the_file_is_always_whole_during_saves_and_after_a_kill(self):
        session = Session()
        self.addCleanup(session.close)
        # A large file makes each save long enough for readers and kills to land inside one.
        others = {f"plumoki-test-{n}": entry(n, n, 400, 300) for n in range(400)}
        write_layouts(session, others)
        path = os.path.join(session.config_dir, LAYOUT_FILE)

        def check_whole(text):
            store = json.loads(text)
            self.assertEqual(store["version"], 2)
            self.assertEqual(set(store["windows"]), set(others) | {"main"})
            self.assertEqual(store["windows"]["plumoki-test-7"], entry(7, 7, 400, 300))

        for attempt in range(3):
            with self.subTest(attempt=attempt):
                session.start()
                try:
                    self.save_read_and_kill(session, path, check_whole)
                finally:
                    # A failed attempt must not leave its program saving beside the next one's.
                    session.stop(signal.SIGKILL)
                with open(path, encoding="utf-8") as file:
                    check_whole(file.read())

    def save_read_and_kill(self, session, path, check_whole):
        writes = LayoutWrites(session.config_dir)
        self.addCleanup(writes.close)
        started = time.monotonic()
        # Saves without pause: every call stores `main` again, on the main thread.
        session.eval("main", """
            const call = (enabled) => window.webkit.messageHandlers.plumoki.postMessage(
                {cmd: 'set_current_window_always_on_top', args: {enabled}});
            (async () => { for (let n = 0; ; n++) await call(n % 2 === 0); })();
            return null;
        """)
        wait_for(lambda: len(writes.since(started)) >= 20, what="a run of saves")
        # A reader that takes no lock sees the old file or the new one, never a part. It reads on
        # until enough saves have overlapped, however slow the machine.
        reading_until = time.monotonic() + random.uniform(0.3, 0.6)
        give_up = reading_until + 30
        while time.monotonic() < reading_until or (len(writes.since(started)) <= 40 and time.monotonic() < give_up):
            with open(path, encoding="utf-8") as file:
                check_whole(file.read())
        self.assertGreater(len(writes.since(started)), 40, "too few saves overlapped the reads")
        session.stop(signal.SIGKILL)

if __name__ == "__main__":
    unittest.main()
