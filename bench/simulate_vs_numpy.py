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

Before timing, NumPy's paths are checked twice, each check printing one line
(`peer checked: ...` or `peer check failed: ...; no ratio`): every value of
one call at the benchmark's size a number, and each asset's mean terminal
value, over 20 (one asset) or 100 (ten assets) such calls, within 4 of its
own standard errors of the exact expectation S_0 e^(mu T), a tolerance under
0.6% (so that paths 1% off fail). orvane's paths at the benchmark's size
must lie within 5 standard errors of it. A pair where a check fails, or
whose NumPy call raises while timed, gets no ratio and the run goes on.
The ratio is NumPy's time over orvane's (above 1: orvane is faster), of the
best times. Both GBM sides allocate one result array per call. NumPy is a
peer here only.

usage: bench/.peers/bin/python bench/simulate_vs_numpy.py [--build DIR] [--repeat 7]
"""

import argparse
import math
import time
import sys

import numpy as np

from benchkit import (add_build_argument, exit_status, call_peer_checked, check_closed_form, check_finite, ratio_text,
                      timed_failure, use_build_from_argv)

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


def closed_form_check(label, call, calls, initial, horizon_growth):
    """NumPy's mean terminal value of every asset over `calls` calls, against S_0 e^(mu T): the asset farthest from
    it, in its own standard errors, gives the line (check_closed_form, 4 standard errors)."""
    total, total_sq, count = 0.0, 0.0, 0
    for _ in range(calls):
        out, failed = call_peer_checked(label, call, "NumPy")
        if failed is not None:
            return failed
        terminal = np.asarray(out, dtype=np.float64)[:, -1, :]
        total, total_sq, count = total + terminal.sum(axis=0), total_sq + (terminal**2).sum(axis=0), \
            count + terminal.shape[0]
    mean = total / count
    error = np.sqrt(np.maximum(total_sq / count - mean**2, 0.0) * count / (count - 1) / count)
    exact = np.asarray(initial, dtype=np.float64) * horizon_growth
    z = np.abs(mean - exact) / error
    worst = int(np.argmax(np.where(np.isfinite(z), z, np.inf)))
    asset = f"asset {worst + 1}'s " if len(exact) > 1 else ""
    return check_closed_form(label, mean[worst], error[worst], exact[worst],
                             f"NumPy ({count} paths, {asset}mean S_T)", "S_0 e^(mu T)")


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


def z_score(terminal, exact):
    """How many standard errors of the mean the terminal values' mean lies from `exact` (NaN where one is not a
    number)."""
    terminal = np.asarray(terminal, dtype=np.float64)
    if not np.all(np.isfinite(terminal)):
        return math.nan
    return (terminal.mean() - exact) / (terminal.std(ddof=1) / math.sqrt(terminal.size))


def row(case, side, ns, values, mean, exact, z=None):
    exact_text = f"{exact:14.4f}" if exact is not None else f"{'':>14}"
    z_text = f"{z:6.1f}" if z is not None else ""
    print(f"{case:<36}{side:<44}{ns / values:10.2f}{mean:14.4f}{exact_text}{z_text}")


class GbmCase:
    """One GBM comparison: its figure's label, the row's name, the two sides' names and calls, the values a call
    returns, the asset shown, the initial values and the number of calls the closed-form check averages."""

    def __init__(self, label, case, sides, fns, values, asset, initial, calls):
        self.label, self.case, self.sides, self.fns = label, case, sides, fns
        self.values, self.asset, self.initial, self.calls = values, asset, initial, calls
        self.exact = initial[asset] * math.exp(MU * HORIZON)

    def terminal(self, out):
        return out[:, -1, self.asset]


def gbm_cases():
    """One asset, 10,000 paths; ten correlated assets, 1,000 paths."""
    generator = np.random.Generator(np.random.MT19937(42))
    paths, n, rho, paths10 = 10_000, 10, 0.3, 1_000
    one = np.array([S0])
    correlation = np.full((n, n), rho) + (1 - rho) * np.eye(n)
    factor = np.linalg.cholesky(correlation)
    initial = np.linspace(50.0, 150.0, n)
    drift = np.full(n, MU)
    vol = np.linspace(0.1, 0.4, n)
    flat = correlation.ravel()
    return [
        GbmCase("gbm, 1 asset", "gbm, 1 asset, 10000 x 252", ("simulate_gbm", "numpy exact GBM (MT19937 ziggurat)"),
                [lambda: orvane.simulate_gbm([S0], [MU], [SIGMA], HORIZON, STEPS, paths, 42),
                 lambda: numpy_gbm(generator, one, np.array([MU]), np.array([SIGMA]), None, paths)],
                paths * (STEPS + 1), 0, one, 20),
        GbmCase("gbm, 10 assets", "gbm, 10 assets rho 0.3, 1000 x 252",
                ("simulate_gbm (asset 10)", "numpy exact GBM + Cholesky (asset 10)"),
                [lambda: orvane.simulate_gbm(initial, drift, vol, HORIZON, STEPS, paths10, 42, correlation=flat),
                 lambda: numpy_gbm(generator, initial, drift, vol, factor, paths10)],
                paths10 * (STEPS + 1) * n, n - 1, initial, 100),
    ]


def check_case(c):
    """Checks NumPy's paths (whole output, then against the closed form) and orvane's; prints each peer check's
    line and returns '' where all pass, else why not."""
    out, failed = call_peer_checked(c.label, c.fns[1], "NumPy")
    finite = failed if failed is not None else check_finite(
        c.label, [np.asarray(out, dtype=np.float64).ravel()], "NumPy")
    print(finite.line)
    closed = closed_form_check(c.label, c.fns[1], c.calls, c.initial, math.exp(MU * HORIZON)) if finite else None
    if closed is not None:
        print(closed.line)
    problems = [] if finite and closed else ["NumPy's check failed"]
    z = z_score(c.terminal(c.fns[0]()), c.exact)
    if not abs(z) <= 5.0:
        problems.append(f"orvane's mean terminal value is {z:.1f} standard errors from the exact one")
    return "; ".join(problems)


def time_case(c, repeat):
    """best_of with NumPy's call wrapped: (times, results, None), or (None, None, why) where it raised."""
    timed, why = timed_failure(c.fns, {1}, c.label, "NumPy", best_of, repeat)
    return (None, None, why) if why else (*timed, None)


