"""The checks of the optimisation and Sobol comparisons (bench/benchkit.py), fed made-up peer results: a minimum
moved 1e-3 with its value recomputed, a value that is not its point's, a point past its bounds or off its
equalities, each fault twice its check's bound, fails; one just inside the bound passes."""
import json
import math
from types import SimpleNamespace

import numpy as np
import pytest

from bench_modules import load

kit = load("benchkit")

ATOL = RTOL = 1e-6  # the same minimum: within 1e-6 + 1e-6 |f|
FEASIBILITY = 1e-8
VALUE_RTOL = 1e-12  # a value against its objective recomputed at its point


def rosen(x):
    return float(np.sum(100.0 * (x[1:] - x[:-1] ** 2) ** 2 + (1.0 - x[:-1]) ** 2))


ROSEN_MIN = np.ones(4)  # f = 0


def bowl(x):
    return float(np.sum((x - 1.0) ** 2))


BOX = [(-1.5, 0.7)] * 3
BOX_MIN = np.full(3, 0.7)  # the bowl's minimum in the box: every coordinate at its upper bound, f = 3 * 0.09


def shifted6(x):
    return float(np.sum((x - np.arange(6.0)) ** 2))


EQUALITIES = [{"type": "eq", "fun": lambda x: float(np.sum(x)) - 3.0}, {"type": "eq", "fun": lambda x: x[0] - x[5]}]
# by Lagrange: x_i = i + mu / 2 for i = 1..4 and x_0 = x_5 = (mu + 5) / 2, with sum x = 3: mu = -4, f = 36.5
EQ_MIN = np.array([0.5, -1.0, 0.0, 1.0, 2.0, 0.5])


def result(x, fun=None, success=True, f=None):
    """A minimiser's result at `x`, its value `f` or else `fun` recomputed there."""
    x = np.asarray(x, dtype=np.float64)
    return SimpleNamespace(x=x, fun=fun(x) if f is None else f, success=success)


def moved(x, by):
    return np.asarray(x, dtype=np.float64) + by


def value_off(x, fun, times):
    """A result whose value is `times` the value check's bound above its point's value."""
    f = fun(np.asarray(x))
    return result(x, f=f + times * VALUE_RTOL * max(1.0, abs(f)))


def same_minimum_off(x, fun, times):
    """orvane's result at the peer's point, its value `times` the same-minimum bound off the peer's."""
    f = fun(np.asarray(x))
    return result(x, f=f + times * (ATOL + RTOL * abs(f)))


def past_bound(times):
    x = BOX_MIN.copy()
    x[1] += times * FEASIBILITY
    return result(x, bowl)


def off_equality(times):
    return result(moved(EQ_MIN, [0.0, times * FEASIBILITY, 0.0, 0.0, 0.0, 0.0]), shifted6)


def minimum(ours, theirs, fun, bounds=None, constraints=()):
    return kit.check_minimum("case", ours, theirs, fun, bounds, constraints, ATOL, RTOL, FEASIBILITY, "SciPy")


MINIMUM_FAILING = [
    ("moved 1e-3, its value recomputed", lambda: minimum(result(ROSEN_MIN, rosen), result(moved(ROSEN_MIN, 1e-3),
                                                                                          rosen), rosen),
     "(the same minimum)"),
    ("moved 1e-3 past its bounds, its value recomputed",
     lambda: minimum(result(BOX_MIN, bowl), result(moved(BOX_MIN, 1e-3), bowl), bowl, BOX), "feasibility"),
    ("moved 1e-3 off its equalities, its value recomputed",
     lambda: minimum(result(EQ_MIN, shifted6), result(moved(EQ_MIN, 1e-3), shifted6), shifted6, None, EQUALITIES),
     "feasibility"),
    ("moved 1e-3, its value left at the minimum's",
     lambda: minimum(result(ROSEN_MIN, rosen), result(moved(ROSEN_MIN, 1e-3), f=0.0), rosen),
     "(the value at its point)"),
    ("its value twice the bound off its point's", lambda: minimum(result(ROSEN_MIN, rosen),
                                                                  value_off(ROSEN_MIN, rosen, 2.0), rosen),
     "(the value at its point)"),
    ("twice the tolerance past a bound", lambda: minimum(result(BOX_MIN, bowl), past_bound(2.0), bowl, BOX),
     "feasibility"),
    ("twice the tolerance off an equality", lambda: minimum(result(EQ_MIN, shifted6), off_equality(2.0), shifted6,
                                                            None, EQUALITIES), "feasibility"),
    ("both succeed, twice the bound apart", lambda: minimum(same_minimum_off(EQ_MIN, shifted6, 2.0),
                                                            result(EQ_MIN, shifted6), shifted6, None, EQUALITIES),
     "(the same minimum)"),
    ("no success, a NaN in its point", lambda: minimum(result(ROSEN_MIN, rosen),
                                                       result([1.0, math.nan, 1.0, 1.0], f=0.0, success=False),
                                                       rosen), "not a number"),
    ("no success, past its bounds", lambda: minimum(result(BOX_MIN, bowl),
                                                    result(moved(BOX_MIN, 1e-3), bowl, success=False), bowl, BOX),
     "feasibility"),
    ("no point", lambda: minimum(result(ROSEN_MIN, rosen), SimpleNamespace(x=None, fun=0.0, success=True), rosen),
     "not a number"),
    ("a point short of its bounds", lambda: minimum(result(BOX_MIN, bowl), result(BOX_MIN[:2], bowl), bowl, BOX),
     "2 coordinates for 3 bounds"),
]


