"""Every yield-curve bootstrap on one sweep of strips: what each build builds, refuses and names, and how fast.

One run reads every strip on one build (the orvane module in --build, one worker process per job) and writes one
record per read; `compare` sets runs of several builds side by side.

Bootstraps: iterative (PiecewiseYieldCurve, LogLinear), local (PiecewiseConvexMonotoneForward, "local"), global
square (PiecewiseYieldCurve "global" on strips with one helper per pillar, Linear and LogLinear in turn), global
least-squares (more helpers than pillars: an FRA and a swap ending together, two swaps of one tenor) and joint
(JointYieldCurves, a 3M strip and a 6M member fitted through basis swaps).

Strips (from the seed): the local sweep's shapes (jagged, near zero, Euribor to 60Y, monthly OIS, overnight/1Y,
falling OIS, sparse long, nearly flat with a far FRA, zero first quotes), rates crossing zero from -1%, steep
inversions (12.3% -> 1.6%), high-rate markets at 30-150% (OIS, FRA-only, Euribor deposits+FRAs+swaps, futures,
sparse swaps, each read off one curve) and 150-200%, one-day sections (a 1D OIS; a 33x36 FRA whose pillar is a day after the 3Y swap's),
futures, and the strips of the bootstraps issue named by date. Each strip also comes with versions holding one
wrong quote: decimal slips (x10, x100, /100), its sign flipped, 10-50 points off, or a 10-40 bp typo. Wrong
versions are counted only where the strip itself builds on the reference run (the first given to compare, or
--ref; --ref any counts those of strips any run builds).

Each read records, in the best of two timed solves (helpers and curve built outside the timing): built (the hex of
the discount factors at the pillars and the worst miss in points, 1% of a rate or 1 of a futures price) or refused
(the message and the helpers it points at: those whose removal it reports lets the others fit, or the quote it calls
wrong on earlier builds, else the pillar, maturity or section end in its cause, not after "furthest"). A refusal of a
strip with one wrong quote points at it alone, at it among others, at right quotes only, or at none.

  bench/.peers/bin/python bench/bootstrap_sweep.py run --build ../orvane-e138f85/build/dev --out /tmp/sweep/e138f85.json
  bench/.peers/bin/python bench/bootstrap_sweep.py compare /tmp/sweep/e138f85.json /tmp/sweep/17c7701.json ...
"""

import argparse
import concurrent.futures
import datetime
import json
import math
import os
import random
import re
import sys
import time
from collections import defaultdict

from benchkit import add_build_argument, module_dir
import global_reread_sweep as grs
import local_bootstrap_sweep as lbs

BOOTSTRAPS = ["iterative", "local", "square", "lsq", "joint"]
TYPOS = ["x10", "x100", "/100", "sign", "points", "typo"]
SQUARE_MAX = 40  # longer strips (monthly OIS) are left to the bootstraps that solve pillar by pillar


# ---- strips, as plain data: helpers ["dep", months, r], ["fra", start months, index months, r],
# ["swap", years, "A" | "S", index months, r], ["ois", n, unit, settlement days, r], ["fut", iso start, price] ----

def flat(spec, shape, boots=("iterative", "local", "square")):
    """A strip of the local sweep as a flat list of helpers; FRAs ending on a swap's pillar are dropped."""
    if spec["kind"] == "ois":
        helpers = [["ois", n, u, s, r] for n, u, r, s in spec["quotes"]]
    else:
        ends = {12 * y for y, _ in spec["swaps"]}
        helpers = [["dep", spec["deposit"][0], spec["deposit"][1]]]
        helpers += [["fra", m, spec["fra_index"], r] for m, r in spec["fras"] if m + spec["fra_index"] not in ends]
        helpers += [["swap", y, "A", spec["swap_index"], r] for y, r in spec["swaps"]]
    return strip(shape, spec["today"], helpers, boots)


def strip(shape, today, helpers, boots, interp=None):
    return {"shape": shape, "today": list(today), "helpers": helpers, "boots": list(boots), "interp": interp}


def imm_dates(today, count):
    """The next `count` third Wednesdays of March, June, September and December after `today` (d, m, y)."""
    d = datetime.date(today[2], today[1], today[0])
    out = []
    year, month = d.year, d.month
    while len(out) < count:
        if month % 3 == 0:
            first = datetime.date(year, month, 1)
            third = first + datetime.timedelta(days=(2 - first.weekday()) % 7 + 14)
            if third > d:
                out.append(third.isoformat())
        year, month = (year + 1, 1) if month == 12 else (year, month + 1)
    return out


