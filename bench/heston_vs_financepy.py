"""Heston pricing and calibration from Python: orvane against financepy and SciPy.

Market: spot 100, 5% risk-free rate, 2% dividend yield, Actual/365 Fixed,
continuously compounded flat curves; Heston kappa 1.5, theta 0.04, sigma 0.3,
rho -0.7, v0 0.04.

Rows (best wall time after one warm-up run, which also compiles financepy's
numba kernels, the two sides' repetitions alternating: for a price, each of
3 x --repeat rounds times 50 orvane prices, then one financepy price, the
order reversed every round; for the fit, --repeat / 2 rounds of one fit
each; each timed batch just after one untimed call of the same side; both
sides called from Python):
  price      one European call, K = 100, T = 1 year: microseconds per price.
             orvane: the option is made stale by attaching the engine, then
             valued (npv); "analytic 144" is price_heston, which also builds
             a fresh Gauss-Laguerre engine of order 144 at every call; "COS
             n=200" and "exp. fitting" attach a ready engine object.
             financepy: Heston.value_lewis (Lewis's single-integral form,
             integrated by its own quadrature), value_lewis_rouah and
             value_weber, each called with float maturities and rates.
  calibrate  the five parameters fitted to 15 call quotes (6 months, 1 and 2
             years by strikes 80 to 120, generated from the model above) from
             the same start (v0 0.03, kappa 1.0, theta 0.06, sigma 0.5, rho
             -0.4), minimising relative price errors: milliseconds per fit.
             orvane: HestonModel.calibrate with LevenbergMarquardt on
             HestonModelHelper objects (RelativePriceError), analytic engine
             of order 144, the objective entirely in C++.
             SciPy: least_squares (trust-region reflective, bounds v0, kappa,
             theta, sigma > 0, rho in [-1, 1]) over a Python objective that
             prices the 15 options with financepy's value_lewis each time.
             Both stop at their default tolerances, 1e-8 (SciPy's xtol,
             ftol and gtol; orvane's LevenbergMarquardt epsfcn, xtol and
             gtol). The fitted parameters and the largest relative price
             error against the quotes are shown beside each time: SciPy's
             fit ends nearer the quotes.

Before it is timed each peer value is checked against orvane's: the prices
within a relative 1e-8; SciPy's fitted parameters against orvane's moved by
the relative gap between the two fits' ends, measured once for each parameter
(from 5.4e-7 in theta to 1.1e-5 in sigma: SciPy's fit ends nearer the model
that made the quotes), within a quarter of that gap, so that a fit off by a
third of a parameter's gap either way fails. Every timed call of each side,
in every round and every call of a batch, is held as it returns, outside the
clock and before the next call, bit for bit to that side's untimed, checked
result (both sides are deterministic): each price, each financepy method
timed alone, each fit, so that a peer right when checked and wrong in any
timed call fails. A timed fit returns its fitted parameters (orvane's read
from the fitted model inside the timing, SciPy's whole result). A pair that fails either check, or whose peer
raises, has no ratio, and the run goes on. The ratios are financepy's
Lewis price (value_lewis) over each orvane price, and SciPy's fit over
orvane's.

financepy and SciPy are benchmark peers only: the tests never need them. Run
with a Python that has both installed (bench/.peers/bin/python, made by
bench/make-peers.sh); without them orvane's rows are shown alone.

The run first sets the allocator to keep the memory a call frees for the
next call of either side, rather than return large blocks to the system
as the process's history decides (benchkit.keep_freed_memory), and says so;
--allocator default leaves glibc's default state, as in a user's process.

usage: bench/.peers/bin/python bench/heston_vs_financepy.py [--build DIR] [--repeat 7]
"""

import argparse
import contextlib
import datetime
import io
import math
import sys

from benchkit import (Same, add_allocator_argument, add_build_argument, call_peer, check_peer, exit_status, normal_cdf,
                      quiet, ratio_text, set_allocator, shown_time, time_sides, use_build)

