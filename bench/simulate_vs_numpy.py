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

Beside each time: the mean terminal value (NumPy's of its first untimed, checked call), against its exact expectation
where one exists, and how many standard errors of the mean apart they are.

Before timing, NumPy's paths are checked, each check printing one line
(`peer checked: CASE, CHECK: ...` or `peer check failed: CASE, CHECK: ...;
no ratio`), on 20 (one asset) or 100 (ten assets) calls at the benchmark's
size, as a wrong simulator would be wrong:
  * values: every call's paths of the shape asked (paths, steps + 1,
    assets), so that a call that simulates fewer paths or steps fails, and
    every value of the first call a number;
  * mean S_T: each asset's mean terminal value within 4 of its own standard
    errors of the exact expectation S_0 e^(mu T), a tolerance under 0.6%
    (so that paths 1% off fail);
  * volatility: each asset's volatility read from its log-increments (5.04e7
    of them for one asset, 2.52e7 an asset for ten) within 5 standard
    errors of its sigma: a relative 0.05% (one asset) and 0.07% (ten);
  * correlations: each pair's correlation of log-increments within 5
    standard errors (0.0009) of 0.3;
  * covariance in time: each asset's covariance of log S at T/2 and at T,
    over every path, within 5 standard errors (1.9% for one asset, 2.7% for
    ten) of sigma^2 T/2, which a path run backwards, or one whose variance
    comes in the wrong part of the year, does not have;
  * distribution: the first call's log-increments, standardised by their
    exact mean and deviation, within the Kolmogorov-Smirnov bound that right
    draws exceed with probability 1e-6 (0.0017 for one asset; 0.0058 an
    asset for ten, which share it) of N(0, 1);
  * successive calls: the second call's values not the first's (at most a
    share of 1e-6 found in the first).
A path whose increments come in reverse order is not caught, and is not
wrong in law: the increments are independent and alike, so that reversing
them leaves the paths' distribution unchanged. orvane's paths at the
benchmark's size must lie within 5 standard errors of S_0 e^(mu T). A pair
where a check fails, or whose NumPy call raises while timed, gets no ratio
and the run goes on. The sides are timed by benchkit.time_sides. Every
timed call of each side is checked as it returns, outside the clock and
before the next call: orvane's, on one seed, must each be bit for bit its
untimed, checked paths (whose mean terminal value lies within 5 standard
errors of S_0 e^(mu T)); NumPy's, whose generator advances, by every check
above, on that one call (its values not those of the first checked call,
nor of the timed call before it), and none of its timed calls the paths of
an earlier call, timed or untimed: NumPy's side keeps a digest of each
call's paths, not a copy of them. orvane's other simulators, timed alone,
are held bit for bit to their untimed calls. The line beginning "the timed calls' results:" says
so, or names the round and the check that failed. A pair where one fails
gets no ratio. The ratio is NumPy's time over orvane's (above 1:
orvane is faster), of the best times. Both GBM sides allocate one result
array per call. NumPy is a peer here only.

