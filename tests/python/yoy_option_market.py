"""A small year-on-year option market shared by the year-on-year cap/floor tests.

A quoted HICP year-on-year index forecasts off a linear year-on-year curve
(2% at its January 2024 base rising to 3.5% in January 2034), a flat 3% curve
discounts, and optionlet volatilities are flat.
"""
from orvane import Settings
from orvane.cashflows import YoYInflationLeg
from orvane.indexes import CpiInterpolationType, YoYInflationIndex
from orvane.quotes import SimpleQuote
from orvane.termstructures import ConstantYoYOptionletVolatility, FlatForward, InterpolatedYoYInflationCurve
from orvane.time import (
    BusinessDayConvention,
    Calendar,
    Date,
    DateGeneration,
    DayCounter,
    Frequency,
    Period,
    Schedule,
)

TODAY = Date(15, 4, 2024)  # a Monday
A365 = DayCounter.actual365_fixed()
TARGET = Calendar.target()
MF = BusinessDayConvention.ModifiedFollowing
UNADJUSTED = BusinessDayConvention.Unadjusted
LAG = Period(3, "Months")
FLAT, LINEAR = CpiInterpolationType.Flat, CpiInterpolationType.Linear
NOMINAL = 1e6
# a volatility level sensible for each distribution of the rate
VOLATILITY = {"black": 0.35, "unit_displaced": 0.012, "bachelier": 0.009}


def evaluated(date=TODAY):
    settings = Settings()
    settings.set_evaluation_date(date)
    return settings


def annual_schedule(start=TODAY, end=Date(15, 4, 2029), calendar=TARGET):
    return Schedule(start, end, Frequency.Annual, calendar, UNADJUSTED, DateGeneration.Forward)


class YoYMarket:
    def __init__(self, today=TODAY, settings=None):
        self.settings = settings or evaluated(today)
        self.index = YoYInflationIndex("YY_HICP", "EU", "EU", False, Frequency.Monthly, Period(1, "Months"),
                                       "European Euro", "EUR", 978, "", "", 100, self.settings)
        self.curve = InterpolatedYoYInflationCurve(today, [Date(1, 1, 2024), Date(1, 1, 2034)], [0.02, 0.035],
                                                   Frequency.Monthly, A365)
        self.index.link_to(self.curve)
        self.nominal = FlatForward(today, 0.03, A365)

    def volatility(self, level=0.01, lag=LAG, settings=None, quote=None, min_strike=-1.0, max_strike=1.0,
                   settlement_days=0, calendar=TARGET, interpolated=False):
        args = (settlement_days, calendar, MF, A365, lag, Frequency.Monthly, interpolated, min_strike, max_strike,
                settings or self.settings)
        if quote is not None:
            return ConstantYoYOptionletVolatility.with_quote(quote, *args)
        return ConstantYoYOptionletVolatility(level, *args)

    def quoted_volatility(self, level=0.01, **kwargs):
        quote = SimpleQuote(level)
        return quote, self.volatility(quote=quote, **kwargs)

    def leg(self, schedule=None, **kwargs):
        kwargs.setdefault("notional", NOMINAL)
        return YoYInflationLeg(schedule or annual_schedule(), TARGET, self.index, LAG, FLAT, A365, **kwargs)
