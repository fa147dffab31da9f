"""Vanilla equity options from Python: orvane against financepy and vectorised NumPy.

One market throughout: spot 100, strike 100, 5% risk-free rate, 2% dividend
yield, 20% volatility, one Actual/365 Fixed year (15 January 2024 to 14
January 2025), continuously compounded flat curves on both sides.

Rows (best wall time per call; the two sides' repetitions alternate, each
round timing a batch of one side then of the other, the order reversed every
round, each timed batch just after one untimed call of the same side, after
a warm-up call that also compiles financepy's numba kernels; both sides
called from Python):
  analytic   a European call: value plus delta, gamma, vega, theta and rho,
             per option (orvane: attach the analytic engine, read six values;
             financepy: EquityVanillaOption value and its five greek methods),
             in batches of 50.
  fd NxN     an American put on N time steps and N space points (orvane
             FdBlackScholesVanillaEngine, Douglas; financepy black_scholes_fd,
             theta 0.5). financepy's grid spans a fixed number of standard
             deviations (num_std=5) in log spot around the spot; orvane's
             mesher places its own log-spot bounds around the strike, so the
             two grids differ in extent and spacing, and the values by up to
             0.15% (at 100 x 100). In batches of 10 calls at 100 x 100 and
             of 3 at 200 x 200; 800 x 800 one call a batch.
  mc         a European call on 100,000 paths, one step, no antithetic paths,
             seed 42 (orvane MCEuropeanEngine, which also gathers the
             statistics of its error estimate; NumPy standard_normal and a
             mean, in two rows: "mc vs numpy" draws from
             Generator(MT19937), "mc vs numpy default_rng" from
             np.random.default_rng (PCG64), what a NumPy user writes, both by
             another normal method (ziggurat) than orvane's; financepy's
             Monte Carlo kernel black_scholes_mc.value_mc_numba_noanti, called
             with the option type's integer value, which returns the mean
             alone). financepy 1.1.2's EquityVanillaOption.value_mc returns NaN
             on this option: its kernels return the same NaN when given an
             option type they do not match (99, or the OptionTypes member
             itself), and a price when given OptionTypes.EUROPEAN_CALL.value.
             Where it returns NaN at the timed seed, the run prints `not
             compared: mc value_mc: ...` once and times it not, and that is
             no failed check; where it returns a number, it is checked as the
             kernel is.
  lsmc       an American put by least-squares Monte Carlo, 20,000 paths of 50
             steps and four basis functions on both sides (orvane: Laguerre
             functions of order 0 to 2 plus the payoff, fitted on a separate
             set of calibration paths of the same size, then priced on fresh
             paths; financepy equity_lsmc: a degree-3 Laguerre fit, fitted and
             priced on one set of paths). financepy 1.1.2 fails with a
             NameError for its POLYNOMIAL fit type, and its other fit types
             all return the same value here.

Every peer value is checked before it is timed; a peer that fails its check,
or raises, is not timed and has no ratio, and the run goes on:
  analytic       against orvane's values moved by the relative gap measured
                 once for each of the six (financepy 1.1.2: its normal
                 distribution function puts its value -1.25e-6 from
                 orvane's, delta, theta and rho up to 1.3e-7; gamma and vega
                 agree), within a quarter of that gap plus 1e-12.
  fd             against orvane's value shifted by the relative gap of the
                 two grids at that size (financepy's value less orvane's,
                 measured once, financepy 1.1.2: -1.4574e-3 at 100 x 100,
                 -3.6336e-4 at 200 x 200, -2.2965e-5 at 800 x 800), within a
                 quarter of that gap: a peer off by a third of its grid's gap
                 either way fails.
  mc value_mc    not compared where it returns NaN, as financepy 1.1.2's
                 does here (the line says so); checked as the kernel below
                 where it returns a number.
  mc             against the Black-Scholes price, computed here from its
                 formula (9.227): the peer's call as timed, run with 64 seeds
                 (42, the timed one, to 105), whose mean must lie within 4 of
                 its standard errors (from the runs' spread) of the formula,
                 about 0.24% of the price. That tolerance widens with the
                 peer's own spread, so its work is checked too: the spread of
                 its runs at 512 seeds (42 to 553) against the standard error
                 of 100,000 paths, from the payoff's variance in closed form
                 (0.0437): the paths it implies must lie in the range 512 runs
                 leave with probability 1e-6 (74,810 to 138,298), so that a
                 peer on 50,000 paths fails. orvane's reported error estimate
                 must be within 5% of that standard error.
  lsmc           has no closed form: the value of the same put exercisable at
                 the same 50 dates on a 10,000-step binomial lattice computed
                 here (6.6525) is moved by financepy's measured bias, +0.161%
                 (an LSMC price is low by its regressed exercise rule, high
                 where the rule is fitted on the paths it prices, as
                 financepy's is; the mean of 8,000 runs at seeds 1,000,000 to
                 1,007,999, standard error 0.006%: --lsmc-bias-runs 8000
                 prints it). The peer's price, run with 2,000 seeds (42, the
                 timed one, to 2,041; a run's spread is 0.54% of the value),
                 must lie within 4 standard errors of that mean (0.049%) plus
                 a tenth of the bias (0.016%) of the moved value: 0.065% in
                 all, so that a peer 0.1% off either way fails.

Every timed call of each side, in every round and every call of a batch,
is held as it returns, outside the clock and before the next call, bit for
bit to its side's checked result on the inputs timed: orvane's to its
untimed result, a peer's analytic and fd values to those checked, a Monte
Carlo or LSMC call (seed 42) to the peer's checked run at that seed (the
same seed draws the same paths). A peer right when checked and wrong when
timed, in any round, fails that check, and the pair has no ratio; so does
one raising while timed, its row ending with the line that names it.

After the table, what the Monte Carlo row's time is made of at its shape
(100,000 paths, one step), each call timed side by side with the others,
best of 15 rounds, no ratio: orvane's whole pricing, orvane.simulate_gbm of
those paths, orvane.gaussian_draws of their normals; NumPy's draws alone
and its whole pricing, from each generator.

financepy is a benchmark peer only: the tests never need it. Run with a
Python that has financepy installed (bench/.peers/bin/python, made by
bench/make-peers.sh); without it orvane's rows are shown alone.

The run first sets the allocator to keep the memory a call frees for the
next call of either side, rather than return large blocks to the system
as the process's history decides (benchkit.keep_freed_memory), and says so;
--allocator default leaves glibc's default state, as in a user's process.

usage: bench/.peers/bin/python bench/equity_vs_peers.py [--build DIR] [--repeat 7] [--lsmc-bias-runs N]
       [--cases CASE ...]
"""

