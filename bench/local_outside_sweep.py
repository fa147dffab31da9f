"""Local-bootstrap refusals on strips of kinds the other sweeps lack: does every refusal name a helper, and does its
report of what leaving out one quote at a time finds point at the wrong quote?

Strips (seeded, 1,430 at --scale 1). Their right quotes are priced by the library (the index's forward over each
deposit's, FRA's and future's window, MakeVanillaSwap and MakeOis at par) on a DiscountCurve of weekly nodes off a
smooth curve of continuous forwards, so a curve with every forward positive reprices them all; helpers sharing a
pillar are dropped (the first kept). Kinds:
- sparse mistyped: 3 to 7 annual swaps on 6M Euribor between 1Y and 60Y (a 6M deposit first in half of them) on any
  day of 2015-2030, weekends included;
- month-end dates: evaluation on a month end, a year end, a weekend or a holiday (29 Feb, 31 Dec, 25 Dec, 1 Jan,
  30 Apr, Sunday 31 Mar 2024, ...), Euribor deposits, FRAs and annual or semiannual swaps, or ESTR OIS;
- mixed close pillars: 1M, 3M and 6M deposits, FRAs on 3M and 6M Euribor, IMM futures, spot ESTR OIS and a few
  swaps together, their pillars days apart or crossing (an FRA ending after a future that starts before it);
- FRA ladder: a deposit and FRAs starting every month (windows overlapping by all but a month), then swaps; the wrong
  quote among the FRAs;
- hump, wrong in it: humped or inverted curves (Euribor deposit, FRAs and swaps, or OIS), the wrong quote at or beside
  the highest quoted rate;
- long monthly OIS: 100 to 300 monthly ESTR OIS, the wrong quote among the first or the last five;
- near the floor: forwards falling from 2-12% to 0.1-20 bp above zero (OIS, Euribor to 10-40Y, 12-60 monthly OIS),
  one quote 0.3-5 bp off or mistyped; and "near the floor, all right", every quote right;
- two wrong: Euribor or OIS strips with two quotes mistyped;
- extreme levels: flat or gently sloped forwards of 1e-6, 3e-5 or ln 3 (quotes near 200%), one quote mistyped; and
  "extreme levels, all right": forwards of 1e-7 to 1e-4 or quotes of 150-250%, every quote right;
- last wrong: the helper of the latest pillar mistyped (Euribor to 10-50Y, OIS, or a deposit and 3-8 futures);
- forward-starting OIS: spot ESTR OIS and OIS starting 1M-3Y after spot;
- 3M/6M index mix: deposits on one Euribor tenor, FRAs on the other, swaps against either (per swap);
- SOFR with a payment lag: SOFR OIS paying 2 days after accrual (which the proof before the solves does not read).
Typos: /100, x10, a digit slip (two adjacent significant digits swapped, or one moved by 1), the sign flipped, 100 bp
off (a 1 bp move typed as 100 bp), the rate typed in bp (x1e4), the neighbour's quote copied, 2-9 bp off; on futures
the same on the price, "in bp" typing the rate instead of the price.

Each strip is read on the local bootstrap (PiecewiseConvexMonotoneForward(today, helpers, Actual/365, "local")) with
its wrong quote(s) and corrected, each read timed in CPU time (the library computes on the calling thread), the best
of up to 3 while a read takes under 0.3 s; a read over --slow seconds is not repeated and is marked slow; a strip
whose reads exceed --kill seconds of wall time is abandoned (its worker killed) and marked timeout. Per read:
built (the discount factors at the helpers' pillars and the nodes, as hex) or refused (the message after its
"file:line: " prefix, at construction or at the first read). Each refusal is classed:
- no helper: the message names no helper (no "quoted ...");
- wrong alone / wrong among others / others only: the helpers whose removal the report says lets the others fit are
  the wrong quote(s) alone, include them with right ones, or are right ones only (on a strip with no wrong quote
  every removal is of a right one);
- no removal: it names a helper but reports no removal.

  bench/.peers/bin/python bench/local_outside_sweep.py run --build build/dev --out /tmp/outside_main.json
  bench/.peers/bin/python bench/local_outside_sweep.py run --build ../orvane-other/build/dev \\
      --out /tmp/outside_other.json --strips /tmp/outside_main.json
  bench/.peers/bin/python bench/local_outside_sweep.py compare /tmp/outside_main.json /tmp/outside_other.json

`run --strips FILE` reads the strips recorded in an earlier run (the same inputs to the bit); without it the strips
are generated from --seed and priced on the build read. `compare A B` counts classes per kind side by side, lists the
strips whose class changed, that build on one run and not the other, or whose built discount factors differ; a single
file prints its counts, the refusals naming no helper (with their inputs) and the costliest refusals.
"""

import argparse
import datetime
import json
import math
import multiprocessing
import multiprocessing.connection
import os
import random
import re
import statistics
import sys
import time
from collections import Counter

from benchkit import add_build_argument, module_dir
from bootstrap_sweep import imm_dates as bs_imm_dates
from bootstrap_sweep import label, table  # the reports read as the other sweeps'

KINDS = ["sparse mistyped", "month-end dates", "mixed close pillars", "FRA ladder", "hump, wrong in it",
         "long monthly OIS", "near the floor", "near the floor, all right", "two wrong", "extreme levels",
         "extreme levels, all right", "last wrong", "forward-starting OIS", "3M/6M index mix",
         "SOFR with a payment lag"]
