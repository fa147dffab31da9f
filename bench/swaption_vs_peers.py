"""Swaptions from Python: Black after a volatility move, Hull-White European, Bermudan tree, calibration.

orvane against financepy, on the same market: a flat 5% continuously
compounded curve (Act/365 Fixed) on Monday 15 January 2024; payer swaptions
on 1,000,000 notional into swaps with an annual Act/365 Fixed fixed leg at 5%
and a semiannual Act/360 floating leg on the TARGET calendar (modified
following); Hull-White with a = 0.1 and sigma = 0.01.

1. Black: a 1Y x 5Y European at 20% moved to 21%. orvane builds the swaption
   once with a BlackSwaptionEngine over a live SimpleQuote; the timed step is
   quote.set_value then npv() (the full observer chain and a revaluation).
   financepy has no live quotes: its timed step is IborSwaption.value under a
   Black model built at the moved volatility.
2. Hull-White European, the same swaption: orvane by Jamshidian's
   decomposition (set_jamshidian_engine); financepy's IborSwaption.value with
   an HWTree model, which also prices a European by Jamshidian's
   decomposition (HWTree.european_bond_option_jamshidian), not on its tree.
3. A 5-year annual Bermudan (exercise on each fixed reset date from 1Y to 5Y,
   the swap ending 6Y out) on the Hull-White trinomial tree at 100, 500, 1000
   and 2000 steps: orvane's TreeSwaptionEngine, financepy's
   IborBermudanSwaption with HWTree(num_time_steps=n). Both trees span today
   to the swap's maturity.
4. Hull-White calibration of (a, sigma) to 10 co-terminal at-the-money
   swaptions (1Y x 10Y ... 10Y x 1Y, Black volatilities 22% down to 17.5%),
   relative price errors: orvane's HullWhite.calibrate with
   LevenbergMarquardt over SwaptionHelpers (the C++ objective, Jamshidian
   prices); the peer is SciPy's least_squares (trust-region reflective,
   finite differences) over a Python objective that prices the 10 financepy
   swaptions under HWTree (Jamshidian) against their financepy Black prices.
   Each side fits its own Black prices, so the fitted parameters agree to
   the conventions' gap, not exactly.

Conventions differ in ways that move values slightly: financepy's swaps
start on the exercise date, its model times are day counts over 365 and its
floating leg is taken at par; orvane's European and Bermudan swaps here also
start on the exercise date and its times are Act/365 Fixed too, but orvane
fixes 6M Euribor two TARGET days before each floating period (forwards on
the index's own dates) and, for the calibration helpers, starts each swap
two TARGET days after its expiry. At 100 steps the two trees differ by about
1.2% (the Bermudan values agree to 0.02% from 500 steps on). The tables show both values beside
the times, and the run prints their relative difference.

Before it is timed, each financepy value is checked against orvane's: the
Black and Jamshidian values within a relative 1e-4, the Bermudan within 2%
at 100 steps and 0.1% from 500 on, the calibrated a and sigma within a
relative 2%; a pair that fails, or whose peer raises, is not timed and has no
ratio, and the run goes on. Every time is the best of several rounds after a
warm-up (which compiles financepy's numba kernels), the two sides'
repetitions alternating, the order reversed every round, each timed batch
just after one untimed call of the same side (10 orvane calls against one
financepy call for the Black and Jamshidian values). financepy and SciPy are
benchmark peers only: the tests never need them.

The run first sets the allocator to keep the memory a call frees for the
next call of either side, rather than return large blocks to the system
as the process's history decides (benchkit.keep_freed_memory), and says so.

usage: bench/.peers/bin/python bench/swaption_vs_peers.py [--build DIR] [--repeat 50]
"""

import argparse
import contextlib
import io

from benchkit import (add_build_argument, alternating_primed_or_failure, best_time, call_peer, check_peer,
                      keep_freed_memory, no_warnings, quiet, ratio_text, use_build)

RATE, STRIKE, NOTIONAL = 0.05, 0.05, 1e6
VOL, MOVED_VOL = 0.20, 0.21
A, SIGMA = 0.1, 0.01
STEPS = (100, 500, 1000, 2000)
# (expiry years, swap years, Black vol): co-terminal at 11 years.
STRIP = [(k, 11 - k, 0.22 - 0.005 * (k - 1)) for k in range(1, 11)]


# ---- orvane ---------------------------------------------------------------------


