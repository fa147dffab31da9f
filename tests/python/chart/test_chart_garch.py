"""orvane.chart GARCH(1,1) functions and their result classes."""
import inspect
import json
import math
import random
import re
import zlib
from fractions import Fraction
from pathlib import Path
from types import SimpleNamespace

import numpy as np
import pytest

import orvane
from orvane import chart

OrvaneError = orvane.OrvaneError


def located(message):
    return r"^core/chart/[a-z0-9_]+\.cpp:\d+: " + re.escape(message) + "$"


def simulate(n, omega, alpha, beta, seed, df=None):
    """GARCH(1,1) returns with Gaussian shocks, or Student-t shocks of `df` degrees scaled to unit variance."""
    rng = np.random.default_rng(seed)
    z = rng.standard_normal(n) if df is None else rng.standard_t(df, n) / math.sqrt(df / (df - 2))
    r = np.empty(n)
    h = omega / (1 - alpha - beta)
    for t in range(n):
        r[t] = math.sqrt(h) * z[t]
        h = omega + alpha * r[t] ** 2 + beta * h
    return r


FUNCTIONS = {
    "garch11_fit": ("(returns)", "Fit stationary GARCH(1,1) parameters to observed returns."),
    "garch11_filter": (
        "(returns, alpha, beta, long_run_variance)",
        "Filter returns with fixed GARCH(1,1) parameters and long-run variance."),
    "garch11_forecast": (
        "(last_return, current_variance, alpha, beta, long_run_variance)",
        "Forecast the next variance from the last return and current variance."),
}

CLASSES = {
    "Garch11FitResult": (
        "Fitted stationary GARCH(1,1) parameters and one-step variance forecast.",
        [
            ("alpha", "Fitted response to the preceding squared return."),
            ("beta", "Fitted persistence of conditional variance."),
            ("omega", "Fitted variance intercept."),
            ("log_likelihood", "Gaussian log likelihood per return, excluding the constant term."),
            ("next_variance", "Conditional variance forecast following the final return."),
        ],
    ),
    "Garch11Result": (
        "Conditional volatility aligned with returns and one-step variance forecast.",
        [
            ("conditional_volatility", "Per-return conditional standard deviation in the return input's units."),
            ("next_variance", "Conditional variance forecast following the final return."),
        ],
    ),
}


@pytest.mark.parametrize("name", FUNCTIONS)
def test_signature_and_docstring(name):
    f = getattr(chart, name)
    sig, summary = FUNCTIONS[name]
    assert f.__module__ == "orvane.chart"
    assert f.__text_signature__ == sig
    assert str(inspect.signature(f)) == sig
    assert f.__doc__ == summary


@pytest.mark.parametrize("name", CLASSES)
def test_result_classes(name):
    cls = getattr(chart, name)
    doc, props = CLASSES[name]
    assert cls.__module__ == "orvane.chart"
    assert cls.__doc__ == doc
    for prop, prop_doc in props:
        assert getattr(cls, prop).__doc__ == prop_doc
    assert sorted(n for n in dir(cls) if not n.startswith("_")) == sorted(p for p, _ in props)
    with pytest.raises(TypeError, match=rf"^cannot create 'orvane\.chart\.{name}' instances$"):
        cls()


def test_forecast():
    assert chart.garch11_forecast(1.0, 2.0, 0.25, 0.5, 2.0) == 1.75
    assert chart.garch11_forecast(last_return=1.0, current_variance=2.0, alpha=0.25, beta=0.5,
                                  long_run_variance=2.0) == 1.75
    assert chart.garch11_forecast(0.0, -0.0, 0.1, 0.8, 1.0) == pytest.approx(0.1)
    cases = [
        ((0.0, -1.0, 0.1, 0.8, 1.0), "GARCH current variance must be finite and nonnegative"),
        ((0.0, 1.0, 0.5, 0.5, 1.0), "GARCH alpha plus beta must be below one"),
        ((0.0, 1.0, -0.1, math.nan, 1.0), "GARCH alpha must be finite and nonnegative"),
        ((0.0, 1.0, 0.1, math.inf, 1.0), "GARCH beta must be finite and nonnegative"),
        ((0.0, 1.0, 0.1, 0.1, -1.0), "GARCH long-run variance must be finite and nonnegative"),
        ((math.nan, -1.0, 0.1, 0.8, 1.0), "nonfinite GARCH return"),
        ((1e200, 1.0, 0.1, 0.8, 1.0), "GARCH return square overflow"),
    ]
    for args, message in cases:
        with pytest.raises(OrvaneError, match=located(message)):
            chart.garch11_forecast(*args)
    with pytest.raises(TypeError, match=r"'alpha'"):
        chart.garch11_forecast(0.0, 1.0, "0.1", None, 1.0)


def test_filter():
    r = chart.garch11_filter([0.01], 0.1, 0.8, 1.0)
    assert r.conditional_volatility.to_list() == [None]
    assert r.conditional_volatility.first_valid == 1
    omega = ((1 - 0.1) - 0.8) * 1.0
    assert r.next_variance == (omega + 0.01 * 0.01 * 0.1) + 0.01 * 0.01 * 0.8

    returns = [0.01, -0.02, 0.015, 0.0, 0.03]
    f = chart.garch11_filter(np.array(returns), 0.1, 0.85, 2e-4)
    vol = f.conditional_volatility
    assert vol.to_list()[0] is None and len(vol.values) == len(returns)
    h = returns[0] ** 2
    for t in range(1, len(returns)):
        h = chart.garch11_forecast(returns[t - 1], h, 0.1, 0.85, 2e-4)
        assert vol.values[t] == math.sqrt(h)
    assert f.next_variance == chart.garch11_forecast(returns[-1], h, 0.1, 0.85, 2e-4)
    assert f.conditional_volatility is not vol and f.conditional_volatility.to_list() == vol.to_list()

    with pytest.raises(OrvaneError, match=located("GARCH returns must not be empty")):
        chart.garch11_filter([], 0.1, 0.8, 1.0)
    # the model is refused before the returns are looked at
    with pytest.raises(OrvaneError, match=located("GARCH alpha plus beta must be below one")):
        chart.garch11_filter([], 0.6, 0.4, 1.0)
    with pytest.raises(OrvaneError, match=located("nonfinite GARCH return at index 1")):
        chart.garch11_filter([0.1, math.inf], 0.1, 0.8, 1.0)
    with pytest.raises(TypeError, match=r"'returns'"):
        chart.garch11_filter("0.1", 0.1, 0.8, 1.0)


