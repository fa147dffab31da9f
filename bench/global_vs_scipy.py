"""Differential evolution against SciPy's differential_evolution.

Runs Rastrigin and Rosenbrock in 2, 5 and 10 dimensions, several seeds each,
and prints evaluations, final value and wall time side by side. The library's
method runs through the bench executable bench_global_bench (configure with
-DORVANE_BUILD_BENCH=ON); SciPy is a benchmark peer only and is never needed
by the tests.

Two comparisons:
  * own stopping rule: both start from the same population size (15 per
    coordinate), rand/1/bin with F = 0.8 and CR = 0.9, at most 1000
    generations, each stopping by its own convergence test (ours: coordinate
    spread 1e-6 and value spread 1e-8; SciPy: tol = 0.01, no polishing). A
    further SciPy row uses its defaults (best1bin, dithered F, CR = 0.7,
    L-BFGS-B polish).
  * fixed budget: both run exactly G generations (all tolerances 0), so the
    evaluation counts are equal, and the final values and times compare
    directly.

SciPy evaluates the population through one vectorized NumPy call per
generation (vectorized=True, updating="deferred"); the library calls a
compiled objective once per point. Each seed's time is the best of --repeat
runs (orvane's each the best of 3 back to back in one process of the C++
benchmark; SciPy's defaults, the slowest row, run once). The runs are
spread over the whole table: each of --repeat rounds runs every problem
once, seed by seed, the two sides in turn (the orders reversed every other
round and seed), so that a seed's best times come from moments seconds
apart. On a machine whose other work slows code for seconds at a time
(measured: SciPy's side by about half again, orvane's compiled loop by about
a third), runs back to back would all fall in one such spell; spread, a
seed's best more often finds a quiet moment. A row's time is the median over the seeds,
and each SciPy row's ratio is its median time over orvane's (above 1:
orvane is faster).

Before a ratio is printed each pair is checked, one line each (`peer
checked: ...` or `peer check failed: ...; no ratio`), on every run of every
seed (each run is a timed one, not only the one of least time that a row
keeps): SciPy's final point and value numbers, each value the objective at its point
(recomputed here, within a relative 1e-12 of max(1, |f|): the same terms
summed in another order), each side's runs of a seed the same run bit for
bit: SciPy's, one a round (evaluations, value, point), and every timed run
of orvane's, each of the 3 of each call of the C++ benchmark (which prints
every one: iterations, evaluations, value, termination, point), each held
to the seed's first run (a seeded search is deterministic, so that a run
lighter or wrong in one round or one repeat differs from the others; with
no untimed run to hold them to, a failure names both runs, not which is
wrong);
orvane's values and points must be finite and each call must print the runs
it was asked for; and, for the fixed budget, both sides evaluating
the objective equally often on every run of every seed (the budget's
claim); a pair
whose check fails, or where SciPy raised on a seed (`peer failed while
timed: ...; no ratio`, as every command says it), gets no ratio, and the
run goes on. With its own stopping rule each side evaluates the
objective a different number of times and may stop at another value: there
the two do different work, and the ratio row gives the evaluation counts
and final values beside it. Where the two also reach the minimum (f below
1e-6) on a different number of seeds, the row is marked * and gives both
sides' counts, median values, evaluations and times and no ratio (recorded
as none; no failed check). Where a fixed budget ends before either side
reaches the minimum on every seed, the row says so and gives both median
values. Each ratio is recorded under a label ("Rastrigin 5 fixed budget",
"Rosenbrock 2 own rule, SciPy defaults").

usage: bench/.peers/bin/python bench/global_vs_scipy.py [--build DIR] [--seeds 5] [--repeat 3]
"""

import argparse
import itertools
import json
import math
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

import numpy as np
from scipy.optimize import differential_evolution

import benchkit
from benchkit import (BENCH_BUILD, ROOT, PeerCheck, add_build_argument, check_all, check_finite, check_values_at_points,
                      check_within, difference, exit_status, failed_check, figure_text, format_ratio, ratio_text)


def rastrigin(x):
    # x has shape (n,) or (n, S) in the vectorized form
    return 10.0 * x.shape[0] + np.sum(x * x - 10.0 * np.cos(2.0 * np.pi * x), axis=0)


def rosenbrock(x):
    return np.sum(100.0 * (x[1:] - x[:-1] ** 2) ** 2 + (1.0 - x[:-1]) ** 2, axis=0)


