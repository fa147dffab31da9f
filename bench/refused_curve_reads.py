"""What reading a refused curve costs: the first refusal, then every helper's read, then a second re-read.

Each case builds a bootstrapped curve that one wrong or unbuildable quote makes refuse, then times, in CPU time
(time.process_time: the library computes on the calling thread alone) and wall time:
- the first read of the curve (discount(1.0); survival_probability(1.0) for credit curves), which refuses;
- a read of every helper: quote_error(), or implied_quote() where a helper has no quote_error (CDS helpers), each
  expected to raise the curve's refusal; the total and the per-helper median and max, and whether every helper's
  message equals the curve's refusal after the "file:line: " prefix (those that differ are listed);
- a second read of the curve (of both members for joint curves).

Cases (helpers built outside the timing; each case names its strip in the output):
  iterative  PiecewiseYieldCurve(..., "LogLinear", "iterative"): a 6M deposit and annual 30/360 swaps on 6M Euribor
             (5 and 30 helpers, a swap x10), monthly ESTR OIS (120 and 240, the middle one x10);
  local      PiecewiseConvexMonotoneForward(..., "local"): a 6M deposit and swaps (5, the 5Y /100), a 3M deposit,
             FRAs and swaps (20, the 8Y /100), a 6M deposit and swaps 1Y..59Y (60, the 30Y /100), monthly OIS (120,
             x10), and the issue's strip: 12 June 2024, a 3M Euribor deposit at 0.02517 and annual 30/360 swaps on
             6M Euribor, 14Y 0.03542, 16Y 0.03589, 38Y 0.001, 46Y 0.03975, 59Y 0.04104, the curve's reference date
             two TARGET days after;
  square     PiecewiseYieldCurve(..., "LogLinear", "global"), one helper per node: 60 monthly ESTR OIS on 21 January
             2021 from 1.4% to -0.8% in equal steps, the 41st at 0.9; 240 monthly OIS, the middle one at 1e300;
  lsq        the same global fit with more helpers than nodes: 120 monthly OIS and semiannual OIS at 2, 5 and 10
             years sharing the annual ones' pillars, the middle monthly one at 50 (a miss over 10 points);
  joint      JointYieldCurves: a 3M member (deposit, FRAs, swaps 3Y..30Y: 16 helpers) and a 6M member (deposit,
             FRAs, swaps 12Y..30Y: 9) through 2Y..10Y basis swaps (the even ones on the 3M member), the 9Y 3M swap
             x10, or one basis spread at 1e300; every helper of both members is read (the basis helpers are
             templates the joint fit prices copies of, never linked to a curve: they are not read);
  credit     PiecewiseDefaultCurve (hazard rates) and PiecewiseDefaultDensityCurve on CDS2015 running-spread
             helpers (quarterly, Actual/360, 40% recovery, a flat 3% discount curve): 6 spreads 1Y..10Y with the 5Y's
             sign flipped, 11 spreads 6M..10Y with the 5Y at 0, 30 quarterly tenors 3M..90M with the last at 1bp.

Reading every helper of a large case costs a whole refusal per helper on a build that does not keep its refusal:
--budget S stops a case's helper reads once they have taken S seconds of wall time (at least 3 read) and estimates
the total as their mean times the helper count; the output marks such totals with "~" and says how many helpers
were read. Helpers are read in an order spread over the strip (0, n/2, n/4, 3n/4, ...), so that any prefix samples
all of it. --helpers N reads at most N of each case (default all). A build that keeps its refusal reads all of them
within the budget.

One process per job (a case), --jobs of them (at most 2). `compare` prints two saved runs side by side.

  bench/.peers/bin/python bench/refused_curve_reads.py run --build build/dev --json /tmp/refused_reads_before.json
  bench/.peers/bin/python bench/refused_curve_reads.py run --quick
  bench/.peers/bin/python bench/refused_curve_reads.py run --cases lsq-123,joint-x10 --budget 0
  bench/.peers/bin/python bench/refused_curve_reads.py compare /tmp/refused_reads_before.json \\
      /tmp/refused_reads_after.json
"""

