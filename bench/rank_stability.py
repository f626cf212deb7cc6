#!/usr/bin/env python3
"""The figures of rank_stability.sh from the JSON documents of rank --json.

  rank_stability.py FILE...      over reruns of one ranking: per measure, how often a rerun's
                                 median falls in another's interval, the largest move of each
                                 ratio between any two reruns, the orders contradicted, and the
                                 smallest drift between reruns that would have let every
                                 candidate's intervals cover 95%
  rank_stability.py --ab FILE    whether plain and delayed were told apart
"""
import itertools
import json
import math
import sys


def rankings(document, measure):
    return [r for r in document["rankings"] if r["measure"] == measure]


def ratios(document, measure):
    """Each candidate's ratio, with the drift its interval holds (none in documents before it was given)."""
    return {t["label"]: dict(t, drift=r.get("rerunDrift", 0.0025 if t.get("interval") == "rerun" else 0))
            for r in rankings(document, measure) for t in r["ratios"] if t["label"] != r["baseline"]}


def separated(document, measure):
    """Pairs (cheaper, dearer) the ranking calls significantly apart."""
    pairs = set()
    for r in rankings(document, measure):
        order, steps = r["order"], r["steps"]
        for i in range(len(order)):
            for j in range(i + 1, len(order)):
                if any(steps[k]["significant"] for k in range(i, j)):
                    pairs.add((order[i], order[j]))
    return pairs


def ab(path):
    document = json.load(open(path))
    ranking = rankings(document, "sweep")[0]
    step = [s for s in ranking["steps"] if {s["cheaper"], s["dearer"]} == {"plain", "delayed"}]
    delayed = [t for t in ranking["ratios"] if t["label"] == "delayed"][0]
    verdict = "told apart" if step and step[0]["significant"] and step[0]["cheaper"] == "plain" else "NOT told apart"
    print(f"{document['rounds']} rounds, delayed {delayed['median']:.4f}x plain "
          f"({delayed['low']:.4f} to {delayed['high']:.4f}): {verdict}")


def values_of(runs, labels):
    return [[r[label] for r in runs] for label in labels]


def needed_drift(candidates):
    """The smallest drift (in steps of 0.05%) at which every candidate's intervals, their own
    drift taken out and that one put in on the log scale, cover 95% of the other reruns' medians."""
    def coverage(values, drift):
        own = 0
        for i, j in itertools.permutations(range(len(values)), 2):
            v = values[i]
            half = math.log(v["high"] / v["median"])
            seen = math.sqrt(max(half * half - math.log1p(v["drift"]) ** 2, 0))
            widened = math.hypot(seen, math.log1p(drift))
            own += v["median"] / math.exp(widened) <= values[j]["median"] <= v["median"] * math.exp(widened)
        return own / (len(values) * (len(values) - 1))
    drift = 0.0
    while drift < 0.1 and any(coverage(values, drift) < 0.95 for values in candidates):
        drift += 0.0005
    return drift


def stability(paths):
    documents = [json.load(open(p)) for p in paths]
    print(f"{len(documents)} reruns, {documents[0]['machine']['date']} to {documents[-1]['machine']['date']}")
    for measure in ("sweep", "fixedArgument"):
        runs = [ratios(d, measure) for d in documents]
        labels = sorted(set.intersection(*(set(r) for r in runs)))
        covered = pairs = 0
        print(f"{measure}:")
        for label in labels:
            values = [r[label] for r in runs]
            medians = [v["median"] for v in values]
            own = sum(1 for i, j in itertools.permutations(range(len(values)), 2)
                      if values[i]["low"] <= medians[j] <= values[i]["high"])
            total = len(values) * (len(values) - 1)
            covered, pairs = covered + own, pairs + total
            half = max((v["high"] - v["low"]) / 2 / v["median"] * 100 for v in values)
            print(f"  {label:20} median {min(medians):.4f} to {max(medians):.4f}: moves {(max(medians) / min(medians) - 1) * 100:5.2f}%"
                  f" between reruns (goal 2%), intervals up to +-{half:.2f}%, cover a rerun's median {own}/{total}"
                  f" ({own / total * 100:.1f}%)")
        candidates = values_of(runs, labels)
        print(f"  drift between reruns in the intervals: {candidates[0][0]['drift'] * 100:.2f}%; the smallest with which"
              f" every candidate's would cover 95%: {needed_drift(candidates) * 100:.2f}%")
        contradicted = sorted({(a, b) for x, y in itertools.combinations(documents, 2)
                               for (a, b) in separated(x, measure) if (b, a) in separated(y, measure)})
        print(f"  all: intervals cover a rerun's median {covered}/{pairs} ({covered / pairs * 100:.1f}%, goal 95%); "
              f"orders contradicted: {contradicted or 'none'}")


if __name__ == "__main__":
    if sys.argv[1] == "--ab":
        ab(sys.argv[2])
    else:
        stability(sys.argv[1:])
