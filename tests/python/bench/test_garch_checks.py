"""The checks bench/garch_vs_arch.py makes of arch's fit: each number within a margin of its measured gap around
orvane's value moved by that gap (benchkit.check_gap), the volatilities against a recursion element by element
(benchkit.check_each_within), and the command's check_pair fed a made-up arch result built from its own gaps, moved
by twice a check's bound (fails) or just inside it (passes)."""
import math
from types import SimpleNamespace

import numpy as np
import pytest

from bench_modules import load

kit = load("benchkit")
garch = load("garch_vs_arch")

OURS, GAP, MARGIN = 0.0904, -2.94e-2, 0.5
EXPECTED = OURS * (1 + GAP)
TOL = MARGIN * abs(GAP) * OURS


def relative(peer):
    return kit.check_gap("2,500 returns: alpha", peer, OURS, GAP, MARGIN, "arch", "the backcasts")


def absolute(peer):
    return kit.check_gap("2,500 returns: log-likelihood", peer, -0.536, 4e-4, MARGIN, "arch", "the backcasts",
                         relative=False)


def raises():
    raise RuntimeError("no fit")


REFERENCE = np.linspace(0.7, 1.3, 500)


def late(values):
    return np.concatenate([values[:1], values[:-1]])


GAP_CASES = [
    ("relative, twice the bound above", lambda: relative(EXPECTED + 2 * TOL), False),
    ("relative, twice the bound below", lambda: relative(EXPECTED - 2 * TOL), False),
    ("relative, just inside", lambda: relative(EXPECTED + 0.99 * TOL), True),
    ("relative, twice the gap past orvane's", lambda: relative(OURS * (1 - GAP)), False),
    ("relative, orvane's own value", lambda: relative(OURS), False),
    ("relative, NaN", lambda: relative(math.nan), False),
    ("relative, a peer that raises", lambda: relative(raises), False),
    ("absolute, twice the bound below", lambda: absolute(-0.536 + 4e-4 - 4e-4), False),
    ("absolute, just inside", lambda: absolute(-0.536 + 4e-4 - 0.99 * 2e-4), True),
    ("absolute, twice the gap", lambda: absolute(-0.536 + 3 * 4e-4), False),
    ("each, a value short", lambda: kit.check_each_within("v", REFERENCE[:-1], REFERENCE, 1e-13, "1e-13", "arch",
                                                          "the recursion"), False),
    ("each, a NaN", lambda: kit.check_each_within("v", np.where(REFERENCE > 1.2, np.nan, REFERENCE), REFERENCE,
                                                  1e-13, "1e-13", "arch", "the recursion"), False),
    ("each, one value twice the bound off", lambda: kit.check_each_within(
        "v", np.where(np.arange(500) == 7, REFERENCE * (1 + 2e-13), REFERENCE), REFERENCE, 1e-13, "1e-13", "arch",
        "the recursion"), False),
    ("each, one return late", lambda: kit.check_each_within("v", late(REFERENCE), REFERENCE, 1e-13, "1e-13", "arch",
                                                            "the recursion"), False),
    ("each, every value just inside", lambda: kit.check_each_within("v", REFERENCE * (1 + 0.9e-13), REFERENCE, 1e-13,
                                                                    "1e-13", "arch", "the recursion"), True),
]


@pytest.mark.parametrize("make, ok", [c[1:] for c in GAP_CASES], ids=[c[0] for c in GAP_CASES])
def test_a_peer_outside_its_gap_fails_and_inside_passes(make, ok):
    check = make()
    assert check.ok is ok, check.line
    assert check.line.startswith("peer checked:" if ok else "peer check failed:"), check.line


@pytest.mark.parametrize("gap, margin", [(0.0, 0.5), (math.nan, 0.5), (0.01, 1.0), (0.01, 0.0)])
def test_a_gap_check_refuses_a_gap_it_cannot_bound(gap, margin):
    with pytest.raises(ValueError, match="^check_gap: a gap must be"):
        kit.check_gap("x", 1.0, 1.0, gap, margin, "arch", "the backcasts")


# ---- the command's own check, fed an arch result made from its gaps ----

N = 2_500
R = garch.simulate(N)
FIT = SimpleNamespace(omega=0.01396, alpha=0.09040, beta=0.90090, log_likelihood=-0.53592)
UNITS = {"omega": FIT.omega, "alpha": FIT.alpha, "beta": FIT.beta, "log-likelihood": 1.0,
         "first variance": float(np.mean(R * R))}
OWN = {"omega": FIT.omega, "alpha": FIT.alpha, "beta": FIT.beta, "log-likelihood": FIT.log_likelihood,
       "first variance": UNITS["first variance"]}