SPOT, RATE, DIVIDEND = 100.0, 0.05, 0.02
KAPPA, THETA, SIGMA, RHO, V0 = 1.5, 0.04, 0.3, -0.7, 0.04
START = dict(v0=0.03, kappa=1.0, theta=0.06, sigma=0.5, rho=-0.4)
MONTHS = (6, 12, 24)
STRIKES = (80.0, 90.0, 100.0, 110.0, 120.0)
TODAY = datetime.date(2024, 1, 15)
PRICE_TOLERANCE = 1e-8  # relative, against financepy's Lewis price
# SciPy's fitted v0, kappa, theta, sigma, rho over orvane's, less 1 (SciPy 1.16.3 over financepy 1.1.2, measured
# once): the two fits' ends, SciPy's nearer the model that made the quotes; the check allows a quarter of each
FIT_GAPS = (1.1675e-6, 5.8976e-6, 5.4486e-7, 1.12624e-5, -6.3075e-6)
FIT_MARGIN = 0.25


def expiry_after(months):
    y, m = divmod(TODAY.month - 1 + months, 12)
    return datetime.date(TODAY.year + y, m + 1, TODAY.day)


def year_fraction(d):
    return (d - TODAY).days / 365.0


def black_call(strike, t, vol):
    n = normal_cdf
    f = SPOT * math.exp((RATE - DIVIDEND) * t)
    d1 = (math.log(f / strike) + 0.5 * vol * vol * t) / (vol * math.sqrt(t))
    return math.exp(-RATE * t) * (f * n(d1) - strike * n(d1 - vol * math.sqrt(t)))


def implied_vol(price, strike, t):
    lo, hi = 1e-4, 3.0
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if black_call(strike, t, mid) < price else (lo, mid)
    return 0.5 * (lo + hi)


def orvane_side():
    from orvane import Settings
    from orvane.instruments import OptionType, VanillaOption
    from orvane.models import CalibrationErrorType, HestonModel, HestonModelHelper
    from orvane.optimization import EndCriteria, LevenbergMarquardt
    from orvane.pricingengines import CosHestonEngine, ExponentialFittingHestonEngine
    from orvane.processes import HestonProcess
    from orvane.time import Calendar, Date, DayCounter, Period

    def date(d):
        return Date(d.day, d.month, d.year)

    a365 = DayCounter.actual365_fixed()
    today = date(TODAY)
    settings = Settings()
    settings.set_evaluation_date(today)

    def model(v0=V0, kappa=KAPPA, theta=THETA, sigma=SIGMA, rho=RHO):
        return HestonModel(HestonProcess(RATE, DIVIDEND, SPOT, v0, kappa, theta, sigma, rho, today, a365))

    true_model = model()
    call = VanillaOption(OptionType.Call, 100.0, date(expiry_after(12)), settings)
    cos = CosHestonEngine(true_model, 16.0, 200)
    fitting = ExponentialFittingHestonEngine(true_model)

    def attached(setter, engine):
        def run():
            setter(engine)
            return call.npv()
        return run

    prices = {
        "analytic 144": lambda: call.price_heston(true_model, 144),
        "COS n=200": attached(call.set_cos_heston_engine, cos),
        "exp. fitting": attached(call.set_exponential_fitting_heston_engine, fitting),
    }

    # the quotes: prices of the true model, as Black volatilities for the helpers
    quotes = []
    for months in MONTHS:
        expiry = expiry_after(months)
        for strike in STRIKES:
            price = VanillaOption(OptionType.Call, strike, date(expiry), settings).price_heston(true_model, 144)
            quotes.append((months, strike, year_fraction(expiry), price))
    null = Calendar.null_calendar()
    helpers = [HestonModelHelper(Period(m, "Months"), null, SPOT, k, implied_vol(p, k, t), RATE, DIVIDEND,
                                 CalibrationErrorType.RelativePriceError, today, a365, settings)
               for m, k, t, p in quotes]
    end = EndCriteria(1000, 200, 1e-10, 1e-10, 1e-10)

    def calibrate():
        """The fit from START: its v0, kappa, theta, sigma and rho, read from the fitted model."""
        fitted = model(**START)
        fitted.calibrate(helpers, LevenbergMarquardt(), end, 144)
        return fitted.v0(), fitted.kappa(), fitted.theta(), fitted.sigma(), fitted.rho()

    def report(params):
        # outside the timing: the fitted parameters' prices against the quotes
        fitted = model(*params)
        errors = []
        for m, k, _, p in quotes:
            option = VanillaOption(OptionType.Call, k, date(expiry_after(m)), settings)
            errors.append(abs(option.price_heston(fitted, 144) / p - 1.0))
        return params, max(errors)

    return prices, calibrate, report, quotes


