"""Equity-model calibrations where helpers cannot be priced.

An engine refuses a value its rule leaves outside the no-arbitrage bounds;
inside a calibration such a value only steers the search, so calibrations
that start or pass where it happens (short expiries, low variance, a large
vol of vol) still converge to the model the quotes came from. The surfaces
are built from the analytic engine at order 192. A helper that fails for
any other reason stops the calibration, and the error names it.
"""
import datetime
import math

import pytest

import heston_market as hm
from equity_market import A365, TODAY, black_scholes, settings_on
from orvane import OrvaneError
from orvane.instruments import OptionType, VanillaOption
from gjr_market import gjr_process
from orvane.models import BatesModel, CalibrationErrorType, GJRGARCHModel, HestonModel, HestonModelHelper
from orvane.optimization import (ConjugateGradient, DifferentialEvolution, EndCriteria, Firefly,
                                 HybridSimulatedAnnealing, LevenbergMarquardt, ParticleSwarm, Simplex,
                                 SteepestDescent)
from orvane.pricingengines import CosHestonEngine
from orvane.processes import BatesProcess, HestonProcess
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward
from orvane.time import Calendar, Date, Period

START_DAY = datetime.date(2024, 1, 15)  # TODAY


def expiry(n, unit):
    if unit == "Weeks":
        return START_DAY + datetime.timedelta(weeks=n)
    months = n if unit == "Months" else 12 * n
    return START_DAY.replace(year=START_DAY.year + months // 12, month=START_DAY.month + months % 12)


def implied_vol(price, option_type, strike, t, r, q):
    lo, hi = 1e-4, 5.0
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        if black_scholes(option_type, 100.0, strike, r, q, mid, t) < price:
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi)


def heston(params, r, q):
    theta, kappa, sigma, rho, v0 = params
    return HestonModel(HestonProcess(r, q, 100.0, v0, kappa, theta, sigma, rho, TODAY, A365))


def surface(params, r, q, grid):
    """(maturity, strike, vol) quotes of the out-of-the-money options of `grid` under `params`."""
    settings = settings_on()
    model = heston(params, r, q)
    rows = []
    for maturity, strike in grid:
        day = expiry(*maturity)
        t = (day - START_DAY).days / 365.0
        option_type = OptionType.Call if strike >= 100.0 * math.exp((r - q) * t) else OptionType.Put
        option = VanillaOption(option_type, strike, Date(day.day, day.month, day.year), settings)
        price = option.price_heston(model, 192)
        rows.append((maturity, strike, implied_vol(price, option_type, strike, t, r, q)))
    return rows


def helpers(rows, r, q, error_type):
    settings = settings_on()
    return [HestonModelHelper(Period(*m), Calendar.null_calendar(), 100.0, k, v, r, q, error_type, TODAY, A365,
                              settings) for m, k, v in rows]


# A Eurostoxx-like surface of 35 quotes from one week to one year, r 3%, q 0.
EUROSTOXX = (0.0707, 0.6067, 0.2928, -0.7571, 0.0654)  # theta, kappa, sigma, rho, v0
EUROSTOXX_GRID = [((n, unit), k) for (n, unit), strikes in [
    ((1, "Weeks"), (95.0, 97.5, 100.0, 102.5, 105.0)),
    ((2, "Weeks"), (95.0, 97.5, 100.0, 102.5, 105.0)),
    ((1, "Months"), (90.0, 95.0, 100.0, 105.0, 110.0)),
    ((2, "Months"), (90.0, 95.0, 100.0, 105.0, 110.0)),
    ((3, "Months"), (80.0, 90.0, 100.0, 110.0, 120.0)),
    ((6, "Months"), (80.0, 90.0, 100.0, 110.0, 120.0)),
    ((1, "Years"), (80.0, 90.0, 100.0, 110.0, 120.0)),
] for k in strikes]
# far from the surface: the one-week 105 put's value leaves its bounds here
EUROSTOXX_START = (0.02, 0.5, 1.5, -0.9, 0.005)


