"""The Monte Carlo vanilla engines: MC and QMC European, MC Heston and least-squares American."""
import gc
import inspect

import pytest

from equity_market import A365, BS_CALL, BS_PUT, CALL, ONE_YEAR, PUT, TODAY, bs_process, european, settings_on
from memory_refusal import refused_for
from orvane import OrvaneError
from orvane.instruments import BermudanExercise, VanillaOption
from orvane.pricingengines import MCAmericanEngine, MCEuropeanEngine, MCEuropeanHestonEngine, QMCEuropeanEngine
from orvane.processes import HestonProcess

KEYWORDS = "steps=None, steps_per_year=None, samples=None, absolute_tolerance=None, max_samples=None, seed=None, " \
           "antithetic=None"


def american_put(settings=None):
    return VanillaOption.american(PUT, 100.0, TODAY, ONE_YEAR, settings or settings_on())


@pytest.mark.parametrize("cls", [MCEuropeanEngine, QMCEuropeanEngine, MCEuropeanHestonEngine],
                         ids=lambda c: c.__name__)
def test_engine_signatures(cls):
    assert str(inspect.signature(cls)) == f"(process, {KEYWORDS})"
    assert cls.__module__ == "orvane.pricingengines"


def test_american_signature():
    assert str(inspect.signature(MCAmericanEngine)) == (
        f"(process, {KEYWORDS}, polynomial_order=None, calibration_samples=None, basis_system=0)")


# ---- MCEuropeanEngine ---------------------------------------------------------------

def test_seeded_engine_reproduces_bit_for_bit():
    engine = MCEuropeanEngine(bs_process(), steps=10, samples=1000, seed=42)
    first, second = european(CALL), european(CALL)
    first.set_mc_engine(engine)
    second.set_mc_engine(engine)
    assert first.npv() == second.npv()
    assert first.error_estimate() == second.error_estimate()
    again = MCEuropeanEngine(bs_process(), steps=10, samples=1000, seed=42)
    first.set_mc_engine(again)
    assert first.npv() == second.npv()
    assert abs(first.npv() - BS_CALL) < 3.0 * first.error_estimate()


def test_unseeded_engine_draws_a_fresh_seed_per_calculation():
    option = european(CALL)
    engine = MCEuropeanEngine(bs_process(), steps=1, samples=200)
    values = set()
    for _ in range(3):
        values.add(option.price_mc(engine))
    assert len(values) > 1


@pytest.mark.parametrize("kwargs, message", [
    (dict(samples=100), "number of steps not given"),
    (dict(steps=1, steps_per_year=1, samples=100), "number of steps overspecified"),
    (dict(steps=1, samples=100, absolute_tolerance=0.1), "number of samples already set"),
    (dict(steps=0, samples=100), "timeSteps must be positive, 0 not allowed"),
    (dict(steps_per_year=0, samples=100), "timeStepsPerYear must be positive, 0 not allowed"),
], ids=["no-steps", "both-steps", "samples-and-tolerance", "zero-steps", "zero-steps-per-year"])
def test_builder_errors(kwargs, message):
    with pytest.raises(OrvaneError, match=f"^core/.*: {message}$"):
        MCEuropeanEngine(bs_process(), **kwargs)


@pytest.mark.parametrize("cls", [MCEuropeanEngine, MCAmericanEngine], ids=lambda c: c.__name__)
@pytest.mark.parametrize("tolerance", [0.0, -0.1, float("nan"), float("inf")], ids=["0", "negative", "nan", "inf"])
def test_a_tolerance_that_cannot_stop_the_run_is_refused(cls, tolerance):
    # otherwise a run to tolerance 0 or below draws paths without end
    with pytest.raises(OrvaneError, match="^core/.*: absolute tolerance must be positive and finite$"):
        cls(bs_process(), steps=1, absolute_tolerance=tolerance)


def test_heston_engine_refuses_a_negative_tolerance():
    process = HestonProcess(0.05, 0.0, 100.0, 0.04, 1.0, 0.04, 0.3, -0.5, TODAY, A365)
    with pytest.raises(OrvaneError, match="absolute tolerance must be positive and finite$"):
        MCEuropeanHestonEngine(process, steps=1, absolute_tolerance=-1.0)


