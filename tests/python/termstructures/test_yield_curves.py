"""Yield curves from explicit nodes, through the shared YieldTermStructure base."""
import inspect
import math

import pytest

import orvane
from orvane.quotes import SimpleQuote
from orvane.termstructures import DiscountCurve, FlatForward, ForwardCurve, YieldTermStructure, ZeroCurve
from orvane.time import Calendar, Date, DayCounter

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
DC = DayCounter.actual365_fixed()
D0, D1, D2 = Date(1, 1, 2024), Date(1, 1, 2025), Date(1, 1, 2026)


def test_base_has_no_constructor_and_every_curve_is_one():
    with pytest.raises(TypeError):
        YieldTermStructure()
    curves = [
        FlatForward(D0, 0.03, DC),
        FlatForward.from_quote(D0, SimpleQuote(0.03), DC),
        ZeroCurve([D0, D1], [0.01, 0.02], DC),
        DiscountCurve([D0, D1], [1.0, 0.98], DC),
        ForwardCurve([D0, D1], [0.01, 0.02], DC),
    ]
    for c in curves:
        assert isinstance(c, YieldTermStructure)
        assert c.reference_date() == D0
    assert type(curves[1]) is FlatForward
    for cls in (FlatForward, ZeroCurve, DiscountCurve, ForwardCurve):
        assert cls.__module__ == "orvane.termstructures"
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})


def test_signatures():
    assert str(inspect.signature(ZeroCurve)) == "(dates, yields, day_counter, interpolation='Linear')"
    assert str(inspect.signature(DiscountCurve)) == (
        "(dates, discounts, day_counter, calendar=None, interpolation='LogLinear')"
    )
    assert str(inspect.signature(YieldTermStructure.forward_rate)) == "(self, /, t1, t2, extrapolate=False)"
    assert YieldTermStructure.__doc__.startswith("Shared base for every yield curve: discount factors, zero and")


def test_flat_forward_continuous_rates():
    c = FlatForward(D0, 0.03, DC)
    assert c.zero_rate(2.0) == pytest.approx(0.03, abs=1e-15)
    assert c.discount(2.0) == pytest.approx(math.exp(-0.06), rel=1e-15)
    assert c.forward_rate(0.5, 1.5) == pytest.approx(0.03, abs=1e-14)
    assert c.discount_date(Date(1, 1, 2025)) == pytest.approx(math.exp(-0.03 * 366 / 365), rel=1e-15)


def test_flat_forward_from_quote_follows_the_quote():
    q = SimpleQuote(0.03)
    c = FlatForward.from_quote(D0, q, DC)
    assert c.zero_rate(1.0) == pytest.approx(0.03, abs=1e-14)
    q.set_value(0.04)
    assert c.zero_rate(1.0) == pytest.approx(0.04, abs=1e-14)


@pytest.mark.parametrize(
    "make, message",
    [
        (lambda: ZeroCurve([D0, D1], [0.01, 0.02], DC, "linear"), 'unknown interpolation "linear", expected Linear or Cubic'),
        (lambda: ZeroCurve([D0], [0.01], DC, "linear"), 'unknown interpolation "linear", expected Linear or Cubic'),
        (lambda: DiscountCurve([D0, D1], [1.0, 0.9], DC, None, "Linear"),
         'unknown interpolation "Linear", expected LogLinear or Cubic'),
        (lambda: ZeroCurve([D0, D1], [0.01, 0.02], DC, 'a"b'), r'unknown interpolation "a\"b", expected Linear or Cubic'),
    ],
)
def test_unknown_interpolation_is_a_plain_error_checked_first(make, message):
    with pytest.raises(orvane.OrvaneError) as info:
        make()
    assert str(info.value) == message


@pytest.mark.parametrize(
    "make, message",
    [
        (lambda: ZeroCurve([D0], [0.01], DC), "not enough input dates given"),
        (lambda: ZeroCurve([D0, D1], [0.01], DC, "Cubic"), "dates/data count mismatch"),
        (lambda: DiscountCurve([D0, D1], [0.999, 0.9], DC),
         "the first discount must be == 1.0 to flag the corresponding date as reference date"),
        (lambda: DiscountCurve([D0, D1, D2], [1.0, 0.0, 0.9], DC), "negative discount"),
        (lambda: ZeroCurve([D1, D0], [0.01, 0.02], DC), r"dates not sorted: 2024-01-01 passed after 2025-01-01"),
    ],
)
def test_core_node_checks_are_located(make, message):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + message + "$"):
        make()


def test_wrong_argument_types_name_the_argument():
    with pytest.raises(TypeError, match="dates"):
        ZeroCurve("2024-01-01", [0.01], DC)
    with pytest.raises(TypeError, match="calendar"):
        DiscountCurve([D0, D1], [1.0, 0.9], DC, 3)


@pytest.mark.parametrize("cls, values", [(ZeroCurve, [0.01, 0.02]), (ForwardCurve, [0.01, 0.02])])
def test_extrapolation_per_call_and_on_the_curve(cls, values):
    c = cls([D0, D1], values, DC)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"time \(3\) is past max curve time"):
        c.discount(3.0)
    assert not c.allows_extrapolation()
    extrapolated = c.discount(3.0, extrapolate=True)
    c.enable_extrapolation()
    assert c.allows_extrapolation()
    assert c.discount(3.0) == extrapolated
    c.disable_extrapolation()
    with pytest.raises(orvane.OrvaneError):
        c.discount(3.0)


def test_discount_curve_interpolations_and_calendar():
    for interpolation in ("LogLinear", "Cubic"):
        c = DiscountCurve([D0, D1, D2], [1.0, 0.97, 0.94], DC, Calendar.target(), interpolation)
        assert c.discount_date(D1) == pytest.approx(0.97, rel=1e-14)
        assert c.max_date() == D2


def test_queries_of_negative_or_nan_times_fail():
    c = FlatForward(D0, 0.03, DC)
    for t in (-1.0, float("nan")):
        with pytest.raises(orvane.OrvaneError, match=LOCATED + "negative time"):
            c.discount(t)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"negative time \(-0\.00273"):
        c.discount_date(Date(31, 12, 2023))
