"""Desktop notifications of alerts against python3-dbusmock's notification daemon on the session's
bus: one notification per alert with the alert's texts, a click that brings the hidden widget back
with that alert in its bubble, a dismissal that changes nothing, the settings that hold them back,
and a session without any notification service."""

import json
import unittest

import ui
from harness import SERVICE_ORIGIN, ServicePortLock, Session, wait_for

SETTINGS_KEY = "plumoki-desktop:settings:v1"
RUNTIME_KEY = "plumoki-desktop:runtime:v1"
ALERTS_KEY = "plumoki.alert-history.v1"
LIVE_NOTIFICATION = ("켈로 유튜브 라이브 중!", "누르면 바로 시청할 수 있어요.")
VIDEO_TITLE = "켈로 새 노래"
VIDEO_NOTIFICATION = ("켈로 유튜브 새 영상!", VIDEO_TITLE)

BUBBLE = """
const b = document.querySelector('.speech-bubble');
return {variant: b.getAttribute('data-variant'), text: b.innerText.replace(/\\s+/g, ' ').trim()};
"""

# The stand-in listens on the compiled-in origin's port: one test process at a time.
from service_port import setUpModule, tearDownModule  # noqa: E402,F401


class AlertScenario(unittest.TestCase):
    with_daemon = True

    def setUp(self):
        self.session = Session({"TZ": "UTC"}, bus_activation=False)
        self.addCleanup(self.session.close)
        self.daemon = None
        if self.with_daemon:
            self.daemon = ui.NotificationDaemon(self.session)
            self.addCleanup(self.daemon.close)
        # The previous test's stand-in may still be letting go of the port.
        port = int(SERVICE_ORIGIN.rsplit(":", 1)[-1].strip("/"))
        wait_for(lambda: ServicePortLock._port_is_free(port), what="the service port free")
        self.service = ui.start_with_standin(self, self.session)
        # The first snapshot only remembers the latest video; nothing is announced.
        wait_for(lambda: (ui.page_json(self.session, "main", RUNTIME_KEY) or {}).get("lastYoutubeVideoId")
                 == "standin-video-001", what="the first video remembered")

    def alert(self, alert_id):
        alerts = (ui.page_json(self.session, "main", ALERTS_KEY) or {"alerts": []})["alerts"]
        return next((a for a in alerts if a["id"] == alert_id), None)

    def go_live(self, video_id):
        self.service.patch_data("desktop-snapshot", {"youtube": {"live": {"isLive": True, "video": {
            "id": video_id, "title": "켈로 저녁 라이브", "url": self.service.url("/page/" + video_id)}}}})
        ui.reload_page(self.session, "main")
        return wait_for(lambda: self.alert("youtube-live-" + video_id), what="the live alert")

    def new_video(self, video_id, expect_alert=True, title=VIDEO_TITLE):
        self.service.patch_data("desktop-snapshot", {"youtube": {"latestVideo": {
            "id": video_id, "title": title, "url": self.service.url("/page/" + video_id)}}})
        ui.reload_page(self.session, "main")
        wait_for(lambda: (ui.page_json(self.session, "main", RUNTIME_KEY) or {}).get("lastYoutubeVideoId")
                 == video_id, what="the video %s seen" % video_id)
        if expect_alert:
            return wait_for(lambda: self.alert("youtube-" + video_id), what="the video alert")
        return None

    def notifications_after(self, count):
        return wait_for(lambda: len(self.daemon.notifications()) >= count and self.daemon.notifications(),
                        what="%d notification(s)" % count)


