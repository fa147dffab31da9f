"""orvane.chart result classes: ChartSeries and the multi-line records."""
import gc
import re
import threading

import numpy as np
import pytest

from orvane import chart

H = [10.0, 12.0, 11.0, 13.0, 12.5, 14.0, 13.0, 15.0, 14.5, 16.0]
L = [9.0, 10.0, 9.5, 11.0, 11.5, 12.0, 12.0, 13.0, 13.5, 14.0]
C = [9.5, 11.0, 10.0, 12.0, 12.0, 13.5, 12.5, 14.5, 14.0, 15.0]
O = [9.8, 10.5, 10.5, 11.5, 12.2, 12.5, 13.0, 13.5, 14.2, 14.5]
V = [100.0, 120.0, 90.0, 130.0, 80.0, 150.0, 70.0, 160.0, 60.0, 170.0]

# class name -> (result, class docstring, [(property, docstring), ...])
RESULTS = {
    "BollingerBands": (
        lambda: chart.bollinger_bands(C, 3),
        "Bollinger middle, upper, and lower bands aligned with input closes.",
        [
            ("middle", "Rolling arithmetic mean."),
            ("upper", "Middle plus population standard deviation times the multiplier."),
            ("lower", "Middle minus population standard deviation times the multiplier."),
        ],
    ),
    "KeltnerChannels": (
        lambda: chart.keltner_channels(H, L, C, 3, 2),
        "Modern EMA-close center and Wilder-ATR envelopes, with shared warmup.",
        [
            ("center", "EMA of closes, preserving the existing arithmetic seed."),
            ("upper", "Center plus the multiplier times Wilder ATR."),
            ("lower", "Center minus the multiplier times Wilder ATR."),
        ],
    ),
    "Kd": (
        lambda: chart.kd(H, L, C, 3),
        "Taiwan stochastic oscillator lines aligned with input bars.",
        [
            ("rsv", "Raw stochastic value, with a flat range set to 50."),
            ("k", "Smoothed K line, seeded at 50."),
            ("d", "Smoothed D line, seeded at 50."),
        ],
    ),
    "Macd": (
        lambda: chart.macd(C, 2, 4, 2),
        "MACD line, signal, and histogram aligned with input closes.",
        [
            ("line", "Difference between SMA-seeded fast and slow EMAs."),
            ("signal", "SMA-seeded EMA of valid MACD line values."),
            ("histogram", "Line minus signal."),
        ],
    ),
    "Adx": (
        lambda: chart.adx(H, L, C, 2),
        "Aligned +DI, -DI, DX and ADX, each with its own warmup metadata.",
        [
            ("plus_di", "Copy of positive directional indicator, valid from index period."),
            ("minus_di", "Copy of negative directional indicator, valid from index period."),
            ("dx", "Copy of directional index, valid from index period."),
            ("adx", "Copy of Wilder-smoothed DX, valid from index 2*period-1."),
        ],
    ),
    "VolumeBars": (
        lambda: chart.volume_bars(O, H, L, C, V),
        "Raw volume and the per-bar direction relative to the open.",
        [
            ("volume", "Raw nonnegative volume, aligned with input bars."),
            ("direction", "Per-bar direction: -1 for down, 0 for flat, 1 for up."),
        ],
    ),
}


def test_chart_series_class():
    cls = chart.ChartSeries
    assert cls.__module__ == "orvane.chart"
    assert cls.__doc__ == "Values aligned with input bars. Entries before `first_valid` are warmup slots."
    assert "hold 0.0, not NaN" in chart.__doc__
    assert cls.values.__doc__ == "A float64 copy of all bars; warmup slots contain zero placeholders."
    assert cls.first_valid.__doc__ == "Index of the first usable result, or the series length if none is usable."
    assert cls.to_list.__doc__ == "Copy values with `None` in warmup slots for JSON or chart libraries."
    assert cls.to_list.__text_signature__ == "($self)"


