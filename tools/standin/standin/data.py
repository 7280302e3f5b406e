"""Default answers of the stand-in service: plausible data for every JSON endpoint.

`default_data` builds one dict per data set; tests replace or merge-patch them through the
control API. Times are milliseconds since the epoch, relative to the moment the data is made
(start-up or reset). Fields filled at answer time when the data leaves them out are listed in
routes.py.
"""
import copy

DAY_MS = 24 * 60 * 60 * 1000

GAMES = ("quillet", "octopull", "button", "brickle", "spy", "freeze")

# Room lookup endpoints: path -> (game id, the one query pair the endpoint expects).
ROOM_LOOKUPS = {
    "/api/game": ("quillet", ("view", "overlay")),
    "/api/octopull-relay": ("octopull", ("path", "/octopull/overlay")),
    "/api/tamborix": ("button", ("view", "overlay")),
    "/api/fendrel": ("brickle", ("view", "overlay")),
    "/api/spy": ("spy", ("view", "overlay")),
    "/api/freeze": ("freeze", ("view", "overlay")),
}

# Join pages of the web games (href -> game id; "/" is the fallback page).
GAME_PAGES = {"/quillet": "quillet", "/16": "octopull", "/button": "button", "/brickle": "brickle",
              "/spy": "spy", "/dance": "freeze", "/": "torvena"}

DEFAULT_VIDEO_CHANNEL_ID = "UCplumokiKelloChannel00"

BUILTIN_BACKGROUND_IDS = (
    "room", "street", "ballroom", "forest", "sea", "flower-field", "classroom", "tennis-court", "palace-garden",
    "dessert-shop", "lake", "building", "convenience-store", "retro-arcade", "concert-stage", "matsuri",
    "amusement-park", "airport", "subway", "cherry-blossom-road", "playground", "coin-karaoke", "central-park",
    "aquarium", "skyline-observatory", "shooting-studio", "rainy-neon-alley", "hanok-courtyard",
    "candy-dessert-hill", "trumpet-creeper-wall", "school-yard", "subway-station", "palace-corridor",
    "princess-chamber", "japanese-country-veranda", "underwater", "broadcast-studio",
    "romantic-fantasy-dress-shop", "y2k-clothing-store", "y2k-neon-street", "coin-laundry", "neighborhood-bakery",
    "pc-bang", "school-corridor", "monochrome-chessboard", "spaceship", "bus-stop", "basketball-court",
    "hamburger-shop")
_BG_FOLDER_LATE = "bg-20260906153548818-ea54f777-704b-4273-a976-9d7013813cf1"
_BG_FOLDER_EARLY = "bg-20260906153204233-9f0d08ed-279e-4461-9657-69517d68d1e8"
_BG_LATE_IDS = ("street", "dessert-shop", "neighborhood-bakery", "spaceship", "bus-stop", "basketball-court",
                "hamburger-shop")
PHASES = ("morning", "sunset", "night")


def builtin_background_sources(background_id: str) -> dict:
    """The image paths the page's built-in catalogue gives a background id."""
    if background_id == "room":
        return {p: "/plumoki/rooms/room-%s.png" % p for p in PHASES}
    folder = _BG_FOLDER_LATE if background_id in _BG_LATE_IDS else _BG_FOLDER_EARLY
    return {p: "/plumoki/backgrounds/r2/%s/%s/%s.webp" % (folder, background_id, p) for p in PHASES}


def builtin_background_paths() -> set:
    return {src for bid in BUILTIN_BACKGROUND_IDS for src in builtin_background_sources(bid).values()}


def _catalog_layers(category: str, item_id: str, *slots: str) -> dict:
    return {slot: "/plumoki/avatar-v2/catalog/%s/%s/%s.png" % (category, item_id, slot) for slot in slots}


def _age14_layers(category: str, item_id: str, *slots: str) -> dict:
    return {slot: "/plumoki/avatar-age14/%s/%s/%s.png" % (category, item_id, slot) for slot in slots}


