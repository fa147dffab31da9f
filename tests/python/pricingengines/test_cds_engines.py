"""The mid-point and ISDA CDS engines and the ISDA engine's enumerations."""
import inspect

import pytest

import orvane
from credit_market import A360, A365, TODAY, Market
from orvane import Settings
from orvane.pricingengines import AccrualBias, ForwardsInCouponPeriod, IsdaCdsEngine, MidPointCdsEngine, NumericalFix
from orvane.termstructures import FlatHazardRate

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
ENUMS = {
    NumericalFix: ["NoFix", "Taylor"],
    AccrualBias: ["HalfDayBias", "NoBias"],
    ForwardsInCouponPeriod: ["Flat", "Piecewise"],
}


@pytest.fixture
def market():
    return Market()


@pytest.mark.parametrize("enum", list(ENUMS))
def test_enumerations(enum):
    for value, name in enumerate(ENUMS[enum]):
        member = getattr(enum, name)
        assert int(member) == value and member == value
        assert repr(member) == str(member) == f"{enum.__name__}.{name}"
    first, second = (getattr(enum, n) for n in ENUMS[enum])
    assert first != second and first == first
    with pytest.raises(TypeError):
        first < second
    with pytest.raises(TypeError):
        enum()
    assert enum.__module__ == "orvane.pricingengines"


def test_named_members():
    assert int(AccrualBias.NoBias) == 1
    assert NumericalFix.Taylor == 1
    assert repr(ForwardsInCouponPeriod.Flat) == "ForwardsInCouponPeriod.Flat"


def test_signatures_and_docstrings():
    assert str(inspect.signature(MidPointCdsEngine)) == "(probability, recovery, discount, settings)"
    assert IsdaCdsEngine.__text_signature__ == (
        "(probability, recovery, discount, settings, numerical_fix=NumericalFix.Taylor, "
        "accrual_bias=AccrualBias.HalfDayBias, "
        "forwards_in_coupon_period=ForwardsInCouponPeriod.Piecewise)"
    )
    doc = IsdaCdsEngine.__doc__
    for default in ("NumericalFix.Taylor", "AccrualBias.HalfDayBias", "ForwardsInCouponPeriod.Piecewise"):
        assert default in doc
    assert "pillar dates of the two curves" in doc
    assert "default placed at the period's mid-point" in MidPointCdsEngine.__doc__.replace("\n", " ")
    for cls in (MidPointCdsEngine, IsdaCdsEngine):
        assert "nothing compares the two" in cls.__doc__
        assert cls.__module__ == "orvane.pricingengines"
        assert [m for m in dir(cls) if not m.startswith("_")] == []


def test_mid_point_engine_builds_without_an_evaluation_date_and_pricing_names_it(market):
    bare = Settings()
    engine = MidPointCdsEngine(market.curve, 0.4, market.discount, bare)
    cds = market.cds()
    cds.set_engine(engine)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "no evaluation date set: the mid-point CDS engine"):
        cds.npv()
    bare.set_evaluation_date(TODAY)
    assert cds.npv() == market.cds().price(MidPointCdsEngine(market.curve, 0.4, market.discount, market.settings))


def test_isda_defaults_price_as_the_explicit_members(market):
    default = IsdaCdsEngine(market.curve, 0.4, market.discount, market.settings)
    explicit = IsdaCdsEngine(market.curve, 0.4, market.discount, market.settings, NumericalFix.Taylor,
                             AccrualBias.HalfDayBias, ForwardsInCouponPeriod.Piecewise)
    by_keyword = IsdaCdsEngine(market.curve, 0.4, market.discount, market.settings,
                               forwards_in_coupon_period=ForwardsInCouponPeriod.Piecewise)
    values = []
    for engine in (default, explicit, by_keyword):
        cds = market.cds()
        cds.set_isda_engine(engine)
        values.append((cds.npv(), cds.fair_spread(), cds.coupon_leg_npv(), cds.default_leg_npv()))
    assert values[0] == values[1] == values[2]