@pytest.fixture(scope="module")
def eurostoxx_rows():
    return surface(EUROSTOXX, 0.03, 0.0, EUROSTOXX_GRID)


def test_a_value_refused_at_the_start_does_not_stop_levenberg_marquardt(eurostoxx_rows):
    hs = helpers(eurostoxx_rows, 0.03, 0.0, CalibrationErrorType.ImpliedVolError)
    model = heston(EUROSTOXX_START, 0.03, 0.0)
    model.calibrate(hs, LevenbergMarquardt(), EndCriteria(400, 40, 1e-8, 1e-8, 1e-8), 192)
    assert hm.close(hm.parameters(model), EUROSTOXX, 1e-6), hm.parameters(model)
    assert max(abs(h.calibration_error()) for h in hs) < 1e-8


def test_the_bates_model_calibrates_through_the_same_refusal(eurostoxx_rows):
    # without jumps the Bates model is the Heston model
    theta, kappa, sigma, rho, v0 = EUROSTOXX_START
    model = BatesModel(BatesProcess(SimpleQuote(100.0), FlatForward(TODAY, 0.03, A365), FlatForward(TODAY, 0.0, A365),
                                    v0, kappa, theta, sigma, rho, 0.0, 0.0, 0.1))
    hs = helpers(eurostoxx_rows, 0.03, 0.0, CalibrationErrorType.ImpliedVolError)
    model.calibrate(hs, LevenbergMarquardt(), EndCriteria(400, 40, 1e-8, 1e-8, 1e-8), 192,
                    fix_parameters=[False] * 5 + [True] * 3)
    assert hm.close(model.params()[:5], EUROSTOXX, 1e-6), model.params()


def test_simplex_is_not_cornered_by_refused_values():
    # short expiries at -2 to +2 standard deviations of a fast mean-reverting,
    # strongly skewed model; r 4.5%, q 1.3%
    truth = (0.04, 3.0, 0.8, -0.8, 0.01)
    grid = []
    for maturity in ((1, "Weeks"), (2, "Weeks"), (1, "Months"), (3, "Months"), (1, "Years")):
        t = (expiry(*maturity) - START_DAY).days / 365.0
        forward = 100.0 * math.exp((0.045 - 0.013) * t)
        grid += [(maturity, round(forward * math.exp(0.2 * d * math.sqrt(t)), 4)) for d in (-2, -1, 0, 1, 2)]
    hs = helpers(surface(truth, 0.045, 0.013, grid), 0.045, 0.013, CalibrationErrorType.RelativePriceError)
    model = heston((0.04, 1.0, 0.5, -0.5, 0.04), 0.045, 0.013)
    model.calibrate(hs, Simplex(0.2), EndCriteria(3000, 300, 1e-10, 1e-10, 1e-10), 192)
    assert hm.close(hm.parameters(model), truth, 1e-3), hm.parameters(model)


def relative_errors_under(model, rows, r, q):
    """The helpers' relative price errors under `model` and a default COS engine, priced here."""
    settings = settings_on()
    engine = CosHestonEngine(model)
    errors = []
    for maturity, strike, vol in rows:
        day = expiry(*maturity)
        t = (day - START_DAY).days / 365.0
        option_type = OptionType.Call if strike * math.exp(-r * t) >= 100.0 * math.exp(-q * t) else OptionType.Put
        market = black_scholes(option_type, 100.0, strike, r, q, vol, t)
        option = VanillaOption(option_type, strike, Date(day.day, day.month, day.year), settings)
        value = option.price_cos_heston(engine)
        errors.append(abs(market - value) / market)
    return errors


