"""Sequence statistics and the star L2 discrepancy of row samples."""
import math

import pytest

import orvane
from orvane import statistics as st

ROWS = [[1.0, 2.0], [3.0, 6.0], [5.0, 10.0]]


def test_component_statistics():
    assert st.sequence_mean([[1.0, 2.0], [3.0, 4.0]]) == [2.0, 3.0]
    assert st.sequence_minimum([[1.0, 5.0], [3.0, 2.0]]) == [1.0, 2.0]
    assert st.sequence_maximum([[1.0, 5.0], [3.0, 2.0]]) == [3.0, 5.0]
    assert st.sequence_mean(ROWS) == [3.0, 6.0]
    var = st.sequence_variance(ROWS)
    assert var == [4.000000000000001, 16.000000000000004]
    assert st.sequence_standard_deviation(ROWS) == [math.sqrt(v) for v in var]
    assert st.sequence_error_estimate(ROWS) == [math.sqrt(v) / math.sqrt(3.0) for v in var]
    assert st.sequence_mean([[1e9 + 1], [1e9 + 2], [1e9 + 3]]) == [1000000002.0]
    # a zero-weight row counts in the extremes, not in the mean
    assert st.sequence_mean([[1.0], [3.0], [100.0]], weights=[1.0, 1.0, 0.0]) == [2.0]
    assert st.sequence_maximum([[1.0], [3.0], [100.0]], weights=[1.0, 1.0, 0.0]) == [100.0]


def test_matrices():
    cov = st.covariance_matrix(ROWS)
    assert len(cov) == 2 and all(len(row) == 2 for row in cov)
    assert cov[0][1] == cov[1][0]
    assert cov[0] + cov[1] == pytest.approx([4.0, 8.0, 8.0, 16.0], rel=1e-15)
    rho = st.correlation_matrix(ROWS)
    assert rho[0] + rho[1] == pytest.approx([1.0, 1.0, 1.0, 1.0], rel=1e-15)
    rho = st.correlation_matrix([[2.0, 5.0, 1.0], [2.0, 5.0, 2.0], [2.0, 5.0, 4.0]])
    assert rho == [[1.0, 1.0, 0.0], [1.0, 1.0, 0.0], [0.0, 0.0, 1.0]]
    # fresh lists
    assert st.covariance_matrix(ROWS) is not cov and st.covariance_matrix(ROWS)[0] is not cov[0]


@pytest.mark.parametrize("call,message", [
    (lambda: st.sequence_mean([]), "sequence dimension must be in 1..=256"),
    (lambda: st.sequence_mean([[]]), "sequence dimension must be in 1..=256"),
    (lambda: st.sequence_mean([[0.0] * 257]), "sequence dimension must be in 1..=256"),
    (lambda: st.sequence_mean([[0.0]] * 100001), "sequence rows must be in 1..=100000"),
    (lambda: st.sequence_mean([[0.0] * 256] * 4000), "sequence component limit exceeded"),
    (lambda: st.covariance_matrix([[0.0] * 250] * 2000), "sequence matrix work limit exceeded"),
    (lambda: st.correlation_matrix([[0.0] * 250] * 2000), "sequence matrix work limit exceeded"),
    (lambda: st.sequence_variance([[1.0, 2.0]]), "sequence moments require at least two rows"),
    (lambda: st.covariance_matrix([[1.0, 2.0]]), "sequence moments require at least two rows"),
    (lambda: st.sequence_mean([[1.0], [2.0]], weights=[0.0, 0.0]), "sequence total weight must be positive"),
    (lambda: st.sequence_minimum([[1.0], [2.0]], weights=[0.0, 0.0]), "sequence total weight must be positive"),
    (lambda: st.sequence_mean([[1.0], [2.0]], weights=[1.0]), "sequence weight length mismatch"),
    (lambda: st.sequence_mean([[1.0], [float("nan")]]), "nonfinite sequence sample"),
    (lambda: st.sequence_mean([[1.0], [2.0]], weights=[1.0, -1.0]), "invalid sequence weight"),
    (lambda: st.sequence_mean([[1.0], [2.0]], weights=[1e308, 1e308]), "sequence weight sum overflow"),
    (lambda: st.sequence_variance([[-1e308], [1e308]]), "sequence statistic result is nonfinite"),
    (lambda: st.discrepancy([[0.5]]), "discrepancy dimension must be at least two"),
    (lambda: st.discrepancy([]), "discrepancy dimension must be at least two"),
    (lambda: st.discrepancy([[0.5, 0.5]] * 4097), "discrepancy row limit exceeded"),
    (lambda: st.discrepancy([[0.5] * 6] * 4096), "discrepancy pair work limit exceeded"),
    (lambda: st.discrepancy([[0.5, 0.5], [0.5, 0.5]], weights=[1.0, 0.5]), "discrepancy requires unit weights"),
    (lambda: st.discrepancy([[0.5, 1.5], [0.5, 0.5]], weights=[1.0, float("nan")]),
     "discrepancy requires unit weights"),
    (lambda: st.discrepancy([[0.5, 0.5]], weights=[1.0, 1.0]), "discrepancy weight length mismatch"),
    (lambda: st.discrepancy([[0.5, 1.5]]), "discrepancy coordinates must be finite and in [0,1]"),
    (lambda: st.discrepancy([[0.5, float("nan")]]), "discrepancy coordinates must be finite and in [0,1]"),
])
def test_refusals(located, call, message):
    with located(message):
        call()


@pytest.mark.parametrize("f,rows", [
    (st.sequence_mean, [[0.5, 0.5], [0.5]]),
    (st.sequence_mean, [[0.5], [0.5, 0.25]]),  # the first row fixes the dimension
    (st.covariance_matrix, [[0.5, 0.5], [0.5, 0.5, 0.5]]),
    (st.discrepancy, [[0.5, 0.5], [0.5]]),
    (st.discrepancy, [[0.5, 0.5], [0.5, 0.5, 0.5]]),
])
def test_ragged_rows_raise_the_plain_message(f, rows):
    with pytest.raises(orvane.OrvaneError, match=r"^sample rows must be rectangular$"):
        f(rows)


def test_shape_is_checked_before_the_rows():
    # a ragged sample beyond the limits reports the limit
    rows = [[0.0] * 257, [0.0]]
    with pytest.raises(orvane.OrvaneError, match="sequence dimension must be in 1..=256$"):
        st.sequence_mean(rows)
    with pytest.raises(orvane.OrvaneError, match="discrepancy row limit exceeded$"):
        st.discrepancy([[0.5, 0.5]] * 4097 + [[0.5]])


def test_discrepancy():
    assert st.discrepancy([[0.5, 0.5]]) == 0.2825970826302195
    pts = [[(i + 0.5) / 8, ((i * 5) % 8 + 0.5) / 8] for i in range(8)]
    assert st.discrepancy(pts, weights=[1.0] * 8) == st.discrepancy(pts)
    assert st.discrepancy([[-0.0, 1.0]]) >= 0.0


def test_argument_conversion():
    with pytest.raises(TypeError, match="samples"):
        st.sequence_mean("ab")
    with pytest.raises(TypeError, match="samples"):
        st.sequence_mean(["ab"])
    with pytest.raises(TypeError, match="weights"):
        st.discrepancy([[0.5, 0.5]], weights="1")
    assert st.sequence_mean(((1, 2), (3, 4))) == [2.0, 3.0]
