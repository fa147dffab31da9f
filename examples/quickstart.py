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
