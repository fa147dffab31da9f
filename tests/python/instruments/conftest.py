import pytest

from orvane import Settings
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward
from orvane.time import Date, DayCounter

# A Monday; 365 days later is Tuesday 14 January 2025.
TODAY = Date(15, 1, 2024)
DC = DayCounter.actual365_fixed()


@pytest.fixture
def settings():
    s = Settings()
    s.set_evaluation_date(TODAY)
    return s


@pytest.fixture
def quote():
    return SimpleQuote(0.05)


@pytest.fixture
def curve(quote):
    """A flat 5% continuously compounded Actual/365 Fixed curve on TODAY, following `quote`."""
    return FlatForward.from_quote(TODAY, quote, DC)