@pytest.mark.parametrize("name", ["ChartSeries", *RESULTS])
def test_result_classes_have_no_constructor(name):
    cls = getattr(chart, name)
    assert cls.__module__ == "orvane.chart"
    with pytest.raises(TypeError, match=rf"^cannot create 'orvane\.chart\.{name}' instances$"):
        cls()


@pytest.mark.parametrize("name", RESULTS)
def test_result_class_docs_and_properties(name):
    make, doc, props = RESULTS[name]
    cls = getattr(chart, name)
    assert cls.__doc__ == doc
    for prop, prop_doc in props:
        assert getattr(cls, prop).__doc__ == prop_doc
    public = [n for n in dir(cls) if not n.startswith("_")]
    assert sorted(public) == sorted(p for p, _ in props)


def test_series_values_and_to_list():
    s = chart.sma([1.0, 2.0, 3.0], 2)
    v = s.values
    assert v.dtype == np.float64 and v.ndim == 1 and v.flags.c_contiguous
    assert v.tolist() == [0.0, 1.5, 2.5]
    assert s.first_valid == 1
    assert s.to_list() == [None, 1.5, 2.5]
    # a fresh array each read: changing one leaves the series alone
    assert s.values is not v
    v[:] = 7.0
    assert s.values.tolist() == [0.0, 1.5, 2.5]
    lst = s.to_list()
    lst.append(1)
    assert s.to_list() == [None, 1.5, 2.5]


def test_series_is_immutable():
    s = chart.sma([1.0, 2.0], 1)
    for attr in ("values", "first_valid"):
        with pytest.raises(AttributeError):
            setattr(s, attr, 0)
    with pytest.raises(AttributeError):
        s.extra = 1
    bb = chart.bollinger_bands(C, 3)
    with pytest.raises(AttributeError):
        bb.middle = s


def test_empty_series():
    s = chart.sma([], 3)
    assert s.values.shape == (0,) and s.values.dtype == np.float64
    assert s.first_valid == 0 and s.to_list() == []


@pytest.mark.parametrize("name", RESULTS)
def test_every_property_read_is_a_new_equal_copy(name):
    make, _, props = RESULTS[name]
    r = make()
    for prop, _ in props:
        a, b = getattr(r, prop), getattr(r, prop)
        assert a is not b
        if isinstance(a, chart.ChartSeries):
            assert a.to_list() == b.to_list()
            assert a.first_valid == b.first_valid
            assert a.values is not b.values
        else:
            assert np.array_equal(a, b)


def test_volume_bars_direction_is_int8():
    r = chart.volume_bars([10.0, 10.0], [11.0, 11.0], [8.0, 8.0], [9.0, 10.0], [1.0, 2.0])
    d = r.direction
    assert d.dtype == np.int8 and d.flags.c_contiguous
    assert d.tolist() == [-1, 0]
    assert r.volume.to_list() == [1.0, 2.0]
    assert r.volume.first_valid == 0
    d[0] = 5
    assert r.direction.tolist() == [-1, 0]


def test_results_are_bound_to_no_thread():
    s = chart.sma(C, 3)
    bb = chart.bollinger_bands(C, 3)
    seen = {}

    def read():
        seen["s"] = s.to_list()
        seen["bb"] = bb.upper.values.tolist()

    t = threading.Thread(target=read)
    t.start()
    t.join()
    assert seen["s"] == s.to_list()
    assert seen["bb"] == bb.upper.values.tolist()


def test_lines_outlive_their_record_and_never_alias_inputs_or_each_other():
    close = np.array(C)
    r = chart.macd(close, 2, 4, 2)
    line = r.line
    expected = line.to_list()
    close[:] = 0.0  # the input array is not kept by the result
    del r
    gc.collect()
    first = line.values
    first[:] = -1.0  # nor is a values array kept by the line
    assert line.to_list() == expected
    assert line.values.tolist() == [0.0 if v is None else v for v in expected]