# strips per kind at --scale 1
COUNTS = [150, 120, 130, 80, 110, 40, 120, 50, 100, 110, 50, 90, 100, 100, 80]
TYPOS = ["/100", "x10", "digit slip", "sign", "100bp", "in bp", "copy neighbour", "2-9bp"]
CLASSES = ["no helper", "wrong alone", "wrong among others", "others only", "no removal"]
REPEAT_UNDER = 0.3  # a read faster than this is repeated (best of 3)


# ---- the market: continuous forwards f(t) = a + b e^(-t/s) + c (t/u) e^(-t/u), t in years (Actual/365) ----

def log_discount(curve, t):
    a, b, s, c, u = curve
    return -(a * t + b * s * (1.0 - math.exp(-t / s)) + c * u * (1.0 - math.exp(-t / u) * (1.0 + t / u)))


# ---- strips as plain data: ["dep", index months, q], ["fra", start months, index months, q], ["fut", iso, price],
# ["swap", years, "A" | "S", index months, q], ["ois", "estr" | "sofr", n, unit, settlement days,
# forward-start months, payment lag, q] ----

def random_date(rng, lo=2015, hi=2030):
    start = datetime.date(lo, 1, 1)
    return start + datetime.timedelta(days=rng.randrange((datetime.date(hi, 12, 31) - start).days))


MONTH_ENDS = [(31, 1, 2025), (28, 2, 2025), (29, 2, 2024), (31, 3, 2024), (30, 4, 2025), (31, 5, 2024),
              (30, 6, 2023), (31, 8, 2025), (30, 9, 2022), (31, 10, 2026), (30, 11, 2024), (31, 12, 2021),
              (31, 12, 2024), (30, 12, 2022), (29, 12, 2023), (25, 12, 2024), (1, 1, 2025), (2, 1, 2023),
              (28, 2, 2027), (31, 7, 2027)]


def dmy(d):
    return [d.day, d.month, d.year]


def imm_dates(today, count):
    """The next `count` third Wednesdays of March, June, September and December after `today` (a date)."""
    return bs_imm_dates((today.day, today.month, today.year), count)


def ns_curve(rng, shape, level=None):
    """Continuous-forward parameters (a, b, s, c, u) of a curve of the given shape."""
    level = rng.uniform(0.005, 0.06) if level is None else level
    if shape == "upward":
        return [level, -rng.uniform(0.2, 0.8) * level, rng.uniform(1, 5), 0.0, 1.0]
    if shape == "inverted":
        return [level, rng.uniform(0.3, 1.5) * level, rng.uniform(0.5, 4), 0.0, 1.0]
    if shape == "humped":
        return [level, -rng.uniform(0.0, 0.5) * level, rng.uniform(1, 4), rng.uniform(0.5, 2.5) * level,
                rng.uniform(1, 5)]
    if shape == "flat":
        return [level, 0.0, 1.0, 0.0, 1.0]
    raise ValueError(shape)


def euribor_helpers(rng, index, longest=30, fras=True):
    out = [["dep", index, None]]
    if fras:
        out += [["fra", m, index, None] for m in sorted(rng.sample(range(1, 19), rng.randint(0, 4)))]
    years = sorted(rng.sample(range(2, longest + 1), rng.randint(3, min(10, longest - 1))))
    return out + [["swap", y, "A", index, None] for y in years]


def ois_helpers(rng, count=None, index="estr", lag=0):
    tenors = [(1, "Weeks"), (2, "Weeks"), (1, "Months"), (2, "Months"), (3, "Months"), (6, "Months"),
              (9, "Months"), (1, "Years"), (18, "Months"), (2, "Years"), (3, "Years"), (4, "Years"), (5, "Years"),
              (7, "Years"), (10, "Years"), (12, "Years"), (15, "Years"), (20, "Years"), (30, "Years")]
    picked = sorted(rng.sample(range(len(tenors)), count or rng.randint(5, 14)))
    return [["ois", index, *tenors[k], 2, 0, lag, None] for k in picked]


def gen_sparse(rng):
    years = sorted(rng.sample(range(1, 61), rng.randint(3, 7)))
    helpers = ([["dep", 6, None]] if rng.random() < 0.5 else []) + [["swap", y, "A", 6, None] for y in years]
    return random_date(rng), ns_curve(rng, rng.choice(["upward", "inverted", "humped", "flat"])), helpers, \
        [(rng.randrange(len(helpers)), rng.choice(TYPOS))]


def gen_month_end(rng):
    today = datetime.date(*rng.choice(MONTH_ENDS)[::-1])
    pick = rng.random()
    if pick < 0.4:
        helpers = euribor_helpers(rng, rng.choice([3, 6]))
    elif pick < 0.7:
        index = rng.choice([3, 6])
        helpers = [["dep", index, None]] + [["swap", y, rng.choice("AS"), index, None]
                                            for y in sorted(rng.sample(range(1, 31), rng.randint(3, 9)))]
        seen = set()  # an annual and a semiannual swap of one tenor share a pillar
        helpers = [h for h in helpers if h[0] != "swap" or not (h[1] in seen or seen.add(h[1]))]
    else:
        helpers = ois_helpers(rng)
    return today, ns_curve(rng, rng.choice(["upward", "inverted", "humped"])), helpers, \
        [(rng.randrange(len(helpers)), rng.choice(TYPOS))]


