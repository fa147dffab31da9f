"""A CDS curve bootstrap and a 5-year CDS valuation: orvane against financepy.

Both libraries build the same market: a flat 3% continuously compounded
discount curve (Act/365 Fixed), CDS par spreads at 1Y, 2Y, 3Y, 5Y, 7Y and 10Y
on 15 June 2023 (standard quarterly contracts maturing on 20 June, Act/360
premium, 40% recovery), a credit curve bootstrapped to reprice every quote
(hazard rates flat between nodes in both), and a 5-year contract paying a
100bp running coupon on a notional of 10 million, valued with orvane's ISDA
engine and with financepy's CDS valuation. Then the 5Y quote moves from 95bp
to 105bp and the contract is valued again: orvane's helpers observe their
quotes, so the curve re-bootstraps on the next valuation; financepy has no
observers, so the moved contract is rebuilt and the curve bootstrapped anew.

Timed steps (best wall time of --repeat rounds, the two libraries' repetitions
alternating, the order reversed every round, each timed repetition just after
one untimed repetition of the same library):
  fresh  quotes, helpers (contracts), curve bootstrap, contract, valuation;
  move   one quote changed, re-bootstrap, valuation.
Before any timing the two sides' values are checked against each other, both
before and after the move: the fair spreads within 0.1bp, and the NPVs within
0.1bp of running spread (their gap over orvane's risky annuity). A step whose
check fails, or whose peer raises, is not timed and has no ratio, and the run
goes on.

Conventions differ in small ways, which the table shows rather than hides:
orvane's market-convention contract (MakeCreditDefaultSwap) counts the last
day of its final premium period, one day of premium more than the contracts
its curve was fitted to and than financepy's contract, so its fair spread
sits about 0.05bp below the quote; its NPV is the full-coupon value plus the
rebate of the accrued coupon, which compares with financepy's clean value.
financepy integrates the protection leg on a grid of 25 steps a year; the
ISDA engine integrates exactly between nodes.

financepy is a benchmark peer only: the tests never need it.

The run first sets the allocator to keep the memory a call frees for the
next call of either side, rather than return large blocks to the system
as the process's history decides (benchkit.keep_freed_memory), and says so;
--allocator default leaves glibc's default state, as in a user's process.

usage: bench/.peers/bin/python bench/cds_vs_financepy.py [--build DIR] [--repeat 20]
"""

import argparse
import contextlib
import io
import sys

from benchkit import (add_allocator_argument, add_build_argument, alternating_primed, alternating_primed_or_failure,
                      call_peer, check_peer, exit_status, failed_check, no_warnings, quiet, ratio_text, set_allocator,
                      use_build)

YEARS = (1, 2, 3, 5, 7, 10)
SPREADS = (0.0050, 0.0062, 0.0075, 0.0095, 0.0110, 0.0125)
MOVED = 3  # the 5Y quote
MOVED_TO = 0.0105
RATE, RECOVERY, COUPON, NOTIONAL = 0.03, 0.4, 0.01, 1e7


