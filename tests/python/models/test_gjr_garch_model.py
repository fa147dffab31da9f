"""GJRGARCHModel: parameters, replacement of its process, and the engines that follow it or not."""
import math

import pytest

from equity_market import A365, CALL, TODAY, black_scholes, european, settings_on
from gjr_market import LEVERAGED, gjr_process
from orvane import OrvaneError
from orvane.instruments import VanillaOption
from orvane.models import CalibrationErrorType, GJRGARCHModel, HestonModelHelper
from orvane.optimization import EndCriteria, LevenbergMarquardt
from orvane.pricingengines import AnalyticGJRGARCHEngine, MCEuropeanGJRGARCHEngine
from orvane.time import Calendar, Date, Period

# omega, alpha, beta, gamma, lambda, daily variance
MODEL_ORDER = [LEVERAGED[1], LEVERAGED[2], LEVERAGED[3], LEVERAGED[4], LEVERAGED[5], LEVERAGED[0]]
NEW = [3e-6, 0.04, 0.85, 0.08, 0.0, 1.5e-4]


def read_back(process):
    return [process.omega(), process.alpha(), process.beta(), process.gamma(), process.lambda_(),
            process.daily_variance()]


def test_class_doc_and_module():
    assert GJRGARCHModel.__doc__ == "Six-parameter GJR-GARCH model retaining live spot and yield curves"
    assert GJRGARCHModel.__module__ == "orvane.models"


def test_params_come_from_the_process_in_model_order():
    model = GJRGARCHModel(gjr_process())
    assert model.params() == MODEL_ORDER
    assert [model.omega(), model.alpha(), model.beta(), model.gamma(), model.lambda_(),
            model.daily_variance()] == MODEL_ORDER
    model.set_params(model.params())
    assert model.params() == MODEL_ORDER


@pytest.mark.parametrize("params", [NEW[:5], NEW + [0.0], [-1e-6] + NEW[1:], [0.0, 0.5, 0.6, 0.0, 0.0, 1e-4]],
                         ids=["five", "seven", "negative-omega", "non-stationary"])
def test_refused_parameters_leave_the_model_unchanged(params):
    model = GJRGARCHModel(gjr_process())
    process = model.process()
    with pytest.raises(OrvaneError, match="^core/.*: invalid GJR-GARCH model parameters$"):
        model.set_params(params)
    assert model.params() == MODEL_ORDER
    assert read_back(model.process()) == read_back(process)


def test_set_params_refuses_a_string():
    with pytest.raises(TypeError, match="params"):
        GJRGARCHModel(gjr_process()).set_params("123456")


def test_a_parameter_change_replaces_the_process():
    model = GJRGARCHModel(gjr_process(scheme="Reflection"))
    before = model.process()
    model.set_params(NEW)
    after = model.process()
    assert read_back(before) == MODEL_ORDER
    assert read_back(after) == NEW
    assert model.params() == NEW
    assert before.discretization() == after.discretization() == "FullTruncation"
    assert before.days_per_year() == after.days_per_year() == 252.0


def test_the_model_process_follows_the_spot_quote():
    from orvane.quotes import SimpleQuote
    spot = SimpleQuote(100.0)
    model = GJRGARCHModel(gjr_process(spot=spot))
    spot.set_value(90.0)
    assert model.process().initial_values()[0] == 90.0


def test_mc_engine_keeps_its_process_while_the_analytic_engine_follows_the_model():
    model = GJRGARCHModel(gjr_process())
    mc = MCEuropeanGJRGARCHEngine(model.process(), steps=20, samples=2000, seed=7)
    analytic = AnalyticGJRGARCHEngine(model)
    option = european(CALL)
    mc_before = option.price_mc_gjr(mc)
    analytic_before = option.price_gjr(analytic)

    model.set_params(NEW)
    assert option.price_mc_gjr(mc) == mc_before
    analytic_after = option.price_gjr(analytic)
    assert analytic_after != analytic_before
    # the same prices as engines built afresh on the new parameters
    fresh = GJRGARCHModel(model.process())
    assert option.price_gjr(AnalyticGJRGARCHEngine(fresh)) == analytic_after
    assert option.price_mc_gjr(MCEuropeanGJRGARCHEngine(model.process(), steps=20, samples=2000, seed=7)) != mc_before


def test_an_attached_analytic_engine_reprices_after_set_params():
    model = GJRGARCHModel(gjr_process())
    option = european(CALL)
    option.set_gjr_engine(AnalyticGJRGARCHEngine(model))
    before = option.npv()
    model.set_params(NEW)
    assert not option.is_calculated()
    assert option.npv() != before


# ---- calibration ---------------------------------------------------------------------

def implied_vol(price, option_type, strike, t):
    lo, hi = 1e-4, 3.0
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        if black_scholes(option_type, 100.0, strike, 0.05, 0.0, mid, t) < price:
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi)


MATURITIES = (((3, "Months"), Date(15, 4, 2024)), ((6, "Months"), Date(15, 7, 2024)),
              ((1, "Years"), Date(15, 1, 2025)))