def orvane_side(build):
    use_build(build)
    from orvane import Settings
    from orvane.indexes import Euribor
    from orvane.instruments import (BermudanExercise, EuropeanExercise, SettlementMethod, SettlementType,
                                    SwapType, Swaption, VanillaSwap)
    from orvane.models import CalibrationErrorType, HullWhite, SwaptionHelper
    from orvane.optimization import EndCriteria, LevenbergMarquardt
    from orvane.pricingengines import BlackSwaptionEngine, TreeSwaptionEngine
    from orvane.quotes import SimpleQuote
    from orvane.termstructures import FlatForward
    from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period, Schedule

    today = Date(15, 1, 2024)
    settings = Settings()
    settings.set_evaluation_date(today)
    a365, a360 = DayCounter.actual365_fixed(), DayCounter.actual360()
    target, mf = Calendar.target(), BusinessDayConvention.ModifiedFollowing
    curve = FlatForward(today, RATE, a365)
    index = Euribor(Period(6, "Months"), curve, settings)

    def swap(start, end):
        fixed = Schedule(start, end, Frequency.Annual, target, mf)
        floating = Schedule(start, end, Frequency.Semiannual, target, mf)
        return VanillaSwap(SwapType.Payer, NOTIONAL, fixed, STRIKE, a365, floating, index, 0.0, a360,
                           settings), fixed

    out = {}
    underlying, _ = swap(Date(15, 1, 2025), Date(15, 1, 2030))
    european = Swaption(underlying, EuropeanExercise(Date(15, 1, 2025)), SettlementType.Physical,
                        SettlementMethod.PhysicalOTC, settings)
    vol = SimpleQuote(VOL)
    european.set_black_engine(BlackSwaptionEngine.with_flat_vol(curve, vol, a365, 0.0, settings))
    moved = [MOVED_VOL, VOL]

    def black_move():
        moved.reverse()
        vol.set_value(moved[0])
        return european.npv()

    out["black"] = black_move
    vol_at_moved = lambda: (vol.set_value(MOVED_VOL), european.npv())[1]  # noqa: E731
    out["black_value"] = vol_at_moved

    model = HullWhite(curve, A, SIGMA)
    hw_european = Swaption(underlying, EuropeanExercise(Date(15, 1, 2025)), SettlementType.Physical,
                           SettlementMethod.PhysicalOTC, settings)

    def jamshidian():
        hw_european.set_jamshidian_engine(model)  # a fresh engine: every call revalues
        return hw_european.npv()

    out["hw_european"] = jamshidian

    bermudan_swap, fixed = swap(Date(15, 1, 2025), Date(15, 1, 2030))
    bermudan = Swaption.from_bermudan(bermudan_swap, BermudanExercise(fixed.dates()[:-1]), SettlementType.Physical,
                                      SettlementMethod.PhysicalOTC, settings)

    def tree(steps):
        engine = TreeSwaptionEngine(model, steps, settings)

        def run():
            bermudan.set_tree_engine(engine)  # invalidates: every call rolls the tree back
            return bermudan.npv()

        return run

    out["bermudan"] = {n: tree(n) for n in STEPS}

    helpers = [SwaptionHelper(Period(e, "Years"), Period(n, "Years"), v, index, Period(1, "Years"), a365, a360,
                              curve, CalibrationErrorType.RelativePriceError, 1.0) for e, n, v in STRIP]
    criteria = EndCriteria(1000, 100, 1e-10, 1e-10, 1e-10)

    def calibrate():
        fitted = HullWhite(curve, A, SIGMA)
        fitted.calibrate(helpers, LevenbergMarquardt(), criteria, False)
        return fitted.a(), fitted.sigma()

    out["calibration"] = calibrate
    return out


# ---- financepy ------------------------------------------------------------------


