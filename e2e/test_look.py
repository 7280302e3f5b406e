"""The widget as it is drawn: the frame at its start-up size, the compact layout, the avatar's
layers over the room for a given equipment, the room following the service's clock, and the
opacity slider acting on the window.

The stand-in's art is flat colour, so what a pixel shows can be computed: every avatar image
is a 12 x 12 block in its slot's cell of a 4 x 4 grid (`art.cell_origin`), coloured
`art.colour_for(its identity)`, and every room image is one colour."""

import datetime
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
        cls.service = ui.start_standin(cls, cls.session)
        cls.session.start(cls.service.test_env())
        cls.main_xid = ui.xid(cls.session, "main")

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

                picture = self.shot("avatar-%s.png" % name.replace(" ", "-"))
                canvas = ui.element_rect(self.session, "main", ".avatar-canvas")
                side = min(canvas["width"], canvas["height"])  # the square art is fitted inside
                left = canvas["left"] + (canvas["width"] - side) / 2
                top = canvas["top"] + (canvas["height"] - side) / 2

                def cell_pixel(slot):
                    # The top-left source pixel of the block: the eyes' blink image never covers it.
                    x, y = art.cell_origin(slot)
                    return picture.pixel(left + (x + 2.5) * side / 64, top + (y + 2.5) * side / 64)

                for cell, path in shared_cells.items():
                    self.assertColour(cell_pixel(cell), art.colour_for(path), 0, "shared %s cell" % cell)
                # Every other drawn cell holds exactly one image.
                for slot, path in layers:
                    # Catalogue images are drawn in the cell of their own slot name.
                    cell = path.rsplit("/", 1)[1][:-len(".png")] if path.startswith(CATALOG) else slot
                    if cell not in shared_cells:
                        self.assertColour(cell_pixel(cell), art.colour_for(path), 0, "%s cell" % cell)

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
                picture = self.shot()
                scene = ui.element_rect(self.session, "main", ".scene-background")
                # Upper half: the room under the 8% white shade.
                expected = tuple(round(0.92 * c + 0.08 * 255) for c in art.colour_for(path)[:3])
                self.assertColour(picture.pixel(scene["left"] + scene["width"] / 4, scene["top"] + 30), expected, 2,
                                  "room at %s" % phase)

        # The image changes by itself when the estimate of the service's clock crosses a phase boundary;
        # pick the crossing whose first phase differs from the local clock's, so it proves the estimate.
        local_hour = datetime.datetime.now(datetime.timezone.utc).hour
        local_phase = "morning" if 6 <= local_hour < 18 else "sunset" if 18 <= local_hour < 20 else "night"
        crossings = [(5, "night", "morning"), (17, "morning", "sunset"), (19, "sunset", "night")]
        hour, before, after = next(c for c in crossings if c[1] != local_phase)
        self.service.patch_data("clock", {"offsetMs": service_offset_to(hour, 59, 50)})
        self.wait_for_synced_page()
        self.assertTrue(self.session.eval("main", image).endswith("/room-%s.png" % before))
        wait_for(lambda: self.session.eval("main", image).endswith("/room-%s.png" % after), timeout=30,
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
