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
smoothing as (1 - 1/n)^k), falls below the rounding gap (printed, with the
bound); OBV against TA-Lib's minus the first volume (TA-Lib starts from that
volume, orvane from 0). The measure is |a - b| / max(|b|, s), with s = 0
(relative) where the values' size follows the prices', s = 1 for bounded
outputs (RSI, ADX, %R, OBV) and s = that bar's |close| for MACD, whose lines
cross zero. Each is held to MARGIN (1.5) times the gap it guards (GAPS, the
largest difference measured once at 10^6 bars; at least one unit in the last
place), printed in its line: the two computations are deterministic, so that
a TA-Lib output off by twice the gap fails.

After the timings the same checks are made of the last timed call of each
side, on the inputs timed (printed below the table, each line after
"timed call's result: "): TA-Lib's timed outputs against orvane's timed call,
under the untimed checks' labels (a comparison that reads another TA-Lib
output as well, the true range, +DI, or the highs and lows of Williams %R,
reads it from a call made then), and orvane's lines read back and its call
on lists the same values as its call alone's ("MACD, orvane's timed calls").
Every other timed call of each side, in every round, is kept (a copy, made
after the clock stops, so that an output array a later call reuses is seen
as it was returned; orvane's call alone read back then) and must be bit for
bit its side's last one ("MACD, timed rounds"), or, for TA-Lib, pass the
same checks under the same labels.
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
import contextlib
import io
import math
import os
import statistics
import sys
import time
from types import SimpleNamespace

# One BLAS thread: NumPy's idle BLAS threads otherwise spin beside the
# measured calls on a busy machine.
for _var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_var, "1")

import numpy as np  # noqa: E402  (after the thread settings)

from benchkit import (add_allocator_argument, add_build_argument, alternate_best, best, call_peer_checked,  # noqa: E402
                      check_all, check_finite, check_same_values, check_within, difference, exit_status,
                      faults_counted, last_results, ratio_text, set_allocator, timed_failure, use_build)
from benchkit import check_timed as check_every_timed  # noqa: E402

MARGIN = 1.5  # each tolerance: this many times the gap it guards, below twice it
ULP = 2.0**-52  # the smallest gap a tolerance is set from: one unit in the last place
# The largest difference of each comparison, measured once at 10^6 bars (this command's data) over the bars it
# compares: the rounding gap between two computations of the same definition.
GAPS = {
    "SMA (running sum)": 1.07e-12, "EMA": 9.27e-16, "RSI": 2.70e-15, "Bollinger middle": 3.69e-13,
    "Bollinger upper": 4.76e-13, "Bollinger lower": 3.82e-13, "MACD line": 1.33e-15, "MACD signal": 1.26e-15,
    "MACD histogram": 7.67e-16, "ATR": 6.34e-16, "true range from bar 1": 0.0, "ADX": 3.25e-15, "+DI": 1.64e-15,
    "Williams %R off flat windows": 0.0, "OBV = TA-Lib OBV - first volume": 0.0,
}
MEASURES = {"relative": "relative", "bounded": "relative; absolute where |value| < 1",
            "priced": "of max(|value|, that bar's |close|)"}


