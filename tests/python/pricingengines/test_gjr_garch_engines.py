"""AnalyticGJRGARCHEngine and MCEuropeanGJRGARCHEngine: configuration checks, seeds and prices."""
import gc
import inspect
import math

import pytest

from equity_market import BS_CALL, BS_PUT, CALL, ONE_YEAR, PUT, bs_process, european
from gjr_market import CONSTANT, LEVERAGED, gjr_process
from orvane import OrvaneError
from orvane.models import GJRGARCHModel
from orvane.pricingengines import AnalyticGJRGARCHEngine, MCEuropeanEngine, MCEuropeanGJRGARCHEngine
from orvane.time import Date


def mc(**kwargs):
    return MCEuropeanGJRGARCHEngine(gjr_process(), **kwargs)


def test_signatures_and_docs():
    assert str(inspect.signature(MCEuropeanGJRGARCHEngine)) == (
        "(process, steps=None, steps_per_year=None, samples=None, absolute_tolerance=None, max_samples=None, "
        "seed=None, antithetic=None)")
    assert MCEuropeanGJRGARCHEngine.__doc__ == (
        "Seeded pseudo-random European pricing on any supported GJR process scheme")
    assert str(inspect.signature(AnalyticGJRGARCHEngine)) == "(model)"
    for cls in (AnalyticGJRGARCHEngine, MCEuropeanGJRGARCHEngine):
        assert cls.__module__ == "orvane.pricingengines"


@pytest.mark.parametrize("kwargs, message", [
    (dict(), "exactly one of steps and steps per year must be given"),
    (dict(steps=10, steps_per_year=10, samples=10), "exactly one of steps and steps per year must be given"),
    (dict(steps=0, samples=10), "GJR-GARCH MC step limit exceeded"),
    (dict(steps_per_year=100001, samples=10), "GJR-GARCH MC step limit exceeded"),
    (dict(steps=10), "exactly one of samples and tolerance must be given"),
    (dict(steps=10, samples=10, absolute_tolerance=0.1), "exactly one of samples and tolerance must be given"),
    (dict(steps=10, absolute_tolerance=0.0), "GJR-GARCH MC tolerance must be positive and finite"),
    (dict(steps=10, absolute_tolerance=0.1, max_samples=1022),
     "GJR-GARCH MC maximum samples is below the initial tolerance batch"),
    (dict(steps=10, samples=1), "GJR-GARCH MC samples outside supported range"),
    (dict(steps=10, samples=1000001), "GJR-GARCH MC samples outside supported range"),
    (dict(steps=10, samples=100, max_samples=50), "required samples exceed maximum samples"),
    (dict(steps=1000, samples=50000, antithetic=True), "GJR-GARCH MC work limit exceeded"),
    (dict(steps=1001, samples=50000), "GJR-GARCH MC work limit exceeded"),
], ids=["none", "both-steps", "zero-steps", "too-many-steps", "no-samples", "samples-and-tolerance",
        "zero-tolerance", "max-1022", "one-sample", "too-many-samples", "max-below-samples",
        "antithetic-work", "work"])
def test_configuration_errors(kwargs, message):
    with pytest.raises(OrvaneError, match=f"^core/.*: {message}$"):
        mc(**kwargs)


@pytest.mark.parametrize("kwargs", [
    dict(steps=1000, samples=50000),
    dict(steps=10, absolute_tolerance=0.1, max_samples=1023),
    dict(steps_per_year=100000, samples=50000),  # work checked only when the grid is known
], ids=["work-at-limit", "max-1023", "steps-per-year"])
def test_configurations_at_the_limits_are_accepted(kwargs):
    mc(**kwargs)


@pytest.mark.parametrize("seed, error", [(-1, OverflowError), (2**32, OverflowError), (1.5, TypeError)],
                         ids=["negative", "2**32", "float"])
def test_seed_conversion(seed, error):
    with pytest.raises(error):
        mc(steps=1, samples=10, seed=seed)


def test_a_nonzero_seed_reproduces_its_price():
    engine = mc(steps=20, samples=2000, seed=11)
    option = european(CALL)
    first = option.price_mc_gjr(engine)
    assert option.price_mc_gjr(engine) == first
    assert european(CALL).price_mc_gjr(mc(steps=20, samples=2000, seed=11)) == first
    assert european(CALL).price_mc_gjr(mc(steps=20, samples=2000, seed=12)) != first


def test_seed_zero_draws_a_fresh_seed_per_calculation():
    engine = mc(steps=2, samples=100, seed=0)
    option = european(CALL)
    values = {option.price_mc_gjr(engine)}
    for _ in range(3):
        option.set_mc_gjr_engine(engine)
        values.add(option.npv())
    assert len(values) > 1


@pytest.mark.parametrize("option_type, reference", [(CALL, BS_CALL), (PUT, BS_PUT)], ids=["call", "put"])
def test_constant_variance_prices_like_black_scholes(option_type, reference):
    option = european(option_type)
    option.set_mc_gjr_engine(MCEuropeanGJRGARCHEngine(gjr_process(CONSTANT), steps=50, samples=20000, seed=3,
                                                      antithetic=True))
    assert abs(option.npv() - reference) < 4.0 * option.error_estimate()
    assert option.error_estimate() > 0.0


