"""Driving the program as its user does: pointer and keyboard through xdotool, the tray menu
through the same D-Bus calls a tray host makes, screenshots of the Xvfb display, and the
stand-in service started where the test build's origin points.

There is no window manager on the test display, so the helpers do its part: a window is raised
and given the input focus before it is clicked or typed into (what click-to-focus and the
always-on-top stacking would do).
"""

import json
import os
import re
import subprocess
import sys
import unittest

from harness import SERVICE_ORIGIN, run_client, stop_process, wait_for, wait_for_exit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "standin"))
from standin.client import StandIn  # noqa: E402

TRAY_MENU_PATH = "/MenuBar"

# Finds the index-th element matching a selector, optionally only those whose trimmed text is `text`.
_FIND = """
const text = %s;
const el = [...document.querySelectorAll(%s)].filter(e => text === null || e.textContent.trim() === text)[%d];
"""


def start_standin(test, session):
    """The stand-in on the compiled-in origin's port, stopped when the test ends."""
    if not SERVICE_ORIGIN:
        raise unittest.SkipTest("PLUMOKI_SERVICE_ORIGIN is not set")
    service = StandIn.for_origin(SERVICE_ORIGIN, os.path.join(session.root, "standin")).start()
    if isinstance(test, type):
        test.addClassCleanup(service.stop)
    else:
        test.addCleanup(service.stop)
    return service


def start_with_standin(test, session, extra_env=None):
    """Starts the stand-in, then the program against it, in a new home; both end with the test (or
    class). Gives the stand-in once the page's start-up requests are in and answered, so that a
    scenario's first mark of the log leaves them all out."""
    service = start_standin(test, session)
    session.start(dict(service.test_env(), **(extra_env or {})))
    wait_for_page_start_requests(service, since=0, first_start=True)
    return service


# What the widget's page asks the service for on its own each time it starts, at a start of the
# program as at a reload: each poller's first run (the catalogue; the community, with the room
# catalogue; the snapshot, then its look for an octopull room, made while the game is offline
# too), the idle lines, the music list, and the update check a few seconds in.
PAGE_START_REQUESTS = (
    ("GET", "/api/plumoki/avatar-assets"),
    ("GET", "/api/plumoki/avatar-palettes"),
    ("GET", "/api/plumoki/avatar-age14-runtime"),
    ("POST", "/api/plumoki/community"),
    ("GET", "/api/plumoki/backgrounds"),
    ("GET", "/api/plumoki/desktop-snapshot"),
    ("GET", "/api/octopull-relay"),
    ("GET", "/api/plumoki/dialogue"),
    ("GET", "/api/plumoki/bgm"),
    ("GET", "/api/plumoki/desktop-update"),
)
# Only where no heartbeat of the day is stored yet (the first start in a new home).
HEARTBEAT = ("POST", "/api/plumoki/desktop-telemetry")


def wait_for_page_start_requests(service, since, first_start=False, timeout=90.0):
    """Waits until the requests the widget's page sends on its own as it starts (a start or a
    reload after the mark `since`) have all come in and been answered, and nothing else since is
    still waiting for its answer. A scenario marks the log (service.mark()) for its own requests
    only after this: a start-up request that comes late is otherwise taken for one of its own."""
    awaited = PAGE_START_REQUESTS + ((HEARTBEAT,) if first_start else ())
    missing = []

    def settled():
        entries = service.requests(since=since)
        answered = {(e["method"], e["path"]) for e in entries if e["status"] is not None}
        missing[:] = [f"{method} {path}" for method, path in awaited if (method, path) not in answered]
        missing.extend(f"the answer to {e['method']} {e['path']}" for e in entries if e["status"] is None)
        return not missing
    wait_for(settled, timeout=timeout,
             what=lambda: f"the page's start-up requests after #{since} answered; still missing: {', '.join(missing)}")


def page_json(session, label, key):
    """A page-storage record of the window's origin, parsed (None when absent)."""
    text = session.eval(label, "return localStorage.getItem(%s)" % json.dumps(key))
    return None if text is None else json.loads(text)


def text_of(session, label, selector, index=0):
    return session.eval(label, "const el = document.querySelectorAll(%s)[%d]; return el ? el.textContent : null"
                        % (json.dumps(selector), index))


