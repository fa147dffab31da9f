"""orvane.chart indicator functions: registration, signatures, arguments and errors."""
import inspect
import math
import re

import numpy as np
import pytest

import orvane
from orvane import chart

OrvaneError = orvane.OrvaneError

H = [10.0, 12.0, 11.0, 13.0, 12.5, 14.0, 13.0, 15.0, 14.5, 16.0]
L = [9.0, 10.0, 9.5, 11.0, 11.5, 12.0, 12.0, 13.0, 13.5, 14.0]
C = [9.5, 11.0, 10.0, 12.0, 12.0, 13.5, 12.5, 14.5, 14.0, 15.0]
V = [100.0, 120.0, 90.0, 130.0, 80.0, 150.0, 70.0, 160.0, 60.0, 170.0]


def located(message):
    """A core error's text: "file:line: message"."""
    return r"^core/chart/[a-z_]+\.cpp:\d+: " + re.escape(message) + "$"


# name -> (text signature, summary line)
FUNCTIONS = {
    "sma": ("(close, period)", "Simple moving average, seeded after `period` closing prices."),
    "ema": ("(close, period)", "Exponential moving average seeded by the first `period`-bar SMA."),
    "rsi": ("(close, period=14)", "Wilder RSI, seeded after `period` closing-price changes."),
    "macd": (
        "(close, fast_period=12, slow_period=26, signal_period=9)",
        "MACD with SMA-seeded fast, slow, and signal exponential averages.",
    ),
    "bollinger_bands": (
        "(close, period=20, multiplier=2.0)",
        "Bollinger bands using a population standard deviation over each window.",
    ),
    "vwap": ("(price, volume)", "Cumulative VWAP of supplied prices; a separate call starts a new session."),
    "obv": ("(close, volume)", "Zero-seeded OBV; rises add volume, falls subtract it, equal closes preserve it."),
    "true_range": ("(high, low, close)", "Gap-aware true range, with high-low used for the first bar."),
    "atr": ("(high, low, close, period=14)", "Wilder ATR with an arithmetic seed over the first period true ranges."),
    "williams_r": (
        "(high, low, close, period=14)",
        "Inclusive trailing Williams percent R in [-100, 0]; flat windows return -50.",
    ),
    "kd": (
        "(high, low, close, period=9, k_smooth=3, d_smooth=3)",
        "Taiwan KD with RSV and recursive K/D smoothing seeded at 50.",
    ),
    "adx": ("(high, low, close, period=14)", "Wilder +DI/-DI/DX/ADX, seeded from transitions excluding bar zero."),
    "keltner_channels": (
        "(high, low, close, center_period=20, atr_period=10, multiplier=2.0)",
        "Modern Keltner channels with EMA(close) center and Wilder ATR envelopes.",
    ),
    "volume_bars": (
        "(open, high, low, close, volume)",
        "Validate OHLCV bars and return raw volume with close-versus-open direction.",
    ),
}


def test_registration_order():
    assert chart.__all__ == [
        "ChartSeries", "Adx", "adx", "Garch11Result", "Garch11FitResult", "VolumeBars", "BollingerBands",
        "KeltnerChannels", "Kd", "Macd", "OhlcOvernightEstimates", "OhlcPointEstimates", "DatedIntervalPrice",
        "sma", "ema", "vwap", "obv", "true_range", "atr", "williams_r", "volume_bars", "bollinger_bands",
        "keltner_channels", "rsi", "kd", "macd",
        "simple_local_volatility", "simple_local_volatility_constant_fraction", "constant_volatility",
        "garch11_filter", "garch11_forecast", "garch11_fit", "ohlc_overnight_volatility",
        "ohlc_overnight_volatility_constant_fraction", "ohlc_point_volatility",
        "ohlc_point_volatility_constant_fraction", "interval_prices",
    ]
    assert orvane.chart is chart and chart.__name__ == "chart"


@pytest.mark.parametrize("name", FUNCTIONS)
def test_signature_and_docstring(name):
    f = getattr(chart, name)
    sig, summary = FUNCTIONS[name]
    assert f.__module__ == "orvane.chart"
    assert f.__text_signature__ == sig
    assert str(inspect.signature(f)) == sig
    assert f.__doc__.split("\n")[0] == summary
    assert f.__doc__ == summary or f.__doc__.startswith(summary + "\n\n")


def test_sma_example():
    s = chart.sma([1.0, 2.0, 3.0], 2)
    assert s.values.tolist() == [0.0, 1.5, 2.5]
    assert s.first_valid == 1
    assert s.to_list() == [None, 1.5, 2.5]


