import gc
import math
import weakref

import pytest

from orvane import OrvaneError
from orvane.instruments import OptionType
from orvane.models import CalibrationErrorType, HullWhite, SwaptionHelper
from orvane.optimize import OptimizeResult, Status
from orvane.optimization import (
    BoundaryConstraint,
    CompositeConstraint,
    ConjugateGradient,
    DifferentialEvolution,
    EndCriteria,
    Firefly,
    HybridSimulatedAnnealing,
    LevenbergMarquardt,
    NoConstraint,
    ParticleSwarm,
    PositiveConstraint,
    Simplex,
    SteepestDescent,
)
from short_rate_market import A360, A365, RATE, Market, market, model  # noqa: F401 - shared fixtures
from orvane.time import Period

METHOD_TYPE_ERROR = (
    r"^method must be LevenbergMarquardt, Simplex, ConjugateGradient, SteepestDescent, DifferentialEvolution, "
    r"ParticleSwarm, HybridSimulatedAnnealing or Firefly$"
)
NO_ENGINE = r"^core/.*: no model pricing engine set on the swaption helper$"


def end_criteria(iterations=400):
    return EndCriteria(iterations, 100, 1e-8, 1e-8, 1e-8)


def test_model_reads_back_its_parameters_and_the_curve_short_rate(model):
    assert model.a() == 0.1
    assert model.sigma() == 0.01
    assert model.r0() == pytest.approx(RATE, abs=1e-12)


@pytest.mark.parametrize(
    "a, sigma, message",
    [(0.0, 0.01, r"0: invalid value$"), (0.1, -0.01, r"-0.01: invalid value$"), (math.nan, 0.01, "invalid value$")],
    ids=["zero-a", "negative-sigma", "nan-a"],
)
def test_parameters_must_be_strictly_positive(market, a, sigma, message):
    with pytest.raises(OrvaneError, match=r"^core/.*: " + message):
        HullWhite(market.curve, a, sigma)


@pytest.mark.parametrize("strike", [0.9, 0.95, 1.0], ids=["itm", "near", "otm"])
def test_discount_bond_options_satisfy_put_call_parity(market, model, strike):
    call = model.discount_bond_option(OptionType.Call, strike, 1.0, 2.0)
    put = model.discount_bond_option(OptionType.Put, strike, 1.0, 2.0)
    p1, p2 = math.exp(-RATE * 1.0), math.exp(-RATE * 2.0)
    assert call > 0.0 and put > 0.0
    assert call - put == pytest.approx(p2 - strike * p1, abs=1e-12)


def test_discount_bond_option_matches_the_closed_form(model):
    # Jamshidian: sigma_p = sigma B(1, 2) sqrt((1 - exp(-2a)) / (2a)), Black on P(2) against K P(1).
    a, sigma, k = 0.1, 0.01, 0.95
    b = (1.0 - math.exp(-a)) / a
    sigma_p = sigma * b * math.sqrt((1.0 - math.exp(-2.0 * a)) / (2.0 * a))
    p1, p2 = math.exp(-RATE), math.exp(-2.0 * RATE)
    h = math.log(p2 / (k * p1)) / sigma_p + sigma_p / 2.0
    n = lambda x: 0.5 * math.erfc(-x / math.sqrt(2.0))
    expected = p2 * n(h) - k * p1 * n(h - sigma_p)
    assert model.discount_bond_option(OptionType.Call, k, 1.0, 2.0) == pytest.approx(expected, rel=1e-12)


def test_getters_and_calibration_take_their_object_types(market, model):
    with pytest.raises(TypeError, match="option_type"):
        model.discount_bond_option(0, 1.0, 1.0, 2.0)
    with pytest.raises(TypeError, match="error_type"):
        SwaptionHelper(Period(1, "Years"), Period(4, "Years"), 0.2, market.index, Period(1, "Years"), A365, A360,
                       market.curve, 0, 1.0)
    with pytest.raises(TypeError, match="helpers"):
        model.calibrate("ab", LevenbergMarquardt(), end_criteria(), False)
    with pytest.raises(TypeError, match="end_criteria"):
        model.calibrate([], LevenbergMarquardt(), LevenbergMarquardt(), False)