def print_ratio(c, ours, theirs, problem):
    text = ratio_text(None if problem else theirs, ours, label=c.label)
    if problem:
        shown = problem if problem.startswith("peer failed") else f"no ratio: {problem}"
        print(f"{c.case:<36}{'ratio':<44}  {shown}")
    else:
        print(f"{c.case:<36}{'ratio numpy / orvane':<44}{text:>10}")


def run_gbm(repeat):
    cases = gbm_cases()
    problems = [check_case(c) for c in cases]
    print()
    print(f"best of {repeat} rounds, the sides alternating; ratio = numpy / orvane (above 1: orvane faster)")
    print(f"{'case':<36}{'side':<44}{'ns/value':>10}{'mean S_T':>14}{'exact E[S_T]':>14}{'z':>6}")
    for c, problem in zip(cases, problems):
        times, results, failure = (None, None, None) if problem else time_case(c, repeat)
        if times is not None:
            for shown, side, t, out in zip((c.case, ""), c.sides, times, results):
                terminal = c.terminal(out)
                row(shown, side, t, c.values, terminal.mean(), c.exact, z_score(terminal, c.exact))
        print_ratio(c, *(times or (None, None)), problem or failure)
    print("differs: gbm: NumPy draws its normals by its ziggurat from Generator(MT19937) (not default_rng's PCG64), "
          "orvane by the inverse cumulative normal of each MT19937 uniform; both take exact lognormal steps")


def run_others(repeat):
    """The other simulators on the one-asset shape, orvane alone."""
    r, q, paths = 0.05, 0.0, 10_000
    values = paths * (STEPS + 1)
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


def main():
    parser = argparse.ArgumentParser()
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    run_gbm(args.repeat)
    run_others(args.repeat)


if __name__ == "__main__":
    sys.exit(exit_status(main()))