import argparse
import math
import sys

from benchkit import (Same, add_allocator_argument, add_build_argument, call_peer, call_peer_checked, check_all,
                      check_peer, check_runs_against, check_shifted, check_spread, check_within, exit_status,
                      no_warnings, normal_cdf, not_compared, quiet, ratio_text, set_allocator, time_sides, use_build)

SPOT, STRIKE, RATE, DIVIDEND, VOL, T = 100.0, 100.0, 0.05, 0.02, 0.2, 1.0
SEED = 42  # the timed runs' seed
MC_PATHS = 100_000
LSMC_PATHS, LSMC_STEPS = 20_000, 50
CHECK_RUNS = 64  # seeds 42 (the timed one) to 105
# the runs whose spread is checked against the paths stated (seeds 42 to 553): enough that half the paths (twice the
# variance) falls outside the range the right paths leave with probability 1e-6
SPREAD_RUNS = 512
# orvane's reported standard error against the one its paths imply: the error of a sample standard deviation of
# 100,000 payoffs is about 0.4%, half the paths would put it 41% high
REPORTED_ERROR_MARGIN = 0.05
# financepy's LSMC price less the lattice value, relative to it: the mean of 8,000 runs at seeds 1,000,000 on
# (financepy 1.1.2, standard error 6.1e-5; --lsmc-bias-runs prints it). The check allows a tenth of it besides the
# runs' own standard errors, for its own error.
LSMC_BIAS, LSMC_BIAS_MARGIN = 1.609e-3, 0.1
LSMC_CHECK_RUNS = 2000  # seeds 42 (the timed one) to 2041: 4 standard errors of their mean are 0.049% of the value
LSMC_BIAS_SEED = 1_000_000  # the bias runs' first seed, past the check's
LATTICE_STEPS_PER_DATE = 200  # 10,000 binomial steps for the 50 exercise dates
FD_GRIDS = (100, 200, 800)
# financepy's fd value less orvane's, relative to orvane's, by grid size (financepy 1.1.2, measured once): the two
# grids differ in extent and spacing; the check allows a quarter of the gap either side
FD_GAPS = {100: -1.4574e-3, 200: -3.6336e-4, 800: -2.2965e-5}
FD_MARGIN = 0.25
# financepy's analytic value, delta, gamma, vega, theta and rho over orvane's, less 1 (financepy 1.1.2, measured once):
# its normal distribution function's gap; the check allows a quarter of each plus ANALYTIC_ROUNDING, relative
ANALYTIC_GAPS = (-1.2484e-6, -8.573e-8, 0.0, 0.0, 8.351e-8, 1.3117e-7)
ANALYTIC_MARGIN, ANALYTIC_ROUNDING = 0.25, 1e-12
EVIDENCE_ROUNDS = 15
BATCHES = {"analytic": 50, "fd 100x100": 10, "fd 200x200": 3}  # calls per timed batch, both sides