def tolerance(label, measure):
    """The bound of comparison `label`: MARGIN times its measured gap (at least one unit in the last place), and
    the words saying so."""
    gap = GAPS[label]
    bound = MARGIN * max(gap, ULP)
    times = f"{MARGIN} times the gap {gap:.2e}" if gap >= ULP else f"{MARGIN} units in the last place, the gap 0"
    return bound, f"{bound:.1e} ({MEASURES[measure]}; {times} measured at 10^6 bars)"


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
    with the first defined bar of each, and the comparisons: (label, measure of orvane's result and those outputs,
    bound, what the bound is, the outputs the measure reads)."""

    def __init__(self, name, call, arrays, lists, lines, peer, check_call, firsts, comparisons):
        self.name, self.call, self.arrays, self.lists, self.lines = name, call, arrays, lists, lines
        self.peer, self.check_call, self.firsts, self.comparisons = peer, check_call, firsts, comparisons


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
    difference, from the data and the smoothing factors alone, has fallen below the gap its tolerance guards, so
    that what remains is rounding. Prints one line each."""
    o, h, l, c, v = bars
    tr = chart.true_range(h, l, c).values  # bar 0: the high less the low; checked against TA-Lib's below
    low_close = float(np.min(np.abs(c)))
    d = float(np.ptp(c[:34]))
    floor = min(GAPS[f"MACD {line}"] for line in ("line", "signal", "histogram")) * low_close
    k, bounds = first_below(macd_bounds(d), floor)
    starts = {"MACD": 33 + k}
    print(f"MACD compared from bar {33 + k}: its seed difference's bound, from the closes' range {d:.3g} over bars 0 "
          f"to 33 and (1 - 2/13)^k, (1 - 2/27)^k, (1 - 2/10)^k, is {max(bounds) / low_close:.2g} of the smallest "
          f"|close| {low_close:.3g} there, below the gap {floor / low_close:.2g}")
    d, low_tr = float(np.ptp(tr[:15])), float(np.min(tr))
    floor = GAPS["ATR"] * low_tr
    k, bounds = first_below(atr_bounds(d), floor)
    starts["ATR"] = 14 + k
    print(f"ATR compared from bar {14 + k}: its seed difference's bound, the true range's range {d:.3g} over bars 0 to "
          f"14 times (1 - 1/14)^k, is {bounds[0] / low_tr:.2g} of the smallest true range {low_tr:.3g} there, below "
          f"the gap {GAPS['ATR']:.2g}")
    adx = chart.adx(h, l, c, 14)
    low_di_sum = float(np.min(adx.plus_di.values[14:] + adx.minus_di.values[14:])) / 100
    floor = min(GAPS["ADX"], GAPS["+DI"]) / 100
    k, bounds = first_below(adx_bounds(float(np.max(tr[:15])), low_tr, low_di_sum), floor)
    starts["ADX"] = 27 + k
    print(f"ADX compared from bar {27 + k}: its seed difference's bound, from the largest true range "
          f"{np.max(tr[:15]):.3g} over bars 0 to 14, the smallest {low_tr:.3g}, orvane's smallest +DI + -DI "
          f"{100 * low_di_sum:.3g} and (1 - 1/14)^k, is {100 * max(bounds):.2g} there (+DI, ADX, 0 to 100), below "
          f"the gap {100 * floor:.2g}")
    return starts


def compared(name, measure, values, start=None, reads=(0,)):
    """A comparison: its label (`name`, from bar `start` where given), its measure of orvane's result and TA-Lib's
    outputs, the tolerance of `name` in numbers and words, and the outputs the measure reads (their indices in the
    check's outputs)."""
    return (name if start is None else f"{name} from bar {start}", values) + tolerance(name, measure) + (reads,)


