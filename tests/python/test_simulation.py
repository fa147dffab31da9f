"""The package-level Gaussian draws and path simulators."""
import hashlib
import inspect
import math
import re

import numpy as np
import pytest

import orvane
from orvane.randomnumbers import UniformRandomGenerator

U64_MAX = 2**64 - 1
BUDGET_MESSAGE = "result exceeds output limit; use terminal mode or smaller batches"


def plain(message):
    return "^" + re.escape(message) + "$"


def located(message):
    return r"^core/\S+\.cpp:\d+: " + re.escape(message) + "$"


def gbm(**overrides):
    args = dict(initial=[100.0], drift=[0.05], volatility=[0.2], horizon=1.0, steps=4, paths=3, seed=11)
    args.update(overrides)
    return orvane.simulate_gbm(**args)


def heston(**overrides):
    args = dict(spot=100.0, variance=0.04, risk_free_rate=0.03, dividend_yield=0.01, kappa=1.5, theta=0.04,
                sigma=0.5, rho=-0.7, horizon=1.0, steps=4, paths=3, seed=11)
    args.update(overrides)
    return orvane.simulate_heston(**args)


def gjr(**overrides):
    args = dict(spot=100.0, daily_variance=1e-4, risk_free_rate=0.03, dividend_yield=0.01, omega=2e-6, alpha=0.05,
                beta=0.9, gamma=0.05, lambda_=0.02, horizon=1.0, steps=4, paths=3, seed=11)
    args.update(overrides)
    return orvane.simulate_gjr(**args)


def ou(**overrides):
    args = dict(initial=1.0, level=0.5, speed=2.0, volatility=0.3, horizon=1.0, steps=4, paths=3, seed=11)
    args.update(overrides)
    return orvane.simulate_ou(**args)


def merton(**overrides):
    args = dict(spot=100.0, drift=0.02, volatility=0.2, jump_intensity=0.5, log_mean_jump=-0.1,
                log_jump_volatility=0.15, horizon=1.0, steps=4, paths=3, seed=11)
    args.update(overrides)
    return orvane.simulate_merton(**args)


SIMULATORS = {"gbm": gbm, "heston": heston, "gjr": gjr, "ou": ou, "merton": merton}


