#!/usr/bin/env python3
"""The whole app as a person meets it: start-up, paint, settle, memory and CPU
of `ivrel [DOC]` under its own X server, through the shared measure.sh, beside
ghostwriter measured the same way in the same run.

usage: app_bench.py MEASURE_SH IVREL DOCS_DIR WORK_DIR PEERS_OUT [FLOOR]

Prints rows (figure TAB ivrel TAB reference TAB ratio TAB target, see
table.py) on standard output and writes the peers' comparison to PEERS_OUT.

Besides measure.sh's figures it reports, for ivrel:
- the start-up timeline, from the marks ivrel writes when IVREL_TIMELINE
  names a file (host: process start, GTK ready, web process up, page loaded;
  page: script running, first bridge call, rendered, inserted, painted);
- the distinct screens shown while starting with a document, counted from a
  `measure.sh --trace-dir` series: the first paint plus every different
  screen the trace saved afterwards;
- where the memory of a start with a document is (pss_split.py, one start
  under its own X server): the PSS of each process and its largest mappings,
  so that a missed memory target says what holds it back;
- the web engine's floor: FLOOR (bench/bare_webview.cpp, one web view with
  nothing of the app's own) showing the same document rendered beforehand
  by cmark-gfm, measured the same way in the same run, so that a target below
  what the engine alone costs says so.
"""
import glob
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys

# Figures measured on this kind of machine with the same documents and the
# same script, medians of 5 (given, not measured here). ghostwriter is
# measured in every run instead (GHOSTWRITER below).
PEERS = [
    # name, settled small, 1 MB, 10 MB, PSS small, PSS 1 MB
    ("Apostrophe (GTK, WebKitGTK, pandoc)", "5.1 s", "35 s", "frozen > 60 s", "311 MB", "489 MB"),
    ("ReText (Qt rich text; no real GFM)", "1.8 s", "6.6 s", "> 60 s", "146 MB", "218 MB"),
    ("bare WebKitGTK 6.0 window, pre-rendered HTML", "3.1 s", "4.3 s", "16.7 s", "317 MB",
     "444 MB"),
]

# How long the screen must stay unchanged (with the app's processes quiet)
# before a run counts as settled; measure.sh's 1 s mistakes a start starved
# of CPU by other work on a busy machine for a settled one. The settled time
# is still the last change, for ivrel and ghostwriter alike.
CONFIRM_S = 3

# ghostwriter as Debian installs it (scripts/setup.sh bench), with its preview.
# Its Chromium refuses to start as root inside its own sandbox; measured
# without that sandbox when the benchmark runs as root.
GHOSTWRITER = "ghostwriter"
GHOSTWRITER_ENV = ["QTWEBENGINE_DISABLE_SANDBOX=1"] if os.geteuid() == 0 else []

# The plain-text log the bench writes beside the documents, and its size.
LOG_NAME = "log-50mb.txt"
LOG_BYTES = 50 * 1024 * 1024

# (key, label, document file or None, runs, warm-up runs, time-out in seconds,
#  extra environment, trace screens)
SERIES = [
    ("empty", "empty window", None, 5, 1, 30, [], False),
    ("small", "small 5 kB", "small.md", 5, 1, 30, [], False),
    ("large", "large 1 MB", "large.md", 5, 1, 60, [], False),
    ("huge", "huge 10 MB", "huge.md", 3, 0, 60, [], False),
    # A log of plain text (written by log_file below).
    ("log", "plain text 50 MB", LOG_NAME, 3, 1, 60, [], False),
    # The screens of a start with a document; --trace-dir slows the sampling,
    # so these runs give no other figure.
    ("screens", "small 5 kB, traced", "small.md", 3, 1, 30, [], True),
    # What the web process sandbox costs at start; the app always runs with it.
    ("nosandbox", "empty window, sandbox off", None, 3, 1, 30,
     ["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1"], False),
]
# ghostwriter's series, each measured right after ivrel's with the same document.
PEER_SERIES = {"small": 5, "large": 3}
# The engine floor's series, measured after ghostwriter's with the same documents.
FLOOR_SERIES = {"small": 3, "large": 3}
# The floor's page: the document as cmark-gfm renders it with the GFM
# extensions, with scroll bars of fixed width as the app's page has (the
# engine's own overlay scroll bars fade out seconds later, which would count
# as the last change on screen).
FLOOR_HEAD = ('<!doctype html><meta charset="utf-8"><style>'
              '::-webkit-scrollbar{width:8px}::-webkit-scrollbar-thumb{background:#888}'
              '</style>\n')
