"""Proportional memory of a process tree, read from /proc."""

from processes import process_tree


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def total_pss_kib(pid):
    """PSS of the process and every descendant (WebKit's web and network processes)."""
    return sum(pss_kib(member) for member in process_tree(pid))
