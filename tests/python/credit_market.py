"""A small credit market shared by the credit tests: flat curves on one evaluation date, CDS helper strips."""
from orvane import Settings
from orvane.instruments import CreditDefaultSwap, ProtectionSide
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward, FlatHazardRate, SpreadCdsHelper
from orvane.time import BusinessDayConvention, Calendar, Date, DateGeneration, DayCounter, Frequency, Period, Schedule

TODAY = Date(15, 6, 2023)
A365 = DayCounter.actual365_fixed()
A360 = DayCounter.actual360()
TARGET = Calendar.target()
# A rising spread strip, 1Y to 10Y.
TENORS = (1, 2, 3, 5, 7, 10)
SPREADS = (0.0050, 0.0062, 0.0075, 0.0095, 0.0110, 0.0125)


class Market:
    def __init__(self, hazard=0.02, rate=0.03, today=TODAY):
        self.settings = Settings()
        self.settings.set_evaluation_date(today)
        self.hazard = SimpleQuote(hazard)
        self.curve = FlatHazardRate(today, self.hazard, A365)
        self.discount = FlatForward(today, rate, A365)
        self.schedule = Schedule(Date(20, 3, 2023), Date(20, 6, 2028), Frequency.Quarterly, TARGET,
                                 BusinessDayConvention.Following, DateGeneration.CDS)

    def cds(self, side=ProtectionSide.Buyer, spread=0.01, notional=1e6, settles_accrual=True,
            pays_at_default_time=True):
        return CreditDefaultSwap(side, notional, spread, self.schedule, BusinessDayConvention.Following, A360,
                                 settles_accrual, pays_at_default_time, self.settings)

    def spread_helper(self, quote, years, **terms):
        """A standard CDS2015 spread helper on this market; `terms` go to with_terms."""
        args = (quote, Period(years, "Years"), 0, TARGET, Frequency.Quarterly, BusinessDayConvention.Following,
                DateGeneration.CDS2015, A360, 0.4, self.discount, self.settings)
        return SpreadCdsHelper.with_terms(*args, **terms) if terms else SpreadCdsHelper(*args)

    def spread_strip(self, **terms):
        """(quotes, helpers) over TENORS and SPREADS."""
        quotes = [SimpleQuote(s) for s in SPREADS]
        return quotes, [self.spread_helper(q, t, **terms) for q, t in zip(quotes, TENORS)]
