"""€STR OIS strips on every weekday of a year, payment lags 0-3, on every yield bootstrap: what each build builds
within the repricing bound (3e-7), builds past it, or refuses.

A strip is an overnight OIS (settlement 0, payment lag 0) and OIS of the given tenors (settlement 2, the payment lag
swept), annual, Following. Shapes (--shape, several allowed):

  falling   overnight 4.32%, then 4.30% falling 0.08% a tenor, 1W to 10Y (12 tenors)
  flat      every quote 3%, 1W to 10Y
  sparse    overnight 4.32%, 1Y 4.0%, 10Y 3.0%
  zero      every quote 0, 1W to 10Y
  high      overnight 120%, then 110% falling 5% a tenor (100%+ rates)
  tiny      the falling shape scaled by 1e-3 (rates of a few basis points)
  negative  overnight -0.50%, then -0.45% falling 0.02% a tenor
  outlier   the falling shape with the 3M quote ten times too large
  steep     overnight 0.5%, then rising 0.9% a tenor to 11.3% (steep upward)

Bootstraps: iterative on LogLinear, Linear and Cubic discount factors (PiecewiseYieldCurve), convex-monotone forwards
(PiecewiseConvexMonotoneForward, iterative and local) and global (PiecewiseYieldCurve "global", LogLinear).

  bench/.peers/bin/python bench/ois_lag_sweep.py run --build ../orvane-92f3cd1/build/dev --out /tmp/ois/before.json
  bench/.peers/bin/python bench/ois_lag_sweep.py run --build build/dev --out /tmp/ois/after.json
  bench/.peers/bin/python bench/ois_lag_sweep.py compare /tmp/ois/before.json /tmp/ois/after.json
"""

import argparse
import collections
import concurrent.futures
import datetime
import json
import re
import sys

TENORS = [(1, "Weeks"), (2, "Weeks"), (1, "Months"), (2, "Months"), (3, "Months"), (6, "Months"), (9, "Months"),
          (1, "Years"), (2, "Years"), (3, "Years"), (5, "Years"), (10, "Years")]
BOOTSTRAPS = ["loglinear", "linear", "cubic", "convex-monotone", "global", "local"]
BOUND = 3e-7
O = {}


def shape_quotes(shape):
    """(overnight quote, [(n, unit, quote)]) of a shape."""
    falling = [0.0430 - 0.0008 * k for k in range(12)]
    if shape == "falling":
        return 0.0432, list(zip(TENORS, falling))
    if shape == "flat":
        return 0.03, [(t, 0.03) for t in TENORS]
    if shape == "sparse":
        return 0.0432, [((1, "Years"), 0.04), ((10, "Years"), 0.03)]
    if shape == "zero":
        return 0.0, [(t, 0.0) for t in TENORS]
    if shape == "high":
        return 1.2, [(t, 1.1 - 0.05 * k) for k, t in enumerate(TENORS)]
    if shape == "tiny":
        return 0.0432e-3, [(t, q * 1e-3) for t, q in zip(TENORS, falling)]
    if shape == "negative":
        return -0.005, [(t, -0.0045 - 0.0002 * k) for k, t in enumerate(TENORS)]
    if shape == "outlier":
        return 0.0432, [(t, q * (10.0 if t == (3, "Months") else 1.0)) for t, q in zip(TENORS, falling)]
    if shape == "steep":
        return 0.005, [(t, 0.014 + 0.009 * k) for k, t in enumerate(TENORS)]
    raise ValueError(shape)


def load(build):
    from benchkit import use_build

    use_build(build)
    import orvane
    import orvane.termstructures as ts
    from orvane.indexes import Estr
    from orvane.quotes import SimpleQuote
    from orvane.time import BusinessDayConvention, Date, DayCounter, Frequency, Period
    O.update(orvane=orvane, ts=ts, Estr=Estr, Q=SimpleQuote, BDC=BusinessDayConvention, Date=Date, DC=DayCounter,
             Frequency=Frequency, Period=Period)


def helpers(today, shape, lag):
    ts, P, Q = O["ts"], O["Period"], O["Q"]
    settings = O["orvane"].Settings()
    settings.set_evaluation_date(today)
    estr = O["Estr"](None, settings)
    overnight, quotes = shape_quotes(shape)
    common = (O["BDC"].Following, O["Frequency"].Annual, P(0, "Days"), settings)
    out = [ts.OISRateHelper(0, P(1, "Days"), Q(overnight), estr, 0, *common)]
    for (n, unit), q in quotes:
        out.append(ts.OISRateHelper(2, P(n, unit), Q(q), estr, lag, *common))
    return out, settings