FUNCTIONS = {
    "rastrigin": (rastrigin, -5.12, 5.12, 3.0),
    "rosenbrock": (rosenbrock, -5.0, 10.0, -3.0),
}
FIXED_GENERATIONS = {2: 100, 5: 300, 10: 600}
# orvane's runs a call of the C++ benchmark makes, back to back, keeping the best: the first run of a fresh process
# finds its code and memory cold, where SciPy's runs share one warm process
INNER = 3


def ensure_bench(build):
    exe = build / "bench_global_bench"
    # cmake and ninja from pip live beside the interpreter (bench/.peers/bin)
    env = dict(os.environ, PATH=os.pathsep.join([str(Path(sys.executable).parent), os.environ.get("PATH", "")]))
    if not exe.exists():
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DORVANE_BUILD_BENCH=ON", "-DORVANE_BUILD_TESTS=OFF", f"-DPython_EXECUTABLE={sys.executable}"],
                       check=True, stdout=subprocess.DEVNULL, env=env)
    subprocess.run(["cmake", "--build", str(build), "--target", "bench_global_bench"], check=True,
                   stdout=subprocess.DEVNULL, env=env)
    return exe


def run_ours(exe, function, dim, seed, maxiter, xatol, fatol, repeat):
    out = subprocess.run([str(exe), "de", function, str(dim), str(seed), str(maxiter), "10000000", repr(xatol),
                          repr(fatol), str(repeat)], check=True, capture_output=True, text=True).stdout
    return read_ours(out, repeat)


def read_ours(text, repeat):
    """A call of the C++ benchmark read from its JSON line: a row (evaluations, value, seconds, point, runs, repeat)
    whose first four are its last run's (the seconds the least of its runs), `runs` every timed run it printed, each
    (iterations, evaluations, value, termination, point), and `repeat` the runs it was asked for, so that every timed
    run is checked and not only the last."""
    r = json.loads(text)
    runs = [(int(k["nit"]), int(k["nfev"]), float(k["fun"]), str(k["termination"]),
             np.array(k["x"], dtype=np.float64)) for k in r["runs"]]
    seconds = min((float(k["seconds"]) for k in r["runs"]), default=math.nan)
    last = runs[-1] if runs else (0, 0, math.nan, "", np.empty(0))
    return last[1], last[2], seconds, last[4], runs, repeat


def run_scipy(function, dim, seed, maxiter, tol, defaults, repeat):
    f, lo, hi, start = FUNCTIONS[function]
    bounds = [(lo, hi)] * dim
    x0 = np.full(dim, start)
    if defaults:
        kwargs = dict(maxiter=maxiter, rng=seed, x0=x0, vectorized=True, updating="deferred")
    else:
        kwargs = dict(strategy="rand1bin", mutation=0.8, recombination=0.9, popsize=15, maxiter=maxiter, tol=tol,
                      atol=0.0, polish=False, init="random", rng=seed, x0=x0, vectorized=True,
                      updating="deferred")
    # With a vectorized objective SciPy's nfev counts calls; count points instead.
    points = 0

    def counted(x):
        nonlocal points
        points += 1 if x.ndim == 1 else x.shape[1]
        return f(x)

    best = float("inf")
    result = None
    alone_first = benchkit.ALONE_FILE and next(_ALONE_TURN) % 2  # alone before the timed runs every other call
    if alone_first:
        alone = time_alone(f, bounds, kwargs, repeat)
    for _ in range(repeat):
        points = 0
        t0 = time.perf_counter()
        try:
            result = differential_evolution(counted, bounds, **kwargs)
        except Exception as error:  # the peer's failure is a result of the pair, reported by its check
            return PeerRaised(error)
        best = min(best, time.perf_counter() - t0)
    if benchkit.ALONE_FILE:
        if not alone_first:
            alone = time_alone(f, bounds, kwargs, repeat)
        kind = ("fixed budget" if kwargs.get("tol") == 0.0 else "own rule, same settings") \
            if "strategy" in kwargs else "own rule, SciPy defaults"
        benchkit.record_alone(f"{function.capitalize()} {dim} {kind}", ["orvane (C++, timed by itself)", "SciPy"],
                              [1.0, best], [1.0, alone])
    return points, float(result.fun), best, np.array(result.x, dtype=np.float64)


_ALONE_TURN = itertools.count()


