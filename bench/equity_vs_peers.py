"""Vanilla equity options from Python: orvane against financepy and vectorised NumPy.

One market throughout: spot 100, strike 100, 5% risk-free rate, 2% dividend
yield, 20% volatility, one Actual/365 Fixed year (15 January 2024 to 14
January 2025), continuously compounded flat curves on both sides.

Rows (best wall time of --repeat runs after one warm-up run, which also
compiles financepy's numba kernels; both sides called from Python):
  analytic   a European call: value plus delta, gamma, vega, theta and rho,
             per option (orvane: attach the analytic engine, read six values;
             financepy: EquityVanillaOption value and its five greek methods).
  fd NxN     an American put on N time steps and N space points (orvane
             FdBlackScholesVanillaEngine, Douglas; financepy black_scholes_fd,
             theta 0.5). financepy's grid spans a fixed number of standard
             deviations (num_std=5) in log spot around the spot; orvane's
             mesher places its own log-spot bounds around the strike, so the
             two grids differ in extent and spacing.
  mc         a European call on 100,000 paths, one step (orvane
             MCEuropeanEngine, seed 42, no antithetic paths; NumPy
             Generator(MT19937).standard_normal, which draws with another
             normal method (ziggurat) than orvane's; financepy's Monte Carlo
             value of the same option, which financepy 1.1.2 returns as NaN
             here: its time is shown, its value is not comparable).
  lsmc       an American put by least-squares Monte Carlo, the same number of
             paths and steps and four basis functions on both sides (orvane:
             Laguerre functions of order 0 to 2 plus the payoff, fitted on a
             separate set of calibration paths of the same size, then priced
             on fresh paths; financepy equity_lsmc: a degree-3 Laguerre fit,
             fitted and priced on one set of paths). financepy 1.1.2 fails
             with a NameError for its POLYNOMIAL fit type, and its other fit
             types all return the same value here.

financepy is a benchmark peer only: the tests never need it. Run with a
Python that has financepy installed (bench/.peers/bin/python, made by
bench/make-peers.sh); without it orvane's rows are shown alone.

usage: bench/.peers/bin/python bench/equity_vs_peers.py [--build DIR] [--repeat 7]
"""

import argparse
import math

from benchkit import add_build_argument, best_time, quiet, use_build

SPOT, STRIKE, RATE, DIVIDEND, VOL, T = 100.0, 100.0, 0.05, 0.02, 0.2, 1.0
MC_PATHS = 100_000
LSMC_PATHS, LSMC_STEPS = 20_000, 50
FD_GRIDS = (100, 200, 800)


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
        return discount * payoff.mean(), discount * payoff.std(ddof=1) / math.sqrt(MC_PATHS)
    return run


def financepy_cases():
    with quiet():
        from financepy.market.curves.discount_curve_flat import DiscountCurveFlat
        from financepy.models.black_scholes import BlackScholes
        from financepy.models.equity_lsmc import BoundaryFitTypes, equity_lsmc
        from financepy.models.finite_difference import black_scholes_fd
        from financepy.products.equity.equity_vanilla_option import EquityVanillaOption
        from financepy.utils.date import Date
        from financepy.utils.global_types import OptionTypes

    today, expiry = Date(15, 1, 2024), Date(14, 1, 2025)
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

    def mc():
        return float(call.value_mc(today, SPOT, discount, dividend, model, num_paths=MC_PATHS, seed=42)), None

    def lsmc():
        return float(equity_lsmc(SPOT, RATE, DIVIDEND, VOL, LSMC_PATHS, LSMC_STEPS, T, OptionTypes.AMERICAN_PUT.value,
                                 STRIKE, 3, BoundaryFitTypes.LAGUERRE.value, 0, 42)), None

    cases = {"analytic": analytic, "mc": mc, "lsmc": lsmc}
    cases.update({f"fd {n}x{n}": fd(n) for n in FD_GRIDS})
    return cases


def fmt_value(v):
    if v is None:
        return "-"
    if isinstance(v, tuple):
        return " ".join("-" if x is None else f"{x:.6f}" for x in v)
    return f"{v:.6f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    use_build(args.build)

    ours = {name: best_time(f, args.repeat, warmup=1) for name, f in orvane_cases().items()}
    try:
        peers = {name: best_time(f, args.repeat, warmup=1) for name, f in financepy_cases().items()}
    except ImportError as error:
        print(f"financepy is not available ({error}); its rows are empty\n")
        peers = {}
    np_time, np_value = best_time(numpy_mc(), args.repeat, warmup=1)

    print("S = K = 100, r = 5%, q = 2%, vol = 20%, T = 1 (Act/365F); best of", args.repeat, "after a warm-up\n")
    print(f"{'case':<14}{'orvane ms':>11}{'peer ms':>11}{'ratio':>8}  values: orvane | peer")
    order = ["analytic"] + [f"fd {n}x{n}" for n in FD_GRIDS] + ["mc", "lsmc"]
    for name in order:
        t, v = ours[name]
        if name in peers:
            pt, pv = peers[name]
            print(f"{name:<14}{t * 1e3:>11.3f}{pt * 1e3:>11.3f}{pt / t:>8.2f}  {fmt_value(v)} | {fmt_value(pv)}")
        else:
            print(f"{name:<14}{t * 1e3:>11.3f}{'':>11}{'':>8}  {fmt_value(v)}")
        if name == "mc":
            t0, _ = ours["mc"]
            print(f"{'mc (numpy)':<14}{t0 * 1e3:>11.3f}{np_time * 1e3:>11.3f}{np_time / t0:>8.2f}  "
                  f"{fmt_value(ours['mc'][1])} | {fmt_value(np_value)}")
    print("\nratio = peer time / orvane time (above 1: orvane faster). analytic values: npv delta gamma vega theta"
          " rho;\nmc values: npv and error estimate (financepy gives no error estimate).")


if __name__ == "__main__":
    main()