def financepy_side():
    with quiet():
        import numpy as np
        from scipy.optimize import least_squares
        from financepy.market.curves.discount_curve_flat import DiscountCurveFlat
        from financepy.models.black import Black
        from financepy.models.hw_tree import HWTree
        from financepy.products.rates.ibor_bermudan_swaption import IborBermudanSwaption
        from financepy.products.rates.ibor_swap import IborSwap
        from financepy.products.rates.ibor_swaption import IborSwaption
        from financepy.utils.calendar import BusDayAdjustTypes, CalendarTypes
        from financepy.utils.date import Date
        from financepy.utils.day_count import DayCountTypes
        from financepy.utils.frequency import FrequencyTypes
        from financepy.utils.global_types import ExerciseTypes, SwapTypes

    today = Date(15, 1, 2024)
    with contextlib.redirect_stdout(io.StringIO()):
        curve = DiscountCurveFlat(today, RATE, FrequencyTypes.CONTINUOUS, DayCountTypes.ACT_365F)
    conventions = dict(float_freq_type=FrequencyTypes.SEMI_ANNUAL, float_dc_type=DayCountTypes.ACT_360,
                       cal_type=CalendarTypes.TARGET, bd_type=BusDayAdjustTypes.MODIFIED_FOLLOWING)

    def swaption(expiry, maturity, strike=STRIKE, notional=NOTIONAL):
        return IborSwaption(today, expiry, maturity, SwapTypes.PAY, strike, FrequencyTypes.ANNUAL,
                            DayCountTypes.ACT_365F, notional, **conventions)

    out = {}
    european = swaption(Date(15, 1, 2025), Date(15, 1, 2030))
    out["black"] = lambda: float(european.value(today, curve, Black(MOVED_VOL)))
    out["hw_european"] = lambda: float(european.value(today, curve, HWTree(SIGMA, A)))

    bermudan = IborBermudanSwaption(today, Date(15, 1, 2025), Date(15, 1, 2030), SwapTypes.PAY,
                                    ExerciseTypes.BERMUDAN, STRIKE, FrequencyTypes.ANNUAL, DayCountTypes.ACT_365F,
                                    NOTIONAL, **conventions)
    out["bermudan"] = {n: (lambda n=n: float(bermudan.value(today, curve, HWTree(SIGMA, A, n)))) for n in STEPS}

    strip = []
    for expiry_years, swap_years, vol in STRIP:
        expiry = today.add_years(expiry_years)
        maturity = today.add_years(expiry_years + swap_years)
        atm = IborSwap(expiry, maturity, SwapTypes.PAY, 0.05, FrequencyTypes.ANNUAL, DayCountTypes.ACT_365F,
                       **conventions).swap_rate(today, curve)
        option = swaption(expiry, maturity, atm, 1.0)
        strip.append((option, float(option.value(today, curve, Black(vol)))))

    def residuals(x):
        model = HWTree(x[1], x[0])
        return np.array([option.value(today, curve, model) / market - 1.0 for option, market in strip])

    def calibrate():
        fit = least_squares(residuals, [A, SIGMA], bounds=([1e-6, 1e-6], [1.0, 0.2]), xtol=1e-10, ftol=1e-10,
                            gtol=1e-10)
        return float(fit.x[0]), float(fit.x[1]), int(fit.nfev)

    out["calibration"] = calibrate
    return out


# ---- report ---------------------------------------------------------------------


def row(label, figure, o_time, o_value, f_time=None, f_value=None, unit=1e6, suffix="us", digits=2):
    line = f"{label:<34}{o_time * unit:>11.4g} {suffix}{o_value:>16.{digits}f}"
    ratio = ratio_text(f_time, o_time, label=figure)
    if f_time is not None:
        line += (f"{f_time * unit:>11.4g} {suffix}{f_value:>16.{digits}f}{ratio:>10}"
                 f"{(f_value - o_value) / o_value:>+11.3%}")
    else:
        line += "   financepy not timed: it failed (above); no ratio"
    print(line)


def both(label, o_fun, f_fun, value, tolerance, what, n, inner=1):
    """Checks the peer's value against orvane's `value`, then times the two side by side where it passes: orvane's
    time, the peer's (None where it failed its check or raised; the line printed says why) and its value."""
    if f_fun is None:
        return best_time(o_fun, n, warmup=2)[0], None, None
    with no_warnings():
        peer_value, failure = call_peer(f_fun, label)
        if failure is None:
            check = check_peer(label, value, peer_value, tolerance * abs(value), what)
            print(check.line)
            if check:
                o_t, f_t, failure = alternating_primed_or_failure(o_fun, f_fun, n, label, warmup=2, inner=inner)
                if failure is None:
                    return o_t, f_t, peer_value
        if failure is not None:
            print(failure)
        return best_time(o_fun, n, warmup=2)[0], None, None