usage: bench/.peers/bin/python bench/simulate_vs_numpy.py [--build DIR] [--repeat 7]
"""

import argparse
import math
import sys

import numpy as np

from benchkit import (Draws, Same, add_build_argument, exit_status, call_peer_checked, check_calls_differ,
                      check_closed_form, check_distribution, check_estimates, check_finite, digest, failed_check,
                      normal_cdfs, ratio_text, time_sides, use_build_from_argv)

use_build_from_argv()  # before orvane is imported

import orvane  # noqa: E402

S0, MU, SIGMA, HORIZON, STEPS = 100.0, 0.05, 0.2, 1.0, 252
DT = HORIZON / STEPS
HALF = STEPS // 2  # the covariance in time is read between T/2 and T
K = 5.0  # standard errors allowed for the statistics of the increments and of log S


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


class PathStatistics:
    """What NumPy's paths are checked on, gathered call by call: each asset's terminal values (sums), the variance,
    fourth central moment and correlation matrix of the log-increments (each call's, averaged over the calls),
    log(S / S_0) at T/2 and at T on every path, and the first two calls' values and the first call's
    log-increments."""

    def __init__(self):
        self.calls, self.paths, self.first, self.increments = 0, 0, [], None
        self.total = self.total_sq = self.var = self.m4 = self.corr = 0.0
        self.half, self.end, self.digests = [], [], []

    def add(self, out):
        out = np.asarray(out, dtype=np.float64)
        if len(self.first) < 2:
            self.first.append(out[:, 1:, :])
        terminal = out[:, -1, :]
        self.total, self.total_sq = self.total + terminal.sum(axis=0), self.total_sq + (terminal**2).sum(axis=0)
        log_path = np.log(out)
        increments = np.diff(log_path, axis=1).reshape(-1, out.shape[2])
        if self.calls == 0:
            self.increments = increments
        centred = increments - increments.mean(axis=0)
        cov = centred.T @ centred / (centred.shape[0] - 1)  # a matrix product: far quicker than var(axis=0) here
        var = np.diag(cov)
        squared = centred * centred
        self.var = self.var + var
        self.m4 = self.m4 + np.einsum("ij,ij->j", squared, squared) / centred.shape[0]
        self.corr = self.corr + cov / np.sqrt(np.outer(var, var))
        self.half.append(log_path[:, HALF, :] - log_path[:, 0, :])
        self.end.append(log_path[:, -1, :] - log_path[:, 0, :])
        self.calls, self.paths = self.calls + 1, self.paths + out.shape[0]


def values_check(label, out, shape):
    """A call's paths of the shape asked (paths, steps + 1, assets), so that a call doing less work is caught, and
    every value a number: a PeerCheck labelled "LABEL, values"."""
    label = f"{label}, values"
    got = np.shape(out)
    if got != shape:
        return failed_check(label, f"peer check failed: {label}: NumPy returned paths of shape {got} for the "
                                   f"{shape} asked (paths, steps + 1, assets); no ratio")
    return check_finite(label, [np.asarray(out, dtype=np.float64).ravel()], "NumPy")


def gather(label, call, calls, shape):
    """`calls` calls of NumPy's paths gathered: (PathStatistics, the check that every call's paths have the shape
    asked and the first call's values are numbers), or (None, a failed PeerCheck) where those are not, or a call
    raised."""
    stats = PathStatistics()
    for k in range(calls):
        out, failed = call_peer_checked(f"{label}, values", call, "NumPy")
        if failed is not None:
            return None, failed
        if k == 0 or np.shape(out) != shape:
            values = values_check(label, out, shape)
            if not values:
                return None, values
        stats.add(out)
        stats.digests.append(digest(out))  # no timed call may return these paths again
    return stats, values


def asset_names(n):
    return [f"asset {i + 1}" for i in range(n)] if n > 1 else None


def closed_form_check(label, stats, initial, horizon_growth):
    """NumPy's mean terminal value of every asset over the gathered calls, against S_0 e^(mu T): the asset farthest
    from it, in its own standard errors, gives the line (check_closed_form, 4 standard errors)."""
    count = stats.paths
    mean = stats.total / count
    error = np.sqrt(np.maximum(stats.total_sq / count - mean**2, 0.0) * count / (count - 1) / count)
    exact = np.asarray(initial, dtype=np.float64) * horizon_growth
    z = np.abs(mean - exact) / error
    worst = int(np.argmax(np.where(np.isfinite(z), z, np.inf)))
    asset = f"asset {worst + 1}'s " if len(exact) > 1 else ""
    return check_closed_form(f"{label}, mean S_T", mean[worst], error[worst], exact[worst],
                             f"NumPy ({count} paths, {asset}mean S_T)", "S_0 e^(mu T)")


def volatility_check(label, stats, volatility):
    """Each asset's volatility from its log-increments (the calls' mean variance over dt), within K standard errors
    (from the increments' fourth moment) of its sigma."""
    n = stats.calls * stats.increments.shape[0]
    var, m4 = stats.var / stats.calls, stats.m4 / stats.calls
    estimate = np.sqrt(var / DT)
    error = np.sqrt(np.maximum(m4 - var**2, 0.0) / n) / (2.0 * np.sqrt(var * DT))
    return check_estimates(f"{label}, volatility", estimate, error, volatility, "NumPy",
                           f"volatility ({n} log-increments)", asset_names(len(volatility)), K)


def correlation_check(label, stats, rho):
    """Each pair's correlation of log-increments (the calls' mean), within K standard errors ((1 - r^2)/sqrt(n),
    of n pairs of increments) of the correlation given."""
    n = stats.calls * stats.increments.shape[0]
    corr = stats.corr / stats.calls
    i, j = np.triu_indices(corr.shape[0], 1)
    estimate = corr[i, j]
    return check_estimates(f"{label}, correlations", estimate, (1.0 - estimate**2) / math.sqrt(n), rho, "NumPy",
                           f"correlation of log-increments ({n} a pair)",
                           [f"assets {a + 1} and {b + 1}" for a, b in zip(i, j)], K)


def time_check(label, stats, volatility):
    """Each asset's covariance of log S at T/2 and at T over every path, within K standard errors (the spread of
    the paths' products) of sigma^2 T/2: independent increments make it the variance at T/2."""
    half, end = np.concatenate(stats.half), np.concatenate(stats.end)
    products = (half - half.mean(axis=0)) * (end - end.mean(axis=0))
    p = products.shape[0]
    estimate = products.sum(axis=0) / (p - 1)
    error = products.std(axis=0, ddof=1) / math.sqrt(p)
    return check_estimates(f"{label}, covariance in time", estimate, error, volatility**2 * HALF * DT, "NumPy",
                           f"covariance of log S at T/2 and T ({p} paths)", asset_names(len(volatility)), K)


def distribution_check(label, stats, volatility):
    """The first call's log-increments of each asset, standardised by their exact mean (mu - sigma^2/2) dt and
    deviation sigma sqrt(dt), against N(0, 1) (check_distribution)."""
    w = (stats.increments - (MU - 0.5 * volatility**2) * DT) / (volatility * math.sqrt(DT))
    return check_distribution(f"{label}, distribution", [w[:, i] for i in range(w.shape[1])], normal_cdfs,
                              "N(0, 1)", "NumPy", names=asset_names(w.shape[1]))


def statistics_checks(c, stats, earlier):
    """The checks of NumPy's gathered paths of case `c` past their values, each a PeerCheck: the mean terminal
    value, the volatilities, the correlations (ten assets), the covariance in time, the distribution of the first
    call's increments, and the first call's values not `earlier`'s (an earlier call's)."""
    checks = [closed_form_check(c.label, stats, c.initial, math.exp(MU * HORIZON)),
              volatility_check(c.label, stats, c.volatility)]
    if c.rho is not None:
        checks.append(correlation_check(c.label, stats, c.rho))
    return checks + [time_check(c.label, stats, c.volatility), distribution_check(c.label, stats, c.volatility),
                     check_calls_differ(f"{c.label}, successive calls", earlier, stats.first[0], "NumPy")]


def path_checks(c):
    """The checks of NumPy's paths of case `c`, each a PeerCheck, their lines printed. The first call's values are
    kept on the case (c.checked), for the check of the timed call's."""
    stats, values = gather(c.label, c.fns[1], c.calls, c.shape)
    print(values.line)
    if stats is None:
        return [values]
    c.checked, c.untimed = stats.first[0], stats.digests
    c.numpy_terminal = np.array(stats.first[0][:, -1, c.asset])  # the table's: the timed calls' stay in their process
    checks = statistics_checks(c, stats, stats.first[1])
    for check in checks:
        print(check.line)
    return [values] + checks


TIMED = "the timed calls' results: "


def timed_path_checks(c, out, earlier):
    """NumPy's paths of one timed call checked as its untimed calls were, on that call alone (its values not
    `earlier`'s, an earlier call's): the failed PeerCheck, or True where all pass."""
    values = values_check(c.label, out, c.shape)
    if not values:
        return values
    stats = PathStatistics()
    stats.add(out)
    return next((check for check in statistics_checks(c, stats, earlier) if not check), True)


def timed_path_check(c):
    """The check of each of NumPy's timed calls of case `c`, run on each as it returns (benchkit.Draws):
    timed_path_checks, the first against the first checked call, each later one against the timed call before it.
    benchkit fails a timed call that repeats an earlier one's paths."""
    before = [c.checked]

    def peer(out):
        check = timed_path_checks(c, out, before[0])
        before[0] = np.asarray(out, dtype=np.float64)[:, 1:, :]
        return check
    return peer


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
    returns, the asset shown, the initial values, the number of calls the checks gather, each asset's volatility
    and the assets' correlation (None for one asset)."""

    def __init__(self, label, case, sides, fns, values, asset, initial, calls, volatility, rho=None):
        self.label, self.case, self.sides, self.fns = label, case, sides, fns
        self.values, self.asset, self.initial, self.calls = values, asset, initial, calls
        self.volatility, self.rho = np.asarray(volatility, dtype=np.float64), rho
        self.exact = initial[asset] * math.exp(MU * HORIZON)
        self.shape = (values // ((STEPS + 1) * len(initial)), STEPS + 1, len(initial))  # what a call returns
        self.untimed = []  # the digests of NumPy's untimed calls' paths
        self.ours = None  # orvane's untimed, checked paths (one seed: every timed call's, bit for bit)
        self.numpy_terminal = None  # the terminal values of NumPy's first untimed, checked call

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
                paths * (STEPS + 1), 0, one, 20, [SIGMA]),
        GbmCase("gbm, 10 assets", "gbm, 10 assets rho 0.3, 1000 x 252",
                ("simulate_gbm (asset 10)", "numpy exact GBM + Cholesky (asset 10)"),
                [lambda: orvane.simulate_gbm(initial, drift, vol, HORIZON, STEPS, paths10, 42, correlation=flat),
                 lambda: numpy_gbm(generator, initial, drift, vol, factor, paths10)],
                paths10 * (STEPS + 1) * n, n - 1, initial, 100, vol, rho),
    ]


