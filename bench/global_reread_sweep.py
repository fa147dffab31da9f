"""Least-squares global and joint fits re-read after wrong quotes: do corrected reads fit as new curves do?

Random least-squares strips on 3M Euribor, 15 Jan 2024: a 3M deposit, five FRAs (the 21x24 FRA and the 2Y swap
share a pillar), annual swaps at 2, 4, 7, 10, 15 and 20 years and a second, semiannual 7Y swap (two swaps of one
tenor), on Linear and LogLinear discount factors; level 0.5-5%, slope and noise random. Joint curves: the same 3M
strip with 2-7Y Ibor-Ibor basis swaps fitting a 6M member.

Patterns, each for --cases cases (half Linear, half LogLinear; joint curves are LogLinear):
  one     one wrong read, then the corrected read;
  twice   the quote wrong for two reads, the typo changing between them;
  thrice  wrong for three reads, the typo changing;
  moving  wrong for two or three reads while another quote moves 1bp between reads;
  two     two quotes wrong at once for one or two reads;
  joint   joint curves, a quote (often a basis) wrong for one to three reads, another moving.
Typos: -1, 0, 1, 3, 1e3, 1e4, 10x, 100x, minus the quote, a random rate in [-0.5, 0.5]. A wrong read may raise.

A corrected read differs from a new curve on the same quotes when it raises where the new curve builds, or when its
RMS quote error is above the new curve's by more than the solver's noise (1e-6 relative plus 1e-10), or when a
discount factor (at 0.25 to 20 years) is off the new curve's by more than 1e-6 relative. Joint curves price copies of
their helpers, so they are compared by discount factors alone. "kept" counts corrected reads still differing
after one more ordinary read (another quote moving 1bp), compared with a new curve on those quotes.

Times: the corrected read against a new build of the same quotes, both measured inside the same process.

With --evaluations, single curves count their evaluations through a penalty that adds no residual, and the corrected
read's count is set against a new build's plus the ordinary re-read's after it (times on a loaded machine are noisy).

usage: bench/.peers/bin/python bench/global_reread_sweep.py [--build DIR] [--cases 2000] [--workers 3]
           [--patterns one,twice,...] [--seed 1] [--show 5] [--evaluations]
"""

import argparse
import math
import multiprocessing
import os
import random
import sys
import time

from benchkit import add_build_argument, module_dir

PATTERNS = ["one", "twice", "thrice", "moving", "two", "joint"]
COUNT = False  # --evaluations
TODAY = None
M = None  # the orvane modules, imported in each worker


def timed_read(strip):
    """One read of the strip: its curve (None where it raised), seconds and evaluations."""
    strip.evaluations = 0
    t0 = time.perf_counter()
    try:
        got = strip.read()
    except M["orvane"].OrvaneError:
        got = None
    return got, time.perf_counter() - t0, getattr(strip, "evaluations", 0)


def load(path, count=False):
    global M, TODAY, COUNT
    COUNT = count
    sys.path.insert(0, path)
    import orvane
    from orvane.indexes import Euribor
    from orvane.quotes import SimpleQuote
    from orvane.termstructures import (DepositRateHelper, FlatForward, FraRateHelper, IborIborBasisSwapRateHelper,
                                       JointYieldCurves, PiecewiseYieldCurve, SwapRateHelper)
    from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period
    M = dict(orvane=orvane, Euribor=Euribor, SimpleQuote=SimpleQuote, DepositRateHelper=DepositRateHelper,
             FlatForward=FlatForward, FraRateHelper=FraRateHelper, Basis=IborIborBasisSwapRateHelper,
             JointYieldCurves=JointYieldCurves, PiecewiseYieldCurve=PiecewiseYieldCurve,
             SwapRateHelper=SwapRateHelper, BDC=BusinessDayConvention, Calendar=Calendar, Date=Date,
             DayCounter=DayCounter, Frequency=Frequency, Period=Period)
    TODAY = Date(15, 1, 2024)


FRAS = (3, 9, 21, 33, 57)
SWAPS = (2, 4, 7, 10, 15, 20)


def random_rates(rng):
    """Quotes of one random strip: deposit, FRAs, annual swaps, the semiannual 7Y swap, and 2-7Y basis spreads."""
    level = rng.uniform(0.005, 0.05)
    slope = rng.uniform(-0.004, 0.004)
    noise = rng.uniform(0.0, 0.002)

    def rate(t):
        return round(level + slope * math.log1p(t) + rng.uniform(-noise, noise), 6)

    rates = [rate(0.25)] + [rate((m + 3) / 12.0) for m in FRAS] + [rate(y) for y in SWAPS] + [rate(7.0)]
    basis = [round(-0.0010 - 0.0001 * y + rng.uniform(-2e-4, 2e-4), 6) for y in range(2, 8)]
    return rates, basis