def calibration(o, f, runs):
    """The Hull-White calibration: orvane's fit against SciPy least_squares over financepy, each to its own Black
    prices."""
    o_a, o_s = o["calibration"]()
    print(f"\nHull-White calibration to {len(STRIP)} co-terminal ATM swaptions (relative price errors)")
    f_t = None
    if f is not None:
        label = "hw calibration"
        with no_warnings():
            fit, failure = call_peer(f["calibration"], label, "SciPy over financepy")
            if failure is None:
                f_a, f_s, nfev = fit
                check = check_peer(label, (o_a, o_s), (f_a, f_s), (0.02 * o_a, 0.02 * o_s),
                                   "a relative 2% (each side fits its own Black prices)", peer_name="SciPy")
                print(check.line)
                if check:
                    o_t, f_t, failure = alternating_primed_or_failure(o["calibration"], f["calibration"], runs,
                                                                      label, "SciPy over financepy", warmup=1)
            if failure is not None:
                print(failure)
    if f_t is None:
        o_t, _ = best_time(o["calibration"], runs, warmup=1)
    ratio = ratio_text(f_t, o_t, label="hw calibration")
    print(f"  orvane LevenbergMarquardt (C++ objective): {o_t * 1e3:9.2f} ms   a {o_a:.6f}  sigma {o_s:.6f}")
    if f_t is not None:
        print(f"  SciPy least_squares over financepy (Python objective, {nfev} evaluations): {f_t * 1e3:9.2f} ms"
              f"   a {f_a:.6f}  sigma {f_s:.6f}   ratio {ratio}")
        print(f"  differs: each side fits its own Black prices: orvane's swaps start two TARGET days after "
              f"expiry, financepy's on expiry (a = {o_a:.6f} against {f_a:.6f}); Levenberg-Marquardt against "
              "SciPy's trust-region reflective method")
    elif f is not None:
        print("  SciPy least_squares over financepy not timed: it failed (above); no ratio")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=50)
    args = parser.parse_args()
    repeat = args.repeat
    allocator = keep_freed_memory()

    o = orvane_side(args.build)
    try:
        f = financepy_side()
    except ImportError as error:
        f = None
        print(f"financepy or SciPy is not available ({error}); orvane alone:\n")

    lines = []
    black_value = o["black_value"]()
    o["black"]()
    o_t, f_t, f_v = both("Black 1Yx5Y at the moved vol", o["black"], f and f["black"], black_value, 1e-4,
                         "a relative 1e-4", repeat, inner=(10, 1))
    lines.append(("Black 1Yx5Y: vol move + npv", "black", o_t, black_value, f_t, f_v, 1e6, "us"))
    hw_value = o["hw_european"]()
    o_t, f_t, f_v = both("Hull-White 1Yx5Y European", o["hw_european"], f and f["hw_european"], hw_value, 1e-4,
                         "a relative 1e-4", repeat, inner=(10, 1))
    lines.append(("Hull-White 1Yx5Y European (Jam.)", "jamshidian", o_t, hw_value, f_t, f_v, 1e6, "us"))
    for n in STEPS:
        runs = max(15, repeat // (n // 50 + 1))  # at least 15 alternating rounds: the long trees are the noisy rows
        value = o["bermudan"][n]()
        tolerance, what = (2e-2, "a relative 2%") if n == 100 else (1e-3, "a relative 0.1%")
        o_t, f_t, f_v = both(f"Bermudan, {n} steps", o["bermudan"][n], f["bermudan"][n] if f else None, value,
                             tolerance, what, runs)
        lines.append((f"Bermudan 1Y..5Y, tree {n} steps", f"bermudan {n}", o_t, value, f_t, f_v, 1e3, "ms"))

    header = f"{'case':<34}{'orvane':>14}{'value':>16}"
    if f is not None:
        header += f"{'financepy':>14}{'value':>16}{'ratio':>10}{'value gap':>11}"
    print(f"\npayer swaptions on 1,000,000 at 5%, flat 5% curve, Hull-White a = 0.1, sigma = 0.01; {allocator}")
    print(header)
    for label, figure, o_t, o_v, f_t, f_v, unit, suffix in lines:
        if f is None:
            print(f"{label:<34}{o_t * unit:>11.4g} {suffix}{o_v:>16.2f}")
            ratio_text(None, None, label=figure)
        else:
            row(label, figure, o_t, o_v, f_t, f_v, unit=unit, suffix=suffix)
    if f is not None:
        print("ratio = financepy time / orvane time (above 1: orvane faster); value gap = financepy / orvane - 1")
        print("differs: on the 100-step trees the two values differ by about 1.2% (financepy's the higher); "
              "from 500 steps they agree within 0.02%")
    calibration(o, f, max(3, repeat // 10))


if __name__ == "__main__":
    main()
