#!/usr/bin/env python3
"""Deterministic GitHub Flavored Markdown documents for the benchmarks, used
where the shared document generator is not at hand.

usage: gfm_docs.py OUTDIR   writes small.md (~5 kB), large.md (~1 MB), huge.md (~10 MB)
"""
import os
import random
import sys

VOCABULARY = (
    "river stone lantern harbor meadow signal copper window garden orbit ledger "
    "thread cipher beacon summit canvas marble anchor compass timber falcon ember "
    "quartz willow meridian parcel harvest mosaic tundra velvet archive cascade "
    "the a of and to in with for on by from over under between reads writes keeps "
    "opens closes measures renders scans saves holds moves turns draws finds"
).split()


def phrase(rng, n):
    return " ".join(rng.choice(VOCABULARY) for _ in range(n))


def sentence(rng):
    s = phrase(rng, rng.randint(5, 16)).capitalize()
    pick = rng.random()
    if pick < 0.12:
        s += " using `%s.%s()`" % (rng.choice(VOCABULARY), rng.choice(VOCABULARY))
    elif pick < 0.24:
        s += ", **%s**" % phrase(rng, 2)
    elif pick < 0.34:
        s += " (see [%s](https://example.net/%s))" % (phrase(rng, 2), rng.choice(VOCABULARY))
    elif pick < 0.42:
        s += ", *%s*" % phrase(rng, 3)
    elif pick < 0.47:
        s += ", ~~%s~~" % rng.choice(VOCABULARY)
    elif pick < 0.51:
        s += " at https://example.org/%s/%d" % (rng.choice(VOCABULARY), rng.randint(1, 500))
    return s + rng.choice(".....!?")


def paragraph(rng):
    return " ".join(sentence(rng) for _ in range(rng.randint(2, 5)))


CODE = [
    ("c", ["static int sum(const int *v, int n) {", "  int s = 0;",
           "  for (int i = 0; i < n; i++) s += v[i] * %d;", "  return s;", "}"]),
    ("python", ["def scale(values, k=%d):", "    return [v * k for v in values]"]),
    ("ts", ["export function clamp(x: number): number {", "  return Math.min(%d, Math.max(0, x));",
            "}"]),
    ("toml", ["[server]", "port = %d", "workers = 4"]),
]


def block(rng, kind):
    out = []
    if kind == "bullets":
        for _ in range(rng.randint(3, 6)):
            out.append("* " + phrase(rng, rng.randint(3, 9)))
            if rng.random() < 0.3:
                out.append("    * " + phrase(rng, rng.randint(2, 6)))
    elif kind == "numbers":
        for i in range(rng.randint(2, 5)):
            out.append("%d) %s" % (i + 1, sentence(rng)))
    elif kind == "tasks":
        for _ in range(rng.randint(2, 4)):
            out.append("- [%s] %s" % (rng.choice("x "), phrase(rng, rng.randint(3, 7))))
    elif kind == "table":
        cols = rng.randint(2, 5)
        out.append("| " + " | ".join(rng.choice(VOCABULARY).title() for _ in range(cols)) + " |")
        out.append("| " + " | ".join(rng.choice(["---", ":--", "--:", ":-:"]) for _ in range(cols))
                   + " |")
        for _ in range(rng.randint(2, 7)):
            cells = [str(rng.randint(0, 9999)) if rng.random() < 0.35 else phrase(rng, rng.randint(1, 3))
                     for _ in range(cols)]
            out.append("| " + " | ".join(cells) + " |")
    elif kind == "code":
        lang, lines = rng.choice(CODE)
        out.append("```" + lang)
        out += [line % rng.randint(2, 99) if "%d" in line else line for line in lines]
        out.append("```")
    elif kind == "quote":
        out += ["> " + sentence(rng) for _ in range(rng.randint(1, 3))]
    elif kind == "heading":
        out += ["### " + phrase(rng, rng.randint(2, 4)).title(), "", paragraph(rng)]
    elif kind == "image":
        out.append("![%s](img/%s.png)" % (phrase(rng, 2), rng.choice(VOCABULARY)))
    else:
        out.append(paragraph(rng))
    return out


KINDS = ["bullets", "numbers", "tasks", "table", "code", "quote", "heading", "image", "text"]


def chapter(rng, n):
    out = ["## %d %s" % (n, phrase(rng, rng.randint(2, 5)).title()), "", paragraph(rng), ""]
    for kind in rng.sample(KINDS, rng.randint(3, 6)):
        out += block(rng, kind) + [""]
    if rng.random() < 0.1:
        out += ["***", ""]
    return "\n".join(out) + "\n"


def document(size, seed):
    rng = random.Random(seed)
    parts = ["# Benchmark document %d\n\nSynthetic Markdown with the GFM extensions.\n\n" % seed]
    total, n = len(parts[0]), 0
    while total < size:
        n += 1
        parts.append(chapter(rng, n))
        total += len(parts[-1].encode())
    return "".join(parts)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "docs"
    os.makedirs(out, exist_ok=True)
    for name, size, seed in (("small.md", 5_000, 3), ("large.md", 1_000_000, 4),
                             ("huge.md", 10_000_000, 5)):
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.write(document(size, seed))


if __name__ == "__main__":
    main()
