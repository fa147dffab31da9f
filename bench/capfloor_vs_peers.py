"""A 10-year quarterly cap at a flat Black volatility against financepy; a stripped 10 x 10 cap surface, orvane alone.

Both libraries price the same cap: a flat 3% continuously compounded curve
(Act/365 Fixed) on Monday 15 January 2024, a 10-year cap on 3-month rates
struck at 3.5%, quarterly Act/360 accruals on the TARGET calendar (modified
following), notional 1,000,000, Black volatility 20% moved to 21%.

orvane builds the cap once (CapFloor, the market builder: spot start, spot
caplet excluded, fixings two TARGET days before each accrual start) with a
BlackCapFloorEngine over a live SimpleQuote; the timed step is
quote.set_value then npv(), i.e. a full revaluation through the observer
chain. financepy has no live quote: its timed step is a valuation of a cap
built once, under a Black model built at the moved volatility
(IborCapFloor.value). Its cap starts at spot, on the same 41 accrual dates;
it values its first period at that period's intrinsic value on the curve
(nil here: the forward is under the strike), so that both caps are worth
their 39 later caplets. Both take each forward over its accrual period.
The two differ in each caplet's time to expiry: orvane's runs from the
valuation date to the fixing, two TARGET days before the accrual start;
financepy's runs to the accrual start itself but from the cap's start date
(17 January 2024), two days after the valuation date. The command shows this
with its own Black sum over the 39 caplets (its own normal distribution
function, forwards and discount factors off the flat curve, the dates from
orvane's TARGET calendar), which reproduces each side's value under that
side's expiry times and prints, beside them, what expiries at each accrual
start timed from the valuation date would give.

Before it is timed, each side is checked against the own Black sum under its
own convention: orvane within a relative 1e-9; financepy against the sum
moved by the relative gap its normal distribution function makes (+5.148e-7,
+0.0146, measured once, financepy 1.1.2; the line also shows the sum taken
with financepy's function), within a quarter of that gap (0.0036), so that a
value off by a third of the gap either way fails the pair. The two are then timed side by side,
--repeat rounds each timing 10 orvane revaluations and one financepy
valuation, in turn (the order reversed every round, each timed batch just
after one untimed call of the same side). A peer that fails its check, or
raises, is not timed and has no ratio, and the run goes on. Every timed
call, in every round and every call of a batch, is held as it returns,
outside the clock and before the next call: orvane's bit for bit its untimed
call at the volatility that call moved the quote to (its calls flip it
between 20% and 21%, and return it beside the value; each untimed value is
checked against the own sum at its volatility), financepy's bit for bit its
checked value. A failure, or financepy raising while timed, leaves the pair
no ratio, and the command exits 1.

The second step is orvane's alone, with no peer and no ratio: a 10 x 10
moving term-volatility surface (1Y..10Y by 1%..5.5%) over live quotes,
stripped by OptionletStripper1 into a StrippedOptionletAdapter, and its 100
quoted caps repriced through a BlackCapFloorEngine on the adapter, after one
quote move (which invalidates the strip).

financepy is a benchmark peer only: the tests never need it.

The run first sets the allocator to keep the memory a call frees for the
next call of either side, rather than return large blocks to the system
as the process's history decides (benchkit.keep_freed_memory), and says so;
--allocator default leaves glibc's default state, as in a user's process.

usage: bench/.peers/bin/python bench/capfloor_vs_peers.py [--build DIR] [--repeat 200]
"""

import argparse
import contextlib
import datetime
import io
import math
import sys

from benchkit import (Same, add_allocator_argument, add_build_argument, call_peer, check_against, exit_status,
                      failed_check, no_warnings, normal_cdf, quiet, ratio_text, set_allocator, shown_time, time_sides,
                      use_build)

RATE, STRIKE, NOTIONAL = 0.03, 0.035, 1e6
VOL, MOVED_VOL = 0.20, 0.21
TODAY = datetime.date(2024, 1, 15)
ORVANE_TOLERANCE = 1e-9  # relative, against the own Black sum
# financepy's value less the own Black sum under its convention, relative to the sum: the gap its normal distribution
# function makes (financepy 1.1.2, measured once); the check allows a quarter of it either side
FINANCEPY_GAP, FINANCEPY_MARGIN = 5.148e-7, 0.25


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
        return flip[0], cap.npv()  # the volatility its value is checked at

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
    # From spot (17 January 2024); financepy values the first period at its intrinsic value.
    cap = IborCapFloor(Date(17, 1, 2024), Date(17, 1, 2034), CapFloorTypes.CAP, STRIKE, None,
                       FrequencyTypes.QUARTERLY, DayCountTypes.ACT_360, NOTIONAL, CalendarTypes.TARGET,
                       BusDayAdjustTypes.MODIFIED_FOLLOWING)

    def value_at_moved():
        return float(cap.value(today, curve, Black(MOVED_VOL)))

    return value_at_moved, cap


