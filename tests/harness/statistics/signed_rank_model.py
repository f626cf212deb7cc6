#!/usr/bin/env python3
"""Independent values for the signed-rank test's unit tests.

Exact p-values by enumerating every assignment of signs to the ranks (2^n of them) with exact
fractions, and the normal approximation by its textbook formula; neither shares code or method
with the C++ implementation, which builds the distribution by a recurrence.
"""
from fractions import Fraction
from itertools import product
import math


def ranks(values):
    """Mean ranks (as Fractions) of the absolute values, 1-based."""
    order = sorted(range(len(values)), key=lambda i: abs(values[i]))
    result = [None] * len(values)
    i = 0
    while i < len(order):
        j = i
        while j + 1 < len(order) and abs(values[order[j + 1]]) == abs(values[order[i]]):
            j += 1
        for k in range(i, j + 1):
            result[order[k]] = Fraction(i + j + 2, 2)
        i = j + 1
    return result


def signed_rank(differences, exact):
    d = [x for x in differences if x != 0]
    r = ranks(d)
    w_plus = sum(rank for rank, x in zip(r, d) if x > 0)
    if exact:
        lower = upper = 0
        for signs in product((0, 1), repeat=len(d)):
            w = sum(rank for rank, s in zip(r, signs) if s)
            lower += w <= w_plus
            upper += w >= w_plus
        p = min(Fraction(1), 2 * Fraction(min(lower, upper), 2 ** len(d)))
        return float(w_plus), float(p)
    n = len(d)
    ties = {}
    for rank in r:
        ties[rank] = ties.get(rank, 0) + 1
    variance = n * (n + 1) * (2 * n + 1) / 24 - sum(t ** 3 - t for t in ties.values()) / 48
    z = (abs(float(w_plus) - n * (n + 1) / 4) - 0.5) / math.sqrt(variance)
    return float(w_plus), min(1.0, math.erfc(z / math.sqrt(2)))


CASES = {
    "all positive": ([1, 2, 3, 4, 5, 6], True),
    "zeros left out": ([0, 0, 1, -2, 3, 4, 5, 6], True),
    "ties and zeros": ([0.5, -0.5, 1, 1, -2, 3, 3, 3, 0, -4, 5, 0.5], True),
    "balanced": ([1, -2, 3, -4, -5, 6, 7, -8], True),
    # 60 differences, many tied: the normal approximation.
    "normal with ties": ([((i * 7) % 11 - 4) * 0.25 for i in range(60)], False),
}

if __name__ == "__main__":
    for name, (values, exact) in CASES.items():
        w, p = signed_rank(values, exact)
        print(f"{name}: W+ = {w!r}, p = {p!r}")
