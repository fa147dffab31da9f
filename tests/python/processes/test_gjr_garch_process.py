"""GJRGARCHProcess: construction checks, stored parameters, live spot and the one-step methods."""
import inspect
import math
import re

import pytest

from equity_market import A365, ONE_YEAR, TODAY
from gjr_market import CONSTANT, LEVERAGED, gjr_process
from orvane import OrvaneError
from orvane.processes import GJRGARCHProcess
from orvane.quotes import SimpleQuote


def located(message):
    return f"^core/.*: {re.escape(message)}$"


def with_params(**changes):
    names = ["daily_variance", "omega", "alpha", "beta", "gamma", "lambda_"]
    values = dict(zip(names, LEVERAGED))
    values.update(changes)
    return tuple(values[n] for n in names)


def test_signature_and_module():
    assert str(inspect.signature(GJRGARCHProcess)) == (
        "(spot, risk_free, dividend, daily_variance, omega, alpha, beta, gamma, lambda_, days_per_year=252.0, "
        "scheme='FullTruncation')")
    assert GJRGARCHProcess.__module__ == "orvane.processes"
    assert GJRGARCHProcess.__doc__.startswith(
        "GJR-GARCH diffusion approximation retaining live spot and yield curves.\n")


def test_defaults_read_back():
    process = gjr_process()
    assert process.days_per_year() == 252.0
    assert process.discretization() == "FullTruncation"
    assert [process.daily_variance(), process.omega(), process.alpha(), process.beta(), process.gamma(),
            process.lambda_()] == list(LEVERAGED)


@pytest.mark.parametrize("scheme", ["PartialTruncation", "FullTruncation", "Reflection"])
def test_each_scheme_name_reads_back(scheme):
    assert gjr_process(scheme=scheme).discretization() == scheme


@pytest.mark.parametrize("scheme", ["fullTruncation", "FullTruncation ", "", "Full"])
def test_scheme_names_are_exact_and_read_before_the_parameters(scheme):
    with pytest.raises(OrvaneError, match="^unsupported GJR-GARCH discretization$"):
        gjr_process(with_params(omega=math.nan), scheme=scheme)


@pytest.mark.parametrize("params, kwargs, message", [
    (with_params(omega=math.nan), {}, "GJR-GARCH parameters must be finite"),
    (with_params(omega=-1e-6), {}, "invalid GJR-GARCH parameter domain"),
    (with_params(alpha=0.1, gamma=-0.2), {}, "invalid GJR-GARCH parameter domain"),
    (with_params(daily_variance=-1e-6), {}, "invalid GJR-GARCH parameter domain"),
    (LEVERAGED, dict(days_per_year=0.0), "invalid GJR-GARCH parameter domain"),
    (LEVERAGED, dict(days_per_year=math.inf), "GJR-GARCH parameters must be finite"),
], ids=["nan-omega", "negative-omega", "alpha-plus-gamma", "negative-variance", "zero-days", "inf-days"])
def test_parameter_checks(params, kwargs, message):
    with pytest.raises(OrvaneError, match=located(message)):
        gjr_process(params, **kwargs)


def test_gamma_may_be_negative_while_alpha_plus_gamma_is_not():
    assert gjr_process(with_params(alpha=0.1, gamma=-0.05)).gamma() == -0.05


@pytest.mark.parametrize("spot", [0.0, -1.0, math.inf], ids=["zero", "negative", "inf"])
def test_spot_must_be_positive_and_finite(spot):
    with pytest.raises(OrvaneError,
                       match=located("GJR-GARCH state requires positive finite spot and finite variance")):
        gjr_process(spot=SimpleQuote(spot))


def test_initial_values_follow_the_spot_quote():
    spot = SimpleQuote(100.0)
    process = gjr_process(spot=spot)
    assert process.initial_values() == [100.0, LEVERAGED[0] * 252.0]
    spot.set_value(120.0)
    assert process.initial_values()[0] == 120.0
    spot.set_value(0.0)
    with pytest.raises(OrvaneError, match="GJR-GARCH state requires positive finite spot and finite variance$"):
        process.initial_values()


def test_time_is_measured_on_the_risk_free_curve():
    assert gjr_process().time(ONE_YEAR) == pytest.approx(A365.year_fraction(TODAY, ONE_YEAR), abs=1e-15)


def test_drift_and_diffusion_at_a_positive_variance():
    process = gjr_process()
    # log-spot drift r - q - v / 2; spot loading sqrt(v), none on the second shock
    drift = process.drift(0.5, [100.0, 0.04])
    assert drift[0] == pytest.approx(0.05 - 0.02, abs=1e-12)
    diffusion = process.diffusion(0.5, [100.0, 0.04])
    assert len(diffusion) == 2 and all(len(row) == 2 for row in diffusion)
    assert diffusion[0] == [pytest.approx(0.2, abs=1e-15), 0.0]


def test_a_zero_step_leaves_the_state_unchanged():
    assert gjr_process().evolve(0.0, [100.0, 0.04], 0.0, [0.3, -0.2]) == [100.0, 0.04]


def test_constant_variance_step_moves_only_the_spot():
    process = gjr_process(CONSTANT)
    dt, z = 1.0 / 252.0, 0.7
    spot, variance = process.evolve(0.0, [100.0, 0.04], dt, [z, -1.3])
    assert spot == pytest.approx(100.0 * math.exp(math.sqrt(dt) * z * 0.2 + dt * (0.05 - 0.02)), rel=1e-12)
    assert variance == pytest.approx(0.04, abs=1e-15)


@pytest.mark.parametrize("method, args, message", [
    ("evolve", (0.0, [100.0, 0.04], 0.01, [0.1, 0.2, 0.3]), "GJR-GARCH requires two finite values"),
    ("evolve", (0.0, [100.0], 0.01, [0.1, 0.2]), "GJR-GARCH requires two finite values"),
    ("evolve", (0.0, [100.0, 0.04], -0.01, [0.1, 0.2]), "GJR-GARCH step must be finite and non-negative"),
    ("evolve", (0.0, [100.0, 0.04], 0.01, [math.nan, 0.2]), "GJR-GARCH requires two finite values"),
    ("drift", (0.0, [0.0, 0.04]), "GJR-GARCH state requires positive finite spot and finite variance"),
    ("diffusion", (0.0, [100.0, 0.04, 1.0]), "GJR-GARCH requires two finite values"),
], ids=["three-draws", "one-state", "negative-step", "nan-draw", "zero-spot-drift", "three-state-diffusion"])
def test_step_method_errors(method, args, message):
    with pytest.raises(OrvaneError, match=located(message)):
        getattr(gjr_process(), method)(*args)


def test_scheme_must_be_a_string():
    with pytest.raises(TypeError, match="scheme"):
        gjr_process(scheme=1)