def test_calibrating_on_no_helpers_fails(model):
    with pytest.raises(OrvaneError, match=r"^core/.*: no instruments provided$"):
        model.calibrate([], LevenbergMarquardt(), end_criteria(), False)
    assert (model.a(), model.sigma()) == (0.1, 0.01)


def test_option_errors_come_before_any_helper_changes(market, model):
    helper = market.swaption_helper()
    with pytest.raises(ValueError, match=r"^fix_reversion and fix_parameters cannot both be set$"):
        model.calibrate([helper], LevenbergMarquardt(), end_criteria(), True, fix_parameters=[False, True])
    with pytest.raises(TypeError, match=r"^constraint must be"):
        model.calibrate([helper], LevenbergMarquardt(), end_criteria(), False, constraint=3)
    with pytest.raises(OrvaneError, match=NO_ENGINE):
        helper.calibration_error()


def test_a_wrong_method_is_reported_after_the_helpers_carry_the_engine(market, model):
    helper = market.swaption_helper()
    with pytest.raises(OrvaneError, match=NO_ENGINE):
        helper.calibration_error()
    ec = end_criteria()
    with pytest.raises(TypeError, match=METHOD_TYPE_ERROR):
        model.calibrate([helper], ec, ec, False)
    assert math.isfinite(helper.calibration_error())
    assert (model.a(), model.sigma()) == (0.1, 0.01)


@pytest.mark.parametrize(
    "method, tolerance",
    [(LevenbergMarquardt(), 1e-7), (Simplex(0.01), 1e-7), (SteepestDescent(), 1e-6), (ConjugateGradient(), 2e-3)],
    ids=["lm", "simplex", "sd", "cg"],
)
def test_fix_reversion_fits_one_helper_moving_sigma_only(market, model, method, tolerance):
    helper = market.swaption_helper(2, 3, 0.19, error_type=CalibrationErrorType.PriceError)
    model.calibrate([helper], LevenbergMarquardt(), end_criteria(), True, fix_parameters=[])
    exact = model.sigma()
    model = HullWhite(market.curve, 0.1, 0.01)
    model.calibrate([helper], method, end_criteria(), True)
    assert model.a() == 0.1
    assert model.sigma() == pytest.approx(exact, rel=tolerance * 100)
    assert abs(helper.calibration_error()) < tolerance


def test_a_two_parameter_fit_lowers_the_strip_error_and_reaches_a_stationary_point(market, model):
    helpers = market.swaption_helpers(error_type=CalibrationErrorType.ImpliedVolError)
    model.calibrate(helpers, LevenbergMarquardt(), end_criteria(), False, fix_parameters=[True, False])
    one_free = sum(h.calibration_error() ** 2 for h in helpers)
    model.calibrate(helpers, LevenbergMarquardt(), end_criteria(), False)
    both_free = sum(h.calibration_error() ** 2 for h in helpers)
    assert both_free < one_free
    a, sigma = model.a(), model.sigma()
    # a second run from the optimum stays there
    model.calibrate(helpers, LevenbergMarquardt(), end_criteria(), False)
    assert (model.a(), model.sigma()) == pytest.approx((a, sigma), rel=1e-5)


def test_weights_and_mask_counts_are_checked_by_the_core(market, model):
    helpers = market.swaption_helpers()
    with pytest.raises(OrvaneError, match=r"mismatch between number of instruments \(4\) and weights \(1\)$"):
        model.calibrate(helpers, LevenbergMarquardt(), end_criteria(), False, weights=[1.0])
    with pytest.raises(OrvaneError, match=r"mismatch between number of parameters \(2\) and fixed-parameter specs \(3\)$"):
        model.calibrate(helpers, LevenbergMarquardt(), end_criteria(), False, fix_parameters=[True, False, False])
    assert (model.a(), model.sigma()) == (0.1, 0.01)


