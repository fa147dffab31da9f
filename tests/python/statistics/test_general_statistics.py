"""GeneralStatistics: weighted samples, moments, percentiles and risk measures."""
import inspect
import math
import re
import sys

import pytest

import orvane
from orvane.statistics import GeneralStatistics

MAX = sys.float_info.max
INVALID = "observations must be finite and weights finite and nonnegative"
NONFINITE_TOTAL = "total weight would be nonfinite"
NONFINITE = "statistic result is nonfinite"
NO_WEIGHT_BELOW = "no positive-weight data below the target"


def filled(values, weights=None):
    s = GeneralStatistics()
    s.add_batch(values, weights=weights)
    return s


def located(message):
    """A core refusal: OrvaneError located in a core source file."""
    return pytest.raises(orvane.OrvaneError, match=r"^core/[\w/]+\.cpp:\d+: " + re.escape(message) + "$")


def plain_value_error(message):
    return pytest.raises(ValueError, match="^" + re.escape(message) + "$")


def test_surface():
    names = orvane.statistics.__all__
    assert names[names.index("GeneralStatistics") + 1] == "IncrementalStatistics"
    assert GeneralStatistics.__module__ == "orvane.statistics"
    assert str(inspect.signature(GeneralStatistics)) == "()"
    assert GeneralStatistics.add.__text_signature__ == "($self, value, weight=1.0)"
    assert GeneralStatistics.add_batch.__text_signature__ == "($self, observations, *, weights=None)"
    assert GeneralStatistics.percentile.__text_signature__ == "($self, probability)"
    assert GeneralStatistics.value_at_risk.__text_signature__ == "($self, confidence)"
    assert GeneralStatistics.regret.__text_signature__ == "($self, target)"
    assert GeneralStatistics.__doc__.startswith("A weighted sample accumulator")


def test_moments_of_one_to_four():
    s = filled([1.0, 2.0, 3.0, 4.0])
    assert s.samples() == 4
    assert s.weight_sum() == 4.0
    assert s.mean() == 2.5
    assert s.variance() == 1.6666666666666667
    assert s.standard_deviation() == math.sqrt(1.6666666666666667)
    assert s.error_estimate() == pytest.approx(math.sqrt(5 / 12), rel=1e-15)
    assert s.skewness() == 0.0
    # (n - 1) / ((n - 2)(n - 3)) ((n + 1) g2 + 6) with g2 = 2.5625 / 1.5625 - 3
    assert s.kurtosis() == pytest.approx(-1.2, rel=1e-14)
    assert (s.min(), s.max()) == (1.0, 4.0)


def test_zero_weight_sample_is_stored_but_weighs_nothing():
    s = GeneralStatistics()
    assert s.add(1.0, 0.0) is None
    assert s.samples() == 1
    assert s.weight_sum() == 0.0
    with plain_value_error(NONFINITE):
        s.mean()
    assert (s.min(), s.max()) == (1.0, 1.0)


def test_empty_accumulator():
    s = GeneralStatistics()
    assert s.samples() == 0
    assert math.copysign(1.0, s.weight_sum()) == -1.0  # -0.0
    for query in (s.mean, s.min, s.max):
        with located("empty sample set"):
            query()
    with located("sample number <= 1: insufficient"):
        s.variance()
    with located("empty sample set"):
        s.percentile(0.5)
    with located("empty sample set"):
        s.shortfall(0.0)


@pytest.mark.parametrize("method,count,message", [
    ("variance", 1, "sample number <= 1: insufficient"),
    ("standard_deviation", 1, "sample number <= 1: insufficient"),
    ("error_estimate", 1, "sample number <= 1: insufficient"),
    ("skewness", 2, "sample number <= 2: insufficient"),
    ("kurtosis", 3, "sample number <= 3: insufficient"),
])
def test_too_few_samples_is_a_core_refusal(method, count, message):
    s = filled([float(i) for i in range(count)])
    with located(message):
        getattr(s, method)()


def test_moment_of_identical_values_is_nonfinite():
    with plain_value_error(NONFINITE):
        filled([2.0, 2.0, 2.0]).skewness()


@pytest.mark.parametrize("value,weight", [
    (math.nan, 1.0), (math.inf, 1.0), (-math.inf, 1.0),
    (1.0, -1.0), (1.0, math.inf), (1.0, math.nan),
])
def test_invalid_observation(value, weight):
    s = filled([5.0])
    with plain_value_error(INVALID):
        s.add(value, weight)
    with plain_value_error(INVALID):
        s.add_batch([2.0, value], weights=[1.0, weight])
    assert s.samples() == 1


