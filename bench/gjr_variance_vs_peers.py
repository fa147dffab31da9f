"""GJR-GARCH options and variance swaps from Python: orvane against vectorised NumPy and financepy.

One market throughout: spot 100, 5% risk-free rate, no dividends, one
Actual/365 Fixed year (15 January 2024 to 14 January 2025), continuously
compounded flat curves.

Rows (best wall time of --repeat rounds after one warm-up run, the two
sides' repetitions alternating, the order reversed every round, each timed
batch just after one untimed call of the same side; both sides called from
Python):
  gjr mc      an at-the-money European call under a GJR-GARCH process
              (daily variance 1.2e-4, omega 2e-6, alpha 0.05, beta 0.8,
              gamma 0.05, lambda 0.1, 252 days a year, FullTruncation) on
              252 steps and 10,000 paths, no antithetic paths, seed 42
              (orvane MCEuropeanGJRGARCHEngine; NumPy: the same annual
              coefficients and the same step formula, vectorised over the
              paths, one step at a time). Both return the mean and its
              standard error.
  gjr analytic the same call by orvane's AnalyticGJRGARCHEngine (no peer,
              no ratio).
  var repl    the fair variance by replication with calls at 100 to 205 and
              puts at 100 to 45 in steps of 5 on the flat 20% market, the
              strikes financepy's EquityVarianceSwap.fair_strike takes for 20
              calls and 10 puts spaced 5 around the spot (use_forward off, on
              a flat 20% EquityVolCurve); orvane ReplicatingVarianceSwapEngine
              with dk 5 on the same strikes. Each weights the options by its
              own formula: the two values differ by a relative 8.94e-5.

There is no Monte Carlo variance-swap row: orvane's MCVarianceSwapEngine
prices on a Black-Scholes process only, whose flat volatility makes every
path's variance the same constant, so a NumPy peer would be checked on a
number its paths never touch.

Before it is timed each peer value is checked; a pair that fails, or whose
peer raises, is not timed and has no ratio, and the run goes on:
  gjr mc      against orvane's analytic GJR-GARCH price: NumPy's call as
              timed, run with 64 seeds (42, the timed one, to 105: 640,000
              paths), whose mean must lie within 4 of its standard errors
              (from the runs' spread; about 0.029, 0.5% of the price) of it.
              The analytic engine reads the same GJRGARCHProcess as the Monte
              Carlo engine, and prices the daily GJR-GARCH(1,1) recursion
              over T x 252 = 252 days by a four-moment expansion; the paths
              follow the diffusion limit of that recursion (the process's
              annual coefficients, which gjr_coefficients below computes from
              the same six parameters) on 252 daily steps. Measured (NumPy,
              2,000,000 paths each): the diffusion 5.8816 (standard error
              0.0041), the daily recursion itself 5.8747 (0.0041), against the
              analytic 5.8813: gaps of 0.1 and 1.6 standard errors, a quarter
              of the check's tolerance at most. The work of both sides is
              checked too: the standard error NumPy reports, on average over
              the 64 runs, within 15% of orvane's reported one, both of
              10,000 paths (a sample standard deviation of 10,000 payoffs is
              good to about 2%; half the paths would put one 41% high).
  var repl    against orvane's replicated variance shifted by the relative
              -8.94e-5 by which financepy's weighting lies below it
              (financepy 1.1.2 against orvane, measured once), within a
              quarter of that gap (a relative 2.2e-5): a peer off by a third
              of the gap (3e-5 of the variance) either way fails.
Every number a peer returns (estimate and standard error) must be a number.
Every timed call of each side, in every round and every call of a batch, is
held as it returns, outside the clock and before the next call, bit for bit
to its side's checked result on the inputs timed: orvane's to its untimed
result, the replicated variance to financepy's checked value, the Monte
Carlo call (seed 42), its estimate and error, to NumPy's checked run at
that seed (the same seed draws the same paths). A peer right when checked
and wrong when timed, in any round, fails, and the pair has no ratio; so
does one raising while timed, its row ending with the line that names it.

numpy and financepy are benchmark peers only: the tests never need them. Run
with a Python that has both (bench/.peers/bin/python, made by
bench/make-peers.sh); without financepy its row is shown alone.

The run first sets the allocator to keep the memory a call frees for the
next call of either side, rather than return large blocks to the system
as the process's history decides (benchkit.keep_freed_memory), and says so;
--allocator default leaves glibc's default state, as in a user's process.

usage: bench/.peers/bin/python bench/gjr_variance_vs_peers.py [--build DIR] [--repeat 5]
"""

import argparse
import math
import sys

