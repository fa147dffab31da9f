import pytest

from orvane import Settings
from orvane.termstructures import FlatForward
from orvane.time import Date, DayCounter


@pytest.fixture
def settings():
    s = Settings()
    s.set_evaluation_date(Date(15, 3, 2024))  # a Friday
    return s


@pytest.fixture
def curve():
    return FlatForward(Date(15, 3, 2024), 0.03, DayCounter.actual365_fixed())