def ois_strip(shape, today, tenors, first, last, rng, noise=0.0, power=1.0):
    n = len(tenors)
    return strip(shape, today, [["ois", k, u, 0 if u == "Days" else 2,
                                 first + (last - first) * (i / max(n - 1, 1)) ** power + rng.uniform(-noise, noise)]
                                for i, (k, u) in enumerate(tenors)], ("iterative", "local", "square"))


OIS_TENORS = [(1, "Months"), (2, "Months"), (3, "Months"), (6, "Months"), (9, "Months"), (1, "Years"),
              (18, "Months"), (2, "Years"), (3, "Years"), (5, "Years"), (7, "Years"), (10, "Years")]
TODAYS = [(12, 6, 2024), (15, 1, 2024), (30, 12, 2025), (3, 1, 2022), (17, 2, 2025)]


def euribor_strip(shape, today, deposit, fras, swaps, index=3, boots=("iterative", "local", "square"), interp=None):
    """A deposit and FRAs on one Euribor tenor, annual swaps against it; swaps (years, rate) or (years, freq, rate)."""
    helpers = [["dep", index, deposit]] + [["fra", m, index, r] for m, r in fras]
    helpers += [["swap", s[0], "A", index, s[1]] if len(s) == 2 else ["swap", s[0], s[1], index, s[2]] for s in swaps]
    return strip(shape, today, helpers, boots, interp)


def priced(s, short, long, rng, noise=0.002):
    """The strip with its quotes read off one curve, each moved by up to `noise`: forwards going from `short` to
    `long` (annual rates) over `tau` years, on year fractions of months / 12 and days / 365, a single curve
    forecasting and discounting. High-rate markets quote so: at 100%, a 3M deposit, an FRA and an annual swap on
    one flat curve are 83%, 83% and 100%."""
    f0, f1, tau = math.log1p(short), math.log1p(long), rng.uniform(0.5, 3.0)
    today = datetime.date(s["today"][2], s["today"][1], s["today"][0])

    def D(t):
        return math.exp(-(f1 * t + (f0 - f1) * tau * (1.0 - math.exp(-t / tau))))

    def simple(t1, t2):
        return (D(t1) / D(t2) - 1.0) / (t2 - t1)

    def par(T, step):
        ts = sorted({max(T - step * i, 0.0) for i in range(math.ceil(T / step - 1e-9) + 1)})
        return (1.0 - D(T)) / sum((b - a) * D(b) for a, b in zip(ts, ts[1:]))

    for h in s["helpers"]:
        if h[0] == "dep":
            h[-1] = simple(0.0, h[1] / 12)
        elif h[0] == "fra":
            h[-1] = simple(h[1] / 12, (h[1] + h[2]) / 12)
        elif h[0] == "swap":
            h[-1] = par(h[1], 1.0 if h[2] == "A" else 0.5)
        elif h[0] == "ois":
            T = h[1] * {"Days": 1 / 365, "Weeks": 7 / 365, "Months": 1 / 12, "Years": 1.0}[h[2]]
            h[-1] = simple(0.0, T) if T <= 1.0 else par(T, 1.0)
        else:
            t = (datetime.date.fromisoformat(h[1]) - today).days / 365
            h[-1] = 100.0 * (1.0 - simple(t, t + 0.25))
        h[-1] += rng.uniform(-noise, noise) * (100.0 if h[0] == "fut" else 1.0)
    return s


def high_rate_strips(rng, n):
    """Markets quoting 30-150% (and 150-200%): OIS, FRA-only, Euribor to 15Y, futures, sparse swaps, each strip read
    off one curve to within 1 bp (at such rates a 30Y swap a few bp off its neighbours needs forwards of 1e3%)."""
    out = []
    for k in range(n):
        today = TODAYS[k % len(TODAYS)]
        top = 2.0 if k % 5 == 4 else 1.5
        tag = "150-200%" if top == 2.0 else "30-150%"
        shapes = [("OIS", ois_strip("", today, OIS_TENORS, 0.0, 0.0, rng)),
                  ("FRA-only", euribor_strip("", today, 0.0, [(m, 0.0) for m in range(3, 22, 3)], [])),
                  ("Euribor", flat(lbs.random_euribor(rng, 0.0, 0.0, 15), "")),
                  ("futures", strip("", today, [["dep", 1, 0.0]] + [["fut", d, 0.0] for d in imm_dates(
                      today, rng.randint(4, 8))] + [["swap", 3, "A", 3, 0.0]], ("iterative", "local", "square"))),
                  ("sparse swaps", euribor_strip("", today, 0.0, [], [(y, 0.0) for y in sorted(rng.sample(
                      [2, 3, 5, 7, 10, 15, 20, 30], rng.randint(2, 4)))], index=6))]
        for name, s in shapes:
            s["shape"] = f"high {name} {tag}"
            level = json.loads(json.dumps(s))
            level["shape"] += ", level quotes"
            out.append(priced(s, rng.uniform(0.3, top), rng.uniform(0.3, top), rng, 1e-4))
            out.append(levelled(level, rng.uniform(0.3, top), rng.uniform(0.3, top), rng))
    return out