def test_fit_refusals():
    with pytest.raises(OrvaneError, match=located("Data series is too short to fit GARCH model")):
        chart.garch11_fit([0.1, -0.1, 0.2])
    with pytest.raises(OrvaneError, match=located("GARCH fit supports at most 100000 returns")):
        chart.garch11_fit(np.full(100_001, 0.01))
    with pytest.raises(OrvaneError, match=located("Data series is constant or has nonfinite variance")):
        chart.garch11_fit([0.0] * 20)
    # the first nonfinite return is named, counted from 0
    with pytest.raises(OrvaneError, match=located("nonfinite GARCH return at index 2")):
        chart.garch11_fit([0.01, -0.02, math.nan, 0.03, -math.inf])
    with pytest.raises(OrvaneError, match=located("Data series is constant or has nonfinite autocovariance")):
        chart.garch11_fit([1.0, -1.0] * 10)
    with pytest.raises(TypeError, match=r"^argument 'returns': a 2-dimensional array is not accepted as a sequence "
                                        r"of numbers$"):
        chart.garch11_fit(np.ones((10, 10)))


@pytest.mark.parametrize("call", [
    lambda r: chart.garch11_fit(r),
    lambda r: chart.garch11_filter(r, 0.1, 0.8, 1.0),
], ids=["fit", "filter"])
@pytest.mark.parametrize("returns", [np.array(0.01), np.array(0.01, dtype=object), np.array([0.01, 0.02])[0, ...]],
                         ids=["float", "object", "view"])
def test_a_zero_dimensional_array_of_returns_is_refused_by_name(call, returns):
    # NumPy's own refusal to iterate it names no argument
    with pytest.raises(TypeError, match=r"^argument 'returns': a 0-dimensional array is not accepted as a "
                                        r"sequence$"):
        call(returns)


@pytest.mark.parametrize("returns", [[1.0] * 20, [0.5] * 1000, [0.01] * 20, [0.01, -0.01] * 5000, [1e-130] * 30,
                                    [3e100, -3e100] * 10],
                         ids=["1", "0.5", "0.01", "+-0.01", "1e-130", "+-3e100"])
def test_fit_refuses_returns_of_constant_magnitude_in_any_units(returns):
    # once squares equal but for rounding (0.01 squared) were fitted, at numbers the rounding picked
    with pytest.raises(OrvaneError, match=located("Data series is constant or has nonfinite autocovariance")):
        chart.garch11_fit(returns)


@pytest.mark.parametrize("jitter, constant", [(4e-10, True), (1e-9, False)])
def test_constant_magnitude_is_judged_by_the_squares_root_mean_square_spread(jitter, constant):
    # +-1 jittered: at 4e-10 the squares' RMS spread is 7.7e-10 of their mean (some squares 3e-9 off), at 1e-9 it is
    # 1.9e-9; the rule reads the RMS spread against 1e-9
    z = np.random.default_rng(1000).standard_normal(1000)
    r = np.where(np.arange(1000) % 2, 1.0, -1.0) * (1 + jitter * z)
    r2 = r * r
    assert (np.sqrt(np.mean((r2 - r2.mean()) ** 2)) <= 1e-9 * r2.mean()) == constant
    if constant:
        with pytest.raises(OrvaneError, match=located("Data series is constant or has nonfinite autocovariance")):
            chart.garch11_fit(r)
    else:
        assert np.isfinite(chart.garch11_fit(r).log_likelihood)


def test_fit_of_rescaled_returns_has_the_same_alpha_and_beta():
    # once the squares' squares underflowed (1e-100) or overflowed (1e78) and the series was called constant; at
    # 1e154 some squares overflow, and the series was refused ("GARCH return square overflow at index ...")
    r = simulate(1500, 2e-6, 0.08, 0.9, 21) / math.sqrt(2e-6 / 0.02)
    base = chart.garch11_fit(r)
    for scale in (1e-100, 1e-80, 1e76, 1e78, 1e154):
        fit = chart.garch11_fit(r * scale)
        assert fit.alpha == pytest.approx(base.alpha, abs=1e-6)
        assert fit.beta == pytest.approx(base.beta, abs=1e-6)
        assert fit.omega == pytest.approx(base.omega * scale**2, rel=1e-5)
        assert fit.next_variance == pytest.approx(base.next_variance * scale**2, rel=1e-5)
        assert fit.log_likelihood == pytest.approx(base.log_likelihood - math.log(scale), abs=1e-9)
    with pytest.raises(OrvaneError, match=located("GARCH fitted intercept or forecast underflows in the returns' "
                                                  "units")):
        chart.garch11_fit(r * 1e-160)


def test_fit_of_simulated_returns():
    r = simulate(2000, 2e-6, 0.08, 0.9, 7)
    fit = chart.garch11_fit(r)
    assert fit.omega > 0 and fit.alpha >= 0 and fit.beta >= 0
    assert fit.alpha + fit.beta < 0.99999999
    assert math.isfinite(fit.log_likelihood) and math.isfinite(fit.next_variance)
    assert fit.alpha + fit.beta == pytest.approx(0.98, abs=0.05)
    assert fit.log_likelihood == pytest.approx(-mean_cost(r, fit), rel=1e-10)
    # the forecast runs the fitted model from the first squared return
    lrv = fit.omega / ((1 - fit.alpha) - fit.beta)
    assert fit.next_variance == pytest.approx(chart.garch11_filter(r, fit.alpha, fit.beta, lrv).next_variance,
                                              rel=1e-12)
    assert all(isinstance(getattr(fit, p), float) for p, _ in CLASSES["Garch11FitResult"][1])
    with pytest.raises(AttributeError):
        fit.alpha = 0.5


def mean_cost(r, fit):
    """The fit's cost at its parameters, the recursion started from the mean square (backcast)."""
    h = sum(x * x for x in r) / len(r)
    total = 0.0
    for x in r:
        total += math.log(h) + x * x / h
        h = fit.omega + fit.alpha * x * x + fit.beta * h
    return total / (2 * len(r))


@pytest.mark.parametrize("alpha, beta", [(0.03, 0.96), (0.05, 0.90)])
def test_fit_recovers_the_parameters_its_returns_were_simulated_from(alpha, beta):
    # started at h_0 = omega the first square weighed far more than any other
    # and pulled these to (0.072, 0.808) and (0.084, 0.739); from the backcast
    # they come back within their sampling error at 5,000 returns
    r = simulate(5000, 1e-6, alpha, beta, 3)
    fit = chart.garch11_fit(r)
    assert fit.alpha == pytest.approx(alpha, abs=0.02)
    assert fit.beta == pytest.approx(beta, abs=0.03)
    assert fit.log_likelihood == pytest.approx(-mean_cost(r, fit), rel=1e-10)


def sweep_series(seed, n):
    """Returns whose omega, alpha and beta are drawn from default_rng(seed + 1000), shocks from default_rng(seed)."""
    p = np.random.default_rng(seed + 1000)
    omega, alpha, beta = p.uniform(5e-7, 5e-6), p.uniform(0.02, 0.15), p.uniform(0.7, 0.95)
    return simulate(n, omega, alpha, min(beta, 0.995 - alpha), seed)


