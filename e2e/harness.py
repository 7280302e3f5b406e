"""Runs the real program for end-to-end tests: its own desktop (an Xvfb display, or mutter as a
headless Wayland compositor with or without XWayland), private session bus, temporary HOME and
XDG folders, and the test build's inspection socket.

Everything a session starts is torn down by close(), which tests register as a cleanup so it
runs even when a test fails.
"""

import ctypes
import fcntl
import glob
import json
import os
import re
import select
import shutil
import signal
import socket
import stat
import struct
import subprocess
import tempfile
import threading
import time

BINARY = os.environ.get("PLUMOKI_BINARY", "")
SERVICE_ORIGIN = os.environ.get("PLUMOKI_SERVICE_ORIGIN", "")
# The build's identifier: it names the program's config folder and its autostart entry.
IDENTIFIER = os.environ.get("PLUMOKI_IDENTIFIER", "")
# "openbox" runs every session's display under that window manager (CTest's *_openbox entries).
WINDOW_MANAGER = os.environ.get("PLUMOKI_E2E_WINDOW_MANAGER", "")


# A command call as the page's bridge makes it: `http_request` answers JSON text (its key order
# is part of its format), which the bridge parses.
POST_COMMAND = """
const postCommand = async (cmd, args) => {
  const answer = await window.webkit.messageHandlers.plumoki.postMessage({cmd, args});
  return cmd === 'http_request' ? JSON.parse(answer) : answer;
};
"""

CALL_BRIDGE = POST_COMMAND + """
try {
  return {ok: await postCommand(%s, %s)};
} catch (error) {
  return {error: String(error && error.message || error)};
}
"""


# Every wait of the harness has a limit, and running out says what it waited for: one stuck step
# must fail that test, not stall the whole run until CTest's limit.
# The program itself gives up on a page's script after 30 s and answers that it timed out.
ANSWER_SECONDS = 45
# An X client (xdotool, xprop, xmodmap, import) or another helper command.
CLIENT_SECONDS = 30
# A process asked to end.
EXIT_SECONDS = 10


class Timeout(AssertionError):
    pass


def _timed_out(seconds, what):
    return f"timed out after {seconds:.3g} s waiting for {what}"


# The deadline of the wait_for each thread is inside, if any.
_waits = threading.local()


def limit(seconds):
    """`seconds`, cut to what is left of the wait_for this runs inside: a call inside a wait may
    not outlast the wait."""
    deadline = getattr(_waits, "deadline", None)
    if deadline is None:
        return seconds
    return max(min(seconds, deadline - time.monotonic()), 0.001)


