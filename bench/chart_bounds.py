"""Rounding bounds of the chart indicators, from the computation alone, and references in extended precision.

Each bound is what one double computation of an indicator's definition can lie from the exact value of that
definition on the same inputs, bar by bar: a sum of the roundings each step can make (unit roundoff u = 2^-53 of the
quantities it handles), carried as the computation carries them (a running sum keeps every rounding, an average's
recursion damps them by its factor a bar). It holds for any order of the same operations a library may choose (a
running sum of the values or of the values divided by the period, a recursion as keep x y + alpha x or as
y + alpha (x - y)) and on any processor: it reads the data, not one machine's results. Two libraries computing the
same definition therefore lie within the sum of their two bounds of each other; where a check fails, the reference
(the same definition in np.longdouble, 64-bit mantissas) names the side that is off.

The bounds are generous on purpose (each step's rounding taken at its largest): they hold on every input and are
far above the differences two libraries show, so that a wrong period, window or formula, orders of magnitude above
rounding, still fails.

NumPy only: bench/chart_vs_talib.py, bench/faults.py and the tests read it.
"""
import math

import numpy as np

U = 2.0**-53  # unit roundoff of a double


def window_mean_of_abs(x, period):
    """sum |x_i| / period over each window of `period` values ending at each bar (NaN before the first)."""
    out = np.full(len(x), np.nan)
    if len(x) >= period:
        out[period - 1:] = np.lib.stride_tricks.sliding_window_view(np.abs(x), period).sum(axis=1) / period
    return out


def running_mean_bound(x, mean, period):
    """The rounding bound of a moving average of `period` values computed as a running sum (the entering value
    added, the leaving one taken off, each divided by the period before or after), or each window summed anew:
    every step's roundings stay in a running sum, so the bound grows with the bar."""
    n = len(x)
    bound = np.full(n, np.nan)
    if n < period:
        return bound
    w = window_mean_of_abs(x, period)
    m = np.abs(np.asarray(mean, dtype=np.float64))
    steps = np.zeros(n)
    if n > period:
        k = np.arange(period, n)
        steps[period:] = m[k - 1] + m[k] + (np.abs(x[k]) + np.abs(x[k - period])) / period
    carried = np.cumsum(steps)
    k = np.arange(period - 1, n)
    bound[k] = U * ((period + 4) * w[k] + (period - 1) * w[period - 1] + carried[k] + m[k])
    return bound


def damped(local, keep, start, at_start):
    """b[t] = keep b[t - 1] + local[t] from b[start] = at_start: the roundings of an average's recursion, each
    damped by its factor a bar."""
    out = np.full(len(local), np.nan)
    if start >= len(local):
        return out
    b = float(at_start)
    out[start] = b
    values = local.tolist()
    for t in range(start + 1, len(local)):
        b = keep * b + values[t]
        out[t] = b
    return out


def ema_bound(x, ema, period, seed_bar=None, alpha=None):
    """The rounding bound of an exponential average seeded by the mean of its first `period` inputs (at seed_bar,
    period - 1 where None) and carried by alpha (2 / (period + 1) where None), from inputs `x` exact."""
    alpha = 2.0 / (period + 1.0) if alpha is None else alpha
    seed_bar = period - 1 if seed_bar is None else seed_bar
    y = np.abs(np.asarray(ema, dtype=np.float64))
    ax = np.abs(np.asarray(x, dtype=np.float64))
    local = np.zeros(len(x))
    local[1:] = U * (2.0 * y[:-1] + ax[1:] + y[1:])
    seed = (period + 1) * U * float(np.sum(ax[seed_bar - period + 1:seed_bar + 1])) / period
    return damped(np.nan_to_num(local), 1.0 - alpha, seed_bar, seed)


def propagated(bound_in, keep, start, at_start, local):
    """An average's bound whose inputs carry errors `bound_in` too: b = keep b + (1 - keep) bound_in + local."""
    return damped(np.nan_to_num((1.0 - keep) * np.asarray(bound_in) + local), keep, start, at_start)


