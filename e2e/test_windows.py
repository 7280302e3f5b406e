"""The window manager, the window commands and the permission tables of the real program:
sticky notes, the reply window with its code, the link window, the load watchdog, which page may
call what, and the URL opener's scope."""

import json
import os
import time
import unittest

import ui
from harness import Session, wait_for
from service_port import setUpModule, tearDownModule  # noqa: F401


def call_and_let_close(session, label, command):
    """Calls a command that closes the calling window: its page may be gone before the answer."""
    session.eval(label, "window.webkit.messageHandlers.plumoki.postMessage({cmd: %s, args: {}}); return null;"
                 % json.dumps(command))


def read_layouts(session):
    with open(os.path.join(session.config_dir, "window-layouts.json"), encoding="utf-8") as file:
        return json.load(file)


def page_title(session, label):
    return session.eval(label, "return document.readyState === 'complete' ? document.title : null")


def start_program(test):
    """A program and its stand-in for a test (or a test class); both end with it."""
    session = Session()
    if isinstance(test, type):
        test.addClassCleanup(session.close)
    else:
        test.addCleanup(session.close)
    return session, ui.start_with_standin(test, session)


class WindowCommandsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session, cls.service = start_program(cls)

    def assert_page_cannot_call_the_shell(self, label):
        """A remote page reaches neither the program's commands nor the shell's operations."""
        calls = [
            ("open_game_window", {}),
            ("native_notification_available", {}),
            ("open_sticky_note", {"noteId": "from-remote", "alwaysOnTop": False}),
            ("window.hide", {}),
            ("app.version", {}),
        ]
        for command, args in calls:
            with self.subTest(window=label, command=command):
                self.assertIn("error", self.session.call(label, command, args))
        windows = self.session.windows()
        self.assertTrue(windows[label]["visible"])
        self.assertNotIn("plumoki-game", windows)
        self.assertNotIn("sticky-from-remote", windows)

    def open_sticky(self, note_id, **args):
        return self.session.call("main", "open_sticky_note", dict({"noteId": note_id, "alwaysOnTop": False}, **args))

    def test_a_sticky_note_opened_twice_is_one_window_and_moves_when_given_a_place(self):
        self.assertEqual(self.open_sticky("twice"), {"ok": None})
        wait_for(lambda: self.session.windows()["sticky-twice"]["visible"], what="the note shown")
        first = self.session.windows()["sticky-twice"]
        self.assertEqual((first["title"], first["width"], first["height"], first["decorated"]),
                         ("켈로 메모", 300, 280, False))

        self.assertEqual(self.open_sticky("twice", alwaysOnTop=True), {"ok": None})
        self.assertEqual(self.open_sticky("twice", x=-40, y=75.5, alwaysOnTop=True), {"ok": None})
        wait_for(lambda: (self.session.windows()["sticky-twice"]["x"], self.session.windows()["sticky-twice"]["y"])
                 == (-40, 76), what="the note moved")
        again = self.session.windows()["sticky-twice"]
        self.assertEqual(again["xid"], first["xid"])  # raised and moved, never built twice
        self.assertTrue(again["keepAbove"])
        stored = read_layouts(self.session)["windows"]["sticky-twice"]
        self.assertEqual(stored, {"x": -40, "y": 76, "width": 300, "height": 280, "open": True, "alwaysOnTop": True})

    def test_a_new_sticky_note_is_placed_by_its_stored_entry_else_by_x_and_y(self):
        def placed(note_id, **args):
            self.assertEqual(self.open_sticky(note_id, **args), {"ok": None})
            label = "sticky-" + note_id
            wait_for(lambda: self.session.windows()[label]["visible"], what=f"{label} shown")
            state = self.session.windows()[label]
            return state["x"], state["y"]

        self.assertEqual(placed("corner", x=-50, y=-60), (0, 0))
        self.assertEqual(placed("only-x", x=100), ((1280 - 300) // 2, (1024 - 280) // 2))
        self.assertEqual(placed("stored", x=100, y=120), (100, 120))

        # Closed from its own page, the note keeps its entry; reopened, the entry wins over x and y.
        call_and_let_close(self.session, "sticky-stored", "close_current_window")
        wait_for(lambda: "sticky-stored" not in self.session.windows(), what="the note closed")
        self.assertEqual(read_layouts(self.session)["windows"]["sticky-stored"],
                         {"x": 100, "y": 120, "width": 300, "height": 280, "open": False, "alwaysOnTop": False})
        self.assertEqual(placed("stored", x=600, y=600, alwaysOnTop=True), (100, 120))
        self.assertTrue(self.session.windows()["sticky-stored"]["keepAbove"])
        self.assertEqual(read_layouts(self.session)["windows"]["sticky-stored"],
                         {"x": 100, "y": 120, "width": 300, "height": 280, "open": True, "alwaysOnTop": True})

    def test_a_second_reply_window_replaces_the_first_and_only_its_origin_gets_the_code(self):
        self.assertEqual(self.session.call("main", "open_reply_window", {"accessCode": "123456"}), {"ok": None})
        wait_for(lambda: page_title(self.session, "plumoki-reply") == "reply:code=123456", what="the reply page")
        wait_for(lambda: self.session.windows()["plumoki-reply"]["visible"], what="the reply window shown")
        first = self.session.windows()["plumoki-reply"]
        self.assertEqual(first["title"], "켈로의 답장")
        self.assertEqual(first["uri"], self.service.origin + "/plumoki?desktopReply=1")
        # The window's label is granted operations, but its page is remote.
        self.assert_page_cannot_call_the_shell("plumoki-reply")

        # A document of another origin in the same window does not get the code.
        self.session.eval("plumoki-reply", "document.getElementById('other-origin').click(); return null;")
        wait_for(lambda: page_title(self.session, "plumoki-reply") == "foreign:no-code", what="the foreign page")
        self.assertIsNone(self.session.eval("plumoki-reply", "return window.__PLUMOKI_DESKTOP_REPLY_CODE__ ?? null"))

        self.assertEqual(self.session.call("main", "open_reply_window", {"accessCode": "654321"}), {"ok": None})
        wait_for(lambda: page_title(self.session, "plumoki-reply") == "reply:code=654321", what="the new reply page")
        # Shown at its load's end: only then has it an X window to compare.
        def shown():
            state = self.session.windows()["plumoki-reply"]
            return state["visible"] and state
        second = wait_for(shown, what="the new reply window shown")
        self.assertNotEqual(second["xid"], first["xid"])

    def test_a_second_link_reuses_the_link_window(self):
        self.assertEqual(self.session.call("main", "open_link_window", {"url": self.service.url("/page/first")}),
                         {"ok": None})
        wait_for(lambda: page_title(self.session, "plumoki-link") == "page:/page/first", what="the first link")
        first = self.session.windows()["plumoki-link"]
        self.assertEqual((first["title"], first["visible"]), ("플루모키 알림", True))
        self.assert_page_cannot_call_the_shell("plumoki-link")

        self.assertEqual(self.session.call("main", "open_link_window", {"url": self.service.url("/page/second")}),
                         {"ok": None})
        wait_for(lambda: page_title(self.session, "plumoki-link") == "page:/page/second", what="the second link")
        self.assertEqual(self.session.windows()["plumoki-link"]["xid"], first["xid"])

    def test_operations_follow_the_window_grants(self):
        self.assertEqual(self.open_sticky("grants"), {"ok": None})
        wait_for(lambda: self.session.windows()["sticky-grants"]["visible"], what="the note shown")
        cases = [
            ("main", "process.exit", False),
            ("sticky-grants", "process.exit", False),
            ("main", "window.close", False),
            ("main", "window.set_always_on_top", True),
            ("sticky-grants", "window.set_always_on_top", True),
            ("sticky-grants", "app.version", True),
        ]
        for label, operation, admitted in cases:
            with self.subTest(window=label, operation=operation):
                answer = self.session.call(label, operation, {"enabled": True})
                if admitted:
                    self.assertNotIn("error", answer)
                else:
                    self.assertEqual(answer, {"error": f"{operation} not allowed on window {label}"})
        self.assertIsNone(self.session.process.poll())
        self.assertTrue(self.session.windows()["main"]["visible"])

        # Closing is the sticky note's own: it closes and is stored as closed.
        call_and_let_close(self.session, "sticky-grants", "window.close")
        wait_for(lambda: "sticky-grants" not in self.session.windows(), what="the note closed")
        self.assertFalse(read_layouts(self.session)["windows"]["sticky-grants"]["open"])


    def test_refused_commands_answer_their_sentence_and_touch_no_window(self):
        bad_note = "메모 번호가 올바르지 않아요."
        bad_code = "답장 확인 암호는 숫자 6자리여야 해요."
        unsafe = "안전하지 않은 링크는 열 수 없어요."
        cases = [
            ("open_sticky_note", {"noteId": "a" * 65, "alwaysOnTop": False}, bad_note),
            ("open_sticky_note", {"noteId": "bad_id", "alwaysOnTop": False}, bad_note),
            ("open_sticky_note", {"noteId": "", "alwaysOnTop": False}, bad_note),
            ("open_sticky_note", {"noteId": "fine", "x": "10", "y": 10, "alwaysOnTop": False},
             "invalid args `x` for command `open_sticky_note`: expected a number or null"),
            ("open_reply_window", {"accessCode": "12345"}, bad_code),
            ("open_reply_window", {"accessCode": "１23456"}, bad_code),
            ("open_link_window", {"url": self.service.origin.replace("https://", "http://") + "/page/x"}, unsafe),
            ("open_link_window", {"url": self.service.origin.replace("https://", "https://api.") + "/page/x"}, unsafe),
            ("open_link_window", {"url": "no address"}, "열 주소가 올바르지 않아요."),
            ("open_external_url", {"url": "https://example.com/"}, unsafe),
        ]
        before = {label: state["xid"] for label, state in self.session.windows().items()}
        for command, args, error in cases:
            with self.subTest(command=command, args=args):
                self.assertEqual(self.session.call("main", command, args), {"error": error})
        self.assertEqual({label: state["xid"] for label, state in self.session.windows().items()}, before)

    def test_window_opacity_is_limited_to_its_range(self):
        self.addCleanup(self.session.call, "main", "set_window_opacity", {"opacity": 1})
        for asked, applied in [(0, 0.35), (2, 1.0), (0.5, 0.5)]:
            with self.subTest(opacity=asked):
                self.assertEqual(self.session.call("main", "set_window_opacity", {"opacity": asked}),
                                 {"ok": None})
                self.assertAlmostEqual(self.session.windows()["main"]["opacity"], applied, places=2)

def window_icon(session, label):
    """The first icon in the window's _NET_WM_ICON: (width, height, ARGB pixels), or None."""
    out = session.x("xprop", "-id", str(session.windows()[label]["xid"]), "-notype",
                    "-f", "_NET_WM_ICON", "32c", " = $0+\n", "_NET_WM_ICON")
    if "=" not in out:
        return None
    values = [int(value) for value in out.split("=", 1)[1].replace(",", " ").split()]
    width, height = values[0], values[1]
    return width, height, values[2:2 + width * height]


class WindowIconTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session, cls.service = start_program(cls)

    def test_every_window_wears_the_application_icon(self):
        session = self.session
        self.assertEqual(session.call("main", "open_game_window"), {"ok": None})
        self.assertEqual(session.call("main", "open_link_window", {"url": self.service.url("/page/icon")}),
                         {"ok": None})
        self.assertEqual(session.call("main", "open_reply_window", {"accessCode": "246810"}), {"ok": None})
        self.assertEqual(session.call("main", "open_sticky_note", {"noteId": "icon", "alwaysOnTop": False}),
                         {"ok": None})
        labels = ["main", "plumoki-game", "plumoki-link", "plumoki-reply", "sticky-icon"]
        wait_for(lambda: set(labels) <= set(session.windows()), what="the five windows")
        # The heart drawn at 16 x 16 and doubled: the lavender corner, its outline, its pink middle.
        lavender, outline, pink = 0xFFD9CCF2, 0xFF3A244F, 0xFFFF7EB9
        for label in labels:
            with self.subTest(window=label):
                width, height, pixels = wait_for(lambda: window_icon(session, label), what="the icon of " + label)
                self.assertEqual((width, height), (32, 32))
                self.assertEqual([pixels[0], pixels[2 * 32 + 4], pixels[16 * 32 + 16]], [lavender, outline, pink])


class FocusTest(unittest.TestCase):
    def test_focusing_main_wakes_the_pages_and_focusing_a_note_does_not(self):
        # A session of its own: the sync clock's first tick, 60 s after start, is far off.
        session, _ = start_program(self)
        self.assertEqual(session.call("main", "open_sticky_note", {"noteId": "focus", "alwaysOnTop": False}),
                         {"ok": None})
        session.wait_for_sticky_note("sticky-focus")
        ui.give_focus(session, "sticky-focus")
        session.eval("main", """
            window.__syncRequests = 0;
            window.addEventListener('plumoki-shell-event', (event) => {
              if (event.detail.event === 'desktop-sync-request') window.__syncRequests += 1;
            });
            await window.webkit.messageHandlers.plumoki.postMessage(
                {cmd: 'event.listen', args: {event: 'desktop-sync-request'}});
            return null;
        """)
        count = lambda: session.eval("main", "return window.__syncRequests")  # noqa: E731

        ui.give_focus(session, "main")
        wait_for(lambda: count() >= 1, what="the wake-up on focus")
        self.assertEqual(count(), 1)
        ui.give_focus(session, "sticky-focus")
        ui.give_focus(session, "main")
        # Events reach the page in the order they were sent: the note's focus, had it sent one,
        # would be counted before the second focus of main.
        wait_for(lambda: count() >= 2, what="the second wake-up")
        self.assertEqual(count(), 2)


class LoadWatchdogTest(unittest.TestCase):
    def test_a_window_whose_page_never_loads_is_destroyed_after_eight_seconds_and_stored_closed(self):
        session, service = start_program(self)
        self.addCleanup(service.release)
        # The reply page sends its head and then holds its body.
        service.script("/plumoki", {"stall_after_headers": 60}, query="desktopReply=1")

        asked = time.monotonic()
        self.assertEqual(session.call("main", "open_reply_window", {"accessCode": "123456"}), {"ok": None})
        service.wait_for_request("/plumoki")
        self.assertFalse(session.windows()["plumoki-reply"]["visible"])

        wait_for(lambda: "plumoki-reply" not in session.windows(), timeout=30, interval=0.1,
                 what="the watchdog to destroy the window")
        self.assertGreaterEqual(time.monotonic() - asked, 8.0)
        self.assertFalse(read_layouts(session)["windows"]["plumoki-reply"]["open"])


class OpenerTest(unittest.TestCase):
    """The URL opener hands admitted URLs to the desktop's default https handler; here that is a
    recorder that writes down what it was given."""

    def test_opener_scope_and_external_links(self):
        session = Session()
        self.addCleanup(session.close)
        opened_log = os.path.join(session.root, "opened.txt")
        recorder = os.path.join(session.root, "record-url")
        with open(recorder, "w") as file:
            file.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> {opened_log}\n')
        os.chmod(recorder, 0o755)
        applications = os.path.join(session.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "plumoki-test-recorder.desktop"), "w") as file:
            file.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                       f"Exec={recorder} %u\nMimeType=x-scheme-handler/https;\n")
        os.makedirs(session.env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(session.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as file:
            file.write("[Default Applications]\nx-scheme-handler/https=plumoki-test-recorder.desktop\n")
        service = ui.start_with_standin(self, session)

        downloads = service.origin + "/downloads/"
        www_downloads = service.origin.replace("https://", "https://www.") + "/downloads/"
        refused = "opener.open_url not allowed for this URL"
        cases = [
            ({"url": downloads + "plumoki-0.7.32.dmg"}, None),
            ({"url": www_downloads + "nested/plumoki.dmg"}, None),
            ({"url": downloads + "plumoki-0.7.32.DMG"}, refused),
            ({"url": downloads + "plumoki.dmg.zip"}, refused),
            ({"url": service.origin + "/files/plumoki.dmg"}, refused),
            ({"url": downloads.replace("https://", "http://") + "plumoki.dmg"}, refused),
            ({"url": "https://elsewhere.example/downloads/plumoki.dmg"}, refused),
            ({"url": downloads + "plumoki.dmg", "with": "firefox"}, refused),
        ]
        for args, error in cases:
            with self.subTest(args=args):
                answer = session.call("main", "opener.open_url", args)
                self.assertEqual(answer, {"ok": None} if error is None else {"error": error})
        self.assertIn("error", session.call("main", "opener.open_url", {"url": "https://youtu.be/x"}))

        self.assertEqual(session.call("main", "open_external_url", {"url": "https://YouTu.be/abc?t=1"}),
                         {"ok": None})
        self.assertEqual(session.call("main", "open_external_url", {"url": "https://example.com/"}),
                         {"error": "안전하지 않은 링크는 열 수 없어요."})

        expected = [downloads + "plumoki-0.7.32.dmg", www_downloads + "nested/plumoki.dmg", "https://youtu.be/abc?t=1"]
        wait_for(lambda: len(open(opened_log).read().split()) >= 3, what="the handler to be run")
        with open(opened_log) as file:
            self.assertEqual(sorted(file.read().split()), sorted(expected))


if __name__ == "__main__":
    unittest.main()