def black_scholes_call():
    """The European call's price from the Black-Scholes formula: the value the Monte Carlo rows estimate."""
    n = normal_cdf
    sd = VOL * math.sqrt(T)
    d1 = (math.log(SPOT / STRIKE) + (RATE - DIVIDEND + 0.5 * VOL * VOL) * T) / sd
    return SPOT * math.exp(-DIVIDEND * T) * n(d1) - STRIKE * math.exp(-RATE * T) * n(d1 - sd)


def black_scholes_payoff_sd():
    """The standard deviation of the European call's discounted payoff, from the closed forms of E[S 1{S > K}] and
    E[S^2 1{S > K}] under the same market: the spread a Monte Carlo estimate on n paths has, over sqrt(n)."""
    n = normal_cdf
    sd = VOL * math.sqrt(T)
    d1 = (math.log(SPOT / STRIKE) + (RATE - DIVIDEND + 0.5 * VOL * VOL) * T) / sd
    forward = SPOT * math.exp((RATE - DIVIDEND) * T)
    first = forward * n(d1) - STRIKE * n(d1 - sd)
    second = (forward * forward * math.exp(VOL * VOL * T) * n(d1 + sd) - 2.0 * STRIKE * forward * n(d1)
              + STRIKE * STRIKE * n(d1 - sd))
    return math.exp(-RATE * T) * math.sqrt(second - first * first)


def bermudan_put_lattice():
    """The put exercisable at the LSMC rows' 50 dates (T/50, 2T/50, ..., T), on a Cox-Ross-Rubinstein binomial
    lattice of 200 steps between dates: the value both LSMC prices estimate, up to their methods' biases."""
    import numpy as np

    n = LSMC_STEPS * LATTICE_STEPS_PER_DATE
    dt = T / n
    up = math.exp(VOL * math.sqrt(dt))
    p = (math.exp((RATE - DIVIDEND) * dt) - 1.0 / up) / (up - 1.0 / up)
    discount = math.exp(-RATE * dt)
    value = np.maximum(STRIKE - SPOT * up ** (n - 2.0 * np.arange(n + 1)), 0.0)
    for i in range(n - 1, 0, -1):
        value = discount * (p * value[:-1] + (1.0 - p) * value[1:])
        if i % LATTICE_STEPS_PER_DATE == 0:
            value = np.maximum(value, STRIKE - SPOT * up ** (i - 2.0 * np.arange(i + 1)))
    return float(discount * (p * value[0] + (1.0 - p) * value[1]))


