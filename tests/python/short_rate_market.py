"""A small short-rate market shared by the Hull-White, swaption and cap tests: a flat curve, a 6M Euribor, helpers."""
import pytest

from orvane import Settings
from orvane.indexes import Euribor
from orvane.models import CalibrationErrorType, HullWhite, SwaptionHelper
from orvane.pricingengines import CapHelper
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward, VolatilityType
from orvane.time import Date, DayCounter, Frequency, Period

# A Monday.
TODAY = Date(15, 1, 2024)
A365 = DayCounter.actual365_fixed()
A360 = DayCounter.actual360()
RATE = 0.05
# Co-terminal-style swaption strip: (expiry years, swap length years, Black volatility).
SWAPTIONS = ((1, 4, 0.20), (2, 3, 0.19), (3, 2, 0.18), (4, 1, 0.17))


class Market:
    """A flat continuously compounded curve on TODAY and a 6M Euribor forecasting off it."""

    def __init__(self, rate=RATE, today=TODAY):
        self.settings = Settings()
        self.settings.set_evaluation_date(today)
        self.curve = FlatForward(today, rate, A365)
        self.index = Euribor(Period(6, "Months"), self.curve, self.settings)

    def swaption_helper(self, expiry=1, length=4, vol=0.20, error_type=CalibrationErrorType.RelativePriceError,
                        expiry_unit="Years", length_unit="Years", nominal=1.0):
        return SwaptionHelper(Period(expiry, expiry_unit), Period(length, length_unit), vol, self.index,
                              Period(1, "Years"), A365, A360, self.curve, error_type, nominal)

    def swaption_helpers(self, strip=SWAPTIONS, **kwargs):
        return [self.swaption_helper(e, n, v, **kwargs) for e, n, v in strip]

    def cap_helper(self, years=3, vol=0.20, error_type=CalibrationErrorType.RelativePriceError,
                   volatility_type=VolatilityType.ShiftedLognormal, shift=0.0, quote=None):
        return CapHelper(Period(years, "Years"), quote if quote is not None else SimpleQuote(vol), self.index,
                         Frequency.Annual, A365, False, self.curve, error_type, volatility_type, shift)


@pytest.fixture
def market():
    """A fresh Market for each test."""
    return Market()


@pytest.fixture
def model(market):
    """Hull-White with a = 0.1 and sigma = 0.01 on the market's curve."""
    return HullWhite(market.curve, 0.1, 0.01)
