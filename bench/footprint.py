#!/usr/bin/env python3
"""Footprint benchmark: what the companion costs a user who keeps it open all day, against the
floor of a minimal WebKitGTK program at WebKit's default settings showing a 1 Hz clock page in
one frameless window (`plumoki_reference_clock_view`), on the same display in the same run.

  (a) CPU of the whole process tree, `main` visible and idle for 15 s, in three states a user
      sits in: the clock bubble (the service answers no community sync, so no avatar), a live
      alert in the bubble (no avatar either), the avatar shown (the stand-in's art, clock bubble);
  (b) the same three states with `main` hidden;
  (c) PSS of the program with `main` alone (avatar shown, after the idle time);
  (d) the extra PSS per open sticky note, five notes open;
  (e) a soak of N minutes against the stand-in changing its state every few minutes: PSS each
      minute (shell, web processes, network process) and the growth from minute 10 to the end.
      Private memory is printed beside it: PSS also moves when other programs on the machine
      start or stop sharing the same libraries, private memory only when the program's own does.

Beside (a), the reference also shows only the widget's stepped motions of each state
(`look_page.html`, compositing off as in the program's own windows): what the look alone costs
in a minimal WebKitGTK program, so the program's own overhead shows apart from it.

Goals: (a) <= 1.5x the floor in each state; (b) <= 0.5x; (c) <= 1.3x; (d) <= 15 MiB a note;
(e) <= 2 % growth. Runs the program without WEBKIT_DISABLE_COMPOSITING_MODE, as users get it.
Usage:

    bench/footprint.py --build build-test [--parts abcde] [--soak-minutes 60] [--state-every 180]
                       [--program PATH]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "e2e"))
sys.path.insert(0, os.path.join(REPO, "tools", "standin"))
import build_settings  # noqa: E402

build_settings.export_for_harness("build-test")
import harness  # noqa: E402
from harness import SERVICE_ORIGIN, ServicePortLock, Session, wait_for, wait_for_exit  # noqa: E402
from process_memory import private_kib, pss_kib, total_pss_kib  # noqa: E402
from processes import process_tree, web_process_pids  # noqa: E402
from standin.client import StandIn  # noqa: E402

COMMUNITY = "/api/plumoki/community"
MEMOS_KEY = "plumoki-desktop:memos:v1"
MIB = 1024.0
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# Soak minutes at each end whose lowest and highest readings give the settled and peak levels.
LEVEL_WINDOW = 10

BUBBLE_KIND = """
const b = document.querySelector('.speech-bubble');
return b && [b.getAttribute('data-kind'), b.getAttribute('data-variant')];
"""
# A focus event that finds every poller due (the page's clock ten minutes ahead for its synchronous
# part): an accelerated soak runs the pollers this way instead of waiting for their intervals.
WAKE = """
const realNow = Date.now;
Date.now = () => realNow() + 600001;
try { window.dispatchEvent(new Event('focus')); } finally { Date.now = realNow; }
return null;
"""
AVATAR_READY = "return document.querySelector('.avatar-canvas[data-ready=true]') !== null"
NO_AVATAR = "return document.readyState === 'complete' && document.querySelector('.avatar') === null"


def cpu_seconds(pid):
    """CPU time (user + system) of every live process in the tree, by pid."""
    used = {}
    for member in process_tree(pid):
        try:
            with open(f"/proc/{member}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            used[member] = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
        except (OSError, IndexError, ValueError):
            continue
    return used


def role_of(pid, member, web):
    return "shell" if member == pid else "web" if member in web else "other"


def cpu_percent(pid, seconds):
    """Share of one core the process tree used over `seconds`, in all and by role (shell, web, other)."""
    before = cpu_seconds(pid)
    started = time.monotonic()
    time.sleep(seconds)
    after = cpu_seconds(pid)
    elapsed = time.monotonic() - started
    web = set(web_process_pids(pid))
    roles = {"shell": 0.0, "web": 0.0, "other": 0.0}
    for member, total in after.items():
        roles[role_of(pid, member, web)] += 100.0 * (total - before.get(member, 0.0)) / elapsed
    return sum(roles.values()), roles


def memory_by_role(pid, reading=pss_kib):
    """`reading` (KiB) of the shell, its web processes and the rest (network process, helpers)."""
    roles = {"shell": 0, "web": 0, "other": 0}
    web = set(web_process_pids(pid))
    for member in process_tree(pid):
        roles[role_of(pid, member, web)] += reading(member)
    return roles


def split(roles, unit):
    return ", ".join(f"{role} {value:.1f}{unit}" for role, value in roles.items())


def fresh_session(compositing=True):
    session = Session({"TZ": "UTC"}, bus_activation=False)
    # What users get: WebKit's own compositing choice, unless the program makes one.
    session.env.pop("WEBKIT_DISABLE_COMPOSITING_MODE", None)
    if not compositing:
        session.env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
    return session


def measure_floor(clock_viewer, idle, page="clock_page.html", fragment=None, compositing=True):
    """The reference: CPU over `idle` seconds and PSS, its window shown."""
    session = fresh_session(compositing)
    try:
        command = [clock_viewer, os.path.join(HERE, page)] + ([fragment] if fragment else [])
        process = subprocess.Popen(command, env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(10)  # loaded and settled
            cpu, _ = cpu_percent(process.pid, idle)
            pss = total_pss_kib(process.pid)
        finally:
            process.kill()
            wait_for_exit(process)
    finally:
        session.close()
    return cpu, pss


class Companion:
    """The program against the stand-in, in one session."""

    def __init__(self, program, work_dir):
        harness.BINARY = program
        self.session = fresh_session()
        self.service = StandIn.for_origin(SERVICE_ORIGIN, os.path.join(work_dir, "standin")).start()
        self.session.start(self.service.test_env())
        self.pid = self.session.process.pid

    def close(self):
        self.session.close()
        self.service.stop()

    def reload(self):
        self.session.eval("main", "setTimeout(() => location.reload(), 0); return null;")
        time.sleep(1)
        self.session.wait_for_page("main")

    def enter(self, state):
        """Brings the widget into one of the states a user sits in."""
        service, session = self.service, self.session
        service.reset()
        if state in ("clock", "live"):
            service.script(COMMUNITY, {"status": 503, "body": {"error": "bench"}, "times": "always"})
        if state == "live":
            service.patch_data("desktop-snapshot", {"youtube": {"live": {"isLive": True, "video": {
                "id": "bench-live", "title": "벤치 라이브", "url": service.url("/page/bench-live")}}}})
        self.reload()
        want = ["message", "live"] if state == "live" else ["clock", None]
        wait_for(lambda: session.eval("main", BUBBLE_KIND) == want, timeout=60, what=f"the {state} bubble")
        wait_for(lambda: session.eval("main", AVATAR_READY if state == "avatar" else NO_AVATAR), timeout=60,
                 what=f"the avatar {'shown' if state == 'avatar' else 'absent'}")

    def set_main_visible(self, visible):
        self.session.call("main", "window.show" if visible else "window.hide")
        wait_for(lambda: self.session.windows()["main"]["visible"] == visible, what="main shown or hidden")

    def open_notes(self, count):
        now = int(time.time() * 1000)
        memos = [{"id": f"bench-{n}", "text": f"벤치 메모 {n}", "color": "yellow", "pinned": False,
                  "createdAt": now - n, "updatedAt": now - n} for n in range(count)]
        self.session.eval("main", "localStorage.setItem(%s, %s); return null;"
                          % (json.dumps(MEMOS_KEY), json.dumps(json.dumps({"notes": memos}))))
        # One at a time: a window whose page takes over eight seconds to load is closed again.
        for memo in memos:
            answer = self.session.call("main", "open_sticky_note", {"noteId": memo["id"], "alwaysOnTop": False})
            if "error" in answer:
                raise RuntimeError(f"open_sticky_note: {answer['error']}")
            label = "sticky-" + memo["id"]
            self.session.wait_for_page(label)
            wait_for(lambda: self.session.eval(label, "const t = document.querySelector('.sticky-note textarea');"
                                                      " return t && t.value") == memo["text"],
                     what=f"the note {memo['id']}")


def change_state(service, step):
    """One step of the soak's day: live on, a new video, live off, a change of clothes."""
    phase = step % 4
    if phase == 0:
        service.patch_data("desktop-snapshot", {"youtube": {"live": {"isLive": True, "video": {
            "id": f"soak-live-{step}", "title": f"라이브 {step}", "url": service.url(f"/page/soak-live-{step}")}}}})
    elif phase == 1:
        service.patch_data("desktop-snapshot", {"youtube": {"latestVideo": {
            "id": f"soak-video-{step}", "title": f"새 영상 {step}", "url": service.url(f"/page/soak-video-{step}")}}})
    elif phase == 2:
        service.patch_data("desktop-snapshot", {"youtube": {"live": {"isLive": False}}})
    else:
        colour = ["pink", "blue", "cocoa"][(step // 4) % 3]
        service.patch_data("community", {"gameState": {"equipped": {"hairColor": colour}}})


def ratio(value, floor):
    return value / floor if floor else float("inf")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build-test")
    parser.add_argument("--program", help="the companion binary (default: the build's test build)")
    parser.add_argument("--parts", default="abcde", help="which of the parts a-e to run")
    parser.add_argument("--idle", type=float, default=15.0, help="seconds of each CPU reading")
    parser.add_argument("--floor-runs", type=int, default=3, help="runs of the reference (median)")
    parser.add_argument("--notes", type=int, default=5)
    parser.add_argument("--soak-minutes", type=int, default=60)
    parser.add_argument("--state-every", type=float, default=180.0, help="seconds between state changes")
    parser.add_argument("--wake-every", type=float, default=0.0,
                        help="accelerated soak: run every poller at once this often (seconds; 0: never)")
    parser.add_argument("--growth-from", type=int, default=10, help="the soak minute growth is counted from")
    args = parser.parse_args()
    program = args.program or os.path.join(args.build, "src", "plumoki-desktop")
    clock_viewer = os.path.join(args.build, "bench", "plumoki_reference_clock_view")
    parts = set(args.parts)

    floors = [measure_floor(clock_viewer, args.idle) for _ in range(args.floor_runs)]
    floor_cpu = statistics.median(cpu for cpu, _ in floors)
    floor_pss = statistics.median(pss for _, pss in floors)
    print(f"floor (1 Hz clock, default WebKit), median of {args.floor_runs}: CPU {floor_cpu:.2f} % of a core "
          f"({', '.join(f'{cpu:.2f}' for cpu, _ in floors)}), PSS {floor_pss / MIB:.1f} MiB "
          f"({', '.join(f'{pss / MIB:.1f}' for _, pss in floors)})", flush=True)

    # The same reference showing only the widget's stepped motions in each state, without compositing
    # as the program's own windows draw: about the least any WebKitGTK program pays for the look, so
    # the program's own overhead shows apart from what the look costs.
    looks = {}
    if "a" in parts:
        for state in ("clock", "live", "avatar"):
            looks[state] = statistics.median(
                measure_floor(clock_viewer, args.idle, "look_page.html", state, compositing=False)[0]
                for _ in range(args.floor_runs))
            print(f"look reference ({state}: its motions alone in the reference, no compositing): "
                  f"CPU {looks[state]:.2f} % = {ratio(looks[state], floor_cpu):.2f}x floor", flush=True)

    lock = ServicePortLock(SERVICE_ORIGIN)
    work_dir = tempfile.mkdtemp(prefix="plumoki-footprint-")
    companion = Companion(program, work_dir)
    results = []
    try:
        if parts & set("ab"):
            for state in ("clock", "live", "avatar"):
                companion.enter(state)
                time.sleep(3)
                if "a" in parts:
                    cpu, roles = cpu_percent(companion.pid, args.idle)
                    results.append((f"(a) CPU visible, {state}", cpu, floor_cpu, 1.5, "%"))
                    print(f"(a) {state:6s} visible: {cpu:6.2f} % = {ratio(cpu, floor_cpu):.2f}x floor (goal <= 1.5), "
                          f"{ratio(cpu, looks[state]):.2f}x its look reference; {split(roles, ' %')}", flush=True)
                if "b" in parts:
                    companion.set_main_visible(False)
                    time.sleep(3)
                    cpu, roles = cpu_percent(companion.pid, args.idle)
                    companion.set_main_visible(True)
                    results.append((f"(b) CPU hidden, {state}", cpu, floor_cpu, 0.5, "%"))
                    print(f"(b) {state:6s} hidden:  {cpu:6.2f} % = {ratio(cpu, floor_cpu):.2f}x floor (goal <= 0.5); "
                          f"{split(roles, ' %')}", flush=True)
        if parts & set("cd"):
            companion.enter("avatar")
            time.sleep(args.idle)
            alone = total_pss_kib(companion.pid)
            if "c" in parts:
                results.append(("(c) PSS main alone", alone / MIB, floor_pss / MIB, 1.3, " MiB"))
                print(f"(c) PSS main alone: {alone / MIB:.1f} MiB = {ratio(alone, floor_pss):.2f}x floor "
                      f"(goal <= 1.3); {len(web_process_pids(companion.pid))} web process(es)", flush=True)
            if "d" in parts:
                companion.open_notes(args.notes)
                time.sleep(args.idle)
                with_notes = total_pss_kib(companion.pid)
                per_note = (with_notes - alone) / args.notes / MIB
                results.append(("(d) PSS per note", per_note, None, 15.0, " MiB"))
                print(f"(d) {args.notes} notes: {with_notes / MIB:.1f} MiB, {per_note:.1f} MiB a note (goal <= 15); "
                      f"{len(web_process_pids(companion.pid))} web process(es)", flush=True)
        if "e" in parts:
            soak(companion, args, results)
    finally:
        companion.close()
        lock.close()

    print("\nsummary")
    for name, value, floor, goal, unit in results:
        if floor is None:
            verdict = "met" if value <= goal else "missed"
            print(f"  {name:28s} {value:8.2f}{unit}  goal <= {goal}{unit}: {verdict}")
        else:
            r = ratio(value, floor)
            print(f"  {name:28s} {value:8.2f}{unit}  {r:5.2f}x floor  goal <= {goal}x: "
                  f"{'met' if r <= goal else 'missed'}")


def soak(companion, args, results):
    """PSS each minute while the stand-in's state changes every `state_every` seconds."""
    companion.service.reset()
    companion.set_main_visible(True)
    started = time.monotonic()
    readings, private_readings, step, next_change = [], [], 0, args.state_every
    next_wake = args.wake_every or float("inf")
    print(f"(e) soak of {args.soak_minutes} min, a state change every {args.state_every:g} s"
          + (f", every poller run every {args.wake_every:g} s" if args.wake_every else ""), flush=True)
    for minute in range(1, args.soak_minutes + 1):
        while time.monotonic() - started < minute * 60:
            if time.monotonic() - started >= next_change:
                change_state(companion.service, step)
                step += 1
                next_change += args.state_every
            if time.monotonic() - started >= next_wake:
                companion.session.eval("main", WAKE)
                next_wake += args.wake_every
            time.sleep(min(1.0, max(0.0, minute * 60 - (time.monotonic() - started))))
        roles = memory_by_role(companion.pid)
        private = memory_by_role(companion.pid, private_kib)
        readings.append(sum(roles.values()))
        private_readings.append(sum(private.values()))
        print(f"    minute {minute:3d}: PSS {readings[-1] / MIB:7.1f} MiB "
              f"({split({role: kib / MIB for role, kib in roles.items()}, ' MiB')}); "
              f"private {private_readings[-1] / MIB:7.1f} MiB "
              f"({split({role: kib / MIB for role, kib in private.items()}, ' MiB')})", flush=True)
    start = min(args.growth_from, len(readings)) - 1
    growth = 100.0 * (readings[-1] - readings[start]) / readings[start]
    private_growth = 100.0 * (private_readings[-1] - private_readings[start]) / private_readings[start]
    print(f"(e) growth from minute {start + 1} to {len(readings)}: {growth:+.2f} % (goal <= 2 %); "
          f"private memory {private_growth:+.2f} %", flush=True)
    # WebKit gives memory back every few minutes and the program swings between two levels, so one
    # reading at each end mostly says which level each end caught: compare levels too.
    settled, peak = level_growth(readings[start:], min), level_growth(readings[start:], max)
    private_settled, private_peak = level_growth(private_readings[start:], min), level_growth(private_readings[start:], max)
    print(f"(e) growth of the settled level (lowest reading of the first and last {LEVEL_WINDOW} counted minutes): "
          f"{settled:+.2f} %, private {private_settled:+.2f} %; of the peak level (highest): {peak:+.2f} %, "
          f"private {private_peak:+.2f} %", flush=True)
    results.append((f"(e) growth min {start + 1}-{len(readings)}", growth, None, 2.0, " %"))
    results.append(("(e) growth, settled level", settled, None, 2.0, " %"))
    results.append(("(e) growth, peak level", peak, None, 2.0, " %"))


def level_growth(readings, level):
    """Growth of `level` (min or max) of the last LEVEL_WINDOW readings over the first, in %."""
    window = max(1, min(LEVEL_WINDOW, len(readings) // 2))
    first, last = level(readings[:window]), level(readings[-window:])
    return 100.0 * (last - first) / first


if __name__ == "__main__":
    main()