# The highest log-likelihood per return (the fit's own, recursion from the mean square) that a multi-start
# Nelder-Mead found for each series: SciPy's, over omega = s2 e^x0, persistence 0.99999999 sigmoid(x1), alpha its
# share sigmoid(x2), from persistence and alpha (0.90, 0.05), (0.95, 0.10), (0.98, 0.05), (0.5, 0.25) and (0.8, 0.1)
# with omega s2 (1 - persistence), each run restarted from its end until it gained no more than 1e-13.
BEST_LIKELIHOODS = [
    # both moment-based starts settled in a lower mode at persistence 0.49 (short by 1.1e-4)
    (38, 1000, 5.2228713074038),
    # ended at beta 0 (short by 2.8e-3)
    (228, 1000, 4.994587031463244),
    # the maximum lies below the moment-based persistence floor (short by 7.2e-6 and 7.2e-5)
    (88, 1000, 4.484928318855622),
    (324, 2500, 5.514814377305141),
    # both starts ran out of iterations
    (368, 1000, 4.972164103512395),
    (116, 250, 4.5187018973314865),
    (160, 100, 4.220176732817774),
    # both starts ended with the persistence rounded onto its cap ("violate the stationary constraint")
    (630, 100, 4.051226087799502),
    # stopped at the floor of the persistence (alpha 2e-16, beta 2e-8) with 4.486598
    (10, 100, 4.4978222202304154),
]


@pytest.mark.parametrize("seed, n, best", BEST_LIKELIHOODS)
def test_fit_reaches_the_best_likelihood_found_from_many_starts(seed, n, best):
    r = sweep_series(seed, n)
    fit = chart.garch11_fit(r)
    assert fit.log_likelihood >= best - 1e-7
    assert fit.log_likelihood == pytest.approx(-mean_cost(r, fit), rel=1e-10)
    assert fit.omega > 0 and fit.alpha >= 0 and fit.beta >= 0 and fit.alpha + fit.beta < 0.99999999


def test_fit_of_an_exploding_series_ends_at_the_persistence_cap():
    # the likelihood rises towards the edge of the stationary region; once each run drifted along that edge
    # until its iterations ran out and the fit failed
    r = [1.01**t * (1 if t % 2 else -1) * (1 + 0.3 * ((t * 7) % 5)) for t in range(1000)]
    fit = chart.garch11_fit(r)
    assert fit.alpha + fit.beta == pytest.approx(1.0, abs=1e-7) and fit.alpha + fit.beta < 0.99999999
    assert fit.log_likelihood == pytest.approx(-mean_cost(r, fit), rel=1e-10)


@pytest.mark.parametrize("r", [
    [1e-3, -2e-3, 1e-3, 3e-3] + [0.0] * 200,
    # the floor point (alpha 0) was returned, 143 and 141 per return below the likelihood where omega is 1e-290 of
    # the mean square, beta 0 and alpha near 1
    [-0.07688289278306078, -1.2902029284081078, 0.0, -0.0, 0.0, 0.0],
    [5.742187880963677e-05, 0.001104913153200786, 0.006302204871890627, 0.0, 0.0, 0.0, 0.0, 0.0],
], ids=["204", "6", "8"])
def test_fit_refuses_a_likelihood_that_still_rises_as_omega_vanishes(r):
    # a burst, then exact zeros: along beta = 0 each zero after a zero adds -ln(omega) / (2n) to the log-likelihood,
    # which rises without bound as omega falls
    with pytest.raises(OrvaneError, match=located(
            "GARCH likelihood has no maximum: it still rises as omega falls below 1e-12 of the mean square")):
        chart.garch11_fit(r)
    s2 = float(np.mean(np.square(r)))
    alpha = 0.99999999 - 2.0**-52
    assert numpy_log_likelihood(r, 1e-290 * s2, alpha, 0.0) > numpy_log_likelihood(r, 1e-200 * s2, alpha, 0.0) + 1.0


def test_fit_refuses_a_growing_scale_whose_likelihood_rises_past_its_local_maxima():
    # Student-t(3) shocks, the scale growing 1.25 times a return over 3,000: the likelihood has a local maximum near
    # omega 1.7e-98 of the mean square on the cap at beta = 0 (once returned), yet at alpha share 0.9 it lies far
    # higher and still rises at 1e-290 of the mean square
    r = growth_series(1.25, 3000, "t3", 0)
    s2 = float(np.mean(r * r))
    top = 0.99999999 - 2.0**-52
    corner = numpy_log_likelihood(r, 1.7124550356735788e-98 * s2, top, 0.0)
    deep = [numpy_log_likelihood(r, w * s2, 0.9 * top, 0.1 * top) for w in (1e-98, 1e-200, 1e-290)]
    assert corner + 25 < deep[0] < deep[1] - 25 < deep[2] - 50
    with pytest.raises(OrvaneError, match=located(
            "GARCH likelihood has no maximum: it still rises as omega falls below 1e-12 of the mean square")):
        chart.garch11_fit(r)


def test_fit_returns_the_omega_limit_where_the_likelihood_has_settled():
    # the variance falls a thousandfold for the last tenth: the supremum needs omega -> 0, but below 1e-12 of the
    # mean square the likelihood rises by under 1e-8 per return, so the limit is returned, not refused
    r = np.random.default_rng(1).standard_normal(250) * 0.01
    r[225:] *= 0.001
    fit = chart.garch11_fit(r)
    s2 = float(np.mean(r * r))
    assert fit.omega == pytest.approx(1e-12 * s2, rel=1e-9)
    limit = SimpleNamespace(omega=1e-16 * s2, alpha=fit.alpha, beta=fit.beta)
    assert -mean_cost(r, limit) - fit.log_likelihood < 1e-7


# Points whose likelihood the fit must reach: a slowly growing variance at the persistence cap (15 returns) and
# shallow interior modes of independent Gaussian returns, where the fit once settled on a face up to 1.8e-4 per
# return lower. The likelihood is recomputed here at each point.
KNOWN_POINTS = [
    (None, 0.01279, 0.0, 0.99999999),
    (1029, 0.011488775219421309, 0.003377980804677318, 0.9851277247644021),
    (1011, 0.0016472584220793656, 0.0013267153312655213, 0.9969901271054804),
]
SHORT_SERIES = [0.00669908690803771, -0.001208603679467802, 0.0009149603389173275, -0.009910130988466149,
                -0.006852575024632248, -0.004972736608575866, 0.002701304959859172, -0.009653608090234531,
                -0.0007238823059864439, -0.0036755516896254587, 0.006550420198175695, 0.013128517579735006,
                0.007934746284781245, -0.007312190702284833, 0.0023623813245177137]


@pytest.mark.parametrize("seed, relative_omega, alpha, beta", KNOWN_POINTS)
def test_fit_reaches_the_likelihood_of_a_known_point(seed, relative_omega, alpha, beta):
    r = SHORT_SERIES if seed is None else list(np.random.default_rng(seed).standard_normal(3000) * 0.01)
    s2 = sum(x * x for x in r) / len(r)
    point = SimpleNamespace(omega=relative_omega * s2, alpha=alpha, beta=beta)
    assert chart.garch11_fit(r).log_likelihood >= -mean_cost(r, point) - 1e-9


