"""A 10-year quarterly cap at a flat Black volatility against financepy; a stripped 10 x 10 cap surface, orvane alone.

Both libraries price the same cap: a flat 3% continuously compounded curve
(Act/365 Fixed) on Monday 15 January 2024, a 10-year cap on 3-month rates
struck at 3.5%, quarterly Act/360 accruals on the TARGET calendar (modified
following), notional 1,000,000, Black volatility 20% moved to 21%.

orvane builds the cap once (CapFloor, the market builder: spot start, spot
caplet excluded, fixings two TARGET days before each accrual start, forwards
on the Euribor 3M index's own dates) with a BlackCapFloorEngine over a live
SimpleQuote; the timed step is quote.set_value then npv(), i.e. a full
revaluation through the observer chain. financepy has no live quote: its
timed step is a valuation of a cap built once, under a Black model built at
the moved volatility (IborCapFloor.value). Its cap starts at spot and, like
orvane's, leaves out the first period (whose rate would already be known);
it resets at each accrual start without a fixing lag, so its caplets expire
two business days later than orvane's, and its forwards come from the curve
on the accrual dates. The table shows both values beside the times: the
small gap (28,277.73 against 28,291.71, 0.05%) comes from these conventions.
Before it is timed, financepy's value is checked against orvane's (within a
relative 0.1%); the two are then timed side by side, --repeat rounds each
timing 10 orvane revaluations and one financepy valuation, in turn (the order
reversed every round, each timed batch just after one untimed call of the
same side). A peer that fails its check, or raises, is not timed and has no
ratio, and the run goes on.

The second step is orvane's alone, with no peer and no ratio: a 10 x 10
moving term-volatility surface (1Y..10Y by 1%..5.5%) over live quotes,
stripped by OptionletStripper1 into a StrippedOptionletAdapter, and its 100
quoted caps repriced through a BlackCapFloorEngine on the adapter, after one
quote move (which invalidates the strip).

financepy is a benchmark peer only: the tests never need it.

The run first sets the allocator to keep the memory a call frees for the
next call of either side, rather than return large blocks to the system
as the process's history decides (benchkit.keep_freed_memory), and says so.

usage: bench/.peers/bin/python bench/capfloor_vs_peers.py [--build DIR] [--repeat 200]
"""

import argparse
import contextlib
import io

from benchkit import (add_build_argument, alternating_primed_or_failure, best_time, call_peer, check_peer,
                      keep_freed_memory, no_warnings, quiet, ratio_text, use_build)

RATE, STRIKE, NOTIONAL = 0.03, 0.035, 1e6
VOL, MOVED_VOL = 0.20, 0.21


def orvane_cap(build):
    use_build(build)
    from orvane import Settings
    from orvane.cashflows import IborLeg
    from orvane.indexes import Euribor
    from orvane.instruments import CapFloor, CapFloorType
    from orvane.pricingengines import BlackCapFloorEngine
    from orvane.quotes import SimpleQuote
    from orvane.termstructures import FlatForward
    from orvane.time import Date, DayCounter, Period

    today = Date(15, 1, 2024)
    settings = Settings()
    settings.set_evaluation_date(today)
    curve = FlatForward(today, RATE, DayCounter.actual365_fixed())
    index = Euribor(Period(3, "Months"), curve, settings)
    cap = CapFloor(CapFloorType.Cap, Period(10, "Years"), index, STRIKE, Period(0, "Days"), settings)
    quote = SimpleQuote(VOL)
    cap.set_black_engine(BlackCapFloorEngine.with_flat_vol(curve, quote, DayCounter.actual365_fixed(), 0.0,
                                                           settings))
    cap.npv()
    flip = [VOL, MOVED_VOL]

    def move_and_value():
        flip.reverse()
        quote.set_value(flip[0])
        return cap.npv()

    def value_at_moved():
        quote.set_value(MOVED_VOL)
        return cap.npv() * NOTIONAL

    return move_and_value, value_at_moved, cap.coupon_count()


