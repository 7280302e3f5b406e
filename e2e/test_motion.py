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
// The probe's own timer every 10 ms, noting when each run was due and when it came: the page
// runs its timers in the order they fall due, so this tells when the page was free to run them.
window.__ticks = [];
const tick = due => {
  window.__ticks.push([due, performance.now()]);
  const next = performance.now() + 10;
  window.__tick = setTimeout(() => tick(next), 10);
};
tick(performance.now());
window.__stopSteps = () => { observer.disconnect(); clearTimeout(window.__tick); };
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
# The probe notes the return to idle when the page has rendered it, a moment after the blink's
# cycle started.
SKEW_MS = 50
# How far apart changes that are on time may be seen.
JITTER_MS = 15
# STEP_PROBE's own timer.
TICK_MS = 10


def first_run_after(ticks, moment):
    """When the page first ran one of the probe's timers that fell due after `moment` (None if none did)."""
    return min((ran for due, ran in ticks if due > moment), default=None)


def in_first_turn(at, due, ticks):
    """Whether a change seen at `at` came in the page's first run of its timers after `due`: none
    of the probe's, due later, ran before it. A timer on a loaded machine fires late, but a page
    held up runs its timers late together and in order; a step kept waiting by the page itself
    comes after runs of the probe that fell due after it. (The page's clock reads whole
    milliseconds: one run just after the change may read the same.)"""
    ran = first_run_after(ticks, due + JITTER_MS)
    return ran is None or at <= ran


