"""The checks bench/benchkit.py makes of a peer's output before a pair is timed, fed made-up outputs: a NaN, a
stretch off by half, every value off by 1%, a result that ignores its input, a peer off by twice a check's bound;
each must fail the pair, and a right output, or one just inside the bound, must pass. Then a peer's failure while
timed, and the exit status a command ends with where a pair failed."""
import math
import subprocess
import sys

import numpy as np
import pytest

from bench_modules import ROOT, load

kit = load("benchkit")

N = 1000
OURS = np.linspace(0.5, 1.5, N)  # discount-factor-like values
REL_1E5 = [1e-5 * abs(x) for x in OURS]  # the financepy commands' tolerance for analytic values
CLOSED = 9.227006  # the Monte Carlo equity call's Black-Scholes value
SEEDS = list(range(1, 65))


def with_nan(values, at):
    out = np.array(values, dtype=np.float64)
    out[at] = np.nan
    return out


def stretched(values):
    out = np.array(values, dtype=np.float64)
    out[400:600] *= 1.5
    return out


def max_rel(ours, theirs):
    """The measure a command computes before check_within: the largest relative difference."""
    return float(np.max(np.abs(np.asarray(theirs) - ours) / np.abs(ours)))


def mc_peer(bias=0.0, spread=0.01):
    """A Monte Carlo peer: the closed form (times 1 + bias) plus a draw of relative spread `spread` from its seed."""
    def run(seed):
        return CLOSED * (1.0 + bias + spread * np.random.default_rng(seed).standard_normal())
    return run


def raises(*_):
    raise ValueError("no convergence")


