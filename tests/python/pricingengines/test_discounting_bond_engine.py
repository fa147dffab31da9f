"""The discounting bond engine: construction and the bonds it serves."""
import math

import pytest

from orvane import Settings
from orvane.instruments import ZeroCouponBond
from orvane.pricingengines import DiscountingBondEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward
from orvane.time import Calendar, Date, DayCounter

TODAY = Date(15, 1, 2024)
DC = DayCounter.actual365_fixed()


def test_flag_takes_bools_and_none_only():
    s = Settings()
    curve = FlatForward(TODAY, 0.05, DC)
    DiscountingBondEngine(curve, s)
    DiscountingBondEngine(curve, s, None)
    DiscountingBondEngine(discount_curve=curve, settings=s, include_settlement_date_flows=True)
    with pytest.raises(TypeError, match="include_settlement_date_flows"):
        DiscountingBondEngine(curve, s, 1)
    with pytest.raises(TypeError, match="discount_curve"):
        DiscountingBondEngine(0.05, s)
    assert DiscountingBondEngine.__module__ == "orvane.pricingengines"


def test_two_bonds_on_one_engine_both_go_stale_when_the_quote_moves():
    s = Settings()
    s.set_evaluation_date(TODAY)
    quote = SimpleQuote(0.05)
    engine = DiscountingBondEngine(FlatForward.from_quote(TODAY, quote, DC), s)
    bonds = [ZeroCouponBond(0, Calendar.null_calendar(), 100.0, TODAY + n, s) for n in (365, 730)]
    for b in bonds:
        b.set_engine(engine)
        b.npv()
        assert b.is_calculated()
    quote.set_value(0.04)
    assert [b.is_calculated() for b in bonds] == [False, False]
    assert bonds[0].npv() == pytest.approx(100 * math.exp(-0.04), rel=1e-14)
    assert bonds[1].npv() == pytest.approx(100 * math.exp(-0.08), rel=1e-14)


@pytest.mark.parametrize("flag, expected", [(None, (0.0, 100.0)), (True, (100.0, 100.0)), (False, (0.0, 0.0))])
def test_flows_on_the_reference_date_follow_the_flag(flag, expected):
    s = Settings()
    s.set_evaluation_date(TODAY)
    # Settles tomorrow, on the curve's reference date, when the only flow pays.
    bond = ZeroCouponBond(1, Calendar.null_calendar(), 100.0, TODAY + 1, s)
    bond.set_engine(DiscountingBondEngine(FlatForward(TODAY + 1, 0.05, DC), s, flag))
    first = bond.npv()
    s.set_include_reference_date_events(True)
    assert (first, bond.npv()) == expected