def element_rect(session, label, selector, index=0, text=None, scroll=False):
    """The element's box in window coordinates, or None. `scroll` brings it into view first; that
    also scrolls containers whose overflow is hidden, so it is only for things about to be clicked."""
    scrolling = "el.scrollIntoView({block: 'nearest'});" if scroll else ""
    return session.eval(label, _FIND % (json.dumps(text), json.dumps(selector), index) + """
        if (!el) return null;
        %s
        const r = el.getBoundingClientRect();
        return {left: r.left, top: r.top, width: r.width, height: r.height,
                x: r.left + r.width / 2, y: r.top + r.height / 2};
    """ % scrolling)


def xid(session, label):
    return str(session.windows()[label]["xid"])


def give_focus(session, label):
    """Gives the window the input focus and waits until it has it."""
    window = xid(session, label)
    # (xdotool's own --sync gives up after 15 s without a word.)
    session.x("xdotool", "windowfocus", window)
    wait_for(lambda: session.x("xdotool", "getwindowfocus").strip() == window, what="the input focus in " + label)
    return window


def focus(session, label):
    """Raises the window and gives it the input focus, as a window manager does on a click."""
    session.x("xdotool", "windowraise", xid(session, label))
    return give_focus(session, label)


def _point(rect, at):
    """The rectangle's centre, or `at` = (dx, dy) from its top-left corner."""
    return (rect["x"], rect["y"]) if at is None else (rect["left"] + at[0], rect["top"] + at[1])


def click(session, label, selector, index=0, text=None, at=None):
    """A left click on the element's centre (or on `at` = (dx, dy) from its top-left corner)."""
    rect = wait_for(lambda: element_rect(session, label, selector, index, text, scroll=True),
                    what="%s in %s" % (selector, label))
    x, y = _point(rect, at)
    window = focus(session, label)
    session.x("xdotool", "mousemove", "--window", window, str(round(x)), str(round(y)), "click", "1")
    return rect


def dom_click(session, label, selector, index=0, text=None):
    """A click dispatched by the page itself, for desktops where no X client reaches the window (a
    Wayland session without XWayland); false when no such element is there yet."""
    return session.eval(label, _FIND % (json.dumps(text), json.dumps(selector), index) + """
        if (!el) return false;
        el.click();
        return true;
    """)


def point_on(session, label, selector, at=None):
    """The element's centre (or `at` = (dx, dy) from its top-left corner) in window coordinates."""
    return _point(wait_for(lambda: element_rect(session, label, selector, scroll=True),
                           what="%s in %s" % (selector, label)), at)


def press(session, label, point):
    """Puts the pointer on `point` of the window and presses the primary button."""
    window = focus(session, label)
    session.x("xdotool", "mousemove", "--window", window, str(round(point[0])), str(round(point[1])))
    session.x("xdotool", "mousedown", "1", window=label)


def move_pointer(session, label, dx, dy, steps=10):
    """Moves the pointer by (dx, dy) in small steps."""
    moved_x = moved_y = 0
    for step in range(1, steps + 1):
        # Relative moves: the pointer may leave the window (negative window coordinates).
        step_x, step_y = round(dx * step / steps) - moved_x, round(dy * step / steps) - moved_y
        session.x("xdotool", "mousemove_relative", "--", str(step_x), str(step_y), window=label)
        moved_x, moved_y = moved_x + step_x, moved_y + step_y


def release(session, label):
    session.x("xdotool", "mouseup", "1", window=label)


def drag(session, label, selector, dx, dy, steps=10, at=None):
    """Presses on the element, moves by (dx, dy) in small steps and releases."""
    press(session, label, point_on(session, label, selector, at))
    try:
        move_pointer(session, label, dx, dy, steps)
    finally:
        release(session, label)


# Counts the primary presses the page has handled (from the first time it is run in the page).
_COUNT_PRESSES = """
if (window.__e2ePresses === undefined) {
  window.__e2ePresses = 0;
  window.addEventListener('mousedown', event => { if (event.button === 0) window.__e2ePresses += 1; }, true);
}
return window.__e2ePresses;
"""


def presses_taken(session, label):
    """How many primary presses the window's page has handled since this was first asked."""
    return session.eval(label, _COUNT_PRESSES, what="the presses %s has taken" % label)


def wait_for_press_taken(session, label, before):
    """Waits until the page has handled a press after `before` (a count of presses_taken): then it
    has also asked the shell for whatever the press starts, and the shell has done it (the page's
    messages to the shell come in order with the answers of its scripts)."""
    wait_for(lambda: presses_taken(session, label) > before, what="%s to take the press" % label)