from benchkit import (Same, add_allocator_argument, add_build_argument, call_peer_checked, check_all,
                      check_runs_against, check_shifted, check_within, exit_status, no_warnings, normal_cdf, quiet,
                      ratio_text, set_allocator, time_sides, use_build)

SPOT, STRIKE, RATE, VOL = 100.0, 100.0, 0.05, 0.2
T = 1.0  # 365 days on Actual/365 Fixed
STEPS, PATHS = 252, 10_000
# daily_variance, omega, alpha, beta, gamma, lambda
GJR = (1.2e-4, 2e-6, 0.05, 0.8, 0.05, 0.1)
DAYS = 252.0
SEED = 42  # the timed runs' seed
CHECK_RUNS = 64  # seeds 42 (the timed one) to 105
# NumPy's reported standard error (the mean over the check's runs) against orvane's, both of PATHS paths: the error
# of a sample standard deviation of 10,000 payoffs is about 2%, half the paths would put it 41% high
REPORTED_ERROR_MARGIN = 0.15
# financepy's replicated variance less orvane's, relative to orvane's: the gap between the two weightings of the same
# options (financepy 1.1.2 against orvane, measured once); the check allows a quarter of it either side
REPL_GAP, REPL_MARGIN = -8.94e-5, 0.25
# the strikes financepy's fair_strike takes for 20 calls and 10 puts spaced 5 around the spot
CALLS = [100.0 + 5.0 * i for i in range(22)]
PUTS = [100.0 - 5.0 * i for i in range(12)]


def orvane_cases():
    from orvane import Settings
    from orvane.instruments import OptionType, Position, VanillaOption, VarianceSwap
    from orvane.models import GJRGARCHModel
    from orvane.pricingengines import (AnalyticGJRGARCHEngine, MCEuropeanGJRGARCHEngine,
                                       ReplicatingVarianceSwapEngine)
    from orvane.processes import BlackScholesProcess, GJRGARCHProcess
    from orvane.quotes import SimpleQuote
    from orvane.termstructures import FlatForward
    from orvane.time import Date, DayCounter

    today, expiry = Date(15, 1, 2024), Date(14, 1, 2025)
    a365 = DayCounter.actual365_fixed()
    settings = Settings()
    settings.set_evaluation_date(today)
    gjr = GJRGARCHProcess(SimpleQuote(SPOT), FlatForward(today, RATE, a365), FlatForward(today, 0.0, a365), *GJR)
    bs = BlackScholesProcess(SPOT, RATE, 0.0, VOL, today, a365)
    call = VanillaOption(OptionType.Call, STRIKE, expiry, settings)
    swap = VarianceSwap(Position.Long, 0.04, 1.0, today, expiry, settings)

    mc_engine = MCEuropeanGJRGARCHEngine(gjr, steps=STEPS, samples=PATHS, seed=SEED)
    analytic_engine = AnalyticGJRGARCHEngine(GJRGARCHModel(gjr))
    repl_engine = ReplicatingVarianceSwapEngine(bs, CALLS, PUTS, dk=5.0)

    def gjr_mc():
        call.set_mc_gjr_engine(mc_engine)  # stale: the next npv() simulates again
        return call.npv(), call.error_estimate()

    def gjr_analytic():
        call.set_gjr_engine(analytic_engine)
        return call.npv()

    def var_repl():
        swap.set_engine(repl_engine)
        return swap.variance()

    return {"gjr mc": gjr_mc, "gjr analytic": gjr_analytic, "var repl": var_repl}


def gjr_coefficients():
    """The annual coefficients of the GJR-GARCH diffusion, from the moments of the shifted shock z - lambda."""
    v0, omega, alpha, beta, gamma, lam = GJR
    cdf = normal_cdf(lam)
    density = math.exp(-lam * lam / 2.0) / math.sqrt(2.0 * math.pi)
    l2 = lam * lam
    q2 = l2 + 1.0
    q3 = lam * density + cdf + l2 * cdf
    s12 = -2.0 * lam
    s13 = -2.0 * density - 2.0 * lam * cdf
    s23 = s13 * s12 + 2.0 * cdf
    s2 = 4.0 * l2 + 2.0
    q4 = 6.0 * l2 * cdf + l2 * l2 * cdf + l2 * lam * density + 5.0 * lam * density + 3.0 * cdf
    residual = 2.0 * alpha * gamma * (s23 - s12 * s13) + alpha * alpha * (s2 - s12 * s12) + \
        gamma * gamma * (q4 - q3 * q3 - s13 * s13)
    d = DAYS
    return (v0 * d, omega * d * d, d * (beta + alpha * q2 + gamma * q3 - 1.0),
            math.sqrt(d) * (alpha * s12 + gamma * s13), math.sqrt(d) * math.sqrt(residual))