@pytest.mark.parametrize("make, why", [c[1:] for c in MINIMUM_FAILING], ids=[c[0] for c in MINIMUM_FAILING])
def test_a_wrong_minimum_fails_its_pair_with_no_ratio(make, why):
    check, mark = make()
    assert not check and mark is None
    assert check.line.startswith("peer check failed: case: ") and check.line.endswith("; no ratio"), check.line
    assert why in check.line
    assert "case" in kit.failed_pairs()  # counted for the command's exit status


MINIMUM_PASSING = [
    ("both at the minimum", lambda: minimum(result(ROSEN_MIN, rosen), result(ROSEN_MIN, rosen), rosen), ""),
    ("its value half the bound off its point's", lambda: minimum(result(ROSEN_MIN, rosen),
                                                                 value_off(ROSEN_MIN, rosen, 0.5), rosen), ""),
    ("half the tolerance past a bound", lambda: minimum(result(BOX_MIN, bowl), past_bound(0.5), bowl, BOX), ""),
    ("half the tolerance off an equality", lambda: minimum(result(EQ_MIN, shifted6), off_equality(0.5), shifted6,
                                                           None, EQUALITIES), ""),
    ("both succeed, half the bound apart", lambda: minimum(same_minimum_off(EQ_MIN, shifted6, 0.5),
                                                           result(EQ_MIN, shifted6), shifted6, None, EQUALITIES), ""),
    # different work: the values are not compared, the peer's point and value still are
    ("orvane no success, elsewhere", lambda: minimum(result(np.zeros(4), rosen, success=False),
                                                     result(ROSEN_MIN, rosen), rosen), "*"),
    ("the peer no success, elsewhere", lambda: minimum(result(ROSEN_MIN, rosen),
                                                       result(np.zeros(4), rosen, success=False), rosen), "*"),
]


@pytest.mark.parametrize("make, mark", [c[1:] for c in MINIMUM_PASSING], ids=[c[0] for c in MINIMUM_PASSING])
def test_a_right_minimum_passes_with_its_mark(make, mark):
    check, got = make()
    assert check, check.line
    assert got == mark
    assert check.line.startswith("peer checked: case: ") and check.line.count("peer checked") == 1
    assert ("marked *" in check.line) == (mark == "*")


@pytest.mark.parametrize("given, why", [
    (result(BOX_MIN, bowl), ""),
    (result([0.7, math.nan, 0.7], f=0.27), "not a number"),
    (value_off(BOX_MIN, bowl, 2.0), "not its objective at its point"),
    (past_bound(2.0), "breaks its bounds or constraints by 2e-08"),
], ids=["right", "NaN", "value off", "past a bound"])
def test_minimum_fault_says_what_makes_orvanes_own_result_unfit(given, why):
    fault = kit.minimum_fault(given, bowl, BOX, (), FEASIBILITY, VALUE_RTOL)
    assert (why in fault) if why else fault == ""