FAILING = [
    ("check_peer NaN in an array", lambda: kit.check_peer("dfs", OURS.tolist(), with_nan(OURS, 500).tolist(),
                                                          REL_1E5, "a relative 1e-5"), "not a number"),
    ("check_peer a single NaN", lambda: kit.check_peer("npv", 1.25, math.nan, 1e-9, "1e-9"), "not a number"),
    ("check_peer a stretch off by half", lambda: kit.check_peer("dfs", OURS.tolist(), stretched(OURS).tolist(),
                                                                REL_1E5, "a relative 1e-5"), "apart by"),
    ("check_peer every value 1% off", lambda: kit.check_peer("dfs", OURS.tolist(), (OURS * 1.01).tolist(),
                                                             [1e-3 * x for x in OURS], "a relative 1e-3"), "apart by"),
    ("check_peer orvane's value NaN", lambda: kit.check_peer("npv", math.nan, 1.25, 1e-9, "1e-9"), "apart by"),
    ("check_peer fewer tolerances than values", lambda: kit.check_peer("dfs", OURS.tolist(), stretched(OURS).tolist(),
                                                                       REL_1E5[:3], "a relative 1e-5"), "tolerances"),
    ("check_peer a peer that raises", lambda: kit.check_peer("npv", 1.0, raises, 1e-9, "1e-9"), "raised ValueError"),
    ("check_peer a value short", lambda: kit.check_peer("dfs", OURS.tolist(), OURS[:-1].tolist(), REL_1E5,
                                                        "a relative 1e-5"), "999 values"),
    ("check_finite NaN in an array", lambda: kit.check_finite("SMA", [with_nan(OURS, 500)], "TA-Lib"), "element 500"),
    ("check_finite NaN in the second output", lambda: kit.check_finite("MACD", [OURS, with_nan(OURS, 999)], "TA-Lib",
                                                                       (0, 33)), "output 1, element 999"),
    ("check_finite a single NaN", lambda: kit.check_finite("fit", [[math.nan]], "arch"), "element 0"),
    ("check_finite an infinity", lambda: kit.check_finite("SMA", [np.where(OURS > 1.2, np.inf, OURS)], "TA-Lib"),
     "inf"),
    ("check_finite no defined value", lambda: kit.check_finite("SMA", [OURS[:10]], "TA-Lib", 19), "no value"),
    ("check_within NaN", lambda: kit.check_within("EMA", max_rel(OURS, with_nan(OURS, 500)), 1e-12,
                                                  "a relative 1e-12", "TA-Lib"), "not a number"),
    ("check_within a stretch off by half", lambda: kit.check_within("EMA", max_rel(OURS, stretched(OURS)), 1e-12,
                                                                    "a relative 1e-12", "TA-Lib"), "apart by 0.5"),
    ("check_within every value 1% off", lambda: kit.check_within("EMA", max_rel(OURS, OURS * 1.01), 1e-5,
                                                                 "a relative 1e-5", "TA-Lib"), "apart by 0.01"),
    ("check_within no measure", lambda: kit.check_within("EMA", None, 1e-12, "a relative 1e-12", "TA-Lib"),
     "no measure"),
    ("check_against a NaN", lambda: kit.check_against("var mc", math.nan, 0.04, 1e-9, "1e-9", "NumPy",
                                                      "the flat variance"), "not a number"),
    ("check_against 1% off", lambda: kit.check_against("var mc", 0.0404, 0.04, 1e-9, "1e-9", "NumPy",
                                                       "the flat variance"), "more than 1e-9"),
    ("check_against a reference not a number", lambda: kit.check_against("var mc", 0.04, math.nan, 1e-9, "1e-9",
                                                                         "NumPy", "the flat variance"), "more than"),
    ("check_against a peer that raises", lambda: kit.check_against("var mc", raises, 0.04, 1e-9, "1e-9", "NumPy",
                                                                   "the flat variance"), "raised ValueError"),
    # orvane's value shifted by a measured gap of -1e-3 (the fd grids' size), a quarter of it allowed
    ("check_shifted a NaN", lambda: kit.check_shifted("fd", math.nan, 6.65, -1e-3, 0.25, "financepy", "grids'"),
     "not a number"),
    ("check_shifted the gap's sign wrong", lambda: kit.check_shifted("fd", 6.65 * (1 + 1e-3), 6.65, -1e-3, 0.25,
                                                                       "financepy", "grids'"), "apart by"),
    ("check_shifted orvane's value, the gap left out", lambda: kit.check_shifted("fd", 6.65, 6.65, -1e-3, 0.25,
                                                                                   "financepy", "grids'"), "apart by"),
    ("check_closed_form a NaN", lambda: kit.check_closed_form("gbm", math.nan, 0.01, 105.0, "NumPy", "S_0 e^(mu T)"),
     "not a number"),
    ("check_closed_form 1% off", lambda: kit.check_closed_form("gbm", 106.05, 0.05, 105.0, "NumPy", "S_0 e^(mu T)"),
     "more than 4 standard errors"),
    ("check_closed_form the closed form with no error", lambda: kit.check_closed_form("gbm", 105.0, 0.0, 105.0,
                                                                                      "NumPy", "S_0 e^(mu T)"),
     "standard error of 0"),
    ("check_closed_form a negative error", lambda: kit.check_closed_form("gbm", 105.0, -0.05, 105.0, "NumPy",
                                                                         "S_0 e^(mu T)"), "standard error of -0.05"),
    ("check_closed_form a closed form not a number", lambda: kit.check_closed_form("gbm", 105.0, 0.05, math.nan,
                                                                                   "NumPy", "S_0 e^(mu T)"),
     "more than"),
    ("check_runs_against the closed form at every seed",
     lambda: kit.check_runs_against("mc", lambda seed: CLOSED, SEEDS, CLOSED, "numpy", "Black-Scholes"),
     "the same value at every seed: it does not depend on its draws"),
    ("check_runs_against an estimate and its error at every seed",
     lambda: kit.check_runs_against("mc", lambda seed: (CLOSED, 0.02), SEEDS, CLOSED, "numpy", "Black-Scholes"),
     "the same value at every seed"),
    ("check_runs_against one value off the closed form at every seed",
     lambda: kit.check_runs_against("lsmc", lambda seed: 6.6, SEEDS, 6.652523, "financepy", "the lattice",
                                    allowance=0.003 * 6.652523, allowance_words="0.3% for the method's bias"),
     "the same value at every seed"),
    ("check_runs_against 1% off", lambda: kit.check_runs_against("mc", mc_peer(bias=0.01), SEEDS, CLOSED, "numpy",
                                                                 "Black-Scholes"), "more than 4 standard errors"),
    ("check_runs_against 1% off beyond an allowance",
     lambda: kit.check_runs_against("lsmc", mc_peer(bias=0.01), SEEDS, CLOSED, "financepy", "the lattice",
                                    allowance=0.003 * CLOSED, allowance_words="0.3% for the method's bias"),
     "plus 0.3% for the method's bias"),
    ("check_runs_against NaN at one seed",
     lambda: kit.check_runs_against("mc", lambda seed: math.nan if seed == 7 else mc_peer()(seed), SEEDS, CLOSED,
                                    "numpy", "Black-Scholes"), "at seed 7, not a number"),
    ("check_runs_against a peer that raises at one seed",
     lambda: kit.check_runs_against("mc", lambda seed: raises() if seed == 3 else mc_peer()(seed), SEEDS, CLOSED,
                                    "numpy", "Black-Scholes"), "(seed 3)"),
    ("check_runs_against one seed", lambda: kit.check_runs_against("mc", mc_peer(), [1], CLOSED, "numpy",
                                                                   "Black-Scholes"), "a standard error needs two"),
    ("check_runs_against a closed form not a number",
     lambda: kit.check_runs_against("mc", mc_peer(), SEEDS, math.nan, "numpy", "Black-Scholes"), "more than"),
]


