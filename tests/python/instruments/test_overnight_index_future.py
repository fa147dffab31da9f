"""OvernightIndexFuture and the overnight-future helpers (explicit dates and SOFR contracts)."""
import inspect
import math

import pytest

import orvane
from orvane.indexes import Estr, Sofr
from orvane.instruments import OvernightIndexFuture
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    FlatForward,
    OvernightIndexFutureRateHelper,
    Pillar,
    PiecewiseLogLinearDiscount,
    RateAveraging,
    RateHelper,
    SofrFutureRateHelper,
)
from orvane.time import Date, DayCounter, Frequency

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
TODAY = Date(15, 1, 2024)
A365 = DayCounter.actual365_fixed()
START, END = Date(20, 3, 2024), Date(19, 6, 2024)


@pytest.fixture
def sofr(settings):
    return Sofr(FlatForward(TODAY, 0.05, A365), settings)


def test_future_prices_off_the_forecast(sofr):
    future = OvernightIndexFuture(sofr, START, END)
    assert future.value_date() == START and future.maturity_date() == END
    assert future.convexity_adjustment() == 0.0
    assert not future.is_expired()
    price = future.npv()
    # compounded overnight rates of a flat 5% continuous curve: about 5.1% over the quarter
    assert 100.0 - price == pytest.approx(100.0 * (math.exp(0.05 * 91 / 365) - 1.0) * 360 / 91, abs=0.01)
    simple = OvernightIndexFuture(sofr, START, END, None, RateAveraging.Simple).npv()
    assert simple > price  # averaging gives a lower rate than compounding


def test_convexity_quote_is_followed(sofr):
    adjustment = SimpleQuote(0.01)
    future = OvernightIndexFuture(sofr, START, END, adjustment)
    plain = OvernightIndexFuture(sofr, START, END).npv()
    assert future.convexity_adjustment() == 0.01
    assert future.npv() == pytest.approx(plain - 100.0 * 0.01, abs=1e-12)
    adjustment.set_value(0.02)
    assert future.convexity_adjustment() == 0.02
    assert future.npv() == pytest.approx(plain - 100.0 * 0.02, abs=1e-12)
    adjustment.set_value(math.nan)
    with pytest.raises(orvane.OrvaneError, match="convexity adjustment must be finite$"):
        future.convexity_adjustment()


def test_expiry(sofr, settings):
    future = OvernightIndexFuture(sofr, START, END)
    settings.set_evaluation_date(Date(20, 6, 2024))
    assert future.is_expired()
    assert future.npv() == 0.0
    unset = orvane.Settings()
    with pytest.raises(orvane.OrvaneError, match="no evaluation date set: an event needs a reference date$"):
        OvernightIndexFuture(Sofr(None, unset), START, END).is_expired()


def test_invalid_reference_dates(sofr):
    for start, end in [(START, START), (END, START)]:
        with pytest.raises(orvane.OrvaneError, match=LOCATED + "invalid overnight future reference dates$"):
            OvernightIndexFuture(sofr, start, end)
    with pytest.raises(TypeError, match="averaging_method"):
        OvernightIndexFuture(sofr, START, END, None, 1)
    assert str(inspect.signature(OvernightIndexFuture)) == (
        "(index, value_date, maturity_date, convexity_adjustment=None, averaging_method=RateAveraging.Compound)")


def test_explicit_dates_helper(settings):
    estr = Estr(None, settings)
    helper = OvernightIndexFutureRateHelper(SimpleQuote(96.0), START, END, estr)
    assert isinstance(helper, RateHelper)
    assert helper.earliest_date() == START and helper.maturity_date() == END
    custom = OvernightIndexFutureRateHelper(SimpleQuote(96.0), START, END, estr, None, RateAveraging.Simple,
                                            Pillar.CustomDate, Date(1, 5, 2024))
    assert custom.pillar_date() == Date(1, 5, 2024)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "custom pillar date before start of reference period$"):
        OvernightIndexFutureRateHelper(SimpleQuote(96.0), START, END, estr, pillar=Pillar.CustomDate,
                                       custom_pillar_date=Date(19, 3, 2024))
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "custom pillar date after end of reference period$"):
        OvernightIndexFutureRateHelper(SimpleQuote(96.0), START, END, estr, pillar=Pillar.CustomDate,
                                       custom_pillar_date=Date(20, 6, 2024))
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "invalid overnight future reference dates$"):
        OvernightIndexFutureRateHelper(SimpleQuote(96.0), END, START, estr)


