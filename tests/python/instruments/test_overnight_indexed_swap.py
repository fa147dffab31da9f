"""OvernightIndexedSwap built by MakeOis, valued through the fixed-versus-floating accessors."""
import inspect

import pytest

import orvane
from orvane.indexes import Estr, Sofr
from orvane.instruments import MakeOis, OvernightIndexedSwap
from orvane.results import Results
from orvane.termstructures import FlatForward, RateAveraging
from orvane.time import Date, DayCounter, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
TODAY = Date(15, 1, 2024)
A365 = DayCounter.actual365_fixed()


@pytest.fixture
def curve():
    return FlatForward(TODAY, 0.035, A365)


@pytest.fixture
def estr(curve, settings):
    return Estr(curve, settings)


def test_par_swap_prices_to_zero_and_carries_its_fair_rate(estr, settings):
    swap = MakeOis(Period(1, "Years"), estr, settings).build()
    assert isinstance(swap, OvernightIndexedSwap)
    assert swap.npv() == pytest.approx(0.0, abs=1e-15)
    assert swap.fixed_rate() == pytest.approx(swap.fair_rate(), rel=1e-14)
    # a flat 3.5% continuous curve: the annual compounded overnight rate is close to e^0.035 - 1
    assert swap.fair_rate() == pytest.approx(0.0356, abs=5e-4)
    assert swap.nominal() == 1.0
    assert swap.is_calculated()


def test_given_fixed_rate_is_kept_and_priced(estr, settings):
    swap = MakeOis(Period(2, "Years"), estr, settings, fixed_rate=0.05, nominal=1e6).build()
    assert swap.fixed_rate() == 0.05
    assert swap.nominal() == 1e6
    # the payer pays 5% against roughly 3.6%
    assert swap.price() < 0.0
    assert swap.price() == swap.npv()
    r = swap.results()
    assert isinstance(r, Results) and r.npv == swap.npv()
    swap.calculate()
    swap.calculate()


def test_averaging_methods(estr, settings):
    compounded = MakeOis(Period(2, "Years"), estr, settings, averaging_method=RateAveraging.Compound).build()
    simple = MakeOis(Period(2, "Years"), estr, settings, averaging_method=RateAveraging.Simple).build()
    default = MakeOis(Period(2, "Years"), estr, settings).build()
    assert default.fair_rate() == compounded.fair_rate()
    # compounding daily beats averaging the same rates
    assert compounded.fair_rate() > simple.fair_rate()


def test_builder_options(estr, settings, curve):
    base = MakeOis(Period(1, "Years"), estr, settings, fixed_rate=0.03).build().npv()
    # a higher discounting curve shrinks the value
    other = FlatForward(TODAY, 0.06, A365)
    discounted = MakeOis(Period(1, "Years"), estr, settings, fixed_rate=0.03, discounting_term_structure=other)
    assert abs(discounted.build().npv()) < abs(base)
    # a forward start and an explicit effective date move the start
    later = MakeOis(Period(1, "Years"), estr, settings, effective_date=Date(15, 7, 2024)).build()
    assert later.npv() == pytest.approx(0.0, abs=1e-15)
    forward = MakeOis(Period(1, "Years"), estr, settings, forward_start=Period(6, "Months")).build()
    assert forward.fair_rate() != MakeOis(Period(1, "Years"), estr, settings).build().fair_rate()
    # a payment lag and the fixed-leg day count reach the swap
    lagged = MakeOis(Period(1, "Years"), estr, settings, fixed_rate=0.03, payment_lag=2,
                     fixed_leg_day_count=DayCounter.actual360()).build()
    assert lagged.npv() != base
    with pytest.raises(OverflowError):
        MakeOis(Period(1, "Years"), estr, settings, payment_lag=2**31)
    with pytest.raises(orvane.OrvaneError, match="^payment lag must not be negative$"):
        MakeOis(Period(1, "Years"), estr, settings, payment_lag=-1)


def test_builder_returns_independent_swaps_and_keeps_its_configuration(estr, settings):
    builder = MakeOis(Period(1, "Years"), estr, settings)
    first, second = builder.build(), builder.build()
    assert first is not second
    assert first.fixed_rate() == second.fixed_rate()
    settings.set_evaluation_date(Date(15, 2, 2024))
    third = builder.build()
    # a build after the date moved: a new par swap, starting a month later
    assert third.npv() == pytest.approx(0.0, abs=1e-15)
    assert third.fixed_rate() == pytest.approx(first.fixed_rate(), rel=1e-2)


def test_swap_follows_its_curve(settings):
    from orvane.quotes import SimpleQuote
    rate = SimpleQuote(0.03)
    index = Estr(FlatForward.from_quote(TODAY, rate, A365), settings)
    swap = MakeOis(Period(1, "Years"), index, settings, fixed_rate=0.03).build()
    before = swap.npv()
    assert swap.is_calculated()
    rate.set_value(0.04)
    assert not swap.is_calculated()
    assert swap.npv() > before


def test_no_evaluation_date(curve):
    unset = orvane.Settings()
    index = Estr(curve, unset)
    with pytest.raises(orvane.OrvaneError,
                       match=LOCATED + "no evaluation date set: MakeOIS needs a reference date to derive the start date$"):
        MakeOis(Period(1, "Years"), index, unset).build()


def test_no_forwarding_curve_fails_on_the_par_fill(settings):
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        MakeOis(Period(1, "Years"), Sofr(None, settings), settings).build()


def test_no_constructor_and_argument_checks(estr, settings):
    with pytest.raises(TypeError):
        OvernightIndexedSwap()
    assert not hasattr(OvernightIndexedSwap, "set_engine")
    with pytest.raises(TypeError, match="overnight_index"):
        MakeOis(Period(1, "Years"), "ESTR", settings)
    with pytest.raises(TypeError, match="averaging_method"):
        MakeOis(Period(1, "Years"), estr, settings, averaging_method=0)
    assert str(inspect.signature(MakeOis)) == (
        "(swap_tenor, overnight_index, settings, fixed_rate=None, forward_start=None, effective_date=None, "
        "nominal=None, payment_lag=None, discounting_term_structure=None, averaging_method=None, "
        "fixed_leg_day_count=None)")
    assert MakeOis.__module__ == "orvane.instruments"
    assert OvernightIndexedSwap.__doc__.startswith("A fixed leg versus a simple-averaged or compounded overnight leg.")
