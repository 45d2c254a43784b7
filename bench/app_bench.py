#!/usr/bin/env python3
"""The whole app as a person meets it: start-up, paint, settle, memory and CPU
of `ivrel [DOC]` under its own X server, through the shared measure.sh, beside
the peers' published figures.

usage: app_bench.py MEASURE_SH IVREL DOCS_DIR WORK_DIR PEERS_OUT

Prints rows (figure TAB ivrel TAB reference TAB ratio TAB target, see
table.py) on standard output and writes the peers' comparison to PEERS_OUT.
"""
import hashlib
import json
import os
import subprocess
import sys

# Figures measured on this kind of machine with the same documents and the
# same script, medians of 5 (given, not measured here).
PEERS = [
    # name, settled small, 1 MB, 10 MB, PSS small, PSS 1 MB
    ("ghostwriter (Qt, C++, web preview)", "1.9 s", "8.7 s", "frozen > 60 s", "237 MB", "596 MB"),
    ("Apostrophe (GTK, WebKitGTK, pandoc)", "5.1 s", "35 s", "frozen > 60 s", "311 MB", "489 MB"),
    ("ReText (Qt rich text; no real GFM)", "1.8 s", "6.6 s", "> 60 s", "146 MB", "218 MB"),
    ("bare WebKitGTK 6.0 window, pre-rendered HTML", "3.1 s", "4.3 s", "16.7 s", "317 MB",
     "444 MB"),
]
GHOSTWRITER = {"settled_small": 1.9, "settled_large": 8.7, "pss_small": 237.0, "pss_large": 596.0}

# (label, document file or None, runs, warm-up runs, time-out in seconds, extra environment)
SERIES = [
    ("empty window", None, 5, 1, 30, []),
    ("small 5 kB", "small.md", 5, 1, 30, []),
    ("large 1 MB", "large.md", 5, 1, 60, []),
    ("huge 10 MB", "huge.md", 3, 0, 60, []),
    # What the web process sandbox costs at start; the app always runs with it.
    ("empty window, sandbox off", None, 3, 1, 30,
     ["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1"]),
]


def log(text):
    print("bench: " + text, file=sys.stderr, flush=True)


def measure(measure_sh, ivrel, doc, runs, warmup, timeout, env, work, label):
    """Runs one series; answers (summary, runs) parsed from measure.sh's JSON lines."""
    slug = "".join(c if c.isalnum() else "-" for c in label)
    out = os.path.join(work, slug + ".jsonl")
    cmd = [measure_sh, "-l", "ivrel-" + slug, "-n", str(runs), "-w", str(warmup), "--timeout",
           str(timeout), "--keep-going", "--profile", os.path.join(work, "profile"), "--shots",
           os.path.join(work, "shots"), "--log", os.path.join(work, "logs")]
    for kv in env:
        cmd += ["--env", kv]
    if doc:
        cmd += ["-f", doc, "--", ivrel, "{file}"]
    else:
        cmd += ["--", ivrel]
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


def shot_digest(run):
    path = run.get("shot")
    if not path or not os.path.exists(path):
        return None
    return hashlib.sha256(open(path, "rb").read()).hexdigest()


def row(figure, ivrel, reference="-", ratio=None, target=""):
    r = "-" if ratio is None else "%.2f" % ratio
    print("\t".join([figure, ivrel, reference, r, target]), flush=True)


def secs(v, missing="not measured"):
    return "%.2f s" % v if v is not None else missing


def megs(v):
    return "%.0f MB" % v if v is not None else "not measured"


