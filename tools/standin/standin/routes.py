"""What the stand-in answers on each path: the JSON endpoints of the allow-list, the art, audio
and room files the web view loads directly, and the remote pages.

Fields filled with the service clock at answer time unless the data sets them: the community
sync's `serverNow`; the snapshot's `lastSuccessfulSync`, `generatedAt` and `onAir.generatedAt`.
The service clock is the local clock plus `clock.offsetMs`.
"""
import html
import json
import os
import re
import string
import time
from urllib.parse import parse_qsl

from . import art, audio
from .data import GAME_PAGES, ROOM_LOOKUPS, builtin_background_paths
from .scenario import Answer, json_answer

_PAGES_DIR = os.path.join(os.path.dirname(__file__), "pages")
_ROOM_PATH = re.compile(r"^/plumoki/(?:rooms|backgrounds)/[a-zA-Z0-9/_-]+\.(?:png|webp)$")
_ACCESS_CODE = re.compile(r"^[0-9]{6}$")
_BUILTIN_ROOM_PATHS = frozenset(builtin_background_paths())


def _form_pairs(query: str) -> list:
    """Form-decoded query pairs, empty pieces skipped (the allow-list's reading of a query)."""
    return [pair for pair in parse_qsl(query, keep_blank_values=True)
            if pair != ("", "")] if query else []


def _page(template: str, **values) -> Answer:
    with open(os.path.join(_PAGES_DIR, template), encoding="utf-8") as f:
        text = string.Template(f.read()).substitute({k: html.escape(str(v)) for k, v in values.items()})
    return Answer(headers=[["Content-Type", "text/html; charset=utf-8"]], body=text.encode("utf-8"))


def _file(body: bytes, content_type: str) -> Answer:
    return Answer(headers=[["Content-Type", content_type]], body=body, ranged=True)


def _error(status: int, text: str, headers=()) -> Answer:
    answer = json_answer({"error": text}, status)
    for name, value in headers:
        answer.set_header(name, value)
    return answer