def time_alone(f, bounds, kwargs, repeat):
    """ORVANE_BENCH_ALONE (harness_cost.py): SciPy's best time without the count of points, as a user runs it,
    to set beside its best time with the count; orvane's side, timed by the C++ benchmark itself, has no harness
    in its clock."""
    alone = float("inf")
    for _ in range(repeat):
        t0 = time.perf_counter()
        differential_evolution(f, bounds, **kwargs)
        alone = min(alone, time.perf_counter() - t0)
    return alone


class PeerRaised:
    """A SciPy run that raised, in place of its row."""

    def __init__(self, error):
        self.error = error


def summary(rows):
    nfev = statistics.mean(r[0] for r in rows)
    fun = statistics.median(r[1] for r in rows)
    solved = sum(1 for r in rows if r[1] < 1e-6)
    seconds = statistics.median(r[2] for r in rows)
    return nfev, fun, solved, seconds


def spread(problems, seeds, rounds):
    """Runs every problem's runners on every seed, `rounds` times, the rounds spread over the whole table: each
    round runs every problem once (the problems' order reversed every other round), each problem seed by seed, its
    runners in turn (the order reversed every other seed). `problems` maps a key to its runners, each a pair (a
    function of the seed returning a row whose [2] is its time, how many of the rounds run it). Returns each
    problem's rows: a list per runner of the row of least time on each seed (a PeerRaised, where one raised); and
    every row each runner returned, a list per seed, for the checks (each run is a timed one)."""
    out = {key: [[None] * len(seeds) for _ in runners] for key, runners in problems.items()}
    every = {key: [[[] for _ in seeds] for _ in runners] for key, runners in problems.items()}
    keys = list(problems)
    for r in range(rounds):
        for key in keys if r % 2 == 0 else reversed(keys):
            runners = problems[key]
            for k, seed in enumerate(seeds):
                for i in (range(len(runners)) if (r + k) % 2 == 0 else reversed(range(len(runners)))):
                    run, runs = runners[i]
                    rows = out[key][i]
                    if r >= runs or isinstance(rows[k], PeerRaised):
                        continue
                    row = run(seed)
                    every[key][i][k].append(row)
                    if rows[k] is None or isinstance(row, PeerRaised) or row[2] < rows[k][2]:
                        rows[k] = row
    return out, every


OUR_FIELDS = ("iterations", "evaluations", "value", "termination", "point")  # a run of read_ours, as compared


def our_runs(ours):
    """Every timed run of orvane's calls of each seed, a list a seed of (where, run), `run` as read_ours gives it."""
    return [[(f"run {j + 1} of round {c + 1}", run) for c, call in enumerate(calls) for j, run in enumerate(call[4])]
            for calls in ours]


def our_fault(ours):
    """What makes orvane's runs unfit to compare, in words ('' where nothing does): a call that printed other than
    the runs it was asked for, or a value or point that is not finite."""
    for seed, calls in enumerate(ours):
        for c, call in enumerate(calls):
            if len(call[4]) != call[5]:
                return f"orvane's call of round {c + 1} on seed {seed} printed {len(call[4])} runs for {call[5]}"
    for seed, runs in enumerate(our_runs(ours)):
        for where, run in runs:
            if not (math.isfinite(run[2]) and np.all(np.isfinite(run[4]))):
                return f"orvane returned a value or point that is not finite on seed {seed}, {where}"
    return ""


def check_pair(label, ours, theirs, same_budget, fun):
    """The check of SciPy's rows against orvane's (a PeerCheck), and why orvane's own rows give no ratio ('' where
    they do). `ours` and `theirs` hold every call of each seed (a list a seed), each a timed one, orvane's each
    holding every timed run it made (read_ours), so that a run the figure does not keep is checked as well. `fun` is
    the objective, which recomputes each final value at its point."""
    own = our_fault(ours)
    for k, runs in enumerate(theirs):
        for r in runs:
            if isinstance(r, PeerRaised):
                return benchkit.peer_raised(label, f"SciPy (seed {k})", r.error), own
    flat = [r for runs in theirs for r in runs]
    values, points = [r[1] for r in flat], [r[3] for r in flat]
    mine = our_runs(ours)
    # check_finite's output 0 is the values, output k + 1 run k's point
    checks = [lambda: check_finite(label, [values, *points], "SciPy"),
              lambda: check_values_at_points(label, values, points, fun, "SciPy")]
    if same_budget:
        apart = [abs(a[1] - b[0]) for seed_ours, peer in zip(mine, theirs) for _, a in seed_ours for b in peer]
        checks.append(lambda: check_within(
            label, max(apart, default=math.inf), 0, "0 evaluations (the budget's)", "SciPy",
            f"'s evaluation counts on {len(theirs)} seeds, {len(flat)} runs ({theirs[0][0][0]} on seed 0) against "
            f"orvane's on {sum(map(len, mine))} runs ({mine[0][0][1][1] if mine[0] else None})"))
    checks += [lambda: same_runs(label, mine, "orvane", lambda r: dict(zip(OUR_FIELDS, r))),
               lambda: same_runs(label, [[(f"run of round {k + 1}", r) for k, r in enumerate(runs)]
                                         for runs in theirs], "SciPy",
                                 lambda r: {"evaluations": r[0], "value": r[1], "point": r[3]})]
    return check_all(label, checks), own