# The supremum on the face alpha = 0, at the persistence cap or as omega -> 0, where the simplex stopped short;
# the best log-likelihood per return found independently by SciPy's L-BFGS-B from many starts, omega down to
# 1e-14 of the mean square (bench/garch_vs_arch.py, best_known).
FACE_MAXIMA = [
    # small alpha, high beta: fitted 3.3e-4, 4.9e-5 and 6.6e-5 short
    ("gaussian", 250, 61, 6.0627224529765265),
    ("gaussian", 400, 5, 6.105272936444519),
    ("gaussian", 250, 65, 5.999308309823639),
    # Student-t(5) ARCH(1) returns: fitted 3.7e-4 and 1.6e-4 short
    ("t", 600, 8, 5.142044772107387),
    ("t", 400, 56, 5.179507070985353),
]


@pytest.mark.parametrize("kind, n, seed, best", FACE_MAXIMA)
def test_fit_reaches_a_supremum_on_the_face_alpha_zero(kind, n, seed, best):
    if kind == "gaussian":
        r = simulate(n, 2e-8, 0.003, 0.987, seed)
    else:
        r = simulate(n, 1e-5, {8: 0.02423044844610195, 56: 0.055571067776541985}[seed], 0.0, seed, df=5)
    fit = chart.garch11_fit(r)
    assert fit.log_likelihood >= best - 1e-7
    assert fit.log_likelihood == pytest.approx(-mean_cost(r, fit), rel=1e-10)
    assert fit.omega > 0 and fit.alpha >= 0 and fit.beta >= 0 and fit.alpha + fit.beta < 0.99999999


def test_fit_ending_on_the_persistence_cap_takes_no_longer_than_an_ordinary_one():
    # each moment-based run drifted along the cap until its iterations ran out, then every further start ran:
    # seconds where an ordinary fit of the same length takes milliseconds
    import time

    r = np.random.default_rng(1).standard_normal(3000)
    r[1500:] *= math.sqrt(3.0)
    ordinary = simulate(3000, 2e-6, 0.08, 0.9, 7)
    t0 = time.perf_counter()
    chart.garch11_fit(ordinary)
    t1 = time.perf_counter()
    fit = chart.garch11_fit(r)
    t2 = time.perf_counter()
    assert fit.alpha + fit.beta > 0.99
    assert t2 - t1 < max(10 * (t1 - t0), 0.5)


def test_fit_of_returns_mostly_zero_takes_at_most_three_times_an_ordinary_one():
    # long runs of zeros once drove the passes into subnormal arithmetic, 25 times an ordinary fit's time on some
    # processors (the C++ tests check the arithmetic itself); CPU time, the best of five, on the same machine
    import time

    def cpu_time(r):
        best = math.inf
        for _ in range(5):
            t0 = time.process_time()
            chart.garch11_fit(r)
            best = min(best, time.process_time() - t0)
        return best

    ordinary = 0.01 * np.random.default_rng(1).standard_normal(20_000)
    for lo, hi in ((1_000, 19_000), (5_000, 15_000)):
        r = ordinary.copy()
        r[lo:hi] = 0.0
        assert cpu_time(r) < 3 * cpu_time(ordinary)


def test_a_long_fit_is_interrupted_within_a_second():
    # 100,000 returns of nearly constant magnitude; a fit takes a fraction of a second, so several run in a row
    from interrupting import assert_interrupted

    rng = np.random.default_rng(2)
    returns = 0.01 * np.where(rng.random(100_000) < 0.5, -1.0, 1.0) + 1e-4 * rng.standard_normal(100_000)
    assert_interrupted(lambda: [chart.garch11_fit(returns) for _ in range(50)], delay=0.15)


def numpy_log_likelihood(r, omega, alpha, beta):
    """Log-likelihood per return without the constant, the recursion from the mean square, written out in NumPy."""
    r2 = np.asarray(r, float) ** 2
    h = np.empty_like(r2)
    h[0] = r2.mean()
    for t in range(1, len(r2)):
        h[t] = omega + alpha * r2[t - 1] + beta * h[t - 1]
    return -0.5 * float(np.mean(np.log(h) + r2 / h))


def sweep_path(n, seed, persistence, share, df=None):
    """A GARCH path of long-run variance 1e-4, as the sweep of bench/garch_sweep.py draws it."""
    alpha = persistence * share
    return simulate(n, 1e-4 * (1 - persistence), alpha, persistence - alpha, seed, df)


def sweep_zeros(n, seed, persistence, fraction):
    rng = np.random.default_rng([seed, n, 1])
    rng.random(n), rng.standard_normal(n)
    r = sweep_path(n, seed, persistence, 0.1)
    r[rng.random(n) < fraction] = 0.0
    return r


def sweep_garch_t(n, seed, persistence, df):
    rng = np.random.default_rng([seed, n, 1])
    rng.random(n), rng.standard_normal(n)
    return sweep_path(n, seed, persistence, rng.uniform(0.02, 0.3), df)


# Series of that sweep, and the best log-likelihood per return a many-start bounded search (SciPy, bench only) found
# over the closed range: the faces alpha = 0 and beta = 0, the persistence cap and the omega floor included. The fit
# once fell short of it, or returned omega below 1e-12 of the mean square.
SWEEP_MAXIMA = {
    # 90% zeros, the maximum on beta = 0: fitted 4.0e-3 short, at an interior point
    "zeros/31/1000": (lambda: sweep_zeros(1000, 31, 0.9, 0.9), 5.339213368675187),
    # Student-t(8) returns at persistence 0.2, the maximum on beta = 0: 3.9e-5 short, at the cap
    "garch_t/41/2500": (lambda: sweep_garch_t(2500, 41, 0.2, 8), 4.10666826328),
    # the maximum at the cap on beta = 0: 1.7e-2 short, at the cap on alpha = 0
    "independent/21/15": (lambda: [
        0.006475688311634809, 0.010266291400196581, 0.004946450841939744, 0.004001934440314392, 0.010102253300886996,
        0.002709570973236071, -0.004979057341277581, 0.0025269254729417636, 0.007048442041829217,
        -0.008093203971516177, -0.007606181488273839, -0.009494927565247833, 0.033628684614578803,
        -0.0017643059701387821, 0.0004587863709248454], 4.070713913299409),
    # the maximum on alpha = 0 at the omega floor: 2.2e-2 short, on beta = 0
    "level_shift/12/7": (lambda: [
        0.02516313121214368, 0.03569283193384794, 0.007415884212884828, 0.007239565416499906, 0.016187762233340765,
        -0.01205558142646329, -0.006269554710763733], 3.5707561888623576),
    # a burst, then zeros: 7.9e-2 short
    "burst_zeros/8/6": (lambda: [1.9233747375917444e-05, -0.013883167150451516, -0.01154465364661039, 0.0, 0.0, 0.0],
                        4.51657744828616),
    # an ARCH(1) path of 5 returns, the maximum at the cap on beta = 0: 1.1e-2 short
    "arch1/3/5": (lambda: [0.020409191213851825, -0.04107133750933113, 0.012497081412668623, -0.006425800635985789,
                           -0.0038045558574921505], 3.5048689910804405),
    # maxima on the omega floor, fitted with omega 0.99e-13 and 2.0e-13 of the mean square
    "garch_t/48/10": (lambda: [
        -0.0011945709442512029, 0.007527094827227994, 0.006679832339815258, 0.004595516341215852,
        -0.005267539843346257, 0.004870482752181565, 0.004000958376608813, -0.00035679934422743604,
        0.0007288821873183624, -0.0008646457969553068], 4.991709804979719),
    "variance_shift/8/6": (lambda: [
        -0.04994365739114274, -0.038404257123479266, -0.039107151345811164, -0.010102620376606707,
        -0.023125815796967035, -0.001888971960846078], 3.069394975688764),
}