def run_client(command, env, what=None, timeout=CLIENT_SECONDS, check=True):
    """Runs a helper command to its end (killing it after `timeout` seconds); gives the finished process."""
    timeout = limit(timeout)
    try:
        return subprocess.run(list(command), env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              check=check, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Timeout(_timed_out(timeout, what or " ".join(command))) from None


def _read_line(fd, received, what, timeout, writer):
    """The next line from the pipe `fd` and what came after it, given what was `received` before."""
    timeout = limit(timeout)
    deadline = time.monotonic() + timeout
    while b"\n" not in received:
        ready, _, _ = select.select([fd], [], [], max(deadline - time.monotonic(), 0))
        if not ready:
            raise Timeout(_timed_out(timeout, what))
        chunk = os.read(fd, 4096)
        if not chunk:
            raise ConnectionError(f"{writer} closed its output before {what}")
        received += chunk
    line, _, rest = received.partition(b"\n")
    return line.decode(), rest


def read_line(process, what, timeout=CLIENT_SECONDS):
    """The next line a helper process writes on its stdout (a pipe only this reads). Read from the
    pipe itself: two lines that come together must not leave the second in a buffer, where
    select cannot see it."""
    line, process._lines_received = _read_line(process.stdout.fileno(), getattr(process, "_lines_received", b""),
                                               what, timeout, f"{process.args[0]} (pid {process.pid})")
    return line


def wait_for_exit(process, timeout=EXIT_SECONDS):
    """Waits for a process to end; gives its exit status."""
    timeout = limit(timeout)
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise Timeout(_timed_out(timeout, f"{process.args[0]} (pid {process.pid}) to end")) from None


def stop_process(process, grace=5, sig=signal.SIGTERM):
    """Asks a process to end (with `sig`), and kills it if it does not within `grace` seconds."""
    if process.poll() is not None:
        return
    process.send_signal(sig)
    try:
        process.wait(limit(grace))
    except subprocess.TimeoutExpired:
        process.kill()
        wait_for_exit(process)


def call_with_limit(function, what, timeout=CLIENT_SECONDS):
    """Runs a library call that takes no time limit of its own on a thread of its own, and gives its
    result or raises its error. If it has not returned within `timeout` seconds, the test fails
    naming `what`, and the call is left to end when it can."""
    timeout = limit(timeout)
    outcome = {}

    def run():
        try:
            outcome["value"] = function()
        except BaseException as error:
            outcome["error"] = error
    thread = threading.Thread(target=run, name="call with limit", daemon=True)
    thread.start()
    thread.join(timeout)
    if thread.is_alive():
        raise Timeout(_timed_out(timeout, what))
    if "error" in outcome:
        raise outcome["error"]
    return outcome["value"]


def wait_for(predicate, timeout=20.0, interval=0.05, what="condition"):
    """Waits until `predicate` gives a true value, and gives it. `what` (text, or a function that
    tells the state at the end) names what was awaited when the time runs out.

    The harness's own calls inside `predicate` get at most the time left (see limit()). One that
    runs out of its own time ends the wait at once with its message; any other error means "not
    yet", and the last one is told when the time runs out."""
    timeout = limit(timeout)
    started = time.monotonic()
    deadline = started + timeout
    outer = getattr(_waits, "deadline", None)
    _waits.deadline = deadline
    last_error = inner_timeout = None
    try:
        while True:
            try:
                value = predicate()
                if value:
                    return value
            except Timeout as error:
                # Ended before this wait's time was up: its own limit ran out, and that is the failure.
                if deadline - time.monotonic() > 0.01:
                    inner_timeout, ended = error, time.monotonic()
                    break
                last_error = error  # cut short at this wait's end
            except Exception as error:  # the thing we wait for may not be there yet
                last_error = error
            left = deadline - time.monotonic()
            if left <= 0:
                break
            time.sleep(min(interval, left))
            if time.monotonic() >= deadline:
                break
    finally:
        _waits.deadline = outer
    # Told now, at the end, so that it says how things stand when the wait gave up.
    what = what() if callable(what) else what
    if inner_timeout:
        raise Timeout(f"timed out after {ended - started:.3g} s (of {timeout:.3g} s) waiting for {what}: "
                      f"{inner_timeout}")
    raise Timeout(_timed_out(timeout, what) + (f" (last error: {last_error})" if last_error else ""))


def observe(read, seconds=3.0, interval=0.2):
    """Every distinct value `read` gives over `seconds`: how a test shows that something it
    refused (a navigation, say) never happened."""
    seen = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = read()
        if value not in seen:
            seen.append(value)
        time.sleep(interval)
    return seen


# Marks the window's current document; MARKED_PAGE then reads its address, or null once another
# document has replaced it.
MARK_PAGE = "window.__e2eMarked = true; return null"
MARKED_PAGE = "return window.__e2eMarked === true ? location.href : null"


class Display:
    """A private Xvfb server."""

    def __init__(self, width=1280, height=1024):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        xvfb = f"Xvfb (pid {self.process.pid})"
        try:
            # Xvfb writes its display number once it listens.
            number, _ = _read_line(read_end, b"", f"{xvfb} to name its display", CLIENT_SECONDS, xvfb)
            if not number.strip():
                raise ConnectionError(f"{xvfb} named an empty display")
        except BaseException:
            self.process.kill()
            wait_for_exit(self.process)
            raise
        finally:
            os.close(read_end)
        self.name = f":{number.strip()}"

    def close(self):
        stop_process(self.process)


class WindowManager:
    """openbox on a display, as every user has a window manager: a shown window's moves and
    resizes become requests that it carries out a moment later, unlike on bare Xvfb."""

    def __init__(self, name, env):
        if name != "openbox":
            raise ValueError(f"unknown window manager {name!r}")
        self.env = env
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(self._managing, what=f"openbox managing display {env['DISPLAY']}")

    def _managing(self):
        if self.process.poll() is not None:
            raise RuntimeError("openbox ended at start")
        root = run_client(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.env,
                          f"xprop -root on display {self.env['DISPLAY']}", check=False).stdout
        return "window id #" in root

    def close(self):
        stop_process(self.process)


# Where X servers put their sockets. XWayland's must be writable by all (mode 1777), as
# systemd-tmpfiles leaves it at boot, or mutter gives up on XWayland and aborts.
X11_SOCKETS = "/tmp/.X11-unix"


def ensure_x11_sockets_folder(path=X11_SOCKETS):
    """Makes `path` a folder of mode 1777: creates it, or sets the mode of one we own."""
    try:
        os.mkdir(path)
    except FileExistsError:
        pass  # there before, or made a moment ago by a test running beside this one
    info = os.lstat(path)
    if not stat.S_ISDIR(info.st_mode):
        raise RuntimeError(f"{path} is not a folder: XWayland cannot put its socket there")
    if stat.S_IMODE(info.st_mode) == 0o1777:
        return
    if info.st_uid != os.geteuid():
        raise RuntimeError(f"{path} has mode {stat.S_IMODE(info.st_mode):o} and belongs to user {info.st_uid}: "
                           "XWayland needs it writable by all (1777), which only its owner can set")
    os.chmod(path, 0o1777)


def x11_display_of(log):
    """The public X11 display mutter names in its log (":N"), or None before it has."""
    match = re.search(r"Using public X11 display (:\d+)", log)
    return match.group(1) if match else None


class WaylandCompositor:
    """mutter as a headless Wayland compositor on a virtual monitor, with XWayland (`x11`) or
    without. `env` has the session bus and the runtime folder (mode 0700) it needs; its log goes
    to `log_path`. `wayland_name` is the Wayland display (its socket in the runtime folder);
    `name` and `xauthority` are what X clients need for XWayland (None without it)."""

    def __init__(self, env, log_path, x11=True, width=1600, height=1000, wayland_name="wayland-e2e"):
        self.runtime_dir = env["XDG_RUNTIME_DIR"]
        self.log_path = log_path
        self.wayland_name = wayland_name
        self.x11 = x11
        self.name = self.xauthority = None
        if x11:
            ensure_x11_sockets_folder()
        command = ["mutter", "--wayland", "--headless", "--virtual-monitor", f"{width}x{height}",
                   f"--wayland-display={wayland_name}"] + ([] if x11 else ["--no-x11"])
        with open(log_path, "ab") as log:
            self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.what = f"mutter (pid {self.process.pid}, runtime folder {self.runtime_dir})"
        try:
            self._wait(self._opened, lambda: f"to answer on its Wayland display {wayland_name}" +
                       (" and name its X11 display" if x11 else ""))
            if x11:
                self.env = dict(env, DISPLAY=self.name, XAUTHORITY=self.xauthority)
                self._wait(self._managing_x11, lambda: f"to manage its X11 display {self.name}")
        except BaseException:
            self.close()
            raise

    def _wait(self, ready, awaited):
        """Waits until `ready` is true; mutter ending first fails at once. Both say what was awaited
        and end with mutter's log."""
        def ready_or_ended():
            return "ended" if self.process.poll() is not None else ready()
        if wait_for(ready_or_ended, timeout=CLIENT_SECONDS,
                    what=lambda: f"{self.what} {awaited()}{self.log_tail()}") == "ended":
            raise RuntimeError(f"{self.what} ended with status {self.process.returncode} while waiting for it "
                               f"{awaited()}{self.log_tail()}")

    def _opened(self):
        if not self._answers():
            return False
        if not self.x11:
            return True
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            self.name = x11_display_of(log.read())
        # XWayland lets in the clients that show the cookie mutter writes beside the socket.
        cookies = glob.glob(os.path.join(self.runtime_dir, ".mutter-Xwaylandauth.*"))
        self.xauthority = cookies[0] if cookies else None
        return bool(self.name and self.xauthority)

    def _answers(self):
        """Whether a client on the Wayland socket gets an answer. The socket is there a moment
        before mutter runs (and also when it then aborts); a wl_display.sync is done only then."""
        path = os.path.join(self.runtime_dir, self.wayland_name)
        if not os.path.exists(path):
            return False
        timeout = limit(CLIENT_SECONDS)
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            client.settimeout(timeout)
            try:
                client.connect(path)
                # wl_display (object 1) request 0, sync, whose new wl_callback is object 2.
                client.sendall(struct.pack("<III", 1, 12 << 16 | 0, 2))
                received = b""
                while True:
                    chunk = client.recv(4096)
                    if not chunk:
                        raise ConnectionError(f"{self.what} closed {path} before answering")
                    received += chunk
                    # Each event: the object it comes from, then its size and number in one word.
                    while len(received) >= 8:
                        sender, size_and_event = struct.unpack_from("<II", received)
                        if sender == 2 and size_and_event & 0xFFFF == 0:  # wl_callback.done
                            return True
                        size = max(size_and_event >> 16, 8)
                        if len(received) < size:
                            break
                        received = received[size:]
            except TimeoutError:
                raise Timeout(_timed_out(timeout, f"{self.what} to answer on {path}")) from None

    def _managing_x11(self):
        # The first X client starts XWayland; mutter answers as its window manager once it is up.
        root = run_client(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.env,
                          f"xprop -root on the X11 display {self.name} of {self.what}", check=False).stdout
        return "window id #" in root

    def log_tail(self, lines=20):
        """The end of mutter's log, to close a failure's message with."""
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                tail = log.read().splitlines()[-lines:]
        except FileNotFoundError:
            return ""
        return f"; the log {self.log_path} ends:\n" + "\n".join(tail)

    def close(self):
        stop_process(self.process)


# A session bus that starts no service on demand (the standard one would activate, say, a keyring).
_BUS_WITHOUT_ACTIVATION = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class SessionBus:
    """A private D-Bus session bus; with `activation` off, only what a test starts is on it."""

    def __init__(self, env, activation=True, config_dir=None):
        command = ["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"]
        what = "dbus-daemon to start a session bus"
        if not activation:
            config = os.path.join(config_dir, "session-bus.conf")
            with open(config, "w") as f:
                f.write(_BUS_WITHOUT_ACTIVATION % tempfile.gettempdir())
            command = ["dbus-daemon", "--config-file=" + config, "--fork", "--print-address=1", "--print-pid=1"]
            what += " with " + config
        output = run_client(command, env, what).stdout
        address, pid = output.strip().splitlines()[:2]
        self.address = address
        self.pid = int(pid)

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass


class Inspector:
    """The test build's inspection socket: one JSON request and answer per line, answered in order."""

    def __init__(self, path, timeout=CLIENT_SECONDS):
        self.path = path
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        # With a time limit, a connect to a socket whose queue is full fails at once instead of
        # waiting without one.
        self.socket.settimeout(limit(timeout))
        try:
            self.socket.connect(path)
        except OSError as error:
            self.socket.close()
            raise ConnectionError(f"cannot connect to the inspection socket {path}: {error}") from None
        self.received = b""
        # What earlier requests, given up on, asked: their answers come before the next one's.
        self.owed = []
        self.unsent = None

    def ask(self, request, what, timeout=ANSWER_SECONDS):
        """Sends the request and gives its answer; `what` names it if no answer comes in time."""
        if self.unsent:
            raise ConnectionError(f"the inspection socket {self.path} was given up: {self.unsent} was not sent whole")
        timeout = limit(timeout)
        deadline = time.monotonic() + timeout
        try:
            self.socket.settimeout(timeout)
            self.socket.sendall(json.dumps(request).encode() + b"\n")
        except TimeoutError:
            # The program would read the rest of it as the start of the next request.
            self.unsent = what
            self.close()
            raise Timeout(_timed_out(timeout, f"the program to take {what} from {self.path}")) from None
        try:
            while True:
                while b"\n" not in self.received:
                    self.socket.settimeout(max(deadline - time.monotonic(), 0.001))
                    chunk = self.socket.recv(65536)
                    if not chunk:
                        raise ConnectionError(f"the program closed the inspection socket {self.path} "
                                              f"before answering {what}")
                    self.received += chunk
                line, _, self.received = self.received.partition(b"\n")
                if not self.owed:
                    return json.loads(line)
                self.owed.pop(0)
        except TimeoutError:
            late = f" (after the answers still owed to {', '.join(self.owed)})" if self.owed else ""
            self.owed.append(what)
            raise Timeout(_timed_out(timeout, f"the program to answer {what}{late}")) from None

    def close(self):
        try:
            self.socket.close()
        except OSError:
            pass


class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


_xlib = None


def _x11():
    """libX11, loaded once (by its soname: a search runs ldconfig, too slow for a step that is timed)."""
    global _xlib
    if _xlib is None:
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XMoveWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int]
        xlib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                               ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                               ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
        xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                    ctypes.POINTER(_XEvent)]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        _xlib = xlib
    return _xlib


