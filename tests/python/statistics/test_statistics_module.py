"""The statistics submodule: registration order and the function surface."""
import inspect

import pytest

import orvane
from orvane import statistics

ONE_SAMPLE = [
    # name, parameter, selector's docstring
    ("mean", None, "Weighted mean of signed observations. Negative observations represent losses."),
    ("variance", None, "Weighted sample variance with the core's count-based n/(n-1) correction."),
    ("standard_deviation", None, "Square root of weighted sample variance."),
    ("percentile", "probability", "Weighted empirical percentile for a probability in (0, 1]."),
    ("value_at_risk", "confidence", "Loss magnitude at confidence in [0.9, 1), capped at zero for gains."),
    ("expected_shortfall", "confidence",
     "Weighted mean loss strictly below the VaR threshold, as a positive magnitude."),
    ("semi_variance", None, "Count-corrected conditional variance below the weighted mean."),
    ("semi_deviation", None, "Square root of semi variance."),
    ("downside_variance", None, "Count-corrected conditional variance below zero."),
    ("downside_deviation", None, "Square root of downside variance."),
    ("regret", "target", "Count-corrected conditional variance below a finite target."),
    ("potential_upside", "confidence", "Nonnegative upper percentile at confidence in [0.9, 1)."),
    ("shortfall", "target", "Weighted probability of observations strictly below a finite target."),
    ("average_shortfall", "target", "Weighted mean of target minus observations strictly below target."),
    ("top_percentile", "probability", "Weighted empirical percentile traversing observations from high to low."),
]

SEQUENCE = [
    ("sequence_mean", "Weighted component means of rectangular row samples."),
    ("sequence_variance", "Component variances with row-count correction n/(n-1), including zero-weight rows."),
    ("sequence_standard_deviation", "Square roots of the count-corrected component variances."),
    ("sequence_error_estimate", "Component standard errors using the total row count, including zero-weight rows."),
    ("sequence_minimum", "Component minima over all rows, including zero-weight rows."),
    ("sequence_maximum", "Component maxima over all rows, including zero-weight rows."),
    ("covariance_matrix", "Symmetric weighted covariance matrix with row-count correction n/(n-1)."),
    ("correlation_matrix", "Correlations with unit diagonal, both constant components one, exactly one constant zero."),
]


def test_registration_order():
    assert statistics.__all__ == (
        ["DrawdownResult", "maximum_drawdown", "benchmark_beta", "ConvergenceStatistics", "convergence_table",
         "discrepancy", "GeneralStatistics", "IncrementalStatistics", "target_downside_deviation", "sharpe_ratio",
         "sortino_ratio"]
        + [name for name, _, _ in ONE_SAMPLE]
        + [name for name, _ in SEQUENCE])
    for name in statistics.__all__:
        assert getattr(statistics, name).__module__ == "orvane.statistics"


@pytest.mark.parametrize("name,parameter,doc", ONE_SAMPLE)
def test_one_sample_signatures_and_docstrings(name, parameter, doc):
    f = getattr(statistics, name)
    middle = f", {parameter}" if parameter else ""
    assert f.__text_signature__ == f"(observations{middle}, *, weights=None)"
    assert f.__doc__ == doc
    assert f.__name__ == name


@pytest.mark.parametrize("name,doc", SEQUENCE)
def test_sequence_signatures_and_docstrings(name, doc):
    f = getattr(statistics, name)
    assert f.__text_signature__ == "(samples, *, weights=None)"
    assert f.__doc__ == doc


def test_other_function_surfaces():
    assert str(inspect.signature(statistics.sharpe_ratio)) == "(returns, risk_free_return, *, periods_per_year)"
    assert statistics.sharpe_ratio.__doc__.startswith(
        "Arithmetic excess mean/sample std (N-1), scaled by sqrt(periods_per_year).\n")
    assert str(inspect.signature(statistics.sortino_ratio)) == (
        "(returns, minimum_acceptable_return, *, periods_per_year)")
    assert statistics.sortino_ratio.__doc__.startswith(
        "Arithmetic mean minus per-period MAR/all-N downside, scaled by sqrt(periods_per_year).\n")
    assert statistics.target_downside_deviation.__text_signature__ == "(returns, target)"
    assert statistics.target_downside_deviation.__doc__ == (
        "All-observation RMS shortfall below the scalar per-period target, without annualization.")
    assert statistics.maximum_drawdown.__text_signature__ == "(values)"
    assert statistics.benchmark_beta.__text_signature__ == "(asset_returns, benchmark_returns, *, weights=None)"
    assert statistics.benchmark_beta.__doc__.startswith(
        "Weighted covariance / benchmark variance for 2-100000 aligned return pairs.")
    assert statistics.discrepancy.__text_signature__ == "(samples, *, weights=None)"
    first, second = statistics.discrepancy.__doc__.split("\n\n")
    assert first == "Star L2 discrepancy of rectangular samples in the closed unit cube."
    assert "unit weights" in second
    assert statistics.convergence_table.__text_signature__ == "(observations, *, weights=None)"


def test_drawdown_result_is_an_immutable_result():
    r = statistics.maximum_drawdown([100.0, 120.0, 90.0, 120.0, 60.0, 130.0])
    assert (r.drawdown, r.peak_index, r.trough_index) == (0.5, 1, 4)
    assert type(r.drawdown) is float and type(r.peak_index) is int
    assert statistics.DrawdownResult.__doc__ == (
        "Immutable fractional maximum loss and zero-based ordered NAV indices.")
    docs = {name: getattr(statistics.DrawdownResult, name).__doc__
            for name in ("drawdown", "peak_index", "trough_index")}
    assert docs == {
        "drawdown": "Nonnegative fractional loss, not a signed return or percentage.",
        "peak_index": "Earliest equal running peak before the winning trough.",
        "trough_index": "First trough attaining the greatest computed fractional loss.",
    }
    with pytest.raises(TypeError):
        statistics.DrawdownResult()
    with pytest.raises(AttributeError):
        r.drawdown = 0.1
    with pytest.raises(AttributeError):
        r.note = "x"


def test_drawdown_result_is_readable_from_any_thread():
    import threading
    r = statistics.maximum_drawdown([2.0, 1.0])
    seen = []
    t = threading.Thread(target=lambda: seen.append((r.drawdown, r.peak_index, r.trough_index)))
    t.start()
    t.join()
    assert seen == [(0.5, 0, 1)]
    del r  # released here, created on this thread: no unraisable report either way


def test_module_functions_raise_orvane_error(located):
    with located("empty sample set"):
        statistics.mean([])
    assert issubclass(orvane.OrvaneError, Exception)