import argparse
import json
import multiprocessing
import os
import re
import statistics
import sys
import time

from benchkit import add_build_argument, module_dir

O = {}  # the orvane names, imported once per worker
PREFIX = re.compile(r"^[\w./-]+\.(?:cpp|hpp|h):\d+: ")
MIN_READS = 3  # helpers read before a budget may stop a case


def load(build):
    sys.path.insert(0, build)
    import orvane
    import orvane.termstructures as ts
    from orvane.indexes import Estr, Euribor
    from orvane.quotes import SimpleQuote
    from orvane.time import (BusinessDayConvention, Calendar, Date, DateGeneration, DayCounter, Frequency,
                             Period)
    O.update(orvane=orvane, ts=ts, Estr=Estr, Euribor=Euribor, Q=SimpleQuote, BDC=BusinessDayConvention,
             Calendar=Calendar, Date=Date, DG=DateGeneration, DC=DayCounter, Frequency=Frequency, Period=Period)


# ---- strips ----

def market(today):
    """Settings on `today` (d, m, y) and the date."""
    settings = O["orvane"].Settings()
    date = O["Date"](*today)
    settings.set_evaluation_date(date)
    return settings, date


def euribor(settings, months):
    return O["Euribor"](O["Period"](months, "Months"), None, settings)


def swap(rate, years, index, frequency="Annual"):
    return O["ts"].SwapRateHelper(O["Q"](rate), O["Period"](years, "Years"), O["Calendar"].target(),
                                  getattr(O["Frequency"], frequency), O["BDC"].ModifiedFollowing,
                                  O["DC"].thirty360_bond_basis(), index)


def ois(settings, estr, rate, n, unit, frequency="Annual"):
    return O["ts"].OISRateHelper(2, O["Period"](n, unit), O["Q"](rate), estr, 0, O["BDC"].Following,
                                 getattr(O["Frequency"], frequency), O["Period"](0, "Days"), settings)


def typed(rates, at, typo):
    """The rates with the one at `at` mistyped: "x10", "/100", "sign" or a value."""
    out = list(rates)
    r = out[at]
    out[at] = {"x10": lambda: r * 10, "/100": lambda: r / 100, "sign": lambda: -r}.get(typo, lambda: typo)()
    return out


def deposit_swaps(today, deposit_months, index_months, years, at, typo, fras=()):
    """A deposit at 3%, FRAs (start months) on its index and annual swaps rising 2bp a year; one quote mistyped
    (`at` counts the swaps)."""
    settings, date = market(today)
    dep_index, index = euribor(settings, deposit_months), euribor(settings, index_months)
    helpers = [O["ts"].DepositRateHelper(O["Q"](0.03), dep_index)]
    helpers += [O["ts"].FraRateHelper(O["Q"](0.03 + 0.0001 * m), O["Period"](m, "Months"), dep_index) for m in fras]
    rates = typed([0.031 + 0.0002 * y for y in years], at, typo)
    helpers += [swap(r, y, index) for y, r in zip(years, rates)]
    return date, helpers, settings


def monthly_ois(today, n, first, rise, at, typo, extra=()):
    """n monthly ESTR OIS (annual fixed leg, two settlement days) from `first` to `first + rise` in equal steps, the
    one at `at` mistyped; `extra` semiannual OIS (years) quoted as the annual ones of their tenor. The rise is given,
    not taken as a difference: the least-squares refusal's cause changes with the quotes' last bits."""
    settings, date = market(today)
    estr = O["Estr"](None, settings)
    rates = [first + rise * k / (n - 1) for k in range(n)]
    helpers = [ois(settings, estr, r, k + 1, "Months") for k, r in enumerate(typed(rates, at, typo))]
    helpers += [ois(settings, estr, rates[12 * y - 1], y, "Years", "Semiannual") for y in extra]
    return date, helpers, (settings, estr)