def bollinger_bounds(x, middle, upper, period, width):
    """The bounds of the middle, upper and lower bands: the middle a moving average; the variance the mean of the
    squares less the squared mean (each a running sum) or each window's squared deviations, its bound divided by
    the standard deviation (the conditioning of the square root), times the bands' width."""
    x = np.asarray(x, dtype=np.float64)
    mid = np.asarray(middle, dtype=np.float64)
    b_mid = running_mean_bound(x, mid, period)
    squares = x * x
    q = np.full(len(x), np.nan)
    if len(x) >= period:
        q[period - 1:] = np.lib.stride_tricks.sliding_window_view(squares, period).sum(axis=1) / period
    sd = np.abs(np.asarray(upper, dtype=np.float64) - mid) / width
    var = sd * sd
    b_var = (running_mean_bound(squares, q, period) + 2.0 * np.abs(mid) * b_mid + 3.0 * U * (q + mid * mid)
             + (2 * period + 8) * U * var)
    with np.errstate(divide="ignore", invalid="ignore"):
        b_sd = np.where(sd > 0.0, b_var / sd, np.inf) + U * sd
    b_band = b_mid + width * b_sd + U * (np.abs(mid) + width * sd)
    return b_mid, b_band, b_band


def wilder_bound(inputs, average, period, seed_bar, input_bound=None):
    """The rounding bound of Wilder's average (factor 1 - 1/period) of `inputs`, seeded at seed_bar by the mean of
    the `period` inputs up to it; `input_bound` the inputs' own bounds (none where None)."""
    keep = 1.0 - 1.0 / period
    a = np.abs(np.asarray(average, dtype=np.float64))
    g = np.abs(np.asarray(inputs, dtype=np.float64))
    local = np.zeros(len(g))
    local[1:] = 4.0 * U * (a[:-1] + g[1:])
    ib = np.zeros(len(g)) if input_bound is None else np.nan_to_num(np.asarray(input_bound, dtype=np.float64))
    seed = float(np.sum(g[seed_bar - period + 1:seed_bar + 1] * (period + 1) * U
                        + ib[seed_bar - period + 1:seed_bar + 1])) / period
    return propagated(ib, keep, seed_bar, seed, np.nan_to_num(local))


def rsi_bound(close, rsi, period):
    """The bound of RSI = 100 G / (G + L), G and L Wilder's averages of the gains and losses, seeded at bar period."""
    c = np.asarray(close, dtype=np.float64)
    d = np.zeros(len(c))
    d[1:] = c[1:] - c[:-1]
    gains, losses = np.maximum(d, 0.0), np.maximum(-d, 0.0)
    ga, la = (wilder_reference(v, period, period, np.float64) for v in (gains, losses))
    diff_bound = U * np.abs(d)
    bg = wilder_bound(gains, ga, period, period, diff_bound)
    bl = wilder_bound(losses, la, period, period, diff_bound)
    total = ga + la
    r = np.abs(np.asarray(rsi, dtype=np.float64))
    with np.errstate(divide="ignore", invalid="ignore"):
        spread = np.where(total > 0.0, 100.0 * (la * bg + ga * bl) / (total * total), 0.0)
    return spread + 4.0 * U * np.maximum(r, 100.0)


def macd_rounding(close, line, signal, fast, slow, signal_period, slow_seed_bar):
    """The bounds of MACD's line (the fast less the slow average), its signal (an average of the line, seeded at
    the slow seed bar plus signal_period - 1) and the histogram."""
    c = np.asarray(close, dtype=np.float64)
    fast_ema, slow_ema = ema_reference(c, fast, np.float64), ema_reference(c, slow, np.float64)
    b_line = ema_bound(c, fast_ema, fast) + ema_bound(c, slow_ema, slow) + U * np.abs(np.asarray(line))
    signal_seed = slow_seed_bar + signal_period - 1
    keep = 1.0 - 2.0 / (signal_period + 1.0)
    s, l_ = np.abs(np.asarray(signal, dtype=np.float64)), np.abs(np.asarray(line, dtype=np.float64))
    local = np.zeros(len(c))
    local[1:] = U * (2.0 * s[:-1] + l_[1:] + s[1:])
    seed = float(np.nansum(b_line[signal_seed - signal_period + 1:signal_seed + 1]
                           + (signal_period + 1) * U * l_[signal_seed - signal_period + 1:signal_seed + 1])) \
        / signal_period
    b_signal = propagated(b_line, keep, signal_seed, seed, np.nan_to_num(local))
    b_hist = b_line + b_signal + U * np.abs(np.asarray(line) - np.asarray(signal))
    return b_line, b_signal, b_hist