def orvane_runs(build):
    use_build(build)
    from orvane import Settings
    from orvane.instruments import MakeCreditDefaultSwap, PricingModel
    from orvane.pricingengines import IsdaCdsEngine
    from orvane.quotes import SimpleQuote
    from orvane.termstructures import FlatForward, PiecewiseDefaultCurve, SpreadCdsHelper
    from orvane.time import BusinessDayConvention, Calendar, Date, DateGeneration, DayCounter, Frequency, Period

    today = Date(15, 6, 2023)
    settings = Settings()
    settings.set_evaluation_date(today)
    act365, act360 = DayCounter.actual365_fixed(), DayCounter.actual360()
    calendar = Calendar.weekends_only()
    discount = FlatForward(today, RATE, act365)

    def fresh():
        quotes = [SimpleQuote(s) for s in SPREADS]
        helpers = [
            SpreadCdsHelper.with_terms(q, Period(y, "Years"), 0, calendar, Frequency.Quarterly,
                                       BusinessDayConvention.Following, DateGeneration.CDS2015, act360, RECOVERY,
                                       discount, settings, model=PricingModel.Isda)
            for q, y in zip(quotes, YEARS)
        ]
        curve = PiecewiseDefaultCurve(today, helpers, act365)
        cds = MakeCreditDefaultSwap(Date(20, 6, 2028), COUPON, settings, nominal=NOTIONAL).build()
        cds.set_isda_engine(IsdaCdsEngine(curve, RECOVERY, discount, settings))
        return quotes, helpers, curve, cds, cds.npv()

    def figures(curve, cds):
        # The risky annuity (premium-leg value per unit of coupon) turns an
        # NPV gap into running-spread terms.
        return {"npv": cds.npv(), "fair spread": cds.fair_spread(), "survival 5y": curve.survival_probability(5.0),
                "annuity": -cds.coupon_leg_npv() / COUPON}

    def move(state):
        quotes, _, _, cds, _ = state
        quotes[MOVED].set_value(MOVED_TO)
        value = cds.npv()
        quotes[MOVED].set_value(SPREADS[MOVED])  # back, for the next repeat
        return value

    return fresh, move, figures


def financepy_runs():
    with quiet():
        from financepy.market.curves.cds_curve import CDSCurve
        from financepy.market.curves.discount_curve_flat import DiscountCurveFlat
        from financepy.products.credit.cds import CDS
        from financepy.utils.date import Date
        from financepy.utils.day_count import DayCountTypes
        from financepy.utils.frequency import FrequencyTypes

    today = Date(15, 6, 2023)
    step_in = today.add_days(1)
    with contextlib.redirect_stdout(io.StringIO()):
        discount = DiscountCurveFlat(today, RATE, FrequencyTypes.CONTINUOUS, DayCountTypes.ACT_365F)

    def curve_of(spreads):
        contracts = [CDS(step_in, Date(20, 6, 2023 + y), s) for y, s in zip(YEARS, spreads)]
        return CDSCurve(today, contracts, discount, RECOVERY)

    def value(curve, cds):
        return cds.value(today, curve, RECOVERY)

    def fresh():
        curve = curve_of(SPREADS)
        cds = CDS(step_in, Date(20, 6, 2028), COUPON, NOTIONAL)
        return curve, cds, value(curve, cds)

    def figures(curve, cds):
        dirty, clean = value(curve, cds)
        return {"npv": float(clean), "dirty npv": float(dirty), "fair spread": float(cds.par_spread(today, curve,
                RECOVERY)), "survival 5y": float(curve.survival_prob(5.0))}

    def move(state):
        _, cds, _ = state
        moved = list(SPREADS)
        moved[MOVED] = MOVED_TO
        curve = curve_of(moved)
        return curve, value(curve, cds)

    return fresh, move, figures


DIFFERS = ("differs: orvane's market-convention contract counts one more day of premium than financepy's (its "
           "fair spread sits about 0.05bp below the quote); the NPVs compared are orvane's (the full coupon's value "
           "plus the rebate of the accrued coupon) and financepy's clean value; financepy integrates the protection "
           "leg on 25 steps a year, the ISDA engine exactly between nodes")


