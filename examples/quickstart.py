"""A first look at orvane: the package, its submodules and its error type, a
coupon schedule on a market calendar with its year fractions, then minimizing
a Python function."""
import numpy as np

import orvane
from orvane.optimize import Status, minimize
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Schedule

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
