"""A first look at orvane: the package, its submodules and its error type, a
coupon schedule on a market calendar with its year fractions, then minimizing
a Python function, risk figures of a simulated P&L, and the main road of
rates: a curve bootstrapped from quotes, pricing swaps that follow the quotes."""
import numpy as np

import orvane
from orvane.optimize import Status, minimize
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period, Schedule

print("orvane", orvane.__version__)
print("submodules:", ", ".join(name for name in orvane.__all__ if isinstance(getattr(orvane, name), type(orvane))))
print("default output budget:", orvane.DEFAULT_MAX_OUTPUT_VALUES, "values")
print("errors raised as", orvane.OrvaneError.__module__ + "." + orvane.OrvaneError.__name__)

# A 5-year semiannual schedule on the US settlement calendar, with the
# Actual/360 year fraction of each coupon period.

calendar = Calendar.united_states("Settlement")
schedule = Schedule(Date(15, 1, 2025), Date(15, 1, 2030), Frequency.Semiannual, calendar,
                    BusinessDayConvention.ModifiedFollowing)
day_counter = DayCounter.actual360()
print(f"\n{schedule.size()} dates on {calendar.name}, year fractions under {day_counter!r}:")
dates = schedule.dates()
print(f"  {dates[0]!r}")
for start, end in zip(dates, dates[1:]):
    print(f"  {end!r:<18} {day_counter.year_fraction(start, end):.6f}")

# Minimizing a Python function: a local method, a constrained one, a global one.

def rosenbrock(x):
    return float(np.sum(100.0 * (x[1:] - x[:-1] ** 2) ** 2 + (1.0 - x[:-1]) ** 2))


result = minimize(rosenbrock, [-1.2, 1.0], method="BFGS")
print("BFGS on Rosenbrock:", result.x, result.message, f"({result.nfev} evaluations)")

# Bounds and constraints: SLSQP, with fun(x) >= 0 for "ineq" and == 0 for "eq".
result = minimize(rosenbrock, [0.0, 0.0], method="SLSQP", bounds=[(None, 0.8), (None, None)],
                  constraints=[{"type": "ineq", "fun": lambda x: 1.0 - x[0] ** 2 - x[1] ** 2}])
print("SLSQP in the unit disc, x0 <= 0.8:", result.x, result.status)

# A global method needs a finite box; the seed makes the run reproducible.
result = minimize(rosenbrock, [0.0, 0.0], method="Differential-Evolution", bounds=[(-2.0, 2.0)] * 2,
                  options={"seed": 1})
print("differential evolution:", result.x, result.status, result.status == Status.ConvergedXTol)

# Risk figures of a simulated daily P&L: 100,000 Gaussian draws scaled to a
# 10,000 daily standard deviation, accumulated in one batch.

from orvane.randomnumbers import GaussianRandomSequenceGenerator
from orvane.statistics import GeneralStatistics

pnl = GaussianRandomSequenceGenerator.with_seed(1, 42).next_sequences(100000)[:, 0] * 10000.0
stats = GeneralStatistics()
stats.add_batch(pnl)
print(f"\ndaily P&L over {stats.samples()} days: mean {stats.mean():.2f}, "
      f"standard deviation {stats.standard_deviation():.2f}")
print(f"  99% value at risk {stats.value_at_risk(0.99):.2f}, "
      f"99% expected shortfall {stats.expected_shortfall(0.99):.2f}")

# The main road of rates: market quotes -> rate helpers -> a bootstrapped
# curve -> an index forecasting on it -> swaps priced by a discounting engine.
# Every helper keeps the SimpleQuote it was built on, so moving a quote
# re-bootstraps the curve at its next query and reprices every swap on it.

from orvane.indexes import Euribor
from orvane.instruments import MakeVanillaSwap, SwapType, VanillaSwap
from orvane.quotes import SimpleQuote
from orvane.termstructures import DepositRateHelper, FraRateHelper, PiecewiseLogLinearDiscount, SwapRateHelper

settings = orvane.Settings()
settings.set_evaluation_date(Date(15, 1, 2025))
target = Calendar.target()
euribor6m = Euribor(Period(6, "Months"), None, settings)  # the helpers forecast on the curve they build

