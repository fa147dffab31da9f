"""The flat year-on-year optionlet volatility: moving base date, domain checks, the live-quote form."""
import inspect
import math

import pytest

import orvane
from orvane import Settings
from orvane.quotes import SimpleQuote
from orvane.termstructures import ConstantYoYOptionletVolatility
from orvane.time import Calendar, Date, Frequency, Period
from yoy_option_market import A365, LAG, MF, TARGET, TODAY, YoYMarket, evaluated

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
OUT_OF_RANGE = r"outside allowed range|out of bounds|too close to the maximum date"


@pytest.fixture
def market():
    return YoYMarket()


def test_reads_back_its_construction(market):
    vol = market.volatility(0.2)
    assert vol.frequency() == Frequency.Monthly
    assert vol.index_is_interpolated() is False
    lag = vol.observation_lag()
    assert isinstance(lag, Period) and lag == LAG
    assert list(inspect.signature(ConstantYoYOptionletVolatility).parameters) == [
        "volatility", "settlement_days", "calendar", "business_day_convention", "day_counter", "observation_lag",
        "frequency", "index_is_interpolated", "min_strike", "max_strike", "settings"]
    assert ConstantYoYOptionletVolatility.__doc__.splitlines()[0] == (
        "One year-on-year optionlet volatility for every strike and every date.")


@pytest.mark.parametrize("interpolated, base", [
    (False, Date(1, 1, 2024)),  # 15 January moved to the start of its month
    (True, Date(15, 1, 2024)),
], ids=["monthly", "interpolated"])
def test_base_date_is_the_lagged_reference_date(market, interpolated, base):
    assert market.volatility(interpolated=interpolated).base_date() == base


def test_total_variance_runs_from_the_base_date(market):
    vol = market.volatility(0.2)
    lag = vol.observation_lag()
    # the surface's own lag at the reference date observes the base date itself
    assert vol.volatility(TODAY, 0.02, lag) == 0.2
    assert vol.total_variance(TODAY, 0.02, lag) == 0.0
    date = Date(15, 4, 2026)
    expected = 0.2 * 0.2 * A365.year_fraction(Date(1, 1, 2024), Date(1, 1, 2026))
    assert vol.total_variance(date, 0.02, lag) == pytest.approx(expected, rel=1e-15)
    # two dates in one month observe the same month
    assert vol.total_variance(Date(28, 4, 2026), 0.02, lag) == vol.total_variance(date, 0.02, lag)
    # the lag given with the query is the one applied
    assert vol.total_variance(date, 0.02, Period(0, "Days")) > vol.total_variance(date, 0.02, lag)


def test_observation_before_the_base_date_fails(market):
    vol = market.volatility()
    early = Date(15, 3, 2024)  # one inflation period before the reference date
    for query in (vol.volatility, vol.total_variance):
        with pytest.raises(orvane.OrvaneError,
                           match=LOCATED + r"date \(2023-12-01\) is before base date \(2024-01-01\)$"):
            query(early, 0.02, vol.observation_lag())


@pytest.mark.parametrize("strike, answers", [
    (-0.01, True),
    (0.05, True),
    (-0.0100001, False),
    (0.0500001, False),
    (math.nan, False),
], ids=["min", "max", "below", "above", "nan"])
def test_strike_domain_is_inclusive(market, strike, answers):
    vol = market.volatility(0.2, min_strike=-0.01, max_strike=0.05)
    date = Date(15, 4, 2026)
    if answers:
        assert vol.volatility(date, strike, LAG) == 0.2
        return
    pattern = LOCATED + r"strike \(.+\) is outside the curve domain \[-0\.01,0\.05\] at date = 2026-01-01$"
    for query in (vol.volatility, vol.total_variance):
        with pytest.raises(orvane.OrvaneError, match=pattern):
            query(date, strike, LAG)


def test_inverted_domain_builds_and_refuses_every_strike(market):
    vol = market.volatility(0.2, min_strike=0.05, max_strike=-0.05)
    for strike in (-0.05, 0.0, 0.05):
        with pytest.raises(orvane.OrvaneError, match=r"is outside the curve domain \[0\.05,-0\.05\]"):
            vol.volatility(Date(15, 4, 2026), strike, LAG)