def orvane_cases():
    from orvane import Settings
    from orvane.instruments import OptionType, VanillaOption
    from orvane.pricingengines import FdBlackScholesVanillaEngine, MCAmericanEngine, MCEuropeanEngine
    from orvane.processes import BlackScholesProcess
    from orvane.time import Date, DayCounter

    today, expiry = Date(15, 1, 2024), Date(14, 1, 2025)
    settings = Settings()
    settings.set_evaluation_date(today)
    process = BlackScholesProcess(SPOT, RATE, DIVIDEND, VOL, today, DayCounter.actual365_fixed())
    call = VanillaOption(OptionType.Call, STRIKE, expiry, settings)
    american = VanillaOption.american(OptionType.Put, STRIKE, today, expiry, settings)

    def analytic():
        call.set_engine(process)
        return call.npv(), call.delta(), call.gamma(), call.vega(), call.theta(), call.rho()

    def fd(n):
        engine = FdBlackScholesVanillaEngine(process, n, n)

        def run():
            american.set_fd_engine(engine)  # stale: the next npv() runs the grid again
            return american.npv()
        return run

    mc_engine = MCEuropeanEngine(process, steps=1, samples=MC_PATHS, seed=SEED)

    def mc():
        call.set_mc_engine(mc_engine)
        return call.npv(), call.error_estimate()

    lsmc_engine = MCAmericanEngine(process, steps=LSMC_STEPS, samples=LSMC_PATHS, seed=SEED, polynomial_order=2,
                                   calibration_samples=LSMC_PATHS, basis_system=1)

    def lsmc():
        american.set_mc_american_engine(lsmc_engine)
        return american.npv(), american.error_estimate()

    cases = {"analytic": analytic, "mc": mc, "lsmc": lsmc}
    cases.update({f"fd {n}x{n}": fd(n) for n in FD_GRIDS})
    return cases


def mt19937(seed):
    import numpy as np
    return np.random.Generator(np.random.MT19937(seed))


def default_rng(seed):
    import numpy as np
    return np.random.default_rng(seed)


# NumPy's Monte Carlo rows: label, the peer's name (its generator), the generator
NUMPY_MC = (("mc vs numpy", "numpy Generator(MT19937)", mt19937),
            ("mc vs numpy default_rng", "numpy default_rng (PCG64)", default_rng))


def numpy_mc(seed, generator=mt19937):
    """The European call on MC_PATHS paths of exact GBM, vectorised: the mean of the discounted payoffs."""
    import numpy as np

    discount = math.exp(-RATE * T)
    drift = (RATE - DIVIDEND - 0.5 * VOL * VOL) * T
    sd = VOL * math.sqrt(T)
    z = generator(seed).standard_normal(MC_PATHS)
    payoff = np.maximum(SPOT * np.exp(drift + sd * z) - STRIKE, 0.0)
    return float(discount * payoff.mean())


