"""bench/chart_vs_talib.py's checks of TA-Lib's outputs, fed stub results (no TA-Lib, no orvane): the comparisons
that read another output made only where they read a timed one, the side that is off named, and TA-Lib's timed
result held to the outputs its check read, in the form its timed call returns them."""
from types import SimpleNamespace

import numpy as np
import pytest

from bench_modules import load

load("chart_bounds")  # the command imports it by name, as bench/ runs it
chart = load("chart_vs_talib")

BASE = np.linspace(1.0, 2.0, 50)


def result(values):
    return SimpleNamespace(values=np.asarray(values, dtype=np.float64))


# each side's bound at each bar: a relative 1e-15
BOUND = 1e-15 * BASE


def indicator(check_call=lambda: (BASE.copy(), 2 * BASE)):
    """An indicator shaped as ATR: its timed call one output, its checks reading a second (the true range)."""
    comparisons = [chart.Comparison("ATR", lambda r, out: r.values, lambda out: out[0], BOUND),
                   chart.Comparison("true range from bar 1", lambda r, out: 2 * r.values, lambda out: out[1],
                                    2 * BOUND, reads=(1,))]
    return chart.Indicator("ATR", None, (), (), None, None, check_call, (0, 0), comparisons)


@pytest.mark.parametrize("peer_is_check, timed_form", [(False, "its first output"), (True, "every output")],
                         ids=["one output, another read by the check", "the check's own call"])
def test_the_peers_timed_result_is_held_to_the_outputs_its_check_read(peer_is_check, timed_form):
    """TA-Lib's timed call is held bit for bit to the checked outputs, in the form it returns them: its one output
    where the check reads others beside it (ATR and the true range), the whole tuple where the check's call is the
    timed one (MACD's three lines)."""
    outputs = (BASE.copy(), 2 * BASE)
    ind = indicator(lambda: outputs)
    ind.call, ind.arrays = (lambda: result(BASE)), ()
    if peer_is_check:
        ind.peer = ind.check_call
    ours, peer = chart.check(ind)
    assert ours.values is not None
    assert peer is (outputs if peer_is_check else outputs[0]), timed_form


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