def same_runs(label, runs, name, what):
    """Checks that a side's timed runs of each seed (a list a seed of (where, run)) are one run bit for bit, `what`
    giving what is compared (evaluations, value, point): a seeded search is deterministic, so that a run lighter or
    wrong in one round, or in one repeat of a call, stands apart from the others. Every run is a timed one (there
    is no untimed run to hold them to): a failure names the first run that differs from the seed's first and that
    first one, not which of the two is wrong. Returns a PeerCheck."""
    for seed, seed_runs in enumerate(runs):
        if not seed_runs:
            return failed_check(label, f"peer check failed: {label}: {name} made no run on seed {seed}; no ratio",
                                "the same run in every round", "no run")
        (first_where, first_run), first = seed_runs[0], what(seed_runs[0][1])
        for where, run in seed_runs[1:]:
            found = difference(first, what(run))
            if found:
                return failed_check(label, f"peer check failed: {label}: {name}'s {where} and its {first_where} on "
                                           f"seed {seed} differ: {found}; no ratio", "the same run in every round",
                                    f"differs in its {where}, seed {seed}")
    count = sum(len(r) for r in runs)
    return PeerCheck(label, True, f"peer checked: {label}: {name}'s {count} runs on {len(runs)} seeds: each seed's "
                                  "runs the same run bit for bit", tolerance="the same run in every round",
                     distance="0 differ")


def own_rule_row(label, ours, rows):
    """A checked pair of the own-rule comparison: its ratio (None where the two did different work) and the text
    after SciPy's row. Where the two sides reach the minimum on a different number of seeds they did different work:
    the row gives both sides' counts beside the values and times its columns give, and no ratio (recorded as none);
    this is no failed check."""
    ours_s, theirs_s = summary(ours), summary(rows)
    if ours_s[2] != theirs_s[2]:
        shown = figure_text(label, None)
        return None, (f"{shown:>14}  * minimum reached on {ours_s[2]} of {len(ours)} seeds by orvane, {theirs_s[2]} "
                      f"by SciPy: different work, no ratio")
    ratio = theirs_s[3] / ours_s[3]
    return ratio, f"{figure_text(label, ratio):>14}  (evaluations x{theirs_s[0] / ours_s[0]:.2f})"


