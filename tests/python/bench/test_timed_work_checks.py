"""The checks of a Monte Carlo peer's work (the spread of its estimates over seeds against its stated paths, its
reported standard error against orvane's), and the checked results the equity and GJR-GARCH comparisons hold their
timed calls to, fed made-up peers; and the fault helper that makes a peer right on its first calls alone."""
import math
import sys

import numpy as np
import pytest

from bench_modules import load

kit = load("benchkit")
load("figures")
faults = load("faults")
equity = load("equity_vs_peers")
gjr = load("gjr_variance_vs_peers")

PATHS = 100_000
STATED = 0.0437  # one run's standard error on PATHS paths
SEEDS = list(range(42, 42 + 512))


def mc_peer(paths=PATHS, error=STATED, value=9.227):
    """A Monte Carlo peer on `paths` paths whose one run on PATHS paths has the standard error `error`."""
    spread = error * math.sqrt(PATHS / paths)
    return lambda seed: value + spread * np.random.default_rng(seed).standard_normal()


@pytest.mark.parametrize("p, z", [(0.5, 0.0), (0.975, 1.959964), (0.025, -1.959964), (1.0 - 5e-7, 4.891638)])
def test_normal_quantile(p, z):
    assert kit.normal_quantile(p) == pytest.approx(z, abs=1e-6)


def test_variance_ratio_bounds_leave_their_level_outside():
    # 20,000 samples of 512 normals: the share of sample variances outside the bounds of level 0.01 is 0.01
    rng = np.random.default_rng(7)
    variances = rng.standard_normal((20_000, 512)).var(axis=1, ddof=1)
    low, high = kit.variance_ratio_bounds(512, 0.01)
    outside = np.count_nonzero((variances < low) | (variances > high))
    assert 140 <= outside <= 260, outside
    assert np.count_nonzero(variances < low) == pytest.approx(outside / 2, abs=45)


@pytest.mark.parametrize("name, run, passes, why", [
    ("its stated paths", mc_peer(), True, "agrees within"),
    ("half its paths", mc_peer(paths=PATHS // 2), False, "not in the range"),
    ("twice its paths", mc_peer(paths=2 * PATHS), False, "not in the range"),
    ("a fifth more paths, within the bound", mc_peer(paths=int(1.2 * PATHS)), True, "agrees within"),
    ("the same value at every seed", lambda seed: 9.227, False, "not in the range"),
    ("a NaN at one seed", lambda seed: math.nan if seed == 50 else mc_peer()(seed), False, "at seed 50, not a number"),
])
def test_check_spread(name, run, passes, why):
    check = kit.check_spread("mc", run, SEEDS, STATED, PATHS, "financepy's kernel")
    assert bool(check) is passes, check.line
    assert why in check.line
    if "not a number" not in why:
        assert "74,8" in check.tolerance and "138,2" in check.tolerance  # the range 512 runs leave at 1e-6


def test_check_spread_needs_runs_and_an_error():
    with pytest.raises(ValueError, match="three runs"):
        kit.check_spread("mc", mc_peer(), [1, 2], STATED, PATHS, "numpy")
    with pytest.raises(ValueError, match="positive error"):
        kit.check_spread("mc", mc_peer(), SEEDS, 0.0, PATHS, "numpy")


def test_the_payoffs_spread_is_the_integral_of_its_square():
    # the discounted call payoff's standard deviation by quadrature over the normal draw, against the closed form
    z = np.linspace(-12.0, 12.0, 400_001)
    density = np.exp(-0.5 * z * z) / math.sqrt(2.0 * math.pi)
    sd = equity.VOL * math.sqrt(equity.T)
    spot = equity.SPOT * np.exp((equity.RATE - equity.DIVIDEND - 0.5 * equity.VOL ** 2) * equity.T + sd * z)
    payoff = math.exp(-equity.RATE * equity.T) * np.maximum(spot - equity.STRIKE, 0.0)
    dz = z[1] - z[0]  # the integrands vanish at both ends: their sums times the step are their integrals
    mean = float(np.sum(payoff * density) * dz)
    spread = math.sqrt(float(np.sum(payoff ** 2 * density) * dz) - mean ** 2)
    assert mean == pytest.approx(equity.black_scholes_call(), rel=1e-9)
    assert equity.black_scholes_payoff_sd() == pytest.approx(spread, rel=1e-9)


def test_equity_reported_error_against_the_stated_paths():
    stated = equity.black_scholes_payoff_sd() / math.sqrt(equity.MC_PATHS)
    assert equity.check_reported_error("mc", (9.2, stated * 1.01))
    half = equity.check_reported_error("mc", (9.2, stated * math.sqrt(2.0)))
    assert not half and "more than a relative 0.05" in half.line
    assert not equity.check_reported_error("mc", (9.2, math.nan))


def test_equity_remembers_the_checked_runs_and_times_the_peers_own_call():
    calls = []

    def run(seed):
        calls.append(seed)
        return float(seed)
    checked, seen = equity.remembered(run)
    assert [checked(s) for s in (42, 43, 42)] == [42.0, 43.0, 42.0]
    assert calls == [42, 43] and seen == {42: 42.0, 43: 43.0}


@pytest.mark.parametrize("errors, ours, passes", [
    ([0.0574, 0.0570, 0.0578], 0.0572, True),
    ([0.0574 * math.sqrt(2.0)] * 3, 0.0572, False),  # the peer on half the paths
    ([0.0574] * 3, 0.0572 * math.sqrt(2.0), False),  # orvane on half the paths
])
def test_gjr_reported_errors_against_orvanes(errors, ours, passes):
    seen = {seed: (5.88, e) for seed, e in zip(range(42, 45), errors)}
    check = gjr.check_reported_errors("gjr mc", "numpy", seen, (5.87, ours))
    assert bool(check) is passes, check.line


@pytest.mark.parametrize("name, peer, passes", [
    ("var repl", lambda: 0.0404205523, True),
    ("var repl", lambda: 0.0404205523 * (1 - 8.94e-5), False),  # twice the gap lower
    ("var repl", lambda: 1 / 0, False),
], ids=["the gap", "twice the gap", "raises"])
def test_gjr_the_replicated_variance_is_checked_and_its_checked_value_held(name, peer, passes):
    check, reference = gjr.checked_peer(name, "financepy", peer, None, None, 0.04042416761)
    assert bool(check) is passes, check.line
    assert reference == (None if "raised" in check.line else peer())


def test_right_once_is_right_on_the_first_calls_of_each_key(monkeypatch):
    module = type(sys)("fake_peer")
    module.vol = lambda f, k: k
    monkeypatch.setitem(sys.modules, "fake_peer", module)
    faults.replace("fake_peer", "vol", faults.right_once(lambda v, f, k: -v, key=lambda f, k: k))
    assert [module.vol(0, k) for k in (1, 2, 1, 2, 3)] == [1, 2, -1, -2, 3]
    module.vol = lambda f, k: k
    faults.replace("fake_peer", "vol", faults.right_once(lambda v, f, k: v + 10, calls=2))
    assert [module.vol(0, 1) for _ in range(4)] == [1, 1, 11, 11]
