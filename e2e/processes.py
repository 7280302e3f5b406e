"""The program's process tree, read from /proc: its WebKit web processes and their helpers."""

import os


def children_of(pid):
    kids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                kids.append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    return kids


def process_tree(pid):
    tree, pending = [], [pid]
    while pending:
        current = pending.pop()
        tree.append(current)
        pending.extend(children_of(current))
    return tree


def command_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return ""


def web_process_pids(pid):
    """The WebKit web processes under the program (the kernel cuts their name to 15 bytes)."""
    return sorted(member for member in process_tree(pid) if command_name(member).startswith("WebKitWebProces"))
