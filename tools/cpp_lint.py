#!/usr/bin/env python3
"""The C++ checks that CTest runs: `format` (clang-format, the style in .clang-format) and `tidy`
(clang-tidy, the checks in .clang-tidy, over a compile database). Both read the repository's own
C++ files, tracked or new but never ignored ones (build folders, node_modules), and fail on any
finding or on a missing tool."""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

CPP_SUFFIXES = (".cpp", ".hpp", ".cc", ".h")
# Files that CMake fills in (`name.hpp.in`) are C++ as well.
TEMPLATE_SUFFIX = ".in"
# clang-tidy counts the warnings it filtered out even when quiet; they say nothing.
COUNT_LINE = re.compile(r"^\d+ warnings?( and \d+ errors?)? generated\.$")


def require_tool(path, name):
    if not path or path.endswith("-NOTFOUND") or not shutil.which(path):
        sys.exit(f"{name} is not installed (scripts/setup.sh --tests installs it)")
    return path


def own_cpp_files(source_dir):
    """The C++ files git tracks or would track, as absolute paths, sorted."""
    try:
        listed = subprocess.run(
            # Only a listing is read, so a checkout owned by another user (CI as root) may be read.
            ["git", "-c", f"safe.directory={source_dir}", "ls-files", "-z", "--cached", "--others",
             "--exclude-standard"],
            cwd=source_dir, capture_output=True, check=True).stdout
    except OSError as error:
        sys.exit(f"cannot list the C++ files with git in {source_dir}: {error}")
    except subprocess.CalledProcessError as error:
        sys.exit(f"cannot list the C++ files with git in {source_dir}: {error.stderr.decode().strip()}")
    names = {name for name in listed.decode().split("\0") if name}
    files = []
    for name in sorted(names):
        plain = name[: -len(TEMPLATE_SUFFIX)] if name.endswith(TEMPLATE_SUFFIX) else name
        path = source_dir / name
        if plain.endswith(CPP_SUFFIXES) and path.is_file():
            files.append(path)
    return files


def check_format(args):
    clang_format = require_tool(args.clang_format, "clang-format")
    files = own_cpp_files(args.source_dir)
    templates = [path for path in files if path.suffix == TEMPLATE_SUFFIX]
    sources = [path for path in files if path.suffix != TEMPLATE_SUFFIX]
    mode = ["-i"] if args.fix else ["--dry-run", "--Werror"]
    failed = subprocess.run([clang_format, *mode, *map(str, sources)]).returncode != 0
    for template in templates:
        # clang-format picks the language by the file name, so a template is read as what it becomes.
        text = template.read_bytes()
        shown = str(template)[: -len(TEMPLATE_SUFFIX)]
        result = subprocess.run([clang_format, f"--assume-filename={shown}"], input=text, capture_output=True)
        if result.returncode != 0:
            sys.stderr.buffer.write(result.stderr)
            failed = True
        elif result.stdout != text:
            if args.fix:
                template.write_bytes(result.stdout)
            else:
                print(f"{template}: not formatted as .clang-format says", file=sys.stderr)
                failed = True
    if failed and not args.fix:
        print("C++ formatting differs; `tools/cpp_lint.py format --fix` rewrites the files", file=sys.stderr)
    return 1 if failed else 0


def compiled_files(build_dir):
    database = build_dir / "compile_commands.json"
    try:
        entries = json.loads(database.read_text())
    except (OSError, ValueError) as error:
        sys.exit(f"cannot read the compile database {database}: {error}")
    return {Path(entry["directory"], entry["file"]).resolve() for entry in entries}


def run_tidy(clang_tidy, build_dir, path):
    result = subprocess.run([clang_tidy, "--quiet", "-p", str(build_dir), str(path)],
                            capture_output=True, text=True)
    said = [line for line in (result.stdout + result.stderr).splitlines() if not COUNT_LINE.match(line)]
    return result.returncode, said


def check_tidy(args):
    clang_tidy = require_tool(args.clang_tidy, "clang-tidy")
    compiled = compiled_files(args.build_dir)
    # Headers are checked through the files that include them (HeaderFilterRegex in .clang-tidy).
    files = [path for path in own_cpp_files(args.source_dir) if path.resolve() in compiled]
    if not files:
        sys.exit(f"no C++ file of {args.source_dir} is in {args.build_dir}/compile_commands.json")
    started = time.monotonic()
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        outcomes = pool.map(lambda path: (path, *run_tidy(clang_tidy, args.build_dir, path)), files)
        failed = 0
        for path, status, said in outcomes:
            if status != 0:
                failed += 1
                print(f"--- {path.relative_to(args.source_dir)}", *said, sep="\n", flush=True)
    seconds = time.monotonic() - started
    print(f"clang-tidy: {len(files)} files, {failed} with findings, {seconds:.0f} s with {args.jobs} jobs")
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source-dir", type=Path, default=Path(__file__).resolve().parent.parent)
    commands = parser.add_subparsers(dest="command", required=True)
    format_command = commands.add_parser("format", help="check (or with --fix, apply) the C++ format")
    format_command.add_argument("--clang-format", default="clang-format-14")
    format_command.add_argument("--fix", action="store_true", help="rewrite the files instead of checking them")
    tidy_command = commands.add_parser("tidy", help="run clang-tidy over a compile database")
    tidy_command.add_argument("--clang-tidy", default="clang-tidy-14")
    tidy_command.add_argument("--build-dir", type=Path, required=True)
    tidy_command.add_argument("--jobs", type=int, default=min(4, len(os.sched_getaffinity(0))))
    args = parser.parse_args()
    args.source_dir = args.source_dir.resolve()
    if args.command == "tidy":
        args.build_dir = args.build_dir.resolve()
    return check_format(args) if args.command == "format" else check_tidy(args)


if __name__ == "__main__":
    sys.exit(main())
