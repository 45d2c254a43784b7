#!/usr/bin/env python3
"""Prints the benchmark rows as one table with each target checked.

usage: table.py ROWS_FILE

Each line of ROWS_FILE is either "## Section title" or a row of five fields
separated by tabs: figure, ivrel, reference, ratio ("-" for none), target.
A target is empty, or a comparison on the ratio ("<= 1.5", "< 4"), or on the
number that starts the ivrel cell ("ivrel < 10"). A row whose ivrel cell does
not start with a number counts as not measured ("not measured"), except one
that starts with "did not" ("did not settle"), which misses its target.
"""
import re
import sys

HEAD = ("figure", "ivrel", "reference", "ratio", "target", "ok?")
NUMBER = re.compile(r"^\s*([0-9]+(?:\.[0-9]+)?)")


def check(target, ivrel, ratio):
    """Answers "met", "MISSED", "n/a" (nothing to compare) or "" (no target)."""
    if not target:
        return ""
    m = re.match(r"^(ivrel\s*)?(<=|<)\s*([0-9.]+)$", target.strip())
    if not m:
        return "bad target"
    on_value, op, limit = m.group(1), m.group(2), float(m.group(3))
    if ivrel.startswith("did not"):
        return "MISSED"  # e.g. a document that never settled
    if on_value:
        n = NUMBER.match(ivrel)
        if not n:
            return "n/a"
        value = float(n.group(1))
    else:
        try:
            value = float(ratio)
        except ValueError:
            return "n/a"
    ok = value <= limit if op == "<=" else value < limit
    return "met" if ok else "MISSED"


def main():
    sections = []
    for line in open(sys.argv[1], encoding="utf-8"):
        line = line.rstrip("\n")
        if not line.strip():
            continue
        if line.startswith("## "):
            sections.append((line[3:], []))
            continue
        fields = (line.split("\t") + [""] * 5)[:5]
        if not sections:
            sections.append(("", []))
        figure, ivrel, reference, ratio, target = fields
        verdict = check(target, ivrel, ratio)
        shown_target = target.replace("ivrel ", "value ") if target else ""
        sections[-1][1].append((figure, ivrel, reference, ratio, shown_target, verdict))

    rows = [r for _, rs in sections for r in rs]
    widths = [max([len(h)] + [len(r[i]) for r in rows]) for i, h in enumerate(HEAD)]

    def line(cells):
        out = []
        for i, (c, w) in enumerate(zip(cells, widths)):
            out.append(c.ljust(w) if i in (0, 4, 5) else c.rjust(w))
        return " | ".join(out).rstrip()

    rule = "-+-".join("-" * w for w in widths)
    print(line(HEAD))
    print(rule)
    for title, rs in sections:
        if title:
            print("[%s]" % title)
        for r in rs:
            print(line(r))
    print(rule)
    verdicts = [r[5] for r in rows if r[5]]
    met = verdicts.count("met")
    missed = [r for r in rows if r[5] == "MISSED"]
    unmeasured = [r for r in rows if r[5] == "n/a"]
    print("targets: %d met, %d missed, %d not measured" % (met, len(missed), len(unmeasured)))
    for r in missed:
        print("  MISSED: %s (%s, ratio %s, target %s)" % (r[0], r[1], r[3], r[4]))
    for r in unmeasured:
        print("  not measured: %s" % r[0])


if __name__ == "__main__":
    main()
