"""Application windows only ever show the application: `main` keeps its page whatever asks it to
leave (a script, a form, a link, a new window, a dropped link), remote windows never enter the
application's scheme, a remote page racing into it gets no answer from the native side, the reply
code reaches only documents of the service origin, and only the application's pages save files."""

import json
import os
import signal
import subprocess
import time
import unittest

import ui
from harness import MARK_PAGE, MARKED_PAGE, Session, observe, read_line, stop_process, wait_for
from processes import web_process_pids
from secret_service import keyring_codes, start_keyring
from service_port import setUpModule, tearDownModule  # noqa: F401

OWN_PAGE = "plumoki://localhost/index.html"
# Refused under the page's policy: a document served without it would run the string.
TRY_EVAL = "try { eval('1'); return 'ran'; } catch (error) { return error.name; }"
DRAG_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "drag_source.py")
# Keeps where the page last saw a drag, in its own coordinates. Over an editable field the page
# sees only its entering and leaving (the field takes the drag over), elsewhere its moves too.
RECORD_DRAG = """
window.__e2eDragAt = null;
if (!window.__e2eDragRecorded) {
  window.__e2eDragRecorded = true;
  for (const type of ['dragenter', 'dragover', 'dragleave']) {
    window.addEventListener(type, e => { window.__e2eDragAt = [e.clientX, e.clientY]; }, true);
  }
}
return null;
"""