def peer_side(quotes, tolerance=1e-8):
    with quiet():
        import numpy as np
        from financepy.models.heston import Heston
        from financepy.products.equity.equity_vanilla_option import EquityVanillaOption
        from financepy.utils.date import Date
        from financepy.utils.global_types import OptionTypes
        from scipy.optimize import least_squares

    model = Heston(V0, KAPPA, THETA, SIGMA, RHO)
    expiry = expiry_after(12)
    call = EquityVanillaOption(Date(expiry.day, expiry.month, expiry.year), 100.0, OptionTypes.EUROPEAN_CALL)
    value_dt = Date(TODAY.day, TODAY.month, TODAY.year)
    with contextlib.redirect_stdout(io.StringIO()):
        prices = {
            "lewis": lambda: model.value_lewis(value_dt, call, SPOT, RATE, DIVIDEND),
            "lewis_rouah": lambda: model.value_lewis_rouah(value_dt, call, SPOT, RATE, DIVIDEND),
            "weber": lambda: model.value_weber(value_dt, call, SPOT, RATE, DIVIDEND),
        }

    options = []
    for m, k, _, p in quotes:
        e = expiry_after(m)
        options.append((EquityVanillaOption(Date(e.day, e.month, e.year), k, OptionTypes.EUROPEAN_CALL), p))
    market = np.array([p for _, p in options])
    residuals = np.empty(len(options))  # made once: reused by every evaluation

    def objective(x):
        v0, kappa, theta, sigma, rho = x
        m = Heston(v0, kappa, theta, sigma, rho)
        for i, (option, _) in enumerate(options):
            residuals[i] = m.value_lewis(value_dt, option, SPOT, RATE, DIVIDEND)
        return residuals / market - 1.0

    x0 = np.array([START["v0"], START["kappa"], START["theta"], START["sigma"], START["rho"]])
    bounds = ([1e-8, 1e-8, 1e-8, 1e-8, -1.0], [np.inf, np.inf, np.inf, np.inf, 1.0])

    def calibrate():
        return least_squares(objective, x0, bounds=bounds, xtol=tolerance, ftol=tolerance, gtol=tolerance)

    def report(fit):
        return tuple(fit.x), float(np.max(np.abs(objective(fit.x))))

    return prices, calibrate, report


LABELS = {"analytic 144": "analytic", "COS n=200": "cos", "exp. fitting": "exp fitting"}


def timed(fns, repeat, held, label, names, peers, **kwargs):
    """A Timing of `fns`, every timed call held to `held`, the financepy sides' prints kept from the table; its
    line printed."""
    with contextlib.redirect_stdout(io.StringIO()):
        timing = time_sides(fns, repeat, held=held, label=label, names=names, peers=peers, warmup=1, primed=True,
                            **kwargs)
    print(f"the timed calls' results: {timing.check.line}")
    return timing