def issue_strip():
    settings, date = market((12, 6, 2024))
    e3m, e6m = euribor(settings, 3), euribor(settings, 6)
    helpers = [O["ts"].DepositRateHelper(O["Q"](0.02517), e3m)]
    helpers += [swap(r, y, e6m) for y, r in [(14, 0.03542), (16, 0.03589), (38, 0.001), (46, 0.03975),
                                             (59, 0.04104)]]
    reference = O["Calendar"].target().advance(date, 2, "Days", O["BDC"].Following, False)
    return reference, helpers, settings


def joint_strip(wrong):
    """Joint curves on 15 Jan 2024, one quote wrong ("swap x10": the 9Y 3M swap; "basis 1e300": the 5Y basis)."""
    settings, date = market((15, 1, 2024))
    e3m, e6m = euribor(settings, 3), euribor(settings, 6)
    a365 = O["DC"].actual365_fixed()
    discount = O["ts"].FlatForward(date, 0.025, a365)
    Q, P, ts = O["Q"], O["Period"], O["ts"]
    years = (3, 5, 7, 9, 12, 15, 20, 25, 30)
    swaps3 = [0.033 - 0.0002 * y for y in years]
    if wrong == "swap x10":
        swaps3 = typed(swaps3, 3, "x10")
    first = [ts.DepositRateHelper(Q(0.039), e3m)]
    first += [ts.FraRateHelper(Q(0.038 - 0.0004 * m), P(m, "Months"), e3m) for m in (3, 6, 9, 12, 15, 18)]
    first += [swap(r, y, e3m) for y, r in zip(years, swaps3)]
    second = [ts.DepositRateHelper(Q(0.040), e6m)]
    second += [ts.FraRateHelper(Q(0.038 - 0.0003 * m), P(m, "Months"), e6m) for m in (6, 12, 18)]
    second += [swap(0.0335 - 0.0002 * y, y, e6m) for y in (12, 15, 20, 25, 30)]
    spreads = [-0.0010 - 0.0001 * y for y in range(2, 11)]
    if wrong == "basis 1e300":
        spreads[3] = 1e300
    # the even years' basis swaps put their nodes on the 3M member, the odd ones' on the 6M member
    basis = [ts.IborIborBasisSwapRateHelper(Q(s), P(y, "Years"), 2, O["Calendar"].target(),
                                            O["BDC"].ModifiedFollowing, False, e3m, e6m, discount, y % 2 == 0)
             for y, s in zip(range(2, 11), spreads)]
    joint = ts.JointYieldCurves(date, first, second, basis, a365)
    return [joint.curve(0), joint.curve(1)], first + second, (joint, basis, discount, settings)


def cds_strip(tenors, spreads, at, typo, density):
    settings, date = market((15, 6, 2023))
    a365, a360 = O["DC"].actual365_fixed(), O["DC"].actual360()
    discount = O["ts"].FlatForward(date, 0.03, a365)
    helpers = [O["ts"].SpreadCdsHelper(O["Q"](s), t, 0, O["Calendar"].target(), O["Frequency"].Quarterly,
                                       O["BDC"].Following, O["DG"].CDS2015, a360, 0.4, discount, settings)
               for t, s in zip(tenors, typed(spreads, at, typo))]
    curve = (O["ts"].PiecewiseDefaultDensityCurve if density else O["ts"].PiecewiseDefaultCurve)(date, helpers, a365)
    return [curve], helpers, (discount, settings)


def single(kind, make):
    """A yield curve on one bootstrap over the strip from make(): (curves, helpers, what keeps them alive)."""
    def build():
        date, helpers, keep = make()
        ts, a365 = O["ts"], O["DC"].actual365_fixed()
        if kind == "iterative":
            curve = ts.PiecewiseYieldCurve(date, helpers, a365, "LogLinear", "iterative")
        elif kind == "local":
            curve = ts.PiecewiseConvexMonotoneForward(date, helpers, a365, "local")
        else:
            curve = ts.PiecewiseYieldCurve(date, helpers, a365, "LogLinear", "global")
        return [curve], helpers, keep
    return build