def _assets(now: int) -> list:
    def item(category, item_id, name, slots, days_ago, **extra):
        record = {"category": category, "id": item_id, "name": name,
                  "layers": _catalog_layers(category, item_id, *slots), "revision": "r1",
                  "publishedAt": now - days_ago * DAY_MS}
        record.update(extra)
        return record
    return [
        item("skin", "base-skin-tan", "태닝 피부", ["baseSkin"], 40),
        item("hairStyle", "0827-05-hair", "사이드 웨이브", ["hairBack", "hairFront"], 30,
             revision="r3", hairColorRenderVersion="4"),
        item("outfit", "star-cape", "별빛 망토", ["outfitBackmost", "outfitBody", "outfitHead"], 20),
        item("hairAccessory", "ribbon-clip", "리본 핀", ["accessoryFront"], 18),
        item("special", "wing-spac", "천사 날개",
             ["specialBack", "accessoryBack", "specialMiddle", "accessoryFront", "specialTop"], 15),
        item("special", "phone-pink", "분홍 폰", ["accessoryBack", "accessoryFront"], 12),
        item("special", "ending-28", "풍선껌", ["specialTop"], 10),
        item("special", "ending-23", "반짝이 별", ["accessoryFront"], 9),
        item("blush", "blush-heart", "하트 볼터치", ["blush"], 8),
        item("eyes", "sad-eyes", "글썽 눈", ["eyes"], 7),
        item("eyes", "wink-eyes", "윙크 눈", ["eyes"], 6),
        item("mouth", "cat-mouth", "고양이 입", ["mouth"], 5),
    ]


def _palettes(now: int) -> list:
    return [
        {"kind": "hair", "id": "custom-night-sky", "name": "밤하늘", "revision": "p1",
         "files": {"long-wave": {"hairBack": True, "hairFront": True},
                   "0827-05-hair": {"hairBack": True, "hairFront": True}},
         "hairRenderVersion": "7", "age14ColorVersion": "4", "publishedAt": now - 25 * DAY_MS},
        {"kind": "lens", "id": "custom-galaxy", "name": "은하수", "revision": "p1",
         "files": {"default": {"eyes": True}}, "age14ColorVersion": "4", "publishedAt": now - 22 * DAY_MS},
    ]


def _age14_assets(now: int) -> list:
    def item(category, item_id, name, slots, source=None, days_ago=30):
        record = {"category": category, "id": item_id, "name": name,
                  "layers": _age14_layers(category, item_id, *slots), "publishedAt": now - days_ago * DAY_MS}
        if source:
            record["sourceAge18Id"] = source
            record["sourceEquipment"] = {category: source}
        return record
    return [
        item("skin", "14-base-skin-tan", "태닝 피부", ["baseSkin"], source="base-skin-tan"),
        item("hairStyle", "long-wave", "롱 웨이브", ["hairBack", "hairFront"]),
        item("hairStyle", "0827-05-front-hair", "사이드 웨이브", ["hairBack", "hairFront"], source="0827-05-hair"),
        item("outfit", "basic-clo", "기본 옷", ["outfitBody"]),
        item("outfit", "14-star-cape", "별빛 망토", ["outfitBody", "outfitHead"], source="star-cape"),
        item("hairAccessory", "14-ribbon-clip", "리본 핀", ["accessoryFront"], source="ribbon-clip"),
        item("special", "14-wing-spac", "천사 날개", ["specialBack", "specialMiddle", "specialTop"], source="wing-spac"),
        item("blush", "blush4", "기본 볼터치", ["blush"]),
        item("eyes", "14-basic-eyes", "기본 눈", ["eyes"]),
        item("eyes", "14-eyes-smile", "웃는 눈", ["eyes"]),
        item("eyes", "14-eyes-close", "감은 눈", ["eyes"]),
        item("eyes", "14-eyes-sad", "슬픈 눈", ["eyes"]),
        item("mouth", "14-mouse-smile", "웃는 입", ["mouth"]),
        item("mouth", "14-mouse-oh", "벌린 입", ["mouth"]),
        item("mouth", "14-mouse-sad", "슬픈 입", ["mouth"]),
    ]


