"""The widget as it is drawn: the frame at its start-up size, the compact layout, the avatar's
layers over the room for a given equipment, the sad face's lens colour through its mask, a change
of clothes in one step, the room following the service's clock, and the opacity slider acting on
the window.

The stand-in's art is flat colour, so what a pixel shows can be computed: every avatar image
is a 12 x 12 block in its slot's cell of a 4 x 4 grid (`art.cell_origin`), coloured
`art.colour_for(its identity)`, and every room image is one colour."""

import datetime
import json
import os
import unittest

import ui
from harness import Session, wait_for
from standin import art

AGE18 = "/plumoki/avatar-v2/age18"
CATALOG = "/plumoki/avatar-v2/catalog"
SPECIALS = CATALOG + "/special/"
SPECIAL_QUERY = "?specialRenderVersion=2"
SETTINGS_KEY = "plumoki-desktop:settings:v1"
EXPRESSIONS = AGE18 + "/expressions/"

DEFAULT_EQUIPMENT = {"skin": "base_skin", "blush": "blush4", "hairStyle": "long-wave", "hairColor": "cocoa",
                     "hairAccessory": "none", "special": [], "bubbleGum": "none", "outfit": "basic-clo",
                     "lens": "plum"}

AVATAR_STATE = """
const avatar = document.querySelector('.avatar');
if (!avatar) return null;
return {ready: avatar.getAttribute('data-ready'),
        layers: [...avatar.querySelectorAll('img.avatar-layer:not(.expression-eyes)')].map(image => {
          const slot = [...image.classList].find(name => name.startsWith('avatar-') && name !== 'avatar-layer');
          return [slot.slice('avatar-'.length), image.getAttribute('src')];
        })};
"""


# The shown expression images and whether the sad lens is drawn (null before the first look).
EXPRESSION_STATE = """
const avatar = document.querySelector('.avatar');
if (!avatar) return null;
const src = selector => { const el = avatar.querySelector(selector); return el ? el.getAttribute('src') : null; };
return {ready: avatar.getAttribute('data-ready'), expression: avatar.getAttribute('data-expression'),
        eyesHidden: avatar.querySelector('.avatar-eyes.is-hidden-eyes') !== null,
        eyes: src('img.expression-eyes:not(.blink-eyes)'), mouth: src('img.expression-mouth'),
        sadLens: avatar.querySelector('canvas.expression-sad-lens') !== null};
"""

# A tap draws its expression with the page's random source: the next draws come from the queue,
# then the page's own source is back (at the latest once the click has been handled).
QUEUE_RANDOM = """
const original = Math.random;
const queue = %s;
const restore = () => { Math.random = original; };
Math.random = () => { const value = queue.shift(); if (queue.length === 0) restore(); return value; };
window.addEventListener('click', restore, {once: true});
return true;
"""

# Samples the avatar at every animation frame: the drawn layers, whether every image of it has
# loaded, and the readiness; keeps one entry per run of equal frames, with its first and last time.
FRAME_PROBE = """
window.__lookFrames = [];
window.__lookFrameCount = 0;
window.__lookRecording = true;
let last = '';
const sample = () => {
  if (!window.__lookRecording) return;
  const avatar = document.querySelector('.avatar');
  if (avatar) {
    const images = [...avatar.querySelectorAll('img.avatar-layer')];
    const frame = {
      ready: avatar.getAttribute('data-ready'),
      layers: [...avatar.querySelectorAll('img.avatar-layer:not(.expression-eyes)')].map(i => i.getAttribute('src')),
      incomplete: images.filter(i => !(i.complete && i.naturalWidth > 0)).map(i => i.getAttribute('src')),
    };
    window.__lookFrameCount += 1;
    const key = JSON.stringify(frame);
    const now = Date.now();
    if (key !== last) { last = key; window.__lookFrames.push({since: now, ...frame}); }
    window.__lookFrames[window.__lookFrames.length - 1].until = now;
  }
  requestAnimationFrame(sample);
};
requestAnimationFrame(sample);
return true;
"""

