"""The checks of a peer's random draws and paths in bench/benchkit.py (the distribution, successive calls, estimated
statistics) and the least-squares Monte Carlo check of bench/equity_vs_peers.py, fed made-up draws: each fails a
fault twice its bound and passes one just inside it."""
import math

import numpy as np
import pytest

from bench_modules import load

kit = load("benchkit")
equity = load("equity_vs_peers")

N = 100_000
BOUND = kit.ks_bound(N, 1e-6)


def uniform_cdf(x):
    return np.clip(x, 0.0, 1.0)


def quantiles(n=N):
    """n uniforms at the midpoints of n equal slices: the Kolmogorov-Smirnov distance 1/(2n) from U(0, 1)."""
    return (np.arange(n) + 0.5) / n


def normals(seed, n=N):
    return np.random.default_rng(seed).standard_normal(n)


def unit_uniforms(seed, n=N):
    """Uniforms of mean 0 and variance 1: the normals' two moments, 0.057 from their distribution function."""
    return (np.random.default_rng(seed).random(n) - 0.5) * math.sqrt(12.0)


def exact_ks(values, cdf):
    """The Kolmogorov-Smirnov distance over every draw, by its definition."""
    x = np.sort(values)
    n = x.size
    f = cdf(x)
    return max(np.max(np.arange(1, n + 1) / n - f), np.max(f - np.arange(n) / n))


def test_ks_distance_is_the_distance_over_every_draw_in_a_small_sample():
    x = unit_uniforms(1, 5000)
    assert kit.ks_distance(x, kit.normal_cdfs) == pytest.approx(exact_ks(x, kit.normal_cdfs), abs=1e-15)


def test_ks_distance_read_at_fewer_points_is_never_above_the_distance_and_within_one_over_points():
    x = normals(2, 200_000)
    full, read = exact_ks(x, kit.normal_cdfs), kit.ks_distance(x, kit.normal_cdfs, points=1000)
    assert full - 1.0 / 1000 <= read <= full


def test_ks_bound_is_exceeded_by_right_draws_no_more_often_than_its_level():
    level, samples, n = 0.2, 2000, 50
    rng = np.random.default_rng(3)
    exceeded = sum(exact_ks(rng.random(n), uniform_cdf) > kit.ks_bound(n, level) for _ in range(samples))
    assert exceeded / samples <= level + 3.0 * math.sqrt(level * (1 - level) / samples)
    assert exceeded / samples >= level / 4  # and the bound is not so loose that a wrong law passes it


def nan_at(values, at):
    out = np.array(values, dtype=np.float64)
    out[at] = np.nan
    return out


DISTRIBUTION_FAILING = [
    ("normals replaced by uniforms of unit variance",
     lambda: kit.check_distribution("polar, distribution", unit_uniforms(4), kit.normal_cdfs, "N(0, 1)", "NumPy"),
     "more than the bound"),
    ("uniforms shifted by twice the bound",
     lambda: kit.check_distribution("uniforms, distribution", quantiles() + 2 * BOUND, uniform_cdf, "U(0, 1)",
                                    "NumPy"), "more than the bound"),
    ("one asset of three wrong", lambda: kit.check_distribution(
        "gbm, distribution", [normals(5), unit_uniforms(6), normals(7)], kit.normal_cdfs, "N(0, 1)", "NumPy",
        names=["asset 1", "asset 2", "asset 3"]), "draws of asset 2"),
    ("a NaN", lambda: kit.check_distribution("polar, distribution", nan_at(normals(8), 7), kit.normal_cdfs,
                                             "N(0, 1)", "NumPy"), "1 of 100000 not a number"),
]


@pytest.mark.parametrize("make, why", [c[1:] for c in DISTRIBUTION_FAILING], ids=[c[0] for c in DISTRIBUTION_FAILING])
def test_check_distribution_fails_draws_of_another_law(make, why):
    check = make()
    assert not check and check.line.startswith("peer check failed:") and check.line.endswith("; no ratio")
    assert why in check.line, check.line


DISTRIBUTION_PASSING = [
    ("normals", lambda: kit.check_distribution("polar, distribution", normals(9), kit.normal_cdfs, "N(0, 1)",
                                               "NumPy")),
    ("uniforms shifted by nine tenths of the bound",
     lambda: kit.check_distribution("uniforms, distribution", quantiles() + 0.9 * BOUND, uniform_cdf, "U(0, 1)",
                                    "NumPy")),
    ("ten assets of normals", lambda: kit.check_distribution(
        "gbm, distribution", [normals(s, 10_000) for s in range(10)], kit.normal_cdfs, "N(0, 1)", "NumPy",
        names=[f"asset {i + 1}" for i in range(10)])),
]


@pytest.mark.parametrize("make", [c[1] for c in DISTRIBUTION_PASSING], ids=[c[0] for c in DISTRIBUTION_PASSING])
def test_check_distribution_passes_draws_of_the_law(make):
    check = make()
    assert check.ok, check.line
    assert check.line.startswith("peer checked:") and "agrees within" in check.line


def test_check_distribution_allows_each_of_several_samples_a_share_of_the_level():
    check = kit.check_distribution("gbm, distribution", [normals(s, 10_000) for s in range(10)], kit.normal_cdfs,
                                   "N(0, 1)", "NumPy")
    assert f"{kit.ks_bound(10_000, 1e-7):.2g}" in check.line and "probability 1e-07" in check.line


