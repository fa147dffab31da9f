"""The year-on-year cap/floor price surface: grid and quote checks, the strike union, the first-read queries."""
import pytest

import orvane
from orvane import Settings
from orvane.termstructures import YoYCapFloorTermPriceSurface
from orvane.time import Date, Period
from yoy_option_market import A365, FLAT, LAG, MF, TARGET, TODAY
from yoy_price_grid import FlatYoYMarket, price_surface, priced_grid

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
YEARS = [Period(1, "Years"), Period(2, "Years")]
# two maturities; floors rise and caps fall with strike
FLOOR_ROWS = [[1.0, 2.0], [2.0, 3.0]]
CAP_ROWS = [[3.0, 4.0], [2.0, 3.0]]


@pytest.fixture(scope="module")
def market():
    return FlatYoYMarket()


@pytest.fixture(scope="module")
def quoted(market):
    """The priced grid and its surface, first read once so that later tests reuse its results."""
    c_price, f_price = priced_grid(market)
    return c_price, f_price, price_surface(market, c_price, f_price)


def surface(market, c_strikes=(0.02, 0.03), f_strikes=(0.01, 0.02), maturities=YEARS, c_price=CAP_ROWS,
            f_price=FLOOR_ROWS, settings=None, fixing_days=0):
    return YoYCapFloorTermPriceSurface(fixing_days, LAG, market.index, FLAT, market.nominal, A365, TARGET, MF,
                                       list(c_strikes), list(f_strikes), list(maturities), c_price, f_price,
                                       settings or market.settings)


@pytest.mark.parametrize("c_price, message", [
    ([], "cap/floor term volatility grid must have at least one row"),
    ([[3.0, 4.0], [2.0]], "cap/floor term volatility grid rows must all have the same length"),
    ([[]], "cap/floor term volatility grid rows must have at least one column"),
], ids=["no-row", "ragged", "empty-row"])
def test_grid_shape_errors_are_unlocated(market, c_price, message):
    with pytest.raises(orvane.OrvaneError, match="^" + message + "$"):
        surface(market, c_price=c_price)


def test_floor_grid_is_checked_after_the_cap_grid(market):
    with pytest.raises(orvane.OrvaneError, match="^cap/floor term volatility grid must have at least one row$"):
        surface(market, f_price=[])
    # both grids malformed: the cap grid's message
    with pytest.raises(orvane.OrvaneError, match="rows must have at least one column$"):
        surface(market, c_price=[[]], f_price=[])


@pytest.mark.parametrize("kwargs, message", [
    # the cap side alone is complete
    ({"f_strikes": [0.01], "f_price": [[1.0, 2.0]]}, "not enough floor strikes"),
    ({"c_strikes": [0.02], "c_price": [[3.0, 4.0]]}, "not enough cap strikes"),
    ({"maturities": [Period(1, "Years")], "c_price": [[3.0], [2.0]], "f_price": [[1.0], [2.0]]},
     "not enough maturities"),
    ({"f_strikes": [0.0, 0.01, 0.02]}, "floor strikes vs floor price rows not equal"),
    ({"c_price": [[3.0, 4.0], [2.0, 3.0], [1.0, 2.0]]}, "cap strikes vs cap price rows not equal"),
    ({"f_price": [[1.0, 2.0, 3.0], [2.0, 3.0, 4.0]]}, "maturities vs floor price columns not equal"),
    ({"c_price": [[3.0], [2.0]]}, "maturities vs cap price columns not equal"),
    ({"maturities": [Period(0, "Days"), Period(1, "Years")]}, "non-positive maturities"),
    ({"maturities": [Period(1, "Years"), Period(1, "Years"), Period(2, "Years")],
      "c_price": [[3.0, 3.5, 4.0], [2.0, 2.5, 3.0]], "f_price": [[1.0, 1.5, 2.0], [2.0, 2.5, 3.0]]},
     "non-increasing maturities"),
    # the falling floor and the rising cap name their maturity, strikes and prices
    ({"f_price": [[2.0, 2.0], [1.0, 3.0]]},
     r"non-increasing floor prices: at maturity 1Y the floor at strike 0\.02 costs 1, less than 2 at strike 0\.01"),
    ({"c_price": [[3.0, 4.0], [3.0, 4.5]]},
     r"non-decreasing cap prices: at maturity 2Y the cap at strike 0\.03 costs 4\.5, more than 4 at strike 0\.02"),
    ({"f_price": [[0.0, 2.0], [2.0, 3.0]]}, r"non-positive floor price: 0"),
    ({"c_price": [[3.0, 4.0], [2.0, 0.0]]}, r"non-positive cap price: 0"),
    ({"c_strikes": [0.015, 0.02]}, "overall not enough strikes"),
    ({"c_strikes": [0.04, 0.03], "c_price": [[3.0, 4.0], [3.0, 4.0]], "f_strikes": [0.0, 0.02, 0.01],
      "f_price": [[1.0, 2.0], [2.0, 3.0], [2.0, 3.0]]}, "cfStrikes not increasing"),
], ids=["one-floor-strike", "one-cap-strike", "one-maturity", "floor-rows", "cap-rows", "floor-columns",
        "cap-columns", "zero-maturity", "repeated-maturity", "falling-floor", "rising-cap", "zero-floor",
        "zero-cap", "two-strike-union", "unsorted-union"])
def test_quote_checks_fail_located(market, kwargs, message):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + message + "$"):
        surface(market, **kwargs)


def test_equal_neighbouring_prices_pass(market):
    assert surface(market, c_price=[[3.0, 4.0], [3.0, 4.0]], f_price=[[2.0, 3.0], [2.0, 3.0]]) is not None


