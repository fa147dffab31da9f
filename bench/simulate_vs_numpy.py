"""Package-level path simulators against vectorised NumPy exact GBM.

Nanoseconds per simulated value (every value of the returned array, row 0
included), best of several runs, both sides called from Python and timed the
same way, interleaved run by run so that a busy machine hurts both alike:
  * simulate_gbm, one asset, 10,000 paths x 252 steps, and ten assets at
    correlation 0.3, 1,000 paths x 252 steps, against NumPy's exact lognormal
    GBM: Generator(MT19937).standard_normal (NumPy's ziggurat, a different
    normal method from our inverse cumulative normal of each MT19937
    uniform), a Cholesky product for the correlated case, cumsum and exp;
  * simulate_heston (qem), simulate_gjr, simulate_ou and simulate_merton on the
    one-asset shape, ours only (NumPy has no peer for them).

Beside each time: the mean terminal value, against its exact expectation
where one exists, and how many standard errors of the mean apart they are.
Before timing, each GBM side's paths are checked: finite, and the mean
terminal value within 5 standard errors of its exact expectation; a pair
where a side fails gets no ratio. The ratio is NumPy's time over orvane's
(above 1: orvane is faster), of the best times. Both GBM sides allocate one
result array per call. NumPy is a peer here only.

usage: bench/.peers/bin/python bench/simulate_vs_numpy.py [--build DIR] [--repeat 7]
"""

import argparse
import math
import time

import numpy as np

from benchkit import add_build_argument, use_build_from_argv

use_build_from_argv()  # before orvane is imported

import orvane  # noqa: E402

S0, MU, SIGMA, HORIZON, STEPS = 100.0, 0.05, 0.2, 1.0, 252


def numpy_gbm(generator, initial, drift, volatility, factor, paths):
    n = len(initial)
    dt = HORIZON / STEPS
    z = generator.standard_normal((paths, STEPS, n))
    if factor is not None:
        z = z @ factor.T
    increments = dt * (drift - 0.5 * volatility**2) + np.sqrt(dt) * volatility * z
    out = np.empty((paths, STEPS + 1, n))
    out[:, 0, :] = initial
    np.cumsum(increments, axis=1, out=out[:, 1:, :])
    np.exp(out[:, 1:, :], out=out[:, 1:, :])
    out[:, 1:, :] *= initial
    return out


def best_of(fns, repeat):
    """Best wall time in ns of each function, runs interleaved (the order reversed every other round); and each
    function's last result."""
    best = [float("inf")] * len(fns)
    results = [None] * len(fns)
    for k in range(repeat):
        for i in (range(len(fns)) if k % 2 == 0 else reversed(range(len(fns)))):
            fn = fns[i]
            start = time.perf_counter_ns()
            results[i] = fn()
            best[i] = min(best[i], time.perf_counter_ns() - start)
    return best, results


