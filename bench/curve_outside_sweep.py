"""Overnight futures and OIS strips of kinds the other bootstrap sweeps lack, read on every yield-curve bootstrap
Python reaches: does each build reprice every helper within 3e-7, or refuse?

Strips are plain data made from --seed by this script alone (no library call), so two builds read the same inputs
to the bit. Quotes come from a smooth curve of continuous forwards (Actual/365 times, Actual/360 rates), roughly as
the helpers price them, then typed (rounded), flattened, shifted or given an outlier as the kind asks; a strip need
not have a curve that carries it. Kinds:
- monthly futures at month ends: SOFR monthly contracts (3-13, the current month started with its fixings stored),
  dated on month ends, weekends, holidays (Juneteenth, Good Friday, Christmas, New Year, 4 July, Thanksgiving) and
  the days around them;
- monthly futures + OIS close: those contracts and SOFR OIS (settlement 0-2, payment lag 0-5) maturing days from
  a contract's end;
- quarterly futures: SOFR quarterly contracts (the current one often started), alone or with OIS;
- monthly + quarterly: both together, windows overlapping;
- explicit futures on holidays: OvernightIndexFutureRateHelper on SOFR or ESTR, simple or compound, periods of
  1 week to 6 months ending on a holiday, a weekend or a month end, some started (fixings stored), with 1-3 OIS;
- explicit futures chain: consecutive explicit periods ending on non-business days, simple averaging, alone;
- OIS lags and settlement: ESTR or SOFR OIS 1D-30Y, each helper its own settlement (0-2) and payment lag (0-5);
- forward-start OIS: spot and forward-starting OIS (1W-3Y after spot), lags 0-5;
- flat, zero, negative: strips of every other kind at flat or sloped levels of 0, +-1e-8, -0.1% to -1%;
- 100%+: forwards of 100-250% (futures prices below zero);
- very short: 1 or 2 helpers (one future, a started month on its last days, one OIS, a future and an OIS);
- sparse: 2-4 helpers years apart (a future then OIS to 30-50Y);
- outliers: a strip with one quote 25-300 bp (futures 0.25-3 points) off, or its neighbour's copy;
- year ends: dated 20 December - 8 January, December/January contracts, OIS to the year end;
- extreme scales: forwards of 1e-6 to 1e-4, or steep (0 to 25% in two years), OIS to 50Y;
- typed ladders: monthly futures typed 0.02 apart and OIS at typed levels (as users quote them) on any weekday.

Bootstraps (fresh helpers for each): PiecewiseYieldCurve LogLinear/Linear iterative and global, Cubic iterative;
PiecewiseLogLinearDiscount, PiecewiseLinearZero, PiecewiseFlatForward, PiecewiseLinearForward, PiecewiseCubicZero
(iterative); PiecewiseConvexMonotoneForward iterative and local. Each case (strip, bootstrap) is:
- within: built (read at discount(0.5)) and every helper's |quote_error()| within 3e-7;
- past: built with some helper past 3e-7 (a fault), or a helper's quote_error() raising on a built curve;
- refused: an OrvaneError at construction or at the read (its message, "file:line: " dropped, first 120 chars).
For a strip refused on the convex-monotone iterative curve, the table also counts those the local bootstrap builds
within the bound (evidence the refusal may be wrong).

  bench/.peers/bin/python bench/curve_outside_sweep.py run --build build/dev --out /tmp/outside_new.jsonl
  bench/.peers/bin/python bench/curve_outside_sweep.py run --build ../orvane-92f3cd1/build/dev --out /tmp/outside_old.jsonl
  bench/.peers/bin/python bench/curve_outside_sweep.py compare /tmp/outside_old.jsonl /tmp/outside_new.jsonl
  bench/.peers/bin/python bench/curve_outside_sweep.py table /tmp/outside_old.jsonl

--build is the build directory holding python/orvane*.so (relative to the project root or absolute). The JSONL holds
one line per strip (its spec, by id) and one per case: the strip's id, the bootstrap, the outcome, the worst miss,
the helper furthest off, the message, the CPU seconds, and for built curves whether helpers share a pillar, the hex
of the discount factors at fixed dates and a hash of the nodes' hex. `compare A B` counts outcome transitions per
bootstrap and kind, counts built-on-both curves whose discount factors or nodes differ bit for bit, and lists every
case whose outcome or message changed or whose curve moved.
"""

import argparse
import datetime
import faulthandler
import hashlib
import json
import math
import random
import re
import sys
import time
from collections import Counter, defaultdict

from benchkit import use_build

BOUND = 3e-7
KINDS = ["monthly futures at month ends", "monthly futures + OIS close", "quarterly futures", "monthly + quarterly",
         "explicit futures on holidays", "explicit futures chain", "OIS lags and settlement", "forward-start OIS",
         "flat, zero, negative", "100%+", "very short", "sparse", "outliers", "year ends", "extreme scales",
         "typed ladders"]
COUNTS = [700, 700, 500, 400, 800, 400, 600, 500, 600, 400, 700, 400, 500, 500, 400, 600]  # strips per kind, --scale 1
BOOTSTRAPS = ["YC LogLinear it", "YC LogLinear gl", "YC Linear it", "YC Linear gl", "YC Cubic it", "LogLinDisc",
              "LinearZero", "FlatForward", "LinearForward", "CubicZero", "CM it", "CM local"]
DF_DAYS = [1, 7, 30, 61, 91, 182, 365, 730, 1826, 3652]  # the discount factors compared, days after the reference


