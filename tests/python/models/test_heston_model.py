"""HestonModel, HestonModelHelper and the three Heston calibrations."""
import gc
import math

import pytest

import heston_market as hm
from equity_market import A365, ONE_YEAR, TODAY, european, settings_on
from orvane import OrvaneError
from orvane.instruments import OptionType
from orvane.models import CalibrationErrorType, HestonModel, HestonModelHelper
from orvane.optimization import EndCriteria, LevenbergMarquardt, NoConstraint, PositiveConstraint, Simplex
from orvane.pricingengines import CosHestonEngine, ExponentialFittingControlVariate, ExponentialFittingHestonEngine
from orvane.time import Calendar, Date, Period

METHOD_TYPE_ERROR = (
    r"^method must be LevenbergMarquardt, Simplex, ConjugateGradient, SteepestDescent, DifferentialEvolution, "
    r"ParticleSwarm, HybridSimulatedAnnealing or Firefly$"
)
NO_ENGINE = r"^core/.*: no model pricing engine set on the heston model helper$"
START = dict(v0=0.03, kappa=1.0, theta=0.06, sigma=0.5, rho=-0.4)


def end_criteria():
    return EndCriteria(1000, 200, 1e-12, 1e-12, 1e-12)


@pytest.fixture(scope="module")
def grid():
    return hm.quoted_grid()


def start_model():
    return hm.heston_model(r=hm.RATE, q=hm.DIVIDEND, **START)


# ---- the model ---------------------------------------------------------------------

def test_model_copies_the_process_parameters_in_its_order():
    model = hm.heston_model()
    assert hm.parameters(model) == hm.REFERENCE
    assert HestonModel.__doc__.startswith("The five-parameter calibrated Heston model")


@pytest.mark.parametrize("overrides, shown", [
    (dict(rho=1.5), "1.5"),
    (dict(theta=-0.1, rho=1.5), "-0.1"),
    (dict(sigma=0.0), "0"),
    (dict(rho=-1.5, v0=0.0), "-1.5"),
], ids=["rho", "theta-before-rho", "zero-sigma", "rho-before-v0"])
def test_model_refuses_the_first_parameter_outside_its_constraint(overrides, shown):
    with pytest.raises(OrvaneError, match=f"^core/.*: {shown}: invalid value$"):
        hm.heston_model(**overrides)


def test_model_takes_only_a_heston_process():
    with pytest.raises(TypeError, match="process"):
        HestonModel(None)


# ---- the analytic pair and the Fourier engines agree on the reference price ---------

def test_reference_call_by_the_three_engines():
    model = hm.heston_model()
    option = european(OptionType.Call, 100.0, expiry=ONE_YEAR)
    assert option.price_heston(model, 144) == pytest.approx(hm.ATM_CALL, abs=1e-6)
    with pytest.raises(OrvaneError, match="^delta not provided$|: delta not provided$"):
        option.delta()
    assert option.npv() == pytest.approx(hm.ATM_CALL, abs=1e-6)
    assert option.price_cos_heston(CosHestonEngine(model)) == pytest.approx(hm.ATM_CALL, abs=1e-5)
    for cv in (ExponentialFittingControlVariate.Optimal, ExponentialFittingControlVariate.AngledContour):
        engine = ExponentialFittingHestonEngine(model, cv)
        assert option.price_exponential_fitting_heston(engine) == pytest.approx(hm.ATM_CALL, abs=1e-5)


def test_put_call_parity_under_the_analytic_engine():
    model = hm.heston_model(r=0.03, q=0.01)
    call = european(OptionType.Call, 95.0).price_heston(model, 144)
    put = european(OptionType.Put, 95.0).price_heston(model, 144)
    assert call - put == pytest.approx(100.0 * math.exp(-0.01) - 95.0 * math.exp(-0.03), abs=1e-9)


def test_a_refused_order_keeps_the_previous_engine():
    model = hm.heston_model()
    option = european()
    option.set_heston_engine(model, 144)
    with pytest.raises(OrvaneError, match=r"^core/.*: maximum integration order \(192\) exceeded: got 193$"):
        option.set_heston_engine(model, 193)
    with pytest.raises(OrvaneError, match="at least one integration point required$"):
        option.price_heston(model, 0)
    with pytest.raises(OverflowError):
        option.set_heston_engine(model, -1)
    assert option.npv() == pytest.approx(hm.ATM_CALL, abs=1e-6)
    assert option.price_heston(model, 192) == pytest.approx(hm.ATM_CALL, abs=1e-6)


