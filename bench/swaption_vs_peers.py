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
start on the exercise date and its model times are day counts over 365;
orvane's European and Bermudan swaps here also start on the exercise date
and its times are Act/365 Fixed too, but orvane fixes 6M Euribor two TARGET
days before each floating period (on this flat curve that leg values at
par, notional x (P(start) - P(end)); the differs line prints how near) and,
for the calibration helpers, starts each swap two TARGET days after its
expiry. The European by Jamshidian on the same swap is 0.002% apart. At 100
steps the two trees differ by 1.2%; from 500 steps the Bermudan gaps change
sign and stay within each tree's own moves between step counts; the differs
line prints the values at every step count.
For the calibration the command prints each side's settings, orvane's fitted
a and sigma to 17 digits, and SciPy's status and its objective calls,
counted. orvane's calibrate exposes neither its evaluation count nor what it
stopped on: the C++ benchmark bench_hw_calibration_count (a build/bench
binary; bench/README.md) builds this same calibration in C++ and prints both,
with a and sigma to 17 digits to match the ones printed here.

Before it is timed, each financepy value is checked by its relative gap to
orvane's, financepy / orvane - 1: each row's gap must lie within an
allowance of the gap this command records for it (GAPS; both sides are
deterministic): 1e-7 for the Black and Jamshidian values, 1e-5 for the
Bermudan trees, 1e-4 for the calibrated a and sigma, so that a peer value
off by 0.1% fails. A pair that fails, or whose peer raises, is not timed and
has no ratio, and the run goes on. Every timed call of each side, in every
round and every call of a batch, is held as it returns, outside the clock and
before the next call: bit for bit that side's untimed, checked result of the
row (all are deterministic); orvane's Black calls, each of which flips the
volatility between 20% and 21% and returns it with its value, each bit for
bit its untimed call at that volatility (each within a relative 1e-12 of
its value there before timing); and the timed fits bit for bit the fit
checked before timing, SciPy's evaluations and Jacobians (nfev, njev) too,
so that a fit that stops early fails even where its a and sigma stay within
their allowance. A row whose timed calls fail, or whose peer raises while
timed, has no ratio, and the command exits with status 1. Every time is the best of several rounds after a warm-up
(which compiles financepy's numba kernels), the two sides' repetitions
alternating, the order reversed every round, each timed batch just after
one untimed call of the same side (10 orvane calls against one financepy
call for the Black and Jamshidian values). financepy and SciPy are
benchmark peers only: the tests never need them.

The run first sets the allocator to keep the memory a call frees for the
next call of either side, rather than return large blocks to the system
as the process's history decides (benchkit.keep_freed_memory), and says so;
--allocator default leaves glibc's default state, as in a user's process.
Below the table a line gives, for each Bermudan row, each side's minor page
faults per call (getrusage's ru_minflt), the median over all its calls.

usage: bench/.peers/bin/python bench/swaption_vs_peers.py [--build DIR] [--repeat 50]
"""

import argparse
import contextlib
import io
import statistics
import sys

from benchkit import (PeerCheck, Same, add_allocator_argument, add_build_argument, call_peer, check_within,
                      exit_status, no_warnings, quiet, ratio_text, set_allocator, shown_time, time_sides, use_build)

RATE, STRIKE, NOTIONAL = 0.05, 0.05, 1e6
VOL, MOVED_VOL = 0.20, 0.21
A, SIGMA = 0.1, 0.01
STEPS = (100, 500, 1000, 2000)
# (expiry years, swap years, Black vol): co-terminal at 11 years.
STRIP = [(k, 11 - k, 0.22 - 0.005 * (k - 1)) for k in range(1, 11)]
# Each side's calibration settings, printed beside the fit. orvane's Levenberg-Marquardt (MINPACK lmdif) takes its
# ftol from the end criteria's function epsilon and its evaluation budget, maxfev, as max_iterations x (parameters + 1).
# bench/hw_calibration_count.cpp repeats these settings in C++: change both together.
LM_EPSFCN, LM_XTOL, LM_GTOL = 1e-8, 1e-8, 1e-8
LM_MAX_ITERATIONS, LM_FUNCTION_EPSILON = 1000, 1e-10
SCIPY_BOUNDS = ([1e-6, 1e-6], [1.0, 0.2])
SCIPY_TOL = 1e-10  # xtol, ftol and gtol
# The relative gap financepy / orvane - 1 each check expects (this command's own output, 15 January 2024 market), and
# the allowance around it: both sides are deterministic, so the allowance only covers rounding, and a peer value off
# by 0.1% falls outside it. The gaps come from the two sides' conventions and trees (the differs lines).
GAPS = {"black": (-7.200e-7, 1e-7), "jamshidian": (-1.7918e-5, 1e-7),
        100: (1.17536e-2, 1e-5), 500: (1.6466e-4, 1e-5), 1000: (-5.882e-5, 1e-5), 2000: (-1.0579e-4, 1e-5),
        "a": (7.156e-3, 1e-4), "sigma": (1.206e-3, 1e-4)}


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
        """The volatility flipped to the other one, and the value: (the volatility, the npv)."""
        moved.reverse()
        vol.set_value(moved[0])
        return moved[0], european.npv()

    out["black"] = black_move
    out["black_at"] = lambda v: (vol.set_value(v), european.npv())[1]
    out["black_value"] = lambda: out["black_at"](MOVED_VOL)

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

    def floating_leg_from_par():
        """The Bermudan's swap's Euribor leg (each period fixing two TARGET days before it) against the same leg at
        par, NOTIONAL (P(start) - P(end)): the leg as the swap's NPV plus its fixed leg, summed here."""
        same_swap, same_fixed = swap(Date(15, 1, 2025), Date(15, 1, 2030))  # its own: the swaption's stays as it is
        same_swap.set_engine(curve, settings)
        d, p = same_fixed.dates(), curve.discount_date
        fixed_leg = sum(NOTIONAL * STRIKE * a365.year_fraction(a, b) * p(b) for a, b in zip(d, d[1:]))
        return same_swap.npv() + fixed_leg - NOTIONAL * (p(d[0]) - p(d[-1]))

    out["floating_leg_from_par"] = floating_leg_from_par

    helpers = [SwaptionHelper(Period(e, "Years"), Period(n, "Years"), v, index, Period(1, "Years"), a365, a360,
                              curve, CalibrationErrorType.RelativePriceError, 1.0) for e, n, v in STRIP]

    def calibrate():
        fitted = HullWhite(curve, A, SIGMA)
        # lmdif reads no stationary-state count, but EndCriteria wants one below max_iterations
        criteria = EndCriteria(LM_MAX_ITERATIONS, 100, 1e-10, LM_FUNCTION_EPSILON, 1e-10)
        fitted.calibrate(helpers, LevenbergMarquardt(LM_EPSFCN, LM_XTOL, LM_GTOL), criteria, False)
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

    def fit(objective):
        return least_squares(objective, [A, SIGMA], bounds=SCIPY_BOUNDS, xtol=SCIPY_TOL, ftol=SCIPY_TOL,
                             gtol=SCIPY_TOL)

    def calibrate():
        """The fitted a and sigma, and the fit's work: its evaluations and Jacobians (SciPy's nfev and njev)."""
        result = fit(residuals)
        return float(result.x[0]), float(result.x[1]), int(result.nfev), int(result.njev)

    def counted():
        """The fit once more, its objective's calls counted (SciPy's nfev leaves out those of its finite-difference
        Jacobian): SciPy's result and the count."""
        calls = [0]

        def objective(x):
            calls[0] += 1
            return residuals(x)

        return fit(objective), calls[0]

    out["calibration"] = calibrate
    out["calibration_counted"] = counted
    return out


# ---- report ---------------------------------------------------------------------


def row(label, figure, o_time, o_value, f_time=None, f_value=None, unit=1e6, suffix="us", digits=2, checked=True):
    """A table row; `checked` is the timing's check (or True where the pair was not timed), whose line the row ends
    with where financepy raised while timed."""
    shown = shown_time(o_time, unit, ">11.4g")  # "-": orvane raised (its line above)
    line = f"{label:<34}{shown} {suffix}{o_value:>16.{digits}f}"
    ratio = ratio_text(f_time, o_time, check=checked, label=figure)  # "-" where the timed calls failed their check
    if f_time is not None:
        line += (f"{f_time * unit:>11.4g} {suffix}{f_value:>16.{digits}f}{ratio:>10}"
                 f"{(f_value - o_value) / o_value:>+11.3%}")
    elif isinstance(checked, PeerCheck):
        line += f"   {checked.line}"
    else:
        line += "   financepy not timed: it failed (above); no ratio"
    print(line)


def check_gap(label, ours, peer, keys, peer_name="financepy"):
    """Checks the peer's values against orvane's by their relative gap, financepy / orvane - 1: each within the
    allowance of the gap GAPS records for it (`keys`, one per value; one allowance for all of them). Returns a
    PeerCheck."""
    allowance = GAPS[keys[0]][1]
    try:
        gaps = [float(p) / o - 1.0 for o, p in zip(ours, peer)]
        compared = (f" {' '.join(f'{float(v):.10g}' for v in peer)} against orvane "
                    f"{' '.join(f'{v:.10g}' for v in ours)}, gap {' '.join(f'{g:+.4e}' for g in gaps)}")
        differences = [abs(g - GAPS[k][0]) for g, k in zip(gaps, keys)]
        difference = float("nan") if any(d != d for d in differences) else max(differences)
    except (TypeError, ValueError) as error:
        compared, difference = f" returned {peer!r} ({error})", None
    recorded = " and ".join(f"{GAPS[k][0]:+.4e}" for k in keys)
    return check_within(label, difference, allowance, f"{allowance:.0e} of the recorded gap {recorded}", peer_name,
                        compared)


def same_as_before(label, o_last, before, what):
    """orvane's result against its value `before` on the same inputs (`what` says which): within a relative 1e-12,
    where the two are the same computation."""
    return check_within(label, abs(o_last / before - 1.0), 1e-12, "a relative 1e-12 (the same computation)", "orvane",
                        f"'s value {o_last:.10g} against its value {what}, {before:.10g}")


def time_alone(label, o_fun, n, warmup, references):
    """orvane alone, where the peer is missing or failed: its best seconds, every timed call bit for bit one of its
    untimed `references`."""
    timing = time_sides([o_fun], n, held=[Same(*references)], label=label, names=["orvane"], peers=(),
                        warmup=warmup, primed=True)
    print(f"the timed calls' results: {timing.check.line}")
    return None if timing.raised else timing.times[0]


def both(label, o_fun, f_fun, value, key, n, inner=1, references=None, faults=None):
    """Checks the peer's value against orvane's `value` (its gap against GAPS[key]), then times the two side by side
    where it passes, every timed call held as it returns: orvane's bit for bit one of its untimed, checked results
    `references` (default: `value`, its call's result), the peer's bit for bit its checked value. Returns orvane's
    time, the peer's (None where it failed its check or raised; the line printed says why), its value and the
    timing's check (true where the timed calls passed it; the check of the timed call that raised, where the peer
    raised), or True where the pair was not timed. `faults`, where given, gets each side's minor page faults of each
    timed call (a list for orvane's, one for the peer's)."""
    references = references or [value]
    if f_fun is None:
        return time_alone(label, o_fun, n, 2, references), None, None, True
    with no_warnings():
        peer_value, failure = call_peer(f_fun, label)
        if failure is None:
            check = check_gap(label, [value], [peer_value], [key])
            print(check.line)
            if check:
                timing = time_sides([o_fun, f_fun], n, held=[Same(*references), Same(peer_value)], label=label,
                                    names=["orvane", "financepy"], peers={1}, warmup=2, primed=True, inner=inner)
                print(f"the timed calls' results: {timing.check.line}")
                if not timing.raised:
                    if faults is not None:
                        for counts, side in zip(faults, timing.faults):
                            counts.extend(side)
                    return *timing.times, peer_value, timing.check
                if timing.ours_raised:  # timed alone it would raise again
                    return None, None, None, timing.check
                return time_alone(label, o_fun, n, 2, references), None, None, timing.check
        else:
            print(failure)
        return time_alone(label, o_fun, n, 2, references), None, None, True


def calibration_settings(f):
    """Prints each side's calibration settings, SciPy's stop and number of model evaluations, where orvane's are
    counted, and the differs line."""
    print(f"  orvane: Levenberg-Marquardt (lmdif), no bounds, ftol {LM_FUNCTION_EPSILON:g} (EndCriteria function "
          f"epsilon), xtol {LM_XTOL:g}, gtol {LM_GTOL:g}, forward differences (epsfcn {LM_EPSFCN:g}), "
          f"max_iterations {LM_MAX_ITERATIONS} (lmdif's maxfev {LM_MAX_ITERATIONS} x 3); its evaluation count and "
          f"stop, which calibrate does not expose: bench_hw_calibration_count (build/bench) on this problem in C++ "
          f"(each evaluation: the {len(STRIP)} helpers' Jamshidian prices)")
    if f is None:
        return
    with no_warnings():
        result, calls = f["calibration_counted"]()
    print(f"  SciPy: least_squares, trust-region reflective, bounds {SCIPY_BOUNDS[0]} to {SCIPY_BOUNDS[1]}, "
          f"xtol = ftol = gtol = {SCIPY_TOL:g}, 2-point differences; stopped on status {result.status} "
          f"({result.message}); nfev {result.nfev} and {result.njev} Jacobians of 2 evaluations: {calls} "
          f"objective calls counted (each: the {len(STRIP)} swaptions' financepy Jamshidian prices)")
    print(f"  differs: orvane's unbounded Levenberg-Marquardt (xtol {LM_XTOL:g}; its count: bench_hw_calibration_count "
          f"(build/bench)); SciPy's bounded trust-region reflective method (xtol {SCIPY_TOL:g}) stopped on status "
          f"{result.status} after {calls} evaluations; "
          f"each side fits its own Black prices: orvane's swaps start two TARGET days after expiry, financepy's on "
          f"expiry")


def calibration(o, f, runs):
    """The Hull-White calibration: orvane's fit against SciPy least_squares over financepy, each to its own Black
    prices."""
    o_a, o_s = o["calibration"]()
    print(f"\nHull-White calibration to {len(STRIP)} co-terminal ATM swaptions (relative price errors)")
    o_t, f_t, checked, raised, ours_raised = None, None, True, None, False
    if f is not None:
        label = "hw calibration"
        with no_warnings():
            fit, failure = call_peer(f["calibration"], label, "SciPy over financepy")
            if failure is None:
                f_a, f_s, *_ = fit
                check = check_gap(label, (o_a, o_s), (f_a, f_s), ("a", "sigma"), peer_name="SciPy")
                print(check.line)
                if check:
                    # each timed fit bit for bit its checked one: SciPy's evaluations and Jacobians too, so that a
                    # fit that stops early fails even where its a and sigma stay within their allowance
                    timing = time_sides([o["calibration"], f["calibration"]], runs, held=[Same((o_a, o_s)), Same(fit)],
                                        label=label, names=["orvane", "SciPy over financepy"], peers={1}, warmup=1,
                                        primed=True)
                    print(f"the timed calls' results: {timing.check.line}")
                    checked = timing.ok
                    if timing.raised:
                        raised, ours_raised = timing.check, timing.ours_raised  # its line names the call
                    else:
                        o_t, f_t = timing.times
            if failure is not None:
                print(failure)
    if f_t is None and not ours_raised:  # timed alone, a call that raised would raise again
        o_t = time_alone("hw calibration", o["calibration"], runs, 1, [(o_a, o_s)])
    ratio = ratio_text(f_t, o_t, check=checked, label="hw calibration")  # "-" where the timed calls failed
    print(f"  orvane LevenbergMarquardt (C++ objective): {shown_time(o_t, 1e3, '9.2f')} ms   a {o_a:.6f}  "
          f"sigma {o_s:.6f}"
          f"   (to 17 digits: a {o_a:.17g}  sigma {o_s:.17g})")
    if f_t is not None:
        print(f"  SciPy least_squares over financepy (Python objective): {f_t * 1e3:9.2f} ms"
              f"   a {f_a:.6f}  sigma {f_s:.6f}   ratio {ratio}")
    elif raised is not None:
        print(f"  {raised.line}")
    elif f is not None:
        print("  SciPy least_squares over financepy not timed: it failed (above); no ratio")
    calibration_settings(f if f_t is not None else None)


def tree_differs(trees, o_european, f_european, leg_from_par):
    """The differs line of the Bermudan rows: both sides' values at each step count, the gap at 100 steps, from 500
    steps the gaps beside each tree's own moves between step counts and the European's gap on the same swap, and
    how far orvane's Euribor leg is from a leg at par."""
    def values(side):
        return " / ".join("-" if trees[n][side] is None else f"{trees[n][side]:,.2f}" for n in STEPS)
    line = (f"differs: the two Hull-White trees at {' / '.join(str(n) for n in STEPS)} steps: orvane {values(0)}, "
            f"financepy {values(1)}")
    if any(f_v is None for _, f_v in trees.values()):
        return line
    gaps = [trees[n][1] / trees[n][0] - 1.0 for n in STEPS]
    def moves(side):
        return max(abs(trees[b][side] / trees[a][side] - 1.0) for a, b in zip(STEPS[1:], STEPS[2:]))
    line += (f"; at {STEPS[0]} steps financepy's is {gaps[0]:+.3%} from orvane's; from {STEPS[1]} steps the gaps, "
             f"{', '.join(f'{g:+.3%}' for g in gaps[1:])}, are within each tree's own moves between step counts "
             f"(orvane's up to {moves(0):.3%}, financepy's up to {moves(1):.3%})")
    if f_european is not None:
        line += f"; the same swap's European by Jamshidian is {f_european / o_european - 1.0:+.4%} apart"
    return line + (f"; orvane's Euribor leg, each period fixing two TARGET days before it, is {leg_from_par:+.2g} "
                   f"on {NOTIONAL:,.0f} from the same leg at par, notional x (P(start) - P(end)), on this curve")


def bermudan_faults(faults):
    """The line of the Bermudan rows' minor page faults per call (getrusage), each side's median over its timed calls
    in the row, in its own process."""
    def median(counts):
        return f"{statistics.median(counts):g}" if counts else "-"
    return ("page faults per call, Bermudan trees (median over each side's timed calls, getrusage ru_minflt): "
            + "; ".join(f"{n} steps orvane {median(o)}, financepy {median(p)}" for n, (o, p) in faults.items()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=50)
    add_allocator_argument(parser)
    args = parser.parse_args()
    repeat = args.repeat
    allocator = set_allocator(args.allocator)

    o = orvane_side(args.build)
    try:
        f = financepy_side()
    except ImportError as error:
        f = None
        print(f"financepy or SciPy is not available ({error}); orvane alone:\n")

    lines, trees, faults = [], {}, {}
    black_values = {v: o["black_at"](v) for v in (VOL, MOVED_VOL)}
    black_value = o["black_value"]()
    o["black"]()
    black_label = "Black 1Yx5Y at the moved vol"
    # orvane's timed Black calls flip the volatility, each returning the one it moved to with its value: each is held
    # bit for bit to an untimed call at its volatility, checked against the value there (the one the peer is held to
    # at the moved vol)
    black_calls = [o["black"](), o["black"]()]
    for v, npv in black_calls:
        print(f"orvane's untimed calls at each volatility: "
              f"{same_as_before(black_label, npv, black_values[v], f'at {v:.0%}').line}")
    o_t, f_t, f_v, checked = both(black_label, o["black"], f and f["black"], black_value, "black", repeat,
                                  inner=(10, 1), references=black_calls)
    lines.append(("Black 1Yx5Y: vol move + npv", "black", o_t, black_value, f_t, f_v, 1e6, "us", checked))
    hw_value = o["hw_european"]()
    o_t, f_t, f_v, checked = both("Hull-White 1Yx5Y European", o["hw_european"], f and f["hw_european"], hw_value,
                                  "jamshidian", repeat, inner=(10, 1))
    lines.append(("Hull-White 1Yx5Y European (Jam.)", "jamshidian", o_t, hw_value, f_t, f_v, 1e6, "us", checked))
    for n in STEPS:
        runs = max(15, repeat // (n // 50 + 1))  # at least 15 alternating rounds: the long trees are the noisy rows
        value = o["bermudan"][n]()
        faults[n] = ([], [])
        o_t, f_t, f_v, checked = both(f"Bermudan, {n} steps", o["bermudan"][n], f["bermudan"][n] if f else None,
                                      value, n, runs, faults=faults[n])
        lines.append((f"Bermudan 1Y..5Y, tree {n} steps", f"bermudan {n}", o_t, value, f_t, f_v, 1e3, "ms", checked))
        trees[n] = (value, f_v)

    header = f"{'case':<34}{'orvane':>14}{'value':>16}"
    if f is not None:
        header += f"{'financepy':>14}{'value':>16}{'ratio':>10}{'value gap':>11}"
    print(f"\npayer swaptions on 1,000,000 at 5%, flat 5% curve, Hull-White a = 0.1, sigma = 0.01; {allocator}")
    print(header)
    for label, figure, o_t, o_v, f_t, f_v, unit, suffix, checked in lines:
        if f is None:
            shown = shown_time(o_t, unit, ">11.4g")
            print(f"{label:<34}{shown} {suffix}{o_v:>16.2f}")
            ratio_text(None, None, label=figure)
        else:
            row(label, figure, o_t, o_v, f_t, f_v, unit=unit, suffix=suffix, checked=checked)
    if f is not None:
        print("ratio = financepy time / orvane time (above 1: orvane faster); value gap = financepy / orvane - 1")
        print(tree_differs(trees, lines[1][3], lines[1][5], o["floating_leg_from_par"]()))
    print(bermudan_faults(faults))
    calibration(o, f, max(3, repeat // 10))


if __name__ == "__main__":
    sys.exit(exit_status(main()))