def arch_result(moved=None, by=0.0, volatility=None, flag=0, nfev=49):
    """An arch fit's values (garch.ArchFit, what a timed fit returns) at orvane's values moved by the command's gaps,
    with `moved` moved further by `by` times its check's bound; its volatilities the recursion of its parameters
    unless `volatility` changes them."""
    value = {}
    for what, gap in garch.GAPS[N].items():
        bound = garch.GAP_MARGIN * abs(gap) * UNITS[what]
        value[what] = OWN[what] + gap * UNITS[what] + (by * bound if what == moved else 0.0)
    h = garch.own_recursion(R, value["omega"], value["alpha"], value["beta"], value["first variance"])
    sigma = np.sqrt(h) if volatility is None else volatility(np.sqrt(h))
    return garch.ArchFit(value["omega"], value["alpha"], value["beta"],
                         N * (value["log-likelihood"] - garch.HALF_LOG_2PI), sigma, flag, nfev)


# the first variance two bounds below its expected value would be negative: a NaN volatility, the case below
COMMAND_CASES = [(f"{what} {by:+g} bounds", what, by) for what in garch.GAPS[N] for by in (2.0, -2.0, 0.9, -0.9)
                 if (what, by) != ("first variance", -2.0)]


@pytest.mark.parametrize("what, by", [c[1:] for c in COMMAND_CASES], ids=[c[0] for c in COMMAND_CASES])
def test_the_command_fails_arch_off_by_twice_a_bound_and_passes_it_just_inside(what, by, capsys):
    ok = garch.check_pair("2,500 returns", FIT, lambda: arch_result(what, by), R)
    out = capsys.readouterr().out
    failed = [line for line in out.splitlines() if line.startswith("peer check failed:")]
    if abs(by) < 1:
        assert ok and not failed, out
    else:
        assert not ok and [line.split(":")[2].strip() for line in failed] == [what], out


WRONG_OUTPUT = [
    ("volatilities one return late", dict(volatility=late), "volatilities"),
    ("volatilities twice the rounding bound off", dict(volatility=lambda v: v * (1 + 2 * garch.ROUNDING)),
     "volatilities"),
    ("a volatility short", dict(volatility=lambda v: v[1:]), "volatilities"),
    ("not converged", dict(flag=9), "convergence"),
]


@pytest.mark.parametrize("kwargs, what", [c[1:] for c in WRONG_OUTPUT], ids=[c[0] for c in WRONG_OUTPUT])
def test_the_command_fails_wrong_volatilities_or_no_convergence(kwargs, what, capsys):
    assert not garch.check_pair("2,500 returns", FIT, lambda: arch_result(**kwargs), R)
    assert f"peer check failed: 2,500 returns: {what}:" in capsys.readouterr().out


def test_the_command_fails_a_nan_volatility_before_comparing(capsys):
    assert not garch.check_pair("2,500 returns", FIT, lambda: arch_result(volatility=lambda v: v * np.nan), R)
    out = capsys.readouterr().out
    assert "peer check failed: 2,500 returns: arch returned nan" in out and "first variance" not in out


# ---- the zero-heavy table's fits ----

ZERO = R.copy()
ZERO[100:2000] = 0.0


def zero_fit(r, omega=1e-3, alpha=0.1, beta=0.85, moved=0.0):
    """A fit at (omega, alpha, beta) whose log-likelihood is the likelihood there, moved by a relative `moved`."""
    ll = garch.likelihood_at(r, omega, alpha, beta)
    return SimpleNamespace(omega=omega, alpha=alpha, beta=beta, log_likelihood=ll * (1 + moved))


REFUSAL = garch.Refusal("GARCH likelihood has no maximum")
FIT_CASES = [
    ("a fit at its likelihood", dict(result=zero_fit(ZERO)), True),
    ("its likelihood rounded", dict(result=zero_fit(ZERO, moved=0.5 * garch.LIKELIHOOD_ROUNDING)), True),
    ("its likelihood twice the rounding off", dict(result=zero_fit(ZERO, moved=2 * garch.LIKELIHOOD_ROUNDING)), False),
    ("a NaN parameter", dict(result=SimpleNamespace(omega=math.nan, alpha=0.1, beta=0.8, log_likelihood=1.0)), False),
    ("a refusal of a series it fits", dict(result=REFUSAL), False),
    ("a fit of a series it refuses", dict(result=zero_fit(ZERO), refused=True), False),
    ("a refusal of a series it refuses", dict(result=REFUSAL, refused=True), True),
]


@pytest.mark.parametrize("kwargs, ok", [c[1:] for c in FIT_CASES], ids=[c[0] for c in FIT_CASES])
def test_a_zero_heavy_fit_is_checked_at_its_point(kwargs, ok):
    kwargs = {"refused": False, **kwargs}
    check = garch.check_fit("zero-heavy 2,500, middle zero", ZERO, **kwargs)
    assert check.ok is ok, check.line
    assert check.line.startswith("peer checked:" if ok else "peer check failed:"), check.line