def time_prices(prices, values, peer_prices, repeat):
    """Each orvane price checked against financepy's Lewis price, then timed beside it, every timed call of each bit
    for bit its checked value: ({name: orvane's time}, {name: ratio text}, {peer name: (time, value) or None where it
    failed})."""
    ours, ratios = {}, {}
    lewis, failure = call_peer(peer_prices["lewis"], "LABEL")
    for name, f in prices.items():
        label = f"{name} price against value_lewis"
        peer_time, check = None, None
        if failure is not None:
            print(failure.replace("LABEL", label))
        else:
            check = check_price(label, values[name], lewis)
            print(check.line)
            if check:
                timing = timed([f, peer_prices["lewis"]], 3 * repeat, [Same(values[name]), Same(lewis)], label,
                               ["orvane", "financepy"], {1}, inner=(50, 1))
                check = timing.check
                if not timing.raised:
                    ours[name], peer_time = timing.times
                elif timing.ours_raised:  # alone it would raise again
                    ours[name] = None
        if peer_time is None and name not in ours:
            ours[name] = timed([f], repeat, [Same(values[name])], label, ["orvane"], ()).time()
        ratios[name] = ratio_text(peer_time, ours[name], check=bool(check), label=LABELS[name])
    return ours, ratios, time_peers_alone(values, peer_prices, repeat)


def time_peers_alone(values, peer_prices, repeat):
    """Each of financepy's prices checked against orvane's analytic one, then timed alone, every timed call bit for
    bit its checked value: {peer name: (time, value) or None where it failed}."""
    peers = {}
    for name, f in peer_prices.items():
        value, other_failure = call_peer(f, f"value_{name}")
        if other_failure:
            print(other_failure)
            peers[name] = None
            continue
        # value_lewis's line is the first price's, above
        check_label = f"value_{name} against orvane's analytic 144" if name != "lewis" else "value_lewis"
        check = check_price(check_label, values["analytic 144"], value)
        if name != "lewis":
            print(check.line)
        if not check:
            peers[name] = None  # a peer that failed is not timed, even alone
            continue
        timing = timed([f], repeat, [Same(value)], check_label, [f"financepy's value_{name}"], {0})
        peers[name] = (timing.times[0], float(value)) if timing.ok else None
    return peers


def check_price(label, ours, lewis):
    """A financepy price against orvane's, within a relative PRICE_TOLERANCE."""
    return check_peer(label, ours, lewis, PRICE_TOLERANCE * abs(ours), f"a relative {PRICE_TOLERANCE:g}")


def check_fit(label, ours, theirs):
    """SciPy's fitted parameters against orvane's moved by the measured relative gap of each (FIT_GAPS), within
    FIT_MARGIN of that gap."""
    expected = [o * (1.0 + g) for o, g in zip(ours, FIT_GAPS)]
    tolerances = [FIT_MARGIN * abs(g * e) for g, e in zip(FIT_GAPS, expected)]
    gaps = " ".join(f"{g:+.3g}" for g in FIT_GAPS)
    return check_peer(label, expected, theirs, tolerances,
                      f"{FIT_MARGIN:g} of the relative gap measured for each parameter, by which orvane's are moved "
                      f"({gaps})", peer_name="SciPy")


