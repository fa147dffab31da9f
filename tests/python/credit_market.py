"""A small credit market shared by the CDS and CDS-engine tests: flat curves on one evaluation date."""
from orvane import Settings
from orvane.instruments import CreditDefaultSwap, ProtectionSide
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward, FlatHazardRate
from orvane.time import BusinessDayConvention, Calendar, Date, DateGeneration, DayCounter, Frequency, Schedule

TODAY = Date(15, 6, 2023)
A365 = DayCounter.actual365_fixed()
A360 = DayCounter.actual360()
TARGET = Calendar.target()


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