# ---- the helper -----------------------------------------------------------------------

def test_fresh_helper_has_no_engine_and_a_negative_quote_is_refused_when_priced():
    settings = settings_on()
    with pytest.raises(OrvaneError, match=NO_ENGINE):
        hm.helper((1, "Years"), 100.0, 0.2, settings).calibration_error()
    bad = hm.helper((1, "Years"), 100.0, -0.1, settings)
    model = hm.heston_model()
    with pytest.raises(TypeError):
        model.calibrate([bad], None, end_criteria(), 144)  # installs the engine, then refuses the method
    with pytest.raises(OrvaneError, match="^core/.*: calibration volatility must be finite and non-negative$"):
        bad.calibration_error()


@pytest.mark.parametrize("error_type", [CalibrationErrorType.RelativePriceError, CalibrationErrorType.PriceError,
                                        CalibrationErrorType.ImpliedVolError],
                         ids=["relative", "price", "implied-vol"])
def test_helper_error_is_zero_at_the_model_volatility(grid, error_type):
    model = hm.heston_model(r=hm.RATE, q=hm.DIVIDEND)
    helpers = hm.helpers_from(grid, error_type=error_type)
    with pytest.raises(TypeError):
        model.calibrate(helpers, "not a method", end_criteria(), 144)
    for h in helpers:
        assert abs(h.calibration_error()) < 1e-9
    # a quote one vol point high: the market is dearer than the model
    shifted = hm.helper((1, "Years"), 100.0, grid[7][2] + 0.01, settings_on(), error_type=error_type)
    with pytest.raises(TypeError):
        model.calibrate([shifted], object(), end_criteria(), 144)
    if error_type == CalibrationErrorType.ImpliedVolError:
        assert shifted.calibration_error() == pytest.approx(-0.01, abs=1e-8)
    else:
        assert shifted.calibration_error() > 0.0


@pytest.mark.parametrize("quote, shown", [(10.0, "10"), (0.0, "0"), (0.001, "0.001"), (12.0, "12")])
def test_an_implied_vol_helper_names_the_range_it_can_invert(quote, shown):
    # the model price (7.5 for the one-year at-the-money call) lies strictly inside the Black prices at
    # volatilities 0.001 and 10, so it is inverted, from the quote
    h = hm.helper((1, "Years"), 100.0, quote, settings_on(), error_type=CalibrationErrorType.ImpliedVolError)
    model = hm.heston_model()
    with pytest.raises(TypeError):
        model.calibrate([h], None, end_criteria(), 144)  # installs the engine, then refuses the method
    message = rf"quoted volatility {shown} is outside the range the helper can invert, strictly between 0\.001 and 10$"
    with pytest.raises(OrvaneError, match="^core/.*: " + message):
        h.calibration_error()
    with pytest.raises(OrvaneError, match=r"calibration helper 0 \(maturity 1Y, strike 100\) fails: " + message):
        model.calibrate([h], LevenbergMarquardt(), end_criteria(), 144)


@pytest.mark.parametrize("calendar, reference, maturity", [
    (Calendar.null_calendar(), Date(1, 6, 2199), (2, "Years")),
    (Calendar.indonesia("BEJ"), Date(2, 6, 2014), (1, "Years")),
], ids=["past-2199", "past-the-calendar"])
def test_an_expiry_out_of_range_is_an_error_not_a_fault(calendar, reference, maturity):
    settings = settings_on(reference)
    h = hm.helper(maturity, 100.0, 0.2, settings, calendar=calendar, reference=reference)
    model = hm.heston_model()
    with pytest.raises(TypeError):
        model.calibrate([h], None, end_criteria(), 144)
    with pytest.raises(OrvaneError):
        h.calibration_error()
    with pytest.raises(OrvaneError):
        model.calibrate([h], LevenbergMarquardt(), end_criteria(), 144)
    assert hm.parameters(model) == hm.REFERENCE