@pytest.mark.parametrize("x, bounds, constraints, expected", [
    ([0.7, 0.7], [(-1.5, 0.7)] * 2, (), 0.0),
    ([-1.6, 0.0], [(-1.5, None), (None, 0.7)], (), 0.1),
    ([5.0, -5.0], [(None, None)] * 2, (), 0.0),
    ([1.0, 0.5], None, [{"type": "ineq", "fun": lambda x: x[1] - x[0]}], 0.5),
    ([1.0, 2.0], None, [{"type": "ineq", "fun": lambda x: x[1] - x[0]}], 0.0),
    ([1.0, 2.0], None, [{"type": "eq", "fun": lambda x: np.array([x[0] + x[1] - 3.25, 0.0])}], 0.25),
    ([math.nan, 0.0], [(-1.5, 0.7)] * 2, (), math.nan),
], ids=["at a bound", "one side each", "no bounds", "inequality broken", "inequality kept", "equality",
        "NaN"])
def test_constraint_violation_is_the_most_a_point_breaks(x, bounds, constraints, expected):
    got = kit.constraint_violation(x, bounds, constraints)
    assert got == pytest.approx(expected, abs=1e-15, nan_ok=True)


def rastrigin(x):
    return float(10.0 * x.shape[0] + np.sum(x * x - 10.0 * np.cos(2.0 * np.pi * x), axis=0))


SEED_POINTS = [np.full(5, 0.01 * k) for k in range(5)]  # each seed's final point
SEED_VALUES = [rastrigin(p) for p in SEED_POINTS]


def seed_values(k, times):
    """The seeds' values, seed k's `times` the value bound off its point's (NaN: a NaN there)."""
    values = list(SEED_VALUES)
    values[k] = math.nan if times is None else values[k] + times * VALUE_RTOL * max(1.0, abs(values[k]))
    return values


@pytest.mark.parametrize("values, points, passes, why", [
    (SEED_VALUES, SEED_POINTS, True, ""),
    (seed_values(3, 0.5), SEED_POINTS, True, ""),
    (seed_values(3, 2.0), SEED_POINTS, False, "(the value at its point)"),
    (seed_values(0, None), SEED_POINTS, False, "not a number"),
    ([SEED_VALUES[1]] + SEED_VALUES[1:], SEED_POINTS, False, "(the value at its point)"),  # seed 1's at seed 0
    (SEED_VALUES, SEED_POINTS[:4], False, "5 values for 4 points"),
], ids=["right", "half the bound off", "twice the bound off", "NaN", "another seed's value", "a point short"])
def test_each_seeds_value_must_be_its_points(values, points, passes, why):
    check = kit.check_values_at_points("Rastrigin 5 own rule", values, points, rastrigin, "SciPy", VALUE_RTOL)
    assert bool(check) == passes, check.line
    assert why in check.line


@pytest.mark.parametrize("theirs, passes", [
    ([3030, 3030, 3030], True),
    ([3030, 3031, 3030], False),  # one evaluation more on seed 1
    ([1515, 1515, 1515], False),  # half the generations
], ids=["the same budget", "one evaluation more", "half the generations"])
def test_a_fixed_budget_needs_equal_evaluation_counts(theirs, passes):
    ours = [3030, 3030, 3030]
    apart = max(abs(a - b) for a, b in zip(ours, theirs))
    check = kit.check_within("Rastrigin 2 fixed budget", apart, 0, "0 evaluations (the budget's)", "SciPy",
                             "'s evaluation counts")
    assert bool(check) == passes, check.line


SOBOL = np.vstack([np.zeros((1, 3)), np.arange(1.0, 97.0).reshape(32, 3) / 128.0])  # the origin, then points


def one_ulp_off(points):
    out = points.copy()
    out[17, 2] = np.nextafter(out[17, 2], 1.0)
    return out


@pytest.mark.parametrize("theirs, passes, why", [
    (SOBOL, True, "agrees within 0"),
    (one_ulp_off(SOBOL), False, "more than 0 (the same values)"),
    (np.where(SOBOL == SOBOL[5, 1], math.nan, SOBOL), False, "not a number"),
    (SOBOL[1:], False, "shape (32, 3)"),  # no leading origin
    (np.vstack([np.full((1, 3), 0.5), SOBOL[1:]]), False, "apart by 0.5"),  # no origin first
], ids=["the same points", "one coordinate an ulp off", "NaN", "no origin", "another first point"])
def test_sobol_points_must_be_equal(theirs, passes, why):
    check = kit.check_same_values("dimension 3", SOBOL, theirs, "SciPy", "'s coordinates")
    assert bool(check) == passes, check.line
    assert why in check.line


