"""Makes each peer of the comparison commands wrong in the process, one fault at a time, and shows that the check
guarding it fails.

Each fault of FAULTS names a command of docs/benchmarks.md, the check that guards the pair (its exact label), the
gap it guards and what it makes wrong: a wrong input, convention, distribution or correlation, of twice the gap the
check guards (sized on the element that decides the check), or a NaN where the check guards finiteness alone. Where
the two sides compute the same value and agree to rounding or their solvers' accuracy, the command names no gap:
such a check guards its tolerance, and its fault is twice the tolerance. A fault may also make a side's work lighter
or wrong inside the clock alone (in one round of the page's repeats, on every other call of a batch, through one
reused output or a scratch buffer, or deferred to a later read outside the clock), or raise while timed: the check
of every timed call as it returns, bit for bit its side's untimed, checked call where the call is deterministic,
guards a gap of nil.

`run` runs each command once unpatched (its control, which must pass every check and exit 0), then once a fault,
with the arguments bench/figures.py's COMMANDS gives it but --repeat 1 (and the fault's own arguments: a fault made
in one round of the page's repeats, or on some calls of a batch, runs those), in a child process that applies the
fault to the peer's module (or to orvane's, once the command has loaded its build) in memory before the command
starts (no file is changed: `inject`). The child records its checks
($ORVANE_BENCH_CHECKS); a check failed its fault where the record of exactly its label failed and the command exited
with a non-zero status. A fault's command is stopped after a multiple of its control's time (time_limit). `run`
prints one row a fault (docs/peer-checks.md's table) and exits 1 where any check passed its fault, timed out or could
not be judged; `--save FILE` keeps one record a fault, by name, which `table FILE` prints as the page's table.

    bench/.peers/bin/python bench/faults.py list
    bench/.peers/bin/python bench/faults.py run --core 4 --save bench/faults.json
    bench/.peers/bin/python bench/faults.py run --only cds_vs_financepy bond_vs_peers --save /tmp/credit.json
    bench/.peers/bin/python bench/faults.py merge bench/faults.json /tmp/credit.json
    bench/.peers/bin/python bench/faults.py table bench/faults.json
    bench/.peers/bin/python bench/faults.py inject "cds: recovery 0.2"    # one fault's command, as a user would see it
"""

import argparse
import ast
import contextlib
import dataclasses
import importlib
import io
import json
import math
import os
import runpy
import subprocess
import sys
import tempfile
import time
import warnings
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable

import numpy as np

from benchkit import CHECKS_ENV, DEFAULT_BUILD, ROOT
from figures import COMMANDS


@dataclass(frozen=True)
class Fault:
    """One fault of a peer and the check it must fail. `command` names a command of bench/figures.py's COMMANDS (or a
    script of bench/, run with no arguments but the build); `patch()` runs in the command's process before the
    command starts and makes the peer wrong there (by replacing a function or class of the peer's module); `args`
    are added to the command's arguments for the fault run (a later option overrides an earlier one)."""
    name: str
    command: str
    check: str
    tolerance: str
    gap: str
    fault: str
    patch: Callable[[], None]
    args: tuple = field(default=())


# ---- where a call runs: inside a timer's clock, in which round --------------------------------------------------
# benchkit's timer runs every timed call of a side through this function, its round (1-based) and the call's place in
# its batch (0-based) in locals of those names: a fault made wrong in one round, on one call of a batch, or on every
# other timed call, finds them on its stack.
CLOCK, CLOCK_ROUND, CLOCK_CALL = "_timed", "round_", "j"


# a deterministic side's timed calls are each held bit for bit to its untimed call, which the command checked: the gap
# such a check guards is nil
BIT_FOR_BIT = "bit for bit its untimed, checked call"
SAME_CALL = "0 (a deterministic call: the same bits on every call)"


def timed_round():
    """The round (1-based) of the timing whose clock the caller runs inside, or None where it runs outside every
    clock (an untimed check, a warm-up, the untimed call before a timed batch)."""
    frame = sys._getframe(1)
    while frame is not None:
        if frame.f_code.co_name == CLOCK and CLOCK_ROUND in frame.f_locals:
            return frame.f_locals[CLOCK_ROUND]
        frame = frame.f_back
    return None


def timed_call():
    """The place (0-based) in its timed batch of the call the caller runs inside, or None outside every clock."""
    frame = sys._getframe(1)
    while frame is not None:
        if frame.f_code.co_name == CLOCK and CLOCK_ROUND in frame.f_locals:
            return frame.f_locals.get(CLOCK_CALL)
        frame = frame.f_back
    return None


def in_round(*rounds):
    """when() for a fault: the call runs inside the clock in one of `rounds`."""
    return lambda *args, **kwargs: timed_round() in rounds


def before_round(final):
    """when() for a fault: the call runs inside the clock in a round before `final` (every round but the last of a
    run of `final` rounds)."""
    return lambda *args, **kwargs: (lambda r: r is not None and r < final)(timed_round())


def every_other_timed_call():
    """when() for a fault: every other call made inside a clock, the 1st, 3rd, ..., counted across the run, so that
    a batch of an even count of calls ends on a right one; untimed calls are neither changed nor counted."""
    calls = [0]

    def when(*args, **kwargs):
        if timed_round() is None:
            return False
        calls[0] += 1
        return calls[0] % 2 == 1
    return when


def after_build(change):
    """Runs change() in the command's process once the command has put its build's orvane module on sys.path
    (benchkit.use_build), so that a fault can replace one of orvane's own classes or methods there, as a fault of a
    peer replaces the peer's."""
    import benchkit
    original = benchkit.use_build

    def use_build(*args, **kwargs):
        directory = original(*args, **kwargs)
        change()
        return directory
    benchkit.use_build = use_build


# ---- the faults, command by command ----------------------------------------------------------------------------
# Each command's faults live in a list of their own below; FAULTS joins them in the page's order.

def _minimize_results(change):
    """scipy.optimize.minimize replaced by one whose result `change(result, fun, bounds, constraints)` alters."""
    import numpy as np
    import scipy.optimize
    original = scipy.optimize.minimize

    def minimize(fun, x0, *args, **kwargs):
        result = original(fun, x0, *args, **kwargs)
        result.x = np.array(result.x, dtype=np.float64)
        change(result, fun, kwargs.get("bounds"), kwargs.get("constraints"))
        return result
    scipy.optimize.minimize = minimize


def _minimum_moved(result, fun, bounds, constraints):
    result.x = result.x + 1e-3  # every coordinate, the value recomputed there
    result.fun = fun(result.x)


def _value_off_point(result, fun, bounds, constraints):
    result.fun = result.fun + 2e-12 * max(1.0, abs(result.fun))  # twice the check's relative 1e-12


def _past_bounds(result, fun, bounds, constraints):
    """The point 2e-8 (twice the feasibility tolerance) past its nearest bound, or off its first equality, the value
    recomputed there."""
    import numpy as np
    if bounds:
        low, high = np.array(bounds, dtype=np.float64).T
        k = int(np.argmin(np.minimum(result.x - low, high - result.x)))
        result.x[k] = low[k] - 2e-8 if result.x[k] - low[k] < high[k] - result.x[k] else high[k] + 2e-8
    else:
        result.x[1] += 2e-8  # sum x moves off 3; x_0 = x_5 still holds
    result.fun = fun(result.x)


def _minimum_raised(result, fun, bounds, constraints):
    """The point moved along (1, ..., 1) until its value is twice the check's tolerance, 1e-6 + 1e-6 |f|, above the
    minimum (to within a tenth of that), its value recomputed there: the smallest fault the same-minimum check holds
    against. A bisection on the objective itself, so that the move fits each row's curvature."""
    import numpy as np
    x0, f0 = result.x.copy(), float(result.fun)
    rise = 2.0 * (1e-6 + 1e-6 * abs(f0))
    d = np.ones_like(x0) / np.sqrt(x0.size)
    low, high = 0.0, 1e-6
    for _ in range(100):  # doubling: a step of 2^100 x 1e-6 that still does not rise is no minimum's neighbourhood
        if fun(x0 + high * d) - f0 >= rise:
            break
        low, high = high, 2.0 * high
    else:
        raise RuntimeError("the objective does not rise along (1, ..., 1) from the point")
    for _ in range(200):
        t = 0.5 * (low + high)
        above = fun(x0 + t * d) - f0
        if rise <= above <= 1.1 * rise:
            break
        low, high = (t, high) if above < rise else (low, t)
    result.x = x0 + t * d
    result.fun = fun(result.x)


def _point_nan(result, fun, bounds, constraints):
    result.x[0] = float("nan")


def _scipy_minimize(call):
    """scipy.optimize.minimize replaced by call(the original, fun, x0, its keywords, whether this is the first call
    of its problem: the objective, method and dimension)."""
    import numpy as np
    import scipy.optimize
    original, seen = scipy.optimize.minimize, set()

    def minimize(fun, x0, **kwargs):
        key = (fun, kwargs.get("method"), np.size(x0))
        first = key not in seen
        seen.add(key)
        return call(original, fun, np.array(x0, dtype=np.float64), kwargs, first)
    scipy.optimize.minimize = minimize


def _later_calls(wrong):
    """Right on each problem's first call, wrong(...) on every later one."""
    def call(original, fun, x0, kwargs, first):
        return original(fun, x0, **kwargs) if first else wrong(original, fun, x0, kwargs, first)
    return call


def _changed_call(change):
    """SciPy's own result, made wrong by change(result, fun, bounds, constraints) (_minimum_moved, _minimum_raised)."""
    def call(original, fun, x0, kwargs, first):
        result = original(fun, x0, **kwargs)
        result.x = np.array(result.x, dtype=np.float64)
        change(result, fun, None, None)
        return result
    return call


def _start_with_success(original, fun, x0, kwargs, first):
    result = original(fun, x0, **kwargs)
    result.x, result.fun, result.success = x0.copy(), fun(x0), True
    return result


def _one_iteration_from(dimensions):
    def call(original, fun, x0, kwargs, first):
        if x0.size >= dimensions:
            kwargs = dict(kwargs, options={**kwargs.get("options", {}), "maxiter": 1})
        return original(fun, x0, **kwargs)
    return call


def _in_first_round_of(row, wrong):
    """SciPy right on every call of every problem but in the first timed round of `row` ("rosen10 L-BFGS-B": its
    objective's name and dimension, and its method), where wrong(...) answers: one round among the page's twenty."""
    def call(original, fun, x0, kwargs, first):
        name, method = row.split()
        if timed_round() == 1 and f"{fun.__name__}{x0.size}" == name and kwargs.get("method") == method:
            return wrong(original, fun, x0, kwargs, first)
        return original(fun, x0, **kwargs)
    return call


def _iterations(count):
    def call(original, fun, x0, kwargs, first):
        return original(fun, x0, **dict(kwargs, options={**kwargs.get("options", {}), "maxiter": count}))
    return call


MINIMIZE_PAGE = ("--repeat", "20")  # the page's own rounds

# |f_orvane - f_SciPy| of each row where both report success, measured by an unpatched run (peer checked: ... the
# same minimum; largest difference ...; bench/.peers/bin/python bench/minimize_vs_scipy.py --repeat 20)
_SAME_MINIMUM_GAPS = {"rosen2 Nelder-Mead": "2.3e-17", "rosen2 BFGS": "2.4e-11", "rosen2 L-BFGS-B": "5.4e-12",
                      "rosen2 SLSQP": "8e-12", "rosen10 L-BFGS-B": "2e-10", "rosen10 SLSQP": "1.3e-07",
                      "quadratic20 BFGS": "2.6e-12", "quadratic20 L-BFGS-B": "2.6e-08", "quadratic20 SLSQP": "3.9e-09",
                      "bounded8 L-BFGS-B": "5.7e-12", "bounded8 SLSQP": "1.7e-12", "equality6 SLSQP": "9.2e-14"}
# the rows where one side does not report success (marked *): no same minimum is compared (a lone success claim
# above the other side's value must show no descent, a stop at SciPy's limit must spend its budget)
_DIFFERENT_WORK = ["rosen10 Nelder-Mead", "rosen10 BFGS", "rosen50 Nelder-Mead", "rosen50 BFGS", "rosen50 L-BFGS-B",
                   "rosen50 SLSQP", "quadratic20 Nelder-Mead"]
_CONSTRAINED = ("bounded8", "equality6")

MINIMIZE = [
    *[Fault(f"minimize: {label}: minimum moved 1e-3", "minimize_vs_scipy", label,
            "1e-8 feasible" if label.startswith(_CONSTRAINED) else "1e-6 + 1e-6 abs(f), the same minimum",
            "0 (measured violation)" if label.startswith(_CONSTRAINED) else f"{gap} (measured)",
            "SciPy's point moved 1e-3 in every coordinate, its value recomputed there",
            lambda: _minimize_results(_minimum_moved), ("--repeat", "1"))
      for label, gap in _SAME_MINIMUM_GAPS.items()],
    *[Fault(f"minimize: {label}: minimum twice the tolerance high", "minimize_vs_scipy", label,
            "1e-6 + 1e-6 abs(f), the same minimum", f"{gap} (measured)",
            "SciPy's point moved along (1, ..., 1) until its value is 2 (1e-6 + 1e-6 abs(f)) above its minimum, "
            "recomputed there", lambda: _minimize_results(_minimum_raised), ("--repeat", "1"))
      for label, gap in _SAME_MINIMUM_GAPS.items() if not label.startswith(_CONSTRAINED)],
    *[Fault(f"minimize: {label}: value off its point", "minimize_vs_scipy", label,
            "a relative 1e-12 of max(1, abs(f)), the value at its point", "0 (measured, every row)",
            "SciPy's value 2e-12 max(1, abs(f)) above its point's", lambda: _minimize_results(_value_off_point),
            ("--repeat", "1"))
      for label in ["rosen2 BFGS", *_DIFFERENT_WORK]],
    *[Fault(f"minimize: {label}: past its bounds", "minimize_vs_scipy", label, "1e-8 feasible",
            "0 (measured violation)", "SciPy's point 2e-8 past its nearest bound, or off its sum constraint, its "
            "value recomputed there", lambda: _minimize_results(_past_bounds), ("--repeat", "1"))
      for label in ["bounded8 L-BFGS-B", "bounded8 SLSQP", "equality6 SLSQP"]],
    Fault("minimize: rosen50 BFGS: point NaN", "minimize_vs_scipy", "rosen50 BFGS", "finite", "finite",
          "SciPy's point NaN in one coordinate (a row marked *)", lambda: _minimize_results(_point_nan),
          ("--repeat", "1")),
    Fault("minimize: rosen2 BFGS: minimum moved 1e-3 after its first call", "minimize_vs_scipy", "rosen2 BFGS",
          BIT_FOR_BIT, SAME_CALL,
          "SciPy right on each problem's first call (the untimed one), its point moved 1e-3 in every coordinate on "
          "every later call (the timed ones), its value recomputed there",
          lambda: _scipy_minimize(_later_calls(_changed_call(_minimum_moved))), ("--repeat", "1")),
    Fault("minimize: rosen50 BFGS: start with success after its first call", "minimize_vs_scipy", "rosen50 BFGS",
          BIT_FOR_BIT, SAME_CALL,
          "SciPy right on each problem's first call, its start point with success True on every later call (a row "
          "marked *)", lambda: _scipy_minimize(_later_calls(_start_with_success)), ("--repeat", "1")),
    Fault("minimize: start with success", "minimize_vs_scipy", "rosen50 L-BFGS-B",
          "a slope of 1, a claimed minimum's descent", "0 (measured, at a local minimum)",
          "SciPy returns its start point with success True on every call (a row marked *)",
          lambda: _scipy_minimize(_start_with_success), ("--repeat", "1")),
    Fault("minimize: one iteration from 10 dimensions", "minimize_vs_scipy", "rosen50 BFGS",
          "0 iterations short of its default budget", "0 (measured: its limit rows spend their budget)",
          "SciPy held to one iteration (maxiter 1) on 10 or more dimensions",
          lambda: _scipy_minimize(_one_iteration_from(10)), ("--repeat", "1")),
    # lighter or wrong in one early round of the page's twenty, right in every other
    Fault("minimize: rosen10 L-BFGS-B: 3 iterations in the first timed round", "minimize_vs_scipy",
          "rosen10 L-BFGS-B", BIT_FOR_BIT, SAME_CALL, "SciPy held to 3 iterations (maxiter 3) in the first of 20 timed rounds, right in the "
          "untimed call and the 19 others", lambda: _scipy_minimize(_in_first_round_of("rosen10 L-BFGS-B",
                                                                                        _iterations(3))), MINIMIZE_PAGE),
    Fault("minimize: rosen2 BFGS: minimum twice the tolerance high in the first timed round", "minimize_vs_scipy",
          "rosen2 BFGS", BIT_FOR_BIT, SAME_CALL, "SciPy's point moved along (1, ..., 1) until its value is 2 (1e-6 + 1e-6 abs(f)) above its minimum in the "
          "first of 20 timed rounds, right in the untimed call and the 19 others",
          lambda: _scipy_minimize(_in_first_round_of("rosen2 BFGS", _changed_call(_minimum_raised))), MINIMIZE_PAGE),
]


def _differential_evolution(change_arguments=None, change_result=None):
    """scipy.optimize.differential_evolution replaced by one whose arguments or result (with the objective) are
    altered."""
    import scipy.optimize
    original = scipy.optimize.differential_evolution

    def differential_evolution(func, bounds, **kwargs):
        result = original(func, bounds, **(change_arguments(kwargs) if change_arguments else kwargs))
        if change_result:
            change_result(result, func)
        return result
    scipy.optimize.differential_evolution = differential_evolution


def _in_round(round_, dimension, change):
    """change_arguments for _differential_evolution: the keywords changed by `change` in timed round `round_` on the
    problems of `dimension` coordinates (their start point's), left alone elsewhere."""
    def arguments(kwargs):
        inside = timed_round() == round_ and np.size(kwargs.get("x0")) == dimension
        return change(kwargs) if inside else kwargs
    return arguments


def _raising_in_round(round_):
    """change_arguments for _differential_evolution: raises RuntimeError in timed round `round_`."""
    def arguments(kwargs):
        if timed_round() == round_:
            raise RuntimeError(f"differential_evolution made to fail in timed round {round_}")
        return kwargs
    return arguments