FLOOR_EXTENSIONS = ["table", "strikethrough", "autolink", "tagfilter", "tasklist"]

# The timeline's steps: (label, side, mark).
TIMELINE = [
    ("GTK ready", "host", "gtk ready"),
    ("web process up", "host", "web process up"),
    ("page loaded", "host", "page loaded"),
    ("script running", "page", "script running"),
    ("first bridge call answered", "page", "launch answered"),
    ("rendered", "page", "rendered"),
    ("highlighted", "page", "highlighted"),
    ("inserted", "page", "inserted"),
    ("painted", "page", "painted"),
]

# The series whose memory is split by process and mapping (see pss_split.py).
SPLIT_SERIES = ("small", "large", "huge", "log")
HERE = os.path.dirname(os.path.abspath(__file__))
IN_XVFB = os.path.join(os.path.dirname(HERE), "tests", "functional", "in-xvfb.sh")

# Targets on ratios against ghostwriter measured in the same run.
TARGET_SETTLED = {"small": "<= 0.5", "large": "<= 0.2"}
TARGET_PSS = {"small": "<= 0.75", "large": "<= 0.5"}


def log(text):
    print("bench: " + text, file=sys.stderr, flush=True)


def measure(measure_sh, command, doc, runs, warmup, timeout, env, work, label, trace=None):
    """Runs one series; answers (summary, runs) parsed from measure.sh's JSON lines."""
    slug = "".join(c if c.isalnum() else "-" for c in label)
    out = os.path.join(work, slug + ".jsonl")
    cmd = [measure_sh, "-l", slug, "-n", str(runs), "-w", str(warmup), "--timeout",
           str(timeout), "--keep-going", "--profile", os.path.join(work, "profile-" + slug.split("-")[0]),
           "--shots", os.path.join(work, "shots"), "--log", os.path.join(work, "logs"),
           "--confirm", str(CONFIRM_S)]
    if trace:
        cmd += ["--trace-dir", trace]
    for kv in env:
        cmd += ["--env", kv]
    if doc:
        cmd += ["-f", doc, "--", command, "{file}"]
    else:
        cmd += ["--", command]
    with open(out, "w") as f:
        subprocess.run(cmd, stdout=f, stderr=subprocess.DEVNULL, check=False, cwd=work)
    lines = [json.loads(line) for line in open(out) if line.startswith("{")]
    summary = next((x for x in lines if x.get("type") == "summary"), None)
    measured = [x for x in lines if x.get("type") == "run" and not x.get("warmup")]
    return summary, measured


def med(summary, key):
    v = (summary or {}).get(key)
    return v["median"] if v else None