def test_levenberg_marquardt_does_not_report_a_cornered_point_as_converged():
    # the fifteen quotes of the reference model and a one-month 130 call
    # quoted far above it: the fit must come at least as close as the
    # reference model, or fail
    rows = hm.quoted_grid() + [((1, "Months"), 130.0, 0.35)]
    hs = hm.helpers_from(rows)
    at_reference = sum(e * e for e in relative_errors_under(hm.heston_model(r=hm.RATE, q=hm.DIVIDEND), rows,
                                                             hm.RATE, hm.DIVIDEND))
    start = dict(theta=0.04, kappa=1.0, sigma=0.9, rho=-0.9, v0=0.04)
    model = hm.heston_model(r=hm.RATE, q=hm.DIVIDEND, **start)
    try:
        model.calibrate_cos(hs, LevenbergMarquardt(), EndCriteria(1000, 200, 1e-12, 1e-12, 1e-12))
    except OrvaneError:
        assert hm.parameters(model) == tuple(start[k] for k in ("theta", "kappa", "sigma", "rho", "v0"))
        return
    fitted = sum(h.calibration_error() ** 2 for h in hs)
    assert fitted <= at_reference * (1.0 + 1e-9), (fitted, at_reference, hm.parameters(model))


# ---- a helper that cannot be priced stops the calibration, named ----

# alpha 0, beta 0.885, gamma 0.18, lambda 0 at 18% volatility: the variance's
# third moment grows without bound, which the analytic engine refuses
GJR_VARIANCE = 0.18 ** 2 / 252.0
GJR_UNBOUNDED = (GJR_VARIANCE, GJR_VARIANCE * (1.0 - 0.885 - 0.09), 0.0, 0.885, 0.18, 0.0)
# (the calibration keeps its analytic engine: the remedy is another start, not the Monte Carlo engine)
GJR_REFUSAL = (r"calibration helper 0 \(maturity 6M, strike 80\) fails: GJR-GARCH analytic moment denominators are "
               r"singular or ill-conditioned: 1 - m3 = -0\.07\d+ is not positive: the variance's third moment grows "
               r"without bound; no helper prices at these parameters, whose moments depend on alpha, beta, gamma and "
               r"lambda alone, and a calibration keeps this engine: start it from smaller alpha, beta or gamma; where "
               r"the search runs into this edge, a method without finite-difference steps \(Simplex\) can keep clear "
               r"of it$")


# a box around the unbounded start for the global methods, where every helper fails alike (their candidates may
# reach the second moment's edge first)
GJR_BOX = [(1e-6, 1e-3), (1e-7, 1e-5), (0.0, 0.05), (0.8, 0.95), (0.15, 0.2), (0.0, 0.01)]
ANY_MOMENT_REFUSAL = (r"calibration helper 0 \(maturity 6M, strike 80\) fails: GJR-GARCH analytic moment denominators "
                      r"are singular or ill-conditioned: 1 - m\d = -[\d.]+ is not positive: ")
GLOBAL_STOP = r"global calibration stopped: a nonfinite value ended the search"
STOPPED_BY_A_FAILED_GRADIENT = r"can't update parameter vector: the cost's gradient is not finite"
PRICING_FAILURE_CASES = {
    "levenberg-marquardt": (LevenbergMarquardt, r"initial cost values Array \{ data: \[NaN, NaN, NaN, NaN\] \} are "
                                                r"not all finite", GJR_REFUSAL),
    "simplex": (lambda: Simplex(0.1), r"nonfinite final calibration residuals", GJR_REFUSAL),
    "conjugate gradient": (ConjugateGradient, STOPPED_BY_A_FAILED_GRADIENT, GJR_REFUSAL),
    "steepest descent": (SteepestDescent, STOPPED_BY_A_FAILED_GRADIENT, GJR_REFUSAL),
    "differential evolution": (lambda: DifferentialEvolution(GJR_BOX, maxiter=3), GLOBAL_STOP, ANY_MOMENT_REFUSAL),
    "particle swarm": (lambda: ParticleSwarm(GJR_BOX, maxiter=3), GLOBAL_STOP, ANY_MOMENT_REFUSAL),
    "firefly": (lambda: Firefly(GJR_BOX, maxiter=3), GLOBAL_STOP, ANY_MOMENT_REFUSAL),
    "hybrid simulated annealing": (lambda: HybridSimulatedAnnealing(GJR_BOX, maxiter=3), GLOBAL_STOP,
                                   ANY_MOMENT_REFUSAL),
}