def test_helper_signature_and_arguments():
    assert HestonModelHelper.__doc__.startswith("A Black-vol calibration helper over a flat-vol surface")
    assert HestonModelHelper.__text_signature__ == (
        "(maturity, calendar, s0, strike, volatility, risk_free_rate, dividend_yield, error_type, reference_date, "
        "day_counter, settings)")
    with pytest.raises(TypeError, match="error_type"):
        HestonModelHelper(Period(1, "Years"), Calendar.null_calendar(), 100.0, 100.0, 0.2, 0.0, 0.0, 0, TODAY, A365,
                          settings_on())
    # numbers are not checked when the helper is built
    HestonModelHelper(Period(1, "Years"), Calendar.null_calendar(), -1.0, math.nan, math.inf, 0.0, 0.0,
                      CalibrationErrorType.PriceError, TODAY, A365, settings_on())


# ---- calibration -----------------------------------------------------------------------

@pytest.mark.parametrize("calibrate", [
    lambda m, hs: m.calibrate(hs, LevenbergMarquardt(), end_criteria(), 144),
    lambda m, hs: m.calibrate_cos(hs, LevenbergMarquardt(), end_criteria(), n=400),
    lambda m, hs: m.calibrate_exponential_fitting(hs, LevenbergMarquardt(), end_criteria()),
], ids=["analytic", "cos", "exponential-fitting"])
def test_calibration_recovers_the_reference_model(grid, calibrate):
    model = start_model()
    cos = CosHestonEngine(model)  # built before the calibration
    helpers = hm.helpers_from(grid)
    calibrate(model, helpers)
    assert hm.close(hm.parameters(model), hm.REFERENCE, 1e-3), hm.parameters(model)
    assert max(abs(h.calibration_error()) for h in helpers) < 1e-6
    # the engine built on the starting values prices with the fitted ones
    option = european(OptionType.Call, 100.0, expiry=Date(15, 1, 2025))
    fitted = european(OptionType.Call, 100.0, expiry=Date(15, 1, 2025)).price_heston(model, 144)
    assert option.price_cos_heston(cos) == pytest.approx(fitted, abs=1e-8)


def test_weights_and_a_fixed_mask(grid):
    helpers = hm.helpers_from(grid)
    model = hm.heston_model(r=hm.RATE, q=hm.DIVIDEND, theta=0.05, kappa=1.2)
    # sigma, rho and v0 held at their true values: theta and kappa are found alone
    model.calibrate(helpers, LevenbergMarquardt(), end_criteria(), 144, weights=[],
                    fix_parameters=[False, False, True, True, True], constraint=NoConstraint())
    assert hm.close(hm.parameters(model), hm.REFERENCE, 1e-4)


def test_calibration_refusals_leave_model_and_helpers_as_they_were(grid):
    model = start_model()
    before = hm.parameters(model)
    helpers = hm.helpers_from(grid[:3])
    for order, message in ((193, r"maximum integration order \(192\) exceeded: got 193"),
                           (0, "at least one integration point required")):
        with pytest.raises(OrvaneError, match=f"^core/.*: {message}$"):
            model.calibrate(helpers, LevenbergMarquardt(), end_criteria(), order)
        for h in helpers:
            with pytest.raises(OrvaneError, match=NO_ENGINE):
                h.calibration_error()
    assert hm.parameters(model) == before
    with pytest.raises(OrvaneError, match="^core/.*: COS truncation width must be positive and finite$"):
        model.calibrate_cos(helpers, LevenbergMarquardt(), end_criteria(), l=0.0, n=0)
    with pytest.raises(OrvaneError, match="^core/.*: COS requires a nonzero expansion size$"):
        model.calibrate_cos(helpers, LevenbergMarquardt(), end_criteria(), n=0)
    with pytest.raises(OrvaneError, match="^core/.*: positive finite integration scaling required$"):
        model.calibrate_exponential_fitting(helpers, LevenbergMarquardt(), end_criteria(), scaling=0.0,
                                            alpha=math.nan)
    with pytest.raises(OrvaneError, match="^core/.*: asymptotic control variate requires alpha = -0.5$"):
        model.calibrate_exponential_fitting(helpers, LevenbergMarquardt(), end_criteria(),
                                            ExponentialFittingControlVariate.AsymptoticChF, alpha=-0.4)
    with pytest.raises(TypeError, match="^constraint must be NoConstraint, PositiveConstraint"):
        model.calibrate(helpers, LevenbergMarquardt(), end_criteria(), 144, constraint=Simplex(0.1))
    with pytest.raises(TypeError, match="control_variate"):
        model.calibrate_exponential_fitting(helpers, LevenbergMarquardt(), end_criteria(), None)
    for h in helpers:
        with pytest.raises(OrvaneError, match=NO_ENGINE):
            h.calibration_error()
    assert hm.parameters(model) == before


