"""How long the local convex-monotone bootstrap takes to build or refuse a long OIS strip.

Monthly OIS quotes (1M to n months, annual fixed leg, ESTR) on 17 Feb 2025, on a
PiecewiseConvexMonotoneForward with bootstrap "local". A strip falling linearly
from 5% to 0.5% needs negative forwards after about half its length: its
forced-positive forwards cannot carry it and the curve is refused, naming the
first section whose average would have to be negative. A strip rising from
0.5% to 5% builds. Times are the best wall time of --repeat rounds of one
calculation: each timed call is the first read of a curve (its discount factor
at 1 year), which bootstraps it or raises the refusal, the curve and its
helpers made for that call outside the timing. The strips are timed side by
side (each round times every strip once, in turn, the order reversed every
other round; benchkit.time_sides); "x rising" is a time over the rising
strip's, which carries over between machines better than seconds.

Each strip's outcome is checked on an untimed first read before the timing
(the falling strips refused, naming a section that needs a negative average
forward; the rising one built, its discount factor a number in (0, 1)), and
every timed call's outcome is held to it bit for bit as it returns: the same
refusal message, or the same discount factor. A timed call that differs
prints a line naming its strip, round and call; the run then gives no ratio
and exits 1.

Run it on two builds to compare them, e.g. the previous release:
  bench/.peers/bin/python bench/local_bootstrap_refusal.py --build build/dev
  bench/.peers/bin/python bench/local_bootstrap_refusal.py --build /path/to/previous/build/dev

usage: bench/.peers/bin/python bench/local_bootstrap_refusal.py [--build DIR] [--repeat 3]
"""

import argparse
import math
import sys

from benchkit import (PeerCheck, Same, add_build_argument, exit_status, figure_text, time_sides,
                      use_build_from_argv)

use_build_from_argv()  # before orvane is imported

import orvane  # noqa: E402
from orvane.indexes import Estr  # noqa: E402
from orvane.quotes import SimpleQuote  # noqa: E402
from orvane.termstructures import OISRateHelper, PiecewiseConvexMonotoneForward  # noqa: E402
from orvane.time import BusinessDayConvention, Date, DayCounter, Frequency, Period  # noqa: E402

TODAY = Date(17, 2, 2025)
A365 = DayCounter.actual365_fixed()
# (quotes, first quote, last quote): the two falling strips, then the rising one the others' times are taken over
STRIPS = [(150, 0.05, 0.005), (300, 0.05, 0.005), (300, 0.005, 0.05)]
LABEL = "the strips' first reads"
REFUSED = "needs a negative average forward"  # what the refusal says of the section it names


def strip(n, first, last):
    settings = orvane.Settings()
    settings.set_evaluation_date(TODAY)
    estr = Estr(None, settings)
    return [OISRateHelper(2, Period(k + 1, "Months"), SimpleQuote(first + (last - first) * k / (n - 1)), estr, 0,
                          BusinessDayConvention.Following, Frequency.Annual, Period(0, "Days"), settings)
            for k in range(n)]


def curve(n, first, last):
    """A curve on a fresh strip, not yet read: its first read bootstraps it."""
    return PiecewiseConvexMonotoneForward(TODAY, strip(n, first, last), A365, "local")


def strip_label(n, first, last):
    return f"{n} quotes {first:.1%} -> {last:.1%}"


class FirstReads:
    """A strip's timed side: each call is the first read of a curve made for it before the clock, its outcome
    ("built", the discount factor at 1 year) or ("refused", the refusal's message). `read`, called after the clock,
    lets the read curve go and makes the next call's; a call finding no curve made for it raises, as its time would
    be a read of a curve already bootstrapped (or a build inside the clock)."""

    def __init__(self, n, first, last):
        self.strip, self.label = (n, first, last), strip_label(n, first, last)
        self.fresh, self.spent = curve(*self.strip), None

    def __call__(self):
        unread, self.fresh, self.spent = self.fresh, None, self.fresh  # let go after the clock, not in it
        if unread is None:
            raise RuntimeError(f"{self.label}: a timed call found no curve made for it")
        try:
            return "built", unread.discount(1.0)
        except orvane.OrvaneError as error:
            return "refused", str(error)

    def read(self, outcome):
        self.spent, self.fresh = None, curve(*self.strip)
        return outcome


def check_untimed(label, falling, outcome):
    """The check of a strip's untimed first read: a falling strip refused, naming the section that needs a negative
    average forward; the rising one built, its discount factor a number in (0, 1). A PeerCheck."""
    kind, value = outcome
    named = [part for part in value.split("; ") if REFUSED in part] if kind == "refused" else []
    got = f"built it (discount factor {value!r} at 1 year)" if kind == "built" else \
        f"refused it: {named[0] if named else shown(outcome)}"
    if falling:
        ok, expected = bool(named), f"a refusal naming a section that {REFUSED}"
    else:
        ok = kind == "built" and math.isfinite(value) and 0.0 < value < 1.0
        expected = "a build, its discount factor in (0, 1)"
    if ok:
        return PeerCheck(label, True, f"peer checked: {label}: orvane's untimed first read {got}: {expected}")
    return PeerCheck(label, False, f"peer check failed: {label}: orvane's untimed first read {got}, not "
                                   f"{expected}; no ratio", tolerance=expected, distance=kind)


def shown(outcome):
    """An outcome as the table's last column gives it: the refusal's message without the source file's place, cut."""
    kind, value = outcome
    return "built" if kind == "built" else "refused: " + value.split(": ", 1)[-1][:70] + "..."


def main():
    parser = argparse.ArgumentParser()
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    rising = STRIPS[-1]
    untimed = [FirstReads(*s)() for s in STRIPS]  # each strip's first read of a curve of its own, untimed
    checks = [check_untimed(strip_label(*s), s[1] > s[2], outcome) for s, outcome in zip(STRIPS, untimed)]
    for check in checks:
        print(check.line)
    times = None
    if all(checks):
        sides = [FirstReads(*s) for s in STRIPS]
        timing = time_sides(sides, args.repeat, held=[Same(outcome) for outcome in untimed], label=LABEL,
                            names=[side.label for side in sides], peers=(), read=[side.read for side in sides])
        print(f"the timed calls' results: {timing.check.line}")
        times = timing.times if timing.ok else None
    print(f"{'strip':<28} {'seconds':>8} {'x rising':>8}  outcome")
    for k, (s, outcome) in enumerate(zip(STRIPS, untimed)):
        label = strip_label(*s)
        seconds = f"{times[k]:8.3f}" if times else f"{'-':>8}"
        if s == rising:
            shown_ratio = f"{1.0:.2f}" if times else "-"
        else:
            shown_ratio = figure_text(label, times[k] / times[-1] if times else None)
        print(f"{label:<28} {seconds} {shown_ratio:>8}  {shown(outcome)}")


if __name__ == "__main__":
    sys.exit(exit_status(main()))