def peer_figures(f_fresh, f_move, f_figures):
    """financepy's figures before and after the move, and its state to time the move from."""
    f_state = f_fresh()
    f_moved = f_move(f_state)
    return f_state, f_figures(f_state[0], f_state[1]), f_figures(f_moved[0], f_state[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=20)
    add_allocator_argument(parser)
    args = parser.parse_args()
    allocator = set_allocator(args.allocator)

    o_fresh, o_move, o_figures = orvane_runs(args.build)
    o_state = o_fresh()
    _, _, o_curve, o_cds, _ = o_state
    o_before = o_figures(o_curve, o_cds)
    o_state[0][MOVED].set_value(MOVED_TO)
    o_after = o_figures(o_curve, o_cds)
    o_state[0][MOVED].set_value(SPREADS[MOVED])

    try:
        f_fresh, f_move, f_figures = financepy_runs()
    except ImportError as error:
        f_fresh = None
        print(f"financepy is not available ({error}); orvane alone:\n")
    checks = []
    f_before = f_after = None
    if f_fresh is not None:
        labels = ("fair spread before and after the move [bp]",
                  "NPV before and after the move over orvane's risky annuity [bp]")
        with no_warnings():
            figures, failure = call_peer(lambda: peer_figures(f_fresh, f_move, f_figures), labels[0])
        if failure:
            checks = [failed_check(labels[0], failure),
                      failed_check(labels[1], failure.replace(labels[0], labels[1]))]
        else:
            f_state, f_before, f_after = figures
            checks = [check_peer(labels[0], (o_before["fair spread"] * 1e4, o_after["fair spread"] * 1e4),
                                 (f_before["fair spread"] * 1e4, f_after["fair spread"] * 1e4), 0.1, "0.1bp"),
                      check_peer(labels[1], (o_before["npv"] / o_before["annuity"] * 1e4,
                                             o_after["npv"] / o_after["annuity"] * 1e4),
                                 (f_before["npv"] / o_before["annuity"] * 1e4,
                                  f_after["npv"] / o_after["annuity"] * 1e4), 0.1, "0.1bp")]
        for check in checks:
            print(check.line)
    ok = len(checks) == 2 and all(checks)

    steps = [("fresh", "fresh: helpers, bootstrap, valuation", o_fresh, f_fresh),
             ("move", "move 5Y quote 95 -> 105bp, revalue", lambda: o_move(o_state),
              (lambda: f_move(f_state)) if ok else None)]
    rows = []
    with no_warnings():
        for label, words, ours, theirs in steps:
            if ok:
                o_time, f_time, failure = alternating_primed_or_failure(ours, theirs, args.repeat, label)
                if failure:
                    print(failure)
                    o_time = alternating_primed(ours, ours, args.repeat)[0]
            else:
                o_time, f_time = alternating_primed(ours, ours, args.repeat)[0], None
            rows.append((label, words, o_time, f_time))

    print(f"\nCDS curve bootstrap (6 spread quotes) and a 5Y CDS, 100bp coupon, notional 10m; {allocator}")
    print(f"\n{'step':<40}{'orvane ms':>12}{'financepy ms':>15}{'ratio':>9}")
    for label, name, ours, theirs in rows:
        ratio = ratio_text(theirs, ours, label=label)
        peer = f"{theirs * 1e3:>15.3f}{ratio:>9}" if theirs is not None else f"{'-':>15}{'-':>9}"
        print(f"{name:<40}{ours * 1e3:>12.3f}{peer}")
    print("ratio = financepy time / orvane time (above 1: orvane faster), the repetitions alternating, each timed one "
          "just after\nan untimed one of the same library")
    print(DIFFERS)

    print(f"\n{'figure':<34}{'orvane':>16}{'financepy':>16}{'difference':>14}")
    cases = [("before", o_before, f_before), ("after", o_after, f_after)]
    for label, ours, theirs in cases:
        for key, scale, unit in (("npv", 1.0, ""), ("fair spread", 1e4, "bp"), ("survival 5y", 1.0, "")):
            name = f"{label}: {key}" + (" (financepy clean)" if key == "npv" else "") + (f" [{unit}]" if unit else "")
            o = ours[key] * scale
            if theirs is None:
                print(f"{name:<34}{o:>16.6f}")
                continue
            t = theirs[key] * scale
            print(f"{name:<34}{o:>16.6f}{t:>16.6f}{o - t:>14.6f}")
        if theirs is not None:
            gap = (ours["npv"] - theirs["npv"]) / ours["annuity"] * 1e4
            print(f"{label + ': npv gap / annuity [bp]':<34}{'':>32}{gap:>14.6f}")
    if f_before is not None:
        print(f"\nfinancepy dirty npv before / after: {f_before['dirty npv']:.2f} / {f_after['dirty npv']:.2f}")


if __name__ == "__main__":
    sys.exit(exit_status(main()))
