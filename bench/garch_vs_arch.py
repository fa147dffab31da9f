"""orvane.chart.garch11_fit against arch's zero-mean normal GARCH(1,1) fit.

Four tables.

1. Ordinary series: both fit the same simulated GARCH(1,1) returns (omega 0.02,
   alpha 0.08, beta 0.9, in percent units, which arch prefers) of 2,500 and
   100,000 observations. Both start the likelihood recursion from a backcast,
   but not the same one: orvane from the mean of all squared returns, arch from
   its own weighted mean of the first ones; and each stops by its own rule. So
   the two fits end at different points (at 2,500 returns visibly so), the
   parameters agree closely but not exactly and the likelihoods nearly: the
   times are of two fits of one model, not of one computation. arch's total
   log-likelihood is turned into orvane's form (per return, without the
   constant ln(2 pi)/2).

2. Edge cases: series whose fit ends on the persistence cap (the variance
   triples halfway), 100,000 returns of nearly constant magnitude, a Student-t
   ARCH(1) series whose maximum lies on beta = 0, series with a level or
   variance shift whose supremum lies on alpha = 0 with omega -> 0, and a
   Gaussian series whose maximum has a very small alpha.

3. Zero-heavy series (orvane alone): Gaussian returns of 2,000 and 100,000
   with the middle 90% or half, or the first 90%, set to exactly 0, and a
   burst followed by zeros (a refusal), each against an ordinary fit of the
   same length: the docs bound the ratio by 3.

4. (--sweep N) N simulated series, Gaussian and Student-t(5) innovations, 250
   to 20,000 returns, persistence 0.8 to 0.995, one in four with a level or a
   variance shift: orvane's shortfall per return against the best point known,
   its failures and its time.

The shortfall is measured in orvane's own likelihood (recursion from the mean
square). arch starts its recursion from another backcast, and builds older
than that backcast from omega, so their shortfalls include that difference of
objectives; their times compare directly.

The best point known is found independently of orvane: SciPy's L-BFGS-B with
an analytic gradient (the recursions run by scipy.signal.lfilter) over
(omega / s2, persistence, alpha share) in a box with omega down to 1e-14 s2,
from the ten best points of a 405-point grid, each restarted from its end
until it gains nothing. orvane's own likelihood (recursion from the mean
square) is the measure for both.

Before the first table's timings each side fits once and arch's fit is checked, one line a check (`peer checked:
LENGTH: WHAT ...` or `peer check failed: LENGTH: WHAT ...; no ratio`): its parameters, log-likelihood and every
conditional volatility are numbers; it converged; each parameter, the log-likelihood per return and its first
conditional variance lie within half their gap of orvane's value (the first variance: of the mean square) moved by
that gap, measured once at each length on these fixed-seed returns (GAPS, printed above the table: the backcasts and
stopping rules make it); and its conditional volatilities are the recursion of its own parameters from its first
variance, to rounding. A timed fit returns its values (orvane's parameters and log-likelihood; arch's parameters,
log-likelihood, conditional volatilities, convergence flag and evaluation count), read from the fit inside the timing.
Every timed fit of each side, in every round, is held as it returns, outside the clock and before the next fit, bit
for bit to that side's untimed, checked fit (both fits are deterministic: "2,500 returns: timed calls", each line
after "the timed calls' results: "), its evaluation count too, so that a fit that stops sooner, which can stay within
every gap, fails. A pair whose check fails, untimed or timed, or whose arch fit raises while timed, gets no ratio, and
the run goes on; the command then exits 1. The edge cases' and the sweep's fits, timed alone, are held alike to their
untimed fits.

The third table fits each series once untimed before its timings and checks the fit (`peer checked: zero-heavy
100,000, middle 90% zero: ...`): the burst refused, every other series fitted, its parameters numbers and its
log-likelihood its likelihood recomputed here at its point (LIKELIHOOD_ROUNDING); every timed fit of each series, held
as it returns, must be bit for bit its untimed fit (the same refusal). A series whose check fails, or whose ordinary
fit's does, gets no ratio. Each ratio of the first and third tables is recorded under its
label ("2,500 returns", "zero-heavy 100,000, middle 90% zero").

Timings are the best wall time of --repeat fits, each on the same NumPy array. Where two times make a ratio
(orvane against arch in the first table, a zero-heavy series against an ordinary one in the third) they are
taken side by side: each round fits once with each, in turn, so that a load coming and going on a shared
machine falls on both alike. --clock cpu times those two tables in the process's CPU time instead (both
libraries fit on the calling thread), which other processes on a busy machine disturb far less.
To time another build, such as the previous release, name it with --build DIR.

arch and SciPy are benchmark peers only: the tests never need them.

usage: bench/.peers/bin/python bench/garch_vs_arch.py [--build DIR] [--repeat 3] [--clock wall|cpu] [--sweep 60]
"""