def test_check_all_stops_at_the_first_failure_and_joins_what_passed():
    def never():
        raise AssertionError("a check after a failed one ran")

    ok = lambda: kit.check_within("pair", 0.0, 1.0, "1", "SciPy", "'s first")  # noqa: E731
    failed = kit.check_all("pair", [ok, lambda: kit.check_within("pair", 2.0, 1.0, "1", "SciPy"), never])
    assert not failed and "apart by 2" in failed.line
    passed = kit.check_all("pair", [ok, lambda: kit.check_within("pair", 0.5, 1.0, "1", "SciPy", "'s second")])
    assert passed.line == ("peer checked: pair: SciPy's first: agrees within 1 (largest difference 0); "
                           "SciPy's second: agrees within 1 (largest difference 0.5)")


# ---- a lone success claim, the budget of a stop at a limit, every timed run of a global search --------------------

def two_wells(x):
    """A local minimum at x_0 = 2 (f = 1) beside the global one at 0 (f = 0), in every dimension."""
    return float(min((x[0] - 2.0) ** 2 + 1.0, x[0] ** 2) + np.sum(x[1:] ** 2))


LOCAL_MIN = np.array([2.0, 0.0])
ROSEN_START = np.array([-1.2, 1.0, -1.2, 1.0])  # f = 24.2 + 484 + 24.2, slopes in the hundreds


def lone_claim(claim_x, other_f, fun, peer_claims=True, bounds=None, constraints=()):
    """One side reports success at `claim_x`; the other stopped at a value `other_f` without reporting it."""
    claimant, other = result(claim_x, fun), result(np.zeros(len(claim_x)), f=other_f, success=False)
    return minimum(other, claimant, fun, bounds, constraints) if peer_claims else \
        minimum(claimant, result(np.zeros(len(claim_x)), fun, success=False), fun, bounds, constraints)


@pytest.mark.parametrize("make, passes, why", [
    (lambda: lone_claim(ROSEN_START, 0.5, rosen), False, "more than a slope of 1"),
    (lambda: lone_claim(ROSEN_START, 0.5, rosen, peer_claims=False), False, "orvane reports success"),
    (lambda: lone_claim(moved(LOCAL_MIN, [1e-3, 0.0]), 0.0, two_wells), True, "agrees within a slope of 1"),
    (lambda: lone_claim(moved(LOCAL_MIN, [0.6, 0.0]), 0.0, two_wells), False, "more than a slope of 1"),
    (lambda: lone_claim(ROSEN_START, 1e4, rosen), True, "no higher than the other side's"),
    # the bowl falls towards 1, past the box's 0.7: no step inside the box lowers it
    (lambda: lone_claim(BOX_MIN, 0.0, bowl, bounds=BOX), True, "agrees within a slope of 1"),
    (lambda: lone_claim(EQ_MIN, 0.0, shifted6, constraints=EQUALITIES), False, "no coordinate probe keeps"),
], ids=["a start claimed", "orvane's start claimed", "a local minimum", "a slope of 1.2", "below the other side",
        "at a bound", "under constraints"])
def test_a_lone_success_claim_must_show_no_descent_where_the_other_side_went_lower(make, passes, why):
    check, mark = make()
    assert bool(check) == passes, check.line
    assert mark == ("*" if passes else None)
    assert why in check.line, check.line


def test_probe_descent_is_the_steepest_slope_a_coordinate_step_finds():
    assert kit.probe_descent(rosen, ROSEN_MIN, 0.0) == 0.0
    # the gradient at the start, by hand: x_1's -400 x_1 (x_2 - x_1^2) - 2 (1 - x_1) = -215.6; x_2's
    # 200 (x_2 - x_1^2) - 400 x_2 (x_3 - x_2^2) - 2 (1 - x_2) = -88 + 880 = 792, the steepest
    assert kit.probe_descent(rosen, ROSEN_START, rosen(ROSEN_START)) == pytest.approx(792.0, rel=1e-5)
    assert math.isnan(kit.probe_descent(lambda x: math.nan, ROSEN_MIN, 0.0))


minimize_cmd = load("minimize_vs_scipy")