def acklam(p):
    """Acklam's rational approximation of the normal quantile, in the library's operation order."""
    a = (-39.69683028665376, 220.9460984245205, -275.9285104469687, 138.357751867269, -30.66479806614716,
         2.506628277459239)
    b = (-54.47609879822406, 161.5858368580409, -155.6989798598866, 66.80131188771972, -13.28068155288572)
    c = (-0.007784894002430293, -0.3223964580411365, -2.400758277161838, -2.549732539343734, 4.374664141464968,
         2.938163982698783)
    d = (0.007784695709041462, 0.3224671290700398, 2.445134137142996, 3.754408661907416)

    def tail(z):
        n = ((((c[0] * z + c[1]) * z + c[2]) * z + c[3]) * z + c[4]) * z + c[5]
        m = (((d[0] * z + d[1]) * z + d[2]) * z + d[3]) * z + 1.0
        return n / m

    if p < 0.02425:
        return tail(math.sqrt(-2.0 * math.log(p)))
    if p > 0.97575:
        return -tail(math.sqrt(-2.0 * math.log(1.0 - p)))
    q = p - 0.5
    r = q * q
    return q * (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) / (
        ((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0)


# ---- gaussian_draws ------------------------------------------------------------------------------------------------

def test_gaussian_draws_are_the_inverse_normal_of_the_seeds_mt19937_uniforms():
    seed, n = 42, 2000
    # MT19937 seeded by init_genrand: NumPy's legacy seeding gives the raw 32-bit outputs
    raw = np.random.RandomState(seed).randint(0, 2**32, size=n, dtype=np.uint64)
    uniforms = (raw.astype(np.float64) + 0.5) / 2.0**32
    np.testing.assert_array_equal(uniforms, UniformRandomGenerator(seed).next_reals(n))
    expected = np.array([acklam(u) for u in uniforms])
    draws = orvane.gaussian_draws(n, seed)
    assert draws.dtype == np.float64 and draws.shape == (n,)
    np.testing.assert_allclose(draws, expected, rtol=1e-15, atol=1e-15)
    assert (draws < -2.0).any() and (draws > 2.0).any()  # both tails were reached


def test_gaussian_draws_are_reproducible_prefixes():
    five = orvane.gaussian_draws(5, 3)
    assert np.array_equal(orvane.gaussian_draws(3, 3), five[:3])
    assert np.array_equal(orvane.gaussian_draws(5, 3), five)
    assert not np.array_equal(orvane.gaussian_draws(5, 4), five)


def test_gaussian_draws_count_zero_is_empty_but_seed_zero_is_refused():
    empty = orvane.gaussian_draws(0, 7)
    assert empty.shape == (0,) and empty.dtype == np.float64
    with pytest.raises(orvane.OrvaneError, match=located("seed must be nonzero")):
        orvane.gaussian_draws(0, 0)


def test_gaussian_draws_accepts_the_default_budget_as_count():
    assert orvane.gaussian_draws(orvane.DEFAULT_MAX_OUTPUT_VALUES, 1).shape == (16777216,)


@pytest.mark.parametrize("count", [16777217, -1, 2**62], ids=["one-past", "negative", "huge"])
def test_gaussian_draws_refuses_counts_outside_the_limit(count):
    with pytest.raises(orvane.OrvaneError, match=plain("invalid draw count")) as caught:
        orvane.gaussian_draws(count, 0)  # the count is checked before the kernel sees the seed
    # raised from an error that names the limit, shown with it in a traceback
    assert type(caught.value.__cause__) is ValueError
    assert str(caught.value.__cause__) == f"count {count} is outside 0..16777216"


@pytest.mark.parametrize("seed", [-1, 2**32], ids=["negative", "33-bit"])
def test_gaussian_draws_seed_is_an_unsigned_32_bit_integer(seed):
    with pytest.raises(OverflowError, match="seed"):
        orvane.gaussian_draws(3, seed)


# ---- output budget and check order ------------------------------------------------------------------------------

def test_budget_counts_every_value_of_the_result():
    two_assets = dict(initial=[100.0, 50.0], drift=[0.0, 0.0], volatility=[0.2, 0.3], steps=9, paths=2)
    with pytest.raises(orvane.OrvaneError, match=plain(BUDGET_MESSAGE)):
        gbm(**two_assets, max_output_values=39)
    assert gbm(**two_assets, max_output_values=40).shape == (2, 10, 2)
    assert gbm(**two_assets, max_output_values=39, terminal_only=True).shape == (2, 2)
    assert gbm(**two_assets, max_output_values=4, terminal_only=True).shape == (2, 2)


def test_budget_zero_means_the_default_constant():
    default = orvane.DEFAULT_MAX_OUTPUT_VALUES
    assert ou(steps=default - 1, paths=1, horizon=0.0).shape == (1, default)
    for budget in [{}, {"max_output_values": 0}]:
        with pytest.raises(orvane.OrvaneError, match=plain(BUDGET_MESSAGE)):
            ou(steps=default, paths=1, **budget)
    assert ou(steps=default, paths=1, horizon=0.0, max_output_values=default + 1).shape == (1, default + 1)


def test_the_default_budget_is_a_constant_not_the_attribute():
    saved = orvane.DEFAULT_MAX_OUTPUT_VALUES
    try:
        orvane.DEFAULT_MAX_OUTPUT_VALUES = 10
        assert ou(steps=99, paths=1).shape == (1, 100)
    finally:
        orvane.DEFAULT_MAX_OUTPUT_VALUES = saved


def test_budget_never_exceeds_two_to_the_sixty_values():
    with pytest.raises(orvane.OrvaneError, match=plain(BUDGET_MESSAGE)):
        ou(steps=2**60 - 1, paths=1, max_output_values=2**63 - 1)  # 2^60 values


TERMINAL_VALUES_PER_PATH = {"gbm": 1, "heston": 2, "gjr": 2, "ou": 1, "merton": 1}


@pytest.mark.parametrize("name", SIMULATORS)
@pytest.mark.parametrize("paths, budget, limit", [
    (2**62, 2**63 - 1, "limit 1152921504606846975 (2^60 - 1, the most any max_output_values allows); "
                       "use fewer paths or smaller batches"),
    (5, 4, "limit 4 from max_output_values=4; use fewer paths, smaller batches or a larger max_output_values"),
    (2**24 + 1, 0, "limit 16777216 from max_output_values=0 (the default); "
                   "use fewer paths, smaller batches or a larger max_output_values"),
], ids=["past-2^60", "past-the-budget", "past-the-default"])
def test_budget_in_terminal_mode_names_the_size_and_the_limit(name, paths, budget, limit):
    # terminal mode is already the smallest result: say what was asked and what bounds it, not "terminal mode"
    asked = paths * TERMINAL_VALUES_PER_PATH[name]
    with pytest.raises(orvane.OrvaneError,
                       match=plain(f"result exceeds output limit: {asked} values asked, {limit}")):
        SIMULATORS[name](paths=paths, terminal_only=True, max_output_values=budget)


@pytest.mark.parametrize("name", SIMULATORS)
def test_negative_budget_is_refused_by_every_simulator(name):
    with pytest.raises(orvane.OrvaneError, match=plain("max_output_values must be nonnegative")):
        SIMULATORS[name](max_output_values=-1)


def test_length_rule_runs_before_the_budget_sign_only_where_the_order_says():
    with pytest.raises(orvane.OrvaneError, match=plain("max_output_values must be nonnegative")):
        ou(steps=U64_MAX, max_output_values=-1)
    with pytest.raises(orvane.OrvaneError, match=plain("max_output_values must be nonnegative")):
        merton(steps=U64_MAX, max_output_values=-1)
    with pytest.raises(orvane.OrvaneError, match=plain("max_output_values must be nonnegative")):
        gjr(steps=U64_MAX, max_output_values=-1)
    with pytest.raises(orvane.OrvaneError, match=located("step count overflows")):
        gbm(steps=U64_MAX, max_output_values=-1)
    with pytest.raises(orvane.OrvaneError, match=located("step count overflows")):
        heston(steps=U64_MAX, max_output_values=-1)


@pytest.mark.parametrize("name, message", [
    ("gbm", "simulation dimensions overflow"),
    ("heston", "simulation dimensions overflow"),
    ("ou", "simulation dimensions overflow"),
    ("merton", "simulation dimensions overflow"),
    ("gjr", "simulation output dimensions overflow"),
])
def test_overflowing_dimensions_are_the_kernels_length_errors(name, message):
    with pytest.raises(orvane.OrvaneError, match=located(message)):
        SIMULATORS[name](steps=2**40, paths=2**40)


@pytest.mark.parametrize("initial", [[], [100.0] * 1025], ids=["empty", "1025"])
def test_asset_count_is_checked_first(initial):
    with pytest.raises(orvane.OrvaneError, match=plain("asset count must be between 1 and 1024")):
        gbm(initial=initial, drift=[], volatility=[], steps=U64_MAX, max_output_values=-1)


def test_a_thousand_and_twenty_four_assets_are_accepted():
    n = 1024
    out = gbm(initial=[1.0] * n, drift=[0.0] * n, volatility=[0.1] * n, steps=1, paths=1)
    assert out.shape == (1, 2, n)


@pytest.mark.parametrize("name", SIMULATORS)
def test_seed_zero_passes_the_budget_then_fails_in_the_kernel(name):
    with pytest.raises(orvane.OrvaneError, match=located("seed must be nonzero")):
        SIMULATORS[name](seed=0)


def test_seed_zero_with_an_exceeded_budget_gets_the_budget_message():
    with pytest.raises(orvane.OrvaneError, match=plain(BUDGET_MESSAGE)):
        gbm(seed=0, max_output_values=1)


@pytest.mark.parametrize("name", SIMULATORS)
def test_zero_steps_pass_the_budget_then_fail_in_the_kernel(name):
    with pytest.raises(orvane.OrvaneError, match=located("steps and paths must be positive")):
        SIMULATORS[name](steps=0, max_output_values=6)  # one row of each path fits


@pytest.mark.parametrize("name, fault, message", [
    ("heston", dict(spot=-1.0), "steps and paths must be positive"),
    ("ou", dict(initial=math.nan), "invalid initial value"),
    ("merton", dict(spot=-1.0), "spot must be finite and positive"),
    ("gjr", dict(risk_free_rate=math.inf), "rate must be finite"),
])
def test_zero_steps_against_a_bad_float_follow_each_kernels_order(name, fault, message):
    with pytest.raises(orvane.OrvaneError, match=located(message)):
        SIMULATORS[name](steps=0, **fault)


@pytest.mark.parametrize("name, arg", [
    ("gbm", "steps"), ("heston", "paths"), ("ou", "steps"), ("merton", "paths"), ("gjr", "steps"),
])
def test_negative_counts_fail_conversion_naming_the_argument(name, arg):
    with pytest.raises(OverflowError, match=arg):
        SIMULATORS[name](**{arg: -1, "max_output_values": -1})


def test_conversion_errors_come_before_every_check():
    with pytest.raises(TypeError, match="initial"):
        gbm(initial="100", max_output_values=-1)
    with pytest.raises(TypeError, match="correlation"):
        gbm(correlation="1")
    with pytest.raises(TypeError, match="scheme"):
        heston(scheme=1, max_output_values=-1)
    with pytest.raises(TypeError, match="terminal_only"):
        ou(terminal_only=1)
    with pytest.raises(OverflowError, match="max_output_values"):
        merton(max_output_values=2**63)


def test_interrupts_from_user_conversions_reach_the_caller():
    class Interrupting:
        def __float__(self):
            raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        gbm(initial=[Interrupting()])
    with pytest.raises(KeyboardInterrupt):
        ou(horizon=Interrupting())


# ---- simulate_gbm ----------------------------------------------------------------------------------------------

def test_gbm_without_volatility_grows_at_the_drift_exactly():
    out = gbm(volatility=[0.0], steps=7, terminal_only=True)
    assert out.shape == (3, 1)
    assert np.all(out == 100 * math.exp(0.05))


def test_gbm_one_asset_paths_are_exact_lognormal_steps_of_the_seeds_draws():
    s0, mu, sigma, horizon, steps, paths, seed = 100.0, 0.05, 0.2, 2.0, 6, 4, 5
    out = gbm(initial=[s0], drift=[mu], volatility=[sigma], horizon=horizon, steps=steps, paths=paths, seed=seed)
    z = orvane.gaussian_draws(steps * paths, seed).reshape(paths, steps)
    dt = horizon / steps
    expected = np.empty((paths, steps + 1))
    expected[:, 0] = s0
    for k in range(steps):
        expected[:, k + 1] = expected[:, k] * np.exp(dt * (mu - sigma**2 / 2) + sigma * math.sqrt(dt) * z[:, k])
    assert out.shape == (paths, steps + 1, 1)
    np.testing.assert_allclose(out[:, :, 0], expected, rtol=1e-13, atol=0)


def test_gbm_correlates_the_draws_asset_by_asset_through_the_cholesky_factor():
    rho, sigma, steps, paths, seed = 0.6, [0.2, 0.3], 3, 2, 9
    out = gbm(initial=[100.0, 50.0], drift=[0.0, 0.0], volatility=sigma, correlation=[1.0, rho, rho, 1.0],
              steps=steps, paths=paths, seed=seed, horizon=1.0)
    z = orvane.gaussian_draws(steps * paths * 2, seed).reshape(paths, steps, 2)
    w = np.stack([z[..., 0], rho * z[..., 0] + math.sqrt(1 - rho**2) * z[..., 1]], axis=-1)
    dt = 1.0 / steps
    log_returns = np.diff(np.log(out), axis=1)
    expected = dt * (-np.square(sigma) / 2) + np.sqrt(dt) * np.array(sigma) * w
    np.testing.assert_allclose(log_returns, expected, rtol=1e-10, atol=1e-13)


def test_gbm_identity_correlation_is_the_default():
    three = dict(initial=[100.0, 50.0, 10.0], drift=[0.01, 0.02, 0.03], volatility=[0.1, 0.2, 0.3])
    identity = np.eye(3).ravel().tolist()
    assert np.array_equal(gbm(**three), gbm(**three, correlation=None))
    assert np.array_equal(gbm(**three), gbm(**three, correlation=identity))


def test_gbm_arrays_and_lists_give_the_same_paths():
    two = dict(initial=[100.0, 50.0], drift=[0.01, 0.02], volatility=[0.1, 0.2], correlation=[1.0, 0.3, 0.3, 1.0])
    arrays = {k: np.array(v) for k, v in two.items()}
    assert np.array_equal(gbm(**two), gbm(**arrays))


@pytest.mark.parametrize("overrides, message", [
    (dict(correlation=[1.0, 0.0, 0.0]), "correlation shape mismatch"),
    (dict(correlation=[1.0, 0.5, 0.4, 1.0]), "correlation must be symmetric"),
    (dict(correlation=[1.0, 0.5, 0.5, 0.9]), "correlation diagonal must equal one"),
    (dict(correlation=[1.0, 1.5, 1.5, 1.0]), "invalid correlation entry"),
    (dict(drift=[0.0]), "asset shape mismatch"),
    (dict(initial=[100.0, -1.0]), "invalid initial value"),
    (dict(volatility=[0.1, -0.1]), "invalid volatility"),
    (dict(horizon=-1.0), "invalid horizon"),
])
def test_gbm_kernel_refusals_are_located(overrides, message):
    args = dict(initial=[100.0, 50.0], drift=[0.0, 0.0], volatility=[0.1, 0.2])
    args.update(overrides)
    with pytest.raises(orvane.OrvaneError, match=located(message)):
        gbm(**args)


def test_gbm_row_zero_holds_the_initial_values():
    out = gbm(initial=[100.0, 50.0], drift=[0.0, 0.1], volatility=[0.1, 0.2], paths=5)
    assert np.array_equal(out[:, 0, :], np.tile([100.0, 50.0], (5, 1)))


# ---- the other simulators -------------------------------------------------------------------------------------

def test_heston_schemes_are_exactly_qe_and_qem():
    assert heston(scheme="qe").shape == (3, 5, 2)
    assert not np.array_equal(heston(scheme="qe"), heston(scheme="qem"))
    assert np.array_equal(heston(), heston(scheme="qem"))
    for name in ["QE", "qem ", "QuadraticExponential", ""]:
        with pytest.raises(orvane.OrvaneError, match=plain("unsupported Heston discretization")):
            heston(scheme=name, max_output_values=-1)
    with pytest.raises(orvane.OrvaneError, match=plain("max_output_values must be nonnegative")):
        heston(scheme="qe", max_output_values=-1)


def test_heston_row_zero_holds_spot_and_variance():
    out = heston(paths=4)
    assert np.array_equal(out[:, 0, :], np.tile([100.0, 0.04], (4, 1)))


def test_gjr_checks_the_budget_sign_before_the_scheme_name():
    with pytest.raises(orvane.OrvaneError, match=plain("max_output_values must be nonnegative")):
        gjr(scheme="Unknown", max_output_values=-1)
    for name in ["Unknown", "fulltruncation", "FullTruncation ", "qe"]:
        with pytest.raises(orvane.OrvaneError, match=plain("unsupported GJR-GARCH discretization")):
            gjr(scheme=name, steps=U64_MAX)  # the name is read before the length rule


def test_gjr_defaults_are_full_truncation_and_252_days():
    out = gjr(paths=2)
    assert np.array_equal(out[:, 0, :], np.tile([100.0, 1e-4 * 252], (2, 1)))
    assert np.array_equal(out, gjr(paths=2, days_per_year=252.0, scheme="FullTruncation"))
    assert not np.array_equal(out, gjr(paths=2, days_per_year=365.0))


def test_gjr_maps_each_scheme_name_to_its_own_scheme():
    # large shocks against a small variance: the three schemes treat a negative variance differently
    wild = dict(daily_variance=1e-5, omega=1e-7, alpha=0.3, beta=0.6, gamma=0.0, lambda_=0.0, steps=12, paths=20,
                seed=3)
    results = {name: gjr(scheme=name, **wild) for name in ["PartialTruncation", "FullTruncation", "Reflection"]}
    assert (results["PartialTruncation"][:, :, 1] < 0).any()
    assert not np.array_equal(results["PartialTruncation"], results["FullTruncation"])
    assert not np.array_equal(results["FullTruncation"], results["Reflection"])
    assert not np.array_equal(results["PartialTruncation"], results["Reflection"])


def test_ou_without_volatility_is_the_same_mean_reverting_curve_on_every_path():
    out = ou(volatility=0.0, steps=8, paths=4)
    t = np.linspace(0.0, 1.0, 9)
    np.testing.assert_allclose(out[0], 0.5 + 0.5 * np.exp(-2.0 * t), rtol=1e-14)
    assert np.array_equal(out, np.tile(out[0], (4, 1)))


def test_ou_with_zero_horizon_stays_at_the_initial_state():
    out = ou(horizon=0.0, steps=5, paths=2)
    assert np.all(out == 1.0)


def test_merton_without_jumps_is_one_asset_gbm_bit_for_bit():
    common = dict(horizon=1.5, steps=12, paths=5, seed=17)
    paths = merton(spot=100.0, drift=0.04, volatility=0.25, jump_intensity=0.0, **common)
    reference = orvane.simulate_gbm([100.0], [0.04], [0.25], **common)
    assert np.array_equal(paths, reference[:, :, 0])


def test_merton_column_zero_holds_the_spot():
    assert np.all(merton(paths=4)[:, 0] == 100.0)


# ---- shared result rules --------------------------------------------------------------------------------------

@pytest.mark.parametrize("name", SIMULATORS)
def test_terminal_mode_returns_exactly_the_last_row(name):
    simulate = SIMULATORS[name]
    full = simulate(steps=6, paths=5)
    terminal = simulate(steps=6, paths=5, terminal_only=True)
    assert terminal.shape == full.shape[:1] + full.shape[2:]
    assert np.array_equal(terminal, full[:, -1])


@pytest.mark.parametrize("name, shape", [
    ("gbm", (3, 5, 1)), ("heston", (3, 5, 2)), ("gjr", (3, 5, 2)), ("ou", (3, 5)), ("merton", (3, 5)),
])
def test_results_are_fresh_contiguous_float64_arrays(name, shape):
    simulate = SIMULATORS[name]
    first = simulate()
    assert first.shape == shape
    for out in (first, simulate(terminal_only=True), orvane.gaussian_draws(4, 1)):
        assert out.dtype == np.float64
        assert out.flags["C_CONTIGUOUS"] and out.flags["OWNDATA"] and out.flags["WRITEABLE"]
        assert out.base is None
    second = simulate()
    assert np.array_equal(first, second)
    first[...] = 0.0
    assert not np.array_equal(first, simulate())


SIGNATURES = {
    "gaussian_draws": "(count, seed)",
    "simulate_gbm": "(initial, drift, volatility, horizon, steps, paths, seed, correlation=None, "
                    "terminal_only=False, max_output_values=0)",
    "simulate_heston": "(spot, variance, risk_free_rate, dividend_yield, kappa, theta, sigma, rho, horizon, steps, "
                       "paths, seed, scheme='qem', terminal_only=False, max_output_values=0)",
    "simulate_ou": "(initial, level, speed, volatility, horizon, steps, paths, seed, terminal_only=False, "
                   "max_output_values=0)",
    "simulate_merton": "(spot, drift, volatility, jump_intensity, log_mean_jump, log_jump_volatility, horizon, "
                       "steps, paths, seed, terminal_only=False, max_output_values=0)",
    "simulate_gjr": "(spot, daily_variance, risk_free_rate, dividend_yield, omega, alpha, beta, gamma, lambda_, "
                    "horizon, steps, paths, seed, days_per_year=252.0, scheme='FullTruncation', "
                    "terminal_only=False, max_output_values=0)",
}


@pytest.mark.parametrize("name", SIGNATURES)
def test_functions_sit_on_the_package_root_with_their_signatures(name):
    fn = getattr(orvane, name)
    assert name in orvane.__all__
    assert fn.__module__ == "orvane"
    assert str(inspect.signature(fn)) == SIGNATURES[name]


def test_root_names_precede_settings_in_registration_order():
    names = orvane.__all__
    assert names[3:10] == ["gaussian_draws", "simulate_gbm", "simulate_heston", "simulate_ou", "simulate_merton",
                           "simulate_gjr", "Settings"]


# Heston paths recorded before the kernel tabulated its steps; the table must
# change no bit (sha256 of the result's bytes).
@pytest.mark.parametrize("overrides, digest", [
    (dict(variance=0.04, kappa=1.5, theta=0.05, sigma=0.6, rho=-0.7, horizon=2.0, steps=50, paths=200),
     "55420cffb6576a225452c8c9481395cc7751fe5ce64b89fbdad01ef75f73049c"),
    (dict(variance=0.09, risk_free_rate=0.05, dividend_yield=0.0, kappa=0.8, theta=0.04, sigma=0.9, rho=0.3,
          steps=30, paths=300, seed=5, scheme="qe"),
     "b9f042b96fb8f9888ac14ce4a8ed2db176ec87a77daf6e6814348854da95218d"),
    (dict(spot=50.0, variance=0.02, risk_free_rate=-0.01, dividend_yield=0.02, kappa=3.0, theta=0.03, sigma=0.2,
          rho=-0.2, horizon=0.5, steps=7, paths=500, seed=9, terminal_only=True),
     "18243c3eedc78dd1d4db364eef18d1cb5847ad254cfc9217a1bc5f4cf2f4c125"),
], ids=["qem", "qe", "qem terminal"])
def test_heston_paths_are_pinned_bit_for_bit(overrides, digest):
    result = np.ascontiguousarray(heston(**overrides))
    assert hashlib.sha256(result.tobytes()).hexdigest() == digest
