#!/usr/bin/env python3
"""The hand-judged sample of findings on the real-prose corpus.

    judge.py sample FINDINGS.json [--every N]     prints a sample to judge, one finding a line
    judge.py rates JUDGED.tsv [--now FINDINGS.json]
                                                  misfires by rule; with --now, which judged
                                                  findings a new check still reports

FINDINGS.json is `kumorial --check --format=json` run inside the corpus folder. A judged line
holds, tab-separated: page:line, column, rule, the text found, its context, the verdict
(valid or misfire) and a note. A finding is known again by its page, line, rule and text.
"""
import argparse
import collections
import json
import os
import sys


def load(path):
    with open(path, encoding="utf-8") as f:
        findings = json.load(f)
    texts = {}
    for f in findings:
        if f["file"] not in texts:
            with open(f["file"], encoding="utf-8") as page:
                texts[f["file"]] = page.read().split("\n")
        line = list(texts[f["file"]][f["line"] - 1])
        s, e = f["column"] - 1, f["endColumn"] - 1
        f["found"] = "".join(line[s:e])
        f["context"] = "".join(line[max(0, s - 20):s]) + "【" + f["found"] + "】" + "".join(line[e:e + 12])
        f["page"] = os.path.basename(f["file"]).removesuffix(".txt")
    return findings


def key(page_line, rule, found):
    return (page_line, rule, found[:60])


def sample(args):
    findings = load(args.findings)
    for i, f in enumerate(findings):
        if i % args.every:
            continue
        found = f["found"] if len(f["found"]) <= 60 else f["found"][:60] + "…"
        context = f["context"] if len(f["context"]) <= 120 else f["context"][:120] + "…"
        print("\t".join([f"{f['page']}:{f['line']}", str(f["column"]), f["rule"], found, context, "", ""]))


def rates(args):
    judged = []
    with open(args.judged, encoding="utf-8") as f:
        for row in f:
            if row.startswith("#") or not row.strip():
                continue
            cells = row.rstrip("\n").split("\t")
            judged.append(cells)
    now = None
    if args.now:
        now = {key(f"{f['page']}:{f['line']}", f["rule"], f["found"]) for f in load(args.now)}
    by_rule = collections.defaultdict(lambda: [0, 0, 0, 0])  # valid, misfire, valid kept, misfire kept
    for cells in judged:
        page_line, _, rule, found, _, verdict = cells[:6]
        if verdict not in ("valid", "misfire"):
            sys.exit(f"unjudged: {page_line} {rule} {found}")
        counts = by_rule[rule]
        counts[0 if verdict == "valid" else 1] += 1
        if now is not None and key(page_line, rule, found.removesuffix("…")) in now:
            counts[2 if verdict == "valid" else 3] += 1
    header = f"{'rule':22} {'judged':>6} {'valid':>6} {'misfire':>8} {'rate':>6}"
    if now is not None:
        header += f"  {'valid still found':>17} {'misfires still found':>20}"
    print(header)
    total = [0, 0, 0, 0]
    for rule in sorted(by_rule):
        c = by_rule[rule]
        total = [a + b for a, b in zip(total, c)]
        line = f"{rule:22} {c[0] + c[1]:6} {c[0]:6} {c[1]:8} {100 * c[1] / (c[0] + c[1]):5.0f}%"
        if now is not None:
            line += f"  {c[2]:>17} {c[3]:>20}"
        print(line)
    line = f"{'all':22} {total[0] + total[1]:6} {total[0]:6} {total[1]:8} {100 * total[1] / max(1, total[0] + total[1]):5.0f}%"
    if now is not None:
        line += f"  {total[2]:>17} {total[3]:>20}"
    print(line)


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    s = sub.add_parser("sample")
    s.add_argument("findings")
    s.add_argument("--every", type=int, default=1)
    r = sub.add_parser("rates")
    r.add_argument("judged")
    r.add_argument("--now")
    args = parser.parse_args()
    {"sample": sample, "rates": rates}[args.command](args)


if __name__ == "__main__":
    main()