def gen_mixed(rng):
    today = random_date(rng, 2019, 2028)
    helpers = [["dep", m, None] for m in sorted(rng.sample([1, 3, 6], rng.randint(1, 3)))]
    helpers += [["fra", m, 3, None] for m in sorted(rng.sample(range(1, 10), rng.randint(1, 4)))]
    helpers += [["fra", m, 6, None] for m in sorted(rng.sample(range(1, 7), rng.randint(0, 2)))]
    helpers += [["fut", d, None] for d in imm_dates(today, rng.randint(2, 6))[rng.randint(0, 1):]]
    helpers += [["ois", "estr", n, u, 2, 0, 0, None] for n, u in
                rng.sample([(1, "Months"), (2, "Months"), (3, "Months"), (4, "Months"), (6, "Months"),
                            (9, "Months"), (1, "Years"), (18, "Months")], rng.randint(1, 4))]
    helpers += [["swap", y, "A", 3, None] for y in sorted(rng.sample([2, 3, 4, 5, 7], rng.randint(0, 3)))]
    return today, ns_curve(rng, rng.choice(["upward", "inverted", "humped"])), helpers, \
        [(rng.randrange(len(helpers)), rng.choice(TYPOS))]


def gen_ladder(rng):
    """A deposit and FRAs starting every month (windows overlapping by all but a month), then swaps; the wrong quote
    among the FRAs."""
    index = rng.choice([3, 6])
    last = rng.randint(9, 24 - index)
    helpers = [["dep", index, None]] + [["fra", m, index, None] for m in range(1, last + 1)]
    helpers += [["swap", y, "A", index, None] for y in sorted(rng.sample(range(3, 16), rng.randint(1, 5)))]
    return random_date(rng), ns_curve(rng, rng.choice(["upward", "inverted", "humped"])), helpers, \
        [(rng.randint(1, last), rng.choice(TYPOS + ["small", "small"]))]


def gen_hump(rng):
    shape = rng.choice(["humped", "humped", "inverted"])
    curve = ns_curve(rng, shape)
    if shape == "humped":  # a pronounced hump 1-5 years out
        curve[3], curve[4] = rng.uniform(1.0, 3.0) * curve[0], rng.uniform(0.7, 3.0)
    helpers = euribor_helpers(rng, rng.choice([3, 6]), 30, fras=rng.random() < 0.5) if rng.random() < 0.6 \
        else ois_helpers(rng, rng.randint(8, 16))
    return random_date(rng), curve, helpers, [("hump", rng.choice(TYPOS + ["2-9bp", "2-9bp"]))]


def gen_long(rng):
    n = rng.randint(100, 300)
    helpers = [["ois", "estr", k + 1, "Months", 2, 0, 0, None] for k in range(n)]
    at = rng.randrange(5) if rng.random() < 0.5 else n - 1 - rng.randrange(5)
    return random_date(rng, 2018, 2028), ns_curve(rng, rng.choice(["upward", "inverted", "humped"])), helpers, \
        [(at, rng.choice(TYPOS))]


def floor_curve(rng):
    """Forwards falling from 2-12% to 0.1-20 bp above zero."""
    return [10.0 ** rng.uniform(-5, -2.7), rng.uniform(0.02, 0.12), rng.uniform(0.3, 4.0), 0.0, 1.0]


def floor_helpers(rng):
    pick = rng.random()
    if pick < 0.4:
        return ois_helpers(rng)
    if pick < 0.8:
        return euribor_helpers(rng, rng.choice([3, 6]), rng.choice([10, 20, 40]))
    return [["ois", "estr", k + 1, "Months", 2, 0, 0, None] for k in range(rng.randint(12, 60))]


def gen_floor(rng):
    helpers = floor_helpers(rng)
    return random_date(rng), floor_curve(rng), helpers, \
        [(rng.randrange(len(helpers)), rng.choice(["small"] * 4 + TYPOS))]


def gen_floor_right(rng):
    return random_date(rng), floor_curve(rng), floor_helpers(rng), []


def gen_two(rng):
    helpers = euribor_helpers(rng, rng.choice([3, 6])) if rng.random() < 0.5 else ois_helpers(rng)
    at = rng.sample(range(len(helpers)), 2)
    return random_date(rng), ns_curve(rng, rng.choice(["upward", "inverted", "humped"])), helpers, \
        [(k, rng.choice(TYPOS)) for k in sorted(at)]


def gen_extreme(rng):
    level = rng.choice([1e-6, 3e-5, math.log(3.0)])
    curve = [level, rng.choice([0.0, 0.3, -0.3]) * level, rng.uniform(1, 5), 0.0, 1.0]
    helpers = euribor_helpers(rng, rng.choice([3, 6]), 30) if rng.random() < 0.5 else ois_helpers(rng)
    return random_date(rng), curve, helpers, [(rng.randrange(len(helpers)), rng.choice(TYPOS))]


def gen_extreme_right(rng):
    """Flat or sloped strips at forwards of 1e-7 to 1e-4 or 150-250% quotes, every quote right."""
    level = rng.choice([10.0 ** rng.uniform(-7, -4), math.log1p(rng.uniform(1.5, 2.5))])
    curve = [level, rng.choice([0.0, 0.3, -0.3, 0.9]) * level, rng.uniform(0.5, 5), 0.0, 1.0]
    helpers = euribor_helpers(rng, rng.choice([3, 6]), 30) if rng.random() < 0.5 else ois_helpers(rng)
    return random_date(rng), curve, helpers, []


def gen_last(rng):
    pick = rng.random()
    today = random_date(rng)
    if pick < 0.35:
        helpers = euribor_helpers(rng, rng.choice([3, 6]), rng.choice([10, 30, 50]))
    elif pick < 0.7:
        helpers = ois_helpers(rng)
    else:
        helpers = [["dep", 3, None]] + [["fut", d, None] for d in imm_dates(today, rng.randint(3, 8))]
    return today, ns_curve(rng, rng.choice(["upward", "inverted", "humped"])), helpers, [("last", rng.choice(TYPOS))]