def levelled(s, first, last, rng, noise=1e-4):
    """The strip quoted from `first` to `last` along its helpers, whatever their kind: at high rates a level strip
    of deposits, FRAs and swaps needs steep forwards (a 3M deposit at 100% is an annual rate of 144%)."""
    n = len(s["helpers"])
    for i, h in enumerate(s["helpers"]):
        r = first + (last - first) * i / max(n - 1, 1) + rng.uniform(-noise, noise)
        h[-1] = 100.0 * (1.0 - r) if h[0] == "fut" else r
    return s


def other_strips(rng, n):
    """Rates crossing zero, steep inversions, one-day sections and futures near today's levels."""
    out = []
    for k in range(n):
        today = TODAYS[k % len(TODAYS)]
        lo, hi = rng.uniform(-0.01, 0.0), rng.uniform(0.0, 0.03)
        out.append(ois_strip("crossing zero OIS", today, OIS_TENORS, lo, hi, rng, 5e-4))
        out.append(euribor_strip("crossing zero Euribor", today, lo, [(3, lo + 0.002), (9, (lo + hi) / 2)],
                                 [(y, hi - (hi - lo) / y) for y in (2, 3, 5, 10)]))
        top, bottom = 0.123 + rng.uniform(-.01, .01), 0.016 + rng.uniform(-.005, .005)
        out.append(ois_strip("steep inversion OIS", today, OIS_TENORS, top, bottom, rng, 5e-4, 0.3))
        out.append(euribor_strip("steep inversion Euribor", today, top, [(3, top - 0.02), (6, top - 0.05)],
                                 [(2, bottom + 0.01), (3, bottom + 0.004), (5, bottom), (10, bottom)]))
        out.append(priced(euribor_strip("steep inversion Euribor, one curve", today, 0.0, [(3, 0.0), (6, 0.0)],
                                        [(y, 0.0) for y in (2, 3, 5, 10)]), top, bottom, rng, 5e-4))
        level = rng.choice([rng.uniform(0.0, 0.06), rng.uniform(0.3, 1.25)])
        out.append(ois_strip("one-day OIS", today, [(1, "Days"), (1, "Weeks"), (1, "Months"), (3, "Months"),
                                                    (1, "Years"), (2, "Years")], level, level * 0.8, rng, 1e-3))
        rates = [level * (1 + rng.uniform(-0.1, 0.1)) for _ in range(10)]
        out.append(euribor_strip("FRA a day after a swap", (15, 1, 2024), rates[0],
                                 list(zip((3, 9, 21, 33), rates[1:5])), list(zip((3, 5, 7, 10, 15), rates[5:10])),
                                 interp=["Linear", "LogLinear"][k % 2]))
        base = rng.uniform(0.0, 0.06)
        out.append(euribor_strip("FRA-only", today, base, [(m, base + rng.uniform(-.003, .003))
                                                           for m in range(3, 3 * rng.randint(3, 8) + 1, 3)], []))
        dates = imm_dates(today, rng.randint(4, 8))
        out.append(strip("futures", today, [["dep", 3, base]] + [
            ["fut", d, round(100.0 * (1.0 - base - 0.002 * i + rng.uniform(-.003, .003)), 3)]
            for i, d in enumerate(dates)] + [["swap", 3, "A", 3, base]], ("iterative", "local", "square")))
    return out


def least_squares_strips(rng, n):
    """The 15 Jan 2024 3M strip with the 2Y swap and a semiannual 5Y swap (12 helpers on 10 pillars) at several
    levels, and the global re-read sweep's strips (13 helpers)."""
    out = []
    for k in range(n):
        level = [rng.uniform(0.005, 0.06), rng.uniform(-0.01, 0.01), rng.uniform(0.3, 1.25)][k % 3]
        rates = [level * (1 + rng.uniform(-0.1, 0.1)) for _ in range(12)]
        out.append(lsq_strip(["least-squares normal", "least-squares crossing zero", "least-squares 30-125%"][k % 3],
                             rates, ["Linear", "LogLinear"][k % 2]))
        rates, _ = grs.random_rates(rng)
        out.append({"shape": "least-squares re-read strip", "grs": rates, "boots": ["lsq"],
                    "interp": ["Linear", "LogLinear"][k % 2]})
        out.append(extra_future_strip(rng, level, ["LogLinear", "Linear"][k % 2]))
    return out