def test_negative_zero_weight_is_zero():
    s = GeneralStatistics()
    s.add(1.0, -0.0)
    s.add_batch([2.0], weights=[-0.0])
    assert s.samples() == 2
    assert s.weight_sum() == 0.0


def test_total_weight_must_stay_finite():
    s = GeneralStatistics()
    s.add(1.0, 1e308)
    with plain_value_error(NONFINITE_TOTAL):
        s.add(2.0, 1e308)
    assert s.samples() == 1
    assert s.weight_sum() == 1e308

    batch = GeneralStatistics()
    with plain_value_error(NONFINITE_TOTAL):
        batch.add_batch([1.0, 2.0], weights=[1e308, 1e308])
    assert batch.samples() == 0
    with plain_value_error(NONFINITE_TOTAL):
        s.add_batch([3.0], weights=[1e308])  # counts what is already stored
    assert s.samples() == 1


def test_add_batch_is_all_or_nothing():
    s = filled([4.0, 3.0])
    s.percentile(0.5)  # sorted now
    with plain_value_error(INVALID):
        s.add_batch([1.0, 2.0, math.nan])
    assert s.samples() == 2 and s.mean() == 3.5
    with plain_value_error("observation and weight lengths differ"):
        s.add_batch([1.0, 2.0], weights=[1.0])
    with plain_value_error("observation and weight lengths differ"):
        s.add_batch([], weights=[1.0])
    s.add_batch([])
    s.add_batch([], weights=[])
    assert s.samples() == 2
    s.add_batch((1.0, 2), weights=[3.0, 0.0])
    assert s.samples() == 4
    assert s.weight_sum() == 5.0
    assert s.percentile(0.6) == 1.0  # the batch is part of the next sort


def test_add_batch_argument_conversion():
    s = GeneralStatistics()
    with pytest.raises(TypeError):
        s.add_batch("12")
    with pytest.raises(TypeError):
        s.add_batch([1.0, "2"])
    with pytest.raises(TypeError):
        s.add_batch([1.0], [1.0])  # weights is keyword-only
    with pytest.raises(TypeError):
        s.add("1")
    assert s.samples() == 0


def test_percentiles():
    s = filled([4.0, 1.0, 3.0, 2.0])
    assert s.percentile(0.5) == 2.0
    assert s.percentile(1.0) == 4.0
    assert s.top_percentile(0.25) == 4.0
    assert s.top_percentile(1.0) == 1.0
    for p in (0.0, 1.5, -0.1, math.nan):
        with plain_value_error("percentile must be in (0, 1]"):
            s.percentile(p)
        with plain_value_error("percentile must be in (0, 1]"):
            s.top_percentile(p)
    with located("empty sample set"):
        filled([1.0, 2.0], weights=[0.0, 0.0]).percentile(0.5)


def test_percentile_after_a_later_add():
    s = filled([1.0, 2.0, 3.0])
    assert s.percentile(0.3) == 1.0
    s.add(-5.0)
    assert s.percentile(0.25) == -5.0
    assert s.top_percentile(0.25) == 3.0


def test_weight_sum_after_a_sort_runs_in_the_sorted_order():
    # Stored in this order the weights sum to MAX; sorted by value the two
    # small ones come first, reach half an ulp of MAX together and round the
    # sum up to inf. An add checks against the sum in the current order.
    s = GeneralStatistics()
    s.add(10.0, MAX)
    s.add(1.0, 2.0**969)
    s.add(2.0, 2.0**969)
    assert s.weight_sum() == MAX
    assert s.percentile(0.5) == 10.0
    assert s.weight_sum() == math.inf
    with plain_value_error(NONFINITE_TOTAL):
        s.add(3.0, 0.0)
    assert s.samples() == 3


def test_value_at_risk_and_potential_upside():
    assert filled([-3.0, -1.0, 2.0, 4.0]).value_at_risk(0.95) == 3.0
    var = filled([1.0, 2.0, 3.0]).value_at_risk(0.95)
    assert var == 0.0 and math.copysign(1.0, var) == -1.0
    assert filled([1.0, 2.0, 3.0]).potential_upside(0.95) == 3.0
    s = filled([1.0, 2.0])
    for c in (0.5, 1.0, math.nan):
        for method in (s.value_at_risk, s.potential_upside, s.expected_shortfall):
            with located(f"percentile ({'NaN' if math.isnan(c) else f'{c:g}'}) out of range [0.9, 1.0)"):
                method(c)


