"""Performance ratios, maximum drawdown and benchmark beta."""
import math

import pytest

from orvane import statistics as st


def test_sharpe_ratio():
    # mean 0.02, sample deviation 0.01: 2 sqrt(12)
    assert st.sharpe_ratio([0.01, 0.02, 0.03], 0.0, periods_per_year=12) == pytest.approx(
        6.928203230275509, rel=1e-15)
    assert st.sharpe_ratio([0.01, 0.02, 0.03], 0.01, periods_per_year=1) == pytest.approx(1.0, rel=1e-14)


def test_sortino_ratio_and_target_downside_deviation():
    assert st.sortino_ratio([-0.01, 0.02, 0.03], 0.0, periods_per_year=1) == pytest.approx(
        2.3094010767585034, rel=1e-15)
    assert st.target_downside_deviation([0.01, 0.02], 0.0) == 0.0
    assert st.target_downside_deviation([0.01], 0.0) == 0.0
    assert st.target_downside_deviation([0.01, 0.02], 0.02) == pytest.approx(0.01 * math.sqrt(0.5), rel=1e-15)


@pytest.mark.parametrize("call,message", [
    (lambda: st.sharpe_ratio([0.01, 0.01], 0.0, periods_per_year=12), "performance ratio denominator is zero"),
    (lambda: st.sharpe_ratio([0.01], 0.0, periods_per_year=12), "insufficient return observations"),
    # the frequency is checked before the returns are looked at
    (lambda: st.sharpe_ratio([], float("nan"), periods_per_year=0), "periods per year must be finite and positive"),
    (lambda: st.sortino_ratio([float("nan")], 0.0, periods_per_year=float("inf")),
     "periods per year must be finite and positive"),
    (lambda: st.sharpe_ratio([0.01, 0.02], float("nan"), periods_per_year=12), "per-period target must be finite"),
    (lambda: st.sharpe_ratio([0.01, float("inf")], 0.0, periods_per_year=12), "return observations must be finite"),
    (lambda: st.sharpe_ratio([1e308, 0.0], -1e308, periods_per_year=12), "nonfinite excess return"),
    (lambda: st.sortino_ratio([0.01, 0.02], 0.0, periods_per_year=12), "performance ratio denominator is zero"),
    (lambda: st.target_downside_deviation([], 0.0), "insufficient return observations"),
    (lambda: st.maximum_drawdown([]), "maximum drawdown requires at least one NAV value"),
    (lambda: st.maximum_drawdown([100.0, 0.0]), "NAV value at index 1 must be finite and strictly positive"),
    (lambda: st.benchmark_beta([0.01], [0.02]), "benchmark beta requires at least two observations"),
    (lambda: st.benchmark_beta([0.01, 0.02], [0.02]), "asset and benchmark lengths differ"),
    (lambda: st.benchmark_beta([0.01, 0.02], [0.02, 0.03], weights=[1.0]), "benchmark beta weight length mismatch"),
    (lambda: st.benchmark_beta([0.01, 0.02], [0.02, 0.02]), "benchmark variance must be positive"),
    (lambda: st.benchmark_beta([2.0, 4.0, 6.0], [1.0, 2.0, 3.0], weights=[0.0, 0.0, 1.0]),
     "benchmark variance must be positive"),
    (lambda: st.benchmark_beta([2.0, 4.0, 6.0], [1.0, 2.0, 3.0], weights=[0.0, 0.0, 0.0]),
     "sequence total weight must be positive"),
    (lambda: st.benchmark_beta([0.0] * 100001, [0.0] * 100001), "sequence rows must be in 1..=100000"),
    (lambda: st.benchmark_beta([0.01, float("nan")], [0.02, 0.03]), "nonfinite sequence sample"),
    (lambda: st.benchmark_beta([0.01, 0.02], [0.02, 0.03], weights=[1.0, -1.0]), "invalid sequence weight"),
])
def test_refusals(located, call, message):
    with located(message):
        call()


def test_periods_per_year_is_keyword_only_and_required():
    with pytest.raises(TypeError, match="periods_per_year"):
        st.sharpe_ratio([0.01, 0.02], 0.0)
    with pytest.raises(TypeError):
        st.sharpe_ratio([0.01, 0.02], 0.0, 12)
    with pytest.raises(TypeError, match="periods_per_year"):
        st.sortino_ratio([0.01, 0.02], 0.0)


@pytest.mark.parametrize("nav,expected", [
    ([100.0, 120.0, 90.0, 120.0, 60.0, 130.0], (0.5, 1, 4)),
    ([100.0], (0.0, 0, 0)),
    ([1.0, 2.0, 3.0], (0.0, 0, 0)),
    ([100.0, 50.0, 100.0, 50.0], (0.5, 0, 1)),
])
def test_maximum_drawdown(nav, expected):
    r = st.maximum_drawdown(nav)
    assert (r.drawdown, r.peak_index, r.trough_index) == expected


def test_benchmark_beta():
    assert st.benchmark_beta([2.0, 4.0, 6.0], [1.0, 2.0, 3.0]) == 2.0
    assert st.benchmark_beta([2.0, 4.0, 6.0], [1.0, 2.0, 3.0], weights=None) == 2.0
    # a doubled weight is the row repeated: the count correction cancels in the ratio
    assert st.benchmark_beta([1.0, 2.0, 4.0], [1.0, 3.0, 2.0], weights=[1.0, 2.0, 1.0]) == pytest.approx(
        st.benchmark_beta([1.0, 2.0, 2.0, 4.0], [1.0, 3.0, 3.0, 2.0]), rel=1e-14)
