"""IncrementalStatistics: streaming weighted moments with transactional updates."""
import inspect
import math
import re
import struct
from fractions import Fraction

import pytest

import orvane
from orvane.statistics import IncrementalStatistics

INVALID = "statistics values and nonnegative weights must be finite"
NONFINITE_STATE = "statistics accumulator state is nonfinite"
EMPTY_BATCH = "statistics batch must not be empty"


def own(message):
    """A failure found by the binding itself, located in its own source."""
    return pytest.raises(
        orvane.OrvaneError, match=r"^py/statistics/incremental_statistics\.cpp:\d+: " + re.escape(message) + "$")


def core(message):
    return pytest.raises(orvane.OrvaneError, match=r"^core/[\w/]+\.cpp:\d+: " + re.escape(message) + "$")


def state(s):
    """Everything observable about an accumulator with at most a few observations."""
    def read(f):
        try:
            return f()
        except orvane.OrvaneError as e:
            return str(e).split(": ", 1)[1]
    names = ["samples", "downside_samples", "weight_sum", "downside_weight_sum", "min", "max", "mean", "variance",
             "skewness", "kurtosis", "downside_variance"]
    return {name: read(getattr(s, name)) for name in names}


def filled(values, weights=None):
    s = IncrementalStatistics()
    s.add_batch(values, weights=weights)
    return s


def ulps(a, b):
    ia, ib = (struct.unpack("<q", struct.pack("<d", x))[0] for x in (a, b))
    return abs(ia - ib)


def test_surface():
    assert IncrementalStatistics.__module__ == "orvane.statistics"
    assert str(inspect.signature(IncrementalStatistics)) == "()"
    assert IncrementalStatistics.add.__text_signature__ == "($self, value, weight=1.0)"
    assert IncrementalStatistics.add_batch.__text_signature__ == "($self, values, *, weights=None)"
    assert IncrementalStatistics.__doc__.startswith("Weighted streaming moments in fixed memory.")


def test_new_accumulator():
    s = IncrementalStatistics()
    assert s.samples() == 0 and s.downside_samples() == 0
    assert s.weight_sum() == 0.0 and s.downside_weight_sum() == 0.0
    with core("sample weight is 0: insufficient"):
        s.mean()
    with core("empty sample set"):
        s.min()


def test_moments_of_one_to_four():
    s = filled([1.0, 2.0, 3.0, 4.0])
    assert s.mean() == 2.5
    assert ulps(s.variance(), 5 / 3) <= 2
    assert ulps(s.error_estimate(), math.sqrt(5 / 12)) <= 2
    assert s.skewness() == 0.0
    assert s.kurtosis() == pytest.approx(-1.2, rel=1e-14)
    assert (s.min(), s.max()) == (1.0, 4.0)


def exact_moments(values, weights):
    """Variance, skewness and excess kurtosis of the stored doubles, in rational arithmetic."""
    x, w = [Fraction(v) for v in values], [Fraction(v) for v in weights]
    n, total = len(x), sum(w)
    mean = sum(a * b for a, b in zip(x, w)) / total
    m2, m3, m4 = (sum(b * (a - mean) ** k for a, b in zip(x, w)) / total for k in (2, 3, 4))
    g1, g2 = float(m3) / float(m2) ** 1.5, float(m4 / m2 ** 2) - 3.0
    return (float(Fraction(n, n - 1) * m2), math.sqrt(n * (n - 1)) / (n - 2) * g1,
            (n - 1) / ((n - 2) * (n - 3)) * ((n + 1) * g2 + 6))


@pytest.mark.parametrize("offset", [1e9, 1e10, 1e11, 1e12])
@pytest.mark.parametrize("weights", [[1.6, 1.8, 1.3, 1.5], [0.3, 1.0, 2.7, 0.9], None],
                         ids=["weighted", "other_weights", "unweighted"])