def test_argument_conversion_errors():
    with pytest.raises(OverflowError, match=r"'period'"):
        chart.sma(C, -1)
    with pytest.raises(TypeError, match=r"'close'"):
        chart.sma("123", 2)
    with pytest.raises(TypeError, match=r"'period'"):
        chart.sma(C, 2.0)
    with pytest.raises(TypeError, match=r"'close'"):
        chart.sma(5, 2)
    with pytest.raises(TypeError, match=r"'close'"):
        chart.sma([1.0, "x"], 2)
    with pytest.raises(TypeError, match=r"'multiplier'"):
        chart.bollinger_bands(C, 3, "2")
    with pytest.raises(OrvaneError, match=located("chart period must be positive")):
        chart.sma(C, 0)
    with pytest.raises(TypeError, match=r"missing 1 required positional argument: 'period'"):
        chart.sma(C)


def test_arguments_convert_in_signature_order():
    # high is refused before low and before the periods are looked at
    with pytest.raises(TypeError, match=r"'high'"):
        chart.kd("h", "l", C, -1, -1, -1)
    with pytest.raises(TypeError, match=r"'low'"):
        chart.kd(H, "l", C, -1, -1, -1)
    with pytest.raises(OverflowError, match=r"'period'"):
        chart.kd(H, L, C, -1, "k", -1)
    with pytest.raises(TypeError, match=r"'k_smooth'"):
        chart.kd(H, L, C, 3, "k", -1)
    with pytest.raises(OverflowError, match=r"'d_smooth'"):
        chart.kd(H, L, C, d_smooth=-1)


def test_exceptions_raised_by_elements_reach_the_caller():
    class Bad:
        def __float__(self):
            raise ZeroDivisionError("no float")

    class BadIndex:
        def __index__(self):
            raise KeyError("no index")

    class BadLength:
        def __len__(self):
            raise LookupError("no length")

        def __getitem__(self, i):
            return 1.0

    with pytest.raises(ZeroDivisionError, match="no float"):
        chart.sma([1.0, Bad()], 1)
    with pytest.raises(KeyError, match="no index"):
        chart.sma(C, BadIndex())
    with pytest.raises(LookupError, match="no length"):
        chart.sma(BadLength(), 1)


def test_defaults_and_keywords():
    assert chart.rsi(C).to_list() == chart.rsi(C, 14).to_list()
    assert chart.atr(H, L, C).first_valid == len(C)  # period 14 > 10 bars
    assert chart.atr(H, L, C, period=3).to_list() == chart.atr(H, L, C, 3).to_list()
    assert chart.williams_r(high=H, low=L, close=C, period=4).first_valid == 3
    m = chart.macd(C * 4)
    assert (m.line.first_valid, m.signal.first_valid) == (25, 33)
    kd = chart.kd(H, L, C)
    assert kd.k.first_valid == 8
    bb = chart.bollinger_bands(C * 3)
    assert bb.middle.first_valid == 19
    assert bb.upper.to_list() == chart.bollinger_bands(C * 3, 20, 2.0).upper.to_list()
    # Keltner defaults: EMA 20, ATR 10, multiplier 2.0; one shared warm-up
    h, l, c = H * 3, L * 3, C * 3
    k = chart.keltner_channels(h, l, c)
    e, a = chart.ema(c, 20), chart.atr(h, l, c, 10)
    assert k.center.first_valid == k.upper.first_valid == k.lower.first_valid == 19
    assert k.upper.values[19:].tolist() == (2.0 * a.values[19:] + e.values[19:]).tolist()


def test_atr_period_one_is_the_true_range():
    assert chart.atr(H, L, C, period=1).to_list() == chart.true_range(H, L, C).to_list()
    tr = chart.true_range([10.0, 13.0], [9.0, 12.0], [10.0, 12.5])
    assert tr.to_list() == [1.0, 3.0]


@pytest.mark.parametrize(
    "call",
    [
        lambda: chart.sma(C, 11),
        lambda: chart.atr(H, L, C, 11),
        lambda: chart.williams_r(H, L, C, 12),
    ],
)
def test_period_longer_than_the_series(call):
    s = call()
    assert s.first_valid == len(C)
    assert s.to_list() == [None] * len(C)
    assert s.values.tolist() == [0.0] * len(C)


def test_shared_high_low_close_errors():
    with pytest.raises(OrvaneError, match=located("chart high/low/close lengths differ")):
        chart.true_range([1.0, 2.0], [1.0], [1.0, 2.0])
    bad_close = list(C)
    bad_close[1] = 12.5  # above the high of bar 1, a warm-up bar for period 5
    for f in (chart.atr, chart.williams_r, chart.adx):
        with pytest.raises(OrvaneError, match=located("invalid high/low/close at index 1")):
            f(H, L, bad_close, 5)
    with pytest.raises(OrvaneError, match=located("nonfinite high/low/close at index 2")):
        chart.kd(H, L, C[:2] + [math.nan] + C[3:])