class NotificationTest(AlertScenario):
    def test_alerts_post_notifications_and_a_click_brings_the_alert_back(self):
        session = self.session
        # Two videos of equal rank: the first keeps the bubble, so only the click can show the second.
        self.new_video("video-002", title="켈로 첫 노래")
        # The page posts an alert's notification once the shell has said it may: the page that
        # stored the alert must not start over before that.
        self.assertEqual(self.notifications_after(1), [("켈로 유튜브 새 영상!", "켈로 첫 노래")])
        self.new_video("video-003", title="켈로 둘째 노래")
        self.assertEqual(self.notifications_after(2), [("켈로 유튜브 새 영상!", "켈로 첫 노래"),
                                                       ("켈로 유튜브 새 영상!", "켈로 둘째 노래")])
        wait_for(lambda: "켈로 첫 노래" in session.eval("main", BUBBLE)["text"], what="the first video's bubble")

        ui.click(session, "main", ".pixel-dock button[title='설정']")
        wait_for(lambda: ui.element_rect(session, "main", ".settings-panel"), what="the settings panel")
        session.eval("main", ui.RECORD_SHELL_EVENTS)
        self.assertEqual(ui.invoke(session, "main", "window.hide"), {"ok": None})
        wait_for(lambda: not session.windows()["main"]["visible"], what="main hidden")

        # The daemon numbers notifications from 1 in the order they were posted.
        self.daemon.dismiss(1)
        self.daemon.click(2)
        wait_for(lambda: session.windows()["main"]["visible"], what="main shown by the click")
        wait_for(lambda: "켈로 둘째 노래" in session.eval("main", BUBBLE)["text"], what="the clicked video's bubble")
        bubble = session.eval("main", BUBBLE)
        self.assertEqual(bubble["variant"], "service")
        self.assertIn("새 영상 올라왔어! 켈로 둘째 노래", bubble["text"])
        self.assertIsNone(ui.element_rect(session, "main", ".settings-panel"))  # the open panel closed
        # Only the click reached the page; the dismissal, signalled first, did not.
        self.assertEqual(session.eval("main", ui.NOTIFICATION_CLICKS),
                         [["desktop-notification-clicked", "youtube-video-003"]])
        self.assertEqual(len(self.daemon.notifications()), 2)

    def test_category_off_and_quiet_hours_hold_notifications_back(self):
        session = self.session
        # The video category switched off in the panel: no alert, no notification.
        ui.click(session, "main", ".pixel-dock button[title='설정']")
        ui.click(session, "main", ".settings-categories label", text="새 영상")
        wait_for(lambda: ui.page_json(session, "main", SETTINGS_KEY)["notificationCategories"]["video"] is False,
                 what="the video category off")
        self.new_video("video-002", expect_alert=False)
        # A live start afterwards still gets through, so the video's turn has passed by then.
        self.go_live("live-001")
        self.assertEqual(self.notifications_after(1), [LIVE_NOTIFICATION])
        self.assertIsNone(self.alert("youtube-video-002"))

        # Quiet hours with the same start and end: quiet all day. The alert is kept, not posted.
        settings = ui.page_json(session, "main", SETTINGS_KEY)
        settings["notificationCategories"]["video"] = True
        settings["quietHours"] = {"enabled": True, "start": "00:00", "end": "00:00"}
        session.eval("main", "localStorage.setItem(%s, %s); return null"
                     % (json.dumps(SETTINGS_KEY), json.dumps(json.dumps(settings))))
        self.new_video("video-003")
        settings["quietHours"]["enabled"] = False
        session.eval("main", "localStorage.setItem(%s, %s); return null"
                     % (json.dumps(SETTINGS_KEY), json.dumps(json.dumps(settings))))
        self.new_video("video-004")
        self.assertEqual(self.notifications_after(2), [LIVE_NOTIFICATION, VIDEO_NOTIFICATION])
        self.assertEqual(self.daemon.notifications(), [LIVE_NOTIFICATION, VIDEO_NOTIFICATION])


class NoNotificationServiceTest(AlertScenario):
    with_daemon = False

    def test_command_answers_and_the_page_keeps_working(self):
        session = self.session
        answer = ui.invoke(session, "main", "send_desktop_notification",
                           {"title": "켈로", "body": "본문", "alertId": "e2e-1"})
        # The answer only says the notification was prepared; posting fails later, unreported.
        self.assertEqual(answer, {"ok": None})
        # Alerts still land in the history and the bubble.
        self.go_live("live-001")
        wait_for(lambda: session.eval("main", BUBBLE)["variant"] == "live", what="the live bubble")
        self.assertIsNone(session.process.poll())


if __name__ == "__main__":
    unittest.main()
