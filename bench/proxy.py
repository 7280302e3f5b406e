#!/usr/bin/env python3
"""Server-request benchmark: small GET requests through the page's `http_request` command
against a plain libcurl loop (`plumoki_reference_curl_loop`), both to the stand-in service in
the same run; and how fast the main thread answers a window question while requests are in
flight, against the same question asked idle.

Throughput is measured sequentially (concurrency 1) and with a fixed concurrency, alternating
companion and reference, for a few rounds; the medians are printed as requests per second and
as the ratio companion / reference. Latency is the round trip of the inspection socket's
"window" op (answered on the main thread) and of a trivial page evaluation, idle, with 50
requests held open by the service, and with 50 requests kept running back to back.

    bench/proxy.py --build build [--count 2000] [--concurrency 8] [--rounds 2]

Needs a test build (inspection socket, test CA); the stand-in listens on the build's origin
(PLUMOKI_SERVICE_ORIGIN, default https://localhost:47443). Never fails on its figures.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "standin"))
import build_settings  # noqa: E402

build_settings.export_for_harness("build")
import harness  # noqa: E402
from standin.client import StandIn  # noqa: E402

# A small answer from an endpoint the page never calls on its own.
PATH = "/api/plumoki/desktop-release"
CHUNK = 100  # requests per page evaluation, well inside the inspection socket's 30 s

RUN_IN_PAGE = harness.POST_COMMAND + """
const url = %s, count = %d, concurrency = %d;
let next = 0, failures = 0;
const worker = async () => {
  while (next++ < count) {
    try {
      const answer = await postCommand('http_request', {request: {url, method: 'GET'}});
      if (answer.status !== 200) failures++;
    } catch (error) {
      failures++;
    }
  }
};
const started = performance.now();
await Promise.all(Array.from({length: concurrency}, worker));
return {ms: performance.now() - started, failures};
"""

START_LOAD = """
const url = %s, width = %d;
window.__benchStop = false;
window.__benchDone = 0;
const worker = async () => {
  while (!window.__benchStop) {
    try {
      await window.webkit.messageHandlers.plumoki.postMessage(
          {cmd: 'http_request', args: {request: {url, method: 'GET'}}});
    } catch (error) {}
    window.__benchDone++;
  }
};
window.__benchLoad = Promise.all(Array.from({length: width}, worker));
return null;
"""

START_HELD = """
window.__benchHeld = Promise.all(Array.from({length: %d}, () =>
  window.webkit.messageHandlers.plumoki.postMessage(
      {cmd: 'http_request', args: {request: {url: %s, method: 'GET'}}}).catch(() => null)));
