"""Placeholder art: avatar layers, palette recolours and room images.

Every avatar image is a transparent 64 x 64 square with one 12 x 12 block in the cell of its
slot (a 4 x 4 grid, slots in paint order), so every drawn layer stays visible in a screenshot
whatever lies above it. The block's colour is `colour_for(identity)`, a hash of the image's
identity (its path, plus the recolouring query where the service would recolour), so each
slot and each colour folder shows its own colour. Expression images use a smaller block in the
eyes or mouth cell so both the eyes and their overlay can be seen. Room images are flat colour.
"""
import functools
import hashlib
import re
from urllib.parse import parse_qsl

from .images import Canvas, encode_flat_webp

AVATAR_SIZE = 64
CELL = 16
SLOTS = ("specialBack", "accessoryBack", "hairBack", "baseSkin", "eyes", "mouth", "blush", "hairFront",
         "outfitBackmost", "specialMiddle", "outfitBack", "outfitBody", "outfitHead", "accessoryFront",
         "specialTop", "specialFront")
ROOM_SIZE = (160, 120)

AGE18_BASE = "/plumoki/avatar-v2/age18"
AGE14_SKIN = "/plumoki/avatar-age14/basic-skin.png"

# Built-in art folders of the stage-18 tree (equipment id -> folder tables name the folders).
HAIR_STYLE_FOLDERS = ("long-wave", "twin-tail", "straight", "bob", "half-up", "braids", "bob-short",
                      "cute-half-up", "low-twin-tail", "pony-tail", "high-twin-tail", "pixie")
HAIR_COLOUR_FOLDERS = ("cocoa-brown", "soft-black", "pearl-white", "peach-blonde", "rose-pink", "lilac-purple",
                       "moonlight-silver", "berry-wine", "midnight-navy", "peach-coral")
LENS_FOLDERS = ("purple", "black", "amber", "blue", "green", "light-brown", "pink", "red", "sky")
BLUSH_FOLDERS = ("soft-pink", "shy2") + tuple("blush%d" % i for i in range(1, 9))
ACCESSORY_FOLDERS = ("pink-oval", "gold-star", "pink-heart", "lavender-bow", "blue-butterfly", "daisy",
                     "pearl-barrette", "crescent-moon", "bunny-ears", "cat-ears", "bear-ears", "pink-bonnet",
                     "lavender-headdress", "maid-lace", "flower-wreath")
EARS_FOLDERS = ("bunny-ears", "cat-ears", "bear-ears")  # the only accessories with a back part
OUTFIT_FOLDERS = ("basic-clo", "pink-y2k", "sky-onepiece", "navy-sailor", "maid", "lolita-rose", "lolita-lavender",
                  "lolita-midnight", "alice", "cream-academy", "moonlight-nightdress", "pink-ballet",
                  "black-pink-punk", "rose-flower-dress", "lavender-mini", "monochic", "strawberry-cafe",
                  "sky-tennis")
CUSTOM_COLOUR = re.compile(r"^custom-[a-z0-9]+(?:-[a-z0-9]+)*$")

# Expression images: file name -> the slot whose cell they draw in.
EXPRESSIONS = {
    "smile_eyes.png": "eyes", "close_eyes.png": "eyes", "sad_eyes.png": "eyes", "sad_lens_mask.png": "eyes",
    "smile.png": "mouth", "oh_mouse.png": "mouth", "sad_mouse.png": "mouth",
}


def colour_for(identity: str) -> tuple:
    """The opaque colour of an image identity; stable across runs so tests can compute it."""
    digest = hashlib.sha256(identity.encode("utf-8")).digest()
    # Keep every channel away from the extremes so blocks stand out from black and white.
    return (48 + digest[0] % 176, 48 + digest[1] % 176, 48 + digest[2] % 176, 255)


