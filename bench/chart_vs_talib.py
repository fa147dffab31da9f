"""orvane.chart indicators against TA-Lib.

Nine indicators over 10^6 bars (a seeded random walk; highs and lows enclose
the open and the close; positive volumes), each library with the same
periods: sma(20), ema(20), rsi(14), bollinger_bands(20, 2.0), macd(12, 26, 9),
atr(14), adx(14), williams_r(14) and obv, against TA-Lib's SMA, EMA, RSI,
BBANDS, MACD, ATR, ADX, WILLR and OBV.

First the checks, one line each (`peer checked: ...` or `peer check failed:
...; no ratio`). Every TA-Lib output an indicator's checks read holds a
number at every defined bar (from TA-Lib's lookback on). Then the
agreement where the two definitions coincide, over every valid bar: SMA, EMA,
RSI, the Bollinger bands, the true range from bar 1 and Williams %R off flat
windows from their first; MACD, ATR and ADX, whose seeds differ, from the
first bar at which a bound on that difference, from the data and the
smoothing factors alone (an EMA's decays as (1 - alpha)^k, Wilder's
smoothing as (1 - 1/n)^k), falls below one unit roundoff of the values
(printed, with the bound), that bound added to the tolerance; OBV against
TA-Lib's minus the first volume (TA-Lib starts from that volume, orvane from
0). Each bar's tolerance is the sum of the two computations' rounding
bounds there (bench/chart_bounds.py): what one double computation of the
definition can lie from its exact value, from the data and the
computation's length and conditioning alone (a running sum keeps every
step's rounding, an average damps it), so that it holds on any processor
and for any order of the same operations; each check prints the largest
difference as a share of it, and fails above 1. A failed check names the
side that is off: each side's distance from the exact value (the same
definition in np.longdouble) at the bar where they are furthest apart.
Every timed call of each side, in every round, is held as it returns,
outside the clock and before the next call (so that an output array a later
call reuses is seen as it was returned), bit for bit to its side's untimed,
checked call: TA-Lib's outputs to those the checks read, orvane's call
alone (read back then) and its lines read back to its untimed call's, and
its call on lists to its call on arrays ("MACD, timed rounds", printed below
the table).
An indicator whose check fails, untimed or timed, or whose TA-Lib call
raises while timed, gets no ratio ("-", recorded as none), and the run goes
on; the command then exits 1.

Then the timings, best wall time of --repeat rounds: orvane's call on NumPy
arrays (read in place), the same call plus reading every output
line back as a NumPy array (TA-Lib's output form), and TA-Lib on the
arrays, the three in turn within each round (the order reversed every other
round) so that a load that comes and goes falls on all alike; then the call
on Python lists (element-by-element conversion), timed alone. Two ratios,
TA-Lib / orvane (above 1: orvane faster): with outputs (arrays, with the
outputs read back) and the call alone (arrays); above 0.5 meets the goal.
Each is recorded under its label ("MACD with outputs", "MACD call alone").

Each output line is a new 8 MB array (at 10^6 bars), and what such an
allocation costs depends on the allocator's state. --allocator kept (the
default) puts it in the financepy commands' state, benchkit.keep_freed_memory
(memory a call frees kept for the next call); --allocator default leaves
glibc's own, as a user's process runs. The command prints the state, and for
each side the minor page faults of its timed call (median over the rounds).

Bollinger bands recompute each window from scaled values with the per-term
divisions that keep extreme inputs finite, about 20 times the arithmetic of
a running-sum form; that form is kept on purpose.

TA-Lib is a benchmark peer only: the tests never need it.

usage: bench/.peers/bin/python bench/chart_vs_talib.py [--build DIR] [--repeat 10] [--bars 1000000]
       [--allocator kept|default]
"""

import argparse
import math
import os
import statistics
import sys
import time

# One BLAS thread: NumPy's idle BLAS threads otherwise spin beside the
# measured calls on a busy machine.
for _var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_var, "1")

import numpy as np  # noqa: E402  (after the thread settings)

