"""Makes each peer of the comparison commands wrong in the process, one fault at a time, and shows that the check
guarding it fails.

Each fault of FAULTS names a command of docs/benchmarks.md, the check that guards the pair (its label in the
command's `peer check failed: LABEL: ...` line), that check's tolerance and the gap it guards, and what it makes
wrong: a wrong input, convention, distribution or correlation, of twice the gap the check guards, or a NaN where the
check guards finiteness alone. `run` runs the command once a fault, as the page gives it but with fewer repetitions
(a fault run needs the check, not the times), in a child process that applies the fault to the peer's module in
memory before the command starts (no file is changed: `inject`), and prints one row a fault: the command, the check,
its tolerance, the gap it guards, the fault and whether the check failed. A check fails its fault where the command
printed a failed check (or a failure while timed) of that label and exited with a non-zero status. `run` exits 1
where any check passed its fault.

    bench/.peers/bin/python bench/faults.py list
    bench/.peers/bin/python bench/faults.py run
    bench/.peers/bin/python bench/faults.py run --only cds_vs_financepy bond_vs_peers
    bench/.peers/bin/python bench/faults.py inject "cds: recovery 0.2"    # one fault's command, as a user would see it
"""

import argparse
import re
import runpy
import subprocess
import sys
from dataclasses import dataclass, field
from typing import Callable

from benchkit import ROOT


@dataclass(frozen=True)
class Fault:
    """One fault of a peer and the check it must fail. `patch()` runs in the command's process before the command
    starts and makes the peer wrong there (by replacing a function or class of the peer's module); `args` are the
    command's arguments for the fault run."""
    name: str
    command: str
    check: str
    tolerance: str
    gap: str
    fault: str
    patch: Callable[[], None]
    args: tuple = field(default=())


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


def _point_nan(result, fun, bounds, constraints):
    result.x[0] = float("nan")


# |f_orvane - f_SciPy| of each row where both report success, measured by an unpatched run (peer checked: ... the
# same minimum; largest difference ...; bench/.peers/bin/python bench/minimize_vs_scipy.py --repeat 20)
_SAME_MINIMUM_GAPS = {"rosen2 Nelder-Mead": "2.3e-17", "rosen2 BFGS": "2.4e-11", "rosen2 L-BFGS-B": "5.4e-12",
                      "rosen2 SLSQP": "8e-12", "rosen10 L-BFGS-B": "2e-10", "rosen10 SLSQP": "1.3e-07",
                      "quadratic20 BFGS": "2.6e-12", "quadratic20 L-BFGS-B": "2.6e-08", "quadratic20 SLSQP": "3.9e-09",
                      "bounded8 L-BFGS-B": "5.7e-12", "bounded8 SLSQP": "1.7e-12", "equality6 SLSQP": "9.2e-14"}
# the rows where one side does not report success (marked *): their values are not compared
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


def _half_generations(kwargs):
    return dict(kwargs, maxiter=kwargs["maxiter"] // 2)


def _one_evaluation_more(result, func):
    func(result.x)  # the objective once more, at the final point


def _final_value_nan(result, func):
    result.fun = float("nan")


def _final_value_off(result, func):
    result.fun = result.fun + 2e-12 * max(1.0, abs(result.fun))  # twice the check's relative 1e-12


_GLOBAL_ARGS = ("--build", "build/bench", "--seeds", "5", "--repeat", "1")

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


SOBOL = [Fault(f"sobol: dimension {d}: one coordinate off", "sobol_vs_scipy", f"dimension {d}",
               "0, the same points", "0 (measured)", "one coordinate of SciPy's points one ulp up",
               _sobol_one_coordinate_off, ("--repeat", "1"))
         for d in (1, 10, 100, 1000)]

RANDOM = []

SIMULATE = []

INFLATION = []

YOY_STRIP = []

BOOTSTRAP = []

CDS = []

BOND = []

CAPFLOOR = []

SWAPTION = []

SABR = []

EQUITY = []

HESTON = []

GJR_VARIANCE = []

CHART = []

GARCH = []


FAULTS = [*MINIMIZE, *GLOBAL, *SOBOL, *RANDOM, *SIMULATE, *INFLATION, *YOY_STRIP, *BOOTSTRAP, *CDS, *BOND,
          *CAPFLOOR, *SWAPTION, *SABR, *EQUITY, *HESTON, *GJR_VARIANCE, *CHART, *GARCH]


def fault_named(name):
    for fault in FAULTS:
        if fault.name == name:
            return fault
    sys.exit(f"faults: no fault {name!r} (faults.py list names them)")


def inject(name, build):
    """Applies fault `name` in this process and runs its command here, as `python bench/COMMAND.py ARGS` would."""
    fault = fault_named(name)
    fault.patch()
    script = ROOT / "bench" / f"{fault.command}.py"
    sys.argv = [str(script), "--build", build, *fault.args]
    runpy.run_path(str(script), run_name="__main__")


def check_failed(output, status, label):
    """Whether the command's output says the check `label` failed (or its peer failed while timed), and it exited
    with a non-zero status."""
    failed = re.compile(r"^peer (check failed|failed while timed): " + re.escape(label) + r"\b", re.M)
    return status != 0 and failed.search(output) is not None


def run_one(fault, build):
    """(whether the check failed its fault, the command's failed-check line for that label or its last line)."""
    done = subprocess.run([sys.executable, str(ROOT / "bench" / "faults.py"), "inject", fault.name, "--build", build],
                          cwd=ROOT, capture_output=True, text=True)
    output = done.stdout + done.stderr
    failed = check_failed(output, done.returncode, fault.check)
    lines = [line for line in output.splitlines() if f": {fault.check}" in line and line.startswith("peer ")]
    return failed, (lines[0] if lines else (output.strip().splitlines() or ["(no output)"])[-1])


def run(args):
    chosen = [f for f in FAULTS if not args.only or f.command in args.only]
    if not chosen:
        sys.exit("faults: no fault chosen")
    passed = []
    print("| command | check | tolerance | gap it guards | fault | check failed |")
    print("| --- | --- | --- | --- | --- | --- |")
    for fault in chosen:
        failed, line = run_one(fault, args.build)
        if not failed:
            passed.append((fault, line))
        print(f"| `{fault.command}` | {fault.check} | {fault.tolerance} | {fault.gap} | {fault.fault} | "
              f"{'yes' if failed else 'NO'} |", flush=True)
    for fault, line in passed:
        print(f"check passed its fault: {fault.name}: {line}", file=sys.stderr)
    print(f"{len(chosen) - len(passed)} of {len(chosen)} checks failed their fault")
    return 1 if passed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="what", required=True)
    sub.add_parser("list", help="every fault: its name, command and check")
    r = sub.add_parser("run", help="run each fault's command and print whether its check failed")
    r.add_argument("--only", nargs="*", help="commands whose faults to run (default: all)")
    r.add_argument("--build", default="build/dev")
    i = sub.add_parser("inject", help="run one fault's command with the fault applied, printing what it prints")
    i.add_argument("name")
    i.add_argument("--build", default="build/dev")
    args = parser.parse_args()
    if args.what == "list":
        for fault in FAULTS:
            print(f"{fault.name}: {fault.command}, check {fault.check!r}: {fault.fault}")
        return 0
    if args.what == "inject":
        inject(args.name, args.build)
        return 0
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
