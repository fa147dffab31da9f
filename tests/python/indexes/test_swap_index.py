"""SwapIndex: the fair rate of a swap assembled on the fly, with or without an exogenous discount."""
import inspect

import pytest

import orvane
from orvane.indexes import Currency, Euribor, SwapIndex
from orvane.instruments import MakeVanillaSwap
from orvane.termstructures import FlatForward
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
TODAY = Date(15, 3, 2024)  # a Friday
A365 = DayCounter.actual365_fixed()


def make(index, settings, family="EuriborSwapIsdaFixA", tenor=Period(5, "Years"), discount=None):
    args = (family, tenor, 2, Currency.eur(), Calendar.target(), Period(1, "Years"),
            BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), index)
    if discount is None:
        return SwapIndex(*args, settings)
    return SwapIndex.with_exogenous_discount(*args, discount, settings)


@pytest.fixture
def index(curve, settings):
    return Euribor(Period(6, "Months"), curve, settings)


def test_fixing_is_the_fair_rate_of_the_spot_swap(index, settings, curve):
    swap_index = make(index, settings)
    d = Date(18, 3, 2024)  # a Monday, after today
    rate = swap_index.fixing(d)
    assert rate == swap_index.fixing(d, False)
    assert rate == swap_index.fixing(d, forecast_todays_fixing=True)
    # the same swap built from its conventions: start two TARGET days after the fixing
    swap = MakeVanillaSwap(Period(5, "Years"), index, settings, effective_date=Date(20, 3, 2024),
                           fixed_leg_tenor=Period(1, "Years"),
                           fixed_leg_day_count=DayCounter.thirty360_bond_basis()).build()
    assert rate == pytest.approx(swap.fair_rate(), rel=1e-12)


def test_exogenous_discount(index, settings):
    plain = make(index, settings)
    exogenous = make(index, settings, discount=FlatForward(TODAY, 0.06, A365))
    assert not plain.exogenous_discount()
    assert exogenous.exogenous_discount()
    d = Date(18, 3, 2024)
    assert exogenous.fixing(d) != plain.fixing(d)
    with pytest.raises(TypeError, match="discount"):
        SwapIndex.with_exogenous_discount("X", Period(5, "Years"), 2, Currency.eur(), Calendar.target(),
                                          Period(1, "Years"), BusinessDayConvention.ModifiedFollowing,
                                          DayCounter.thirty360_bond_basis(), index, None, settings)


def test_accessors(index, settings):
    swap_index = make(index, settings)
    assert swap_index.fixed_leg_tenor() == Period(1, "Years")
    assert swap_index.currency().code() == "EUR"
    assert make(index, settings, tenor=Period(10, "Years")).currency().code() == "EUR"


def test_fixing_refusals(index, settings):
    swap_index = make(index, settings)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "Fixing date .* is not valid$"):
        swap_index.fixing(Date(16, 3, 2024))  # a Saturday
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "Missing .* fixing for"):
        swap_index.fixing(Date(14, 3, 2024))
    no_curve = make(Euribor(Period(6, "Months"), None, settings), settings)
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        no_curve.fixing(Date(18, 3, 2024))
    unset = orvane.Settings()
    with pytest.raises(orvane.OrvaneError, match="no evaluation date set: an index fixing needs a reference date$"):
        make(Euribor(Period(6, "Months"), None, unset), unset).fixing(Date(18, 3, 2024))
    with pytest.raises(OverflowError):
        SwapIndex("X", Period(5, "Years"), -1, Currency.eur(), Calendar.target(), Period(1, "Years"),
                  BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), index, settings)


def test_signatures():
    assert str(inspect.signature(SwapIndex)) == (
        "(family_name, tenor, settlement_days, currency, calendar, fixed_leg_tenor, fixed_leg_convention, "
        "fixed_leg_day_counter, ibor_index, settings)")
    assert str(inspect.signature(SwapIndex.fixing)) == "(self, /, fixing_date, forecast_todays_fixing=False)"
    assert SwapIndex.__module__ == "orvane.indexes"
