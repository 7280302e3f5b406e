"""A scripted day against the stand-in service: a live stream starts, a video appears, a game
room opens and a reply arrives; the bubble shows the right alert, the history lists them, and
following each opens the right window. Then a service outage while the widget sits hidden in the
tray: the snapshot poller backs off, recovers, and the widget is current when it is shown again.

Pollers run on their own schedule (one to five minutes); the scenario makes them run by
reloading the widget's page, which starts every poller with a run at once. The mailbox access
code is typed into the settings panel; these sessions run no keyring, so the code lives in the
page's memory only and the reply comes last, after the final reload."""

import time
import unittest

import ui
from harness import SERVICE_ORIGIN, ServicePortLock, Session, wait_for

ALERTS_KEY = "plumoki.alert-history.v1"
RUNTIME_KEY = "plumoki-desktop:runtime:v1"
SETTINGS_KEY = "plumoki-desktop:settings:v1"
SNAPSHOT = "/api/plumoki/desktop-snapshot"
MESSAGES = "/api/plumoki/messages"
# Asked for only by the avatar-catalogue poller, which runs every five minutes.
CATALOGUE = "/api/plumoki/avatar-palettes"

BUBBLE = """
const b = document.querySelector('.speech-bubble');
return {kind: b.getAttribute('data-kind'), variant: b.getAttribute('data-variant'), tag: b.tagName,
        text: b.innerText.replace(/[ \\n\\t]+/g, ' ').trim()};  // no-break spaces stay
"""

HISTORY_ENTRIES = """
return [...document.querySelectorAll('.notification-center__list > li')].map(li => {
  const item = li.querySelector('.notification-center__item');
  return {read: li.getAttribute('data-read'), label: item.getAttribute('aria-label'),
          kind: item.querySelector('.notification-center__kind').textContent.replace('●', '').trim(),
          title: item.querySelector('b, strong').textContent};
});
"""

# Records the shell's events as the page receives them.
RECORD_EVENTS = """
window.__e2eEvents = [];
window.addEventListener('plumoki-shell-event', e => window.__e2eEvents.push([Date.now(), e.detail.event]));
return null;
"""


# As after the computer slept: the page's clock jumps ten minutes ahead of its timers. Records
# when (by the real clock) each sync request reaches the page.
CLOCK_JUMPS_AHEAD = """
const realNow = Date.now.bind(Date);
Date.now = () => realNow() + 10 * 60 * 1000;
window.__e2eSyncHeardAt = [];
window.addEventListener('plumoki-shell-event', e => {
  if (e.detail.event === 'desktop-sync-request') window.__e2eSyncHeardAt.push(realNow());
});
return null;
"""

# The stand-in listens on the compiled-in origin's port: one test process at a time.
from service_port import setUpModule, tearDownModule  # noqa: E402,F401


