"""bench/chart_bounds.py's rounding bounds hold on inputs changed in their last bits, as another processor's `exp`
would change the chart command's bars, for two double computations of each definition: orvane's and one in another
order of the same operations written here (running sums of the values, then divided; y + alpha (x - y); Wilder's
average as (a (n - 1) + x) / n), TA-Lib's forms. A result off by twice the tolerance fails."""
import math

import numpy as np
import pytest

from bench_modules import load

cb = load("chart_bounds")  # before the command, which imports it by name
command = load("chart_vs_talib")
chart = pytest.importorskip("orvane.chart")

BARS = 20_000
U = cb.U


def last_bits_changed(bars, seed):
    """Each value moved by up to two units in its last place, the pattern set by `seed` (volumes kept whole)."""
    rng = np.random.default_rng(seed)
    o, h, l, c, v = (np.array(a) for a in bars)
    for a in (o, h, l, c):
        for _ in range(2):
            step = rng.integers(-1, 2, len(a))
            a[:] = np.where(step > 0, np.nextafter(a, np.inf), np.where(step < 0, np.nextafter(a, -np.inf), a))
    return o, np.maximum(h, np.maximum(o, c)), np.minimum(l, np.minimum(o, c)), c, v


def running_sma(x, p):
    out = np.full(len(x), np.nan)
    s = 0.0
    xs = x.tolist()
    for k in range(p):
        s += xs[k]
    out[p - 1] = s / p
    for k in range(p, len(xs)):
        s += xs[k] - xs[k - p]
        out[k] = s / p
    return out


def running_bands(x, p, width):
    xs = x.tolist()
    s = q = 0.0
    mid, up = np.full(len(x), np.nan), np.full(len(x), np.nan)
    for k, value in enumerate(xs):
        s += value
        q += value * value
        if k >= p:
            s -= xs[k - p]
            q -= xs[k - p] * xs[k - p]
        if k >= p - 1:
            m = s / p
            mid[k] = m
            up[k] = m + width * math.sqrt(max(q / p - m * m, 0.0))
    return mid, up, 2 * mid - up


def ema_other(x, p, seed_bar=None, start_value=None):
    k = 2.0 / (p + 1)
    out = np.full(len(x), np.nan)
    seed_bar = p - 1 if seed_bar is None else seed_bar
    y = sum(x[seed_bar - p + 1:seed_bar + 1].tolist()) / p if start_value is None else start_value
    out[seed_bar] = y
    xs = x.tolist()
    for t in range(seed_bar + 1, len(xs)):
        y = (xs[t] - y) * k + y
        out[t] = y
    return out


def wilder_other(g, p, seed_bar):
    out = np.full(len(g), np.nan)
    gs = g.tolist()
    a = sum(gs[seed_bar - p + 1:seed_bar + 1]) / p
    out[seed_bar] = a
    for t in range(seed_bar + 1, len(gs)):
        a = (a * (p - 1) + gs[t]) / p
        out[t] = a
    return out


def rsi_other(c, p):
    d = np.diff(c, prepend=c[0])
    g, l_ = wilder_other(np.maximum(d, 0.0), p, p), wilder_other(np.maximum(-d, 0.0), p, p)
    return 100.0 * (g / (g + l_))


def atr_other(h, l, c, p):
    return wilder_other(cb.true_range(h, l, c), p, p)


def share(a, b, tolerance, start):
    return cb.worst_bar(a, b, tolerance, start)[1]


def cases(bars):
    """(label, orvane's values, the other computation's, each side's bound, first bar compared)."""
    o, h, l, c, v = bars
    sma = chart.sma(c, 20).values
    bands = chart.bollinger_bands(c, 20, 2.0)
    b_mid, b_up, b_low = cb.bollinger_bounds(c, bands.middle.values, bands.upper.values, 20, 2.0)
    mid, up, low = running_bands(c, 20, 2.0)
    ema = chart.ema(c, 20).values
    rsi = chart.rsi(c, 14).values
    atr = chart.atr(h, l, c, 14).values
    macd = chart.macd(c, 12, 26, 9)
    b_line, b_signal, b_hist = cb.macd_rounding(c, macd.line.values, macd.signal.values, 12, 26, 9, 25)
    # the other MACD seeds its averages as orvane's reference does; compared once that seed has decayed
    fast, slow = ema_other(c, 12), ema_other(c, 26)
    line = fast - slow
    signal = ema_other(np.nan_to_num(line), 9, 33, sum(line[25:34].tolist()) / 9)
    return [
        ("SMA", sma, running_sma(c, 20), cb.running_mean_bound(c, sma, 20), 19),
        ("Bollinger middle", bands.middle.values, mid, b_mid, 19),
        ("Bollinger upper", bands.upper.values, up, b_up, 19),
        ("Bollinger lower", bands.lower.values, low, b_low, 19),
        ("EMA", ema, ema_other(c, 20), cb.ema_bound(c, ema, 20), 19),
        ("RSI", rsi, rsi_other(c, 14), cb.rsi_bound(c, rsi, 14), 14),
        ("ATR", atr, atr_other(h, l, c, 14), cb.atr_bound(h, l, c, atr, 14), 600),
        ("MACD line", macd.line.values, line, b_line, 600),
        ("MACD signal", macd.signal.values, signal, b_signal, 600),
        ("MACD histogram", macd.histogram.values, line - signal, b_hist, 600),
    ]


@pytest.fixture(scope="module", params=[None, 1, 2, 3], ids=["as-made", "seed-1", "seed-2", "seed-3"])
def bars(request):
    made = command.make_bars(BARS)
    return made if request.param is None else last_bits_changed(made, request.param)


def test_each_check_holds_and_fails_twice_its_tolerance(bars):
    for label, mine, other, bound, first in cases(bars):
        tolerance = 2.0 * bound
        assert share(mine, other, tolerance, first) <= 1.0, label
        # the fault run's fault: the other side moved by twice the tolerance at every bar
        assert share(mine, other + 2.0 * tolerance, tolerance, first) > 1.0, label


def test_the_changed_bars_differ_in_their_last_bits_alone():
    made = command.make_bars(BARS)
    changed = last_bits_changed(made, 1)
    assert not np.array_equal(made[3], changed[3])
    assert np.max(np.abs(changed[3] / made[3] - 1.0)) <= 3 * 2.0**-52


def test_a_failed_check_names_the_side_that_is_off():
    words = cb.side_off("TA-Lib", 1.0 + 1e-12, np.longdouble(1.0), 1e-15)
    assert words == "TA-Lib's is 1e-12 from the exact value (past its bound 1e-15)"
    assert cb.side_off("orvane", 1.0, np.longdouble(1.0), 1e-15).startswith("orvane's is 0 from")


def test_the_references_carry_more_digits_than_a_double():
    if not cb.extended():
        pytest.skip("np.longdouble is a double here")
    x = np.array([1.0, 2.0**-60, -1.0, 3.0])
    assert cb.sma_reference(x, 3)[2] == np.longdouble(2.0**-60) / 3
