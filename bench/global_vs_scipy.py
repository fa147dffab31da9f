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
runs; the two sides run seed by seed in turn (the order reversed every other
seed). A row's time is the median over the seeds, and each SciPy row's ratio
is its median time over orvane's (above 1: orvane is faster).

Before a ratio is printed the rows are checked: every final value finite,
and, for the fixed budget, both sides evaluating the objective equally often
on every seed (the budget's claim); a pair that fails gets no ratio. With
its own stopping rule each side evaluates the objective a different number
of times and may stop at another value: there the two do different work,
and the ratio row gives the evaluation counts and final values beside it.
Where a fixed budget ends before either side reaches the minimum on every
seed, the row says so and gives both median values.

usage: bench/.peers/bin/python bench/global_vs_scipy.py [--build DIR] [--seeds 5] [--repeat 3]
"""

import argparse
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

from benchkit import BENCH_BUILD, ROOT, add_build_argument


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
    r = json.loads(out)
    return r["nfev"], r["fun"], r["seconds"]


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
    for _ in range(repeat):
        points = 0
        t0 = time.perf_counter()
        result = differential_evolution(counted, bounds, **kwargs)
        best = min(best, time.perf_counter() - t0)
    return points, float(result.fun), best


def summary(rows):
    nfev = statistics.mean(r[0] for r in rows)
    fun = statistics.median(r[1] for r in rows)
    solved = sum(1 for r in rows if r[1] < 1e-6)
    seconds = statistics.median(r[2] for r in rows)
    return nfev, fun, solved, seconds


def interleaved(runs, seeds):
    """Each run (a function of the seed) on every seed, the runs in turn seed by seed (the order reversed every
    other seed); one list of results per run."""
    out = [[None] * len(seeds) for _ in runs]
    for k, seed in enumerate(seeds):
        for i in (range(len(runs)) if k % 2 == 0 else reversed(range(len(runs)))):
            out[i][k] = runs[i](seed)
    return out


def problems(ours, theirs, same_budget):
    """Why a ratio of these two sides' rows may not be printed ('' where it may)."""
    bad = [side for side, rows in (("orvane", ours), ("scipy", theirs)) if not all(math.isfinite(r[1]) for r in rows)]
    if bad:
        return f"{' and '.join(bad)} returned a value that is not finite"
    if same_budget and any(a[0] != b[0] for a, b in zip(ours, theirs)):
        return "the two evaluated the objective a different number of times"
    return ""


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
    own_ratios, fixed_ratios = {}, {}

    header = (f"{'function':<11}{'n':>3}  {'solver':<38}{'mean nfev':>11}{'median f':>14}{'f<1e-6':>8}"
              f"{'median ms':>11}{'scipy/orvane':>14}")
    print("Own stopping rule (at most 1000 generations); the sides do different work: the evaluation counts and final")
    print("values differ")
    print(header)
    for function in FUNCTIONS:
        for dim in (2, 5, 10):
            ours, matched, default = interleaved([
                lambda s: run_ours(exe, function, dim, s, 1000, 1e-6, 1e-8, args.repeat),
                lambda s: run_scipy(function, dim, s, 1000, 0.01, False, args.repeat),
                lambda s: run_scipy(function, dim, s, 1000, 0.01, True, 1)], seeds)
            print_row(function, dim, "orvane DE (rand1bin .8/.9)", ours)
            print()
            for key, name, rows in (("matched", "scipy DE (rand1bin .8/.9, no polish)", matched),
                                    ("defaults", "scipy DE (defaults, polish)", default)):
                print_row(function, dim, name, rows)
                why = problems(ours, rows, False)
                if why:
                    print(f"  no ratio: {why}")
                    continue
                ratio = summary(rows)[3] / summary(ours)[3]
                own_ratios[(function, dim, key)] = ratio
                print(f"{ratio:>14.1f}  (evaluations x{summary(rows)[0] / summary(ours)[0]:.2f})")
    print()
    print("Fixed budget (same generations, tolerances 0): the same number of evaluations on every seed")
    print(header.replace("solver", "solver (generations)"))
    for function in FUNCTIONS:
        for dim in (2, 5, 10):
            g = FIXED_GENERATIONS[dim]
            ours, matched = interleaved([lambda s: run_ours(exe, function, dim, s, g, 0.0, 0.0, args.repeat),
                                         lambda s: run_scipy(function, dim, s, g, 0.0, False, args.repeat)], seeds)
            print_row(function, dim, f"orvane DE ({g})", ours)
            print()
            print_row(function, dim, f"scipy DE ({g})", matched)
            why = problems(ours, matched, True)
            if why:
                print(f"  no ratio: {why}")
                continue
            fixed_ratios[(function, dim)] = summary(matched)[3] / summary(ours)[3]
            solved = (summary(ours)[2], summary(matched)[2])
            note = "" if solved == (len(seeds), len(seeds)) else \
                f"  (minimum reached on {solved[0]} and {solved[1]} of {len(seeds)} seeds)"
            print(f"{fixed_ratios[(function, dim)]:>14.1f}{note}")

    print()
    print("scipy / orvane as docs/benchmarks.md gives it (above 1: orvane faster)")
    for function in FUNCTIONS:
        got = [fixed_ratios.get((function, d)) for d in (2, 5, 10)]
        print(f"  fixed budget, {function} in 2, 5, 10 dimensions: "
              + ", ".join("no ratio" if r is None else f"{r:.1f}" for r in got))
    for key, label in (("matched", "SciPy with the same settings"), ("defaults", "SciPy's defaults")):
        got = [r for (_, _, k), r in own_ratios.items() if k == key]
        if got:
            print(f"  own stopping rules, {label}: {min(got):.1f} to {max(got):.1f} over the {len(got)} problems")
    if own_ratios:
        print(f"  own stopping rules, both: {min(own_ratios.values()):.1f} to {max(own_ratios.values()):.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