class Router:
    def __init__(self, scenario, origin: str, foreign_origin: str):
        self.scenario = scenario
        self.origin = origin
        self.foreign_origin = foreign_origin
        self._json = {
            "/api/plumoki/community": ("POST", self._community),
            "/api/plumoki/backgrounds": ("GET", lambda body: json_answer(self.scenario.data("backgrounds"))),
            "/api/plumoki/bgm": ("GET", lambda body: json_answer(self.scenario.data("bgm"))),
            "/api/plumoki/dialogue": ("GET", lambda body: json_answer(self.scenario.data("dialogue"))),
            "/api/plumoki/avatar-assets": ("GET", lambda body: json_answer(self.scenario.data("avatar-assets"))),
            "/api/plumoki/avatar-palettes": ("GET", lambda body: json_answer(self.scenario.data("avatar-palettes"))),
            "/api/plumoki/avatar-age14-runtime":
                ("GET", lambda body: json_answer(self.scenario.data("avatar-age14-runtime"))),
            "/api/plumoki/desktop-snapshot": ("GET", self._snapshot),
            "/api/plumoki/desktop-alerts": ("GET", lambda body: json_answer(self.scenario.data("desktop-alerts"))),
            "/api/plumoki/desktop-release": ("GET", lambda body: json_answer(self.scenario.data("desktop-release"))),
            "/api/onair": ("GET", self._onair),
            "/api/plumoki/messages": ("POST", self._messages),
            "/api/plumoki/desktop-telemetry": ("POST", self._telemetry),
            "/api/plumoki/desktop-update": ("GET", self._desktop_update),
        }

    def now(self) -> int:
        return int(time.time() * 1000) + int(self.scenario.data("clock").get("offsetMs", 0))

    # Entry points ----------------------------------------------------------------------------------
    def route(self, method: str, path: str, query: str, body: bytes) -> Answer:
        """The normal answer of the service listener."""
        if path in self._json:
            allowed, handler = self._json[path]
            if method != allowed:
                return _error(405, "허용되지 않는 요청 방식이에요.", [["Allow", allowed]])
            if method == "POST":
                try:
                    parsed = json.loads(body.decode("utf-8")) if body else None
                except ValueError:
                    return _error(400, "요청 형식이 올바르지 않아요.")
                return handler(parsed)
            return handler(None)
        if path in ROOM_LOOKUPS:
            return self._room_lookup(method, path, query)
        if method not in ("GET", "HEAD"):
            return _error(405, "허용되지 않는 요청 방식이에요.", [["Allow", "GET, HEAD"]])
        return self._static(path, query)

    def route_foreign(self, method: str, path: str, query: str, body: bytes) -> Answer:
        """Every GET on the other origin shows the code probe page."""
        if method not in ("GET", "HEAD"):
            return _error(405, "허용되지 않는 요청 방식이에요.", [["Allow", "GET, HEAD"]])
        if path == "/favicon.ico":
            return _error(404, "없는 파일이에요.")
        return _page("code_probe.html", prefix="foreign", heading="다른 출처의 페이지",
                     other_url=self.origin + "/plumoki?desktopReply=1", other_label="플루모키 답장 페이지로")

    # JSON endpoints --------------------------------------------------------------------------------
    def _community(self, body) -> Answer:
        if not isinstance(body, dict) or body.get("action") != "sync":
            return _error(400, "알 수 없는 요청이에요.")
        answer = self.scenario.data("community")
        answer.setdefault("serverNow", self.now())
        return json_answer(answer)

    def _snapshot(self, body) -> Answer:
        snapshot = self.scenario.data("desktop-snapshot")
        now = self.now()
        snapshot.setdefault("lastSuccessfulSync", now)
        snapshot.setdefault("generatedAt", now)
        if isinstance(snapshot.get("onAir"), dict):
            snapshot["onAir"].setdefault("generatedAt", snapshot["generatedAt"])
        return json_answer(snapshot)

    def _onair(self, body) -> Answer:
        on_air = self.scenario.data("desktop-snapshot").get("onAir") or {}
        on_air.setdefault("generatedAt", self.now())
        return json_answer(on_air)

    def _room_lookup(self, method: str, path: str, query: str) -> Answer:
        if method != "GET":
            return _error(405, "허용되지 않는 요청 방식이에요.", [["Allow", "GET"]])
        game, expected_pair = ROOM_LOOKUPS[path]
        if _form_pairs(query) != [expected_pair]:
            return _error(400, "알 수 없는 조회예요.")
        room = self.scenario.data("rooms").get(game)
        if room is None:
            return _error(404, "열린 방이 없어요.")
        return json_answer(room if isinstance(room, dict) else {"roomCode": room})

    def _messages(self, body) -> Answer:
        if not isinstance(body, dict) or body.get("action") != "check_reply":
            return _error(400, "알 수 없는 요청이에요.")
        code = body.get("accessCode")
        if not isinstance(code, str) or not _ACCESS_CODE.match(code):
            return _error(400, "답장 확인 암호는 숫자 6자리여야 해요.")
        mailbox = self.scenario.data("messages")
        if mailbox.get("accessCode") is not None and mailbox["accessCode"] != code:
            return _error(403, "답장 확인 암호가 맞지 않아요.")
        return json_answer(mailbox.get("answer"))

    def _telemetry(self, body) -> Answer:
        valid = (isinstance(body, dict) and body.get("event") in ("heartbeat", "opt_out")
                 and all(isinstance(body.get(k), str) and body.get(k) for k in ("installId", "platform", "version")))
        if not valid:
            return _error(400, "통계 형식이 올바르지 않아요.")
        return json_answer({"recordedAt": self.now()})

    def _desktop_update(self, body) -> Answer:
        offer = self.scenario.data("desktop-update").get("offer")
        return Answer(status=204) if offer is None else json_answer(offer)

    # Files and pages -------------------------------------------------------------------------------
    def _static(self, path: str, query: str) -> Answer:
        if path == "/plumoki":
            if ("desktopReply", "1") in _form_pairs(query):
                return _page("code_probe.html", prefix="reply", heading="켈로의 답장",
                             other_url=self.foreign_origin + "/reply-probe", other_label="다른 출처 페이지로")
            return _page("plain.html", title="플루모키 게임", page="game", heading="플루모키",
                         status="게임 페이지 (스탠드인)")
        if path in GAME_PAGES:
            room = dict(_form_pairs(query)).get("room", "")
            game = GAME_PAGES[path]
            return _page("plain.html", title="join:%s:room=%s" % (game, room), page="join",
                         heading=game, status="방 코드: %s" % (room or "없음"))
        if path.startswith("/page/"):
            return _page("plain.html", title="page:" + path, page="link", heading=path, status="링크 페이지")
        if path == "/api/plumoki/avatar-palettes/file":
            return self._palette_file(query)
        if path.endswith(".png") and path.startswith(("/plumoki/avatar-v2/", "/plumoki/avatar-age14/")):
            slot = self._avatar_slot(path)
            if slot is not None:
                return _file(art.avatar_image(path, query, slot), "image/png")
        if _ROOM_PATH.match(path) and path in self._room_paths():
            return _file(art.room_image(path), "image/webp" if path.endswith(".webp") else "image/png")
        if path.startswith("/plumoki/audio/"):
            track = self.scenario.data("audio").get(path)
            if isinstance(track, dict):
                return self._audio(path, track)
        return _error(404, "없는 파일이에요.")

    def _avatar_slot(self, path: str):
        if path == art.AGE14_SKIN:
            return "baseSkin"
        slot = art.builtin_age18_slot(path)
        if slot is not None:
            return slot
        for data_set in ("avatar-assets", "avatar-age14-runtime"):
            for item in self.scenario.data(data_set).get("assets") or []:
                layers = item.get("layers") if isinstance(item, dict) else None
                for layer_slot, layer_path in (layers.items() if isinstance(layers, dict) else ()):
                    if layer_path == path:
                        return layer_slot
        return None

    def _palette_file(self, query: str) -> Answer:
        params = dict(_form_pairs(query))
        needed = ["kind", "id", "styleId", "slot", "revision"]
        if params.get("kind") == "hair":
            needed += ["renderVersion", "sourceRevision"]
        if params.get("kind") not in ("hair", "lens") or any(not params.get(k) for k in needed):
            return _error(400, "팔레트 요청이 올바르지 않아요.")
        for palette in self.scenario.data("avatar-palettes").get("palettes") or []:
            if isinstance(palette, dict) and palette.get("kind") == params["kind"] and palette.get("id") == params["id"]:
                files = palette.get("files") if isinstance(palette.get("files"), dict) else {}
                style = files.get(params["styleId"])
                if isinstance(style, dict) and style.get(params["slot"]):
                    identity = art.palette_identity(params["kind"], params["id"], params["styleId"], params["slot"])
                    return _file(art.layer_png(params["slot"], identity), "image/png")
                break
        return _error(404, "팔레트 이미지가 없어요.")

    def _room_paths(self) -> set:
        paths = set(_BUILTIN_ROOM_PATHS)
        catalogues = [self.scenario.data("backgrounds"), self.scenario.data("community").get("backgroundCatalog")]
        for catalogue in catalogues:
            entries = catalogue.get("backgrounds") if isinstance(catalogue, dict) else None
            for entry in entries if isinstance(entries, list) else ():
                sources = entry.get("sources") if isinstance(entry, dict) else None
                if isinstance(sources, dict):
                    paths.update(v for v in sources.values() if isinstance(v, str))
        return paths

    @staticmethod
    def _audio(path: str, track: dict) -> Answer:
        seconds = float(track.get("seconds", 4))
        if path.endswith(".mp3"):
            return _file(audio.silent_mp3(seconds), "audio/mpeg")
        if path.endswith(".wav"):
            return _file(audio.tone_wav(seconds, float(track.get("hz", 440.0))), "audio/wav")
        return _error(404, "없는 파일이에요.")