import argparse
import math
import time
import sys

import numpy as np

from collections import namedtuple

from benchkit import (PeerCheck, Same, add_build_argument, exit_status, call_peer_checked, check_all,
                      check_each_within, check_finite, check_gap, check_within, figure_text, format_ratio,
                      no_warnings, ratio_text, time_sides, use_build)

OMEGA, ALPHA, BETA = 0.02, 0.08, 0.9
CAP = 0.99999999
HALF_LOG_2PI = 0.5 * math.log(2.0 * math.pi)


def simulate(n, seed=20240611, omega=OMEGA, alpha=ALPHA, beta=BETA, student=None):
    rng = np.random.default_rng(seed)
    if student is None:
        z = rng.standard_normal(n)
    else:
        z = rng.standard_t(student, n) / math.sqrt(student / (student - 2.0))
    r = np.empty(n)
    h = omega / (1.0 - alpha - beta)
    for t in range(n):
        r[t] = math.sqrt(h) * z[t]
        h = omega + alpha * r[t] * r[t] + beta * h
    return r


def variance_triples(n, seed=1, scale=0.01):
    """Gaussian returns whose variance triples halfway: with these seeds the fit ends on the persistence cap."""
    r = scale * np.random.default_rng(seed).standard_normal(n)
    r[n // 2:] *= math.sqrt(3.0)
    return r


def nearly_constant(n=100_000, seed=2):
    """+-0.01 with 1e-4 noise."""
    rng = np.random.default_rng(seed)
    return 0.01 * np.where(rng.random(n) < 0.5, -1.0, 1.0) + 1e-4 * rng.standard_normal(n)


def shifted(n, seed, kind, at=0.5, size=2.0):
    """Gaussian returns with a level (kind "level") or variance ("variance") shift in the part before `at`."""
    r = 0.01 * np.random.default_rng(seed).standard_normal(n)
    m = int(n * at)
    if kind == "level":
        r[:m] += 0.01 * size
    else:
        r[:m] *= size
    return r


EDGE_CASES = [
    ("variance triples, 3,000 (cap)", lambda: variance_triples(3000, 1, 1.0)),
    ("variance triples, 5,540 (cap)", lambda: variance_triples(5540, 4, 1.0)),
    ("variance triples, 14,813 (cap)", lambda: variance_triples(14813, 12, 1.0)),
    ("exploding, 1,000", lambda: np.array([1.01**t * (1 if t % 2 else -1) * (1 + 0.3 * ((t * 7) % 5))
                                           for t in range(1000)])),
    ("+-0.01 with 1e-4 noise, 100,000", nearly_constant),
    ("t(5) ARCH(1), 5,415", lambda: simulate(5415, 5, 1.03e-5, 0.02, 0.0, student=5)),
    ("level shift, 5,000", lambda: shifted(5000, 3, "level")),
    ("variance shift, 5,000", lambda: shifted(5000, 4, "variance")),
    ("variance shift, 100,000", lambda: shifted(100_000, 5, "variance", 0.3, 1.5)),
    ("small alpha, 2,500", lambda: simulate(2500, 11, 2e-6, 0.003, 0.99)),
    ("N(0,1) x 1e-100, 2,500", lambda: 1e-100 * np.random.default_rng(6).standard_normal(2500)),
    ("N(0,1) x 1e78, 2,500", lambda: 1e78 * np.random.default_rng(6).standard_normal(2500)),
]


def sweep_series(k):
    """The k-th sweep series and its description."""
    p = np.random.default_rng(10_000 + k)
    n = [250, 1000, 2500, 5000, 20_000][k % 5]
    student = 5 if k % 2 else None
    persistence = p.uniform(0.8, 0.995)
    alpha = p.uniform(0.01, min(0.2, persistence))
    r = simulate(n, k, 1e-6 * (1.0 - persistence), alpha, persistence - alpha, student)
    label = f"{'t5' if student else 'N'} a{alpha:.3f} b{persistence - alpha:.3f}"
    if k % 4 == 3:
        kind = "level" if k % 8 == 3 else "variance"
        m = int(n * p.uniform(0.2, 0.8))
        if kind == "level":
            r[:m] += 2.0 * math.sqrt(1e-6)
        else:
            r[:m] *= p.uniform(1.5, 3.0)
        label += f" {kind} shift"
    return n, label, r


# ---- the best point known, independently of orvane ----

def cost_and_gradient(r2, s2, v):
    """orvane's cost (recursion from h_0 = s2) at (omega / s2, persistence, share) and its gradient."""
    from scipy.signal import lfilter

    w, p, s = v
    omega, alpha = s2 * w, p * s
    beta = p - alpha
    n = len(r2)
    h = np.empty(n)
    h[0] = s2
    h[1:] = lfilter([1.0], [1.0, -beta], omega + alpha * r2[:-1], zi=[beta * s2])[0]
    if not np.all(h > 0) or not np.all(np.isfinite(h)):
        return np.inf, np.zeros(3)
    q = r2 / h
    f = np.sum(np.log(h) + q) / (2 * n)
    a = (1 - q) / h
    d = [np.zeros(n) for _ in range(3)]
    for target, x in zip(d, (np.ones(n - 1), r2[:-1], h[:-1])):
        target[1:] = lfilter([1.0], [1.0, -beta], x)
    g_omega, g_alpha, g_beta = (np.dot(a, x) / (2 * n) for x in d)
    return f, np.array([s2 * g_omega, s * g_alpha + (1 - s) * g_beta, p * (g_alpha - g_beta)])


def best_known(r, omega_floor=1e-14, dense=False):
    """The highest log-likelihood per return found, and its (omega, alpha, beta).

    dense: a finer grid (the cap and more shares and intercepts), its twenty best points, finer bands and starts on
    the cap, the beta = 0 face and a constant variance, for series whose maxima lie on faces or in narrow modes.
    """
    from scipy.optimize import minimize

    r = np.asarray(r, float)
    k = 0
    with np.errstate(over="ignore", under="ignore"):
        s2 = np.mean(r * r)
    if not 2.0**-256 <= s2 <= 2.0**256:
        k = int(1 - np.frexp(np.max(np.abs(r)))[1])  # the largest return scaled to [1, 2)
    r2 = np.ldexp(r, k) ** 2
    s2 = r2.mean()
    top = CAP - 2.0**-52
    ps = [0, .2, .4, .6, .8, .9, .95, .98, .99, .995, .998, .999, .9995, .9999, .99999]
    ss = [0, .02, .05, .1, .2, .35, .5, .75, 1]
    cs = [0.3, 1, 3]
    if dense:
        ps += [.1, .3, .5, .7, .85, .97, .99999, .999999, .9999999, top]
        ss += [.005, .01, .3, .65, .9]
        cs += [0.03, 10]
    grid = []
    for p in ps:
        for s in ss:
            for c in cs:
                v = (max(c * (1 - p), omega_floor), p, s)
                grid.append((cost_and_gradient(r2, s2, v)[0], v))
    grid.sort(key=lambda e: e[0])
    # the best grid points, the best in each band of persistence and share, and points at the omega floor
    starts = [v for _, v in grid[:20 if dense else 10]]
    p_edges = [0.3, 0.6, 0.9, 0.97, 0.99, 0.997, 0.9995] if dense else [0.5, 0.9, 0.99]
    bands = {}
    for f, v in grid:
        share = 0 if v[2] == 0 else 3 if v[2] == 1 else 1 if v[2] <= 0.1 or not dense else 2
        bands.setdefault((np.searchsorted(p_edges, v[1]), share), v)
    starts += list(bands.values())
    starts += [(omega_floor, p, s) for p in (0.9, 0.98, 0.99, 0.995, 0.999, 0.9999) for s in (0, 0.02, 0.1)]
    if dense:
        starts += [(w, top, s) for w in (omega_floor, 1e-6, 1e-3) for s in (0, 0.005, 0.02, 0.1, 0.5)]
        starts += [(c * (1 - p), p, 1) for p in (0.05, 0.2, 0.5, 0.8, 0.95) for c in (0.5, 1)]
        starts += [(1.0, 0.0, 0.0), (0.5, 0.0, 0.0), (2.0, 0.0, 0.0)]
    bounds = [(omega_floor, 1e3), (0, top), (0, 1)]
    best = (np.inf, None)
    for v in starts:
        x, previous = np.array(v, float), np.inf
        for _ in range(5):
            res = minimize(lambda y: cost_and_gradient(r2, s2, y), x, jac=True, method="L-BFGS-B", bounds=bounds,
                           options=dict(ftol=1e-16, gtol=1e-13, maxiter=3000, maxcor=20))
            x = res.x
            if not previous - res.fun > 1e-13:
                break
            previous = res.fun
        if res.fun < best[0]:
            best = (res.fun, x)
    f, (w, p, s) = best
    return -f + k * math.log(2.0), (float(np.ldexp(s2 * w, -2 * k)), p * s, p - p * s)  # inf past a double


# A fit's values, what a timed fit returns (a fit object cannot be compared bit for bit): orvane's, and arch's (its
# parameters, log-likelihood, conditional volatilities, convergence flag and likelihood evaluations); a refusal's
# message.
Fit = namedtuple("Fit", "omega alpha beta log_likelihood")
ArchFit = namedtuple("ArchFit", "omega alpha beta loglikelihood volatility convergence_flag nfev")
Refusal = namedtuple("Refusal", "message")


def fit_values(fit):
    return Fit(fit.omega, fit.alpha, fit.beta, fit.log_likelihood)


def arch_values(result):
    p = result.params
    return ArchFit(float(p["omega"]), float(p["alpha[1]"]), float(p["beta[1]"]), float(result.loglikelihood),
                   np.asarray(result.conditional_volatility, dtype=np.float64), int(result.convergence_flag),
                   int(result.optimization_result.nfev))


def timed_alone(label, fn, repeat, name, peer=False):
    """One side timed alone, every timed call held to its untimed one, bit for bit (the fits are deterministic):
    (its best seconds, its untimed result), its line printed; (NaN, None) where the untimed call raised (a refusal
    of orvane's, an edge case arch fails on: no time) or the timed calls failed their check."""
    first = fn()  # raises where the fit is refused
    timing = time_sides([fn], repeat, held=[Same(first)], label=label, names=[name], peers={0} if peer else ())
    print(TIMED + timing.check.line)
    return (timing.times[0], first) if timing.ok else (math.nan, None)


def timed_fit(chart, r, repeat, label):
    try:
        t, fit = timed_alone(label, lambda: fit_values(chart.garch11_fit(r)), repeat, "orvane")
        return t, fit, None if fit else "its timed fits failed their check"
    except Exception as e:  # a refusal is a result of the table
        return math.nan, None, str(e).split(": ", 1)[-1]


def arch_fit(r, repeat, label):
    try:
        from arch import arch_model
    except ImportError:
        return math.nan, None
    scale = 1.0 / math.sqrt(np.mean(r * r))  # arch wants returns of order 1; its likelihood moves by ln(scale)
    try:
        model = arch_model(r * scale, mean="Zero", vol="GARCH", p=1, q=1, dist="normal", rescale=False)
        with no_warnings():
            t, loglikelihood = timed_alone(label, lambda: float(model.fit(disp="off").loglikelihood), repeat, "arch",
                                           peer=True)
    except Exception:  # arch's failure on an edge case is shown as no time, not raised
        return math.nan, None
    if loglikelihood is None:
        return math.nan, None
    return t, loglikelihood / len(r) + HALF_LOG_2PI + math.log(scale)


CLOCKS = {"wall": time.perf_counter, "cpu": time.process_time}
TIMED = "the timed calls' results: "


# arch's fit less orvane's on the first table's returns, measured once (the fits are deterministic on these fixed-seed
# returns): the parameters as a fraction of orvane's, the log-likelihood per return in its own units, and arch's first
# conditional variance as a fraction of the mean square (orvane's first variance). The backcasts and stopping rules
# make them; each check allows GAP_MARGIN of its gap either way around orvane's value moved by it.
GAPS = {
    2_500: {"omega": -2.126e-2, "alpha": -2.941e-2, "beta": 3.066e-3, "log-likelihood": 3.998e-4,
            "first variance": -6.194e-1},
    100_000: {"omega": -3.345e-4, "alpha": -4.600e-4, "beta": 4.837e-5, "log-likelihood": 3.721e-6,
              "first variance": -4.791e-1},
}
GAP_MARGIN = 0.5
# arch's conditional volatilities against the recursion of its own parameters from its own first variance: rounding
# alone (each step rounds a few ulps and the recursion forgets them at the rate beta; 3.8e-16 and 4.5e-16 measured)
ROUNDING = 1e-13
PARAMETERS = {"omega": "omega", "alpha": "alpha[1]", "beta": "beta[1]"}


def print_gaps():
    print("the gaps measured once, arch's fit less orvane's, from the backcasts and stopping rules (the parameters "
          "and first")
    print(f"variance relative); each check holds arch's value within {GAP_MARGIN:g} of its gap of orvane's value "
          "moved by that gap")
    lengths = sorted(GAPS)
    names = {"log-likelihood": "log-likelihood per return",
             "first variance": "arch's first variance against the mean square"}
    print(f"{'':<46}" + "".join(f"{n:>12,}" for n in lengths))
    for what in GAPS[lengths[0]]:
        print(f"{names.get(what, what):<46}" + "".join(f"{GAPS[n][what]:>+12.3e}" for n in lengths))
    print(f"volatilities: each within a relative {ROUNDING:.0e} (rounding) of the recursion of arch's own parameters "
          "from its first variance")


def own_recursion(r, omega, alpha, beta, first):
    """The conditional variances of GARCH(1,1) parameters on returns `r` from the first variance `first`."""
    h = np.empty(len(r))
    h[0] = first
    for t in range(1, len(r)):
        h[t] = omega + alpha * r[t - 1] * r[t - 1] + beta * h[t - 1]
    return h


def check_pair(label, fit, theirs, r):
    """Checks one arch fit of returns `r` against orvane's `fit`, printing one line a check: arch's output whole
    (numbers), its convergence, each parameter, the log-likelihood per return and its first variance against orvane's
    moved by the measured gap (GAPS), and its conditional volatilities against the recursion of its own parameters.
    Returns whether every check passes."""
    res, failed = call_peer_checked(label, theirs, "arch")
    if failed is not None:
        print(failed.line)
        return False
    n = len(r)
    p = {"omega": res.omega, "alpha[1]": res.alpha, "beta[1]": res.beta}
    volatility = np.asarray(res.volatility, dtype=np.float64)
    finite = check_finite(label, [[p[name] for name in PARAMETERS.values()], volatility, [res.loglikelihood]], "arch")
    print(finite.line)
    if not finite:
        return False
    gaps, guards = GAPS[n], "the backcasts and stopping rules"
    checks = [check_within(f"{label}: convergence", res.convergence_flag, 0, "0, a converged fit", "arch",
                           "'s convergence flag")]
    for what, name in PARAMETERS.items():
        checks.append(check_gap(f"{label}: {what}", p[name], getattr(fit, what), gaps[what], GAP_MARGIN, "arch",
                                guards))
    checks.append(check_gap(f"{label}: log-likelihood", res.loglikelihood / n + HALF_LOG_2PI, fit.log_likelihood,
                            gaps["log-likelihood"], GAP_MARGIN, "arch", guards + ", per return", relative=False))
    checks.append(check_gap(f"{label}: first variance", volatility[0] ** 2, float(np.mean(r * r)),
                            gaps["first variance"], GAP_MARGIN, "arch", "the backcasts",
                            ours_name="the mean square (orvane's first variance)"))
    own = own_recursion(r, p["omega"], p["alpha[1]"], p["beta[1]"], volatility[0] ** 2)
    checks.append(check_each_within(f"{label}: volatilities", volatility, np.sqrt(own), ROUNDING,
                                    f"a relative {ROUNDING:.0e} (rounding)", "arch",
                                    "the recursion of its own parameters from its first variance"))
    for check in checks:
        print(check.line)
    return all(checks)


def ordinary_table(chart, repeat, clock):
    print(f"true parameters: omega {OMEGA}, alpha {ALPHA}, beta {BETA}")
    print_gaps()
    print("orvane and arch timed side by side: each of --repeat rounds fits once with each, in turn; the ratio is of")
    print(f"the best times ({clock} time), then the median and range of the rounds' own ratios")
    header = f"{'n':>8} {'library':>7} {'time (s)':>9} {'omega':>9} {'alpha':>8} {'beta':>8} {'loglik/n':>10}"
    print(header)
    print("-" * len(header))
    try:
        from arch import arch_model
    except ImportError:
        arch_model = None
    for n in (2_500, 100_000):
        r = simulate(n)
        label = f"{n:,} returns"
        fns = [lambda: fit_values(chart.garch11_fit(r))]
        fit = fns[0]()
        ok, untimed = True, []
        if arch_model is not None:
            model = arch_model(r, mean="Zero", vol="GARCH", p=1, q=1, dist="normal", rescale=False)
            fns.append(lambda: arch_values(model.fit(disp="off")))

            def first_fit():
                untimed.append(fns[1]())
                return untimed[-1]
            with no_warnings():
                ok = check_pair(label, fit, first_fit, r)
        sides = 2 if ok and arch_model is not None else 1
        # every timed fit of each side, in every round, bit for bit its untimed, checked fit (both are deterministic)
        with no_warnings():
            timing = time_sides(fns[:sides], repeat, held=[Same(fit), *[Same(u) for u in untimed[:sides - 1]]],
                                label=f"{label}: timed calls", names=["orvane", "arch"][:sides], peers={1},
                                clock=CLOCKS[clock])
            print(TIMED + timing.check.line)
            if timing.raised and not timing.ours_raised:  # orvane alone, for its row (alone it would raise again)
                timing, sides = time_sides(fns[:1], repeat, held=[Same(fit)], label=f"{label}: timed calls",
                                           names=["orvane"], peers=(), clock=CLOCKS[clock]), 0
        if timing.ours_raised:  # its line above: no time, no ratio
            for what in ("", ": rounds' median"):
                figure_text(label + what, None)
            continue
        times = timing.times
        print(f"{n:>8} {'orvane':>7} {times[0]:>9.4f} {fit.omega:>9.5f} {fit.alpha:>8.5f} {fit.beta:>8.5f} "
              f"{fit.log_likelihood:>10.6f}")
        if arch_model is None:
            continue
        if sides < 2 or not timing.ok:
            for what in ("", ": rounds' median"):
                figure_text(label + what, None)
            why = ("arch raised while timed (above)" if sides == 0 else "no ratio: its check failed (untimed or "
                   "timed call)")
            print(f"{'':>8} {'ratio':>7}   {why}")
            continue
        a = untimed[0]
        print(f"{n:>8} {'arch':>7} {times[1]:>9.4f} {a.omega:>9.5f} {a.alpha:>8.5f} {a.beta:>8.5f} "
              f"{a.loglikelihood / n + HALF_LOG_2PI:>10.6f}")
        rounds = timing.ratios(1)  # arch / orvane within each round
        ratio = ratio_text(times[1], times[0], label=label)
        median = figure_text(label + ": rounds' median", float(np.median(rounds)))
        print(f"{'':>8} {'ratio':>7} {ratio:>9}   (arch time / orvane time; rounds: median {median}, "
              f"{format_ratio(min(rounds))} to {format_ratio(max(rounds))})")
    print("differs: the two fit one model but start the variance recursion from their own backcasts (orvane the "
          "mean of all squared returns, arch a weighted mean of the first ones) and stop by their own rules")


def edge_table(chart, repeat, with_reference):
    print()
    print("edge cases (shortfall: best log-likelihood per return known minus orvane's)")
    header = (f"{'series':<34} {'orvane s':>9} {'arch s':>8} {'alpha':>10} {'beta':>10} {'omega':>10} "
              f"{'shortfall':>10}  note")
    print(header)
    print("-" * len(header))
    for name, make in EDGE_CASES:
        r = make()
        t, fit, error = timed_fit(chart, r, repeat, f"edge case {name}: orvane")
        t_arch, _ = arch_fit(r, 1, f"edge case {name}: arch")
        short = ""
        if with_reference:
            best, _ = best_known(r)
            short = f"{best - fit.log_likelihood:10.1e}" if fit else ""
        if fit:
            print(f"{name:<34} {t:>9.3f} {t_arch:>8.3f} {fit.alpha:>10.4g} {fit.beta:>10.4g} {fit.omega:>10.3g} "
                  f"{short:>10}")
        else:
            print(f"{name:<34} {t:>9.3f} {t_arch:>8.3f} {'':>10} {'':>10} {'':>10} {'':>10}  {error}")


def zero_heavy_series(n):
    """(label, returns) of n: Gaussian returns (std 0.01, seed 1) with stretches set to exactly 0."""
    base = 0.01 * np.random.default_rng(1).standard_normal(n)
    out = [("ordinary", base)]
    for label, lo, hi in (("middle 90% zero", 0.05, 0.95), ("middle half zero", 0.25, 0.75),
                          ("first 90% zero", 0.0, 0.9)):
        r = base.copy()
        r[int(lo * n):int(hi * n)] = 0.0
        out.append((label, r))
    r = base.copy()
    r[n // 2 - 20:n // 2] *= 10.0
    r[n // 2:] = 0.0
    out.append(("burst, then zeros (refused)", r))
    return out


def fit_or_refusal(chart, r):
    """The fit's values (Fit), or its refusal (Refusal, with the message)."""
    try:
        return fit_values(chart.garch11_fit(r))
    except Exception as e:  # a refusal takes its time too
        return Refusal(str(e))


# orvane's log-likelihood per return against its likelihood recomputed here at its point (recursion from the mean
# square): the same sum in another order, whose rounding grows with the returns and with 1/h where returns are 0
# (8.0e-13 measured, at 100,000 returns, the middle half zero)
LIKELIHOOD_ROUNDING = 1e-11


def likelihood_at(r, omega, alpha, beta):
    """orvane's log-likelihood per return (without ln(2 pi)/2) of GARCH(1,1) parameters on returns `r`, its recursion
    from the mean square, computed here."""
    h = own_recursion(r, omega, alpha, beta, float(np.mean(r * r)))
    return -float(np.sum(np.log(h) + r * r / h)) / (2 * len(r))


def check_fit(label, r, result, refused):
    """Checks one fit of a zero-heavy table's series: a refusal where the series is `refused`, else a fit whose
    parameters are numbers and whose log-likelihood is its likelihood recomputed at its point (likelihood_at, within
    LIKELIHOOD_ROUNDING). Returns a PeerCheck."""
    def outcome(x):
        return "a refusal" if isinstance(x, Refusal) else "a fit"
    if refused or isinstance(result, Refusal):
        expected = "a refusal" if refused else "a fit"
        words = f"{label}: orvane's fit is {outcome(result)}, for a series it {'refuses' if refused else 'fits'}"
        if outcome(result) != expected:
            return PeerCheck(label, False, f"peer check failed: {words} ({getattr(result, 'message', result)}); "
                                           "no ratio", tolerance=expected, distance=outcome(result))
        return PeerCheck(label, True, f"peer checked: {words}", tolerance=expected, distance=expected)
    point = [result.omega, result.alpha, result.beta, result.log_likelihood]

    def at_point():
        gap = abs(likelihood_at(r, *point[:3]) - point[3]) / max(1.0, abs(point[3]))
        return check_within(label, gap, LIKELIHOOD_ROUNDING, f"a relative {LIKELIHOOD_ROUNDING:.0e} (rounding)",
                            "orvane", "'s log-likelihood against its likelihood recomputed at its point")
    return check_all(label, [lambda: check_finite(label, [point], "orvane"), at_point])


REFUSED = "burst, then zeros (refused)"


def zero_table(chart, repeat, clock):
    print()
    print("zero-heavy series against an ordinary fit of the same length, side by side: each of --repeat rounds fits")
    print(f"every series of a length once, in turn (best {clock} time; x ordinary: ratio of best times, then the median")
    print("and range of the rounds' own ratios); each series' fit is checked untimed before (the series refused where")
    print("it is, else its log-likelihood its likelihood at its point), and every timed fit held to it as it returns")
    header = f"{'n':>8} {'series':<30} {'time (s)':>9} {'x ordinary':>10} {'rounds':>6} {'range':>12}"
    print(header)
    print("-" * len(header))
    for n in (2_000, 100_000):
        series = zero_heavy_series(n)
        labels = [f"zero-heavy {n:,}, {label}" for label, _ in series]
        untimed = [fit_or_refusal(chart, r) for _, r in series]
        checks = [check_fit(label, r, fit, name == REFUSED) for label, (name, r), fit in zip(labels, series, untimed)]
        for check in checks:
            print(check.line)
        # every timed fit of each series, in every round, bit for bit its untimed, checked fit (the same refusal)
        timing = time_sides([lambda r=r: fit_or_refusal(chart, r) for _, r in series], repeat,
                            held=[Same(u) for u in untimed], label=f"zero-heavy {n:,}, timed calls",
                            names=[name for name, _ in series], labels=labels, peers=(), clock=CLOCKS[clock])
        print(TIMED + timing.check.line)
        if timing.raised:  # its line above: no times, no ratios
            for figure in labels[1:]:
                figure_text(figure, None)
                figure_text(figure + ": rounds' median", None)
            continue
        times, ratios = timing.times, [timing.ratios(k) for k in range(len(series))]
        checks = [bool(check) and passed for check, passed in zip(checks, timing.passed)]
        for (label, _), figure, t, rounds, check in zip(series, labels, times, ratios, checks):
            ok = bool(check) and bool(checks[0])  # a ratio to the ordinary fit needs both fits checked
            shown = "1.00" if label == "ordinary" else figure_text(figure, t / times[0] if ok else None)
            median = "1.00" if label == "ordinary" else figure_text(figure + ": rounds' median",
                                                                   float(np.median(rounds)) if ok else None)
            print(f"{n:>8} {label:<30} {t:>9.4f} {shown:>10} {median:>6} "
                  f"{format_ratio(min(rounds)):>5} to {format_ratio(max(rounds))}")


def sweep_table(chart, count, repeat):
    print()
    print(f"sweep of {count} series: shortfall per return against the best point known")
    header = f"{'k':>3} {'n':>6} {'series':<34} {'orvane s':>9} {'arch s':>8} {'shortfall':>10} {'arch short':>10}"
    print(header)
    print("-" * len(header))
    worst, failures, total = -math.inf, 0, 0.0
    by_n = {}
    for k in range(count):
        n, label, r = sweep_series(k)
        best, _ = best_known(r)
        t, fit, error = timed_fit(chart, r, repeat, f"sweep {k}: orvane")
        t_arch, arch_ll = arch_fit(r, 1, f"sweep {k}: arch")
        if fit is None:
            failures += 1
            print(f"{k:>3} {n:>6} {label:<34} {'failed':>9} {t_arch:>8.3f}  {error}")
            continue
        short = best - fit.log_likelihood
        worst = max(worst, short)
        total += t
        by_n.setdefault(n, []).append((t, t_arch))
        arch_short = best - arch_ll if arch_ll is not None else math.nan
        print(f"{k:>3} {n:>6} {label:<34} {t:>9.4f} {t_arch:>8.3f} {short:>10.1e} {arch_short:>10.1e}")
    print(f"worst shortfall {worst:.1e} per return, {failures} failures, total orvane time {total:.2f} s")
    for n in sorted(by_n):
        ts = np.array(by_n[n])
        print(f"  n {n:>6}: median orvane {np.median(ts[:, 0]):.4f} s, max {ts[:, 0].max():.4f} s; "
              f"median arch {np.nanmedian(ts[:, 1]):.4f} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--clock", choices=list(CLOCKS), default="wall",
                        help="what the side-by-side tables (orvane against arch, zero-heavy series) time")
    parser.add_argument("--sweep", type=int, default=0, help="number of sweep series (needs SciPy)")
    parser.add_argument("--no-reference", action="store_true", help="edge cases without the best point known")
    args = parser.parse_args()
    import warnings
    warnings.filterwarnings("ignore")  # the peers' convergence warnings; the table says how they did
    use_build(args.build)

    import orvane
    from orvane import chart

    try:
        import arch
        peer = f"arch {arch.__version__}"
    except ImportError:
        peer = "arch not installed (pip install arch)"
    print(f"orvane {orvane.__version__}, {peer}, NumPy {np.__version__}")
    print()
    started = time.perf_counter()
    ordinary_table(chart, args.repeat, args.clock)
    edge_table(chart, 1 if args.repeat > 1 else args.repeat, not args.no_reference)
    zero_table(chart, args.repeat, args.clock)
    if args.sweep:
        sweep_table(chart, args.sweep, 1)
    print(f"\n(bench ran {time.perf_counter() - started:.0f} s)")


if __name__ == "__main__":
    sys.exit(exit_status(main()))
