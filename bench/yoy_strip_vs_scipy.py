"""Stripping year-on-year optionlet volatilities from Python: orvane against a NumPy/SciPy strip.

The market: evaluation date 15 April 2024, a quoted monthly year-on-year
index (one-month availability lag) on a flat 2.5% year-on-year curve, a
flat 3% continuous nominal curve (Actual/365 Fixed), a three-month
observation lag, Flat observation, TARGET, Modified Following.
The grid: 5 strikes x 5 maturities (1Y to 5Y); floors at 0%, 1%, 2%, 3%,
caps at 2%, 3%, 4% (the union adds 4%), each priced by orvane's own
unit-displaced engine at a 1.2% volatility on a 10,000 nominal, payment
day count Actual/365 Fixed, so both strips should return 1.2%.

orvane times, best of repeated runs, each one Python call into the module:
  1. strip: a KInterpolatedYoYOptionletVolatilitySurface on a price surface
     whose first-read results are already cached (one bootstrap per union
     strike over all five maturities);
  2. fresh: a new price surface and its strip (the price surface's first
     read, intersection and year-on-year fit, included);
  3. volatility: one query on the cached slice (one interpolation), beside
     the same query on a ConstantYoYOptionletVolatility for the cost of the
     call itself.

The SciPy peer strips the same grid, written with NumPy and
scipy.optimize.brentq: per strike (floors up to 3%, caps above), per
maturity in order, one root for the node volatility that reprices the
quoted cap or floor with unit-displaced Black optionlets (lognormal in
1 + rate, forward 2.5%), earlier nodes kept, volatilities linear in the
fixing's variance time between nodes and flat before the first; the same
dates (annual unadjusted accruals from 15 April, paid Modified Following
on TARGET days, fixed three months before the accrual end at the start of
the month,
variance time from 1 January 2024), xtol 1e-12. It does not build
instruments, so it prices no coupon objects: its figure is the floor for
the arithmetic alone, and the two sides do different work (the table says
so beside the ratios).

Before timing, both sides' volatilities are printed side by side and
checked: every node within 1e-10 of the other side's (both should return
the pricing volatility), the check printing one line (`peer checked: ...`
or `peer check failed: ...; no ratio`). Each timed orvane call returns its
strip's node volatilities (its d_slice at the five maturities, read inside
the timing: the strip is made in the constructor, the reads are a few
microseconds of a millisecond), SciPy's its nodes. Every timed call of
each side must be bit for bit that side's untimed call (all three are
deterministic; orvane's untimed strips within 1e-10 of the one checked,
SciPy's the strip checked), held as it returns, the line beginning "the
timed calls' results:"; so are the volatility queries, timed alone. Where a
check fails, or the SciPy strip raises while timed, no ratio is given and
the run goes on. The ratios are
SciPy's time over orvane's (above 1: orvane is faster), of the best times of
--repeat rounds that run the orvane strip, the orvane price surface and
strip, and the SciPy strip in turn (the order reversed every other round).

SciPy is a benchmark peer only (in a venv of its own); the tests never need it.

usage: bench/.peers/bin/python bench/yoy_strip_vs_scipy.py [--build DIR] [--repeat 20]
"""

import argparse
import datetime as dt
import math
import sys

import numpy as np
from scipy.optimize import brentq
from scipy.special import ndtr

from benchkit import (Same, add_build_argument, call_peer_checked, check_peer, exit_status, ratio_text, time_sides,
                      use_build_from_argv)

use_build_from_argv()  # before orvane is imported