deposit = DepositRateHelper(SimpleQuote(0.0290), Euribor(Period(3, "Months"), None, settings))
fra = FraRateHelper(SimpleQuote(0.0275), Period(6, "Months"), euribor6m)  # the 6x12 FRA
swap_quotes = {years: SimpleQuote(rate) for years, rate in [(2, 0.0260), (5, 0.0250), (10, 0.0265), (30, 0.0280)]}
swap_helpers = [SwapRateHelper(quote, Period(years, "Years"), target, Frequency.Annual,
                               BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), euribor6m)
                for years, quote in swap_quotes.items()]

curve = PiecewiseLogLinearDiscount(Date(17, 1, 2025), [deposit, fra] + swap_helpers, DayCounter.actual365_fixed())
print("\npillars and discount factors:")
for date, df in zip(curve.dates(), curve.data()):
    print(f"  {date!r:<18} {df:.8f}")

forecasting = Euribor(Period(6, "Months"), curve, settings)
par = MakeVanillaSwap(Period(5, "Years"), forecasting, settings).build()
print(f"5Y par swap: fair rate {par.fair_rate():.6%}, NPV {par.npv():.2e}")

fixed = Schedule(Date(17, 1, 2025), Date(17, 1, 2035), Frequency.Annual, target,
                 BusinessDayConvention.ModifiedFollowing)
floating = Schedule(Date(17, 1, 2025), Date(17, 1, 2035), Frequency.Semiannual, target,
                    BusinessDayConvention.ModifiedFollowing)
swap = VanillaSwap(SwapType.Payer, 10_000_000.0, fixed, 0.0270, DayCounter.thirty360_bond_basis(), floating,
                   forecasting, 0.0, DayCounter.actual360(), settings)
swap.set_engine(curve, settings)
print(f"10Y payer at 2.70%: NPV {swap.npv():,.2f}, fair rate {swap.fair_rate():.6%}")

swap_quotes[10].set_value(0.0275)  # the 10-year quote moves up 10bp
print(f"after the 10Y quote moves to 2.75%: NPV {swap.npv():,.2f}")

# A bond on the same curve: a 5-year 3% semiannual fixed-rate bond settling
# two business days after the evaluation date, discounted on the bootstrapped
# curve; then the yield and the z-spread over the curve of a quoted clean price.

from orvane.instruments import FixedRateBond
from orvane.pricingengines import DiscountingBondEngine
from orvane.time import Compounding

bond_day_counter = DayCounter.thirty360_bond_basis()
bond_schedule = Schedule(Date(15, 11, 2024), Date(15, 11, 2029), Frequency.Semiannual, target,
                         BusinessDayConvention.Unadjusted)
bond = FixedRateBond(2, 100.0, bond_schedule, [0.03], bond_day_counter, settings)
bond.set_engine(DiscountingBondEngine(curve, settings))
print(f"\n5Y 3% semiannual bond settling {bond.settlement_date()!r}: NPV {bond.npv():.6f}")
print(f"  clean {bond.clean_price():.6f}, dirty {bond.dirty_price():.6f}, accrued {bond.accrued_amount():.6f}")
quoted = 101.25
bond_yield = bond.yield_rate(quoted, bond_day_counter, Compounding.Compounded, Frequency.Semiannual)
spread = bond.z_spread(quoted, curve, Compounding.Compounded, Frequency.Semiannual)
print(f"  quoted clean {quoted}: yield {bond_yield:.6%} (Compounded, Semiannual), "
      f"z-spread {spread * 1e4:.2f}bp over the curve")

# The second road: the same curve and 6M Euribor -> Hull-White calibrated to a
# co-terminal strip of swaptions -> a Bermudan payer swaption on the model's
# trinomial tree, and its first-exercise European by Jamshidian's
# decomposition and by the Black formula.

from orvane.instruments import BermudanExercise, EuropeanExercise, SettlementMethod, SettlementType, Swaption
from orvane.models import CalibrationErrorType, HullWhite, SwaptionHelper
from orvane.optimization import DifferentialEvolution, EndCriteria, LevenbergMarquardt
from orvane.pricingengines import BlackSwaptionEngine, TreeSwaptionEngine
from orvane.termstructures import ConstantSwaptionVolatility, VolatilityType