STRIKES = (90.0, 100.0, 110.0)


def gjr_helpers(reference=LEVERAGED, settings=None):
    """Helpers quoted at the Black volatilities of the analytic prices of a model on `reference`."""
    settings = settings or settings_on()
    engine = AnalyticGJRGARCHEngine(GJRGARCHModel(gjr_process(reference)))
    helpers = []
    for period, expiry in MATURITIES:
        t = A365.year_fraction(TODAY, expiry)
        for strike in STRIKES:
            price = VanillaOption(CALL, strike, expiry, settings).price_gjr(engine)
            helpers.append(HestonModelHelper(Period(*period), Calendar.null_calendar(), 100.0, strike,
                                             implied_vol(price, CALL, strike, t), 0.05, 0.0,
                                             CalibrationErrorType.PriceError, TODAY, A365, settings))
    return helpers


def end_criteria():
    return EndCriteria(400, 50, 1e-10, 1e-10, 1e-10)


# alpha, beta, gamma and lambda held: omega and the daily variance are fitted
FIT_OMEGA_AND_VARIANCE = [False, True, True, True, True, False]


def test_calibration_recovers_the_quoted_parameters():
    helpers = gjr_helpers()
    start = list(LEVERAGED)
    start[0], start[1] = 2.0e-4, 1e-6  # daily variance, omega
    model = GJRGARCHModel(gjr_process(tuple(start)))
    before = model.process()
    model.calibrate(helpers, LevenbergMarquardt(), end_criteria(), fix_parameters=FIT_OMEGA_AND_VARIANCE)
    omega, _, _, _, _, daily_variance = model.params()
    assert omega == pytest.approx(LEVERAGED[1], rel=1e-3)
    assert daily_variance == pytest.approx(LEVERAGED[0], rel=1e-3)
    assert model.params()[1:5] == MODEL_ORDER[1:5]
    # the fitted values are in a new process; the earlier one keeps the start
    assert read_back(model.process()) == model.params()
    assert before.daily_variance() == 2.0e-4
    # the helpers keep the analytic engine on this model
    assert all(abs(h.calibration_error()) < 1e-4 for h in helpers)


def test_a_method_of_another_class_leaves_the_helpers_untouched():
    helpers = gjr_helpers()
    model = GJRGARCHModel(gjr_process())
    with pytest.raises(TypeError, match="^method must be LevenbergMarquardt, Simplex, ConjugateGradient, "
                                        "SteepestDescent, DifferentialEvolution, ParticleSwarm, "
                                        "HybridSimulatedAnnealing or Firefly$"):
        model.calibrate(helpers, end_criteria(), end_criteria())
    for h in helpers:
        with pytest.raises(OrvaneError, match="no model pricing engine set on the heston model helper$"):
            h.calibration_error()
    assert model.params() == MODEL_ORDER


@pytest.mark.parametrize("kwargs, error, message", [
    (dict(fix_parameters=[False] * 5), OrvaneError,
     r"^core/.*: mismatch between number of parameters \(6\) and fixed-parameter specs \(5\)$"),
    (dict(weights=[1.0]), OrvaneError, r"^core/.*: mismatch between number of instruments \(9\) and weights \(1\)$"),
    (dict(constraint=LevenbergMarquardt()), TypeError,
     "^constraint must be NoConstraint, PositiveConstraint, BoundaryConstraint or CompositeConstraint$"),
], ids=["five-entry-mask", "one-weight", "constraint-class"])
def test_option_errors_leave_the_model_unchanged(kwargs, error, message):
    model = GJRGARCHModel(gjr_process())
    process = model.process()
    with pytest.raises(error, match=message):
        model.calibrate(gjr_helpers(), LevenbergMarquardt(), end_criteria(), **kwargs)
    assert model.params() == MODEL_ORDER
    assert read_back(model.process()) == read_back(process)


def test_no_helpers():
    with pytest.raises(OrvaneError, match="^core/.*: no instruments provided$"):
        GJRGARCHModel(gjr_process()).calibrate([], LevenbergMarquardt(), end_criteria())


def test_a_failed_calibration_restores_parameters_and_process():
    settings = settings_on()
    helpers = gjr_helpers(settings=settings)
    helpers.append(HestonModelHelper(Period(1, "Years"), Calendar.null_calendar(), 100.0, 100.0, math.nan, 0.05,
                                     0.0, CalibrationErrorType.PriceError, TODAY, A365, settings))
    model = GJRGARCHModel(gjr_process())
    process = model.process()
    # the NaN quote's residual, named
    with pytest.raises(OrvaneError, match=r"are not all finite: calibration helper 9 \(maturity 1Y, strike 100\) "
                                          r"fails: calibration volatility must be finite and non-negative$"):
        model.calibrate(helpers, LevenbergMarquardt(), end_criteria())
    assert model.params() == MODEL_ORDER
    assert read_back(model.process()) == read_back(process)
