"""orvane.optimize.minimize against scipy.optimize.minimize.

Both minimise the same Python objectives from the same start, each with its
own default tolerances and budgets and without analytic gradients (the
gradient methods difference the objective):

  rosen2, rosen10, rosen50   Rosenbrock in 2, 10 and 50 dimensions
  quadratic20                sum_i i (x_i - 1)^2 + (sum_i x_i)^2 / 10 in 20 dimensions
  bounded8                   Rosenbrock in 8 dimensions with x_i in [-1.5, 0.7]
  equality6                  sum_i (x_i - i)^2 with sum x = 3 and x_0 = x_5 (SLSQP only)

Methods: Nelder-Mead, BFGS, L-BFGS-B and SLSQP (bounded cases use the two
methods that take bounds; the constrained case uses SLSQP). Each row shows
the best wall time of --repeat rounds, nfev, nit and the final value for
both libraries, and the time ratio SciPy / orvane (above 1: orvane is
faster). The two sides are timed side by side: each round runs one
minimisation with each, in turn, so that a load that comes and goes falls
on both alike.

Before timing, each pair is checked, one line each (`peer checked: ...` or
`peer check failed: ...; no ratio`): SciPy's point and value must be
numbers, its value its objective at its point (recomputed here, within a
relative 1e-12 of max(1, |f|)), its point within its bounds and constraints
(to 1e-8), and, where both sides report success, the same minimum:
|f_orvane - f_scipy| <= 1e-6 + 1e-6 |f_scipy|. Where one side alone reports
success at a value above the other side's, no step of 1e-6 max(1, |x_i|)
along a coordinate may find a descent steeper than a slope of 1 from its
point (a local minimum passes; a start point returned with success fails).
Where SciPy says it stopped at its iteration or evaluation limit, it must
have spent its default budget there (200 n iterations for Nelder-Mead and
BFGS, 200 n evaluations for Nelder-Mead, 15000 of each for L-BFGS-B, 100
iterations for SLSQP): a SciPy held to fewer iterations fails. Every timed
call of each side, as it returns, must be bit for bit its untimed, checked
call (both are deterministic), the line beginning "the timed calls'
results:" (a failure names the side, the round and the call). A pair that
fails either check, or whose SciPy call raises (before or while timed),
gets no ratio, and the run goes on; so does a row whose orvane result fails
the same tests of number, value and feasibility. A row where one side did not
report success is marked "*": the two did different work, and the row gives
both sides' values, evaluations and times and no ratio (its figure is
recorded as none). Each ratio is recorded under its row's label ("rosen2
BFGS"); the summary at the end gives the ratios as docs/benchmarks.md
groups them, each named by its row, and names the marked rows.

Evaluation counts follow each library's own algorithm and are reported, not
tuned. SciPy is a benchmark peer only: the tests never need it.

usage: bench/.peers/bin/python bench/minimize_vs_scipy.py [--build DIR] [--repeat 20]
"""

import argparse
import math
import os
import re
import sys

# One BLAS thread: SciPy's L-BFGS-B makes many tiny BLAS calls, and a
# threaded BLAS on a busy machine turns each into a thread handoff (hundreds
# of times slower), which would measure the machine rather than the method.
for _var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_var, "1")

import numpy as np  # noqa: E402  (after the thread settings)

from benchkit import (PeerCheck, Same, add_build_argument, exit_status, call_peer_checked, check_all,  # noqa: E402
                      check_minimum, check_within, format_ratio, minimum_fault, ratio_text, time_sides, use_build)


def rosen(x):
    return float(np.sum(100.0 * (x[1:] - x[:-1] ** 2) ** 2 + (1.0 - x[:-1]) ** 2))


WEIGHTS20 = np.arange(1.0, 21.0)


def quadratic20(x):
    s = float(np.sum(x))
    return float(np.dot(WEIGHTS20, (x - 1.0) ** 2)) + s * s / 10.0


TARGET6 = np.arange(6.0)


def shifted6(x):
    d = x - TARGET6
    return float(np.dot(d, d))


def rosen_start(n):
    x0 = np.zeros(n)
    x0[0::2] = -1.2
    x0[1::2] = 1.0
    return x0


CASES = [
    # name, fun, x0, bounds, constraints, methods
    ("rosen2", rosen, rosen_start(2), None, None, ["Nelder-Mead", "BFGS", "L-BFGS-B", "SLSQP"]),
    ("rosen10", rosen, rosen_start(10), None, None, ["Nelder-Mead", "BFGS", "L-BFGS-B", "SLSQP"]),
    ("rosen50", rosen, rosen_start(50), None, None, ["Nelder-Mead", "BFGS", "L-BFGS-B", "SLSQP"]),
    ("quadratic20", quadratic20, np.zeros(20), None, None, ["Nelder-Mead", "BFGS", "L-BFGS-B", "SLSQP"]),
    ("bounded8", rosen, np.full(8, -1.0), [(-1.5, 0.7)] * 8, None, ["L-BFGS-B", "SLSQP"]),
    ("equality6", shifted6, np.zeros(6), None,
     [{"type": "eq", "fun": lambda x: float(np.sum(x)) - 3.0},
      {"type": "eq", "fun": lambda x: x[0] - x[5]}], ["SLSQP"]),
]