def extra_future_strip(rng, level, interp):
    """A square 3M strip with two futures among its FRAs entering the fit only through a penalty (their price misses,
    weighted by 0.01 to a rate's scale): a least-squares fit through the additional helpers."""
    quote = lambda: level * (1 + rng.uniform(-0.1, 0.1))  # noqa: E731
    s = euribor_strip("least-squares extra futures", (15, 1, 2024), quote(), [(3, quote()), (9, quote())],
                      [(y, quote()) for y in (2, 3, 5, 10)], boots=["lsq"], interp=interp)
    s["extra"] = [["fut", d, 100.0 * (1.0 - quote())] for d in imm_dates((15, 1, 2024), 4)[1::2]]
    return s


def lsq_strip(shape, rates, interp):
    return euribor_strip(shape, (15, 1, 2024), rates[0], list(zip((3, 9, 21, 33), rates[1:5])),
                         [(2, rates[5]), (3, rates[6]), (5, rates[7]), (7, rates[8]), (10, rates[9]),
                          (15, rates[10]), (5, "S", rates[11])], boots=["lsq"], interp=interp)


def joint_strips(rng, n):
    out = []
    for k in range(n):
        rates, basis = grs.random_rates(rng)
        if k % 3 == 2:  # a high-rate market
            rates = [r + 0.3 for r in rates]
        out.append({"shape": "joint" + (" 30%+" if k % 3 == 2 else ""), "grs": rates, "basis": basis,
                    "boots": ["joint"], "interp": "LogLinear"})
    return out


def named_strips():
    """The strips the bootstraps issue names, and the wrong versions it names: (strip, [(helper, value), ...])."""
    rng = random.Random(0)
    out = [(euribor_strip("named: 12 Jun 2024 120/100/90/80%", (12, 6, 2024), 1.20, [],
                          [(2, 1.00), (3, 0.90), (5, 0.80)]), [])]
    out += [(euribor_strip("named: flat 100-150%", (12, 6, 2024), r / 100, [], [(2, r / 100), (3, r / 100),
                                                                                 (5, r / 100)]), [])
            for r in range(100, 151)]
    out += [(ois_strip("named: 30 Dec 2025 OIS 116.5% -> 57%", (30, 12, 2025), OIS_TENORS[:10], 1.165, 0.57, rng,
                       power=power), []) for power in (0.2, 0.5, 1.0, 2.0)]
    estr = ois_strip("named: ESTR 3 Jan 2022 2.65%", (3, 1, 2022), [(1, "Weeks"), (2, "Weeks")] + OIS_TENORS[:10],
                     0.0265, 0.0265, rng)
    out.append((estr, [(1, 0.3766)]))
    monthly = ois_strip("named: 120 monthly OIS 3-4%", (17, 2, 2025), [(k, "Months") for k in range(1, 121)], 0.03,
                        0.04, rng, 1e-5)
    out.append((monthly, [(59, 3.5), (59, 0.0035)]))
    quotes = [0.6160041821047462, 0.6239365589066717, 0.601960467138904, 0.6094175770175986, 0.681496239088659,
              0.7792244186188868, 0.6776530021479823, 0.732689228348027, 0.7026442087621018, 0.7152146878966588,
              0.7170711380979465, 0.6349827594301279]
    for interp in ("LogLinear", "Linear"):
        out.append((lsq_strip("named: 15 Jan 2024 at 60-78%", quotes, interp), []))
    typo = [0.082921, 0.081847, 0.07716, 0.072489, 0.069141, 0.072332, 0.069237, 0.061327, 0.057885, 0.0545,
            0.050549, 0.061465]
    for interp in ("Linear", "LogLinear"):
        out.append((lsq_strip("named: 15 Jan 2024 10Y typo", typo, interp), [(9, 50.0), (9, 5.53), (9, 0.5)]))
    low = [0.041, 0.0405, 0.04, 0.039, 0.0385, 0.0395, 0.038, 0.0375, 0.037, 0.0372, 0.0374, 0.0378]
    out.append((lsq_strip("named: 15 Jan 2024 21x24 typo", low, "Linear"), [(3, 1.0)]))
    # the least-squares strip of the tests: deposit, FRAs 3x6 9x12 21x24 33x36 57x60, swaps 2, 4, 7, 10Y
    test = dict([("deposit", 0.0392), ("3x6", 0.0371), ("9x12", 0.0335), ("21x24", 0.0298), ("33x36", 0.0285),
                 ("57x60", 0.0280), ("2Y", 0.0330), ("4Y", 0.0300), ("7Y", 0.0290), ("10Y", 0.0292)])
    out.append((euribor_strip("named: tests' least-squares strip", (15, 1, 2024), test["deposit"],
                              [(m, test[f"{m}x{m + 3}"]) for m in (3, 9, 21, 33, 57)],
                              [(y, test[f"{y}Y"]) for y in (2, 4, 7, 10)], boots=["lsq"], interp="LogLinear"),
                [(7, -1.0), (8, -1.0)]))
    return out