def check_case(c):
    """Checks NumPy's paths (path_checks) and orvane's, keeping orvane's (c.ours); returns '' where all pass, else
    why not."""
    problems = [] if all(path_checks(c)) else ["NumPy's check failed"]
    c.ours = c.fns[0]()
    if np.shape(c.ours) != c.shape:
        problems.append(f"orvane's paths have shape {np.shape(c.ours)}, not {c.shape}")
        return "; ".join(problems)
    z = z_score(c.terminal(c.ours), c.exact)
    if not abs(z) <= 5.0:
        problems.append(f"orvane's mean terminal value is {z:.1f} standard errors from the exact one")
    return "; ".join(problems)


def time_case(c, repeat):
    """Both sides of case `c` timed side by side, orvane's every timed call bit for bit its checked paths, NumPy's
    each checked as it returns (timed_path_check): (best ns of each, None), or (None, why not), the check's line
    printed."""
    timing = time_sides(c.fns, repeat, held=[Same(c.ours), Draws(timed_path_check(c), c.untimed)], label=c.label,
                        names=["orvane", "NumPy"], peers={1})
    if timing.raised:
        return None, timing.check.line
    print(TIMED + timing.check.line)
    if not timing.ok:
        return None, "a timed call failed its check"
    return [t * 1e9 for t in timing.times], None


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
    timed = [(None, None) if problem else time_case(c, repeat) for c, problem in zip(cases, problems)]
    print()
    print(f"best of {repeat} rounds, the sides alternating; ratio = numpy / orvane (above 1: orvane faster)")
    print(f"{'case':<36}{'side':<44}{'ns/value':>10}{'mean S_T':>14}{'exact E[S_T]':>14}{'z':>6}")
    for c, problem, (times, failure) in zip(cases, problems, timed):
        if times is not None:
            for shown, side, t, terminal in zip((c.case, ""), c.sides, times, (c.terminal(c.ours), c.numpy_terminal)):
                row(shown, side, t, c.values, terminal.mean(), c.exact, z_score(terminal, c.exact))
        print_ratio(c, *(times or (None, None)), problem or failure)
    print("differs: gbm: NumPy draws its normals by its ziggurat from Generator(MT19937) (not default_rng's PCG64), "
          "orvane by the inverse cumulative normal of each MT19937 uniform; both take exact lognormal steps")


def run_others(repeat):
    """The other simulators on the one-asset shape, orvane alone, each timed call bit for bit its untimed one (one
    seed)."""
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
    untimed = [fn() for _, fn, _, _, _ in others]
    timing = time_sides([fn for _, fn, _, _, _ in others], repeat, held=[Same(out) for out in untimed],
                        label="others", names=[name for name, _, _, _, _ in others], peers=())
    print(TIMED + timing.check.line)
    if timing.raised:  # its line above: no times
        return
    for (name, _, count, mean, exact), t, out in zip(others, timing.times, untimed):
        row("others, 10000 x 252", name, t * 1e9 if timing.ok else math.nan, count, mean(out), exact)


def main():
    parser = argparse.ArgumentParser()
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    run_gbm(args.repeat)
    run_others(args.repeat)


if __name__ == "__main__":
    sys.exit(exit_status(main()))