@pytest.mark.parametrize("make, why", [case[1:] for case in FAILING], ids=[case[0] for case in FAILING])
def test_a_wrong_peer_output_fails_its_pair(make, why):
    check = make()
    assert not check.ok and not check
    assert check.line.startswith("peer check failed:"), check.line
    assert check.line.endswith("; no ratio"), check.line
    assert why in check.line


PASSING = [
    ("check_peer within a relative 1e-5", lambda: kit.check_peer("dfs", OURS.tolist(), (OURS * (1 + 2e-6)).tolist(),
                                                                 REL_1E5, "a relative 1e-5")),
    ("check_finite NaN before the first defined element",
     lambda: kit.check_finite("SMA", [with_nan(OURS, 18), with_nan(OURS, 32)], "TA-Lib", (19, 33))),
    ("check_within a rounding apart", lambda: kit.check_within("EMA", max_rel(OURS, OURS * (1 + 1e-15)), 1e-12,
                                                               "a relative 1e-12", "TA-Lib")),
    ("check_against within 1e-9", lambda: kit.check_against("var mc", lambda: 0.04 + 1e-12, 0.04, 1e-9, "1e-9",
                                                             "NumPy", "the flat variance")),
    ("check_shifted within its allowance", lambda: kit.check_shifted("fd", 6.65 * (1 - 1.2e-3), 6.65, -1e-3, 0.25,
                                                                       "financepy", "grids'")),
    ("check_closed_form within its errors", lambda: kit.check_closed_form("gbm", 105.1, 0.05, 105.0, "NumPy",
                                                                          "S_0 e^(mu T)")),
    ("check_runs_against draws around the closed form",
     lambda: kit.check_runs_against("mc", mc_peer(), SEEDS, CLOSED, "numpy", "Black-Scholes")),
    ("check_runs_against an estimate and its error",
     lambda: kit.check_runs_against("mc", lambda seed: (mc_peer()(seed), 0.02), SEEDS, CLOSED, "numpy",
                                    "Black-Scholes")),
    ("check_runs_against a bias within its allowance",
     lambda: kit.check_runs_against("lsmc", mc_peer(bias=-0.002, spread=0.001), SEEDS, CLOSED, "financepy",
                                    "the lattice", allowance=0.003 * CLOSED,
                                    allowance_words="0.3% for the method's bias")),
]