def send_delete_window(display_name, xid, move_to=None, window=None, timeout=CLIENT_SECONDS, xauthority=None):
    """Sends WM_DELETE_WINDOW to a window, as a window manager's close button does. (xdotool's
    windowclose destroys the X window instead, which no user close ever does.) `window` (its
    label) names it in a failure; `xauthority` is the cookie file of a display that asks for one.

    With `move_to` = (x, y) it first moves the window there and sends the close the moment the
    move has been carried out (a window manager does it a moment later), with no process start
    in between.

    Xlib waits without a limit for a display that does not answer, and ends the whole process
    when the display goes: the calls run in a forked child, killed after `timeout` seconds."""
    what = f"the close of window {xid}" + (f" ({window})" if window else "") + f" on display {display_name}"
    xlib = _x11()  # loaded here: a child forked from a process with threads must not load libraries
    timeout = limit(timeout)
    read_end, write_end = os.pipe()
    child = os.fork()
    if child == 0:
        try:
            os.close(read_end)
            if xauthority:
                os.environ["XAUTHORITY"] = xauthority
            try:
                _close_window(xlib, display_name, xid, move_to, what)
                report = "ok"
            except Timeout as error:
                report = f"timeout {error}"
            except Exception as error:
                report = f"error {error}"
            os.write(write_end, report.replace("\n", " ").encode() + b"\n")
        finally:
            os._exit(0)
    os.close(write_end)
    try:
        report, _ = _read_line(read_end, b"", what, timeout, f"the X client (pid {child})")
    finally:
        os.close(read_end)
        os.kill(child, signal.SIGKILL)
        os.waitpid(child, 0)
    kind, _, message = report.partition(" ")
    if kind == "timeout":
        raise Timeout(message)
    if kind != "ok":
        raise RuntimeError(message)