def test_data_on_a_large_offset(offset, weights):
    # each update loses about an ulp of the offset: an error of some
    # offset x eps over the spread, whatever the weights
    values = [offset + 0.1, offset - 0.1, offset + 0.6, offset + 0.1]
    variance, skewness, kurtosis = exact_moments(values, weights or [1.0] * 4)
    s = filled(values, weights)
    assert s.variance() == pytest.approx(variance, rel=4e-15 * offset)
    assert s.skewness() == pytest.approx(skewness, abs=1e-14 * offset)
    assert s.kurtosis() == pytest.approx(kurtosis, abs=2e-13 * offset)


def test_zero_weight_observation_counts_only():
    s = IncrementalStatistics()
    s.add(2.0, 0.0)
    assert s.samples() == 1
    assert (s.min(), s.max()) == (2.0, 2.0)
    with core("sample weight is 0: insufficient"):
        s.mean()
    s.add(1.0, -0.0)
    assert s.samples() == 2 and s.weight_sum() == 0.0


@pytest.mark.parametrize("value,weight", [
    (math.nan, 1.0), (math.inf, 1.0), (1.0, -1.0), (1.0, math.inf), (1.0, math.nan),
])
def test_invalid_observation_changes_nothing(value, weight):
    s = filled([1.0, -2.0])
    before = state(s)
    with own(INVALID):
        s.add(value, weight)
    with own(INVALID):
        s.add_batch([3.0, value], weights=[1.0, weight])
    assert state(s) == before


def test_overflowing_addition_is_refused():
    s = IncrementalStatistics()
    empty = state(s)
    with own(NONFINITE_STATE):
        s.add(1e200)
    assert state(s) == empty

    s.add(1.0)
    one = state(s)
    assert one["samples"] == 1 and one["mean"] == 1.0
    with own(NONFINITE_STATE):
        s.add(1e200)
    with own(NONFINITE_STATE):
        s.add_batch([2.0, 1e200])
    assert state(s) == one


def test_batch_checks_come_first():
    s = filled([1.0])
    before = state(s)
    with own(EMPTY_BATCH):
        s.add_batch([])
    with own(EMPTY_BATCH):
        s.add_batch([], weights=[])
    with own(EMPTY_BATCH):
        s.add_batch([], weights=[1.0])
    with own("observation and weight lengths differ"):
        s.add_batch([1.0, 2.0], weights=[1.0])
    with own(INVALID):
        s.add_batch([1.0, math.nan])
    assert state(s) == before
    with pytest.raises(TypeError):
        s.add_batch("12")
    with pytest.raises(TypeError):
        s.add_batch([1.0], [1.0])  # weights is keyword-only


def test_batch_equals_single_additions():
    values, weights = [0.5, -1.5, 3.0, -0.25, 7.0], [1.0, 2.0, 0.0, 0.5, 1.5]
    single = IncrementalStatistics()
    for v, w in zip(values, weights):
        single.add(v, w)
    assert state(filled(values, weights)) == state(single)


def test_downside():
    s = filled([-1.0, -3.0, 2.0])
    assert s.downside_samples() == 2
    assert s.downside_weight_sum() == 2.0
    assert s.downside_variance() == 10.0  # 2 / 1 x (1 + 9) / 2
    assert s.downside_deviation() == math.sqrt(10.0)
    with core("sample number <= 1: insufficient"):
        filled([-1.0, 0.0]).downside_variance()


def test_result_that_is_not_finite():
    s = filled([1.0, 2.0, 3.0], weights=[0.0, 0.0, 0.0])
    with own("statistics result is nonfinite"):
        s.skewness()
    with core("sample number <= 2: insufficient"):
        filled([1.0, 2.0]).skewness()
    with core("sample number <= 3: insufficient"):
        filled([1.0, 2.0, 3.0]).kurtosis()


def test_reset():
    s = filled([-1.0, 2.0, -3.0])
    assert s.reset() is None
    assert state(s) == state(IncrementalStatistics())
    s.add(4.0)
    assert s.mean() == 4.0 and s.min() == 4.0


class Reentrant:
    def __init__(self, value, callback):
        self.value, self.callback = value, callback

    def __float__(self):
        self.callback()
        return self.value


def test_additions_take_the_object_exclusively():
    s = filled([1.0])
    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        s.add(Reentrant(2.0, s.samples))
    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        s.add_batch([Reentrant(2.0, s.mean)])
    assert s.samples() == 1