def indicators(chart, talib, bars, starts):
    o, h, l, c, v = bars
    ol, hl_, ll_, cl, vl = (x.tolist() for x in bars)
    n = len(c)
    close = np.abs(c)
    sm, sa, sx = starts["MACD"], starts["ATR"], starts["ADX"]

    def williams_off_flat(r, out):
        wr, hh, ll = out
        off_flat = (np.arange(n) >= 13) & (hh != ll)
        return max_rel(r.values[off_flat], wr[off_flat], 1.0)

    def macd_line(k, line):
        return compared(f"MACD {line}", "priced",
                        lambda r, out: max_rel(getattr(r, line).values[sm:], out[k][sm:], close[sm:]), sm, (k,))

    return [
        Indicator("SMA", lambda *a: chart.sma(a[0], 20), (c,), (cl,), None, lambda: talib.SMA(c, 20),
                  lambda: (talib.SMA(c, 20),), (19,),
                  [compared("SMA (running sum)", "relative", lambda r, out: max_rel(r.values[19:], out[0][19:]))]),
        Indicator("EMA", lambda *a: chart.ema(a[0], 20), (c,), (cl,), None, lambda: talib.EMA(c, 20),
                  lambda: (talib.EMA(c, 20),), (19,),
                  [compared("EMA", "relative", lambda r, out: max_rel(r.values[19:], out[0][19:]))]),
        Indicator("RSI", lambda *a: chart.rsi(a[0], 14), (c,), (cl,), None, lambda: talib.RSI(c, 14),
                  lambda: (talib.RSI(c, 14),), (14,),
                  [compared("RSI", "bounded", lambda r, out: max_rel(r.values[14:], out[0][14:], 1.0))]),
        Indicator("Bollinger bands", lambda *a: chart.bollinger_bands(a[0], 20, 2.0), (c,), (cl,),
                  ("middle", "upper", "lower"), lambda: talib.BBANDS(c, 20, 2.0, 2.0, 0),
                  lambda: talib.BBANDS(c, 20, 2.0, 2.0, 0), (19, 19, 19),
                  [compared(f"Bollinger {line}", "relative",
                            lambda r, out, k=k, line=line: max_rel(getattr(r, line).values[19:], out[k][19:]),
                            reads=(k,))
                   for k, line in ((1, "middle"), (0, "upper"), (2, "lower"))]),
        Indicator("MACD", lambda *a: chart.macd(a[0], 12, 26, 9), (c,), (cl,), ("line", "signal", "histogram"),
                  lambda: talib.MACD(c, 12, 26, 9), lambda: talib.MACD(c, 12, 26, 9), (33, 33, 33),
                  [macd_line(k, line) for k, line in enumerate(("line", "signal", "histogram"))]),
        Indicator("ATR", lambda *a: chart.atr(*a, 14), (h, l, c), (hl_, ll_, cl), None, lambda: talib.ATR(h, l, c, 14),
                  lambda: (talib.ATR(h, l, c, 14), talib.TRANGE(h, l, c)), (14, 1),
                  [compared("ATR", "relative", lambda r, out: max_rel(r.values[sa:], out[0][sa:]), sa),
                   compared("true range from bar 1", "relative",
                            lambda r, out: max_rel(chart.true_range(h, l, c).values[1:], out[1][1:]), reads=(1,))]),
        Indicator("ADX", lambda *a: chart.adx(*a, 14), (h, l, c), (hl_, ll_, cl), ("adx",),
                  lambda: talib.ADX(h, l, c, 14), lambda: (talib.ADX(h, l, c, 14), talib.PLUS_DI(h, l, c, 14)),
                  (27, 14),
                  [compared("ADX", "bounded", lambda r, out: max_rel(r.adx.values[sx:], out[0][sx:], 1.0), sx),
                   compared("+DI", "bounded", lambda r, out: max_rel(r.plus_di.values[sx:], out[1][sx:], 1.0), sx,
                            (1,))]),
        Indicator("Williams %R", lambda *a: chart.williams_r(*a, 14), (h, l, c), (hl_, ll_, cl), None,
                  lambda: talib.WILLR(h, l, c, 14),
                  lambda: (talib.WILLR(h, l, c, 14), talib.MAX(h, 14), talib.MIN(l, 14)), (13, 13, 13),
                  [compared("Williams %R off flat windows", "bounded", williams_off_flat, reads=(0, 1, 2))]),
        Indicator("OBV", lambda *a: chart.obv(*a), (c, v), (cl, vl), None, lambda: talib.OBV(c, v),
                  lambda: (talib.OBV(c, v),), (0,),
                  [compared("OBV = TA-Lib OBV - first volume", "bounded",
                            lambda r, out: max_rel(r.values, out[0] - v[0], 1.0))]),
    ]