def financepy_terms(cap):
    """What financepy's cap was valued on, read off it after a valuation: its accrual dates, its first period's
    value and forward, and the normal distribution function its Black formula uses."""
    from financepy.utils.math import normcdf
    dates = [datetime.date(d.y, d.m, d.d) for d in cap.caplet_floorlet_dates]
    return dates, float(cap.caplet_floorlet_values[1]), float(cap.caplet_floorlet_fwd_rates[1]), normcdf


# ---- the own Black sum ----------------------------------------------------------


def schedule_dates(build):
    """The cap's accrual dates as orvane's TARGET calendar makes them (spot start, quarterly to ten years on,
    modified following), and each one's date two TARGET days before it, as Python dates."""
    use_build(build)
    from orvane.time import BusinessDayConvention, Calendar, Date, Frequency, Schedule
    target = Calendar.target()
    start = target.advance(Date(15, 1, 2024), 2, "Days", BusinessDayConvention.Following, False)
    end = Date(start.day, start.month, start.year + 10)
    dates = Schedule(start, end, Frequency.Quarterly, target, BusinessDayConvention.ModifiedFollowing).dates()
    lagged = [target.advance(d, -2, "Days", BusinessDayConvention.Preceding, False) for d in dates]
    return [datetime.date(d.year, d.month, d.day) for d in dates], [datetime.date(d.year, d.month, d.day)
                                                                   for d in lagged]


def own_black_cap(dates, expiries, origin, cdf=normal_cdf, vol=MOVED_VOL):
    """The cap's value by Black's formula at volatility `vol` summed over the caplets of accrual periods 2 on: the
    forward over each period off the flat curve, Act/360 accruals, discounted from the period's end; caplet i
    expires on expiries[i], its time to expiry Act/365 from `origin`."""
    def discount(d):
        return math.exp(-RATE * (d - TODAY).days / 365.0)
    value = 0.0
    for i in range(1, len(dates) - 1):
        start, end = dates[i], dates[i + 1]
        accrual = (end - start).days / 360.0
        forward = (discount(start) / discount(end) - 1.0) / accrual
        spread = vol * math.sqrt((expiries[i] - origin).days / 365.0)
        d1 = math.log(forward / STRIKE) / spread + spread / 2.0
        value += accrual * discount(end) * (forward * cdf(d1) - STRIKE * cdf(d1 - spread))
    return value * NOTIONAL


def own_sums(dates, fixings):
    """The own Black sum under each convention: orvane's (expiry at the fixing, timed from the valuation date),
    financepy's (expiry at the accrual start, timed from the cap's start date) and no lag (expiry at the accrual
    start, timed from the valuation date)."""
    return {"orvane": own_black_cap(dates, fixings, TODAY), "financepy": own_black_cap(dates, dates, dates[0]),
            "no lag": own_black_cap(dates, dates, TODAY)}


def check_financepy(label, f_npv, cap, dates, own):
    """financepy's value against the own Black sum under its convention, on its own accrual dates (which must be
    the own sum's), moved by the measured gap financepy's normal distribution function makes, within FINANCEPY_MARGIN
    of that gap; the line also shows the sum taken with financepy's function."""
    f_dates, _, _, f_cdf = financepy_terms(cap)
    if f_dates != dates:
        return failed_check(label, f"peer check failed: {label}: financepy's {len(f_dates)} accrual dates are not "
                                   f"the own sum's {len(dates)}; no ratio")
    with_peer_cdf = own_black_cap(dates, dates, dates[0], f_cdf)
    expected = own * (1.0 + FINANCEPY_GAP)
    tolerance = FINANCEPY_MARGIN * abs(FINANCEPY_GAP) * expected
    what = (f"a relative {FINANCEPY_MARGIN * abs(FINANCEPY_GAP):.2g} ({tolerance:.4f}, {FINANCEPY_MARGIN:g} of the "
            f"gap; with financepy's normal distribution function the own sum is {with_peer_cdf:.5f}, "
            f"{with_peer_cdf - own:+.4f} from it)")
    return check_against(label, f_npv, expected, tolerance, what, "financepy",
                         f"the own Black sum under its convention {own:.10g} moved by financepy's normal distribution "
                         f"function's measured relative gap {FINANCEPY_GAP:+.4g},")


def check_orvane(label, o_npv, dates, fixings, vol=MOVED_VOL):
    """orvane's value of the cap (on the notional) against the own Black sum under its convention at `vol`, within a
    relative ORVANE_TOLERANCE."""
    own = own_black_cap(dates, fixings, TODAY, vol=vol)
    return check_against(label, o_npv, own, ORVANE_TOLERANCE * own,
                         f"a relative {ORVANE_TOLERANCE:g} ({ORVANE_TOLERANCE * own:.2g})", "orvane",
                         f"the own Black sum under its convention at {vol:.0%}")


