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

Before timing, each pair is checked: a call that raises or returns a NaN
value gets no ratio (the row says why). A row where both report success and
reach the same minimum (|f_orvane - f_scipy| <= 1e-6 + 1e-6 |f_scipy|) is
like for like; a row where one side did not report success is marked "*",
and one where both did but at different values "!": there the two did
different work, and the row's ratio says so. The summary at the end gives
the ratios as docs/benchmarks.md groups them.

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

from benchkit import add_build_argument, side_by_side, use_build  # noqa: E402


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


def check(r_o, r_s):
    """(mark, reason) of a pair of results: mark None where no ratio may be printed."""
    for side, r in (("orvane", r_o), ("scipy", r_s)):
        if isinstance(r, Exception):
            return None, f"{side} raised {type(r).__name__}: {r}"
        if not np.isfinite(r.fun):
            return None, f"{side} returned f = {r.fun}"
    if not (r_o.success and bool(r_s.success)):
        return "*", "one side did not report success"
    if abs(r_o.fun - r_s.fun) > ATOL + RTOL * abs(r_s.fun):
        return "!", f"both report success at different values, {abs(r_o.fun - r_s.fun):.1e} apart"
    return "", "same minimum"


def call(f):
    try:
        return f()
    except Exception as e:  # a failed call is reported, never timed
        return e


def span(values):
    return f"{min(values):.2f} to {max(values):.2f} ({len(values)} rows)" if values else "no rows"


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
          f"Python {sys.version.split()[0]}; best of {args.repeat} rounds, the two sides alternating")
    header = (f"{'case':<12} {'method':<12} | {'orvane ms':>10} {'nfev':>6} {'nit':>5} {'fun':>11} | "
              f"{'scipy ms':>10} {'nfev':>6} {'nit':>5} {'fun':>11} | {'scipy/orvane':>12}")
    print(header)
    print("-" * len(header))
    ratios = []
    for name, fun, x0, bounds, constraints, methods in CASES:
        for method in methods:
            extra = {}
            if bounds is not None:
                extra["bounds"] = bounds
            if constraints is not None:
                extra["constraints"] = constraints
            f_o = lambda: minimize(fun, x0, method=method, **extra)  # noqa: E731
            f_s = lambda: so.minimize(fun, x0, method=method, **extra)  # noqa: E731
            r_o, r_s = call(f_o), call(f_s)
            mark, reason = check(r_o, r_s)
            if mark is None:
                print(f"{name:<12} {method:<12} | no ratio: {reason}")
                continue
            (t_o, t_s), _, (r_o, r_s) = side_by_side([f_o, f_s], args.repeat)
            ratio = t_s / t_o
            ratios.append((name, method, mark, ratio))
            note = "" if not mark or mark == "*" else f"  ({reason})"
            print(f"{name:<12} {method:<12} | {t_o * 1e3:10.3f} {r_o.nfev:6d} {r_o.nit:5d} {r_o.fun:11.3e} | "
                  f"{t_s * 1e3:10.3f} {r_s.nfev:6d} {r_s.nit:5d} {r_s.fun:11.3e} | {ratio:10.2f}x {mark}{note}")
    print("* one side did not report success; ! both did, at different values: the two did different work")
    print()
    print("scipy / orvane as docs/benchmarks.md gives it (the range over the rows of one run)")
    for label, cases in PAGE_GROUPS:
        same = [r for c, _, m, r in ratios if c in cases and m == ""]
        other = [f"{r:.2f}{m}" for c, _, m, r in ratios if c in cases and m]
        print(f"  {label}: same minimum {span(same)}" + (f"; marked rows {', '.join(other)}" if other else ""))
    for label, case, method in PAGE_ROWS:
        got = [f"{r:.2f}{m}" for c, k, m, r in ratios if (c, k) == (case, method)]
        print(f"  {label}: {got[0] if got else 'no ratio'}")


if __name__ == "__main__":
    main()