def all_strips(seed, size):
    """Every strip with its wrong versions: [(strip, [wrong, ...])], wrong = {"at", "value", "typo"}."""
    rng = random.Random(seed)
    local = lbs.cases(seed, 9 * size)  # the local sweep's shapes, `size` of each
    picked = [flat(spec, kind) for kind, spec in local if kind != "reported, 1 bp moves"]
    base = picked + high_rate_strips(rng, size) + other_strips(rng, size) + least_squares_strips(rng, 3 * size)
    base += joint_strips(rng, size)
    out = [(s, [{"at": k, "value": v, "typo": "named"} for k, v in wrongs]) for s, wrongs in named_strips()]
    for s in base:
        count = 4 if s["boots"][0] in ("lsq", "joint") else 2
        out.append((s, [wrong_quote(rng, quotes_of(s), TYPOS[rng.randrange(len(TYPOS))]) for _ in range(count)]))
    for k, (s, _) in enumerate(out):
        s["interp"] = s["interp"] or ["Linear", "LogLinear"][k % 2]
    return out


def quotes_of(s):
    """The strip's quotes, with whether each is a futures price."""
    if "grs" in s:
        return [(r, False) for r in s["grs"] + s.get("basis", [])]
    return [(h[-1], h[0] == "fut") for h in s["helpers"] + s.get("extra", [])]


def wrong_quote(rng, quotes, typo):
    at = rng.randrange(len(quotes))
    right, price = quotes[at]
    point = 1.0 if price else 0.01
    value = {"x10": lambda: right * 10, "x100": lambda: right * 100, "/100": lambda: right / 100,
             "sign": lambda: -right, "points": lambda: right + rng.choice([-1, 1]) * rng.randint(10, 50) * point,
             "typo": lambda: right + rng.choice([-1, 1]) * rng.randint(10, 40) * point / 100}[typo]()
    if value == right:  # a zero quote: move it by points instead
        value = right + rng.randint(10, 50) * point
        typo = "points"
    return {"at": at, "value": value, "typo": typo}


# ---- one build's reads (in worker processes) ----

O = {}  # the orvane names, imported once per worker


def load(build):
    sys.path.insert(0, build)
    import orvane
    import orvane.termstructures as ts
    from orvane.indexes import Estr, Euribor
    from orvane.quotes import SimpleQuote
    from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period
    O.update(orvane=orvane, ts=ts, Estr=Estr, Euribor=Euribor, Q=SimpleQuote, BDC=BusinessDayConvention,
             Calendar=Calendar, Date=Date, DC=DayCounter, Frequency=Frequency, Period=Period)
    grs.load(build)


def make_helpers(s, values):
    ts, P, Q = O["ts"], O["Period"], O["Q"]
    settings = O["orvane"].Settings()
    today = O["Date"](*s["today"])
    settings.set_evaluation_date(today)
    index = {m: O["Euribor"](P(m, "Months"), None, settings) for m in (1, 3, 6)}
    estr = O["Estr"](None, settings)
    out = []
    for h, v in zip(s["helpers"] + s.get("extra", []), values):
        if h[0] == "dep":
            out.append(ts.DepositRateHelper(Q(v), index[h[1]]))
        elif h[0] == "fra":
            out.append(ts.FraRateHelper(Q(v), P(h[1], "Months"), index[h[2]]))
        elif h[0] == "swap":
            freq = O["Frequency"].Annual if h[2] == "A" else O["Frequency"].Semiannual
            out.append(ts.SwapRateHelper(Q(v), P(h[1], "Years"), O["Calendar"].target(), freq,
                                         O["BDC"].ModifiedFollowing, O["DC"].thirty360_bond_basis(), index[h[3]]))
        elif h[0] == "ois":
            out.append(ts.OISRateHelper(h[3], P(h[1], h[2]), Q(v), estr, 0, O["BDC"].Following,
                                        O["Frequency"].Annual, P(0, "Days"), settings))
        else:
            y, m, d = map(int, h[1].split("-"))
            out.append(ts.FuturesRateHelper.from_index(Q(v), O["Date"](d, m, y), index[3], Q(0.0),
                                                       ts.FuturesType.Imm))
    return today, out, settings


