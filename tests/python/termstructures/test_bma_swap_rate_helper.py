"""BMASwapRateHelper: the fair Ibor fraction of a municipal swap, bootstrapping the BMA curve."""
import inspect

import pytest

import orvane
from orvane.indexes import BMAIndex, UsdLibor
from orvane.quotes import SimpleQuote
from orvane.termstructures import BMASwapRateHelper, FlatForward, PiecewiseLogLinearDiscount, RateHelper
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
TODAY = Date(17, 1, 2024)
A365 = DayCounter.actual365_fixed()


@pytest.fixture
def settings():
    s = orvane.Settings()
    s.set_evaluation_date(TODAY)
    return s


@pytest.fixture
def libor(settings):
    return UsdLibor(Period(3, "Months"), FlatForward(TODAY, 0.04, A365), settings)


def helper(quote, years, bma, libor, settlement_days=2):
    return BMASwapRateHelper(quote, Period(years, "Years"), settlement_days, Calendar.united_states("GovernmentBond"),
                             Period(1, "Months"), BusinessDayConvention.Following, DayCounter.actual_actual_isda(),
                             bma, libor)


def test_bootstrap_reprices_the_fractions(settings, libor):
    bma = BMAIndex(None, settings)
    quotes = [SimpleQuote(q) for q in (0.70, 0.72, 0.74)]
    helpers = [helper(q, years, bma, libor) for q, years in zip(quotes, (1, 2, 5))]
    assert all(isinstance(h, RateHelper) for h in helpers)
    with pytest.raises(orvane.OrvaneError, match="term structure not set to this instance of bootstrap helper$"):
        helpers[0].implied_quote()
    curve = PiecewiseLogLinearDiscount(TODAY, helpers, A365)
    assert 0.0 < curve.discount(3.0) < 1.0
    for h, q in zip(helpers, quotes):
        assert h.implied_quote() == pytest.approx(q.value(), abs=1e-9)
    # a new quote re-drives the curve
    before = curve.discount(3.0)
    quotes[2].set_value(0.8)
    assert curve.discount(3.0) < before


def test_dates_follow_the_evaluation_date(settings, libor):
    h = helper(SimpleQuote(0.7), 1, BMAIndex(None, settings), libor, settlement_days=0)
    assert h.earliest_date() == TODAY
    settings.set_evaluation_date(Date(24, 1, 2024))
    assert h.earliest_date() == Date(24, 1, 2024)
    settings.set_evaluation_date(Date(17, 12, 2199))
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "invalid BMA schedule or date range$"):
        h.implied_quote()
    assert h.earliest_date() == Date(24, 1, 2024)  # the last good dates stay


def test_refusals(settings, libor):
    foreign = BMAIndex(None, orvane.Settings())
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "BMA and Ibor indexes must share settings$"):
        helper(SimpleQuote(0.7), 1, foreign, libor)
    with pytest.raises(orvane.OrvaneError,
                       match=LOCATED + "BMA periods must be positive and within supported range$"):
        helper(SimpleQuote(0.7), 300, BMAIndex(None, settings), libor)
    with pytest.raises(OverflowError):
        helper(SimpleQuote(0.7), 1, BMAIndex(None, settings), libor, settlement_days=-1)
    with pytest.raises(TypeError, match="quote"):
        helper(0.7, 1, BMAIndex(None, settings), libor)
    assert str(inspect.signature(BMASwapRateHelper)) == (
        "(quote, tenor, settlement_days, calendar, bma_period, bma_convention, bma_day_counter, bma_index, "
        "libor_index)")
