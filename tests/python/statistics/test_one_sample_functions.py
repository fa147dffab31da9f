"""The fifteen one-sample statistics functions."""
import math

import pytest

import orvane
from orvane import statistics as st

X = [-3.0, -1.0, 2.0, 4.0, 5.0, -2.0]


def test_values_of_every_function():
    m = 5.0 / 6.0
    below_mean = [-3.0, -1.0, -2.0]
    semi = 3 / 2 * sum((x - m) ** 2 for x in below_mean) / 3
    assert st.mean(X) == pytest.approx(m, abs=1e-15)
    assert st.variance([1.0, 2.0, 3.0, 4.0]) == pytest.approx(5 / 3, abs=1e-15)
    assert st.standard_deviation([1.0, 2.0, 3.0, 4.0]) == pytest.approx(math.sqrt(5 / 3), abs=1e-15)
    assert st.percentile(X, 0.5) == -1.0
    assert st.top_percentile(X, 0.5) == 2.0
    assert st.value_at_risk(X, 0.9) == 3.0
    assert st.potential_upside(X, 0.9) == 5.0
    assert st.semi_variance(X) == pytest.approx(semi, abs=1e-14)
    assert st.semi_deviation(X) == pytest.approx(math.sqrt(semi), abs=1e-14)
    assert st.downside_variance([-1.0, -3.0, 2.0]) == 10.0
    assert st.downside_deviation([-1.0, -3.0, 2.0]) == math.sqrt(10.0)
    assert st.regret(X, -0.5) == pytest.approx(3 / 2 * (6.25 + 0.25 + 2.25) / 3, abs=1e-14)
    assert st.shortfall(X, 0.0) == 0.5
    assert st.average_shortfall(X, 0.0) == 2.0
    tail = [-20.0, -10.0] + [float(i) for i in range(1, 19)]
    assert st.expected_shortfall(tail, 0.9) == 20.0


def test_weights_and_their_absence():
    assert st.mean([1.0, 2.0, 3.0]) == 2.0
    assert st.mean([1.0, 2.0, 3.0], weights=None) == 2.0
    assert st.mean([1.0, 2.0, 3.0], weights=[0.0, 0.0, 1.0]) == 3.0
    assert st.mean([1, 2, 3], weights=(1, 1, 2)) == 2.25  # ints convert
    assert st.mean([1.0, 3.0], weights=[1.0, -0.0]) == 1.0
    assert st.percentile([1.0, 2.0, 3.0], 0.5, weights=[1.0, 0.0, 1.0]) == 1.0


@pytest.mark.parametrize("call,message", [
    (lambda: st.mean([]), "empty sample set"),
    (lambda: st.mean([1.0, float("nan")]), "nonfinite observation at index 1"),
    (lambda: st.mean([1.0, 2.0], weights=[1.0]), "observation and weight lengths differ"),
    # the weight count is checked before any observation
    (lambda: st.mean([float("nan"), 2.0], weights=[1.0]), "observation and weight lengths differ"),
    (lambda: st.mean([1.0, 2.0], weights=[0.0, 0.0]), "total weight must be finite and positive"),
    (lambda: st.mean([1.0, 2.0], weights=[1.0, -1.0]), "invalid weight at index 1"),
    (lambda: st.mean([1.0, 2.0], weights=[float("inf"), 1.0]), "invalid weight at index 0"),
    (lambda: st.value_at_risk([1.0, 2.0], 1.0), "confidence must be in [0.9, 1)"),
    (lambda: st.expected_shortfall([1.0, 2.0], 0.5), "confidence must be in [0.9, 1)"),
    (lambda: st.potential_upside([1.0, 2.0], float("nan")), "confidence must be in [0.9, 1)"),
    (lambda: st.percentile([1.0, 2.0], 0.0), "percentile must be in (0, 1]"),
    (lambda: st.percentile([1.0, 2.0], -0.0), "percentile must be in (0, 1]"),
    (lambda: st.top_percentile([1.0, 2.0], 1.5), "percentile must be in (0, 1]"),
    (lambda: st.regret([1.0, 2.0], float("inf")), "target must be finite"),
    (lambda: st.shortfall([1.0, 2.0], float("nan")), "target must be finite"),
    (lambda: st.regret([1.0, 2.0], 0.5), "no positive-weight data below the target"),
    (lambda: st.regret([1.0, 2.0], 1.5), "samples under target <= 1: insufficient"),
    (lambda: st.average_shortfall([1.0, 2.0], 1.0), "no positive-weight data below the target"),
    (lambda: st.downside_variance([1.0, 2.0]), "no positive-weight data below the target"),
    (lambda: st.downside_variance([-1.0, 2.0]), "samples under target <= 1: insufficient"),
    (lambda: st.downside_deviation([-1.0, -3.0, 2.0], weights=[0.0, 0.0, 1.0]),
     "no positive-weight data below the target"),
    (lambda: st.semi_variance([1.0, 1.0]), "no positive-weight data below the target"),
    (lambda: st.semi_deviation([1e308, 1e308, -1.0]), "statistic result is nonfinite"),
    (lambda: st.expected_shortfall([-3.0, -1.0, 2.0, 4.0], 0.95),
     "no positive-weight data below the value-at-risk threshold"),
    (lambda: st.variance([1.0]), "sample number <= 1: insufficient"),
    (lambda: st.mean([1e308, 1e308]), "statistic result is nonfinite"),
])
def test_refusals(located, call, message):
    with located(message):
        call()


def test_accepted_edges():
    assert st.value_at_risk([1.0, 2.0], 0.9) == -0.0
    assert math.copysign(1.0, st.value_at_risk([1.0, 2.0], 0.9)) == -1.0
    assert st.percentile([1.0, 2.0], 1.0) == 2.0
    assert st.shortfall([1.0, 2.0], 0.5) == 0.0  # shortfall needs no tail


def test_argument_errors_name_the_argument():
    with pytest.raises(TypeError, match="observations"):
        st.mean("123")
    with pytest.raises(TypeError, match="probability"):
        st.percentile([1.0], "0.5")
    with pytest.raises(TypeError, match="weights"):
        st.mean([1.0], weights=["a"])
    with pytest.raises(TypeError):
        st.mean([1.0], [1.0])  # weights are keyword-only


def test_user_float_errors_pass_through():
    class Bad:
        def __float__(self):
            raise KeyError("mine")
    with pytest.raises(KeyError, match="mine"):
        st.mean([1.0, Bad()])


def test_inputs_are_not_modified():
    x = [3.0, 1.0, 2.0]
    w = [1.0, 2.0, 3.0]
    st.percentile(x, 0.5, weights=w)
    assert x == [3.0, 1.0, 2.0] and w == [1.0, 2.0, 3.0]
