"""Differential evolution as a Python user runs it, against SciPy's differential_evolution.

orvane.optimize.minimize(..., method="Differential-Evolution") on a Python
objective (a NumPy function of one point, called once per point) against
scipy.optimize.differential_evolution on the same function vectorised (one
NumPy call per generation, vectorized=True, updating="deferred"), SciPy's
fastest road: Rosenbrock and Rastrigin in 2, 5 and 10 dimensions, each side
on one seed (--seed), the same settings: population 15 per coordinate,
rand/1/bin with F = 0.8 and CR = 0.9, the start point in the first
population, a fixed budget of 100, 300 and 600 generations (tolerances 0, no
polishing), so that both evaluate the objective equally often. With
--scipy-objective scalar, SciPy is handed the same function as orvane, as it
comes: called once a point, each trial replacing its target at once
(vectorized=False, updating="immediate", SciPy's defaults for both). The two
sides draw from their own generators: they search alike but not along the
same points, and where the budget ends before the minimum they stop at
different values, which the table gives (on seed 1, vectorised: neither
side reaches it in Rastrigin 5 and 10 and Rosenbrock 10, SciPy not in
Rosenbrock 5).

Each side's time is its best over --repeat rounds, the two alternating round
by round (the order reversed every other round); the ratio is SciPy's time
over orvane's (above 1: orvane is faster). bench/global_vs_scipy.py times
the library's C++ search on a compiled objective instead: what a C++ user
gets.

Before a ratio is printed the pair is checked, one line each (`peer checked:
...` or `peer check failed: ...; no ratio`), on an untimed run of each side
and on every timed one: SciPy's final value and point numbers, the value the
objective at its point (recomputed here, within a relative 1e-12 of
max(1, |f|)); both sides evaluating the objective equally often, 15 n
(generations + 1) points (SciPy's points counted by its objective's
wrapper, one count a generation; orvane's as its result reports); and
every timed run of each side, as it returns, bit for bit its untimed run
(generations, value, point, evaluations: a seeded search is
deterministic), a failure naming the round that differs. A pair whose
check fails, or whose SciPy run raises while timed (`peer failed while
timed: ...; no ratio`), gets no ratio; the run goes on and the command
exits 1.

usage: bench/.peers/bin/python bench/de_python_vs_scipy.py [--build DIR] [--seed 1] [--repeat 5]
       [--scipy-objective vectorised|scalar]
"""

import argparse
import math
import sys

import numpy as np
from scipy.optimize import differential_evolution

from benchkit import (Same, add_build_argument, check_all, check_finite, check_values_at_points, check_within,
                      exit_status, ratio_text, time_sides, use_build_from_argv)
from global_vs_scipy import FIXED_GENERATIONS
from global_vs_scipy import FUNCTIONS as C_FUNCTIONS

use_build_from_argv()  # before orvane is imported

from orvane.optimize import minimize  # noqa: E402


# the objectives, their boxes and the start point's coordinate, and the budgets: those the C++ comparison uses
FUNCTIONS = {name.capitalize(): entry for name, entry in C_FUNCTIONS.items()}
GENERATIONS = FIXED_GENERATIONS
POPULATION = 15  # per coordinate
SOLVED = 1e-6  # a final value below this reaches the minimum (0 for both)


class Problem:
    """One problem: its figure's label, objective, dimension, generations, box and start, and each side's call."""

    def __init__(self, name, dim, seed, scipy_objective="vectorised"):
        self.fun, low, high, start = FUNCTIONS[name]
        self.vectorised = scipy_objective == "vectorised"
        # the scalar road's figures under labels of their own, apart from the page's
        road = "" if self.vectorised else ", SciPy scalar"
        self.label, self.dim, self.generations = f"{name} {dim}{road}", dim, GENERATIONS[dim]
        self.bounds, self.x0 = [(low, high)] * dim, np.full(dim, start)
        self.seed = seed
        self.points = POPULATION * dim * (self.generations + 1)  # the budget, in objective evaluations

    def ours(self):
        return minimize(self.fun, self.x0, method="Differential-Evolution", bounds=self.bounds,
                        options={"maxiter": self.generations, "population_size": POPULATION * self.dim,
                                 "mutation": 0.8, "recombination": 0.9, "seed": self.seed,
                                 "xatol": 0.0, "fatol": 0.0})

    def peer(self):
        counted = [0]  # the points SciPy's objective is given, a generation at a time
        fun = self.fun

        def objective(x):
            counted[0] += 1 if x.ndim == 1 else x.shape[1]
            return fun(x)
        result = differential_evolution(objective, self.bounds, strategy="rand1bin", mutation=0.8,
                                        recombination=0.9, popsize=POPULATION, maxiter=self.generations, tol=0.0,
                                        atol=0.0, polish=False, init="random", rng=self.seed, x0=self.x0,
                                        vectorized=self.vectorised,
                                        updating="deferred" if self.vectorised else "immediate")
        return result, counted


def read_ours(result):
    """orvane's run as values: generations, value, point, evaluations (as its result reports them)."""
    return {"generations": int(result.nit), "value": float(result.fun),
            "point": np.array(result.x, dtype=np.float64), "evaluations": int(result.nfev)}