def cases():
    """name -> (bootstrap, strip, curves builder); in the order the table lists them."""
    return {
        "iterative-5": ("iterative", "17 Jan 2025: 6M deposit, annual swaps on 6M Euribor 2, 3, 5, 10Y, the 5Y x10",
                        single("iterative", lambda: deposit_swaps((17, 1, 2025), 6, 6, [2, 3, 5, 10], 2, "x10"))),
        "iterative-30": ("iterative", "17 Jan 2025: 6M deposit, annual swaps on 6M Euribor 1Y..29Y, the 15Y x10",
                         single("iterative",
                                lambda: deposit_swaps((17, 1, 2025), 6, 6, list(range(1, 30)), 14, "x10"))),
        "iterative-120": ("iterative", "17 Feb 2025: 120 monthly ESTR OIS 3% to 4%, the 61M x10",
                          single("iterative", lambda: monthly_ois((17, 2, 2025), 120, 0.03, 0.01, 60, "x10"))),
        "iterative-240": ("iterative", "17 Feb 2025: 240 monthly ESTR OIS 3% to 4%, the 121M x10",
                          single("iterative", lambda: monthly_ois((17, 2, 2025), 240, 0.03, 0.01, 120, "x10"))),
        "local-5": ("local", "17 Jan 2025: 6M deposit, annual swaps on 6M Euribor 2, 3, 5, 10Y, the 5Y /100",
                    single("local", lambda: deposit_swaps((17, 1, 2025), 6, 6, [2, 3, 5, 10], 2, "/100"))),
        "local-issue": ("local", "12 Jun 2024: 3M deposit 0.02517, annual swaps on 6M Euribor 14Y 0.03542, "
                                 "16Y 0.03589, 38Y 0.001, 46Y 0.03975, 59Y 0.04104 (reference date 14 Jun 2024)",
                        single("local", issue_strip)),
        "local-20": ("local", "17 Jan 2025: 3M deposit, 6 FRAs 3x6..18x21, annual swaps on 3M Euribor 2Y..12Y, 15Y, "
                              "20Y, the 8Y /100",
                     single("local", lambda: deposit_swaps((17, 1, 2025), 3, 3, list(range(2, 13)) + [15, 20], 6,
                                                           "/100", fras=range(3, 19, 3)))),
        "local-60": ("local", "17 Jan 2025: 6M deposit, annual swaps on 6M Euribor 1Y..59Y, the 30Y /100",
                     single("local", lambda: deposit_swaps((17, 1, 2025), 6, 6, list(range(1, 60)), 29, "/100"))),
        "local-120": ("local", "17 Feb 2025: 120 monthly ESTR OIS 3% to 4%, the 61M x10",
                      single("local", lambda: monthly_ois((17, 2, 2025), 120, 0.03, 0.01, 60, "x10"))),
        "square-60": ("square", "21 Jan 2021: 60 monthly ESTR OIS 1.4% to -0.8% in equal steps, the 41M at 0.9",
                      single("square", lambda: monthly_ois((21, 1, 2021), 60, 0.014, -0.022, 40, 0.9))),
        "square-240": ("square", "17 Feb 2025: 240 monthly ESTR OIS 3% to 4%, the 121M at 1e300",
                       single("square", lambda: monthly_ois((17, 2, 2025), 240, 0.03, 0.01, 120, 1e300))),
        "lsq-123": ("lsq", "17 Feb 2025: 120 monthly ESTR OIS 3% to 4% and semiannual OIS 2Y, 5Y, 10Y on the same "
                           "pillars, the 61M at 50",
                    single("lsq", lambda: monthly_ois((17, 2, 2025), 120, 0.03, 0.01, 60, 50.0, extra=(2, 5, 10)))),
        "joint-x10": ("joint", "15 Jan 2024: 3M member (deposit, FRAs 3x6..18x21, swaps 3..30Y: 16) and 6M member "
                               "(deposit, FRAs 6x12..18x24, swaps 12..30Y: 9), 2Y..10Y basis; the 9Y 3M swap x10",
                      lambda: joint_strip("swap x10")),
        "joint-1e300": ("joint", "15 Jan 2024: the same joint strip, the 5Y basis spread at 1e300",
                        lambda: joint_strip("basis 1e300")),
        "credit-6": ("credit", "15 Jun 2023, hazard rate: CDS 1, 2, 3, 5, 7, 10Y at 50-125bp, the 5Y's sign flipped",
                     lambda: cds_strip(cds_years((1, 2, 3, 5, 7, 10)), [0.005, 0.0062, 0.0075, 0.0095, 0.011,
                                                                        0.0125], 3, "sign", False)),
        "credit-11": ("credit", "15 Jun 2023, default density: CDS 6M, 1Y..10Y at 50-125bp, the 5Y at 0",
                      lambda: cds_strip([O["Period"](6, "Months")] + cds_years(range(1, 11)),
                                        [0.005 + 0.00075 * k for k in range(11)], 5, 0.0, True)),
        "credit-30": ("credit", "15 Jun 2023, hazard rate: CDS 3M..90M quarterly at 50-268bp, the 90M at 1bp",
                      lambda: cds_strip([O["Period"](3 * k, "Months") for k in range(1, 31)],
                                        [0.005 + 0.00075 * k for k in range(30)], 29, 0.0001, False)),
    }


