"""BlackCapFloorEngine and BachelierCapFloorEngine."""
import math

import pytest

import orvane
from cap_market import A365, TARGET, TODAY, Market
from orvane import OrvaneError
from orvane.pricingengines import BachelierCapFloorEngine, BlackCapFloorEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import ConstantOptionletVolatility, VolatilityType
from orvane.time import BusinessDayConvention, DayCounter

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
LN = VolatilityType.ShiftedLognormal
NORMAL = VolatilityType.Normal
FOLLOWING = BusinessDayConvention.Following


def surface(vol=0.2, kind=LN, displacement=0.0):
    return ConstantOptionletVolatility(TODAY, TARGET, FOLLOWING, vol, A365, kind, displacement=displacement)


def test_engines_are_registered_after_cap_helper_and_before_the_cds_engines():
    names = orvane.pricingengines.__all__
    at = names.index("BlackCapFloorEngine")
    assert names[at + 1:at + 3] == ["BachelierCapFloorEngine", "MidPointCdsEngine"]
    assert BachelierCapFloorEngine.__doc__ == "Normal-volatility engine for caps, floors and collars."
    doc = BachelierCapFloorEngine.__init__.__doc__
    assert "\n    vol (" in doc and "\n    discount (" in doc


def test_displacement_is_adopted_or_must_match_the_surface():
    m = Market()
    shifted = surface(displacement=0.01)
    assert BlackCapFloorEngine(shifted, m.curve).displacement() == 0.01
    assert BlackCapFloorEngine(shifted, m.curve, displacement=0.01).displacement() == 0.01
    assert BlackCapFloorEngine(shifted, m.curve, None).displacement() == 0.01
    with pytest.raises(OrvaneError, match=LOCATED + r"displacement \(0.02\) differs from the surface's \(0.01\)$"):
        BlackCapFloorEngine(shifted, m.curve, displacement=0.02)


def test_a_normal_surface_belongs_to_the_bachelier_engine():
    m = Market()
    normal = surface(0.008, NORMAL)
    with pytest.raises(OrvaneError, match=LOCATED + "BlackCapFloorEngine needs a shifted-lognormal optionlet "
                                                    "surface$"):
        BlackCapFloorEngine(normal, m.curve)
    BachelierCapFloorEngine(normal, m.curve)
    with pytest.raises(OrvaneError, match=LOCATED + "BachelierCapFloorEngine needs a normal optionlet surface$"):
        BachelierCapFloorEngine(surface(), m.curve)


def test_with_flat_vol_requires_its_displacement():
    m = Market()
    with pytest.raises(TypeError):
        BlackCapFloorEngine.with_flat_vol(m.curve, SimpleQuote(0.2), A365, m.settings)
    assert BlackCapFloorEngine.with_flat_vol(m.curve, SimpleQuote(0.2), A365, 0.005, m.settings).displacement() \
        == 0.005


def test_one_flat_vol_engine_prices_two_caps_and_a_quote_move_invalidates_both():
    m = Market()
    q = SimpleQuote(0.2)
    engine = BlackCapFloorEngine.with_flat_vol(m.curve, q, A365, 0.0, m.settings)
    caps = [m.cap(5, 0.03), m.cap(3, 0.04)]
    before = [c.price(engine) for c in caps]
    assert all(c.is_calculated() for c in caps)
    q.set_value(0.25)
    assert not any(c.is_calculated() for c in caps)
    after = [c.npv() for c in caps]
    assert all(a > b for a, b in zip(after, before))


def test_a_single_caplet_matches_the_black_formula():
    """A one-coupon cap (a 1Y cap without its spot caplet) against Black-76 by hand."""
    m = Market()
    cap = m.cap(1, 0.03)
    assert cap.coupon_count() == 1
    vol = 0.2
    npv = cap.price(BlackCapFloorEngine(surface(vol), m.curve))
    # The caplet's dates, rebuilt from the conventions: spot = T+2, fixing = 6M after spot - 2.
    mf = BusinessDayConvention.ModifiedFollowing
    spot = TARGET.advance(TODAY, 2, "Days", FOLLOWING, False)
    start = TARGET.advance(spot, 6, "Months", mf, False)
    end = TARGET.advance(spot, 12, "Months", mf, False)
    fixing = TARGET.advance(start, -2, "Days", FOLLOWING, False)
    accrual = DayCounter.actual360().year_fraction(start, end)
    df_start, df_end = m.curve.discount_date(start), m.curve.discount_date(end)
    forward = (df_start / df_end - 1.0) / accrual
    std = vol * math.sqrt(A365.year_fraction(TODAY, fixing))
    d1 = (math.log(forward / 0.03) + 0.5 * std * std) / std
    d2 = d1 - std
    n = lambda x: 0.5 * math.erfc(-x / math.sqrt(2.0))  # noqa: E731
    expected = df_end * accrual * (forward * n(d1) - 0.03 * n(d2))
    assert npv == pytest.approx(expected, rel=1e-9)


def test_bachelier_prices_with_normal_volatilities():
    m = Market()
    cap = m.cap(5, 0.03)
    floor = m.cap(5, 0.03, kind=orvane.instruments.CapFloorType.Floor)
    engine = BachelierCapFloorEngine(surface(0.008, NORMAL), m.curve)
    cap.set_bachelier_engine(engine)
    floor.set_bachelier_engine(engine)
    assert cap.npv() > 0.0 and floor.npv() > 0.0
    q = SimpleQuote(0.008)
    flat = BachelierCapFloorEngine.with_flat_vol(m.curve, q, A365, m.settings)
    cap.set_bachelier_engine(flat)
    first = cap.npv()
    q.set_value(0.01)
    assert cap.npv() > first