def compare(indicator, ours, out, timed=None, prefix=""):
    """Checks TA-Lib's outputs `out` (those of the indicator's check_call) against orvane's result `ours`: every
    defined bar a number, then each comparison. With `timed`, the number of leading outputs that come from the timed
    call, only those are checked for numbers and only the comparisons that read one of them are made (the others were
    made on the untimed call). Prints one line a check, each after `prefix`; returns whether every check passes."""
    count = len(out) if timed is None else timed
    checks = [check_finite(f"{indicator.name}, every defined bar", out[:count], "TA-Lib", indicator.firsts[:count])]
    if checks[0]:
        checks += [check_within(label, measure(ours, out), bound, what, "TA-Lib", " against orvane")
                   for label, measure, bound, what, reads in indicator.comparisons if min(reads) < count]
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
    """Calls both sides once, untimed, and checks TA-Lib's outputs (compare). Returns orvane's result where every
    check passes, else None."""
    ours = indicator.call(*indicator.arrays)
    out = check_outputs(indicator)
    return ours if out is not None and compare(indicator, ours, out) else None


def values_of(result, lines):
    """The lines of an orvane result read back as NumPy arrays (TA-Lib's output form): the timed "with outputs" call."""
    return [getattr(result, name).values for name in lines] if lines else [result.values]


TIMED = "timed call's result: "  # what a check line of the last timed calls' results begins with


def read_back(result):
    """Every line of an orvane result as NumPy arrays, read after the clock stops from the fresh result object a
    timed call returned: {line: values}, "" the key of a single series."""
    if hasattr(result, "values"):
        return {"": result.values}
    return {name: getattr(result, name).values for name in dir(result)
            if not name.startswith("_") and hasattr(getattr(result, name), "values")}


def from_read(lines):
    """A result read back (read_back) in the form the checks read: .values, or each line's .values."""
    if "" in lines:
        return SimpleNamespace(values=lines[""])
    return SimpleNamespace(**{name: SimpleNamespace(values=values) for name, values in lines.items()})


def check_every_timed_call(indicator, ours, peer_last, label):
    """Every timed call of the latest timing (orvane's call alone, its call with outputs, TA-Lib's), in every round:
    orvane's bit for bit its last ones (checked against each other by check_timed); each TA-Lib output that differs
    from its last one checked as the last one is (compare, under the comparisons' own labels, against orvane's
    call `ours`). Prints the lines; returns the PeerCheck of `label`."""
    def peer_check(outputs):
        outputs = outputs if isinstance(outputs, tuple) else (outputs,)
        if difference(peer_last, outputs) is None:
            return True  # the last one, checked by check_timed
        others = check_outputs(indicator, TIMED) if len(indicator.firsts) > len(outputs) else ()
        return others is not None and compare(indicator, ours, outputs + tuple(others[len(outputs):]),
                                              timed=len(outputs), prefix=TIMED)
    every = check_every_timed(label, [None, None, peer_check], "TA-Lib",
                              names=["orvane alone", "orvane with outputs", "TA-Lib"])
    print(TIMED + every.line)
    return every