@pytest.mark.parametrize("key", SWEEP_MAXIMA)
def test_fit_reaches_the_best_point_a_many_start_search_finds(key):
    make, best = SWEEP_MAXIMA[key]
    r = np.asarray(make(), float)
    fit = chart.garch11_fit(r)
    assert numpy_log_likelihood(r, fit.omega, fit.alpha, fit.beta) >= best - 1e-7
    assert fit.omega >= 1e-12 * float(np.mean(r * r)) * (1 - 1e-12)
    assert fit.alpha >= 0 and fit.beta >= 0 and fit.alpha + fit.beta < 0.99999999


# ---- the issue-style examples: each fit must reach a stationary point at least as high as a better point known ----

TOP = 0.99999999 - 2.0**-52  # the largest persistence below the cap


def alternating_with_three():
    return [1.0, -1.0] * 7 + [3.0]


def sparse_unit_moves():
    r = np.zeros(100)
    r[[30, 59, 67, 93]] = -1.0
    r[[83, 88, 89]] = 1.0
    return r


def gaussian_with_last_jump():
    rng = np.random.default_rng([771, 1046, 60, zlib.crc32(b"jump")])
    r = 0.01 * rng.standard_normal(60)
    r[-1] = 50 * r.std()
    return r


def garch_path_with_outlier():
    rng = np.random.default_rng([771, 5449, 400, zlib.crc32(b"jump")])
    z = rng.standard_normal(400)
    r = np.empty(400)
    h = 1e-6 / (1 - 0.05 - 0.9)
    for t in range(400):
        r[t] = math.sqrt(h) * z[t]
        h = 1e-6 + 0.05 * r[t] ** 2 + 0.9 * h
    r[200] = 50 * r.std()
    return r


def python_random_garch_path():
    """A GARCH path drawn in plain Python: 1,356 returns."""
    rng = random.Random("s1/garch_fit/231")
    rng.random()
    n = rng.randint(3, 3000)
    w = rng.uniform(1e-7, 1e-3)
    a = rng.uniform(0.0, 0.3)
    b = rng.uniform(0.0, 0.99 - a)
    rng.random()
    h = w / (1 - a - b)
    r = []
    for _ in range(n):
        x = math.sqrt(h) * rng.gauss(0, 1)
        r.append(x)
        h = w + a * x * x + b * h
    return r


def student_t3_with_an_outlier():
    r = np.random.default_rng(15).standard_t(3, 250)
    r[42] *= 100
    return r


def tick_rounded_prices():
    """16 log returns of prices rounded to a quarter: most are 0 or +-one tick."""
    z = np.random.default_rng(1063).standard_normal(16)
    prices = np.round(100 * np.exp(np.cumsum(0.005 * z)) / 0.25) * 0.25
    return np.diff(np.log(prices))


def busy_then_quiet():
    """20 standard normal returns, then 230 of 1e-7 of that size."""
    rng = np.random.default_rng(0)
    return np.r_[rng.standard_normal(20), 1e-7 * rng.standard_normal(230)]


def quiet_then_busy():
    """250 returns of 1e-6, 50 of them, from the 56th, standard normal."""
    rng = np.random.default_rng(178)
    r = rng.standard_normal(250) * 1e-6
    start = int(rng.integers(0, 201))
    r[start:start + 50] = rng.standard_normal(50)
    return r


SEVEN_STUDENT_T = [-0.00394167092116518, -0.00139786103182238, 0.00043337373512589, -0.0078566408458582,
                   0.02349596464355247, -0.00621244815458409, -0.00472450375627591]

def growth_series(rate, n, shocks, seed):
    """Shocks times a scale growing rate^t, centred so that the middle return has scale 1."""
    rng = np.random.default_rng([seed, n, int(rate * 1000)])
    z = rng.standard_normal(n) if shocks == "normal" else rng.standard_t(3, n)
    return np.exp(np.arange(n) * math.log(rate) - n * math.log(rate) / 2) * z


