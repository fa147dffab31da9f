"""The K-interpolated year-on-year optionlet surface: stripping, slices, range checks and the round trip."""
import math

import pytest

import orvane
from orvane import Settings
from orvane.cashflows import YoYInflationOptionletCouponPricer
from orvane.pricingengines import YoYInflationCapFloorEngine
from orvane.termstructures import KInterpolatedYoYOptionletVolatilitySurface
from orvane.time import Calendar, Date
from yoy_option_market import A365, LAG, MF, TARGET, TODAY
from yoy_price_grid import SIGMA, FlatYoYMarket, price_surface, priced_grid, stripped

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
SLICE_DATES = [Date(15, 4, 2024), Date(15, 4, 2025), Date(1, 1, 2026), Date(15, 7, 2027), Date(15, 10, 2028),
               Date(1, 3, 2029)]


@pytest.fixture(scope="module")
def market():
    return FlatYoYMarket()


@pytest.fixture(scope="module")
def grid(market):
    return priced_grid(market)


@pytest.fixture(scope="module")
def prices(market, grid):
    return price_surface(market, *grid)


@pytest.fixture(scope="module")
def surface(market, prices):
    return stripped(market, prices)


def smile(strike):
    return 0.008 + 0.2 * strike


@pytest.fixture(scope="module")
def smiled(market):
    """A strip of a grid priced with a volatility rising in strike, so that slices are not flat."""
    c_price, f_price = [], []
    for k in [0.02, 0.03, 0.04, 0.05]:
        c_price.append(priced_grid(market, smile(k), cap_strikes=[k], floor_strikes=[])[0][0])
    for k in [0.0, 0.01, 0.02, 0.03]:
        f_price.append(priced_grid(market, smile(k), cap_strikes=[], floor_strikes=[k])[1][0])
    return stripped(market, price_surface(market, c_price, f_price))


def slice_date(observed, reference=TODAY):
    """The reference date plus the observed date's whole years, then its remaining days of 365."""
    t = (observed - reference) / 365.0
    years = math.floor(t)
    return Date(reference.day, reference.month, reference.year + years) + math.floor((t - years) * 365.0)


def observed(date):
    """The date three months back, at the start of its month."""
    months = date.year * 12 + date.month - 1 - 3
    return Date(1, months % 12 + 1, months // 12)


def test_strike_bounds_are_the_union_ends(surface, prices):
    assert prices.strikes() == [0.0, 0.01, 0.02, 0.03, 0.04, 0.05]
    assert (surface.min_strike(), surface.max_strike()) == (0.0, 0.05)


def test_base_and_max_dates_follow_the_reference_date(surface):
    # 15 April 2024 less three months, at the start of January; plus five years
    assert surface.base_date() == Date(1, 1, 2024)
    assert surface.max_date() == Date(15, 4, 2029)


@pytest.mark.parametrize("date", SLICE_DATES, ids=str)
def test_round_trip_strips_back_the_pricing_volatility(surface, date):
    strikes, vols = surface.d_slice(date)
    assert strikes == [0.0, 0.01, 0.02, 0.03, 0.04, 0.05]
    assert len(vols) == len(strikes)
    # the quoted maturities are repriced to the bootstrap's accuracy; before
    # the first one the curve starts from the first volatility, solved to
    # 1e-7, and the error it leaves decays from maturity to maturity
    assert vols == pytest.approx([SIGMA] * len(strikes), abs=1e-7)


def test_smile_is_stripped_per_strike(smiled):
    strikes, vols = smiled.d_slice(Date(15, 10, 2027))
    assert vols == pytest.approx([smile(k) for k in strikes], abs=1e-7)


@pytest.mark.parametrize("date, strike", [
    (Date(15, 9, 2026), 0.025),
    (Date(3, 2, 2027), 0.0),
    (Date(20, 6, 2025), 0.05),
    (Date(30, 11, 2028), 0.037),
], ids=["mid", "lowest", "highest", "late"])
def test_volatility_interpolates_the_slice_of_its_slice_date(smiled, date, strike):
    strikes, vols = smiled.d_slice(slice_date(observed(date)))
    i = max(j for j in range(len(strikes) - 1) if strikes[j] <= strike)
    w = (strike - strikes[i]) / (strikes[i + 1] - strikes[i])
    expected = vols[i] + w * (vols[i + 1] - vols[i])
    assert smiled.volatility(date, strike) == pytest.approx(expected, rel=1e-14, abs=1e-16)


def test_dates_of_one_inflation_period_give_one_value(smiled):
    assert smiled.volatility(Date(3, 9, 2026), 0.015) == smiled.volatility(Date(28, 9, 2026), 0.015)
    assert smiled.volatility(Date(3, 9, 2026), 0.015) != smiled.volatility(Date(3, 10, 2026), 0.015)


def test_strike_domain_is_inclusive(surface):
    d = Date(15, 9, 2026)
    assert surface.volatility(d, surface.max_strike()) == pytest.approx(SIGMA, abs=1e-6)
    assert surface.volatility(d, surface.min_strike()) == pytest.approx(SIGMA, abs=1e-6)
    pattern = r"strike \({}\) is outside the curve domain \[0,0\.05\] at date = 2026-06-01$"
    with pytest.raises(orvane.OrvaneError, match=LOCATED + pattern.format(r"0\.051\d*")):
        surface.volatility(d, surface.max_strike() + 0.001)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + pattern.format(r"-0\.001")):
        surface.volatility(d, -0.001)