def test_nothing_is_validated_at_construction(market):
    for level in (-0.1, math.nan, math.inf):
        vol = market.volatility(level, min_strike=math.nan, max_strike=math.inf)
        assert vol.base_date() == Date(1, 1, 2024)


def test_with_quote_follows_set_value(market):
    quote, vol = market.quoted_volatility(0.2)
    assert isinstance(vol, ConstantYoYOptionletVolatility)
    date = Date(15, 4, 2026)
    assert vol.volatility(date, 0.02, LAG) == 0.2
    quote.set_value(0.3)
    assert vol.volatility(date, 0.02, LAG) == 0.3
    assert vol.total_variance(date, 0.02, LAG) == pytest.approx(
        0.09 * A365.year_fraction(Date(1, 1, 2024), Date(1, 1, 2026)), rel=1e-15)


def test_base_date_follows_the_evaluation_date(market):
    vol = market.volatility()
    market.settings.set_evaluation_date(Date(15, 7, 2024))
    assert vol.base_date() == Date(1, 4, 2024)


def test_settlement_days_roll_on_the_calendar(market):
    # Friday 29 March 2024 and Monday 1 April 2024 are TARGET holidays
    settings = evaluated(Date(28, 3, 2024))
    vol = market.volatility(settlement_days=1, settings=settings, lag=Period(0, "Days"), interpolated=True)
    assert vol.base_date() == Date(2, 4, 2024)


def test_queries_need_an_evaluation_date(market):
    vol = market.volatility(settings=Settings())
    for query in (vol.base_date, lambda: vol.volatility(TODAY, 0.02, LAG),
                  lambda: vol.total_variance(TODAY, 0.02, LAG)):
        with pytest.raises(orvane.OrvaneError, match=LOCATED):
            query()


@pytest.mark.parametrize("query", [
    lambda vol: vol.volatility(Date(15, 6, 1905), 0.02, Period(10, "Years")),
    lambda vol: vol.total_variance(Date(15, 6, 1905), 0.02, Period(10, "Years")),
    lambda vol: vol.volatility(Date(15, 6, 2100), 0.02, Period(-150, "Years")),
], ids=["volatility-before-1901", "total_variance-before-1901", "volatility-past-2199"])
def test_query_lag_leaving_the_date_range_is_an_error(market, query):
    with pytest.raises(orvane.OrvaneError, match=OUT_OF_RANGE):
        query(market.volatility())


@pytest.mark.parametrize("make", [
    lambda m: m.volatility(settings=evaluated(Date(15, 6, 1905)), lag=Period(10, "Years")),
    lambda m: m.volatility(settings=evaluated(Date(15, 6, 2199)), settlement_days=400),
    lambda m: m.volatility(settings=evaluated(Date(2, 1, 2041)),
                           calendar=Calendar.north_macedonia()),
], ids=["own-lag-before-1901", "settlement-past-2199", "past-tabulated-years"])
def test_moving_reference_date_out_of_range_is_an_error(market, make):
    vol = make(market)
    with pytest.raises(orvane.OrvaneError, match=OUT_OF_RANGE + "|tabulated only through 2040$"):
        vol.base_date()
    with pytest.raises(orvane.OrvaneError, match=OUT_OF_RANGE + "|tabulated only through 2040$"):
        vol.volatility(Date(15, 6, 2150), 0.02, Period(0, "Days"))


@pytest.mark.parametrize("position, value, error", [
    (0, "0.2", TypeError),
    (1, -1, OverflowError),
    (1, 2**32, OverflowError),
    (2, "TARGET", TypeError),
    (3, 0, TypeError),
    (6, 12, TypeError),
    (7, 1, TypeError),
    (10, None, TypeError),
], ids=["volatility", "negative-days", "wide-days", "calendar", "convention", "frequency", "flag", "settings"])
def test_argument_types(market, position, value, error):
    args = [0.2, 0, TARGET, MF, A365, LAG, Frequency.Monthly, False, -1.0, 1.0, market.settings]
    args[position] = value
    with pytest.raises(error):
        ConstantYoYOptionletVolatility(*args)
    if position == 0:
        with pytest.raises(TypeError):
            ConstantYoYOptionletVolatility.with_quote(0.2, *args[1:])