# A better point than the fit once returned, as (omega / s2, alpha, beta), found by a many-start bounded search
# (SciPy, bench only); its log-likelihood is recomputed here. The fit once stopped at the first value of each comment.
BETTER_POINTS = {
    # alpha 0, beta 0.99696: -0.705475; better on the cap
    "+-1 then 3": (alternating_with_three, (0.025217032198218692, 0.0, TOP)),
    # 0.850575 at alpha 0.00235, beta 0.99731; better at alpha 0.01035 on the cap
    "sparse unit moves": (sparse_unit_moves, (0.010020504411027581, 0.010349136664423214, 0.9896508533355766)),
    # 2.86491; better at alpha 0, beta 2.5e-9
    "huge first of 4": (lambda: [202.18, -0.005116, 0.0009, 0.00004], (3.970960280999397e-11, 0.0,
                                                                      2.5214982159480797e-09)),
    # the grid point alpha 0, beta 0.985, 2.0e-2 short; better on the cap
    "last return 50x the std": (gaussian_with_last_jump, (0.011784348753008178, 0.0, TOP)),
    # the alpha corner, 3.855908; better in the interior, on the cap
    "GARCH path, outlier at 200": (garch_path_with_outlier, (0.20222126485628988, 0.30512961211589434,
                                                             0.6948703778841054)),
    # alpha 0.0187, beta 0, 3.2473483; better at alpha 0 on the cap
    "plain Python GARCH path": (python_random_garch_path, (3.62482374204577e-05, 0.0, TOP)),
    # the face alpha = 0 (beta 0.8966, 4.126210); better at the alpha corner
    "seven Student-t returns": (lambda: SEVEN_STUDENT_T, (0.45119537937060894, TOP, 0.0)),
    # alpha 0, beta 0.99500625, -1.7597651, crawling towards the omega floor; better on the floor at beta 0.99119
    "Student-t(3), one return x100": (student_t3_with_an_outlier, (1e-12, 0.0, 0.9911898303156266)),
    # alpha = beta = 0, 4.6370928, where the likelihood rises along alpha; better on beta = 0
    "16 tick-rounded prices": (tick_rounded_prices, (1.0558855485164353, 0.002673321902866956, 0.0)),
    # the floor point, 13.1232; better below the floor
    "busy, then 1e-7 of it": (busy_then_quiet, (1.0727067892642827e-13, 0.8827891171561224, 0.11721087284387721)),
    # 1.76233 at alpha 0.516 on the cap, one of two modes in omega there; better at alpha 0.685, omega 1e-5 as low
    "1e-6, then 50 standard normal": (quiet_then_busy, (1.5991480551490778e-05, 0.6854453354803394,
                                                        0.31455465451966036)),
    # 1.5e-27 of s2 on the cap, 17.7894 per return in units of s2, a maximum along omega above a valley; better at
    # 5.5e-36 of s2, 0.258 per return higher
    "Student-t(3), 1.05^t, 1000": (lambda: growth_series(1.05, 1000, "t3", 1), (5.4833533955974595e-36,
                                                                               0.5380175132893817,
                                                                               0.46198247671060166)),
    # 5.9e-147 of s2, alpha 0.696, beta 0.304; better at 1.5e-149 of s2, 0.040 per return higher
    "normal, 1.25^t, 1000": (lambda: growth_series(1.25, 1000, "normal", 1), (1.489818063519073e-149,
                                                                             0.9118755506013724,
                                                                             0.08812443939862602)),
    # a tent, 1.2^t rising then falling over 3,000 returns: 5.3e-235 of s2 on the cap at alpha 0.94437, a local
    # maximum along the share; better at alpha 0.94095, 2.2e-4 per return higher
    "normal, tent of 1.2^t, 3000": (lambda: np.random.default_rng(3000).standard_normal(3000)
                                    * 1.2 ** np.minimum(np.arange(3000.0), 3000 - np.arange(3000.0)),
                                    (5.338946404743713e-235, 0.9409536961001205, 0.05904629389987926)),
    # decaying 0.8 a return for 200 returns, then flat: 2.2e-37 of s2 at alpha 0.607 on the cap; better far inside at
    # the same omega, 0.075 per return higher (normal), 0.0089 (Student-t(3))
    "normal, 0.8^t then flat, 1000": (lambda: np.random.default_rng(24).standard_normal(1000)
                                      * 0.8 ** np.minimum(np.arange(1000.0), 200),
                                      (2.376608299868017e-37, 0.060449546127255026, 0.5880267753245906)),
    "Student-t(3), 0.8^t then flat, 1000": (lambda: np.random.default_rng(110).standard_t(3, 1000)
                                            * 0.8 ** np.minimum(np.arange(1000.0), 200),
                                            (1.5114742166639355e-36, 0.34173693898322705, 0.4575105631475811)),
    # every fifth of 100,000 returns nonzero: the omega floor on the face alpha = 0, 0.30989285; better at alpha
    # 2.4e-5 near the cap, a basin narrower than 1e-4 in the alpha share, 9.0e-6 per return higher
    "every fifth return, 100000": (lambda: np.where(np.arange(100_000) % 5 == 0,
                                                    np.random.default_rng(90).standard_normal(100_000), 0.0),
                                   (0.00010363288298634295, 2.425116715716848e-05, 0.9998720271726416)),
}


@pytest.mark.parametrize("name", BETTER_POINTS)
def test_fit_reaches_at_least_a_better_point_known(name):
    make, (relative_omega, alpha, beta) = BETTER_POINTS[name]
    r = np.asarray(make(), float)
    s2 = float(np.mean(r * r))
    bound = numpy_log_likelihood(r, relative_omega * s2, alpha, beta)
    fit = chart.garch11_fit(r)
    assert numpy_log_likelihood(r, fit.omega, fit.alpha, fit.beta) >= bound - 1e-8
    assert fit.log_likelihood == pytest.approx(numpy_log_likelihood(r, fit.omega, fit.alpha, fit.beta), abs=1e-12)


def numpy_gradient(r, omega, alpha, beta):
    """The cost (minus the log-likelihood per return) and its gradient in (omega, alpha, beta), in NumPy."""
    r2 = np.asarray(r, float) ** 2
    n = len(r2)
    h, d = np.empty(n), np.zeros((3, n))
    h[0] = r2.mean()
    for t in range(1, n):
        h[t] = omega + alpha * r2[t - 1] + beta * h[t - 1]
        d[:, t] = (1.0 + beta * d[0, t - 1], r2[t - 1] + beta * d[1, t - 1], h[t - 1] + beta * d[2, t - 1])
    return 0.5 * float(np.mean(np.log(h) + r2 / h)), 0.5 * d @ ((1.0 - r2 / h) / h) / n


def exact_gradient(r, omega, alpha, beta):
    """The gradient of numpy_gradient's cost in (omega, alpha, beta), in exact rational arithmetic (no logarithm enters
    it), rounded once at the end: where the variance after a quiet return is 1e-13 of the one before, rounding in
    float64 moves the derivative in beta by 1e-3 and more."""
    r2 = [Fraction(float(x)) ** 2 for x in r]
    n = len(r2)
    w, a, b = Fraction(omega), Fraction(alpha), Fraction(beta)
    h, d, g = sum(r2) / n, [Fraction(0)] * 3, [Fraction(0)] * 3
    for t in range(n):
        if t > 0:
            d, h = [1 + b * d[0], r2[t - 1] + b * d[1], h + b * d[2]], w + a * r2[t - 1] + b * h
        for i in range(3):
            g[i] += (1 - r2[t] / h) / h * d[i] / (2 * n)
    return None, np.array([float(x) for x in g])


def projected_gradient_violations(r, fit, tolerance, gradient=numpy_gradient):
    """Where the fit is not a stationary point of the closed range: in ln(omega / s2) (on the floor 1e-12, or free below
    it at a maximum there), the logit of the persistence P (0 to the cap; relative moves of P or of 1 - P, whichever is
    nearer its bound) and the alpha share s (on a face, along s; inside, the logit of s, whose moves are relative to
    the smaller of alpha and beta: a beta of 1e-15 of alpha is no face), a free coordinate's derivative is zero, one on
    a bound points out of the range."""
    s2 = float(np.mean(np.asarray(r, float) ** 2))
    _, (g_omega, g_alpha, g_beta) = gradient(r, fit.omega, fit.alpha, fit.beta)
    p = fit.alpha + fit.beta
    share = fit.alpha / p if p > 0 else 0.0
    coordinates = [
        ("u", fit.omega * g_omega, abs(fit.omega / (1e-12 * s2) - 1) <= 1e-9, False),
        # at P = 0 the share is no coordinate: the persistence may rise along alpha or along beta
        ("logit P", p * (1 - p) * (share * g_alpha + (1 - share) * g_beta) if p > 0 else min(g_alpha, g_beta),
         p == 0.0, p >= TOP - 1e-15),
        ("s", p * (g_alpha - g_beta) * (1.0 if fit.alpha == 0.0 or fit.beta == 0.0 else share * (1 - share)),
         fit.alpha == 0.0, fit.beta == 0.0),
    ]
    out = []
    for name, g, on_lower, on_upper in coordinates:
        # the cost is minimised: on a lower bound it may only rise inwards, on an upper bound it may only fall
        if not ((on_lower and g >= -tolerance) or (on_upper and g <= tolerance) or abs(g) <= tolerance):
            out.append(f"{name}: {g:.2e}")
    return out


