#!/usr/bin/env python3
"""Avatar benchmark, against the stand-in service: the time from a community answer that
changes the equipment to the new look on screen, and the bytes of avatar images downloaded for
20 successive equipment changes against the least possible (every distinct image the new looks
show, once, leaving out those already loaded before the first change).

A look is "on screen" at the first animation frame whose avatar shows every layer of the new
look with every image complete; each frame is sampled in the page (DOM state at
requestAnimationFrame, not pixels), which also counts frames with a partial avatar: an avatar
image element not yet decoded, or the layer list of neither the old nor the new look.

The community poller runs every two minutes and a wake (window focus, the shell's sync request)
only runs it when it is due; so the page's clock is moved forward by one interval for the
synchronous part of a dispatched focus event.

The stand-in answers everything with Cache-Control: no-store; --cacheable serves the looks'
images as a caching service would, to tell the page's own repeat downloads from the cache's.
Usage:

    bench/avatar.py --build build [--origin https://localhost:47443] [--changes 20] [--cacheable] [--verbose]
"""

import argparse
import json
import os
import ssl
import statistics
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "e2e"))
sys.path.insert(0, os.path.join(REPO, "tools", "standin"))
import build_settings  # noqa: E402

build_settings.export_for_harness("build")
import harness  # noqa: E402
from harness import ServicePortLock, Session, wait_for  # noqa: E402
from standin.client import StandIn  # noqa: E402

DEFAULT_EQUIPMENT = {"skin": "base_skin", "blush": "blush4", "hairStyle": "long-wave", "hairColor": "cocoa",
                     "hairAccessory": "none", "special": [], "bubbleGum": "none", "outfit": "basic-clo",
                     "lens": "plum"}

# Seven looks, the last the start-up one, worn in turn: later rounds need no new image at all.
LOOKS = [
    {"hairColor": "pink"},
    {"hairColor": "pink", "outfit": "maid"},
    {"hairColor": "blue", "outfit": "maid", "lens": "amber"},
    {"outfit": "alice", "lens": "green"},
    {"hairAccessory": "star"},
    {"hairStyle": "twin-tail", "hairAccessory": "star"},
    {},
]

# The built-in folders the looks above use (the page's id-to-folder tables), for --cacheable.
AGE18 = "/plumoki/avatar-v2/age18"
HAIR_COLOUR_FOLDERS = {"cocoa": "cocoa-brown", "pink": "rose-pink", "blue": "midnight-navy"}
LENS_FOLDERS = {"plum": "purple", "amber": "amber", "green": "green"}
ACCESSORY_FOLDERS = {"star": "gold-star"}


def look_image_paths():
    paths = {AGE18 + "/base_skin.png", AGE18 + "/blush/blush4/blush.png", AGE18 + "/expressions/close_eyes.png"}
    for change in LOOKS:
        look = dict(DEFAULT_EQUIPMENT, **change)
        hair = f"{AGE18}/hair/{look['hairStyle']}/{HAIR_COLOUR_FOLDERS[look['hairColor']]}"
        paths |= {hair + "/hair_back.png", hair + "/hair_front.png",
                  f"{AGE18}/eyes/default/{LENS_FOLDERS[look['lens']]}/eyes.png",
                  f"{AGE18}/outfits/{look['outfit']}/outfit_body.png"}
        if look["hairAccessory"] != "none":
            paths.add(f"{AGE18}/accessories/{ACCESSORY_FOLDERS[look['hairAccessory']]}/accessory_front.png")
    return paths


AVATAR_IMAGE_PREFIXES = ("/plumoki/avatar", "/api/plumoki/avatar-palettes/file")

