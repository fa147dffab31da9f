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
Before any timing the two sides' figures are checked against each other,
both before and after the move: each against orvane's figure moved by the
gap the two libraries' conventions leave between them (financepy's less
orvane's, measured by this command: its table prints it beside the gap
checked), within a quarter of that gap, so that a peer wrong by twice a gap
fails whichever way it is wrong:
  5Y fair spread        gaps +0.046bp, +0.050bp; within 0.011bp, 0.013bp
  5Y NPV over orvane's risky annuity
                        gaps +0.044bp, +0.047bp; within 0.011bp, 0.012bp
  4Y fair spread        a contract maturing on 20 June 2027, between the 3Y
                        and 5Y quotes, whose dates are no quote's: it reads
                        the curve between nodes; gaps +0.077bp, +0.106bp;
                        within 0.019bp, 0.026bp
  survival              to each quote's maturity (20 June 2024 to 2033), at
                        the same Act/365 times on both curves; gaps -2.5e-5
                        (10Y) to -4.9e-5 (3Y); within 6.3e-6 to 1.2e-5.
Every timed call, in every round, is checked as it returns, outside the
clock and before the next call, its figures read off the objects it built
(its NPV the one the call returned): each of financepy's calls, and each of
orvane's fresh calls, must be bit for bit the side's untimed, checked
figures of its step (each builds its curve anew), and each of orvane's
moves' NPVs within a relative 1e-12 of its untimed moved NPV (the
re-solve's rounding), under the labels "fresh, timed rounds" and "move,
timed rounds". A check that fails, before timing or on the timed calls, or
a peer that raises, leaves both steps without a ratio, and the run goes
on.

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
import datetime
import io
import sys

from benchkit import (Checked, Same, add_allocator_argument, add_build_argument, call_peer, check_moved, check_within,
                      exit_status, failed_check, no_warnings, quiet, ratio_text, set_allocator, shown_time, time_sides,
                      use_build)

YEARS = (1, 2, 3, 5, 7, 10)
SPREADS = (0.0050, 0.0062, 0.0075, 0.0095, 0.0110, 0.0125)
MOVED = 3  # the 5Y quote
MOVED_TO = 0.0105
RATE, RECOVERY, COUPON, NOTIONAL = 0.03, 0.4, 0.01, 1e7
BETWEEN_DMY = (20, 6, 2027)  # a 4-year contract, maturing between the 3Y and 5Y quotes
# the quotes' maturities in Act/365 years from today: both curves are read at these very times
PILLAR_TIMES = [(datetime.date(2023 + y, 6, 20) - datetime.date(2023, 6, 15)).days / 365.0 for y in YEARS]


def orvane_runs(build):
    use_build(build)
    from orvane import Settings
    from orvane.instruments import MakeCreditDefaultSwap, PricingModel
    from orvane.pricingengines import IsdaCdsEngine
    from orvane.quotes import SimpleQuote
    from orvane.termstructures import FlatForward, PiecewiseDefaultCurve, SpreadCdsHelper
    from orvane.time import BusinessDayConvention, Calendar, Date, DateGeneration, DayCounter, Frequency, Period

    today = Date(15, 6, 2023)
    between_date = Date(*BETWEEN_DMY)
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

    def figures(curve, cds, npv=None):
        """The figures compared, read off `curve` and `cds`; the NPV `npv` where a call returned it."""
        # The risky annuity (premium-leg value per unit of coupon) turns an
        # NPV gap into running-spread terms.
        between = MakeCreditDefaultSwap(between_date, COUPON, settings, nominal=NOTIONAL).build()
        between.set_isda_engine(IsdaCdsEngine(curve, RECOVERY, discount, settings))
        return {"npv": cds.npv() if npv is None else npv, "fair spread": cds.fair_spread(),
                "annuity": -cds.coupon_leg_npv() / COUPON,
                "between fair spread": between.fair_spread(),
                "survival": [curve.survival_probability(t) for t in PILLAR_TIMES]}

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

    def figures(curve, cds, values=None):
        """The figures compared, read off `curve` and `cds`; the (dirty, clean) values `values` where a call
        returned them."""
        dirty, clean = value(curve, cds) if values is None else values
        between = CDS(step_in, Date(*BETWEEN_DMY), COUPON, NOTIONAL)
        return {"npv": float(clean), "dirty npv": float(dirty), "fair spread": float(cds.par_spread(today, curve,
                RECOVERY)), "between fair spread": float(between.par_spread(today, curve, RECOVERY)),
                "survival": [float(curve.survival_prob(t)) for t in PILLAR_TIMES]}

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

