"""A due to-do's reminder on the session's notification service (python3-dbusmock's notification
daemon): exactly one notification per due time with the reminder's texts, none again while the
due check keeps running or after the page starts over, and a click on it that brings the hidden
widget back with the reminder, whose action completes the to-do."""

import unittest

import ui
from harness import Session, wait_for

TODOS_KEY = "plumoki-desktop:todos:v1"
ALERTS_KEY = "plumoki.alert-history.v1"
RUNTIME_KEY = "plumoki-desktop:runtime:v1"
TITLE = "물 마시기"
REMINDER = ("플루모키 할 일 알림", TITLE)
# The main view looks for due to-dos once a second; a repeat would come within one period.
DUE_CHECK_PERIOD_S = 1.0

BUBBLE = """
const b = document.querySelector('.speech-bubble');
return b.getAttribute('data-variant') === 'todo' &&
       [b.tagName, b.querySelector('.bubble-emphasis').textContent, b.querySelector('.bubble-cta').textContent];
"""


# The stand-in listens on the compiled-in origin's port: one test process at a time.
from service_port import setUpModule, tearDownModule  # noqa: E402,F401


class TodoReminderTest(unittest.TestCase):
    def setUp(self):
        self.session = Session({"TZ": "UTC"}, bus_activation=False)
        self.addCleanup(self.session.close)
        # On the bus before the program starts, so notifications count as permitted.
        self.daemon = ui.NotificationDaemon(self.session)
        self.addCleanup(self.daemon.close)
        self.service = ui.start_with_standin(self, self.session)
        # The first community sync only takes note of what is there; it announces nothing.
        wait_for(lambda: (ui.page_json(self.session, "main", RUNTIME_KEY) or {}).get("lastYoutubeVideoId"),
                 what="the first sync done")

    def todo(self, todo_id):
        return next((t for t in ui.page_json(self.session, "main", TODOS_KEY) or [] if t["id"] == todo_id), None)

    def alert(self, alert_id):
        history = ui.page_json(self.session, "main", ALERTS_KEY) or {"alerts": []}
        return next((a for a in history["alerts"] if a["id"] == alert_id), None)

    def assert_no_repeat(self, why):
        # Several due-check periods on the page's own clock (its timers fire in the order they are
        # due, so the checks have run by then even on a page that was held up): a reminder that
        # was not kept as announced comes back in one.
        self.session.eval("main", "await new Promise(done => setTimeout(done, %d)); return true"
                          % round(3 * DUE_CHECK_PERIOD_S * 1000))
        self.assertEqual(self.daemon.notifications(), [REMINDER], why)

    def test_due_todo_posts_one_notification_and_its_click_leads_to_completing_it(self):
        session = self.session
        ui.click(session, "main", ".pixel-dock button[title='할 일']")
        ui.click(session, "main", ".todo-compose input[placeholder]")
        ui.type_text(session, "main", TITLE)
        wait_for(lambda: session.eval("main", "return document.querySelector('.todo-compose input[placeholder]')"
                                              ".value") == TITLE, what="the typed title")
        # The date and time start at the current minute, so the new to-do is due at once.
        ui.click(session, "main", ".todo-compose button", text="추가")
        todo = wait_for(lambda: next((t for t in ui.page_json(session, "main", TODOS_KEY) or []
                                      if t["title"] == TITLE), None), what="the to-do stored")
        alert_id = "todo-%s-%d" % (todo["id"], todo["dueAt"])

        self.assertEqual(wait_for(lambda: self.daemon.notifications(), what="the reminder posted"), [REMINDER])
        wait_for(lambda: self.todo(todo["id"])["notifiedAt"], what="the to-do kept as announced")
        self.assert_no_repeat("the due check announced the same due time again")

        # A page that starts over reads the to-do as announced and the alert as known.
        ui.reload_page(session, "main")
        self.assert_no_repeat("the restarted page announced the same due time again")
        self.assertIsNone(self.todo(todo["id"])["completedAt"])

        # Clicked while the widget is hidden behind an open panel.
        ui.click(session, "main", ".pixel-dock button[title='할 일']")
        wait_for(lambda: ui.element_rect(session, "main", ".todo-panel"), what="the to-do panel")
        session.eval("main", ui.RECORD_SHELL_EVENTS)
        self.assertEqual(ui.invoke(session, "main", "window.hide"), {"ok": None})
        wait_for(lambda: not session.windows()["main"]["visible"], what="main hidden")
        # The daemon numbered its one notification 1.
        self.daemon.click(1)
        wait_for(lambda: session.windows()["main"]["visible"], what="main shown by the click")
        wait_for(lambda: session.eval("main", ui.NOTIFICATION_CLICKS), what="the click reaching the page")
        self.assertEqual(session.eval("main", ui.NOTIFICATION_CLICKS), [["desktop-notification-clicked", alert_id]])
        wait_for(lambda: ui.element_rect(session, "main", ".todo-panel") is None, what="the open panel closed")
        self.assertEqual(wait_for(lambda: session.eval("main", BUBBLE), what="the reminder in the bubble"),
                         ["BUTTON", TITLE, "눌러서 완료 →"])
        # The click shows the reminder; its action is the user's next step.
        self.assertFalse(self.todo(todo["id"])["completed"])

        ui.click(session, "main", ".speech-bubble")
        done = wait_for(lambda: (lambda t: t if t["completed"] else None)(self.todo(todo["id"])),
                        what="the to-do completed")
        self.assertIsNotNone(done["completedAt"])
        self.assertIsNotNone(self.alert(alert_id)["readAt"])
        self.assertEqual(self.daemon.notifications(), [REMINDER])


if __name__ == "__main__":
    unittest.main()