# Samples the avatar at every animation frame while recording; keeps only the frames that differ.
RECORDER = """
window.__benchFrames = [];
window.__benchFrameCount = 0;
if (!window.__benchRecorder) {
  window.__benchRecorder = true;
  let last = '';
  const sample = () => {
    const avatar = document.querySelector('.avatar');
    if (avatar && window.__benchRecording) {
      const images = [...avatar.querySelectorAll('img.avatar-layer')];
      const frame = {
        ready: avatar.getAttribute('data-ready'),
        layers: [...avatar.querySelectorAll('img.avatar-layer:not(.expression-eyes)')].map(i => i.getAttribute('src')),
        all: images.map(i => i.getAttribute('src')),
        incomplete: images.filter(i => !(i.complete && i.naturalWidth > 0)).map(i => i.getAttribute('src')),
      };
      window.__benchFrameCount += 1;
      const key = JSON.stringify(frame);
      if (key !== last) { last = key; window.__benchFrames.push({t: Date.now(), ...frame}); }
    }
    requestAnimationFrame(sample);
  };
  requestAnimationFrame(sample);
}
return true;
"""

# A focus event that finds every poller due: the clock is one base interval (two minutes) ahead
# while the listeners run, and right again afterwards.
WAKE = """
const realNow = Date.now;
Date.now = () => realNow() + 120001;
try { window.dispatchEvent(new Event('focus')); } finally { Date.now = realNow; }
return true;
"""

AVATAR_STATE = """
const avatar = document.querySelector('.avatar');
if (!avatar) return null;
return {ready: avatar.getAttribute('data-ready'),
        layers: [...avatar.querySelectorAll('img.avatar-layer:not(.expression-eyes)')].map(i => i.getAttribute('src')),
        all: [...avatar.querySelectorAll('img.avatar-layer')].map(i => i.getAttribute('src'))};
"""


def relative(url, origin):
    return url[len(origin):] if url.startswith(origin) else url


def is_avatar_image(entry):
    return (entry["listener"] == "service" and entry["method"] == "GET" and entry["status"] in (200, 206)
            and entry["path"].startswith(AVATAR_IMAGE_PREFIXES))


def target_of(entry):
    return entry["path"] + ("?" + entry["query"] if entry.get("query") else "")