@pytest.mark.parametrize("make", [case[1] for case in PASSING], ids=[case[0] for case in PASSING])
def test_a_right_peer_output_passes(make):
    check = make()
    assert check.ok, check.line
    assert check.line.startswith("peer checked:") and "agrees within" in check.line


# Each check at a fault of twice its bound, either way, and just inside it: a bound loosened (or a margin doubled)
# lets the first pass, a bound tightened fails the second. `make(scale)` is the check of a peer off its reference by
# `scale` times the check's own bound.
SE, K = 0.05, 4.0  # a Monte Carlo estimate's standard error, and the checks' number of them


def runs_off(scale, allowance=0.0, n=64, d=0.03):
    """A Monte Carlo peer whose runs alternate mean +- d, so that their standard error is d / sqrt(n - 1), and whose
    mean is `scale` times the check's bound (K standard errors plus `allowance`) off the closed form."""
    std_error = d / math.sqrt(n - 1)
    mean = CLOSED + scale * (K * std_error + allowance)
    values = {seed: mean + (d if k % 2 else -d) for k, seed in enumerate(SEEDS[:n])}
    return lambda seed: values[seed]


BOUNDS = [
    ("check_peer", lambda s: kit.check_peer("dfs", OURS.tolist(), (OURS * (1 + s * 1e-5)).tolist(), REL_1E5,
                                            "a relative 1e-5")),
    ("check_peer one value", lambda s: kit.check_peer("npv", 1.25, 1.25 + s * 0.01, 0.01, "0.01")),
    ("check_within", lambda s: kit.check_within("EMA", abs(s) * 1e-12, 1e-12, "a relative 1e-12", "TA-Lib")),
    ("check_against", lambda s: kit.check_against("var", 0.04 + s * 1e-9, 0.04, 1e-9, "1e-9", "NumPy", "flat")),
    # the fd grids' case: a measured gap of -1e-3, a quarter of it allowed either way around the shifted value
    ("check_shifted", lambda s: kit.check_shifted("fd", 6.65 * (1 - 1e-3) * (1 + s * 0.25e-3), 6.65, -1e-3, 0.25,
                                                  "financepy", "grids'")),
    ("check_closed_form", lambda s: kit.check_closed_form("gbm", 105.0 + s * K * SE, SE, 105.0, "NumPy", "S_0 e^(mu T)",
                                                          k=K)),
    ("check_runs_against", lambda s: kit.check_runs_against("mc", runs_off(s), SEEDS, CLOSED, "numpy",
                                                            "Black-Scholes", k=K)),
    ("check_runs_against with an allowance",
     lambda s: kit.check_runs_against("lsmc", runs_off(s, allowance=0.012), SEEDS, CLOSED, "financepy", "the lattice",
                                      k=K, allowance=0.012, allowance_words="0.012 for the method's bias")),
]


@pytest.mark.parametrize("scale", [2.0, -2.0], ids=["twice above", "twice below"])
@pytest.mark.parametrize("make", [case[1] for case in BOUNDS], ids=[case[0] for case in BOUNDS])
def test_a_peer_off_by_twice_the_bound_fails(make, scale):
    check = make(scale)
    assert not check.ok and check.line.startswith("peer check failed:"), check.line


@pytest.mark.parametrize("scale", [0.98, -0.98], ids=["just inside above", "just inside below"])
@pytest.mark.parametrize("make", [case[1] for case in BOUNDS], ids=[case[0] for case in BOUNDS])
def test_a_peer_just_inside_the_bound_passes(make, scale):
    check = make(scale)
    assert check.ok, check.line


def test_check_finite_passes_the_largest_numbers_and_fails_one_past_them():
    huge = np.full(5, np.finfo(np.float64).max)
    assert kit.check_finite("SMA", [huge, -huge], "TA-Lib").ok
    assert not kit.check_finite("SMA", [np.append(huge, np.inf)], "TA-Lib").ok


# Failures while timed, and what a command's exit status makes of failed pairs.

