#!/usr/bin/env python3
"""check_children.py (<test program> <gtest filter> <child's program name>)...:
runs each test program on one case, kills it with SIGKILL once the named
child runs, and fails when any process the test program had started
outlives it. This process adopts the orphans, so what it still has after
the kill is what outlived the test program, however late it was started."""
import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
LIMIT = 60  # seconds: only a failing case waits this long


def parent_of(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[1]), fields[0]
    except (OSError, IndexError, ValueError):
        return None, None


def descendants(root):
    """{pid: command line} of every living descendant of root."""
    children = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            parent, state = parent_of(int(name))
            if parent is not None and state != "Z":
                children.setdefault(parent, []).append(int(name))
    found, todo = {}, [root]
    while todo:
        for child in children.get(todo.pop(), []):
            try:
                with open(f"/proc/{child}/cmdline", "rb") as cmdline:
                    found[child] = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
            except OSError:
                continue
            todo.append(child)
    return found


def wait_until(condition):
    deadline = time.monotonic() + LIMIT
    while not condition():
        if time.monotonic() > deadline:
            return False
        reap()
        time.sleep(0.02)
    return True


def reap():
    """Reaps the orphans this process adopted."""
    try:
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass
    except ChildProcessError:
        pass


def check(program, case, child_name):
    test = subprocess.Popen([program, f"--gtest_filter={case}", "--gtest_color=no"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    running = {}

    def child_runs():
        running.update(descendants(test.pid))
        return any(os.path.basename(line.split(" ", 1)[0]) == child_name for line in running.values())

    if not wait_until(child_runs):
        test.kill()
        test.wait()
        return [f"{program} {case}: {child_name} never ran"]
    test.send_signal(signal.SIGKILL)
    test.wait()
    # Whatever the test program had started, up to the kill itself, is now
    # this process's (it adopts the orphans) or a descendant of one of them.
    me = os.getpid()
    wait_until(lambda: not descendants(me))
    left = descendants(me)
    for pid in left:
        os.kill(pid, signal.SIGKILL)
    reap()
    return [f"{program} {case}: `{line}` (pid {pid}) outlived the test program killed with SIGKILL"
            for pid, line in left.items()]


def main():
    args = sys.argv[1:]
    if not args or len(args) % 3:
        print(__doc__, file=sys.stderr)
        return 2
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("cannot adopt orphans (PR_SET_CHILD_SUBREAPER)")
        return 1
    faults = []
    for i in range(0, len(args), 3):
        faults += check(*args[i:i + 3])
    for fault in faults:
        print(fault)
    print(f"children: {len(faults)} fault(s)" if faults else "children: every child ended with its test program")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