# ---- a pure-Python calendar: only to aim dates at non-business days, never to decide a result ----

def easter(y):
    a, b, c = y % 19, y // 100, y % 100
    d, e = b // 4, b % 4
    g = (8 * b + 13) // 25
    h = (19 * a + b - d - g + 15) % 30
    i, k = c // 4, c % 4
    m = (32 + 2 * e + 2 * i - h - k) % 7
    n = (a + 11 * h + 22 * m) // 451
    month = (h + m - 7 * n + 114) // 31
    day = (h + m - 7 * n + 114) % 31 + 1
    return datetime.date(y, month, day)


def nth_weekday(y, m, wd, n):
    d = datetime.date(y, m, 1)
    d += datetime.timedelta((wd - d.weekday()) % 7)
    return d + datetime.timedelta(7 * (n - 1))


def last_weekday(y, m, wd):
    d = datetime.date(y + (m == 12), m % 12 + 1, 1) - datetime.timedelta(1)
    return d - datetime.timedelta((d.weekday() - wd) % 7)


def observed(d):
    return d + datetime.timedelta(1) if d.weekday() == 6 else d - datetime.timedelta(1) if d.weekday() == 5 else d


def us_holidays(y):
    out = [observed(datetime.date(y, 1, 1)), nth_weekday(y, 1, 0, 3), nth_weekday(y, 2, 0, 3),
           easter(y) - datetime.timedelta(2), last_weekday(y, 5, 0), observed(datetime.date(y, 7, 4)),
           nth_weekday(y, 9, 0, 1), nth_weekday(y, 10, 0, 2), observed(datetime.date(y, 11, 11)),
           nth_weekday(y, 11, 3, 4), observed(datetime.date(y, 12, 25))]
    if y >= 2022:
        out.append(observed(datetime.date(y, 6, 19)))
    return out


def target_holidays(y):
    e = easter(y)
    return [datetime.date(y, 1, 1), e - datetime.timedelta(2), e + datetime.timedelta(1), datetime.date(y, 5, 1),
            datetime.date(y, 12, 25), datetime.date(y, 12, 26)]


def holidays(index, y):
    return us_holidays(y) if index == "sofr" else target_holidays(y)


def is_business(index, d):
    return d.weekday() < 5 and d not in holidays(index, d.year)


def add_business(index, d, n):
    while n > 0 or not is_business(index, d):
        d += datetime.timedelta(1)
        if is_business(index, d):
            n -= 1
    return d


def add_months(d, n):
    m = d.month - 1 + n
    y, m = d.year + m // 12, m % 12 + 1
    last = (datetime.date(y + (m == 12), m % 12 + 1, 1) - datetime.timedelta(1)).day
    return datetime.date(y, m, min(d.day, last))


def third_wednesday(y, m):
    return nth_weekday(y, m, 2, 3)


def iso(d):
    return f"{d.year:04}-{d.month:02}-{d.day:02}"


def parse(s):
    return datetime.date(*map(int, s.split("-")))


# ---- quotes off a smooth curve of continuous forwards f(t) = a + b e^(-t/s) + c (t/u) e^(-t/u) ----

def log_df(curve, t):
    a, b, s, c, u = curve
    return -(a * t + b * s * (1.0 - math.exp(-t / s)) + c * u * (1.0 - math.exp(-t / u) * (1.0 + t / u)))


def L(curve, today, d):
    return log_df(curve, (d - today).days / 365.0)


def period_rate(curve, today, start, end, simple, fixing):
    """The rate of an overnight period: compounded (or averaged) forwards, days before today fixed at `fixing`."""
    days = (end - start).days
    past = max(0, min((today - start).days, days))
    s = max(start, today)
    if simple:
        return (fixing * past + (L(curve, today, s) - L(curve, today, end)) * 360.0) / days
    growth = (1.0 + fixing / 360.0) ** past * math.exp(L(curve, today, s) - L(curve, today, end))
    return (growth - 1.0) * 360.0 / days


def ois_rate(curve, today, h):
    _, index, n, unit, settle, fwd_n, fwd_unit, lag, _, _ = h
    start = add_business(index, today, settle)
    start = add_fwd(start, fwd_n, fwd_unit)
    end = add_fwd(start, n, unit)
    dates, d, k = [end], end, 1
    while True:
        d = add_months(end, -12 * k)
        if d <= start + datetime.timedelta(7):
            break
        dates.append(d)
        k += 1
    dates = [start] + dates[::-1]
    annuity = sum((b - a).days / 360.0 * math.exp(L(curve, today, add_business(index, b, lag)))
                  for a, b in zip(dates, dates[1:]))
    return (math.exp(L(curve, today, start)) - math.exp(L(curve, today, end))) / annuity


def add_fwd(d, n, unit):
    if unit == "Days":
        return d + datetime.timedelta(n)
    if unit == "Weeks":
        return d + datetime.timedelta(7 * n)
    return add_months(d, n * (12 if unit == "Years" else 1))


def future_window(h):
    if h[0] == "sfut":
        _, freq, m, y, _ = h
        if freq == "M":
            return datetime.date(y, m, 1), add_months(datetime.date(y, m, 1), 1), True
        return third_wednesday(y, m), third_wednesday(*divmod_month(y, m + 3)), False
    _, _, s, e, avg, _ = h
    return parse(s), parse(e), avg == "S"


def divmod_month(y, m):
    return y + (m - 1) // 12, (m - 1) % 12 + 1


def quote(curve, today, h, fixing):
    if h[0] == "ois":
        return ois_rate(curve, today, h)
    s, e, simple = future_window(h)
    return 100.0 * (1.0 - period_rate(curve, today, s, e, simple, fixing))


