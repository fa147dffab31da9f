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
the best wall time of several runs, nfev, nit and the final value for both
libraries, and the time ratio SciPy / orvane (above 1: orvane is faster).
The ratio column is marked "*" where one side did not report success.

Evaluation counts follow each library's own algorithm and are reported, not
tuned. SciPy is a benchmark peer only: the tests never need it.

usage: bench/.peers/bin/python bench/minimize_vs_scipy.py [--build DIR] [--repeat 5]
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

from benchkit import add_build_argument, best_time, use_build  # noqa: E402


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=5, help="runs per measurement; the best is shown")
    args = parser.parse_args()
    use_build(args.build)

    import scipy
    import scipy.optimize as so

    import orvane
    from orvane.optimize import minimize

    print(f"orvane {orvane.__version__}, SciPy {scipy.__version__}, NumPy {np.__version__}, "
          f"Python {sys.version.split()[0]}; best of {args.repeat} runs")
    header = (f"{'case':<12} {'method':<12} | {'orvane ms':>10} {'nfev':>6} {'nit':>5} {'fun':>11} | "
              f"{'scipy ms':>10} {'nfev':>6} {'nit':>5} {'fun':>11} | {'scipy/orvane':>12}")
    print(header)
    print("-" * len(header))
    for name, fun, x0, bounds, constraints, methods in CASES:
        for method in methods:
            extra = {}
            if bounds is not None:
                extra["bounds"] = bounds
            if constraints is not None:
                extra["constraints"] = constraints
            t_o, r_o = best_time(lambda: minimize(fun, x0, method=method, **extra), args.repeat)
            t_s, r_s = best_time(lambda: so.minimize(fun, x0, method=method, **extra), args.repeat)
            both = r_o.success and bool(r_s.success)
            mark = "" if both else " *"
            print(f"{name:<12} {method:<12} | {t_o * 1e3:10.3f} {r_o.nfev:6d} {r_o.nit:5d} {r_o.fun:11.3e} | "
                  f"{t_s * 1e3:10.3f} {r_s.nfev:6d} {r_s.nit:5d} {r_s.fun:11.3e} | {t_s / t_o:10.2f}x{mark}")
    print("* one side did not report success")


if __name__ == "__main__":
    main()