# What is checked, and how a side's figures (before the move, after it) give the numbers compared: the NPVs over
# orvane's risky annuities, the fair spreads in bp, the survival probabilities to each quote's maturity.
CHECKS = (("5Y fair spread in bp, before and after the move", "fair spread"),
          ("5Y NPV over orvane's risky annuity in bp, before and after the move", "npv"),
          ("4Y fair spread in bp (maturing between the 3Y and 5Y quotes), before and after the move",
           "between fair spread"),
          ("survival to the 6 quotes' maturities, before and after the move", "survival"))
# financepy's less orvane's, before and after the move, as this command measures them (the table's "financepy -
# orvane" column): the conventions' gaps, which do not change from run to run. Each check holds financepy to
# orvane's numbers moved by these, within CHECK_MARGIN of each gap.
GAPS = {"fair spread": (4.5906e-2, 5.0359e-2),
        "npv": (4.4241e-2, 4.7052e-2),
        "between fair spread": (7.7355e-2, 1.05843e-1),
        "survival": (-4.4718e-5, -4.7527e-5, -4.9399e-5, -4.7176e-5, -4.0960e-5, -2.6939e-5,
                     -4.4718e-5, -4.7527e-5, -4.9399e-5, -4.7339e-5, -4.0258e-5, -2.5382e-5)}
CHECK_MARGIN = 0.25


def compared(key, before, after, annuities):
    """The numbers check `key` compares, before and after the move, from one side's figures."""
    if key == "survival":
        return [*before["survival"], *after["survival"]]
    if key == "npv":
        return [f["npv"] / a * 1e4 for f, a in zip((before, after), annuities)]
    return [f[key] * 1e4 for f in (before, after)]


def peer_figures(f_fresh, f_move, f_figures):
    """financepy's figures before and after the move (each NPV the one its call returned), and its state to time the
    move from."""
    f_state = f_fresh()
    f_moved = f_move(f_state)
    return f_state, f_figures(*f_state), f_figures(f_moved[0], f_state[1], f_moved[1])


def check_figures(o_before, o_after, f_before, f_after):
    """The checks of CHECKS, financepy's figures against orvane's, before and after the move."""
    annuities = (o_before["annuity"], o_after["annuity"])
    return [check_moved(label, compared(key, f_before, f_after, annuities),
                        compared(key, o_before, o_after, annuities), GAPS[key], CHECK_MARGIN, "financepy",
                        "conventions'")
            for label, key in CHECKS]


def peer_checks(o_before, o_after, f_fresh, f_move, f_figures):
    """Every check of financepy against orvane, before and after the move: (the checks, financepy's state to time
    the move from, its figures before and after; None for each where it raised)."""
    with no_warnings():
        figures, failure = call_peer(lambda: peer_figures(f_fresh, f_move, f_figures), CHECKS[0][0])
    if failure:
        return [failed_check(label, failure.replace(CHECKS[0][0], label)) for label, _ in CHECKS], None, None, None
    f_state, f_before, f_after = figures
    return check_figures(o_before, o_after, f_before, f_after), f_state, f_before, f_after


# orvane's timed move against its untimed moved NPV: the move re-solves the curve from the state the last call left,
# landing within rounding of a fresh solve (a relative 3e-15 measured), far below any gap the checks guard
MOVE_ROUNDING = 1e-12


def move_check(label, o_after):
    """The check of each of orvane's timed moves: its NPV within a relative MOVE_ROUNDING of its untimed moved NPV."""
    def ours(npv):
        return check_within(label, abs(npv - o_after["npv"]) / abs(o_after["npv"]), MOVE_ROUNDING,
                            f"a relative {MOVE_ROUNDING:g} (the re-solve's rounding)", "orvane",
                            f"'s timed move's NPV {npv:.10g} against its untimed one {o_after['npv']:.10g}",
                            relative=True)
    return ours


def timed_rows(steps, ok, repeat):
    """(label, words, orvane's best time, financepy's or None) a step, and whether every timed call of each step
    passed its check (each step's line printed); financepy is timed only where `ok`. Each step is (label, words,
    orvane's call, financepy's, the readers of their results after the clock stops, what each is held to)."""
    rows, passed = [], True
    with no_warnings():
        for label, words, ours, theirs, read, held in steps:
            timed = f"{label}, timed rounds"
            sides = 2 if ok else 1
            timing = time_sides([ours, theirs][:sides], repeat, held=held[:sides], label=timed,
                                names=["orvane", "financepy"][:sides], peers={1}, warmup=1, primed=True,
                                read=read[:sides])
            print(f"the timed calls' results: {timing.check.line}")
            if timing.raised and not timing.ours_raised:  # orvane alone, for its row (alone it would raise again)
                timing = time_sides([ours], repeat, held=held[:1], label=timed, names=["orvane"], peers=(),
                                    warmup=1, primed=True, read=read[:1])
                sides, passed = 1, False
            passed = passed and timing.ok
            if timing.raised:
                sides, passed = 1, False
            rows.append((label, words, timing.time(0), timing.time(1) if sides == 2 else None))
    return rows, passed


