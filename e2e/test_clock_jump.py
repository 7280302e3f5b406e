"""The widget after the computer wakes: the wall clock jumps hours ahead while the page's timers,
which run on a clock that stood still during the sleep, have not moved on. Within 3 s of the jump
the speech bubble's clock and the open to-do panel's tabs follow the wall clock: an evening at
22:15 becomes 07:15 the next morning, and a to-do due at 08:00 moves from "예정" to "오늘".

The program runs under libfaketime: its wall clock, and that of the web processes it starts, is
the real one plus an offset read from a file at every look, which the test rewrites to jump; the
monotonic clock is left alone, as a sleep leaves it."""

import datetime
import json
import os
import time
import unittest
import zoneinfo

import ui
from harness import Session, wait_for

FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
# A zone without daylight saving, so the local midnight between the two times is fixed.
ZONE = "Asia/Seoul"
TODOS_KEY = "plumoki-desktop:todos:v1"
RUNTIME_KEY = "plumoki-desktop:runtime:v1"
TITLE = "아침 산책"
JUMP_LIMIT_S = 3.0
# After a failure the views are watched this much longer, so the message can tell when they caught up.
WATCH_AFTER_FAILURE_S = 65.0
WEEKDAYS = "월화수목금토일"  # datetime's weekday(): Monday is 0
VIEW_NAMES = {"bubble": "the bubble", "tabs": "the tabs", "listed": "the list"}

READ_VIEWS = """
const bubble = document.querySelector('.speech-bubble');
const part = selector => { const el = bubble && bubble.querySelector(selector); return el ? el.textContent : null; };
return {
  bubble: bubble && bubble.getAttribute('data-kind') === 'clock' ? part('.clock-date') + ' ' + part('.clock-time')
                                                                 : bubble && bubble.textContent,
  tabs: [...document.querySelectorAll('.todo-tabs [role=tab]')].map(tab => tab.textContent),
  listed: [...document.querySelectorAll('.todo-list .todo-title')].map(title => title.textContent),
  // The wall clock, and the clock of the page's timers (which a sleep stops).
  wall: Date.now(),
  timers: performance.now(),
};
"""

# The stand-in listens on the compiled-in origin's port: one test process at a time.
from service_port import setUpModule, tearDownModule  # noqa: E402,F401


class FakeWallClock:
    """The program's wall clock: the real one plus an offset that libfaketime reads from a file
    at every look (FAKETIME_NO_CACHE), so a rewrite reaches every process at once."""

    def __init__(self, directory, zone):
        self.path = os.path.join(directory, "faketime")
        self.zone = zone
        self.offset = 0

    def env(self):
        return {"LD_PRELOAD": FAKETIME_LIBRARY, "FAKETIME_TIMESTAMP_FILE": self.path, "FAKETIME_NO_CACHE": "1",
                "FAKETIME_DONT_FAKE_MONOTONIC": "1"}

    def set(self, at):
        """Sets the wall clock to `at` (an aware datetime) now; it runs on from there."""
        # Whole seconds: a fraction's delimiter would depend on the reader's locale.
        self.offset = round(at.timestamp() - time.time())
        temporary = self.path + ".new"
        with open(temporary, "w") as f:
            f.write("%+d\n" % self.offset)
        os.replace(temporary, self.path)

    def now(self):
        return datetime.datetime.fromtimestamp(time.time() + self.offset, self.zone)


def clock_text(at):
    """The bubble's clock at `at`: "MM.DD(요일) HH:MM"."""
    return at.strftime("%m.%d") + "(%s) " % WEEKDAYS[at.weekday()] + at.strftime("%H:%M")


def tab_labels(today, upcoming, completed=0):
    return ["오늘 %d" % today, "예정 %d" % upcoming, "완료 %d" % completed]


def evening_ahead(zone):
    """The next 22:15 local time at least five minutes ahead of the real clock, so the stand-in's
    certificate (valid from its making for 30 days) holds for the whole test."""
    soon = datetime.datetime.now(zone) + datetime.timedelta(minutes=5)
    evening = soon.replace(hour=22, minute=15, second=0, microsecond=0)
    return evening if evening > soon else evening + datetime.timedelta(days=1)


def unlink_faketime_shared_memory(pid):
    # libfaketime names a semaphore and a shared memory object after the program's pid and
    # removes them only in its exit handlers, which the program does not run even on SIGTERM.
    for name in ("faketime_shm_%d" % pid, "sem.faketime_sem_%d" % pid):
        try:
            os.unlink(os.path.join("/dev/shm", name))
        except FileNotFoundError:
            pass


