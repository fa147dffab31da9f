"""Monthly SOFR futures strips on every Monday: what each bootstrap builds within the repricing bound, builds past it,
or refuses, on one or more builds side by side.

On every Monday from 7 January 2019 to 30 June 2025 (SOFR fixings of 2% stored for the business days of the 45 days
before it): seven monthly SOFR futures from the current month at 98.00, 97.98, ... (0.02 apart), then annual SOFR OIS
of 2, 3, 5 and 10 years at 2.3%, 2.4%, 2.6% and 3.1% (2 settlement days, payment lag 2); and the futures alone. Each
strip is built on the iterative bootstrap (log-linear discount, linear discount, convex-monotone forward), the global
one (log-linear discount) and the local one (convex-monotone forward), and every helper's quote error is read.
Four quarterly SOFR futures from the next quarterly month at 97.50 falling 0.05, then the same OIS (3, 4, 6 and 11
years), are read the same way. With two builds, the strips none of whose helpers reads past its maturity on the last
build are compared node by node (discount factors at the pillars, to the bit).

  bench/.peers/bin/python bench/futures_strip_sweep.py --build ../orvane-92f3cd1/build/dev --build build/dev
"""

import argparse
import datetime
import json
import os
import subprocess
import sys

BOUND = 3e-7
BOOTSTRAPS = ["iterative LogLinear", "iterative Linear", "iterative convex-monotone", "global", "local"]
STRIPS = ["futures then OIS", "futures alone", "quarterly futures then OIS"]


def mondays():
    day, end = datetime.date(2019, 1, 7), datetime.date(2025, 6, 30)
    while day <= end:
        yield day
        day += datetime.timedelta(days=7)


def quarterly_contracts(day, count=4):
    """The (month, year) of the next `count` quarterly contracts whose reference quarter has not started."""
    out, month, year = [], day.month, day.year
    while len(out) < count:
        if month % 3 == 0:
            first = datetime.date(year, month, 1)
            if first + datetime.timedelta(days=(2 - first.weekday()) % 7 + 14) > day:
                out.append((month, year))
        month, year = (1, year + 1) if month == 12 else (month + 1, year)
    return out


def read_build(build):
    """{strip: {bootstrap: [within, past, refused, worst miss]}} on the module in `build`, and per strip read the hex
    of the discount factors at the pillars (or the refusal) and whether no helper reads past its maturity."""
    from benchkit import use_build

    use_build(build)
    import orvane
    import orvane.termstructures as ts
    from orvane.indexes import Sofr
    from orvane.quotes import SimpleQuote
    from orvane.time import BusinessDayConvention, Date, DayCounter, Frequency, Period

    a365 = DayCounter.actual365_fixed()
    curves = {
        "iterative LogLinear": lambda t, h: ts.PiecewiseYieldCurve(t, h, a365),
        "iterative Linear": lambda t, h: ts.PiecewiseYieldCurve(t, h, a365, "Linear"),
        "iterative convex-monotone": lambda t, h: ts.PiecewiseConvexMonotoneForward(t, h, a365),
        "global": lambda t, h: ts.PiecewiseYieldCurve(t, h, a365, "LogLinear", "global"),
        "local": lambda t, h: ts.PiecewiseConvexMonotoneForward(t, h, a365, "local"),
    }
    counts = {s: {b: [0, 0, 0, 0.0] for b in BOOTSTRAPS} for s in STRIPS}
    nodes = {}
    for day in mondays():
        today = Date(day.day, day.month, day.year)
        for strip in STRIPS:
            for name in BOOTSTRAPS:
                settings = orvane.Settings()
                settings.set_evaluation_date(today)
                sofr = Sofr(None, settings)
                for back in range(45, 0, -1):
                    try:
                        sofr.add_fixing(today - back, 0.02)
                    except orvane.OrvaneError:  # not a SOFR business day
                        pass
                futures = []
                if strip.startswith("quarterly"):
                    for month, year in quarterly_contracts(day):
                        futures.append(ts.SofrFutureRateHelper(SimpleQuote(97.5 - 0.05 * len(futures)), month, year,
                                                               Frequency.Quarterly, settings))
                else:
                    for k in range(7):
                        month, year = (day.month - 1 + k) % 12 + 1, day.year + (day.month - 1 + k) // 12
                        futures.append(ts.SofrFutureRateHelper(SimpleQuote(98.0 - 0.02 * k), month, year,
                                                               Frequency.Monthly, settings))
                helpers = list(futures)
                if strip != "futures alone":
                    extra = 1 if strip.startswith("quarterly") else 0
                    for years, rate in ((2, 0.023), (3, 0.024), (5, 0.026), (10, 0.031)):
                        helpers.append(ts.OISRateHelper(2, Period(years + extra, "Years"), SimpleQuote(rate), sofr, 2,
                                                        BusinessDayConvention.Following, Frequency.Annual,
                                                        Period(0, "Days"), settings))
                # an OIS reads up to its payment date, its pillar
                inside = all(h.latest_relevant_date() == h.maturity_date() for h in futures)
                key = f"{day} {strip} {name}"
                cell = counts[strip][name]
                try:
                    curve = curves[name](today, helpers)
                    curve.discount(0.1)
                    miss = max(abs(h.quote_error()) for h in helpers)
                except orvane.OrvaneError as e:
                    cell[2] += 1
                    nodes[key] = [inside, str(e)]
                    continue
                nodes[key] = [inside, [curve.discount_date(h.pillar_date()).hex() for h in helpers]]
                cell[0 if miss <= BOUND else 1] += 1
                cell[3] = max(cell[3], miss)
    return {"counts": counts, "nodes": nodes}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", action="append", required=True, help="a build directory (or the directory holding its orvane module); twice or more to compare")
    parser.add_argument("--one", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.one:
        json.dump(read_build(args.one), sys.stdout)
        return
    runs = []
    for build in args.build:
        out = subprocess.run([sys.executable, __file__, "--build", build, "--one", build], check=True,
                             capture_output=True, text=True).stdout
        runs.append(json.loads(out))
    if len(runs) >= 2:
        first, last = runs[0]["nodes"], runs[-1]["nodes"]
        inside = [k for k in last if last[k][0]]
        same = sum(first[k][1] == last[k][1] for k in inside)
        print(f"reads of strips whose helpers read nothing past their maturities: {len(inside)}, "
              f"the same to the bit on the first and last build: {same}")
    runs = [r["counts"] for r in runs]
    print(f"{sum(1 for _ in mondays())} Mondays; cells: within {BOUND:g} / past it (worst miss) / refused")
    for strip in STRIPS:
        print(f"\n{strip}")
        print("| bootstrap | " + " | ".join(os.path.basename(os.path.dirname(os.path.abspath(b))) or b
                                          for b in args.build) + " |")
        print("|---" * (len(args.build) + 1) + "|")
        for name in BOOTSTRAPS:
            cells = []
            for run in runs:
                within, past, refused, worst = run[strip][name]
                cells.append(f"{within} / {past}" + (f" ({worst:.2g})" if past else "") + f" / {refused}")
            print(f"| {name} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
