"""The widget's stepped motions as drawn: every step looks exactly like the same moment of the CSS
animation its keyframes describe (WebKit computes both), the sparkles and the idle blink change at
their step times, and with the reduced-motion setting they stand still.

The page switches a step attribute at step boundaries instead of running CSS animations; the
reference animations here are built only inside the test, on scratch elements."""

import json
import math
import re
import unittest

import ui
from harness import Session, wait_for

# The keyframes as the look defines them: name -> (keyframes, duration ms, timing, direction,
# levels of the page's frames in order, each frame equally long).
MOTIONS = {
    "twinkle": ("50% { opacity: 0.25; transform: scale(0.7); }", 1200, "steps(2)", "normal", [0, 1, 2, 1]),
    "message-hop": ("50% { transform: translateY(-4px); }", 1200, "steps(2)", "normal", [0, 1, 2, 1]),
    "message-neon": ("50% { filter: brightness(1.16); box-shadow: 0 0 10px #ff5fb0, 0 0 20px rgb(255 95 176 / 70%); }",
                     1000, "steps(2)", "normal", [0, 1, 2, 1]),
    "alert-border-glow": ("50% { filter: brightness(1.07); box-shadow: 0 0 0 3px rgb(236 76 155 / 35%), "
                          "0 0 12px rgb(236 76 155 / 45%), 5px 5px 0 rgb(94 71 123 / 40%); }",
                          1350, "steps(3)", "normal", [0, 1, 2, 3, 2, 1]),
    "floaty": ("50% { opacity: 0.45; transform: translateY(-8px); }", 2700, "steps(4)", "normal",
               [0, 1, 2, 3, 4, 3, 2, 1]),
    "spin": ("to { transform: rotate(360deg); }", 2500, "steps(12)", "normal", list(range(12))),
    "live-pulse": ("50% { opacity: 0.35; transform: scale(0.8); }", 1000, "steps(2)", "normal", [0, 1, 2, 1]),
    # Back and forth: the cycle of the page's frames is two runs.
    "background-sparkle": ("from { opacity: 0.3; } to { opacity: 1; }", 1450, "steps(2)", "alternate", [0, 1, 1, 0]),
    "subway-window-rush": ("from { background-position-x: 0; } to { background-position-x: -156px; }",
                           1800, "steps(6)", "normal", list(range(6))),
}

# Scratch elements styled by the page's own sheet: (motion, markup inside the scene, the element
# the motion runs on, the properties it changes).
SUBJECTS = [
    ("floaty", '<span class="float-spark spark-one">✦</span>', ".float-spark", ["opacity", "transform"]),
    ("twinkle", '<div class="speech-bubble"><span class="bubble-spark">✦</span></div>', ".bubble-spark",
     ["opacity", "transform"]),
    ("message-hop", '<button class="message-alert"></button>', ".message-alert", ["transform"]),
    ("message-neon", '<button class="message-alert"></button>', ".message-alert", ["filter", "box-shadow"]),
    ("alert-border-glow", '<div class="speech-bubble" data-service="true"></div>', ".speech-bubble",
     ["filter", "box-shadow"]),
    ("live-pulse", '<span class="live-on"><i></i></span>', ".live-on i", ["opacity", "transform"]),
    ("spin", '<div class="now-playing"><span class="record spinning">♪</span></div>', ".record", ["transform"]),
    ("background-sparkle", '<span class="scene-background-decor scene-background-sparkle"></span>',
     ".scene-background-sparkle", ["opacity"]),
    ("subway-window-rush", '<span class="scene-background-decor scene-background-subway"></span>',
     ".scene-background-subway", ["background-position-x"]),
]

# For each frame: the look of the page's step, and the look of the reference animation paused in
# the middle of that frame.
COMPARE_LOOKS = """
const [name, markup, selector, properties, keyframes, duration, timing, direction, levels] = %s;
const host = document.querySelector('.character-stage');
const style = document.createElement('style');
style.textContent = `@keyframes e2e-${name} { ${keyframes} }`;
document.head.append(style);
const make = () => {
  const box = document.createElement('div');
  box.style.cssText = 'position:absolute; visibility:hidden';
  box.innerHTML = markup;
  host.append(box);
  return [box, box.querySelector(selector)];
};
const [stepBox, stepped] = make();
const [referenceBox, reference] = make();
reference.style.animation = `e2e-${name} ${duration}ms ${timing} infinite ${direction}`;
const animation = reference.getAnimations()[0];
animation.pause();
const look = element => { const computed = getComputedStyle(element); return properties.map(p => computed.getPropertyValue(p)); };
const cycle = direction === 'alternate' ? 2 * duration : duration;
const frames = levels.map((level, index) => {
  animation.currentTime = (index + 0.5) * cycle / levels.length;
  stepped.setAttribute(`data-${name}-step`, String(level));
  return {level, step: look(stepped), reference: look(reference)};
});
stepBox.remove(); referenceBox.remove(); style.remove();
return frames;
"""

