"""The mid-point and ISDA CDS engines and the ISDA engine's enumerations."""
import inspect

import pytest

import orvane
from credit_market import A360, A365, TODAY, Market
from orvane import Settings
from orvane.instruments import MakeCreditDefaultSwap
from orvane.pricingengines import AccrualBias, ForwardsInCouponPeriod, IsdaCdsEngine, MidPointCdsEngine, NumericalFix
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward, FlatHazardRate
from orvane.time import Date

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


# ---- a standard contract traded on the day before a coupon date ---------------------------------


def standard_on(day):
    """The 1% standard contract to 20 Dec 2029 on 1e7 traded on `day`, mid-point and ISDA, on a flat 2% hazard
    rate (40% recovery) and a flat 3% curve."""
    settings = Settings()
    settings.set_evaluation_date(day)
    curve = FlatHazardRate(day, SimpleQuote(0.02), A365)
    discount = FlatForward(day, 0.03, A365)
    mid = MakeCreditDefaultSwap(Date(20, 12, 2029), 0.01, settings, nominal=1e7).build()
    mid.set_engine(MidPointCdsEngine(curve, 0.4, discount, settings))
    isda = MakeCreditDefaultSwap(Date(20, 12, 2029), 0.01, settings, nominal=1e7).build()
    isda.set_isda_engine(IsdaCdsEngine(curve, 0.4, discount, settings))
    return mid, isda


# the days before the coupon dates of 2024-25 (20 Sep and 20 Dec 2025 are Saturdays, paid on Monday)
STEP_IN_ON_A_COUPON_DATE = [Date(19, 3, 2024), Date(19, 6, 2024), Date(19, 12, 2024), Date(21, 9, 2025),
                            Date(21, 12, 2025)]


@pytest.mark.parametrize("day", STEP_IN_ON_A_COUPON_DATE, ids=str)
def test_mid_point_engine_charges_no_coupon_paid_on_the_step_in_date(day):
    # the contract rebates nothing: the coupon paid tomorrow is not the buyer's
    mid, isda = standard_on(day)
    assert mid.accrual_rebate_amount() == 0.0
    neighbours = [standard_on(day - 1)[0].npv(), standard_on(day + 1)[0].npv()]
    assert min(neighbours) < mid.npv() < max(neighbours)
    # every other day of 2024-25 puts the mid-point 40.5 to 55.5 above ISDA, its fair spread within
    # 1.4e-6 (0.014 bp) and its fair upfront within 5.6e-6 of ISDA's
    assert 40.0 < mid.npv() - isda.npv() < 56.0
    assert mid.fair_spread() == pytest.approx(isda.fair_spread(), abs=1.5e-6)
    assert mid.fair_upfront() == pytest.approx(isda.fair_upfront(), abs=6e-6)


@pytest.mark.parametrize(
    "day, npv, fair_spread, fair_upfront",
    [
        (Date(18, 3, 2024), 95145.62192626359, 0.0118819001037938, 0.009516908538321024),
        (Date(20, 3, 2024), 95071.5650490985, 0.011881994875947004, 0.009511064358456913),
        (Date(18, 6, 2024), 91531.38464021934, 0.011881898479966804, 0.009155395680548867),
        (Date(15, 1, 2025), 83088.05010445116, 0.0118824350554482, 0.008312220289568286),
        (Date(19, 9, 2025), 72841.174059816, 0.011881773210978726, 0.007287111494069609),
        (Date(20, 9, 2025), 72799.9795386435, 0.011881801005043463, 0.00728239177133186),
        (Date(22, 9, 2025), 72722.03713997966, 0.011881993558969326, 0.007273997081210205),
    ],
    ids=str,
)
def test_mid_point_engine_on_other_days_keeps_its_bits(day, npv, fair_spread, fair_upfront):
    mid = standard_on(day)[0]
    assert (mid.npv(), mid.fair_spread(), mid.fair_upfront()) == (npv, fair_spread, fair_upfront)