def stop(message, nit, nfev, success=False):
    return SimpleNamespace(message=message, nit=nit, nfev=nfev, success=success)


@pytest.mark.parametrize("method, n, given, passes", [
    ("BFGS", 10, stop("Maximum number of iterations has been exceeded.", 1, 22), False),  # held to maxiter 1
    ("BFGS", 10, stop("Maximum number of iterations has been exceeded.", 2000, 40000), True),
    ("Nelder-Mead", 50, stop("Maximum number of function evaluations has been exceeded.", 8851, 10000), True),
    ("Nelder-Mead", 10, stop("Maximum number of iterations has been exceeded.", 1, 11), False),
    ("L-BFGS-B", 50, stop("STOP: TOTAL NO. OF F,G EVALUATIONS EXCEEDS LIMIT", 247, 15045), True),
    ("L-BFGS-B", 10, stop("STOP: TOTAL NO. OF ITERATIONS REACHED LIMIT", 1, 22), False),
    ("SLSQP", 50, stop("Iteration limit reached", 100, 5290), True),
    ("SLSQP", 10, stop("Iteration limit reached", 1, 25), False),
    ("BFGS", 10, stop("Desired error not necessarily achieved due to precision loss.", 72, 913), True),
    ("BFGS", 10, stop("Optimization terminated successfully.", 30, 400, success=True), True),
], ids=["BFGS one iteration", "BFGS its budget", "Nelder-Mead its evaluations", "Nelder-Mead one iteration",
        "L-BFGS-B its evaluations", "L-BFGS-B one iteration", "SLSQP its budget", "SLSQP one iteration",
        "precision loss", "success"])
def test_a_stop_at_scipys_limit_must_spend_its_default_budget(method, n, given, passes):
    check = minimize_cmd.check_budget("rosen10 BFGS", given, method, n)
    assert bool(check) == passes, check.line
    if not passes:
        assert "short of its default budget" in check.line and check.line.endswith("; no ratio")


def global_command():
    """bench/global_vs_scipy.py, with a stub of scipy.optimize where SciPy is missing (its checks need none)."""
    import sys
    import types
    try:
        import scipy.optimize  # noqa: F401
    except ImportError:
        stub = types.ModuleType("scipy.optimize")
        stub.differential_evolution = None
        sys.modules.setdefault("scipy", types.ModuleType("scipy"))
        sys.modules["scipy.optimize"] = stub
    return load("global_vs_scipy")


def de_run(k, evaluations=3030, off=0.0):
    """SciPy's row on seed k (evaluations, value, seconds, point), its value `off` the value bound off its point's."""
    f = SEED_VALUES[k]
    return (evaluations, f + off * VALUE_RTOL * max(1.0, abs(f)), 0.1, SEED_POINTS[k])


REPEATS = 3  # the timed runs of each call of the C++ benchmark


def de_call(k, evaluations=3030, change=None, repeat=REPEATS):
    """A call of orvane's C++ benchmark on seed k as global_vs_scipy reads it: every timed run (iterations,
    evaluations, value, termination, point), `change` (index of a run, a function of the run) making one differ."""
    run = (100, evaluations, SEED_VALUES[k], "converged: step below the x tolerance", SEED_POINTS[k])
    runs = [run] * repeat
    if change is not None:
        runs[change[0]] = change[1](run)
    return (runs[-1][1], runs[-1][2], 0.1, runs[-1][4], runs, repeat)


def ours_right():
    return [[de_call(k), de_call(k)] for k in range(3)]


@pytest.mark.parametrize("ours, theirs, passes, why", [
    (ours_right(), [[de_run(k), de_run(k)] for k in range(3)], True, "6 reported values"),
    (ours_right(), [[de_run(k), de_run(k, 3031)] if k == 1 else [de_run(k), de_run(k)] for k in range(3)], False,
     "(the budget's)"),
    (ours_right(), [[de_run(k), de_run(k, off=2.0)] if k == 2 else [de_run(k), de_run(k)] for k in range(3)], False,
     "(the value at its point)"),
    # orvane's first timed run of one call one evaluation more: the budget is held on every run, not each call's last
    ([[de_call(k, change=(0, lambda r: (r[0], r[1] + 1, *r[2:]))) if k == 1 else de_call(k), de_call(k)]
      for k in range(3)], [[de_run(k), de_run(k)] for k in range(3)], False, "(the budget's)"),
], ids=["every run right", "a later run one evaluation more", "a later run's value off its point",
        "orvane's first repeat one evaluation more"])