def test_fix_parameters_mask_pins_sigma(market, model):
    helper = market.swaption_helper(2, 3, 0.19, error_type=CalibrationErrorType.PriceError)
    model.calibrate([helper], LevenbergMarquardt(), end_criteria(), False, fix_parameters=[False, True],
                    constraint=CompositeConstraint(PositiveConstraint(), BoundaryConstraint(0.0, 1.0)))
    assert model.sigma() == 0.01
    assert model.a() != 0.1


def test_a_constraint_that_refuses_the_start_stops_the_run_and_restores_the_model(market, model):
    helper = market.swaption_helper()
    with pytest.raises(OrvaneError):
        model.calibrate([helper], Simplex(0.01), end_criteria(), False, constraint=BoundaryConstraint(0.5, 1.0))
    assert (model.a(), model.sigma()) == (0.1, 0.01)


def test_a_global_box_must_match_the_free_parameter_count(market, model):
    method = DifferentialEvolution([(0.001, 0.1), (0.001, 0.1)], seed=7)
    with pytest.raises(OrvaneError, match=r"calibration bounds must match the free parameter count$"):
        model.calibrate([market.swaption_helper()], method, end_criteria(), True)
    assert method.last_result() is None
    assert (model.a(), model.sigma()) == (0.1, 0.01)


def test_a_run_stopped_by_its_iteration_budget_completes_and_keeps_its_result(market, model):
    method = DifferentialEvolution([(0.001, 0.05)], seed=3, population_size=8, maxiter=2)
    model.calibrate([market.swaption_helper()], method, end_criteria(), True)
    result = method.last_result()
    assert isinstance(result, OptimizeResult)
    assert result.success is False
    assert result.status == Status.MaxIterations
    assert result.nit == 2
    assert result.nfev > 0
    assert result.x == [model.sigma()]
    assert method.last_result() is not result


@pytest.mark.parametrize(
    "make",
    [lambda: DifferentialEvolution([(0.001, 0.05)], seed=11, population_size=8, maxiter=30),
     lambda: ParticleSwarm([(0.001, 0.05)], seed=11, population_size=8, maxiter=30),
     lambda: Firefly([(0.001, 0.05)], seed=11, population_size=8, maxiter=30),
     lambda: HybridSimulatedAnnealing([(0.001, 0.05)], seed=11, maxiter=60)],
    ids=["DE", "PS", "Firefly", "HSA"],
)
def test_one_global_method_object_fits_two_fresh_models_alike(market, make):
    method = make()
    fitted = []
    for _ in range(2):
        model = HullWhite(market.curve, 0.1, 0.01)
        helper = market.swaption_helper(2, 3, 0.19)
        model.calibrate([helper], method, end_criteria(), True)
        fitted.append((model.a(), model.sigma()))
        assert method.last_result() is not None
    assert fitted[0] == fitted[1]
    assert fitted[0][1] != 0.01


def test_engines_on_the_model_follow_a_calibration(market, model):
    from orvane.pricingengines import TreeCapFloorEngine

    cap = market.cap_helper()
    cap.set_tree_engine(TreeCapFloorEngine(model, 40))
    before = cap.model_value()
    model.calibrate([market.swaption_helper(2, 3, 0.30)], LevenbergMarquardt(), end_criteria(), True)
    assert model.sigma() > 0.01
    assert cap.model_value() > before


def test_swaption_helper_dates_the_generators_cannot_use_fail_cleanly(market, model):
    helpers = [
        market.swaption_helper(1, -2),
        market.swaption_helper(1, 0),
        market.swaption_helper(170, 10),
        market.swaption_helper(1, 200),
    ]
    for helper in helpers:
        # the cost function turns the failure into a NaN residual, which the optimizer reports
        with pytest.raises(OrvaneError):
            model.calibrate([helper], LevenbergMarquardt(), end_criteria(), False)
        with pytest.raises(OrvaneError, match=r"^core/.*: invalid swaption helper dates or schedule$"):
            helper.calibration_error()
    assert (model.a(), model.sigma()) == (0.1, 0.01)


def test_method_objects_are_in_exclusive_use_and_free_afterwards(market, model):
    method = Simplex(0.01)
    model.calibrate([market.swaption_helper()], method, end_criteria(), True)
    model.calibrate([market.swaption_helper()], method, end_criteria(), True)


