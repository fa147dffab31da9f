"""A one-year equity market shared by the vanilla option, process and engine tests.

Spot 100, 5% risk-free rate, no dividends, 20% volatility, Actual/365 Fixed,
evaluated on TODAY; ONE_YEAR is exactly one year later.
"""
import math

from orvane import Settings
from orvane.instruments import OptionType, VanillaOption
from orvane.processes import BlackScholesProcess
from orvane.time import Date, DayCounter

TODAY = Date(15, 1, 2024)
ONE_YEAR = Date(14, 1, 2025)  # 365 days later (2024 is a leap year)
A365 = DayCounter.actual365_fixed()
CALL, PUT = OptionType.Call, OptionType.Put

# Black-Scholes with S = K = 100, r = 5%, q = 0, sigma = 20%, T = 1
BS_CALL = 10.4505835721856
BS_PUT = 5.5735260222570


def settings_on(date=TODAY):
    s = Settings()
    s.set_evaluation_date(date)
    return s


def bs_process(spot=100.0, r=0.05, q=0.0, vol=0.2):
    return BlackScholesProcess(spot, r, q, vol, TODAY, A365)


def european(option_type=CALL, strike=100.0, settings=None, expiry=ONE_YEAR):
    return VanillaOption(option_type, strike, expiry, settings or settings_on())


def black_scholes(option_type, spot, strike, r, q, vol, t):
    """The closed form, for values the tests compare against."""
    d1 = (math.log(spot / strike) + (r - q + 0.5 * vol * vol) * t) / (vol * math.sqrt(t))
    d2 = d1 - vol * math.sqrt(t)
    n = lambda x: 0.5 * math.erfc(-x / math.sqrt(2.0))  # noqa: E731
    if option_type == CALL:
        return spot * math.exp(-q * t) * n(d1) - strike * math.exp(-r * t) * n(d2)
    return strike * math.exp(-r * t) * n(-d2) - spot * math.exp(-q * t) * n(-d1)