def numpy_cases():
    """NumPy's Monte Carlo call, taking its seed and returning the estimate and its standard error."""
    import numpy as np

    c0, c1, c2, c3, c4 = gjr_coefficients()
    dt = T / STEPS
    sqrt_dt = math.sqrt(dt)
    discount = math.exp(-RATE * T)

    def gjr_mc(seed):
        rng = np.random.Generator(np.random.MT19937(seed))
        s = np.full(PATHS, SPOT)
        v = np.full(PATHS, c0)
        for _ in range(STEPS):
            z = rng.standard_normal((2, PATHS))
            vp = np.maximum(v, 0.0)  # FullTruncation
            vol = np.sqrt(vp)
            s = s * np.exp(sqrt_dt * (z[0] * vol) + dt * (RATE - 0.5 * vp))
            v = vp * sqrt_dt * (c3 * z[0] + c4 * z[1]) + (v + dt * (c1 + c2 * vp))
        payoff = discount * np.maximum(s - STRIKE, 0.0)
        return float(payoff.mean()), float(payoff.std(ddof=1) / math.sqrt(PATHS))

    return {"gjr mc": gjr_mc}


def financepy_cases():
    with quiet():
        import numpy as np
        from financepy.market.curves.discount_curve_flat import DiscountCurveFlat
        from financepy.market.volatility.equity_vol_curve import EquityVolCurve
        from financepy.products.equity.equity_variance_swap import EquityVarianceSwap
        from financepy.utils.date import Date

    today, expiry = Date(15, 1, 2024), Date(14, 1, 2025)
    with quiet():  # its deprecation notice
        discount, dividend = DiscountCurveFlat(today, RATE), DiscountCurveFlat(today, 0.0)
    strikes = np.linspace(10.0, 400.0, 40)
    vol_curve = EquityVolCurve(strikes, np.full(strikes.size, VOL), SPOT, T, RATE, 0.0)
    swap = EquityVarianceSwap(today, expiry, 0.04, 1.0)

    def var_repl():
        return float(swap.fair_strike(today, SPOT, dividend, vol_curve, 20, 10, 5.0, discount, use_forward=False))

    return {"var repl": var_repl}


def fmt_value(v):
    if v is None:
        return "-"
    if isinstance(v, tuple):
        return " ".join(f"{float(x):.6f}" for x in v)
    return f"{float(v):.6f}"


def whole(values):
    """A Monte Carlo peer's estimate where every number it returned is one (estimate and standard error), else
    NaN: so that a NaN anywhere in its output fails its check."""
    return values[0] if all(math.isfinite(v) for v in values) else float("nan")


DIFFERS = {
    "gjr mc": "gjr mc: the same scheme on both sides; NumPy draws its normals from Generator(MT19937) by another "
              "method (ziggurat) than orvane's generator, so the two estimates agree within their errors, not digit "
              "for digit",
    "var repl": "var repl: the same 34 options on both sides, each weighted by its own library's formula (the values "
                f"differ by a relative {abs(REPL_GAP):.3g}, financepy's the lower)",
}


def check_replicated(name, peer_name, peer, value):
    """The replicated variance against orvane's shifted by the measured gap of the two weightings, within a quarter
    of that gap: a peer off by a third of the gap either way fails."""
    return check_shifted(name, peer, value, REPL_GAP, REPL_MARGIN, peer_name, "weightings'")


def remembered(run, seen):
    """`run`, keeping its result at each seed in `seen`, for the check alone (the timed call is the peer's own): the
    timed call's result is compared with the checked run at its seed, and the reported errors are read from them."""
    def call(seed):
        if seed not in seen:
            seen[seed] = run(seed)
        return seen[seed]
    return call


def check_reported_errors(name, peer_name, seen, value):
    """The work of both sides of the Monte Carlo pair: the mean of the standard errors the peer reported over its
    checked runs (`seen`, by seed) against orvane's reported one (`value`: its price and error), both of PATHS paths,
    within a relative REPORTED_ERROR_MARGIN: a side on fewer paths reports a larger error."""
    errors = [float(result[1]) for result in seen.values()]
    peer_error = sum(errors) / len(errors)
    return check_within(name, abs(peer_error / float(value[1]) - 1.0), REPORTED_ERROR_MARGIN,
                        f"a relative {REPORTED_ERROR_MARGIN:g} (half the paths: 0.41)", peer_name,
                        f"'s reported standard error, {peer_error:.4g} on average over {len(errors)} runs, against "
                        f"orvane's {float(value[1]):.4g}, both of {PATHS:,} paths")