def test_close_and_volume_errors():
    with pytest.raises(OrvaneError, match=located("nonfinite close at index 3")):
        chart.ema(C[:3] + [math.inf] + C[4:], 3)
    with pytest.raises(OrvaneError, match=located("chart price/volume lengths differ")):
        chart.vwap(C, V[:-1])
    # every close is checked before any volume
    with pytest.raises(OrvaneError, match=located("nonfinite close at index 4")):
        chart.obv(C[:4] + [math.nan] + C[5:], [1.0, -1.0] + V[2:])
    with pytest.raises(OrvaneError, match=located("negative volume at index 1")):
        chart.obv(C, [1.0, -1e-300] + V[2:])


def test_macd_periods_are_checked_before_closes():
    with pytest.raises(OrvaneError, match=located("MACD fast period must be less than slow period")):
        chart.macd(C, fast_period=26, slow_period=12)
    with pytest.raises(OrvaneError, match=located("MACD fast period must be less than slow period")):
        chart.macd([math.nan], 5, 5, 1)


def test_vwap_zero_volume_bars_are_warm_up():
    s = chart.vwap([1.0, 2.0, 10.0, 3.0, 20.0], [0.0, 0.0, 5.0, 0.0, 5.0])
    assert s.first_valid == 2
    assert s.to_list() == [None, None, 10.0, 10.0, 15.0]


def test_obv_and_volume_bars():
    assert chart.obv([1.0, 2.0, 2.0, 1.0], [7.0, 3.0, 4.0, 5.0]).to_list() == [0.0, 3.0, 3.0, -2.0]
    with pytest.raises(OrvaneError, match=located("chart OHLCV lengths differ")):
        chart.volume_bars([1.0], H, L, C, V)
    with pytest.raises(OrvaneError, match=located("invalid OHLC at index 0")):
        chart.volume_bars([20.0] + C[1:], H, L, C, V)


def test_numpy_arrays_read_like_lists():
    rng = np.random.default_rng(7)
    close = 100.0 + np.cumsum(rng.normal(size=300))
    as_list = chart.rsi(close.tolist(), 14).to_list()
    assert chart.rsi(close, 14).to_list() == as_list
    # other layouts and dtypes take the element-by-element path, same values
    strided = np.repeat(close, 2)[::2]
    assert not strided.flags.c_contiguous
    assert chart.rsi(strided, 14).to_list() == as_list
    assert chart.rsi(close.astype(">f8"), 14).to_list() == as_list
    f32 = close.astype(np.float32)
    assert chart.rsi(f32, 14).to_list() == chart.rsi([float(x) for x in f32], 14).to_list()
    assert chart.sma(np.arange(5), 2).to_list() == chart.sma([0, 1, 2, 3, 4], 2).to_list()
    assert chart.sma(np.array([], dtype=np.float64), 2).to_list() == []
    # errors are the same as for lists
    bad = close.copy()
    bad[7] = np.nan
    for arg in (bad, bad.tolist()):
        with pytest.raises(OrvaneError, match=located("nonfinite close at index 7")):
            chart.sma(arg, 3)
    # rows of a 2-D array are no reals: the refusal names the argument
    with pytest.raises(TypeError, match=r"^argument 'close': a 1-dimensional array is not accepted as a number$"):
        chart.sma(np.ones((3, 2)), 2)
    # the array is read, never kept or changed
    before = close.copy()
    chart.bollinger_bands(close)
    assert np.array_equal(close, before)


# every series an indicator returns, on bars short enough to leave warm-up slots
WARMUP_SERIES = {
    "sma": lambda: [chart.sma(C, 4)],
    "ema": lambda: [chart.ema(C, 4)],
    "rsi": lambda: [chart.rsi(C, 4)],
    "macd": lambda: (lambda m: [m.line, m.signal, m.histogram])(chart.macd(C, 2, 4, 3)),
    "bollinger_bands": lambda: (lambda b: [b.middle, b.upper, b.lower])(chart.bollinger_bands(C, 4)),
    "vwap": lambda: [chart.vwap(C, [0.0, 0.0] + V[2:])],
    "atr": lambda: [chart.atr(H, L, C, 4)],
    "williams_r": lambda: [chart.williams_r(H, L, C, 4)],
    "kd": lambda: (lambda k: [k.rsv, k.k, k.d])(chart.kd(H, L, C, 4, 2, 2)),
    "adx": lambda: (lambda a: [a.plus_di, a.minus_di, a.dx, a.adx])(chart.adx(H, L, C, 3)),
    "keltner_channels": lambda: (lambda k: [k.center, k.upper, k.lower])(chart.keltner_channels(H, L, C, 4, 3)),
}


@pytest.mark.parametrize("name", WARMUP_SERIES)
def test_warmup_slots_hold_zero_not_nan(name):
    for series in WARMUP_SERIES[name]():
        n = series.first_valid
        assert 0 < n < len(C)
        assert series.values[:n].tolist() == [0.0] * n
        assert series.to_list()[:n] == [None] * n
        assert not math.isnan(series.values[n])