def print_row(function, dim, name, rows):
    nfev, fun, solved, seconds = summary(rows)
    print(f"{function:<11}{dim:>3}  {name:<38}{nfev:>11.0f}{fun:>14.3e}{solved:>6}/{len(rows)}{seconds * 1e3:>11.2f}",
          end="")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser, BENCH_BUILD, "the benchmark build directory, configured here with "
                       "-DORVANE_BUILD_BENCH=ON where new (default: build/bench of this checkout)")
    parser.add_argument("--seeds", type=int, default=5)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    exe = ensure_bench(Path(args.build))
    seeds = list(range(args.seeds))
    own_ratios, fixed_ratios, unlike = {}, {}, []

    header = (f"{'function':<11}{'n':>3}  {'solver':<38}{'mean nfev':>11}{'median f':>14}{'f<1e-6':>8}"
              f"{'median ms':>11}{'scipy/orvane':>14}")
    print("Own stopping rule (at most 1000 generations); the sides do different work: the evaluation counts and final")
    print("values differ; a row marked * reaches the minimum on other seeds than orvane's and gives no ratio")
    print(header)
    own_rows = spread({(function, dim): [
        (lambda s, f=function, d=dim: run_ours(exe, f, d, s, 1000, 1e-6, 1e-8, INNER), args.repeat),
        (lambda s, f=function, d=dim: run_scipy(f, d, s, 1000, 0.01, False, 1), args.repeat),
        (lambda s, f=function, d=dim: run_scipy(f, d, s, 1000, 0.01, True, 1), 1)]
        for function in FUNCTIONS for dim in (2, 5, 10)}, seeds, args.repeat)
    own_rows, own_runs = own_rows
    for function in FUNCTIONS:
        for dim in (2, 5, 10):
            ours, matched, default = own_rows[(function, dim)]
            our_runs, matched_runs, default_runs = own_runs[(function, dim)]
            variants = []
            for key, name, rows, runs in (("same settings", "scipy DE (rand1bin .8/.9, no polish)", matched,
                                           matched_runs),
                                          ("SciPy defaults", "scipy DE (defaults, polish)", default, default_runs)):
                label = f"{function.capitalize()} {dim} own rule, {key}"
                check, own = check_pair(label, our_runs, runs, False, FUNCTIONS[function][0])
                print(check.line)
                variants.append((label, name, rows, check, own))
            print_row(function, dim, "orvane DE (rand1bin .8/.9)", ours)
            print()
            for label, name, rows, check, own in variants:
                if not check or own:
                    ratio_text(None, None, label=label)
                    print(f"{function:<11}{dim:>3}  {name:<38}  no ratio: {own or 'its check failed'}")
                    continue
                print_row(function, dim, name, rows)
                ratio, text = own_rule_row(label, ours, rows)
                print(text)
                if ratio is None:
                    unlike.append(label)
                else:
                    own_ratios[label] = ratio
    print()
    print("Fixed budget (same generations, tolerances 0): the same number of evaluations on every seed")
    print(header.replace("solver", "solver (generations)"))
    fixed_rows = spread({(function, dim): [
        (lambda s, f=function, d=dim: run_ours(exe, f, d, s, FIXED_GENERATIONS[d], 0.0, 0.0, INNER), args.repeat),
        (lambda s, f=function, d=dim: run_scipy(f, d, s, FIXED_GENERATIONS[d], 0.0, False, 1), args.repeat)]
        for function in FUNCTIONS for dim in (2, 5, 10)}, seeds, args.repeat)
    fixed_rows, fixed_runs = fixed_rows
    for function in FUNCTIONS:
        for dim in (2, 5, 10):
            g = FIXED_GENERATIONS[dim]
            label = f"{function.capitalize()} {dim} fixed budget"
            ours, matched = fixed_rows[(function, dim)]
            check, own = check_pair(label, *fixed_runs[(function, dim)], True, FUNCTIONS[function][0])
            print(check.line)
            print_row(function, dim, f"orvane DE ({g})", ours)
            print()
            if not check or own:
                ratio_text(None, None, label=label)
                print(f"{function:<11}{dim:>3}  {f'scipy DE ({g})':<38}  no ratio: {own or 'its check failed'}")
                continue
            print_row(function, dim, f"scipy DE ({g})", matched)
            fixed_ratios[label] = summary(matched)[3] / summary(ours)[3]
            ratio = ratio_text(summary(matched)[3], summary(ours)[3], label=label)
            solved = (summary(ours)[2], summary(matched)[2])
            note = "" if solved == (len(seeds), len(seeds)) else \
                f"  (minimum reached on {solved[0]} and {solved[1]} of {len(seeds)} seeds)"
            print(f"{ratio:>14}{note}")
    print("differs: SciPy evaluates each generation's population in one call of a vectorised NumPy objective from "
          "Python; orvane's C++ benchmark calls a compiled objective point by point, no Python in its time")

    print()
    print("scipy / orvane as docs/benchmarks.md gives it (above 1: orvane faster)")
    for function in FUNCTIONS:
        got = [fixed_ratios.get(f"{function.capitalize()} {d} fixed budget") for d in (2, 5, 10)]
        print(f"  fixed budget, {function} in 2, 5, 10 dimensions: "
              + ", ".join("no ratio" if r is None else format_ratio(r) for r in got))
    for key in ("same settings", "SciPy defaults"):
        got = [(label, r) for label, r in own_ratios.items() if label.endswith(key)]
        if got:
            lo, hi = min(got, key=lambda e: e[1]), max(got, key=lambda e: e[1])
            print(f"  own stopping rules, {key}: {format_ratio(lo[1])} ({lo[0]}) to {format_ratio(hi[1])} "
                  f"({hi[0]}) over the {len(got)} problems")
        marked = [label for label in unlike if label.endswith(key)]
        if marked:
            print(f"  own stopping rules, {key}: marked *, minimum reached on other seeds, no ratio: "
                  f"{', '.join(marked)}")
    return 0


if __name__ == "__main__":
    sys.exit(exit_status(main()))
