"""Vanilla equity options from Python: orvane against financepy and vectorised NumPy.

One market throughout: spot 100, strike 100, 5% risk-free rate, 2% dividend
yield, 20% volatility, one Actual/365 Fixed year (15 January 2024 to 14
January 2025), continuously compounded flat curves on both sides.

Rows (best wall time per call; the two sides' repetitions alternate, each
round timing a batch of one side then of the other, after one warm-up call
that also compiles financepy's numba kernels; both sides called from Python):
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
             of 3 at 200 x 200.
  mc         a European call on 100,000 paths, one step, no antithetic paths
             (orvane MCEuropeanEngine, seed 42; NumPy
             Generator(MT19937).standard_normal, which draws with another
             normal method (ziggurat) than orvane's; financepy's Monte Carlo
             kernel black_scholes_mc.value_mc_numba_noanti, called with the
             option type's integer value). financepy 1.1.2's
             EquityVanillaOption.value_mc returns NaN on this option (the run
             shows it, and times it not): its kernels return the same NaN when
             given an option type they do not match (99, or the OptionTypes
             member itself), and a price when given OptionTypes.EUROPEAN_CALL.value.
  lsmc       an American put by least-squares Monte Carlo, the same number of
             paths and steps and four basis functions on both sides (orvane:
             Laguerre functions of order 0 to 2 plus the payoff, fitted on a
             separate set of calibration paths of the same size, then priced
             on fresh paths; financepy equity_lsmc: a degree-3 Laguerre fit,
             fitted and priced on one set of paths). financepy 1.1.2 fails
             with a NameError for its POLYNOMIAL fit type, and its other fit
             types all return the same value here.

Every peer value is checked against orvane's before it is timed (analytic:
a relative 1e-5 on each of the six; finite differences: a relative 0.5%;
Monte Carlo: 4 of orvane's standard errors): a peer that fails its check is
not timed and has no ratio.

financepy is a benchmark peer only: the tests never need it. Run with a
Python that has financepy installed (bench/.peers/bin/python, made by
bench/make-peers.sh); without it orvane's rows are shown alone.

usage: bench/.peers/bin/python bench/equity_vs_peers.py [--build DIR] [--repeat 7]
"""

import argparse
import math

from benchkit import add_build_argument, alternating, check_peer, quiet, ratio_text, use_build

SPOT, STRIKE, RATE, DIVIDEND, VOL, T = 100.0, 100.0, 0.05, 0.02, 0.2, 1.0
MC_PATHS = 100_000
LSMC_PATHS, LSMC_STEPS = 20_000, 50
FD_GRIDS = (100, 200, 800)
BATCHES = {"analytic": 50, "fd 100x100": 10, "fd 200x200": 3}  # calls per timed batch, both sides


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

    mc_engine = MCEuropeanEngine(process, steps=1, samples=MC_PATHS, seed=42)

    def mc():
        call.set_mc_engine(mc_engine)
        return call.npv(), call.error_estimate()

    lsmc_engine = MCAmericanEngine(process, steps=LSMC_STEPS, samples=LSMC_PATHS, seed=42, polynomial_order=2,
                                   calibration_samples=LSMC_PATHS, basis_system=1)

    def lsmc():
        american.set_mc_american_engine(lsmc_engine)
        return american.npv(), american.error_estimate()

    cases = {"analytic": analytic, "mc": mc, "lsmc": lsmc}
    cases.update({f"fd {n}x{n}": fd(n) for n in FD_GRIDS})
    return cases


def numpy_mc():
    import numpy as np

    discount = math.exp(-RATE * T)
    drift = (RATE - DIVIDEND - 0.5 * VOL * VOL) * T
    sd = VOL * math.sqrt(T)

    def run():
        z = np.random.Generator(np.random.MT19937(42)).standard_normal(MC_PATHS)
        payoff = np.maximum(SPOT * np.exp(drift + sd * z) - STRIKE, 0.0)
        return discount * payoff.mean()
    return run