def test_every_timed_run_of_a_global_search_is_checked(ours, theirs, passes, why):
    check, own = global_command().check_pair("Rastrigin 5 fixed budget", ours, theirs, True, rastrigin)
    assert bool(check) == passes, check.line
    assert own == ""
    assert why in check.line, check.line


def test_a_global_search_raising_on_a_seed_gives_the_line_of_a_peer_failed_while_timed(monkeypatch):
    monkeypatch.setattr(kit, "_FAILED_PAIRS", [])
    command = global_command()
    theirs = [[de_run(k), command.PeerRaised(RuntimeError("no convergence")) if k == 1 else de_run(k)]
              for k in range(3)]
    check, _ = command.check_pair("Rastrigin 5 fixed budget", ours_right(), theirs, True, rastrigin)
    assert not check and check.kind == "timed"
    assert check.line == ("peer failed while timed: Rastrigin 5 fixed budget: SciPy (seed 1) raised RuntimeError: no "
                          "convergence; no ratio")
    assert kit.failed_pairs() == ["Rastrigin 5 fixed budget"]


def one_ulp_up(x):
    return np.nextafter(x, math.inf)


# (side, seed 1's calls: which call, and which of its runs, differs and how; the words naming it)
DIFFERING_RUNS = [
    # every run a timed one: the failure names the run that differs from the seed's first, and that first one
    ("SciPy", None, "SciPy's run of round 2 and its run of round 1 on seed 1 differ"),
    # a whole call of orvane's lighter in one round
    ("orvane", (0, [(j, lambda r: (r[0], r[1], one_ulp_up(r[2]), *r[3:])) for j in range(REPEATS)]),
     "orvane's run 1 of round 2 and its run 1 of round 1 on seed 1 differ"),
    # the first repeat alone, its last run (the one a caller used to see) right
    ("orvane", (0, [(0, lambda r: (r[0], r[1], one_ulp_up(r[2]), *r[3:]))]),
     "orvane's run 2 of round 1 and its run 1 of round 1 on seed 1 differ"),
    ("orvane", (1, [(1, lambda r: (*r[:4], np.where(np.arange(5) == 3, one_ulp_up(r[4]), r[4])))]),
     "orvane's run 2 of round 2 and its run 1 of round 1 on seed 1 differ: "),
    ("orvane", (1, [(0, lambda r: (r[0] + 1, *r[1:]))]), "101 against 100 at ['iterations']"),
    ("orvane", (0, [(2, lambda r: (*r[:3], "maximum number of iterations reached", r[4]))]), "['termination']"),
]


@pytest.mark.parametrize("side, change, why", DIFFERING_RUNS,
                         ids=["SciPy's round", "orvane's whole call", "orvane's first repeat",
                              "orvane's point an ulp off", "orvane's iterations", "orvane's termination"])
def test_a_global_searchs_runs_of_a_seed_must_be_one_run(side, change, why):
    """A seeded search is deterministic: a run that differs from the seed's other runs (one round's, or one repeat of
    a call of the C++ benchmark, each still passing its own checks) fails, under each side's own stopping rule."""
    ours, theirs = ours_right(), [[de_run(k), de_run(k)] for k in range(3)]
    if side == "SciPy":
        theirs[1][0] = de_run(1, off=0.5)
    else:
        call, runs = change
        made = de_call(1)
        for j, wrong in runs:
            made[4][j] = wrong(made[4][j])
        ours[1][call] = made
    check, own = global_command().check_pair("Rastrigin 5 own rule, same settings", ours, theirs, False, rastrigin)
    assert not check, check.line
    assert own == ""
    assert why in check.line and check.line.endswith("; no ratio"), check.line
    assert "Rastrigin 5 own rule, same settings" in kit.failed_pairs()


