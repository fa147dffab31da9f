"""Bootstrapping inflation curves from Python: orvane against a NumPy/SciPy bootstrap.

The market is the one of bench/inflation_bench.cpp: evaluation date 17 June
2024, UK RPI (monthly, one-month availability lag) with fixings January 2020
to May 2024 growing 0.25% a month, a 3-month observation lag, Flat
observation, pillars on the maturity period (Pillar.MaturityDate), no
payment calendar (Following on weekends-free dates), Actual/365 Fixed.
  - zero-coupon: 15 swap helpers, 1Y to 15Y, quotes 2.00% + 0.05% a year,
    base date 1 March 2024, linear zero-rate nodes, accuracy 1e-14;
  - year-on-year: 10 swap helpers, 1Y to 10Y, quotes 3.00% - 0.05% a year,
    a quoted YYRPI index, base rate 3%, a flat 3% nominal curve, accuracy
    1e-12.

orvane times, best of repeated runs, each a Python call into the module:
  1. fresh: a new curve on the same helpers, then its first read (nodes());
     the figure the core bench reports as "fresh";
  2. again: one quote moved (set_value), then the next read re-solves
     (warm start from the previous nodes), the core bench's "again";
  3. build: quotes, helpers, curve and first read, all from Python;
  and nodes() on a current curve: the cost of the call itself (argument
  parsing, borrow, copying 16 node pairs into a new list), no solve.

The SciPy peer solves the same 15-quote zero-coupon bootstrap, written here
with NumPy and scipy.optimize.brentq: one root per node, node zero on the
base date equal to node one, the zero rate read by linear interpolation in
Actual/365 time from the evaluation date, each helper's fair rate
((I(base) (1 + z)^t / I(start obs))^(1/T) - 1, xtol 1e-14. It has no warm
start, so its "again" is a full solve after the moved quote: there the two
sides do different work (orvane re-solves from its previous nodes), which
the table says beside the ratio.

Before timing, both sides' nodes are printed side by side and checked, for
the quotes as given and with the moved quote: every node rate within 1e-12
of the other side's, each check printing one line (`peer checked: ...` or
`peer check failed: ...; no ratio`). Each timed call returns the node
rates its solve produced (orvane's after a move with the quote it solved).
Every timed call of each side is checked as it returns, outside the clock
and before the next call, the line beginning "the timed calls' results:":
SciPy's bootstrap and orvane's new curve are deterministic, so every timed
call must be bit for bit that side's untimed, checked call (orvane's new
curve a new curve's nodes, within 1e-12 of those checked); orvane's calls
after a move alternate the quote, so each one's nodes must lie within 1e-12
of its untimed nodes for the quote that call solved. Where a check fails,
or the SciPy bootstrap raises while timed, the pair gets no ratio and the
run goes on. orvane's timings alone are held alike: each timed call bit for
bit its untimed call, and a year-on-year re-solve within twice the curve's
accuracy (2e-12) of its untimed nodes for its quote.
The ratios are SciPy's
time over orvane's (above 1: orvane is faster), of the best times of
--repeat rounds, each round timing a block of calls of each side in turn
(the order reversed every other round) so that a load that comes and goes
falls on both alike.

SciPy is a benchmark peer only (in a venv of its own); the tests never need
it.

usage: bench/.peers/bin/python bench/inflation_vs_scipy.py [--build DIR] [--repeat 50]
"""

import argparse
import datetime as dt
import math
import sys

import numpy as np
from scipy.optimize import brentq

from benchkit import (Checked, Same, add_build_argument, exit_status, call_peer_checked, check_peer, failed_check,
                      ratio_text, shown_time, time_sides, use_build_from_argv)

use_build_from_argv()  # before orvane is imported