def financepy_cases():
    """financepy's calls: the analytic and fd ones take no argument, the Monte Carlo ones a seed."""
    with quiet():
        from financepy.market.curves.discount_curve_flat import DiscountCurveFlat
        from financepy.models.black_scholes import BlackScholes
        from financepy.models.black_scholes_mc import value_mc_numba_noanti
        from financepy.models.equity_lsmc import BoundaryFitTypes, equity_lsmc
        from financepy.models.finite_difference import black_scholes_fd
        from financepy.products.equity.equity_vanilla_option import EquityVanillaOption
        from financepy.utils.date import Date
        from financepy.utils.global_types import OptionTypes

    today, expiry = Date(15, 1, 2024), Date(14, 1, 2025)
    with quiet():  # its deprecation notice
        discount, dividend = DiscountCurveFlat(today, RATE), DiscountCurveFlat(today, DIVIDEND)
    model = BlackScholes(VOL)
    call = EquityVanillaOption(expiry, STRIKE, OptionTypes.EUROPEAN_CALL)

    def analytic():
        args = (today, SPOT, discount, dividend, model)
        return (call.value(*args), call.delta(*args), call.gamma(*args), call.vega(*args), call.theta(*args),
                call.rho(*args))

    def fd(n):
        return lambda: float(black_scholes_fd(SPOT, VOL, T, STRIKE, RATE, DIVIDEND, OptionTypes.AMERICAN_PUT,
                                              num_steps_per_year=n, num_samples=n, num_std=5, theta=0.5))

    def mc_method(seed):
        return float(call.value_mc(today, SPOT, discount, dividend, model, num_paths=MC_PATHS, seed=seed))

    def mc(seed):
        return float(value_mc_numba_noanti(SPOT, T, STRIKE, RATE, DIVIDEND, VOL, OptionTypes.EUROPEAN_CALL.value,
                                           MC_PATHS, seed, 0))

    def lsmc(seed):
        return float(equity_lsmc(SPOT, RATE, DIVIDEND, VOL, LSMC_PATHS, LSMC_STEPS, T, OptionTypes.AMERICAN_PUT.value,
                                 STRIKE, 3, BoundaryFitTypes.LAGUERRE.value, 0, seed))

    cases = {"analytic": analytic, "mc value_mc": mc_method, "mc": mc, "lsmc": lsmc}
    cases.update({f"fd {n}x{n}": fd(n) for n in FD_GRIDS})
    return cases


def fmt_value(v):
    if v is None:
        return "-"
    if isinstance(v, tuple):
        return " ".join("-" if x is None else f"{x:.6f}" for x in v)
    return f"{v:.6f}"


# What differs between the two sides, where they do not do the same work (printed under the table).
DIFFERS = {
    "fd": "fd: the grids differ in extent and spacing (financepy's spans 5 standard deviations of log spot around "
          "the spot, orvane's mesher its own bounds around the strike)",
    "mc": "mc: orvane's engine gathers each path into the statistics of its error estimate; financepy's kernel and "
          "NumPy return the mean alone, NumPy drawing its normals by another method (ziggurat): from "
          "Generator(MT19937) in 'mc vs numpy', from default_rng (PCG64) in 'mc vs numpy default_rng'",
    "lsmc": "lsmc: orvane fits its exercise rule on a separate set of 20,000 calibration paths, then prices on "
            "20,000 fresh ones (twice the paths); financepy fits and prices on one set",
}


def remembered(run):
    """`run`, keeping its value at each seed, for the checks alone (the timed call is the peer's own): the spread
    check reuses the mean check's runs, and the timed call's result is compared with the checked run at its seed.
    Returns the remembering call and its values by seed."""
    seen = {}

    def call(seed):
        if seed not in seen:
            seen[seed] = run(seed)
        return seen[seed]
    return call, seen


def checks_of(name, value, peers, closed, lattice):
    """The (row label, peer's short name, peer's name, timed call, check, its checked result at the timed call's
    inputs) of each peer of orvane's row `name`; `value` is orvane's untimed one."""
    out = []
    if name == "mc":
        runs = list(range(SEED, SEED + CHECK_RUNS))
        spread_runs = list(range(SEED, SEED + SPREAD_RUNS))
        stated = black_scholes_payoff_sd() / math.sqrt(MC_PATHS)
        numpy_rows = [(label, peer_name, lambda seed, g=generator: numpy_mc(seed, g))
                      for label, peer_name, generator in NUMPY_MC]
        for label, peer_name, run in [("mc value_mc", "financepy value_mc", peers.get("mc value_mc")),
                                      ("mc vs financepy", "financepy's kernel", peers.get("mc"))] + numpy_rows:
            if run is None:
                continue
            checked, seen = remembered(run)
            check = value_mc_not_compared(run) if label == "mc value_mc" else None
            if check is None:
                check = check_all(label, [
                    lambda label=label: check_reported_error(label, value),
                    lambda label=label, checked=checked, peer_name=peer_name:
                        check_runs_against(label, checked, runs, closed, peer_name, "Black-Scholes"),
                    lambda label=label, checked=checked, peer_name=peer_name:
                        check_spread(label, checked, spread_runs, stated, MC_PATHS, peer_name)])
            out.append((label, peer_name.split()[0], peer_name, (lambda run=run: run(SEED)), check, seen.get(SEED)))
        return out
    if name not in peers:
        return out
    if name == "lsmc":
        run = peers["lsmc"]
        checked, seen = remembered(run)
        check = check_lsmc(checked, lattice)
        return [("lsmc", "financepy", "financepy", lambda: run(SEED), check, seen.get(SEED))]
    peer_value, failed = call_peer_checked(name, peers[name], "financepy")
    check = failed if failed is not None else (check_analytic(name, value, peer_value) if name == "analytic" else
                                               check_fd(name, value, peer_value))
    return [(name, "financepy", "financepy", peers[name], check, peer_value)]