def make_curves(s, values, boot):
    """The curves to read and the helpers they reprice, in the order the wrong quote's index counts them."""
    ts, a365 = O["ts"], O["DC"].actual365_fixed()
    if "grs" in s:
        g = grs.Strip(s["grs"], s.get("basis") or [0.0] * 6, boot == "joint", s["interp"])
        for q, v in zip(g.quotes, values):
            q.set_value(v)
        helpers = g.all_helpers
        if boot == "joint":  # the second member's deposit has no quote in the strip's list
            helpers = helpers[:13] + helpers[14:]
        return g.curves, helpers, g
    today, helpers, settings = make_helpers(s, values)
    if boot in ("square", "lsq") and "extra" in s:
        plain, extra = helpers[:len(s["helpers"])], helpers[len(s["helpers"]):]
        curve = ts.PiecewiseYieldCurve(today, plain, a365, s["interp"], "global", additional_helpers=extra,
                                       additional_penalties=lambda t, d: [0.01 * h.quote_error() for h in extra])
    else:
        curve = bootstrap_curve(today, helpers, boot, s["interp"])
    return [curve], helpers, settings


def bootstrap_curve(today, helpers, boot, interp):
    """The curve one bootstrap fits to the helpers (global ones on `interp`), not yet calculated."""
    ts, a365 = O["ts"], O["DC"].actual365_fixed()
    if boot == "iterative":
        return ts.PiecewiseYieldCurve(today, helpers, a365)
    if boot == "local":
        return ts.PiecewiseConvexMonotoneForward(today, helpers, a365, "local")
    return ts.PiecewiseYieldCurve(today, helpers, a365, interp, "global")


def solve_once(s, values, boot, clock=time.perf_counter):
    return timed_solve(lambda: make_curves(s, values, boot),
                       lambda: [] if "grs" in s else make_helpers(s, values)[1], clock)


def timed_solve(make, helpers_alone, clock=time.perf_counter):
    """Curves from make() (curves, helpers, what keeps them alive), then their first read timed on `clock`:
    (seconds, message or None, curves, helpers, kept). A refusal at construction takes 0 s, with helpers_alone() to
    name."""
    try:
        curves, helpers, keep = make()
    except O["orvane"].OrvaneError as e:  # a refusal at construction (anything else is the harness's fault)
        return 0.0, str(e), [], helpers_alone(), None
    t0 = clock()
    try:
        for c in curves:
            c.discount(0.5)
        error = None
    except O["orvane"].OrvaneError as e:
        error = str(e)
    except Exception as e:  # noqa: BLE001 - anything else a read raises is a result too
        error = f"{type(e).__name__}: {e}"
    return clock() - t0, error, curves, helpers, keep


def iso(d):
    return lbs.iso(d)


DATE = r"\d{4}-\d{2}-\d{2}"
PAIRS = [rf"pillar ({DATE}) \(maturity ({DATE})\)", rf"maturity:? ({DATE}),? (?:and )?pillar:? ({DATE})"]
# a quote whose removal, a refusal reports, lets the other helpers fit (this build's messages)
REMOVAL = rf"without the quote of the .+? quoted (\S+) \(maturity ({DATE}), pillar ({DATE})\)"
# a refusal that reports no such removal found (this build's), or names no wrong quote (earlier builds'); one
# whose search left out no quote ("no quote could be left out for the others to be refitted") reports nothing
NO_REMOVAL = ["leaving out one quote at a time found none", "no single wrong quote explains it"]


def named_helpers(message, helpers):
    """The helpers a refusal points at. This build's: those whose removal it reports lets the others fit, told
    apart by dates and quote; none where it reports it found no such removal. Earlier builds': the quote it calls wrong or
    out of line, by dates alone (a pair of helpers sharing them are both named); none where "no single wrong quote
    explains it". A refusal without either report: the helper it names first (a (pillar, maturity) pair, else the
    local sweep's pillar, else the first date that is some helper's pillar or maturity), dates after "furthest"
    labelling no cause."""
    dates = [(iso(h.pillar_date()), iso(h.maturity_date())) for h in helpers]
    removals = re.findall(REMOVAL, message)
    if removals:
        quotes = [h.quote_value() for h in helpers]
        return sorted({k for q, m, p in removals for k, (hp, hm) in enumerate(dates)
                       if (hp, hm) == (p, m) and quotes[k] == float(q)})
    if any(phrase in message for phrase in NO_REMOVAL):
        return []
    cause = message.split("furthest")[0]
    if "the wrong quote is that of" in cause:
        cause = cause.split("the wrong quote is that of")[1]
    for pattern, swap in zip(PAIRS, (False, True)):
        found = re.search(pattern, cause)
        if found:
            p, m = found.groups()[::-1] if swap else found.groups()
            hit = [k for k, (hp, hm) in enumerate(dates) if hp == p and hm == m]
            if hit:
                return hit
    first = lbs.named_pillar(cause)
    candidates = ([first[:10]] if first else []) + re.findall(DATE, cause)
    for d in candidates:
        hit = [k for k, (hp, hm) in enumerate(dates) if d in (hp, hm)]
        if hit:
            return hit
    return []


