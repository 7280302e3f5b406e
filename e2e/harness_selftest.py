"""The harness's own waits: each ends within its limit, also inside another wait, and says what
it waited for and where. Needs neither the program nor a display (the stand-in service runs on
ports of its own)."""

import fcntl
import os
import queue
import re
import shutil
import socket
import ssl
import stat
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.request

from harness import (Inspector, ServicePortLock, Timeout, WaylandCompositor, call_with_limit,
                     ensure_x11_sockets_folder, limit, read_line, run_client, send_delete_window, wait_for,
                     wait_for_exit, x11_display_of)
from tls_page_server import PageServer
from ui import HEARTBEAT, PAGE_START_REQUESTS, StandIn, wait_for_page_start_requests

# The limit the waits below are given: far below the limits of the calls inside them (30 s and
# more), so a wait that lets a call run on is told apart from one that keeps its deadline...
SHORT = 1.0
# ...by ending well before those, however loaded the machine.
WELL_INSIDE = 15.0


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Case(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="plumoki-harness-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def start(self, *command, **options):
        process = subprocess.Popen(list(command), stdin=subprocess.DEVNULL, **options)
        self.addCleanup(lambda: (process.kill(), wait_for_exit(process), process.stdout and process.stdout.close()))
        return process

    def silent_inspection_socket(self, answers=None):
        """A socket that takes requests and answers each only once `answers` gives it a value
        (never, without one); gives its path."""
        path = os.path.join(tempfile.mkdtemp(dir=self.folder), "inspect.sock")
        listener = socket.socket(socket.AF_UNIX)
        listener.bind(path)
        listener.listen(1)
        self.addCleanup(listener.close)

        def serve():
            connection, _ = listener.accept()
            with connection, connection.makefile("rb") as requests:
                for _ in requests:
                    connection.sendall(answers.get().encode() + b"\n")
        if answers is not None:
            threading.Thread(target=serve, daemon=True).start()
        return path

    def inspector(self, answers=None):
        inspector = Inspector(self.silent_inspection_socket(answers))
        self.addCleanup(inspector.close)
        return inspector

    def assertEndsWithin(self, seconds, started):
        self.assertLess(time.monotonic() - started, seconds)


class WaitForTest(Case):
    def test_a_call_inside_gets_only_the_time_left_and_is_told_as_the_last_error(self):
        sleeper = lambda: self.start("sleep", "60", stdout=subprocess.PIPE)  # noqa: E731
        cases = [
            ("helper command", lambda: run_client(["sleep", "60"], os.environ, "sleep as a helper"),
             "sleep as a helper"),
            ("line from a helper", lambda: read_line(sleeper(), "a line from sleep"), "a line from sleep"),
            ("end of a process", lambda: wait_for_exit(sleeper()), "sleep (pid "),
            ("answer on the inspection socket", lambda: self.inspector().ask({"op": "ping"}, "a ping"),
             "the program to answer a ping"),
            ("library call", lambda: call_with_limit(threading.Event().wait, "an event nobody sets"),
             "an event nobody sets"),
            ("wait inside the wait", lambda: wait_for(lambda: False, timeout=60, what="what never comes"),
             "what never comes"),
        ]
        for name, call, inner in cases:
            with self.subTest(name):
                started = time.monotonic()
                with self.assertRaises(Timeout) as raised:
                    wait_for(call, timeout=SHORT, what="the outer condition")
                self.assertEndsWithin(WELL_INSIDE, started)
                self.assertIn("waiting for the outer condition (last error: timed out after", str(raised.exception))
                self.assertIn(inner, str(raised.exception))

    def test_a_call_that_runs_out_of_its_own_time_ends_the_wait_with_its_message(self):
        started = time.monotonic()
        with self.assertRaises(Timeout) as raised:
            wait_for(lambda: run_client(["sleep", "60"], os.environ, "a helper with a short limit", timeout=SHORT),
                     timeout=4 * WELL_INSIDE, what="the outer condition")
        # Not tried again until the outer limit.
        self.assertEndsWithin(WELL_INSIDE, started)
        self.assertTrue(str(raised.exception).endswith(
            f"waiting for the outer condition: timed out after {SHORT:g} s waiting for a helper with a short limit"),
            raised.exception)

    def test_a_call_that_ends_past_the_deadline_ends_the_wait(self):
        calls = []

        def slow():
            calls.append(time.monotonic())
            time.sleep(2 * SHORT)
            return False
        with self.assertRaisesRegex(Timeout, "waiting for the slow condition"):
            wait_for(slow, timeout=SHORT, what="the slow condition")
        self.assertEqual(len(calls), 1)

    def test_other_errors_mean_not_yet_and_the_last_one_is_told(self):
        calls = []

        def there_at_the_third_call():
            calls.append(1)
            if len(calls) < 3:
                raise KeyError("not there yet")
            return "there"
        self.assertEqual(wait_for(there_at_the_third_call, timeout=WELL_INSIDE, interval=0.01), "there")

        def never():
            raise ValueError("still missing")
        with self.assertRaisesRegex(Timeout, r"waiting for the thing \(last error: still missing\)"):
            wait_for(never, timeout=SHORT, what="the thing")

    def test_the_message_tells_the_state_when_the_time_ran_out(self):
        count = []
        with self.assertRaises(Timeout) as raised:
            wait_for(lambda: count.append(1), timeout=SHORT, interval=0.01,
                     what=lambda: f"the count at 10000 (at {len(count)})")
        self.assertGreater(len(count), 1)
        self.assertIn(f"(at {len(count)})", str(raised.exception))

    def test_calls_after_a_wait_have_their_own_limit_again(self):
        with self.assertRaises(Timeout):
            wait_for(lambda: wait_for(lambda: False, timeout=60), timeout=SHORT)
        self.assertEqual(limit(45), 45)


class LimitedCallTest(Case):
    def test_a_library_call_gives_its_result_or_error_or_fails_naming_it(self):
        def fails():
            raise ValueError("refused")
        self.assertEqual(call_with_limit(lambda: 7, "seven"), 7)
        with self.assertRaisesRegex(ValueError, "refused"):
            call_with_limit(fails, "a refusal")
        started = time.monotonic()
        with self.assertRaisesRegex(Timeout, f"timed out after {SHORT:g} s waiting for the stuck call"):
            call_with_limit(threading.Event().wait, "the stuck call", timeout=SHORT)
        self.assertEndsWithin(WELL_INSIDE, started)

    def test_lines_that_come_together_are_read_one_by_one(self):
        writer = self.start("sh", "-c", "printf 'first\\nsecond\\n'; exec sleep 60", stdout=subprocess.PIPE)
        self.assertEqual(read_line(writer, "the first line", timeout=WELL_INSIDE), "first")
        self.assertEqual(read_line(writer, "the second line", timeout=SHORT), "second")
        with self.assertRaisesRegex(Timeout, "waiting for a third line"):
            read_line(writer, "a third line", timeout=SHORT)


class InspectorTest(Case):
    def test_a_socket_that_takes_no_connection_fails_naming_its_path(self):
        path = os.path.join(self.folder, "inspect.sock")
        full = socket.socket(socket.AF_UNIX)
        full.bind(path)
        full.listen(0)
        self.addCleanup(full.close)
        waiting = socket.socket(socket.AF_UNIX)  # fills the queue that nobody accepts from
        waiting.connect(path)
        self.addCleanup(waiting.close)
        for name, where in [("nobody listening", os.path.join(self.folder, "absent.sock")),
                            ("nobody accepting", path)]:
            with self.subTest(name):
                with self.assertRaisesRegex(ConnectionError, re.escape(f"inspection socket {where}")):
                    Inspector(where)
                started = time.monotonic()
                with self.assertRaisesRegex(Timeout, re.escape(f"waiting for the program on {where} ") + ".*"
                                            + re.escape(where)):
                    wait_for(lambda: Inspector(where), timeout=SHORT, what=f"the program on {where}")
                self.assertEndsWithin(WELL_INSIDE, started)

    def test_a_late_answer_is_not_taken_for_the_next_question(self):
        answers = queue.Queue()
        inspector = self.inspector(answers)
        with self.assertRaisesRegex(Timeout, "waiting for the program to answer the first question"):
            inspector.ask({"op": "ping"}, "the first question", timeout=SHORT)
        with self.assertRaisesRegex(Timeout, "the second question .*still owed to the first question"):
            inspector.ask({"op": "ping"}, "the second question", timeout=SHORT)
        for value in ("first", "second", "third"):
            answers.put('{"ok": true, "value": "%s"}' % value)
        self.assertEqual(inspector.ask({"op": "ping"}, "the third question", timeout=WELL_INSIDE),
                         {"ok": True, "value": "third"})


class PageServerTest(Case):
    def test_a_client_stuck_in_its_handshake_holds_up_neither_other_requests_nor_the_shutdown(self):
        server = PageServer(self.folder, {"/page": "the page"})
        stuck = socket.create_connection(("127.0.0.1", server.port))  # and never says hello
        self.addCleanup(stuck.close)
        context = ssl.create_default_context(cafile=server.cert)
        with urllib.request.urlopen(server.url("/page"), context=context, timeout=WELL_INSIDE) as response:
            self.assertEqual(response.read(), b"the page")
        started = time.monotonic()
        server.close(timeout=WELL_INSIDE)
        self.assertEndsWithin(WELL_INSIDE, started)


class ServicePortLockTest(Case):
    def test_a_port_kept_by_another_fails_naming_the_port(self):
        def lock_held(port):
            held = open(os.path.join(tempfile.gettempdir(), f"plumoki-e2e-service-{port}.lock"), "w")
            self.addCleanup(os.unlink, held.name)
            self.addCleanup(held.close)
            fcntl.flock(held, fcntl.LOCK_EX)
            return f"the lock {held.name} on the service port {port}"

        def port_in_use(port):
            listener = socket.socket()
            listener.bind(("127.0.0.1", port))
            listener.listen()
            self.addCleanup(listener.close)
            self.addCleanup(os.unlink, os.path.join(tempfile.gettempdir(), f"plumoki-e2e-service-{port}.lock"))
            return f"port {port} on 127.0.0.1 to be free"

        for keep in (lock_held, port_in_use):
            with self.subTest(keep.__name__):
                port = free_port()
                expected = keep(port)
                started = time.monotonic()
                with self.assertRaises(Timeout) as raised:
                    ServicePortLock(f"https://localhost:{port}", timeout=SHORT)
                self.assertEndsWithin(WELL_INSIDE, started)
                self.assertIn(f"timed out after {SHORT:g} s waiting for {expected}", str(raised.exception))


class PageStartRequestsTest(Case):
    """The wait for the page's start-up requests, against the stand-in fed by hand."""

    def setUp(self):
        super().setUp()
        self.service = StandIn(os.path.join(self.folder, "standin")).start()
        self.addCleanup(self.service.stop)

    def send(self, method, path):
        body = {"action": "sync"} if path == "/api/plumoki/community" else {} if method == "POST" else None
        query = "?path=%2Foctopull%2Foverlay" if path == "/api/octopull-relay" else ""
        self.service.fetch(path + query, method=method, body=body, timeout=WELL_INSIDE)

    def assertStillWaitingFor(self, since, missing, first_start=False):
        with self.assertRaises(Timeout) as raised:
            wait_for_page_start_requests(self.service, since, first_start, timeout=SHORT)
        self.assertTrue(str(raised.exception).endswith("still missing: " + ", ".join(missing)), raised.exception)

    def test_it_ends_once_every_start_up_request_after_the_mark_has_been_answered(self):
        *answered, (held_method, held_path) = PAGE_START_REQUESTS
        before = self.service.mark()
        self.assertEqual(before, 0)  # a mark holds on an empty log
        self.assertStillWaitingFor(before, [f"{method} {path}" for method, path in PAGE_START_REQUESTS])
        for method, path in answered:
            self.send(method, path)
        # The last one in but held: neither it nor the heartbeat of a first start counts yet.
        self.service.script(held_path, {"delay": 60}, method=held_method)
        held = threading.Thread(target=self.send, args=(held_method, held_path), daemon=True)
        held.start()
        wait_for(lambda: self.service.requests(path=held_path), what=f"{held_path} logged")
        self.assertStillWaitingFor(before, [f"{held_method} {held_path}", f"the answer to {held_method} {held_path}"])
        self.service.release()
        held.join(WELL_INSIDE)
        wait_for_page_start_requests(self.service, before, timeout=WELL_INSIDE)
        self.assertStillWaitingFor(before, [" ".join(HEARTBEAT)], first_start=True)
        self.send(*HEARTBEAT)
        wait_for_page_start_requests(self.service, before, first_start=True, timeout=WELL_INSIDE)
        # A later mark leaves them all out again.
        self.assertStillWaitingFor(self.service.mark(), [f"{method} {path}" for method, path in PAGE_START_REQUESTS])


class DeleteWindowTest(Case):
    def test_a_display_that_never_answers_or_is_not_there_fails_naming_it_and_the_window(self):
        # A display on TCP that takes the connection and never answers its setup.
        listener = socket.socket()
        for number in range(150, 250):
            try:
                listener.bind(("127.0.0.1", 6000 + number))
                break
            except OSError:
                continue
        else:
            self.fail("no free port for a display between 6150 and 6249")
        listener.listen()
        self.addCleanup(listener.close)
        # And one where nothing listens (an unused port above 6000).
        absent = free_port() - 6000
        cases = [(f"127.0.0.1:{number}", Timeout, "timed out after"),
                 (f"127.0.0.1:{absent}", RuntimeError, "cannot open display")]
        for display, error, message in cases:
            with self.subTest(display):
                started = time.monotonic()
                with self.assertRaisesRegex(error, f"{message}.*the close of window 4242 \\(note\\) on display "
                                                   f"{display}"):
                    send_delete_window(display, 4242, move_to=(10, 10), window="note", timeout=SHORT)
                self.assertEndsWithin(WELL_INSIDE, started)


class WaylandCompositorTest(Case):
    def test_the_x11_display_is_the_public_one_mutter_names(self):
        start = "libmutter-Message: 15:07:55.324: Added virtual monitor Meta-0\n"
        named = "libmutter-Message: 15:07:55.341: Using public X11 display :12, (using :13 for managed services)\n"
        cases = [("before it is named", start, None),
                 ("once named", start + named + "libmutter-Message: Using Wayland display name 'wl'\n", ":12"),
                 ("without XWayland", start + "libmutter-Message: Using Wayland display name 'wl'\n", None)]
        for name, log, display in cases:
            with self.subTest(name):
                self.assertEqual(x11_display_of(log), display)

    def test_the_x11_sockets_folder_is_made_writable_by_all_or_refused_naming_it(self):
        def absent(path):
            pass

        def ours_as_mutter_leaves_it(path):
            os.mkdir(path)
            os.chmod(path, 0o1755)

        def writable_by_all(path):
            os.mkdir(path)
            os.chmod(path, 0o1777)

        cases = [("absent", absent), ("ours with mode 1755", ours_as_mutter_leaves_it),
                 ("already 1777", writable_by_all)]
        for name, make in cases:
            with self.subTest(name):
                path = os.path.join(tempfile.mkdtemp(dir=self.folder), ".X11-unix")
                make(path)
                ensure_x11_sockets_folder(path)
                self.assertEqual(stat.S_IMODE(os.lstat(path).st_mode), 0o1777)

        not_a_folder = os.path.join(self.folder, "a-file")
        open(not_a_folder, "w").close()
        with self.assertRaisesRegex(RuntimeError, re.escape(f"{not_a_folder} is not a folder")):
            ensure_x11_sockets_folder(not_a_folder)
        if os.geteuid() == 0:  # only root can give a folder to another user
            theirs = os.path.join(self.folder, "theirs")
            os.mkdir(theirs, 0o755)
            os.chown(theirs, 65534, -1)
            with self.assertRaisesRegex(RuntimeError, re.escape(f"{theirs} has mode 755 and belongs to user 65534")):
                ensure_x11_sockets_folder(theirs)
            self.assertEqual(stat.S_IMODE(os.lstat(theirs).st_mode), 0o755)

    def test_a_compositor_that_ends_at_start_fails_at_once_naming_it_and_ending_with_its_log(self):
        # mutter aborts without a session bus, after it has made its Wayland socket.
        runtime = os.path.join(self.folder, "run")
        os.mkdir(runtime, 0o700)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder, "XDG_RUNTIME_DIR": runtime}
        log = os.path.join(self.folder, "mutter.log")
        started = time.monotonic()
        with self.assertRaises(RuntimeError) as raised:
            WaylandCompositor(env, log, x11=False)
        self.assertEndsWithin(WELL_INSIDE, started)
        message = str(raised.exception)
        self.assertRegex(message, r"^mutter \(pid \d+, runtime folder " + re.escape(runtime) + r"\) ended with status "
                         r"-?\d+ while waiting for it to answer on its Wayland display wayland-e2e; the log "
                         + re.escape(log) + " ends:\n")
        self.assertIn("assertion failed: (session_bus)", message)

    def test_sessions_starting_together_all_get_the_folder(self):
        # Tests run in parallel: each may find the folder made by another a moment before.
        path = os.path.join(self.folder, ".X11-unix")
        start = threading.Barrier(8)
        errors = []

        def ensure():
            start.wait(WELL_INSIDE)
            try:
                ensure_x11_sockets_folder(path)
            except Exception as error:
                errors.append(error)
        threads = [threading.Thread(target=ensure) for _ in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(WELL_INSIDE)
        self.assertEqual(errors, [])
        self.assertEqual(stat.S_IMODE(os.lstat(path).st_mode), 0o1777)


if __name__ == "__main__":
    unittest.main()