def read_peer(run):
    """SciPy's run as values: generations, value, point, evaluations (the points its objective was given)."""
    result, counted = run
    return {"generations": int(result.nit), "value": float(result.fun),
            "point": np.array(result.x, dtype=np.float64), "evaluations": int(counted[0])}


def check_untimed(p, ours, theirs):
    """The checks of an untimed run of each side (a PeerCheck): SciPy's value and point numbers, its value the
    objective at its point, and both sides' evaluations the budget's."""
    return check_all(p.label, [
        lambda: check_finite(p.label, [[theirs["value"]], theirs["point"]], "SciPy"),
        lambda: check_values_at_points(p.label, [theirs["value"]], [theirs["point"]], p.fun, "SciPy"),
        lambda: check_within(p.label, abs(theirs["evaluations"] - ours["evaluations"]), 0,
                             "0 evaluations (the budget's)", "SciPy",
                             f"'s {theirs['evaluations']} evaluations against orvane's {ours['evaluations']}")])


def our_fault(p, ours):
    """What makes orvane's run unfit to compare ('' where nothing does): a value or point not a number, a value not
    the objective's at its point, or another budget than the one asked."""
    if not (math.isfinite(ours["value"]) and np.all(np.isfinite(ours["point"]))):
        return "orvane's value or point is not a number"
    at = float(p.fun(ours["point"]))
    if abs(at - ours["value"]) > 1e-12 * max(1.0, abs(at)):
        return f"orvane's value {ours['value']!r} is not the objective's at its point ({at!r})"
    if ours["evaluations"] != p.points:
        return f"orvane evaluated {ours['evaluations']} points, not the budget's {p.points}"
    return ""


def compare(p, repeat):
    """One problem: the checked untimed runs, then the timed ones, each held bit for bit to its side's untimed run
    (a seeded search is deterministic). Returns (orvane's run, SciPy's run, orvane's seconds, SciPy's seconds, why no
    ratio or '')."""
    ours, theirs = read_ours(p.ours()), read_peer(p.peer())
    first = check_untimed(p, ours, theirs)
    print(first.line)
    own = our_fault(p, ours)
    if not first or own:
        return ours, theirs, None, None, own or "its check failed"
    timing = time_sides([p.ours, p.peer], repeat, held=[Same(ours), Same(theirs)], label=p.label,
                        names=["orvane", "SciPy"], peers={1}, read=[read_ours, read_peer])
    print(timing.check.line)
    if not timing.ok:
        return ours, theirs, None, None, "SciPy raised while timed" if timing.raised else \
            "a timed run failed its check"
    return ours, theirs, timing.times[0], timing.times[1], ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--scipy-objective", choices=("vectorised", "scalar"), default="vectorised",
                        help="vectorised: SciPy calls the objective once a generation on the whole population, "
                             "updating deferred (its fastest road); scalar: a user's plain function, once a point, as "
                             "orvane does, updating immediate (SciPy's defaults); the page gives both")
    args = parser.parse_args()
    problems = [Problem(name, dim, args.seed, args.scipy_objective) for name in ("Rosenbrock", "Rastrigin")
                for dim in GENERATIONS]
    rows = [(p, *compare(p, args.repeat)) for p in problems]
    print()
    print(f"seed {args.seed}, best of {args.repeat} rounds, the sides alternating; ratio = scipy / orvane "
          "(above 1: orvane faster)")
    width = max(14, 2 + max(len(p.label) for p in problems))
    header = (f"{'problem':<{width}}{'generations':>12}{'evaluations':>12}{'orvane f':>13}{'scipy f':>13}"
              f"{'orvane ms':>11}{'scipy ms':>11}{'ratio':>9}")
    print(header)
    print("-" * len(header))
    for p, ours, theirs, our_time, their_time, why in rows:
        ratio = ratio_text(their_time, our_time, label=p.label)
        if why:
            print(f"{p.label:<{width}}{p.generations:>12}{ours['evaluations']:>12}{ours['value']:>13.3e}"
                  f"{theirs['value']:>13.3e}{'-':>11}{'-':>11}{ratio:>9}  no ratio: {why}")
            continue
        solved = [v["value"] < SOLVED for v in (ours, theirs)]
        note = "" if all(solved) else "  (the budget ends before the minimum: " + (
            "neither side reaches it)" if not any(solved) else
            f"only {'orvane' if solved[0] else 'SciPy'} reaches it)")
        print(f"{p.label:<{width}}{p.generations:>12}{ours['evaluations']:>12}{ours['value']:>13.3e}"
              f"{theirs['value']:>13.3e}{our_time * 1e3:>11.2f}{their_time * 1e3:>11.2f}{ratio:>9}{note}")
    print()
    scipy_calls = ("once per generation on the whole population (vectorised NumPy)" if args.scipy_objective ==
                   "vectorised" else "once per point too, each trial replacing its target at once")
    print(f"differs: orvane calls the Python objective once per point; SciPy calls it {scipy_calls}; each side "
          "draws from its own generator, so that the two search along other points")
    return 0


if __name__ == "__main__":
    sys.exit(exit_status(main()))