import orvane  # noqa: E402
from orvane.indexes import CpiInterpolationType, YoYInflationIndex  # noqa: E402
from orvane.instruments import CapFloorType, MakeYoYInflationCapFloor  # noqa: E402
from orvane.pricingengines import YoYInflationCapFloorEngine  # noqa: E402
from orvane.termstructures import (  # noqa: E402
    ConstantYoYOptionletVolatility,
    FlatForward,
    InterpolatedYoYInflationCurve,
    KInterpolatedYoYOptionletVolatilitySurface,
    YoYCapFloorTermPriceSurface,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period  # noqa: E402


TODAY = dt.date(2024, 4, 15)
BASE = dt.date(2024, 1, 1)  # the reference date less the lag, at the start of its month
YOY_RATE, NOMINAL_RATE, SIGMA, NOTIONAL = 0.025, 0.03, 0.012, 10_000.0
FLOOR_STRIKES = [0.0, 0.01, 0.02, 0.03]
CAP_STRIKES = [0.02, 0.03, 0.04]
YEARS = [1, 2, 3, 4, 5]


# ---- orvane ---------------------------------------------------------------------------

A365 = DayCounter.actual365_fixed()
TARGET = Calendar.target()
MF = BusinessDayConvention.ModifiedFollowing
LAG = Period(3, "Months")
FLAT = CpiInterpolationType.Flat


def orvane_market():
    settings = orvane.Settings()
    today = Date(TODAY.day, TODAY.month, TODAY.year)
    settings.set_evaluation_date(today)
    index = YoYInflationIndex("YY_HICP", "EU", "EU", False, Frequency.Monthly, Period(1, "Months"),
                              "European Euro", "EUR", 978, "", "", 100, settings)
    index.link_to(InterpolatedYoYInflationCurve(today, [Date(1, 1, 2024), Date(1, 1, 2044)],
                                                [YOY_RATE, YOY_RATE], Frequency.Monthly, A365))
    nominal = FlatForward(today, NOMINAL_RATE, A365)
    return settings, index, nominal


def orvane_grid(settings, index, nominal):
    vol = ConstantYoYOptionletVolatility(SIGMA, 0, TARGET, MF, A365, LAG, Frequency.Monthly, False, -1.0, 1.0,
                                         settings)
    engine = YoYInflationCapFloorEngine.unit_displaced(index, vol, nominal)

    def price(kind, strike, n):
        return MakeYoYInflationCapFloor(kind, index, n, TARGET, LAG, FLAT, settings, nominal=NOTIONAL,
                                        payment_day_counter=A365, strike=strike, engine=engine).build().npv()

    c_price = [[price(CapFloorType.Cap, k, n) for n in YEARS] for k in CAP_STRIKES]
    f_price = [[price(CapFloorType.Floor, k, n) for n in YEARS] for k in FLOOR_STRIKES]
    return c_price, f_price


def orvane_prices(settings, index, nominal, c_price, f_price):
    return YoYCapFloorTermPriceSurface(0, LAG, index, FLAT, nominal, A365, TARGET, MF, CAP_STRIKES, FLOOR_STRIKES,
                                       [Period(n, "Years") for n in YEARS], c_price, f_price, settings)


def orvane_strip(settings, index, nominal, prices):
    return KInterpolatedYoYOptionletVolatilitySurface(0, TARGET, MF, A365, LAG, prices, index, nominal, 0.0,
                                                      settings)


# ---- NumPy / SciPy ---------------------------------------------------------------------

# TARGET's Good Fridays and Easter Mondays of the payment years (the only
# holidays near 15 April)
EASTER = {dt.date(2025, 4, 18), dt.date(2025, 4, 21), dt.date(2026, 4, 3), dt.date(2026, 4, 6),
          dt.date(2027, 3, 26), dt.date(2027, 3, 29), dt.date(2028, 4, 14), dt.date(2028, 4, 17),
          dt.date(2029, 3, 30), dt.date(2029, 4, 2)}


def is_business_day(d):
    return d.weekday() < 5 and d not in EASTER


def modified_following(d):
    rolled = d
    while not is_business_day(rolled):
        rolled += dt.timedelta(days=1)
    if rolled.month != d.month:
        rolled = d
        while not is_business_day(rolled):
            rolled -= dt.timedelta(days=1)
    return rolled


def optionlet_data(n):
    """Accruals, discounts and variance times of the n annual optionlets of an n-year cap."""
    accruals, discounts, times = [], [], []
    for j in range(1, n + 1):
        start = TODAY.replace(year=TODAY.year + j - 1)
        end = TODAY.replace(year=TODAY.year + j)  # the schedule is unadjusted; payment rolls
        accruals.append((end - start).days / 365.0)
        discounts.append(math.exp(-NOMINAL_RATE * (modified_following(end) - TODAY).days / 365.0))
        fixing = TODAY.replace(year=TODAY.year + j)  # unadjusted end, three months back, start of month
        month = fixing.month - 3
        observed = dt.date(fixing.year + (month - 1) // 12, (month - 1) % 12 + 1, 1)
        times.append((observed - BASE).days / 365.0)
    return np.array(accruals), np.array(discounts), np.array(times)


DATA = {n: optionlet_data(n) for n in YEARS}


def unit_displaced(is_cap, strike, vols, times):
    f, k = 1.0 + YOY_RATE, 1.0 + strike
    sd = vols * np.sqrt(times)
    d1 = (np.log(f / k) + 0.5 * sd * sd) / sd
    d2 = d1 - sd
    if is_cap:
        return f * ndtr(d1) - k * ndtr(d2)
    return k * ndtr(-d2) - f * ndtr(-d1)


def scipy_strip(c_price, f_price):
    """Node volatilities per union strike and maturity, linear in variance time between nodes."""
    quotes = {k: row for k, row in zip(FLOOR_STRIKES, f_price)}
    caps = {k: row for k, row in zip(CAP_STRIKES, c_price)}
    union = FLOOR_STRIKES + [k for k in CAP_STRIKES if k > FLOOR_STRIKES[-1] + 1e-7]
    node_times = np.array([DATA[n][2][-1] for n in YEARS])
    out = []
    for strike in union:
        is_cap = strike > FLOOR_STRIKES[-1]
        row = caps[strike] if is_cap else quotes[strike]
        nodes = []
        for j, n in enumerate(YEARS):
            accruals, discounts, times = DATA[n]

            def objective(v):
                vols = np.interp(times, node_times[:j + 1], nodes + [v])
                return NOTIONAL * float(np.sum(accruals * discounts * unit_displaced(is_cap, strike, vols, times))) \
                    - row[j]

            nodes.append(brentq(objective, 1e-4, 0.2, xtol=1e-12))
        out.append(nodes)
    return union, out


TOLERANCE = 1e-10


def slice_nodes(surface, strikes):
    """A stripped surface's node volatilities, strike by strike and maturity by maturity (its d_slice at each
    maturity date)."""
    slices = [surface.d_slice(Date(15, 4, 2024 + n))[1] for n in YEARS]
    if any(len(s) != strikes for s in slices):
        sys.exit(f"orvane's slices hold {[len(s) for s in slices]} strikes, not the grid's {strikes}")
    return [s[i] for i in range(strikes) for s in slices]


TIMED = "the timed calls' results: "


def alone(label, fn, repeat, inner):
    """orvane alone, no ratio: the best seconds per call of `fn`, every timed call bit for bit its untimed call."""
    timing = time_sides([fn], repeat, held=[Same(fn())], label=label, names=["orvane"], peers=(), inner=inner)
    print(TIMED + timing.check.line)
    return timing.times[0] if timing.ok else None


def main():
    parser = argparse.ArgumentParser()
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=20)
    args = parser.parse_args()

    settings, index, nominal = orvane_market()
    c_price, f_price = orvane_grid(settings, index, nominal)
    prices = orvane_prices(settings, index, nominal, c_price, f_price)
    surface = orvane_strip(settings, index, nominal, prices)
    query_date = Date(15, 10, 2026)
    surface.volatility(query_date, 0.025)

    stripped, failed = call_peer_checked("strip", lambda: scipy_strip(c_price, f_price), "SciPy brentq")
    union = FLOOR_STRIKES + [k for k in CAP_STRIKES if k > FLOOR_STRIKES[-1] + 1e-7]
    scipy_vols = stripped[1] if stripped is not None else [[math.nan] * len(YEARS) for _ in union]
    print(f"grid: {len(union)} strikes x {len(YEARS)} maturities, pricing volatility {SIGMA}")
    print(f"{'strike':>7} | {'orvane slice vols at 15 Apr 2025 .. 2029 (d_slice)':<62} | scipy node vols")
    slices = [surface.d_slice(Date(15, 4, 2024 + n))[1] for n in YEARS]
    if len(slices[0]) != len(union):
        sys.exit(f"orvane's slices hold {len(slices[0])} strikes, not the grid's {len(union)}")
    for i, k in enumerate(union):
        ours = " ".join(f"{s[i]:.8f}" for s in slices)
        theirs = " ".join(f"{v:.8f}" for v in scipy_vols[i])
        print(f"{k:7.3f} | {ours:<62} | {theirs}")
    ours_dev = max(abs(v - SIGMA) for s in slices for v in s)
    theirs_dev = max(abs(v - SIGMA) for row in scipy_vols for v in row)
    print(f"largest |vol - {SIGMA}|: orvane {ours_dev:.2e}, scipy {theirs_dev:.2e}")
    # both sides' nodes, strike by strike and maturity by maturity
    ours_nodes = [s[i] for i in range(len(union)) for s in slices]
    theirs_nodes = [v for row in scipy_vols for v in row]
    check = failed if failed is not None else check_peer("strip", ours_nodes, theirs_nodes, TOLERANCE,
                                                         f"{TOLERANCE:.0e}", "SciPy brentq")
    print(check.line)
    fresh_gap = max(abs(a - b) for n in YEARS
                    for a, b in zip(orvane_strip(settings, index, nominal,
                                                 orvane_prices(settings, index, nominal, c_price, f_price))
                                    .d_slice(Date(15, 4, 2024 + n))[1], surface.d_slice(Date(15, 4, 2024 + n))[1]))
    if not fresh_gap <= TOLERANCE:
        sys.exit(f"orvane: a fresh strip differs from the first by {fresh_gap:.1e}, beyond {TOLERANCE:.0e}")
    print(f"orvane: a fresh strip against the first, largest difference {fresh_gap:.1e}")
    print()

    n = len(union)
    sides = [lambda: slice_nodes(orvane_strip(settings, index, nominal, prices), n),
             lambda: slice_nodes(orvane_strip(settings, index, nominal,
                                              orvane_prices(settings, index, nominal, c_price, f_price)), n),
             lambda: scipy_strip(c_price, f_price)]
    t_strip = t_fresh = t_scipy = None
    failure = ""
    if check:
        # every timed call bit for bit its side's untimed one: orvane's each a strip like the one checked (within
        # TOLERANCE of its nodes), SciPy's the strip it was checked on
        untimed = [sides[0](), sides[1]()]
        apart = max(abs(a - b) for mine in untimed for a, b in zip(mine, ours_nodes))
        if not apart <= TOLERANCE:
            sys.exit(f"orvane: a strip differs from the one checked by {apart:.1e}, beyond {TOLERANCE:.0e}")
        timing = time_sides(sides, args.repeat, held=[Same(untimed[0]), Same(untimed[1]), Same(stripped)],
                            label="strip", names=["orvane's strip", "orvane's price surface and strip",
                                                  "SciPy brentq"], peers={2})
        print(TIMED + timing.check.line)
        check = timing.check
        if timing.raised:
            failure = timing.check.line
        else:
            t_strip, t_fresh, t_scipy = timing.times
    t_vol = alone("volatility() on the cached slice", lambda: surface.volatility(query_date, 0.025), args.repeat,
                  10_000)
    flat = ConstantYoYOptionletVolatility(SIGMA, 0, TARGET, MF, A365, LAG, Frequency.Monthly, False, -1.0, 1.0,
                                          settings)
    t_flat = alone("ConstantYoYOptionletVolatility.volatility()", lambda: flat.volatility(query_date, 0.025, LAG),
                   args.repeat, 10_000)

    def ms(t):
        return f"{'-':>10}  " if t is None else f"{t * 1e3:>10.3f}ms"

    def ns(t):
        return f"{'-':>10}  " if t is None else f"{t * 1e9:>10.1f}ns"

    print(f"{'what':<58}{'time':>12}")
    print(f"{'orvane strip (price surface calculated)':<58}{ms(t_strip)}")
    print(f"{'orvane price surface + strip':<58}{ms(t_fresh)}")
    print(f"{'scipy brentq strip (25 roots)':<58}{ms(t_scipy)}")
    print(f"{'orvane volatility() on the cached slice':<58}{ns(t_vol)}")
    print(f"{'  for scale: ConstantYoYOptionletVolatility.volatility()':<58}{ns(t_flat)}")
    print()
    why = failure or ("" if check else "its check failed; no ratio")
    print("scipy / orvane (above 1: orvane faster)" + (f": {why}" if why else ""))
    print(f"  the strip on a calculated price surface: {ratio_text(t_scipy, t_strip, bool(check), label='strip')}")
    print(f"  with the price surface: {ratio_text(t_scipy, t_fresh, bool(check), label='price surface and strip')}")
    print("differs: the SciPy strip builds no instruments and prices no coupon objects (Black optionlets on "
          "arrays); orvane's builds each cap and floor and prices its coupons")

if __name__ == "__main__":
    sys.exit(exit_status(main()))