def check_reported_error(label, value):
    """orvane's reported standard error of the Monte Carlo call (`value`: its price and error) against the one its
    MC_PATHS paths imply, the payoff's closed-form spread over sqrt(paths), within REPORTED_ERROR_MARGIN of it."""
    stated = black_scholes_payoff_sd() / math.sqrt(MC_PATHS)
    return check_within(label, abs(float(value[1]) / stated - 1.0), REPORTED_ERROR_MARGIN,
                        f"a relative {REPORTED_ERROR_MARGIN:g} (half the paths: 0.41)", "orvane",
                        f"'s reported standard error {float(value[1]):.4g} against {stated:.4g}, that of "
                        f"{MC_PATHS:,} paths")


# The command's rows, in its order.
CASES = ["analytic"] + [f"fd {n}x{n}" for n in FD_GRIDS] + ["mc", "lsmc"]


def check_analytic(name, value, peer):
    """financepy's analytic value and greeks against orvane's moved by the measured relative gap of each
    (ANALYTIC_GAPS), within ANALYTIC_MARGIN of that gap plus ANALYTIC_ROUNDING."""
    expected = [v * (1.0 + g) for v, g in zip(value, ANALYTIC_GAPS)]
    tolerances = [(ANALYTIC_MARGIN * abs(g) + ANALYTIC_ROUNDING) * abs(e) for g, e in zip(ANALYTIC_GAPS, expected)]
    gaps = " ".join(f"{g:+.3g}" for g in ANALYTIC_GAPS)
    return check_peer(name, expected, peer, tolerances, f"{ANALYTIC_MARGIN:g} of the relative gap measured for each "
                      f"value, by which orvane's are moved ({gaps}), plus a relative {ANALYTIC_ROUNDING:g}")


def value_mc_not_compared(run):
    """A not_compared pair where financepy's EquityVanillaOption.value_mc returns NaN at the timed seed, as 1.1.2
    does on this option by design; else None, and it is checked as the kernel is."""
    value, _ = call_peer(lambda: run(SEED), "mc value_mc")
    if value is None or not math.isnan(value):
        return None
    return not_compared("mc value_mc", f"financepy's EquityVanillaOption.value_mc returned nan at seed {SEED} on this "
                        "option, as financepy 1.1.2's does; not timed")


def check_lsmc(run, lattice):
    """financepy's LSMC price, the mean of its runs at LSMC_CHECK_RUNS seeds (the timed one first), against the
    lattice value moved by financepy's measured bias LSMC_BIAS, within 4 standard errors of that mean plus
    LSMC_BIAS_MARGIN of the bias."""
    moved = f"the 50-date Bermudan put on a 10,000-step binomial lattice ({lattice:.6f}) moved by financepy's " \
            f"measured bias {LSMC_BIAS:+.3%},"
    return check_runs_against("lsmc", run, list(range(SEED, SEED + LSMC_CHECK_RUNS)), lattice * (1.0 + LSMC_BIAS),
                              "financepy", moved, allowance=LSMC_BIAS_MARGIN * abs(LSMC_BIAS) * lattice,
                              allowance_words=f"{LSMC_BIAS_MARGIN:g} of the bias")