import orvane  # noqa: E402
from orvane.indexes import CpiInterpolationType, YoYInflationIndex, ZeroInflationIndex  # noqa: E402
from orvane.quotes import SimpleQuote  # noqa: E402
from orvane.termstructures import (  # noqa: E402
    FlatForward,
    Pillar,
    PiecewiseYoYInflationCurve,
    PiecewiseZeroInflationCurve,
    YearOnYearInflationSwapHelper,
    ZeroCouponInflationSwapHelper,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period  # noqa: E402


TODAY = (17, 6, 2024)
BASE = (1, 3, 2024)
ZC_QUOTES = [0.02 + 0.0005 * (y - 1) for y in range(1, 16)]
YOY_QUOTES = [0.03 - 0.0005 * (y - 1) for y in range(1, 11)]
MOVED_ZC, MOVED_YOY = 7, 5  # 0-based positions of the moved quotes
LAG_MONTHS = 3


def level(k):
    return 100.0 * 1.0025 ** k


# ---- orvane ---------------------------------------------------------------------------

class Orvane:
    def __init__(self):
        self.settings = orvane.Settings()
        self.today = Date(*TODAY)
        self.settings.set_evaluation_date(self.today)
        self.rpi = ZeroInflationIndex.uk_rpi(self.settings)
        k, y, m = 0, 2020, 1
        while (y, m) <= (2024, 5):
            self.rpi.add_fixing(Date(1, m, y), level(k))
            k, y, m = k + 1, y + (m == 12), m % 12 + 1
        self.yyrpi = YoYInflationIndex("YYRPI", "UK", "UK", False, Frequency.Monthly, Period(1, "Months"),
                                       "British pound sterling", "GBP", 826, "£", "p", 100, self.settings)
        self.a365 = DayCounter.actual365_fixed()
        self.nominal = FlatForward(self.today, 0.03, self.a365)
        self.calendar = Calendar.null_calendar()
        self.lag = Period(LAG_MONTHS, "Months")
        self.zc_helpers = self.make_zc_helpers()
        self.yoy_helpers = self.make_yoy_helpers()

    def maturity(self, years):
        return Date(TODAY[0], TODAY[1], TODAY[2] + years)

    def make_zc_helpers(self):
        self.zc_quotes = [SimpleQuote(q) for q in ZC_QUOTES]
        return [ZeroCouponInflationSwapHelper(q, self.lag, self.maturity(y), self.calendar,
                                              BusinessDayConvention.Following, self.a365, self.rpi,
                                              CpiInterpolationType.Flat, self.settings, Pillar.MaturityDate)
                for y, q in enumerate(self.zc_quotes, start=1)]

    def make_yoy_helpers(self):
        self.yoy_quotes = [SimpleQuote(q) for q in YOY_QUOTES]
        return [YearOnYearInflationSwapHelper(q, self.lag, self.maturity(y), self.calendar,
                                              BusinessDayConvention.Following, self.a365, self.yyrpi,
                                              CpiInterpolationType.Flat, self.nominal, self.settings,
                                              Pillar.MaturityDate)
                for y, q in enumerate(self.yoy_quotes, start=1)]

    def zc_curve(self, helpers=None):
        return PiecewiseZeroInflationCurve(self.today, Date(*BASE), Frequency.Monthly, self.a365,
                                           helpers or self.zc_helpers)

    def yoy_curve(self):
        return PiecewiseYoYInflationCurve(self.today, Date(*BASE), 0.03, Frequency.Monthly, self.a365,
                                          self.yoy_helpers)


# ---- NumPy / SciPy peer ---------------------------------------------------------------

def add_months(d, months):
    y, m = divmod(d.month - 1 + months, 12)
    return dt.date(d.year + y, m + 1, d.day)


class Peer:
    """The zero-coupon bootstrap written directly: one brentq root per node."""

    def __init__(self):
        today = dt.date(TODAY[2], TODAY[1], TODAY[0])
        base = dt.date(BASE[2], BASE[1], BASE[0])
        self.fixings = {}
        k, d = 0, dt.date(2020, 1, 1)
        while d <= dt.date(2024, 5, 1):
            self.fixings[d] = level(k)
            k, d = k + 1, add_months(d, 1)

        def yf(a, b):
            return (b - a).days / 365.0

        def period_start(d):
            return d.replace(day=1)

        start_obs = period_start(add_months(today, -LAG_MONTHS))
        self.base_ratio = self.fixings[base] / self.fixings[start_obs]
        self.pillars = [base]
        self.t_fix, self.t_swap = [], []
        for y in range(1, len(ZC_QUOTES) + 1):
            maturity = today.replace(year=today.year + y)
            obs = period_start(add_months(maturity, -LAG_MONTHS))
            self.pillars.append(obs)
            self.t_fix.append(yf(base, obs))  # the index's compounding time from its base date
            self.t_swap.append(yf(today, maturity))  # the fixed leg's year fraction
        self.times = np.array([yf(today, d) for d in self.pillars])
        self.t_fix = np.array(self.t_fix)
        self.t_swap = np.array(self.t_swap)

    def bootstrap(self, quotes):
        rates = np.zeros(len(self.pillars))
        times = self.times
        for i, q in enumerate(quotes, start=1):
            t_obs, t_fix, t_swap = times[i], self.t_fix[i - 1], self.t_swap[i - 1]

            def error(z, i=i):
                rates[i] = z
                if i == 1:
                    rates[0] = z
                zr = np.interp(t_obs, times[:i + 1], rates[:i + 1])
                fair = (self.base_ratio * (1.0 + zr) ** t_fix) ** (1.0 / t_swap) - 1.0
                return fair - q

            guess = rates[i - 1] if i > 1 else q
            rates[i] = brentq(error, guess - 0.05, guess + 0.05, xtol=1e-14)
            if i == 1:
                rates[0] = rates[1]
        return rates


TOLERANCE = 1e-12


TIMED = "the timed calls' results: "


def rates(nodes):
    """The rates of a curve's nodes: what a timed call returns (its dates are objects, fixed by the helpers)."""
    return [r for _, r in nodes]


def own_check(label, ours, own, tolerance=TOLERANCE):
    """orvane's nodes within `tolerance` of its untimed ones for the same quotes (`own`): None, or a failed
    PeerCheck."""
    gap = max((abs(a - b) for a, b in zip(ours, own)), default=math.nan) if len(ours) == len(own) else math.nan
    if not gap <= tolerance:
        return failed_check(label, f"peer check failed: {label}: orvane's timed nodes against its untimed ones for "
                                   f"the same quotes, apart by {gap:.3g}, more than {tolerance:.0e}; no ratio")
    return None


def moved_check(label, before, after, tolerance=TOLERANCE):
    """The check of one timed call after a move, which returns (whether the quote is moved, its nodes): its nodes
    within `tolerance` of the untimed ones for the quote it solved (`after` where moved, else `before`)."""
    def check(result):
        was_moved, ours = result
        failed = own_check(label, ours, after if was_moved else before, tolerance)
        return True if failed is None else failed
    return check


def print_nodes(nodes, peer_rates):
    """Both sides' zero-coupon nodes side by side (SciPy's NaN where its bootstrap raised)."""
    print("zero-coupon nodes (15 helpers), orvane beside the SciPy bootstrap")
    print("| node date   | orvane          | scipy brentq    | difference |")
    print("|-------------|-----------------|-----------------|------------|")
    for (d, r), p in zip(nodes, peer_rates if peer_rates is not None else [math.nan] * len(nodes)):
        print(f"| {d.year:04d}-{d.month:02d}-{d.day:02d}  | {r:.13f} | {p:.13f} | {r - p:+.1e}  |")


# ---- run ------------------------------------------------------------------------------

# the year-on-year curve's accuracy: a re-solve and a fresh solve, each within it of one root, lie within twice it
YOY_ACCURACY = 1e-12


def alone(label, fn, rep, inner, held=None):
    """orvane alone, no ratio: the best seconds per call of `fn`, every timed call held to `held` (default: bit for
    bit its untimed call)."""
    timing = time_sides([fn], rep, held=[held or Same(fn())], label=label, names=["orvane"], peers=(), inner=inner)
    print(TIMED + timing.check.line)
    return timing.time()


def time_orvane_alone(o, curve, rep, state):
    """orvane alone, no ratio: (a current zero-coupon read, a zero-coupon build, a new year-on-year curve, its
    re-solve after a move, a year-on-year build), best times in seconds; each timed call returns a rate its work
    produced, held to its untimed call's (bit for bit, or within the re-solve's accuracy after a move)."""
    zc_read = alone("nodes() when current", lambda: curve.nodes()[-1][1], rep, 200)  # the call and the copy
    zc_build = alone("zero-coupon build", lambda: o.zc_curve(o.make_zc_helpers()).nodes()[-1][1], rep, 10)

    yoy = o.yoy_curve()
    before = rates(yoy.nodes())
    yoy_fresh = alone("new year-on-year curve", lambda: o.yoy_curve().nodes()[-1][1], rep, 10)
    o.yoy_quotes[MOVED_YOY].set_value(YOY_QUOTES[MOVED_YOY] + 1e-4)
    after = rates(o.yoy_curve().nodes())
    o.yoy_quotes[MOVED_YOY].set_value(YOY_QUOTES[MOVED_YOY])
    yoy.nodes()

    def yoy_move():
        state["k"] += 1
        moved_now = state["k"] % 2 == 1
        o.yoy_quotes[MOVED_YOY].set_value(YOY_QUOTES[MOVED_YOY] + (1e-4 if moved_now else 0.0))
        return moved_now, rates(yoy.nodes())

    label = "year-on-year after a quote moves"
    yoy_again = alone(label, yoy_move, rep, 20, Checked(moved_check(label, before, after, 2 * YOY_ACCURACY)))

    def yoy_build():
        o.yoy_helpers = o.make_yoy_helpers()
        return o.yoy_curve().nodes()[-1][1]

    yoy_build_t = alone("year-on-year build", yoy_build, rep, 5)
    return zc_read, zc_build, yoy_fresh, yoy_again, yoy_build_t


def time_pair(label, fns, held, rep, inner):
    """orvane's side and SciPy's timed side by side, every timed call held to `held`: (orvane's seconds, SciPy's,
    why no ratio or ""), the check's line printed."""
    timing = time_sides(fns, rep, held=held, label=label, names=["orvane", "SciPy brentq"], peers={1}, inner=inner)
    print(TIMED + timing.check.line)
    if timing.raised:
        return None, None, timing.check.line
    return (*timing.times, "" if timing.ok else "a timed call failed its check; no ratio")


def main():
    parser = argparse.ArgumentParser()
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=50)
    args = parser.parse_args()
    rep = args.repeat

    o = Orvane()
    peer = Peer()

    # values first, and the check of both states the timings use
    curve = o.zc_curve()
    nodes = curve.nodes()
    peer_rates, _ = call_peer_checked("new curve", lambda: peer.bootstrap(ZC_QUOTES), "SciPy brentq")  # checked below
    print_nodes(nodes, peer_rates)
    moved = list(ZC_QUOTES)
    moved[MOVED_ZC] += 1e-4
    checks, untimed, peer_untimed = [], {}, {}
    for label, quotes in (("new curve", ZC_QUOTES), ("after a quote moves", moved)):
        o.zc_quotes[MOVED_ZC].set_value(quotes[MOVED_ZC])
        ours = untimed[label] = rates(curve.nodes())
        peer_untimed[label], failed = call_peer_checked(label, lambda q=quotes: list(peer.bootstrap(q)),
                                                        "SciPy brentq")
        check = failed if failed is not None else check_peer(label, ours, peer_untimed[label], TOLERANCE,
                                                             f"{TOLERANCE:.0e}", "SciPy brentq")
        print(check.line)
        checks.append(check)
    o.zc_quotes[MOVED_ZC].set_value(ZC_QUOTES[MOVED_ZC])
    curve.nodes()
    fresh = rates(o.zc_curve().nodes())  # a new curve's nodes: those checked, for the quotes as given
    failed = own_check("new curve", fresh, untimed["new curve"])
    if failed is not None:
        print(failed.line)
        checks[0] = failed

    state = {"k": 0}

    def zc_move():
        """The quote moved (or moved back), and the nodes of the re-solve: (whether moved, their rates)."""
        state["k"] += 1
        moved_now = state["k"] % 2 == 1
        o.zc_quotes[MOVED_ZC].set_value(ZC_QUOTES[MOVED_ZC] + (1e-4 if moved_now else 0.0))
        return moved_now, rates(curve.nodes())

    # each side's new curve, and each side's solve after a moved quote, timed alternating: orvane's new curve and
    # SciPy's bootstraps bit for bit their untimed, checked calls; orvane's re-solves, which alternate the quote,
    # each within TOLERANCE of its untimed nodes for the quote it solved
    failures = {"new curve": "", "after a quote moves": ""}
    zc_fresh = peer_fresh = zc_again = peer_again = None
    if checks[0]:
        zc_fresh, peer_fresh, failures["new curve"] = time_pair(
            "new curve", [lambda: rates(o.zc_curve().nodes()), lambda: peer.bootstrap(ZC_QUOTES)],
            [Same(fresh), Same(np.array(peer_untimed["new curve"]))], rep, (20, 5))
    if checks[1]:
        zc_again, peer_again, failures["after a quote moves"] = time_pair(
            "after a quote moves", [zc_move, lambda: peer.bootstrap(moved)],
            [Checked(moved_check("after a quote moves", untimed["new curve"], untimed["after a quote moves"])),
             Same(np.array(peer_untimed["after a quote moves"]))], rep, (50, 5))
    zc_read, zc_build, yoy_fresh, yoy_again, yoy_build_t = time_orvane_alone(o, curve, rep, state)

    us = 1e6

    def micro(t, digits=1):
        return "-" if t is None else f"{t * us:8.{digits}f}"

    rows = [
        ("orvane zero-coupon, 15 helpers", micro(zc_fresh), micro(zc_again), shown_time(zc_build, us, "12.1f")),
        ("scipy brentq zero-coupon, 15 quotes", micro(peer_fresh), micro(peer_again), "-"),
        ("orvane zero-coupon, nodes() when current", micro(zc_read, 2), "-", "-"),
        ("orvane year-on-year, 10 helpers", micro(yoy_fresh), micro(yoy_again), shown_time(yoy_build_t, us, "12.1f")),
    ]
    print("\ntimes in microseconds, best of", rep, "runs")
    print(f"| {'curve':<40} | {'fresh':>8} | {'again':>8} | {'build + read':>12} |")
    print(f"|{'-' * 42}|{'-' * 10}|{'-' * 10}|{'-' * 14}|")
    for name, fresh, again, build in rows:
        print(f"| {name:<40} | {fresh:>8} | {again:>8} | {build:>12} |")
    print()
    print("scipy / orvane, zero-coupon, 15 helpers (above 1: orvane faster)")
    for (label, words, ours, theirs), check in zip(
            (("new curve", "a new curve and its first read", zc_fresh, peer_fresh),
             ("after a quote moves", "after one quote moves", zc_again, peer_again)), checks):
        why = failures[label] or ("" if check else "its check failed; no ratio")
        print(f"  {words}: {ratio_text(theirs, ours, check and not why, label=label)}" + (f" ({why})" if why else ""))
    print("differs: after a quote moves: orvane re-solves from its previous nodes, the SciPy bootstrap solves afresh")


if __name__ == "__main__":
    sys.exit(exit_status(main()))