# The community poller runs every two minutes and a wake (window focus) runs it only when it is
# due: the page's clock is one interval ahead while the focus listeners run.
WAKE_POLLERS = """
const realNow = Date.now;
Date.now = () => realNow() + 120001;
try { window.dispatchEvent(new Event('focus')); } finally { Date.now = realNow; }
return true;
"""


# The stand-in listens on the compiled-in origin's port: one test process at a time.
from service_port import setUpModule, tearDownModule  # noqa: E402,F401


def service_offset_to(hour, minute=0, second=0):
    """The service clock offset that makes the service's time of day (UTC) the given one."""
    now = datetime.datetime.now(datetime.timezone.utc)
    target = now.replace(hour=hour, minute=minute, second=second, microsecond=0)
    return int((target - now).total_seconds() * 1000)


class WidgetLookTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A fixed time zone: the room phase is the service's time of day read in local time.
        cls.session = Session({"TZ": "UTC"}, bus_activation=False)
        cls.addClassCleanup(cls.session.close)
        cls.service = ui.start_with_standin(cls, cls.session)
        cls.main_xid = ui.xid(cls.session, "main")
        # The idle blink hides the eyes layer for 112 ms of every 5.6 s; with the user's reduced
        # motion setting the eyes stay open, so a screenshot can read the eyes cell at any time.
        ui.click(cls.session, "main", ".pixel-dock button[title='설정']")
        ui.click(cls.session, "main", ".settings-panel button[role=switch][aria-label='모션 줄이기']")
        wait_for(lambda: cls.session.eval(
            "main", "return document.querySelector('.desktop-widget').dataset.reducedMotion") == "true",
            what="reduced motion")
        wait_for(lambda: ui.page_json(cls.session, "main", SETTINGS_KEY)["reducedMotion"] is True,
                 what="reduced motion stored")  # kept across the reloads below
        ui.key(cls.session, "main", "Escape")

    def setUp(self):
        # Each case starts from the default look: no panel open, full opacity, start-up size.
        ui.key(self.session, "main", "Escape")
        self.assertEqual(self.session.windows()["main"]["opacity"], 1.0)

    def shot(self, name=None):
        ui.park_pointer(self.session)
        png = os.path.join(ui.artifacts_dir(self.session), name) if name else None
        return ui.screenshot(self.session, "main", png)

    def assertColour(self, actual, expected, tolerance=2, what=""):
        self.assertLessEqual(ui.colour_distance(actual, expected), tolerance,
                             "%s: pixel %s, expected %s" % (what, actual, expected))

    def wait_for_picture(self, misdrawn, what, name=None):
        """Takes screenshots until `misdrawn(picture)` finds nothing wrong (the page paints a moment
        after its state has changed); fails with what the last one showed wrong."""
        found = []

        def drawn():
            found[:] = [misdrawn(self.shot(name))]
            return not found[0]
        try:
            wait_for(drawn, timeout=10, what=what)
        except AssertionError:
            self.assertEqual(found[0] if found else None, [], what)

    def art_pixels(self, picture):
        """Reads the screenshot at points of the 64 x 64 avatar art (x + 0.5 is the middle of column x)."""
        canvas = ui.element_rect(self.session, "main", ".avatar-canvas")
        side = min(canvas["width"], canvas["height"])  # the square art is fitted inside
        left = canvas["left"] + (canvas["width"] - side) / 2
        top = canvas["top"] + (canvas["height"] - side) / 2
        return lambda x, y: picture.pixel(left + x * side / art.AVATAR_SIZE, top + y * side / art.AVATAR_SIZE)

    def show_look(self, equipment, layers):
        """Wears the equipment from the page's start and waits until the avatar shows exactly `layers`
        ((slot, path) pairs, back first) and the start's requests are all answered."""
        self.service.patch_data("community", {"gameState": {"equipped": equipment}})
        since = self.service.mark()
        ui.reload_page(self.session, "main")
        expected = [[slot, self.service.url(path)] for slot, path in layers]

        def composed():
            state = self.session.eval("main", AVATAR_STATE)
            return state and state["ready"] == "true" and state["layers"] == expected
        wait_for(composed, what="the avatar with %s" % [path for _, path in layers])
        ui.wait_for_page_start_requests(self.service, since)

    def tap_avatar(self):
        """A click in the middle of the avatar (without scrolling anything into view first)."""
        rect = ui.element_rect(self.session, "main", ".avatar")
        window = ui.focus(self.session, "main")
        self.session.x("xdotool", "mousemove", "--window", window, str(round(rect["x"])), str(round(rect["y"])),
                       "click", "1")

    def wait_for_synced_page(self):
        """Reloads the widget and waits until the first community sync has reached the view: the
        avatar mounts only once the growth clock (set with the service clock) is known."""
        ui.reload_page(self.session, "main")
        wait_for(lambda: self.session.eval("main", "return document.querySelector('.avatar') !== null"),
                 what="the first community sync")

    def test_frame_at_start_up_size(self):
        window = self.session.windows()["main"]
        self.assertEqual((window["width"], window["height"]), (430, 690))
        picture = self.shot("widget-430x690.png")
        self.assertEqual((picture.width, picture.height), (430, 690))

        bar = ui.element_rect(self.session, "main", ".drag-handle")
        inner_left, row = bar["left"] + 2, bar["top"] + 4  # inside the 2px border, above the caption
        for offset, colour in [(4, "#a98ed0"), (11, "#f3d5f1"), (60, "#c5e9f7"), (200, "#c5e9f7")]:
            self.assertColour(picture.pixel(inner_left + offset, row), ui.hex_colour(colour), 0,
                              "title bar %dpx in" % offset)
        self.assertColour(picture.pixel(bar["left"] + 1, bar["y"]), (255, 255, 255), 0, "title bar border")
        self.assertColour(picture.pixel(bar["left"] - 1, bar["y"]), ui.hex_colour("#8e6eb1"), 0, "title bar outline")

        for index, colour in enumerate(["#ffe9f7", "#fffbd8", "#e8f8ff", "#f1ebff"]):
            button = ui.element_rect(self.session, "main", ".pixel-dock button", index)
            self.assertColour(picture.pixel(button["left"] + 4, button["top"] + 4), ui.hex_colour(colour), 0,
                              "dock button %d" % index)
            self.assertColour(picture.pixel(button["left"] + 1, button["top"] + 1), ui.hex_colour("#73548c"), 0,
                              "dock button %d border" % index)
        dock = ui.element_rect(self.session, "main", ".pixel-dock")
        # The dock's own vertical gradient shows between its border and the buttons.
        self.assertColour(picture.pixel(dock["left"] + 3, dock["top"] + 3), ui.hex_colour("#fff8fe"), 3, "dock top")

    def test_the_page_loads_only_the_font_it_draws_with(self):
        # Outside the "windows" platform every text is in Galmuri14; the other three faces are
        # declared but never fetched (each file is megabytes in every page that loads it).
        fonts = self.session.eval("main", "await document.fonts.ready; "
                                          "return [...document.fonts].map(face => [face.family, face.status])")
        self.assertEqual(sorted(fonts), [["DungGeunMo", "unloaded"], ["Galmuri11", "unloaded"],
                                         ["Galmuri14", "loaded"], ["Galmuri9", "unloaded"]])

    def test_compact_layout_under_370px(self):
        rows = "return getComputedStyle(document.querySelector('.desktop-widget')).gridTemplateRows"

        def row_heights():
            return [float(value[:-2]) for value in self.session.eval("main", rows).split()]

        title, bubble, scene, dock = row_heights()
        self.assertEqual((title, dock), (30, 68))
        self.assertAlmostEqual(bubble, 0.18 * 690, delta=0.5)  # clamp(90px, 18vh, 126px)

        self.addCleanup(self.resize, 430, 690)
        self.resize(360, 690)
        # 690 less padding 12 + 16, three 6px gaps and the fixed rows.
        self.assertEqual(row_heights(), [30, 88, 690 - 28 - 18 - 30 - 88 - 62, 62])
        compact = self.session.eval("main", """
            const style = element => getComputedStyle(document.querySelector(element));
            return [style('.desktop-widget').paddingLeft, style('.pixel-dock').padding,
                    style('.pixel-dock button').minHeight, style('.opacity-control input').width];""")
        self.assertEqual(compact, ["9px", "5px", "44px", "42px"])
        self.shot("widget-360x690.png")

        ui.click(self.session, "main", ".floating-music")
        wait_for(lambda: self.session.eval("main", "return document.querySelector('.playlist-panel:not(.is-hidden) .player-controls') !== null"),
                 what="the music panel")
        self.addCleanup(ui.click, self.session, "main", ".playlist-close")
        controls = self.session.eval("main", """
            const style = element => getComputedStyle(document.querySelector(element));
            return [style('.player-controls').columnGap, style('.player-controls').paddingLeft,
                    style('.player-controls .play').height, style('.player-controls .playback-mode').minWidth];""")
        self.assertEqual(controls, ["3px", "8px", "24px", "34px"])

    def resize(self, width, height):
        self.session.x("xdotool", "windowsize", self.main_xid, str(width), str(height))
        wait_for(lambda: self.session.eval("main", "return [innerWidth, innerHeight]") == [width, height],
                 what="the widget at %dx%d" % (width, height))

    def test_avatar_layers_paint_in_order(self):
        self.addCleanup(self.service.patch_data, "community", {"gameState": {"equipped": DEFAULT_EQUIPMENT}})
        wing = CATALOG + "/special/wing-spac/"
        star_front = AGE18 + "/accessories/gold-star/accessory_front.png"
        sparkle_front = CATALOG + "/special/ending-23/accessoryFront.png"
        gum_top = CATALOG + "/special/ending-28/specialTop.png"
        body = [
            ("hairBack", AGE18 + "/hair/long-wave/cocoa-brown/hair_back.png"),
            ("baseSkin", AGE18 + "/base_skin.png"),
            ("eyes", AGE18 + "/eyes/default/light-brown/eyes.png"),  # lens "gray" lives in light-brown
            ("blush", AGE18 + "/blush/blush4/blush.png"),
            ("hairFront", AGE18 + "/hair/long-wave/cocoa-brown/hair_front.png"),
            ("outfitBody", AGE18 + "/outfits/basic-clo/outfit_body.png"),
        ]
        wing_layers = [("specialBack", wing + "specialBack.png"), ("accessoryBack", wing + "accessoryBack.png"),
                       ("specialMiddle", wing + "specialMiddle.png"), ("specialFront", wing + "accessoryFront.png"),
                       ("specialTop", wing + "specialTop.png")]
        cases = [
            # Wing, a plain special and the bubble gum, with a built-in hair accessory: three images
            # share the accessory-front cell (wing, plain special, accessory, in that order) and two
            # the special-top cell (wing early, bubble gum last).
            ("with accessory and bubble gum",
             {"hairAccessory": "star", "special": ["wing-spac", "ending-23"], "bubbleGum": "ending-28", "lens": "gray"},
             [*wing_layers, *body, ("specialFront", sparkle_front),
              ("accessoryFront", star_front), ("specialTop", gum_top)],
             {"accessoryFront": star_front, "specialTop": gum_top}),
            # Without them the plain special's front covers the wing's, and the wing's top shows.
            ("plain special over wing", {"hairAccessory": "none", "special": ["wing-spac", "ending-23"],
                                         "bubbleGum": "none", "lens": "gray"},
             [*wing_layers, *body, ("specialFront", sparkle_front)],
             {"accessoryFront": sparkle_front, "specialTop": wing + "specialTop.png"}),
        ]
        for name, equipment, layers, shared_cells in cases:
            with self.subTest(name):
                worn = dict(DEFAULT_EQUIPMENT, **equipment)
                self.service.patch_data("community", {"gameState": {"equipped": worn}})
                ui.reload_page(self.session, "main")
                # Special layers carry the special render version.
                expected = [[slot, self.service.url(path) + (SPECIAL_QUERY if path.startswith(SPECIALS) else "")]
                            for slot, path in layers]

                def composed():
                    state = self.session.eval("main", AVATAR_STATE)
                    return state and state["ready"] == "true" and state["layers"] == expected

                wait_for(composed, what="the avatar with %s" % name)

                def misdrawn(picture):
                    at = self.art_pixels(picture)

                    def cell_pixel(slot):
                        # The top-left source pixel of the block: the eyes' blink image never covers it.
                        x, y = art.cell_origin(slot)
                        return at(x + 2.5, y + 2.5)

                    checks = [("shared %s cell" % cell, cell_pixel(cell), art.colour_for(path))
                              for cell, path in shared_cells.items()]
                    # Every other drawn cell holds exactly one image.
                    for slot, path in layers:
                        # Catalogue images are drawn in the cell of their own slot name.
                        cell = path.rsplit("/", 1)[1][:-len(".png")] if path.startswith(CATALOG) else slot
                        if cell not in shared_cells:
                            checks.append(("%s cell" % cell, cell_pixel(cell), art.colour_for(path)))
                    return [(what, pixel, colour[:3]) for what, pixel, colour in checks
                            if ui.colour_distance(pixel, colour) > 0]

                self.wait_for_picture(misdrawn, "the avatar with %s as drawn" % name,
                                      "avatar-%s.png" % name.replace(" ", "-"))

    def test_sad_face_shows_the_lens_colour_through_the_mask(self):
        """A tap that draws sad eyes with the lens mask: the eyes layer is hidden, and of the current
        eyes image only the part under the mask (the upper half of the eyes block) is drawn, over the
        sad eyes; the sad mouth is drawn too."""
        self.addCleanup(self.service.patch_data, "community", {"gameState": {"equipped": DEFAULT_EQUIPMENT}})
        catalogue = self.service.data("avatar-assets")["assets"]

        def catalogue_images(category):
            return [item["layers"][category] for item in catalogue
                    if item["category"] == category and item.get("layers", {}).get(category)]
        # The tap's candidates in the page's order: built-in ones first, then the catalogue's.
        eye_choices = [None, EXPRESSIONS + "smile_eyes.png", EXPRESSIONS + "close_eyes.png",
                       EXPRESSIONS + "sad_eyes.png", *catalogue_images("eyes")]
        mouth_choices = [None, EXPRESSIONS + "smile.png", EXPRESSIONS + "oh_mouse.png", EXPRESSIONS + "sad_mouse.png",
                         *catalogue_images("mouth")]
        sad_mouth = EXPRESSIONS + "sad_mouse.png"

        ex, ey = art.cell_origin("eyes")
        mx, my = art.cell_origin("mouth")
        cases = [
            # name, lens, the eyes layer (path, or its palette image), its colour; the sad eyes
            # image and the inset of its block in the eyes cell
            ("built-in lens, built-in sad eyes", "green", AGE18 + "/eyes/default/green/eyes.png",
             art.colour_for(AGE18 + "/eyes/default/green/eyes.png"), EXPRESSIONS + "sad_eyes.png", 4),
            ("palette lens, catalogue sad eyes", "custom-galaxy",
             "/api/plumoki/avatar-palettes/file?kind=lens&id=custom-galaxy&styleId=default&slot=eyes&revision=p1",
             art.colour_for(art.palette_identity("lens", "custom-galaxy", "default", "eyes")),
             CATALOG + "/eyes/sad-eyes/eyes.png", 2),
        ]
        for name, lens, eyes_layer, lens_colour, sad_eyes, inset in cases:
            with self.subTest(name):
                self.show_look(dict(DEFAULT_EQUIPMENT, lens=lens), [
                    ("hairBack", AGE18 + "/hair/long-wave/cocoa-brown/hair_back.png"),
                    ("baseSkin", AGE18 + "/base_skin.png"),
                    ("eyes", eyes_layer),
                    ("blush", AGE18 + "/blush/blush4/blush.png"),
                    ("hairFront", AGE18 + "/hair/long-wave/cocoa-brown/hair_front.png"),
                    ("outfitBody", AGE18 + "/outfits/basic-clo/outfit_body.png")])
                sad_colour = art.colour_for(sad_eyes)

                def inside_sad_eyes(dx, dy):
                    return inset <= dx < art.CELL - inset and inset <= dy < art.CELL - inset

                # Points of the eyes cell (column, row): the mask covers rows 2 to 7 of the 12 x 12
                # eyes block at (2, 2); the sad eyes cover their own block.
                in_mask = [(2, 2), (13, 7), (6, 5)]
                out_of_mask = [(2, 12), (13, 8), (6, 9)]
                sad_face = {"ready": "true", "expression": "custom", "eyesHidden": True,
                            "eyes": self.service.url(sad_eyes), "mouth": self.service.url(sad_mouth), "sadLens": True}
                draws = [(eye_choices.index(sad_eyes) + 0.5) / len(eye_choices),
                         (mouth_choices.index(sad_mouth) + 0.5) / len(mouth_choices)]

                def misdrawn(picture):
                    """What the screenshot shows wrong, as (what, pixel, expected) triples."""
                    at = self.art_pixels(picture)

                    def in_eyes_cell(point):
                        return at(ex + point[0] + 0.5, ey + point[1] + 0.5)
                    background = in_eyes_cell((0, 12))  # the cell's margin: no image draws there
                    checks = [("lens colour in the mask at %s" % (p,), in_eyes_cell(p), lens_colour) for p in in_mask]
                    checks += [("outside the mask at %s" % (p,), in_eyes_cell(p),
                                sad_colour if inside_sad_eyes(*p) else background) for p in out_of_mask]
                    checks.append(("sad mouth", at(mx + 6.5, my + 6.5), art.colour_for(sad_mouth)))
                    return [(what, pixel, expected) for what, pixel, expected in checks
                            if ui.colour_distance(pixel, expected) > 2]

                # The tap shows its face for three seconds; a busy machine may need another tap.
                shown = []
                for _ in range(3):
                    self.session.eval("main", QUEUE_RANDOM % json.dumps(draws))
                    self.tap_avatar()

                    def sad_face_on_screen():
                        if self.session.eval("main", EXPRESSION_STATE) != sad_face:
                            return None
                        picture = self.shot("avatar-sad-%s.png" % lens)
                        # Still the same face after the capture: the capture shows it.
                        if self.session.eval("main", EXPRESSION_STATE) != sad_face:
                            return None
                        shown.append(misdrawn(picture))
                        return not shown[-1]
                    try:
                        wait_for(sad_face_on_screen, timeout=15, what="the sad face")
                        break
                    except AssertionError:
                        continue
                self.assertTrue(shown, "the sad face was never shown")
                self.assertEqual(shown[-1], [], "the sad face as drawn: (what, pixel, expected)")

    def test_change_of_clothes_swaps_in_one_step(self):
        """New clothes from the service: every frame shows the whole old look or the whole new one,
        also while the new hair and eyes have loaded and the new outfit is still on its way."""
        self.addCleanup(self.service.patch_data, "community", {"gameState": {"equipped": DEFAULT_EQUIPMENT}})
        old_layers = [
            ("hairBack", AGE18 + "/hair/long-wave/cocoa-brown/hair_back.png"),
            ("baseSkin", AGE18 + "/base_skin.png"),
            ("eyes", AGE18 + "/eyes/default/purple/eyes.png"),
            ("blush", AGE18 + "/blush/blush4/blush.png"),
            ("hairFront", AGE18 + "/hair/long-wave/cocoa-brown/hair_front.png"),
            ("outfitBody", AGE18 + "/outfits/basic-clo/outfit_body.png"),
        ]
        new_layers = [
            ("hairBack", AGE18 + "/hair/long-wave/rose-pink/hair_back.png"),
            ("baseSkin", AGE18 + "/base_skin.png"),
            ("eyes", AGE18 + "/eyes/default/amber/eyes.png"),
            ("blush", AGE18 + "/blush/blush4/blush.png"),
            ("hairFront", AGE18 + "/hair/long-wave/rose-pink/hair_front.png"),
            ("outfitBody", AGE18 + "/outfits/maid/outfit_body.png"),
        ]
        looks = {"old": [self.service.url(path) for _, path in old_layers],
                 "new": [self.service.url(path) for _, path in new_layers]}
        self.show_look(DEFAULT_EQUIPMENT, old_layers)

        # Hair and eyes load first; the new outfit comes two seconds after it was asked for.
        slow = AGE18 + "/outfits/maid/outfit_body.png"
        self.service.script(slow, {"delay": 2}, method="GET")
        since = self.service.mark()
        self.service.patch_data("community", {"gameState": {"equipped": dict(
            DEFAULT_EQUIPMENT, hairColor="pink", outfit="maid", lens="amber")}})
        self.session.eval("main", FRAME_PROBE)
        self.session.eval("main", WAKE_POLLERS)
        self.service.wait_for_request("/api/plumoki/community", method="POST", since=since)

        # Screenshots meanwhile, read in the cells that differ.
        cells = ["hairBack", "eyes", "hairFront", "outfitBody"]
        colours = {look: [art.colour_for(path) for slot, path in layers if slot in cells]
                   for look, layers in (("old", old_layers), ("new", new_layers))}
        shots = []

        def classify(picture):
            at = self.art_pixels(picture)
            drawn = [at(x + 2.5, y + 2.5) for x, y in map(art.cell_origin, cells)]
            return next((look for look, expected in colours.items()
                         if all(ui.colour_distance(a, b) <= 2 for a, b in zip(drawn, expected))), drawn)

        def new_look_on_screen():
            shots.append(classify(self.shot()))
            state = self.session.eval("main", AVATAR_STATE)
            return (shots[-1] == "new" and state["ready"] == "true"
                    and [src for _, src in state["layers"]] == looks["new"])
        wait_for(new_look_on_screen, timeout=30, interval=0, what="the new look on screen")
        # A few frames more, then the record.
        counted = self.session.eval("main", "return window.__lookFrameCount")
        wait_for(lambda: self.session.eval("main", "return window.__lookFrameCount") >= counted + 10,
                 what="ten more frames")
        record = self.session.eval("main", "window.__lookRecording = false; return window.__lookFrames")
        slow_request = self.service.wait_for_request(slow, method="GET", since=since)

        def look_of(frame):
            return next((look for look, srcs in looks.items() if frame["layers"] == srcs), "mixed")
        partial = [frame for frame in record
                   if frame["ready"] != "true" or frame["incomplete"] or look_of(frame) == "mixed"]
        self.assertEqual(partial, [], "frames with a partial avatar")
        sequence = [look_of(frame) for frame in record]
        self.assertEqual(sequence, ["old"] * sequence.count("old") + ["new"] * sequence.count("new"),
                         "looks frame by frame: old, then new for good")
        self.assertEqual((sequence[0], sequence[-1]), ("old", "new"))
        # The interesting stretch was sampled: the old look stayed whole while the new outfit was loading.
        self.assertGreaterEqual(record[sequence.count("old") - 1]["until"], slow_request["time"],
                                "no frame sampled while the new outfit was loading")
        self.assertEqual([shot for shot in shots if shot not in ("old", "new")], [], "screenshots of a mixed look")

    def test_room_image_follows_the_service_clock(self):
        self.addCleanup(self.service.patch_data, "clock", {"offsetMs": 0})
        image = "return document.querySelector('.scene-background-image').src"
        loaded = "const i = document.querySelector('.scene-background-image'); return i.complete && i.naturalWidth > 0"

        for hour, minute, phase in [(8, 0, "morning"), (18, 30, "sunset"), (22, 0, "night"), (5, 59, "night")]:
            with self.subTest(phase=phase, at="%02d:%02d" % (hour, minute)):
                self.service.patch_data("clock", {"offsetMs": service_offset_to(hour, minute)})
                self.wait_for_synced_page()
                path = "/plumoki/rooms/room-%s.png" % phase
                self.assertEqual(self.session.eval("main", image), self.service.url(path))
                wait_for(lambda: self.session.eval("main", loaded), what="the room image")
                scene = ui.element_rect(self.session, "main", ".scene-background")
                # Upper half: the room under the 8% white shade.
                expected = tuple(round(0.92 * c + 0.08 * 255) for c in art.colour_for(path)[:3])

                def misdrawn(picture):
                    pixel = picture.pixel(scene["left"] + scene["width"] / 4, scene["top"] + 30)
                    return [] if ui.colour_distance(pixel, expected) <= 2 else [(pixel, expected)]
                self.wait_for_picture(misdrawn, "the room at %s: (pixel, expected)" % phase)

        # The image changes by itself when the estimate of the service's clock crosses a phase boundary;
        # pick the crossing whose first phase differs from the local clock's, so it proves the estimate.
        local_hour = datetime.datetime.now(datetime.timezone.utc).hour
        local_phase = "morning" if 6 <= local_hour < 18 else "sunset" if 18 <= local_hour < 20 else "night"
        crossings = [(5, "night", "morning"), (17, "morning", "sunset"), (19, "sunset", "night")]
        hour, before, after = next(c for c in crossings if c[1] != local_phase)
        # Half a minute before it: time for a reload and its first sync also on a slow machine.
        self.service.patch_data("clock", {"offsetMs": service_offset_to(hour, 59, 30)})
        self.wait_for_synced_page()
        self.assertTrue(self.session.eval("main", image).endswith("/room-%s.png" % before))
        wait_for(lambda: self.session.eval("main", image).endswith("/room-%s.png" % after), timeout=60,
                 what="the %s image after the boundary" % after)

    def test_opacity_slider_sets_the_window_alpha(self):
        self.addCleanup(wait_for, lambda: self.session.windows()["main"]["opacity"] == 1.0, what="full opacity")
        self.addCleanup(ui.key, self.session, "main", "End")
        slider = ui.element_rect(self.session, "main", ".opacity-control input")
        # Press on the thumb (at the right end: opacity 1) and pull it past the left end.
        ui.drag(self.session, "main", ".opacity-control input", -slider["width"] - 20, 0,
                at=(slider["width"] - 3, slider["height"] / 2))
        wait_for(lambda: ui.page_json(self.session, "main", SETTINGS_KEY)["opacity"] == 0.35,
                 what="opacity 0.35 stored")
        # The window keeps its alpha in 8 bits.
        self.assertAlmostEqual(self.session.windows()["main"]["opacity"], 0.35, delta=1 / 255)

        ui.key(self.session, "main", "Right")  # the slider keeps the focus: one step of 0.05
        wait_for(lambda: abs(self.session.windows()["main"]["opacity"] - 0.4) <= 1 / 255, what="opacity 0.4")
        self.assertEqual(ui.page_json(self.session, "main", SETTINGS_KEY)["opacity"], 0.4)


if __name__ == "__main__":
    unittest.main()
