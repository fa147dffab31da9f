"""Bound objects that keep Python objects take part in cyclic garbage collection."""
import gc
import subprocess
import sys
import textwrap
import weakref

import pytest

import orvane
from orvane.indexes import Currency, Euribor, IborIndex
from orvane.instruments import MakeVanillaSwap
from orvane.pricingengines import DiscountingBondEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import DepositRateHelper, PiecewiseYieldCurve, SwapRateHelper
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period

SPOT = Date(17, 1, 2024)
A365 = DayCounter.actual365_fixed()


@pytest.fixture
def settings():
    s = orvane.Settings()
    s.set_evaluation_date(Date(15, 1, 2024))
    return s


@pytest.fixture
def helpers(settings):
    index = Euribor(Period(6, "Months"), None, settings)
    quotes = [SimpleQuote(r) for r in (0.035, 0.033, 0.031)]
    out = [DepositRateHelper(quotes[0], Euribor(Period(3, "Months"), None, settings))]
    out += [SwapRateHelper(q, Period(y, "Years"), Calendar.target(), Frequency.Annual,
                           BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), index)
            for q, y in zip(quotes[1:], (2, 5))]
    return out


class Holder:
    """A callable that stores what it refers back to."""

    def __init__(self):
        self.target = None

    def __call__(self, *args):
        return [] if not args else [0.0]


def global_curve(helpers, callback, role):
    return PiecewiseYieldCurve(SPOT, helpers, A365, bootstrap="global", **{role: callback})


def collected(build):
    """Builds a cycle through `build(callback)`, drops it, collects; whether the callback died."""
    callback = Holder()
    probe = weakref.ref(callback)
    callback.target = build(callback)
    del callback
    gc.collect()
    return probe() is None


def curve_itself(helpers, settings, callback):
    curve = global_curve(helpers, callback, "additional_penalties")
    curve.discount(1.0)
    return curve


def through_index(helpers, settings, callback):
    return Euribor(Period(6, "Months"), global_curve(helpers, callback, "additional_dates"), settings)


def through_swap(helpers, settings, callback):
    index = through_index(helpers, settings, callback)
    return MakeVanillaSwap(Period(5, "Years"), index, settings, fixed_rate=0.03).build()


def through_swap_engine(helpers, settings, callback):
    swap = MakeVanillaSwap(Period(5, "Years"), Euribor(Period(6, "Months"), None, settings), settings,
                           fixed_rate=0.03).build()
    swap.set_engine(global_curve(helpers, callback, "additional_dates"), settings)
    return swap


def through_engine(helpers, settings, callback):
    return DiscountingBondEngine(global_curve(helpers, callback, "additional_dates"), settings)


def through_python_subclass(helpers, settings, callback):
    class MyIndex(IborIndex):
        pass

    index = MyIndex("Mine", Period(3, "Months"), 2, Currency.eur(), Calendar.target(),
                    BusinessDayConvention.ModifiedFollowing, True, DayCounter.actual360(), None, settings)
    index.curve = global_curve(helpers, callback, "additional_dates")
    return index


def through_another_curve(helpers, settings, callback):
    other = Holder()
    first = global_curve(helpers, callback, "additional_dates")
    second = global_curve(helpers, other, "additional_dates")
    other.target = first  # each curve's callback refers to the other curve
    return second


@pytest.mark.parametrize("build", [curve_itself, through_index, through_swap, through_swap_engine, through_engine,
                                   through_python_subclass, through_another_curve],
                         ids=lambda f: f.__name__)
def test_a_cycle_through_a_callback_is_collected(helpers, settings, build):
    assert collected(lambda callback: build(helpers, settings, callback))


def test_a_closure_referring_to_its_curve_is_collected(helpers):
    def build():
        curve = None

        def dates():
            return [] if curve is not None else []

        curve = global_curve(helpers, dates, "additional_dates")
        return weakref.ref(dates)

    probe = build()
    gc.collect()
    assert probe() is None


def test_an_object_built_on_a_curve_keeps_its_callbacks_alive(helpers, settings):
    callback = Holder()
    probe = weakref.ref(callback)
    swap = through_swap(helpers, settings, callback)
    del callback
    gc.collect()
    assert probe() is not None
    assert swap.npv() == swap.npv()  # the curve's callbacks still answer


def test_a_run_with_cycles_ends_without_a_leak_report():
    script = textwrap.dedent("""
        import orvane
        from orvane.indexes import Euribor
        from orvane.quotes import SimpleQuote
        from orvane.termstructures import DepositRateHelper, PiecewiseYieldCurve
        from orvane.time import Date, DayCounter, Period
        s = orvane.Settings()
        s.set_evaluation_date(Date(15, 1, 2024))
        helpers = [DepositRateHelper(SimpleQuote(0.03), Euribor(Period(3, "Months"), None, s))]
        for _ in range(50):
            box = {}
            curve = PiecewiseYieldCurve(Date(17, 1, 2024), helpers, DayCounter.actual365_fixed(),
                                        bootstrap="global", additional_dates=lambda: box and [])
            box["curve"] = curve
            box["index"] = Euribor(Period(6, "Months"), curve, s)
    """)
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert "leak" not in run.stderr, run.stderr


PY_TPFLAGS_HAVE_GC = 1 << 14


@pytest.mark.parametrize("cls", [Date, Period, Calendar, DayCounter, Currency], ids=lambda c: c.__name__)
def test_plain_values_stay_outside_the_collector(cls):
    # they can never keep a Python object: creating one costs the collector nothing
    assert not cls.__flags__ & PY_TPFLAGS_HAVE_GC


def test_values_read_from_a_callback_curve_do_not_hold_a_cycle(helpers):
    # a date the curve hands back keeps nothing: the cycle runs through the curve alone
    def build(callback):
        curve = global_curve(helpers, callback, "additional_penalties")
        callback.seen = [curve.reference_date(), curve.max_date(), Period(3, "Months")]
        return curve

    assert collected(build)