def stable_state(session, previous_layers, timeout=60.0):
    """The avatar once it is ready with a layer list other than `previous_layers`."""
    def changed():
        state = session.eval("main", AVATAR_STATE)
        return state if state and state["ready"] == "true" and state["layers"] != previous_layers else None
    return wait_for(changed, timeout=timeout, interval=0.02, what="the new look")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--origin", default=os.environ.get("PLUMOKI_SERVICE_ORIGIN", "https://localhost:47443"))
    parser.add_argument("--changes", type=int, default=20)
    parser.add_argument("--cacheable", action="store_true",
                        help="serve the looks' images with Cache-Control: max-age=3600 instead of the "
                             "stand-in's no-store")
    parser.add_argument("--verbose", action="store_true", help="describe every partial frame and download")
    parser.add_argument("--settle", type=float, default=5.0, help="idle seconds before the first change")
    args = parser.parse_args()
    origin = args.origin.rstrip("/")
    harness.BINARY = os.path.abspath(os.path.join(args.build, "src", "plumoki-desktop"))

    lock = ServicePortLock(origin)
    session = Session()
    service = None
    try:
        service = StandIn.for_origin(origin, os.path.join(session.root, "standin")).start()
        if args.cacheable:
            for path in look_image_paths():
                service.script(path, {"headers": {"Cache-Control": "max-age=3600"}, "times": "always"}, method="GET")
        session.start(service.test_env())
        state = wait_for(lambda: (lambda s: s if s and s["ready"] == "true" else None)(
            session.eval("main", AVATAR_STATE)), timeout=90, what="the first look")
        time.sleep(args.settle)  # let the idle preloading of the first look end
        before = {target_of(e) for e in service.requests() if is_avatar_image(e)}
        start_seq = max([e["seq"] for e in service.requests()] or [0])
        session.eval("main", RECORDER)

        latencies, partial_frames, frames_total, needed = [], 0, 0, set()
        layers = state["layers"]
        for change in range(args.changes):
            look = dict(DEFAULT_EQUIPMENT, **LOOKS[change % len(LOOKS)])
            service.patch_data("community", {"gameState": {"equipped": look}})
            since = max([e["seq"] for e in service.requests()] or [0])
            session.eval("main", "window.__benchFrames = []; window.__benchFrameCount = 0; "
                                 "window.__benchRecording = true; return true")
            session.eval("main", WAKE)
            answer = service.wait_for_request("/api/plumoki/community", method="POST", since=since, timeout=30)
            new = stable_state(session, layers)
            time.sleep(0.3)  # a few frames after the change
            frames = session.eval("main", "window.__benchRecording = false; "
                                          "return {frames: window.__benchFrames, count: window.__benchFrameCount}")
            shown = next((f for f in frames["frames"]
                          if f["layers"] == new["layers"] and not f["incomplete"]), None)
            if shown is None:
                raise RuntimeError(f"change {change + 1}: no sampled frame showed the new look whole")
            ms = shown["t"] - answer["time"]
            partials = [f for f in frames["frames"] if f["incomplete"] or f["layers"] not in (layers, new["layers"])]
            partial = len(partials)
            if args.verbose:
                for f in partials:
                    print(f"  partial frame at {f['t'] - answer['time']} ms: ready {f['ready']}, "
                          f"incomplete {[relative(u, origin) for u in f['incomplete']]}, "
                          f"{'new' if f['layers'] == new['layers'] else 'old' if f['layers'] == layers else 'mixed'} "
                          f"layer list")
            latencies.append(ms)
            partial_frames += partial
            frames_total += frames["count"]
            needed.update(relative(src, origin) for src in new["all"])
            print(f"change {change + 1:2d}: answer to new look {ms:6.0f} ms, "
                  f"{partial} changed frame(s) with a partial avatar", flush=True)
            layers = new["layers"]

        log = [e for e in service.requests(since=start_seq) if is_avatar_image(e)]
        context = ssl.create_default_context(cafile=service.test_env()["PLUMOKI_TEST_CA_FILE"])
        sizes = {}
        for target in {target_of(e) for e in log} | (needed - before):
            with urllib.request.urlopen(origin + target, context=context) as reply:
                sizes[target] = len(reply.read())
    finally:
        session.close()
        if service:
            service.stop()
        lock.close()

    downloaded = sum(sizes[target_of(e)] for e in log)
    minimum = sum(sizes[t] for t in needed - before)
    repeated = len(log) - len({target_of(e) for e in log})
    unneeded = {target_of(e) for e in log} - needed
    if args.verbose:
        counts = {}
        for e in log:
            counts[target_of(e)] = counts.get(target_of(e), 0) + 1
        for target, count in sorted(counts.items()):
            print(f"  downloaded {count} x {sizes[target]:5d} bytes: {target}"
                  f"{'' if target in needed else ' (shown by no look)'}{' (loaded before)' if target in before else ''}")
    print(f"answer to new look: median {statistics.median(latencies):.0f} ms, max {max(latencies):.0f} ms "
          f"over {len(latencies)} changes")
    print(f"frames with a partial avatar: {partial_frames} of {frames_total} sampled (goal: 0)")
    print(f"avatar images downloaded: {len(log)} requests, {downloaded:,} bytes ({repeated} repeated downloads, "
          f"{len(unneeded)} images no look showed)")
    print(f"images served with {'Cache-Control: max-age=3600' if args.cacheable else 'the stand-in' + chr(39) + 's no-store'}")
    print(f"minimum: {len(needed - before)} distinct new images, {minimum:,} bytes")
    ratio = downloaded / minimum if minimum else float("inf")
    print(f"ratio downloaded/minimum: {ratio:.2f} (goal: <= 1.05)")


if __name__ == "__main__":
    main()
