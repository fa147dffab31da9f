"""Options with zero time to expiry: every vanilla engine prices them at their payoff.

Evaluated on 30 January 2024; the option expires on 31 January. Under 30/360
(bond basis) the last day of the month counts no time, so a process on
30 January gives the expiry the time 0 although it has not passed; a process
whose reference date is the expiry date gives 0 too.
"""
import math

import pytest

from orvane import OrvaneError, Settings
from orvane.instruments import OptionType, VanillaOption
from orvane.models import GJRGARCHModel
from orvane.pricingengines import (AnalyticGJRGARCHEngine, FdBlackScholesVanillaEngine, MCAmericanEngine,
                                   MCEuropeanEngine, MCEuropeanGJRGARCHEngine, MCEuropeanHestonEngine,
                                   QMCEuropeanEngine)
from orvane.processes import BlackScholesProcess, GJRGARCHProcess, HestonProcess
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward
from orvane.time import Date, DayCounter

TODAY = Date(30, 1, 2024)
EXPIRY = Date(31, 1, 2024)
DC = DayCounter.thirty360_bond_basis()
CALL, PUT = OptionType.Call, OptionType.Put
REFERENCES = {"30/360 gives no time": TODAY, "process on the expiry date": EXPIRY}


def settings():
    s = Settings()
    s.set_evaluation_date(TODAY)
    return s


def european(option_type=CALL, strike=90.0):
    return VanillaOption(option_type, strike, EXPIRY, settings())


def american(option_type=PUT, strike=110.0):
    return VanillaOption.american(option_type, strike, TODAY, EXPIRY, settings())


def bs_process(reference, spot=100.0):
    return BlackScholesProcess(spot, 0.05, 0.0, 0.2, reference, DC)


@pytest.mark.parametrize("reference", REFERENCES.values(), ids=REFERENCES.keys())
def test_analytic_engine_keeps_its_price_greeks_and_seven_finite_additional_results(reference):
    option = european()
    option.set_engine(bs_process(reference))
    assert option.npv() == 10.0
    assert option.delta() == 1.0
    assert option.gamma() == 0.0
    assert option.vega() == 0.0
    assert option.theta() == 0.0
    extra = option.results().additional_results
    # the volatility is the surface's own at the exercise date and strike,
    # the limit of sqrt(variance / t)
    assert extra == {"dividendDiscount": 1.0, "forward": 100.0, "riskFreeDiscount": 1.0, "spot": 100.0,
                     "strike": 90.0, "timeToExpiry": 0.0, "volatility": 0.2}


def test_analytic_engine_keeps_the_volatility_of_a_live_option_bit_for_bit():
    # Actual/365: one day, variance 0.04 / 365
    option = european()
    option.set_engine(BlackScholesProcess(100.0, 0.05, 0.0, 0.2, TODAY, DayCounter.actual365_fixed()))
    t = 1.0 / 365.0
    assert option.results().additional_results["volatility"] == math.sqrt((0.2 * 0.2 * t) / t)


def mc_engines(process):
    return {
        "mc": ("price_mc", MCEuropeanEngine(process, steps=1, samples=100, seed=1)),
        "mc antithetic": ("price_mc", MCEuropeanEngine(process, steps=5, samples=100, seed=1, antithetic=True)),
        "mc tolerance": ("price_mc", MCEuropeanEngine(process, steps_per_year=250, absolute_tolerance=0.01, seed=1)),
        "qmc": ("price_qmc", QMCEuropeanEngine(process, steps=1, samples=127)),
    }


@pytest.mark.parametrize("reference", REFERENCES.values(), ids=REFERENCES.keys())
@pytest.mark.parametrize("option_type, strike, payoff", [(CALL, 90.0, 10.0), (PUT, 90.0, 0.0), (PUT, 120.0, 20.0)])
def test_monte_carlo_engines_price_the_payoff(reference, option_type, strike, payoff):
    for name, (method, engine) in mc_engines(bs_process(reference)).items():
        option = european(option_type, strike)
        assert getattr(option, method)(engine) == payoff, name
        if name != "qmc":
            # every path would be the one payoff: no sampling error
            assert option.error_estimate() == 0.0, name