def with_shared(first, second, count):
    """`second` with its first `count` values taken from `first`, in another order."""
    out = np.array(second)
    out[:count] = first[::-1][:count]
    return out


CALLS = [  # (case, second call made from the first, passes); allowed: a share of 1e-4, 10 of 100,000
    ("the same array", lambda first: first, False),
    ("the stream restarted one draw further on", lambda first: np.append(first[1:], normals(11, 1)), False),
    ("twice the share allowed", lambda first: with_shared(first, normals(12), 20), False),
    ("fresh draws", lambda first: normals(13), True),
    ("nine tenths of the share allowed", lambda first: with_shared(first, normals(14), 9), True),
]


@pytest.mark.parametrize("second, passes", [c[1:] for c in CALLS], ids=[c[0] for c in CALLS])
def test_check_calls_differ_fails_a_second_call_that_repeats_the_first(second, passes):
    first = normals(10)
    check = kit.check_calls_differ("polar, successive calls", first, second(first), "NumPy", allowed=1e-4)
    assert check.ok == passes, check.line
    assert ("agrees within a share of 0.0001" if passes else "it repeats its draws; no ratio") in check.line


def test_check_calls_differ_fails_a_call_with_no_value():
    check = kit.check_calls_differ("polar, successive calls", normals(15), [], "NumPy")
    assert not check and "returned no value" in check.line


VOLS = np.linspace(0.1, 0.4, 10)
ERRORS = VOLS * 1.4e-4  # the ten-asset volatility check's standard errors


def off_at(index, z):
    """The ten volatilities with asset `index + 1`'s z of its standard errors off."""
    out = VOLS.copy()
    out[index] += z * ERRORS[index]
    return out


ESTIMATES = [  # (case, estimates, standard errors, expected, passes, in the line)
    ("one asset twice its 5 standard errors off", off_at(3, 10.0), ERRORS, VOLS, False, "of asset 4, "),
    ("one asset just inside", off_at(3, -4.9), ERRORS, VOLS, True, "4.9 standard errors apart"),
    ("a NaN", off_at(2, math.nan), ERRORS, VOLS, False, "not a number"),
    ("a standard error of 0", VOLS, np.where(VOLS > 0.3, 0.0, ERRORS), VOLS, False, "an estimate has a spread"),
    ("one expected value for all", np.full(45, 0.3 + 2e-4), 1.8e-4, 0.3, True, "the farthest of 45"),
]


@pytest.mark.parametrize("estimates, errors, expected, passes, why", [c[1:] for c in ESTIMATES],
                         ids=[c[0] for c in ESTIMATES])
def test_check_estimates_holds_each_estimate_within_5_of_its_standard_errors(estimates, errors, expected, passes,
                                                                            why):
    names = [f"asset {i + 1}" for i in range(np.size(estimates))]
    check = kit.check_estimates("gbm, volatility", estimates, errors, expected, "NumPy", "volatility", names)
    assert check.ok == passes, check.line
    assert why in check.line, check.line
    assert check.line.endswith("agrees within 5 standard errors" if passes else "; no ratio")


LATTICE = 6.652523  # the put exercisable at the 50 dates, on the command's lattice
SPREAD = 0.0055  # a financepy LSMC run's spread, relative to the value


def lsmc_peer(off):
    """Runs whose mean over the check's seeds is the lattice value moved by the recorded bias, then by `off`
    (relative), each run SPREAD away from it, up or down by the seed's parity."""
    def run(seed):
        sign = 1.0 if seed % 2 == 0 else -1.0
        return LATTICE * (1.0 + equity.LSMC_BIAS) * (1.0 + off) + sign * SPREAD * LATTICE
    return run


@pytest.mark.parametrize("off, passes", [(0.0, True), (-0.001, False), (0.001, False), (0.003, False),
                                         (-equity.LSMC_BIAS, False)],
                         ids=["at the bias", "0.1% low", "0.1% high", "0.3% high", "the lattice value itself"])
def test_lsmc_check_fails_a_peer_a_tenth_of_a_percent_off_either_way(off, passes):
    check = equity.check_lsmc(lsmc_peer(off), LATTICE)
    assert check.ok == passes, check.line


def test_lsmc_check_allows_four_standard_errors_and_a_tenth_of_the_bias():
    errors = SPREAD * LATTICE / math.sqrt(equity.LSMC_CHECK_RUNS)
    tolerance = 4 * errors + 0.1 * equity.LSMC_BIAS * LATTICE
    inside, twice = tolerance * 0.95 / LATTICE, tolerance * 2 / LATTICE
    assert equity.check_lsmc(lsmc_peer(inside), LATTICE).ok
    assert not equity.check_lsmc(lsmc_peer(-twice), LATTICE).ok


def test_value_mc_returning_nan_is_not_compared_and_no_failed_check():
    before = kit.failed_pairs()
    check = equity.value_mc_not_compared(lambda seed: math.nan)
    assert not check and check.line.startswith("not compared: mc value_mc: ") and check.line.endswith("; no ratio")
    assert kit.failed_pairs() == before
    assert equity.value_mc_not_compared(lambda seed: 9.227) is None  # a price is checked as the kernel's is