def gen_forward_ois(rng):
    spot = ois_helpers(rng, rng.randint(2, 8))
    fwd = [["ois", "estr", n, u, 2, s, 0, None] for s, (n, u) in
           zip(sorted(rng.sample([1, 2, 3, 6, 9, 12, 18, 24, 36], rng.randint(2, 5))),
               [rng.choice([(1, "Months"), (3, "Months"), (6, "Months"), (1, "Years"), (2, "Years"), (5, "Years")])
                for _ in range(9)])]
    helpers = spot + fwd
    return random_date(rng), ns_curve(rng, rng.choice(["upward", "inverted", "humped"])), helpers, \
        [(rng.randrange(len(helpers)), rng.choice(TYPOS))]


def gen_index_mix(rng):
    a = rng.choice([3, 6])
    b = 9 - a
    helpers = [["dep", a, None]] + ([["dep", b, None]] if rng.random() < 0.4 else [])
    helpers += [["fra", m, b, None] for m in sorted(rng.sample(range(1, 19), rng.randint(1, 4)))]
    helpers += [["swap", y, rng.choice("AS"), rng.choice([a, b]), None]
                for y in sorted(rng.sample(range(2, 31), rng.randint(3, 8)))]
    return random_date(rng), ns_curve(rng, rng.choice(["upward", "inverted", "humped"])), helpers, \
        [(rng.randrange(len(helpers)), rng.choice(TYPOS))]


def gen_sofr(rng):
    helpers = ois_helpers(rng, index="sofr", lag=2)
    return random_date(rng, 2019, 2030), ns_curve(rng, rng.choice(["upward", "inverted", "humped"])), helpers, \
        [(rng.randrange(len(helpers)), rng.choice(TYPOS))]


GENERATORS = [gen_sparse, gen_month_end, gen_mixed, gen_ladder, gen_hump, gen_long, gen_floor, gen_floor_right,
              gen_two, gen_extreme, gen_extreme_right, gen_last, gen_forward_ois, gen_index_mix, gen_sofr]


def mistype(rng, typo, right, neighbour, price):
    """The quote `right` as a typist gets it wrong; `price` for a futures price."""
    if typo == "/100":
        return right / 100
    if typo == "x10":
        return right * 10
    if typo == "sign":
        return -right
    if typo == "100bp":
        return right + rng.choice([-1, 1]) * (1.0 if price else 0.01)
    if typo == "in bp":
        return 1.0 - right / 100 if price else right * 1e4  # a price typed as its rate; a rate typed in bp
    if typo == "copy neighbour":
        return neighbour
    if typo == "2-9bp":
        return right + rng.choice([-1, 1]) * rng.randint(2, 9) * (0.01 if price else 1e-4)
    if typo == "small":  # 0.3-5 bp
        return right + rng.choice([-1, 1]) * rng.uniform(0.3, 5) * (0.01 if price else 1e-4)
    # a digit slip: two adjacent significant digits swapped, or one moved by 1, among the first four
    mantissa, exponent = f"{abs(right):.15e}".split("e")
    digits = list(mantissa.replace(".", ""))
    i = rng.randrange(3)
    if digits[i] != digits[i + 1] and rng.random() < 0.6:
        digits[i], digits[i + 1] = digits[i + 1], digits[i]
    else:
        j = rng.randrange(1, 4)
        digits[j] = str((int(digits[j]) + rng.choice([1, 9])) % 10)
    value = float(f"{digits[0]}.{''.join(digits[1:])}e{exponent}")
    return math.copysign(value, right)


# ---- helpers on one build ----

O = {}


def load(build):
    sys.path.insert(0, build)
    import orvane
    import orvane.instruments as ins
    import orvane.termstructures as ts
    from orvane.indexes import Estr, Euribor, Sofr
    from orvane.quotes import SimpleQuote
    from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period
    O.update(orvane=orvane, ins=ins, ts=ts, Estr=Estr, Euribor=Euribor, Sofr=Sofr, Q=SimpleQuote,
             BDC=BusinessDayConvention, Calendar=Calendar, Date=Date, DC=DayCounter, Frequency=Frequency, Period=Period)


def make_helpers(today, specs, values):
    ts, P, Q, D = O["ts"], O["Period"], O["Q"], O["Date"]
    settings = O["orvane"].Settings()
    settings.set_evaluation_date(D(*today))
    euribor = {m: O["Euribor"](P(m, "Months"), None, settings) for m in (1, 3, 6)}
    overnight = {"estr": O["Estr"](None, settings), "sofr": O["Sofr"](None, settings)}
    out = []
    for h, v in zip(specs, values):
        if h[0] == "dep":
            out.append(ts.DepositRateHelper(Q(v), euribor[h[1]]))
        elif h[0] == "fra":
            out.append(ts.FraRateHelper(Q(v), P(h[1], "Months"), euribor[h[2]]))
        elif h[0] == "fut":
            y, m, d = map(int, h[1].split("-"))
            out.append(ts.FuturesRateHelper.from_index(Q(v), D(d, m, y), euribor[3], Q(0.0), ts.FuturesType.Imm))
        elif h[0] == "swap":
            freq = O["Frequency"].Annual if h[2] == "A" else O["Frequency"].Semiannual
            out.append(ts.SwapRateHelper(Q(v), P(h[1], "Years"), O["Calendar"].target(), freq,
                                         O["BDC"].ModifiedFollowing, O["DC"].thirty360_bond_basis(), euribor[h[3]]))
        else:
            _, index, n, unit, settle, start, lag, _ = h
            out.append(ts.OISRateHelper(settle, P(n, unit), Q(v), overnight[index], lag, O["BDC"].Following,
                                        O["Frequency"].Annual, P(start, "Months"), settings))
    return out, settings