def cds_years(years):
    return [O["Period"](y, "Years") for y in years]


QUICK = ["iterative-30", "local-20", "local-issue", "square-60", "lsq-123", "joint-1e300", "credit-11"]
BUDGET, QUICK_BUDGET = 30.0, 5.0  # seconds of a case's helper reads
# the slow cases first, so that two workers finish together
ORDER = ["joint-x10", "lsq-123", "square-240", "local-issue", "square-60", "local-120", "local-60"]


# ---- one case's reads (in worker processes) ----

def timed(call):
    """(cpu s, wall s, message or None); anything but an OrvaneError is the harness's."""
    cpu, wall = time.process_time(), time.perf_counter()
    try:
        call()
        message = None
    except O["orvane"].OrvaneError as e:
        message = str(e)
    return time.process_time() - cpu, time.perf_counter() - wall, message


def after_prefix(message):
    return PREFIX.sub("", message, count=1)


def spread_order(n):
    """0..n-1 in van der Corput order of their positions: 0, n/2, n/4, 3n/4, ... (every prefix spans the strip)."""
    bits = max(n - 1, 1).bit_length()
    out, seen = [], set()
    for j in range(1 << bits):
        v = int(format(j, f"0{bits}b")[::-1], 2)  # j's bits reversed: j-th point of the sequence, times 2^bits
        k = v * n >> bits
        if k not in seen:
            seen.add(k)
            out.append(k)
    return out


def read_case(item):
    """One case: the first read, every helper's read (within --helpers and --budget), a second read."""
    name, build, limit, budget = item
    try:
        if not O:
            load(build)
        boot, strip, make = cases()[name]
        curves, helpers, _alive = make()  # the third keeps the indexes and settings alive while reading
        query = ((lambda c: c.survival_probability(1.0)) if boot == "credit" else (lambda c: c.discount(1.0)))
        cpu, wall, refusal = timed(lambda: query(curves[0]))
        out = {"case": name, "bootstrap": boot, "strip": strip, "helpers": len(helpers),
               "first": {"cpu": cpu, "wall": wall}, "refused": refusal is not None, "message": refusal}
        reads, spent = [], 0.0
        for k in spread_order(len(helpers))[:limit]:
            if budget and spent >= budget and len(reads) >= MIN_READS:
                break
            h = helpers[k]
            ask = h.quote_error if hasattr(h, "quote_error") else h.implied_quote
            cpu, wall, message = timed(ask)
            spent += wall
            read = {"at": k, "cpu": cpu, "wall": wall, "raised": message is not None, "method": ask.__name__}
            if refusal is not None and (message is None or after_prefix(message) != after_prefix(refusal)):
                read["message"] = message  # differs from the refusal
            reads.append(read)
        out["reads"] = reads
        again = [timed(lambda c=c: query(c)) for c in curves]
        out["reread"] = {"cpu": sum(a[0] for a in again), "wall": sum(a[1] for a in again), "curves": len(curves),
                         "equal": [refusal is not None and m is not None and after_prefix(m) == after_prefix(refusal)
                                   for _, _, m in again]}
        return out
    except Exception as e:  # noqa: BLE001 - an orvane error object does not reach the parent
        return {"case": name, "harness": f"{type(e).__name__}: {e}"}