def test_analytic_and_monte_carlo_agree_with_leverage():
    process = gjr_process()
    option = european(CALL)
    analytic = option.price_gjr(AnalyticGJRGARCHEngine(GJRGARCHModel(process)))
    option.set_mc_gjr_engine(MCEuropeanGJRGARCHEngine(process, steps_per_year=252, samples=20000, seed=5))
    # the expansion is an approximation: allow its error on top of four standard errors
    assert abs(option.npv() - analytic) < 4.0 * option.error_estimate() + 0.05


def test_analytic_engine_fills_only_the_npv():
    option = european(CALL)
    option.set_gjr_engine(AnalyticGJRGARCHEngine(GJRGARCHModel(gjr_process(CONSTANT))))
    assert option.npv() == pytest.approx(BS_CALL, abs=0.05)
    with pytest.raises(OrvaneError, match="error estimate not provided"):
        option.error_estimate()


def analytic(params, option_type=CALL, strike=100.0, q=0.02):
    engine = AnalyticGJRGARCHEngine(GJRGARCHModel(gjr_process(params, q=q)))
    return european(option_type, strike).price_gjr(engine)


@pytest.mark.parametrize("k, expected", [
    (7, 12.961056811383075), (9, 12.961110537072183), (12, 12.961111079215742),
])  # tools/gjr_garch_reference.py: the same expansion at 60 digits
def test_analytic_keeps_its_digits_near_unit_persistence(k, expected):
    # deterministic variance, beta = 1 - 10^-k: the closed forms' quotients cancel
    assert analytic((1e-4, 2e-6, 0.0, 1.0 - 10.0**-k, 0.0, 0.0)) == pytest.approx(expected, rel=1e-9)


SINGULAR = "^core/.*: GJR-GARCH analytic moment denominators are singular or ill-conditioned: "
UNBOUNDED_THIRD = " is not positive: the variance's third moment grows without bound; use the Monte Carlo engine$"


def test_analytic_refuses_a_variance_moment_that_grows_without_bound():
    # m3 = E[g^3] is 1.1946: the expansion would be about -1.4e16
    with pytest.raises(OrvaneError, match=SINGULAR + r"1 - m3 = -0\.19461\d*" + UNBOUNDED_THIRD):
        analytic((2.414e-4, 1.285e-6, 0.1033, 0.6045, 0.2348, 0.0574))


def test_a_fitted_equity_set_is_refused_naming_its_third_moment_and_prices_by_monte_carlo():
    # alpha 0, beta 0.885, gamma 0.18, lambda 0 at 18% volatility: m1 = 0.975
    # and m2 = 0.991125 look ordinary, m3 = 0.885^3 + 4.5 0.885^2 0.18
    # + 4.5 0.885 0.18^2 + 7.5 0.18^3 = 1.077397875
    v0 = 0.18**2 / 252.0
    params = (v0, v0 * (1.0 - 0.975), 0.0, 0.885, 0.18, 0.0)
    engine = AnalyticGJRGARCHEngine(GJRGARCHModel(gjr_process(params, q=0.02)))
    for expiry in (Date(15, 2, 2024), Date(15, 7, 2024), ONE_YEAR):
        with pytest.raises(OrvaneError, match=SINGULAR + r"1 - m3 = -0\.0773978749\d*" + UNBOUNDED_THIRD):
            european(CALL, 100.0, expiry=expiry).price_gjr(engine)
    value = european(CALL, 100.0).price_mc_gjr(
        MCEuropeanGJRGARCHEngine(gjr_process(params, q=0.02), steps=50, samples=2000, seed=7))
    assert 3.0 < value < 15.0


def test_analytic_refuses_a_value_outside_the_no_arbitrage_bounds():
    # far out of the money the expansion of the leveraged set puts the put below 0
    with pytest.raises(OrvaneError, match=r"^core/.*: GJR-GARCH analytic expansion value -\d\S* is outside the "
                                          r"no-arbitrage bounds \[0, 57\.07\d*\]$"):
        analytic(LEVERAGED, PUT, 60.0, q=0.0)
    assert analytic(LEVERAGED, PUT, 90.0, q=0.0) > 0.0


@pytest.mark.parametrize("method", ["set_gjr_engine", "price_gjr", "set_mc_gjr_engine", "price_mc_gjr"])
def test_engine_pairs_refuse_other_engines(method):
    option = european(CALL)
    with pytest.raises(TypeError, match="engine"):
        getattr(option, method)(MCEuropeanEngine(bs_process(), steps=1, samples=10))


def test_engine_keeps_its_process_alive():
    engine = mc(steps=5, samples=500, seed=2)
    option = european(PUT)
    option.set_mc_gjr_engine(engine)
    del engine
    gc.collect()
    assert math.isfinite(option.npv())