@pytest.mark.parametrize("reference", REFERENCES.values(), ids=REFERENCES.keys())
def test_heston_and_gjr_garch_monte_carlo_engines_price_the_payoff(reference):
    heston = HestonProcess(0.05, 0.0, 100.0, 0.04, 1.5, 0.04, 0.3, -0.7, reference, DC)
    option = european()
    assert option.price_mc_heston(MCEuropeanHestonEngine(heston, steps=1, samples=10, seed=1)) == 10.0
    assert option.error_estimate() == 0.0
    gjr = GJRGARCHProcess(SimpleQuote(100.0), FlatForward(reference, 0.05, DC), FlatForward(reference, 0.0, DC),
                          1.2e-4, 2e-6, 0.05, 0.8, 0.05, 0.1)
    option = european(PUT, 120.0)
    assert option.price_mc_gjr(MCEuropeanGJRGARCHEngine(gjr, steps=1, samples=10, seed=1)) == 20.0
    assert option.error_estimate() == 0.0
    # the analytic expansion has no day left to expand over and says so
    with pytest.raises(OrvaneError, match="rounded daily horizon must be between 1 and 1000$"):
        european().price_gjr(AnalyticGJRGARCHEngine(GJRGARCHModel(gjr)))


@pytest.mark.parametrize("reference", REFERENCES.values(), ids=REFERENCES.keys())
@pytest.mark.parametrize("option_type, strike, payoff, probability", [
    (PUT, 110.0, 10.0, 1.0), (PUT, 90.0, 0.0, 0.0), (CALL, 90.0, 10.0, 1.0),
])
def test_american_monte_carlo_exercises_now_or_never(reference, option_type, strike, payoff, probability):
    option = american(option_type, strike)
    engine = MCAmericanEngine(bs_process(reference), steps=1, samples=100, seed=1, calibration_samples=100)
    assert option.price_mc_american(engine) == payoff
    assert option.error_estimate() == 0.0
    assert option.exercise_probability() == probability


@pytest.mark.parametrize("reference", REFERENCES.values(), ids=REFERENCES.keys())
@pytest.mark.parametrize("exercise", ["european", "american"])
@pytest.mark.parametrize("option_type, strike, payoff, delta", [
    (CALL, 90.0, 10.0, 1.0), (CALL, 110.0, 0.0, 0.0), (PUT, 110.0, 10.0, -1.0), (PUT, 90.0, 0.0, 0.0),
    (CALL, 100.0, 0.0, 0.5),  # at the strike the slope jumps: half of it, as in closed form
])
def test_finite_difference_engine_prices_the_payoff(reference, exercise, option_type, strike, payoff, delta):
    make = european if exercise == "european" else american
    option = make(option_type, strike)
    assert option.price_fd(FdBlackScholesVanillaEngine(bs_process(reference), 10, 50)) == payoff
    assert option.delta() == delta
    assert option.gamma() == 0.0
    # nothing is rolled back, so no theta
    with pytest.raises(OrvaneError, match="theta not provided"):
        option.theta()
    closed_form = european(option_type, strike)
    closed_form.set_engine(bs_process(reference))
    if exercise == "european":
        assert (closed_form.npv(), closed_form.delta()) == (payoff, delta)


@pytest.mark.parametrize("spot", [0.0, -1.0, math.nan])
def test_a_spot_that_is_not_positive_is_still_refused(spot):
    process = bs_process(TODAY, spot=spot)
    attempts = {
        "fd": lambda: european().price_fd(FdBlackScholesVanillaEngine(process, 10, 50)),
        "mc": lambda: european().price_mc(MCEuropeanEngine(process, steps=1, samples=10, seed=1)),
        "american": lambda: american().price_mc_american(MCAmericanEngine(process, steps=1, samples=10, seed=1)),
        "analytic": lambda: european().price(process),
    }
    for name, attempt in attempts.items():
        with pytest.raises(OrvaneError, match="^core/.*: negative or null underlying given$"):
            attempt()