def default_data(now: int, origin: str, video_channel_id: str) -> dict:
    """All data sets, keyed by the name the control API uses."""
    def background(bid):
        return {"id": bid, "sources": builtin_background_sources(bid)}
    garden = {"id": "standin-garden",
              "sources": {p: "/plumoki/backgrounds/standin/standin-garden/%s.png" % p for p in PHASES}}
    return copy.deepcopy({
        "clock": {"offsetMs": 0},
        "community": {
            "gameState": {
                "equipped": {"skin": "base_skin", "blush": "blush4", "hairStyle": "long-wave", "hairColor": "cocoa",
                             "hairAccessory": "none", "special": [], "bubbleGum": "none", "outfit": "basic-clo",
                             "lens": "plum"},
                # Ten days into the growth cycle: stage 18.
                "cycleStartedAt": now - 10 * DAY_MS,
                "clockOffsetMs": 0,
                "backgroundId": "room",
                "fullness": 80,
                "pet": {"name": "뭉치"},
            },
        },
        "backgrounds": {"revision": "standin-1",
                        "backgrounds": [background("room"), background("street"), background("forest"),
                                        background("subway"), background("matsuri"), garden]},
        "bgm": {"playbackMode": "sequential", "revision": "standin-1", "tracks": [
            {"id": "standin-01", "name": "스탠드인 01", "src": "/plumoki/audio/standin-01.wav", "sortOrder": 1},
            {"id": "standin-02", "name": "스탠드인 02", "src": "/plumoki/audio/standin-02.wav", "sortOrder": 2},
            {"id": "standin-03", "name": "스탠드인 03", "src": "/plumoki/audio/standin-03.wav", "sortOrder": 3},
        ]},
        # Audio files served under /plumoki/audio/: path -> length and pitch (MP3 files are silent).
        "audio": {
            "/plumoki/audio/standin-01.wav": {"seconds": 4, "hz": 440.0},
            "/plumoki/audio/standin-02.wav": {"seconds": 4, "hz": 523.25},
            "/plumoki/audio/standin-03.wav": {"seconds": 4, "hz": 659.25},
            "/plumoki/audio/bgm-01.mp3": {"seconds": 4},
            "/plumoki/audio/bgm-02.mp3": {"seconds": 4},
            "/plumoki/audio/bgm-03.mp3": {"seconds": 4},
            "/plumoki/audio/bgm-04.mp3": {"seconds": 4},
        },
        "desktop-snapshot": {
            "onAir": {"games": {g: {"roomCount": 0, "online": False} for g in GAMES}},
            "desktopAlert": {"announcement": None},
            "youtube": {
                "channelId": video_channel_id,
                "latestVideo": {"id": "standin-video-001", "title": "켈로의 첫 영상",
                                "url": "https://www.youtube.com/watch?v=standin001"},
                "live": {"isLive": False, "video": None},
            },
        },
        # Room lookups: game id -> room code (answered as {"roomCode": ...}), an object (answered
        # as it is), or null (404: no open room).
        "rooms": {g: None for g in GAMES},
        "dialogue": {"entries": [
            {"kind": "speech", "content": "오늘도 같이 힘내자!"},
            {"kind": "speech", "content": "물 한 잔 마셨어?"},
            {"kind": "notice", "content": "점검은 목요일 새벽이에요."},
        ]},
        "avatar-assets": {"assets": _assets(now)},
        "avatar-palettes": {"palettes": _palettes(now)},
        "avatar-age14-runtime": {"assets": _age14_assets(now)},
        # Mailbox: when accessCode is set, other codes are refused with 403; answer is sent as it is.
        "messages": {"accessCode": None, "answer": {"state": "waiting", "expiresAt": now + DAY_MS}},
        "desktop-alerts": {"alerts": []},
        "desktop-release": {"version": "0.7.31", "publishedAt": now - 3 * DAY_MS,
                            "notes": "스탠드인 릴리스 정보", "url": origin + "/plumoki"},
        # Self-update: the offer the update endpoint answers with, or null (204, nothing newer).
        "desktop-update": {"offer": None},
    })