# Options on swaps that all end 10 years out, quoted in Black volatility.
strip = [(1, 9, 0.2350), (2, 8, 0.2250), (3, 7, 0.2150), (4, 6, 0.2080), (5, 5, 0.2020)]
swaption_helpers = [SwaptionHelper(Period(expiry, "Years"), Period(length, "Years"), vol, forecasting,
                                   Period(1, "Years"), DayCounter.actual365_fixed(), DayCounter.actual360(), curve,
                                   CalibrationErrorType.RelativePriceError, 1.0)
                    for expiry, length, vol in strip]
hull_white = HullWhite(curve, 0.05, 0.01)
hull_white.calibrate(swaption_helpers, LevenbergMarquardt(), EndCriteria(400, 100, 1e-8, 1e-8, 1e-8), False)
print(f"\nHull-White on {len(strip)} co-terminal swaptions (Levenberg-Marquardt): "
      f"a {hull_white.a():.6f}, sigma {hull_white.sigma():.6f}")
for (expiry, length, vol), helper in zip(strip, swaption_helpers):
    print(f"  {expiry}Y x {length}Y at {vol:.2%}: relative price error {helper.calibration_error():+.2e}")

# A global search over sigma alone, the reversion held at its fitted value.
evolution = DifferentialEvolution([(0.001, 0.05)], seed=42)
hull_white.calibrate(swaption_helpers, evolution, EndCriteria(400, 100, 1e-8, 1e-8, 1e-8), True)
print(f"differential evolution, reversion fixed: sigma {hull_white.sigma():.6f}")
result = evolution.last_result()
print(f"  last_result(): x {result.x}, fun {result.fun:.3e}, {result.nit} generations, {result.nfev} evaluations, "
      f"{result.message}")

# A payer into the 10-year swap at 2.70%, exercisable on each fixed reset date
# from 2026 on (the underlying enters the remaining coupons).
underlying = VanillaSwap(SwapType.Payer, 10_000_000.0,
                         Schedule(Date(19, 1, 2026), Date(17, 1, 2035), Frequency.Annual, target,
                                  BusinessDayConvention.ModifiedFollowing),
                         0.0270, DayCounter.actual365_fixed(),
                         Schedule(Date(19, 1, 2026), Date(17, 1, 2035), Frequency.Semiannual, target,
                                  BusinessDayConvention.ModifiedFollowing),
                         forecasting, 0.0, DayCounter.actual360(), settings)
reset_dates = Schedule(Date(19, 1, 2026), Date(17, 1, 2035), Frequency.Annual, target,
                       BusinessDayConvention.ModifiedFollowing).dates()[:-1]
bermudan = Swaption.from_bermudan(underlying, BermudanExercise(reset_dates), SettlementType.Physical,
                                  SettlementMethod.PhysicalOTC, settings)
bermudan.set_tree_engine(TreeSwaptionEngine(hull_white, 200, settings))
print(f"Bermudan payer, {len(reset_dates)} exercise dates, on the tree: NPV {bermudan.npv():,.2f}")

european = Swaption(underlying, EuropeanExercise(reset_dates[0]), SettlementType.Physical,
                    SettlementMethod.PhysicalOTC, settings)
european.set_jamshidian_engine(hull_white)
print(f"its first-exercise European, Jamshidian: NPV {european.npv():,.2f}")
black_vol = ConstantSwaptionVolatility(Date(15, 1, 2025), target, BusinessDayConvention.ModifiedFollowing, 0.2350,
                                       DayCounter.actual365_fixed(), VolatilityType.ShiftedLognormal)
print(f"  and Black at 23.50%: NPV {european.price(BlackSwaptionEngine(black_vol, curve, settings)):,.2f}")

# Credit: on a flat discount curve, bootstrap a hazard-rate curve from CDS
# spreads quoted at 1Y to 10Y (standard CDS2015 contracts under the ISDA
# model), then value a 5-year contract on it with the ISDA engine.

from orvane import Settings
from orvane.instruments import MakeCreditDefaultSwap, PricingModel
from orvane.pricingengines import IsdaCdsEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward, PiecewiseDefaultCurve, SpreadCdsHelper
from orvane.time import DateGeneration, Period

