"""orvane.chart volatility estimators, their result classes and dated interval prices."""
import inspect
import math
import re

import numpy as np
import pytest

import orvane
from orvane import chart
from orvane.time import Date

OrvaneError = orvane.OrvaneError

O = [100.0, 101.5, 101.0, 99.5]
H = [101.0, 103.0, 101.5, 100.0]
L = [99.0, 100.8, 98.0, 98.5]
C = [100.5, 102.0, 99.0, 99.8]
TAU = 1.0 / 252.0


def located(message):
    return r"^core/chart/[a-z_]+\.cpp:\d+: " + re.escape(message) + "$"


def plain(message):
    return "^" + re.escape(message) + "$"


FUNCTIONS = {
    "simple_local_volatility": (
        "(close, year_fractions)", "Absolute log returns annualized by each bar's year fraction."),
    "simple_local_volatility_constant_fraction": (
        "(close, year_fraction)", "Absolute log returns annualized by one year fraction for every bar."),
    "constant_volatility": (
        "(input, window)", "Rolling volatility from preceding valid local values, excluding the current bar."),
    "ohlc_point_volatility": (
        "(open, high, low, close, year_fractions)",
        "Estimate four annualized volatility series using each bar's year fraction."),
    "ohlc_point_volatility_constant_fraction": (
        "(open, high, low, close, year_fraction)",
        "Estimate four annualized volatility series with one year fraction per bar."),
    "ohlc_overnight_volatility": (
        "(open, high, low, close, year_fractions, overnight_fraction)",
        "Estimate three annualized overnight series using each bar's year fraction."),
    "ohlc_overnight_volatility_constant_fraction": (
        "(open, high, low, close, year_fraction, overnight_fraction)",
        "Estimate three annualized overnight series with one year fraction per interval."),
    "interval_prices": (
        "(dates, open, high, low, close)",
        "Build sorted dated OHLC bars; duplicate dates retain their last input bar."),
}

# class -> (class docstring, [(property, docstring), ...])
CLASSES = {
    "OhlcPointEstimates": (
        "Annualized volatility estimates aligned with the input OHLC bars.",
        [
            ("simple_sigma", "Simple open-to-close estimate."),
            ("parkinson_sigma", "Parkinson high-low estimate."),
            ("garman_klass_sigma4", "Four-price Garman-Klass estimate."),
            ("garman_klass_sigma5", "Garman-Klass Sigma5 estimate."),
        ],
    ),
    "OhlcOvernightEstimates": (
        "Annualized overnight estimates aligned with the input OHLC bars.",
        [
            ("garman_klass_sigma1", "Garman-Klass Sigma1 estimate using the preceding close."),
            ("garman_klass_sigma3", "Garman-Klass Sigma3 estimate using the preceding close."),
            ("garman_klass_sigma6", "Garman-Klass Sigma6 estimate using the preceding close."),
        ],
    ),
    "DatedIntervalPrice": (
        "One validated OHLC bar and its calendar date.",
        [
            ("date", "Calendar date of this bar."),
            ("open", "Opening price."),
            ("high", "Highest price."),
            ("low", "Lowest price."),
            ("close", "Closing price."),
        ],
    ),
}


@pytest.mark.parametrize("name", FUNCTIONS)
def test_signature_and_docstring(name):
    f = getattr(chart, name)
    sig, summary = FUNCTIONS[name]
    assert f.__module__ == "orvane.chart"
    assert f.__text_signature__ == sig
    assert str(inspect.signature(f)) == sig
    assert f.__doc__ == summary


@pytest.mark.parametrize("name", CLASSES)
def test_result_classes(name):
    cls = getattr(chart, name)
    doc, props = CLASSES[name]
    assert cls.__module__ == "orvane.chart"
    assert cls.__doc__ == doc
    for prop, prop_doc in props:
        assert getattr(cls, prop).__doc__ == prop_doc
    assert sorted(n for n in dir(cls) if not n.startswith("_")) == sorted(p for p, _ in props)
    with pytest.raises(TypeError, match=rf"^cannot create 'orvane\.chart\.{name}' instances$"):
        cls()


