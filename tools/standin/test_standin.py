"""Self-test of the stand-in service: starts it as the tests do and talks to it over real TLS."""
import base64
import ctypes
import ctypes.util
import io
import json
import socket
import ssl
import struct
import tempfile
import unittest
import urllib.error
import urllib.request
import wave
import zlib

from standin import art
from standin.client import StandIn, StandInError

BASE = "/plumoki/avatar-v2/age18"


def decode_png(data: bytes):
    """(width, height, rgba) of the PNGs the stand-in writes (8-bit RGBA, filter 0)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    width, height, depth, colour_type = header[:4]
    assert (depth, colour_type) == (8, 6)
    raw = zlib.decompress(idat)
    stride = width * 4 + 1
    rows = [raw[y * stride:(y + 1) * stride] for y in range(height)]
    assert all(r[0] == 0 for r in rows)
    return width, height, b"".join(r[1:] for r in rows)


def pixel(image, x, y):
    width, _, rgba = image
    i = (y * width + x) * 4
    return tuple(rgba[i:i + 4])


def cell_centre(slot):
    x, y = art.cell_origin(slot)
    return x + art.CELL // 2, y + art.CELL // 2


_tmp = None
_service = None


def setUpModule():
    global _tmp, _service
    _tmp = tempfile.TemporaryDirectory(prefix="standin-test-")
    _service = StandIn(_tmp.name).start()


def tearDownModule():
    _service.stop()
    _tmp.cleanup()


class StandInTest(unittest.TestCase):
    def setUp(self):
        self.service = _service
        self.tmp_dir = _tmp.name
        self.service.reset()

    def get(self, path, **kwargs):
        return self.service.fetch(path, **kwargs)

    def get_json(self, path, method="GET", body=None, expect=200):
        status, _, raw = self.get(path, method=method, body=body)
        self.assertEqual(status, expect, raw)
        return json.loads(raw)

    def raw_connection(self):
        """A TLS connection to the service port for reading answers byte by byte."""
        context = ssl.create_default_context(cafile=self.service.ca_file)
        sock = socket.create_connection(("127.0.0.1", self.service.info["service_port"]), timeout=5)
        return context.wrap_socket(sock, server_hostname="localhost")

    def send_raw(self, conn, path, method="GET"):
        conn.sendall(("%s %s HTTP/1.1\r\nHost: localhost\r\n\r\n" % (method, path)).encode())

    def read_head(self, conn):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(4096)
            if not chunk:
                break
            data += chunk
        return data.partition(b"\r\n\r\n")

    def assert_no_data_yet(self, conn, seconds=0.5):
        conn.settimeout(seconds)
        with self.assertRaises((socket.timeout, ssl.SSLWantReadError)):
            conn.recv(1)
        conn.settimeout(5)


class TlsTest(StandInTest):
    def test_test_ca_verifies_both_names_and_the_system_store_does_not(self):
        for host in ("localhost", "127.0.0.1"):
            origin = "https://%s:%d" % (host, self.service.info["service_port"])
            status, _, _ = self.get("/api/plumoki/bgm", origin=origin)
            self.assertEqual(status, 200, host)
        with self.assertRaises(urllib.error.URLError) as caught:
            urllib.request.urlopen(self.service.url("/api/plumoki/bgm"), timeout=5)
        self.assertIsInstance(caught.exception.reason, ssl.SSLCertVerificationError)
        self.assertEqual(self.service.test_env(), {"PLUMOKI_TEST_CA_FILE": self.service.ca_file,
                                                   "PLUMOKI_TEST_SERVER_CERT": self.service.server_cert})

    def test_a_taken_port_fails_the_start_with_a_pointer_to_the_log(self):
        taken = StandIn(self.tmp_dir + "/second", service_port=self.service.info["service_port"])
        with self.assertRaisesRegex(StandInError, "standin.log"):
            taken.start()

    def test_for_origin_needs_an_explicit_https_port(self):
        for origin in ("https://localhost", "http://localhost:8443", "https://localhost:8443/x"):
            with self.assertRaises(StandInError, msg=origin):
                StandIn.for_origin(origin, self.tmp_dir)
        self.assertEqual(StandIn.for_origin("https://127.0.0.1:8443", self.tmp_dir).service_port, 8443)


class JsonEndpointTest(StandInTest):
    def test_get_endpoints_answer_their_wire_format(self):
        cases = [
            ("/api/plumoki/backgrounds", lambda v: any(b["id"] == "room" for b in v["backgrounds"])),
            ("/api/plumoki/bgm", lambda v: v["tracks"] and all({"id", "name", "src"} <= set(t) for t in v["tracks"])),
            ("/api/plumoki/dialogue", lambda v: any(e["kind"] == "speech" for e in v["entries"])),
            ("/api/plumoki/avatar-assets", lambda v: all("layers" in a for a in v["assets"])),
            ("/api/plumoki/avatar-palettes", lambda v: {p["kind"] for p in v["palettes"]} == {"hair", "lens"}),
            ("/api/plumoki/avatar-age14-runtime",
             lambda v: {"14-basic-eyes", "long-wave", "basic-clo"} <= {a["id"] for a in v["assets"]}),
            ("/api/plumoki/desktop-snapshot",
             lambda v: set(v["onAir"]["games"]) == {"quillet", "octopull", "button", "brickle", "spy", "freeze"}
             and v["youtube"]["live"]["isLive"] is False and v["desktopAlert"]["announcement"] is None
             and v["onAir"]["generatedAt"] == v["generatedAt"]),
            ("/api/plumoki/desktop-alerts", lambda v: isinstance(v, dict)),
            ("/api/plumoki/desktop-release", lambda v: isinstance(v, dict)),
            ("/api/onair", lambda v: "games" in v),
        ]
        for path, check in cases:
            with self.subTest(path):
                status, headers, raw = self.get(path)
                self.assertEqual(status, 200)
                self.assertTrue(headers["Content-Type"].startswith("application/json"))
                self.assertTrue(check(json.loads(raw)))

    def test_wrong_method_is_refused(self):
        for path, method in (("/api/plumoki/bgm", "POST"), ("/api/plumoki/community", "GET"),
                             ("/api/plumoki/messages", "GET"), ("/api/spy?view=overlay", "POST")):
            with self.subTest(path=path, method=method):
                status, _, raw = self.get(path, method=method, body={} if method == "POST" else None)
                self.assertEqual(status, 405)
                self.assertIn("error", json.loads(raw))

    def test_community_sync_uses_the_service_clock_and_checks_the_action(self):
        self.service.patch_data("clock", {"offsetMs": 10 * 86400000})
        before = self.service.data("clock")  # proves the patch stuck
        self.assertEqual(before["offsetMs"], 10 * 86400000)
        answer = self.get_json("/api/plumoki/community", "POST", {"action": "sync"})
        self.assertEqual(answer["gameState"]["backgroundId"], "room")
        # The default cycle started ten days before the data was made; with the clock ten days
        # ahead, the answer's clock is at least twenty days past the cycle start.
        self.assertGreaterEqual(answer["serverNow"] - answer["gameState"]["cycleStartedAt"], 20 * 86400000)
        self.service.patch_data("community", {"serverNow": 1234})
        self.assertEqual(self.get_json("/api/plumoki/community", "POST", {"action": "sync"})["serverNow"], 1234)
        for body in ({"action": "other"}, [], None):
            with self.subTest(body=body):
                self.assertIn("error", self.get_json("/api/plumoki/community", "POST", body, expect=400))

    def test_room_lookups_follow_the_allow_list_queries(self):
        self.service.patch_data("rooms", {"spy": "ab12cd", "octopull": {"room": {"code": "XY34ZW"}}})
        cases = [
            ("/api/spy?view=overlay", 200, {"roomCode": "ab12cd"}),
            ("/api/spy?view=overlay&", 200, {"roomCode": "ab12cd"}),
            ("/api/octopull-relay?path=%2Foctopull%2Foverlay", 200, {"room": {"code": "XY34ZW"}}),
            ("/api/octopull-relay?path=/octopull/overlay", 200, {"room": {"code": "XY34ZW"}}),
            ("/api/game?view=overlay", 404, None),
            ("/api/spy", 400, None),
            ("/api/spy?view=Overlay", 400, None),
            ("/api/spy?view=overlay&x=1", 400, None),
        ]
        for path, status, body in cases:
            with self.subTest(path):
                got_status, _, raw = self.get(path)
                self.assertEqual(got_status, status)
                if body is not None:
                    self.assertEqual(json.loads(raw), body)

    def test_reply_check(self):
        waiting = self.get_json("/api/plumoki/messages", "POST", {"action": "check_reply", "accessCode": "123456"})
        self.assertEqual(waiting["state"], "waiting")
        reply = {"state": "reply", "id": "evt-1", "arrivedAt": 1000, "reply": "안녕"}
        self.service.set_data("messages", {"accessCode": "654321", "answer": reply})
        cases = [
            ({"action": "check_reply", "accessCode": "654321"}, 200),
            ({"action": "check_reply", "accessCode": "123456"}, 403),
            ({"action": "check_reply", "accessCode": "12345"}, 400),
            ({"action": "check_reply", "accessCode": 654321}, 400),
            ({"action": "read", "accessCode": "654321"}, 400),
        ]
        for body, status in cases:
            with self.subTest(body=body):
                answer = self.get_json("/api/plumoki/messages", "POST", body, expect=status)
                self.assertEqual(answer, reply) if status == 200 else self.assertIn("error", answer)

    def test_telemetry(self):
        record = {"event": "heartbeat", "installId": "0f8fad5b-d9cb-469f-a165-70867728950e",
                  "platform": "linux", "version": "0.7.31"}
        self.assertIsInstance(self.get_json("/api/plumoki/desktop-telemetry", "POST", record)["recordedAt"], int)
        for broken in (dict(record, event="ping"), dict(record, installId=""), {"event": "opt_out"}):
            with self.subTest(broken=broken):
                self.get_json("/api/plumoki/desktop-telemetry", "POST", broken, expect=400)

    def test_update_offer(self):
        status, _, raw = self.get("/api/plumoki/desktop-update")
        self.assertEqual((status, raw), (204, b""))
        archive = bytes(range(256)) * 3
        url = self.service.offer_update("0.7.32", archive, "untrusted comment: x\n")
        offer = self.get_json("/api/plumoki/desktop-update")
        self.assertEqual(offer["version"], "0.7.32")
        self.assertEqual(offer["url"], url)
        self.assertTrue(url.startswith(self.service.origin + "/downloads/"))
        self.assertEqual(offer["signature"], "untrusted comment: x\n")
        for _ in range(2):
            status, headers, body = self.get(url[len(self.service.origin):])
            self.assertEqual((status, headers["Content-Type"], body), (200, "application/gzip", archive))
        self.service.withdraw_update()
        self.assertEqual(self.get("/api/plumoki/desktop-update")[0], 204)
        self.get_json("/api/plumoki/desktop-update", "POST", {}, expect=405)


class FilesTest(StandInTest):
    def image(self, path, expect=200):
        status, headers, raw = self.get(path)
        self.assertEqual(status, expect, path)
        return decode_png(raw) if status == 200 else None

    def test_default_stage18_layers_draw_their_slot_in_their_own_colour(self):
        layers = [("hairBack", BASE + "/hair/long-wave/cocoa-brown/hair_back.png"),
                  ("baseSkin", BASE + "/base_skin.png"),
                  ("eyes", BASE + "/eyes/default/purple/eyes.png"),
                  ("blush", BASE + "/blush/blush4/blush.png"),
                  ("hairFront", BASE + "/hair/long-wave/cocoa-brown/hair_front.png"),
                  ("outfitBody", BASE + "/outfits/basic-clo/outfit_body.png")]
        colours = set()
        for slot, path in layers:
            with self.subTest(path):
                image = self.image(path)
                self.assertEqual(image[:2], (art.AVATAR_SIZE, art.AVATAR_SIZE))
                self.assertEqual(pixel(image, *cell_centre(slot)), art.colour_for(path))
                other = "baseSkin" if slot != "baseSkin" else "eyes"
                self.assertEqual(pixel(image, *cell_centre(other))[3], 0, "only its own cell is drawn")
                colours.add(art.colour_for(path))
        self.assertEqual(len(colours), len(layers))

    def test_built_in_tree_holds_only_the_mapped_folders(self):
        cases = [
            (BASE + "/hair/long-wave/cocoa/hair_back.png", 404),       # the id, not its folder
            (BASE + "/hair/pixie/custom-night-sky/hair_front.png", 200),
            (BASE + "/eyes/default/gray/eyes.png", 404),
            (BASE + "/eyes/default/light-brown/eyes.png", 200),
            (BASE + "/accessories/bunny-ears/accessory_back.png", 200),
            (BASE + "/accessories/gold-star/accessory_back.png", 404),  # only ears have a back part
            (BASE + "/accessories/gold-star/accessory_front.png", 200),
            (BASE + "/blush/none/blush.png", 404),
            (BASE + "/outfits/sky-tennis/outfit_body.png", 200),
            (BASE + "/expressions/sad_lens_mask.png", 200),
            ("/plumoki/avatar-age14/basic-skin.png", 200),
            ("/plumoki/avatar-v2/catalog/outfit/star-cape/outfitHead.png", 200),
            ("/plumoki/avatar-v2/catalog/outfit/star-cape/eyes.png", 404),
            ("/plumoki/avatar-age14/eyes/14-eyes-sad/eyes.png", 200),
        ]
        for path, status in cases:
            with self.subTest(path):
                self.image(path, status)

    def test_recolouring_queries_change_the_colour(self):
        path = "/plumoki/avatar-v2/catalog/hairStyle/0827-05-hair/hairBack.png"
        plain = pixel(self.image(path), *cell_centre("hairBack"))
        tinted = pixel(self.image(path + "?hairColor=rose-pink&hairRenderVersion=4"), *cell_centre("hairBack"))
        self.assertEqual(plain, art.colour_for(path))
        self.assertNotEqual(plain, tinted)
        special = "/plumoki/avatar-v2/catalog/special/wing-spac/specialTop.png"
        self.assertEqual(pixel(self.image(special + "?specialRenderVersion=2"), *cell_centre("specialTop")),
                         art.colour_for(special))

    def test_palette_file_service(self):
        hair = ("/api/plumoki/avatar-palettes/file?kind=hair&id=custom-night-sky&styleId=long-wave&slot=hairBack"
                "&revision=p1&renderVersion=7&sourceRevision=static")
        image = self.image(hair)
        self.assertEqual(pixel(image, *cell_centre("hairBack")),
                         art.colour_for(art.palette_identity("hair", "custom-night-sky", "long-wave", "hairBack")))
        lens = "/api/plumoki/avatar-palettes/file?kind=lens&id=custom-galaxy&styleId=default&slot=eyes&revision=p1"
        self.image(lens)
        self.image(hair.replace("styleId=long-wave", "styleId=pixie"), 404)
        self.image(hair.replace("id=custom-night-sky", "id=custom-other"), 404)
        self.image(hair.replace("&renderVersion=7", ""), 400)

    def test_room_images(self):
        street = "/plumoki/backgrounds/r2/bg-20260906153548818-ea54f777-704b-4273-a976-9d7013813cf1/street/night.webp"
        forest = "/plumoki/backgrounds/r2/bg-20260906153204233-9f0d08ed-279e-4461-9657-69517d68d1e8/forest/morning.webp"
        for path, status in ((street, 200), (forest, 200), (forest.replace("bg-20260906153204233", "bg-1"), 404),
                             ("/plumoki/rooms/room-sunset.png", 200),
                             ("/plumoki/backgrounds/standin/standin-garden/night.png", 200),
                             ("/plumoki/rooms/room-noon.png", 404)):
            with self.subTest(path):
                self.assertEqual(self.get(path)[0], status)
        image = decode_png(self.get("/plumoki/rooms/room-sunset.png")[2])
        self.assertEqual(pixel(image, 5, 5), art.colour_for("/plumoki/rooms/room-sunset.png"))
        status, headers, raw = self.get(street)
        self.assertEqual(headers["Content-Type"], "image/webp")
        self.assertEqual(raw[:4] + raw[8:12], b"RIFFWEBP")

    @unittest.skipUnless(ctypes.util.find_library("webp"), "libwebp not installed")
    def test_webp_decodes_with_libwebp(self):
        path = "/plumoki/backgrounds/r2/bg-20260906153204233-9f0d08ed-279e-4461-9657-69517d68d1e8/sea/sunset.webp"
        raw = self.get(path)[2]
        lib = ctypes.CDLL(ctypes.util.find_library("webp"))
        lib.WebPDecodeRGBA.restype = ctypes.POINTER(ctypes.c_uint8)
        width, height = ctypes.c_int(), ctypes.c_int()
        pixels = lib.WebPDecodeRGBA(raw, len(raw), ctypes.byref(width), ctypes.byref(height))
        self.assertTrue(pixels)
        self.assertEqual((width.value, height.value), art.ROOM_SIZE)
        last = (width.value * height.value - 1) * 4
        self.assertEqual(tuple(pixels[last + i] for i in range(4)), art.colour_for(path))
        lib.WebPFree(pixels)

    def test_audio_tracks_and_ranges(self):
        tracks = self.get_json("/api/plumoki/bgm")["tracks"]
        for track in tracks:
            status, headers, raw = self.get(track["src"])
            self.assertEqual((status, headers["Content-Type"]), (200, "audio/wav"))
            with wave.open(io.BytesIO(raw)) as w:
                self.assertAlmostEqual(w.getnframes() / w.getframerate(), 4.0, places=2)
        for i in range(1, 5):  # the page's built-in list
            status, headers, raw = self.get("/plumoki/audio/bgm-0%d.mp3" % i)
            self.assertEqual((status, headers["Content-Type"]), (200, "audio/mpeg"))
            self.assertEqual(raw[:2], b"\xff\xfb")
        status, headers, raw = self.get(tracks[0]["src"], headers={"Range": "bytes=10-19"})
        self.assertEqual((status, len(raw)), (206, 10))
        self.assertRegex(headers["Content-Range"], r"^bytes 10-19/\d+$")
        self.assertEqual(self.get(tracks[0]["src"], headers={"Range": "bytes=99999999-"})[0], 416)
        self.assertEqual(self.get("/plumoki/audio/unknown.wav")[0], 404)


class PagesTest(StandInTest):
    def test_game_reply_join_and_foreign_pages(self):
        status, _, game = self.get("/plumoki")
        self.assertEqual(status, 200)
        self.assertIn(b'data-page="game"', game)
        reply = self.get("/plumoki?desktopReply=1")[2].decode()
        self.assertIn("window.__PLUMOKI_DESKTOP_REPLY_CODE__", reply)
        self.assertIn("'reply:code=' + code", reply)
        self.assertIn(self.service.foreign_origin, reply)
        self.assertIn(b"<title>join:octopull:room=AB12CD</title>", self.get("/16?room=AB12CD")[2])
        self.assertNotEqual(self.service.foreign_origin, self.service.origin)
        status, _, foreign = self.get("/anything", origin=self.service.foreign_origin)
        self.assertEqual(status, 200)
        self.assertIn("'foreign:code=' + code", foreign.decode())
        self.assertEqual(self.service.requests(listener="foreign")[-1]["path"], "/anything")


class ControlTest(StandInTest):
    def test_scripted_answers_are_used_in_order_then_the_normal_answer(self):
        self.service.script("/api/plumoki/bgm",
                            {"status": 500, "body": {"error": "점검 중"}},
                            {"status": 200, "body_text": "<html>not json</html>", "times": 2})
        self.service.script("/api/plumoki/bgm", {"status": 503}, method="POST")
        results = [self.get("/api/plumoki/bgm") for _ in range(4)]
        self.assertEqual([r[0] for r in results], [500, 200, 200, 200])
        self.assertEqual(json.loads(results[0][2]), {"error": "점검 중"})
        self.assertEqual(results[1][2], b"<html>not json</html>")
        self.assertIn("tracks", json.loads(results[3][2]))
        self.assertEqual(self.get("/api/plumoki/bgm", method="POST", body={})[0], 503)
        self.assertEqual(self.service.pending_scripts(), [])

    def test_always_and_header_only_scripts(self):
        self.service.script("/api/plumoki/dialogue", {"headers": {"Content-Type": "text/plain; charset=\u00e9"},
                                                      "times": "always"})
        self.service.script("/api/plumoki/desktop-alerts", {"status": 200, "body_base64":
                                                            base64.b64encode(b"\xff\xfe{}").decode()})
        for _ in range(2):
            status, headers, raw = self.get("/api/plumoki/dialogue")
            self.assertEqual(status, 200)
            self.assertIn("entries", json.loads(raw))  # the normal body, with the scripted header
            self.assertEqual(headers["Content-Type"], "text/plain; charset=\u00e9")
        self.assertEqual(self.get("/api/plumoki/desktop-alerts")[2], b"\xff\xfe{}")
        self.service.script("/api/spy", {"status": 200, "body": {"roomCode": "QQQQQQ"}}, query="view=overlay")
        self.assertEqual(json.loads(self.get("/api/spy?view=overlay")[2]), {"roomCode": "QQQQQQ"})

    def test_invalid_scripts_are_refused(self):
        for answer in ({"status": "500"}, {"bogus": 1}, {"body": {}, "body_text": ""}, {"delay": -1},
                       {"headers": {"Bad Name": "x"}}, {"times": 0}, {"body_base64": "@@"}):
            with self.subTest(answer=answer), self.assertRaises(StandInError):
                self.service.script("/api/plumoki/bgm", answer)
        with self.assertRaises(StandInError):
            self.service.script("/api/spy?view=overlay", {"status": 200})
        self.assertEqual(self.service.pending_scripts(), [])

    def test_stall_after_headers_holds_the_body_until_released(self):
        self.service.script("/api/plumoki/bgm", {"stall_after_headers": 3600})
        with self.raw_connection() as conn:
            self.send_raw(conn, "/api/plumoki/bgm")
            head, _, rest = self.read_head(conn)
            self.assertTrue(head.startswith(b"HTTP/1.1 200"))
            self.assertEqual(rest, b"")
            self.assert_no_data_yet(conn)
            self.service.release()
            length = int([l for l in head.split(b"\r\n") if l.lower().startswith(b"content-length")][0].split(b":")[1])
            body = b""
            while len(body) < length:
                body += conn.recv(length - len(body))
            self.assertIn("tracks", json.loads(body))

    def test_delay_holds_the_whole_normal_answer_until_released(self):
        self.service.script("/api/plumoki/dialogue", {"delay": 3600})
        with self.raw_connection() as conn:
            self.send_raw(conn, "/api/plumoki/dialogue")
            self.assert_no_data_yet(conn)
            self.assertIsNone(self.service.requests(path="/api/plumoki/dialogue")[0]["status"])
            self.service.release()
            head, _, rest = self.read_head(conn)
            self.assertTrue(head.startswith(b"HTTP/1.1 200"))
        self.assertEqual(self.service.requests(path="/api/plumoki/dialogue")[0]["status"], 200)

    def test_endless_body_never_finishes(self):
        self.service.script("/api/plumoki/desktop-snapshot", {"status": 200, "body_text": "{", "endless_body": True})
        with self.raw_connection() as conn:
            self.send_raw(conn, "/api/plumoki/desktop-snapshot")
            head, _, rest = self.read_head(conn)
            self.assertIn(b"Transfer-Encoding: chunked", head)
            received = rest
            while received.count(b"\r\n") < 12:  # the first chunk and then a trickle of further ones
                received += conn.recv(4096)
            self.assertNotIn(b"\r\n0\r\n\r\n", received)
            self.service.release()
            conn.settimeout(5)
            while conn.recv(4096):
                pass  # the service closes the connection without a last chunk

    def test_no_answer_and_drop(self):
        self.service.script("/api/plumoki/community", {"no_answer": True}, {"drop": True})
        with self.raw_connection() as conn:
            self.send_raw(conn, "/api/plumoki/community", "POST")
            self.assert_no_data_yet(conn)
            self.service.release()
            self.assertEqual(conn.recv(4096), b"")
        with self.raw_connection() as conn:
            self.send_raw(conn, "/api/plumoki/community", "POST")
            self.assertEqual(conn.recv(4096), b"")
        statuses = [e["status"] for e in self.service.requests(path="/api/plumoki/community")]
        self.assertEqual(statuses, ["no-answer", "dropped"])

    def test_request_log_and_cookies(self):
        self.service.set_cookie("session", "abc123", "Path=/; Secure; HttpOnly")
        status, headers, _ = self.get("/api/plumoki/messages", method="POST",
                                      body={"action": "check_reply", "accessCode": "111111"},
                                      headers={"Cookie": "session=abc123; other=x y"})
        self.assertEqual(status, 200)
        self.assertEqual(headers.get_all("Set-Cookie"), ["session=abc123; Path=/; Secure; HttpOnly"])
        entry = self.service.wait_for_request("/api/plumoki/messages", method="POST")
        self.assertEqual(entry["json"], {"action": "check_reply", "accessCode": "111111"})
        self.assertEqual(entry["cookies"], {"session": "abc123", "other": "x y"})
        self.assertIn(["Content-Type", "application/json"], entry["headers"])
        self.assertEqual((entry["listener"], entry["status"], entry["query"]), ("service", 200, ""))
        self.get("/api/spy?view=overlay")
        spy = self.service.requests(path="/api/spy")[0]
        self.assertEqual(spy["query"], "view=overlay")
        self.assertGreater(spy["seq"], entry["seq"])
        self.assertEqual(self.service.requests(since=spy["seq"]), [])
        self.service.clear_cookies()
        self.assertIsNone(self.get("/api/plumoki/bgm")[1].get("Set-Cookie"))

    def test_a_mark_leaves_out_what_was_logged_before_it_also_on_an_empty_log(self):
        self.assertEqual(self.service.requests(), [])
        empty = self.service.mark()
        self.get("/api/plumoki/bgm")
        [first] = self.service.requests(since=empty)
        self.assertEqual(first["path"], "/api/plumoki/bgm")
        after_first = self.service.mark()
        self.assertEqual(after_first, first["seq"])
        self.get("/api/plumoki/dialogue")
        self.assertEqual([e["path"] for e in self.service.requests(since=after_first)], ["/api/plumoki/dialogue"])
        # Emptied, the log still never gives a seq again: a mark taken then leaves out nothing new.
        for empty_again in (self.service.clear_log, self.service.reset):
            with self.subTest(empty_again.__name__):
                empty_again()
                mark = self.service.mark()
                self.assertGreaterEqual(mark, after_first + 1)
                self.get("/api/plumoki/backgrounds")
                self.assertEqual([e["path"] for e in self.service.requests(since=mark)], ["/api/plumoki/backgrounds"])

    def test_data_patch_and_reset(self):
        patched = self.service.patch_data("desktop-snapshot", {"youtube": {"live": {
            "isLive": True, "video": {"id": "live-1", "title": "LIVE", "url": "https://www.youtube.com/watch?v=l1"}}}})
        self.assertEqual(patched["youtube"]["channelId"], "UCplumokiKelloChannel00")
        self.assertTrue(self.get_json("/api/plumoki/desktop-snapshot")["youtube"]["live"]["isLive"])
        self.service.script("/api/plumoki/bgm", {"status": 500, "times": "always"})
        self.service.set_cookie("a", "b")
        with self.assertRaises(StandInError):
            self.service.data("no-such-set")
        self.service.reset()
        self.assertFalse(self.get_json("/api/plumoki/desktop-snapshot")["youtube"]["live"]["isLive"])
        self.assertEqual(self.get("/api/plumoki/bgm")[0], 200)
        self.assertIsNone(self.get("/api/plumoki/bgm")[1].get("Set-Cookie"))
        self.assertEqual([e["path"] for e in self.service.requests()],
                         ["/api/plumoki/desktop-snapshot", "/api/plumoki/bgm", "/api/plumoki/bgm"])


if __name__ == "__main__":
    unittest.main()