def measure_lsmc_bias(runs):
    """financepy's LSMC price less the lattice value, relative to it, over `runs` seeds from LSMC_BIAS_SEED on (past
    the check's): what LSMC_BIAS records. Prints it with its standard error."""
    run = financepy_cases()["lsmc"]
    lattice = bermudan_put_lattice()
    values = [run(seed) for seed in range(LSMC_BIAS_SEED, LSMC_BIAS_SEED + runs)]
    mean = sum(values) / runs
    spread = math.sqrt(sum((v - mean) ** 2 for v in values) / (runs - 1))
    print(f"financepy lsmc over {runs} runs (seeds {LSMC_BIAS_SEED} on): mean {mean:.6f} against the lattice "
          f"{lattice:.6f}: bias {mean / lattice - 1:+.4%} (standard error {spread / math.sqrt(runs) / lattice:.4%}; "
          f"a run's spread {spread / lattice:.3%}); recorded {LSMC_BIAS:+.4%}")


def check_fd(name, value, peer):
    """financepy's fd value against orvane's shifted by the measured gap of the two grids at that size, within
    FD_MARGIN of that gap."""
    return check_shifted(name, peer, value, FD_GAPS[int(name.split()[1].split("x")[0])], FD_MARGIN, "financepy",
                         "grids'")


def time_pair(name, pair, ours, value, repeat, inner):
    """One peer of orvane's row `name` (a pair of checks_of), checked, then timed beside orvane's call `ours`, every
    timed call of each side held as it returns bit for bit to its checked result at the same inputs (orvane's
    `value`; a Monte Carlo or LSMC peer's checked run at the timed seed: the same seed draws the same paths): the
    table's row (label, orvane's time, the peer's time or why it has none: not timed, or the line of the timed call
    that raised; orvane's value, the peer's, the ratio). A failed check of the timed results gives no ratio."""
    label, who, peer_name, f, check, reference = pair
    print(check.line)
    if not check:
        note = "not compared" if check.line.startswith("not compared") else "not timed: its peer failed"
        return label, None, note, value, None, ratio_text(None, None, label=label)
    timing = time_sides([ours, f], repeat, held=[Same(value), Same(reference)], label=label,
                        names=["orvane", peer_name], peers={1}, warmup=1, primed=True, inner=inner)
    print(f"the timed calls' results: {timing.check.line}")
    if timing.raised:
        return label, None, timing.check.line, value, None, ratio_text(None, None, label=label)
    t, pt = timing.times
    return label, t, pt, value, reference, ratio_text(pt, t, check=timing.ok, label=label)


