"""Monthly SOFR futures strips on every Monday: what each bootstrap builds within the repricing bound, builds past it,
or refuses, on one or more builds side by side.

On every Monday from 7 January 2019 to 30 June 2025 (SOFR fixings of 2% stored for the business days of the 45 days
before it): seven monthly SOFR futures from the current month at 98.00, 97.98, ... (0.02 apart), then annual SOFR OIS
of 2, 3, 5 and 10 years at 2.3%, 2.4%, 2.6% and 3.1% (2 settlement days, payment lag 2); and the futures alone. Each
strip is built on the iterative bootstrap (log-linear discount, linear discount, convex-monotone forward), the global
one (log-linear discount) and the local one (convex-monotone forward), and every helper's quote error is read.

  python3 bench/futures_strip_sweep.py --build /work/main/.wt/old-build/python --build build/dev/python
"""

import argparse
import datetime
import json
import os
import subprocess
import sys

BOUND = 3e-7
BOOTSTRAPS = ["iterative LogLinear", "iterative Linear", "iterative convex-monotone", "global", "local"]
STRIPS = ["futures then OIS", "futures alone"]


def mondays():
    day, end = datetime.date(2019, 1, 7), datetime.date(2025, 6, 30)
    while day <= end:
        yield day
        day += datetime.timedelta(days=7)


def read_build(build):
    """{strip: {bootstrap: [within, past, refused, worst miss]}} on the module in `build`."""
    sys.path.insert(0, os.path.abspath(build))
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
                helpers = []
                for k in range(7):
                    month, year = (day.month - 1 + k) % 12 + 1, day.year + (day.month - 1 + k) // 12
                    helpers.append(ts.SofrFutureRateHelper(SimpleQuote(98.0 - 0.02 * k), month, year,
                                                           Frequency.Monthly, settings))
                if strip == "futures then OIS":
                    for years, rate in ((2, 0.023), (3, 0.024), (5, 0.026), (10, 0.031)):
                        helpers.append(ts.OISRateHelper(2, Period(years, "Years"), SimpleQuote(rate), sofr, 2,
                                                        BusinessDayConvention.Following, Frequency.Annual,
                                                        Period(0, "Days"), settings))
                cell = counts[strip][name]
                try:
                    curve = curves[name](today, helpers)
                    curve.discount(0.1)
                    miss = max(abs(h.quote_error()) for h in helpers)
                except orvane.OrvaneError:
                    cell[2] += 1
                    continue
                cell[0 if miss <= BOUND else 1] += 1
                cell[3] = max(cell[3], miss)
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", action="append", required=True, help="a directory holding the orvane module")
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