def curve(today, hs, boot):
    ts, a365 = O["ts"], O["DC"].actual365_fixed()
    if boot == "loglinear":
        return ts.PiecewiseYieldCurve(today, hs, a365)
    if boot == "linear":
        return ts.PiecewiseYieldCurve(today, hs, a365, "Linear")
    if boot == "cubic":
        return ts.PiecewiseYieldCurve(today, hs, a365, "Cubic")
    if boot == "convex-monotone":
        return ts.PiecewiseConvexMonotoneForward(today, hs, a365)
    if boot == "local":
        return ts.PiecewiseConvexMonotoneForward(today, hs, a365, "local")
    return ts.PiecewiseYieldCurve(today, hs, a365, "LogLinear", "global")


def read(item):
    """One strip on one bootstrap: ("built", worst miss) or ("refused", message)."""
    iso, shape, lag, boot = item
    y, m, d = map(int, iso.split("-"))
    today = O["Date"](d, m, y)
    hs, settings = helpers(today, shape, lag)
    c = curve(today, hs, boot)
    try:
        c.discount_date(c.max_date())
        miss = max(abs(h.quote_error()) for h in hs)
        bits = [float(c.discount_date(h.pillar_date())).hex() for h in hs]
        return [iso, shape, lag, boot, "built", miss, bits]
    except O["orvane"].OrvaneError as e:
        return [iso, shape, lag, boot, "refused", str(e), None]


def weekdays(year):
    d = datetime.date(year, 1, 2)
    while d.year == year:
        if d.weekday() < 5:
            yield d.isoformat()
        d += datetime.timedelta(days=1)


def run(args):
    items = [(iso, shape, lag, boot) for shape in args.shape for lag in range(4) for boot in BOOTSTRAPS
             for iso in weekdays(args.year)]
    with concurrent.futures.ProcessPoolExecutor(args.jobs, initializer=load, initargs=(args.build,)) as pool:
        records = list(pool.map(read, items, chunksize=64))
    with open(args.out, "w") as f:
        json.dump(records, f)


def tally(records):
    t = collections.defaultdict(collections.Counter)
    for iso, shape, lag, boot, outcome, x, _ in records:
        key = (shape, lag, boot)
        if outcome == "built":
            t[key]["within" if x <= BOUND else "past"] += 1
        else:
            t[key]["refused"] += 1
    return t


def unlocated(message):
    """A refusal without its "core/...cpp:N: " prefix."""
    return re.sub(r"^\S+\.(?:cpp|hpp):\d+: ", "", message)


def named_removed(message):
    """A refusal without the helper the passes' refusal names as furthest off its quote."""
    return re.sub(r"; the helper furthest off its quote is .*?, off by \S+ \(tolerance [^)]*\)", "", message, count=1)


def compare(paths):
    runs = [json.load(open(p)) for p in paths]
    tallies = [tally(r) for r in runs]
    keys = sorted(tallies[0], key=lambda k: (k[0], k[1], BOOTSTRAPS.index(k[2])))
    print("| shape | lag | bootstrap | " + " | ".join(f"{p.split('/')[-1]} within/past/refused" for p in paths) + " |")
    print("|---|---|---|" + "---|" * len(paths))
    for k in keys:
        cells = [f"{t[k]['within']}/{t[k]['past']}/{t[k]['refused']}" for t in tallies]
        print(f"| {k[0]} | {k[1]} | {k[2]} | " + " | ".join(cells) + " |")
    # what changed between the first two runs, strip by strip
    if len(runs) >= 2:
        before = {tuple(r[:4]): r for r in runs[0]}
        changes = collections.Counter()
        for r in runs[1]:
            b = before[tuple(r[:4])]
            if b[4] == "built" and r[4] == "built":
                changes["built both, same bits" if b[6] == r[6] else "BUILT BOTH, BITS CHANGED"] += 1
            elif b[4] == "refused" and r[4] == "refused":
                if b[5] == r[5]:
                    changes["refused both, same message"] += 1
                elif unlocated(named_removed(r[5])) == unlocated(b[5]):
                    changes["refused both, now naming the helper furthest off"] += 1
                else:
                    changes["refused both, message changed"] += 1
                    print("  changed:", r[:4], "\n    before:", b[5][:300], "\n    after: ", r[5][:300])
            elif b[4] == "refused":
                changes[f"refused before, built {'within' if r[5] <= BOUND else 'PAST'} the bound after"] += 1
            else:
                changes["BUILT BEFORE, REFUSED AFTER"] += 1
                print("  lost:", r[:4], r[5][:300])
        for k, v in sorted(changes.items()):
            print(f"{k}: {v}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    r = sub.add_parser("run")
    r.add_argument("--build", required=True, help="directory holding the orvane module")
    r.add_argument("--out", required=True)
    r.add_argument("--year", type=int, default=2024)
    r.add_argument("--shape", nargs="+", default=["falling"])
    r.add_argument("--jobs", type=int, default=3)
    c = sub.add_parser("compare")
    c.add_argument("runs", nargs="+")
    args = parser.parse_args()
    run(args) if args.command == "run" else compare(args.runs)


if __name__ == "__main__":
    main()
