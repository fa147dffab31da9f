"""A first look at orvane: the package, its submodules and its error type, then
a coupon schedule on a market calendar with its year fractions."""
import orvane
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
