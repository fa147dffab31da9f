"""How long the local convex-monotone bootstrap takes to build or refuse a long OIS strip.

Monthly OIS quotes (1M to n months, annual fixed leg, ESTR) on 17 Feb 2025, on a
PiecewiseConvexMonotoneForward with bootstrap "local". A strip falling linearly
from 5% to 0.5% needs negative forwards after about half its length: its
forced-positive forwards cannot carry it and the curve is refused, naming the
first section whose average would have to be negative. A strip rising from
0.5% to 5% builds. Times are the best wall time of --repeat runs of one
calculation (helpers built outside the timing), the strips timed side by side
(each round times every strip once, in turn); "x rising" is a time over the
rising strip's, which carries over between machines better than seconds.

Run it on two builds to compare them, e.g. the previous release:
  bench/.peers/bin/python bench/local_bootstrap_refusal.py --build build/dev
  bench/.peers/bin/python bench/local_bootstrap_refusal.py --build /path/to/previous/build/dev

usage: bench/.peers/bin/python bench/local_bootstrap_refusal.py [--build DIR] [--repeat 3]
"""

import argparse
import time

from benchkit import add_build_argument, figure_text, use_build_from_argv

use_build_from_argv()  # before orvane is imported

import orvane  # noqa: E402
from orvane.indexes import Estr  # noqa: E402
from orvane.quotes import SimpleQuote  # noqa: E402
from orvane.termstructures import OISRateHelper, PiecewiseConvexMonotoneForward  # noqa: E402
from orvane.time import BusinessDayConvention, Date, DayCounter, Frequency, Period  # noqa: E402

TODAY = Date(17, 2, 2025)
A365 = DayCounter.actual365_fixed()


def strip(n, first, last):
    settings = orvane.Settings()
    settings.set_evaluation_date(TODAY)
    estr = Estr(None, settings)
    return [OISRateHelper(2, Period(k + 1, "Months"), SimpleQuote(first + (last - first) * k / (n - 1)), estr, 0,
                          BusinessDayConvention.Following, Frequency.Annual, Period(0, "Days"), settings)
            for k in range(n)]


def one(n, first, last):
    helpers = strip(n, first, last)
    curve = PiecewiseConvexMonotoneForward(TODAY, helpers, A365, "local")
    started = time.perf_counter()
    try:
        curve.discount(1.0)
        outcome = "built"
    except orvane.OrvaneError as e:
        outcome = "refused: " + str(e).split(": ", 1)[1][:70] + "..."
    return time.perf_counter() - started, outcome


def main():
    parser = argparse.ArgumentParser()
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    strips = [(150, 0.05, 0.005), (300, 0.05, 0.005), (300, 0.005, 0.05)]
    runs = [[] for _ in strips]
    for k in range(args.repeat):  # side by side: each round times every strip once, in turn
        for i in range(len(strips)) if k % 2 == 0 else reversed(range(len(strips))):
            runs[i].append(one(*strips[i]))
    rising = min(t for t, _ in runs[-1])
    print(f"{'strip':<28} {'seconds':>8} {'x rising':>8}  outcome")
    for (n, first, last), timed in zip(strips, runs):
        seconds = min(t for t, _ in timed)
        label = f"{n} quotes {first:.1%} -> {last:.1%}"
        shown = figure_text(label, seconds / rising) if (first, last) != strips[-1][1:] else f"{1.0:.2f}"
        print(f"{label:<28} {seconds:8.3f} {shown:>8}  {timed[0][1]}")


if __name__ == "__main__":
    main()