# a line of bench_global_bench as it prints one (its format: bench/global_bench.cpp), two timed runs
OUR_LINE = ('{"method": "de", "function": "rastrigin", "dim": 2, "seed": 0, "nit": 115, "nfev": 3480, '
            '"fun": 1.5563728084089234e-10, "termination": "converged: step below the x tolerance", '
            '"seconds": 0.000395532, "runs": [{"nit": 115, "nfev": 3480, "fun": 1.5563728084089234e-10, '
            '"termination": "converged: step below the x tolerance", "x": [-2.6055030577509797e-07, '
            '8.4653065446360642e-07], "seconds": 0.00045647500000000002}, {"nit": 115, "nfev": 3480, '
            '"fun": 1.5563728084089234e-10, "termination": "converged: step below the x tolerance", '
            '"x": [-2.6055030577509797e-07, 8.4653065446360642e-07], "seconds": 0.00039553199999999998}]}')


def test_the_c_plus_plus_benchmarks_line_is_read_whole():
    cmd = global_command()
    row = cmd.read_ours(OUR_LINE, 2)
    evaluations, value, seconds, point, runs, repeat = row
    assert (evaluations, repeat, len(runs)) == (3480, 2, 2)
    assert value == 1.5563728084089234e-10 and seconds == 0.00039553199999999998  # the least of the runs' times
    assert point.tolist() == [-2.6055030577509797e-07, 8.4653065446360642e-07]  # 17 digits: the same doubles
    assert runs[0][:4] == (115, 3480, 1.5563728084089234e-10, "converged: step below the x tolerance")
    assert cmd.our_fault([[row]]) == ""


@pytest.mark.parametrize("line, asked, why", [
    (OUR_LINE, 3, "printed 2 runs for 3"),  # a repeat that printed nothing
    (OUR_LINE.replace('"fun": 1.5563728084089234e-10, "termination": "converged: step below the x tolerance", "x"',
                      '"fun": NaN, "termination": "converged: step below the x tolerance", "x"', 1), 2,
     "not finite on seed 0, run 1 of round 1"),
    (OUR_LINE.replace("-2.6055030577509797e-07", "Infinity", 1), 2, "not finite on seed 0, run 1 of round 1"),
], ids=["a run missing", "the first run's value NaN", "the first run's point infinite"])
def test_an_unfit_c_plus_plus_run_gives_no_ratio(line, asked, why):
    cmd = global_command()
    row = cmd.read_ours(line, asked)
    assert why in cmd.our_fault([[row]])
    theirs = [[(3480, 1.5563728084089234e-10, 0.1, row[3])]]
    check, own = cmd.check_pair("Rastrigin 2 own rule, same settings", [[row]], theirs, False, rastrigin)
    assert why in own


@pytest.mark.parametrize("ours_f, theirs_f, ratio", [
    ([1e-9] * 5, [1e-9] * 5, 2.0),  # both at the minimum on every seed: SciPy's time over orvane's
    ([3.0] * 5, [3.0, 3.0, 5.0, 4.0, 6.0], 2.0),  # neither on any seed: the same count, 0
    ([3.0] * 5, [1e-9] * 5, None),  # orvane on none, SciPy on all (Rosenbrock 10 with SciPy's defaults)
    ([1e-9] * 5, [1e-9] * 4 + [1e-3], None),  # one seed apart
], ids=["both 5 of 5", "both 0 of 5", "0 against 5", "5 against 4"])
def test_an_own_rule_row_gives_a_ratio_only_where_both_reach_the_minimum_on_as_many_seeds(ours_f, theirs_f, ratio,
                                                                                         tmp_path, monkeypatch):
    figures = tmp_path / "figures.jsonl"
    monkeypatch.setenv(kit.FIGURES_ENV, str(figures))
    cmd = global_command()
    ours = [(3000, f, 0.01) for f in ours_f]
    theirs = [(4000, f, 0.02) for f in theirs_f]
    failed = kit.failed_pairs()
    got, text = cmd.own_rule_row("Rosenbrock 10 own rule, SciPy defaults", ours, theirs)
    assert got == ratio
    assert kit.failed_pairs() == failed  # different work is no failed check
    recorded = [json.loads(line) for line in figures.read_text().splitlines()]
    assert [(r["label"], r["ratio"]) for r in recorded] == [("Rosenbrock 10 own rule, SciPy defaults", ratio)]
    if ratio is None:
        solved = (sum(f < 1e-6 for f in ours_f), sum(f < 1e-6 for f in theirs_f))
        assert text.split()[0] == "-" and "*" in text
        assert f"minimum reached on {solved[0]} of 5 seeds by orvane, {solved[1]} by SciPy" in text, text
    else:
        assert text.split()[0] == "2.00" and "(evaluations x1.33)" in text, text