class Strip:
    """A least-squares strip (and, for joint curves, its basis) on fresh quote objects."""

    def __init__(self, rates, basis, joint, interpolation):
        self.settings = M["orvane"].Settings()
        self.settings.set_evaluation_date(TODAY)
        Period, Q = M["Period"], M["SimpleQuote"]
        self.e3m = M["Euribor"](Period(3, "Months"), None, self.settings)
        self.e6m = M["Euribor"](Period(6, "Months"), None, self.settings)
        self.quotes = [Q(r) for r in rates]
        dc = M["DayCounter"]
        target = M["Calendar"].target()
        h = [M["DepositRateHelper"](self.quotes[0], self.e3m)]
        h += [M["FraRateHelper"](q, Period(m, "Months"), self.e3m) for q, m in zip(self.quotes[1:6], FRAS)]
        h += [M["SwapRateHelper"](q, Period(y, "Years"), target, M["Frequency"].Annual, M["BDC"].ModifiedFollowing,
                                  dc.thirty360_bond_basis(), self.e3m) for q, y in zip(self.quotes[6:12], SWAPS)]
        h.append(M["SwapRateHelper"](self.quotes[12], Period(7, "Years"), target, M["Frequency"].Semiannual,
                                     M["BDC"].ModifiedFollowing, dc.thirty360_bond_basis(), self.e3m))
        self.helpers = h
        self.joint_curves = joint
        if joint:
            discount = M["FlatForward"](TODAY, 0.025, dc.actual365_fixed())
            self.second = [M["DepositRateHelper"](Q(rates[0] + 0.001), self.e6m)]
            self.basis_quotes = [Q(b) for b in basis]
            self.basis = [M["Basis"](q, Period(y, "Years"), 2, target, M["BDC"].ModifiedFollowing, False, self.e3m,
                                     self.e6m, discount, y % 2 == 0) for q, y in zip(self.basis_quotes, range(2, 8))]
            self.quotes = self.quotes + self.basis_quotes
            self.joint = M["JointYieldCurves"](TODAY, self.helpers, self.second, self.basis, dc.actual365_fixed())
            self.curves = [self.joint.curve(0), self.joint.curve(1)]
            self.all_helpers = self.helpers + self.second + self.basis
        else:
            # the penalty adds no residual: it counts the evaluations
            self.evaluations = 0

            def count(times, data):
                self.evaluations += 1
                return []

            extra = dict(additional_penalties=count) if COUNT else {}
            self.curves = [M["PiecewiseYieldCurve"](TODAY, self.helpers, dc.actual365_fixed(), interpolation,
                                                    "global", **extra)]
            self.all_helpers = self.helpers
        for c in self.curves:
            c.enable_extrapolation()

    def read(self):
        """Pillar discount factors and the RMS quote error; forces the solve (may raise)."""
        dfs = [c.discount(t) for c in self.curves for t in (0.25, 0.5, 1, 2, 3, 4, 5, 7, 10, 15, 20)]
        if self.joint_curves:
            # joint curves price copies of the helpers: compared by discount factors alone
            return dfs, 0.0
        errors = [h.quote_error() for h in self.all_helpers]
        return dfs, math.sqrt(sum(e * e for e in errors) / len(errors))


def typo(rng, right):
    return rng.choice([-1.0, 0.0, 1.0, 3.0, 1e3, 1e4, 10.0 * right, 100.0 * right, -right,
                       round(rng.uniform(-0.5, 0.5), 4)])


def differs(got, new):
    (dfs, cost), (new_dfs, new_cost) = got, new
    if not (cost <= new_cost * (1 + 1e-6) + 1e-10):
        return True
    return any(not (abs(a - b) <= 1e-6 * abs(b)) for a, b in zip(dfs, new_dfs))


