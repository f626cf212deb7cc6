#!/usr/bin/env python3
"""The figures of rank_stability.sh from the JSON documents of rank --json.

  rank_stability.py FIRST SECOND [OTHER...]   ratios and intervals between the runs
  rank_stability.py --ab FILE                 whether plain and delayed were told apart
"""
import json
import sys


def sweep_rankings(path):
    document = json.load(open(path))
    return document, [r for r in document["rankings"] if r["measure"] == "sweep"]


def ratios(path):
    _, rankings = sweep_rankings(path)
    return {t["label"]: t for r in rankings for t in r["ratios"] if t["label"] != r["baseline"]}


def separated(path):
    """Pairs (cheaper, dearer) the ranking calls significantly apart."""
    _, rankings = sweep_rankings(path)
    pairs = set()
    for r in rankings:
        order, steps = r["order"], r["steps"]
        for i in range(len(order)):
            for j in range(i + 1, len(order)):
                if any(steps[k]["significant"] for k in range(i, j)):
                    pairs.add((order[i], order[j]))
    return pairs


def ab(path):
    document, rankings = sweep_rankings(path)
    ranking = rankings[0]
    step = [s for s in ranking["steps"] if {s["cheaper"], s["dearer"]} == {"plain", "delayed"}]
    delayed = [t for t in ranking["ratios"] if t["label"] == "delayed"][0]
    verdict = "told apart" if step and step[0]["significant"] and step[0]["cheaper"] == "plain" else "NOT told apart"
    print(f"{document['rounds']} rounds, delayed {delayed['median']:.4f}x plain "
          f"({delayed['low']:.4f} to {delayed['high']:.4f}): {verdict}")


def stability(paths):
    runs = [ratios(p) for p in paths]
    first = paths[0]
    worst_interval = 0.0
    for path, run in zip(paths, runs):
        document = json.load(open(path))
        print(f"{path}: {document['rounds']} rounds at {document['machine']['date']}")
        for label, t in run.items():
            half = (t["high"] - t["low"]) / 2 / t["median"] * 100
            worst_interval = max(worst_interval, half)
            print(f"  {label:20} {t['median']:.4f} ({t['low']:.4f} to {t['high']:.4f}), interval +-{half:.2f}%")
    for path, run in zip(paths[1:], runs[1:]):
        worst = max(abs(run[l]["median"] / runs[0][l]["median"] - 1) * 100 for l in run)
        contradicted = {(a, b) for (a, b) in separated(first) if (b, a) in separated(path)}
        print(f"{first} against {path}: largest change of a ratio {worst:.2f}% (goal 2%), "
              f"orders contradicted: {sorted(contradicted) or 'none'}")
    print(f"widest interval: +-{worst_interval:.2f}% of its ratio (goal 1%)")


if __name__ == "__main__":
    if sys.argv[1] == "--ab":
        ab(sys.argv[2])
    else:
        stability(sys.argv[1:])