def test_point_estimates_closed_forms_and_copies():
    # a flat bar gives zeros; high = 2 open, low = close = open has Parkinson term ln(2)/4
    e = chart.ohlc_point_volatility([5.0, 3.0], [5.0, 6.0], [5.0, 3.0], [5.0, 3.0], [TAU, TAU])
    for prop, _ in CLASSES["OhlcPointEstimates"][1]:
        s = getattr(e, prop)
        assert isinstance(s, chart.ChartSeries) and s.first_valid == 0
        assert s.to_list()[0] == 0.0
        assert getattr(e, prop) is not s and getattr(e, prop).to_list() == s.to_list()
    assert e.parkinson_sigma.values[1] == pytest.approx(math.sqrt(math.log(2) / 4) / math.sqrt(TAU), rel=1e-14)
    assert e.simple_sigma.values[1] == 0.0
    with pytest.raises(AttributeError):
        e.simple_sigma = e.parkinson_sigma

    per_bar = chart.ohlc_point_volatility(O, H, L, C, [TAU] * 4)
    one = chart.ohlc_point_volatility_constant_fraction(np.array(O), H, L, C, TAU)
    for prop, _ in CLASSES["OhlcPointEstimates"][1]:
        assert getattr(per_bar, prop).to_list() == getattr(one, prop).to_list()
    u, d, c = math.log(H[1] / O[1]), math.log(L[1] / O[1]), math.log(C[1] / O[1])
    sigma5 = 0.5 * (u - d) ** 2 - (2 * math.log(2) - 1) * c * c
    assert per_bar.garman_klass_sigma5.values[1] == pytest.approx(math.sqrt(sigma5 / TAU), rel=1e-12)


def test_ohlc_lengths_are_checked_by_the_binding_and_fractions_by_the_core():
    with pytest.raises(OrvaneError, match=plain("OHLC slices must have the same length")):
        chart.ohlc_point_volatility([1.0, 1.0], [1.1], [0.9, 0.9], [1.0, 1.0], [0.01, 0.01])
    with pytest.raises(OrvaneError, match=plain("OHLC slices must have the same length")):
        chart.ohlc_overnight_volatility_constant_fraction([1.0], [1.1], [0.9], [], 0.01, 0.5)
    with pytest.raises(OrvaneError, match=located("OHLC and year-fraction lengths differ")):
        chart.ohlc_point_volatility([1.0, 1.0], [1.1, 1.1], [0.9, 0.9], [1.0, 1.0], [0.01])
    with pytest.raises(OrvaneError, match=located("OHLC and year-fraction lengths differ")):
        chart.ohlc_overnight_volatility(O, H, L, C, [TAU], 0.5)
    # every argument converts before the lengths are compared
    with pytest.raises(TypeError, match=r"'year_fractions'"):
        chart.ohlc_point_volatility([1.0], [], [], [], "0.1")
    with pytest.raises(TypeError, match=r"'overnight_fraction'"):
        chart.ohlc_overnight_volatility_constant_fraction([1.0], [], [], [], 0.1, None)


def test_bars_are_built_before_the_core_call():
    bad_close = [100.5, 103.5, 99.0, 99.8]  # above the high at index 1
    with pytest.raises(OrvaneError, match=located("OHLC open and close must lie within low and high")):
        chart.ohlc_point_volatility(O, H, L, bad_close, [TAU])  # the fraction count is never reached
    with pytest.raises(OrvaneError, match=located("OHLC prices must be finite")):
        chart.ohlc_overnight_volatility([math.nan], [1.0], [1.0], [1.0], [1.0], 2.0)
    # a valid bar with a zero price is refused by the estimator itself
    with pytest.raises(OrvaneError, match=located("invalid OHLC price at index 0")):
        chart.ohlc_point_volatility_constant_fraction([1.0], [2.0], [0.0], [1.0], TAU)
    with pytest.raises(OrvaneError, match=located("year fraction must be positive and finite")):
        chart.ohlc_point_volatility_constant_fraction(O, H, L, C, 0.0)
    with pytest.raises(OrvaneError, match=located("invalid year fraction at index 0")):
        chart.ohlc_point_volatility(O, H, L, C, [0.0, TAU, TAU, TAU])


def test_overnight_estimates():
    f = 0.25
    e = chart.ohlc_overnight_volatility(O, H, L, C, [-1.0, TAU, TAU, TAU], f)  # index 0 never read
    same = chart.ohlc_overnight_volatility_constant_fraction(O, H, L, C, TAU, f)
    for prop, _ in CLASSES["OhlcOvernightEstimates"][1]:
        s = getattr(e, prop)
        assert s.first_valid == 1 and s.to_list()[0] is None and len(s.values) == 4
        assert s.to_list() == getattr(same, prop).to_list()
    g = math.log(O[2] / C[1])
    c = math.log(C[2] / O[2])
    expected = math.sqrt(g * g * 0.5 / f + c * c * 0.5 / (1 - f)) / math.sqrt(TAU)
    assert e.garman_klass_sigma1.values[2] == pytest.approx(expected, rel=1e-12)
    for bad in (0.0, 1.0, math.nan):
        with pytest.raises(OrvaneError, match=located("overnight fraction must be finite and between zero and one")):
            chart.ohlc_overnight_volatility(O, H, L, C, [TAU] * 4, bad)
    # the year fractions are checked before the overnight fraction
    with pytest.raises(OrvaneError, match=located("invalid year fraction at index 3")):
        chart.ohlc_overnight_volatility(O, H, L, C, [TAU, TAU, TAU, math.inf], 1.0)