def mc_evidence(ours):
    """What the Monte Carlo row's time is made of at its shape, each call timed side by side with the others, each
    timed call bit for bit its untimed one (one seed): (what, best seconds) lines, the seconds None where a peer
    raised while timed (the line printed names it)."""
    import orvane
    calls = [("orvane MCEuropeanEngine, the whole pricing", ours["mc"]),
             (f"orvane simulate_gbm, {MC_PATHS:,} paths x 1 step",
              lambda: orvane.simulate_gbm([SPOT], [RATE - DIVIDEND], [VOL], T, 1, MC_PATHS, SEED)),
             (f"orvane gaussian_draws: seeded, {MC_PATHS:,} normals",
              lambda: orvane.gaussian_draws(MC_PATHS, SEED))]
    for _label, peer_name, generator in NUMPY_MC:
        calls.append((f"{peer_name}: seeded, {MC_PATHS:,} normals",
                      lambda g=generator: g(SEED).standard_normal(MC_PATHS)))
        calls.append((f"{peer_name}, the whole pricing", lambda g=generator: numpy_mc(SEED, g)))
    timing = time_sides([f for _, f in calls], EVIDENCE_ROUNDS, held=[Same(f()) for _, f in calls],
                        label="the mc row's shape", names=[what for what, _ in calls],
                        peers={i for i, (what, _) in enumerate(calls) if not what.startswith("orvane")}, warmup=1)
    print(f"the timed calls' results: {timing.check.line}")
    return [(what, t) for (what, _), t in zip(calls, timing.times or [None] * len(calls))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=7)
    add_allocator_argument(parser)
    parser.add_argument("--lsmc-bias-runs", type=int, metavar="N",
                        help="measure financepy's LSMC bias against the lattice over N runs, print it and stop")
    parser.add_argument("--cases", nargs="+", choices=CASES, default=CASES, metavar="CASE",
                        help=f"the rows to run, of {', '.join(CASES)} (default: all; bench/faults.py runs one at a "
                             "time, the least-squares row's check alone taking minutes)")
    args = parser.parse_args()
    if args.lsmc_bias_runs:
        with no_warnings():
            measure_lsmc_bias(args.lsmc_bias_runs)
        return 0
    use_build(args.build)
    allocator = set_allocator(args.allocator)

    ours = orvane_cases()
    try:
        peers = financepy_cases()
    except ImportError as error:
        print(f"financepy is not available ({error}); its rows are empty\n")
        peers = {}
    closed = black_scholes_call()
    lattice = bermudan_put_lattice()

    print(f"S = K = 100, r = 5%, q = 2%, vol = 20%, T = 1 (Act/365F); Black-Scholes call {closed:.6f}, the put "
          f"exercisable at the 50 LSMC dates {lattice:.6f} (binomial lattice)")
    print(f"best of {args.repeat} alternating rounds after a warm-up, each timed batch after one untimed call; "
          f"{allocator}\n")
    order = [name for name in CASES if name in args.cases]
    rows = []  # (label, orvane's time, the peer's time (where orvane's is None: why it has none), values, ratio)
    with no_warnings():
        for name in order:
            value = ours[name]()  # the warm-up, and the value the peers are checked against
            inner = BATCHES.get(name, 1)
            pairs = checks_of(name, value, peers, closed, lattice)
            if not pairs:
                timing = time_sides([ours[name]], args.repeat, held=[Same(value)], label=name, names=["orvane"],
                                    peers=(), primed=True, inner=inner)
                rows.append((name, timing.times[0], None, value, None, None))
            for pair in pairs:
                rows.append(time_pair(name, pair, ours[name], value, args.repeat, inner))
    if not peers:  # financepy missing: its figures have no ratio
        for label in ("analytic", "fd 100x100", "fd 200x200", "fd 800x800", "mc value_mc", "mc vs financepy", "lsmc"):
            ratio_text(None, None, label=label)

    print(f"\n{'case':<25}{'orvane ms':>11}{'peer ms':>11}{'ratio':>8}  values: orvane | peer")
    for label, t, pt, value, pv, ratio in rows:
        if t is None:
            print(f"{label:<25}{'-':>11}{'-':>11}{'-':>8}  {pt}")
            continue
        peer_ms = f"{pt * 1e3:>11.4g}" if pt is not None else f"{'':>11}"
        print(f"{label:<25}{t * 1e3:>11.4g}{peer_ms}{ratio or '':>8}  {fmt_value(value)} | {fmt_value(pv)}")
    print("\nratio = peer time / orvane time (above 1: orvane faster). analytic values: npv delta gamma vega theta"
          " rho;\nmc and lsmc values: orvane's npv and error estimate | the peer's npv (seed 42).")
    print("differs:\n  " + "\n  ".join(DIFFERS.values()))
    print(f"\nthe mc row's shape, {MC_PATHS:,} paths x 1 step: best of {EVIDENCE_ROUNDS} rounds, the calls side by "
          "side (no ratio)")
    for what, t in mc_evidence(ours):
        print(f"  {what:<56}{t * 1e3:>9.3f} ms" if t is not None else f"  {what:<56}{'-':>9}")


if __name__ == "__main__":
    sys.exit(exit_status(main()))