def read_text(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def title(session, label):
    return session.eval(label, "return document.readyState === 'complete' ? document.title : null")


class NavigationPolicyTest(unittest.TestCase):
    def setUp(self):
        self.session = Session()
        self.addCleanup(self.session.close)
        start_keyring(self, self.session)
        self.service = ui.start_with_standin(self, self.session)

    def requested(self, path):
        return [entry["path"] for entry in self.service.requests(path=path)]

    def open_link_window(self, path):
        self.assertEqual(self.session.call("main", "open_link_window", {"url": self.service.url(path)}), {"ok": None})
        wait_for(lambda: title(self.session, "plumoki-link") == "page:" + path, what="the link window on " + path)

    def assert_keeps_page(self, label, page, seconds=3.0):
        """The marked document stays the window's document."""
        self.assertEqual(observe(lambda: self.session.eval(label, MARKED_PAGE), seconds), [page])

    def drag_link(self, url, label, point):
        """Drags `url` from a GTK drag source with the real pointer and drops it on `point` of the
        window, and waits until the window has taken the drop or refused it (the target asks the
        source for the data only after the button is released, later still on a busy machine)."""
        if getattr(self, "drag_source", None):
            stop_process(self.drag_source)
        source = self.drag_source = subprocess.Popen(["/usr/bin/python3", DRAG_SOURCE, url, "10", "10"], env=self.session.env,
                                  stdout=subprocess.PIPE, text=True)
        self.addCleanup(source.stdout.close)
        self.addCleanup(stop_process, source)
        self.assertEqual(read_line(source, "the drag source's window").strip(), "ready")
        target = self.session.windows()[label]
        self.session.eval(label, RECORD_DRAG)
        x, y = target["x"] + round(point[0]), target["y"] + round(point[1])
        self.session.x("xdotool", "mousemove", "--sync", "90", "90", "mousedown", "1")
        steps = 12
        for step in range(1, steps + 1):
            self.session.x("xdotool", "mousemove", "--sync", str(90 + (x - 90) * step // steps),
                           str(90 + (y - 90) * step // steps))
            time.sleep(0.05)
        # Released before the window has answered the drag at that point, the source gives the
        # drop up (a busy program answers late).
        drop = [round(point[0]), round(point[1])]
        dragged_at = lambda: self.session.eval(label, "return window.__e2eDragAt")  # noqa: E731
        wait_for(lambda: dragged_at() == drop,
                 what=lambda: f"the drag seen by {label} at {drop} (last at {dragged_at()})")
        self.session.x("xdotool", "mouseup", "1")
        self.assertEqual(read_line(source, f"the end of the drop on {label}").strip(), "ended")

    def test_main_keeps_its_page_whatever_asks_it_to_leave(self):
        session = self.session
        session.eval("main", MARK_PAGE)
        attempts = {
            "location": "location.href = %s",
            "form": "const f = document.createElement('form'); f.method = 'get'; f.action = %s;"
                    "document.body.append(f); f.submit();",
            "link": "const a = document.createElement('a'); a.href = %s; document.body.append(a); a.click();",
            "link-blank": "const a = document.createElement('a'); a.href = %s; a.target = '_blank';"
                          "document.body.append(a); a.click();",
            "window": "window.open(%s);",
        }
        for name, script in attempts.items():
            with self.subTest(name):
                session.eval("main", script % json.dumps(self.service.url("/page/main-" + name)) + "; return null")
                # The page still answers, and answers as the application.
                self.assertEqual(session.call("main", "app.version"), {"ok": "0.7.31"})
        # Another of the application's pages is no more welcome than a remote one.
        session.eval("main", "location.href = %s; return null" % json.dumps(OWN_PAGE + "?elsewhere"))

        # The same scripts do move a remote window: the attempts above were real navigations.
        self.open_link_window("/page/link-start")
        session.eval("plumoki-link", "location.href = %s; return null" % json.dumps(self.service.url("/page/link-moved")))
        wait_for(lambda: title(session, "plumoki-link") == "page:/page/link-moved", what="the link window moved")

        self.assert_keeps_page("main", OWN_PAGE)
        for name in attempts:
            self.assertEqual(self.requested("/page/main-" + name), [], name)
        self.assertEqual(sorted(session.windows()), ["main", "plumoki-link"])
        self.assertEqual(session.window("main")["uri"], OWN_PAGE)

    def test_main_shows_only_its_own_page_after_a_script_moves_its_address(self):
        session = self.session
        self.assertEqual(session.eval("main", TRY_EVAL), "EvalError")
        asset = session.eval("main", "return document.querySelector('script[src]').getAttribute('src')")
        for path in ["/elsewhere", asset]:
            with self.subTest(path):
                session.eval("main", MARK_PAGE)
                session.eval("main", "history.pushState({}, '', %s); location.reload(); return null" % json.dumps(path))
                self.assertEqual(observe(lambda: session.eval("main", "return window.__e2eMarked === true")), [True])
                self.assertEqual(session.eval("main", TRY_EVAL), "EvalError")
                session.eval("main", "history.replaceState({}, '', %s); return null" % json.dumps(OWN_PAGE))

        # The web process lost while the address is elsewhere: the page comes back at its own.
        session.eval("main", "history.pushState({}, '', '/elsewhere'); return null")
        for pid in web_process_pids(session.process.pid):
            os.kill(pid, signal.SIGKILL)
        wait_for(lambda: session.eval("main", "return document.readyState === 'complete' && location.href")
                 == OWN_PAGE, what="main's page back after its web process was lost")
        self.assertEqual(session.eval("main", TRY_EVAL), "EvalError")
        self.assertEqual(session.call("main", "app.version"), {"ok": "0.7.31"})

    def test_a_remote_window_never_enters_the_application(self):
        session = self.session
        self.open_link_window("/page/remote")
        session.eval("plumoki-link", MARK_PAGE)
        for target in [OWN_PAGE, "PLUMOKI://localhost/index.html#sticky/x", "plumoki://elsewhere/index.html"]:
            with self.subTest(target):
                session.eval("plumoki-link", "location.href = %s; return null" % json.dumps(target))
        session.eval("plumoki-link", "window.open(%s); return null" % json.dumps(OWN_PAGE))
        self.assert_keeps_page("plumoki-link", self.service.url("/page/remote"))
        self.assertEqual(sorted(session.windows()), ["main", "plumoki-link"])

    def test_a_remote_page_racing_into_the_application_gets_no_answer(self):
        session = self.session
        self.assertEqual(session.call("main", "secret.set_reply_code", {"code": "246810"}), {"ok": None})
        wait_for(lambda: keyring_codes(session) == ["246810"], what="the code in the keyring")
        session.eval("main", MARK_PAGE)
        self.assertEqual(session.call("main", "open_reply_window", {"accessCode": "135790"}), {"ok": None})
        wait_for(lambda: title(session, "plumoki-reply") == "reply:code=135790", what="the reply page")
        session.eval("plumoki-reply", MARK_PAGE)

        # Every command and the operations that would hurt, posted in a tight loop from the moment
        # the page starts a load of the application's page until well after.
        session.eval("plumoki-reply", """
            const calls = [
              ['secret.delete_reply_code', {}], ['secret.set_reply_code', {code: '000000'}],
              ['secret.get_reply_code', {}], ['process.restart', {}], ['autostart.enable', {}],
              ['window.hide', {}], ['app.version', {}], ['event.listen', {event: 'desktop-sync-request'}],
              ['http_request', {request: {method: 'GET', path: '/api/plumoki/desktop-snapshot'}}],
              ['open_game_window', {}], ['open_link_window', {url: %s}], ['open_external_url', {url: %s}],
              ['open_sticky_note', {noteId: 'race', alwaysOnTop: false}],
              ['open_reply_window', {accessCode: '111111'}], ['set_window_opacity', {opacity: 0.5}],
              ['close_current_window', {}], ['show_current_window_when_ready', {}],
              ['set_current_window_always_on_top', {enabled: false}],
              ['send_desktop_notification', {title: 't', body: 'b', alertId: 'a'}],
              ['native_notification_available', {}],
            ];
            const race = window.__race = {posted: 0, refused: 0, answered: [], done: false};
            const post = ([cmd, args]) => {
              try {
                window.webkit.messageHandlers.plumoki.postMessage({cmd, args})
                  .then(value => race.answered.push([cmd, value]), () => race.refused++);
                race.posted++;
              } catch (error) {
                race.refused++;
              }
            };
            const until = Date.now() + 3000;
            setTimeout(() => { location.href = 'plumoki://localhost/index.html'; }, 0);
            (function loop() {
              for (let i = 0; i < 20; i++) calls.forEach(post);
              if (Date.now() < until) setTimeout(loop, 0); else race.done = true;
            })();
            return null;
        """ % (json.dumps(self.service.url("/page/race")), json.dumps(self.service.url("/page/race"))))
        wait_for(lambda: session.eval("plumoki-reply", "return window.__race.done"), what="the race over")
        race = session.eval("plumoki-reply", "return window.__race")
        self.assertEqual(race["answered"], [])
        self.assertGreater(race["refused"], 1000)

        self.assert_keeps_page("plumoki-reply", self.service.url("/plumoki?desktopReply=1"), seconds=1)
        self.assertEqual(keyring_codes(session), ["246810"])
        self.assertEqual(session.call("main", "secret.get_reply_code"), {"ok": "246810"})
        self.assertEqual(session.eval("main", MARKED_PAGE), OWN_PAGE)  # never restarted or reloaded
        self.assertEqual(sorted(session.windows()), ["main", "plumoki-reply"])
        self.assertTrue(session.window("main")["visible"])
        self.assertEqual(self.requested("/page/race"), [])

    def test_the_reply_code_reaches_only_service_documents_across_navigations(self):
        session = self.session
        self.assertEqual(session.call("main", "open_reply_window", {"accessCode": "123456"}), {"ok": None})
        wait_for(lambda: title(session, "plumoki-reply") == "reply:code=123456", what="the reply page")
        # Out to another origin, back to the service, then to the application's scheme (refused).
        session.eval("plumoki-reply", "document.getElementById('other-origin').click(); return null")
        wait_for(lambda: title(session, "plumoki-reply") == "foreign:no-code", what="the foreign page")
        self.assertIsNone(session.eval("plumoki-reply", "return window.__PLUMOKI_DESKTOP_REPLY_CODE__ ?? null"))
        session.eval("plumoki-reply", "document.getElementById('other-origin').click(); return null")
        wait_for(lambda: title(session, "plumoki-reply") == "reply:code=123456", what="the reply page again")
        session.eval("plumoki-reply", MARK_PAGE)
        session.eval("plumoki-reply", "location.href = %s; return null" % json.dumps(OWN_PAGE))
        self.assert_keeps_page("plumoki-reply", self.service.url("/plumoki?desktopReply=1"))

    def test_a_link_dropped_on_the_widget_leaves_it_as_it_was(self):
        session = self.session
        session.eval("main", MARK_PAGE)
        before = session.window("main")
        self.drag_link(self.service.url("/page/dropped-on-main"), "main", (before["width"] / 2, before["height"] / 2))

        # Drops do arrive: one on an editable field of the widget fills it in, and one on a remote
        # window navigates it.
        ui.click(session, "main", ".pixel-dock button[title='메모']")
        field = wait_for(lambda: ui.element_rect(session, "main", ".memo-compose textarea"), what="the memo field")
        self.drag_link(self.service.url("/page/dropped-in-field"), "main", (field["x"], field["y"]))
        wait_for(lambda: self.service.url("/page/dropped-in-field") in session.eval(
            "main", "return document.querySelector('.memo-compose textarea').value"), what="the link in the field")
        self.open_link_window("/page/link-start")
        self.drag_link(self.service.url("/page/dropped-on-link"), "plumoki-link", (200, 200))
        wait_for(lambda: title(session, "plumoki-link") == "page:/page/dropped-on-link", what="the dropped link")

        self.assert_keeps_page("main", OWN_PAGE)
        self.assertEqual(self.requested("/page/dropped-on-main"), [])
        self.assertEqual(self.requested("/page/dropped-in-field"), [])
        after = session.window("main")
        self.assertEqual({k: after[k] for k in ("uri", "visible", "x", "y", "width", "height")},
                         {k: before[k] for k in ("uri", "visible", "x", "y", "width", "height")})

    def test_only_the_application_saves_files(self):
        session = self.session
        downloads = os.path.join(session.home, "Downloads")
        save = """
            const a = document.createElement('a');
            a.href = %s; a.download = %s;
            document.body.append(a); a.click(); a.remove();
            return null;
        """
        self.open_link_window("/page/files")
        for name, href in [("remote-blob.txt", "URL.createObjectURL(new Blob(['remote']))"),
                           ("remote-data.txt", "'data:text/plain,remote'")]:
            session.eval("plumoki-link", save % (href, json.dumps(name)))
        session.eval("main", save % ("URL.createObjectURL(new Blob(['mine']))", json.dumps("backup.json")))
        # The file appears when the download starts and is whole when it finishes.
        saved = os.path.join(downloads, "backup.json")
        wait_for(lambda: read_text(saved) == "mine", what="the page's own file saved")
        # The remote pages asked first: a file of theirs would be there by now, or come in a moment.
        self.assertEqual(observe(lambda: sorted(os.listdir(downloads)), seconds=1), [["backup.json"]])
        self.assertEqual(session.window("main")["uri"], OWN_PAGE)


if __name__ == "__main__":
    unittest.main()