def run(args):
    build = str(module_dir(args.build))
    every = list(cases())  # names and strips only: the module is loaded in the workers
    names = args.cases.split(",") if args.cases else (QUICK if args.quick else every)
    unknown = [n for n in names if n not in every]
    if unknown:
        sys.exit(f"unknown cases {unknown}; known: {', '.join(every)}")
    budget = args.budget if args.budget is not None else QUICK_BUDGET if args.quick else BUDGET
    work = sorted(names, key=lambda n: ORDER.index(n) if n in ORDER else len(ORDER))
    jobs = max(1, min(args.jobs, 2))
    started = time.perf_counter()
    with multiprocessing.get_context("fork").Pool(jobs, maxtasksperchild=None) as pool:
        results = pool.map(read_case, [(n, build, args.helpers, budget) for n in work], chunksize=1)
    wall = time.perf_counter() - started
    failed = [r for r in results if "harness" in r]
    for r in failed:
        print("harness failure:", r)
    if failed:
        sys.exit(f"{len(failed)} cases failed in the harness")
    results.sort(key=lambda r: every.index(r["case"]))
    saved = {"build": build, "wall": wall, "args": dict(vars(args), budget=budget), "cases": results}
    limits = f"a case's helper reads stop after {budget:g} s" if budget else "no budget for the helper reads"
    if args.helpers is not None:
        limits += f", at most {args.helpers} read"
    print(f"{build}: {len(results)} cases in {wall:.0f} s wall with {jobs} workers; {limits}")
    report(saved)
    if args.json:
        os.makedirs(os.path.dirname(os.path.abspath(args.json)), exist_ok=True)
        with open(args.json, "w") as f:
            json.dump(saved, f, indent=1)
        print(f"\nsaved to {args.json}")


# ---- tables ----

def fmt(x):
    """Seconds: a kept refusal reads in microseconds, a refusal in up to seconds."""
    if x == 0.0:
        return "0"
    return f"{x:.1e}" if x < 1e-3 else f"{x:.4f}" if x < 0.1 else f"{x:.3f}" if x < 10 else f"{x:.1f}"


def every_helper(r, clock):
    """The total of the helper reads ("~" estimated from the mean when not all were read)."""
    times = [x[clock] for x in r["reads"]]
    if not times:
        return "-"
    if len(times) < r["helpers"]:
        return "~" + fmt(statistics.mean(times) * r["helpers"])
    return fmt(sum(times))


def per_helper(r, clock):
    times = [x[clock] for x in r["reads"]]
    if not times:
        return "-"
    return f"{fmt(statistics.median(times))} / {fmt(max(times))}"


def read_count(r):
    return f"{len(r['reads'])} of {r['helpers']}"


def messages_equal(r):
    """yes when every helper read and the re-read raised the refusal's message (after the prefix)."""
    if not r["refused"]:
        return "BUILT: no refusal"
    differ = [x for x in r["reads"] if "message" in x]
    bad = len(differ) + r["reread"]["equal"].count(False)
    return "yes" if not bad else f"no ({len(differ)} helpers, {r['reread']['equal'].count(False)} re-reads)"


def markdown(header, rows):
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"  # noqa: E731
    print(line(header))
    print("| " + " | ".join("-" * w for w in widths) + " |")
    for r in rows:
        print(line(r))