def discount_hex(curve, date):
    """The discount factor's hex, or "raised" (a joint member extrapolated far past its pillars may overflow)."""
    try:
        return curve.discount_date(date).hex()
    except O["orvane"].OrvaneError:
        return "raised"


def read(item):
    """One read, timed twice (the best kept), on fresh helpers and curves each time."""
    n, v, boot = item
    s, wrongs = STRIPS[n]
    values = [q for q, _ in quotes_of(s)]
    wrong = wrongs[v - 1] if v else None
    if wrong:
        values[wrong["at"]] = wrong["value"]
    seconds = []
    for _ in range(2):
        t, error, curves, helpers, keep = solve_once(s, values, boot)
        seconds.append(t)
    out = {"strip": n, "version": v, "boot": boot, "shape": s["shape"], "seconds": min(seconds),
           "typo": wrong["typo"] if wrong else None, "wrong": wrong["at"] if wrong else None,
           "built": error is None}
    if error is None:
        pillars = sorted({iso(h.pillar_date()) for h in helpers})
        D = O["Date"]
        out["dfs"] = [discount_hex(c, D(*map(int, p.split("-")[::-1]))) for c in curves for p in pillars]
        if boot != "joint":  # joint curves price copies of their helpers
            units = [1.0 if type(h).__name__ == "FuturesRateHelper" else 0.01 for h in helpers]
            out["miss"] = max(abs(h.quote_error()) / u for h, u in zip(helpers, units))
    else:
        out["message"] = error
        out["named"] = named_helpers(error, helpers)
    return out


def read_or_report(item):
    """A read, or the harness's own failure on it as text (an orvane error object does not reach the parent)."""
    try:
        return read(item)
    except Exception as e:  # noqa: BLE001
        return {"strip": item[0], "version": item[1], "boot": item[2], "harness": f"{type(e).__name__}: {e}"}


STRIPS = []


def init_worker(build, seed, size):
    load(build)
    STRIPS.extend(all_strips(seed, size))


def items(strips):
    out = []
    for n, (s, wrongs) in enumerate(strips):
        boots = [b for b in s["boots"] if b != "square" or len(s["helpers"]) <= SQUARE_MAX]
        out += [(n, v, b) for v in range(len(wrongs) + 1) for b in boots]
    return out


def run(args):
    build = str(module_dir(args.build))
    work = items(all_strips(args.seed, args.size))
    work.sort(key=lambda i: i[2] in ("lsq", "joint"), reverse=True)  # the slow fits first
    started = time.perf_counter()
    with concurrent.futures.ProcessPoolExecutor(args.jobs, initializer=init_worker,
                                                initargs=(build, args.seed, args.size)) as pool:
        results = list(pool.map(read_or_report, work, chunksize=8))
    wall = time.perf_counter() - started
    failed = [r for r in results if "harness" in r]
    for r in failed[:10]:
        print("harness failure:", r)
    if failed:
        sys.exit(f"{len(failed)} reads failed in the harness")
    print(f"{build}: {len(results)} reads in {wall:.0f} s wall with {args.jobs} workers")
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as f:
        json.dump({"build": build, "seed": args.seed, "size": args.size, "wall": wall, "reads": results}, f)


# ---- comparison ----

def label(path):
    return os.path.splitext(os.path.basename(path))[0]


def table(title, header, rows):
    print(f"\n{title}")
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    for r in [header] + rows:
        print("  " + "  ".join(str(c).rjust(w) if i else str(c).ljust(w) for i, (c, w) in enumerate(zip(r, widths))))


def fmt(x):
    return f"{x:.3f}"