def market_curve(today, curve, horizon):
    """The curve as the library's DiscountCurve: log-linear between weekly nodes (forwards flat between them, each
    the node week's average of the smooth curve's, so positive where it is)."""
    base = datetime.date(today[2], today[1], today[0])
    days = list(range(0, (horizon - base).days + 60, 7))
    D = O["Date"]
    dates = [D(*dmy(base + datetime.timedelta(days=k))) for k in days]
    dfs = [math.exp(log_discount(curve, k / 365.0)) for k in days]
    return O["ts"].DiscountCurve(dates, dfs, O["DC"].actual365_fixed(), None, "LogLinear")


def price(today, curve, specs):
    """Each helper's right quote on the curve, priced by the library on its own dates and schedules: deposits, FRAs
    and futures as the index's simple Actual/360 forward over the helper's window, swaps and OIS at par
    (MakeVanillaSwap, MakeOis) with the index forecasting and discounting on the curve."""
    helpers, _ = make_helpers(today, specs, [0.01] * len(specs))
    horizon = max(datetime.date(d.year, d.month, d.day) for d in (h.latest_date() for h in helpers))
    market = market_curve(today, curve, horizon)
    P, ins = O["Period"], O["ins"]
    settings = O["orvane"].Settings()
    settings.set_evaluation_date(O["Date"](*today))
    euribor = {m: O["Euribor"](P(m, "Months"), market, settings) for m in (1, 3, 6)}
    overnight = {"estr": O["Estr"](market, settings), "sofr": O["Sofr"](market, settings)}
    a360, bond = O["DC"].actual360(), O["DC"].thirty360_bond_basis()
    out = []
    for h, helper in zip(specs, helpers):
        if h[0] in ("dep", "fra", "fut"):
            s, e = helper.earliest_date(), helper.maturity_date()
            rate = (market.discount_date(s) / market.discount_date(e) - 1.0) / a360.year_fraction(s, e)
            out.append(100.0 * (1.0 - rate) if h[0] == "fut" else rate)
        elif h[0] == "swap":
            swap = ins.MakeVanillaSwap(P(h[1], "Years"), euribor[h[3]], settings,
                                       fixed_leg_tenor=P(12 if h[2] == "A" else 6, "Months"),
                                       fixed_leg_day_count=bond).build()
            out.append(swap.fair_rate())
        else:
            _, index, n, unit, settle, start, lag, _ = h
            swap = ins.MakeOis(P(n, unit), overnight[index], settings, forward_start=P(start, "Months"),
                               payment_lag=lag).build()
            out.append(swap.fair_rate())
    return out


def distinct_pillars(today, specs):
    """The positions of the helpers kept: the first of those sharing a pillar (a bootstrap refuses two helpers on
    one pillar at construction, whatever their quotes), and the pillars' dates."""
    helpers, _ = make_helpers(today, specs, [0.01] * len(specs))
    pillars = [iso(h.pillar_date()) for h in helpers]
    kept = [k for k, p in enumerate(pillars) if p not in pillars[:k]]
    return kept, [pillars[k] for k in kept]


def build_strips(seed, scale):
    """Every strip: {"id", "kind", "today", "curve", "helpers" (right quotes), "wrong": [{"at", "typo", "value"}]}."""
    rng = random.Random(seed)
    out = []
    for kind, gen, count in zip(KINDS, GENERATORS, COUNTS):
        for _ in range(max(1, round(count * scale))):
            today, curve, specs, wrongs = gen(rng)
            today = dmy(today)
            kept, pillars = distinct_pillars(today, specs)
            specs = [specs[k] for k in kept]
            quotes = price(today, curve, specs)
            helpers = [h[:-1] + [q] for h, q in zip(specs, quotes)]
            wrong, taken = [], set()
            for at, typo in wrongs:
                if at == "hump":  # the helper of the highest quoted rate, or one beside it
                    top = max(range(len(helpers)), key=lambda k: quotes[k] if specs[k][0] != "fut" else 0.0)
                    at = min(max(top + rng.choice([-1, 0, 0, 1]), 0), len(helpers) - 1)
                elif at == "last":  # the helper of the latest pillar
                    at = max(range(len(helpers)), key=lambda k: pillars[k])
                else:  # its position among the helpers kept, or the nearest kept one's
                    at = min(range(len(kept)), key=lambda k: (abs(kept[k] - at), k))
                while at in taken:
                    at = (at + 1) % len(helpers)
                taken.add(at)
                right = quotes[at]
                neighbour = quotes[at - 1] if at else quotes[at + 1]
                value = mistype(rng, typo, right, neighbour, specs[at][0] == "fut")
                if value == right:  # a zero quote or an equal neighbour
                    typo, value = "2-9bp", right + 5e-4 * (100.0 if specs[at][0] == "fut" else 1.0)
                wrong.append({"at": at, "typo": typo, "value": value})
            out.append({"id": len(out), "kind": kind, "today": today, "curve": curve, "helpers": helpers,
                        "wrong": wrong})
    return out


# ---- reads ----