def test_expected_shortfall():
    s = filled([-20.0, -10.0] + [float(i) for i in range(1, 19)])
    assert s.value_at_risk(0.9) == 10.0
    assert s.expected_shortfall(0.9) == 20.0
    with plain_value_error(NO_WEIGHT_BELOW):
        filled([-3.0, -1.0, 2.0, 4.0]).expected_shortfall(0.95)
    # below the threshold -4 only a weightless sample
    with plain_value_error(NO_WEIGHT_BELOW):
        filled([-9.0, -4.0, 1.0], weights=[0.0, 2.0, 18.0]).expected_shortfall(0.95)
    with located("empty sample set"):
        GeneralStatistics().expected_shortfall(0.95)


def test_regret():
    assert filled([-2.0, -1.0, 5.0]).regret(0.0) == 5.0
    with located("samples under target <= 1: insufficient"):
        filled([-2.0, 1.0, 5.0]).regret(0.0)
    with plain_value_error(NO_WEIGHT_BELOW):
        filled([1.0, 5.0]).regret(0.0)
    with plain_value_error(NO_WEIGHT_BELOW):
        filled([-1.0, -2.0, 5.0], weights=[0.0, 0.0, 1.0]).regret(0.0)
    for t in (math.inf, -math.inf, math.nan):
        with plain_value_error("target must be finite"):
            filled([-2.0, -1.0]).regret(t)


def test_semi_and_downside_moments():
    s = filled([1.0, 2.0, 3.0, 4.0])
    assert s.semi_variance() == 2.5
    assert s.semi_deviation() == math.sqrt(2.5)
    d = filled([-2.0, -1.0, 5.0, -0.5])
    assert d.downside_variance() == pytest.approx(3 / 2 * (4 + 1 + 0.25) / 3, rel=1e-15)
    assert d.downside_deviation() == math.sqrt(d.downside_variance())
    with plain_value_error(NO_WEIGHT_BELOW):
        filled([1.0, 2.0]).downside_deviation()
    with located("samples under target <= 1: insufficient"):
        filled([-1.0, 2.0]).downside_variance()
    with plain_value_error(NONFINITE):
        filled([-1.0, -2.0], weights=[0.0, 0.0]).semi_variance()  # the mean is 0/0
    with located("empty sample set"):
        GeneralStatistics().semi_deviation()


def test_shortfall_and_average_shortfall():
    assert filled([-1.0, 1.0]).shortfall(0.0) == 0.5
    assert filled([-1.0, 1.0], weights=[3.0, 1.0]).shortfall(0.0) == 0.75
    assert filled([-1.0, 1.0]).shortfall(-1.0) == 0.0
    with plain_value_error(NONFINITE):
        filled([-1.0], weights=[0.0]).shortfall(0.0)
    assert filled([-2.0, -1.0, 1.0]).average_shortfall(0.0) == 1.5
    with plain_value_error(NO_WEIGHT_BELOW):
        filled([-2.0, 1.0], weights=[0.0, 1.0]).average_shortfall(0.0)
    for method in ("shortfall", "average_shortfall"):
        with plain_value_error("target must be finite"):
            getattr(GeneralStatistics(), method)(math.nan)


def test_reset():
    s = filled([1.0, 2.0])
    s.percentile(0.5)
    assert s.reset() is None
    assert s.samples() == 0
    assert math.copysign(1.0, s.weight_sum()) == -1.0
    s.add(3.0)
    assert s.mean() == 3.0


class Reentrant:
    """A number whose conversion calls back into the accumulator."""

    def __init__(self, value, callback):
        self.value, self.callback = value, callback

    def __float__(self):
        self.callback()
        return self.value


def test_percentile_queries_take_the_object_exclusively():
    s = filled([1.0, 2.0])
    for method in (s.percentile, s.top_percentile, s.value_at_risk, s.potential_upside, s.expected_shortfall):
        with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
            method(Reentrant(0.95, s.mean))
    for method in (s.add, s.add_batch):
        arg = Reentrant(1.0, s.samples)
        with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
            method(arg) if method == s.add else method([arg])
    assert s.samples() == 2


def test_read_queries_share_the_object():
    s = filled([-2.0, -1.0, 5.0])
    assert s.regret(Reentrant(0.0, s.mean)) == 5.0
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        s.shortfall(Reentrant(0.0, s.reset))


def test_errors_raised_by_conversion_pass_through():
    class Boom(Exception):
        pass

    def boom():
        raise Boom

    s = filled([1.0])
    with pytest.raises(Boom):
        s.add(Reentrant(1.0, boom))
    with pytest.raises(Boom):
        s.add_batch([2.0, Reentrant(1.0, boom)])
    assert s.samples() == 1