def test_neither_samples_nor_tolerance_fails_at_the_first_npv():
    option = european(CALL)
    option.set_mc_engine(MCEuropeanEngine(bs_process(), steps=1))
    with pytest.raises(OrvaneError, match="^core/.*: neither tolerance nor number of samples set$"):
        option.npv()


@pytest.mark.parametrize("seed, error", [(2**32, OverflowError), (-1, OverflowError), (1.5, TypeError)],
                         ids=["2**32", "negative", "float"])
def test_seed_conversion(seed, error):
    with pytest.raises(error):
        MCEuropeanEngine(bs_process(), steps=1, samples=10, seed=seed)


def test_tolerance_run_reaches_its_target():
    option = european(CALL)
    option.set_mc_engine(MCEuropeanEngine(bs_process(), steps=1, absolute_tolerance=0.2, seed=3))
    assert option.error_estimate() <= 0.2


def test_one_engine_serves_two_options_after_its_python_object_is_gone():
    engine = MCEuropeanEngine(bs_process(), steps=2, samples=500, seed=5, antithetic=True)
    call, put = european(CALL), european(PUT)
    call.set_mc_engine(engine)
    put.set_mc_engine(engine)
    del engine
    gc.collect()
    assert call.npv() > put.npv() > 0.0


def test_european_engine_refuses_other_exercises():
    option = american_put()
    with pytest.raises(OrvaneError, match="^core/.*: not an European option$"):
        option.price_mc(MCEuropeanEngine(bs_process(), steps=1, samples=10, seed=1))


# ---- QMCEuropeanEngine --------------------------------------------------------------

@pytest.mark.parametrize("kwargs, message", [
    (dict(steps=1), "QMC requires positive fixed samples"),
    (dict(steps=1, samples=0), "QMC requires positive fixed samples"),
    (dict(steps=1, absolute_tolerance=0.1), "chosen random generator policy does not allow an error estimate"),
    (dict(steps=1, samples=2**32), "sample count exceeds random generator period"),
    (dict(steps=0, samples=10), "QMC requires positive steps"),
    (dict(steps=1, samples=10, max_samples=20), "QMC does not support max_samples"),
], ids=["no-samples", "zero-samples", "tolerance", "period", "zero-steps", "max-samples"])
def test_qmc_builder_errors(kwargs, message):
    with pytest.raises(OrvaneError, match=f"^core/.*: {message}$"):
        QMCEuropeanEngine(bs_process(), **kwargs)


def test_qmc_is_deterministic_without_a_seed_and_gives_no_error_estimate():
    first, second = european(CALL), european(CALL)
    a = first.price_qmc(QMCEuropeanEngine(bs_process(), steps=1, samples=4095))
    b = second.price_qmc(QMCEuropeanEngine(bs_process(), steps=1, samples=4095))
    assert a == b
    assert a == pytest.approx(BS_CALL, abs=0.05)
    with pytest.raises(OrvaneError, match="^core/.*: error estimate not provided$"):
        first.error_estimate()


# ---- MCEuropeanHestonEngine ---------------------------------------------------------

def test_heston_engine_prices_a_european_call():
    # sigma -> 0 with v0 = theta: the Heston call collapses onto Black-Scholes at 20%
    process = HestonProcess(0.05, 0.0, 100.0, 0.04, 1.0, 0.04, 1e-4, 0.0, TODAY, A365)
    engine = MCEuropeanHestonEngine(process, steps=10, samples=4000, seed=11)
    option = european(CALL)
    value = option.price_mc_heston(engine)
    assert abs(value - BS_CALL) < 3.0 * option.error_estimate()


def test_heston_engine_builder_errors():
    process = HestonProcess(0.05, 0.0, 100.0, 0.04, 1.0, 0.04, 0.3, -0.5, TODAY, A365)
    with pytest.raises(OrvaneError, match="^core/.*: number of steps not given$"):
        MCEuropeanHestonEngine(process, samples=10)
    with pytest.raises(TypeError, match="'process'"):
        MCEuropeanHestonEngine(bs_process(), steps=1, samples=10)


# ---- MCAmericanEngine ---------------------------------------------------------------

def american_engine(**kwargs):
    settings = dict(steps=20, samples=4000, seed=42)
    settings.update(kwargs)
    return MCAmericanEngine(bs_process(), **settings)


