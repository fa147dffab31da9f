"""orvane.chart indicators against TA-Lib.

Nine indicators over 10^6 bars (a seeded random walk; highs and lows enclose
the open and the close; positive volumes), each library with the same
periods: sma(20), ema(20), rsi(14), bollinger_bands(20, 2.0), macd(12, 26, 9),
atr(14), adx(14), williams_r(14) and obv, against TA-Lib's SMA, EMA, RSI,
BBANDS, MACD, ATR, ADX, WILLR and OBV.

First the checks, one line each (`peer checked: ...` or `peer check failed:
...; no ratio`). Every TA-Lib output an indicator's checks read holds a
number at every defined bar (from TA-Lib's lookback on). Then the
agreement where the two definitions coincide: SMA, EMA, RSI, the Bollinger
bands, the true range from bar 1 and Williams %R off flat windows over
every valid bar; MACD, ATR and ADX over the last bars only, because their
seeds differ and the difference decays; OBV against TA-Lib's minus the first
volume (TA-Lib starts from that volume, orvane from 0). The measure is
|a - b| / max(|b|, s), with s = 1 for bounded outputs (RSI, ADX, %R) and
s = the mean |close| for price-scaled differences (MACD), so that a value
crossing zero is not judged against a vanishing denominator. Each is held to
1e-12, except SMA: both sides keep a running sum over every bar, and the
bound printed for it is the drift that such a sum allows. An indicator
whose check fails, or whose TA-Lib call raises while timed, gets no ratio,
and the run goes on.

Then the timings, best wall time of --repeat rounds: orvane's call on NumPy
arrays (read in place), the same call plus reading every output
line back as a NumPy array (TA-Lib's output form), and TA-Lib on the
arrays, the three in turn within each round (the order reversed every other
round) so that a load that comes and goes falls on all alike; then the call
on Python lists (element-by-element conversion), timed alone. Two ratios,
orvane / TA-Lib (above 1: orvane slower): with outputs (arrays, with the
outputs read back) and the call alone (arrays); below 2 meets the goal.
Each is recorded under its label ("MACD with outputs", "MACD call alone").

Each output line is a new 8 MB array (at 10^6 bars), and what such an
allocation costs depends on the allocator's state: glibc's malloc serves it
from a fresh mmap, whose pages fault in as they are first written, or from
heap memory an earlier call freed, and by default it moves between the two
as the process frees memory, so that a side's time depended on what the
calls before it had freed (TA-Lib's MACD took 1.5 to 5.6 ms, its bands 4.3
to 8.7 ms, between states). The command fixes the state for the whole
process: where glibc's malloc is in use and GLIBC_TUNABLES sets no malloc
tunable, it runs itself again, before anything is timed, with
ALLOCATOR_TUNABLES added: arrays below 32 MiB (4,194,304 bars) come from the
heap and freed heap memory is kept, so that after the first round every
output of either side lands in memory already mapped (measured at 10^6
bars: no page fault in a call of either side, where glibc's default state
gave MACD's and the bands' calls 400 to 1,800 each). It prints the state it
ran with.

Bollinger bands recompute each window from scaled values with the per-term
divisions that keep extreme inputs finite, about 20 times the arithmetic of
a running-sum form; that form is kept on purpose.

TA-Lib is a benchmark peer only: the tests never need it.

usage: bench/.peers/bin/python bench/chart_vs_talib.py [--build DIR] [--repeat 10] [--bars 1000000]
"""

import argparse
import math
import os
import platform
import sys

# One BLAS thread: NumPy's idle BLAS threads otherwise spin beside the
# measured calls on a busy machine.
for _var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_var, "1")

import numpy as np  # noqa: E402  (after the thread settings)

from benchkit import (add_build_argument, alternate_best, best, call_peer_checked, check_finite, check_within,  # noqa: E402
                      ratio_text, timed_failure, use_build)