today = Date(15, 6, 2023)
settings = Settings()
settings.set_evaluation_date(today)
act365 = DayCounter.actual365_fixed()
discount = FlatForward(today, 0.03, act365)
recovery = 0.4
spreads = {1: 0.0050, 3: 0.0075, 5: 0.0095, 7: 0.0110, 10: 0.0125}
quotes = {years: SimpleQuote(spread) for years, spread in spreads.items()}
helpers = [
    SpreadCdsHelper.with_terms(quote, Period(years, "Years"), 0, Calendar.weekends_only(), Frequency.Quarterly,
                               BusinessDayConvention.Following, DateGeneration.CDS2015, DayCounter.actual360(),
                               recovery, discount, settings, model=PricingModel.Isda)
    for years, quote in quotes.items()
]
credit_curve = PiecewiseDefaultCurve(today, helpers, act365)
print("\nhazard-rate nodes bootstrapped from CDS spreads:")
for date, rate in credit_curve.nodes():
    print(f"  {date!r:<18} {rate:.6f}")
print(f"5-year survival probability: {credit_curve.survival_probability(5.0):.6f}")

cds = MakeCreditDefaultSwap(Date(20, 6, 2028), 0.01, settings, nominal=10_000_000.0).build()
cds.set_isda_engine(IsdaCdsEngine(credit_curve, recovery, discount, settings))
print(f"5-year CDS at a 100bp coupon: ISDA NPV {cds.npv():,.2f}, fair spread {cds.fair_spread() * 1e4:.2f}bp, "
      f"fair upfront {cds.fair_upfront():.6f}")

# Inflation: UK RPI with a year of fixings, zero-coupon inflation swap helpers
# for 1 to 10 years on SimpleQuotes, and a curve whose base date follows the
# latest stored fixing, linked into the index. A 5-year zero-coupon swap at the
# 5-year quote then prices at par; moving that quote reprices it.

from orvane.indexes import CpiInterpolationType, ZeroInflationIndex
from orvane.instruments import ZeroCouponInflationSwap
from orvane.pricingengines import DiscountingSwapEngine
from orvane.termstructures import PiecewiseZeroInflationCurve, ZeroCouponInflationSwapHelper

today = Date(15, 4, 2024)
settings = Settings()
settings.set_evaluation_date(today)  # March 2024 is the latest publishable RPI figure
rpi = ZeroInflationIndex.uk_rpi(settings)
for k in range(12):  # April 2023 to March 2024
    month, year = (4 + k - 1) % 12 + 1, 2023 + (4 + k - 1) // 12
    rpi.add_fixing(Date(1, month, year), 360.0 * 1.0035 ** k)
uk = Calendar.united_kingdom()
observation_lag = Period(3, "Months")
zc_quotes = {years: SimpleQuote(0.0320 + 0.0006 * (years - 1)) for years in range(1, 11)}
zc_helpers = [ZeroCouponInflationSwapHelper(quote, observation_lag, Date(15, 4, 2024 + years), uk,
                                            BusinessDayConvention.ModifiedFollowing, act365, rpi,
                                            CpiInterpolationType.Flat, settings)
              for years, quote in zc_quotes.items()]
inflation_curve = PiecewiseZeroInflationCurve.with_last_fixing_date(today, rpi, Frequency.Monthly, act365, zc_helpers)
rpi.link_to(inflation_curve)
print(f"\nzero-coupon inflation nodes from {rpi.name()}, base date {inflation_curve.base_date()!r}:")
for date, rate in inflation_curve.nodes():
    print(f"  {date!r:<18} {rate:.6%}")

engine = DiscountingSwapEngine(FlatForward(today, 0.04, act365), settings)
zc_swap = ZeroCouponInflationSwap(SwapType.Payer, 10_000_000.0, today, Date(15, 4, 2029), uk,
                                  BusinessDayConvention.ModifiedFollowing, act365, zc_quotes[5].value(), rpi,
                                  observation_lag, CpiInterpolationType.Flat, None, None, settings)
print(f"5Y zero-coupon swap at {zc_quotes[5].value():.4%}: NPV {zc_swap.price(engine):,.2f}, "
      f"fair rate {zc_swap.fair_rate():.6%}")
zc_quotes[5].set_value(zc_quotes[5].value() + 0.0010)  # the 5-year quote moves up 10bp
print(f"after the 5Y quote moves up 10bp: NPV {zc_swap.npv():,.2f} (the payer pays inflation)")

