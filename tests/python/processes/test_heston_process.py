"""HestonProcess (from numbers, unchecked) and BatesProcess (live inputs, checked)."""
import math

import pytest

from equity_market import A365, ONE_YEAR, TODAY
from orvane import OrvaneError
from orvane.processes import BatesProcess, HestonProcess
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward


def test_heston_stores_its_parameters_unchecked():
    process = HestonProcess(0.05, 0.02, 100.0, -0.04, 1.0, 0.04, 0.5, 2.0, TODAY, A365)
    assert HestonProcess.__doc__.startswith("The square-root stochastic-variance process.")
    assert (process.v0(), process.kappa(), process.theta(), process.sigma(), process.rho()) == (
        -0.04, 1.0, 0.04, 0.5, 2.0)


@pytest.fixture
def spot():
    return SimpleQuote(100.0)


@pytest.fixture
def curves():
    return FlatForward(TODAY, 0.05, A365), FlatForward(TODAY, 0.02, A365)


VALID = dict(v0=0.04, kappa=1.5, theta=0.04, sigma=0.3, rho=-0.6, lambda_=0.2, nu=-0.1, delta=0.15)


def bates(spot, curves, **overrides):
    p = {**VALID, **overrides}
    r, q = curves
    return BatesProcess(spot, r, q, p["v0"], p["kappa"], p["theta"], p["sigma"], p["rho"], p["lambda_"], p["nu"],
                        p["delta"])


@pytest.mark.parametrize("overrides, message", [
    (dict(theta=0.0, rho=2.0), "Bates theta, kappa, sigma and v0 must be positive"),
    (dict(nu=math.nan), "Bates parameters must be finite"),
    (dict(v0=math.inf, theta=0.0), "Bates parameters must be finite"),
    (dict(rho=1.5), r"Bates rho must lie in \[-1, 1\]"),
    (dict(lambda_=-0.1), "Bates delta and lambda must be non-negative"),
    (dict(nu=800.0), "Bates jump compensation is not representable"),
], ids=["positivity-before-rho", "nan-nu", "finiteness-first", "rho", "lambda", "compensation"])
def test_bates_refuses_bad_parameters(spot, curves, overrides, message):
    with pytest.raises(OrvaneError, match=f"^core/.*: {message}$"):
        bates(spot, curves, **overrides)


def test_bates_parameter_faults_hide_spot_faults(curves):
    with pytest.raises(OrvaneError, match="must be finite$"):
        bates(SimpleQuote(0.0), curves, nu=math.nan)


def test_bates_refuses_a_non_positive_spot(curves):
    with pytest.raises(OrvaneError, match="^core/.*: Bates spot must be finite and positive$"):
        bates(SimpleQuote(0.0), curves)


def test_bates_follows_its_spot_quote(spot, curves):
    process = bates(spot, curves)
    assert process.initial_values() == [100.0, 0.04]
    spot.set_value(120.0)
    assert process.spot() == 120.0
    assert process.initial_values() == [120.0, 0.04]
    spot.set_value(-1.0)
    for read in (process.spot, process.initial_values):
        with pytest.raises(OrvaneError, match="Bates spot must be finite and positive$"):
            read()


def test_bates_reads_back_its_parameters(spot, curves):
    process = bates(spot, curves, lambda_=0.0, delta=0.0)
    assert (process.v0(), process.kappa(), process.theta(), process.sigma(), process.rho()) == (
        0.04, 1.5, 0.04, 0.3, -0.6)
    assert (process.lambda_(), process.nu(), process.delta()) == (0.0, -0.1, 0.0)


def test_bates_time_is_measured_on_the_risk_free_curve(spot, curves):
    process = bates(spot, curves)
    assert process.time(TODAY) == 0.0
    assert process.time(ONE_YEAR) == pytest.approx(1.0, abs=1e-15)


def test_bates_takes_a_quote_not_a_float(curves):
    r, q = curves
    with pytest.raises(TypeError, match="'spot'"):
        BatesProcess(100.0, r, q, *VALID.values())