# the rows of docs/benchmarks.md: cases grouped, and single rows named by (case, method)
PAGE_GROUPS = [
    ("Rosenbrock in 2, bounded Rosenbrock in 8, 6-D with two equalities", ("rosen2", "bounded8", "equality6")),
    ("Rosenbrock in 10, quadratic in 20", ("rosen10", "quadratic20")),
    ("Rosenbrock in 50", ("rosen50",)),
]
PAGE_ROWS = [("BFGS on Rosenbrock in 2", "rosen2", "BFGS"), ("SLSQP with the equalities", "equality6", "SLSQP")]
ATOL = RTOL = 1e-6


# a point keeps its bounds and constraints to this: SciPy's points are 0 beyond them here (its check line prints it),
# orvane's within 1e-16 (L-BFGS-B projects onto its box; SLSQP meets these linear constraints to rounding), where a
# point moved 1e-3 breaks them by 1e-3 or more
FEASIBILITY = 1e-8


# SciPy's documented default budgets by method, for n coordinates: (iterations, evaluations), None for no limit
def scipy_budget(method, n):
    return {"Nelder-Mead": (200 * n, 200 * n), "BFGS": (200 * n, None), "L-BFGS-B": (15000, 15000),
            "SLSQP": (100, None)}[method]


LIMIT_WORDS = re.compile(r"maximum number|limit", re.I)  # how each method's message says it stopped at a limit


def check_budget(label, result, method, n):
    """Where SciPy says it stopped at its iteration or evaluation limit, that it spent its default budget there
    (scipy_budget): a SciPy held to fewer iterations than its defaults stops early and says so. Returns a
    PeerCheck; one that stopped for another reason, or reports success, passes."""
    iterations, evaluations = scipy_budget(method, n)
    budget = f"{iterations} iterations" + (f" or {evaluations} evaluations" if evaluations else "")
    message = str(getattr(result, "message", ""))
    if result.success or not LIMIT_WORDS.search(message):
        return PeerCheck(label, True, f"peer checked: {label}: SciPy did not stop at a limit ({message!r}): agrees "
                                      f"within its default budget, {budget}")
    short = min(iterations - int(result.nit), (evaluations - int(result.nfev)) if evaluations else math.inf)
    return check_within(label, max(0, short), 0, f"0 (its default budget, {budget})", "SciPy",
                        f"'s stop at its limit ({message!r}) after {result.nit} iterations and {result.nfev} "
                        "evaluations, short of its default budget")


def check(label, r_o, r_s, fun, bounds, constraints, method):
    """The peer check of a pair of results (a PeerCheck, by check_minimum, then check_budget where SciPy did not
    report success), and the row's mark: "" where both reach the same minimum, "*" where one side did not report
    success, None where the check failed."""
    minimum, mark = check_minimum(label, r_o, r_s, fun, bounds, constraints, ATOL, RTOL, FEASIBILITY, "SciPy")
    if not minimum or r_s.success:
        return minimum, mark
    both = check_all(label, [lambda: minimum, lambda: check_budget(label, r_s, method, np.size(r_s.x))])
    return both, (mark if both else None)


def call(f):
    try:
        return f()
    except Exception as e:  # orvane's failure is reported, never timed
        return e


def span(rows):
    """The lowest and highest of (label, ratio) rows, each named by its row."""
    if not rows:
        return "no rows"
    lo, hi = min(rows, key=lambda r: r[1]), max(rows, key=lambda r: r[1])
    return f"{format_ratio(lo[1])} ({lo[0]}) to {format_ratio(hi[1])} ({hi[0]}), {len(rows)} rows"


def own_fault(r_o, fun, bounds, constraints):
    """What makes orvane's result unfit to compare, in words ('' where nothing does)."""
    if isinstance(r_o, Exception):
        return f"raised {type(r_o).__name__}: {r_o}"
    return minimum_fault(r_o, fun, bounds, constraints, FEASIBILITY)


TIMED = "the timed calls' results: "


def values(result):
    """What a minimisation's result holds that the checks read, as values (its point, value, success, counts and
    message): what a timed call returns, so that every timed call's result is kept and compared."""
    return result.x, result.fun, result.success, result.nit, result.nfev, getattr(result, "message", "")