@pytest.fixture
def failures(monkeypatch):
    """A fresh record of failed pairs, as a command starts with."""
    monkeypatch.setattr(kit, "_FAILED_PAIRS", [])
    return kit


def test_a_peer_raising_while_timed_ends_its_timing_with_its_line_and_the_run_goes_on(failures, tmp_path):
    def side(name):
        def call():  # counted in a file: each side's calls run in a process of its own
            with open(tmp_path / name, "a") as out:
                out.write("c")
            return 1.0
        return call
    timing = kit.time_sides([side("o"), side("p")], 3, held=[kit.Same(1.0), kit.Same(1.0)], label="bermudan 500",
                            names=["orvane", "financepy"], peers={1}, warmup=1, primed=True)
    assert timing.ok and min(timing.times) > 0.0
    # one warm-up call, then a primer before each timed call of each of the 3 rounds
    assert [len((tmp_path / name).read_text()) for name in "op"] == [7, 7]
    timing = kit.time_sides([side("o"), raises], 3, held=[kit.Same(1.0), kit.Same(1.0)], label="bermudan 500",
                            names=["orvane", "financepy"], peers={1})
    assert timing.raised and timing.times is None and not timing.ok
    assert timing.check.line == ("peer failed while timed: bermudan 500: financepy's call timed in round 1, call 1 "
                                 "raised ValueError: no convergence; no ratio")
    # orvane's own error ends its timing as a peer's does: named, no ratio, the run going on
    timing = kit.time_sides([raises, side("p")], 3, held=[kit.Same(1.0), kit.Same(1.0)], label="bermudan 1000",
                            names=["orvane", "financepy"], peers={1})
    assert timing.raised and timing.check.line.startswith("orvane failed while timed: bermudan 1000: orvane's call ")
    assert kit.failed_pairs() == ["bermudan 500", "bermudan 1000"]


def test_a_peer_interrupted_while_timed_is_no_failed_pair(failures):
    def interrupted():
        raise KeyboardInterrupt
    with pytest.raises(KeyboardInterrupt):
        kit.time_sides([interrupted], 1, held=[kit.Same(1.0)], label="npv", names=["financepy"], peers={0})
    assert kit.failed_pairs() == []


def test_a_failed_pair_makes_the_exit_status_1_and_a_pair_not_compared_does_not(failures, capsys):
    assert kit.exit_status(None) == 0
    assert not kit.not_compared("value_mc", "financepy 1.1.2's value_mc returns NaN").ok
    assert kit.exit_status(None) == 0
    assert kit.check_within("SMA", 2e-12, 1e-12, "1e-12", "TA-Lib").ok is False
    kit.check_within("EMA", 2e-12, 1e-12, "1e-12", "TA-Lib")
    assert kit.exit_status(None) == 1
    assert capsys.readouterr().err == "2 failed peer check(s), no ratio for: SMA; EMA\n"
    assert kit.exit_status(3) == 3  # main's own failure stands


def test_a_command_whose_check_fails_still_prints_its_last_row_then_exits_1(tmp_path):
    script = tmp_path / "command.py"
    script.write_text(
        "import sys\n"
        f"sys.path.insert(0, {str(ROOT / 'bench')!r})\n"
        "from benchkit import check_within, exit_status, ratio_text\n"
        "def main():\n"
        "    for label, gap in [('SMA', 2e-12), ('EMA', 0.0)]:\n"
        "        check = check_within(label, gap, 1e-12, '1e-12', 'TA-Lib')\n"
        "        print(check.line)\n"
        "        print(label, ratio_text(2.0, 1.0, check))\n"
        "sys.exit(exit_status(main()))\n", encoding="utf-8")
    done = subprocess.run([sys.executable, str(script)], capture_output=True, text=True, timeout=60)
    assert done.returncode == 1, done.stderr
    assert done.stdout.splitlines()[1] == "SMA -" and done.stdout.splitlines()[-1] == "EMA 2.00"
    assert done.stderr == "1 failed peer check(s), no ratio for: SMA\n"