def print_figures(o_before, o_after, f_before, f_after):
    """The figures compared, before and after the move: each side's, the measured gap and the gap checked."""
    print(f"\n{'figure':<42}{'orvane':>17}{'financepy':>17}{'financepy - orvane':>20}{'gap checked':>13}")
    annuities = (o_before["annuity"], o_after["annuity"])
    names = {"fair spread": "5Y fair spread [bp]", "npv": "npv / orvane's annuity [bp]",
             "between fair spread": "4Y fair spread [bp]"}
    for phase, ours in (("before", o_before), ("after", o_after)):
        line = f"{phase + ': npv (financepy clean)':<42}{ours['npv']:>17.6f}"
        theirs = f_before if phase == "before" else f_after
        print(line + (f"{theirs['npv']:>17.6f}{theirs['npv'] - ours['npv']:>+20.6f}" if theirs else ""))
    half = len(YEARS)
    for _, key in CHECKS:
        mine = compared(key, o_before, o_after, annuities)
        peer = compared(key, f_before, f_after, annuities) if f_before else None
        for k, o in enumerate(mine):
            phase = "before" if k < len(mine) // 2 else "after"
            what = (f"survival to 20 Jun {2023 + YEARS[k % half]}" if key == "survival" else names[key])
            line = f"{phase + ': ' + what:<42}{o:>17.10g}"
            if peer is not None:
                line += f"{peer[k]:>17.10g}{peer[k] - o:>+20.5g}{GAPS[key][k]:>+13.5g}"
            print(line)
    if f_before is not None:
        print(f"\nfinancepy dirty npv before / after: {f_before['dirty npv']:.2f} / {f_after['dirty npv']:.2f}")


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
    checks, f_state, f_before, f_after = [], None, None, None
    if f_fresh is not None:
        checks, f_state, f_before, f_after = peer_checks(o_before, o_after, f_fresh, f_move, f_figures)
        for check in checks:
            print(check.line)
    ok = bool(checks) and all(checks)

    # each timed call returns the objects it made (and its value): their figures are read after the clock stops, and
    # held to the checked ones: orvane's and financepy's fresh calls and financepy's moves (each curve built anew)
    # bit for bit, orvane's moves (a re-solve from the state its last call left) within its rounding
    steps = [("fresh", "fresh: helpers, bootstrap, valuation", o_fresh, f_fresh,
              [lambda state: o_figures(state[2], state[3], state[4]), lambda state: f_figures(*state)],
              [Same(o_before), Same(f_before)]),
             ("move", "move 5Y quote 95 -> 105bp, revalue", lambda: o_move(o_state),
              (lambda: f_move(f_state)) if ok else None,
              [None, lambda moved: f_figures(moved[0], f_state[1], moved[1])],
              [Checked(move_check("move, timed rounds", o_after)), Same(f_after)])]
    rows, passed = timed_rows(steps, ok, args.repeat)
    # a check that fails on the timed calls leaves both steps without a ratio, as one before timing does
    ok = ok and passed

    print(f"\nCDS curve bootstrap (6 spread quotes) and a 5Y CDS, 100bp coupon, notional 10m; {allocator}")
    print(f"\n{'step':<40}{'orvane ms':>12}{'financepy ms':>15}{'ratio':>9}")
    for label, name, ours, theirs in rows:
        ratio = ratio_text(theirs, ours, check=ok, label=label)
        peer = f"{theirs * 1e3:>15.3f}{ratio:>9}" if theirs is not None else f"{'-':>15}{'-':>9}"
        print(f"{name:<40}{shown_time(ours, 1e3, '>12.3f')}{peer}")
    print("ratio = financepy time / orvane time (above 1: orvane faster), the repetitions alternating, each timed one "
          "just after\nan untimed one of the same library")
    print(DIFFERS)
    print_figures(o_before, o_after, f_before, f_after)


if __name__ == "__main__":
    sys.exit(exit_status(main()))