# ---- strips: {"id", "kind", "today" iso, "fixings": {index: [rate, first iso, through "before"|"today"]},
# "helpers": [...]} with helpers
#   ["sfut", "M" | "Q", month, year, price]                       SofrFutureRateHelper
#   ["onfut", index, start iso, end iso, "S" | "C", price]        OvernightIndexFutureRateHelper
#   ["ois", index, n, unit, settlement, fwd n, fwd unit, payment lag, "S" | "C", rate]   OISRateHelper (annual)

def smooth(rng, level=None, shape=None):
    level = rng.uniform(0.0, 0.06) if level is None else level
    shape = shape or rng.choice(["flat", "up", "down", "hump"])
    if shape == "flat":
        return [level, 0.0, 1.0, 0.0, 1.0]
    if shape == "up":
        return [level, -rng.uniform(0.2, 0.8) * max(level, 0.01), rng.uniform(0.5, 5), 0.0, 1.0]
    if shape == "down":
        return [level, rng.uniform(0.3, 1.5) * max(level, 0.01), rng.uniform(0.3, 4), 0.0, 1.0]
    return [level, 0.0, 1.0, rng.uniform(0.5, 2.5) * max(level, 0.01), rng.uniform(0.3, 3)]


def pick_day(rng, lo=2019, hi=2027):
    start = datetime.date(lo, 1, 1)
    return start + datetime.timedelta(rng.randrange((datetime.date(hi, 12, 31) - start).days))


def near_month_end(rng, index="sofr"):
    """A day on or within 3 days of a month end, or of a holiday."""
    y = rng.randint(2019, 2027)
    if rng.random() < 0.5:
        m = rng.randint(1, 12)
        end = datetime.date(y + (m == 12), m % 12 + 1, 1) - datetime.timedelta(1)
        return end + datetime.timedelta(rng.randint(-3, 2))
    return rng.choice(holidays(index, y)) + datetime.timedelta(rng.randint(-2, 2))


def monthly(rng, today, count, first_offset=None):
    first = 0 if first_offset is None else first_offset
    out = []
    for k in range(first, first + count):
        y, m = divmod_month(today.year, today.month + k)
        out.append(["sfut", "M", m, y, None])
    return out