@pytest.mark.parametrize("date, message", [
    (Date(15, 12, 2023), r"date \(2023-09-01\) is before base date \(2024-01-01\)"),
    (Date(15, 8, 2029), r"date \(2029-05-01\) is past max curve date \(2029-04-15\)"),
], ids=["before-base", "past-max"])
def test_observed_date_is_checked_against_the_range(surface, date, message):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + message + "$"):
        surface.volatility(date, 0.02)


def test_observed_dates_at_the_range_ends(surface):
    # the base date passes the range check, but its slice date lies a year
    # back plus 260 days (31 December 2023), and the strike curves read that
    # date with the lag, before their base date
    with pytest.raises(orvane.OrvaneError,
                       match=LOCATED + r"date \(2023-09-01\) is before base date \(2024-01-01\)$"):
        surface.volatility(Date(15, 4, 2024), 0.02)
    # the first observed period on or after the reference date answers
    assert surface.volatility(Date(1, 8, 2024), 0.02) == pytest.approx(SIGMA, abs=1e-6)
    # observed 1 April 2029, before the max date of 15 April
    assert surface.volatility(Date(31, 7, 2029), 0.02) == pytest.approx(SIGMA, abs=1e-6)


@pytest.mark.parametrize("query", [
    lambda s: s.d_slice(Date(1, 1, 1901)),
    lambda s: s.d_slice(Date(20, 3, 1901)),
    lambda s: s.volatility(Date(20, 2, 1901), 0.02),
], ids=["slice-1-january-1901", "slice-march-1901", "volatility-lag-before-1901"])
def test_dates_whose_lag_leaves_the_range_are_errors(surface, query):
    with pytest.raises(orvane.OrvaneError, match=r"outside allowed range \[367-109574\]"):
        query(surface)


def test_evaluation_date_change_restrips_the_cached_slice(market, grid):
    # each its own Settings: the change below must not reach the other tests
    m = FlatYoYMarket()
    prices = price_surface(m, *grid)
    queried, fresh = stripped(m, prices), stripped(m, prices)
    d = Date(15, 10, 2026)
    before = queried.d_slice(d)
    m.settings.set_evaluation_date(Date(15, 5, 2024))
    after = queried.d_slice(d)
    # the cached slice date answers from the re-stripped curves, as a surface never queried before does
    assert after == fresh.d_slice(d)
    assert after[1] != before[1]
    assert queried.volatility(d, 0.025) == fresh.volatility(d, 0.025)