def check_of(name, peer_name, peer, analytic, value, seen):
    """The check of a peer's call before it is timed (`value` orvane's untimed result; `seen` keeps the Monte Carlo
    peer's checked results by seed)."""
    if name == "gjr mc":
        checked = remembered(peer, seen)
        return check_all(name, [
            lambda: check_runs_against(name, lambda seed: whole(checked(seed)), list(range(SEED, SEED + CHECK_RUNS)),
                                       analytic, peer_name, "orvane's analytic GJR-GARCH price"),
            lambda: check_reported_errors(name, peer_name, seen, value)])
    return None


def checked_peer(name, who, timed, seeded, analytic, value):
    """A peer's check before it is timed, and its checked result at the timed call's inputs (the Monte Carlo peer's
    run at the timed seed; the replicated variance's value), to which each of its timed calls is held."""
    seen = {}
    check = check_of(name, who, seeded, analytic, value, seen)
    if check is not None:
        return check, seen.get(SEED)
    peer_value, failed = call_peer_checked(name, timed, who)
    return (failed if failed is not None else check_replicated(name, who, peer_value, value)), peer_value


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=5)
    add_allocator_argument(parser)
    args = parser.parse_args()
    use_build(args.build)
    allocator = set_allocator(args.allocator)

    cases = orvane_cases()
    numpy_peers = numpy_cases()
    peers = {name: ("numpy", (lambda f=f: f(SEED)), f) for name, f in numpy_peers.items()}
    try:
        peers.update({name: ("financepy", f, None) for name, f in financepy_cases().items()})
    except ImportError as error:
        print(f"financepy is not available ({error}); its row is empty\n")
        ratio_text(None, None, label="var repl")

    print(f"S = K = 100, r = 5%, q = 0, T = 1 (Act/365F), {STEPS} steps x {PATHS} paths; best of {args.repeat} "
          f"alternating rounds after a warm-up, each timed batch after one untimed call; {allocator}\n")
    rows = []
    analytic = cases["gjr analytic"]()
    with no_warnings():
        for name in ("gjr mc", "gjr analytic", "var repl"):
            f = cases[name]
            value = f()
            if name not in peers:
                timing = time_sides([f], args.repeat, held=[Same(value)], label=name, names=["orvane"], peers=(),
                                    warmup=1, primed=True)
                print(f"the timed calls' results: {timing.check.line}")
                rows.append((name, "-", timing.time(), None, value, None, None,
                             f"({timing.check.line})" if timing.raised else None))
                continue
            who, timed, seeded = peers[name]
            check, reference = checked_peer(name, who, timed, seeded, analytic, value)
            print(check.line)
            if not check:
                rows.append((name, who, None, None, value, None, ratio_text(None, None, label=name),
                             "(not timed: its peer failed)"))
                continue
            # both sides deterministic (the fixed seed draws the same paths): every timed call bit for bit its
            # checked result
            timing = time_sides([f, timed], args.repeat, held=[Same(value), Same(reference)], label=name,
                                names=["orvane", who], peers={1}, warmup=1, primed=True,
                                inner=(10, 1) if name == "var repl" else 1)
            print(f"the timed calls' results: {timing.check.line}")
            if timing.raised:  # the row says which timed call raised
                rows.append((name, who, None, None, value, None, ratio_text(None, None, label=name),
                             f"({timing.check.line})"))
                continue
            t, pt = timing.times
            rows.append((name, who, t, pt, value, reference, ratio_text(pt, t, check=timing.ok, label=name), None))

    print(f"\n{'case':<14}{'peer':<11}{'orvane ms':>11}{'peer ms':>11}{'ratio':>8}  values: orvane | peer")
    for name, who, t, pt, v, pv, ratio, why in rows:
        if t is None:
            print(f"{name:<14}{who:<11}{'-':>11}{'-':>11}{'-':>8}  {fmt_value(v)}  {why}")
        elif pt is None:
            print(f"{name:<14}{'(none)':<11}{t * 1e3:>11.4g}{'':>11}{'':>8}  {fmt_value(v)}  (orvane alone: no ratio)")
        else:
            print(f"{name:<14}{who:<11}{t * 1e3:>11.4g}{pt * 1e3:>11.4g}{ratio:>8}  {fmt_value(v)} | {fmt_value(pv)}")
    print("\nratio = peer time / orvane time (above 1: orvane faster). gjr mc values: the call's NPV and its "
          "standard error;\nvar repl: the annualized fair variance.")
    print("differs:\n  " + "\n  ".join(DIFFERS.values()))


if __name__ == "__main__":
    sys.exit(exit_status(main()))
