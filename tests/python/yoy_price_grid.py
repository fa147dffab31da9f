"""A quoted year-on-year cap/floor price grid shared by the price-surface and stripping tests.

The grid is priced by this package's own unit-displaced engine at one constant
volatility, with nominal 10,000, on a flat 2.5% year-on-year curve and a flat
3% nominal curve: the caps and floors the stripper builds itself (payment day
count Actual/365 Fixed, no fixing days, the three-month lag, TARGET) on the
same index, so a strip of this grid should give that volatility back.
"""
from orvane.indexes import YoYInflationIndex
from orvane.instruments import CapFloorType, MakeYoYInflationCapFloor
from orvane.pricingengines import YoYInflationCapFloorEngine
from orvane.termstructures import (
    FlatForward,
    InterpolatedYoYInflationCurve,
    KInterpolatedYoYOptionletVolatilitySurface,
    YoYCapFloorTermPriceSurface,
)
from orvane.time import Date, Frequency, Period
from yoy_option_market import A365, FLAT, LAG, MF, TARGET, TODAY, evaluated, YoYMarket

GRID_NOMINAL = 10_000.0
SIGMA = 0.012  # unit-displaced: about 1.2% of 1 + rate
YOY_RATE = 0.025
FLOOR_STRIKES = [0.0, 0.01, 0.02, 0.03]
CAP_STRIKES = [0.02, 0.03, 0.04, 0.05]
YEARS = [1, 2, 3, 5]


class FlatYoYMarket(YoYMarket):
    """The shared option market with flat year-on-year and nominal curves."""

    def __init__(self, today=TODAY, settings=None):
        super().__init__(today, settings)
        self.curve = InterpolatedYoYInflationCurve(today, [Date(1, 1, 2024), Date(1, 1, 2044)],
                                                   [YOY_RATE, YOY_RATE], Frequency.Monthly, A365)
        self.index.link_to(self.curve)
        self.nominal = FlatForward(today, 0.03, A365)


def priced_grid(market, sigma=SIGMA, cap_strikes=CAP_STRIKES, floor_strikes=FLOOR_STRIKES, years=YEARS):
    """Cap and floor price rows (one per strike, one column per maturity) at a flat volatility."""
    engine = YoYInflationCapFloorEngine.unit_displaced(market.index, market.volatility(sigma), market.nominal)

    def price(cap_floor_type, strike, n):
        return MakeYoYInflationCapFloor(cap_floor_type, market.index, n, TARGET, LAG, FLAT, market.settings,
                                        nominal=GRID_NOMINAL, payment_day_counter=A365, strike=strike,
                                        engine=engine).build().npv()

    c_price = [[price(CapFloorType.Cap, k, n) for n in years] for k in cap_strikes]
    f_price = [[price(CapFloorType.Floor, k, n) for n in years] for k in floor_strikes]
    return c_price, f_price


def price_surface(market, c_price, f_price, cap_strikes=CAP_STRIKES, floor_strikes=FLOOR_STRIKES, years=YEARS,
                  settings=None):
    return YoYCapFloorTermPriceSurface(0, LAG, market.index, FLAT, market.nominal, A365, TARGET, MF,
                                       cap_strikes, floor_strikes, [Period(n, "Years") for n in years],
                                       c_price, f_price, settings or market.settings)


def stripped(market, prices, settings=None, slope=0.0):
    return KInterpolatedYoYOptionletVolatilitySurface(0, TARGET, MF, A365, LAG, prices, market.index,
                                                      market.nominal, slope, settings or market.settings)


__all__ = ["FlatYoYMarket", "priced_grid", "price_surface", "stripped", "evaluated", "GRID_NOMINAL", "SIGMA"]
