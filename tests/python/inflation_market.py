"""A small UK inflation market shared by the inflation tests: RPI history, swap helper strips, a nominal curve."""
from orvane import Settings
from orvane.indexes import CpiInterpolationType, YoYInflationIndex, ZeroInflationIndex
from orvane.pricingengines import DiscountingSwapEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    FlatForward,
    PiecewiseYoYInflationCurve,
    PiecewiseZeroInflationCurve,
    YearOnYearInflationSwapHelper,
    ZeroCouponInflationSwapHelper,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period

TODAY = Date(15, 4, 2024)  # a Monday; the latest publishable RPI period is March 2024
A365 = DayCounter.actual365_fixed()
UK = Calendar.united_kingdom()
MF = BusinessDayConvention.ModifiedFollowing
LAG = Period(3, "Months")
FLAT, LINEAR = CpiInterpolationType.Flat, CpiInterpolationType.Linear
ZC_RATES = [0.0300 + 0.0008 * k for k in range(10)]  # 1Y to 10Y
YOY_RATES = [0.0310 + 0.0005 * k for k in range(10)]
YOY_BASE_DATE, YOY_BASE_RATE = Date(1, 1, 2024), 0.04


def rpi_level(year, month):
    """The stored RPI level: 0.3% a month from 350 in January 2023."""
    return 350.0 * 1.003 ** ((year - 2023) * 12 + month - 1)


class Market:
    def __init__(self, today=TODAY, last=(2024, 3)):
        self.settings = Settings()
        self.settings.set_evaluation_date(today)
        self.rpi = ZeroInflationIndex.uk_rpi(self.settings)
        self.store_rpi((2023, 1), last)
        self.nominal = FlatForward(today, 0.04, A365)
        self.engine = DiscountingSwapEngine(self.nominal, self.settings)

    def store_rpi(self, first, last):
        year, month = first
        while (year, month) <= last:
            self.rpi.add_fixing(Date(1, month, year), rpi_level(year, month))
            year, month = (year + 1, 1) if month == 12 else (year, month + 1)

    def maturity(self, years):
        return Date(15, 4, 2024 + years)

    def zc_helpers(self, rates=ZC_RATES, interpolation=FLAT):
        self.zc_quotes = [SimpleQuote(r) for r in rates]
        return [ZeroCouponInflationSwapHelper(q, LAG, self.maturity(k + 1), UK, MF, A365, self.rpi, interpolation,
                                              self.settings)
                for k, q in enumerate(self.zc_quotes)]

    def zc_curve(self, **kwargs):
        return PiecewiseZeroInflationCurve.with_last_fixing_date(TODAY, self.rpi, Frequency.Monthly, A365,
                                                                 self.zc_helpers(**kwargs))

    def yoy_index(self):
        return YoYInflationIndex.from_underlying(self.rpi)

    def yoy_helpers(self, index, rates=YOY_RATES):
        self.yoy_quotes = [SimpleQuote(r) for r in rates]
        return [YearOnYearInflationSwapHelper(q, LAG, self.maturity(k + 1), UK, MF, A365, index, FLAT, self.nominal,
                                              self.settings)
                for k, q in enumerate(self.yoy_quotes)]

    def yoy_curve(self, index, **kwargs):
        return PiecewiseYoYInflationCurve(TODAY, YOY_BASE_DATE, YOY_BASE_RATE, Frequency.Monthly, A365,
                                          self.yoy_helpers(index, **kwargs))