def check_timed(indicator, call, with_outputs, peer, listed):
    """Checks the results of the last timed call of each side: TA-Lib's timed outputs `peer` against orvane's timed
    call alone `call` as the untimed ones were (compare; the check's other TA-Lib outputs, those its comparisons read
    beside the timed call's, from a call of check_call made now), and orvane's lines read back (`with_outputs`) and
    its call on lists (`listed`) the same values as its call alone's. Prints one line a check; returns whether every
    check passes."""
    peer = peer if isinstance(peer, tuple) else (peer,)
    ok = False
    others = check_outputs(indicator, TIMED) if len(indicator.firsts) > len(peer) else ()
    if others is not None:
        ok = compare(indicator, call, peer + tuple(others[len(peer):]), timed=len(peer), prefix=TIMED)
    label = f"{indicator.name}, orvane's timed calls"
    same = check_all(label, [
        lambda: check_same_values(label, values_of(call, indicator.lines), with_outputs, "orvane",
                                  "'s lines read back against its call alone's"),
        lambda: check_same_values(label, values_of(call, indicator.lines), values_of(listed, indicator.lines),
                                  "orvane", "'s call on lists against its call on arrays")])
    print(TIMED + same.line)
    return ok and bool(same)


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
    cases = indicators(chart, talib, bars, seed_starts(chart, bars))
    results = [check(indicator) for indicator in cases]
    sma = results[0]
    if sma is not None:
        # Both SMAs drift from the exact window mean; show each side's error
        # where they differ most.
        ta_sma = talib.SMA(c, 20)
        worst = 19 + int(np.argmax(np.abs(sma.values[19:] - ta_sma[19:]) / np.abs(ta_sma[19:])))
        exact = math.fsum(c[worst - 19 : worst + 1]) / 20
        print(f"SMA at bar {worst}, relative error against the exact window mean: "
              f"orvane {abs(sma.values[worst] - exact) / exact:.2e}, TA-Lib {abs(ta_sma[worst] - exact) / exact:.2e}")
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
    for ind, result in zip(cases, results):
        faults = ([], [], [])
        sides = [lambda: ind.call(*ind.arrays), lambda: values_of(ind.call(*ind.arrays), ind.lines), ind.peer]
        # the call alone returns orvane's result object: its lines are read back after the clock stops
        times, failure = (None, "no ratio: its check failed") if result is None else timed_failure(
            [faults_counted(f, counts) for f, counts in zip(sides, faults)], {2}, ind.name, "TA-Lib",
            alternate_best, args.repeat, read=[read_back, None, None])
        if failure:
            ratio_text(None, None, label=f"{ind.name} with outputs")
            ratio_text(None, None, label=f"{ind.name} call alone")
            print(f"{ind.name:<16} {failure}")
            continue
        t_call, t_out, t_peer = times
        call, with_outputs, peer = last_results()  # each side's last timed call, in the final round
        call = from_read(call)
        label = f"{ind.name}, timed rounds"
        with contextlib.redirect_stdout(io.StringIO()) as lines:  # printed below the table
            every = check_every_timed_call(ind, call, peer if isinstance(peer, tuple) else (peer,), label)
            t_list = best(lambda: ind.call(*ind.lists), max(1, args.repeat // 2), read=read_back)
            listed = from_read(last_results()[0])
            on_lists = check_every_timed(label, [None], names=["orvane on lists"])
            print(TIMED + on_lists.line)
            ok = check_timed(ind, call, with_outputs, peer, listed) and bool(every) and bool(on_lists)
        timed_checks.append(lines.getvalue())
        del call, with_outputs, peer, listed  # freed before the next indicator is timed, as before
        ratio = ratio_text(t_peer, t_out, check=ok, label=f"{ind.name} with outputs")
        alone = ratio_text(t_peer, t_call, check=ok, label=f"{ind.name} call alone")
        print(f"{ind.name:<16} {t_call * 1e3:10.2f} {t_out * 1e3:12.2f} {t_list * 1e3:9.1f} {t_peer * 1e3:10.2f} "
              f"{ratio:>10}{' *' if ok and t_out > 2.0 * t_peer else '  '}{alone:>8}"
              f"{' *' if ok and t_call > 2.0 * t_peer else '  '}   {statistics.median(faults[0]):17g} "
              f"{statistics.median(faults[1]):8g} {statistics.median(faults[2]):7g}")
    print()
    print("* above the 2x goal")
    print()
    print("the last timed call of each side, checked as the untimed calls were:")
    print("".join(timed_checks), end="")
    for difference in DIFFERENCES:
        print(f"differs: {difference}")


if __name__ == "__main__":
    sys.exit(exit_status(main()))