def test_construction_needs_an_evaluation_date(grid):
    undated = FlatYoYMarket(settings=Settings())  # the index and both surfaces on Settings without a date
    with pytest.raises(orvane.OrvaneError,
                       match=LOCATED + "no evaluation date set: a moving term structure needs one$"):
        stripped(undated, price_surface(undated, *grid))


def test_max_date_is_none_where_the_reference_date_cannot_be_had(market, prices):
    # The Settings the surface shares with its index always carry a date once the
    # surface is stripped; a reference date before the calendar's first year cannot be had.
    s = KInterpolatedYoYOptionletVolatilitySurface(0, Calendar.north_macedonia(), MF, A365, LAG, prices,
                                                   market.index, market.nominal, 0.0, market.settings)
    assert s.max_date() is None
    assert (s.min_strike(), s.max_strike()) == (0.0, 0.05)
    for query in (s.base_date, lambda: s.volatility(Date(15, 9, 2026), 0.02)):
        with pytest.raises(orvane.OrvaneError, match="are available only from 2026$"):
            query()
    # a slice reads the strike curves alone
    assert len(s.d_slice(Date(15, 9, 2026))[1]) == 6


def test_engines_and_pricers_refuse_the_stripped_surface(market, surface):
    for make in (YoYInflationCapFloorEngine.black, YoYInflationCapFloorEngine.unit_displaced,
                 YoYInflationCapFloorEngine.bachelier):
        with pytest.raises(TypeError, match="volatility"):
            make(market.index, surface, market.nominal)
    for make in (YoYInflationOptionletCouponPricer.black, YoYInflationOptionletCouponPricer.unit_displaced,
                 YoYInflationOptionletCouponPricer.bachelier):
        with pytest.raises(TypeError, match="volatility"):
            make(surface, market.nominal)


@pytest.mark.parametrize("position, value, error", [
    (0, -1, OverflowError),
    (1, "TARGET", TypeError),
    (2, 0, TypeError),
    (4, "3M", TypeError),
    (5, None, TypeError),
    (6, None, TypeError),
    (7, None, TypeError),
    (8, "0", TypeError),
    (9, None, TypeError),
], ids=["negative-days", "calendar", "convention", "lag", "prices", "index", "nominal", "slope", "settings"])
def test_argument_types(market, prices, position, value, error):
    args = [0, TARGET, MF, A365, LAG, prices, market.index, market.nominal, 0.0, market.settings]
    args[position] = value
    with pytest.raises(error):
        KInterpolatedYoYOptionletVolatilitySurface(*args)


def test_text_signatures():
    assert KInterpolatedYoYOptionletVolatilitySurface.__text_signature__ == (
        "(settlement_days, calendar, business_day_convention, day_counter, observation_lag, cap_floor_prices, "
        "index, nominal_term_structure, slope, settings)")
    assert KInterpolatedYoYOptionletVolatilitySurface.max_date.__text_signature__ == "($self)"
    assert "Date | None" in KInterpolatedYoYOptionletVolatilitySurface.max_date.__doc__


def test_registered_after_the_constant_volatility_as_the_last_classes():
    names = orvane.termstructures.__all__
    at = names.index("ConstantYoYOptionletVolatility")
    assert names[at + 1:] == ["YoYCapFloorTermPriceSurface", "KInterpolatedYoYOptionletVolatilitySurface"]
    assert KInterpolatedYoYOptionletVolatilitySurface.__module__ == "orvane.termstructures"


def test_unreachable_quotes_fail_the_strip_naming_the_quote_and_the_bound(market):
    # priced at 9%, beyond the first solve's bracket (8%): the shortest quote of the first strike is named
    m = FlatYoYMarket()
    prices = price_surface(m, *priced_grid(m, 0.09))
    number = r"[\d.]+"
    with pytest.raises(orvane.OrvaneError, match=(
            LOCATED + rf"the 1Y floor at strike 0 is quoted {number}, above its price {number} at volatility 0\.08, "
            rf"where the search for the first volatility stops: failed to find solution here because: root not "
            rf"bracketed: f\[0\.00001, 0\.08\] -> \[{number}, {number}\]$")):
        stripped(m, prices)
