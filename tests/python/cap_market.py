"""A small cap market shared by the cap/floor tests: a flat 6M Euribor curve, a moving term-volatility surface."""
from orvane import Settings
from orvane.indexes import Euribor
from orvane.instruments import CapFloor, CapFloorType
from orvane.quotes import SimpleQuote
from orvane.termstructures import CapFloorTermVolSurface, FlatForward
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Period

TODAY = Date(15, 1, 2024)  # a Monday
A365 = DayCounter.actual365_fixed()
TARGET = Calendar.target()
FOLLOWING = BusinessDayConvention.Following
TENORS = [Period(n, "Years") for n in (1, 2, 3, 4, 5, 6, 7, 8, 9, 10)]
STRIKES = [0.01, 0.02, 0.03, 0.04, 0.05]


def term_vol(i, j):
    """A gently humped smile that flattens with the cap length."""
    return 0.22 - 0.004 * i + (0.012 - 0.0008 * i) * (j - 2) ** 2


VOLS = [[term_vol(i, j) for j in range(len(STRIKES))] for i in range(len(TENORS))]


def settings_at(date=TODAY):
    s = Settings()
    if date is not None:
        s.set_evaluation_date(date)
    return s


class Market:
    def __init__(self, rate=0.03, today=TODAY):
        self.settings = settings_at(today)
        self.rate = SimpleQuote(rate)
        self.curve = FlatForward.from_quote(today, self.rate, A365)
        self.index = Euribor(Period(6, "Months"), self.curve, self.settings)

    def cap(self, years=5, strike=0.03, forward_start=Period(0, "Days"), kind=CapFloorType.Cap):
        return CapFloor(kind, Period(years, "Years"), self.index, strike, forward_start, self.settings)

    def term_surface(self, vols=VOLS, tenors=TENORS, strikes=STRIKES):
        return CapFloorTermVolSurface.moving(2, TARGET, FOLLOWING, tenors, strikes, vols, A365, self.settings)
