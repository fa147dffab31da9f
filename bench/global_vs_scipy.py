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
compiled objective once per point. Times are the best of several runs.

usage: bench/.peers/bin/python bench/global_vs_scipy.py [--build DIR] [--seeds 5] [--repeat 3]
"""

import argparse
import json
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser, BENCH_BUILD, "the benchmark build directory, configured here with "
                       "-DORVANE_BUILD_BENCH=ON where new (default: build/bench of this checkout)")
    parser.add_argument("--seeds", type=int, default=5)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    exe = ensure_bench(Path(args.build))
    seeds = range(args.seeds)

    header = f"{'function':<11}{'n':>3}  {'solver':<34}{'mean nfev':>11}{'median f':>14}{'f<1e-6':>8}{'median ms':>11}"
    print("Own stopping rule (at most 1000 generations)")
    print(header)
    for function in FUNCTIONS:
        for dim in (2, 5, 10):
            ours = [run_ours(exe, function, dim, s, 1000, 1e-6, 1e-8, args.repeat) for s in seeds]
            matched = [run_scipy(function, dim, s, 1000, 0.01, False, args.repeat) for s in seeds]
            default = [run_scipy(function, dim, s, 1000, 0.01, True, 1) for s in seeds]
            for name, rows in (("orvane DE (rand1bin .8/.9)", ours), ("scipy DE (rand1bin .8/.9, no polish)", matched),
                               ("scipy DE (defaults, polish)", default)):
                nfev, fun, solved, seconds = summary(rows)
                print(f"{function:<11}{dim:>3}  {name:<34}{nfev:>11.0f}{fun:>14.3e}{solved:>6}/{len(rows)}"
                      f"{seconds * 1e3:>11.2f}")
    print()
    print("Fixed budget (same generations, tolerances 0)")
    print(header.replace("solver", "solver (generations)"))
    for function in FUNCTIONS:
        for dim in (2, 5, 10):
            g = FIXED_GENERATIONS[dim]
            ours = [run_ours(exe, function, dim, s, g, 0.0, 0.0, args.repeat) for s in seeds]
            matched = [run_scipy(function, dim, s, g, 0.0, False, args.repeat) for s in seeds]
            for name, rows in ((f"orvane DE ({g})", ours), (f"scipy DE ({g})", matched)):
                nfev, fun, solved, seconds = summary(rows)
                print(f"{function:<11}{dim:>3}  {name:<34}{nfev:>11.0f}{fun:>14.3e}{solved:>6}/{len(rows)}"
                      f"{seconds * 1e3:>11.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