def wait_for_window_at(session, label, x, y):
    """Waits until the window is at (x, y); gives its state there."""
    seen = {}

    def there():
        seen.update(session.windows()[label])
        return (seen["x"], seen["y"]) == (x, y) and dict(seen)
    return wait_for(there, what=lambda: "%s at (%d, %d), last at (%s, %s)" % (label, x, y, seen.get("x"), seen.get("y")))


def drag_window(session, label, selector, dx, dy):
    """Moves the window by (dx, dy) by its drag region `selector`, as a user does: presses, and once
    the page has taken the press (and asked the shell to move the window), moves the pointer and
    lets go when the window has followed it there. Gives the window's state there."""
    start = session.windows()[label]
    point = point_on(session, label, selector)
    before = presses_taken(session, label)
    press(session, label, point)
    try:
        wait_for_press_taken(session, label, before)
        move_pointer(session, label, dx, dy)
        return wait_for_window_at(session, label, start["x"] + dx, start["y"] + dy)
    finally:
        release(session, label)


def type_text(session, label, text):
    """Types into whatever has the keyboard focus inside the window."""
    bind_keys_for(session, text)
    focus(session, label)
    session.x("xdotool", "type", "--delay", "15", text, window=label)


def bind_keys_for(session, text):
    """Gives each character of `text` outside ASCII a key of its own, kept for the session.
    Left to itself, xdotool maps a spare key to such a character for one keystroke and maps it
    back at once; a busy program that reads the new keymap only after that sees an unmapped key
    and drops the character. A key that stays mapped reads the same whenever it is read."""
    bound = session.__dict__.setdefault("_bound_keys", {})  # character -> keycode, oldest first
    wanted = sorted({char for char in text if ord(char) > 0x7E} - bound.keys())
    if not wanted:
        return
    keys = [int(code) for code in re.findall(r"^keycode\s+(\d+) =\s*$", session.x("xmodmap", "-pke"), re.M)]
    # Out of unmapped keys, the characters bound longest ago give theirs up.
    evicted = [char for char in bound if char not in text][:max(0, len(wanted) - len(keys))]
    keys += [bound.pop(char) for char in evicted]
    if len(keys) < len(wanted):
        raise RuntimeError(f"more characters outside ASCII than free keys in {text!r}")
    expressions = []
    for char, code in zip(wanted, keys):
        bound[char] = code
        expressions += ["-e", f"keycode {code} = U{ord(char):04X}"]
    session.x("xmodmap", *expressions)


def key(session, label, *keys):
    focus(session, label)
    session.x("xdotool", "key", *keys, window=label)


def park_pointer(session):
    """Moves the pointer to the display's corner, so nothing shows a hover state."""
    session.x("xdotool", "mousemove", "0", "0")


def reload_page(session, label, timeout=90.0):
    """Reloads the window's page and waits for the new page to be up (as long as for a start's:
    where the service is slow to answer, what the page loads from it holds up its load)."""
    session.eval(label, "window.__e2eOldPage = true; setTimeout(() => location.reload(), 0); return null")
    wait_for(lambda: session.eval(label, "return window.__e2eOldPage === undefined && "
                                         "document.readyState === 'complete' && "
                                         "document.querySelector('#root > *') !== null") is True,
             timeout=timeout, what="the reloaded page of %s" % label)


def invoke(session, label, command, args=None):
    """A command through the page's bridge: {"ok": value} or {"error": text}."""
    return session.call(label, command, args)


# --- tray ---------------------------------------------------------------------------------------

def _bus_name_of(session, pid):
    listing = session.on_bus("busctl", "--user", "list", "--no-pager", "--no-legend", what="the list of bus names")
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) > 1 and fields[0].startswith(":") and fields[1] == str(pid):
            return fields[0]
    return None


def tray_item(session, label_text):
    """Activates a tray menu item the way a tray host does (dbusmenu `Event` "clicked")."""
    name = wait_for(lambda: _bus_name_of(session, session.process.pid),
                    what=f"the program (pid {session.process.pid}) on the bus {session.bus.address}")
    layout = session.on_bus("gdbus", "call", "--session", "--dest", name, "--object-path", TRAY_MENU_PATH,
                            "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]",
                            what=f"the tray menu's layout (GetLayout on {TRAY_MENU_PATH} of {name})")
    items = {m.group(2): m.group(1) for m in re.finditer(r"\((\d+), \{'label': <'([^']*)'>", layout)}
    if label_text not in items:
        raise AssertionError("no tray item %r in %s" % (label_text, layout))
    # The quit item ends the program before it can answer: the call's outcome says nothing.
    session.on_bus("gdbus", "call", "--session", "--dest", name, "--object-path", TRAY_MENU_PATH,
                   "--method", "com.canonical.dbusmenu.Event", "--", items[label_text], "clicked", "<int32 0>", "0",
                   what=f"a click on the tray item {label_text!r} (Event on {TRAY_MENU_PATH} of {name})", check=False)