def financepy_cases():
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

    def mc_method():
        return float(call.value_mc(today, SPOT, discount, dividend, model, num_paths=MC_PATHS, seed=42))

    def mc():
        return float(value_mc_numba_noanti(SPOT, T, STRIKE, RATE, DIVIDEND, VOL, OptionTypes.EUROPEAN_CALL.value,
                                           MC_PATHS, 42, 0))

    def lsmc():
        return float(equity_lsmc(SPOT, RATE, DIVIDEND, VOL, LSMC_PATHS, LSMC_STEPS, T, OptionTypes.AMERICAN_PUT.value,
                                 STRIKE, 3, BoundaryFitTypes.LAGUERRE.value, 0, 42))

    cases = {"analytic": analytic, "mc (value_mc)": mc_method, "mc": mc, "lsmc": lsmc}
    cases.update({f"fd {n}x{n}": fd(n) for n in FD_GRIDS})
    return cases


def fmt_value(v):
    if v is None:
        return "-"
    if isinstance(v, tuple):
        return " ".join("-" if x is None else f"{x:.6f}" for x in v)
    return f"{v:.6f}"


def tolerance(name, ours):
    """The largest difference each peer value may have from orvane's, and the words for it."""
    if name == "analytic":
        return [1e-5 * abs(x) for x in ours], "a relative 1e-5 on each value"
    if name.startswith("fd"):
        return 5e-3 * abs(ours), "a relative 0.5%"
    value, error = ours
    return 4.0 * error, f"4 of orvane's standard errors ({4.0 * error:.3f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    use_build(args.build)

    ours = orvane_cases()
    try:
        peers = financepy_cases()
    except ImportError as error:
        print(f"financepy is not available ({error}); its rows are empty\n")
        peers = {}
    peers_of = {name: [] for name in ours}  # (row label, peer name, call)
    for name, f in peers.items():
        label = "mc (financepy)" if name == "mc" else name
        peers_of["mc" if name.startswith("mc") else name].append((label, "financepy", f))
    peers_of["mc"].append(("mc (numpy)", "numpy", numpy_mc()))

    print("S = K = 100, r = 5%, q = 2%, vol = 20%, T = 1 (Act/365F); best of", args.repeat,
          "alternating rounds after a warm-up\n")
    order = ["analytic"] + [f"fd {n}x{n}" for n in FD_GRIDS] + ["mc", "lsmc"]
    rows = []
    for name in order:
        value = ours[name]()  # the warm-up, and the value the peers are checked against
        if isinstance(value, tuple) and name in ("mc", "lsmc"):
            check_value = value[0]
        else:
            check_value = value
        tol, what = tolerance(name, value)
        inner = BATCHES.get(name, 1)
        if not peers_of[name]:
            t, _ = alternating(ours[name], ours[name], args.repeat, warmup=0, inner=inner)
            rows.append((name, t, None, None, value, None))
        for label, peer_name, f in peers_of[name]:
            check = check_peer(label, check_value, f, tol, what, peer_name)
            print(check.line)
            if check:
                t, pt = alternating(ours[name], f, args.repeat, warmup=1, inner=inner)
                rows.append((label, t, pt, check, value, f()))
            else:
                rows.append((label, None, None, check, value, None))

    print(f"\n{'case':<15}{'orvane ms':>11}{'peer ms':>11}{'ratio':>8}  values: orvane | peer")
    for label, t, pt, check, value, pv in rows:
        if t is None:
            print(f"{label:<15}{'-':>11}{'-':>11}{'-':>8}  not timed: its peer check failed")
            continue
        peer_ms = f"{pt * 1e3:>11.3f}" if pt is not None else f"{'':>11}"
        ratio = ratio_text(pt, t) if pt is not None else ""
        print(f"{label:<15}{t * 1e3:>11.3f}{peer_ms}{ratio:>8}  {fmt_value(value)} | {fmt_value(pv)}")
    print("\nratio = peer time / orvane time (above 1: orvane faster). analytic values: npv delta gamma vega theta"
          " rho;\nmc and lsmc values: orvane's npv and error estimate | the peer's npv.")


if __name__ == "__main__":
    main()