def settled_median(runs):
    """Median settle time where a run that never settled counts as endless;
    None when the median run did not settle."""
    times = sorted(r["settled_s"] if r.get("settled_s") is not None else float("inf")
                   for r in runs)
    m = times[len(times) // 2]
    return None if m == float("inf") else m


def digest(path):
    if not path or not os.path.exists(path):
        return None
    return hashlib.sha256(open(path, "rb").read()).hexdigest()


def shot_digest(run):
    return digest(run.get("shot"))


def row(figure, ivrel, reference="-", ratio=None, target=""):
    r = "-" if ratio is None else "%.2f" % ratio
    print("\t".join([figure, ivrel, reference, r, target]), flush=True)


def secs(v, missing="not measured"):
    return "%.2f s" % v if v is not None else missing


def megs(v):
    return "%.0f MB" % v if v is not None else "not measured"


def timeline_steps(path, skip):
    """Median seconds from process start to each step, over the lines of
    `path` after the first `skip` (the warm-up runs)."""
    if not os.path.exists(path):
        return {}
    lines = [json.loads(line) for line in open(path) if line.startswith("{")][skip:]
    times = {label: [] for label, _, _ in TIMELINE}
    for t in lines:
        start = t["start_us"] / 1e6
        host = {name: us / 1e6 for name, us in t["host"]}
        page = {name: ms / 1e3 for name, ms in (t.get("page") or [])}
        for label, side, name in TIMELINE:
            at = (host if side == "host" else page).get(name)
            if at is not None:
                times[label].append(at - start)
    return {label: statistics.median(v) for label, v in times.items() if v}


def largest_step(steps):
    """The largest step of a timeline as (label, seconds from the step before)."""
    previous, largest = 0.0, None
    for label, _, _ in TIMELINE:
        if label not in steps:
            continue
        step = steps[label] - previous
        if largest is None or step > largest[1]:
            largest = (label, step)
        previous = steps[label]
    return largest


def timeline_rows(tag, steps):
    """One row per step: time since process start and the step's own share;
    answers the largest step as (label, seconds)."""
    largest = largest_step(steps)
    for label, _, _ in TIMELINE:
        if label not in steps:
            continue
        at = steps[label]
        mark = "  <- largest step" if largest and label == largest[0] else ""
        row("%s: timeline, %s" % (tag, label), "%.3f s" % at, "-", None, "")
        if mark:
            row("%s: timeline, largest step: %s (from the step before)" % (tag, label),
                "%.3f s" % largest[1], "-", None, "")
    return largest


def step_name(largest):
    """The step of (timeline label, seconds), a None label being what follows
    the first painted document."""
    if largest[0] is None:
        return "what comes after the first painted document (a long document's whole)"
    return "the step to " + largest[0]


def pss_split(ivrel, doc):
    """The processes of one start with `doc`, largest PSS first (see
    pss_split.py); an empty list when that start gave nothing."""
    try:
        out = subprocess.run([IN_XVFB, sys.executable, os.path.join(HERE, "pss_split.py"), ivrel,
                              doc], capture_output=True, text=True, timeout=180).stdout
    except (OSError, subprocess.TimeoutExpired):
        return []
    for line in out.splitlines():
        if line.startswith("{"):
            return json.loads(line).get("processes", [])
    return []


PROCESS_NAMES = {"ivrel": "the app's own process", "WebKitWebProces": "the web process",
                 "WebKitNetworkPr": "the network process"}


def split_rows(label, processes):
    """A row per process of the split: its PSS, and its largest mappings."""
    for p in processes:
        if p["pss_mb"] < 2:
            continue
        name = PROCESS_NAMES.get(p["name"], p["name"])
        largest = ", ".join("%s %.0f MB" % (n, mb) for n, mb in p["largest"])
        row("app, %s: PSS of %s (one start; largest: %s)" % (label, name, largest),
            "%.0f MB" % p["pss_mb"])


def held_back(processes):
    """What holds the PSS back most: the largest process and its largest mappings."""
    if not processes:
        return None
    p = processes[0]
    largest = ", ".join("%s %.0f MB" % (n, mb) for n, mb in p["largest"][:3])
    return "%s, %.0f MB: %s" % (PROCESS_NAMES.get(p["name"], p["name"]), p["pss_mb"], largest)


def screens(trace_dir, run):
    """Distinct screens of one traced run: its first paint, then each
    different screen saved after it (a screen shown again counts once)."""
    label = "%s-%s-run%d-" % (run["label"], run["doc"], run["run"])
    shots = sorted(glob.glob(os.path.join(trace_dir, label + "t*.png")))
    if run.get("first_paint_s") is None:
        return 0
    return 1 + len({digest(p) for p in shots})


def floor_page(doc, work):
    """The document rendered beforehand for the floor's web view; None
    without cmark-gfm."""
    if not shutil.which("cmark-gfm"):
        return None
    cmd = ["cmark-gfm", "--unsafe"]
    for ext in FLOOR_EXTENSIONS:
        cmd += ["-e", ext]
    try:
        html = subprocess.run(cmd + [doc], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    path = os.path.join(work, os.path.splitext(os.path.basename(doc))[0] + ".floor.html")
    with open(path, "w") as f:
        f.write(FLOOR_HEAD + html)
    return path


def floor_rows(label, floor, peer, target_settled, target_pss):
    """The floor's settled time and PSS against ghostwriter's, and a row for
    each target the floor alone misses."""
    s = floor["summary"]
    settled, pss = settled_median(floor["runs"]), med(s, "pss_settled_mb")
    g = settled_median(peer["runs"]) if peer else None
    gp = med(peer["summary"], "pss_settled_mb") if peer else None
    tag = "engine floor (a bare WebKitGTK view, the document rendered beforehand), %s" % label
    rs = settled / g if settled and g else None
    rp = pss / gp if pss and gp else None
    row(tag + ": settled vs ghostwriter (same run)", secs(settled, "did not settle"),
        secs(g, "did not settle"), rs, "")
    row(tag + ": PSS settled vs ghostwriter (same run)", megs(pss), megs(gp), rp, "")
    for what, ratio, target in (("settled", rs, target_settled), ("PSS", rp, target_pss)):
        if ratio is not None and target and ratio > float(target.split()[-1]):
            row("app, %s: the %s target (%s) is below the engine's floor alone (%.3f)"
                % (label, what, target, ratio), "-")


def log_file(docs):
    """Writes the plain-text log of LOG_BYTES into `docs` unless it is there."""
    path = os.path.join(docs, LOG_NAME)
    if os.path.exists(path) and os.path.getsize(path) >= LOG_BYTES:
        return
    with open(path, "w") as f:
        size, i = 0, 0
        while size < LOG_BYTES:
            line = "2027-01-04 12:00:%02d INFO worker-%d request %d answered in %d ms\n" % (
                i % 60, i % 16, i, i % 997)
            f.write(line)
            size += len(line)
            i += 1


# What a reader's machine pays for each size, as (series, what, figure, target):
# the figure is "settled", "cpu", "pss", "painted" (process start to the
# page's first painted document), or a ratio against "ghostwriter" or "floor"
# (the bare web view showing the same page).
LIGHT = [
    ("small", "settled vs ghostwriter (same run)", "ghostwriter", "<= 0.8"),
    ("small", "settled vs the bare web view showing the same page (same run)", "floor", "<= 1.1"),
    ("large", "settled vs ghostwriter (same run)", "ghostwriter", "<= 0.2"),
    ("large", "CPU until settled", "cpu", "ivrel <= 1.5"),
    ("large", "PSS settled", "pss", "ivrel <= 250"),
    ("huge", "settled", "settled", "ivrel <= 1.5"),
    ("huge", "CPU until settled", "cpu", "ivrel <= 4"),
    ("huge", "PSS settled", "pss", "ivrel <= 450"),
    ("log", "first screen (process start to the page's first painted document)", "painted",
     "ivrel <= 1"),
    ("log", "PSS settled", "pss", "ivrel <= 700"),
]


def light_rows(results, peers, floors):
    """The rows of LIGHT, each with what holds a miss back: the largest step
    of the start's timeline for a time, the largest process and its largest
    mappings for memory."""
    for key, what, figure, target in LIGHT:
        res = results.get(key) or {}
        label = "light, %s: %s" % (res.get("label", key), what)
        if "skipped" in res or not res.get("runs"):
            row(label, "not measured", "-", None, target)
            continue
        s = res["summary"]
        limit = float(target.split()[-1])
        ratio, reference = None, "-"
        if figure in ("ghostwriter", "floor"):
            other = (peers if figure == "ghostwriter" else floors).get(key)
            mine, theirs = settled_median(res["runs"]), None
            if other:
                theirs = settled_median(other["runs"])
                reference = secs(theirs, "did not settle")
            ratio = mine / theirs if mine and theirs else None
            value, shown = ratio, secs(mine, "did not settle")
        elif figure == "settled":
            value = settled_median(res["runs"])
            shown = secs(value, "did not settle")
        elif figure == "cpu":
            value = med(s, "cpu_settled_s")
            shown = secs(value)
        elif figure == "pss":
            value = med(s, "pss_settled_mb")
            shown = megs(value)
        else:
            value = res["timeline"].get("painted")
            shown = secs(value)
        row(label, shown, reference, ratio, target)
        if value is not None and value <= limit:
            continue
        if figure == "pss":
            why = held_back(res.get("split"))
            if why:
                row("light, %s: PSS held back most by %s" % (res["label"], why), "-")
        elif res["timeline"]:
            steps = res["timeline"]
            largest = largest_step(steps)
            if largest:
                row("light, %s: %s held back most by %s" % (res["label"], what.split(" (")[0],
                                                            step_name(largest)),
                    "%.3f s" % largest[1], "-", None, "")


def main():
    measure_sh, ivrel, docs, work, peers_out = sys.argv[1:6]
    log_file(docs)
    floor_bin = sys.argv[6] if len(sys.argv) > 6 else None
    if floor_bin and not os.access(floor_bin, os.X_OK):
        log("no engine floor: %s is not built" % floor_bin)
        floor_bin = None
    os.makedirs(work, exist_ok=True)
    results, peers, floors = {}, {}, {}
    empty_shot = None
    have_peer = shutil.which(GHOSTWRITER) is not None
    if not have_peer:
        log("%s is not installed (scripts/setup.sh bench installs it): no ratios" % GHOSTWRITER)
    for key, label, name, runs, warmup, timeout, env, trace in SERIES:
        doc = os.path.join(docs, name) if name else None
        if name and key != "small" and results.get("small", {}).get("not_shown"):
            results[key] = {"skipped": "the small document did not open from the command line"}
            continue
        log("measure.sh: ivrel, %s (%d runs)" % (label, runs))
        timeline = os.path.join(work, "timeline-%s.jsonl" % key)
        if os.path.exists(timeline):
            os.remove(timeline)
        trace_dir = os.path.join(work, "trace") if trace else None
        if trace_dir:
            # Screens of an earlier run would count as this one's.
            shutil.rmtree(trace_dir, ignore_errors=True)
        summary, measured = measure(measure_sh, ivrel, doc, runs, warmup, timeout,
                                    env + ["IVREL_TIMELINE=" + timeline], work, "ivrel " + label,
                                    trace_dir)
        res = {"summary": summary, "runs": measured, "label": label, "name": name,
               "timeout": timeout, "timeline": timeline_steps(timeline, warmup)}
        if summary is None or not measured:
            res["skipped"] = "measure.sh gave no result"
        elif key == "empty":
            empty_shot = shot_digest(measured[0])
        elif name and empty_shot and all(shot_digest(r) == empty_shot for r in measured):
            # The settled screen is the empty window's: the document never opened.
            res["not_shown"] = True
        if trace and "skipped" not in res:
            res["screens"] = [screens(trace_dir, r) for r in measured
                              if not (empty_shot and shot_digest(r) == empty_shot)]
        if key in SPLIT_SERIES and "skipped" not in res:
            log("pss_split.py: ivrel, %s" % label)
            res["split"] = pss_split(ivrel, doc)
        results[key] = res
        if have_peer and key in PEER_SERIES:
            log("measure.sh: %s, %s (%d runs)" % (GHOSTWRITER, label, PEER_SERIES[key]))
            ps, pr = measure(measure_sh, GHOSTWRITER, doc, PEER_SERIES[key], 1, timeout,
                             GHOSTWRITER_ENV, work, GHOSTWRITER + " " + label)
            peers[key] = {"summary": ps, "runs": pr} if ps and pr else None
        page = floor_page(doc, work) if floor_bin and key in FLOOR_SERIES else None
        if page:
            log("measure.sh: engine floor, %s (%d runs)" % (label, FLOOR_SERIES[key]))
            fs, fr = measure(measure_sh, floor_bin, page, FLOOR_SERIES[key], 1, timeout, [],
                             work, "floor " + label)
            floors[key] = {"summary": fs, "runs": fr} if fs and fr else None

    for key, label, name, _runs, _warmup, timeout, env, trace in SERIES:
        res = results[key]
        if "skipped" in res:
            row("app, %s: %s" % (label, res["skipped"]), "not measured")
            continue
        s = res["summary"]
        shown = " (document NOT shown)" if res.get("not_shown") else ""
        unsettled = sum(1 for r in res["runs"] if r.get("settled_s") is None)
        note = " (%d did not settle within %d s)" % (unsettled, timeout) if unsettled else ""
        tag = "app, %s%s, median of %d%s" % (label, shown, s["runs"], note)
        if trace:
            counts = res.get("screens") or []
            worst = max(counts) if counts else None
            row("app, %s: distinct screens while starting (most of %d runs; %s)"
                % (label, len(counts), " ".join(str(c) for c in counts) or "none shown"),
                "%d" % worst if worst is not None else "not measured", "-", None, "ivrel <= 2")
            continue
        row(tag + ": window mapped", secs(med(s, "mapped_s")))
        row(tag + ": first paint", secs(med(s, "first_paint_s")))
        settled = settled_median(res["runs"])
        pss = med(s, "pss_settled_mb")
        peer = peers.get(key)
        largest = None
        if res["timeline"] and not env:
            largest = timeline_rows("app, " + label, res["timeline"])
            painted = res["timeline"].get("painted")
            if name and settled and painted and settled > painted:
                # What still changes on screen after the first painted document:
                # a long document's whole after its beginning (its counts, its
                # scroll bar), or anything else moving.
                after = settled - painted
                row("app, %s: from the page's first painted document to settled" % label,
                    "%.3f s" % after, "-", None, "")
                if largest and after > largest[1]:
                    largest = (None, after)
        if peer:
            g = settled_median(peer["runs"])
            ratio = settled / g if settled and g else None
            target = TARGET_SETTLED.get(key, "")
            row(tag + ": settled vs ghostwriter (same run)", secs(settled, "did not settle"),
                secs(g, "did not settle"), ratio, target)
            if target and largest and (ratio is None or ratio > float(target.split()[-1])):
                row("app, %s: settled held back most by %s" % (label, step_name(largest)),
                    "%.3f s" % largest[1], "-", None, "")
        elif key == "huge":
            row(tag + ": settled", secs(settled, "did not settle"), "-", None, "ivrel < 5")
            if largest and (settled is None or settled >= 5):
                row("app, %s: settled held back most by %s" % (label, step_name(largest)),
                    "%.3f s" % largest[1], "-", None, "")
        elif key == "nosandbox":
            base = results.get("empty", {}).get("summary")
            b = med(base, "settled_s") if base else None
            row(tag + ": settled vs with the sandbox", secs(settled, "did not settle"), secs(b),
                settled / b if settled and b else None, "")
        else:
            row(tag + ": settled", secs(settled, "did not settle"))
        if peer:
            gp = med(peer["summary"], "pss_settled_mb")
            ratio = pss / gp if pss and gp else None
            target = TARGET_PSS.get(key, "")
            row(tag + ": PSS settled vs ghostwriter (same run)", megs(pss), megs(gp), ratio, target)
            why = held_back(res.get("split"))
            if target and why and (ratio is None or ratio > float(target.split()[-1])):
                row("app, %s: PSS held back most by %s" % (label, why), "-")
        else:
            row(tag + ": PSS settled", megs(pss))
        split_rows(label, res.get("split") or [])
        if floors.get(key):
            floor_rows(label, floors[key], peer, TARGET_SETTLED.get(key, ""),
                       TARGET_PSS.get(key, ""))
        row(tag + ": PSS peak", megs(med(s, "pss_peak_mb")))
        row(tag + ": RSS settled (sum over processes)", megs(med(s, "rss_settled_mb")))
        row(tag + ": CPU until settled", secs(med(s, "cpu_settled_s")))
        other = sorted(r.get("other_cpu_cores") or 0 for r in res["runs"])
        row(tag + ": other load on the machine meanwhile (cores)", "%.2f" % other[len(other) // 2])
        if peer:
            other = sorted(r.get("other_cpu_cores") or 0 for r in peer["runs"])
            row("app, %s: other load while ghostwriter ran (cores)" % label,
                "%.2f" % other[len(other) // 2])

    light_rows(results, peers, floors)

    with open(peers_out, "w") as f:
        f.write("Peers beside this run's ivrel (ghostwriter measured in this run; the others\n"
                "are given figures, not measured here):\n")
        head = ("", "settled small", "settled 1 MB", "settled 10 MB", "PSS small", "PSS 1 MB")

        def cell(res, index, hidden=False):
            if not res or "skipped" in res or not res.get("runs"):
                return "n/a"
            value = (settled_median(res["runs"]) if index == 0
                     else med(res["summary"], "pss_settled_mb"))
            if value is None:
                text = "did not settle" if index == 0 else "n/a"
            else:
                text = "%.1f s" % value if index == 0 else "%.0f MB" % value
            return text + (" (no doc)" if hidden else "")

        gw = (GHOSTWRITER + " (Qt, C++, web preview; this run)", cell(peers.get("small"), 0),
              cell(peers.get("large"), 0), "not measured (freezes)", cell(peers.get("small"), 1),
              cell(peers.get("large"), 1))

        def mine(key, index):
            res = results.get(key)
            return cell(res, index, bool(res and res.get("not_shown")))

        table = [head, gw] + PEERS + [("ivrel (this run)", mine("small", 0), mine("large", 0),
                                       mine("huge", 0), mine("small", 1), mine("large", 1))]
        widths = [max(len(r[i]) for r in table) for i in range(len(head))]
        for r in table:
            f.write("  " + " | ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip() + "\n")


if __name__ == "__main__":
    main()
