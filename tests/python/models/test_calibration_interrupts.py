"""Ctrl-C during a calibration, whatever the model and the method.

Each calibration below runs for many seconds (many helpers, large populations,
tolerances that are never met); a real SIGINT ends it at once with
KeyboardInterrupt, the model keeps the parameters it had, its engines price
from them, and a later calibration works.
"""
import math

import pytest

import heston_market as hm
from equity_market import A365, TODAY, european, settings_on
from gjr_market import LEVERAGED, gjr_process
from interrupting import assert_interrupted
from orvane.instruments import OptionType
from orvane.models import BatesModel, CalibrationErrorType, GJRGARCHModel, HestonModelHelper, HullWhite
from orvane.optimization import (ConjugateGradient, DifferentialEvolution, EndCriteria, Firefly,
                                 HybridSimulatedAnnealing, LevenbergMarquardt, ParticleSwarm, Simplex,
                                 SteepestDescent)
from orvane.pricingengines import AnalyticGJRGARCHEngine, BatesEngine
from orvane.processes import BatesProcess
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward
from orvane.time import Calendar, Period
from short_rate_market import Market


def long(iterations):
    """Tolerances no run meets: each run below takes 5-10 s to reach its iteration count."""
    return EndCriteria(iterations, iterations - 1, 1e-300, 1e-300, 1e-300)


def short():
    return EndCriteria(20, 10, 1e-8, 1e-8, 1e-8)


@pytest.fixture(scope="module")
def grid():
    return hm.quoted_grid()


# ---- the models: start, parameters, a price from them, a short calibration ----------

HESTON_START = dict(v0=0.03, kappa=1.0, theta=0.06, sigma=0.5, rho=-0.4)
HESTON_BOX = [(0.01, 0.2), (0.1, 5.0), (0.05, 1.0), (-0.9, 0.5), (0.01, 0.2)]
BATES_START = (0.06, 1.0, 0.5, -0.4, 0.03, -0.1, 0.15, 0.2)  # theta, kappa, sigma, rho, v0, nu, delta, lambda
BATES_BOX = HESTON_BOX + [(-0.2, 0.0), (0.05, 0.3), (0.0, 0.5)]
HW_BOX = [(0.01, 0.5), (0.001, 0.05)]


class Heston:
    def model(self):
        return hm.heston_model(r=hm.RATE, q=hm.DIVIDEND, **HESTON_START)

    params = staticmethod(hm.parameters)

    def price(self, model):
        return european(OptionType.Call, 95.0, settings_on()).price_heston(model, 144)

    def calibrate_briefly(self, model, grid):
        model.calibrate(hm.helpers_from(grid[:6]), LevenbergMarquardt(), short(), 144)


class Bates:
    def model(self):
        theta, kappa, sigma, rho, v0, nu, delta, lam = BATES_START
        return BatesModel(BatesProcess(SimpleQuote(100.0), FlatForward(TODAY, hm.RATE, A365),
                                       FlatForward(TODAY, hm.DIVIDEND, A365), v0, kappa, theta, sigma, rho, lam, nu,
                                       delta))

    def params(self, model):
        return tuple(model.params())

    def price(self, model):
        return european(OptionType.Call, 95.0, settings_on()).price_bates(BatesEngine(model))

    def calibrate_briefly(self, model, grid):
        model.calibrate(hm.helpers_from(grid[:9]), LevenbergMarquardt(), short(),
                        fix_parameters=[False] * 5 + [True] * 3)


class Gjr:
    def model(self):
        return GJRGARCHModel(gjr_process(LEVERAGED))

    def params(self, model):
        return tuple(model.params())

    def price(self, model):
        return european(OptionType.Call, 95.0, settings_on()).price_gjr(AnalyticGJRGARCHEngine(model))

    def helpers(self, copies):
        settings = settings_on()
        return [HestonModelHelper(Period(months, "Months"), Calendar.null_calendar(), 100.0, strike, 0.2, 0.05, 0.0,
                                  CalibrationErrorType.PriceError, TODAY, A365, settings)
                for months in (3, 6, 12) for strike in (90.0, 100.0, 110.0)] * copies

    def calibrate_briefly(self, model, grid):
        model.calibrate(self.helpers(1), LevenbergMarquardt(), short(),
                        fix_parameters=[False, True, True, True, True, False])


