"""Start-up of the real program: the widget window, its embedded page, the bridge's origin
check and the fixed start-up failure messages."""

import os
import re
import subprocess
import unittest

from harness import BINARY, MARK_PAGE, MARKED_PAGE, Session, observe
from tls_page_server import PageServer




class MainWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session()
        cls.addClassCleanup(cls.session.close)
        cls.session.start()

    def test_widget_window_is_frameless_on_top_and_off_the_task_bar(self):
        main = self.session.windows()["main"]
        self.assertEqual(main["title"], "플루모키")
        xid = str(main["xid"])
        geometry = self.session.x("xwininfo", "-id", xid)
        self.assertRegex(geometry, r"Width: 430\b")
        self.assertRegex(geometry, r"Height: 690\b")
        hints = self.session.x("xprop", "-id", xid, "WM_NORMAL_HINTS")
        self.assertIn("minimum size: 330 by 520", hints)
        state = self.session.x("xprop", "-id", xid, "_NET_WM_STATE")
        self.assertIn("_NET_WM_STATE_ABOVE", state)
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
        # Motif hints: flags 2 (decorations given), decorations 0.
        motif = self.session.x("xprop", "-id", xid, "_MOTIF_WM_HINTS")
        self.assertRegex(motif, r"= 0x2, 0x\w+, 0x0\b")
        self.assertIn("플루모키", self.session.x("xprop", "-id", xid, "_NET_WM_NAME"))

    def test_page_comes_from_the_custom_scheme_and_runs_its_script(self):
        page = self.session.eval("main", """
            return {href: location.href, title: document.title,
                    rendered: document.querySelector('#root > *') !== null,
                    fonts: await document.fonts.ready.then(() => [...document.fonts].map(f => f.family))};
        """)
        self.assertEqual(page["href"], "plumoki://localhost/index.html")
        self.assertEqual(page["title"], "플루모키 Desktop")
        self.assertTrue(page["rendered"])
        self.assertEqual(sorted(page["fonts"]), ["DungGeunMo", "Galmuri11", "Galmuri14", "Galmuri9"])

    def test_own_page_may_call_granted_operations_only(self):
        self.assertEqual(self.session.call("main", "app.version"), {"ok": "0.7.31"})
        refused = self.session.call("main", "window.close")
        self.assertIn("not allowed", refused["error"])
        unknown = self.session.call("main", "Open_game_window")
        self.assertIn("not found", unknown["error"])


class RemotePageTest(unittest.TestCase):
    def test_main_refuses_a_remote_page_and_calls_on_as_the_application(self):
        session = Session()
        self.addCleanup(session.close)
        server = PageServer(session.root, {"/remote": "<!doctype html><title>remote</title><p>remote page</p>"})
        self.addCleanup(server.close)
        session.start({"PLUMOKI_TEST_SERVER_CERT": server.cert})

        session.eval("main", MARK_PAGE)
        session.eval("main", "location.href = %r; return null;" % server.url("/remote"))
        for command, answer in [("app.version", {"ok": "0.7.31"}), ("native_notification_available", {"ok": True})]:
            with self.subTest(command=command):
                self.assertEqual(session.call("main", command), answer)
        self.assertEqual(observe(lambda: session.eval("main", MARKED_PAGE)), ["plumoki://localhost/index.html"])
        self.assertEqual(server.served, [])


class StartupFailureTest(unittest.TestCase):
    def run_program(self, env):
        session = Session()
        self.addCleanup(session.close)
        full_env = dict(session.env, **env)
        return subprocess.run([BINARY], env=full_env, capture_output=True, text=True, timeout=60)

    def test_failures_print_their_fixed_message_and_exit_101(self):
        cases = [
            ({"PLUMOKI_TEST_FAIL_AT": "http-client"}, r"^failed to create http client: .+$"),
            ({"PLUMOKI_TEST_FAIL_AT": "context-thread"}, r"^unable to create thread with 8MiB stack: .+$"),
            ({"PLUMOKI_TEST_FAIL_AT": "context"}, r"^failed to create the generated application context$"),
            ({"PLUMOKI_TEST_FAIL_AT": "build"}, r"^error while running Plumoki: .+$"),
            # A real failure, nothing forced: there is no display to open.
            ({"DISPLAY": "", "GDK_BACKEND": "x11"}, r"^error while running Plumoki: .+$"),
        ]
        for env, message in cases:
            with self.subTest(env=env):
                result = self.run_program(env)
                self.assertEqual(result.returncode, 101, result.stderr)
                lines = [line for line in result.stderr.splitlines() if re.match(r"^\S", line)]
                self.assertTrue(any(re.match(message, line) for line in lines), result.stderr)


if __name__ == "__main__":
    unittest.main()