def main():
    measure_sh, ivrel, docs, work, peers_out = sys.argv[1:6]
    os.makedirs(work, exist_ok=True)
    results = {}
    empty_shot = None
    for label, name, runs, warmup, timeout, env in SERIES:
        doc = os.path.join(docs, name) if name else None
        if name and label != "small 5 kB" and results.get("small 5 kB", {}).get("not_shown"):
            results[label] = {"skipped": "the small document did not open from the command line"}
            continue
        log("measure.sh: %s (%d runs)" % (label, runs))
        summary, measured = measure(measure_sh, ivrel, doc, runs, warmup, timeout, env, work,
                                    label)
        res = {"summary": summary, "runs": measured}
        if summary is None or not measured:
            res["skipped"] = "measure.sh gave no result"
        elif name is None and not env:
            empty_shot = shot_digest(measured[0])
        elif empty_shot and all(shot_digest(r) == empty_shot for r in measured):
            # The settled screen is the empty window's: the document never opened.
            res["not_shown"] = True
        results[label] = res

    peer_rows = []
    for label, name, _runs, _warmup, timeout, _env in SERIES:
        res = results[label]
        if "skipped" in res:
            row("app, %s: %s" % (label, res["skipped"]), "not measured")
            continue
        s = res["summary"]
        shown = "" if name is None or not res.get("not_shown") else " (document NOT shown)"
        n = s["runs"]
        unsettled = sum(1 for r in res["runs"] if r.get("settled_s") is None)
        note = " (%d did not settle within %d s)" % (unsettled, timeout) if unsettled else ""
        tag = "app, %s%s, median of %d%s" % (label, shown, n, note)
        row(tag + ": window mapped", secs(med(s, "mapped_s")))
        row(tag + ": first paint", secs(med(s, "first_paint_s")))
        settled = settled_median(res["runs"])
        pss = med(s, "pss_settled_mb")
        if label == "small 5 kB":
            g = GHOSTWRITER["settled_small"]
            row(tag + ": settled vs ghostwriter (given)", secs(settled, "did not settle"), secs(g),
                settled / g if settled else None, "")
        elif label == "large 1 MB":
            g = GHOSTWRITER["settled_large"]
            row(tag + ": settled vs ghostwriter (given)", secs(settled, "did not settle"), secs(g),
                settled / g if settled else None, "<= 0.4")
        elif label == "huge 10 MB":
            row(tag + ": settled (every peer freezes or takes > 16 s)", secs(settled, "did not settle"),
                "frozen > 60 s", None, "ivrel < 10")
        elif label == "empty window, sandbox off":
            base = results.get("empty window", {}).get("summary")
            b = med(base, "settled_s") if base else None
            row(tag + ": settled vs with the sandbox", secs(settled, "did not settle"), secs(b),
                settled / b if settled and b else None, "")
        else:
            row(tag + ": settled", secs(settled, "did not settle"))
        if label == "small 5 kB":
            g = GHOSTWRITER["pss_small"]
            row(tag + ": PSS settled vs ghostwriter (given)", megs(pss), megs(g),
                pss / g if pss else None, "<= 0.8")
        elif label == "large 1 MB":
            g = GHOSTWRITER["pss_large"]
            row(tag + ": PSS settled vs ghostwriter (given)", megs(pss), megs(g),
                pss / g if pss else None, "<= 0.5")
        else:
            row(tag + ": PSS settled", megs(pss))
        row(tag + ": PSS peak", megs(med(s, "pss_peak_mb")))
        row(tag + ": RSS settled (sum over processes)", megs(med(s, "rss_settled_mb")))
        row(tag + ": CPU until settled", secs(med(s, "cpu_settled_s")))
        other = sorted(r.get("other_cpu_cores") or 0 for r in res["runs"])
        row(tag + ": other load on the machine meanwhile (cores)", "%.2f" % other[len(other) // 2])
        peer_rows.append((label, settled, pss, bool(shown)))

    with open(peers_out, "w") as f:
        f.write("Peers (figures given in the issue, not measured here) beside this run's ivrel:\n")
        head = ("", "settled small", "settled 1 MB", "settled 10 MB", "PSS small", "PSS 1 MB")
        table = [head] + PEERS
        got = {label: (settled, pss, hidden) for label, settled, pss, hidden in peer_rows}

        def cell(label, index):
            if label not in got:
                return "n/a"
            value, hidden = got[label][index], got[label][2]
            if value is None:
                text = "did not settle" if index == 0 else "n/a"
            else:
                text = "%.1f s" % value if index == 0 else "%.0f MB" % value
            return text + (" (no doc)" if hidden else "")

        table.append(("ivrel (this run)", cell("small 5 kB", 0), cell("large 1 MB", 0),
                      cell("huge 10 MB", 0), cell("small 5 kB", 1), cell("large 1 MB", 1)))
        widths = [max(len(r[i]) for r in table) for i in range(len(head))]
        for r in table:
            f.write("  " + " | ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip() + "\n")


if __name__ == "__main__":
    main()