PREFIX = re.compile(r"^[\w./-]+:\d+: ")
DATE = r"\d{4}-\d{2}-\d{2}"
REMOVAL = re.compile(rf"without the quote of the .+? quoted (\S+) \(maturity ({DATE}), pillar ({DATE})\)")


def iso(d):
    return f"{d.year:04}-{d.month:02}-{d.day:02}"


def cpu():
    return time.process_time()


def solve(today, specs, values, hexes=True):
    """One read on the local bootstrap: (cpu seconds, result), the curve constructed and read (discount(0.5))."""
    helpers, settings = make_helpers(today, specs, values)
    t0, curve = cpu(), None
    try:
        curve = O["ts"].PiecewiseConvexMonotoneForward(O["Date"](*today), helpers, O["DC"].actual365_fixed(),
                                                       "local")
        curve.discount(0.5)
    except O["orvane"].OrvaneError as e:
        seconds = cpu() - t0
        message = PREFIX.sub("", str(e))
        return seconds, {"built": False, "message": message, "removed": removed(message, helpers),
                         "construction": curve is None}
    seconds = cpu() - t0
    out = {"built": True}
    if hexes:
        out["dfs"] = [curve.discount_date(h.pillar_date()).hex() for h in helpers]
        out["nodes"] = [v.hex() for v in curve.data()]
        out["miss"] = max(abs(h.quote_error()) / (1.0 if s[0] == "fut" else 0.01) for h, s in zip(helpers, specs))
    return seconds, out


def removed(message, helpers):
    """The helpers whose removal the refusal reports lets the others fit (by dates and quote); -1 for one that
    matches none."""
    found = []
    for q, m, p in REMOVAL.findall(message):
        q = q.rstrip(".")
        hit = [k for k, h in enumerate(helpers) if iso(h.maturity_date()) == m and iso(h.pillar_date()) == p
               and (repr(h.quote_value()) == q or f"{h.quote_value():.17g}".startswith(q)
                    or _close(h.quote_value(), q))]
        found += hit[:1] or [-1]
    return sorted(set(found))


def _close(x, text):
    try:
        return math.isclose(x, float(text), rel_tol=1e-12, abs_tol=0.0)
    except ValueError:
        return False


def classify(result, wrong):
    """The class of a refusal, given the wrong quotes' positions."""
    message = result["message"]
    if not re.search(r" quoted |its quote unreadable", message):
        return "no helper"
    named = set(result["removed"])
    if not named:
        return "no removal"
    hits = named & set(wrong)
    if not hits:
        return "others only"
    return "wrong alone" if named <= set(wrong) else "wrong among others"


def timed(today, specs, values, slow):
    """The best of up to 3 reads while each takes under REPEAT_UNDER seconds; a read over `slow` marked slow."""
    seconds, result = solve(today, specs, values)
    best = seconds
    for _ in range(2):
        if seconds >= REPEAT_UNDER:
            break
        seconds, _ = solve(today, specs, values, hexes=False)
        best = min(best, seconds)
    result["cpu"] = best
    if best > slow:
        result["slow"] = True
    return result


def read(strip, slow):
    specs = strip["helpers"]
    right = [h[-1] for h in specs]
    out = {"id": strip["id"]}
    if strip["wrong"]:
        values = list(right)
        for w in strip["wrong"]:
            values[w["at"]] = w["value"]
        out["wrong"] = timed(strip["today"], specs, values, slow)
        if not out["wrong"]["built"]:
            out["wrong"]["class"] = classify(out["wrong"], [w["at"] for w in strip["wrong"]])
    out["right"] = timed(strip["today"], specs, right, slow)
    if not out["right"]["built"]:
        out["right"]["class"] = classify(out["right"], [])
    return out


# ---- a pool of workers, each killed and replaced when a strip takes longer than the bound ----

def worker(build, conn, strips, slow):
    load(build)
    while True:
        n = conn.recv()
        if n is None:
            return
        try:
            conn.send(read(strips[n], slow))
        except Exception as e:  # noqa: BLE001 - the harness's own failure, as text
            conn.send({"id": strips[n]["id"], "harness": f"{type(e).__name__}: {e}"})


def run_pool(build, strips, jobs, slow, kill):
    ctx = multiprocessing.get_context("fork")
    todo = sorted(range(len(strips)), key=lambda n: -len(strips[n]["helpers"]))  # the long strips first
    results, busy = {}, {}  # busy: connection -> (process, strip, started)
    reported = 0
    started = time.perf_counter()

    def start():
        parent, child = ctx.Pipe()
        p = ctx.Process(target=worker, args=(build, child, strips, slow), daemon=True)
        p.start()
        return parent, p

    idle = [start() for _ in range(jobs)]
    while todo or busy:
        while idle and todo:
            conn, p = idle.pop()
            n = todo.pop(0)
            conn.send(n)
            busy[conn] = (p, n, time.perf_counter())
        for conn in multiprocessing.connection.wait(list(busy), timeout=1.0):
            p, n, _ = busy.pop(conn)
            try:
                results[n] = conn.recv()
            except EOFError:  # the worker died
                results[n] = {"id": n, "harness": "worker died"}
                p.join()
                idle.append(start())
                continue
            idle.append((conn, p))
        now = time.perf_counter()
        for conn, (p, n, t) in list(busy.items()):
            if now - t > kill:
                p.kill()  # this worker was started above: it is ours to end
                p.join()
                busy.pop(conn)
                results[n] = {"id": n, "timeout": kill}
                idle.append(start())
        if len(results) >= reported + 100:
            reported = len(results) // 100 * 100
            print(f"  {len(results)} of {len(strips)} strips, {time.perf_counter() - started:.0f} s",
                  file=sys.stderr, flush=True)
    for conn, p in idle:
        conn.send(None)
        p.join(timeout=10)
    return [results[n] for n in range(len(strips))], time.perf_counter() - started


