"""The Black volatility structures: BlackConstantVol, BlackVarianceCurve and BlackVarianceSurface."""
import math
import sys

import pytest

import orvane
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    BlackConstantVol,
    BlackVarianceCurve,
    BlackVarianceSurface,
    BlackVolTermStructure,
    BlackVolTimeExtrapolation,
)
from orvane.time import Date, DayCounter

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
DC = DayCounter.actual365_fixed()
D0 = Date(15, 6, 2023)
DATES = [Date(15, 6, 2024), Date(15, 6, 2025)]


def surface(matrix=None, dates=DATES, strikes=(90.0, 110.0)):
    if matrix is None:
        matrix = [[0.2, 0.22], [0.3, 0.32]]
    return BlackVarianceSurface(D0, dates, list(strikes), matrix, DC)


def test_base_has_no_constructor_and_subclasses_are_instances():
    with pytest.raises(TypeError):
        BlackVolTermStructure()
    for s in (BlackConstantVol(D0, 0.2, DC), BlackVarianceCurve(D0, DATES, [0.2, 0.2], DC, False), surface()):
        assert isinstance(s, BlackVolTermStructure)
        assert type(s).__module__ == "orvane.termstructures"


def test_constant_vol_answers_everywhere():
    v = BlackConstantVol(D0, 0.2, DC)
    assert v.black_vol(1.0, 100.0) == pytest.approx(0.2, abs=1e-15)
    assert v.black_variance(2.0, 100.0) == pytest.approx(0.08, abs=1e-15)
    assert v.black_forward_variance(1.0, 3.0, 50.0) == pytest.approx(0.08, abs=1e-15)
    assert v.black_vol_date(Date(15, 6, 2030), -1e6) == pytest.approx(0.2, abs=1e-15)
    assert v.min_strike() == -sys.float_info.max and v.max_strike() == sys.float_info.max
    assert v.max_date() == Date(31, 12, 2199)
    far = DC.year_fraction(D0, Date(31, 12, 2199)) + 1.0
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        v.black_vol(far, 100.0)
    assert v.black_vol(far, 100.0, True) == pytest.approx(0.2)


def test_constant_vol_nan_fails_at_variance_query():
    v = BlackConstantVol(D0, float("nan"), DC)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"volatility \(NaN\) must be finite"):
        v.black_variance(1.0, 100.0)


@pytest.mark.parametrize("value", [-0.1, float("nan"), float("inf")], ids=["negative", "nan", "inf"])
def test_from_quote_refuses_bad_value(value):
    with pytest.raises(orvane.OrvaneError, match="^volatility must be finite and nonnegative$"):
        BlackConstantVol.from_quote(D0, SimpleQuote(value), DC)


@pytest.mark.parametrize("value", [-0.0, 0.0], ids=["negative-zero", "zero"])
def test_from_quote_accepts_zero_and_follows_the_quote(value):
    q = SimpleQuote(value)
    v = BlackConstantVol.from_quote(D0, q, DC)
    assert v.black_vol(1.0, 100.0) == 0.0
    q.set_value(0.3)
    assert v.black_vol(1.0, 100.0) == pytest.approx(0.3, abs=1e-15)


def test_from_quote_refuses_a_number():
    with pytest.raises(TypeError):
        BlackConstantVol.from_quote(D0, 0.2, DC)


def test_curve_interpolates_variance_and_checks_nodes():
    c = BlackVarianceCurve(D0, DATES, [0.2, 0.3], DC, False)
    t1, t2 = DC.year_fraction(D0, DATES[0]), DC.year_fraction(D0, DATES[1])
    tm = 0.5 * (t1 + t2)
    expected = 0.04 * t1 + (0.09 * t2 - 0.04 * t1) * (tm - t1) / (t2 - t1)
    assert c.black_variance(tm, 1.0) == pytest.approx(expected, rel=1e-12)
    assert c.max_date() == DATES[1]
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"cannot have dates\[0\] <= referenceDate"):
        BlackVarianceCurve(D0, [D0, DATES[1]], [0.2, 0.3], DC, False)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "variance must be non-decreasing"):
        BlackVarianceCurve(D0, DATES, [0.5, 0.1], DC, True)


@pytest.mark.parametrize(
    "bad",
    [pytest.param(1, id="int"), pytest.param("FlatVolatility", id="str"), pytest.param(None, id="none")],
)
def test_curve_time_extrapolation_must_be_member(bad):
    with pytest.raises(TypeError, match="time_extrapolation"):
        BlackVarianceCurve(D0, DATES, [0.2, 0.3], DC, False, bad)


def test_curve_dates_refuse_string():
    with pytest.raises(TypeError):
        BlackVarianceCurve(D0, "ab", [0.2, 0.3], DC, False)


def test_use_interpolator_fails_past_last_date_even_when_enabled():
    c = BlackVarianceCurve(D0, DATES, [0.2, 0.3], DC, False, BlackVolTimeExtrapolation.UseInterpolator)
    assert c.black_vol(1.0, 1.0) > 0.0
    c.enable_extrapolation()
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "UseInterpolator time extrapolation"):
        c.black_vol(5.0, 1.0)


def test_curve_flat_volatility_past_last_date():
    c = BlackVarianceCurve(D0, DATES, [0.2, 0.3], DC, False)
    assert not c.allows_extrapolation()
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        c.black_vol(5.0, 1.0)
    c.enable_extrapolation()
    assert c.allows_extrapolation()
    assert c.black_vol(5.0, 1.0) == pytest.approx(0.3, rel=1e-12)
    c.disable_extrapolation()
    assert not c.allows_extrapolation()


@pytest.mark.parametrize(
    "matrix, dates, message",
    [
        pytest.param([], DATES, "black vol matrix must have at least one row", id="no-row"),
        pytest.param([[]], DATES, "black vol matrix rows must have at least one column", id="empty-first-row"),
        pytest.param([[0.2, 0.21], [0.2]], DATES, "black vol matrix rows must all have the same length",
                     id="ragged"),
        pytest.param([[0.2, 0.21], [0.2]], [], "black vol matrix rows must all have the same length",
                     id="ragged-before-empty-dates"),
    ],
)
def test_surface_matrix_checks(matrix, dates, message):
    with pytest.raises(orvane.OrvaneError, match=f"^{message}$"):
        surface(matrix, dates)


def test_surface_core_checks_are_located():
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "mismatch between date vector and vol matrix columns"):
        surface([[0.2], [0.3]])


def test_surface_strikes_flat_outside_grid_once_extrapolating():
    s = surface()
    t = DC.year_fraction(D0, DATES[0])
    # bilinear in variance: halfway between 0.2^2 and 0.3^2
    assert s.black_vol(t, 100.0) == pytest.approx(0.065**0.5, rel=1e-12)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "strike"):
        s.black_vol(t, 200.0)
    assert s.black_vol(t, 200.0, True) == pytest.approx(0.3, rel=1e-12)
    assert s.black_vol(t, 10.0, True) == pytest.approx(0.2, rel=1e-12)
    s.enable_extrapolation()
    assert s.black_vol(t, 200.0) == pytest.approx(0.3, rel=1e-12)


def test_query_errors_are_located():
    v = BlackConstantVol(D0, 0.2, DC)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "negative time"):
        v.black_vol(-1.0, 100.0)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "2 later than 1"):
        v.black_forward_vol(2.0, 1.0, 100.0)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"strike \(NaN\) must be finite"):
        v.black_vol(1.0, math.nan)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "date .* before reference date"):
        v.black_vol_date(Date(1, 1, 2020), 100.0)