def free_just_before(at, ticks):
    """Whether one of the probe's timers ran on time just before `at`: the page was free then, so a
    change it made was made on time."""
    return any(at - 2 * TICK_MS <= ran < at and ran - due < 2 for due, ran in ticks)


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
        """What the probe records from now on for `seconds`: the changes, and the runs of its own timer."""
        try:
            self.session.eval("main", "await new Promise(done => setTimeout(done, %d)); return true" % (seconds * 1000))
        finally:
            recorded = self.session.eval("main", "window.__stopSteps(); return [window.__steps, window.__ticks]")
        return recorded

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
        steps, ticks = self.recorded_steps(13)
        self.assertGreater(len(ticks), 100, "the probe's timer hardly ran")

        # The sparkles: every change is at a step boundary of the common clock, shows the level the
        # keyframes give for that moment, and looks like it (8px up at opacity 0.45 at the peak).
        levels = MOTIONS["floaty"][4]
        looks = {0: ("1", "none"), 1: ("0.8625", "matrix(1, 0, 0, 1, 0, -2)"), 2: ("0.725", "matrix(1, 0, 0, 1, 0, -4)"),
                 3: ("0.5875", "matrix(1, 0, 0, 1, 0, -6)"), 4: ("0.45", "matrix(1, 0, 0, 1, 0, -8)")}
        peaks = {}
        for which in ["spark-one", "spark-two"]:
            changes = [step for step in steps if step["what"] == which]
            self.assertTrue(changes, "%s never changed" % which)
            # The step times: the changes made while the page was free come within a few
            # milliseconds of them (a busy timer fires late, never early; the tap keeps the page
            # busy for a moment, and a loaded machine holds up the whole page).
            offsets = [change["at"] % FLOATY_STEP_MS for change in changes if free_just_before(change["at"], ticks)] \
                or [change["at"] % FLOATY_STEP_MS for change in changes]
            phase = max(offsets, key=lambda p: sum((o - p + JITTER_MS) % FLOATY_STEP_MS < 2 * JITTER_MS for o in offsets))
            # (The phase comes from one change, itself a little late: the others may seem a little early.)
            def step_of(change):
                return int((change["at"] - phase + JITTER_MS) // FLOATY_STEP_MS)
            shown = []
            for change in changes:
                late = (change["at"] - phase + JITTER_MS) % FLOATY_STEP_MS - JITTER_MS
                self.assertTrue(in_first_turn(change["at"], change["at"] - late, ticks),
                                "%s changed off its step time (%d ms after it)" % (which, late))
                level, opacity, transform = change["look"]
                self.assertEqual((opacity, transform), looks[int(level)], "%s at level %s" % (which, level))
                # One seen a little before a step time on a page held up since the step before
                # may be that step's, late by almost a whole step: its level tells nothing.
                if late < 0 and in_first_turn(change["at"], change["at"] - late - FLOATY_STEP_MS, ticks):
                    continue
                shown.append((change, int(level)))
                if level == "4" and which not in peaks:
                    peaks[which] = change["at"] - late
            # Each change shows the frame of the cycle (8 frames of 337.5 ms, the peak the fifth)
            # that its step time falls in.
            peak = round((peaks[which] - phase) / FLOATY_STEP_MS)
            expected = [levels[(step_of(change) - peak + 4) % len(levels)] for change, _ in shown]
            self.assertEqual([level for _, level in shown], expected,
                             "%s: %s" % (which, [(round(c["at"] - phase), c["look"][0]) for c in changes[:6]]))
            # Every step time while the probe ran that brings another frame brings its change, but
            # on a page held up through all of that step (it then shows a later frame at once, as a
            # CSS animation would, which may be the one it showed before).
            taken = {step_of(change): int(change["look"][0]) for change in changes}
            first, end = (math.ceil((moment - phase) / FLOATY_STEP_MS) for moment in (ticks[0][0], ticks[-1][1]))
            before = None
            for n in range(first, end):
                due = phase + n * FLOATY_STEP_MS
                ran = first_run_after(ticks, due + JITTER_MS)
                frame = levels[(n - peak + 4) % len(levels)]
                self.assertTrue(n in taken or frame == before or before is None or ran is None
                                or ran >= due + FLOATY_STEP_MS - JITTER_MS,
                                "%s missed its step %d ms into the record on a page that was free"
                                % (which, due - ticks[0][0]))
                before = taken.get(n, before)
        # The second sparkle runs 0.8 s ahead: its frames start 0.8 s before the first's.
        self.assertLess(abs((peaks["spark-one"] - peaks["spark-two"]) % 2700 - 800), 2 * JITTER_MS)

        # The blink: back to idle after the tap's three seconds, the eyes close 2,576 ms later for
        # 112 ms, every 5.6 s, and the closed-eyes image replaces the open eyes.
        idle = [s["at"] for s in steps if s["what"] == "expression" and s["look"][0] == "idle"]
        self.assertTrue(idle, "the avatar never came back to idle: %s" % [s for s in steps if s["what"] != "spark-one"])
        start = idle[-1]
        blinks = [s for s in steps if s["what"] == "blink" and s["at"] > start]
        closed = [False] + [s["look"][1:] == ["0", "1"] for s in blinks]
        closings = [s["at"] for s, was, now in zip(blinks, closed, closed[1:]) if now and not was]
        openings = [s["at"] for s, was, now in zip(blinks, closed, closed[1:]) if was and not now]
        self.assertGreaterEqual(len(openings), len(closings) - 1)
        cycles = {}
        for name, seen, offset in [("closing", closings, BLINK_CLOSED[0]), ("opening", openings, BLINK_CLOSED[1])]:
            cycles[name] = [round((at - start - offset) / BLINK_CYCLE_MS) for at in seen]
            self.assertEqual(len(set(cycles[name])), len(seen), "%s twice in a cycle: %s" % (name, seen))
            for cycle, at in zip(cycles[name], seen):
                due = start + offset + cycle * BLINK_CYCLE_MS
                self.assertGreaterEqual(at, due - SKEW_MS, "%s %d" % (name, cycle))
                self.assertTrue(in_first_turn(at, due, ticks), "%s %d %d ms late" % (name, cycle, at - due))
        # Every closed time in the record closes the eyes, but on a page held up through all of it.
        recorded = range(int((ticks[-1][1] - start - BLINK_CLOSED[1]) // BLINK_CYCLE_MS) + 1)
        self.assertTrue(recorded, "the record ended before the first blink")
        for cycle in recorded:
            if cycle not in cycles["closing"]:
                ran = first_run_after(ticks, start + BLINK_CLOSED[0] + cycle * BLINK_CYCLE_MS + JITTER_MS)
                self.assertTrue(ran is None or ran >= start + BLINK_CLOSED[1] + cycle * BLINK_CYCLE_MS - SKEW_MS,
                                "no blink %d after idle on a page that was free: %s" % (cycle, blinks))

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
