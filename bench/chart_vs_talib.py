"""orvane.chart indicators against TA-Lib.

Nine indicators over 10^6 bars (a seeded random walk; highs and lows enclose
the open and the close; positive volumes), each library with the same
periods: sma(20), ema(20), rsi(14), bollinger_bands(20, 2.0), macd(12, 26, 9),
atr(14), adx(14), williams_r(14) and obv, against TA-Lib's SMA, EMA, RSI,
BBANDS, MACD, ATR, ADX, WILLR and OBV.

First the agreement check, where the two definitions coincide: SMA, EMA,
RSI, Bollinger middle and upper, the true range from bar 1 and Williams %R
off flat windows over every valid bar; MACD, ATR and ADX over the last bars
only, because their seeds differ and the difference decays; OBV against
TA-Lib's minus the first volume (TA-Lib starts from that volume, orvane from
0). The measure is |a - b| / max(|b|, s), with s = 1 for bounded outputs
(RSI, ADX, %R) and s = the mean |close| for price-scaled differences (MACD),
so that a value crossing zero is not judged against a vanishing denominator.
Each is held to 1e-12, except SMA: both sides keep a running sum over every
bar, and the bound printed for it is the drift that such a sum allows.

An indicator whose check fails gets no ratio (its row says which check).

Then the timings, best wall time of --repeat rounds: orvane's call on NumPy
arrays (read in place), the same call plus reading every output
line back as a NumPy array (TA-Lib's output form), and TA-Lib on the
arrays, the three in turn within each round (the order reversed every other
round) so that a load that comes and goes falls on all alike; then the call
on Python lists (element-by-element conversion), timed alone. Two ratios,
orvane / TA-Lib (above 1: orvane slower): with outputs (arrays, with the
outputs read back) and the call alone (arrays); below 2 meets the goal.

Bollinger bands recompute each window from scaled values with the per-term
divisions that keep extreme inputs finite, about 20 times the arithmetic of
a running-sum form; that form is kept on purpose.

TA-Lib is a benchmark peer only: the tests never need it.

usage: bench/.peers/bin/python bench/chart_vs_talib.py [--build DIR] [--repeat 10] [--bars 1000000]
"""

import argparse
import math
import os
import sys

# One BLAS thread: NumPy's idle BLAS threads otherwise spin beside the
# measured calls on a busy machine.
for _var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_var, "1")

import numpy as np  # noqa: E402  (after the thread settings)

from benchkit import add_build_argument, alternate_best, best, use_build  # noqa: E402