def mt19937_64(seed, count):
    """The first `count` outputs of std::mt19937_64 seeded with `seed` (the C++ tests' generator)."""
    n, m = 312, 156
    state = [seed]
    for i in range(1, n):
        state.append((6364136223846793005 * (state[-1] ^ (state[-1] >> 62)) + i) % 2**64)
    mt = np.array(state, dtype=np.uint64)
    upper, lower, a = np.uint64(0xFFFFFFFF80000000), np.uint64(0x7FFFFFFF), np.uint64(0xB5026F5AA96619E9)
    one, zero = np.uint64(1), np.uint64(0)
    out = []
    for _ in range(-(-count // n)):
        # the twist: the first n - m words read old words only, the next n - m - 1 the new ones, then the last
        for lo, hi, shift in ((0, n - m, m), (n - m, n - 1, m - n)):
            x = (mt[lo:hi] & upper) | (mt[lo + 1:hi + 1] & lower)
            mt[lo:hi] = mt[lo + shift:hi + shift] ^ (x >> one) ^ np.where(x & one, a, zero)
        x = (mt[n - 1] & upper) | (mt[0] & lower)
        mt[n - 1] = mt[m - 1] ^ (x >> one) ^ (a if x & one else zero)
        y = mt.copy()
        y ^= (y >> np.uint64(29)) & np.uint64(0x5555555555555555)
        y ^= (y << np.uint64(17)) & np.uint64(0x71D67FFFEDA60000)
        y ^= (y << np.uint64(37)) & np.uint64(0xFFF7EEE000000000)
        y ^= y >> np.uint64(43)
        out.append(y)
    return np.concatenate(out)[:count]


def cpp_independent_with_last_jump():
    """The C++ tests' 100,000 independent returns of std 0.01 (Box-Muller on mt19937_64, seed 41), the last 0.5:
    the maximum lies on the persistence cap with alpha 6.8e-4, along a valley where omega / s2 - (1 - P) is nearly
    constant, which steps straight in (ln omega, ln(1 - P)) left at once; the fit once crept along it until its
    budget ran out, 1.1e-4 per return short."""
    u = ((mt19937_64(41, 200_000) >> np.uint64(11)).astype(float) + 0.5) * 2.0**-53
    r = 0.01 * (np.sqrt(-2.0 * np.log(u[0::2])) * np.cos(2.0 * math.pi * u[1::2]))
    r[-1] = 0.5
    return r


def test_the_cpp_tests_generator_is_mt19937_64():
    # the standard's check: the 10,000th output of a default-seeded std::mt19937_64
    assert int(mt19937_64(5489, 10_000)[-1]) == 9981545732273789042


def stationarity_series():
    rows = {name: make for name, (make, _) in BETTER_POINTS.items()}
    rows["C++ independent, last return 50x the std, 100000"] = cpp_independent_with_last_jump
    for seed in range(6):
        rng = np.random.default_rng([seed, 61])
        n = [15, 30, 60, 250, 1000, 2500][seed]
        r = 0.01 * rng.standard_normal(n)
        r[[0, -1, n // 3][seed % 3]] *= [10, 300, 5e4][seed % 3]
        rows[f"outlier x{[10, 300, 5e4][seed % 3]}, {n}"] = lambda r=r: r
        rows[f"Student-t(3), {n}"] = lambda n=n, seed=seed: sweep_path(n, seed, 0.9, 0.1, 3)
        rows[f"GARCH at 0.98, {n}"] = lambda n=n, seed=seed: sweep_path(n, seed, 0.98, 0.05)
    rows["zeros, 1000"] = lambda: sweep_zeros(1000, 31, 0.9, 0.9)
    rows["ARCH(1), 250"] = lambda: simulate(250, 1e-5, 0.3, 0.0, 12)
    return rows


STATIONARITY = stationarity_series()


@pytest.mark.parametrize("name", STATIONARITY)
def test_fit_ends_at_a_stationary_point_of_the_closed_range(name):
    r = np.asarray(STATIONARITY[name](), float)
    fit = chart.garch11_fit(r)
    assert projected_gradient_violations(r, fit, 1e-5) == []


def busy_then_tiny(n, quiet):
    rng = np.random.default_rng([n, quiet])
    return np.r_[rng.standard_normal(n - quiet), 1e-7 * rng.standard_normal(quiet)]


def growing(rate, n):
    return np.array([rate**t * (1 if t % 2 else -1) * (1 + 0.3 * ((t * 7) % 5)) for t in range(n)])


@pytest.mark.parametrize("make", [
    # busy returns, then returns 1e-7 of their size: the likelihood peaks with omega near their squares, about 1e-13
    # of the mean square, and falls again below; the fit once returned the floor point, up to 0.85 per return lower
    lambda: busy_then_tiny(10, 6), lambda: busy_then_tiny(60, 40), lambda: busy_then_tiny(250, 230),
    lambda: busy_then_tiny(1000, 900),
    # a variance growing 1.02 or 1.04 times a return over 1,000: the maximum lies at the cap, omega 4e-16 or 1e-32
    # of the mean square; once refused for a likelihood still rising as omega falls
    lambda: growing(1.02, 1000), lambda: growing(1.04, 1000),
], ids=["10", "60", "250", "1000", "1.02^t", "1.04^t"])
def test_a_maximum_below_the_omega_floor_is_returned(make):
    r = make()
    s2 = float(np.mean(r * r))
    fit = chart.garch11_fit(r)
    assert fit.omega < 1e-12 * s2
    ll = numpy_log_likelihood(r, fit.omega, fit.alpha, fit.beta)
    assert fit.log_likelihood == pytest.approx(ll, abs=1e-12)
    for factor in (1e-3, 1e3):
        assert numpy_log_likelihood(r, fit.omega * factor, fit.alpha, fit.beta) < ll
    assert numpy_log_likelihood(r, 1e-12 * s2, fit.alpha, fit.beta) < ll - 1e-3
    assert projected_gradient_violations(r, fit, 1e-5) == []


def busy_then_quiet_few(busy, quiet, seed, scale=1e-7):
    rng = np.random.default_rng(seed)
    return np.r_[rng.standard_normal(busy), scale * rng.standard_normal(quiet)]


# (busy, quiet, seed) and omega / s2 at the maximum, from an 80-digit evaluation of the likelihood. 2 or 3 busy
# returns then 2 returns 1e-7 their size: the maximum lies on the face beta = 0 (the first also on the cap), omega
# near the last square less alpha times the one before, and a step into the range along the share moves the variance
# after the first quiet return by beta times the busy one before, 1e13 times that variance. The fit once stopped with
# its derivative in ln omega within its search's tolerance (1e-7 to 1e-13), which the derivative along the share
# amplifies to up to 6.5e5 against the maximum's -5.2, -0.092, -0.023 and -0.83, and refused the series ("did not
# reach a stationary point within its bound of 1386 passes", after 529 to 601 passes).
QUIET_CORNERS = [((2, 2, 2), 7.4951562e-13), ((2, 2, 14), 1.6908882e-13), ((2, 2, 17), 4.7447422e-14),
                 ((3, 2, 13), 6.310646e-15)]


@pytest.mark.parametrize("series, relative_omega", QUIET_CORNERS,
                         ids=[f"{busy} busy, {quiet} quiet, seed {seed}" for (busy, quiet, seed), _ in QUIET_CORNERS])
def test_fit_reaches_the_maximum_on_the_face_beta_zero_after_a_few_quiet_returns(series, relative_omega):
    r = busy_then_quiet_few(*series)
    fit = chart.garch11_fit(r)
    assert fit.beta == 0.0
    assert fit.omega / float(np.mean(r * r)) == pytest.approx(relative_omega, rel=1e-6)
    assert projected_gradient_violations(r, fit, 1e-5, exact_gradient) == []


def test_fit_says_where_its_search_ended_short_of_a_stationary_point():
    # 4 busy returns, then 2 returns 1e-5 their size: along the face beta = 0 omega has a maximum, but the
    # likelihood still rises from it into the range (a share of 1 - 1e-9) and on towards omega -> 0, along a ridge
    # the search does not follow; it stops about 500 passes short of its bound
    with pytest.raises(OrvaneError, match=r"^core/chart/[a-z0-9_]+\.cpp:\d+: GARCH fit did not reach a stationary "
                       r"point: its search ended after \d{3} of its 1386 passes over the returns where the slope of "
                       r"the cost along the alpha share is \d\.\d{3}e\d, over the 1e-5 its first-order test "
                       r"allows$"):
        chart.garch11_fit(busy_then_quiet_few(4, 2, 213, 1e-5))


def growing_normal(rate, seed=7, n=1000):
    return rate ** np.arange(float(n)) * np.random.default_rng(seed).standard_normal(n)


def growing_t3():
    g = np.random.default_rng([3, 1000, 1250])
    return 1.25 ** np.arange(1000.0) * g.standard_t(3, 1000)


# Scales growing geometrically: the maximum lies far below the search's lowest omega (1e-30 of the mean square s2),
# where the likelihood along omega has several local maxima and then a plateau as omega -> 0. Each row: the log10 of
# omega / s2 and alpha at the maximum, its log-likelihood per return in units of s2, and the supremum of the omega ->
# 0 limit (at omega 1e-290 s2, the persistence on the cap and the alpha share given), all found independently by a
# many-start search. The fit once stopped short with a gradient of 10 to 100 along the alpha share (36.2448409 and
# 44.8331701 per return), or refused a likelihood that falls again below the maximum.
GROWING_MAXIMA = {
    "normal, 1.1^t": (lambda: growing_normal(1.1), -70.0874, 0.8038333, 37.0929586, 37.0219689, 0.7974900),
    "Student-t(3), 1.25^t": (growing_t3, -151.7642, 0.8873756, 78.6590343, 78.3850327, 0.8890915),
    "alternating, 1.1^t": (lambda: growing(1.1, 1000), -80.1244, 0.99999999, 44.2595219, 44.2569970, 1.0),
    "normal, 1.2^t": (lambda: growing_normal(1.2), -127.5983, 0.9023141, 69.6460064, 69.2771329, 0.9005090),
    # on the cap with beta = 0, where the curvature along the share leaves the doubles (the derivative in beta passes
    # 1e150): once refused as not reaching a stationary point
    "alternating, 1.2^t": (lambda: growing(1.2, 1000), -155.1962, 0.99999999, 87.2907057, 87.2883062, 1.0),
    "alternating, 1.25^t": (lambda: growing(1.25, 1000), -190.4578, 0.99999999, 107.5176486, 107.5151279, 1.0),
    "alternating, 1.3^t": (lambda: growing(1.3, 1000), -224.3444, 0.99999999, 126.9591412, 126.9564461, 1.0),
}


@pytest.mark.parametrize("scale", [1.0, 1e-150, 1e40], ids=["1", "1e-150", "1e40"])
@pytest.mark.parametrize("name", GROWING_MAXIMA)
def test_fit_reaches_the_maximum_of_a_growing_scale_far_below_the_omega_floor(name, scale):
    make, log_w, alpha, best, limit, limit_share = GROWING_MAXIMA[name]
    base = make()
    s2 = float(np.mean(base * base))
    fit = chart.garch11_fit(base * scale)
    ln_scale = math.log(scale)
    # in units of s2 of the copy: less the log of the scale
    assert fit.log_likelihood + ln_scale + 0.5 * math.log(s2) == pytest.approx(best, abs=1e-6)
    omega = fit.omega / scale**2
    assert math.log10(omega / s2) == pytest.approx(log_w, abs=0.01)
    assert fit.alpha == pytest.approx(alpha, abs=1e-4)
    # a maximum above the plateau as omega -> 0, not that plateau
    top = 0.99999999 - 2.0**-52
    plateau = numpy_log_likelihood(base, 1e-290 * s2, top * limit_share, top * (1 - limit_share)) + 0.5 * math.log(s2)
    assert plateau == pytest.approx(limit, abs=1e-6)
    assert best > limit + 1e-3
    assert projected_gradient_violations(base, SimpleNamespace(omega=omega, alpha=fit.alpha, beta=fit.beta), 1e-5) == []


def test_fit_returns_the_higher_of_two_close_modes():
    # two modes 6.46e-6 per return apart: alpha 0.00576, beta 0.5438 on the ridge where the long-run variance is the
    # mean square, between the grid's persistences, and alpha 0, beta 0.9953 on the face; the lower was returned
    with open(Path(__file__).parent / "data" / "garch_two_modes.json") as f:
        data = json.load(f)
    r = np.asarray(data["returns"], float)
    higher = max(data["modes"], key=lambda m: m["log_likelihood"])
    s2 = float(np.mean(r * r))
    fit = chart.garch11_fit(r)
    assert fit.log_likelihood + 0.5 * math.log(s2) >= higher["log_likelihood"] - 1e-9
    assert fit.alpha == pytest.approx(higher["alpha"], abs=1e-4)
    assert fit.beta == pytest.approx(higher["beta"], abs=1e-3)
    assert projected_gradient_violations(r, fit, 1e-5) == []