def orvane_strip(build):
    use_build(build)
    from orvane import Settings
    from orvane.indexes import Euribor
    from orvane.instruments import CapFloor, CapFloorType
    from orvane.pricingengines import BlackCapFloorEngine
    from orvane.quotes import SimpleQuote
    from orvane.termstructures import (CapFloorTermVolSurface, FlatForward, OptionletStripper1,
                                       StrippedOptionletAdapter, VolatilityType)
    from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Period

    today = Date(15, 1, 2024)
    settings = Settings()
    settings.set_evaluation_date(today)
    a365 = DayCounter.actual365_fixed()
    curve = FlatForward(today, RATE, a365)
    index = Euribor(Period(6, "Months"), curve, settings)
    tenors = [Period(n, "Years") for n in range(1, 11)]
    strikes = [0.01 + 0.005 * j for j in range(10)]
    quotes = [[SimpleQuote(0.22 - 0.004 * i + (0.004 - 0.0003 * i) * (j - 4) ** 2 / 4) for j in range(10)]
              for i in range(10)]
    surface = CapFloorTermVolSurface.moving_with_quotes(2, Calendar.target(), BusinessDayConvention.Following,
                                                        tenors, strikes, quotes, a365, settings)
    caps = [[CapFloor(CapFloorType.Cap, t, index, k, Period(0, "Days"), settings) for k in strikes] for t in tenors]
    moved = quotes[4][4]
    base = moved.value()
    flip = [base, base + 0.005]

    def strip_and_reprice():
        flip.reverse()
        moved.set_value(flip[0])
        stripper = OptionletStripper1(surface, index, VolatilityType.ShiftedLognormal)
        adapter = StrippedOptionletAdapter(stripper, settings)
        adapter.enable_extrapolation()
        engine = BlackCapFloorEngine(adapter, curve)
        return [[cap.price(engine) for cap in row] for row in caps]

    # How closely the stripped surface reprices its own quotes.
    flat_quote = SimpleQuote(0.2)
    flat = BlackCapFloorEngine.with_flat_vol(curve, flat_quote, a365, 0.0, settings)
    prices = strip_and_reprice()
    worst = 0.0
    for i in range(10):
        for j in range(10):
            flat_quote.set_value(quotes[i][j].value())
            target = caps[i][j].price(flat)
            worst = max(worst, abs(prices[i][j] - target) / target)
    return strip_and_reprice, worst


def financepy_cap():
    with quiet():
        from financepy.market.curves.discount_curve_flat import DiscountCurveFlat
        from financepy.models.black import Black
        from financepy.products.rates.ibor_cap_floor import IborCapFloor
        from financepy.utils.calendar import BusDayAdjustTypes, CalendarTypes
        from financepy.utils.date import Date
        from financepy.utils.day_count import DayCountTypes
        from financepy.utils.frequency import FrequencyTypes
        from financepy.utils.global_types import CapFloorTypes

    today = Date(15, 1, 2024)
    with contextlib.redirect_stdout(io.StringIO()):
        curve = DiscountCurveFlat(today, RATE, FrequencyTypes.CONTINUOUS, DayCountTypes.ACT_365F)
    # From spot (17 January 2024); financepy leaves out the first period, as orvane does.
    cap = IborCapFloor(Date(17, 1, 2024), Date(17, 1, 2034), CapFloorTypes.CAP, STRIKE, None,
                       FrequencyTypes.QUARTERLY, DayCountTypes.ACT_360, NOTIONAL, CalendarTypes.TARGET,
                       BusDayAdjustTypes.MODIFIED_FOLLOWING)

    def value_at_moved():
        return float(cap.value(today, curve, Black(MOVED_VOL)))

    return value_at_moved


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=200)
    args = parser.parse_args()
    allocator = keep_freed_memory()

    move_and_value, o_value, coupons = orvane_cap(args.build)
    o_npv = o_value()
    try:
        f_value = financepy_cap()
    except ImportError as error:
        f_value = None
        print(f"financepy is not available ({error}); orvane alone:\n")
    f_npv = f_time = None
    if f_value is not None:
        with no_warnings():
            f_npv, failure = call_peer(f_value, "the cap at the moved vol")
            if failure is None:
                check = check_peer("the cap at the moved vol", o_npv, f_npv, 1e-3 * abs(o_npv), "a relative 0.1%")
                print(check.line)
                if check:
                    o_time, f_time, failure = alternating_primed_or_failure(move_and_value, f_value, args.repeat,
                                                                            "cap", warmup=3, inner=(10, 1))
            if failure is not None:
                print(failure)
    if f_time is None:
        o_time, _ = best_time(move_and_value, args.repeat, warmup=3)

    print(f"10Y quarterly cap at {STRIKE:.1%}, flat Black vol {VOL:.0%} -> {MOVED_VOL:.0%}, "
          f"{coupons} caplets, notional {NOTIONAL:,.0f}; {allocator}")
    print(f"\n{'step':<44}{'time':>12}{'value':>16}")
    print(f"{'orvane: quote move + npv':<44}{o_time * 1e6:>9.1f} us{o_npv:>16.2f}")
    ratio = ratio_text(f_time, o_time, label="cap")
    if f_time is not None:
        print(f"{'financepy: value at the moved vol':<44}{f_time * 1e6:>9.1f} us{f_npv:>16.2f}")
        print(f"{'ratio (financepy / orvane)':<44}{ratio:>12}{o_npv - f_npv:>16.2f}  "
              f"(value gap, {(o_npv - f_npv) / o_npv:+.3%})")
        print(f"differs: orvane's caplets fix two TARGET days before each accrual start ({o_npv:,.2f}); "
              f"financepy's fix at the accrual start, with no lag ({f_npv:,.2f})")
    elif f_value is not None:
        print("financepy not timed: it failed (above); no ratio")

    strip, worst = orvane_strip(args.build)
    s_time, _ = best_time(strip, max(3, args.repeat // 40), warmup=1)
    print(f"\norvane alone (no peer, no ratio):")
    print(f"{'orvane: strip 10x10 moving surface, reprice 100 caps':<54}{s_time * 1e3:>9.2f} ms")
    print(f"{'  worst relative repricing error vs term vols':<54}{worst:>12.2e}")


if __name__ == "__main__":
    main()
