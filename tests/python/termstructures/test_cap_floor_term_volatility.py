"""Cap/floor term volatilities: CapFloorTermVolSurface and CapFloorTermVolCurve."""
import inspect

import pytest

from orvane import OrvaneError, Settings
from orvane.quotes import SimpleQuote
from orvane.termstructures import CapFloorTermVolCurve, CapFloorTermVolSurface
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
DC = DayCounter.actual365_fixed()
D0 = Date(15, 1, 2024)
TARGET = Calendar.target()
BDC = BusinessDayConvention.Following
Y = [Period(n, "Years") for n in (1, 2, 3)]
K = [0.01, 0.02, 0.03]
VOLS = [[0.20, 0.19, 0.195], [0.21, 0.2, 0.205], [0.215, 0.205, 0.21]]


def settings_at(d=D0):
    s = Settings()
    s.set_evaluation_date(d)
    return s


def quotes(rows):
    return [[SimpleQuote(v) for v in row] for row in rows]


FORMS = {
    "new": lambda vols: CapFloorTermVolSurface(D0, TARGET, BDC, Y[:2], K[:2], vols, DC),
    "with_quotes": lambda vols: CapFloorTermVolSurface.with_quotes(D0, TARGET, BDC, Y[:2], K[:2], quotes(vols), DC),
    "moving": lambda vols: CapFloorTermVolSurface.moving(2, TARGET, BDC, Y[:2], K[:2], vols, DC, settings_at()),
    "moving_with_quotes": lambda vols: CapFloorTermVolSurface.moving_with_quotes(2, TARGET, BDC, Y[:2], K[:2],
                                                                                 quotes(vols), DC, settings_at()),
}


@pytest.mark.parametrize("form", FORMS.values(), ids=FORMS.keys())
@pytest.mark.parametrize("vols, message", [
    ([], "cap/floor term volatility grid must have at least one row"),
    ([[]], "cap/floor term volatility grid rows must have at least one column"),
    ([[0.2, 0.21], [0.2]], "cap/floor term volatility grid rows must all have the same length"),
], ids=["no-row", "empty-row", "ragged"])
def test_grid_shape_is_checked_before_the_core(form, vols, message):
    with pytest.raises(OrvaneError, match="^" + message + "$"):
        form(vols)


@pytest.mark.parametrize("form", FORMS.values(), ids=FORMS.keys())
def test_a_row_count_that_misses_the_tenors_fails_in_the_core(form):
    with pytest.raises(OrvaneError, match=LOCATED + r"mismatch between number of option tenors \(2\) and "
                                                    r"number of volatility rows \(1\)$"):
        form([[0.2, 0.21]])


@pytest.mark.parametrize("tenors, strikes, message", [
    ([], K, "empty option tenor vector"),
    ([Y[1], Y[0], Y[2]], K, r"non increasing option tenor: "),
    (Y, [], "empty strike vector"),
    (Y, [0.01, 0.03, 0.02], r"non increasing strikes: "),
    (Y, K[:2], r"mismatch between strikes \(2\) and vol columns \(3\)"),
], ids=["no-tenor", "tenor-order", "no-strike", "strike-order", "columns"])
def test_core_axis_checks(tenors, strikes, message):
    with pytest.raises(OrvaneError, match=LOCATED + message):
        CapFloorTermVolSurface(D0, TARGET, BDC, tenors, strikes, VOLS if tenors else [[0.2] * 3], DC)


def test_a_numeric_surface_interpolates_its_nodes_and_never_changes():
    s = CapFloorTermVolSurface(D0, TARGET, BDC, Y, K, VOLS, DC)
    assert s.volatility(Period(2, "Years"), 0.02) == pytest.approx(0.2, abs=1e-12)
    end = TARGET.advance(D0, 3, "Years", BDC, False)
    assert s.volatility_date(end, 0.03) == pytest.approx(0.21, abs=1e-12)
    assert s.volatility_time(DC.year_fraction(D0, end), 0.01) == pytest.approx(0.215, abs=1e-12)
    with pytest.raises(OrvaneError, match=LOCATED + r"strike \(0.5\) is outside the curve domain"):
        s.volatility(Period(2, "Years"), 0.5)
    # the bicubic tail is followed where it stays a volatility, refused below zero
    with pytest.raises(OrvaneError, match=LOCATED + r"cap/floor term volatility -388\.7\d* at strike 0\.5 and "):
        s.volatility(Period(2, "Years"), 0.5, True)


def test_a_quote_surface_follows_its_quotes():
    grid = quotes(VOLS)
    s = CapFloorTermVolSurface.with_quotes(D0, TARGET, BDC, Y, K, grid, DC)
    before = s.volatility(Period(2, "Years"), 0.015)
    grid[1][1].set_value(0.25)
    assert s.volatility(Period(2, "Years"), 0.02) == pytest.approx(0.25, abs=1e-12)
    assert s.volatility(Period(2, "Years"), 0.015) != before


def test_a_moving_surface_follows_the_evaluation_date():
    settings = settings_at()
    s = CapFloorTermVolSurface.moving(2, TARGET, BDC, Y, K, VOLS, DC, settings)
    end = Date(17, 1, 2026)
    first = s.volatility_date(end, 0.02)
    settings.set_evaluation_date(Date(15, 7, 2024))
    assert s.volatility_date(end, 0.02) != first
    # The tenor resolves from the new reference date (17 July 2024): a node again.
    assert s.volatility(Period(2, "Years"), 0.02) == pytest.approx(0.2, abs=1e-12)