class ServiceScenario(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session({"TZ": "UTC"}, bus_activation=False)
        cls.addClassCleanup(cls.session.close)
        # The previous class's stand-in may still be letting go of the port.
        port = int(SERVICE_ORIGIN.rsplit(":", 1)[-1].strip("/"))
        wait_for(lambda: ServicePortLock._port_is_free(port), what="the service port free")
        cls.service = ui.start_with_standin(cls, cls.session)

    def alerts(self):
        return (ui.page_json(self.session, "main", ALERTS_KEY) or {"alerts": []})["alerts"]

    def alert(self, alert_id):
        return next((a for a in self.alerts() if a["id"] == alert_id), None)

    def wait_for_alert(self, alert_id):
        return wait_for(lambda: self.alert(alert_id), what="the alert %s" % alert_id)

    def bubble(self):
        return self.session.eval("main", BUBBLE)

    def unread_label(self):
        return self.session.eval("main", "return document.querySelector('.floating-alerts').getAttribute('aria-label')")

    def live(self, video_id, title):
        return {"youtube": {"live": {"isLive": True, "video": {"id": video_id, "title": title,
                                                                 "url": self.service.url("/page/" + video_id)}}}}

    def snapshot_requests(self, since=0):
        return self.service.requests(path=SNAPSHOT, since=since)

    def answered_snapshot(self, since=0, timeout=30.0):
        """The first snapshot request after `since` once it has been answered (the log has a
        request from its arrival on, its status only from its answer on)."""
        return self.service.wait_for_request(SNAPSHOT, since=since, timeout=timeout,
                                             where=lambda entry: entry["status"] is not None)


class ScriptedDayTest(ServiceScenario):
    def test_alerts_of_a_day_and_where_they_lead(self):
        session, service = self.session, self.service
        # The first snapshot only remembers the latest video; nothing is announced.
        wait_for(lambda: (ui.page_json(session, "main", RUNTIME_KEY) or {}).get("lastYoutubeVideoId")
                 == "standin-video-001", what="the first video remembered")
        self.assertEqual(self.alerts(), [])
        self.assertEqual(self.bubble()["kind"], "clock")

        # 1. The live stream starts.
        service.patch_data("desktop-snapshot", self.live("live-001", "켈로 저녁 라이브"))
        ui.reload_page(session, "main")
        live = self.wait_for_alert("youtube-live-live-001")
        self.assertEqual((live["kind"], live["title"], live["body"], live["action"]),
                         ("live", "켈로 LIVE ON", "켈로 저녁 라이브",
                          {"type": "open-url", "url": service.url("/page/live-001")}))
        wait_for(lambda: self.bubble()["variant"] == "live", what="the live bubble")
        self.assertEqual(self.bubble(), {"kind": "message", "variant": "live", "tag": "BUTTON",
                                         "text": "L I V E\u00a0\u00a0O N 눌러서 보기 →"})

        # 2. A new video; the live stream keeps the bubble.
        service.patch_data("desktop-snapshot", {"youtube": {"latestVideo": {
            "id": "video-002", "title": "켈로 새 노래", "url": service.url("/page/video-002")}}})
        ui.reload_page(session, "main")
        video = self.wait_for_alert("youtube-video-002")
        self.assertEqual((video["kind"], video["title"], video["body"]),
                         ("youtube_video", "켈로 유튜브 새 영상!", "켈로 새 노래"))

        # 3. A game room opens, with its code.
        service.patch_data("desktop-snapshot", {"onAir": {"games": {"quillet": {"roomCount": 1, "online": True}}}})
        service.patch_data("rooms", {"quillet": "ROOM42"})
        ui.reload_page(session, "main")
        room = self.wait_for_alert("room-quillet-ROOM42")
        self.assertEqual((room["kind"], room["title"], room["body"], room["action"]),
                         ("game_room", "토르베나 새 게임방!", "퀼렛? 새 게임방이 열렸어!",
                          {"type": "join-game", "gameId": "quillet", "roomCode": "ROOM42"}))
        wait_for(lambda: self.unread_label() == "알림 보관함, 안 읽음 3개", what="three unread")
        self.assertEqual(self.bubble()["variant"], "live")

        # 4. A reply: the mailbox is checked once the access code is typed in the settings.
        service.patch_data("messages", {"answer": {"state": "reply", "id": "evt-1",
                                                   "arrivedAt": int(time.time() * 1000), "reply": "고마워!"}})
        ui.click(session, "main", ".pixel-dock button[title='설정']")
        ui.click(session, "main", ".settings-panel input[type=password]")
        ui.type_text(session, "main", "12a3456789")  # only digits are kept, and only six of them
        field = "return document.querySelector('.settings-panel input[type=password]').value"
        wait_for(lambda: session.eval("main", field) == "123456", what="the code typed")
        check = service.wait_for_request("/api/plumoki/messages")
        self.assertEqual(check["json"], {"action": "check_reply", "accessCode": "123456"})
        reply = self.wait_for_alert("reply-evt-1")
        self.assertEqual((reply["kind"], reply["title"], reply["body"], reply["action"]),
                         ("reply", "문자 답장이 왔어!", "답장 내용을 확인해 줘!", {"type": "open-reply"}))
        self.assertNotIn("messageAccessCode", ui.page_json(session, "main", SETTINGS_KEY))
        ui.key(session, "main", "Escape")
        wait_for(lambda: session.eval("main", "return document.querySelector('.message-alert') !== null"),
                 what="the reply button")
        self.assertEqual(self.bubble()["variant"], "live")  # 600 outranks the reply's 500
        self.assertEqual(self.unread_label(), "알림 보관함, 안 읽음 4개")

        # The history lists all four, newest first, unread.
        ui.click(session, "main", ".floating-alerts")
        entries = wait_for(lambda: session.eval("main", HISTORY_ENTRIES), what="the history panel")
        self.assertEqual([(e["kind"], e["title"], e["read"]) for e in entries], [
            ("문자 답장", "문자 답장이 왔어!", "false"),
            ("게임방", "토르베나 새 게임방!", "false"),
            ("새 영상", "켈로 유튜브 새 영상!", "false"),
            ("라이브", "켈로 LIVE ON", "false"),
        ])
        self.assertEqual(entries[0]["label"], "문자 답장: 문자 답장이 왔어!, 읽지 않음")
        ui.key(session, "main", "Escape")

        # Following the live bubble opens the link window on the stream; the reply takes the bubble.
        ui.click(session, "main", ".speech-bubble")
        self.wait_for_page_title("plumoki-link", "page:/page/live-001")
        wait_for(lambda: self.alert("youtube-live-live-001")["readAt"], what="the live alert read")
        wait_for(lambda: self.bubble()["text"] == "✦ 문자 답장이 왔어! 눌러서 보기 →",
                 what="the reply bubble")

        # Following the reply opens the reply window, which receives the access code.
        ui.click(session, "main", ".speech-bubble")
        self.wait_for_page_title("plumoki-reply", "reply:code=123456")
        wait_for(lambda: self.alert("reply-evt-1")["readAt"], what="the reply alert read")
        wait_for(lambda: session.eval("main", "return document.querySelector('.message-alert') === null"),
                 what="the reply button gone")
        wait_for(lambda: self.bubble()["text"] == "✦ 새 영상 올라왔어! 켈로 새 노래 바로 보기 →",
                 what="the video bubble")

        # Following the room from the history opens its join page with the code.
        ui.click(session, "main", ".floating-alerts")
        ui.click(session, "main", ".notification-center__item", index=1)
        self.wait_for_page_title("plumoki-link", "join:quillet:room=ROOM42")
        self.assertEqual(session.windows()["plumoki-link"]["uri"], service.url("/quillet?room=ROOM42"))
        wait_for(lambda: session.eval("main", "return document.querySelector('.notification-center') === null"),
                 what="the history panel closed")
        self.assertEqual(self.bubble()["variant"], "service")  # still the video

        # Following the video bubble; nothing is left unread.
        ui.click(session, "main", ".speech-bubble")
        self.wait_for_page_title("plumoki-link", "page:/page/video-002")
        wait_for(lambda: self.bubble()["kind"] == "clock", what="the clock back in the bubble")
        self.assertEqual(self.unread_label(), "알림 보관함")
        self.assertTrue(all(a["readAt"] for a in self.alerts()))

    def wait_for_page_title(self, label, title):
        # The load's end too: the reply window shows itself and takes the focus only then, and
        # would take the next click meant for the widget.
        def loaded():
            window = self.session.windows().get(label)
            return window and window["pageLoads"] >= 1 and self.session.eval(label, "return document.title") == title
        wait_for(loaded, what="%r in %s, its load ended" % (title, label))


class OutageWhileHiddenTest(ServiceScenario):
    def test_hidden_widget_rides_out_a_service_outage(self):
        session, service = self.session, self.service
        # Scripted answers go to whichever request comes next: the start's own snapshot request
        # has been answered (see start_with_standin), so the reload's first run takes the failure.
        service.script(SNAPSHOT, {"status": 503, "body": {"error": "점검 중이에요."}, "times": 2})
        since = service.mark()
        ui.reload_page(session, "main")  # the snapshot poller starts over: its first run is now
        session.eval("main", RECORD_EVENTS)
        first = self.answered_snapshot(since=since)
        self.assertEqual(first["status"], 503)

        ui.click(session, "main", ".window-hide")
        wait_for(lambda: not session.windows()["main"]["visible"], what="the widget hidden in the tray")
        # Meanwhile a live stream starts.
        service.patch_data("desktop-snapshot", self.live("live-777", "새벽 라이브"))

        # The back-off: a minute after the first failure, two after the second.
        second = self.answered_snapshot(since=first["seq"], timeout=120)
        recovered = self.answered_snapshot(since=second["seq"], timeout=200)
        self.assertEqual((second["status"], recovered["status"]), (503, 200))
        # The hidden page handled the recovered snapshot.
        self.wait_for_alert("youtube-live-live-777")
        self.assertFalse(session.windows()["main"]["visible"])
        # The shell asked for a sync every minute meanwhile; a poller in back-off waits regardless.
        sync_requests = [t for t, name in session.eval("main", "return window.__e2eEvents")
                         if name == "desktop-sync-request" and first["time"] < t < recovered["time"]]
        self.assertGreaterEqual(len(sync_requests), 2)

        # Shown again from the tray: current at once, and the sync request it brings does not run
        # the poller early (it is back on its one-minute schedule).
        shown_at = int(time.time() * 1000)
        ui.tray_item(session, "플루모키 보기")
        wait_for(lambda: session.windows()["main"]["visible"], what="the widget shown")
        wait_for(lambda: any(t >= shown_at and name == "desktop-sync-request"
                             for t, name in session.eval("main", "return window.__e2eEvents")),
                 what="the sync request on showing the widget")
        self.assertEqual(self.bubble()["variant"], "live")
        self.assertIsNone(self.alert("youtube-live-live-777")["readAt"])
        after = self.answered_snapshot(since=recovered["seq"], timeout=120)
        self.assertEqual(after["status"], 200)

        gaps = [(b["time"] - a["time"]) / 1000 for a, b in zip([first, second, recovered], [second, recovered, after])]
        for gap, base in zip(gaps, [60, 120, 60]):
            self.assertTrue(base - 1 <= gap <= base + 20, "gaps between snapshot requests: %s s" % gaps)


class ClearedAccessCodeTest(ServiceScenario):
    def test_a_sync_request_still_wakes_an_overdue_poller_after_the_code_is_cleared(self):
        session, service = self.session, self.service
        since = service.mark()
        ui.reload_page(session, "main")  # every poller starts over: the catalogue's next run is 5 min away
        # Every first run in and answered: none of them can be taken for the woken run below.
        ui.wait_for_page_start_requests(service, since)

        # The reply poller comes with a six-digit code and goes when the code is cleared.
        ui.click(session, "main", ".pixel-dock button[title='설정']")
        ui.click(session, "main", ".settings-panel input[type=password]")
        ui.type_text(session, "main", "123456")
        service.wait_for_request(MESSAGES, since=since)
        ui.key(session, "main", "ctrl+a", "BackSpace")
        field = "return document.querySelector('.settings-panel input[type=password]').value"
        wait_for(lambda: session.eval("main", field) == "", what="the code cleared")
        ui.key(session, "main", "Escape")

        # No focus change from here on: only the shell's sync clock can wake the pollers early.
        session.eval("main", CLOCK_JUMPS_AHEAD)
        since = service.mark()
        heard_at = wait_for(lambda: session.eval("main", "return window.__e2eSyncHeardAt")[0:1],
                            timeout=90, what="the next sync request heard by the page")[0]
        woken = service.wait_for_request(CATALOGUE, since=since, timeout=30)
        self.assertGreaterEqual(woken["time"], heard_at - 1000)  # same clock; the run follows the event


if __name__ == "__main__":
    unittest.main()
