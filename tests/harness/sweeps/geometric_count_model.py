#!/usr/bin/env python3
"""Exact model of the geometric validation sweeps: how many values each one tests.

Rounds every step exactly as the x87 does (to the precision control's significand width, then to
X's width, both with the rounding control) in integer arithmetic, and counts the values X below
10^17. Gives 1865188 / 1865990 / 1864386 for Extended and Double, which the tests take from the
sweeps' documentation, and the Single counts (from 2^-126) that sweep_fixture.h uses.
Usage: geometric_count_model.py extended|double|single   (a few minutes per width)
"""
import sys

FACTOR_SIGNIFICAND = 0x800346DC5D638866  # factor = significand * 2^-63, the Extended nearest 1.0001
FACTOR_EXPONENT = -63
LIMIT = 10**17

# X = significand * 2^exponent, and X's significand width.
STARTS = {
    "extended": (0xA87FEA27A539E9A5, 0x3F2A - 0x3FFF - 63, 64),
    "double": ((1 << 52) | 0x50FFD44F4A73D, 0x32A - 1023 - 52, 53),
    "single": (1 << 23, -126 - 23, 24),
}


def round_to(m, e, bits, mode):
    """m * 2^e (m > 0) rounded to `bits` significant bits; X stays positive, so down = truncate."""
    excess = m.bit_length() - bits
    if excess <= 0:
        return m, e
    q, r, half = m >> excess, m & ((1 << excess) - 1), 1 << (excess - 1)
    if mode == "nearest" and (r > half or (r == half and q & 1)):
        q += 1
    elif mode == "up" and r:
        q += 1
    if q.bit_length() > bits:
        q >>= 1
        excess += 1
    return q, e + excess


def values_tested(m, e, width, precision, mode):
    n = 0
    while (m << e if e >= 0 else m) < (LIMIT if e >= 0 else LIMIT << -e):
        n += 1
        m, e = round_to(m * FACTOR_SIGNIFICAND, e + FACTOR_EXPONENT, precision, mode)
        m, e = round_to(m, e, width, mode)
    return n


if __name__ == "__main__":
    name = sys.argv[1]
    m, e, width = STARTS[name]
    for precision in (24, 53, 64):
        for mode in ("nearest", "down", "up"):
            print(name, precision, mode, values_tested(m, e, width, precision, mode), flush=True)