def test_isda_options_reach_the_engine(market):
    def value(**options):
        cds = market.cds()
        cds.set_isda_engine(IsdaCdsEngine(market.curve, 0.4, market.discount, market.settings, **options))
        return cds.npv()

    base = value()
    assert value(accrual_bias=AccrualBias.NoBias) != base
    # two flat curves have no grid node inside a coupon period
    assert value(forwards_in_coupon_period=ForwardsInCouponPeriod.Flat) == pytest.approx(base, rel=1e-13)
    assert value(numerical_fix=NumericalFix.NoFix) == pytest.approx(base, rel=1e-9)


@pytest.mark.parametrize(
    "options, argument",
    [
        (dict(numerical_fix=None), "numerical_fix"),
        (dict(accrual_bias=1), "accrual_bias"),
        (dict(forwards_in_coupon_period=AccrualBias.NoBias), "forwards_in_coupon_period"),
    ],
)
def test_isda_options_take_only_their_own_members(market, options, argument):
    with pytest.raises(TypeError, match=rf"^argument '{argument}'"):
        IsdaCdsEngine(market.curve, 0.4, market.discount, market.settings, **options)


@pytest.mark.parametrize("make_engine", [MidPointCdsEngine, IsdaCdsEngine])
def test_curve_arguments_are_type_checked(market, make_engine):
    with pytest.raises(TypeError, match=r"^argument 'probability'"):
        make_engine(market.discount, 0.4, market.discount, market.settings)
    with pytest.raises(TypeError, match=r"^argument 'discount'"):
        make_engine(market.curve, 0.4, market.curve, market.settings)
    with pytest.raises(TypeError, match=r"^argument 'recovery'"):
        make_engine(market.curve, "0.4", market.discount, market.settings)


def test_isda_engine_over_an_act_360_curve_builds_and_refuses_to_price(market):
    curve = FlatHazardRate(TODAY, market.hazard, A360)
    engine = IsdaCdsEngine(curve, 0.4, market.discount, market.settings)
    cds = market.cds()
    cds.set_isda_engine(engine)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"probability term structure day counter \(Actual/360\) "
                                                           r"should be Act/365\(Fixed\)$"):
        cds.npv()
    assert cds.is_calculated() is False


@pytest.mark.parametrize("make_engine", [MidPointCdsEngine, IsdaCdsEngine])
def test_quote_changes_move_every_contract_on_the_engine(market, make_engine):
    engine = make_engine(market.curve, 0.4, market.discount, market.settings)
    a, b = market.cds(), market.cds(spread=0.02)
    for cds in (a, b):
        (cds.set_engine if make_engine is MidPointCdsEngine else cds.set_isda_engine)(engine)
    before = a.npv(), b.npv()
    market.hazard.set_value(0.03)
    assert not a.is_calculated() and not b.is_calculated()
    after = a.npv(), b.npv()
    assert after[0] > before[0] and after[1] > before[1]


def test_engine_keeps_its_curves_alive(market):
    from orvane.quotes import SimpleQuote
    from orvane.termstructures import FlatForward

    q = SimpleQuote(0.02)
    engine = MidPointCdsEngine(FlatHazardRate(TODAY, q, A365), 0.4, FlatForward(TODAY, 0.03, A365), market.settings)
    cds = market.cds()
    value = cds.price(engine)
    assert value == market.cds().price(MidPointCdsEngine(market.curve, 0.4, market.discount, market.settings))
    q.set_value(0.05)
    assert cds.npv() != value


def test_registration_order():
    names = ["MidPointCdsEngine", "IsdaCdsEngine", "NumericalFix", "AccrualBias", "ForwardsInCouponPeriod"]
    listed = [n for n in orvane.pricingengines.__all__ if n in names]
    assert listed == names
    credit = [n for n in orvane.instruments.__all__ if n in ("ProtectionSide", "PricingModel", "CreditDefaultSwap")]
    assert credit == ["ProtectionSide", "PricingModel", "CreditDefaultSwap"]
    curves = orvane.termstructures.__all__
    assert curves.index("YieldTermStructure") < curves.index("DefaultProbabilityTermStructure")
    assert curves.index("DefaultProbabilityTermStructure") + 1 == curves.index("FlatHazardRate")