# glibc's largest mmap threshold, 32 MiB, fixed (which also stops glibc moving it), and a trim threshold that keeps
# freed heap memory: both sides' outputs then come from heap memory already mapped, every call
ALLOCATOR_TUNABLES = "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=4294967296"


def fixed_allocator():
    """Runs this command again with ALLOCATOR_TUNABLES in GLIBC_TUNABLES where glibc's malloc is in use and no malloc
    tunable is set (the allocator reads them once, at the process's start); returns the line saying the state."""
    if platform.libc_ver()[0] != "glibc":
        return "allocator: not glibc's malloc; its default state"
    given = os.environ.get("GLIBC_TUNABLES", "")
    if "glibc.malloc." in given:
        return f"allocator: glibc's malloc, GLIBC_TUNABLES={given}"
    sys.stdout.flush()
    os.execve(sys.executable, [sys.executable] + sys.argv,
              dict(os.environ, GLIBC_TUNABLES=":".join(filter(None, (given, ALLOCATOR_TUNABLES)))))


TAIL = 1000  # bars compared where the seeds differ
REL = "a relative 1e-12"
BOUNDED = "1e-12 (relative; absolute where |value| < 1)"
PRICED = "1e-12 of max(|value|, the mean |close|)"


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


def max_rel(a, b, scale=0.0):
    a = np.asarray(a, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    denom = np.maximum(np.abs(b), scale) if scale else np.abs(b)
    with np.errstate(divide="ignore", invalid="ignore"):
        r = np.abs(a - b) / np.where(denom == 0.0, 1.0, denom)
    return float(np.max(r)) if r.size else 0.0


class Indicator:
    """One indicator of both libraries: orvane's call (on arrays and on lists) and the lines read back, TA-Lib's
    timed call, the TA-Lib outputs the checks read (`check_call`, the timed call's outputs and any others) with the
    first defined bar of each, and the comparisons: (label, measure of orvane's result and those outputs, bound, what
    the bound is)."""

    def __init__(self, name, call, arrays, lists, lines, peer, check_call, firsts, comparisons):
        self.name, self.call, self.arrays, self.lists, self.lines = name, call, arrays, lists, lines
        self.peer, self.check_call, self.firsts, self.comparisons = peer, check_call, firsts, comparisons


def indicators(chart, talib, bars, price_scale):
    o, h, l, c, v = bars
    ol, hl_, ll_, cl, vl = (x.tolist() for x in bars)
    n = len(c)
    # Both SMAs are running sums: each of the n - 20 updates adds and removes
    # one term, two roundings of at most u * M each (u = 2^-53, M the largest
    # |window sum| or |term|), so after n bars each side may have drifted by
    # 2 n u M from the exact mean and the two by twice that. Measured, like
    # MACD, against the mean |close| (a drift is absolute, not relative to a
    # mean that may pass near zero).
    sma_bound = 4 * n * 2.0**-53 * float(np.max(np.abs(c))) / price_scale

    def williams_off_flat(r, out):
        wr, hh, ll = out
        off_flat = (np.arange(n) >= 13) & (hh != ll)
        return max_rel(r.values[off_flat], wr[off_flat], 1.0)

    return [
        Indicator("SMA", lambda *a: chart.sma(a[0], 20), (c,), (cl,), None, lambda: talib.SMA(c, 20),
                  lambda: (talib.SMA(c, 20),), (19,),
                  [("SMA (running sum)", lambda r, out: max_rel(r.values[19:], out[0][19:], price_scale), sma_bound,
                    f"the drift two running sums allow, {sma_bound:.1e} of the mean |close|")]),
        Indicator("EMA", lambda *a: chart.ema(a[0], 20), (c,), (cl,), None, lambda: talib.EMA(c, 20),
                  lambda: (talib.EMA(c, 20),), (19,),
                  [("EMA", lambda r, out: max_rel(r.values[19:], out[0][19:]), 1e-12, REL)]),
        Indicator("RSI", lambda *a: chart.rsi(a[0], 14), (c,), (cl,), None, lambda: talib.RSI(c, 14),
                  lambda: (talib.RSI(c, 14),), (14,),
                  [("RSI", lambda r, out: max_rel(r.values[14:], out[0][14:], 1.0), 1e-12, BOUNDED)]),
        Indicator("Bollinger bands", lambda *a: chart.bollinger_bands(a[0], 20, 2.0), (c,), (cl,),
                  ("middle", "upper", "lower"), lambda: talib.BBANDS(c, 20, 2.0, 2.0, 0),
                  lambda: talib.BBANDS(c, 20, 2.0, 2.0, 0), (19, 19, 19),
                  [("Bollinger middle", lambda r, out: max_rel(r.middle.values[19:], out[1][19:]), 1e-12, REL),
                   ("Bollinger upper", lambda r, out: max_rel(r.upper.values[19:], out[0][19:]), 1e-12, REL),
                   ("Bollinger lower", lambda r, out: max_rel(r.lower.values[19:], out[2][19:]), 1e-12, REL)]),
        Indicator("MACD", lambda *a: chart.macd(a[0], 12, 26, 9), (c,), (cl,), ("line", "signal", "histogram"),
                  lambda: talib.MACD(c, 12, 26, 9), lambda: talib.MACD(c, 12, 26, 9), (33, 33, 33),
                  [(f"MACD {line}, last {TAIL}",
                    lambda r, out, k=k, line=line: max_rel(getattr(r, line).values[-TAIL:], out[k][-TAIL:],
                                                           price_scale), 1e-12, PRICED)
                   for k, line in enumerate(("line", "signal", "histogram"))]),
        Indicator("ATR", lambda *a: chart.atr(*a, 14), (h, l, c), (hl_, ll_, cl), None, lambda: talib.ATR(h, l, c, 14),
                  lambda: (talib.ATR(h, l, c, 14), talib.TRANGE(h, l, c)), (14, 1),
                  [(f"ATR, last {TAIL}", lambda r, out: max_rel(r.values[-TAIL:], out[0][-TAIL:]), 1e-12, REL),
                   ("true range from bar 1",
                    lambda r, out: max_rel(chart.true_range(h, l, c).values[1:], out[1][1:]), 1e-12, REL)]),
        Indicator("ADX", lambda *a: chart.adx(*a, 14), (h, l, c), (hl_, ll_, cl), ("adx",),
                  lambda: talib.ADX(h, l, c, 14), lambda: (talib.ADX(h, l, c, 14), talib.PLUS_DI(h, l, c, 14)),
                  (27, 14),
                  [(f"ADX, last {TAIL}", lambda r, out: max_rel(r.adx.values[-TAIL:], out[0][-TAIL:], 1.0), 1e-12,
                    BOUNDED),
                   (f"+DI, last {TAIL}", lambda r, out: max_rel(r.plus_di.values[-TAIL:], out[1][-TAIL:], 1.0),
                    1e-12, BOUNDED)]),
        Indicator("Williams %R", lambda *a: chart.williams_r(*a, 14), (h, l, c), (hl_, ll_, cl), None,
                  lambda: talib.WILLR(h, l, c, 14),
                  lambda: (talib.WILLR(h, l, c, 14), talib.MAX(h, 14), talib.MIN(l, 14)), (13, 13, 13),
                  [("Williams %R off flat windows", williams_off_flat, 1e-12, BOUNDED)]),
        Indicator("OBV", lambda *a: chart.obv(*a), (c, v), (cl, vl), None, lambda: talib.OBV(c, v),
                  lambda: (talib.OBV(c, v),), (0,),
                  [("OBV = TA-Lib OBV - first volume", lambda r, out: max_rel(r.values, out[0] - v[0], 1.0), 1e-12,
                    BOUNDED)]),
    ]


def check(indicator):
    """Calls both sides once and checks TA-Lib's outputs: every defined bar a number, then each comparison. Prints
    one line a check; returns orvane's result where every check passes, else None."""
    ours = indicator.call(*indicator.arrays)
    out, failed = call_peer_checked(indicator.name, indicator.check_call, "TA-Lib")
    if failed is not None:
        print(failed.line)
        return None
    out = out if isinstance(out, tuple) else (out,)
    checks = [check_finite(f"{indicator.name}, every defined bar", out, "TA-Lib", indicator.firsts)]
    if checks[0]:
        checks += [check_within(label, measure(ours, out), bound, what, "TA-Lib", " against orvane")
                   for label, measure, bound, what in indicator.comparisons]
    for c in checks:
        print(c.line)
    return ours if all(checks) else None


DIFFERENCES = [
    "every indicator: orvane checks every bar in the same pass (finite values, the close between the low and the "
    "high) and reports a bad bar by its position; TA-Lib does not check",
    "with outputs: orvane's call returns a result object whose lines are read back as new NumPy arrays (a copy "
    "each); TA-Lib returns its NumPy arrays",
    "MACD, ATR, ADX: the two seed their averages differently (compared on the last bars, where the difference has "
    "decayed); OBV: TA-Lib starts from the first volume, orvane from 0",
    "Bollinger bands: orvane recomputes each window from values scaled by its largest magnitude (about 20 times "
    "the arithmetic of a running sum), so that extreme inputs stay finite",
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=10)
    parser.add_argument("--bars", type=int, default=1_000_000)
    args = parser.parse_args()
    allocator = fixed_allocator()
    use_build(args.build)

    import orvane
    from orvane import chart

    try:
        import talib
    except ImportError:
        sys.exit("TA-Lib is not installed: pip install TA-Lib")

    bars = make_bars(args.bars)
    o, h, l, c, v = bars
    price_scale = float(np.mean(np.abs(c)))
    print(f"orvane {orvane.__version__}, TA-Lib {talib.__version__}, NumPy {np.__version__}, {args.bars} bars")
    print(allocator)
    print()

    # ---- checks ------------------------------------------------------------
    cases = indicators(chart, talib, bars, price_scale)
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
    def values_of(result, lines):
        return [getattr(result, name).values for name in lines] if lines else [result.values]

    header = (f"{'indicator':<16} {'arrays ms':>10} {'+outputs ms':>12} {'lists ms':>9} "
              f"{'TA-Lib ms':>10} {'with outputs':>12} {'call alone':>10}")
    print(f"timings, best of {args.repeat} rounds, orvane and TA-Lib alternating (ratios = orvane / TA-Lib, above 1: "
          "orvane slower;")
    print("with outputs: orvane arrays+outputs; call alone: orvane arrays; adx: the ADX line read)")
    print(header)
    print("-" * len(header))
    for ind, result in zip(cases, results):
        times, failure = (None, "no ratio: its check failed") if result is None else timed_failure(
            [lambda: ind.call(*ind.arrays), lambda: values_of(ind.call(*ind.arrays), ind.lines), ind.peer], {2},
            ind.name, "TA-Lib", alternate_best, args.repeat)
        if failure:
            ratio_text(None, None, label=f"{ind.name} with outputs")
            ratio_text(None, None, label=f"{ind.name} call alone")
            print(f"{ind.name:<16} {failure}")
            continue
        t_call, t_out, t_peer = times
        t_list = best(lambda: ind.call(*ind.lists), max(1, args.repeat // 2))
        ratio = ratio_text(t_out, t_peer, label=f"{ind.name} with outputs")
        alone = ratio_text(t_call, t_peer, label=f"{ind.name} call alone")
        print(f"{ind.name:<16} {t_call * 1e3:10.2f} {t_out * 1e3:12.2f} {t_list * 1e3:9.1f} {t_peer * 1e3:10.2f} "
              f"{ratio:>10}{' *' if t_out > 2.0 * t_peer else '  '}{alone:>8}{' *' if t_call > 2.0 * t_peer else ''}")
    print()
    print("* above the 2x goal")
    for difference in DIFFERENCES:
        print(f"differs: {difference}")


if __name__ == "__main__":
    main()
