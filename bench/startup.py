#!/usr/bin/env python3
"""Start-up benchmark: time from exec to the `main` page's load finished, and the total
proportional memory (PSS) of the program and its WebKit processes after 10 s idle.

Both are measured for the companion (test build) and for a minimal GTK/WebKitGTK program
showing the same embedded page, alternately in the same run; the figures are printed as
medians and as ratios companion / reference. Usage:

    bench/startup.py --build build-test [--runs 5] [--idle 10]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import build_settings  # noqa: E402

build_settings.export_for_harness("build-test")
from harness import Session, wait_for_exit  # noqa: E402
from process_memory import total_pss_kib  # noqa: E402


def measure(session, binary, idle_seconds):
    log_path = os.path.join(session.root, "bench.log")
    with open(log_path, "wb") as log:
        env = dict(session.env, PLUMOKI_TEST_REPORT_LOADS="1")
        started = time.monotonic_ns()
        process = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=log)
        try:
            loaded_at = None
            deadline = time.monotonic() + 60
            while loaded_at is None and time.monotonic() < deadline:
                with open(log_path, encoding="utf-8", errors="replace") as read_log:
                    for line in read_log:
                        if line.startswith("page-loaded main "):
                            loaded_at = int(line.split()[2])
                            break
                time.sleep(0.005)
            if loaded_at is None:
                raise RuntimeError(f"{binary} never reported its page loaded")
            time.sleep(idle_seconds)
            pss = total_pss_kib(process.pid)
        finally:
            process.kill()
            wait_for_exit(process)
    return (loaded_at - started) / 1e6, pss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build-test")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--idle", type=float, default=10.0)
    args = parser.parse_args()
    programs = {
        "companion": os.path.join(args.build, "src", "plumoki-desktop"),
        "reference": os.path.join(args.build, "bench", "plumoki_reference_page_view"),
    }
    results = {name: {"ms": [], "pss": []} for name in programs}
    for run in range(args.runs):
        for name, binary in programs.items():
            session = Session()
            try:
                ms, pss = measure(session, binary, args.idle)
            finally:
                session.close()
            results[name]["ms"].append(ms)
            results[name]["pss"].append(pss)
            print(f"run {run + 1} {name:9s}: load {ms:7.1f} ms, PSS {pss / 1024:7.1f} MiB", flush=True)

    median = {name: {k: statistics.median(v) for k, v in r.items()} for name, r in results.items()}
    for name in programs:
        print(f"{name:9s} median: exec to page loaded {median[name]['ms']:.1f} ms, "
              f"PSS after {args.idle:g} s idle {median[name]['pss'] / 1024:.1f} MiB")
    print(f"ratio companion/reference: start-up {median['companion']['ms'] / median['reference']['ms']:.2f}, "
          f"memory {median['companion']['pss'] / median['reference']['pss']:.2f} (goal: both <= 1.10)")


if __name__ == "__main__":
    main()