from benchkit import (Same, add_allocator_argument, add_build_argument, call_peer_checked, check_finite,  # noqa: E402
                      check_within, exit_status, ratio_text, set_allocator, time_sides, use_build)
import chart_bounds as cb  # noqa: E402
from chart_bounds import U, side_off, worst_bar  # noqa: E402

BOUNDS = ("their rounding bounds summed at each bar (bench/chart_bounds.py; the largest difference given as a "
          "share of it, at most 1)")


def make_bars(n, seed=20240305):
    rng = np.random.default_rng(seed)
    close = 100.0 * np.exp(np.cumsum(rng.normal(0.0, 0.01, n)))
    open_ = np.empty(n)
    open_[0] = close[0]
    open_[1:] = close[:-1] * np.exp(rng.normal(0.0, 0.002, n - 1))
    spread = np.abs(rng.normal(0.0, 0.005, (2, n))) * close
    high = np.maximum(open_, close) + spread[0]
    low = np.minimum(open_, close) - spread[1]
    volume = rng.integers(1_000, 100_000, n).astype(np.float64)
    return open_, high, low, close, volume


def max_rel(a, b, scale=None):
    """The largest |a - b| / max(|b|, scale) (scale a number or one a bar; |b| alone where None)."""
    a = np.asarray(a, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    denom = np.abs(b) if scale is None else np.maximum(np.abs(b), scale)
    with np.errstate(divide="ignore", invalid="ignore"):
        r = np.abs(a - b) / np.where(denom == 0.0, 1.0, denom)
    return float(np.max(r)) if r.size else 0.0


class Indicator:
    """One indicator of both libraries: orvane's call (on arrays and on lists) and the lines read back, TA-Lib's
    timed call, the TA-Lib outputs the checks read (`check_call`, the timed call's outputs first, then any others)
    with the first defined bar of each, and the comparisons (Comparison)."""

    def __init__(self, name, call, arrays, lists, lines, peer, check_call, firsts, comparisons):
        self.name, self.call, self.arrays, self.lists, self.lines = name, call, arrays, lists, lines
        self.peer, self.check_call, self.firsts, self.comparisons = peer, check_call, firsts, comparisons


class Comparison:
    """One comparison: its label; orvane's values of a result (`ours`) and TA-Lib's of the check's outputs
    (`theirs`), compared from bar `first` (`ours` reads the outputs too, where they choose the bars); the outputs `theirs` reads (their indices); each side's rounding bound at
    each bar (`bound`) and what the tolerance adds to twice it (`extra`: the seed difference left, or 0); and
    `exact`, which makes the exact values (np.longdouble) where a check fails, to name the side that is off."""

    def __init__(self, label, ours, theirs, bound, first=0, reads=(0,), extra=0.0, exact=None):
        self.label, self.ours, self.theirs, self.first, self.reads = label, ours, theirs, first, reads
        self.bound, self.extra, self.exact = np.asarray(bound, dtype=np.float64), extra, exact
        self.tolerance = 2.0 * self.bound + extra

    def measure(self, result, outputs):
        """(the largest difference as a share of the tolerance, the words naming each side's distance from the
        exact value where that share passes 1)."""
        mine, theirs = np.asarray(self.ours(result, outputs)), np.asarray(self.theirs(outputs))
        k, share = worst_bar(mine, theirs, self.tolerance, self.first)
        if share <= 1.0 or self.exact is None:
            return share, " against orvane"
        if not cb.extended():  # np.longdouble is a double here: no reference finer than the two sides
            return share, f" against orvane, at bar {k:,} (no extended precision here to name the side off)"
        exact = self.exact()[k]
        return share, (f" against orvane, at bar {k:,}: {side_off('TA-Lib', theirs[k], exact, self.bound[k])}; "
                       f"{side_off('orvane', mine[k], exact, self.bound[k])}")


def max_rel(a, b, scale=None):
    """The largest |a - b| / max(|b|, scale) (scale a number or one a bar; |b| alone where None)."""
    a = np.asarray(a, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    denom = np.abs(b) if scale is None else np.maximum(np.abs(b), scale)
    with np.errstate(divide="ignore", invalid="ignore"):
        r = np.abs(a - b) / np.where(denom == 0.0, 1.0, denom)
    return float(np.max(r)) if r.size else 0.0


def first_below(bounds, floor, limit=100_000):
    """The first step k >= 1 at which every bound the generator `bounds` yields (a tuple per step) is below `floor`,
    and those bounds."""
    for k, values in enumerate(bounds, start=1):
        if max(values) < floor or k >= limit:
            return k, values


def macd_bounds(d, fast=12, slow=26, signal=9):
    """Bounds on the seed difference of MACD's line, signal and histogram, k bars after the signal's seed bar, where
    each side's averages there lie within the closes of the bars before (range d): the two EMAs' seeds differ by
    at most d and decay by (1 - alpha) a bar; the signal's by at most 2 d (each line within +-d), then as an EMA of
    the line's difference."""
    kf, ks, ksig = 1 - 2 / (fast + 1), 1 - 2 / (slow + 1), 1 - 2 / (signal + 1)
    sig, k = 2 * d, 0
    while True:
        k += 1
        line = d * (kf**k + ks**k)
        sig = ksig * sig + (1 - ksig) * line
        yield line, sig, line + sig


def atr_bounds(d, period=14):
    """The bound on the ATR seed difference k bars after bar `period`, where each side's ATR there lies within the
    true ranges of the bars before (range d): Wilder's smoothing decays it by (1 - 1/period) a bar."""
    keep, k = 1 - 1 / period, 0
    while True:
        k += 1
        yield (d * keep**k,)


def adx_bounds(top, low_tr, low_di_sum, period=14):
    """Bounds on the seed difference of +DI and ADX (0 to 1), k bars after the ADX seed bar (2 period - 1), where each
    side's smoothed true range and movements at bar `period` lie between 0 and `top` (the largest true range up to
    there): each decays by (1 - 1/period) a bar against a smoothed true range of at least (1 - (1 - 1/period)^j)
    `low_tr` j bars on, which bounds each DI's difference by e (2 + e), e = their ratio; DX = |p - m| / (p + m)
    moves by at most 2 / (p + m) per unit of p or m, with p + m at least `low_di_sum` less both differences; the
    ADX's seeds differ by at most 1 and decay as Wilder's smoothing of DX's difference."""
    keep, j, adx = 1 - 1 / period, period - 1, 1.0
    while True:
        j += 1
        e = top * keep**j / ((1 - keep**j) * low_tr)
        di = e * (2 + e)
        dx = 1.0 if low_di_sum <= 2 * di else min(1.0, 4 * di / (low_di_sum - 2 * di))
        adx = keep * adx + dx / period
        yield di, adx


def seed_starts(chart, bars):
    """The first bar each seeded indicator is compared from (MACD, ATR, ADX): where the bound on its seed
    difference, from the data and the smoothing factors alone, has fallen below one unit roundoff of the smallest
    value compared, and that bound (in the indicator's units), which its tolerance adds: ({name: bar},
    {name: bound}). Prints one line each."""
    o, h, l, c, v = bars
    tr = chart.true_range(h, l, c).values  # bar 0: the high less the low; checked against TA-Lib's below
    low_close = float(np.min(np.abs(c)))
    d = float(np.ptp(c[:34]))
    k, bounds = first_below(macd_bounds(d), U * low_close)
    starts, seeds = {"MACD": 33 + k}, {"MACD": max(bounds)}
    print(f"MACD compared from bar {33 + k}: its seed difference's bound, from the closes' range {d:.3g} over bars 0 "
          f"to 33 and (1 - 2/13)^k, (1 - 2/27)^k, (1 - 2/10)^k, is {max(bounds):.2g}, below one unit roundoff of "
          f"the smallest |close| {low_close:.3g}, and added to the tolerance")
    d, low_tr = float(np.ptp(tr[:15])), float(np.min(tr))
    k, bounds = first_below(atr_bounds(d), U * low_tr)
    starts["ATR"], seeds["ATR"] = 14 + k, bounds[0]
    print(f"ATR compared from bar {14 + k}: its seed difference's bound, the true range's range {d:.3g} over bars 0 to "
          f"14 times (1 - 1/14)^k, is {bounds[0]:.2g}, below one unit roundoff of the smallest true range "
          f"{low_tr:.3g}, and added to the tolerance")
    adx = chart.adx(h, l, c, 14)
    low_di_sum = float(np.min(adx.plus_di.values[14:] + adx.minus_di.values[14:])) / 100
    k, bounds = first_below(adx_bounds(float(np.max(tr[:15])), low_tr, low_di_sum), U)
    starts["ADX"], seeds["ADX"] = 27 + k, 100 * max(bounds)
    print(f"ADX compared from bar {27 + k}: its seed difference's bound, from the largest true range "
          f"{np.max(tr[:15]):.3g} over bars 0 to 14, the smallest {low_tr:.3g}, orvane's smallest +DI + -DI "
          f"{100 * low_di_sum:.3g} and (1 - 1/14)^k, is {100 * max(bounds):.2g} there (+DI, ADX, 0 to 100), below "
          f"one unit roundoff of 100, and added to the tolerance")
    return starts, seeds


def rounding_bounds(chart, bars):
    """Each compared line's rounding bound at each bar (bench/chart_bounds.py), from the inputs and orvane's values
    (their magnitudes), by the comparisons' labels."""
    o, h, l, c, v = bars
    sma = chart.sma(c, 20).values
    bands = chart.bollinger_bands(c, 20, 2.0)
    middle, upper, lower = cb.bollinger_bounds(c, bands.middle.values, bands.upper.values, 20, 2.0)
    macd = chart.macd(c, 12, 26, 9)
    line, signal, histogram = cb.macd_rounding(c, macd.line.values, macd.signal.values, 12, 26, 9, 25)
    adx = chart.adx(h, l, c, 14)
    plus_di, _, adx_bound = cb.adx_rounding(h, l, c, adx.plus_di.values, adx.minus_di.values, adx.adx.values, 14)
    return {
        "SMA": cb.running_mean_bound(c, sma, 20), "EMA": cb.ema_bound(c, chart.ema(c, 20).values, 20),
        "RSI": cb.rsi_bound(c, chart.rsi(c, 14).values, 14),
        "Bollinger middle": middle, "Bollinger upper": upper, "Bollinger lower": lower,
        "MACD line": line, "MACD signal": signal, "MACD histogram": histogram,
        "ATR": cb.atr_bound(h, l, c, chart.atr(h, l, c, 14).values, 14),
        "true range from bar 1": cb.U * cb.true_range(h, l, c), "ADX": adx_bound, "+DI": plus_di,
        "Williams %R off flat windows": cb.williams_bound(chart.williams_r(h, l, c, 14).values),
        # whole volumes below 2^53: each sum exact
        "OBV = TA-Lib OBV - first volume": np.zeros(len(c)),
    }


def exact_lines(bars):
    """The exact values of each compared line (np.longdouble), each made when asked: {label: callable}."""
    o, h, l, c, v = bars

    def rsi():
        d = np.diff(np.asarray(c, dtype=np.longdouble), prepend=np.longdouble(c[0]))
        gains = cb.wilder_reference(np.maximum(d, 0), 14, 14)
        losses = cb.wilder_reference(np.maximum(-d, 0), 14, 14)
        return 100 * gains / (gains + losses)

    def band(sign):
        return cb.sma_reference(c, 20) + sign * 2 * cb.stddev_reference(c, 20)

    def macd(line):
        fast, slow = cb.ema_reference(c, 12), cb.ema_reference(c, 26)
        values = fast - slow
        signal = cb.recursion_reference(values, 1 - np.longdouble(2) / 10, 33, values[25:34].sum() / 9)
        return {"line": values, "signal": signal, "histogram": values - signal}[line]

    def true_range():
        hh, ll, cc = (np.asarray(a, dtype=np.longdouble) for a in (h, l, c))
        tr = hh - ll
        tr[1:] = np.maximum(tr[1:], np.maximum(abs(hh[1:] - cc[:-1]), abs(ll[1:] - cc[:-1])))
        return tr

    def directional():
        hh, ll = np.asarray(h, dtype=np.longdouble), np.asarray(l, dtype=np.longdouble)
        up, down = np.zeros(len(hh), dtype=np.longdouble), np.zeros(len(hh), dtype=np.longdouble)
        up[1:], down[1:] = hh[1:] - hh[:-1], ll[:-1] - ll[1:]
        plus = cb.wilder_sum_reference(np.where((up > down) & (up > 0), up, 0), 14)
        minus = cb.wilder_sum_reference(np.where((down > up) & (down > 0), down, 0), 14)
        tr = cb.wilder_sum_reference(true_range(), 14)
        p, m = 100 * plus / tr, 100 * minus / tr
        dx = 100 * abs(p - m) / (p + m)
        return p, cb.recursion_reference(dx, 1 - np.longdouble(1) / 14, 27, dx[14:28].sum() / 14)

    def williams():
        windows = [np.lib.stride_tricks.sliding_window_view(np.asarray(a, dtype=np.longdouble), 14)
                   for a in (h, l)]
        out = np.full(len(c), np.nan, dtype=np.longdouble)
        hh, ll = windows[0].max(axis=1), windows[1].min(axis=1)
        out[13:] = -100 * (hh - np.asarray(c[13:], dtype=np.longdouble)) / (hh - ll)
        return out

    return {
        "SMA": lambda: cb.sma_reference(c, 20), "EMA": lambda: cb.ema_reference(c, 20), "RSI": rsi,
        "Bollinger middle": lambda: cb.sma_reference(c, 20), "Bollinger upper": lambda: band(1),
        "Bollinger lower": lambda: band(-1), "MACD line": lambda: macd("line"),
        "MACD signal": lambda: macd("signal"), "MACD histogram": lambda: macd("histogram"),
        "ATR": lambda: cb.wilder_reference(true_range(), 14, 14), "true range from bar 1": true_range,
        "ADX": lambda: directional()[1], "+DI": lambda: directional()[0], "Williams %R off flat windows": williams,
        "OBV = TA-Lib OBV - first volume": lambda: np.concatenate(
            [[0.0], np.cumsum(np.sign(np.diff(c)) * v[1:])]).astype(np.longdouble),
    }


def compared(name, ours, theirs, bounds, exact, start=None, first=None, reads=(0,), extra=0.0):
    """A comparison of line `name` (from bar `start` in its label, where given; compared from bar `first`, `start`
    where None): orvane's values `ours`, TA-Lib's `theirs`, each side's bound bounds[name], exact[name] naming the
    side that is off."""
    label = name if start is None else f"{name} from bar {start}"
    first = (start or 0) if first is None else first
    return Comparison(label, ours, theirs, bounds[name], first, reads, extra, exact.get(name))


def indicators(chart, talib, bars, starts, seeds, bounds, exact):
    o, h, l, c, v = bars
    ol, hl_, ll_, cl, vl = (x.tolist() for x in bars)
    n = len(c)
    sm, sa, sx = starts["MACD"], starts["ATR"], starts["ADX"]

    def off_flat(values, out):
        """The values of the bars whose 14-bar window is not flat (TA-Lib's highest high above its lowest low)."""
        _, hh, ll = out
        return np.where((np.arange(n) >= 13) & (hh != ll), values, 0.0)

    def macd_line(k, line):
        return Comparison(f"MACD {line} from bar {sm}", lambda r, out: getattr(r, line).values, lambda out: out[k],
                          bounds[f"MACD {line}"], sm, (k,), seeds["MACD"], exact.get(f"MACD {line}"))

    def whole(name, line=None, k=0, first=0):
        return compared(name, (lambda r, out: r.values) if line is None else (lambda r, out: getattr(r, line).values),
                        lambda out: out[k], bounds, exact, first=first, reads=(k,))

    williams_check = compared("Williams %R off flat windows", lambda r, out: off_flat(r.values, out),
                              lambda out: off_flat(out[0], out), bounds, exact, first=13, reads=(0, 1, 2))
    # where TA-Lib's timed call returns several outputs, the check reads that very call's: check_call is the peer
    bbands, macd = lambda: talib.BBANDS(c, 20, 2.0, 2.0, 0), lambda: talib.MACD(c, 12, 26, 9)
    return [
        Indicator("SMA", lambda *a: chart.sma(a[0], 20), (c,), (cl,), None, lambda: talib.SMA(c, 20),
                  lambda: (talib.SMA(c, 20),), (19,), [whole("SMA", first=19)]),
        Indicator("EMA", lambda *a: chart.ema(a[0], 20), (c,), (cl,), None, lambda: talib.EMA(c, 20),
                  lambda: (talib.EMA(c, 20),), (19,), [whole("EMA", first=19)]),
        Indicator("RSI", lambda *a: chart.rsi(a[0], 14), (c,), (cl,), None, lambda: talib.RSI(c, 14),
                  lambda: (talib.RSI(c, 14),), (14,), [whole("RSI", first=14)]),
        Indicator("Bollinger bands", lambda *a: chart.bollinger_bands(a[0], 20, 2.0), (c,), (cl,),
                  ("middle", "upper", "lower"), bbands, bbands, (19, 19, 19),
                  [whole(f"Bollinger {line}", line, k, 19) for k, line in ((1, "middle"), (0, "upper"), (2, "lower"))]),
        Indicator("MACD", lambda *a: chart.macd(a[0], 12, 26, 9), (c,), (cl,), ("line", "signal", "histogram"),
                  macd, macd, (33, 33, 33),
                  [macd_line(k, line) for k, line in enumerate(("line", "signal", "histogram"))]),
        Indicator("ATR", lambda *a: chart.atr(*a, 14), (h, l, c), (hl_, ll_, cl), None, lambda: talib.ATR(h, l, c, 14),
                  lambda: (talib.ATR(h, l, c, 14), talib.TRANGE(h, l, c)), (14, 1),
                  [compared("ATR", lambda r, out: r.values, lambda out: out[0], bounds, exact, sa, extra=seeds["ATR"]),
                   compared("true range from bar 1", lambda r, out: chart.true_range(h, l, c).values, lambda out: out[1],
                            bounds, exact, first=1, reads=(1,))]),
        Indicator("ADX", lambda *a: chart.adx(*a, 14), (h, l, c), (hl_, ll_, cl), ("adx",),
                  lambda: talib.ADX(h, l, c, 14), lambda: (talib.ADX(h, l, c, 14), talib.PLUS_DI(h, l, c, 14)),
                  (27, 14),
                  [compared("ADX", lambda r, out: r.adx.values, lambda out: out[0], bounds, exact, sx, extra=seeds["ADX"]),
                   compared("+DI", lambda r, out: r.plus_di.values, lambda out: out[1], bounds, exact, sx, reads=(1,),
                            extra=seeds["ADX"])]),
        Indicator("Williams %R", lambda *a: chart.williams_r(*a, 14), (h, l, c), (hl_, ll_, cl), None,
                  lambda: talib.WILLR(h, l, c, 14),
                  lambda: (talib.WILLR(h, l, c, 14), talib.MAX(h, 14), talib.MIN(l, 14)), (13, 13, 13),
                  [williams_check]),
        Indicator("OBV", lambda *a: chart.obv(*a), (c, v), (cl, vl), None, lambda: talib.OBV(c, v),
                  lambda: (talib.OBV(c, v),), (0,),
                  [compared("OBV = TA-Lib OBV - first volume", lambda r, out: r.values, lambda out: out[0] - v[0], bounds,
                            exact)]),
    ]


def compare(indicator, ours, out, timed=None, prefix=""):
    """Checks TA-Lib's outputs `out` (those of the indicator's check_call) against orvane's result `ours`: every
    defined bar a number, then each comparison. With `timed`, the number of leading outputs that come from the timed
    call, only those are checked for numbers and only the comparisons that read one of them are made (the others were
    made on the untimed call). Prints one line a check, each after `prefix`; returns whether every check passes."""
    count = len(out) if timed is None else timed
    checks = [check_finite(f"{indicator.name}, every defined bar", out[:count], "TA-Lib", indicator.firsts[:count])]
    if checks[0]:
        for comparison in indicator.comparisons:
            if min(comparison.reads) >= count:
                continue
            share, words = comparison.measure(ours, out)
            checks.append(check_within(comparison.label, share, 1.0, BOUNDS, "TA-Lib", words))
    for c in checks:
        print(prefix + c.line)
    return all(checks)


def check_outputs(indicator, prefix=""):
    """TA-Lib's outputs of the indicator's check_call, as a tuple, or None where it raised (its failed check
    printed, after `prefix`)."""
    out, failed = call_peer_checked(indicator.name, indicator.check_call, "TA-Lib")
    if failed is not None:
        print(prefix + failed.line)
        return None
    return out if isinstance(out, tuple) else (out,)


def check(indicator):
    """Calls both sides once, untimed, and checks TA-Lib's outputs (compare). Returns (orvane's result, TA-Lib's
    timed call's result: the leading outputs of the check's, in the form the timed call returns them) where every
    check passes, else None."""
    ours = indicator.call(*indicator.arrays)
    out = check_outputs(indicator)
    if out is None or not compare(indicator, ours, out):
        return None
    return ours, out if indicator.check_call is indicator.peer else out[0]


def values_of(result, lines):
    """The lines of an orvane result read back as NumPy arrays (TA-Lib's output form): the timed "with outputs" call."""
    return [getattr(result, name).values for name in lines] if lines else [result.values]


TIMED = "the timed calls' results: "


def read_back(result):
    """Every line of an orvane result as NumPy arrays, read after the clock stops from the fresh result object a
    timed call returned: {line: values}, "" the key of a single series."""
    if hasattr(result, "values"):
        return {"": result.values}
    return {name: getattr(result, name).values for name in dir(result)
            if not name.startswith("_") and hasattr(getattr(result, name), "values")}


def time_indicator(ind, checked, repeat):
    """An indicator's three sides timed in turn (orvane's call alone, read back after the clock; its call with its
    lines read back inside it; TA-Lib's), every timed call held as it returns bit for bit to its side's untimed,
    checked result, then orvane's call on lists alone, held to its call on arrays: (the Timing, the seconds on
    lists or None), the lines kept for below the table; the timing gives each side's page faults of each timed call."""
    ours, peer = checked
    sides = [lambda: ind.call(*ind.arrays), lambda: values_of(ind.call(*ind.arrays), ind.lines), ind.peer]
    label = f"{ind.name}, timed rounds"
    timing = time_sides(sides, repeat,
                        held=[Same(read_back(ours)), Same(values_of(ours, ind.lines)), Same(peer)], label=label,
                        names=["orvane alone", "orvane with outputs", "TA-Lib"], peers={2},
                        read=[read_back, None, None])
    lines = [TIMED + timing.check.line]
    t_list = None
    if not timing.raised:
        on_lists = time_sides([lambda: ind.call(*ind.lists)], max(1, repeat // 2), held=[Same(read_back(ours))],
                              label=label, names=["orvane on lists"], peers=(), read=[read_back])
        lines.append(TIMED + on_lists.check.line)
        t_list = on_lists.times[0] if on_lists.ok else None
    return timing, t_list, lines


DIFFERENCES = [
    "every indicator: orvane checks every bar in the same pass (finite values, the close between the low and the "
    "high) and reports a bad bar by its position; TA-Lib does not check",
    "with outputs: orvane's call returns a result object whose lines are read back as new NumPy arrays (a copy "
    "each); TA-Lib returns its NumPy arrays",
    "MACD, ATR, ADX: the two seed their averages differently (compared from the bar where the bound on that "
    "difference has decayed below the rounding gap); OBV: TA-Lib starts from the first volume, orvane from 0",
    "Bollinger bands: orvane recomputes each window from values scaled by its largest magnitude (about 20 times "
    "the arithmetic of a running sum), so that extreme inputs stay finite",
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=10)
    parser.add_argument("--bars", type=int, default=1_000_000)
    add_allocator_argument(parser)
    args = parser.parse_args()
    allocator = set_allocator(args.allocator)
    use_build(args.build)

    import orvane
    from orvane import chart

    try:
        import talib
    except ImportError:
        sys.exit("TA-Lib is not installed: pip install TA-Lib")

    bars = make_bars(args.bars)
    o, h, l, c, v = bars
    print(f"orvane {orvane.__version__}, TA-Lib {talib.__version__}, NumPy {np.__version__}, {args.bars} bars")
    print(allocator)
    print()

    # ---- checks ------------------------------------------------------------
    starts, seeds = seed_starts(chart, bars)
    cases = indicators(chart, talib, bars, starts, seeds, rounding_bounds(chart, bars), exact_lines(bars))
    results = [check(indicator) for indicator in cases]
    sma = results[0] and results[0][0]
    if sma is not None:
        # Both SMAs drift from the exact window mean; show each side's error
        # where they differ most, against its bound there.
        ta_sma = talib.SMA(c, 20)
        worst = 19 + int(np.argmax(np.abs(sma.values[19:] - ta_sma[19:]) / np.abs(ta_sma[19:])))
        exact = math.fsum(c[worst - 19 : worst + 1]) / 20
        bound = cb.running_mean_bound(c, sma.values, 20)[worst]
        print(f"SMA at bar {worst}, relative error against the exact window mean: "
              f"orvane {abs(sma.values[worst] - exact) / exact:.2e}, TA-Lib {abs(ta_sma[worst] - exact) / exact:.2e} "
              f"(each side's rounding bound there {bound / exact:.2e})")
    print()

    # ---- timings -----------------------------------------------------------
    header = (f"{'indicator':<16} {'arrays ms':>10} {'+outputs ms':>12} {'lists ms':>9} "
              f"{'TA-Lib ms':>10} {'with outputs':>12} {'call alone':>10}   {'faults/call: call':>17} "
              f"{'+outputs':>8} {'TA-Lib':>7}")
    print(f"timings, best of {args.repeat} rounds, orvane and TA-Lib alternating (ratios = TA-Lib / orvane, above 1: "
          "orvane faster; * where orvane takes more than twice TA-Lib's time;")
    print("with outputs: orvane arrays+outputs; call alone: orvane arrays; adx: the ADX line read;")
    print("faults/call: the median over the rounds of the minor page faults of each side's timed call, getrusage)")
    print(header)
    print("-" * len(header))
    timed_checks = []
    for ind, checked in zip(cases, results):
        if checked is None:
            timing, why = None, "no ratio: its check failed"
        else:
            timing, t_list, lines = time_indicator(ind, checked, args.repeat)
            faults = timing.faults
            timed_checks += lines
            why = timing.check.line if timing.raised else ""
        if why:
            ratio_text(None, None, label=f"{ind.name} with outputs")
            ratio_text(None, None, label=f"{ind.name} call alone")
            print(f"{ind.name:<16} {why}")
            continue
        t_call, t_out, t_peer = timing.times
        ok = timing.ok and t_list is not None
        ratio = ratio_text(t_peer, t_out, check=ok, label=f"{ind.name} with outputs")
        alone = ratio_text(t_peer, t_call, check=ok, label=f"{ind.name} call alone")
        lists = "-" if t_list is None else f"{t_list * 1e3:.1f}"
        print(f"{ind.name:<16} {t_call * 1e3:10.2f} {t_out * 1e3:12.2f} {lists:>9} {t_peer * 1e3:10.2f} "
              f"{ratio:>10}{' *' if ok and t_out > 2.0 * t_peer else '  '}{alone:>8}"
              f"{' *' if ok and t_call > 2.0 * t_peer else '  '}   {statistics.median(faults[0]):17g} "
              f"{statistics.median(faults[1]):8g} {statistics.median(faults[2]):7g}")
    print()
    print("* above the 2x goal")
    print()
    print("every timed call of each side, held to its untimed, checked call:")
    for line in timed_checks:
        print(line)
    for difference in DIFFERENCES:
        print(f"differs: {difference}")


if __name__ == "__main__":
    sys.exit(exit_status(main()))