@pytest.mark.parametrize("c_strikes, union", [
    ([0.02, 0.03], [0.01, 0.02, 0.03]),
    ([0.02 + 5e-8, 0.03], [0.01, 0.02, 0.03]),
    # more than 1e-7 above the last floor strike is kept
    ([0.02 + 2e-7, 0.03], [0.01, 0.02, 0.02 + 2e-7, 0.03]),
], ids=["equal", "within-1e-7", "beyond-1e-7"])
def test_strike_union_adds_the_cap_strikes_above_the_floors(market, c_strikes, union):
    assert surface(market, c_strikes=c_strikes).strikes() == union


def test_reads_need_no_evaluation_date_but_prices_do(market):
    s = surface(FlatYoYMarket(settings=Settings()))
    assert s.strikes() == [0.01, 0.02, 0.03]
    assert s.maturities() == YEARS
    for query in (lambda: s.cap_price(Date(15, 4, 2025), 0.02), lambda: s.floor_price(Date(15, 4, 2025), 0.02),
                  lambda: s.atm_yoy_swap_rate(Date(15, 4, 2025))):
        with pytest.raises(orvane.OrvaneError,
                           match=LOCATED + "no evaluation date set: a moving term structure needs one$"):
            query()


def test_quotes_are_read_back_at_the_nodes(market, quoted):
    c_price, f_price, s = quoted
    for j, n in enumerate((1, 2, 3, 5)):
        maturity = Date(15, 4, 2024 + n)
        for i, k in enumerate([0.02, 0.03, 0.04, 0.05]):
            assert s.cap_price(maturity, k) == pytest.approx(c_price[i][j], rel=1e-12)
        for i, k in enumerate([0.0, 0.01, 0.02, 0.03]):
            assert s.floor_price(maturity, k) == pytest.approx(f_price[i][j], rel=1e-12)
    # the nodes sit at the unadjusted dates: the 5-year one on Sunday 15 April 2029, so the Monday it rolls to
    # reads the interpolation, not the quote
    assert s.cap_price(Date(16, 4, 2029), 0.03) == pytest.approx(271.270, abs=1e-3)
    assert c_price[1][3] == pytest.approx(271.066, abs=1e-3)


def test_atm_swap_rate_is_where_caps_and_floors_meet(market, quoted):
    # cap minus floor is an annuity times (2.5% - strike) on the flat curve:
    # the prices meet at the flat year-on-year rate, up to the spline in strike
    _, _, s = quoted
    for n in (1, 2, 3, 5):
        assert s.atm_yoy_swap_rate(Date(15, 4, 2024 + n)) == pytest.approx(0.025, abs=2e-4)


def test_atm_swap_rate_extrapolates_only_when_asked(market, quoted):
    _, _, s = quoted
    late = Date(15, 4, 2031)
    assert s.atm_yoy_swap_rate(late, True) == s.atm_yoy_swap_rate(late)
    with pytest.raises(orvane.OrvaneError,
                       match=LOCATED + r"atm yoy swap rate time \(7\.00\d*\) outside the curve range "
                                       r"\[1, 5\.00\d*\]: extrapolation not allowed$"):
        s.atm_yoy_swap_rate(late, False)
    # inside the quoted maturities the flag changes nothing
    inside = Date(15, 10, 2026)
    assert s.atm_yoy_swap_rate(inside, False) == s.atm_yoy_swap_rate(inside, True)


@pytest.mark.parametrize("position, value, error", [
    (0, -1, OverflowError),
    (0, 2**32, OverflowError),
    (1, "3M", TypeError),
    (2, None, TypeError),
    (3, 0, TypeError),
    (8, "0.02", TypeError),
    (10, [Period(1, "Years"), "2Y"], TypeError),
    (11, "bad", TypeError),
    (13, None, TypeError),
], ids=["negative-fixing-days", "wide-fixing-days", "lag", "index", "interpolation", "strike-string",
        "maturity", "price-string", "settings"])
def test_argument_types(market, position, value, error):
    args = [0, LAG, market.index, FLAT, market.nominal, A365, TARGET, MF, [0.02, 0.03], [0.01, 0.02], YEARS,
            CAP_ROWS, FLOOR_ROWS, market.settings]
    args[position] = value
    with pytest.raises(error):
        YoYCapFloorTermPriceSurface(*args)


def test_text_signature_and_summary():
    assert YoYCapFloorTermPriceSurface.__text_signature__ == (
        "(fixing_days, yy_lag, yoy_index, interpolation, nominal_term_structure, day_counter, calendar, "
        "business_day_convention, c_strikes, f_strikes, cf_maturities, c_price, f_price, settings)")
    assert YoYCapFloorTermPriceSurface.__doc__.startswith(
        "The quoted year-on-year cap/floor price grid, bicubic-interpolated over")
    assert YoYCapFloorTermPriceSurface.atm_yoy_swap_rate.__text_signature__ == "($self, date, extrapolate=True)"


def test_failed_first_read_runs_again_at_the_next_query(market, quoted):
    c_price, f_price, calculated = quoted
    settings = Settings()
    s = price_surface(FlatYoYMarket(settings=settings), c_price, f_price)
    with pytest.raises(orvane.OrvaneError, match="no evaluation date set"):
        s.cap_price(Date(15, 4, 2026), 0.03)
    settings.set_evaluation_date(TODAY)
    assert s.cap_price(Date(15, 4, 2026), 0.03) == calculated.cap_price(Date(15, 4, 2026), 0.03)
    assert s.atm_yoy_swap_rate(Date(15, 4, 2027)) == calculated.atm_yoy_swap_rate(Date(15, 4, 2027))