def run(args):
    build = str(module_dir(args.build))
    load(build)
    if args.strips:
        strips = json.load(open(args.strips))["strips"]
    else:
        strips = build_strips(args.seed, args.scale)
    reads, wall = run_pool(build, strips, args.jobs, args.slow, args.kill)
    failed = [r for r in reads if "harness" in r]
    for r in failed[:10]:
        print("harness failure:", r)
    if failed:
        sys.exit(f"{len(failed)} strips failed in the harness")
    print(f"{build}: {len(strips)} strips in {wall:.0f} s wall with {args.jobs} workers")
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as f:
        json.dump({"build": build, "seed": args.seed, "scale": args.scale, "wall": wall,
                   "args": {"slow": args.slow, "kill": args.kill, "jobs": args.jobs}, "strips": strips,
                   "reads": reads}, f)


# ---- reports ----

def status(r, which="wrong"):
    """built / refused / construction / timeout / none (no such read)."""
    if "timeout" in r:
        return "timeout"
    if which not in r:
        return "none"
    x = r[which]
    return "built" if x["built"] else "construction" if x.get("construction") else "refused"


def refusal(r):
    """The read whose refusal counts: the wrong version's, or on a strip with no wrong quote the right one's."""
    if "timeout" in r:
        return None
    x = r.get("wrong") or r["right"]
    return None if x["built"] else x


def counts_row(strips, reads):
    c = Counter()
    for s, r in zip(strips, reads):
        c["strips"] += 1
        if "timeout" in r:
            c["timeout"] += 1
            continue
        c["right built"] += r["right"]["built"]
        c["right: no helper"] += r["right"].get("class") == "no helper"
        x = refusal(r)
        if "wrong" in r and r["wrong"]["built"]:
            c["wrong built"] += 1
        if x is not None:
            c["refused"] += 1
            c[x["class"]] += 1
        c["slow"] += any(r[w].get("slow") for w in ("wrong", "right") if w in r)
    return c


# "right: no helper" counts the right strips refused naming no helper (on a strip with a wrong quote too)
COLUMNS = ["strips", "right built", "right: no helper", "wrong built", "refused"] + CLASSES + ["slow", "timeout"]


def inputs(s):
    wrong = "; ".join(f"helper {w['at']} {s['helpers'][w['at']]} -> {w['value']!r} ({w['typo']})" for w in s["wrong"])
    return (f"today {tuple(s['today'])}, helpers {json.dumps(s['helpers'])}"
            + (f"; wrong: {wrong}" if wrong else "; no wrong quote"))


def summary(run, title):
    strips, reads = run["strips"], run["reads"]
    rows = []
    for kind in KINDS + ["all"]:
        pick = [(s, r) for s, r in zip(strips, reads) if kind in ("all", s["kind"])]
        c = counts_row([p[0] for p in pick], [p[1] for p in pick])
        rows.append([kind] + [c[k] for k in COLUMNS])
    table(f"== {title}: per kind; refusals classed (of the wrong version, or of the right strip where none is "
          f"wrong); right: no helper counts right strips refused naming no helper",
          ["kind"] + COLUMNS, rows)
    typo_rows = []
    for typo in TYPOS + ["small"]:
        pick = [(s, r) for s, r in zip(strips, reads) if len(s["wrong"]) == 1 and s["wrong"][0]["typo"] == typo]
        if pick:
            c = counts_row([p[0] for p in pick], [p[1] for p in pick])
            typo_rows.append([typo] + [c[k] for k in COLUMNS])
    table("-- one wrong quote, per typo", ["typo"] + COLUMNS, typo_rows)


def ratios(run):
    """(ratio, refusal cpu, build cpu, strip, read) for refusals whose corrected strip builds."""
    out = []
    for s, r in zip(run["strips"], run["reads"]):
        x = refusal(r)
        if x is None or "wrong" not in r or not r["right"]["built"] or x.get("construction"):
            continue
        out.append((x["cpu"] / max(r["right"]["cpu"], 1e-9), x["cpu"], r["right"]["cpu"], s, x))
    return out


def quantile(xs, q):
    xs = sorted(xs)
    return xs[max(math.ceil(q * len(xs)) - 1, 0)]