def test_american_put_near_its_reference_value():
    option = american_put()
    value = option.price_mc_american(american_engine(calibration_samples=4000))
    # least squares on 20 exercise dates sits a little below the continuous value
    assert value == pytest.approx(6.090, abs=0.15)
    assert BS_PUT < value + 3.0 * option.error_estimate()
    assert 0.0 < option.exercise_probability() < 1.0


def test_american_engine_prices_a_bermudan_option():
    exercise = BermudanExercise([TODAY + 91, TODAY + 182, TODAY + 273, ONE_YEAR])
    option = VanillaOption.from_bermudan(PUT, 100.0, exercise, settings_on())
    assert option.price_mc_american(american_engine()) > BS_PUT - 0.1


def test_american_engine_refuses_a_european_option_and_stays_attached():
    option = european(PUT)
    option.set_mc_american_engine(american_engine())
    with pytest.raises(OrvaneError, match="^core/.*: wrong exercise given$"):
        option.npv()
    with pytest.raises(OrvaneError, match="^core/.*: wrong exercise given$"):
        option.price_mc_american(american_engine())
    with pytest.raises(OrvaneError, match="wrong exercise given$"):
        option.npv()


@pytest.mark.parametrize("basis", [4, 5], ids=["legendre", "chebyshev"])
def test_insufficient_polynomial_type(basis):
    with pytest.raises(OrvaneError, match="^core/.*: insufficient polynomial type$"):
        american_engine(basis_system=basis)


@pytest.mark.parametrize("basis", [7, -1, 2**31 - 1], ids=["7", "-1", "int32-max"])
def test_unknown_polynomial_basis(basis):
    with pytest.raises(ValueError, match="^unknown polynomial basis$"):
        american_engine(basis_system=basis)


def test_basis_system_conversion():
    with pytest.raises(OverflowError):
        american_engine(basis_system=2**31)
    with pytest.raises(TypeError):
        american_engine(basis_system=None)


def test_builder_errors_come_before_the_basis_check_in_the_core():
    with pytest.raises(OrvaneError, match="number of steps not given$"):
        MCAmericanEngine(bs_process(), samples=10, basis_system=4)


def test_chebyshev2nd_prices_a_put_and_refuses_a_call():
    engine = american_engine(samples=1000, basis_system=6)
    assert american_put().price_mc_american(engine) > 0.0
    call = VanillaOption.american(CALL, 100.0, TODAY, ONE_YEAR, settings_on())
    with pytest.raises(OrvaneError, match="^core/.*: Chebyshev2nd basis is undefined for in-the-money call states$"):
        call.price_mc_american(engine)


@pytest.mark.parametrize("basis", [0, 1, 2, 3], ids=["monomial", "laguerre", "hermite", "hyperbolic"])
def test_every_sufficient_basis_prices(basis):
    assert american_put().price_mc_american(american_engine(samples=1000, basis_system=basis)) > BS_PUT - 0.3


def test_seeded_american_engine_reproduces_bit_for_bit():
    engine = american_engine(samples=1000)
    first, second = american_put(), american_put()
    assert first.price_mc_american(engine) == second.price_mc_american(engine)
    assert first.exercise_probability() == second.exercise_probability()


def test_a_seed_whose_calibration_seed_wraps_to_zero_stays_deterministic():
    # 2526729873 + 1768237423 = 2**32: the regression paths would otherwise draw a fresh seed every time
    engine = american_engine(samples=500, calibration_samples=500, seed=2526729873)
    option = american_put()
    values = {option.price_mc_american(engine) for _ in range(3)}
    probabilities = {option.exercise_probability()}
    option.set_mc_american_engine(engine)
    probabilities.add(option.exercise_probability())
    assert len(values) == 1
    assert len(probabilities) == 1


def test_unseeded_american_engine_draws_fresh_paths_per_calculation():
    # what a derived regression seed of 0 would do to a seeded engine
    engine = MCAmericanEngine(bs_process(), steps=5, samples=200, calibration_samples=200)
    option = american_put()
    assert len({option.price_mc_american(engine) for _ in range(3)}) > 1


