"""Memos typed into the widget's memo panel, torn off into sticky-note windows that follow and
feed the panel, survive restarts where they were left; deleting a memo under its open note and
undoing; several windows typing in turn; a due to-do's reminder and its completing action.

Everything the user does goes through real pointer and keyboard input."""

import json
import os
import signal
import unittest

import processes
import ui
from harness import Session, wait_for

MEMOS_KEY = "plumoki-desktop:memos:v1"
TODOS_KEY = "plumoki-desktop:todos:v1"
ALERTS_KEY = "plumoki.alert-history.v1"


# The stand-in listens on the compiled-in origin's port: one test process at a time.
from service_port import setUpModule, tearDownModule  # noqa: E402,F401


class MemoAndTodoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session({"TZ": "UTC"}, bus_activation=False)
        cls.addClassCleanup(cls.session.close)
        cls.service = ui.start_with_standin(cls, cls.session)

    def setUp(self):
        ui.key(self.session, "main", "Escape")
        # The key and the page's scripts take different ways in: a panel the last test left open
        # is gone before this one looks for its own.
        wait_for(lambda: self.session.eval("main", "return document.querySelector('.panel-scrim') === null"),
                 what="no panel open in main")

    # --- helpers ---

    def memos(self):
        return ui.page_json(self.session, "main", MEMOS_KEY) or []

    def memo_by_text(self, text):
        return next((memo for memo in self.memos() if memo["text"] == text), None)

    def open_memo_panel(self):
        if not self.session.eval("main", "return document.querySelector('.memo-panel') !== null"):
            ui.click(self.session, "main", ".pixel-dock button[title='메모']")
        wait_for(lambda: self.session.eval("main", "return document.querySelector('.memo-panel') !== null"),
                 what="the memo panel")

    def add_memo(self, text):
        """Types a memo into the panel's compose box and saves it; gives the stored memo."""
        self.open_memo_panel()
        ui.click(self.session, "main", ".memo-compose textarea")
        ui.type_text(self.session, "main", text)
        wait_for(lambda: self.session.eval("main", "return document.querySelector('.memo-compose textarea').value")
                 == text, what="the typed memo")
        ui.click(self.session, "main", ".memo-compose button", text="메모 저장")
        return wait_for(lambda: self.memo_by_text(text), what="the memo %r stored" % text)

    def card_index(self, memo_id):
        """The memo's card in the panel, found by its text."""
        memo = next(m for m in self.memos() if m["id"] == memo_id)
        texts = self.session.eval("main", "return [...document.querySelectorAll('.memo-card .memo-copy')]"
                                          ".map(e => e.textContent)")
        return texts.index(memo["text"])

    def panel_texts(self):
        return self.session.eval("main", "return [...document.querySelectorAll('.memo-card .memo-copy')]"
                                         ".map(e => e.textContent)")

    def tear_off(self, memo):
        self.open_memo_panel()
        label = "sticky-" + memo["id"]
        ui.click(self.session, "main", ".memo-card button", index=self.card_index(memo["id"]), text="포스트잇")
        self.session.wait_for_sticky_note(label)
        return label

    def note_text(self, label):
        return self.session.eval(label, "const t = document.querySelector('.sticky-note textarea'); "
                                        "return t ? t.value : null")

    def type_in_note(self, label, text):
        ui.click(self.session, label, ".sticky-note textarea")
        ui.key(self.session, label, "ctrl+End")
        ui.type_text(self.session, label, text)

    def note_status(self, label):
        return ui.text_of(self.session, label, ".sticky-save-status")

    def layout(self, label):
        with open(os.path.join(self.session.config_dir, "window-layouts.json"), encoding="utf-8") as f:
            return json.load(f)["windows"].get(label)

    # --- scenarios ---

    def test_torn_off_note_follows_typing_and_restarts_where_it_was(self):
        kept = self.add_memo("우유 사기")
        closed = self.add_memo("Call mom")
        self.assertEqual(self.panel_texts()[:2], ["Call mom", "우유 사기"])  # newest first
        self.assertEqual(ui.text_of(self.session, "main", ".memo-panel .panel-count"), "%02d" % len(self.memos()))

        kept_label = self.tear_off(kept)
        self.assertEqual(self.note_text(kept_label), "우유 사기")
        self.assertTrue(self.session.windows()[kept_label]["keepAbove"])  # a new memo is pinned
        closed_label = self.tear_off(closed)

        # Typing in the note saves as it goes; the widget's panel follows through storage events.
        # Each keystroke is saved; the widget reloads every save and must never write an older copy
        # back over the note's newer text.
        typed = " and eggs, flour, butter: 0123456789"
        self.type_in_note(kept_label, typed)
        kept_text = "우유 사기" + typed
        # The status reads 저장됨 before the first key is taken too: it counts once every key is in
        # and the widget has taken in the last save.
        wait_for(lambda: self.note_text(kept_label) == kept_text, what="every typed key in the note")
        wait_for(lambda: kept_text in self.panel_texts(), what="the panel showing the note's text")
        wait_for(lambda: self.note_status(kept_label) == "저장됨", what="the note saved")
        self.assertEqual(self.note_text(kept_label), kept_text)
        self.assertEqual(self.memo_by_text(kept_text)["id"], kept["id"])

        # Move the kept note by its header; its place is saved.
        moved = ui.drag_window(self.session, kept_label, ".sticky-title", -150, -90)
        wait_for(lambda: (lambda saved: saved and (saved["x"], saved["y"], saved["open"]) ==
                          (moved["x"], moved["y"], True))(self.layout(kept_label)), what="the note's place saved")

        ui.click(self.session, closed_label, ".sticky-close")
        wait_for(lambda: closed_label not in self.session.windows(), what="the closed note gone")
        wait_for(lambda: self.layout(closed_label)["open"] is False, what="the note recorded as closed")

        self.assertEqual(ui.quit_via_tray(self.session), 0)
        self.session.start(self.service.test_env())
        back = wait_for(lambda: self.session.windows().get(kept_label, {}).get("visible") and
                        self.session.windows()[kept_label], what="the open note back after the restart")
        self.assertEqual((back["x"], back["y"], back["width"], back["height"]),
                         (moved["x"], moved["y"], moved["width"], moved["height"]))
        # Its page's own request to be shown and focused also comes before the next test types.
        self.session.wait_for_sticky_note(kept_label)
        self.assertEqual(self.note_text(kept_label), kept_text)
        # Reopened notes start in one go at start-up; the closed one is not among them.
        self.assertNotIn(closed_label, self.session.windows())

    def test_a_note_dragged_before_its_page_took_the_press_lands_where_the_pointer_went(self):
        label = self.tear_off(self.add_memo("drag me"))
        start = self.session.windows()[label]
        title = ui.point_on(self.session, label, ".sticky-title")
        taken = ui.presses_taken(self.session, label)
        pages = processes.web_process_pids(self.session.process.pid)
        # The pages stand still while the button goes down and the pointer sets off, as a busy
        # page would: the note's page takes the press, and asks for the move, with the pointer
        # already on its way.
        for pid in pages:
            os.kill(pid, signal.SIGSTOP)
        try:
            ui.press(self.session, label, title)
            try:
                ui.move_pointer(self.session, label, -60, -40, steps=4)
            finally:
                for pid in pages:
                    os.kill(pid, signal.SIGCONT)
            ui.wait_for_press_taken(self.session, label, taken)
            ui.move_pointer(self.session, label, -90, -50, steps=6)
            ui.wait_for_window_at(self.session, label, start["x"] - 150, start["y"] - 90)
        finally:
            ui.release(self.session, label)

    def test_deleting_a_memo_under_its_open_note_and_undoing(self):
        self.add_memo("remember the keys")
        memo = self.add_memo("지울 메모")
        label = self.tear_off(memo)
        index = self.card_index(memo["id"])

        ui.click(self.session, "main", ".memo-card .memo-delete", index=index)
        wait_for(lambda: self.memo_by_text("지울 메모") is None, what="the memo deleted")
        wait_for(lambda: ui.text_of(self.session, label, ".sticky-note.missing p") == "메모를 찾지 못했어요.",
                 what="the note showing the missing memo")
        self.assertIn(label, self.session.windows())  # the window stays open
        self.assertEqual(ui.text_of(self.session, "main", ".undo-toast").replace("되돌리기", "").strip(),
                         "메모를 삭제했어요.")

        ui.click(self.session, "main", ".undo-toast button", text="되돌리기")
        wait_for(lambda: self.note_text(label) == "지울 메모", what="the note back after undo")
        restored = self.memo_by_text("지울 메모")
        self.assertEqual(restored, memo)
        self.assertEqual(self.card_index(memo["id"]), index)  # back at its old place
        self.assertEqual(ui.text_of(self.session, "main", ".undo-toast"), None)

    def test_windows_typing_in_turn_lose_nothing(self):
        first = self.add_memo("first:")
        second = self.add_memo("second:")
        third = self.add_memo("third:")
        first_label, second_label = self.tear_off(first), self.tear_off(second)

        # Turns without waiting for a window to settle: each write must keep the others' text.
        for turn in range(3):
            self.type_in_note(first_label, " a%d" % turn)
            self.type_in_note(second_label, " b%d" % turn)
            # The widget's own edit form writes the widget's copy of the whole list.
            self.open_memo_panel()
            ui.click(self.session, "main", ".memo-card button", index=self.card_index(third["id"]), text="수정")
            ui.key(self.session, "main", "ctrl+End")
            ui.type_text(self.session, "main", " c%d" % turn)
            ui.click(self.session, "main", ".memo-edit-form button", text="저장")

        expected = {first["id"]: "first: a0 a1 a2", second["id"]: "second: b0 b1 b2", third["id"]: "third: c0 c1 c2"}

        def stored():
            return {memo["id"]: memo["text"] for memo in self.memos() if memo["id"] in expected}

        wait_for(lambda: stored() == expected, what=lambda: "every window's typing stored (have %s)" % stored())
        wait_for(lambda: self.note_text(first_label) == expected[first["id"]] and
                 self.note_text(second_label) == expected[second["id"]], what="both notes current")
        wait_for(lambda: set(expected.values()) <= set(self.panel_texts()), what="the panel current")
        # Once every window has settled, the stored list still holds everything.
        wait_for(lambda: self.note_status(first_label) == "저장됨" and self.note_status(second_label) == "저장됨",
                 what="both notes saved")
        self.assertEqual(stored(), expected)

    def test_due_todo_reminds_and_its_action_completes_it(self):
        ui.click(self.session, "main", ".pixel-dock button[title='할 일']")
        ui.click(self.session, "main", ".todo-compose input[placeholder]")
        ui.type_text(self.session, "main", "물 마시기")
        wait_for(lambda: self.session.eval("main", "return document.querySelector('.todo-compose input[placeholder]')"
                                                   ".value") == "물 마시기", what="the typed to-do")
        # The date and time start at the current minute, so the new to-do is due at once.
        ui.click(self.session, "main", ".todo-compose button", text="추가")
        todo = wait_for(lambda: next((t for t in ui.page_json(self.session, "main", TODOS_KEY) or []
                                      if t["title"] == "물 마시기"), None), what="the to-do stored")
        alert_id = "todo-%s-%d" % (todo["id"], todo["dueAt"])

        def alert():
            history = ui.page_json(self.session, "main", ALERTS_KEY) or {"alerts": []}
            return next((a for a in history["alerts"] if a["id"] == alert_id), None)

        raised = wait_for(alert, what="the reminder in the alert history")
        self.assertEqual((raised["kind"], raised["title"], raised["body"], raised["readAt"]),
                         ("todo", "플루모키 할 일 알림", "물 마시기", None))
        self.assertEqual(raised["action"], {"type": "complete-todo", "taskId": todo["id"], "dueAt": todo["dueAt"]})
        wait_for(lambda: next(t for t in ui.page_json(self.session, "main", TODOS_KEY)
                              if t["id"] == todo["id"])["notifiedAt"], what="the to-do marked as announced")

        ui.key(self.session, "main", "Escape")
        bubble = wait_for(lambda: self.session.eval("main", """
            const b = document.querySelector('.speech-bubble');
            return b.getAttribute('data-variant') === 'todo' &&
                   [b.tagName, b.querySelector('.bubble-copy').firstChild.textContent,
                    b.querySelector('.bubble-emphasis').textContent, b.querySelector('.bubble-cta').textContent];"""),
            what="the reminder in the bubble")
        self.assertEqual(bubble, ["BUTTON", "할 일 있어!", "물 마시기", "눌러서 완료 →"])

        ui.click(self.session, "main", ".speech-bubble")
        done = wait_for(lambda: next(t for t in ui.page_json(self.session, "main", TODOS_KEY)
                                     if t["id"] == todo["id"]) if alert()["readAt"] else None,
                        what="the alert followed")
        self.assertTrue(done["completed"])
        self.assertIsNotNone(done["completedAt"])
        wait_for(lambda: self.session.eval("main", "return document.querySelector('.speech-bubble')"
                                                   ".getAttribute('data-kind')") == "clock",
                 what="the bubble back to the clock")

        ui.click(self.session, "main", ".pixel-dock button[title='할 일']")
        ui.click(self.session, "main", ".todo-tabs button", index=2)  # 완료
        wait_for(lambda: "물 마시기" in self.session.eval(
            "main", "return [...document.querySelectorAll('.todo-item[data-completed=true] .todo-title')]"
                    ".map(e => e.textContent)"), what="the to-do under 완료")


if __name__ == "__main__":
    unittest.main()