def details(run, name, slowest):
    strips, reads = run["strips"], run["reads"]
    bare = [(s, w, r[w]) for s, r in zip(strips, reads) for w in ("wrong", "right")
            if w in r and r[w].get("class") == "no helper"]
    print(f"\n{name}: {len(bare)} refusals name no helper")
    for s, w, x in bare:
        print(f"  strip {s['id']} ({s['kind']}), {w} quotes, {x['cpu']:.4f} s: {x['message'][:300]}\n    {inputs(s)}")
    rs = ratios(run)
    if rs:
        xs = [x[0] for x in rs]
        print(f"\n{name}: refusal / build of the corrected strip, CPU: {len(xs)} refusals, median "
              f"{statistics.median(xs):.2f}, 90th percentile {quantile(xs, 0.9):.2f}, worst {max(xs):.1f}; slowest "
              f"refusal {max(x[1] for x in rs):.3f} s")
        print(f"the {slowest} highest ratios:")
        for ratio, t, b, s, x in sorted(rs, key=lambda x: -x[0])[:slowest]:
            print(f"  {ratio:7.1f}x  {t:.4f} / {b:.4f} s  strip {s['id']} ({s['kind']}, {len(s['helpers'])} helpers, "
                  f"{x['class']})\n    {x['message'][:240]}\n    {inputs(s)[:1200]}")
        print(f"the {slowest} slowest refusals:")
        for ratio, t, b, s, x in sorted(rs, key=lambda x: -x[1])[:slowest]:
            print(f"  {t:.4f} s ({ratio:.1f}x)  strip {s['id']} ({s['kind']}, {len(s['helpers'])} helpers, "
                  f"{x['class']})")
    timeouts = [s for s, r in zip(strips, reads) if "timeout" in r]
    for s in timeouts:
        print(f"  timeout: strip {s['id']} ({s['kind']}): {inputs(s)[:600]}")
    wrong_right = [(s, r) for s, r in zip(strips, reads) if "timeout" not in r and not r["right"]["built"]
                   and s["wrong"]]
    print(f"\n{name}: {len(wrong_right)} strips whose corrected version is refused too")
    for s, r in wrong_right[:10]:
        print(f"  strip {s['id']} ({s['kind']}): {r['right']['message'][:200]}")


def compare(paths, slowest):
    runs = {label(p): json.load(open(p)) for p in paths}
    names = list(runs)
    for n in names:
        print(f"{n}: {len(runs[n]['reads'])} strips, {runs[n]['wall']:.0f} s wall, {runs[n]['build']}")
    if len(names) == 1:
        summary(runs[names[0]], names[0])
        details(runs[names[0]], names[0], slowest)
        return
    a, b = (runs[n] for n in names[:2])
    same = [sa == sb for sa, sb in zip(a["strips"], b["strips"])]
    if len(a["strips"]) != len(b["strips"]) or not all(same):
        print(f"warning: the runs read different strips ({same.count(False)} differ); compared by position")
    rows = []
    for kind in KINDS + ["all"]:
        cells = []
        for run in (a, b):
            pick = [(s, r) for s, r in zip(run["strips"], run["reads"]) if kind in ("all", s["kind"])]
            cells.append(counts_row([p[0] for p in pick], [p[1] for p in pick]))
        rows.append([kind] + [f"{cells[0][k]} / {cells[1][k]}" for k in COLUMNS])
    table(f"== {names[0]} / {names[1]}: per kind", ["kind"] + COLUMNS, rows)
    changed, lost, bits = [], [], []
    for s, ra, rb in zip(a["strips"], a["reads"], b["reads"]):
        for which in ("wrong", "right"):
            sa, sb = status(ra, which), status(rb, which)
            if sa == sb == "none":
                continue
            ca = ra[which].get("class", sa) if which in ra else sa
            cb = rb[which].get("class", sb) if which in rb else sb
            if ca != cb:
                changed.append((s, which, ca, cb, ra.get(which), rb.get(which)))
            if sa != sb and "built" in (sa, sb):
                lost.append((s, which, sa, sb))
            elif sa == sb == "built" and (ra[which]["dfs"], ra[which]["nodes"]) != (rb[which]["dfs"],
                                                                                    rb[which]["nodes"]):
                bits.append((s, which))
    print(f"\n{len(changed)} reads whose class changed (built, refused in a class, timeout)")
    for s, which, ca, cb, xa, xb in changed:
        print(f"  strip {s['id']} ({s['kind']}), {which} quotes: {ca} -> {cb}")
        for x, n in ((xa, names[0]), (xb, names[1])):
            if x and not x["built"]:
                print(f"    {n}: {x['message'][:300]}")
    print(f"\n{len(lost)} reads built on one run and not the other")
    for s, which, sa, sb in lost:
        print(f"  strip {s['id']} ({s['kind']}), {which} quotes: {sa} -> {sb}")
    print(f"\n{len(bits)} reads both build whose discount factors or nodes differ")
    for s, which in bits[:20]:
        print(f"  strip {s['id']} ({s['kind']}), {which} quotes")
    cost = []
    for n in names[:2]:
        rs = ratios(runs[n])
        xs = [x[0] for x in rs]
        cost.append([n, len(xs), f"{statistics.median(xs):.2f}" if xs else "-", f"{quantile(xs, 0.9):.2f}" if xs
                     else "-", f"{max(xs):.1f}" if xs else "-", f"{sum(x[1] for x in rs):.1f}"])
    table("== refusal / corrected build (CPU)", ["run", "refusals", "median", "90th", "worst", "refusals s"], cost)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    r = sub.add_parser("run", help="read every strip on one build")
    add_build_argument(r)
    r.add_argument("--out", required=True)
    r.add_argument("--strips", help="read the strips of this earlier run instead of generating them")
    r.add_argument("--seed", type=int, default=2406)
    r.add_argument("--scale", type=float, default=1.0, help="strips per kind, as a multiple of the default counts")
    r.add_argument("--jobs", type=int, default=2, choices=[1, 2])
    r.add_argument("--slow", type=float, default=20.0, help="CPU seconds past which a read is marked slow")
    r.add_argument("--kill", type=float, default=90.0, help="wall seconds past which a strip is abandoned")
    c = sub.add_parser("compare", help="one run's counts and details, or two runs side by side")
    c.add_argument("runs", nargs="+")
    c.add_argument("--slowest", type=int, default=10)
    args = parser.parse_args()
    if args.command == "run":
        run(args)
    else:
        compare(args.runs, args.slowest)


if __name__ == "__main__":
    main()