TAIL = 1000  # bars compared where the seeds differ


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=10)
    parser.add_argument("--bars", type=int, default=1_000_000)
    args = parser.parse_args()
    use_build(args.build)

    import orvane
    from orvane import chart

    try:
        import talib
    except ImportError:
        sys.exit("TA-Lib is not installed: pip install TA-Lib")

    n = args.bars
    o, h, l, c, v = make_bars(n)
    price_scale = float(np.mean(np.abs(c)))
    print(f"orvane {orvane.__version__}, TA-Lib {talib.__version__}, NumPy {np.__version__}, {n} bars")
    print()

    # ---- agreement ---------------------------------------------------------
    checks = []

    def check(name, err, bound=1e-12):
        checks.append((name, err, bound))

    # the checks each timed indicator's ratio rests on, by the first words of their names
    needs = {"sma": ("SMA",), "ema": ("EMA",), "rsi": ("RSI",), "bollinger_bands": ("Bollinger",),
             "macd": ("MACD",), "atr": ("ATR",), "adx": ("ADX", "+DI"), "williams_r": ("Williams",), "obv": ("OBV",)}

    s = chart.sma(c, 20)
    # Both SMAs are running sums: each of the n - 20 updates adds and removes
    # one term, two roundings of at most u * M each (u = 2^-53, M the largest
    # |window sum| or |term|), so after n bars each side may have drifted by
    # 2 n u M from the exact mean and the two by twice that. Measured, like
    # MACD, against the mean |close| (a drift is absolute, not relative to a
    # mean that may pass near zero).
    ta_sma = talib.SMA(c, 20)
    sma_bound = 4 * n * 2.0**-53 * float(np.max(np.abs(c))) / price_scale
    check("SMA (running sum)", max_rel(s.values[19:], ta_sma[19:], price_scale), sma_bound)
    e = chart.ema(c, 20)
    check("EMA", max_rel(e.values[19:], talib.EMA(c, 20)[19:]))
    r = chart.rsi(c, 14)
    check("RSI", max_rel(r.values[14:], talib.RSI(c, 14)[14:], 1.0))
    bb = chart.bollinger_bands(c, 20, 2.0)
    up, mid, lo = talib.BBANDS(c, 20, 2.0, 2.0, 0)
    check("Bollinger middle", max_rel(bb.middle.values[19:], mid[19:]))
    check("Bollinger upper", max_rel(bb.upper.values[19:], up[19:]))
    tr = chart.true_range(h, l, c)
    check("true range from bar 1", max_rel(tr.values[1:], talib.TRANGE(h, l, c)[1:]))
    w = chart.williams_r(h, l, c, 14)
    tw = talib.WILLR(h, l, c, 14)
    hh = talib.MAX(h, 14)
    ll = talib.MIN(l, 14)
    off_flat = np.arange(n) >= 13
    off_flat &= hh != ll
    check("Williams %R off flat windows", max_rel(w.values[off_flat], tw[off_flat], 1.0))
    m = chart.macd(c, 12, 26, 9)
    tl, ts, th = talib.MACD(c, 12, 26, 9)
    check(f"MACD line, last {TAIL}", max_rel(m.line.values[-TAIL:], tl[-TAIL:], price_scale))
    check(f"MACD signal, last {TAIL}", max_rel(m.signal.values[-TAIL:], ts[-TAIL:], price_scale))
    check(f"MACD histogram, last {TAIL}", max_rel(m.histogram.values[-TAIL:], th[-TAIL:], price_scale))
    a = chart.atr(h, l, c, 14)
    check(f"ATR, last {TAIL}", max_rel(a.values[-TAIL:], talib.ATR(h, l, c, 14)[-TAIL:]))
    x = chart.adx(h, l, c, 14)
    check(f"ADX, last {TAIL}", max_rel(x.adx.values[-TAIL:], talib.ADX(h, l, c, 14)[-TAIL:], 1.0))
    check(f"+DI, last {TAIL}", max_rel(x.plus_di.values[-TAIL:], talib.PLUS_DI(h, l, c, 14)[-TAIL:], 1.0))
    ob = chart.obv(c, v)
    check("OBV = TA-Lib OBV - first volume", max_rel(ob.values, talib.OBV(c, v) - v[0], 1.0))

    print("agreement (max relative difference, against its bound)")
    width = max(len(name) for name, _, _ in checks)
    for name, err, bound in checks:
        print(f"  {name:<{width}}  {err:9.2e}  bound {bound:8.1e}  {'ok' if err <= bound else 'DIFFERS'}")
    # Both SMAs drift from the exact window mean; show each side's error
    # where they differ most.
    worst = 19 + int(np.argmax(np.abs(s.values[19:] - ta_sma[19:]) / np.abs(ta_sma[19:])))
    exact = math.fsum(c[worst - 19 : worst + 1]) / 20
    print(f"  SMA at bar {worst}, relative error against the exact window mean: "
          f"orvane {abs(s.values[worst] - exact) / exact:.2e}, TA-Lib {abs(ta_sma[worst] - exact) / exact:.2e}")
    print()

    # ---- timings -----------------------------------------------------------
    ol, hl_, ll_, cl, vl = (x.tolist() for x in (o, h, l, c, v))

    def values_of(result, lines):
        return [getattr(result, name).values for name in lines] if lines else [result.values]

    cases = [
        ("sma", lambda *a: chart.sma(a[0], 20), (c,), (cl,), None, lambda: talib.SMA(c, 20)),
        ("ema", lambda *a: chart.ema(a[0], 20), (c,), (cl,), None, lambda: talib.EMA(c, 20)),
        ("rsi", lambda *a: chart.rsi(a[0], 14), (c,), (cl,), None, lambda: talib.RSI(c, 14)),
        ("bollinger_bands", lambda *a: chart.bollinger_bands(a[0], 20, 2.0), (c,), (cl,),
         ("middle", "upper", "lower"), lambda: talib.BBANDS(c, 20, 2.0, 2.0, 0)),
        ("macd", lambda *a: chart.macd(a[0], 12, 26, 9), (c,), (cl,), ("line", "signal", "histogram"),
         lambda: talib.MACD(c, 12, 26, 9)),
        ("atr", lambda *a: chart.atr(*a, 14), (h, l, c), (hl_, ll_, cl), None, lambda: talib.ATR(h, l, c, 14)),
        ("adx", lambda *a: chart.adx(*a, 14), (h, l, c), (hl_, ll_, cl), ("adx",),
         lambda: talib.ADX(h, l, c, 14)),
        ("williams_r", lambda *a: chart.williams_r(*a, 14), (h, l, c), (hl_, ll_, cl), None,
         lambda: talib.WILLR(h, l, c, 14)),
        ("obv", lambda *a: chart.obv(*a), (c, v), (cl, vl), None, lambda: talib.OBV(c, v)),
    ]

    header = (f"{'indicator':<16} {'arrays ms':>10} {'+outputs ms':>12} {'lists ms':>9} "
              f"{'TA-Lib ms':>10} {'with outputs':>12} {'call alone':>10}")
    print(f"timings, best of {args.repeat} rounds, orvane and TA-Lib alternating (ratios = orvane / TA-Lib, above 1: "
          "orvane slower;")
    print("with outputs: orvane arrays+outputs; call alone: orvane arrays; adx: the ADX line read)")
    print(header)
    print("-" * len(header))
    for name, call, arrays, lists, lines, peer in cases:
        failed = [c for c, err, bound in checks if c.startswith(needs[name]) and not err <= bound]
        if failed:
            print(f"{name:<16} no ratio: the check {', '.join(failed)} fails")
            continue
        t_call, t_out, t_peer = alternate_best([lambda: call(*arrays), lambda: values_of(call(*arrays), lines), peer],
                                               args.repeat)
        t_list = best(lambda: call(*lists), max(1, args.repeat // 2))
        ratio, alone = t_out / t_peer, t_call / t_peer
        print(f"{name:<16} {t_call * 1e3:10.2f} {t_out * 1e3:12.2f} {t_list * 1e3:9.1f} "
              f"{t_peer * 1e3:10.2f} {ratio:10.2f}{'' if ratio <= 2.0 else ' *'}{'':<{0 if ratio > 2.0 else 2}}"
              f"{alone:8.2f}{'' if alone <= 2.0 else ' *'}")
    print()
    print("* above the 2x goal")


if __name__ == "__main__":
    main()