@pytest.mark.parametrize("kwargs, message", [
    (dict(weights=[1.0, 1.0]), r"mismatch between number of instruments \(3\) and weights \(2\)"),
    (dict(weights=[1.0, -1.0, 1.0]), "calibration weights must be finite and non-negative"),
    (dict(weights=[1.0, math.nan, 1.0]), "calibration weights must be finite and non-negative"),
    (dict(fix_parameters=[False] * 4), r"mismatch between number of parameters \(5\) and fixed-parameter specs \(4\)"),
], ids=["short-weights", "negative-weight", "nan-weight", "short-mask"])
def test_core_calibration_checks(grid, kwargs, message):
    model = start_model()
    helpers = hm.helpers_from(grid[:3])
    with pytest.raises(OrvaneError, match=f"^core/.*: {message}$"):
        model.calibrate(helpers, LevenbergMarquardt(), end_criteria(), 144, **kwargs)
    assert hm.parameters(model) == tuple(START[k] for k in ("theta", "kappa", "sigma", "rho", "v0"))


def test_edge_settings_build_their_engine(grid):
    # a refused method is reported after the engine is built and installed: these settings got that far
    model = start_model()
    helpers = hm.helpers_from(grid[:1])
    for calibrate in (lambda: model.calibrate(helpers, None, end_criteria(), 192),
                      lambda: model.calibrate(helpers, None, end_criteria(), 1),
                      lambda: model.calibrate_exponential_fitting(helpers, None, end_criteria(),
                                                                  ExponentialFittingControlVariate.AsymptoticChF,
                                                                  alpha=-0.5)):
        with pytest.raises(TypeError, match=METHOD_TYPE_ERROR):
            calibrate()
    assert math.isfinite(helpers[0].calibration_error())


def test_no_helpers_and_wrong_arguments():
    model = hm.heston_model()
    with pytest.raises(OrvaneError, match="^core/.*: no instruments provided$"):
        model.calibrate([], LevenbergMarquardt(), end_criteria(), 144)
    with pytest.raises(TypeError):
        model.calibrate("ab", LevenbergMarquardt(), end_criteria(), 144)
    with pytest.raises(TypeError, match="end_criteria"):
        model.calibrate([], LevenbergMarquardt(), LevenbergMarquardt(), 144)
    with pytest.raises(OverflowError):
        model.calibrate([], LevenbergMarquardt(), end_criteria(), -1)
    with pytest.raises(OverflowError):
        model.calibrate_cos([], LevenbergMarquardt(), end_criteria(), 16.0, -1)


def test_a_method_of_another_class_leaves_the_new_engine_on_the_helpers(grid):
    model = hm.heston_model(r=hm.RATE, q=hm.DIVIDEND)
    helpers = hm.helpers_from(grid[:2])
    with pytest.raises(TypeError, match=METHOD_TYPE_ERROR):
        model.calibrate(helpers, PositiveConstraint(), end_criteria(), 144)
    assert all(abs(h.calibration_error()) < 1e-9 for h in helpers)


def test_the_fitting_signature_shows_its_code_set_defaults():
    assert HestonModel.calibrate_exponential_fitting.__text_signature__ == (
        "($self, helpers, method, end_criteria, control_variate=ExponentialFittingControlVariate.Optimal, "
        "scaling=None, alpha=-0.5, *, constraint=None, "
        "weights=None, fix_parameters=None)")
    assert HestonModel.calibrate_cos.__text_signature__ == (
        "($self, helpers, method, end_criteria, l=16.0, n=200, *, constraint=None, weights=None, "
        "fix_parameters=None)")


def test_engines_keep_the_model_alive():
    model = hm.heston_model()
    option = european()
    option.set_cos_heston_engine(CosHestonEngine(model))
    del model
    gc.collect()  # the Python objects go; the core model lives on in the engine
    assert option.npv() == pytest.approx(hm.ATM_CALL, abs=1e-5)