def test_sofr_reference_periods(settings):
    quarterly = SofrFutureRateHelper(SimpleQuote(95.0), 3, 2024, Frequency.Quarterly, settings)
    assert quarterly.earliest_date() == Date(20, 3, 2024)
    assert quarterly.maturity_date() == Date(19, 6, 2024)
    monthly = SofrFutureRateHelper(SimpleQuote(95.0), 12, 2024, Frequency.Monthly, settings)
    assert monthly.earliest_date() == Date(1, 12, 2024)
    assert monthly.maturity_date() == Date(1, 1, 2025)
    assert isinstance(monthly, RateHelper)


def test_sofr_refusals(settings):
    with pytest.raises(ValueError, match="^month outside 1-12$"):
        SofrFutureRateHelper(SimpleQuote(95.0), 13, 2024, Frequency.Quarterly, settings)
    with pytest.raises(ValueError, match="^month outside 1-12$"):
        SofrFutureRateHelper(SimpleQuote(95.0), 0, 2024, Frequency.Quarterly, settings)
    with pytest.raises(OverflowError):
        SofrFutureRateHelper(SimpleQuote(95.0), -1, 2024, Frequency.Quarterly, settings)
    with pytest.raises(OverflowError):
        SofrFutureRateHelper(SimpleQuote(95.0), 3, 2**31, Frequency.Quarterly, settings)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "only monthly and quarterly SOFR futures accepted$"):
        SofrFutureRateHelper(SimpleQuote(95.0), 3, 2024, Frequency.Annual, settings)
    with pytest.raises(orvane.OrvaneError, match=r"year 2200 out of bound. It must be in \[1901,2199\]$"):
        SofrFutureRateHelper(SimpleQuote(95.0), 3, 2200, Frequency.Quarterly, settings)
    with pytest.raises(TypeError, match="reference_frequency"):
        SofrFutureRateHelper(SimpleQuote(95.0), 3, 2024, 2, settings)


def test_sofr_strip_bootstraps(settings):
    quotes = [SimpleQuote(p) for p in (94.80, 94.90, 95.00, 95.10)]
    helpers = [SofrFutureRateHelper(q, m, 2024, Frequency.Quarterly, settings) for q, m in zip(quotes, (3, 6, 9, 12))]
    curve = PiecewiseLogLinearDiscount(TODAY, helpers, A365)
    assert 0.0 < curve.discount(1.0) < 1.0
    for helper, quote in zip(helpers, quotes):
        assert helper.implied_quote() == pytest.approx(quote.value(), abs=1e-8)


def compounded_estr_future(today, fixings=(), start=START):
    """The compounded €STR future to 19 June 2024 on a flat 5% curve dated 20 March 2024."""
    s = orvane.Settings()
    s.set_evaluation_date(today)
    estr = Estr(FlatForward(START, 0.05, A365), s)
    for date, rate in fixings:
        estr.add_fixing(date, rate)
    return OvernightIndexFuture(estr, start, END, None, RateAveraging.Compound).npv()


def test_compounded_future_uses_todays_fixing_on_its_first_day():
    price = compounded_estr_future(START, [(START, 0.10)])
    # the 10% day compounded with the forecast from 21 March: 100 (1 - ((1 + 0.1/360) e^{0.05·90/365} - 1) 360/91)
    expected = 100.0 * (1.0 - ((1.0 + 0.10 / 360.0) * math.exp(0.05 * 90 / 365) - 1.0) * 360.0 / 91.0)
    assert price == pytest.approx(expected, rel=1e-13)
    assert price == pytest.approx(94.981243, abs=5e-7)
    # the same fixing read from the history a day later gives the same price
    assert price == compounded_estr_future(Date(21, 3, 2024), [(START, 0.10)])


@pytest.mark.parametrize("today, fixings, start, pinned", [
    (START, [], START, 95.03762755553046),
    (Date(19, 3, 2024), [(Date(19, 3, 2024), 0.10)], START, 95.03762755553046),
    (Date(21, 3, 2024), [(START, 0.10), (Date(21, 3, 2024), 0.07)], START, 94.95823050107592),
    # a Saturday start on the evaluation date: no fixing of its own
    (Date(23, 3, 2024), [(Date(22, 3, 2024), 0.10)], Date(23, 3, 2024), 95.03864919947767),
], ids=["start-without-fixing", "day-before-start", "in-progress", "weekend-start"])
def test_compounded_future_elsewhere_keeps_its_price(today, fixings, start, pinned):
    assert compounded_estr_future(today, fixings, start) == pinned