def true_range(high, low, close):
    """The true range in double, bar 0 the high less the low."""
    h, l, c = (np.asarray(a, dtype=np.float64) for a in (high, low, close))
    tr = h - l
    tr[1:] = np.maximum(tr[1:], np.maximum(np.abs(h[1:] - c[:-1]), np.abs(l[1:] - c[:-1])))
    return tr


def atr_bound(high, low, close, atr, period):
    """The bound of ATR, Wilder's average of the true range (each of its differences rounded once), seeded at bar
    period."""
    tr = true_range(high, low, close)
    return wilder_bound(tr, atr, period, period, U * tr)


def adx_rounding(high, low, close, plus_di, minus_di, adx, period):
    """The bounds of +DI, -DI and ADX: Wilder's sums of the directional movements and the true range (seeded at bar
    period - 1 by the sums of the first period - 1 moves), each DI 100 times their ratio, DX = 100 |P - M| / (P + M),
    ADX Wilder's average of DX seeded at bar 2 period - 1."""
    h, l = np.asarray(high, dtype=np.float64), np.asarray(low, dtype=np.float64)
    tr = true_range(h, l, close)
    up, down = np.zeros(len(h)), np.zeros(len(h))
    up[1:], down[1:] = h[1:] - h[:-1], l[:-1] - l[1:]
    plus_dm = np.where((up > down) & (up > 0.0), up, 0.0)
    minus_dm = np.where((down > up) & (down > 0.0), down, 0.0)
    sums = [wilder_sum_reference(v, period, np.float64) for v in (plus_dm, minus_dm, tr)]
    bounds = [wilder_sum_bound(v, s, period, U * np.abs(v)) for v, s in zip((plus_dm, minus_dm, tr), sums)]
    p, m = np.asarray(plus_di, dtype=np.float64), np.asarray(minus_di, dtype=np.float64)
    with np.errstate(divide="ignore", invalid="ignore"):
        rel_tr = bounds[2] / sums[2]
        b_p = np.abs(p) * (bounds[0] / np.where(sums[0] > 0.0, sums[0], np.inf) + rel_tr + 3.0 * U) \
            + 100.0 * np.where(sums[0] > 0.0, 0.0, bounds[0] / sums[2])
        b_m = np.abs(m) * (bounds[1] / np.where(sums[1] > 0.0, sums[1], np.inf) + rel_tr + 3.0 * U) \
            + 100.0 * np.where(sums[1] > 0.0, 0.0, bounds[1] / sums[2])
        total = p + m
        dx = np.where(total > 0.0, 100.0 * np.abs(p - m) / total, 0.0)
        b_dx = np.where(total > 0.0, 200.0 * (np.abs(m) * b_p + np.abs(p) * b_m) / (total * total), 0.0) \
            + 4.0 * U * dx
    adx_seed = 2 * period - 1
    a = np.abs(np.asarray(adx, dtype=np.float64))
    local = np.zeros(len(h))
    local[1:] = 4.0 * U * (a[:-1] + dx[1:])
    seed = float(np.nansum(b_dx[adx_seed - period + 1:adx_seed + 1] + (period + 1) * U
                           * dx[adx_seed - period + 1:adx_seed + 1])) / period
    b_adx = propagated(b_dx, 1.0 - 1.0 / period, adx_seed, seed, np.nan_to_num(local))
    return b_p, b_m, b_adx


def wilder_sum_bound(inputs, sums, period, input_bound):
    """The bound of Wilder's running sum S = S - S / period + x, seeded at bar period - 1 by the sum of the moves
    of bars 1 to period - 1."""
    s = np.abs(np.asarray(sums, dtype=np.float64))
    g = np.abs(np.asarray(inputs, dtype=np.float64))
    local = np.zeros(len(g))
    local[1:] = 4.0 * U * (s[:-1] + g[1:]) + input_bound[1:]
    seed = float(np.sum(g[1:period] * period * U + input_bound[1:period]))
    return damped(np.nan_to_num(local), 1.0 - 1.0 / period, period - 1, seed)


def williams_bound(values):
    """%R = -100 (highest high - close) / (highest high - lowest low): the highs and lows exact, two differences
    and a quotient rounded once each, the scaling once."""
    return 4.0 * U * np.abs(np.asarray(values, dtype=np.float64))


