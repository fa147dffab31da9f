"""bench/chart_vs_talib.py's check of the last timed call of each side, fed stub results (no TA-Lib, no orvane):
TA-Lib's timed outputs checked as the untimed ones under the same labels, the comparisons that read another output
made again only where they read a timed one, and orvane's lines read back and its call on lists held to its call
alone's."""
from types import SimpleNamespace

import numpy as np
import pytest

from bench_modules import load

load("chart_bounds")  # the command imports it by name, as bench/ runs it
chart = load("chart_vs_talib")

BASE = np.linspace(1.0, 2.0, 50)


def result(values):
    return SimpleNamespace(values=np.asarray(values, dtype=np.float64))


def raises():
    raise RuntimeError("no range")


# each side's bound at each bar: a relative 1e-15
BOUND = 1e-15 * BASE


def indicator(check_call=lambda: (BASE.copy(), 2 * BASE)):
    """An indicator shaped as ATR: its timed call one output, its checks reading a second (the true range)."""
    comparisons = [chart.Comparison("ATR", lambda r, out: r.values, lambda out: out[0], BOUND),
                   chart.Comparison("true range from bar 1", lambda r, out: 2 * r.values, lambda out: out[1],
                                    2 * BOUND, reads=(1,))]
    return chart.Indicator("ATR", None, (), (), None, None, check_call, (0, 0), comparisons)


def late(values):
    return np.concatenate([values[:1], values[:-1]])


CASES = [
    ("every side right", {}, True, None),
    ("TA-Lib's timed output one bar late", dict(peer=late(BASE)), False, "ATR"),
    ("TA-Lib's timed output with a NaN", dict(peer=np.where(BASE > 1.5, np.nan, BASE)), False,
     "ATR, every defined bar"),
    ("TA-Lib's timed output twice its tolerance off", dict(peer=BASE + 2 * (2 * BOUND)), False, "ATR"),
    ("orvane's lines read back not its call's", dict(with_outputs=[late(BASE)]), False, "ATR, orvane's timed calls"),
    ("orvane's call on lists not its call's", dict(listed=result(BASE * (1 + 1e-15))), False,
     "ATR, orvane's timed calls"),
    ("TA-Lib's other output raising when read again", dict(check_call=raises), False, "ATR"),
]


@pytest.mark.parametrize("changed, ok, failed", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_the_last_timed_calls_are_checked_as_the_untimed_ones(changed, ok, failed, capsys):
    sides = dict(call=result(BASE), with_outputs=[BASE.copy()], peer=BASE.copy(), listed=result(BASE))
    sides.update({k: v for k, v in changed.items() if k != "check_call"})
    ind = indicator(changed["check_call"]) if "check_call" in changed else indicator()
    assert chart.check_timed(ind, **sides) is ok
    lines = capsys.readouterr().out.splitlines()
    assert lines and all(line.startswith(chart.TIMED) for line in lines), lines
    # the true range reads the untimed call's output alone: not made again
    assert not any("true range" in line for line in lines), lines
    failed_labels = [line.split(": ")[2] for line in lines if "peer check failed:" in line]
    assert failed_labels == ([] if ok else [failed]), lines


def test_a_timed_call_of_several_outputs_is_checked_whole():
    """MACD's shape: the timed call returns every output the checks read, each compared."""
    comparisons = [chart.Comparison(f"MACD {line}", lambda r, out: r.values, lambda out, k=k: out[k], BOUND,
                                    reads=(k,))
                   for k, line in enumerate(("line", "signal", "histogram"))]
    ind = chart.Indicator("MACD", None, (), (), None, None, None, (0, 0, 0), comparisons)
    outputs = (BASE.copy(), BASE * (1 + 1e-14), BASE.copy())
    assert not chart.compare(ind, result(BASE), outputs, timed=3)
    assert chart.compare(ind, result(BASE), (BASE.copy(),) * 3, timed=3)


def test_a_failed_check_names_each_side_s_distance_from_the_exact_value(capsys):
    exact = np.asarray(BASE, dtype=np.longdouble)
    comparison = chart.Comparison("ATR", lambda r, out: r.values, lambda out: out[0], BOUND, exact=lambda: exact)
    ind = chart.Indicator("ATR", None, (), (), None, None, None, (0,), [comparison])
    off = BASE.copy()
    off[7] *= 1 + 1e-13
    assert not chart.compare(ind, result(BASE), (off,))
    line = capsys.readouterr().out.splitlines()[-1]
    assert "TA-Lib against orvane, at bar 7: TA-Lib's is 1.1e-13 from the exact value (past its bound" in line, line
    assert "orvane's is 0 from the exact value (within its bound" in line, line
    assert line.endswith("; no ratio"), line
