#!/usr/bin/env python3
"""Page benchmark: the production page script's size, raw and Brotli-compressed, against fixed
reference figures; and the time from load start to the first contentful paint of the `main`
page in the companion and in the minimal GTK/WebKitGTK program showing the same embedded page.

The paint time is read inside the page (Paint Timing: `first-contentful-paint`, relative to the
navigation start) in both programs with the same script: through the inspection socket for the
companion, through PLUMOKI_REFERENCE_EVAL for the reference. Runs alternate; medians and the
ratio companion / reference are printed. Usage:

    bench/page.py --build build [--runs 7] [--skip-size]
"""

import argparse
import glob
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
import build_settings  # noqa: E402

build_settings.export_for_harness("build")
import harness  # noqa: E402

# What the page script weighed when these goals were set.
REFERENCE_RAW = 322_304
REFERENCE_BROTLI = 93_810

# An async function body: the first contentful paint in ms after navigation start (null after 30 s).
FIRST_PAINT_SCRIPT = """
const named = () => performance.getEntriesByName('first-contentful-paint')[0];
const entry = named() || await new Promise(resolve => {
  const observer = new PerformanceObserver(() => { if (named()) { observer.disconnect(); resolve(named()); } });
  observer.observe({type: 'paint', buffered: true});
  setTimeout(() => { observer.disconnect(); resolve(null); }, 30000);
});
return entry ? entry.startTime : null;
"""


def brotli_size(path):
    script = ("const zlib = require('zlib'), fs = require('fs'); const data = fs.readFileSync(process.argv[1]);"
              "process.stdout.write(String(zlib.brotliCompressSync(data, {params: {"
              "[zlib.constants.BROTLI_PARAM_QUALITY]: 11,"
              "[zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length}}).length));")
    return int(harness.run_client(["node", "-e", script, path], os.environ, f"node to compress {path}").stdout)


def page_script_size():
    with tempfile.TemporaryDirectory(prefix="plumoki-bench-page-") as out_dir:
        subprocess.run(["npm", "run", "build"], cwd=os.path.join(REPO, "frontend"),
                       env=dict(os.environ, PLUMOKI_PAGE_OUT_DIR=out_dir),
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True, timeout=600)
        scripts = glob.glob(os.path.join(out_dir, "assets", "*.js"))
        if len(scripts) != 1:
            raise RuntimeError(f"expected one page script in the build, found {scripts}")
        return os.path.getsize(scripts[0]), brotli_size(scripts[0])


def companion_first_paint(binary):
    harness.BINARY = binary
    session = harness.Session()
    try:
        session.start()
        return session.eval("main", FIRST_PAINT_SCRIPT)
    finally:
        session.close()


def reference_first_paint(binary):
    session = harness.Session()
    try:
        log_path = os.path.join(session.root, "reference.log")
        with open(log_path, "wb") as log:
            process = subprocess.Popen([binary], env=dict(session.env, PLUMOKI_REFERENCE_EVAL=FIRST_PAINT_SCRIPT),
                                       stdout=subprocess.DEVNULL, stderr=log)
            try:
                deadline = time.monotonic() + 90
                while time.monotonic() < deadline:
                    with open(log_path, encoding="utf-8", errors="replace") as read_log:
                        for line in read_log:
                            if line.startswith("page-eval "):
                                return json.loads(line.split(" ", 1)[1])
                            if line.startswith("page-eval-failed "):
                                raise RuntimeError(line.strip())
                    time.sleep(0.01)
                raise RuntimeError(f"{binary} never reported its first paint")
            finally:
                process.kill()
                harness.wait_for_exit(process)
    finally:
        session.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--skip-size", action="store_true")
    args = parser.parse_args()

    if not args.skip_size:
        raw, compressed = page_script_size()
        print(f"page script: {raw:,} bytes raw ({raw / REFERENCE_RAW:.2f} x {REFERENCE_RAW:,}), "
              f"{compressed:,} bytes Brotli q11 ({compressed / REFERENCE_BROTLI:.2f} x {REFERENCE_BROTLI:,})",
              flush=True)

    programs = {
        "companion": (companion_first_paint, os.path.join(args.build, "src", "plumoki-desktop")),
        "reference": (reference_first_paint, os.path.join(args.build, "bench", "plumoki_reference_page_view")),
    }
    results = {name: [] for name in programs}
    for run in range(args.runs):
        for name, (measure, binary) in programs.items():
            ms = measure(os.path.abspath(binary))
            if ms is None:
                raise RuntimeError(f"{name} never painted contentfully within 30 s")
            results[name].append(ms)
            print(f"run {run + 1} {name:9s}: first contentful paint {ms:7.1f} ms after load start", flush=True)

    median = {name: statistics.median(values) for name, values in results.items()}
    for name in programs:
        print(f"{name:9s} median: load start to first contentful paint {median[name]:.1f} ms")
    print(f"ratio companion/reference: first paint {median['companion'] / median['reference']:.2f} (goal: <= 1.20)")


if __name__ == "__main__":
    main()