# ---- references in np.longdouble (64-bit mantissas on x86; plain doubles elsewhere, where they are no reference)

def extended():
    """Whether np.longdouble carries more digits than a double here."""
    return np.finfo(np.longdouble).nmant > np.finfo(np.float64).nmant


def sma_reference(x, period):
    out = np.full(len(x), np.nan, dtype=np.longdouble)
    if len(x) >= period:
        windows = np.lib.stride_tricks.sliding_window_view(np.asarray(x, dtype=np.longdouble), period)
        out[period - 1:] = windows.sum(axis=1) / period
    return out


def stddev_reference(x, period):
    out = np.full(len(x), np.nan, dtype=np.longdouble)
    if len(x) >= period:
        windows = np.lib.stride_tricks.sliding_window_view(np.asarray(x, dtype=np.longdouble), period)
        mean = windows.sum(axis=1) / period
        out[period - 1:] = np.sqrt(((windows - mean[:, None]) ** 2).sum(axis=1) / period)
    return out


def recursion_reference(inputs, keep, start, seed, gain=None, dtype=np.longdouble):
    """y[t] = keep y[t - 1] + gain inputs[t] (gain 1 - keep where None) from y[start] = seed, in `dtype`
    (np.float64: Python floats, for the magnitudes a bound reads; np.longdouble: the reference)."""
    if dtype is np.float64:
        out = np.full(len(inputs), np.nan)
        keep, gain = float(keep), 1.0 - float(keep) if gain is None else float(gain)
        y = float(seed)
        out[start] = y
        values = np.asarray(inputs, dtype=np.float64).tolist()
        for t in range(start + 1, len(values)):
            y = keep * y + gain * values[t]
            out[t] = y
        return out
    out = np.full(len(inputs), np.nan, dtype=np.longdouble)
    keep = np.longdouble(keep)
    gain = np.longdouble(1) - keep if gain is None else np.longdouble(gain)
    y = np.longdouble(seed)
    out[start] = y
    values = np.asarray(inputs, dtype=np.longdouble)
    for t in range(start + 1, len(values)):
        y = keep * y + gain * values[t]
        out[t] = y
    return out


def ema_reference(x, period, dtype=np.longdouble):
    x = np.asarray(x, dtype=np.longdouble)
    alpha = np.longdouble(2.0 / (period + 1.0))
    return recursion_reference(x, np.longdouble(1) - alpha, period - 1, x[:period].sum() / period, dtype=dtype)


def wilder_reference(inputs, period, seed_bar, dtype=np.longdouble):
    g = np.asarray(inputs, dtype=np.longdouble)
    return recursion_reference(g, 1 - np.longdouble(1) / period, seed_bar,
                               g[seed_bar - period + 1:seed_bar + 1].sum() / period, dtype=dtype)


def wilder_sum_reference(inputs, period, dtype=np.longdouble):
    g = np.asarray(inputs, dtype=np.longdouble)
    return recursion_reference(g, 1 - np.longdouble(1) / period, period - 1, g[1:period].sum(), gain=1,
                               dtype=dtype)


def worst_bar(a, b, tolerance, start=0):
    """The bar from `start` where |a - b| is the largest share of `tolerance`, and that share (0 where every bar
    is equal; inf where a bar differs with no tolerance)."""
    a, b, t = (np.asarray(v, dtype=np.float64)[start:] for v in (a, b, tolerance))
    gap = np.abs(a - b)
    with np.errstate(divide="ignore", invalid="ignore"):
        share = np.where(gap == 0.0, 0.0, np.where(t > 0.0, gap / t, np.inf))
    share = np.where(np.isnan(share), np.inf, share)
    k = int(np.argmax(share)) if share.size else 0
    return start + k, (float(share[k]) if share.size else 0.0)


def side_off(name, value, reference, bound):
    """Words for one side at one bar against the reference: how far, against its own bound."""
    if not math.isfinite(float(reference)):
        return f"{name} {float(value):.6g}"
    gap = abs(float(np.longdouble(value) - reference))
    return f"{name}'s is {gap:.2g} from the exact value ({'within' if gap <= bound else 'past'} its bound {bound:.2g})"