def quarterly(rng, today, count):
    y, m = today.year, today.month
    m3 = ((m - 1) // 3) * 3 + 3
    start_y, start_m = y, m3
    if third_wednesday(y, m3) > today and rng.random() < 0.6:  # the contract now running (it started 3 months back)
        start_y, start_m = divmod_month(y, m3 - 3)
    out = []
    for k in range(count):
        yy, mm = divmod_month(start_y, start_m + 3 * k)
        out.append(["sfut", "Q", mm, yy, None])
    return out


OIS_TENORS = [(1, "Days"), (1, "Weeks"), (2, "Weeks"), (1, "Months"), (2, "Months"), (3, "Months"), (6, "Months"),
              (9, "Months"), (1, "Years"), (18, "Months"), (2, "Years"), (3, "Years"), (5, "Years"), (7, "Years"),
              (10, "Years"), (15, "Years"), (20, "Years"), (30, "Years")]


def ois(index, n, unit, settle=2, lag=2, fwd=(0, "Days"), avg="C"):
    return ["ois", index, n, unit, settle, fwd[0], fwd[1], lag, avg, None]


def ois_strip(rng, index, count, min_tenor=0, settle=None, lag=None):
    picked = sorted(rng.sample(range(min_tenor, len(OIS_TENORS)), count))
    out = []
    for k in picked:
        n, u = OIS_TENORS[k]
        s = rng.randint(0, 2) if settle is None else settle
        out.append(ois(index, n, u, 0 if u == "Days" else s, rng.randint(0, 5) if lag is None else lag))
    return out


def nonbusiness_end(rng, index, after):
    """A holiday, weekend day or month end after `after` (within about 9 months)."""
    y = after.year
    pick = rng.random()
    if pick < 0.45:
        cands = [d for yy in (y, y + 1) for d in holidays(index, yy) if after < d < after + datetime.timedelta(270)]
        if cands:
            return rng.choice(cands)
    if pick < 0.75:
        d = after + datetime.timedelta(rng.randint(1, 270))
        return d + datetime.timedelta((5 - d.weekday()) % 7 + rng.randint(0, 1))  # a Saturday or Sunday
    d = add_months(after, rng.randint(1, 8))
    return datetime.date(d.year + (d.month == 12), d.month % 12 + 1, 1) - datetime.timedelta(1)


def explicit_future(rng, index, today, started=False):
    length = rng.choice([7, 14, 30, 31, 61, 91, 92, 182])
    if started:
        start = today - datetime.timedelta(rng.randint(1, max(1, length - 2)))
        end = nonbusiness_end(rng, index, max(today, start + datetime.timedelta(length // 2)))
    else:
        end = nonbusiness_end(rng, index, today + datetime.timedelta(length + 3))
        start = end - datetime.timedelta(length)
        if start <= today:
            start = today + datetime.timedelta(rng.randint(1, 5))
    if end <= start:
        end = start + datetime.timedelta(7)
    return ["onfut", index, iso(start), iso(end), rng.choice("SC"), None]


def gen_month_end_futures(rng):
    today = near_month_end(rng)
    helpers = monthly(rng, today, rng.randint(3, 13), first_offset=rng.choice([0, 0, 1]))
    return today, smooth(rng), helpers, {}


def gen_monthly_ois(rng):
    today = near_month_end(rng) if rng.random() < 0.6 else pick_day(rng)
    futs = monthly(rng, today, rng.randint(2, 9), first_offset=rng.choice([0, 1]))
    settle, lag = rng.randint(0, 2), rng.randint(0, 5)
    helpers = futs[:]
    # OIS ending days from a contract's end (1M-12M) and beyond the strip (1Y-10Y)
    for n in sorted(rng.sample([1, 2, 3, 4, 6, 9, 12], rng.randint(1, 3))):
        helpers.append(ois("sofr", n, "Months", settle, lag))
    for n in sorted(rng.sample([2, 3, 5, 10], rng.randint(0, 3))):
        helpers.append(ois("sofr", n, "Years", settle, lag))
    return today, smooth(rng), helpers, {}


def gen_quarterly(rng):
    today = near_month_end(rng) if rng.random() < 0.5 else pick_day(rng)
    helpers = quarterly(rng, today, rng.randint(2, 8))
    if rng.random() < 0.6:
        helpers += ois_strip(rng, "sofr", rng.randint(1, 4), min_tenor=11, settle=2, lag=rng.randint(0, 3))
    return today, smooth(rng), helpers, {}


def gen_monthly_quarterly(rng):
    today = pick_day(rng) if rng.random() < 0.5 else near_month_end(rng)
    helpers = monthly(rng, today, rng.randint(2, 6), first_offset=rng.choice([0, 1]))
    helpers += quarterly(rng, today, rng.randint(1, 5))
    if rng.random() < 0.5:
        helpers += ois_strip(rng, "sofr", rng.randint(1, 3), min_tenor=12, settle=2, lag=2)
    return today, smooth(rng), helpers, {}


def gen_explicit_holiday(rng):
    index = rng.choice(["sofr", "estr"])
    today = pick_day(rng) if rng.random() < 0.6 else near_month_end(rng, index)
    helpers = [explicit_future(rng, index, today, started=rng.random() < 0.3) for _ in range(rng.randint(1, 3))]
    helpers += ois_strip(rng, index, rng.randint(1, 3), min_tenor=8)
    return today, smooth(rng), helpers, {}


def gen_explicit_chain(rng):
    index = rng.choice(["sofr", "estr"])
    today = pick_day(rng)
    start = today - datetime.timedelta(rng.randint(0, 20)) if rng.random() < 0.4 else \
        today + datetime.timedelta(rng.randint(1, 10))
    helpers = []
    for _ in range(rng.randint(2, 6)):
        end = nonbusiness_end(rng, index, start + datetime.timedelta(6))
        if end > start + datetime.timedelta(200):
            end = start + datetime.timedelta(rng.randint(7, 100))
        helpers.append(["onfut", index, iso(start), iso(end), "S" if rng.random() < 0.8 else "C", None])
        start = end
    return today, smooth(rng), helpers, {}


def gen_ois_lags(rng):
    index = rng.choice(["sofr", "estr"])
    today = pick_day(rng) if rng.random() < 0.6 else near_month_end(rng, index)
    helpers = ois_strip(rng, index, rng.randint(3, 12))
    return today, smooth(rng), helpers, {}


def gen_forward_ois(rng):
    index = rng.choice(["sofr", "estr"])
    today = pick_day(rng)
    lag = rng.randint(0, 5)
    helpers = ois_strip(rng, index, rng.randint(1, 5), settle=rng.randint(0, 2), lag=lag)
    for _ in range(rng.randint(1, 5)):
        fwd = rng.choice([(1, "Weeks"), (1, "Months"), (2, "Months"), (3, "Months"), (6, "Months"), (1, "Years"),
                          (18, "Months"), (2, "Years"), (3, "Years")])
        n, u = rng.choice([(1, "Months"), (3, "Months"), (6, "Months"), (1, "Years"), (2, "Years"), (5, "Years")])
        helpers.append(ois(index, n, u, 2, lag, fwd))
    return today, smooth(rng), helpers, {}


def mixed_strip(rng, today):
    pick = rng.random()
    if pick < 0.35:
        return monthly(rng, today, rng.randint(2, 8), rng.choice([0, 1])) + \
            ois_strip(rng, "sofr", rng.randint(0, 4), min_tenor=11, settle=2, lag=2)
    if pick < 0.6:
        return quarterly(rng, today, rng.randint(2, 6)) + ois_strip(rng, "sofr", rng.randint(0, 3), 12, 2, 2)
    if pick < 0.8:
        index = rng.choice(["sofr", "estr"])
        return [explicit_future(rng, index, today)] + ois_strip(rng, index, rng.randint(1, 4), min_tenor=8)
    return ois_strip(rng, rng.choice(["sofr", "estr"]), rng.randint(2, 10))


def gen_flat_zero_negative(rng):
    today = pick_day(rng)
    level = rng.choice([0.0, 0.0, 1e-8, -1e-8, -0.001, -0.005, -0.01])
    return today, smooth(rng, level, rng.choice(["flat", "flat", "up", "down"])), mixed_strip(rng, today), \
        {"style": rng.choice(["model", "typed"])}


def gen_high(rng):
    today = pick_day(rng)
    level = math.log1p(rng.uniform(1.0, 2.5))
    return today, smooth(rng, level, rng.choice(["flat", "up", "down"])), mixed_strip(rng, today), {}


def gen_very_short(rng):
    pick = rng.random()
    today = near_month_end(rng) if rng.random() < 0.6 else pick_day(rng)
    if pick < 0.25:
        helpers = monthly(rng, today, 1, rng.choice([0, 1]))
    elif pick < 0.4:
        helpers = quarterly(rng, today, 1)
    elif pick < 0.55:
        helpers = [explicit_future(rng, rng.choice(["sofr", "estr"]), today, started=rng.random() < 0.4)]
    elif pick < 0.75:
        helpers = ois_strip(rng, rng.choice(["sofr", "estr"]), rng.randint(1, 2))
    else:
        helpers = monthly(rng, today, 1, 0) + ois_strip(rng, "sofr", 1, min_tenor=3)
    return today, smooth(rng), helpers, {}


def gen_sparse(rng):
    today = pick_day(rng)
    index = "sofr" if rng.random() < 0.7 else "estr"
    if index == "sofr" and rng.random() < 0.6:
        helpers = monthly(rng, today, 1, rng.choice([0, 1, 2])) if rng.random() < 0.5 else quarterly(rng, today, 1)
    else:
        helpers = [explicit_future(rng, index, today)]
    helpers += [ois(index, n, "Years", 2, rng.randint(0, 3)) for n in
                sorted(rng.sample([5, 10, 20, 30, 40, 50], rng.randint(1, 3)))]
    return today, smooth(rng), helpers, {}


def gen_outliers(rng):
    today = pick_day(rng)
    return today, smooth(rng, shape=rng.choice(["up", "down", "hump"])), mixed_strip(rng, today), \
        {"outlier": rng.random(), "size": rng.choice([0.0025, 0.005, 0.01, 0.03, "copy"]), "sign": rng.choice([-1, 1])}


def gen_year_end(rng):
    y = rng.randint(2019, 2027)
    today = datetime.date(y, 12, 20) + datetime.timedelta(rng.randint(0, 19))
    helpers = monthly(rng, today, rng.randint(1, 5), rng.choice([0, 1])) if rng.random() < 0.5 else \
        quarterly(rng, today, rng.randint(1, 4))
    index = "sofr"
    if rng.random() < 0.4:
        index = rng.choice(["sofr", "estr"])
        end = datetime.date(today.year + (today.month == 12), 12, 31) if today.month == 12 or rng.random() < 0.5 \
            else datetime.date(today.year, 12, 31)
        start = today + datetime.timedelta(rng.randint(0, 5))
        helpers = [["onfut", index, iso(start), iso(end), rng.choice("SC"), None]]
    helpers += [ois(index, n, u, rng.randint(0, 2), rng.randint(0, 3)) for n, u in
                sorted(rng.sample([(1, "Weeks"), (2, "Weeks"), (1, "Months"), (1, "Years"), (2, "Years")],
                                  rng.randint(0, 3)), key=lambda p: (p[1] != "Weeks", p[1] == "Years", p[0]))]
    return today, smooth(rng), helpers, {}


def gen_extreme(rng):
    today = pick_day(rng)
    if rng.random() < 0.5:
        curve = smooth(rng, 10.0 ** rng.uniform(-6, -4), rng.choice(["flat", "up", "down"]))
    else:
        curve = [0.25, -0.25, rng.uniform(0.3, 1.0), 0.0, 1.0]  # 0 to 25% within two years
    helpers = mixed_strip(rng, today)
    if rng.random() < 0.5:
        helpers += [ois(helpers[-1][1] if helpers[-1][0] == "ois" else "sofr", 50, "Years", 2, 2)]
    return today, curve, helpers, {}


def gen_typed_ladder(rng):
    today = pick_day(rng)
    while today.weekday() > 4:
        today += datetime.timedelta(1)
    n = rng.randint(3, 12)
    p0 = round(rng.uniform(94.5, 99.9) * 200) / 200
    step = rng.choice([-0.02, -0.01, 0.0, 0.01, 0.02, 0.05])
    helpers = monthly(rng, today, n, 0 if rng.random() < 0.7 else 1)
    for k, h in enumerate(helpers):
        h[-1] = round(p0 + step * k, 4)
    base = (100 - p0) / 100
    settle, lag = rng.choice([(2, 2), (2, 0), (0, 0), (1, 1), (2, 5)])
    for k, y in enumerate(sorted(rng.sample([2, 3, 5, 7, 10], rng.randint(1, 4)))):
        h = ois("sofr", y, "Years", settle, lag)
        h[-1] = round(base + rng.uniform(0.0005, 0.012) * (k + 1) * rng.choice([1, 1, -0.5]), 5)
        helpers.append(h)
    return today, [base, 0.0, 1.0, 0.0, 1.0], helpers, {"style": "given", "fix": base}


GENERATORS = [gen_month_end_futures, gen_monthly_ois, gen_quarterly, gen_monthly_quarterly, gen_explicit_holiday,
              gen_explicit_chain, gen_ois_lags, gen_forward_ois, gen_flat_zero_negative, gen_high, gen_very_short,
              gen_sparse, gen_outliers, gen_year_end, gen_extreme, gen_typed_ladder]


def dedupe(helpers):
    """Drops a helper repeating another's spec (quote aside)."""
    seen, out = set(), []
    for h in helpers:
        key = json.dumps(h[:-1])
        if key not in seen:
            seen.add(key)
            out.append(h)
    return out


def make_strips(seed, scale):
    rng = random.Random(seed)
    strips = []
    for kind, gen, count in zip(KINDS, GENERATORS, COUNTS):
        for _ in range(max(1, round(count * scale))):
            today, curve, helpers, opts = gen(rng)
            helpers = dedupe(helpers)
            fix_rate = opts.get("fix", curve[0] + curve[1] + (rng.choice([0.0, 0.0, 0.0025, -0.0025])))
            first = today - datetime.timedelta(120)
            fixings = {}
            for h in helpers:
                index = h[1] if h[0] in ("onfut", "ois") else "sofr"
                fixings[index] = [fix_rate, iso(first), "today" if rng.random() < 0.25 else "before"]
            style = opts.get("style", "typed" if rng.random() < 0.4 else "model")
            for h in helpers:
                if h[-1] is not None:
                    continue
                q = quote(curve, today, h, fix_rate)
                if style == "typed":
                    q = round(q * 200) / 200 if h[0] != "ois" else round(q, 5)
                h[-1] = q
            if "outlier" in opts:
                k = int(opts["outlier"] * len(helpers))
                size = opts["size"]
                if size == "copy" and len(helpers) > 1:
                    helpers[k][-1] = helpers[k - 1 if k else 1][-1]
                else:
                    size = 0.01 if size == "copy" else size
                    helpers[k][-1] += opts["sign"] * size * (100.0 if helpers[k][0] != "ois" else 1.0)
            strips.append({"id": len(strips), "kind": kind, "today": iso(today), "fixings": fixings,
                           "helpers": helpers})
    return strips


# ---- reading one strip on one build ----

O = {}
PREFIX = re.compile(r"^[\w./-]+:\d+: ")


def load():
    import orvane
    import orvane.indexes as ix
    import orvane.termstructures as ts
    from orvane.quotes import SimpleQuote
    from orvane.time import BusinessDayConvention, Date, DayCounter, Frequency, Period
    O.update(orvane=orvane, ts=ts, ix=ix, Q=SimpleQuote, BDC=BusinessDayConvention, D=Date, DC=DayCounter,
             F=Frequency, P=Period)


def odate(s):
    d = parse(s)
    return O["D"](d.day, d.month, d.year)


def make_helpers(strip):
    ts, Q, P, F = O["ts"], O["Q"], O["P"], O["F"]
    settings = O["orvane"].Settings()
    settings.set_evaluation_date(odate(strip["today"]))
    index = {"sofr": O["ix"].Sofr(None, settings), "estr": O["ix"].Estr(None, settings)}
    today = parse(strip["today"])
    for name, (rate, first, through) in strip["fixings"].items():
        d = parse(first)
        while d < today or (through == "today" and d == today):
            if d.weekday() < 5:
                try:
                    index[name].add_fixing(odate(iso(d)), rate)
                except O["orvane"].OrvaneError:  # a holiday of the index
                    pass
            d += datetime.timedelta(1)
    avg = {"S": ts.RateAveraging.Simple, "C": ts.RateAveraging.Compound}
    out = []
    for h in strip["helpers"]:
        if h[0] == "sfut":
            out.append(ts.SofrFutureRateHelper(Q(h[4]), h[2], h[3], F.Monthly if h[1] == "M" else F.Quarterly,
                                               settings))
        elif h[0] == "onfut":
            out.append(ts.OvernightIndexFutureRateHelper(Q(h[5]), odate(h[2]), odate(h[3]), index[h[1]], None,
                                                         avg[h[4]]))
        else:
            _, name, n, unit, settle, fn, fu, lag, a, rate = h
            out.append(ts.OISRateHelper(settle, P(n, unit), Q(rate), index[name], lag, O["BDC"].Following,
                                        F.Annual, P(fn, fu), settings, averaging_method=avg[a]))
    return out, settings


def make_curve(boot, ref, helpers):
    ts, dc = O["ts"], O["DC"].actual365_fixed()
    if boot.startswith("YC "):
        _, interp, how = boot.split()
        return ts.PiecewiseYieldCurve(ref, helpers, dc, interp, "iterative" if how == "it" else "global")
    if boot.startswith("CM "):
        return ts.PiecewiseConvexMonotoneForward(ref, helpers, dc, "iterative" if boot == "CM it" else "local")
    cls = {"LogLinDisc": "PiecewiseLogLinearDiscount", "LinearZero": "PiecewiseLinearZero",
           "FlatForward": "PiecewiseFlatForward", "LinearForward": "PiecewiseLinearForward",
           "CubicZero": "PiecewiseCubicZero"}[boot]
    return getattr(ts, cls)(ref, helpers, dc)


def read(strip, boot):
    """One case: {"outcome", "miss", "worst", "message", "stage", "dfs", "nodes", "cpu"}."""
    err = O["orvane"].OrvaneError
    out = {"miss": None, "worst": None, "message": None, "stage": None, "dfs": None, "nodes": None}
    t0 = time.process_time()
    stage = "helpers"
    try:
        helpers, settings = make_helpers(strip)
        stage = "construction"
        curve = make_curve(boot, odate(strip["today"]), helpers)
        stage = "read"
        curve.discount_date(curve.max_date())
    except Exception as e:  # noqa: BLE001 - any other exception type is itself a finding, kept in the message
        text = PREFIX.sub("", str(e)) if isinstance(e, err) else f"{type(e).__name__}: {e}"
        out.update(outcome="refused", stage=stage, message=text[:120])
        out["cpu"] = time.process_time() - t0
        return out
    pillars = [h.pillar_date() for h in helpers]
    # helpers sharing a pillar: the global bootstrap then fits by least squares, and need not reprice each
    out["shared"] = len({(d.year, d.month, d.day) for d in pillars}) < len(pillars)
    worst, at, raised = 0.0, None, None
    for k, h in enumerate(helpers):
        try:
            e = abs(h.quote_error())
        except err as x:
            raised = raised or (k, PREFIX.sub("", str(x))[:120])
            continue
        if not (e <= worst):  # NaN counts as furthest
            worst, at = e, k
    out["cpu"] = time.process_time() - t0
    out["miss"], out["worst"] = (worst if math.isfinite(worst) else str(worst)), at
    if raised:
        out.update(outcome="past", worst=raised[0], message="quote_error raised: " + raised[1])
    else:
        out["outcome"] = "within" if worst <= BOUND else "past"
    dfs = []
    for days in DF_DAYS:
        try:
            dfs.append(curve.discount(days / 365.0).hex())
        except err:
            dfs.append(None)
    out["dfs"] = dfs
    try:
        nodes = [v.hex() for v in curve.data()]
        out["nodes"] = f"{len(nodes)}:" + hashlib.sha1(",".join(nodes).encode()).hexdigest()[:16]
    except (AttributeError, err):
        out["nodes"] = None
    return out


def run(args):
    faulthandler.enable()
    use_build(args.build)
    load()
    strips = make_strips(args.seed, args.scale)
    if args.kinds:
        strips = [s for s in strips if s["kind"] in args.kinds]
    t0 = time.time()
    with open(args.out, "w") as f:
        for s in strips:
            f.write(json.dumps({"strip": s["id"], "spec": s}) + "\n")
            for boot in BOOTSTRAPS:
                r = read(s, boot)
                f.write(json.dumps({"strip": s["id"], "kind": s["kind"], "boot": boot, **r}) + "\n")
            f.flush()  # a crash leaves every strip before it on file
    print(f"{len(strips)} strips x {len(BOOTSTRAPS)} bootstraps in {time.time() - t0:.0f} s wall, build "
          f"{sys.modules['orvane'].__file__}; written to {args.out}")
    tables(load_cases(args.out))


# ---- reports ----

def load_cases(path, specs=None):
    """The cases of a run; `specs`, a dict, receives each strip's spec by id."""
    out = []
    with open(path) as f:
        for line in f:
            c = json.loads(line)
            if "boot" in c:
                out.append(c)
            elif specs is not None:
                specs[c["strip"]] = c["spec"]
    return out


def short(boot):
    return boot.replace("YC ", "").replace("LogLinear", "LL").replace("Linear", "Lin").replace(" it", ".it") \
        .replace(" gl", ".gl").replace("LinForward", "LinFwd").replace("FlatForward", "FlatFwd") \
        .replace("CubicZero", "CubZ").replace("LinZero", "LinZ").replace("Cubic", "Cub").replace("CM local", "CM.loc") \
        .replace("CM it", "CM.it").replace("LogLinDisc", "LLDisc")


def tables(cases):
    by = defaultdict(dict)
    for c in cases:
        by[c["strip"]][c["boot"]] = c
    kinds = [k for k in KINDS if any(c["kind"] == k for c in cases)]
    boots = [b for b in BOOTSTRAPS if any(c["boot"] == b for c in cases)]
    print("\nper kind and bootstrap: within/past/refused (past = built with a helper past 3e-7)")
    header = ["kind", "n"] + [short(b) for b in boots] + ["CMref>loc"]
    rows = []
    totals = Counter()
    for kind in kinds:
        strips = [s for s, bs in by.items() if next(iter(bs.values()))["kind"] == kind]
        row = [kind, len(strips)]
        for b in boots:
            n = Counter(by[s][b]["outcome"] for s in strips if b in by[s])
            totals.update({(b, o): v for o, v in n.items()})
            row.append(f"{n['within']}/{n['past']}/{n['refused']}")
        ev = sum(1 for s in strips if by[s].get("CM it", {}).get("outcome") == "refused"
                 and by[s].get("CM local", {}).get("outcome") == "within")
        totals["ev"] += ev
        rows.append(row + [ev])
    rows.append(["all", len(by)] + [f"{totals[(b, 'within')]}/{totals[(b, 'past')]}/{totals[(b, 'refused')]}"
                                    for b in boots] + [totals["ev"]])
    table(header, rows)
    print("\n'past' faults per kind and bootstrap (worst miss; Nsh: N of them with helpers sharing a pillar, which "
          "the global bootstrap fits by least squares; Nqe!: N where a helper's quote_error() raised on the built "
          "curve)")
    rows = []
    for kind in kinds:
        row = [kind]
        for b in boots:
            ps = [c for c in cases if c["kind"] == kind and c["boot"] == b and c["outcome"] == "past"]
            misses = [c["miss"] for c in ps if isinstance(c["miss"], float)]
            notes = [f"{max(misses):.1e}"] if misses else []
            shared = sum(1 for c in ps if c.get("shared"))
            raised = sum(1 for c in ps if c["message"])
            notes += [f"{shared}sh"] if shared else []
            notes += [f"{raised}qe!"] if raised else []
            row.append(f"{len(ps)} ({' '.join(notes)})" if ps else "-")
        rows.append(row)
    table(["kind"] + [short(b) for b in boots], rows)
    print("\nrefusal messages (first 60 chars, numbers as #), count per bootstrap")
    msgs = Counter()
    for c in cases:
        if c["outcome"] == "refused":
            msgs[(short(c["boot"]), re.sub(r"-?\d[\d.e+-]*", "#", c["message"])[:60])] += 1
    for (b, m), n in sorted(msgs.items(), key=lambda x: (-x[1]))[:40]:
        print(f"  {n:5}  {b:8} {m}")
    cpu = sorted(((c["cpu"], c["strip"], c["boot"]) for c in cases), reverse=True)
    print(f"\ncpu: total {sum(c[0] for c in cpu):.1f} s; slowest " +
          ", ".join(f"{t:.2f}s strip {s} {b}" for t, s, b in cpu[:5]))


def table(header, rows):
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    for r in [header] + rows:
        print("  " + "  ".join(str(c).rjust(w) if i else str(c).ljust(w) for i, (c, w) in enumerate(zip(r, widths))))


def compare(a_path, b_path, limit):
    sa, sb = {}, {}
    a = {(c["strip"], c["boot"]): c for c in load_cases(a_path, sa)}
    b = {(c["strip"], c["boot"]): c for c in load_cases(b_path, sb)}
    for k in a:
        a[k]["spec"] = sa[k[0]]
    for k in b:
        b[k]["spec"] = sb[k[0]]
    print(f"A = {a_path} ({len(a)} cases)\nB = {b_path} ({len(b)} cases)")
    same_spec = sum(1 for k in a if k in b and a[k]["spec"] == b[k]["spec"])
    print(f"cases in both with the same strip: {same_spec}; only in A: {len(set(a) - set(b))}; "
          f"only in B: {len(set(b) - set(a))}")
    trans, both, moved = Counter(), Counter(), Counter()
    changes = defaultdict(list)
    for k in sorted(set(a) & set(b)):
        x, y = a[k], b[k]
        if x["spec"] != y["spec"]:
            changes["strip differs"].append((k, "", ""))
            continue
        trans[(x["kind"], x["boot"], x["outcome"], y["outcome"])] += 1
        if x["outcome"] != y["outcome"]:
            changes[f"{x['outcome']}->{y['outcome']}"].append((k, describe(x), describe(y)))
        elif x["outcome"] == "refused" and x["message"] != y["message"]:
            changes["message changed"].append((k, x["message"], y["message"]))
        if x["outcome"] != "refused" and y["outcome"] != "refused":
            dd = [i for i, (p, q) in enumerate(zip(x["dfs"], y["dfs"])) if p != q]
            nodes = x["nodes"] != y["nodes"]
            both[(x["boot"], x["outcome"], y["outcome"])] += 1
            if dd or nodes:
                moved[(x["boot"], x["outcome"], y["outcome"])] += 1
                delta = max((abs(float.fromhex(p) - float.fromhex(q)) for p, q in zip(x["dfs"], y["dfs"])
                             if p and q and p != q), default=0.0)
                changes[f"{x['outcome']}->{y['outcome']}, curve changed"].append(
                    (k, f"dfs differ at days {[DF_DAYS[i] for i in dd]} (max |d| {delta:.2e})"
                        + ("; nodes differ" if nodes else ""), f"miss {fmt(x['miss'])} -> {fmt(y['miss'])}"))
    print("\noutcome transitions A -> B per bootstrap (changed only)")
    rows = Counter()
    for (kind, boot, o1, o2), n in trans.items():
        if o1 != o2:
            rows[(boot, o1, o2)] += n
    for (boot, o1, o2), n in sorted(rows.items(), key=lambda x: (BOOTSTRAPS.index(x[0][0]), x[0][1:])):
        print(f"  {boot:16} {o1:8} -> {o2:8} {n}")
    print("\nbuilt on both: curves whose discount factors or nodes differ (bit for bit), of those built")
    for (boot, o1, o2), n in sorted(both.items(), key=lambda x: (BOOTSTRAPS.index(x[0][0]), x[0][1:])):
        print(f"  {boot:16} {o1:8} -> {o2:8} {moved[(boot, o1, o2)]} of {n}")
    print("\nper kind, changed outcomes")
    rows = Counter()
    for (kind, boot, o1, o2), n in trans.items():
        if o1 != o2:
            rows[(kind, o1, o2)] += n
    for (kind, o1, o2), n in sorted(rows.items()):
        print(f"  {kind:30} {o1:8} -> {o2:8} {n}")
    for what, items in sorted(changes.items()):
        print(f"\n{what}: {len(items)}")
        for (s, boot), p, q in items[:limit]:
            kind = a[(s, boot)]["kind"]
            print(f"  strip {s} [{kind}] {boot}: {p}  =>  {q}")
        if len(items) > limit:
            print(f"  ... {len(items) - limit} more (--limit)")


def fmt(m):
    return f"{m:.2e}" if isinstance(m, float) else str(m)


def describe(c):
    if c["outcome"] == "refused":
        return f"refused ({c['stage']}): {c['message']}"
    return f"{c['outcome']} miss {fmt(c['miss'])} at helper {c['worst']}"


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    r = sub.add_parser("run")
    r.add_argument("--build", default="build/dev", help="build directory holding python/orvane*.so")
    r.add_argument("--out", required=True, help="the JSONL file written")
    r.add_argument("--seed", type=int, default=136)
    r.add_argument("--scale", type=float, default=1.0, help="strips per kind, a multiple of the default counts")
    r.add_argument("--kinds", nargs="*", help="only these kinds")
    t = sub.add_parser("table")
    t.add_argument("file")
    c = sub.add_parser("compare")
    c.add_argument("a")
    c.add_argument("b")
    c.add_argument("--limit", type=int, default=200, help="cases listed per kind of change")
    args = p.parse_args()
    if args.cmd == "run":
        run(args)
    elif args.cmd == "table":
        tables(load_cases(args.file))
    else:
        compare(args.a, args.b, args.limit)


if __name__ == "__main__":
    main()
