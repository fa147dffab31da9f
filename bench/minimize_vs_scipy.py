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
(to 1e-8), and, where both sides report
success, the same minimum: |f_orvane - f_scipy| <= 1e-6 + 1e-6 |f_scipy|. A
pair that fails, or whose SciPy call raises (before or while timed), gets no
ratio, and the run goes on; so does a row whose orvane result fails the same
tests of number, value and feasibility. A row where one side did not report
success is marked "*": the two did different work, and the row's ratio says
so. Each ratio is recorded under its row's label ("rosen2 BFGS"); the
summary at the end gives the ratios as docs/benchmarks.md groups them, each
named by its row.

Evaluation counts follow each library's own algorithm and are reported, not
tuned. SciPy is a benchmark peer only: the tests never need it.

usage: bench/.peers/bin/python bench/minimize_vs_scipy.py [--build DIR] [--repeat 20]
"""

import argparse
import os
import sys

# One BLAS thread: SciPy's L-BFGS-B makes many tiny BLAS calls, and a
# threaded BLAS on a busy machine turns each into a thread handoff (hundreds
# of times slower), which would measure the machine rather than the method.
for _var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_var, "1")

import numpy as np  # noqa: E402  (after the thread settings)

from benchkit import (add_build_argument, exit_status, call_peer_checked, check_minimum,  # noqa: E402
                      format_ratio, minimum_fault, ratio_text, side_by_side, timed_failure, use_build)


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


def check(label, r_o, r_s, fun, bounds, constraints):
    """The peer check of a pair of results (a PeerCheck, by check_minimum), and the row's mark: "" where both reach
    the same minimum, "*" where one side did not report success."""
    return check_minimum(label, r_o, r_s, fun, bounds, constraints, ATOL, RTOL, FEASIBILITY, "SciPy")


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
            r_o = call(f_o)
            own = f"raised {type(r_o).__name__}: {r_o}" if isinstance(r_o, Exception) else \
                minimum_fault(r_o, fun, bounds, constraints, FEASIBILITY)
            if own:
                rows.append((label, f"no ratio: orvane's result: {own}"))
                ratio_text(None, None, label=label)
                continue
            r_s, failed = call_peer_checked(label, f_s, "SciPy")
            peer_check, mark = (failed, None) if failed is not None else \
                check(label, r_o, r_s, fun, bounds, constraints)
            print(peer_check.line)
            timed, failure = timed_failure([f_o, f_s], {1}, label, "SciPy", side_by_side, args.repeat) \
                if peer_check else (None, "no ratio: its check failed")
            if failure:
                rows.append((label, failure))
                ratio_text(None, None, label=label)
                continue
            (t_o, t_s), _, (r_o, r_s) = timed
            ratio = ratio_text(t_s, t_o, label=label)
            checked.append((name, method, mark, t_s / t_o))
            counts.append((label, r_o.nfev, r_s.nfev))
            rows.append((label, f"{t_o * 1e3:10.3f} {r_o.nfev:6d} {r_o.nit:5d} {r_o.fun:11.3e} | "
                                f"{t_s * 1e3:10.3f} {r_s.nfev:6d} {r_s.nit:5d} {r_s.fun:11.3e} | {ratio:>12} {mark}"))
    print()
    header = (f"{'case method':<25} | {'orvane ms':>10} {'nfev':>6} {'nit':>5} {'fun':>11} | "
              f"{'scipy ms':>10} {'nfev':>6} {'nit':>5} {'fun':>11} | {'scipy/orvane':>12}")
    print(f"best of {args.repeat} rounds, the two sides alternating")
    print(header)
    print("-" * len(header))
    for label, text in rows:
        print(f"{label:<25} | {text}")
    print("* one side did not report success: the two did different work")
    starred = [f"{c} {k}" for c, k, m, _ in checked if m == "*"]
    print(f"differs: each side stops by its own default tolerances and budgets: the evaluation counts differ on "
          f"{sum(1 for _, a, b in counts if a != b)} of {len(counts)} rows (nfev above); on the {len(starred)} rows "
          f"marked * ({', '.join(starred) or 'none'}) one side did not report success")
    print()
    print("scipy / orvane as docs/benchmarks.md gives it (each ratio named by its row's figure label)")
    for title, cases in PAGE_GROUPS:
        same = [(f"{c} {k}", r) for c, k, m, r in checked if c in cases and m == ""]
        other = [f"{format_ratio(r)}{m} ({c} {k})" for c, k, m, r in checked if c in cases and m]
        print(f"  {title}: same minimum {span(same)}" + (f"; marked rows {', '.join(other)}" if other else ""))
    for title, case, method in PAGE_ROWS:
        got = [f"{format_ratio(r)}{m}" for c, k, m, r in checked if (c, k) == (case, method)]
        print(f"  {title}: {got[0] if got else 'no ratio'} ({case} {method})")

if __name__ == "__main__":
    sys.exit(exit_status(main()))
