"""The build settings the end-to-end harness takes from the environment (CTest sets them for the
tests), read from the benchmark's build folder. Called before the harness is imported."""

import os
import sys

HARNESS_SETTINGS = ("PLUMOKI_SERVICE_ORIGIN", "PLUMOKI_IDENTIFIER")


def build_folder(argv, default):
    for index, arg in enumerate(argv):
        if arg == "--build" and index + 1 < len(argv):
            return argv[index + 1]
        if arg.startswith("--build="):
            return arg.split("=", 1)[1]
    return default


def cache_entries(folder):
    entries = {}
    try:
        with open(os.path.join(folder, "CMakeCache.txt"), encoding="utf-8") as cache:
            for line in cache:
                name, sep, value = line.rstrip("\n").partition("=")
                if sep and not line.startswith(("#", "//")):
                    entries[name.split(":", 1)[0]] = value
    except OSError:
        sys.exit(f"{folder}: no CMake build here (pass --build)")
    return entries


def export_for_harness(default_build):
    """Sets the harness's settings from `--build` (or the default folder) unless already set."""
    entries = cache_entries(build_folder(sys.argv[1:], default_build))
    for name in HARNESS_SETTINGS:
        if name in entries:
            os.environ.setdefault(name, entries[name])
    os.environ.setdefault("PLUMOKI_BINARY", "unused")  # each benchmark picks its binaries itself