class WakeFromSleepTest(unittest.TestCase):
    def setUp(self):
        self.zone = zoneinfo.ZoneInfo(ZONE)
        self.session = Session({"TZ": ZONE}, bus_activation=False)
        self.addCleanup(self.session.close)
        self.clock = FakeWallClock(self.session.root, self.zone)
        self.evening = evening_ahead(self.zone)
        self.clock.set(self.evening)
        # Ended before the session closes, also when the start fails halfway.
        self.addCleanup(self.end_program)
        self.service = ui.start_with_standin(self, self.session, self.clock.env())
        # The first sync only takes note of what is there; after it the bubble keeps the clock.
        wait_for(lambda: (ui.page_json(self.session, "main", RUNTIME_KEY) or {}).get("lastYoutubeVideoId"),
                 what="the first sync done")

    def end_program(self):
        process = self.session.process
        self.session.stop()
        if process:
            unlink_faketime_shared_memory(process.pid)

    def views(self):
        return self.session.eval("main", READ_VIEWS)

    def test_bubble_and_todo_tabs_follow_a_wall_clock_jump_across_midnight(self):
        session, clock, service = self.session, self.clock, self.service
        morning = (self.evening + datetime.timedelta(days=1)).replace(hour=7, minute=15, second=20)
        due = morning.replace(hour=8, minute=0, second=0)
        todo = {"id": "todo-e2e-walk", "title": TITLE, "dueAt": int(due.timestamp() * 1000), "completed": False,
                "createdAt": int(self.evening.timestamp() * 1000), "updatedAt": int(self.evening.timestamp() * 1000),
                "completedAt": None, "repeat": "none", "notifiedAt": None}
        session.eval("main", "localStorage.setItem(%s, %s); return null"
                     % (json.dumps(TODOS_KEY), json.dumps(json.dumps([todo]))))

        # The page starts over with the to-do as a minute of the wall clock starts. The jump comes
        # once its start-up work is over (the last of it the update check, answered about 4 s in)
        # and long before its pollers' next answers or the next minute: nothing else redraws the
        # bubble or the panel within the limit, so only a look at the wall clock can put them right.
        since = service.mark()
        clock.set(self.evening)
        ui.reload_page(session, "main")
        ui.wait_for_page_start_requests(service, since)
        ui.click(session, "main", ".pixel-dock button[title='할 일']")
        evening_tabs = tab_labels(today=0, upcoming=1)
        before = wait_for(lambda: (lambda v: v if v["tabs"] == evening_tabs and v["bubble"] == clock_text(clock.now())
                                   else None)(self.views()),
                          what=lambda: "the evening: the bubble %r and the tabs %r; saw %r"
                                       % (clock_text(clock.now()), evening_tabs, self.views()))
        # The page reads the faked wall clock.
        self.assertLess(abs(before["wall"] / 1000 - (time.time() + clock.offset)), 2.0, before)
        self.assertEqual(before["listed"], [])

        before_jump = clock.now()
        clock.set(morning)
        jumped_at = time.monotonic()
        expected = {"bubble": clock_text(morning), "tabs": tab_labels(today=1, upcoming=0), "listed": [TITLE]}
        right_after = {}
        at_limit = None
        while len(right_after) < len(expected) and time.monotonic() - jumped_at < WATCH_AFTER_FAILURE_S:
            seen = self.views()
            elapsed = time.monotonic() - jumped_at
            expected["bubble"] = clock_text(clock.now())
            for view, value in expected.items():
                if seen[view] == value:
                    right_after.setdefault(view, elapsed)
            if at_limit is None or elapsed <= JUMP_LIMIT_S:
                at_limit = (elapsed, seen, dict(expected))
            time.sleep(0.1)

        # The page's wall clock jumped ahead of its timers' clock by the jump.
        wall_ahead_s = ((seen["wall"] - before["wall"]) - (seen["timers"] - before["timers"])) / 1000
        self.assertAlmostEqual(wall_ahead_s, (morning - before_jump).total_seconds(), delta=2.0)
        late = [view for view in expected if right_after.get(view, WATCH_AFTER_FAILURE_S) > JUMP_LIMIT_S]
        if late:
            elapsed, seen, expected = at_limit
            caught_up = "; ".join("%s right after %.1f s" % (VIEW_NAMES[view], right_after[view]) if view in right_after
                                  else "%s still wrong after %.0f s" % (VIEW_NAMES[view], WATCH_AFTER_FAILURE_S)
                                  for view in late)
            self.fail("%.1f s after the wall clock jumped from %s to %s: expected the bubble %r, the tabs %r and the "
                      "list %r; saw the bubble %r, the tabs %r and the list %r (%s)"
                      % (elapsed, clock_text(before_jump), clock_text(morning), expected["bubble"], expected["tabs"],
                         expected["listed"], seen["bubble"], seen["tabs"], seen["listed"], caught_up))


if __name__ == "__main__":
    unittest.main()