def time_pair(label, move_and_value, f_value, f_npv, dates, fixings, repeat):
    """orvane's move and revaluation and financepy's valuation timed side by side, every timed call held as it
    returns: orvane's bit for bit its untimed call at the volatility it moved to (its calls flip between the two,
    each untimed value checked against the own Black sum at its volatility), financepy's bit for bit its checked
    value. Returns the Timing (its line printed), or None where orvane's untimed values fail their check."""
    references = [move_and_value(), move_and_value()]  # one at each volatility, the flip back where it began
    checks = [check_orvane(f"{label}, orvane", value * NOTIONAL, dates, fixings, vol) for vol, value in references]
    for check in checks:
        print(f"orvane's untimed calls at each volatility: {check.line}")
    if not all(checks):
        return None
    timing = time_sides([move_and_value, f_value], repeat, held=[Same(*references), Same(f_npv)], label=label,
                        names=["orvane", "financepy"], peers={1}, labels=[f"{label}, orvane", f"{label}, financepy"],
                        warmup=3, primed=True, inner=(10, 1))
    print(f"the timed calls' results: {timing.check.line}")
    return timing


def time_alone(label, fn, repeat, warmup):
    """orvane alone, no peer and no ratio: the best seconds of `fn`, whose calls flip a quote between two values,
    every timed call bit for bit its untimed call at the value it moved the quote to."""
    timing = time_sides([fn], repeat, held=[Same(fn(), fn())], label=label, names=["orvane"], peers=(),
                        warmup=warmup)
    print(f"the timed calls' results: {timing.check.line}")
    return timing.time()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=200)
    add_allocator_argument(parser)
    args = parser.parse_args()
    allocator = set_allocator(args.allocator)

    move_and_value, o_value, coupons = orvane_cap(args.build)
    o_npv = o_value()
    dates, fixings = schedule_dates(args.build)
    own = own_sums(dates, fixings)
    try:
        f_value, f_cap = financepy_cap()
    except ImportError as error:
        f_value = None
        print(f"financepy is not available ({error}); orvane alone:\n")
    f_npv = f_time = raised = timing = o_time = None
    checked = True
    if f_value is not None:
        label = "the cap at the moved vol"
        with no_warnings():
            f_npv, failure = call_peer(f_value, label)
            if failure is None:
                mine = check_orvane(f"{label}, orvane", o_npv, dates, fixings)
                check = check_financepy(f"{label}, financepy", f_npv, f_cap, dates, own["financepy"])
                print(mine.line)
                print(check.line)
                if mine and check:
                    timing = time_pair(label, move_and_value, f_value, f_npv, dates, fixings, args.repeat)
                    checked = timing is not None and timing.ok
                    if timing is not None and timing.raised:
                        raised = timing.check  # its line names the timed call that raised
                    elif timing is not None:
                        o_time, f_time = timing.times
            if failure is not None:
                print(failure)
    if f_time is None and not (timing is not None and timing.ours_raised):  # alone it would raise again
        o_time = time_alone("cap, orvane alone", move_and_value, args.repeat, 3)

    print(f"10Y quarterly cap at {STRIKE:.1%}, flat Black vol {VOL:.0%} -> {MOVED_VOL:.0%}, "
          f"{coupons} caplets, notional {NOTIONAL:,.0f}; {allocator}")
    print(f"\n{'step':<44}{'time':>12}{'value':>16}")
    print(f"{'orvane: quote move + npv':<44}{shown_time(o_time, 1e6, '>9.1f')} us{o_npv:>16.2f}")
    ratio = ratio_text(f_time, o_time, check=checked, label="cap")  # "-" where the timed calls failed their check
    if f_time is not None:
        _, first, first_forward, _ = financepy_terms(f_cap)
        print(f"{'financepy: value at the moved vol':<44}{f_time * 1e6:>9.1f} us{f_npv:>16.2f}")
        print(f"{'ratio (financepy / orvane)':<44}{ratio:>12}{o_npv - f_npv:>16.2f}  "
              f"(value gap, {(o_npv - f_npv) / o_npv:+.3%})")
        print(f"differs: financepy times each caplet's expiry, the accrual start, from the cap's start date "
              f"({dates[0]:%d %b %Y}), two days after the valuation date ({TODAY:%d %b %Y}); orvane's caplets fix "
              f"two TARGET days before each accrual start, timed from the valuation date: own Black sums "
              f"{own['financepy']:,.2f} and {own['orvane']:,.2f} reproduce {f_npv:,.2f} and {o_npv:,.2f}; "
              f"expiries at each accrual start timed from the valuation date (no lag) give {own['no lag']:,.2f}; "
              f"financepy's first period, at its intrinsic value (forward {first_forward:.3%} against the "
              f"{STRIKE:.1%} strike), adds {first:,.2f}")
    elif raised is not None:
        print(raised.line)
    elif f_value is not None:
        print("financepy not timed: it failed (above); no ratio")

    strip, worst = orvane_strip(args.build)
    s_time = time_alone("strip and reprice", strip, max(3, args.repeat // 40), 1)
    print(f"\norvane alone (no peer, no ratio):")
    print(f"{'orvane: strip 10x10 moving surface, reprice 100 caps':<54}{shown_time(s_time, 1e3, '>9.2f')} ms")
    print(f"{'  worst relative repricing error vs term vols':<54}{worst:>12.2e}")


if __name__ == "__main__":
    sys.exit(exit_status(main()))