def test_simple_local_volatility():
    s = chart.simple_local_volatility([100.0, 110.0, 99.0], [0.0, 0.25, 0.04])
    assert s.first_valid == 1
    assert s.to_list() == [None, pytest.approx(math.log(1.1) / 0.5), pytest.approx(math.log(110 / 99) / 0.2)]
    one = chart.simple_local_volatility_constant_fraction([42.0], 1.0)
    assert one.values.tolist() == [0.0] and one.first_valid == 1
    with pytest.raises(OrvaneError, match=located("close and year-fraction lengths differ")):
        chart.simple_local_volatility([1.0, 2.0], [1.0])
    with pytest.raises(OrvaneError, match=located("invalid close at index 1")):
        chart.simple_local_volatility_constant_fraction([1.0, -2.0], 1.0)
    with pytest.raises(TypeError, match=r"'close'"):
        chart.simple_local_volatility("12", [1.0, 1.0])


def test_constant_volatility():
    local = chart.simple_local_volatility_constant_fraction([100.0, 101.0, 99.0, 102.0, 101.0, 103.0], TAU)
    before = (local.to_list(), local.first_valid)
    s = chart.constant_volatility(local, 3)
    assert s.first_valid == 4
    window = local.values[1:4]
    expected = math.sqrt(sum(window**2) / 3 - sum(window) ** 2 / 12)
    assert s.values[4] == pytest.approx(expected, rel=1e-13)
    assert (local.to_list(), local.first_valid) == before
    # w equal values v give |v| / sqrt(w + 1)
    flat = chart.constant_volatility(chart.sma([-0.3] * 5, 1), 4)
    assert flat.to_list() == [None] * 4 + [pytest.approx(0.3 / math.sqrt(5), rel=1e-15)]
    for window in (-3, 0, -(2**63)):
        with pytest.raises(OrvaneError, match=located("volatility window must be positive")):
            chart.constant_volatility(local, window)
    with pytest.raises(TypeError, match=r"'input'"):
        chart.constant_volatility([0.1, 0.2], 2)
    with pytest.raises(TypeError, match=r"'window'"):
        chart.constant_volatility(local, 2.0)
    assert chart.constant_volatility(local, 10**9).to_list() == [None] * 6


def test_interval_prices():
    d1, d2 = Date(3, 1, 2024), Date(4, 1, 2024)
    bars = chart.interval_prices([d2, d1, d2], [10.0, 20.0, 30.0], [11.0, 21.0, 31.0], [9.0, 19.0, 29.0],
                                 [10.5, 20.5, 30.5])
    assert isinstance(bars, list) and len(bars) == 2
    assert [b.date for b in bars] == [d1, d2]
    assert (bars[0].open, bars[0].high, bars[0].low, bars[0].close) == (20.0, 21.0, 19.0, 20.5)
    assert (bars[1].open, bars[1].high, bars[1].low, bars[1].close) == (30.0, 31.0, 29.0, 30.5)
    first = bars[1].date
    assert isinstance(first, Date) and first == d2
    assert bars[1].date is not first
    with pytest.raises(AttributeError):
        bars[0].close = 1.0

    assert chart.interval_prices([], [], [], [], []) == []
    with pytest.raises(OrvaneError, match=located("OHLC slices must have the same length as dates")):
        chart.interval_prices([d1], [1.0, 1.0], [1.0, 1.0], [1.0, 1.0], [1.0, 1.0])
    with pytest.raises(OrvaneError, match=located("OHLC open and close must lie within low and high")):
        chart.interval_prices([d1], [1.0], [1.0], [1.0], [2.0])
    with pytest.raises(TypeError, match=r"'dates'"):
        chart.interval_prices([d1, 45000], [1.0] * 2, [1.0] * 2, [1.0] * 2, [1.0] * 2)
    with pytest.raises(TypeError, match=r"'dates'"):
        chart.interval_prices("2024", [], [], [], [])
