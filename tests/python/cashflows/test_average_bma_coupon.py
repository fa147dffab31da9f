"""AverageBMACoupon: weekly BMA fixings weighted by the calendar days they cover."""
import inspect
import math

import pytest

import orvane
from orvane.cashflows import AverageBMACoupon
from orvane.indexes import BMAIndex
from orvane.termstructures import FlatForward
from orvane.time import Date, DayCounter

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
TODAY = Date(15, 3, 2024)
A360 = DayCounter.actual360()


@pytest.fixture
def index():
    settings = orvane.Settings()
    settings.set_evaluation_date(TODAY)
    index = BMAIndex(FlatForward(TODAY, 0.03, DayCounter.actual365_fixed()), settings)
    index.add_fixing(Date(6, 3, 2024), 0.02)
    index.add_fixing(Date(13, 3, 2024), 0.04)
    return index


def test_rate_weights_fixings_by_covered_days(index):
    # 7 March to 21 March: the 6 March fixing covers 7 days, the 13 March one 7 days
    coupon = AverageBMACoupon(Date(21, 3, 2024), 1e6, Date(7, 3, 2024), Date(21, 3, 2024), index, A360)
    assert coupon.rate() == pytest.approx(0.03, rel=1e-14)
    assert coupon.accrual_period() == pytest.approx(14 / 360, rel=1e-15)
    assert coupon.amount() == pytest.approx(1e6 * 14 / 360 * 0.03, rel=1e-14)
    # 11 March to 21 March: 3 days of the first, 7 of the second
    partial = AverageBMACoupon(Date(21, 3, 2024), 1e6, Date(11, 3, 2024), Date(21, 3, 2024), index, A360)
    assert partial.rate() == pytest.approx((3 * 0.02 + 7 * 0.04) / 10, rel=1e-14)
    assert partial.fixing_dates()[:2] == [Date(6, 3, 2024), Date(13, 3, 2024)]
    assert partial.fixing_dates() is not partial.fixing_dates()


def test_defaults(index):
    args = (Date(21, 3, 2024), 1e6, Date(7, 3, 2024), Date(21, 3, 2024), index, A360)
    plain = AverageBMACoupon(*args)
    explicit = AverageBMACoupon(*args, 1.0, 0.0, None, None)
    assert plain.rate() == explicit.rate() and plain.amount() == explicit.amount()
    assert plain.accrual_period() == explicit.accrual_period()
    geared = AverageBMACoupon(*args, gearing=2.0, spread=0.001)
    assert geared.rate() == pytest.approx(2.0 * 0.03 + 0.001, rel=1e-14)
    assert str(inspect.signature(AverageBMACoupon)) == (
        "(payment_date, nominal, start_date, end_date, index, day_counter, gearing=1.0, spread=0.0, "
        "reference_start=None, reference_end=None)")


def test_refusals(index):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "invalid BMA coupon dates$"):
        AverageBMACoupon(Date(21, 3, 2024), 1e6, Date(21, 3, 2024), Date(21, 3, 2024), index, A360)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "BMA coupon inputs must be finite$"):
        AverageBMACoupon(Date(21, 3, 2024), math.nan, Date(7, 3, 2024), Date(21, 3, 2024), index, A360)
    with pytest.raises(TypeError, match="index"):
        AverageBMACoupon(Date(21, 3, 2024), 1e6, Date(7, 3, 2024), Date(21, 3, 2024), None, A360)