def compare(label, fns, problem, repeat):
    """One row: orvane's untimed result and SciPy's checked, then the two timed side by side, every timed call of
    each bit for bit its untimed, checked result (both are deterministic). Returns (the row's text, None where the
    row has no timed results, else (its mark, its ratio or None, orvane's and SciPy's results)). A row marked * (one
    side did not report success) gives both sides' values, evaluations and times and no ratio."""
    fun, bounds, constraints, method = problem
    f_o, f_s = fns
    r_o = call(f_o)
    own = own_fault(r_o, fun, bounds, constraints)
    if own:
        ratio_text(None, None, label=label)
        return f"no ratio: orvane's result: {own}", None
    r_s, failed = call_peer_checked(label, f_s, "SciPy")
    peer_check, mark = (failed, None) if failed is not None else check(label, r_o, r_s, fun, bounds, constraints,
                                                                       method)
    print(peer_check.line)
    if not peer_check:
        ratio_text(None, None, label=label)
        return "no ratio: its check failed", None
    # each timed call returns its result's values, held bit for bit to those of the untimed call just checked
    timing = time_sides([lambda: values(f_o()), lambda: values(f_s())], repeat,
                        held=[Same(values(r_o)), Same(values(r_s))], label=label, names=["orvane", "SciPy"],
                        peers={1})
    print(TIMED + timing.check.line)
    if not timing.ok:
        ratio_text(None, None, label=label)
        return (timing.check.line if timing.raised else "no ratio: the timed calls' results failed their check"), \
            None
    t_o, t_s = timing.times
    ratio = None if mark else t_s / t_o
    shown = ratio_text(None if mark else t_s, t_o, label=label)
    return (f"{t_o * 1e3:10.3f} {r_o.nfev:6d} {r_o.nit:5d} {r_o.fun:11.3e} | "
            f"{t_s * 1e3:10.3f} {r_s.nfev:6d} {r_s.nit:5d} {r_s.fun:11.3e} | {shown:>12} {mark}"), \
        (mark, ratio, r_o, r_s)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=20, help="rounds per measurement; the best is shown")
    args = parser.parse_args()
    use_build(args.build)

    import scipy
    import scipy.optimize as so

    import orvane
    from orvane.optimize import minimize

    print(f"orvane {orvane.__version__}, SciPy {scipy.__version__}, NumPy {np.__version__}, "
          f"Python {sys.version.split()[0]}")
    checked, rows, counts = [], [], []
    for name, fun, x0, bounds, constraints, methods in CASES:
        for method in methods:
            extra = {}
            if bounds is not None:
                extra["bounds"] = bounds
            if constraints is not None:
                extra["constraints"] = constraints
            label = f"{name} {method}"
            f_o = lambda: minimize(fun, x0, method=method, **extra)  # noqa: E731
            f_s = lambda: so.minimize(fun, x0, method=method, **extra)  # noqa: E731
            text, done = compare(label, (f_o, f_s), (fun, bounds, constraints, method), args.repeat)
            rows.append((label, text))
            if done is not None:
                mark, ratio, r_o, r_s = done
                checked.append((name, method, mark, ratio))
                counts.append((label, r_o.nfev, r_s.nfev))
    print()
    header = (f"{'case method':<25} | {'orvane ms':>10} {'nfev':>6} {'nit':>5} {'fun':>11} | "
              f"{'scipy ms':>10} {'nfev':>6} {'nit':>5} {'fun':>11} | {'scipy/orvane':>12}")
    print(f"best of {args.repeat} rounds, the two sides alternating")
    print(header)
    print("-" * len(header))
    for label, text in rows:
        print(f"{label:<25} | {text}")
    print("* one side did not report success: the two did different work, and the row gives no ratio")
    starred = [f"{c} {k}" for c, k, m, _ in checked if m == "*"]
    print(f"differs: each side stops by its own default tolerances and budgets: the evaluation counts differ on "
          f"{sum(1 for _, a, b in counts if a != b)} of {len(counts)} rows (nfev above); on the {len(starred)} rows "
          f"marked * ({', '.join(starred) or 'none'}) one side did not report success")
    print()
    print("scipy / orvane as docs/benchmarks.md gives it (each ratio named by its row's figure label)")
    for title, cases in PAGE_GROUPS:
        same = [(f"{c} {k}", r) for c, k, m, r in checked if c in cases and m == ""]
        other = [f"{c} {k}" for c, k, m, r in checked if c in cases and m]
        print(f"  {title}: same minimum {span(same)}" + (f"; marked *, no ratio: {', '.join(other)}" if other else ""))
    for title, case, method in PAGE_ROWS:
        got = [format_ratio(r) if r is not None else "no ratio (*)" for c, k, m, r in checked
               if (c, k) == (case, method)]
        print(f"  {title}: {got[0] if got else 'no ratio'} ({case} {method})")

if __name__ == "__main__":
    sys.exit(exit_status(main()))
