"""The windows of the application's own pages share one web process: five sticky notes open with
the widget in one process, typing in a note reaches the widget's panel, a closed note leaves the
others working, and when that process dies every application window comes back with its
content. Remote pages (the game) get a process of their own."""

import json
import os
import signal
import time
import unittest

import ui
from harness import Session, wait_for
from processes import web_process_pids

MEMOS_KEY = "plumoki-desktop:memos:v1"
NOTE_IDS = ["shared-%d" % n for n in range(5)]

# The stand-in listens on the compiled-in origin's port: one test process at a time.
from service_port import setUpModule, tearDownModule  # noqa: E402,F401


class SharedWebProcessTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session({"TZ": "UTC"}, bus_activation=False)
        cls.addClassCleanup(cls.session.close)
        cls.service = ui.start_with_standin(cls, cls.session)

    # --- helpers ---

    def memo_texts(self):
        return {memo["id"]: memo["text"] for memo in ui.page_json(self.session, "main", MEMOS_KEY) or []}

    def panel_texts(self):
        return self.session.eval("main", "return [...document.querySelectorAll('.memo-card .memo-copy')]"
                                         ".map(e => e.textContent)")

    def note_text(self, label):
        return self.session.eval(label, "const t = document.querySelector('.sticky-note textarea'); "
                                        "return t ? t.value : null")

    def open_memo_panel(self):
        if not self.session.eval("main", "return document.querySelector('.memo-panel') !== null"):
            ui.click(self.session, "main", ".pixel-dock button[title='메모']")
        wait_for(lambda: self.session.eval("main", "return document.querySelector('.memo-panel') !== null"),
                 what="the memo panel")

    def type_in_note(self, label, text):
        ui.click(self.session, label, ".sticky-note textarea")
        ui.key(self.session, label, "ctrl+End")
        ui.type_text(self.session, label, text)
        wait_for(lambda: ui.text_of(self.session, label, ".sticky-save-status") == "저장됨",
                 what="%s saved" % label)

    def web_processes(self):
        return web_process_pids(self.session.process.pid)

    def mark_pages(self, labels):
        for label in labels:
            self.session.eval(label, "window.__e2eBeforeCrash = true; return null")

    def wait_for_fresh_page(self, label):
        wait_for(lambda: self.session.eval(label, "return window.__e2eBeforeCrash === undefined && "
                                                  "document.readyState === 'complete' && "
                                                  "document.querySelector('#root > *') !== null") is True,
                 timeout=60, what="the page of %s back" % label)

    # --- the scenario ---

    def test_notes_share_the_widget_process_and_come_back_when_it_dies(self):
        session = self.session
        now = int(time.time() * 1000)
        memos = [{"id": note_id, "text": "메모 %d" % n, "color": "yellow", "pinned": False,
                  "createdAt": now - n, "updatedAt": now - n} for n, note_id in enumerate(NOTE_IDS)]
        session.eval("main", "localStorage.setItem(%s, %s); return null"
                     % (json.dumps(MEMOS_KEY), json.dumps(json.dumps({"notes": memos}))))
        ui.reload_page(session, "main")
        labels = ["sticky-" + note_id for note_id in NOTE_IDS]
        for label, memo in zip(labels, memos):
            self.assertEqual(session.call("main", "open_sticky_note", {"noteId": memo["id"], "alwaysOnTop": False}),
                             {"ok": None})
            session.wait_for_sticky_note(label)
            wait_for(lambda: self.note_text(label) == memo["text"], what="%s showing its memo" % label)
        # Six windows, one web process.
        shared = self.web_processes()
        self.assertEqual(len(shared), 1, "web processes with main and five notes: %s" % shared)
        # Each note keeps its transparent, frameless look.
        self.assertEqual(session.eval(labels[0], "return getComputedStyle(document.documentElement)"
                                                 ".backgroundColor"), "rgba(0, 0, 0, 0)")

        # Typing in a note reaches the widget's panel.
        self.open_memo_panel()
        self.type_in_note(labels[1], " 우유")
        wait_for(lambda: "메모 1 우유" in self.panel_texts(), what="the panel showing the typed note")

        # Closing a note leaves the others working.
        ui.click(session, labels[0], ".sticky-close")
        wait_for(lambda: labels[0] not in session.windows(), what="the closed note gone")
        self.type_in_note(labels[2], " 빵")
        wait_for(lambda: "메모 2 빵" in self.panel_texts(), what="the panel after a note closed")
        open_labels = labels[1:]
        for label in open_labels:
            self.assertTrue(session.windows()[label]["visible"])
        # The bridge still answers a note.
        self.assertIn("ok", session.call(labels[3], "app.version"))

        # The shared process dies: every application window brings its page back, nothing is lost.
        self.mark_pages(["main"] + open_labels)
        opened = {label: session.windows()[label] for label in open_labels}
        os.kill(shared[0], signal.SIGKILL)
        for label in ["main"] + open_labels:
            self.wait_for_fresh_page(label)
        # Each note brought back asks to be shown and focused again: typing waits for that.
        for label in open_labels:
            session.wait_for_sticky_note(label, since=opened[label])
        expected = {label: text for label, text in zip(labels[1:], ["메모 1 우유", "메모 2 빵", "메모 3", "메모 4"])}
        for label, text in expected.items():
            wait_for(lambda: self.note_text(label) == text, what="%s back with its text" % label)
        self.assertEqual({k: v for k, v in self.memo_texts().items() if k != NOTE_IDS[0]},
                         {note_id: text for note_id, text in zip(NOTE_IDS[1:], expected.values())})
        self.open_memo_panel()
        wait_for(lambda: set(expected.values()) <= set(self.panel_texts()), what="the panel back with every memo")
        # Still working after the crash: typing in a note reaches the panel again.
        self.type_in_note(labels[4], " 끝")
        wait_for(lambda: "메모 4 끝" in self.panel_texts(), what="the panel after the crash")
        after_crash = self.web_processes()
        self.assertNotIn(shared[0], after_crash)
        self.assertEqual(len(after_crash), 1, "web processes after the crash: %s" % after_crash)

        # A remote page runs in a process of its own.
        application = set(self.web_processes())
        self.assertIn("ok", session.call("main", "open_game_window"))
        wait_for(lambda: session.windows().get("plumoki-game", {}).get("visible"), what="the game window")
        wait_for(lambda: len(set(self.web_processes()) - application) == 1, what="a web process for the game")


if __name__ == "__main__":
    unittest.main()