return null;
"""


def companion_rps(session, url, count, concurrency):
    total_ms, failures, done = 0.0, 0, 0
    while done < count:
        n = min(CHUNK, count - done)
        result = session.eval("main", RUN_IN_PAGE % (json.dumps(url), n, concurrency))
        total_ms += result["ms"]
        failures += result["failures"]
        done += n
    return count / (total_ms / 1000), failures


def reference_rps(binary, url, count, concurrency, ca_file):
    output = subprocess.check_output([binary, url, str(count), str(concurrency), ca_file], text=True)
    result = json.loads(output)
    return count / result["seconds"], result["failures"]


def round_trips(session, samples):
    """Milliseconds of `samples` window questions and of as many trivial evaluations."""
    window, evaluation = [], []
    for _ in range(samples):
        started = time.perf_counter()
        session.window("main")
        window.append((time.perf_counter() - started) * 1000)
        started = time.perf_counter()
        session.eval("main", "return 1")
        evaluation.append((time.perf_counter() - started) * 1000)
    return window, evaluation


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def describe(values):
    return f"median {statistics.median(values):6.3f} ms, p90 {percentile(values, 0.9):6.3f} ms"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--origin", default=os.environ.get("PLUMOKI_SERVICE_ORIGIN") or "https://localhost:47443")
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--concurrency", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--samples", type=int, default=300, help="round trips per latency figure")
    parser.add_argument("--in-flight", type=int, default=50)
    args = parser.parse_args()

    harness.BINARY = os.path.abspath(os.path.join(args.build, "src", "plumoki-desktop"))
    reference = os.path.abspath(os.path.join(args.build, "bench", "plumoki_reference_curl_loop"))
    url = args.origin + PATH

    session = harness.Session()
    service = StandIn.for_origin(args.origin, os.path.join(session.root, "standin"))
    try:
        service.start()
        session.start(service.test_env())
        time.sleep(5)  # let the page's start-up requests pass
        # Warm both sides: connections, code paths.
        companion_rps(session, url, 100, args.concurrency)
        reference_rps(reference, url, 100, args.concurrency, service.ca_file)

        modes = [("sequential", 1), (f"concurrency {args.concurrency}", args.concurrency)]
        rates = {(mode, who): [] for mode, _ in modes for who in ("companion", "reference")}
        failures = 0
        for run in range(args.rounds):
            for mode, concurrency in modes:
                order = ["companion", "reference"] if run % 2 == 0 else ["reference", "companion"]
                for who in order:
                    service.reset()  # keeps the request log small
                    if who == "companion":
                        rps, failed = companion_rps(session, url, args.count, concurrency)
                    else:
                        rps, failed = reference_rps(reference, url, args.count, concurrency, service.ca_file)
                    failures += failed
                    rates[(mode, who)].append(rps)
                    print(f"round {run + 1} {mode:15s} {who:9s}: {rps:8.1f} requests/s"
                          + (f" ({failed} failed)" if failed else ""), flush=True)

        print()
        for mode, _ in modes:
            companion = statistics.median(rates[(mode, "companion")])
            plain = statistics.median(rates[(mode, "reference")])
            print(f"{mode:15s}: companion {companion:8.1f} requests/s, libcurl loop {plain:8.1f} requests/s, "
                  f"ratio {companion / plain:.2f} (goal >= 0.80)")
        print(f"(sequential: {1000 / statistics.median(rates[(modes[0][0], 'reference')]):.1f} ms per request "
              f"for the libcurl loop, the floor the stand-in sets)")
        if failures:
            print(f"note: {failures} requests failed during the throughput runs")

        # Main-thread latency.
        service.reset()
        idle_window, idle_eval = round_trips(session, args.samples)

        service.script(PATH, {"delay": 300, "times": "always"})
        session.eval("main", START_HELD % (args.in_flight, json.dumps(url)))
        harness.wait_for(lambda: len([e for e in service.requests(path=PATH) if e["status"] is None])
                         >= args.in_flight, timeout=30, what="the held requests")
        held_window, held_eval = round_trips(session, args.samples)
        service.reset()  # drops the scripts and releases the held answers
        session.eval("main", "await window.__benchHeld; return null;")

        session.eval("main", START_LOAD % (json.dumps(url), args.in_flight))
        time.sleep(1)
        before = session.eval("main", "return window.__benchDone")
        started = time.monotonic()
        busy_window, busy_eval = round_trips(session, args.samples)
        busy_rate = (session.eval("main", "return window.__benchDone") - before) / (time.monotonic() - started)
        session.eval("main", "window.__benchStop = true; await window.__benchLoad; return null;")

        print()
        print(f"window question, idle              : {describe(idle_window)}")
        print(f"window question, {args.in_flight} held          : {describe(held_window)}")
        print(f"window question, {args.in_flight} running       : {describe(busy_window)} "
              f"({busy_rate:.0f} requests/s meanwhile)")
        print(f"page evaluation, idle              : {describe(idle_eval)}")
        print(f"page evaluation, {args.in_flight} held          : {describe(held_eval)}")
        print(f"page evaluation, {args.in_flight} running       : {describe(busy_eval)}")
        idle = statistics.median(idle_window)
        print(f"ratio to idle (window question medians): held {statistics.median(held_window) / idle:.2f}, "
              f"running {statistics.median(busy_window) / idle:.2f} (goal <= 1.20)")
    finally:
        session.close()
        service.stop()


if __name__ == "__main__":
    main()