def compare(paths, ref=None, summary=False, wide=False):
    runs = {label(p): json.load(open(p)) for p in paths}
    names = list(runs)
    ref = ref or names[0]
    key = lambda r: (r["strip"], r["version"], r["boot"])  # noqa: E731
    by = {n: {key(r): r for r in runs[n]["reads"]} for n in names}
    for n in names:
        print(f"{n}: {len(runs[n]['reads'])} reads, {runs[n]['wall']:.0f} s wall, {runs[n]['build']}")
    # wrong versions count where their strip builds on the reference run (or on any, with --ref any)
    built = {(r["strip"], r["boot"]) for n in (names if ref == "any" else [ref]) for r in runs[n]["reads"]
             if r["version"] == 0 and r["built"]}
    first = by[names[0]]
    keys = [k for k in first if k[1] == 0 or (k[0], k[2]) in built]
    groups = defaultdict(list)
    for k in keys:
        r = first[k]
        groups[(r["boot"], r["shape"] if r["version"] == 0 else "wrong: " + r["typo"])].append(k)
    print(f"\n{len(keys)} reads counted ({sum(1 for k in keys if k[1])} with one wrong quote, their strips built on "
          f"{ref}); times are the best of two solves, in seconds")
    for boot in BOOTSTRAPS:
        kinds = sorted(g for b, g in groups if b == boot)
        rows, pair_rows = [], []
        for kind in ([] if summary else kinds) + ["all strips", "all wrong", "all"]:
            wanted = {"all strips": lambda g: not g.startswith("wrong"), "all wrong": lambda g: g.startswith("wrong"),
                      "all": lambda g: True}.get(kind, lambda g: g == kind)
            ks = [k for g in kinds if wanted(g) for k in groups[(boot, g)]]
            pairs = [(a, b) for i, a in enumerate(names) for b in names[i + 1:]]
            if wide:
                rows.append([kind, len(ks)] + [wide_cell(counts([by[n][k] for k in ks])) for n in names] +
                            ["/".join(map(str, pairwise([by[a][k] for k in ks], [by[b][k] for k in ks])[1:]))
                             for a, b in pairs])
                continue
            for n in names:
                rows.append([kind, n] + counts([by[n][k] for k in ks]))
            for a, b in pairs:
                pair_rows.append([kind, f"{a} vs {b}"] + pairwise([by[a][k] for k in ks], [by[b][k] for k in ks]))
        if wide:
            table(f"== {boot} == per build: built/refused (miss>10pt), one wrong quote pointed at alone/among others/"
                  f"right quotes only/none, refusals' slowest/total s; per pair: bits differ/lost/gained",
                  ["kind", "reads"] + names +
                  [f"{a} vs {b}" for a, b in pairs], rows)
            continue
        table(f"== {boot} ==", ["kind", "build", "reads", "built", "miss>10pt", "refused", "typo only", "typo among",
                                "right only", "none", "slowest refusal", "total refusal", "slowest build"], rows)
        table(f"-- {boot}, build pairs: reads both build, of those differing in bits, built by the first only "
              f"(lost), by the second only (gained) --", ["kind", "pair", "both built", "bits differ", "lost",
                                                          "gained"], pair_rows)


def wide_cell(c):
    reads, built, far, refused, only, among, right, none, slowest, total, _ = c
    return (f"{built}/{refused}" + (f" ({far})" if far else "")
            + (f" {only}/{among}/{right}/{none}" if only != "" else "") + (f" {slowest}/{total}" if refused else ""))


def pointing(r):
    """Where a refusal of a strip with one wrong quote points: at it alone, at it among others, at right quotes
    only, or at none."""
    if r["wrong"] not in r["named"]:
        return "right" if r["named"] else "none"
    return "only" if len(r["named"]) == 1 else "among"


def counts(reads):
    built = [r for r in reads if r["built"]]
    refused = [r for r in reads if not r["built"]]
    wrong = [r for r in refused if r["wrong"] is not None]
    pointed = [pointing(r) for r in wrong]
    return [len(reads), len(built), sum(1 for r in built if r.get("miss", 0.0) > 10.0), len(refused)] + \
        [pointed.count(k) if wrong else "" for k in ("only", "among", "right", "none")] + \
        [fmt(max((r["seconds"] for r in refused), default=0.0)), fmt(sum(r["seconds"] for r in refused)),
         fmt(max((r["seconds"] for r in built), default=0.0))]


def pairwise(a, b):
    both = [(x, y) for x, y in zip(a, b) if x["built"] and y["built"]]
    return [len(both), sum(1 for x, y in both if x["dfs"] != y["dfs"]),
            sum(1 for x, y in zip(a, b) if x["built"] and not y["built"]),
            sum(1 for x, y in zip(a, b) if y["built"] and not x["built"])]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    r = sub.add_parser("run", help="read every strip on one build")
    add_build_argument(r)
    r.add_argument("--out", required=True)
    r.add_argument("--seed", type=int, default=116)
    r.add_argument("--size", type=int, default=80, help="strips per generated shape")
    r.add_argument("--jobs", type=int, default=4)
    c = sub.add_parser("compare", help="tables of several runs; the first is the reference")
    c.add_argument("runs", nargs="+")
    c.add_argument("--ref", help="the run (file name without .json) whose built strips count their wrong versions, "
                                 "or any; default the first")
    c.add_argument("--summary", action="store_true", help="only the rows over all kinds")
    c.add_argument("--wide", action="store_true", help="one row per kind, the builds side by side")
    args = parser.parse_args()
    if args.command == "run":
        run(args)
    else:
        compare(args.runs, args.ref, args.summary, args.wide)


if __name__ == "__main__":
    main()