def _close_window(xlib, display_name, xid, move_to, what):
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        raise RuntimeError(f"cannot open display {display_name} for {what}")
    try:
        if move_to:
            root = xlib.XDefaultRootWindow(display)
            x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()

            def place():
                xlib.XTranslateCoordinates(display, xid, root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                           ctypes.byref(child))
                return x.value, y.value
            before = place()
            xlib.XMoveWindow(display, xid, *move_to)
            xlib.XSync(display, 0)
            wait_for(lambda: place() != before, interval=0.002,
                     what=lambda: f"window {xid} on display {display_name} moved from {before} to {move_to} "
                                  f"(at {place()})")
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = xid
        event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        xlib.XSendEvent(display, xid, 0, 0, ctypes.byref(event))
        xlib.XSync(display, 0)
    finally:
        xlib.XCloseDisplay(display)


class ServicePortLock:
    """The stand-in service listens on the port compiled into the test build, so only one test
    process at a time may run it; others wait here (CTest runs test files in parallel)."""

    def __init__(self, origin, timeout=600.0):
        port = int(origin.rsplit(":", 1)[-1].strip("/"))
        path = os.path.join(tempfile.gettempdir(), f"plumoki-e2e-service-{port}.lock")
        self.file = open(path, "w")
        deadline = time.monotonic() + timeout
        while True:
            try:
                fcntl.flock(self.file, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    self.file.close()
                    raise Timeout(_timed_out(timeout, f"the lock {path} on the service port {port}, which another "
                                                      "test running the stand-in holds")) from None
                time.sleep(0.2)
        # Something that does not take the lock (a benchmark run by hand) may still hold the port.
        while not self._port_is_free(port):
            if time.monotonic() > deadline:
                self.file.close()
                raise Timeout(_timed_out(timeout, f"port {port} on 127.0.0.1 to be free (held by something that "
                                                  f"does not take the lock {path})"))
            time.sleep(0.2)

    @staticmethod
    def _port_is_free(port):
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
            probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                probe.bind(("127.0.0.1", port))
                return True
            except OSError:
                return False

    def close(self):
        self.file.close()


def _identifier():
    if not IDENTIFIER:
        raise RuntimeError("PLUMOKI_IDENTIFIER is not set")
    return IDENTIFIER


# The desktops a session runs on: an Xvfb display (under WINDOW_MANAGER, if set), or mutter as a
# Wayland compositor with XWayland or without it.
XVFB = "xvfb"
WAYLAND = "wayland"
WAYLAND_ONLY = "wayland-only"


class Session:
    """One desktop session with the program in it, on the `desktop` given. Restartable; files
    survive restarts."""

    def __init__(self, extra_env=None, bus_activation=True, window_manager=WINDOW_MANAGER, desktop=XVFB):
        if not BINARY:
            raise RuntimeError("PLUMOKI_BINARY is not set")
        if desktop not in (XVFB, WAYLAND, WAYLAND_ONLY):
            raise ValueError(f"unknown desktop {desktop!r}")
        self.root = tempfile.mkdtemp(prefix="plumoki-e2e-")
        self.home = os.path.join(self.root, "home")
        self.runtime_dir = os.path.join(self.root, "run")
        os.makedirs(self.home)
        os.makedirs(self.runtime_dir, mode=0o700)
        self.display = self.bus = self.window_manager = self.process = self.inspector = None
        # Window ids seen in window states, by the window's label: X clients' failures name the window.
        self._labels = {}
        self.stderr_path = os.path.join(self.root, "program.log")
        try:
            self._start_desktop(extra_env, bus_activation, window_manager, desktop)
        except BaseException:
            self.close()
            raise

    def _start_desktop(self, extra_env, bus_activation, window_manager, desktop):
        if desktop == XVFB:
            self.display = Display()
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
        }
        # No GDK_BACKEND: the program picks X11 or Wayland itself, as in a user's session.
        if self.display:
            self.env["DISPLAY"] = self.display.name
        self.bus = SessionBus(self.env, bus_activation, self.root)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        if desktop != XVFB:
            self.display = WaylandCompositor(self.env, os.path.join(self.root, "mutter.log"), x11=desktop == WAYLAND)
            self.env["WAYLAND_DISPLAY"] = self.display.wayland_name
            if self.display.name:
                self.env.update(DISPLAY=self.display.name, XAUTHORITY=self.display.xauthority)
        self.env.update(extra_env or {})
        # mutter is a window manager of its own.
        if window_manager and desktop == XVFB:
            self.window_manager = WindowManager(window_manager, self.env)

    @property
    def config_dir(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], _identifier())

    @property
    def autostart_entry(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "autostart", _identifier() + ".desktop")

    def start(self, extra_env=None, wait=True):
        env = dict(self.env, **(extra_env or {}))
        env["PLUMOKI_INSPECT_SOCKET"] = os.path.join(self.root, "inspect.sock")
        if os.path.exists(env["PLUMOKI_INSPECT_SOCKET"]):
            os.unlink(env["PLUMOKI_INSPECT_SOCKET"])
        self.log = open(self.stderr_path, "ab")
        self.process = subprocess.Popen([BINARY], env=env, stdout=self.log, stderr=self.log)
        if wait:
            # The socket file appears at bind time, a moment before the program listens on it.
            path = env["PLUMOKI_INSPECT_SOCKET"]
            self.inspector = wait_for(lambda: Inspector(path), what=f"the program listening on {path}")
            self.wait_for_page("main")
        return self.process

    def wait_for_page(self, label, timeout=90.0):
        """Waits until the window's page has loaded and its script has run."""
        return wait_for(lambda: self.eval(label, "return document.readyState === 'complete' && "
                                                 "document.querySelector('#root > *') !== null") is True,
                        timeout=timeout, what=f"the page of {label}")

    def wait_for_sticky_note(self, label, since=None, timeout=90.0):
        """Waits until the sticky note has finished opening: shown, its page loaded (the shell then
        shows and focuses it) and its page's own request to be shown and focused carried out. A
        scenario that moves the focus or the stacking before that loses it to the late request.
        With `since`, a state this gave before, waits for the note to open afresh after it (its
        page brought back). Gives the window's state."""
        def counts(state):
            return state["pageLoads"], state["pageCalls"].get("show_current_window_when_ready", 0)

        before = counts(since) if since else (0, 0)

        def ready():
            state = self.windows().get(label)
            if not state or not state["visible"]:
                return None
            return state if all(now > then for now, then in zip(counts(state), before)) else None
        return wait_for(ready, timeout=timeout,
                        what=f"{label} shown, its page loaded and its own request to be shown carried out")

    def ask(self, request, what, timeout=ANSWER_SECONDS):
        """One request to the inspection socket; `what` names it in a failure."""
        answer = self.inspector.ask(request, what, timeout)
        if not answer.get("ok"):
            raise RuntimeError(f"{what}: {answer.get('error', 'inspection failed')}")
        return answer.get("value")

    def eval(self, label, script, what=None):
        """Runs `script` as the body of an async function in the window's page; gives its JSON result."""
        lines = [line.strip() for line in script.splitlines() if line.strip()]
        what = what or f"the script {lines[0][:60] if lines else ''!r}... in {label}"
        return self.ask({"op": "eval", "label": label, "script": script}, what)

    def call(self, label, command, args=None):
        """Calls a command or built-in operation from the window's page through the bridge;
        gives {"ok": value} or {"error": text}."""
        return self.eval(label, CALL_BRIDGE % (json.dumps(command), json.dumps(args or {})),
                         what=f"the command {command} from {label}")

    def windows(self):
        states = {state["label"]: state for state in self.ask({"op": "windows"}, "the list of windows")}
        self._labels.update({str(state["xid"]): label for label, state in states.items()})
        return states

    def window(self, label):
        return self.ask({"op": "window", "label": label}, f"the state of {label}")

    def set_inner_size(self, label, width, height):
        """Asks the window for a new inner size through its own resize, as the end of a drag of its
        edge does (for desktops with no pointer to drag with)."""
        self.ask({"op": "set_inner_size", "label": label, "width": width, "height": height},
                 f"the resize of {label} to {width}x{height}")

    def x(self, *command, window=None, timeout=CLIENT_SECONDS, check=True):
        """Runs an X client (xprop, xwininfo, xdotool, xmodmap, import) against this session's display;
        gives its output. `window` names the window it acts on, where no window id in the command does."""
        if not self.display.name:
            raise RuntimeError(f"no X11 display for {command[0]}: this session's compositor runs without XWayland")
        windows = [window] if window else [self._labels[arg] for arg in command if arg in self._labels]
        what = " ".join(command) + (f" in {', '.join(windows)}" if windows else "") + f" on display {self.display.name}"
        return run_client(command, self.env, what, timeout, check).stdout

    def on_bus(self, *command, what=None, timeout=CLIENT_SECONDS, check=True):
        """Runs a D-Bus client (busctl, gdbus, a script) on this session's bus; gives its output.
        `what` names the call, where the command says too much or too little."""
        what = (what or " ".join(command)) + f" on the bus {self.bus.address}"
        return run_client(command, self.env, what, timeout, check).stdout

    def request_close(self, label):
        """Asks the window to close through X, like a click on a window manager's close button."""
        send_delete_window(self.display.name, self.windows()[label]["xid"], window=label,
                           xauthority=self.env.get("XAUTHORITY"))

    def stop(self, sig=signal.SIGTERM):
        if self.inspector:
            self.inspector.close()
            self.inspector = None
        if self.process:
            stop_process(self.process, grace=10, sig=sig)
        if getattr(self, "log", None):
            self.log.close()

    def program_log(self):
        try:
            with open(self.stderr_path, encoding="utf-8", errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def close(self):
        self.stop(signal.SIGKILL)
        # Also after a start that failed halfway: each part that was started is ended. The bus goes
        # last: mutter that loses it ends at once, leaving XWayland's lock files behind.
        for part in (self.window_manager, self.display, self.bus):
            if part:
                part.close()
        shutil.rmtree(self.root, ignore_errors=True)
