"""GeometricBrownianMotionProcess: Euler moments and step of one GBM."""
import inspect
import math
import re

import pytest

import orvane
from orvane.processes import GeometricBrownianMotionProcess


def located(message):
    return r"^core/\S+\.cpp:\d+: " + re.escape(message) + "$"


def test_constructor_keeps_its_three_numbers():
    p = GeometricBrownianMotionProcess(100.0, 0.05, 0.0)
    assert (p.x0(), p.mu(), p.volatility()) == (100.0, 0.05, 0.0)
    assert GeometricBrownianMotionProcess(-3.0, 0.0, -0.0).x0() == -3.0


@pytest.mark.parametrize("args, message", [
    ((100.0, 0.05, -0.01), "volatility must be finite and nonnegative"),
    ((100.0, 0.05, math.nan), "volatility must be finite and nonnegative"),
    ((100.0, math.inf, 0.2), "drift rate must be finite"),
    ((math.inf, math.nan, -1.0), "initial state must be finite"),
], ids=["negative-vol", "nan-vol", "inf-mu", "initial-first"])
def test_constructor_refusals_in_order(args, message):
    with pytest.raises(orvane.OrvaneError, match=located(message)):
        GeometricBrownianMotionProcess(*args)


def test_diffusion_and_std_deviation_keep_the_sign_of_the_state():
    p = GeometricBrownianMotionProcess(1.0, 0.0, 0.2)
    assert p.diffusion(0.0, -2.0) == pytest.approx(-0.4, rel=1e-15)
    assert p.std_deviation(0.0, -2.0, 1.0) == pytest.approx(-0.4, rel=1e-15)
    assert p.std_deviation(0.0, -2.0, 0.25) == pytest.approx(-0.2, rel=1e-15)
    assert p.variance(0.0, -2.0, 0.5) == pytest.approx(0.08, rel=1e-15)


def test_expectation_is_the_euler_step():
    p = GeometricBrownianMotionProcess(100.0, 0.1, 0.3)
    assert p.expectation(0.0, 100.0, 0.5) == 105.0
    assert p.expectation(0.0, 100.0, 0.0) == 100.0
    assert p.drift(1.0, 100.0) == pytest.approx(10.0, rel=1e-15)


def test_zero_step_moments():
    p = GeometricBrownianMotionProcess(100.0, 0.1, 0.3)
    assert p.variance(0.0, 100.0, 0.0) == 0.0
    assert p.std_deviation(0.0, 100.0, 0.0) == 0.0
    assert p.evolve(0.0, 100.0, 0.0, 5.0) == 100.0


def test_evolve_can_cross_zero():
    p = GeometricBrownianMotionProcess(1.0, 0.0, 0.5)
    assert p.evolve(0.0, 1.0, 1.0, -10.0) == -4.0
    q = GeometricBrownianMotionProcess(1.0, 0.1, 0.2)
    assert q.evolve(0.0, 2.0, 0.25, 1.5) == pytest.approx(2.0 + 0.1 * 2.0 * 0.25 + 0.2 * 2.0 * 0.5 * 1.5, rel=1e-15)


@pytest.mark.parametrize("call, message", [
    (lambda p: p.drift(-1.0, 1.0), "time must be finite and nonnegative"),
    (lambda p: p.diffusion(math.nan, 1.0), "time must be finite and nonnegative"),
    (lambda p: p.drift(0.0, math.inf), "state must be finite"),
    (lambda p: p.expectation(0.0, 1.0, -0.5), "time step must be finite and nonnegative"),
    (lambda p: p.variance(-1.0, math.nan, -1.0), "time must be finite and nonnegative"),
    (lambda p: p.std_deviation(0.0, 1.0, math.inf), "time step must be finite and nonnegative"),
    (lambda p: p.evolve(0.0, 1.0, 0.0, math.nan), "shock must be finite"),
    (lambda p: p.evolve(0.0, 1.0, -1.0, math.nan), "time step must be finite and nonnegative"),
], ids=["negative-time", "nan-time", "inf-state", "negative-step", "time-first", "inf-step", "nan-shock-zero-step",
        "step-before-shock"])
def test_argument_rules(call, message):
    with pytest.raises(orvane.OrvaneError, match=located(message)):
        call(GeometricBrownianMotionProcess(1.0, 0.1, 0.2))


def test_a_nonfinite_result_is_refused():
    p = GeometricBrownianMotionProcess(1.0, 10.0, 0.2)
    with pytest.raises(orvane.OrvaneError, match=located("process produced a nonfinite value")):
        p.drift(0.0, 1e308)


def test_wrong_argument_types_name_the_argument():
    with pytest.raises(TypeError, match="volatility"):
        GeometricBrownianMotionProcess(1.0, 0.1, "0.2")
    with pytest.raises(TypeError, match="dw"):
        GeometricBrownianMotionProcess(1.0, 0.1, 0.2).evolve(0.0, 1.0, 1.0, None)


def test_class_surface():
    assert GeometricBrownianMotionProcess.__module__ == "orvane.processes"
    assert "GeometricBrownianMotionProcess" in orvane.processes.__all__
    assert str(inspect.signature(GeometricBrownianMotionProcess)) == "(initial, mu, volatility)"
    assert str(inspect.signature(GeometricBrownianMotionProcess.evolve)) == "(self, /, t0, x, dt, dw)"
