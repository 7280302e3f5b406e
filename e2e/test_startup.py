"""Start-up of the real program: the widget window, its embedded page, the bridge's origin
check and the fixed start-up failure messages."""

import re
import unittest

from harness import BINARY, MARK_PAGE, MARKED_PAGE, Session, observe, run_client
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

    def test_media_starts_without_warnings_about_missing_plugins(self):
        # Plays a short silent WAV, so WebKit has built its media pipeline before the log is read.
        ended = self.session.eval("main", """
            const rate = 8000, samples = 800, data = new DataView(new ArrayBuffer(44 + samples * 2));
            const text = (at, s) => [...s].forEach((c, i) => data.setUint8(at + i, c.charCodeAt(0)));
            text(0, 'RIFF'); data.setUint32(4, 36 + samples * 2, true); text(8, 'WAVEfmt ');
            data.setUint32(16, 16, true); data.setUint16(20, 1, true); data.setUint16(22, 1, true);
            data.setUint32(24, rate, true); data.setUint32(28, rate * 2, true); data.setUint16(32, 2, true);
            data.setUint16(34, 16, true); text(36, 'data'); data.setUint32(40, samples * 2, true);
            const audio = new Audio(URL.createObjectURL(new Blob([data], {type: 'audio/wav'})));
            audio.muted = true;
            return await new Promise(done => {
              audio.onended = () => done('ended');
              audio.onerror = () => done('error ' + (audio.error && audio.error.code));
              audio.play().catch(e => done('refused ' + e));
            });
        """)
        self.assertEqual(ended, "ended")
        warnings = [line for line in self.session.program_log().splitlines()
                    if re.search(r"gstreamer|gst-plugins|webvtt|fakevideosink", line, re.IGNORECASE)]
        self.assertEqual(warnings, [])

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
        return run_client([BINARY], full_env, f"the program to exit with {env} on display {session.display.name}",
                          timeout=60, check=False)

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