def quit_via_tray(session):
    """The tray's quit item; returns the exit status."""
    tray_item(session, "플루모키 종료")
    status = wait_for_exit(session.process, 20)
    session.stop()
    return status


# --- screen ---------------------------------------------------------------------------------------

class Screenshot:
    """An RGB picture of one window, read from a binary PPM."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not header or header.group(3) != b"255":
            raise ValueError("not an 8-bit PPM: %s" % path)
        self.width, self.height = int(header.group(1)), int(header.group(2))
        self.pixels = data[header.end():]

    def pixel(self, x, y):
        x, y = int(x), int(y)
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError("pixel (%d, %d) outside %dx%d" % (x, y, self.width, self.height))
        at = 3 * (y * self.width + x)
        return tuple(self.pixels[at:at + 3])


def screenshot(session, label, png_path=None):
    """Captures the window; also keeps it as a PNG when `png_path` is given."""
    ppm = os.path.join(session.root, "capture-%s.ppm" % label)
    session.x("import", "-window", xid(session, label), "-depth", "8", "ppm:" + ppm)
    if png_path:
        os.makedirs(os.path.dirname(png_path), exist_ok=True)
        # ImageMagick's own convert (not whatever else is called convert on the PATH).
        run_client(["/usr/bin/convert", ppm, png_path], session.env, f"convert {ppm} to {png_path}")
    return Screenshot(ppm)


def artifacts_dir(session):
    return os.environ.get("PLUMOKI_E2E_ARTIFACTS") or session.root


def hex_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def colour_distance(a, b):
    return max(abs(int(p) - int(q)) for p, q in zip(a[:3], b[:3]))


# --- notifications --------------------------------------------------------------------------------

# Records every shell event the page receives, with its payload; NOTIFICATION_CLICKS reads them.
RECORD_SHELL_EVENTS = """
window.__e2eEvents = [];
window.addEventListener('plumoki-shell-event', e => window.__e2eEvents.push([e.detail.event, e.detail.payload]));
return null;
"""
NOTIFICATION_CLICKS = "return window.__e2eEvents.filter(e => e[0] === 'desktop-notification-clicked')"


class NotificationDaemon:
    """python3-dbusmock's notification daemon on the session's bus, recording what it gets."""

    def __init__(self, session):
        self.session = session
        self.process = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"],
                                        env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: "org.freedesktop.Notifications" in session.on_bus(
            "busctl", "--user", "list", "--no-pager", "--no-legend", what="the list of bus names", check=False),
            what=f"the notification daemon (pid {self.process.pid}) on the bus {session.bus.address}")

    def notifications(self):
        """(summary, body) of every Notify call so far."""
        calls = self.session.on_bus("gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                                    "--object-path", "/org/freedesktop/Notifications",
                                    "--method", "org.freedesktop.DBus.Mock.GetCalls",
                                    what="the notification daemon's calls (GetCalls)")
        found = []
        for match in re.finditer(r"'Notify', \[<'[^']*'>, <uint32 \d+>, <'[^']*'>, <'((?:[^'\\]|\\.)*)'>, "
                                 r"<'((?:[^'\\]|\\.)*)'>", calls):
            found.append((match.group(1), match.group(2)))
        return found

    def emit(self, name, signature, args):
        """Sends one of the service's signals as if a user had acted on a notification."""
        self.session.on_bus("gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                            "--object-path", "/org/freedesktop/Notifications",
                            "--method", "org.freedesktop.DBus.Mock.EmitSignal",
                            "org.freedesktop.Notifications", name, signature, args,
                            what=f"the notification daemon's {name} signal")

    def click(self, notification_id):
        self.emit("ActionInvoked", "us", "[<uint32 %d>, <'default'>]" % notification_id)

    def dismiss(self, notification_id):
        self.emit("NotificationClosed", "uu", "[<uint32 %d>, <uint32 2>]" % notification_id)

    def close(self):
        stop_process(self.process)