@pytest.mark.parametrize("method, stop, refusal", PRICING_FAILURE_CASES.values(), ids=PRICING_FAILURE_CASES.keys())
def test_a_helper_the_engine_cannot_price_is_named_with_the_engines_error(method, stop, refusal):
    model = GJRGARCHModel(gjr_process(GJR_UNBOUNDED))
    before = model.params()
    hs = hm.helpers_from(hm.quoted_grid()[:4], r=0.05, q=0.0)
    with pytest.raises(OrvaneError, match=f"^core/.*: {stop}: {refusal}"):
        model.calibrate(hs, method(), EndCriteria(100, 20, 1e-8, 1e-8, 1e-8))
    assert model.params() == before


@pytest.mark.parametrize("method", [ConjugateGradient, SteepestDescent], ids=["conjugate gradient",
                                                                               "steepest descent"])
def test_a_gradient_step_the_model_refuses_is_named(method):
    # from alpha 0 a central difference steps to a negative alpha, which the model refuses: the direction that
    # gradient gives admits no step, and the error says why
    v0, omega, alpha, beta, gamma, lambda_ = GJR_UNBOUNDED
    hs = hm.helpers_from(hm.quoted_grid()[:8], r=0.05, q=0.0)
    model = GJRGARCHModel(gjr_process((v0, omega, alpha, 0.5, gamma, lambda_)))
    with pytest.raises(OrvaneError, match=f"^core/.*: {STOPPED_BY_A_FAILED_GRADIENT}: the model refuses the "
                                          r"parameters: invalid GJR-GARCH model parameters$"):
        model.calibrate(hs, method(), EndCriteria(100, 20, 1e-8, 1e-8, 1e-8))


def test_the_remedies_a_gjr_refusal_names_hold():
    # From beta 0.5 the calibration starts; the best fit lies beyond the third-moment edge, where a
    # Levenberg-Marquardt finite-difference step lands, while Simplex keeps clear of it.
    v0, omega, alpha, beta, gamma, lambda_ = GJR_UNBOUNDED
    hs = hm.helpers_from(hm.quoted_grid()[:8], r=0.05, q=0.0)
    model = GJRGARCHModel(gjr_process((v0, omega, alpha, 0.5, gamma, lambda_)))
    with pytest.raises(OrvaneError, match=r"^core/.*: no convergence at .*: the residuals at the finite-difference "
                                          r"step in variable \d are not all finite: calibration helper \d+ .* is not "
                                          r"positive: .*\(Simplex\) can keep clear of it$"):
        model.calibrate(hs, LevenbergMarquardt(), EndCriteria(100, 20, 1e-8, 1e-8, 1e-8))
    model.calibrate(hs, Simplex(0.1), EndCriteria(100, 20, 1e-8, 1e-8, 1e-8))
    assert model.beta() != 0.5
    assert all(math.isfinite(h.calibration_error()) for h in hs)


def test_a_helper_with_an_unusable_quote_is_named():
    rows = hm.quoted_grid()
    rows[2] = (rows[2][0], rows[2][1], -0.1)
    model = hm.heston_model(r=hm.RATE, q=hm.DIVIDEND, theta=0.06, kappa=1.0, sigma=0.5, rho=-0.4, v0=0.03)
    message = (r"^core/.*: initial cost values Array \{ data: \[.*, NaN, .*\] \} are not all finite: "
               r"calibration helper 2 \(maturity 6M, strike 100\) fails: "
               r"calibration volatility must be finite and non-negative$")
    with pytest.raises(OrvaneError, match=message):
        model.calibrate(hm.helpers_from(rows), LevenbergMarquardt(), EndCriteria(100, 20, 1e-8, 1e-8, 1e-8), 144)