def test_a_moving_surface_needs_an_evaluation_date_to_place_its_nodes():
    with pytest.raises(OrvaneError, match=LOCATED + "no evaluation date set: a moving term structure needs one$"):
        CapFloorTermVolSurface.moving(2, TARGET, BDC, Y, K, VOLS, DC, Settings())


def test_settlement_days_and_grid_types_are_checked():
    with pytest.raises(OverflowError):
        CapFloorTermVolSurface.moving(-1, TARGET, BDC, Y, K, VOLS, DC, settings_at())
    with pytest.raises(TypeError, match="volatilities"):
        CapFloorTermVolSurface.with_quotes(D0, TARGET, BDC, Y, K, VOLS, DC)
    with pytest.raises(TypeError, match="strikes"):
        CapFloorTermVolSurface(D0, TARGET, BDC, Y, "abc", VOLS, DC)


def test_signatures():
    assert str(inspect.signature(CapFloorTermVolSurface.moving_with_quotes)) == (
        "(settlement_days, calendar, business_day_convention, option_tenors, strikes, volatilities, day_counter, "
        "settings)")
    assert str(inspect.signature(CapFloorTermVolCurve)) == (
        "(reference_date, calendar, business_day_convention, option_tenors, volatilities, day_counter)")


# ---- the ATM curve ------------------------------------------------------------------------


def test_a_one_tenor_curve_is_refused():
    with pytest.raises(OrvaneError, match=LOCATED + "at least two matching option tenors and volatilities are "
                                                    "required$"):
        CapFloorTermVolCurve(D0, TARGET, BDC, [Y[0]], [SimpleQuote(0.2)], DC)


def test_the_curve_answers_its_nodes_for_any_strike_and_follows_its_quotes():
    qs = [SimpleQuote(v) for v in (0.2, 0.21, 0.22)]
    c = CapFloorTermVolCurve(D0, TARGET, BDC, Y, qs, DC)
    assert c.volatility(Period(2, "Years")) == pytest.approx(0.21, abs=1e-12)
    times = c.option_times()
    ends = [TARGET.advance(D0, n, "Years", BDC, False) for n in (1, 2, 3)]
    assert times == pytest.approx([DC.year_fraction(D0, end) for end in ends], rel=1e-15)
    qs[1].set_value(0.3)
    assert c.volatility(Period(2, "Years")) == pytest.approx(0.3, abs=1e-12)


def test_a_moving_curve_measures_times_from_the_current_reference_date():
    settings = settings_at()
    c = CapFloorTermVolCurve.moving(0, TARGET, BDC, Y, [SimpleQuote(v) for v in (0.2, 0.21, 0.22)], DC, settings)
    first = c.option_times()
    settings.set_evaluation_date(Date(15, 7, 2024))
    later = c.option_times()
    assert later[0] == pytest.approx(DC.year_fraction(Date(15, 7, 2024), Date(15, 7, 2025)), rel=1e-15)
    assert later != first


def test_a_surface_extrapolated_below_zero_refuses_the_query_naming_strike_time_and_value():
    tenors = [Period(n, "Years") for n in (1, 2, 3, 5, 7, 10)]
    strikes = [0.01, 0.02, 0.03, 0.04, 0.05]
    vols = [[0.20 + 0.01 * i - 0.005 * j + 0.002 * (j - 2) ** 2 for j in range(5)] for i in range(6)]
    surface = CapFloorTermVolSurface(D0, TARGET, BDC, tenors, strikes, vols, DC)
    # the bicubic tail at a strike four times the top node
    with pytest.raises(OrvaneError, match=LOCATED + r"cap/floor term volatility -2\.647023\d* at strike 0\.2 and "
                                                    r"time 5 is not positive: the interpolation of the quotes is "
                                                    r"outside its domain there$"):
        surface.volatility_time(5.0, 0.2, True)
    # positive answers, inside the grid and extrapolated, stay what they were
    assert surface.volatility_time(5.0, 0.03, False) == 0.21997674731251587
    assert surface.volatility_time(5.0, 0.1, True) == 0.12011960445537419
    assert surface.volatility_time(12.0, 0.03, True) == 0.24585427871600543
    assert surface.volatility_time(0.5, 0.005, True) == 0.20888558753092398


def test_an_atm_curve_extrapolated_below_zero_refuses_the_query_alike():
    curve = CapFloorTermVolCurve(D0, TARGET, BDC, Y, [SimpleQuote(v) for v in (0.30, 0.20, 0.12)], DC)
    assert curve.volatility(Period(4, "Years"), True) == 0.0395063981265599
    with pytest.raises(OrvaneError, match=LOCATED + r"cap/floor term volatility -0\.2405756\d* at strike 0 and "
                                                    r"time 6\.\d+ is not positive: "):
        curve.volatility(Period(6, "Years"), True)


def test_zero_quotes_are_a_zero_volatility_not_a_refusal():
    curve = CapFloorTermVolCurve(D0, TARGET, BDC, Y, [SimpleQuote(0.0) for _ in range(3)], DC)
    assert curve.volatility(Period(2, "Years")) == 0.0
    assert curve.volatility(Period(18, "Months")) == 0.0
