#!/usr/bin/env python3
"""Where the app's memory is once it has shown a document: one start of
`ivrel DOC` on the X display of the environment (run it under
tests/functional/in-xvfb.sh), and once its processes are quiet, the PSS of
each process of its tree and of the largest mappings in each.

usage: pss_split.py IVREL DOC

Prints one JSON object: {"processes": [{"name", "pss_mb", "largest":
[[mapping, mb], ...]}, ...]}, largest process first. A mapping is a file's
name, or "anonymous" for the heaps and other memory of no file.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

# Once the document is painted, the tree counts as quiet when it has used
# less than this share of a core over a second (measure.sh's settle rule).
QUIET_CORES = 0.25
GIVE_UP_S = 60


def children():
    """Parent pid -> child pids, over every process of the system."""
    tree = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = open("/proc/%s/stat" % entry).read()
        except OSError:
            continue
        ppid = int(stat[stat.rfind(")") + 2:].split()[1])
        tree.setdefault(ppid, []).append(int(entry))
    return tree


def descendants(pid):
    tree, out, todo = children(), [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(tree.get(p, []))
    return out


def cpu_ticks(pids):
    total = 0
    for p in pids:
        try:
            stat = open("/proc/%d/stat" % p).read()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        total += int(fields[11]) + int(fields[12])
    return total


def name_of(pid):
    try:
        return open("/proc/%d/comm" % pid).read().strip()
    except OSError:
        return "?"


def split(pid):
    """PSS of `pid` in kB, and per mapping name."""
    per, total, current = {}, 0, "anonymous"
    try:
        lines = open("/proc/%d/smaps" % pid).read().splitlines()
    except OSError:
        return 0, {}
    for line in lines:
        head = line.split()
        if not head:
            continue
        if "-" in head[0] and len(head) >= 5 and not head[0].endswith(":"):
            path = head[5] if len(head) > 5 else ""
            current = os.path.basename(path) if path.startswith("/") else "anonymous"
        elif head[0] == "Pss:":
            kb = int(head[1])
            total += kb
            per[current] = per.get(current, 0) + kb
    return total, per


def main():
    ivrel, doc = sys.argv[1], sys.argv[2]
    timeline = os.path.join(tempfile.mkdtemp(), "timeline.jsonl")
    env = dict(os.environ, IVREL_TIMELINE=timeline)
    app = subprocess.Popen([ivrel, doc], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    start = time.time()
    while not os.path.exists(timeline) and time.time() - start < GIVE_UP_S:
        time.sleep(0.1)
    ticks_per_s = os.sysconf("SC_CLK_TCK")
    before = cpu_ticks(descendants(app.pid))
    while time.time() - start < GIVE_UP_S:
        time.sleep(1)
        now = cpu_ticks(descendants(app.pid))
        if (now - before) / ticks_per_s < QUIET_CORES:
            break
        before = now
    processes = []
    for pid in descendants(app.pid):
        total, per = split(pid)
        if total == 0:
            continue
        largest = sorted(per.items(), key=lambda kv: -kv[1])[:4]
        processes.append({"name": name_of(pid), "pss_mb": round(total / 1024, 1),
                          "largest": [[n, round(kb / 1024, 1)] for n, kb in largest]})
    app.terminate()
    try:
        app.wait(10)
    except subprocess.TimeoutExpired:
        app.kill()
    processes.sort(key=lambda p: -p["pss_mb"])
    print(json.dumps({"processes": processes}))


if __name__ == "__main__":
    main()