def run_case(args):
    pattern, index, seed = args
    rng = random.Random(seed * 1_000_003 + index * 7919 + PATTERNS.index(pattern))
    joint = pattern == "joint"
    interpolation = "LogLinear" if joint or index % 2 else "Linear"
    rates, basis = random_rates(rng)
    strip = Strip(rates, basis, joint, interpolation)
    strip.read()
    n = len(strip.quotes)
    if joint:
        wrong_at = [rng.randrange(13, n) if rng.random() < 0.6 else rng.randrange(n)]
    elif pattern == "two":
        wrong_at = rng.sample(range(n), 2)
    else:
        wrong_at = [rng.randrange(n)]
    reads = {"one": 1, "twice": 2, "thrice": 3, "moving": rng.choice([2, 3]), "two": rng.choice([1, 2]),
             "joint": rng.choice([1, 2, 3])}[pattern]
    moving = pattern in ("moving", "joint")
    mover = rng.choice([k for k in range(n) if k not in wrong_at])
    rights = [strip.quotes[k].value() for k in wrong_at]
    raised = 0
    for r in range(reads):
        if moving and r:
            strip.quotes[mover].set_value(strip.quotes[mover].value() + 1e-4)
        for k, right in zip(wrong_at, rights):
            strip.quotes[k].set_value(typo(rng, right))
        try:
            strip.read()
        except M["orvane"].OrvaneError:
            raised += 1
    for k, right in zip(wrong_at, rights):
        strip.quotes[k].set_value(right)
    got, t_corrected, e_corrected = timed_read(strip)
    values = [q.value() for q in strip.quotes]

    def new_fit(values):
        fresh = Strip(rates, basis, joint, interpolation)
        for q, v in zip(fresh.quotes, values):
            q.set_value(v)
        t = time.perf_counter()
        try:
            return fresh.read(), time.perf_counter() - t, getattr(fresh, "evaluations", 0)
        except M["orvane"].OrvaneError:
            return None, time.perf_counter() - t, getattr(fresh, "evaluations", 0)

    new, t_new, e_new = new_fit(values)
    if new is None:
        bad = None  # no new fit to compare with
    else:
        bad = got is None or differs(got, new)
    # one more ordinary read
    strip.quotes[mover].set_value(strip.quotes[mover].value() + 1e-4)
    later, t_later, e_later = timed_read(strip)
    new_later, _, _ = new_fit([q.value() for q in strip.quotes])
    kept = None if new_later is None else (later is None or differs(later, new_later))
    detail = None
    if bad:
        detail = (pattern, index, interpolation, wrong_at, reads, raised,
                  None if got is None else got[1], new[1],
                  None if got is None else max(abs(a / b - 1) for a, b in zip(got[0], new[0])))
    return pattern, bad, kept, t_corrected, t_new, t_later, raised, detail, (e_corrected, e_new, e_later)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_build_argument(parser)
    parser.add_argument("--cases", type=int, default=2000)
    parser.add_argument("--workers", type=int, default=3)
    parser.add_argument("--patterns", default=",".join(PATTERNS))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--show", type=int, default=5, help="differing cases to print per pattern")
    parser.add_argument("--evaluations", action="store_true",
                        help="count the evaluations of single curves (a penalty without residuals)")
    args = parser.parse_args()
    path = str(module_dir(args.build))
    patterns = args.patterns.split(",")
    jobs = [(p, i, args.seed) for p in patterns for i in range(args.cases)]
    start = time.perf_counter()
    with multiprocessing.Pool(min(args.workers, 3), initializer=load, initargs=(path, args.evaluations)) as pool:
        results = pool.map(run_case, jobs, chunksize=20)
    wall = time.perf_counter() - start
    print(f"module: {path}; {args.cases} cases per pattern; wall {wall:.0f} s")
    print(f"{'pattern':8} {'cases':>6} {'no new fit':>10} {'differing':>9} {'kept':>5} {'wrong reads raised':>18} "
          f"{'corrected/new, median':>21} {'max':>7} {'corrected read, max s':>21} {'new build, max s':>16}")
    for p in patterns:
        rows = [r for r in results if r[0] == p]
        fitted = [r for r in rows if r[1] is not None]
        ratios = sorted(r[3] / r[4] for r in fitted if r[4] > 0)
        print(f"{p:8} {len(rows):6d} {len(rows) - len(fitted):10d} {sum(1 for r in fitted if r[1]):9d} "
              f"{sum(1 for r in rows if r[2]):5d} {sum(r[6] for r in rows):18d} "
              f"{ratios[len(ratios) // 2]:21.2f} {ratios[-1]:7.2f} {max(r[3] for r in rows):21.4f} "
              f"{max(r[4] for r in rows):16.4f}")
        for r in [r for r in fitted if r[1]][:args.show]:
            print("   ", r[7])
    if args.evaluations:
        print("evaluations (single curves): corrected read against a new build plus the ordinary re-read after it")
        print(f"{'pattern':8} {'median':>7} {'max':>7} {'above 1x':>9}  corrected, new, re-read at the max")
        for p in patterns:
            rows = [r[8] for r in results if r[0] == p and r[8][1] > 0 and r[8][2] > 0]
            if not rows:
                continue
            ratios = sorted((c / (n + e), (c, n, e)) for c, n, e in rows)
            print(f"{p:8} {ratios[len(ratios) // 2][0]:7.2f} {ratios[-1][0]:7.2f} "
                  f"{sum(1 for x, _ in ratios if x > 1.0):9d}  {ratios[-1][1]}")


if __name__ == "__main__":
    main()