def cell_origin(slot: str) -> tuple:
    """Top-left pixel of a slot's cell in the 64 x 64 avatar image (unknown slots share cell 0)."""
    index = SLOTS.index(slot) if slot in SLOTS else 0
    return (index % 4) * CELL, (index // 4) * CELL


@functools.lru_cache(maxsize=1024)
def layer_png(slot: str, identity: str, inset: int = 2) -> bytes:
    canvas = Canvas(AVATAR_SIZE, AVATAR_SIZE)
    x, y = cell_origin(slot)
    canvas.fill_rect(x + inset, y + inset, CELL - 2 * inset, CELL - 2 * inset, colour_for(identity))
    return canvas.png()


@functools.lru_cache(maxsize=1024)
def lens_mask_png() -> bytes:
    """The sad lens mask: opaque over the upper half of the eyes block only."""
    canvas = Canvas(AVATAR_SIZE, AVATAR_SIZE)
    x, y = cell_origin("eyes")
    canvas.fill_rect(x + 2, y + 2, CELL - 4, (CELL - 4) // 2, (255, 255, 255, 255))
    return canvas.png()


def builtin_age18_slot(path: str):
    """The slot of a path of the built-in stage-18 tree, or None when the tree has no such file."""
    if not path.startswith(AGE18_BASE + "/"):
        return None
    parts = path[len(AGE18_BASE) + 1:].split("/")
    if parts == ["base_skin.png"]:
        return "baseSkin"
    if len(parts) == 2 and parts[0] == "expressions" and parts[1] in EXPRESSIONS:
        return EXPRESSIONS[parts[1]]
    if len(parts) == 4 and parts[0] == "hair" and parts[1] in HAIR_STYLE_FOLDERS:
        if parts[2] in HAIR_COLOUR_FOLDERS or CUSTOM_COLOUR.match(parts[2]):
            return {"hair_back.png": "hairBack", "hair_front.png": "hairFront"}.get(parts[3])
    if len(parts) == 4 and parts[:2] == ["eyes", "default"] and parts[3] == "eyes.png":
        if parts[2] in LENS_FOLDERS or CUSTOM_COLOUR.match(parts[2]):
            return "eyes"
    if len(parts) == 3 and parts[0] == "blush" and parts[1] in BLUSH_FOLDERS and parts[2] == "blush.png":
        return "blush"
    if len(parts) == 3 and parts[0] == "outfits" and parts[1] in OUTFIT_FOLDERS and parts[2] == "outfit_body.png":
        return "outfitBody"
    if len(parts) == 3 and parts[0] == "accessories" and parts[1] in ACCESSORY_FOLDERS:
        if parts[2] == "accessory_front.png":
            return "accessoryFront"
        if parts[2] == "accessory_back.png" and parts[1] in EARS_FOLDERS:
            return "accessoryBack"
    return None


def layer_identity(path: str, query: str) -> str:
    """The identity that decides a layer's colour: the path, plus the colour the query asks for.

    The hair-colour query (`hairColor`) and the stage-14 palette query (`paletteKind`, `paletteId`)
    recolour; render versions, revisions and `specialRenderVersion` do not change the picture.
    """
    params = dict(parse_qsl(query, keep_blank_values=True))
    if "hairColor" in params:
        return "%s?hairColor=%s" % (path, params["hairColor"])
    if "paletteKind" in params or "paletteId" in params:
        return "%s?palette=%s:%s" % (path, params.get("paletteKind", ""), params.get("paletteId", ""))
    return path


def palette_identity(kind: str, palette_id: str, style_id: str, slot: str) -> str:
    """Identity of an image of the palette file service."""
    return "palette:%s:%s:%s:%s" % (kind, palette_id, style_id, slot)


def avatar_image(path: str, query: str, slot: str) -> bytes:
    """The placeholder image for an avatar art path drawn in the given slot."""
    name = path.rsplit("/", 1)[-1]
    if path.startswith(AGE18_BASE + "/expressions/"):
        if name == "sad_lens_mask.png":
            return lens_mask_png()
        return layer_png(slot, path, inset=4)
    return layer_png(slot, layer_identity(path, query))


@functools.lru_cache(maxsize=1024)
def room_image(path: str) -> bytes:
    """A flat-colour room image in the format its extension names."""
    colour = colour_for(path)
    width, height = ROOM_SIZE
    if path.endswith(".webp"):
        return encode_flat_webp(width, height, colour)
    return Canvas(width, height, colour).png()