def report(saved):
    results = saved["cases"]
    for clock in ("cpu", "wall"):
        print(f"\n{clock.upper()} seconds; helpers: the count, and how many were read (\"~\": the total estimated as "
              f"their mean times the count)\n")
        rows = [[r["case"], r["helpers"], fmt(r["first"][clock]), every_helper(r, clock), per_helper(r, clock),
                 read_count(r), fmt(r["reread"][clock]), messages_equal(r)] for r in results]
        markdown(["case", "helpers", "first refusal s", "every helper s", "per helper median / max s", "read",
                  "second re-read s", "messages all equal"], rows)
    print("\nstrips:")
    for r in results:
        what = r["strip"] + (" (re-read: both members)" if r["reread"]["curves"] > 1 else "")
        print(f"  {r['case']}: {r['bootstrap']}, {what}")
    print("\nrefusals (after the prefix, cut at 160 characters):")
    for r in results:
        print(f"  {r['case']}: {after_prefix(r['message'] or 'BUILT')[:160]}")
    for r in results:
        differ = [x for x in r["reads"] if "message" in x]
        for x in differ[:5]:
            said = "no error" if x["message"] is None else x["message"][:200]
            print(f"  {r['case']}: helper {x['at']} ({x['method']}) differs: {said}")
        if len(differ) > 5:
            print(f"  {r['case']}: {len(differ) - 5} more helpers differ")


def compare(paths, clock):
    runs = [json.load(open(p)) for p in paths]
    names = [os.path.splitext(os.path.basename(p))[0] for p in paths]
    for n, run_ in zip(names, runs):
        print(f"{n}: {len(run_['cases'])} cases, {run_['wall']:.0f} s wall, budget {run_['args']['budget']:g} s, "
              f"{run_['build']}")
    by = [{r["case"]: r for r in run_["cases"]} for run_ in runs]
    order = [c for c in by[0]] + [c for b in by[1:] for c in b if c not in by[0]]
    print(f"\n{clock.upper()} seconds, {' -> '.join(names)}; ratio: the first run's over the last's "
          f"(\"~\": estimated from the helpers read)\n")
    rows = []
    for c in order:
        rs = [b.get(c) for b in by]
        cell = lambda f: " -> ".join("-" if r is None else f(r) for r in rs)  # noqa: E731

        def ratio(value):
            ends = [value(r) for r in (rs[0], rs[-1])] if rs[0] and rs[-1] else None
            if not ends or ends[1] <= 0:
                return "-"
            x = ends[0] / ends[1]
            return f"{x:.0f}x" if x >= 10 else f"{x:.2g}x"

        total = lambda r: (statistics.mean([x[clock] for x in r["reads"]]) * r["helpers"]  # noqa: E731
                           if r["reads"] else 0.0)
        helpers = next(r["helpers"] for r in rs if r)
        rows.append([c, helpers, cell(lambda r: fmt(r["first"][clock])), cell(lambda r: every_helper(r, clock)),
                     ratio(total), cell(lambda r: per_helper(r, clock)), cell(read_count),
                     cell(lambda r: fmt(r["reread"][clock])), ratio(lambda r: r["reread"][clock]),
                     cell(messages_equal)])
    markdown(["case", "helpers", "first refusal s", "every helper s", "ratio", "per helper median / max s", "read",
              "second re-read s", "ratio", "messages all equal"], rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    r = sub.add_parser("run", help="read every case's refused curve and its helpers on one build")
    add_build_argument(r)
    r.add_argument("--json", help="save the results here")
    r.add_argument("--quick", action="store_true",
                   help=f"the cases {', '.join(QUICK)} with a {QUICK_BUDGET:g} s budget (under half a minute)")
    r.add_argument("--cases", help="comma-separated cases to run (default all, or --quick's)")
    r.add_argument("--helpers", type=int, help="read at most this many helpers of each case (default all)")
    r.add_argument("--budget", type=float,
                   help="stop a case's helper reads once they took this many wall seconds, at least 3 read, and "
                        f"estimate the total (default {BUDGET:g}, {QUICK_BUDGET:g} with --quick; 0: read every helper)")
    r.add_argument("--jobs", type=int, default=2, help="worker processes, at most 2")
    c = sub.add_parser("compare", help="two (or more) saved runs side by side")
    c.add_argument("runs", nargs="+")
    c.add_argument("--clock", choices=["cpu", "wall"], default="cpu")
    args = parser.parse_args()
    if args.command == "run":
        run(args)
    else:
        compare(args.runs, args.clock)


if __name__ == "__main__":
    main()