def time_fits(calibrate, report, fitted, peer_calibrate, peer_report, runs):
    """The two fits checked against each other, then timed side by side, every timed fit of each side bit for bit
    its checked one (orvane's parameters `fitted`, SciPy's whole result): (orvane's time, (the peer's time, its
    report) or None, where the peer failed)."""
    label = "fitted v0, kappa, theta, sigma, rho"
    with contextlib.redirect_stdout(io.StringIO()):
        peer_fit, failure = call_peer(peer_calibrate, label, "SciPy")
        their_report = None if failure else peer_report(peer_fit)
    if failure is not None:
        print(failure)
    else:
        fit_check = check_fit(label, report(fitted)[0], their_report[0])
        print(fit_check.line)
        if fit_check:
            timing = timed([calibrate, peer_calibrate], runs, [Same(fitted), Same(peer_fit)], label,
                           ["orvane", "SciPy"], {1})
            if not timing.raised:
                return timing.times[0], (timing.times[1], their_report) if timing.ok else None
            if timing.ours_raised:  # alone it would raise again
                return None, None
    return timed([calibrate], runs, [Same(fitted)], label, ["orvane"], ()).time(), None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=7)
    add_allocator_argument(parser)
    args = parser.parse_args()
    use_build(args.build)
    allocator = set_allocator(args.allocator)

    prices, calibrate, report, quotes = orvane_side()
    values = {name: f() for name, f in prices.items()}
    fitted = calibrate()
    our_report = report(fitted)
    runs = max(1, args.repeat // 2)
    try:
        peer_prices, peer_calibrate, peer_report = peer_side(quotes)
    except ImportError as error:
        print(f"financepy or SciPy is not available ({error}); their rows are empty\n")
        peer_prices = None

    if peer_prices is not None:
        ours, ratios, peers = time_prices(prices, values, peer_prices, args.repeat)
        our_time, peer_fit = time_fits(calibrate, report, fitted, peer_calibrate, peer_report, runs)
    else:
        ours = {name: timed([f], args.repeat, [Same(values[name])], f"{name} price", ["orvane"], ()).time()
                for name, f in prices.items()}
        ratios = {name: ratio_text(None, None, label=LABELS[name]) for name in prices}
        peers, peer_fit = {}, None
        our_time = timed([calibrate], runs, [Same(fitted)], "calibration", ["orvane"], ()).time()
    our_fit = (our_time, our_report)

    print("\nHeston kappa 1.5, theta 0.04, sigma 0.3, rho -0.7, v0 0.04; S = K = 100, r = 5%, q = 2%, T = 1 "
          f"(Act/365F); prices: best of {3 * args.repeat} alternating rounds after a warm-up, each timed batch after "
          f"one untimed call; {allocator}\n")
    print(f"{'price (one call)':<28}{'us':>10}  {'value':<14}{'lewis / this':>14}")
    for name, t in ours.items():
        print(f"{'orvane ' + name:<28}{shown_time(t, 1e6, '>10.1f')}  {values[name]:.10f}{ratios.get(name, ''):>14}")
    for name, timed in peers.items():
        if timed is None:
            print(f"{'financepy ' + name:<28}{'-':>10}  (failed, above)")
        else:
            print(f"{'financepy ' + name:<28}{timed[0] * 1e6:>10.1f}  {timed[1]:.10f}")

    print(f"\n{'calibration (15 quotes)':<28}{'ms':>10}  max rel. error  v0, kappa, theta, sigma, rho")
    rows = [("orvane LM, analytic 144", our_fit)]
    if peer_fit is not None:
        rows.append(("scipy least_squares+lewis", peer_fit))
    for name, (t, (params, err)) in rows:
        print(f"{name:<28}{shown_time(t, 1e3, '>10.1f')}  {err:>14.2e}  " + ", ".join(f"{p:.6f}" for p in params))
    fit_ratio = ratio_text(peer_fit and peer_fit[0], our_fit[0], label="calibration")
    if peer_fit is not None:
        print(f"ratio scipy / orvane: {fit_ratio}")
        print(f"differs: both stop at their default tolerances (1e-8); SciPy's fit ends nearer the quotes "
              f"(largest relative price error {peer_fit[1][1]:.1e} against orvane's {our_report[1]:.1e})")
    print("\nratio = peer time / orvane time (above 1: orvane faster). scipy's objective is a Python function calling"
          " financepy\nonce per quote; orvane's runs in C++. Both stop at their default tolerances (1e-8): orvane's"
          " LevenbergMarquardt\n(epsfcn, xtol, gtol), scipy's least_squares (xtol, ftol, gtol).")


if __name__ == "__main__":
    sys.exit(exit_status(main()))