class Callback:
    """A global-bootstrap callback that stores what it refers back to."""

    def __init__(self):
        self.target = None

    def __call__(self, *args):
        return []


def global_curve(callback, market):
    from orvane.termstructures import DepositRateHelper, PiecewiseYieldCurve
    from orvane.quotes import SimpleQuote
    from orvane.indexes import Euribor
    from short_rate_market import TODAY

    index = Euribor(Period(6, "Months"), None, market.settings)
    helpers = [DepositRateHelper(SimpleQuote(0.03), index)]
    return PiecewiseYieldCurve(TODAY, helpers, A365, bootstrap="global", additional_dates=callback)


@pytest.mark.parametrize(
    "build",
    [lambda curve, market: HullWhite(curve, 0.1, 0.01),
     lambda curve, market: __import__("orvane").pricingengines.TreeCapFloorEngine(HullWhite(curve, 0.1, 0.01), 10),
     lambda curve, market: SwaptionHelper(Period(1, "Years"), Period(2, "Years"), 0.2, market.index,
                                          Period(1, "Years"), A365, A360, curve, CalibrationErrorType.PriceError, 1.0)],
    ids=["model", "engine", "helper"],
)
def test_a_cycle_through_a_curve_callback_is_collected(build):
    callback = Callback()
    probe = weakref.ref(callback)
    market = Market()  # the curve's helpers and the swaption helper's index on one Settings
    callback.target = build(global_curve(callback, market), market)
    del callback
    gc.collect()
    assert probe() is None



@pytest.mark.parametrize(
    "constraint",
    [BoundaryConstraint(0.0, 0.005),
     CompositeConstraint(PositiveConstraint(), BoundaryConstraint(0.0, 0.005)),
     CompositeConstraint(CompositeConstraint(NoConstraint(), PositiveConstraint()), BoundaryConstraint(0.0, 0.005))],
    ids=["boundary", "composite", "nested"],
)
def test_an_additional_constraint_keeps_the_fit_inside_it(market, constraint):
    # the box holds every parameter, the fixed a included
    model = HullWhite(market.curve, 0.003, 0.004)
    helper = market.swaption_helper(2, 3, 0.30, error_type=CalibrationErrorType.PriceError)
    model.calibrate([helper], Simplex(0.001), end_criteria(), True, constraint=constraint)
    assert 0.004 < model.sigma() <= 0.005
    free = HullWhite(market.curve, 0.003, 0.004)
    free.calibrate([helper], Simplex(0.001), end_criteria(), True)
    assert free.sigma() > 0.005


def test_text_signatures_and_docstrings():
    assert HullWhite.__text_signature__ == "(curve, a, sigma)"
    assert HullWhite.calibrate.__text_signature__ == (
        "($self, helpers, method, end_criteria, fix_reversion, *, constraint=None, weights=None, fix_parameters=None)"
    )
    assert HullWhite.r0.__doc__ == (
        "Return the fitted initial short rate.\n\nReturns:\n    float: The short rate r0 implied by the fitted term "
        "structure."
    )
    assert HullWhite.__module__ == SwaptionHelper.__module__ == "orvane.models"
    assert SwaptionHelper.__text_signature__ == (
        "(maturity, length, volatility, index, fixed_leg_tenor, fixed_leg_day_counter, floating_leg_day_counter, "
        "curve, error_type, nominal)"
    )


def test_a_method_object_from_another_thread_is_refused_before_the_run(market, model):
    import threading

    made, done = [], threading.Event()

    def owner():
        made.append(Simplex(0.01))
        done.wait()
        made.clear()  # released on its own thread

    worker = threading.Thread(target=owner)
    worker.start()
    while not made:
        pass
    try:
        with pytest.raises(BaseException, match=r"orvane\.optimization\.Simplex is unsendable, but sent to another "
                                                r"thread") as caught:
            model.calibrate([market.swaption_helper()], made[0], end_criteria(), True)
        assert not isinstance(caught.value, Exception)
        del caught
    finally:
        done.set()
        worker.join()
    assert model.sigma() == 0.01