@pytest.mark.parametrize("order", [2**64 - 1, 2**62], ids=["word-max", "2**62"])
def test_a_polynomial_order_too_large_to_hold_is_a_memory_error(order):
    option = american_put()
    option.set_mc_american_engine(american_engine(samples=10, polynomial_order=order))
    with pytest.raises(MemoryError, match=refused_for("the Longstaff-Schwartz calibration paths")):
        option.npv()


@pytest.mark.parametrize("antithetic", [False, True], ids=["plain", "antithetic"])
def test_calibration_paths_too_many_to_hold_are_a_memory_error(antithetic):
    # refused before the first stored path: otherwise they grow until the process is killed
    option = american_put()
    option.set_mc_american_engine(american_engine(samples=10, calibration_samples=2**62, antithetic=antithetic))
    with pytest.raises(MemoryError, match=refused_for("the Longstaff-Schwartz calibration paths")):
        option.npv()
    option.set_mc_american_engine(american_engine(samples=200, calibration_samples=200, antithetic=antithetic))
    assert option.npv() > 0.0


# ---- prices pinned bit for bit --------------------------------------------------------
# Values (npv, error estimate) as float.hex, recorded before the engines
# tabulated their process's steps per calculation; the tables must change no bit.

def _pinned_cases():
    process = bs_process(q=0.02)
    heston = HestonProcess(0.05, 0.02, 100.0, 0.04, 1.0, 0.04, 0.3, -0.5, TODAY, A365)
    bermudan = BermudanExercise([TODAY + 91, TODAY + 182, TODAY + 273, ONE_YEAR])
    return {
        "mc one step": (european(CALL), "set_mc_engine", MCEuropeanEngine(process, steps=1, samples=5000, seed=42)),
        "mc antithetic": (european(PUT, 95.0), "set_mc_engine",
                          MCEuropeanEngine(process, steps=12, samples=2000, seed=7, antithetic=True)),
        "mc tolerance": (european(CALL, 110.0), "set_mc_engine",
                         MCEuropeanEngine(process, steps_per_year=24, absolute_tolerance=0.2, seed=3)),
        "qmc": (european(CALL, 105.0), "price_qmc", QMCEuropeanEngine(process, steps=8, samples=1024)),
        "heston": (european(CALL), "price_mc_heston", MCEuropeanHestonEngine(heston, steps=10, samples=2000, seed=11)),
        "bermudan": (VanillaOption.from_bermudan(PUT, 100.0, bermudan, settings_on()), "price_mc_american",
                     MCAmericanEngine(process, steps=20, samples=3000, seed=42)),
        "lsmc": (american_put(), "set_mc_american_engine",
                 MCAmericanEngine(process, steps=25, samples=4000, seed=42, polynomial_order=2,
                                  calibration_samples=4000, basis_system=1)),
        "lsmc antithetic": (VanillaOption.american(PUT, 105.0, TODAY, ONE_YEAR, settings_on()),
                            "set_mc_american_engine",
                            MCAmericanEngine(process, steps=20, samples=3000, seed=5, antithetic=True,
                                             polynomial_order=3)),
    }


PINNED = {
    "mc one step": ("0x1.25c56d8586cd1p+3", "0x1.8ea4b14a6c2e3p-3"),
    "mc antithetic": ("0x1.12793eb9507f7p+2", "0x1.8bcee4f1f5ee5p-4"),
    "mc tolerance": ("0x1.46e67364c9453p+2", "0x1.80e47e8ab9721p-3"),
    "qmc": ("0x1.c172b77b0ccd8p+2", None),
    "heston": ("0x1.1f09d51105824p+3", "0x1.0f4e4dad5d7eap-2"),
    "bermudan": ("0x1.a9ba8dcdf5d59p+2", "0x1.30f698bed993bp-3"),
    "lsmc": ("0x1.a4410e4c06eacp+2", "0x1.e8578f257ddc3p-4"),
    "lsmc antithetic": ("0x1.2b015364078a9p+3", "0x1.ae65232ced5c2p-5"),
}


@pytest.mark.parametrize("name", PINNED)
def test_prices_are_pinned_bit_for_bit(name):
    option, method, engine = _pinned_cases()[name]
    getattr(option, method)(engine)
    npv, error = PINNED[name]
    assert option.npv().hex() == npv
    if error is not None:
        assert option.error_estimate().hex() == error