# Equity options: a one-year at-the-money European call on a Black-Scholes
# process priced three ways side by side (closed form, finite-difference grid,
# seeded Monte Carlo with its standard error), and an American put on the grid.
from orvane.instruments import OptionType, VanillaOption
from orvane.pricingengines import FdBlackScholesVanillaEngine, MCEuropeanEngine
from orvane.processes import BlackScholesProcess

today = Date(15, 1, 2024)
settings = Settings()
settings.set_evaluation_date(today)
one_year = Date(15, 1, 2025)
bs = BlackScholesProcess(100.0, 0.05, 0.0, 0.20, today, act365)
call = VanillaOption(OptionType.Call, 100.0, one_year, settings)
analytic = call.price(bs)
grid = call.price_fd(FdBlackScholesVanillaEngine(bs, 200, 400))
mc = call.price_mc(MCEuropeanEngine(bs, steps=1, samples=100_000, seed=42))
print(f"\n1Y ATM call: analytic {analytic:.6f}, FD {grid:.6f}, MC {mc:.6f} ± {call.error_estimate():.6f}")
put = VanillaOption.american(OptionType.Put, 100.0, today, one_year, settings)
print(f"1Y ATM American put on the grid: {put.price_fd(FdBlackScholesVanillaEngine(bs, 200, 400)):.6f} "
      f"(European {VanillaOption(OptionType.Put, 100.0, one_year, settings).price(bs):.6f})")

# Heston: fifteen helpers (6 months, 1 and 2 years by strikes 80 to 120) quoted
# at the Black volatilities of a known model, a Levenberg-Marquardt calibration
# from elsewhere that finds that model again, and the call repriced by the
# analytic and COS engines on the fitted model.
from orvane.models import CalibrationErrorType, HestonModel, HestonModelHelper
from orvane.optimization import EndCriteria, LevenbergMarquardt
from orvane.pricingengines import CosHestonEngine
from orvane.processes import HestonProcess


def black(option_type, spot, strike, t, vol, r=0.05):
    from math import erfc, exp, log, sqrt
    n = lambda x: 0.5 * erfc(-x / sqrt(2.0))  # noqa: E731
    d1 = (log(spot / strike) + (r + 0.5 * vol * vol) * t) / (vol * sqrt(t))
    d2 = d1 - vol * sqrt(t)
    if option_type == OptionType.Call:
        return spot * n(d1) - strike * exp(-r * t) * n(d2)
    return strike * exp(-r * t) * n(-d2) - spot * n(-d1)


def implied(price, strike, t):
    lo, hi = 1e-4, 3.0
    for _ in range(100):  # the call price rises with the volatility
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if black(OptionType.Call, 100.0, strike, t, mid) < price else (lo, mid)
    return 0.5 * (lo + hi)


true_model = HestonModel(HestonProcess(0.05, 0.0, 100.0, 0.04, 1.5, 0.04, 0.3, -0.7, today, act365))
null_calendar = Calendar.null_calendar()
heston_helpers = []
for months in (6, 12, 24):
    expiry = null_calendar.advance(today, months, "Months", BusinessDayConvention.Following, False)
    t = act365.year_fraction(today, expiry)
    for strike in (80.0, 90.0, 100.0, 110.0, 120.0):
        price = VanillaOption(OptionType.Call, strike, expiry, settings).price_heston(true_model, 144)
        heston_helpers.append(HestonModelHelper(Period(months, "Months"), null_calendar, 100.0, strike,
                                                implied(price, strike, t), 0.05, 0.0,
                                                CalibrationErrorType.RelativePriceError, today, act365, settings))
heston = HestonModel(HestonProcess(0.05, 0.0, 100.0, 0.03, 1.0, 0.06, 0.5, -0.4, today, act365))
cos = CosHestonEngine(heston)  # shares the model: it sees the fitted values
heston.calibrate(heston_helpers, LevenbergMarquardt(), EndCriteria(1000, 200, 1e-12, 1e-12, 1e-12), 144)
print(f"\nHeston fitted to 15 quotes: kappa {heston.kappa():.4f}, theta {heston.theta():.4f}, "
      f"sigma {heston.sigma():.4f}, rho {heston.rho():.4f}, v0 {heston.v0():.4f}")
print(f"  largest calibration error {max(abs(h.calibration_error()) for h in heston_helpers):.2e}")
print(f"1Y ATM call on the fitted model: analytic {call.price_heston(heston, 144):.6f}, "
      f"COS {call.price_cos_heston(cos):.6f}")