class Hw:
    def __init__(self):
        self.market = Market()

    def model(self):
        return HullWhite(self.market.curve, 0.1, 0.01)

    def params(self, model):
        return (model.a(), model.sigma())

    def price(self, model):
        return model.discount_bond_option(OptionType.Call, 0.9, 1.0, 3.0)

    def calibrate_briefly(self, model, grid):
        model.calibrate(self.market.swaption_helpers(), LevenbergMarquardt(), short(), False)


# ---- the table: every method, on the models that show it ----------------------------


CASES = {
    "heston-levenberg-marquardt": (
        Heston, lambda k, m, g: m.calibrate(hm.helpers_from(g * 200), LevenbergMarquardt(), long(1000), 144)),
    "heston-conjugate-gradient": (
        Heston, lambda k, m, g: m.calibrate(hm.helpers_from(g * 40), ConjugateGradient(), long(20), 144)),
    "heston-differential-evolution": (
        Heston, lambda k, m, g: m.calibrate(hm.helpers_from(g), DifferentialEvolution(
            HESTON_BOX, population_size=500, maxiter=10**6, xatol=0.0, fatol=0.0), long(20), 144)),
    "heston-hybrid-simulated-annealing": (
        Heston, lambda k, m, g: m.calibrate(hm.helpers_from(g * 4), HybridSimulatedAnnealing(
            HESTON_BOX, maxiter=10**6, xatol=0.0, fatol=0.0), long(500), 144)),
    "bates-particle-swarm": (
        Bates, lambda k, m, g: m.calibrate(hm.helpers_from(g), ParticleSwarm(
            BATES_BOX, population_size=500, maxiter=10**6, xatol=0.0, fatol=0.0), long(10))),
    "bates-steepest-descent": (
        Bates, lambda k, m, g: m.calibrate(hm.helpers_from(g * 20), SteepestDescent(), long(15))),
    "gjr-garch-simplex": (
        Gjr, lambda k, m, g: m.calibrate(k.helpers(100), Simplex(0.05), long(10000))),
    # a single evaluation over 9,000 helpers takes seconds: stopped between two of them
    "gjr-garch-many-helpers": (
        Gjr, lambda k, m, g: m.calibrate(k.helpers(1000), LevenbergMarquardt(), long(1000))),
    "hull-white-firefly": (
        Hw, lambda k, m, g: m.calibrate(k.market.swaption_helpers() * 5, Firefly(
            HW_BOX, population_size=100, maxiter=10**6, xatol=0.0, fatol=0.0), long(10), False)),
    "hull-white-caps-steepest-descent": (
        Hw, lambda k, m, g: m.calibrate_caps([k.market.cap_helper(years) for years in range(2, 11)],
                                             SteepestDescent(), long(40), False, 400)),
}


@pytest.mark.parametrize("name", CASES)
def test_ctrl_c_ends_the_calibration_and_keeps_the_model(name, grid):
    kind_class, run = CASES[name]
    kind = kind_class()
    model = kind.model()
    before = kind.params(model)
    price = kind.price(model)

    assert_interrupted(lambda: run(kind, model, grid))

    assert kind.params(model) == before
    # the engines price from the kept parameters, as on a fresh model
    assert kind.price(model) == price == kind.price(kind.model())
    kind.calibrate_briefly(model, grid)
    assert all(math.isfinite(p) for p in kind.params(model))


def test_an_interrupted_global_run_leaves_no_stale_result(grid):
    method = DifferentialEvolution(HESTON_BOX, population_size=500, maxiter=10**6, xatol=0.0, fatol=0.0)
    model = Heston().model()
    model.calibrate(hm.helpers_from(grid[:1]), method, EndCriteria(3, 2, 1e-8, 1e-8, 1e-8), 144)
    assert method.last_result() is not None
    assert_interrupted(lambda: model.calibrate(hm.helpers_from(grid), method, long(20), 144))
    assert method.last_result() is None