def _half_generations(kwargs):
    return dict(kwargs, maxiter=kwargs["maxiter"] // 2)


def _one_evaluation_more(result, func):
    func(result.x)  # the objective once more, at the final point


def _final_value_nan(result, func):
    result.fun = float("nan")


def _final_value_off(result, func):
    result.fun = result.fun + 2e-12 * max(1.0, abs(result.fun))  # twice the check's relative 1e-12


def _after_each_first_run(change_result):
    """scipy.optimize.differential_evolution right on each problem's first run (its bounds, seed, generations and
    strategy), its result (with the objective) altered by change_result on every later run."""
    import scipy.optimize
    original, seen = scipy.optimize.differential_evolution, set()

    def differential_evolution(func, bounds, **kwargs):
        result = original(func, bounds, **kwargs)
        key = (len(bounds), tuple(bounds[0]), kwargs.get("rng"), kwargs.get("maxiter"), kwargs.get("strategy"))
        if key in seen:
            change_result(result, func)
        seen.add(key)
        return result
    scipy.optimize.differential_evolution = differential_evolution


_GLOBAL_ARGS = ("--seeds", "5", "--repeat", "1")  # the build: build/bench beside the run's (command_line)

GLOBAL = [
    Fault("global: half the generations", "global_vs_scipy", "Rastrigin 2 fixed budget",
          "0 evaluations apart on every seed", "0 (measured)", "SciPy stops after half its generations",
          lambda: _differential_evolution(change_arguments=_half_generations), _GLOBAL_ARGS),
    Fault("global: one evaluation more", "global_vs_scipy", "Rosenbrock 10 fixed budget",
          "0 evaluations apart on every seed", "0 (measured)", "SciPy evaluates its objective once more",
          lambda: _differential_evolution(change_result=_one_evaluation_more), _GLOBAL_ARGS),
    Fault("global: final value NaN", "global_vs_scipy", "Rastrigin 5 own rule, same settings", "finite", "finite",
          "SciPy's final value NaN", lambda: _differential_evolution(change_result=_final_value_nan), _GLOBAL_ARGS),
    Fault("global: final value off its point", "global_vs_scipy", "Rosenbrock 2 own rule, SciPy defaults",
          "a relative 1e-12 of max(1, abs(f)), the value at its point", "0 (measured, every row and seed)",
          "SciPy's final value 2e-12 max(1, abs(f)) above its point's",
          lambda: _differential_evolution(change_result=_final_value_off), _GLOBAL_ARGS),
    Fault("global: one evaluation more after the first run", "global_vs_scipy", "Rosenbrock 10 fixed budget",
          "0 evaluations apart on every seed", "0 (measured)", "SciPy right on each problem's first run, its "
          "objective evaluated once more on every later run (2 seeds, 2 rounds: a run the row may not keep)",
          lambda: _after_each_first_run(_one_evaluation_more), (*_GLOBAL_ARGS, "--seeds", "2", "--repeat", "2")),
    Fault("global: final value off its point after the first run", "global_vs_scipy",
          "Rosenbrock 2 own rule, same settings", "a relative 1e-12 of max(1, abs(f)), the value at its point",
          "0 (measured, every row and seed)", "SciPy right on each problem's first run, its final value 2e-12 "
          "max(1, abs(f)) above its point's on every later run (2 seeds, 2 rounds)",
          lambda: _after_each_first_run(_final_value_off), (*_GLOBAL_ARGS, "--seeds", "2", "--repeat", "2")),
]


# de_python_vs_scipy: the same replacements of scipy.optimize.differential_evolution, against orvane's search called
# from Python; the command's only timing rounds follow one untimed run of each problem
_DE_PYTHON_ARGS = ("--repeat", "2")

DE_PYTHON = [
    Fault("de python: half the generations", "de_python_vs_scipy", "Rastrigin 2",
          "0 evaluations apart", "0 (measured)", "SciPy stops after half its generations",
          lambda: _differential_evolution(change_arguments=_half_generations), _DE_PYTHON_ARGS),
    Fault("de python: one evaluation more", "de_python_vs_scipy", "Rosenbrock 10",
          "0 evaluations apart", "0 (measured)", "SciPy evaluates its objective once more",
          lambda: _differential_evolution(change_result=_one_evaluation_more), _DE_PYTHON_ARGS),
    Fault("de python: final value NaN", "de_python_vs_scipy", "Rastrigin 5", "finite", "finite",
          "SciPy's final value NaN", lambda: _differential_evolution(change_result=_final_value_nan),
          _DE_PYTHON_ARGS),
    Fault("de python: final value off its point", "de_python_vs_scipy", "Rosenbrock 2",
          "a relative 1e-12 of max(1, abs(f)), the value at its point", "0 (measured)",
          "SciPy's final value 2e-12 max(1, abs(f)) above its point's",
          lambda: _differential_evolution(change_result=_final_value_off), _DE_PYTHON_ARGS),
    Fault("de python: one evaluation more in the timed runs", "de_python_vs_scipy", "Rosenbrock 5",
          BIT_FOR_BIT, SAME_CALL, "SciPy right on each problem's untimed run, its objective evaluated once more "
          "on every timed run (2 rounds)", lambda: _after_each_first_run(_one_evaluation_more), _DE_PYTHON_ARGS),
    Fault("de python: final value off its point in the timed runs", "de_python_vs_scipy", "Rastrigin 10",
          BIT_FOR_BIT, SAME_CALL, "SciPy right on each problem's untimed run, its final value 2e-12 max(1, abs(f)) "
          "above its point's on every timed run (2 rounds)", lambda: _after_each_first_run(_final_value_off),
          _DE_PYTHON_ARGS),
    # one round of two wrong, the other right: the failure must name round 2
    Fault("de python: one generation fewer in round 2", "de_python_vs_scipy", "Rosenbrock 5", BIT_FOR_BIT,
          SAME_CALL, "SciPy's search one generation short (299 of 300) on the 5-coordinate problems in the second "
          "of 2 timed rounds, its own in the untimed run and the first round", lambda: _differential_evolution(
              change_arguments=_in_round(2, 5, lambda kwargs: dict(kwargs, maxiter=kwargs["maxiter"] - 1))),
          _DE_PYTHON_ARGS),
    Fault("de python: a population of 14 in round 2", "de_python_vs_scipy", "Rastrigin 10", BIT_FOR_BIT,
          SAME_CALL, "SciPy's population 14 per coordinate, not 15, on the 10-coordinate problems in the second of 2 "
          "timed rounds, its own in the untimed run and the first round", lambda: _differential_evolution(
              change_arguments=_in_round(2, 10, lambda kwargs: dict(kwargs, popsize=14))), _DE_PYTHON_ARGS),
    Fault("de python: SciPy raises in round 2", "de_python_vs_scipy", "Rosenbrock 2", "no exception",
          "none: a peer that raises while timed gives no time", "SciPy's differential_evolution raising RuntimeError "
          "in the second of 2 timed rounds, on every problem", lambda: _differential_evolution(
              change_arguments=_raising_in_round(2)), _DE_PYTHON_ARGS),
]


def _sobol_one_coordinate_off():
    """SciPy's Sobol points with one coordinate, the last of the middle point, one ulp up."""
    import numpy as np
    from scipy.stats import qmc
    original = qmc.Sobol.random

    def random(self, *args, **kwargs):
        points = original(self, *args, **kwargs)
        middle = len(points) // 2
        points[middle, -1] = np.nextafter(points[middle, -1], 1.0)
        return points
    qmc.Sobol.random = random


def _sobol_off_when(wrong):
    """SciPy's Sobol points with one coordinate, the last of the middle point, one ulp up on the calls where
    wrong(generator, n) holds."""
    import numpy as np
    from scipy.stats import qmc
    original = qmc.Sobol.random

    def random(self, n=1, *args, **kwargs):
        points = original(self, n, *args, **kwargs)
        if wrong(self, n):
            middle = len(points) // 2
            points[middle, -1] = np.nextafter(points[middle, -1], 1.0)
        return points
    qmc.Sobol.random = random


def _sobol_off_at_timed_count():
    """Wrong at the command's timed count of points (its COORDINATES, 2^20, over d), right at any other."""
    coordinates = 2**20
    _sobol_off_when(lambda generator, n: n == coordinates // generator.d)


def _sobol_after_first_call():
    calls = []

    def wrong(generator, n):
        calls.append(n)
        return len(calls) > 1
    _sobol_off_when(wrong)


SOBOL = [Fault(f"sobol: dimension {d}: one coordinate off", "sobol_vs_scipy", f"dimension {d}",
               "0, the same points", "0 (measured)", "one coordinate of SciPy's points one ulp up",
               _sobol_one_coordinate_off, ("--repeat", "1"))
         for d in (1, 10, 100, 1000)]
SOBOL += [Fault(f"sobol: dimension {d}: one coordinate off at the timed count", "sobol_vs_scipy", f"dimension {d}",
                BIT_FOR_BIT, SAME_CALL, "one coordinate of SciPy's points one ulp up at the timed "
                "count (2^20 / d points), right at the checked count (one more)",
                _sobol_off_at_timed_count, ("--repeat", "1"))
          for d in (1, 1000)]
SOBOL.append(Fault("sobol: one coordinate off after the first call", "sobol_vs_scipy", "dimension 1",
                   BIT_FOR_BIT, SAME_CALL, "SciPy's points right on its first call (the checked one), "
                   "one coordinate one ulp up on every later call (the timed ones)", _sobol_after_first_call,
                   ("--repeat", "1")))

# random_vs_numpy: NumPy's generators made wrong by a subclass that the command builds (np.random.RandomState(42),
# np.random.Generator(np.random.MT19937(42))), so that only the draws of the method replaced change.

def _wrong_draws(kind, method, draw, single=False):
    """Replaces numpy.random.KIND ("RandomState" or "Generator") by a subclass whose METHOD returns
    draw(original, self, size) for batches (or, with `single`, for single values: size None), `original()` being
    the right method's draw; its right_uniforms(size) draws the generator's own uniforms, unpatched."""
    import numpy as np
    base = getattr(np.random, kind)
    right = getattr(base, method)
    uniforms = base.random_sample if kind == "RandomState" else base.random

    def wrong(self, size=None, *args, **kwargs):
        if (size is None) != single:
            return right(self, size, *args, **kwargs)
        return draw(lambda: right(self, size, *args, **kwargs), self, size)
    setattr(np.random, kind, type(f"Wrong{kind}", (base,), {method: wrong, "right_uniforms": uniforms}))


def _unit_uniforms(self, size):
    """Uniforms on (-sqrt 3, sqrt 3): mean 0 and variance 1, as the normals they replace."""
    return (self.right_uniforms(size) - 0.5) * 12.0 ** 0.5


def _arcsine(u):
    """0.5 - cos(pi u) / sqrt 6 of uniforms u: mean 1/2 and variance 1/12, as the uniforms they replace."""
    import numpy as np
    return 0.5 - np.cos(np.pi * u) / 6.0 ** 0.5


# The largest gaps between distribution functions (on a grid of 2,000,001 points): N(0, 1) and the uniforms of unit
# variance, U(0, 1) and the arcsine draws. A share p of such draws among right ones puts the draws p times that gap
# from the right law.
GAP_UNIFORM_NORMAL, GAP_ARCSINE_UNIFORM = 0.05721, 0.09175
KS_BOUND_1E7, KS_BOUND_1E5 = 8.517e-4, 8.517e-3  # benchkit.ks_bound(n, 1e-6) at the command's sizes


def _mixed(share, other):
    """Draws of which a share `share` (chosen by a uniform of the same generator) is replaced by other(self, size)."""
    def draw(original, self, size):
        import numpy as np
        x = np.array(original(), dtype=np.float64)
        chosen = self.right_uniforms(size) < share
        x[chosen] = other(self, size)[chosen]
        return x
    return draw


def _cached(original, self, size):
    """The first call's array, on every call of the same size."""
    store = self.__dict__.setdefault("cached", {})
    key = size if isinstance(size, int) else tuple(size)
    if key not in store:
        store[key] = original()
    return store[key]


def _restarted(method):
    """A RandomState method that restarts its stream on every call, one draw further on each time: no value at its
    former place, all but one shared with the previous call."""
    def draw(original, self, size):
        import numpy as np
        start = self.__dict__.setdefault("start", self.get_state())
        calls = self.__dict__["calls"] = self.__dict__.get("calls", -1) + 1
        fresh = np.random.mtrand.RandomState()
        fresh.set_state(start)
        getattr(fresh, method)(calls)
        return getattr(fresh, method)(size)
    return draw


def _with_value(value):
    def draw(original, self, size):
        x = original()
        x.flat[x.size // 2] = value
        return x
    return draw


def _one_value(original, self, size):
    """The first value drawn, on every single-value call."""
    return self.__dict__.setdefault("value", original())


def _scalar_arcsine(share):
    """Single values of which a share `share` (chosen by a draw of the same generator) is an arcsine draw."""
    def draw(original, self, size):
        return float(_arcsine(original())) if original() < share else original()
    return draw


def _after_first_call(draw):
    """draw(...) on every call of a generator but its first, which is right."""
    def wrong(original, self, size):
        calls = self.__dict__["calls"] = self.__dict__.get("calls", 0) + 1
        return original() if calls == 1 else draw(original, self, size)
    return wrong


def _reseeded_after(calls):
    """A generator's draws from the state it had at its first call again once `calls` calls are made (the checks'
    calls before the timing): each timed call's draws those of the first checked call, then onwards."""
    def draw(original, self, size):
        count = self.__dict__["calls"] = self.__dict__.get("calls", 0) + 1
        if count == 1:
            self.__dict__["first_state"] = self.get_state()
        elif count == calls + 1:
            self.set_state(self.__dict__["first_state"])
        return original()
    return draw


def _first_array_after(calls):
    """The first call's array on every call after the first `calls` (those of the checks before the timing)."""
    def draw(original, self, size):
        count = self.__dict__["calls"] = self.__dict__.get("calls", 0) + 1
        x = original()
        if count == 1:
            self.__dict__["first"] = x.copy()
        return self.__dict__["first"].copy() if count > calls else x
    return draw


RANDOM_ARGS = ("--n", "10000000", "--repeat", "1")
POLAR, UNIFORMS, SINGLE = "Gaussians in a batch (polar)", "uniforms in a batch", "one uniform a call"
SEQUENCES_1, SEQUENCES_100 = "Gaussian sequences, dimension 1", "Gaussian sequences, dimension 100"
KS_TOL = "Kolmogorov-Smirnov distance 0.00085 (10^7 draws, level 1e-6)"


def _random(name, case, check, tolerance, gap, fault, kind, method, draw):
    return Fault(f"random: {name}", "random_vs_numpy", f"{case}, {check}", tolerance, gap, fault,
                 lambda: _wrong_draws(kind, method, draw, single=case == SINGLE), RANDOM_ARGS)


RANDOM = [
    _random("polar normals uniform", POLAR, "distribution", KS_TOL, "0.057 (uniforms of unit variance)",
            "RandomState.standard_normal: uniforms of unit variance", "RandomState", "standard_normal",
            lambda original, self, size: _unit_uniforms(self, size)),
    _random("sequences uniform", SEQUENCES_1, "distribution", KS_TOL, "0.057 (uniforms of unit variance)",
            "Generator.standard_normal: uniforms of unit variance", "Generator", "standard_normal",
            lambda original, self, size: _unit_uniforms(self, size)),
    _random("polar normals 3% uniform", POLAR, "distribution", KS_TOL, "0.00085 (the bound)",
            "RandomState.standard_normal: 2.98% of the draws uniforms of unit variance (distance 0.0017, twice "
            "the bound)", "RandomState", "standard_normal",
            _mixed(2 * KS_BOUND_1E7 / GAP_UNIFORM_NORMAL, _unit_uniforms)),
    _random("uniforms 1.9% arcsine", UNIFORMS, "distribution", KS_TOL, "0.00085 (the bound)",
            "RandomState.random_sample: 1.86% of the draws arcsine of mean 1/2, variance 1/12 (distance 0.0017, "
            "twice the bound)", "RandomState", "random_sample",
            _mixed(2 * KS_BOUND_1E7 / GAP_ARCSINE_UNIFORM, lambda self, size: _arcsine(self.right_uniforms(size)))),
    _random("single uniforms 19% arcsine", SINGLE, "distribution",
            "Kolmogorov-Smirnov distance 0.0085 (10^5 draws, level 1e-6)", "0.0085 (the bound)",
            "RandomState.random_sample(): 18.6% of the calls arcsine of mean 1/2, variance 1/12 (distance 0.017, "
            "twice the bound)", "RandomState", "random_sample",
            _scalar_arcsine(2 * KS_BOUND_1E5 / GAP_ARCSINE_UNIFORM)),
    _random("polar normals cached", POLAR, "successive calls", "a share of 1e-6 of a call's values in the last",
            "1 (every value repeated)", "RandomState.standard_normal: one cached array on every call", "RandomState",
            "standard_normal", _cached),
    _random("uniforms cached", UNIFORMS, "successive calls", "a share of 1e-6 of a call's values in the last",
            "1 (every value repeated)", "RandomState.random_sample: one cached array on every call", "RandomState",
            "random_sample", _cached),
    _random("sequences cached", SEQUENCES_100, "successive calls", "a share of 1e-6 of a call's values in the last",
            "1 (every value repeated)", "Generator.standard_normal: one cached array on every call", "Generator",
            "standard_normal", _cached),
    _random("single uniform cached", SINGLE, "successive calls", "a share of 1e-6 of a call's values in the last",
            "1 (every value repeated)", "RandomState.random_sample(): one cached value on every call",
            "RandomState", "random_sample", _one_value),
    _random("polar normals restarted", POLAR, "successive calls", "a share of 1e-6 of a call's values in the last",
            "1 (every value repeated)", "RandomState.standard_normal: the stream restarted on every call, one draw "
            "further on (no value at its former place)", "RandomState", "standard_normal",
            _restarted("standard_normal")),
    _random("polar normals variance +10 se", POLAR, "mean and variance", "5 standard errors (variance: 0.0022)",
            "0.0022 (5 standard errors)", "RandomState.standard_normal: draws times 1.00223 (variance 10 standard "
            "errors high)", "RandomState", "standard_normal",
            lambda original, self, size: original() * (1.0 + 10.0 * (2.0 / 1e7) ** 0.5) ** 0.5),
    _random("uniforms mean +10 se", UNIFORMS, "mean and variance", "5 standard errors (mean: 0.00046)",
            "0.00046 (5 standard errors)", "RandomState.random_sample: u + 0.00183 (1 - u) (mean 10 standard errors "
            "high)", "RandomState", "random_sample",
            lambda original, self, size: (lambda u: u + 2 * 10 * (1 / 12 / 1e7) ** 0.5 * (1.0 - u))(original())),
    _random("polar normals 3% uniform after the first call", POLAR, "distribution", KS_TOL, "0.00085 (the bound)",
            "RandomState.standard_normal right on its first call (the checked one), 2.98% of the draws uniforms of "
            "unit variance on every later call (distance 0.0017, twice the bound)", "RandomState", "standard_normal",
            _after_first_call(_mixed(2 * KS_BOUND_1E7 / GAP_UNIFORM_NORMAL, _unit_uniforms))),
    _random("uniforms mean +10 se after the first call", UNIFORMS, "mean and variance",
            "5 standard errors (mean: 0.00046)", "0.00046 (5 standard errors)", "RandomState.random_sample right on "
            "its first call, u + 0.00183 (1 - u) (mean 10 standard errors high) on every later call", "RandomState",
            "random_sample", _after_first_call(
                lambda original, self, size: (lambda u: u + 2 * 10 * (1 / 12 / 1e7) ** 0.5 * (1.0 - u))(original()))),
    _random("uniforms half the draws after the first call", UNIFORMS, "values", "the count asked, 10^7",
            "5,000,000 draws (half the work)", "RandomState.random_sample right on its first call, half the draws "
            "asked on every later call", "RandomState", "random_sample",
            _after_first_call(lambda original, self, size: self.right_uniforms(size // 2))),
    # a timed call returning the untimed check's own draws: only its time is wrong, unless each result is held
    # against every earlier one
    Fault("random: uniforms reseeded to the check's seed", "random_vs_numpy", UNIFORMS, "draws afresh on every call",
          "1 (every value repeated)", "RandomState.random_sample from its first call's state again once the two "
          "checked calls are made: the first timed call returns the first checked call's draws",
          lambda: _wrong_draws("RandomState", "random_sample", _reseeded_after(2)), RANDOM_ARGS),
    _random("polar normals NaN", POLAR, "values", "every value a number", "a NaN",
            "RandomState.standard_normal: one NaN in a batch", "RandomState", "standard_normal",
            _with_value(float("nan"))),
    _random("uniforms 1.0", UNIFORMS, "values", "every value inside (0, 1)", "a value at 1",
            "RandomState.random_sample: one value 1.0 in a batch", "RandomState", "random_sample", _with_value(1.0)),
]

# simulate_vs_numpy: the command's NumPy paths made wrong through the NumPy functions it calls: Generator's normals
# (a subclass, as for random_vs_numpy), the Cholesky factor of the correlation, and the cumulative sum of the
# log-increments, whose wrapper sees every path's increments (paths x 252 steps x assets) before they are summed.
# Reversing each path's increments is no fault of these: they are independent and alike, so that the reversed paths
# have the same law (and each path the same terminal value); a path run from its end to its start is one.
SIM_STEPS, SIM_DT, SIM_MU, SIM_SIGMA = 252, 1.0 / 252, 0.05, 0.2  # the command's GBM
SIM_VOLS = [0.1 + 0.3 * i / 9 for i in range(10)]  # the ten assets' volatilities, np.linspace(0.1, 0.4, 10)
SIM_ARGS = ("--repeat", "1")
KS_BOUND_ONE_ASSET = 1.697e-3  # benchkit.ks_bound(10,000 x 252, 1e-6): one call's increments of one asset


def _wrong_paths(make):
    """Replaces numpy.cumsum, for the command's increments alone (3 axes, 252 steps, summed along the steps), by
    make(increments, volatilities, cumsum): the paths' log-values past the first."""
    import numpy as np
    right = np.cumsum

    def cumsum(a, axis=None, dtype=None, out=None):
        if not (axis == 1 and np.ndim(a) == 3 and np.shape(a)[1] == SIM_STEPS):
            return right(a, axis=axis, dtype=dtype, out=out)
        a = np.array(a, dtype=np.float64)
        result = make(a, np.array([SIM_SIGMA] if a.shape[2] == 1 else SIM_VOLS), lambda x: right(x, axis=1))
        if out is None:
            return result
        out[...] = result
        return out
    np.cumsum = cumsum


def _rescaled(scale_of):
    """Paths whose increments' random part is scaled by scale_of(volatilities, assets) (one scale an asset, or one
    a step and asset), their mean (mu - (scale sigma)^2 / 2) dt following it, as an exact step of that variance
    has: the terminal value's expectation is unchanged."""
    def make(increments, vols, cumsum):
        import numpy as np
        scale = np.asarray(scale_of(vols, increments.shape[2]), dtype=np.float64)
        noise = increments - (SIM_MU - 0.5 * vols**2) * SIM_DT
        return cumsum((SIM_MU - 0.5 * (scale * vols) ** 2) * SIM_DT + noise * scale)
    return make


def _variance_late(share):
    """One scale a step: the first half-year's variance 1 - share of the right one, the second's 1 + share, so that
    the year's is right."""
    def scale_of(vols, n):
        import numpy as np
        half = SIM_STEPS // 2
        return np.concatenate([np.full((half, n), (1.0 - share) ** 0.5),
                               np.full((SIM_STEPS - half, n), (1.0 + share) ** 0.5)])
    return scale_of


def _from_the_end(increments, vols, cumsum):
    """Each path's step k the sum of its increments k to 252: the path run from its end to its start."""
    return cumsum(increments[:, ::-1, :])[:, ::-1, :]


def _with_nan(increments, vols, cumsum):
    increments[0, SIM_STEPS // 2, 0] = float("nan")
    return cumsum(increments)


def _wrong_cholesky(change):
    """Replaces numpy.linalg.cholesky by the factor of change(correlation)."""
    import numpy as np
    right = np.linalg.cholesky
    np.linalg.cholesky = lambda a, *args, **kwargs: right(change(np.array(a, dtype=np.float64)), *args, **kwargs)


def _uncorrelated(a):
    import numpy as np
    return np.eye(a.shape[0])


def _drift_up(increments, vols, cumsum):
    """Each increment log(1.0036)/252 higher: E[S_T] 0.36% high."""
    import math
    return cumsum(increments + math.log(1.0036) / SIM_STEPS)


def _correlation_less(by):
    def change(a):
        import numpy as np
        return a - by * (1.0 - np.eye(a.shape[0]))
    return change


def _sim(name, case, check, tolerance, gap, fault, patch):
    return Fault(f"simulate: {name}", "simulate_vs_numpy", f"{case}, {check}", tolerance, gap, fault, patch, SIM_ARGS)


ONE, TEN = "gbm, 1 asset", "gbm, 10 assets"
SIM_KS_TOL = "Kolmogorov-Smirnov distance 0.0017 (one asset), 0.0058 (an asset of ten), level 1e-6"
SIM_CALLS_TOL = "a share of 1e-6 of a call's values in the last"

SIM_CHECK_CALLS = 20  # the untimed calls the one-asset case's checks gather
SIMULATE = [
    Fault("simulate: normals of the first checked call on every timed call", "simulate_vs_numpy", ONE,
          "draws afresh on every call", "1 (every value repeated)",
          f"Generator.standard_normal returns its first call's normals on every call after the {SIM_CHECK_CALLS} "
          "checked ones: each timed call returns the first checked call's paths",
          lambda: _wrong_draws("Generator", "standard_normal", _first_array_after(SIM_CHECK_CALLS)), SIM_ARGS),
    _sim("normals uniform, one asset", ONE, "distribution", SIM_KS_TOL, "0.057 (uniforms of unit variance)",
         "Generator.standard_normal: uniforms of unit variance",
         lambda: _wrong_draws("Generator", "standard_normal", lambda original, self, size: _unit_uniforms(self, size))),
    _sim("normals uniform, ten assets", TEN, "distribution", SIM_KS_TOL, "0.057 (uniforms of unit variance)",
         "Generator.standard_normal: uniforms of unit variance",
         lambda: _wrong_draws("Generator", "standard_normal", lambda original, self, size: _unit_uniforms(self, size))),
    _sim("normals 5.9% uniform", ONE, "distribution", SIM_KS_TOL, "0.0017 (the bound)",
         "Generator.standard_normal: 5.93% of the draws uniforms of unit variance (distance 0.0034, twice the bound)",
         lambda: _wrong_draws("Generator", "standard_normal",
                              _mixed(2 * KS_BOUND_ONE_ASSET / GAP_UNIFORM_NORMAL, _unit_uniforms))),
    _sim("normals 5.9% uniform after the first call", ONE, "distribution", SIM_KS_TOL, "0.0017 (the bound)",
         "Generator.standard_normal right on its first call (the one whose distribution is checked), 5.93% of the "
         "draws uniforms of unit variance on every later call (distance 0.0034, twice the bound)",
         lambda: _wrong_draws("Generator", "standard_normal",
                              _after_first_call(_mixed(2 * KS_BOUND_ONE_ASSET / GAP_UNIFORM_NORMAL, _unit_uniforms)))),
    _sim("half the paths after the first call", ONE, "values", "the shape asked, (10000, 253, 1)",
         "5,000 paths (half the work)", "Generator.standard_normal right on its first call, the normals of half the "
         "paths on every later call (paths of half the work)",
         lambda: _wrong_draws("Generator", "standard_normal", _after_first_call(
             lambda original, self, size: np.random.Generator.standard_normal(self, (size[0] // 2, *size[1:]))))),
    _sim("normals cached", ONE, "successive calls", SIM_CALLS_TOL, "1 (every value repeated)",
         "Generator.standard_normal: one cached array on every call",
         lambda: _wrong_draws("Generator", "standard_normal", _cached)),
    _sim("correlation dropped", TEN, "correlations", "5 standard errors (0.0009)", "0.3 (no correlation)",
         "numpy.linalg.cholesky: the factor of the identity (correlation 0)",
         lambda: _wrong_cholesky(_uncorrelated)),
    _sim("correlation -0.0018", TEN, "correlations", "5 standard errors (0.0009)", "0.0009 (5 standard errors)",
         "numpy.linalg.cholesky: the factor of correlation 0.2982", lambda: _wrong_cholesky(_correlation_less(0.0018))),
    _sim("volatilities reversed", TEN, "volatility", "5 standard errors (a relative 0.07%)",
         "from -75% to +300% (0.1 to 0.4 reversed)", "numpy.cumsum: each asset's increments at the volatility of "
         "the asset in the reverse order (0.4 for 0.1, ...), terminal expectations unchanged",
         lambda: _wrong_paths(_rescaled(lambda vols, n: vols[::-1] / vols))),
    _sim("volatility +0.1%", ONE, "volatility", "5 standard errors (a relative 0.05%)", "0.05% (5 standard errors)",
         "numpy.cumsum: the increments at volatility 0.2002 (+0.1%), terminal expectation unchanged",
         lambda: _wrong_paths(_rescaled(lambda vols, n: 1.001 if n == 1 else 1.0))),
    _sim("volatilities +0.14%", TEN, "volatility", "5 standard errors (a relative 0.07%)",
         "0.07% (5 standard errors)", "numpy.cumsum: each asset's increments at its volatility times 1.0014, "
         "terminal expectations unchanged", lambda: _wrong_paths(_rescaled(lambda vols, n: 1.0014 if n > 1 else 1.0))),
    _sim("paths from the end", ONE, "covariance in time", "5 standard errors (2% of sigma^2 T/2)",
         "sigma^2 (T/2 - dt) (the path's time reversed)", "numpy.cumsum: each path's step k the sum of its "
         "increments k to 252 (the path run backwards)", lambda: _wrong_paths(_from_the_end)),
    _sim("variance late by 3.9%", ONE, "covariance in time", "5 standard errors (1.9% of sigma^2 T/2)",
         "1.9% (5 standard errors)", "numpy.cumsum: the first half-year's variance 3.9% low, the second's 3.9% high "
         "(the year's right, terminal values' law unchanged)", lambda: _wrong_paths(_rescaled(_variance_late(0.039)))),
    _sim("drift +0.36%", ONE, "mean S_T", "4 standard errors (0.18% of S_0 e^(mu T))", "0.18% (4 standard errors)",
         "numpy.cumsum: each increment plus log(1.0036)/252 (E[S_T] 0.36% high)",
         lambda: _wrong_paths(_drift_up)),
    _sim("a NaN", ONE, "values", "every value a number", "a NaN", "numpy.cumsum: one increment NaN (a path NaN "
         "from mid-year)", lambda: _wrong_paths(_with_nan)),
]

# What the faults of the lists below share: a peer's function replaced, a command's own constants.


def peer_module(name):
    """Imports a peer's module quietly (financepy prints a banner on import, and warns)."""
    with contextlib.redirect_stdout(io.StringIO()), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return importlib.import_module(name)


def replace(module, attribute, make):
    """Replaces `attribute` of the peer's `module` (a function, or "Class.method") by make(the original)."""
    owner = peer_module(module)
    *outer, name = attribute.split(".")
    for part in outer:
        owner = getattr(owner, part)
    setattr(owner, name, make(getattr(owner, name)))


def scaled(factor, when=lambda *args, **kwargs: True):
    """make() for replace(): the original's result times `factor`, for the calls where when(*args, **kwargs)."""
    def make(original):
        def wrong(*args, **kwargs):
            value = original(*args, **kwargs)
            return value * factor if when(*args, **kwargs) else value
        return wrong
    return make


def right_once(change, key=lambda *args, **kwargs: None, when=lambda *args, **kwargs: True, calls=1):
    """make() for replace(): the original's result on the first `calls` calls for each key(*args, **kwargs) (by
    default one key: the first calls of all), change(result, *args, **kwargs) on every later call with that key;
    calls where not when(*args, **kwargs) are left alone. A peer right where a command checks it before timing and
    wrong where it is called again, as in the timed calls. A key is kept (and so alive) for the run: an object as
    its own key is never mistaken for a later one at its address."""
    counts = {}

    def make(original):
        def wrong(*args, **kwargs):
            value = original(*args, **kwargs)
            if not when(*args, **kwargs):
                return value
            k = key(*args, **kwargs)
            counts[k] = counts.get(k, 0) + 1
            return value if counts[k] <= calls else change(value, *args, **kwargs)
        return wrong
    return make


def argument_moved(index, change):
    """make() for replace(): the original called with its positional argument `index` changed by change()."""
    def make(original):
        def wrong(*args, **kwargs):
            args = list(args)
            args[index] = change(args[index])
            return original(*args, **kwargs)
        return wrong
    return make


def command_constant(command, name):
    """A constant of bench/COMMAND.py (a recorded gap, a tolerance), read from its source without running it, so that
    a fault is sized from the command's own figure."""
    for node in ast.parse((ROOT / "bench" / f"{command}.py").read_text(encoding="utf-8")).body:
        if not isinstance(node, ast.Assign):
            continue
        for target in node.targets:
            if isinstance(target, ast.Name) and target.id == name:
                return ast.literal_eval(node.value)
            if isinstance(target, ast.Tuple) and isinstance(node.value, ast.Tuple):
                for element, value in zip(target.elts, node.value.elts):
                    if isinstance(element, ast.Name) and element.id == name:
                        return ast.literal_eval(value)
    raise LookupError(f"bench/{command}.py assigns no constant {name}")


def numpy_normals(change, source="Generator"):
    """NumPy's standard normals changed by change(draws), from np.random.Generator (as Generator(MT19937(seed))
    makes it) or, with source "default_rng", from np.random.default_rng (PCG64)."""
    import numpy as np

    class Changed(np.random.Generator):
        def standard_normal(self, *args, **kwargs):
            return change(np.asarray(super().standard_normal(*args, **kwargs)))

    def default_rng(seed=None):
        if isinstance(seed, np.random.Generator):
            return seed
        return Changed(seed if isinstance(seed, np.random.BitGenerator) else np.random.PCG64(seed))

    if source == "default_rng":
        np.random.default_rng = default_rng
    else:
        np.random.Generator = Changed


def fitted(index, factor):
    """SciPy's least_squares, its fitted parameter `index` times `factor`."""
    def make(original):
        def wrong(*args, **kwargs):
            result = original(*args, **kwargs)
            result.x = result.x.copy()
            result.x[index] *= factor
            return result
        return wrong
    replace("scipy.optimize", "least_squares", make)


def sigma_times(factor):
    """change() for right_once: a least_squares result whose fitted sigma (the fourth parameter) is times
    `factor`."""
    def change(result, *args, **kwargs):
        result.x = result.x.copy()
        result.x[3] *= factor
        return result
    return change


def brentq_off(offset):
    """SciPy's brentq returning each root `offset` above the one it finds."""
    replace("scipy.optimize", "brentq", lambda original: lambda *args, **kwargs: original(*args, **kwargs) + offset)


def while_timed():
    """Whether the caller runs inside a clock (benchkit's _timed on the stack): a call of a timed batch, not a
    warm-up, a primer or an untimed check."""
    return timed_round() is not None


def brentq_off_when(offset, wrong):
    """SciPy's brentq returning its root `offset` above the one it finds on the calls where wrong() holds."""
    def make(original):
        def brentq(*args, **kwargs):
            root = original(*args, **kwargs)
            return root + offset if wrong() else root
        return brentq
    replace("scipy.optimize", "brentq", make)


def inflation_scratch_view(offset):
    """The inflation command's SciPy bootstrap keeping its nodes, while timed, in a ctypes buffer of its own as well
    as in its result: each timed batch's first call returns a view of the buffer through a fresh NumPy array (the
    view's base held by nothing else, the buffer by the side through the ctypes array), its last node `offset` high;
    each later call of the batch returns a fresh array and rewrites the buffer right. A result no check read after
    the batch can see wrong, and none of the batch's results share memory. Made through brentq, which each bootstrap
    calls with its objective: the objective's closure holds the bootstrap's nodes."""
    import ctypes

    buffer = (ctypes.c_double * 64)()

    def make(original):
        def brentq(f, *args, **kwargs):
            root = original(f, *args, **kwargs)
            cells = dict(zip(f.__code__.co_freevars, f.__closure__ or ()))
            if timed_round() is None or "rates" not in cells:
                return root
            node, nodes, first = f.__defaults__[0], cells["rates"], timed_call() == 0
            size = nodes.cell_contents.size
            view = np.frombuffer(buffer, dtype=np.float64)[:size]
            if first and node == 1:  # the batch's first bootstrap keeps its nodes in the buffer, seen through a view
                view[:] = nodes.cell_contents
                nodes.cell_contents = view
            if node < size - 1:
                return root
            if first:
                return root + offset
            view[:size - 1], view[size - 1] = nodes.cell_contents[:size - 1], root  # the scratch rewritten right
            return root
        return brentq
    replace("scipy.optimize", "brentq", make)


def after_calls(count):
    """wrong() for brentq_off_when: right on the first `count` calls, wrong on every later one."""
    calls = []

    def wrong():
        calls.append(None)
        return len(calls) > count
    return wrong


INFLATION_TOLERANCE = command_constant("inflation_vs_scipy", "TOLERANCE")
INFLATION_ROOTS = 15  # a bootstrap's roots, one a quote
# the peer's bootstraps before timing: the node table's, then the checks' of the new curve and of the moved quote
INFLATION_UNTIMED = 3
# Both sides solve the same bootstrap to 1e-14 and agree to rounding: the check guards its tolerance, and a peer off
# by twice it fails.
INFLATION = [
    Fault("inflation: roots off, new curve", "inflation_vs_scipy", "new curve", f"{INFLATION_TOLERANCE:g}",
          "none by method (the same solve to 1e-14): rounding, 7.6e-17", "SciPy's brentq returns each node's root "
          f"{2 * INFLATION_TOLERANCE:g} high (twice the tolerance)", lambda: brentq_off(2 * INFLATION_TOLERANCE)),
    Fault("inflation: roots off, moved quote", "inflation_vs_scipy", "after a quote moves", f"{INFLATION_TOLERANCE:g}",
          "none by method (the same solve to 1e-14): rounding, 1.5e-16", "SciPy's brentq returns each node's root "
          f"{2 * INFLATION_TOLERANCE:g} high (twice the tolerance)", lambda: brentq_off(2 * INFLATION_TOLERANCE)),
    Fault("inflation: roots off after the checked bootstraps", "inflation_vs_scipy", "new curve", BIT_FOR_BIT,
          SAME_CALL,
          f"SciPy's brentq right on its first {INFLATION_UNTIMED} bootstraps (the node table's and the two checked "
          f"before timing, {INFLATION_UNTIMED * INFLATION_ROOTS} roots), each root {2 * INFLATION_TOLERANCE:g} high "
          "on every later call (the timed ones)",
          lambda: brentq_off_when(2 * INFLATION_TOLERANCE, after_calls(INFLATION_UNTIMED * INFLATION_ROOTS))),
    *[Fault(f"inflation: roots off while timed, {label}", "inflation_vs_scipy", label, BIT_FOR_BIT, SAME_CALL,
            "SciPy's brentq right on every call before timing (the checked ones), each root "
            f"{2 * INFLATION_TOLERANCE:g} high on every timed call",
            lambda: brentq_off_when(2 * INFLATION_TOLERANCE, while_timed))
      for label in ("new curve", "after a quote moves")],
    Fault("inflation: a scratch view, wrong on each batch's first call", "inflation_vs_scipy", "new curve",
          BIT_FOR_BIT, SAME_CALL, "SciPy's bootstrap keeping its nodes, while timed, in a ctypes buffer it holds: "
          "the first call of each timed batch (of 5) returning a view of it through a fresh NumPy array, its last "
          f"node {2 * INFLATION_TOLERANCE:g} high; the batch's later calls returning fresh arrays and rewriting the "
          "buffer right",
          lambda: inflation_scratch_view(2 * INFLATION_TOLERANCE)),
]

YOY_TOLERANCE = command_constant("yoy_strip_vs_scipy", "TOLERANCE")
YOY_ROOTS = 25  # a strip's roots: 5 strikes by 5 maturities
YOY_STRIP = [
    Fault("yoy strip: roots off", "yoy_strip_vs_scipy", "strip", f"{YOY_TOLERANCE:g}",
          "none by method (the same strip, brentq's xtol 1e-12): 4.1e-13", "SciPy's brentq returns each node's "
          f"volatility {2 * YOY_TOLERANCE:g} high (twice the tolerance)", lambda: brentq_off(2 * YOY_TOLERANCE)),
    Fault("yoy strip: roots off after the first strip", "yoy_strip_vs_scipy", "strip", BIT_FOR_BIT, SAME_CALL,
          f"SciPy's brentq right on its first "
          f"strip (the checked one, {YOY_ROOTS} roots), each node's volatility {2 * YOY_TOLERANCE:g} high on every "
          "later call (the timed ones)", lambda: brentq_off_when(2 * YOY_TOLERANCE, after_calls(YOY_ROOTS))),
]


def ibor_swap_fixed_rate(when, by):
    """financepy's IborSwap made with its fixed rate `by` higher where when(tenor or end date, fixed rate)."""
    def make(original):
        def wrong(self, effective, term, leg_type, fixed_rate, *args, **kwargs):
            if when(term, fixed_rate):
                fixed_rate += by
            original(self, effective, term, leg_type, fixed_rate, *args, **kwargs)
        return wrong
    replace("financepy.products.rates.ibor_swap", "IborSwap.__init__", make)


BOOTSTRAP_DF_GAP = max(command_constant("bootstrap_vs_peers", "DF_GAPS")["built"])
BOOTSTRAP_NPV_TOLERANCE = command_constant("bootstrap_vs_peers", "NPV_TOLERANCE")
# the 20Y swap quote's move that lowers financepy's 20Y discount factor by twice its gap (2.5e-7): the factor moves
# by about 13.5 times the quote's move (its annuity). Measured, the 20Y pillar decides the check: the move takes the
# 25Y and 30Y factors 0.58 and 0.98 of their own gaps, the earlier ones not at all.
BOOTSTRAP_20Y_MOVE = 3.76e-8
# the valued 10Y swap's fixed rate move that lowers its NPV on 1,000,000 by twice the tolerance, 0.02 (its annuity
# is about 8.5)
BOOTSTRAP_NPV_MOVE = 2.4e-9
def reads_from_memory(module, cls, methods):
    """orvane's class `cls` (of `module`) whose reads `methods`, inside a clock, are answered from memory: the
    value the same read of the same object last returned, with no work, where it made one; a read outside every
    clock does the work (a curve's solve after its quote moved) and is remembered. Work deferred past the clock to
    the check's later read."""
    def change():
        owner = getattr(importlib.import_module(module), cls)
        memory = {}
        for name in methods:
            def remembered(self, *args, _read=getattr(owner, name), _name=name):
                key = (id(self), _name, repr(args))
                if timed_round() is not None and key in memory:
                    return memory[key][1]
                value = _read(self, *args)
                memory[key] = (self, value)  # the object kept alive: its address names no later one
                return value
            setattr(owner, name, remembered)
    after_build(change)


BOOTSTRAP = [
    Fault("bootstrap: orvane's re-solve deferred past the clock", "bootstrap_vs_peers",
          "discount factors after the 10Y quote moves 1bp", "1e-12 (the re-solve's rounding)",
          "0 (the same curve in the same state)", "orvane's curve reads (its discount factors at its nodes) answered "
          "inside the clock from the same read before the quote moved, with no solve; the solve done by the next "
          "read outside it",
          lambda: reads_from_memory("orvane.termstructures", "PiecewiseLogLinearDiscount", ("data", "discount"))),
    Fault("bootstrap: 20Y quote, built", "bootstrap_vs_peers", "discount factors at the 18 pillars",
          "a quarter of the gap at each pillar plus 1e-12",
          f"financepy's looser solve: nil to 12Y, up to {BOOTSTRAP_DF_GAP:.3g} (20Y)",
          f"financepy's 20Y swap quote {BOOTSTRAP_20Y_MOVE:g} high (its 20Y discount factor about twice the gap lower)",
          lambda: ibor_swap_fixed_rate(lambda term, rate: term == "20Y", BOOTSTRAP_20Y_MOVE)),
    Fault("bootstrap: 20Y quote, moved", "bootstrap_vs_peers", "discount factors after the 10Y quote moves 1bp",
          "a quarter of the gap at each pillar plus 1e-12",
          f"financepy's looser solve: nil to 12Y, up to {BOOTSTRAP_DF_GAP:.3g} (20Y)",
          f"financepy's 20Y swap quote {BOOTSTRAP_20Y_MOVE:g} high (its 20Y discount factor about twice the gap lower)",
          lambda: ibor_swap_fixed_rate(lambda term, rate: term == "20Y", BOOTSTRAP_20Y_MOVE)),
    Fault("bootstrap: swap rate", "bootstrap_vs_peers", "10Y payer swap at 3.25%, NPV on 1,000,000",
          f"{BOOTSTRAP_NPV_TOLERANCE:g}", "none by method (the curves agree to 3e-14 to 12Y): 5.1e-9",
          f"financepy's valued swap's fixed rate {BOOTSTRAP_NPV_MOVE:g} high (its NPV about twice the tolerance lower)",
          lambda: ibor_swap_fixed_rate(lambda term, rate: rate == 0.0325, BOOTSTRAP_NPV_MOVE)),
    Fault("bootstrap: swap NPV right once", "bootstrap_vs_peers", "10Y payer swap at 3.25%, NPV on 1,000,000",
          BIT_FOR_BIT, SAME_CALL,
          f"financepy's valued swap's NPV right on its first call, {2 * BOOTSTRAP_NPV_TOLERANCE:g} low (twice the "
          "tolerance) on every later call of the same swap (the timed ones)",
          lambda: replace("financepy.products.rates.ibor_swap", "IborSwap.value", right_once(
              lambda npv, *_, **__: npv - 2 * BOOTSTRAP_NPV_TOLERANCE, key=lambda swap, *args, **kwargs: swap,
              when=lambda swap, *args, **kwargs: swap.fixed_leg.cpn == 0.0325))),
]

def _credit_import(module, name):
    """A financepy class, imported without its banner."""
    import contextlib
    import importlib
    import io
    with contextlib.redirect_stdout(io.StringIO()):
        return getattr(importlib.import_module(module), name)


def _credit_wrap(module, name, method, wrap):
    """Replaces method `method` of financepy's class `name` (in `module`) by wrap(the original)."""
    cls = _credit_import(module, name)
    setattr(cls, method, wrap(getattr(cls, method)))


def _credit_argument(method, argument, value):
    """A wrapper of `method` that calls it with `argument` set to `value`, however the caller passed it."""
    import inspect

    def wrap(original):
        signature = inspect.signature(original)

        def wrapped(*args, **kwargs):
            bound = signature.bind(*args, **kwargs)
            bound.arguments[argument] = value
            return original(*bound.args, **bound.kwargs)
        return wrapped
    return wrap


def _credit_result(change):
    """A wrapper of a method whose result `change(result, self, *args)` replaces."""
    def wrap(original):
        def wrapped(self, *args, **kwargs):
            return change(original(self, *args, **kwargs), self, *args)
        return wrapped
    return wrap


_CDS, _CDS_CURVE = ("financepy.products.credit.cds", "CDS"), ("financepy.market.curves.cds_curve", "CDSCurve")
_BOND = ("financepy.products.bonds", "Bond")


def cds_recovery(recovery):
    """financepy's CDS curve, value and fair spread all given `recovery` instead of the command's."""
    def patch():
        _credit_wrap(*_CDS_CURVE, "__init__", _credit_argument("__init__", "recovery_rate", recovery))
        _credit_wrap(*_CDS, "value", _credit_argument("value", "contract_recovery_rate", recovery))
        _credit_wrap(*_CDS, "par_spread", _credit_argument("par_spread", "contract_recovery_rate", recovery))
    return patch


def cds_fair_spread(factor=1.0, plus_bp=0.0):
    """financepy's fair spreads times `factor`, plus `plus_bp` basis points."""
    return lambda: _credit_wrap(*_CDS, "par_spread", _credit_result(lambda s, *_: s * factor + plus_bp * 1e-4))


def cds_value_moved(bp):
    """financepy's CDS values (dirty and clean) moved by `bp` basis points of running spread on its own risky
    annuity, outside its curve's bootstrap (which values its contracts too, and would fit the move away)."""
    bootstrapping = []

    def change(values, cds, value_dt, curve, *_):
        if bootstrapping:
            return values
        move = bp * 1e-4 * cds.rpv01(value_dt, curve)[0] * cds.notional
        return values[0] + move, values[1] + move

    def marked(original):
        def init(*args, **kwargs):
            bootstrapping.append(True)
            try:
                original(*args, **kwargs)
            finally:
                bootstrapping.pop()
        return init

    def patch():
        _credit_wrap(*_CDS_CURVE, "__init__", marked)
        _credit_wrap(*_CDS, "value", _credit_result(change))
    return patch


def cds_survival_moved(by):
    """financepy's survival probabilities moved by `by`."""
    return lambda: _credit_wrap(*_CDS_CURVE, "survival_prob", _credit_result(lambda q, *_: q + by))


def cds_curve_right_once(by):
    """financepy's CDS curve right the first time it is built from a set of quotes, its survival probabilities moved
    by `by` each later time (as in the timed calls, which build the checked quotes' curves again)."""
    def moved(_, curve, value_dt, contracts, *args, **kwargs):
        right = curve.survival_prob
        curve.survival_prob = lambda *a, **k: right(*a, **k) + by
    return lambda: _credit_wrap(*_CDS_CURVE, "__init__", right_once(
        moved, key=lambda curve, value_dt, contracts, *args, **kwargs: tuple(c.running_cpn for c in contracts)))


CDS_RUN = ("--repeat", "1")
# financepy's less orvane's at each element of each check (before and after the move), as the command holds them. A
# fault that moves every element alike is decided by the element of the smallest gap: it is sized on that one.
CDS_GAPS = command_constant("cds_vs_financepy", "GAPS")
CDS_10Y_GAP = min(CDS_GAPS["survival"], key=abs)  # the 10Y pillar's, after the move
CDS_NPV_GAP = min(CDS_GAPS["npv"], key=abs)  # before the move
CDS_4Y_GAP = min(CDS_GAPS["between fair spread"], key=abs)  # before the move
CDS_SURVIVAL = "survival to the 6 quotes' maturities, before and after the move"
CDS_SURVIVAL_TOL = "0.25 of each pillar's gap (6.3e-6 to 1.2e-5)"
CDS_SURVIVAL_GAP = "-2.5e-5 to -4.9e-5 (the 10Y and 3Y pillars)"
CDS = [
    Fault("cds: recovery 0.2", "cds_vs_financepy", CDS_SURVIVAL, CDS_SURVIVAL_TOL, CDS_SURVIVAL_GAP,
          "recovery 0.2, not 0.4, in financepy's curve, value and fair spread (survival to 20 Jun 2028 0.9405 "
          "against orvane's 0.9214)",
          cds_recovery(0.2), CDS_RUN),
    Fault("cds: survival twice the 10Y gap low", "cds_vs_financepy", CDS_SURVIVAL, CDS_SURVIVAL_TOL,
          CDS_SURVIVAL_GAP, f"financepy's survival probabilities {-2 * CDS_10Y_GAP:.3g} low (twice the 10Y pillar's "
          f"gap after the move, {CDS_10Y_GAP:.4g}, the smallest, which decides)",
          cds_survival_moved(2 * CDS_10Y_GAP), CDS_RUN),
    Fault("cds: fair spread 0.1% low", "cds_vs_financepy", "5Y fair spread in bp, before and after the move",
          "0.25 of each gap (0.011bp, 0.013bp)", "+0.046bp, +0.050bp", "financepy's fair spread 0.1% low (-0.095bp, "
          "-0.105bp)", cds_fair_spread(factor=0.999), CDS_RUN),
    Fault("cds: NPV twice its gap high", "cds_vs_financepy",
          "5Y NPV over orvane's risky annuity in bp, before and after the move", "0.25 of each gap (0.011bp, 0.012bp)",
          "+0.044bp, +0.047bp", f"financepy's value {2 * CDS_NPV_GAP:.3g}bp of running spread high (twice the gap "
                                  "before the move, the smaller, which decides)",
          cds_value_moved(2 * CDS_NPV_GAP), CDS_RUN),
    Fault("cds: 4Y fair spread twice its gap low", "cds_vs_financepy",
          "4Y fair spread in bp (maturing between the 3Y and 5Y quotes), before and after the move",
          "0.25 of each gap (0.019bp, 0.026bp)", "+0.077bp, +0.106bp",
          "financepy's fair spreads 0.155bp low (twice the 4Y gap before the move)",
          cds_fair_spread(plus_bp=-2 * CDS_4Y_GAP), CDS_RUN),
    Fault("cds: survival right once", "cds_vs_financepy", "fresh, timed rounds", BIT_FOR_BIT, SAME_CALL,
          "financepy's curve right the first time it is built from a set of quotes, its survival probabilities "
          f"{-2 * CDS_10Y_GAP:.3g} low (twice the 10Y pillar's gap, which decides) each later time (the timed calls)",
          cds_curve_right_once(2 * CDS_10Y_GAP), CDS_RUN),
]


# orvane's z-spread of the bond, as bond_vs_peers prints it
ORVANE_Z_SPREAD = 0.008234969687889976


def bond_result(method, change):
    """financepy's Bond.`method` with its result replaced by change(result)."""
    return lambda: _credit_wrap(*_BOND, method, _credit_result(lambda r, *_: change(r)))


BOND_RUN = ("--repeat", "1", "--calls", "20")
# the accrued's tolerance, half an ulp of its compound factor (1.008125) times the face of 100: the two sides agree
# to rounding (+6.2e-15), so that its faults are twice the tolerance, either way
BOND_ACCRUED_TOLERANCE = 0.5 * math.ulp(1.008125) * 100.0
BOND_Z = ("z-spread from clean price", "a relative 3.9e-4 (0.25 of the gap), 0.032bp", "-0.13bp (relative -1.56e-3)")
BOND = [
    Fault("bond: z-spread 0.3bp low", "bond_vs_peers", *BOND_Z, "financepy's z-spread 0.3bp low",
          bond_result("z_spread", lambda z: z - 0.3e-4), BOND_RUN),
    Fault("bond: z-spread 0.6bp high", "bond_vs_peers", *BOND_Z, "financepy's z-spread 0.6bp high",
          bond_result("z_spread", lambda z: z + 0.6e-4), BOND_RUN),
    Fault("bond: z-spread orvane's own", "bond_vs_peers", *BOND_Z, "financepy returns orvane's z-spread "
          f"({ORVANE_Z_SPREAD:.10g})", bond_result("z_spread", lambda z: ORVANE_Z_SPREAD), BOND_RUN),
    Fault("bond: clean price twice its gap high", "bond_vs_peers", "clean price from yield",
          "a relative 2.4e-11 (0.25 of the gap), 2.3e-9", "-9.3e-9 (relative -9.64e-11)",
          "financepy's clean price a relative 1.93e-10 high (1.9e-8, twice the gap)",
          bond_result("clean_price_from_ytm", lambda p: p * (1.0 + 2 * 9.6396e-11)), BOND_RUN),
    Fault("bond: yield twice its gap high", "bond_vs_peers", "yield from clean price",
          "a relative 6.3e-11 (0.25 of the gap), 3.1e-12", "-1.24e-11 (relative -2.54e-10)",
          "financepy's yield 2.5e-11 high (twice the gap)",
          bond_result("yield_to_maturity", lambda y: y + 2 * 1.2410e-11), BOND_RUN),
    *[Fault(f"bond: accrued twice the tolerance {side}", "bond_vs_peers", "accrued",
            f"{BOND_ACCRUED_TOLERANCE:.2g} (half an ulp of the compound factor 1.008125, times 100)",
            "+6.2e-15 (rounding)", f"financepy's accrued {2 * BOND_ACCRUED_TOLERANCE:.3g} {side} (twice the "
            "tolerance: the gap is rounding)",
            bond_result("accrued_interest", lambda a, sign=sign: a + sign * 2 * BOND_ACCRUED_TOLERANCE), BOND_RUN)
      for side, sign in (("high", 1), ("low", -1))],
    Fault("bond: clean price twice its gap high on every other timed call", "bond_vs_peers", "clean price from yield",
          BIT_FOR_BIT, SAME_CALL,
          "financepy's clean price a relative 1.93e-10 high (twice the gap) on every other call of each timed batch "
          "(the 1st, 3rd, ..., 199th of 200), right on the others (each batch's last) and untimed",
          lambda: replace("financepy.products.bonds", "Bond.clean_price_from_ytm",
                          scaled(1.0 + 2 * 9.6396e-11, when=every_other_timed_call())),
          ("--repeat", "5", "--calls", "2000")),
    Fault("bond: clean price right once", "bond_vs_peers", "clean price from yield", BIT_FOR_BIT, SAME_CALL,
          "financepy's clean price right on its first call, a relative 1.93e-10 high (twice the gap) on every later "
          "call (the timed ones)",
          lambda: replace("financepy.products.bonds", "Bond.clean_price_from_ytm",
                          right_once(lambda p, *_, **__: p * (1.0 + 2 * 9.6396e-11))), BOND_RUN),
]

CAP_GAP = command_constant("capfloor_vs_peers", "FINANCEPY_GAP")
# financepy's Black volatility, relative, that moves its cap's value down by twice the gap (0.029): the cap's value
# moves by 1.488 times a relative move of its volatility
CAP_VOL_MOVE = -2.0 * CAP_GAP / 1.488
CAPFLOOR = [
    Fault("capfloor: volatility", "capfloor_vs_peers", "the cap at the moved vol, financepy",
          "a relative 1.3e-7 (0.0036, a quarter of the gap)",
          f"{CAP_GAP:+.4g} relative (+0.0146: financepy's normal distribution function)",
          f"financepy's Black volatility 21% times (1 {CAP_VOL_MOVE:+.2g}): its value 0.029 lower, twice the gap",
          lambda: replace("financepy.models.black", "Black.__init__",
                          argument_moved(1, lambda v: v * (1 + CAP_VOL_MOVE)))),
    Fault("capfloor: value right once", "capfloor_vs_peers", "the cap at the moved vol, financepy", BIT_FOR_BIT,
          SAME_CALL,
          f"financepy's cap value right on its first call, times (1 - 2 x {CAP_GAP:.4g}) (0.029 lower, twice the "
          "gap) on every later call (the timed ones)",
          lambda: replace("financepy.products.rates.ibor_cap_floor", "IborCapFloor.value",
                          right_once(lambda v, *_, **__: v * (1 - 2 * CAP_GAP)))),
]

SWAPTION_GAPS = command_constant("swaption_vs_peers", "GAPS")


def swaption_value_times(factor, model):
    """financepy's IborSwaption.value times `factor` under a model of class `model`."""
    replace("financepy.products.rates.ibor_swaption", "IborSwaption.value",
            scaled(factor, lambda self, value_dt, curve, m: type(m).__name__ == model))


def bermudan_value_times(factor, steps):
    """financepy's IborBermudanSwaption.value times `factor` on a tree of `steps` steps."""
    replace("financepy.products.rates.ibor_bermudan_swaption", "IborBermudanSwaption.value",
            scaled(factor, lambda self, value_dt, curve, model: model.num_time_steps == steps))


def swaption_fault(key, label, fault, patch):
    gap, allowance = SWAPTION_GAPS[key]
    return Fault(f"swaption: {key}", "swaption_vs_peers", label, f"{allowance:.0e} of the recorded gap",
                 f"{gap:+.4e} (financepy / orvane - 1)", fault, patch)


def bermudan_fault(steps, sign):
    """The Bermudan's value on `steps` steps moved by twice its gap, away from orvane's (sign 1) or past it (-1)."""
    gap = SWAPTION_GAPS[steps][0]
    return swaption_fault(steps, f"Bermudan, {steps} steps", f"financepy's {steps}-step Bermudan value times "
                          f"(1 {'+' if sign > 0 else '-'} 2 x {gap:+.4g})",
                          lambda: bermudan_value_times(1 + 2 * sign * gap, steps))


def least_squares_looser_after_first(tolerance):
    """SciPy's least_squares as called on its first call, with xtol, ftol and gtol `tolerance` on every later one:
    a fit that stops early where it is timed, its parameters still within their allowance."""
    calls = []

    def make(original):
        def looser(*args, **kwargs):
            if calls:
                kwargs.update(xtol=tolerance, ftol=tolerance, gtol=tolerance)
            calls.append(True)
            return original(*args, **kwargs)
        return looser
    replace("scipy.optimize", "least_squares", make)


SWAPTION_RUN = ("--repeat", "1")
SWAPTION = [
    swaption_fault("black", "Black 1Yx5Y at the moved vol",
                   f"financepy's value under Black times (1 + 2 x {SWAPTION_GAPS['black'][0]:+.4g})",
                   lambda: swaption_value_times(1 + 2 * SWAPTION_GAPS["black"][0], "Black")),
    swaption_fault("jamshidian", "Hull-White 1Yx5Y European",
                   f"financepy's Hull-White sigma 0.01 times (1 + 2 x {abs(SWAPTION_GAPS['jamshidian'][0]):.4g}): "
                   "its value about twice the gap higher",
                   lambda: replace("financepy.models.hw_tree", "HWTree.__init__", argument_moved(
                       1, lambda sigma: sigma * (1 + 2 * abs(SWAPTION_GAPS["jamshidian"][0]))))),
    *[bermudan_fault(n, sign) for n, sign in ((100, 1), (500, -1), (1000, 1), (2000, -1))],
    Fault("swaption: calibration", "swaption_vs_peers", "hw calibration",
          f"{SWAPTION_GAPS['a'][1]:.0e} of the recorded gaps",
          f"a {SWAPTION_GAPS['a'][0]:+.4g}, sigma {SWAPTION_GAPS['sigma'][0]:+.4g} (SciPy / orvane - 1)",
          f"SciPy's fitted a times (1 + 2 x {SWAPTION_GAPS['a'][0]:.4g})",
          lambda: fitted(0, 1 + 2 * SWAPTION_GAPS["a"][0])),
    Fault("swaption: black right once", "swaption_vs_peers", "Black 1Yx5Y at the moved vol", BIT_FOR_BIT, SAME_CALL,
          f"financepy's European under Black right on its first call, times (1 + 2 x "
          f"{SWAPTION_GAPS['black'][0]:+.4g}) on every later call of it (the timed ones)",
          lambda: replace("financepy.products.rates.ibor_swaption", "IborSwaption.value", right_once(
              lambda v, *_, **__: v * (1 + 2 * SWAPTION_GAPS["black"][0]), key=lambda self, *a, **k: self,
              when=lambda self, value_dt, curve, model: type(model).__name__ == "Black")), SWAPTION_RUN),
    Fault("swaption: Bermudan 500 steps right once", "swaption_vs_peers", "Bermudan, 500 steps", BIT_FOR_BIT,
          SAME_CALL,
          f"financepy's 500-step Bermudan value right on its first call, times (1 - 2 x {SWAPTION_GAPS[500][0]:.4g}) "
          "on every later call (the timed ones)",
          lambda: replace("financepy.products.rates.ibor_bermudan_swaption", "IborBermudanSwaption.value", right_once(
              lambda v, *_, **__: v * (1 - 2 * SWAPTION_GAPS[500][0]),
              when=lambda self, value_dt, curve, model: model.num_time_steps == 500)), SWAPTION_RUN),
    Fault("swaption: calibration stops early after its first fit", "swaption_vs_peers", "hw calibration",
          BIT_FOR_BIT, SAME_CALL,
          "SciPy's least_squares with xtol = ftol = gtol 1e-6, not 1e-10, after its first fit: 32 objective calls, "
          "not 48, its a and sigma within 2.5e-7 of the converged fit's (inside their 1e-4 allowance)",
          lambda: least_squares_looser_after_first(1e-6), SWAPTION_RUN),
]

SABR_LABEL = "volatilities at the 8 strikes (orvane's plus the measured formula gap at each)"
SABR_GAPS = dict(zip(command_constant("sabr_vs_peers", "STRIKES"), command_constant("sabr_vs_peers", "FORMULA_GAPS")))


def sabr_made(change):
    """financepy's SABR made from its (alpha, beta, rho, nu) changed by change()."""
    def make(original):
        def wrong(self, alpha, beta, rho, nu):
            original(self, *change(alpha, beta, rho, nu))
        return wrong
    replace("financepy.models.sabr", "SABR.__init__", make)


def sabr_gap_turned():
    """financepy's volatility less twice the measured gap at its strike: the gap with the other sign."""
    def make(original):
        return lambda self, f, k, t: original(self, f, k, t) - 2 * SABR_GAPS[k]
    replace("financepy.models.sabr", "SABR.black_vol", make)


SABR_PARAMETERS = [command_constant("sabr_vs_peers", name) for name in ("ALPHA", "BETA", "NU", "RHO")]
SABR_FORWARD, SABR_EXPIRY = (command_constant("sabr_vs_peers", name) for name in ("FORWARD", "EXPIRY"))
# the command's tolerance at each strike: a tenth of the gap there plus rounding
SABR_MARGIN, SABR_ROUNDING = (command_constant("sabr_vs_peers", name) for name in ("GAP_MARGIN", "ROUNDING"))
SABR_TOLERANCES = {k: SABR_MARGIN * abs(g) + SABR_ROUNDING for k, g in SABR_GAPS.items()}


def sabr_beta_twice_the_tolerance():
    """financepy's SABR beta moved so that its volatility at the money, where the gap is nil and the tolerance
    rounding alone (the strike that decides any move of beta), moves by twice that tolerance: the move's size from
    the slope of financepy's own volatility in beta there."""
    from benchkit import quiet
    with quiet():
        from financepy.models.sabr import SABR
    alpha, beta, nu, rho = SABR_PARAMETERS
    atm = SABR_TOLERANCES[SABR_FORWARD]
    h = 1e-6
    slope = (SABR(alpha, beta + h, rho, nu).black_vol(SABR_FORWARD, SABR_FORWARD, SABR_EXPIRY)
             - SABR(alpha, beta - h, rho, nu).black_vol(SABR_FORWARD, SABR_FORWARD, SABR_EXPIRY)) / (2 * h)
    move = 2.0 * atm / abs(slope)
    sabr_made(lambda a, b, r, n: (a, b + move, r, n))


SABR_TOLERANCE = "a tenth of the gap at each strike plus 1e-12"
SABR_GAP = "nil at the money to 5.3e-3 at the 1% strike (financepy's expansion)"
SABR = [
    Fault("sabr: gap turned", "sabr_vs_peers", SABR_LABEL, SABR_TOLERANCE, SABR_GAP,
          "financepy's volatility at each strike less twice its gap there (the gap with the other sign)",
          sabr_gap_turned),
    Fault("sabr: beta", "sabr_vs_peers", SABR_LABEL, SABR_TOLERANCE, SABR_GAP, "financepy's SABR beta 0.5 read as 0.6",
          lambda: sabr_made(lambda alpha, beta, rho, nu: (alpha, 0.6, rho, nu))),
    Fault("sabr: beta twice the tolerance at the money", "sabr_vs_peers", SABR_LABEL, SABR_TOLERANCE, SABR_GAP,
          "financepy's SABR beta moved (by about 2.5e-12) so that its volatility at the money, the strike that "
          "decides, moves by twice the tolerance there (2e-12)", sabr_beta_twice_the_tolerance),
    Fault("sabr: nu and rho", "sabr_vs_peers", SABR_LABEL, SABR_TOLERANCE, SABR_GAP,
          "financepy's SABR given rho and nu in orvane's order (alpha, beta, nu, rho): rho 0.4, nu -0.3",
          lambda: sabr_made(lambda alpha, beta, rho, nu: (alpha, beta, nu, rho))),
    Fault("sabr: gap turned after the first call", "sabr_vs_peers", SABR_LABEL, SABR_TOLERANCE, SABR_GAP,
          "financepy's volatility right on its first call at each strike (the check's), less twice its gap there on "
          "every later call (the timed ones)",
          lambda: replace("financepy.models.sabr", "SABR.black_vol",
                          right_once(lambda vol, self, f, k, t: vol - 2 * SABR_GAPS[k],
                                     key=lambda self, f, k, t: k))),
]

# equity_vs_peers: financepy's least-squares Monte Carlo made wrong where the command imports it from (it does so
# when it runs, after the patch).

def _lsmc_off(by):
    """Replaces financepy's equity_lsmc by its price times 1 + by."""
    from benchkit import quiet
    with quiet():
        import financepy.models.equity_lsmc as lsmc
    right = lsmc.equity_lsmc
    lsmc.equity_lsmc = lambda *args: right(*args) * (1.0 + by)


LSMC_TOL = "4 standard errors of 2,000 runs (0.049%) plus a tenth of the bias (0.016%): 0.065% of the value"
LSMC_GAP = "+0.161% (financepy's measured bias against the lattice)"

EQUITY = [
    Fault(f"equity: lsmc {name}", "equity_vs_peers", "lsmc", LSMC_TOL, LSMC_GAP, f"equity_lsmc: the price {name}",
          lambda by=by: _lsmc_off(by), ("--repeat", "1"))
    for name, by in (("0.1% low", -0.001), ("0.1% high", 0.001), ("0.3% high", 0.003))
]

HESTON_TOLERANCE = command_constant("heston_vs_financepy", "PRICE_TOLERANCE")
HESTON_FIT_GAPS = command_constant("heston_vs_financepy", "FIT_GAPS")


def heston_price_fault(name, method, label):
    return Fault(f"heston: {name}", "heston_vs_financepy", label, f"a relative {HESTON_TOLERANCE:g}",
                 "none by method (the same price; rounding and quadrature, up to 3.1e-11 for COS)",
                 f"financepy's Heston.{method} times (1 + {2 * HESTON_TOLERANCE:g}) (twice the tolerance)",
                 lambda: replace("financepy.models.heston", f"Heston.{method}", scaled(1 + 2 * HESTON_TOLERANCE)))


HESTON = [
    heston_price_fault("Lewis, analytic", "value_lewis", "analytic 144 price against value_lewis"),
    heston_price_fault("Lewis, COS", "value_lewis", "COS n=200 price against value_lewis"),
    heston_price_fault("Lewis, exp. fitting", "value_lewis", "exp. fitting price against value_lewis"),
    heston_price_fault("Lewis-Rouah", "value_lewis_rouah", "value_lewis_rouah against orvane's analytic 144"),
    heston_price_fault("Weber", "value_weber", "value_weber against orvane's analytic 144"),
    Fault("heston: fit", "heston_vs_financepy", "fitted v0, kappa, theta, sigma, rho",
          "a quarter of each parameter's gap",
          "from +5.4e-7 (theta) to +1.1e-5 (sigma), SciPy / orvane - 1",
          f"SciPy's fitted sigma times (1 + 2 x {HESTON_FIT_GAPS[3]:.4g})",
          lambda: fitted(3, 1 + 2 * HESTON_FIT_GAPS[3])),
    Fault("heston: Lewis after the first call", "heston_vs_financepy", "analytic 144 price against value_lewis",
          BIT_FOR_BIT, SAME_CALL,
          f"financepy's Heston.value_lewis right on its first call (the check's), times (1 + {2 * HESTON_TOLERANCE:g}) "
          "on every later call (the timed ones)",
          lambda: replace("financepy.models.heston", "Heston.value_lewis",
                          right_once(lambda v, *args: v * (1 + 2 * HESTON_TOLERANCE)))),
    Fault("heston: fit after the first call", "heston_vs_financepy", "fitted v0, kappa, theta, sigma, rho",
          BIT_FOR_BIT, SAME_CALL,
          f"SciPy's least_squares right on its first call (the check's), its fitted sigma times (1 + 2 x "
          f"{HESTON_FIT_GAPS[3]:.4g}) on every later call (the timed ones)",
          lambda: replace("scipy.optimize", "least_squares", right_once(sigma_times(1 + 2 * HESTON_FIT_GAPS[3])))),
]

EQUITY_ANALYTIC_GAPS = command_constant("equity_vs_peers", "ANALYTIC_GAPS")
EQUITY_FD_GAPS = command_constant("equity_vs_peers", "FD_GAPS")
# financepy's Black-Scholes volatility, relative, that moves its call's value up by twice the value's gap (2.5e-6):
# the call's value moves by 0.82 of itself per unit of relative volatility (its vega 37.9, times 0.2, over 9.227)
EQUITY_VOL_MOVE = -2 * EQUITY_ANALYTIC_GAPS[0] / 0.8215
# a relative volatility move that biases a Monte Carlo call by twice its check's allowance, 4 standard errors (about
# 0.024): 0.049 (vega 37.9)
EQUITY_MC_VOL_MOVE = 0.0065
# NumPy's normals scaled by this much more or less: the volatility and the forward moved, a bias of 0.050
EQUITY_MC_NORMALS = 0.005
EQUITY_MC_ALLOWANCE = "4 standard errors of the mean of 64 runs (about 0.024)"


def equity_fd_times(grid, factor):
    """financepy's black_scholes_fd value times `factor` on the `grid` x `grid` grid alone."""
    replace("financepy.models.finite_difference", "black_scholes_fd",
            scaled(factor, lambda *args, **kwargs: kwargs.get("num_samples") == grid))


def equity_kernel(change):
    """financepy's Monte Carlo kernel value_mc_numba_noanti with its arguments changed by change(list of them)."""
    def make(original):
        def wrong(*args):
            args = list(args)
            change(args)
            return original(*args)
        return wrong
    replace("financepy.models.black_scholes_mc", "value_mc_numba_noanti", make)


def equity_fd_fault(grid, sign):
    """The `grid` x `grid` value moved by twice its grid's gap, away from orvane's (sign 1) or past it (-1)."""
    gap = EQUITY_FD_GAPS[grid]
    return Fault(f"equity: fd {grid}", "equity_vs_peers", f"fd {grid}x{grid}", "a quarter of the gap",
                 f"{gap:+.5g} relative (the grids')",
                 f"financepy's {grid} x {grid} value times (1 {'+' if sign > 0 else '-'} 2 x {gap:+.5g})",
                 lambda: equity_fd_times(grid, 1 + 2 * sign * gap))


def equity_mc_fault(name, label, fault, patch):
    return Fault(f"equity: {name}", "equity_vs_peers", label, EQUITY_MC_ALLOWANCE,
                 "none by method: the Monte Carlo error alone", fault, patch)


def kernel_volatility_fault(sign):
    """financepy's kernel at a volatility that biases its value by twice the allowance, up (sign 1) or down (-1)."""
    def change(args):
        args[5] *= 1 + sign * EQUITY_MC_VOL_MOVE

    return equity_mc_fault(f"kernel volatility {sign:+d}", "mc vs financepy",
                           f"financepy's kernel at a volatility of 20% times (1 {sign * EQUITY_MC_VOL_MOVE:+g}): "
                           f"biased by {sign * 0.049:+.3f}, twice the allowance", lambda: equity_kernel(change))


def kernel_seed(args):
    args[8] = 42


def numpy_normals_fault(source, label, sign):
    """NumPy's normals from `source` wider (sign 1) or narrower (-1): a bias of twice the allowance."""
    factor = 1 + sign * EQUITY_MC_NORMALS
    words = "Generator(MT19937)" if source == "Generator" else "default_rng (PCG64)"
    return equity_mc_fault(f"numpy {source} {sign:+d}", label,
                           f"NumPy's normals from {words} times {factor:g}: a volatility of {20 * factor:.1f}%, "
                           f"biased by {sign * 0.050:+.3f}, twice the allowance",
                           lambda: numpy_normals(lambda z: z * factor, source))


def equity_value_alone(factor):
    """financepy's EquityVanillaOption.value times `factor` where a caller asks for it (a greek that values the
    option through it is left as it was)."""
    inside = []

    def make(original):
        def wrong(*args, **kwargs):
            inside.append(True)
            try:
                value = original(*args, **kwargs)
            finally:
                inside.pop()
            return value * factor if not inside else value
        return wrong
    replace("financepy.products.equity.equity_vanilla_option", "EquityVanillaOption.value", make)


EQUITY_ANALYTIC_GAP = (f"{EQUITY_ANALYTIC_GAPS[0]:+.4g} relative in the value (financepy's normal distribution "
                       "function), nil in gamma and vega, up to 1.3e-7 in the other greeks")
EQUITY_PRICES = [
    Fault("equity: analytic volatility", "equity_vs_peers", "analytic",
          "a quarter of each value's gap plus a relative 1e-12", EQUITY_ANALYTIC_GAP,
          f"financepy's Black-Scholes volatility 20% times (1 + {EQUITY_VOL_MOVE:.2g}): its value twice the gap higher "
          "(gamma and vega, whose gaps are nil, decide, many times their tolerance)",
          lambda: replace("financepy.models.black_scholes", "BlackScholes.__init__",
                          argument_moved(1, lambda v: v * (1 + EQUITY_VOL_MOVE)))),
    Fault("equity: analytic value twice its gap", "equity_vs_peers", "analytic",
          "a quarter of each value's gap plus a relative 1e-12", EQUITY_ANALYTIC_GAP,
          f"financepy's value alone times (1 + 2 x {EQUITY_ANALYTIC_GAPS[0]:+.4g}), its greeks right",
          lambda: equity_value_alone(1 + 2 * EQUITY_ANALYTIC_GAPS[0])),
    equity_fd_fault(100, 1),
    equity_fd_fault(200, -1),
    equity_fd_fault(800, 1),
    kernel_volatility_fault(1),
    kernel_volatility_fault(-1),
    equity_mc_fault("kernel seed", "mc vs financepy", "financepy's kernel ignoring its seed (42 each run)",
                    lambda: equity_kernel(kernel_seed)),
    numpy_normals_fault("Generator", "mc vs numpy", 1),
    numpy_normals_fault("Generator", "mc vs numpy", -1),
    numpy_normals_fault("default_rng", "mc vs numpy default_rng", 1),
    numpy_normals_fault("default_rng", "mc vs numpy default_rng", -1),
]

EQUITY_SPREAD_RUNS = command_constant("equity_vs_peers", "SPREAD_RUNS")
EQUITY_SPREAD_TOL = (f"the range 74,810 to 138,298 paths, outside which the spread of {EQUITY_SPREAD_RUNS} runs on "
                     "100,000 paths puts them with probability 1e-06")
EQUITY_SAME_SEED = "0 (the same seed's paths)"


def kernel_paths(factor):
    """financepy's Monte Carlo kernel on `factor` times the paths it is asked for."""
    def change(args):
        args[7] = int(args[7] * factor)
    equity_kernel(change)


def numpy_half_repeated(z):
    """NumPy's normals: the first half of each draw repeated in the second (half the paths' work, the same mean)."""
    half = z.shape[-1] // 2
    z[..., half:2 * half] = z[..., :half]
    return z


EQUITY_TIMED = [
    Fault("equity: analytic value after the first call", "equity_vs_peers", "analytic", BIT_FOR_BIT, SAME_CALL,
          f"financepy's EquityVanillaOption.value right on its first call (the check's), times "
          f"(1 - 2 x {EQUITY_ANALYTIC_GAPS[0]:+.4g}) on every later call (the timed ones): twice the gap away",
          lambda: replace("financepy.products.equity.equity_vanilla_option", "EquityVanillaOption.value",
                          right_once(lambda v, *args: v * (1 - 2 * EQUITY_ANALYTIC_GAPS[0])))),
    Fault("equity: fd 100 after the first call", "equity_vs_peers", "fd 100x100", BIT_FOR_BIT, SAME_CALL,
          f"financepy's 100 x 100 value right on its first call (the check's), times (1 + 2 x "
          f"{EQUITY_FD_GAPS[100]:+.5g}) on every later call (the timed ones)",
          lambda: replace("financepy.models.finite_difference", "black_scholes_fd",
                          right_once(lambda v, *args, **kwargs: v * (1 + 2 * EQUITY_FD_GAPS[100]),
                                     key=lambda *args, **kwargs: kwargs.get("num_samples")))),
    Fault("equity: kernel wrong once timed", "equity_vs_peers", "mc vs financepy", EQUITY_SAME_SEED,
          "none: the same seed draws the same paths",
          f"financepy's kernel right on its first {EQUITY_SPREAD_RUNS} calls (the checks' runs), at a volatility of "
          f"20% times (1 + {EQUITY_MC_VOL_MOVE:g}) on every later call (the timed ones): biased by +0.049, twice the "
          "allowance",
          lambda: replace("financepy.models.black_scholes_mc", "value_mc_numba_noanti",
                          lambda original: right_once(
                              lambda v, *args: original(*args[:5], args[5] * (1 + EQUITY_MC_VOL_MOVE), *args[6:]),
                              calls=EQUITY_SPREAD_RUNS)(original))),
    Fault("equity: kernel on 50,000 paths", "equity_vs_peers", "mc vs financepy", EQUITY_SPREAD_TOL,
          "none by method: 100,000 paths' spread, 0.0437 a run",
          "financepy's kernel on 50,000 paths when asked for 100,000 (its mean unbiased, its spread 1.41 times)",
          lambda: kernel_paths(0.5)),
    Fault("equity: numpy half the draws repeated", "equity_vs_peers", "mc vs numpy", EQUITY_SPREAD_TOL,
          "none by method: 100,000 paths' spread, 0.0437 a run",
          "NumPy's normals from Generator(MT19937): the first 50,000 of each draw repeated as the second (50,000 "
          "paths' work, the mean unbiased)", lambda: numpy_normals(numpy_half_repeated)),
]


GJR_REPL_GAP = command_constant("gjr_variance_vs_peers", "REPL_GAP")
# NumPy's normals scaled by this much more or less: a bias of the GJR-GARCH call of about 0.05, twice its check's
# allowance (4 standard errors, about 0.025): measured, the mean of the 64 runs moves by +0.052 and -0.051
GJR_NORMALS = 0.02


def same_shocks(z):
    """Both rows of a (2, paths) draw the first one's: the variance's own shock moves with the price's."""
    if z.ndim == 2:
        z[1] = z[0]
    return z


def first_nan(z):
    z.flat[0] = float("nan")
    return z


GJR_ALLOWANCE = "4 standard errors of the mean of 64 runs (about 0.025)"


def gjr_normals_fault(sign):
    """NumPy's normals wider (sign 1) or narrower (-1): a bias of twice the allowance."""
    factor = 1 + sign * GJR_NORMALS
    return Fault(f"gjr: normals {sign:+d}", "gjr_variance_vs_peers", "gjr mc", GJR_ALLOWANCE,
                 "none by method: the Monte Carlo error alone (analytic 5.8813 against the diffusion 5.8816)",
                 f"NumPy's normals from Generator(MT19937) times {factor:g}: biased by about {sign * 0.05:+.2f}, "
                 "twice the allowance", lambda: numpy_normals(lambda z: z * factor))


GJR_CHECK_RUNS = command_constant("gjr_variance_vs_peers", "CHECK_RUNS")


def numpy_generators_after(count, factor):
    """NumPy's Generator(MT19937) whose normals are right in its first `count` instances (the check's runs, one a
    seed) and times `factor` in every later one (the timed runs)."""
    import numpy as np
    made = [0]

    class Counted(np.random.Generator):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, **kwargs)
            made[0] += 1
            self.scale = 1.0 if made[0] <= count else factor

        def standard_normal(self, *args, **kwargs):
            return np.asarray(super().standard_normal(*args, **kwargs)) * self.scale
    np.random.Generator = Counted


GJR_PATHS = command_constant("gjr_variance_vs_peers", "PATHS")


def numpy_gjr_paths_in_round(round_, factor):
    """The command's NumPy GJR-GARCH paths, `factor` times as many in timed round `round_`: its starting arrays
    (numpy.full of PATHS) and each step's normals (a (2, PATHS) draw) made shorter there, alike in every other
    call."""
    import numpy as np
    full, fewer = np.full, int(GJR_PATHS * factor)

    def shorter(shape, *args, **kwargs):
        return full(fewer if shape == GJR_PATHS and timed_round() == round_ else shape, *args, **kwargs)

    class Fewer(np.random.Generator):
        def standard_normal(self, size=None, *args, **kwargs):
            if size == (2, GJR_PATHS) and timed_round() == round_:
                size = (2, fewer)
            return super().standard_normal(size, *args, **kwargs)
    np.full, np.random.Generator = shorter, Fewer


GJR_VARIANCE = [
    gjr_normals_fault(1),
    gjr_normals_fault(-1),
    Fault("gjr: correlation", "gjr_variance_vs_peers", "gjr mc", GJR_ALLOWANCE,
          "none by method: the Monte Carlo error alone",
          "NumPy's variance shock drawn from the price's own normal (correlation 1 in place of the model's)",
          lambda: numpy_normals(same_shocks)),
    Fault("gjr: NaN", "gjr_variance_vs_peers", "gjr mc", "a number", "none: NaN guard",
          "one NaN among NumPy's normals (the first path's first step)", lambda: numpy_normals(first_nan)),
    Fault("gjr: replication volatility", "gjr_variance_vs_peers", "var repl",
          "a relative 2.2e-5 (a quarter of the gap)",
          f"{GJR_REPL_GAP:+.3g} relative (the weightings')",
          f"financepy's volatilities 20% times (1 {GJR_REPL_GAP:+.3g}): its variance twice the gap lower",
          lambda: replace("financepy.market.volatility.equity_vol_curve", "EquityVolCurve.__init__",
                          argument_moved(2, lambda vols: vols * (1 + GJR_REPL_GAP)))),
    Fault("gjr: replication after the first call", "gjr_variance_vs_peers", "var repl", BIT_FOR_BIT, SAME_CALL,
          f"financepy's fair_strike right on its first call (the check's), times (1 {GJR_REPL_GAP:+.3g}) on every "
          "later call (the timed ones): twice the gap lower",
          lambda: replace("financepy.products.equity.equity_variance_swap", "EquityVarianceSwap.fair_strike",
                          right_once(lambda v, *args, **kwargs: v * (1 + GJR_REPL_GAP)))),
    Fault("gjr: normals wrong once timed", "gjr_variance_vs_peers", "gjr mc", "0 (the same seed's paths)",
          "none: the same seed draws the same paths",
          f"NumPy's normals right in its first {GJR_CHECK_RUNS} generators (the check's runs), times "
          f"{1 + GJR_NORMALS:g} in every later one (the timed runs): biased by about +0.05, twice the allowance",
          lambda: numpy_generators_after(GJR_CHECK_RUNS, 1 + GJR_NORMALS)),
    Fault("gjr: numpy on half its paths in the first timed round", "gjr_variance_vs_peers", "gjr mc",
          BIT_FOR_BIT, SAME_CALL,
          f"NumPy's GJR-GARCH paths {GJR_PATHS // 2:,}, not {GJR_PATHS:,}, in the first of 5 timed rounds, its own in "
          "the checked runs and the 4 other rounds", lambda: numpy_gjr_paths_in_round(1, 0.5), ("--repeat", "5")),
]

CHART_STARTS = {"MACD": 508, "ATR": 578, "ADX": 678}  # the bars the command compares them from, at 10^6 bars
CHART_TOLERANCE = "their rounding bounds summed at each bar"
CHART_GAP = "each side's rounding bound at each bar (bench/chart_bounds.py)"
CHART_STRETCH = 500_000  # where a fault over a stretch of bars begins


def talib_changed(function, change, output=None):
    """TA-Lib's `function` with change(values, args, the original function) in place of its output (of output
    number `output`, where it returns several)."""
    import numpy as np

    def make(original):
        def wrong(*args, **kwargs):
            out = original(*args, **kwargs)
            if output is None:  # every output: a tuple of them stays one
                return tuple(change([np.array(o) for o in out], args, original)) if isinstance(out, tuple) else \
                    change(np.array(out), args, original)
            out = list(out)
            out[output] = change(np.array(out[output]), args, original)
            return tuple(out)
        return wrong
    replace("talib", function, make)


def times(factor):
    return lambda values, args, original: values * factor


def with_nan(values, args, original):
    values[len(values) // 2] = float("nan")
    return values


def macd_slow_period_longer(values, args, original):
    """MACD's three lines with a slow period of 27 over 1,000 bars: the change a caller's wrong period makes."""
    longer = original(args[0], args[1], args[2] + 1, args[3])
    for line, other in zip(values, longer):
        line[CHART_STRETCH:CHART_STRETCH + 1000] = other[CHART_STRETCH:CHART_STRETCH + 1000]
    return values


def reseeded(lookback):
    """A TA-Lib function of (high, low, close, period) seeded afresh at bar CHART_STRETCH: its output from there on
    that of the bars from there on, as a series that starts there (its first `lookback` bars undefined)."""
    def change(values, args, original):
        high, low, close, period = args
        again = original(high[CHART_STRETCH:], low[CHART_STRETCH:], close[CHART_STRETCH:], period)
        values[CHART_STRETCH + lookback:] = again[lookback:]
        return values
    return change


def chart_fault(name, label, fault, patch):
    return Fault(f"chart: {name}", "chart_vs_talib", label, CHART_TOLERANCE, CHART_GAP, fault, patch)


def chart_tolerance(function, output, values, args, original):
    """The tolerance of the command's check of TA-Lib's `function` (its output `output`, where it returns several)
    at each bar: twice one side's rounding bound there, from the inputs and TA-Lib's own values, plus the seed
    difference the command allows (below one unit roundoff of the smallest value compared)."""
    import chart_bounds as cb

    if function == "SMA":
        return 2 * cb.running_mean_bound(args[0], values, 20)
    if function == "EMA":
        return 2 * cb.ema_bound(args[0], values, 20)
    if function == "RSI":
        return 2 * cb.rsi_bound(args[0], values, 14)
    if function == "BBANDS":
        upper, middle, _ = original(*args)
        return 2 * cb.bollinger_bounds(args[0], middle, upper, 20, 2.0)[(1, 0, 2)[output]]
    if function == "MACD":
        line, signal, _ = original(*args)
        close = args[0]
        return 2 * cb.macd_rounding(close, line, signal, 12, 26, 9, 25)[output] + cb.U * float(np.min(np.abs(close)))
    high, low, close = args[:3]
    if function == "ATR":
        return 2 * cb.atr_bound(high, low, close, values, 14) + cb.U * float(np.min(cb.true_range(high, low, close)))
    import talib
    # the function patched is read from its own values, never called again
    plus = values if function == "PLUS_DI" else talib.PLUS_DI(high, low, close, 14)
    minus = talib.MINUS_DI(high, low, close, 14)
    adx = values if function == "ADX" else talib.ADX(high, low, close, 14)
    bounds = cb.adx_rounding(high, low, close, plus, minus, adx, 14)
    return 2 * bounds[2 if function == "ADX" else 0] + 100 * cb.U


def plus_twice_the_tolerance(function, output=None):
    """A change for talib_changed: TA-Lib's output plus twice the command's tolerance at each bar."""
    return lambda values, args, original: values + 2 * chart_tolerance(function, output, values, args, original)


def talib_words(function, output):
    """TA-Lib's `function` (its output `output`, where it returns several) in words."""
    names = {"BBANDS": ("upper band", "middle band", "lower band"), "MACD": ("line", "signal", "histogram")}
    return f"TA-Lib's {function}" + ("" if output is None else f" {names[function][output]}")


def chart_nan(indicator, function, output=None):
    return Fault(f"chart: {indicator} NaN", "chart_vs_talib", f"{indicator}, every defined bar",
                 "a number at every bar", "none: NaN guard", f"{talib_words(function, output)} NaN at bar 500,000",
                 lambda: talib_changed(function, with_nan, output))


def chart_twice_the_tolerance(name, label, function, output=None):
    return chart_fault(name, label, f"{talib_words(function, output)} plus twice the tolerance at each bar",
                       lambda: talib_changed(function, plus_twice_the_tolerance(function, output), output))


def after_its_first_call(change):
    """A change for talib_changed made on every call of the function but its first: the command's untimed check
    sees the right output, its timed calls (and any later call) the changed one."""
    calls = []

    def later(values, args, original):
        calls.append(None)
        return values if len(calls) == 1 else change(values, args, original)
    return later


def one_bar_late(values, args, original):
    """Each defined bar after the first holds the value of the bar before (the first defined one kept: no NaN)."""
    defined = np.flatnonzero(np.isfinite(values))
    first = defined[0] if defined.size else len(values)
    values[first + 1:] = values[first:-1].copy()
    return values


def chart_later_calls(name, indicator, fault, change, function, output=None, command="chart_vs_talib"):
    """A chart fault right on the function's first call (the untimed check) and wrong on every later one (the timed
    calls): the check of the indicator's timed calls must fail it."""
    state = "" if command == "chart_vs_talib" else f" ({command})"
    return Fault(f"chart: {name} after its first call{state}", command, f"{indicator}, timed rounds", BIT_FOR_BIT,
                 SAME_CALL,
                 f"{fault}, on every call after the first (the untimed check)",
                 lambda: talib_changed(function, after_its_first_call(change), output))


def reused_output(change):
    """make() for replace(): the function's output written into one array kept across calls and that array
    returned, change(values) written in its place on every other call (the 2nd, 4th, ...): a peer that fills one
    reused output array, wrong where a later call's right output overwrites it before it is read."""
    def make(original):
        kept, calls = {}, [0]

        def reused(*args, **kwargs):
            values = np.asarray(original(*args, **kwargs))
            calls[0] += 1
            out = kept.setdefault((values.shape, values.dtype.str), np.empty_like(values))
            out[...] = change(values) if calls[0] % 2 == 0 else values
            return out
        return reused
    return make


# TA-Lib's outputs in the command's checks, where they return several: BBANDS (upper, middle, lower), MACD (line,
# signal, histogram). The allocator state does not touch a check: the faults run the command in its default state
# (kept) alone.
CHART = [
    chart_nan("SMA", "SMA"),
    chart_nan("EMA", "EMA"),
    chart_nan("RSI", "RSI"),
    chart_nan("Bollinger bands", "BBANDS", 2),
    chart_nan("MACD", "MACD", 1),
    chart_nan("ATR", "ATR"),
    chart_nan("ADX", "ADX"),
    chart_nan("Williams %R", "WILLR"),
    chart_nan("OBV", "OBV"),
    chart_twice_the_tolerance("SMA", "SMA", "SMA"),
    chart_twice_the_tolerance("EMA", "EMA", "EMA"),
    chart_twice_the_tolerance("RSI", "RSI", "RSI"),
    chart_twice_the_tolerance("Bollinger middle", "Bollinger middle", "BBANDS", 1),
    chart_twice_the_tolerance("Bollinger upper", "Bollinger upper", "BBANDS", 0),
    chart_twice_the_tolerance("Bollinger lower", "Bollinger lower", "BBANDS", 2),
    chart_twice_the_tolerance("MACD line", f"MACD line from bar {CHART_STARTS['MACD']}", "MACD", 0),
    chart_twice_the_tolerance("MACD signal", f"MACD signal from bar {CHART_STARTS['MACD']}", "MACD", 1),
    chart_twice_the_tolerance("MACD histogram", f"MACD histogram from bar {CHART_STARTS['MACD']}", "MACD", 2),
    chart_fault("MACD slow period", f"MACD line from bar {CHART_STARTS['MACD']}",
                "TA-Lib's MACD with a slow period of 27 in place of 26 over bars 500,000 to 500,999",
                lambda: talib_changed("MACD", macd_slow_period_longer)),
    chart_twice_the_tolerance("ATR", f"ATR from bar {CHART_STARTS['ATR']}", "ATR"),
    chart_fault("ATR seed", f"ATR from bar {CHART_STARTS['ATR']}",
                "TA-Lib's ATR seeded afresh at bar 500,000 (the mean of the 14 true ranges after it)",
                lambda: talib_changed("ATR", reseeded(14))),
    chart_fault("true range", "true range from bar 1",
                "TA-Lib's true range as the high less the low (the previous close left out)",
                lambda: talib_changed("TRANGE", lambda values, args, original: args[0] - args[1])),
    chart_twice_the_tolerance("ADX", f"ADX from bar {CHART_STARTS['ADX']}", "ADX"),
    chart_fault("ADX seed", f"ADX from bar {CHART_STARTS['ADX']}",
                "TA-Lib's ADX seeded afresh at bar 500,000",
                lambda: talib_changed("ADX", reseeded(27))),
    chart_twice_the_tolerance("+DI", f"+DI from bar {CHART_STARTS['ADX']}", "PLUS_DI"),
    chart_fault("Williams %R", "Williams %R off flat windows",
                "TA-Lib's Williams %R on the scale 0 to 100 (the stochastic's) in place of -100 to 0",
                lambda: talib_changed("WILLR", lambda values, args, original: values + 100.0)),
    chart_fault("OBV", "OBV = TA-Lib OBV - first volume",
                "TA-Lib's OBV started from 0 (orvane's convention) in place of the first volume",
                lambda: talib_changed("OBV", lambda values, args, original: values - args[1][0])),
    # right where the command checks before timing, wrong where it times
    chart_later_calls("SMA one bar late", "SMA", "TA-Lib's SMA one bar late (bar t holds bar t-1's)", one_bar_late,
                      "SMA"),
    chart_later_calls("SMA one bar late", "SMA",
                      "TA-Lib's SMA one bar late (bar t holds bar t-1's), in glibc's default allocator state",
                      one_bar_late, "SMA", command="chart_vs_talib_default"),
    chart_later_calls("EMA", "EMA", "TA-Lib's EMA plus twice the tolerance at each bar",
                      plus_twice_the_tolerance("EMA"), "EMA"),
    chart_later_calls("MACD signal", "MACD",
                      "TA-Lib's MACD signal plus twice the tolerance at each bar", plus_twice_the_tolerance("MACD", 1),
                      "MACD", 1),
    chart_later_calls("ATR", "ATR", "TA-Lib's ATR plus twice the tolerance at each bar",
                      plus_twice_the_tolerance("ATR"), "ATR"),
    chart_later_calls("Williams %R", "Williams %R",
                      "TA-Lib's Williams %R on the scale 0 to 100 in place of -100 to 0",
                      lambda values, args, original: values + 100.0, "WILLR"),
    Fault("chart: ATR one reused output", "chart_vs_talib", "ATR, timed rounds", BIT_FOR_BIT, SAME_CALL,
          "TA-Lib's ATR written into one output array kept across calls and returned, plus twice the tolerance at "
          "each bar on every other call (the 2nd, 4th, ...)",
          lambda: replace("talib", "ATR", reused_output(lambda values: values + 2 * _atr_tolerance(values)))),
]


def _atr_tolerance(values):
    """The ATR check's tolerance at each bar for TA-Lib's ATR `values` on the command's bars (the default 10^6)."""
    import chart_vs_talib

    _, high, low, close, _ = chart_vs_talib.make_bars(len(values))
    return chart_tolerance("ATR", None, values, (high, low, close, 14), None)


# the gaps the GARCH checks guard, and their margins
GAPS, GAP_MARGIN, ROUNDING = (command_constant("garch_vs_arch", name) for name in ("GAPS", "GAP_MARGIN", "ROUNDING"))

GARCH_ARGS = ("--no-reference", "--repeat", "1", "--clock", "cpu")
GARCH_ROUNDING = {2_500: "rounding (3.8e-16 measured)", 100_000: "rounding (4.5e-16 measured)"}


def _arch_fit_fault(n, change):
    """A patch making arch's fit of n returns wrong: `change(fit, model)` returns the result, where `fit(model,
    **more)` is arch's own fit with the caller's arguments (and `more`); fits of other lengths are left alone."""
    def patch():
        from arch.univariate import base
        fit = base.ARCHModel.fit

        def faulty(self, *args, **kwargs):
            if len(self.y) != n:
                return fit(self, *args, **kwargs)
            return change(lambda model, **more: fit(model, *args, **{**kwargs, **more}), self)
        base.ARCHModel.fit = faulty
    return patch


def _altered(alter):
    """`change(fit, model)` for _arch_fit_fault: arch's own fit, its result then altered by `alter(result)`."""
    def change(fit, model):
        result = fit(model)
        alter(result)
        return result
    return change


def _arch_result_fault(n, alter):
    """A patch replacing arch's fit of n returns by one whose result has `alter(result)` applied."""
    return _arch_fit_fault(n, _altered(alter))


def _after_first_fit(change):
    """`change(fit, model)` for _arch_fit_fault made on every fit of its length but the first: the command's untimed
    check sees arch's own fit, its timed fits (and any later one) the changed one."""
    fits = []

    def later(fit, model):
        fits.append(None)
        return fit(model) if len(fits) == 1 else change(fit, model)
    return later


def _arch_later_fits(n, alter):
    """A patch altering arch's fits of n returns by `alter(result)` after its first."""
    return _arch_fit_fault(n, _after_first_fit(_altered(alter)))


def _alpha_times(factor):
    def alter(result):
        params = result.params.copy()
        params["alpha[1]"] *= factor
        result.params = params
    return alter


def _arch_parameter_times(n, name, factor):
    def alter(result):
        params = result.params.copy()
        params[name] *= factor
        result.params = params
    return _arch_result_fault(n, alter)


def _arch_loglikelihood_plus(n, total):
    def alter(result):
        result.loglikelihood = result.loglikelihood + total
    return _arch_result_fault(n, alter)


def _arch_volatilities(n, change):
    def alter(result):
        result.conditional_volatility = change(np.asarray(result.conditional_volatility, dtype=np.float64))
    return _arch_result_fault(n, alter)


def _arch_backcast(n, backcast):
    """arch's fit of n returns from the backcast `backcast(model, its own fit)` instead of its own."""
    return _arch_fit_fault(n, lambda fit, model: fit(model, backcast=backcast(model, fit(model))))


def _arch_first_variance_moved(n, by):
    """arch's fit of n returns from a backcast that moves its first variance by `by` times the mean square."""
    def backcast(model, own):
        p = own.params
        s2 = float(np.mean(np.asarray(model.y) ** 2))
        first = float(own.conditional_volatility[0]) ** 2
        return (first + by * s2 - p["omega"]) / (p["alpha[1]"] + p["beta[1]"])
    return _arch_backcast(n, backcast)


def _arch_first_return_dropped(n):
    def change(fit, model):
        from arch import arch_model
        return fit(arch_model(np.asarray(model.y)[1:], mean="Zero", vol="GARCH", p=1, q=1, dist="normal",
                              rescale=False))
    return _arch_fit_fault(n, change)


def _arch_flag(n, flag):
    def alter(result):
        result.convergence_flag = flag
    return _arch_result_fault(n, alter)


def _garch_twice_the_gap(n):
    """A fault of twice its gap for each of the gap checks at length n: arch's value moved back by twice the gap,
    past orvane's (the first variance by a backcast that moves it so)."""
    gaps, label = GAPS[n], f"{n:,} returns"
    faults = []
    for what, name in (("omega", "omega"), ("alpha", "alpha[1]"), ("beta", "beta[1]")):
        faults.append(Fault(f"garch: {what} moved by twice its gap at {n:,}", "garch_vs_arch", f"{label}: {what}",
                            f"{GAP_MARGIN:g} of the gap around orvane's moved by it",
                            f"{gaps[what]:+.3e} relative", f"arch's {what} times 1 - 2 x {gaps[what]:.3e}",
                            _arch_parameter_times(n, name, 1.0 - 2.0 * gaps[what]), GARCH_ARGS))
    gap = gaps["log-likelihood"]
    faults.append(Fault(f"garch: log-likelihood moved by twice its gap at {n:,}", "garch_vs_arch",
                        f"{label}: log-likelihood", f"{GAP_MARGIN:g} of the gap around orvane's moved by it",
                        f"{gap:+.3e} per return", f"arch's log-likelihood per return {-2.0 * gap:+.3e}",
                        _arch_loglikelihood_plus(n, -2.0 * gap * n), GARCH_ARGS))
    gap = gaps["first variance"]
    faults.append(Fault(f"garch: first variance moved by twice its gap at {n:,}", "garch_vs_arch",
                        f"{label}: first variance", f"{GAP_MARGIN:g} of the gap around the mean square moved by it",
                        f"{gap:+.3e} relative", f"arch fit from a backcast moving its first variance by "
                                                f"{-2.0 * gap:+.3f} of the mean square",
                        _arch_first_variance_moved(n, -2.0 * gap), GARCH_ARGS))
    faults.append(Fault(f"garch: volatilities off by twice the bound at {n:,}", "garch_vs_arch",
                        f"{label}: volatilities", f"a relative {ROUNDING:.0e} of arch's own recursion",
                        GARCH_ROUNDING[n], f"arch's volatilities times 1 + {2.0 * ROUNDING:.0e}",
                        _arch_volatilities(n, lambda v: v * (1.0 + 2.0 * ROUNDING)), GARCH_ARGS))
    return faults


GARCH = [
    Fault("garch: alpha x 1.05 at 2,500", "garch_vs_arch", "2,500 returns: alpha",
          f"{GAP_MARGIN:g} of the gap around orvane's moved by it", f"{GAPS[2_500]['alpha']:+.3e} relative",
          "arch's alpha times 1.05", _arch_parameter_times(2_500, "alpha[1]", 1.05),
          ("--repeat", "1", "--clock", "wall", "--sweep", "0")),
    Fault("garch: alpha x 1.05 at 100,000", "garch_vs_arch", "100,000 returns: alpha",
          f"{GAP_MARGIN:g} of the gap around orvane's moved by it", f"{GAPS[100_000]['alpha']:+.3e} relative",
          "arch's alpha times 1.05", _arch_parameter_times(100_000, "alpha[1]", 1.05), GARCH_ARGS),
    Fault("garch: log-likelihood +20 at 100,000", "garch_vs_arch", "100,000 returns: log-likelihood",
          f"{GAP_MARGIN:g} of the gap around orvane's moved by it",
          f"{GAPS[100_000]['log-likelihood']:+.3e} per return", "arch's log-likelihood 20 too high",
          _arch_loglikelihood_plus(100_000, 20.0), GARCH_ARGS),
    Fault("garch: backcast twice the mean square at 100,000", "garch_vs_arch", "100,000 returns: first variance",
          f"{GAP_MARGIN:g} of the gap around the mean square moved by it",
          f"{GAPS[100_000]['first variance']:+.3e} relative", "arch fit from a backcast of twice the mean square",
          _arch_backcast(100_000, lambda model, _: 2.0 * float(np.mean(np.asarray(model.y) ** 2))), GARCH_ARGS),
    Fault("garch: first return dropped at 100,000", "garch_vs_arch", "100,000 returns: log-likelihood",
          f"{GAP_MARGIN:g} of the gap around orvane's moved by it",
          f"{GAPS[100_000]['log-likelihood']:+.3e} per return", "arch refit without the first return",
          _arch_first_return_dropped(100_000), GARCH_ARGS),
    Fault("garch: volatilities one return late at 100,000", "garch_vs_arch", "100,000 returns: volatilities",
          f"a relative {ROUNDING:.0e} of arch's own recursion", GARCH_ROUNDING[100_000],
          "arch's volatilities one return late", _arch_volatilities(100_000, lambda v: np.concatenate([v[:1], v[:-1]])),
          GARCH_ARGS),
    Fault("garch: a NaN volatility at 2,500", "garch_vs_arch", "2,500 returns", "finiteness", "-",
          "arch's 6th volatility NaN", _arch_volatilities(2_500, lambda v: np.where(np.arange(v.size) == 5, np.nan, v)),
          GARCH_ARGS),
    Fault("garch: not converged at 2,500", "garch_vs_arch", "2,500 returns: convergence", "flag 0", "-",
          "arch's convergence flag 9 (iteration limit)", _arch_flag(2_500, 9), GARCH_ARGS),
    *_garch_twice_the_gap(2_500),
    *_garch_twice_the_gap(100_000),
    # right where the command checks before timing, wrong where it times
    *[Fault(f"garch: alpha moved by twice its gap after arch's first fit at {n:,}", "garch_vs_arch",
            f"{n:,} returns: timed calls", BIT_FOR_BIT, SAME_CALL,
            f"arch's alpha times 1 - 2 x {GAPS[n]['alpha']:.3e}, in every fit after the first (the untimed check)",
            _arch_later_fits(n, _alpha_times(1.0 - 2.0 * GAPS[n]["alpha"])), args)
      for n, args in ((2_500, ("--repeat", "1", "--clock", "wall", "--sweep", "0")), (100_000, GARCH_ARGS))],
    # a fit that stops sooner and stays within every gap check (45 evaluations for 49 at 2,500, 48 for 52 at 100,000)
    *[Fault(f"garch: tolerance 1e-4 after arch's first fit at {n:,}", "garch_vs_arch", f"{n:,} returns: timed calls",
            BIT_FOR_BIT, SAME_CALL,
            "arch's fit given a tolerance of 1e-4 (none given: its own) in every fit after the first (the untimed "
            "check): its point within each gap check's bound",
            _arch_fit_fault(n, _after_first_fit(lambda fit, model: fit(model, tol=1e-4))), GARCH_ARGS)
      for n in (2_500, 100_000)],
]


def equity_case(fault):
    """An equity fault run on the row its check reads alone (--cases), so that each run is not the whole command's
    minutes: the analytic row, a finite-difference grid, the Monte Carlo rows or the least-squares row."""
    case = fault.check if fault.check in ("analytic", "lsmc") or fault.check.startswith("fd ") else "mc"
    return dataclasses.replace(fault, args=(*fault.args, "--cases", case))


EQUITY_MC_PATHS = command_constant("equity_vs_peers", "MC_PATHS")


def orvane_mc_paths_in_round(round_, factor):
    """orvane's Monte Carlo engine on `factor` times its paths in timed round `round_`, its own in every other call:
    the engine the command makes (MCEuropeanEngine) is paired with one on fewer paths, set in its place where the
    command sets it inside that round's clock."""
    def change():
        import orvane.pricingengines as engines
        from orvane.instruments import VanillaOption
        make, lighter = engines.MCEuropeanEngine, {}

        def engine(*args, **kwargs):
            made = make(*args, **kwargs)
            lighter[id(made)] = (made, make(*args, **dict(kwargs, samples=int(kwargs["samples"] * factor))))
            return made
        engines.MCEuropeanEngine = engine
        set_engine = VanillaOption.set_mc_engine

        def set_mc_engine(self, made, *args, **kwargs):
            if timed_round() == round_ and id(made) in lighter:
                made = lighter[id(made)][1]
            return set_engine(self, made, *args, **kwargs)
        VanillaOption.set_mc_engine = set_mc_engine
    after_build(change)


def financepy_fd_grid_before_round(final, factor):
    """financepy's black_scholes_fd on a grid of `factor` times its size (steps and samples) inside the clock in
    every round before `final`, its own grid in the final round and untimed."""
    def make(original):
        def fd(*args, **kwargs):
            if before_round(final)():
                kwargs = dict(kwargs, num_steps_per_year=int(kwargs["num_steps_per_year"] * factor),
                              num_samples=int(kwargs["num_samples"] * factor))
            return original(*args, **kwargs)
        return fd
    replace("financepy.models.finite_difference", "black_scholes_fd", make)


EQUITY_FD_ROUNDS = ("--cases", "fd 200x200", "fd 800x800", "--repeat", "2")
# lighter or wrong in some timed rounds of the page's, right in the final one; each names its own rows (--cases)
EQUITY_ROUNDS = [
    Fault("equity: orvane's Monte Carlo on half its paths in the first timed round", "equity_vs_peers",
          "mc vs financepy", BIT_FOR_BIT, SAME_CALL,
          f"orvane's MCEuropeanEngine on {EQUITY_MC_PATHS // 2:,} paths, not {EQUITY_MC_PATHS:,}, in the first of 7 "
          "timed rounds of each pair, its own in the untimed calls and the 6 other rounds",
          lambda: orvane_mc_paths_in_round(1, 0.5), ("--cases", "mc", "--repeat", "7")),
    *[Fault(f"equity: financepy's fd {n}x{n} grid at 90% in every round but the final", "equity_vs_peers",
            f"fd {n}x{n}", BIT_FOR_BIT, SAME_CALL, f"financepy's {n} x {n} grid at 90% of its steps and samples in the first of 2 timed rounds, its own "
            "grid in the final round and untimed", lambda: financepy_fd_grid_before_round(2, 0.9), EQUITY_FD_ROUNDS)
      for n in (200, 800)],
]

EQUITY = [equity_case(fault) for fault in EQUITY]
EQUITY_PRICES = [equity_case(fault) for fault in EQUITY_PRICES]
EQUITY_TIMED = [equity_case(fault) for fault in EQUITY_TIMED]

FAULTS = [*MINIMIZE, *DE_PYTHON, *GLOBAL, *SOBOL, *RANDOM, *SIMULATE, *INFLATION, *YOY_STRIP, *BOOTSTRAP, *CDS, *BOND,
          *CAPFLOOR, *SWAPTION, *SABR, *EQUITY, *EQUITY_PRICES, *EQUITY_TIMED, *EQUITY_ROUNDS, *HESTON, *GJR_VARIANCE, *CHART, *GARCH]


def fault_named(name):
    for fault in FAULTS:
        if fault.name == name:
            return fault
    sys.exit(f"faults: no fault {name!r} (faults.py list names them)")


QUICK_REPEAT = "1"
BUILD_HELP = ("the build directory (default: build/dev of this checkout); a relative DIR is taken from the current "
              "directory, and build/bench, where a command runs on it, from beside it")


def absolute_build(build):
    """The build `build` as an absolute path, a relative one taken from the current directory (as every benchmark
    takes its --build): the children run from the checkout's root, and build/bench is found beside it."""
    return os.path.abspath(os.path.expanduser(str(build)))


def command_line(command, build):
    """The script of `command` and its arguments for a fault run: those bench/figures.py's COMMANDS gives it, with
    --repeat QUICK_REPEAT and the build `build` (a build COMMANDS names, build/bench, is taken from beside it), made
    absolute (absolute_build); a script of bench/ that COMMANDS does not name runs with the build alone."""
    build = absolute_build(build)
    for name, script, args in COMMANDS:
        if name == command:
            break
    else:
        script, args = command, []
    path = ROOT / "bench" / f"{script}.py"
    if not path.is_file():
        sys.exit(f"faults: no command {command!r} (neither in bench/figures.py's COMMANDS nor a script of bench/)")
    out, build_args = [], ["--build", build]
    for option, value in zip(args[::2], args[1::2]):  # COMMANDS gives options and their values in pairs
        if option == "--build":
            build_args = ["--build", str(Path(build).parent / Path(value).name)]
        else:
            out += [option, QUICK_REPEAT if option == "--repeat" else value]
    return path, build_args + out


def inject(name, build, unpatched=False):
    """Applies fault `name` in this process and runs its command here, as `python bench/SCRIPT.py ARGS` would; with
    `unpatched`, runs the same command line with no fault (the control of the fault's command)."""
    fault = fault_named(name)
    script, args = command_line(fault.command, build)
    if "--build" in fault.args:  # a later --build would override the run's: every fault runs on the build it is given
        sys.exit(f"faults: fault {name!r} names its own --build; the run's build (and build/bench beside it) is used")
    if not unpatched:
        fault.patch()
    sys.argv = [str(script), *args, *fault.args]
    runpy.run_path(str(script), run_name="__main__")


OUTCOMES = ("failed", "passed", "timed out", "control failed")
JUDGED_KINDS = ("check", "timed")  # a "not compared" pair is no check that could fail


@dataclass
class Outcome:
    """What a child run of a command did: its exit status (None where it was stopped), its seconds, the checks it
    recorded ($ORVANE_BENCH_CHECKS) and its output's last line."""
    status: object
    seconds: float
    records: list
    last_line: str

    def record(self, label):
        """The last record of the check labelled exactly `label` (a failed one first), or None."""
        found = [r for r in self.records if r.get("label") == label and r.get("kind") in JUDGED_KINDS]
        failed = [r for r in found if not r.get("ok")]
        return (failed or found or [None])[-1]

    def failed(self, label):
        """Whether check `label` failed: a record of exactly that label that is not ok, and a non-zero exit."""
        found = self.record(label)
        return self.status not in (None, 0) and found is not None and not found.get("ok")

    def bad_checks(self):
        return [r["label"] for r in self.records if r.get("kind") in JUDGED_KINDS and not r.get("ok")]


def read_records(path):
    """The check records a command appended to `path` (benchkit.record_check), one JSON object a line."""
    if not Path(path).is_file():
        return []
    with open(path, encoding="utf-8") as lines:
        return [json.loads(line) for line in lines if line.strip()]


def run_child(fault, build, timeout=None, core=None, unpatched=False):
    """Runs fault `fault`'s command in a child process (`faults.py inject`, with the fault or, `unpatched`, without
    it), pinned to `core` where given and stopped after `timeout` seconds where given; returns its Outcome."""
    command = [sys.executable, str(ROOT / "bench" / "faults.py"), "inject", fault.name, "--build",
               absolute_build(build)]
    if unpatched:
        command.append("--unpatched")
    if core is not None:
        command = ["taskset", "-c", str(core), *command]
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "checks.jsonl"
        env = dict(os.environ, **{CHECKS_ENV: str(path)})
        start = time.monotonic()
        try:
            done = subprocess.run(command, cwd=ROOT, capture_output=True, text=True, timeout=timeout, env=env)
            status, output = done.returncode, done.stdout + done.stderr
        except subprocess.TimeoutExpired:
            status, output = None, f"stopped after {timeout:g} s"
        seconds = time.monotonic() - start
        records = read_records(path)
    return Outcome(status, seconds, records, (output.strip().splitlines() or ["(no output)"])[-1])


# A fault's command may run this many times as long as its unpatched control before it is stopped as timed out. The
# fault run does the control's work but for the fault (a command goes on past a failed check), and other work on a
# shared core can stretch one run several-fold against the other (a user's least-squares Monte Carlo row took
# 1,603 s sharing its core, past a fixed 600 s limit): ten times leaves room for that, the floor for commands of a
# few seconds, whose start-up alone varies as much, while a command that hangs still ends.
TIME_MULTIPLE, TIME_FLOOR = 10.0, 120.0


def time_limit(control_seconds, timeout=None):
    """Seconds a fault's command may run: `timeout` where given (--timeout), else TIME_MULTIPLE times its control's
    time, at least TIME_FLOOR."""
    return timeout if timeout is not None else max(TIME_FLOOR, TIME_MULTIPLE * control_seconds)


def control_fault(control, label):
    """Why a control run cannot judge the faults of check `label` ("" where it can): the unpatched command must exit
    0, pass every check it makes, and make check `label`."""
    if control.status is None:
        return f"the unpatched command did not finish ({control.last_line})"
    bad = control.bad_checks()
    if bad:
        return f"the unpatched command failed its check(s): {'; '.join(dict.fromkeys(bad))}"
    if control.status != 0:
        return f"the unpatched command exited with status {control.status}: {control.last_line}"
    if control.record(label) is None:
        return f"the unpatched command made no check labelled {label!r}"
    return ""


def fault_record(fault, outcome, found=None):
    """The saved record of one fault: its static columns, the tolerance and distance its check recorded, and its
    outcome (one of OUTCOMES)."""
    found = found or {}
    return {"name": fault.name, "command": fault.command, "check": fault.check,
            "tolerance": found.get("tolerance"), "distance": found.get("distance"), "gap": fault.gap,
            "fault": fault.fault, "outcome": outcome}


def judge(fault, build, control, timeout=None, core=None):
    """(the fault's record, a line saying what went wrong or ""): its command run with the fault, after `control`,
    the same command's unpatched run."""
    why = control_fault(control, fault.check)
    if why:
        return fault_record(fault, "control failed"), why
    limit = time_limit(control.seconds, timeout)
    run = run_child(fault, build, limit, core)
    if run.status is None:
        return fault_record(fault, "timed out"), (f"stopped after {limit:g} s (its control took "
                                                  f"{control.seconds:.0f} s)")
    found = run.record(fault.check)
    if run.failed(fault.check):
        return fault_record(fault, "failed", found), ""
    why = "no check of that label recorded" if found is None else f"the check passed ({found.get('distance')})"
    return fault_record(fault, "passed", found), f"{why}; exit status {run.status}; {run.last_line}"


VERDICTS = {"failed": "yes", "passed": "NO: it passed", "timed out": "NO: timed out",
            "control failed": "NO: the control failed"}
HEADER = ["command", "check", "tolerance", "apart by", "gap it guards", "fault", "check failed"]


def table_row(cells):
    """A row of the Markdown table, a | inside a cell (an absolute value) escaped so that it stays one cell."""
    return "| " + " | ".join(str(cell).replace("|", "\\|") for cell in cells) + " |"


def record_row(record):
    return table_row([f"`{record['command']}`", record["check"], record["tolerance"] or "-",
                      record["distance"] or "-", record["gap"], record["fault"], VERDICTS[record["outcome"]]])


def summary(records):
    """The table's one sentence: how many faults over how many commands, and what their checks did."""
    counts = {o: sum(r["outcome"] == o for r in records) for o in OUTCOMES}
    commands = len({r["command"] for r in records})
    head = f"{len(records)} fault{'s' * (len(records) != 1)} over {commands} command{'s' * (commands != 1)}"
    if counts["failed"] == len(records):
        return f"{head}; every check failed its fault."
    parts = [f"{counts['failed']} caught by their check"]
    parts += [f"{counts['passed']} let through"] if counts["passed"] else []
    parts += [f"{counts['timed out']} timed out"] if counts["timed out"] else []
    parts += [f"{counts['control failed']} not judged (their command's control failed)"] \
        if counts["control failed"] else []
    return f"{head}: " + ", ".join(parts) + "."


def table_lines(records):
    return [table_row(HEADER), table_row(["---"] * len(HEADER)), *map(record_row, records), "", summary(records)]


def load_saved(path):
    """The records of a saved fault run, in FAULTS' order; exits naming a record of no fault in FAULTS."""
    records = json.loads(Path(path).read_text(encoding="utf-8"))
    order = {f.name: k for k, f in enumerate(FAULTS)}
    stale = [r["name"] for r in records if r["name"] not in order]
    if stale:
        sys.exit(f"faults: {path} holds records of no fault in FAULTS: {'; '.join(stale)} (run them again)")
    return sorted(records, key=lambda r: order[r["name"]])


def save(path, records):
    """Writes `records` into the saved run at `path`, replacing those of the same fault names (a run of some faults
    updates their rows); records of faults FAULTS no longer holds are dropped."""
    path = Path(path)
    names = {f.name for f in FAULTS}
    kept = {r["name"]: r for r in (json.loads(path.read_text(encoding="utf-8")) if path.is_file() else [])}
    kept.update({r["name"]: r for r in records})
    order = {f.name: k for k, f in enumerate(FAULTS)}
    out = sorted((r for r in kept.values() if r["name"] in names), key=lambda r: order[r["name"]])
    path.write_text(json.dumps(out, indent=1) + "\n", encoding="utf-8")


def run(args):
    chosen = [f for f in FAULTS if (not args.only or f.command in args.only)
              and (not args.faults or f.name in args.faults)]
    if not chosen:
        sys.exit("faults: no fault chosen")
    controls, records = {}, []
    print(table_row(HEADER))
    print(table_row(["---"] * len(HEADER)))
    for fault in chosen:
        key = (fault.command, fault.args)  # the command line the control and the fault share
        if key not in controls:  # the control runs without --timeout: the limit is the faults'
            controls[key] = run_child(fault, args.build, core=args.core, unpatched=True)
            print(f"control: {fault.command} {' '.join(fault.args)}: exit {controls[key].status}, "
                  f"{controls[key].seconds:.0f} s", file=sys.stderr, flush=True)
        record, why = judge(fault, args.build, controls[key], args.timeout, args.core)
        records.append(record)
        if args.save:  # saved as it goes, so that a run stopped part way keeps its rows
            save(args.save, [record])
        print(record_row(record), flush=True)
        if why:
            print(f"{VERDICTS[record['outcome']]}: {fault.name}: {why}", file=sys.stderr, flush=True)
    print()
    print(summary(records))
    return 0 if all(r["outcome"] == "failed" for r in records) else 1


def table(path):
    for line in table_lines(load_saved(path)):
        print(line)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="what", required=True)
    sub.add_parser("list", help="every fault: its name, command and check")
    r = sub.add_parser("run", help="run each fault's command and print whether its check failed")
    r.add_argument("--only", nargs="*", help="commands whose faults to run (default: all)")
    r.add_argument("--faults", nargs="*", metavar="NAME", help="the faults to run, by name (default: all)")
    r.add_argument("--build", default=str(DEFAULT_BUILD), help=BUILD_HELP)
    r.add_argument("--timeout", type=float,
                   help=f"seconds each command may run (default: {TIME_MULTIPLE:g} times its unpatched control's "
                        f"time, at least {TIME_FLOOR:g}; the control itself has no limit)")
    r.add_argument("--core", type=int, help="pin each command to this core (taskset)")
    r.add_argument("--save", metavar="FILE", help="write each fault's record into this JSON file, replacing the "
                                                  "records of the same names (bench/faults.json)")
    m = sub.add_parser("merge", help="the records of saved runs written into FILE, replacing those of the same names")
    m.add_argument("file")
    m.add_argument("others", nargs="+")
    t = sub.add_parser("table", help="the table and its sentence from a saved run (docs/peer-checks.md)")
    t.add_argument("file")
    i = sub.add_parser("inject", help="run one fault's command with the fault applied, printing what it prints")
    i.add_argument("name")
    i.add_argument("--build", default=str(DEFAULT_BUILD), help=BUILD_HELP)
    i.add_argument("--unpatched", action="store_true", help="the same command line, without the fault (its control)")
    args = parser.parse_args()
    if args.what == "list":
        for fault in FAULTS:
            print(f"{fault.name}: {fault.command}, check {fault.check!r}: {fault.fault}")
        return 0
    if args.what == "inject":
        inject(args.name, args.build, args.unpatched)
        return 0
    if args.what == "table":
        return table(args.file)
    if args.what == "merge":
        for other in args.others:
            save(args.file, load_saved(other))
        return 0
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