# Records every step change of the sparkles and the avatar's blink with its page time and what
# the element then looks like, and when the avatar's expression changes.
STEP_PROBE = """
window.__steps = [];
const record = (what, element, look) => {
  window.__steps.push({what, at: performance.now(), look: look(element)});
};
const sparkleLook = element => {
  const computed = getComputedStyle(element);
  return [element.getAttribute('data-floaty-step'), computed.opacity, computed.transform];
};
const eyesLook = avatar => {
  const opacity = selector => { const image = avatar.querySelector(selector); return image && getComputedStyle(image).opacity; };
  return [avatar.getAttribute('data-expression'), opacity('img.avatar-eyes'), opacity('img.blink-eyes')];
};
const observer = new MutationObserver(mutations => {
  for (const mutation of mutations) {
    const element = mutation.target;
    if (element.classList.contains('spark-one')) record('spark-one', element, sparkleLook);
    else if (element.classList.contains('spark-two')) record('spark-two', element, sparkleLook);
    else if (element.classList.contains('avatar')) record(mutation.attributeName === 'data-expression' ? 'expression' : 'blink', element, eyesLook);
  }
});
for (const element of document.querySelectorAll('.float-spark, .avatar')) {
  observer.observe(element, {attributes: true, attributeFilter: ['data-floaty-step', 'data-blink-step', 'data-expression']});
}
window.__stopSteps = () => observer.disconnect();
return true;
"""

# The reference animation reports the identity it passes through as a value ("no transform" as an
# identity matrix, "no filter" as brightness 1); both draw the same pixels.
IDENTITIES = {"matrix(1, 0, 0, 1, 0, 0)": "none", "brightness(1)": "none"}


def drawn(values):
    """Values as they draw: identities alike, and brightness to five decimals (the sheet's numbers are
    single precision, the animation's double; an 8-bit channel cannot tell them apart)."""
    def brightness(match):
        return "brightness(%.5f)" % float(match.group(1))
    return [re.sub(r"brightness\(([0-9.]+)\)", brightness, IDENTITIES.get(value, value)) for value in values]


def region(picture, rect, margin, within):
    """The pixels of a rectangle of the window, widened by `margin` on every side but kept inside
    the rectangle `within`."""
    left = max(int(rect["left"]) - margin, math.ceil(within["left"]))
    top = max(int(rect["top"]) - margin, math.ceil(within["top"]))
    right = min(int(rect["left"] + rect["width"]) + margin, math.floor(within["left"] + within["width"]))
    bottom = min(int(rect["top"] + rect["height"]) + margin, math.floor(within["top"] + within["height"]))
    return b"".join(bytes(picture.pixel(x, y)) for y in range(top, bottom) for x in range(left, right))


FLOATY_STEP_MS = 2700 / 8
BLINK_CYCLE_MS = 5600
BLINK_CLOSED = (2576, 2688)
# A timer on a loaded machine may fire late (by less than a sparkle step); it never fires early.
LATE_MS = 300
# The probe notes the return to idle when the page has rendered it, a moment after the blink's
# cycle started.
SKEW_MS = 50
# How far apart changes that are on time may be seen.
JITTER_MS = 15

# Settles once the settings panel has closed and the page has drawn a frame without it.
PANEL_CLOSED = """
await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));
return document.querySelector('.settings-panel') === null;
"""

# The service port is compiled into the test build: one test process at a time.
from service_port import setUpModule, tearDownModule  # noqa: E402,F401


class MotionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session(bus_activation=False)
        cls.addClassCleanup(cls.session.close)
        cls.service = ui.start_with_standin(cls, cls.session)
        wait_for(lambda: cls.session.eval(
            "main", "const a = document.querySelector('.avatar'); return a !== null && a.dataset.ready === 'true' "
                    "&& a.querySelector('img.blink-eyes') !== null"),
            timeout=60, what="the avatar with its blink image")

    def set_reduced_motion(self, on):
        if self.session.eval("main", "return document.querySelector('.desktop-widget').dataset.reducedMotion") \
                == str(on).lower():
            return
        ui.click(self.session, "main", ".pixel-dock button[title='설정']")
        ui.click(self.session, "main", ".settings-panel button[role=switch][aria-label='모션 줄이기']")
        wait_for(lambda: self.session.eval(
            "main", "return document.querySelector('.desktop-widget').dataset.reducedMotion") == str(on).lower(),
            what="reduced motion %s" % on)
        # Off the window before the panel closes, so the avatar it uncovers is never hovered.
        ui.park_pointer(self.session)
        ui.key(self.session, "main", "Escape")
        wait_for(lambda: self.session.eval("main", PANEL_CLOSED), what="the settings panel closed")

    def recorded_steps(self, seconds):
        """What the probe records from now on for `seconds`."""
        try:
            self.session.eval("main", "await new Promise(done => setTimeout(done, %d)); return true" % (seconds * 1000))
        finally:
            steps = self.session.eval("main", "window.__stopSteps(); return window.__steps")
        return steps

    def test_every_step_looks_like_the_keyframes_at_that_moment(self):
        for name, markup, selector, properties in SUBJECTS:
            keyframes, duration, timing, direction, levels = MOTIONS[name]
            with self.subTest(name):
                frames = self.session.eval("main", COMPARE_LOOKS % json.dumps(
                    [name, markup, selector, properties, keyframes, duration, timing, direction, levels]))
                self.assertEqual(len(frames), len(levels))
                for frame in frames:
                    self.assertEqual(drawn(frame["step"]), drawn(frame["reference"]),
                                     "step %d of %s" % (frame["level"], name))
                # The motion does change the look.
                self.assertGreater(len({json.dumps(frame["step"]) for frame in frames}), 1, name)

    def test_sparkles_and_blink_change_at_their_step_times(self):
        self.set_reduced_motion(False)
        # A tap makes the avatar leave idle for three seconds; its blink cycle starts when it is back.
        avatar = ui.element_rect(self.session, "main", ".avatar")
        window = ui.focus(self.session, "main")
        self.session.eval("main", STEP_PROBE)
        self.session.x("xdotool", "mousemove", "--window", window, str(round(avatar["x"])), str(round(avatar["y"])),
                       "click", "1")
        ui.park_pointer(self.session)
        steps = self.recorded_steps(13)

        # The sparkles: every change is at a step boundary of the common clock, shows the level the
        # keyframes give for that moment, and looks like it (8px up at opacity 0.45 at the peak).
        levels = MOTIONS["floaty"][4]
        looks = {0: ("1", "none"), 1: ("0.8625", "matrix(1, 0, 0, 1, 0, -2)"), 2: ("0.725", "matrix(1, 0, 0, 1, 0, -4)"),
                 3: ("0.5875", "matrix(1, 0, 0, 1, 0, -6)"), 4: ("0.45", "matrix(1, 0, 0, 1, 0, -8)")}
        for which in ["spark-one", "spark-two"]:
            changes = [step for step in steps if step["what"] == which]
            self.assertGreaterEqual(len(changes), 30, "%s changes in 13 s: %s" % (which, changes[:3]))
            # The step times: most changes come within a few milliseconds of them (a busy timer
            # fires late, never early; the tap keeps the page busy for a moment).
            offsets = [change["at"] % FLOATY_STEP_MS for change in changes]
            phase = max(offsets, key=lambda p: sum((o - p + JITTER_MS) % FLOATY_STEP_MS < 2 * JITTER_MS for o in offsets))
            # (The phase comes from one change, itself a little late: the others may seem a little early.)
            for change in changes:
                late = (change["at"] - phase + JITTER_MS) % FLOATY_STEP_MS - JITTER_MS
                self.assertLess(late, LATE_MS, "%s changed off its step time" % which)
                level, opacity, transform = change["look"]
                self.assertEqual((opacity, transform), looks[int(level)], "%s at level %s" % (which, level))
            # Each change shows the frame of the cycle (8 frames of 337.5 ms, the peak the fifth)
            # that its step time falls in.
            step_number = [int((change["at"] - phase + JITTER_MS) // FLOATY_STEP_MS) for change in changes]
            peak = next(n for n, change in zip(step_number, changes) if change["look"][0] == "4")
            shown = [int(change["look"][0]) for change in changes]
            expected = [levels[(n - peak + 4) % len(levels)] for n in step_number]
            self.assertEqual(shown, expected, "%s: %s" % (which, [(round(c["at"] - phase), c["look"][0]) for c in changes[:6]]))
        # The second sparkle runs 0.8 s ahead: its frames start 0.8 s before the first's.
        one = [c for c in steps if c["what"] == "spark-one"]
        two = [c for c in steps if c["what"] == "spark-two"]
        peak_one = min(c["at"] for c in one if c["look"][0] == "4")
        peak_two = min(c["at"] for c in two if c["look"][0] == "4")
        self.assertLess(abs((peak_one - peak_two) % 2700 - 800), LATE_MS)

        # The blink: back to idle after the tap's three seconds, the eyes close 2,576 ms later for
        # 112 ms, every 5.6 s, and the closed-eyes image replaces the open eyes.
        idle = [s["at"] for s in steps if s["what"] == "expression" and s["look"][0] == "idle"]
        self.assertTrue(idle, "the avatar never came back to idle: %s" % [s for s in steps if s["what"] != "spark-one"])
        blinks = [s for s in steps if s["what"] == "blink" and s["at"] > idle[-1]]
        closed = [False] + [s["look"][1:] == ["0", "1"] for s in blinks]
        closings = [s["at"] - idle[-1] for s, was, now in zip(blinks, closed, closed[1:]) if now and not was]
        openings = [s["at"] - idle[-1] for s, was, now in zip(blinks, closed, closed[1:]) if was and not now]
        self.assertGreaterEqual(len(closings), 1, "no blink after idle: %s" % blinks)
        self.assertGreaterEqual(len(openings), len(closings) - 1)
        for cycle, at in enumerate(closings):
            self.assertGreaterEqual(at, BLINK_CLOSED[0] + cycle * BLINK_CYCLE_MS - SKEW_MS, "closing %d" % cycle)
            self.assertLess(at, BLINK_CLOSED[0] + cycle * BLINK_CYCLE_MS + LATE_MS, "closing %d" % cycle)
        for cycle, at in enumerate(openings):
            self.assertGreaterEqual(at, BLINK_CLOSED[1] + cycle * BLINK_CYCLE_MS - SKEW_MS, "opening %d" % cycle)
            self.assertLess(at, BLINK_CLOSED[1] + cycle * BLINK_CYCLE_MS + LATE_MS, "opening %d" % cycle)

    def sparkle_pictures(self, count, pause_ms):
        """Screenshots of the two sparkles' areas (with room for their 8px rise) and of the avatar,
        inside the scene. (The scene is opaque; around it the stage's outline and shadow lie over
        the transparent window, and WebKit blends such translucent pixels over their last colour
        again whenever it repaints them: they creep by a level with unrelated repaints.)"""
        rects = [ui.element_rect(self.session, "main", selector) for selector in [".spark-one", ".spark-two"]]
        rects.append(ui.element_rect(self.session, "main", ".avatar-canvas"))
        scene = ui.element_rect(self.session, "main", ".character-stage")
        pictures = []
        for _ in range(count):
            picture = ui.screenshot(self.session, "main")
            pictures.append([region(picture, rect, 10, scene) for rect in rects])
            self.session.eval("main", "await new Promise(done => setTimeout(done, %d)); return true" % pause_ms)
        return pictures

    def test_the_drawn_sparkles_move(self):
        self.set_reduced_motion(False)
        ui.park_pointer(self.session)
        pictures = self.sparkle_pictures(8, 150)
        for index, name in enumerate(["first sparkle", "second sparkle"]):
            self.assertGreater(len({picture[index] for picture in pictures}), 1, "%s as drawn" % name)

    def test_with_reduced_motion_the_sparkles_and_the_eyes_stand_still(self):
        self.set_reduced_motion(True)
        self.addCleanup(self.set_reduced_motion, False)
        ui.park_pointer(self.session)
        self.session.eval("main", STEP_PROBE)
        # 6.4 s of screenshots cover two sparkle cycles and a blink cycle.
        pictures = self.sparkle_pictures(8, 800)
        steps = self.session.eval("main", "window.__stopSteps(); return window.__steps")
        self.assertEqual(steps, [])
        still = self.session.eval("main", """
            const look = element => { const c = getComputedStyle(element); return [c.opacity, c.transform]; };
            const avatar = document.querySelector('.avatar');
            return {sparkles: [...document.querySelectorAll('.float-spark')].map(look),
                    steps: [...document.querySelectorAll('*')].flatMap(e => e.getAttributeNames()).filter(n => n.endsWith('-step')),
                    eyes: getComputedStyle(avatar.querySelector('img.avatar-eyes')).opacity,
                    closed: getComputedStyle(avatar.querySelector('img.blink-eyes')).opacity};""")
        self.assertEqual(still, {"sparkles": [["1", "none"], ["1", "none"]], "steps": [], "eyes": "1", "closed": "0"})
        for picture in pictures[1:]:
            self.assertEqual(picture, pictures[0])


if __name__ == "__main__":
    unittest.main()
