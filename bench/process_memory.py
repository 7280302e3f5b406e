"""Memory of a process tree, read from /proc."""

from processes import process_tree


def _rollup_kib(pid, fields):
    total = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                name = line.split(":", 1)[0]
                if name in fields:
                    total += int(line.split()[1])
    except OSError:
        pass
    return total


def pss_kib(pid):
    return _rollup_kib(pid, ("Pss",))


def private_kib(pid):
    """Pages only this process maps (USS): unlike PSS, they do not change when other programs
    on the machine start or stop sharing the same libraries."""
    return _rollup_kib(pid, ("Private_Clean", "Private_Dirty"))


def total_pss_kib(pid):
    """PSS of the process and every descendant (WebKit's web and network processes)."""
    return sum(pss_kib(member) for member in process_tree(pid))