def main():
    parser = argparse.ArgumentParser()
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    repeat = args.repeat

    print(f"best of {repeat} rounds, the sides alternating; ratio = numpy / orvane (above 1: orvane faster)")
    print(f"{'case':<36}{'side':<44}{'ns/value':>10}{'mean S_T':>14}{'exact E[S_T]':>14}{'z':>6}")

    def z_score(terminal, exact):
        terminal = np.asarray(terminal, dtype=np.float64)
        if not np.all(np.isfinite(terminal)):
            return math.nan
        return (terminal.mean() - exact) / (terminal.std(ddof=1) / math.sqrt(terminal.size))

    def row(case, side, ns, values, mean, exact, z=None):
        exact_text = f"{exact:14.4f}" if exact is not None else f"{'':>14}"
        z_text = f"{z:6.1f}" if z is not None else ""
        print(f"{case:<36}{side:<44}{ns / values:10.2f}{mean:14.4f}{exact_text}{z_text}")

    def checked(fns, terminal, exact):
        """Checks one call of each GBM side before timing: '' where both pass, else why not."""
        problems = []
        for side, fn in zip(("orvane", "numpy"), fns):
            try:
                z = z_score(terminal(fn()), exact)
            except Exception as e:  # a failed call is reported, never timed
                problems.append(f"{side} raised {type(e).__name__}: {e}")
                continue
            if not abs(z) <= 5.0:
                problems.append(f"{side}'s mean terminal value is {z:.1f} standard errors from the exact one")
        return "; ".join(problems)

    def ratio(case, ours, theirs, problem):
        if problem:
            print(f"{case:<36}{'ratio':<44}  no ratio: {problem}")
        else:
            print(f"{case:<36}{'ratio numpy / orvane':<44}{theirs / ours:10.2f}")

    # one asset
    paths = 10_000
    values = paths * (STEPS + 1)
    generator = np.random.Generator(np.random.MT19937(42))
    one = np.array([S0])
    fns = [
        lambda: orvane.simulate_gbm([S0], [MU], [SIGMA], HORIZON, STEPS, paths, 42),
        lambda: numpy_gbm(generator, one, np.array([MU]), np.array([SIGMA]), None, paths),
    ]
    exact = S0 * math.exp(MU * HORIZON)
    problem = checked(fns, lambda out: out[:, -1, 0], exact)
    (ours, theirs), (a, b) = best_of(fns, repeat)
    case = "gbm, 1 asset, 10000 x 252"
    row(case, "simulate_gbm", ours, values, a[:, -1, 0].mean(), exact, z_score(a[:, -1, 0], exact))
    row("", "numpy exact GBM (MT19937 ziggurat)", theirs, values, b[:, -1, 0].mean(), exact,
        z_score(b[:, -1, 0], exact))
    ratio(case, ours, theirs, problem)

    # ten correlated assets
    n, rho, paths10 = 10, 0.3, 1_000
    correlation = np.full((n, n), rho) + (1 - rho) * np.eye(n)
    factor = np.linalg.cholesky(correlation)
    initial = np.linspace(50.0, 150.0, n)
    drift = np.full(n, MU)
    vol = np.linspace(0.1, 0.4, n)
    values10 = paths10 * (STEPS + 1) * n
    flat = correlation.ravel()
    fns = [
        lambda: orvane.simulate_gbm(initial, drift, vol, HORIZON, STEPS, paths10, 42, correlation=flat),
        lambda: numpy_gbm(generator, initial, drift, vol, factor, paths10),
    ]
    exact = initial[-1] * math.exp(MU * HORIZON)
    problem = checked(fns, lambda out: out[:, -1, -1], exact)
    (ours, theirs), (a, b) = best_of(fns, repeat)
    case = "gbm, 10 assets rho 0.3, 1000 x 252"
    row(case, "simulate_gbm (asset 10)", ours, values10, a[:, -1, -1].mean(), exact, z_score(a[:, -1, -1], exact))
    row("", "numpy exact GBM + Cholesky (asset 10)", theirs, values10, b[:, -1, -1].mean(), exact,
        z_score(b[:, -1, -1], exact))
    ratio(case, ours, theirs, problem)

    # the other simulators on the one-asset shape
    r, q = 0.05, 0.0
    others = [
        ("simulate_heston (qem), [S, v] rows",
         lambda: orvane.simulate_heston(S0, 0.04, r, q, 1.5, 0.04, 0.5, -0.7, HORIZON, STEPS, paths, 42),
         2 * values, lambda out: out[:, -1, 0].mean(), S0 * math.exp((r - q) * HORIZON)),
        ("simulate_gjr (FullTruncation), [S, v]",
         lambda: orvane.simulate_gjr(S0, 1e-4, r, q, 2e-6, 0.05, 0.9, 0.05, 0.0, HORIZON, STEPS, paths, 42),
         2 * values, lambda out: out[:, -1, 0].mean(), S0 * math.exp((r - q) * HORIZON)),
        ("simulate_ou",
         lambda: orvane.simulate_ou(1.0, 0.5, 2.0, 0.3, HORIZON, STEPS, paths, 42),
         values, lambda out: out[:, -1].mean(), 0.5 + 0.5 * math.exp(-2.0 * HORIZON)),
        ("simulate_merton",
         lambda: orvane.simulate_merton(S0, MU, SIGMA, 0.5, -0.1, 0.15, HORIZON, STEPS, paths, 42),
         values, lambda out: out[:, -1].mean(), S0 * math.exp(MU * HORIZON)),
    ]
    times, results = best_of([fn for _, fn, _, _, _ in others], repeat)
    for (name, _, count, mean, exact), ns, out in zip(others, times, results):
        row("others, 10000 x 252", name, ns, count, mean(out), exact)


if __name__ == "__main__":
    main()
