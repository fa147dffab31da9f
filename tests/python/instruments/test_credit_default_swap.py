"""CreditDefaultSwap from Python: construction, engines, lazy valuation, contract facts, implied hazard rate."""
import inspect
import re

import pytest

import orvane
from credit_market import A360, A365, TARGET, TODAY, Market
from orvane import Settings
from orvane.indexes import Estr
from orvane.instruments import CreditDefaultSwap, MakeCreditDefaultSwap, PricingModel, ProtectionSide
from orvane.quotes import SimpleQuote
from orvane.pricingengines import IsdaCdsEngine, MidPointCdsEngine
from orvane.results import Results
from orvane.termstructures import FlatForward, FlatHazardRate, OISRateHelper, PiecewiseLogLinearDiscount
from orvane.time import BusinessDayConvention, Date, DateGeneration, Frequency, Period, Schedule

LOCATED = r"^core/[\w/]+\.cpp:\d+: "


@pytest.fixture
def market():
    return Market()


def test_enumerations():
    assert int(ProtectionSide.Seller) == 1
    assert ProtectionSide.Buyer == 0 and ProtectionSide.Buyer != ProtectionSide.Seller
    assert repr(ProtectionSide.Buyer) == "ProtectionSide.Buyer"
    assert repr(PricingModel.Isda) == "PricingModel.Isda" and int(PricingModel.Midpoint) == 0
    with pytest.raises(TypeError):
        ProtectionSide.Buyer < ProtectionSide.Seller
    with pytest.raises(TypeError):
        hash(PricingModel.Isda)
    for e in (ProtectionSide, PricingModel):
        assert e.__module__ == "orvane.instruments"


def test_signatures_and_docstrings():
    assert str(inspect.signature(CreditDefaultSwap)) == (
        "(side, notional, spread, schedule, payment_convention, day_counter, settles_accrual, "
        "pays_at_default_time, settings)"
    )
    assert str(inspect.signature(CreditDefaultSwap.with_terms)) == (
        "(side, notional, spread, schedule, payment_convention, day_counter, settings, protection_start=None, "
        "settles_accrual=True, pays_at_default_time=True, rebates_accrual=True)"
    )
    assert str(inspect.signature(CreditDefaultSwap.implied_hazard_rate)) == (
        "(self, /, target_npv, discount, day_counter, recovery_rate, accuracy, model)"
    )
    assert CreditDefaultSwap.with_terms.__doc__.startswith("Build a contract quoting the terms __init__ defaults.")
    assert CreditDefaultSwap.calculate.__doc__.startswith("Force the valuation. Idempotent.")
    assert "set_engine() or set_isda_engine() must be called" in CreditDefaultSwap.__doc__.replace("\n", " ")
    for method in (CreditDefaultSwap.set_engine, CreditDefaultSwap.set_isda_engine):
        assert "nothing compares the two" in method.__doc__
    assert '"null\n        pricing engine"' in CreditDefaultSwap.npv.__doc__
    assert CreditDefaultSwap.__module__ == "orvane.instruments"


def test_new_contract_answers_facts_but_not_values(market):
    cds = market.cds(notional=2.5e6)
    assert cds.is_calculated() is False
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "null pricing engine$"):
        cds.npv()
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "null pricing engine$"):
        cds.fair_spread()
    assert cds.notional() == 2.5e6
    assert cds.protection_end_date() == Date(20, 6, 2028)
    assert cds.is_calculated() is False


def test_price_equals_set_engine_then_npv_and_leaves_it_calculated(market):
    engine = MidPointCdsEngine(market.curve, 0.4, market.discount, market.settings)
    a, b = market.cds(), market.cds()
    value = a.price(engine)
    assert a.is_calculated() is True
    b.set_engine(engine)
    assert b.is_calculated() is False
    assert b.npv() == value
    assert b.results().npv == value


def test_a_new_engine_makes_the_contract_stale(market):
    cds = market.cds()
    cds.set_engine(MidPointCdsEngine(market.curve, 0.4, market.discount, market.settings))
    mid = cds.npv()
    assert cds.is_calculated()
    cds.set_isda_engine(IsdaCdsEngine(market.curve, 0.4, market.discount, market.settings))
    assert cds.is_calculated() is False
    isda = cds.npv()
    assert isda != mid
    assert isda == pytest.approx(mid, rel=0.02)


def test_engines_are_taken_only_by_their_own_setter(market):
    cds = market.cds()
    isda = IsdaCdsEngine(market.curve, 0.4, market.discount, market.settings)
    mid = MidPointCdsEngine(market.curve, 0.4, market.discount, market.settings)
    with pytest.raises(TypeError, match=r"^argument 'engine': 'IsdaCdsEngine' object is not an instance of "
                                        r"'MidPointCdsEngine'$"):
        cds.set_engine(isda)
    with pytest.raises(TypeError, match=r"^argument 'engine'"):
        cds.price(isda)
    with pytest.raises(TypeError, match=r"^argument 'engine'"):
        cds.set_isda_engine(mid)
    assert cds.is_calculated() is False


@pytest.mark.parametrize("make_engine", [MidPointCdsEngine, IsdaCdsEngine])
def test_with_terms_positional_form_prices_as_the_constructor(market, make_engine):
    engine = make_engine(market.curve, 0.4, market.discount, market.settings)
    a = market.cds(spread=0.015)
    b = CreditDefaultSwap.with_terms(ProtectionSide.Buyer, 1e6, 0.015, market.schedule,
                                     BusinessDayConvention.Following, A360, market.settings)
    for c in (a, b):
        (c.set_engine if make_engine is MidPointCdsEngine else c.set_isda_engine)(engine)
    assert b.npv() == a.npv()
    assert b.fair_spread() == a.fair_spread()
    assert b.accrual_rebate_amount() == a.accrual_rebate_amount()


def test_accrual_rebate_is_none_only_when_the_flag_is_off(market):
    terms = (ProtectionSide.Buyer, 1e6, 0.01, market.schedule, BusinessDayConvention.Following, A360, market.settings)
    off = CreditDefaultSwap.with_terms(*terms, rebates_accrual=False)
    assert off.accrual_rebate_amount() is None and off.accrual_rebate_date() is None
    on = CreditDefaultSwap.with_terms(*terms)
    # Without a trade date the contract trades on its protection start, the schedule's first date
    # (20 March 2023): one day of accrual, Act/360, paid three TARGET business days later.
    assert on.accrual_rebate_amount() == pytest.approx(1e6 * 0.01 / 360, rel=1e-10)
    assert on.accrual_rebate_date() == Date(23, 3, 2023)


def test_protection_start_and_flags_reach_the_contract(market):
    engine = MidPointCdsEngine(market.curve, 0.4, market.discount, market.settings)
    base = (ProtectionSide.Buyer, 1e6, 0.01, market.schedule, BusinessDayConvention.Following, A360, market.settings)
    plain = CreditDefaultSwap.with_terms(*base)
    no_accrual = CreditDefaultSwap.with_terms(*base, settles_accrual=False)
    late_start = CreditDefaultSwap.with_terms(*base, protection_start=Date(20, 3, 2023))
    values = [c.price(engine) for c in (plain, no_accrual, late_start)]
    assert values[1] != values[0]
    assert values[2] == values[0]  # the schedule's first date is the default start anyway
    forward = Schedule(Date(20, 3, 2023), Date(20, 6, 2028), Frequency.Quarterly, TARGET,
                       BusinessDayConvention.Following, DateGeneration.Forward)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "protection can not start after accrual$"):
        CreditDefaultSwap.with_terms(ProtectionSide.Buyer, 1e6, 0.01, forward, BusinessDayConvention.Following, A360,
                                     market.settings, protection_start=Date(22, 3, 2023))


def test_results_snapshot_is_frozen(market):
    cds = market.cds()
    cds.set_engine(MidPointCdsEngine(market.curve, 0.4, market.discount, market.settings))
    snapshot = cds.results()
    assert type(snapshot) is Results
    assert snapshot.npv == cds.npv()
    market.hazard.set_value(0.05)
    assert cds.is_calculated() is False
    moved = cds.npv()
    assert moved != snapshot.npv
    assert cds.results().npv == moved
    assert snapshot.npv != moved


def test_values_are_consistent(market):
    """Buyer and seller mirror each other; a contract at its fair spread is worth nothing."""
    engine = MidPointCdsEngine(market.curve, 0.4, market.discount, market.settings)
    buyer, seller = market.cds(), market.cds(side=ProtectionSide.Seller)
    assert seller.price(engine) == pytest.approx(-buyer.price(engine), rel=1e-14)
    assert buyer.coupon_leg_npv() < 0 < buyer.default_leg_npv()
    fair = market.cds(spread=buyer.fair_spread())
    assert fair.price(engine) == pytest.approx(0.0, abs=1e-6)
    # the upfront settled on 23 March, before today: no upfront can price the contract
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "fair upfront not available$"):
        buyer.fair_upfront()


def test_implied_hazard_rate_inverts_the_flat_curve(market):
    for model, make_engine in ((PricingModel.Midpoint, MidPointCdsEngine), (PricingModel.Isda, IsdaCdsEngine)):
        cds = market.cds()
        engine = make_engine(market.curve, 0.4, market.discount, market.settings)
        (cds.set_engine if make_engine is MidPointCdsEngine else cds.set_isda_engine)(engine)
        target = cds.npv()
        h = cds.implied_hazard_rate(target, market.discount, A365, 0.4, 1e-12, model)
        assert h == pytest.approx(0.02, abs=1e-9)
        # the solve leaves the attached engine and the cached value alone
        assert cds.is_calculated() and cds.npv() == target


MODELS = [PricingModel.Midpoint, PricingModel.Isda]


def standard_five_year(market, spread, hazard, model, side=ProtectionSide.Buyer):
    """A 5-year standard contract on 1e7 traded today, valued on a flat hazard rate under `model`."""
    cds = MakeCreditDefaultSwap(Date(20, 6, 2028), spread, market.settings, nominal=1e7, side=side).build()
    curve = FlatHazardRate(TODAY, SimpleQuote(hazard), A365)
    if model == PricingModel.Midpoint:
        cds.set_engine(MidPointCdsEngine(curve, 0.4, market.discount, market.settings))
    else:
        cds.set_isda_engine(IsdaCdsEngine(curve, 0.4, market.discount, market.settings))
    return cds


@pytest.mark.parametrize("model", MODELS)
@pytest.mark.parametrize("spread, hazard", [(0.01, 0.002), (0.05, 0.01), (0.05, 0.0005)])
def test_implied_hazard_rate_finds_a_rate_far_below_the_coupon_guess(market, spread, hazard, model):
    # the search starts at spread / (1 - R) and used to step below a zero hazard rate
    cds = standard_five_year(market, spread, hazard, model)
    found = cds.implied_hazard_rate(cds.npv(), market.discount, A365, 0.4, 1e-12, model)
    assert found == pytest.approx(hazard, abs=1e-11)


@pytest.mark.parametrize("model", MODELS)
def test_implied_hazard_rate_refuses_a_target_below_the_riskless_value(market, model):
    # a buyer is worth least without default risk: no hazard rate reaches less
    riskless = standard_five_year(market, 0.01, 0.0, model).npv()
    cds = standard_five_year(market, 0.01, 0.02, model)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"unable to bracket root in 100 function evaluations "
                                                           r"\(last bracket attempt: f\[0, "):
        cds.implied_hazard_rate(riskless - 1000.0, market.discount, A365, 0.4, 1e-12, model)


SIDES = [(ProtectionSide.Buyer, 1.0), (ProtectionSide.Seller, -1.0)]


@pytest.mark.parametrize("side, sign", SIDES)
def test_implied_hazard_rate_under_isda_finds_a_target_between_its_steps_and_a_failing_rate(market, side, sign):
    # The ISDA engine stops valuing once survival to maturity underflows, near a hazard rate of 148.46 here. The
    # bracket search steps from 62.04, still short of these targets, to 161.27, which fails: the roots lie in
    # that gap, 148 just short of the failing rates.
    cds = standard_five_year(market, 0.01, 0.02, PricingModel.Isda, side)
    assert standard_five_year(market, 0.01, 100.0, PricingModel.Isda, side).npv() == pytest.approx(sign * 5997043.84,
                                                                                                    abs=0.005)
    assert standard_five_year(market, 0.01, 120.0, PricingModel.Isda, side).npv() == pytest.approx(sign * 5997511.95,
                                                                                                    abs=0.005)
    found = cds.implied_hazard_rate(sign * 5997264.29, market.discount, A365, 0.4, 1e-12, PricingModel.Isda)
    assert found == pytest.approx(108.517, abs=1e-3)
    assert standard_five_year(market, 0.01, found, PricingModel.Isda, side).npv() == pytest.approx(sign * 5997264.29,
                                                                                                    abs=1e-6)
    for hazard in (108.5, 148.0):
        target = standard_five_year(market, 0.01, hazard, PricingModel.Isda, side).npv()
        assert cds.implied_hazard_rate(target, market.discount, A365, 0.4, 1e-12, PricingModel.Isda) == (
            pytest.approx(hazard, abs=1e-9))


@pytest.mark.parametrize("side, sign", SIDES)
@pytest.mark.parametrize("target", [5999000.0, 1e9])
def test_implied_hazard_rate_under_isda_says_what_it_saw_when_the_valuation_fails_first(market, side, sign, target):
    # Both targets lie beyond every NPV the engine can value. 5,999,000 is below the value the NPV tends to as the
    # hazard rate grows without bound (about 5,999,850: the unrecovered notional, the rebate less the premium
    # accrued on default): some rate the engine cannot value may reach it, so the message reports the search,
    # not that the target is out of reach.
    cds = standard_five_year(market, 0.01, 0.02, PricingModel.Isda, side)
    number = r"(-?[0-9.e+-]+)"
    message = (LOCATED + re.escape(f"target NPV {sign * target:.0f} not reached: the search valued hazard rates from ")
               + f"{number} \\(NPV {number}\\) to {number} \\(NPV {number}\\), and the valuation fails at hazard rate "
               + f"{number}$")
    with pytest.raises(orvane.OrvaneError, match=message) as caught:
        cds.implied_hazard_rate(sign * target, market.discount, A365, 0.4, 1e-12, PricingModel.Isda)
    low, low_npv, high, high_npv, failed = (float(x) for x in re.match(message, str(caught.value)).groups())
    # the search closed in on the edge of the rates the engine values, to the accuracy asked
    assert 0.0 < low < high < failed <= high + 1e-12 and high == pytest.approx(148.457, abs=1e-3)
    for rate, npv in ((low, low_npv), (high, high_npv)):
        assert standard_five_year(market, 0.01, rate, PricingModel.Isda, side).npv() == pytest.approx(npv, rel=1e-12)
    assert sign * low_npv < sign * high_npv < 5997960.0
    with pytest.raises(orvane.OrvaneError, match="non-finite NPV"):
        standard_five_year(market, 0.01, failed, PricingModel.Isda, side).npv()


@pytest.mark.parametrize(
    "spread, hazard, side, model, expected",
    [
        (0.01, 0.02, ProtectionSide.Buyer, PricingModel.Midpoint, 0.019999999999999896),
        (0.01, 0.02, ProtectionSide.Buyer, PricingModel.Isda, 0.019999999999999893),
        (0.01, 0.05, ProtectionSide.Seller, PricingModel.Midpoint, 0.050000000000000176),
        (0.01, 0.05, ProtectionSide.Seller, PricingModel.Isda, 0.05000000000000016),
        (0.05, 0.08, ProtectionSide.Buyer, PricingModel.Midpoint, 0.08000000000000013),
        (0.05, 0.08, ProtectionSide.Buyer, PricingModel.Isda, 0.08000000000000003),
    ],
)
def test_implied_hazard_rate_above_zero_keeps_its_bits(market, spread, hazard, side, model, expected):
    # solves that never stepped below zero are those of an unbounded search
    cds = standard_five_year(market, spread, hazard, model, side)
    assert cds.implied_hazard_rate(cds.npv(), market.discount, A365, 0.4, 1e-12, model) == expected


@pytest.mark.parametrize("model", MODELS)
@pytest.mark.parametrize(
    "target, recovery, message",
    [
        (float("nan"), 0.4, "target_npv must be finite, not NaN"),
        (float("inf"), 0.4, "target_npv must be finite, not inf"),
        (-float("inf"), 0.4, "target_npv must be finite, not -inf"),
        (0.0, 1.0, "recovery_rate must be in [0, 1), not 1"),
        (0.0, 1.5, "recovery_rate must be in [0, 1), not 1.5"),
        (0.0, -0.5, "recovery_rate must be in [0, 1), not -0.5"),
        (0.0, float("nan"), "recovery_rate must be in [0, 1), not NaN"),
        (0.0, 1e300, "recovery_rate must be in [0, 1), not 1e300"),
    ],
)
def test_implied_hazard_rate_names_a_target_or_recovery_it_cannot_solve_for(market, target, recovery, message, model):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + re.escape(message) + "$"):
        market.cds().implied_hazard_rate(target, market.discount, A365, recovery, 1e-10, model)


@pytest.mark.parametrize("side, sign", SIDES)
def test_implied_hazard_rate_prints_a_huge_target_short(market, side, sign):
    cds = standard_five_year(market, 0.01, 0.02, PricingModel.Isda, side)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + re.escape(f"target NPV {'-' if sign < 0 else ''}1e300 not "
                                                                     "reached: the search valued hazard rates from ")):
        cds.implied_hazard_rate(sign * 1e300, market.discount, A365, 0.4, 1e-12, PricingModel.Isda)


def test_implied_hazard_rate_under_isda_refuses_act_360(market):
    cds = market.cds()
    # every trial valuation is refused by the ISDA engine: the first, at the guess, ends the search with its reason
    message = ("valuation at hazard rate 0.016898148148148148 failed: probability term structure day counter "
               "(Actual/360) should be Act/365(Fixed)")
    with pytest.raises(orvane.OrvaneError, match=LOCATED + re.escape(message) + "$"):
        cds.implied_hazard_rate(0.0, market.discount, A360, 0.4, 1e-10, PricingModel.Isda)
    assert cds.implied_hazard_rate(0.0, market.discount, A360, 0.4, 1e-10, PricingModel.Midpoint) > 0.0


@pytest.mark.parametrize(
    "change, argument",
    [
        (dict(side=0), "side"),
        (dict(notional="1e6"), "notional"),
        (dict(payment_convention=1), "payment_convention"),
        (dict(settles_accrual=1), "settles_accrual"),
        (dict(settings=None), "settings"),
    ],
)
def test_constructor_argument_errors(market, change, argument):
    args = dict(side=ProtectionSide.Buyer, notional=1e6, spread=0.01, schedule=market.schedule,
                payment_convention=BusinessDayConvention.Following, day_counter=A360, settles_accrual=True,
                pays_at_default_time=True, settings=market.settings)
    args.update(change)
    with pytest.raises(TypeError, match=rf"^argument '{argument}'"):
        CreditDefaultSwap(**args)


@pytest.mark.parametrize("model", MODELS)
def test_implied_hazard_rate_names_the_pair_passed_for_a_curve_on_another_settings(market, model):
    other = Settings()
    other.set_evaluation_date(TODAY)  # equal dates, another object
    helpers = [OISRateHelper(2, Period(years, "Years"), SimpleQuote(0.03), Estr(None, other), 0,
                             BusinessDayConvention.Following, Frequency.Annual, Period(0, "Days"), other)
               for years in (1, 5, 10)]
    elsewhere = PiecewiseLogLinearDiscount(TODAY, helpers, A365)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "CDS and discount curve must share settings$"):
        market.cds().implied_hazard_rate(0.0, elsewhere, A365, 0.4, 1e-10, model)
    # the caller passed no engine: neither the refusal nor the docstring speaks of one
    assert "engine and discount curve" not in " ".join(CreditDefaultSwap.implied_hazard_rate.__doc__.split())


def test_implied_hazard_rate_argument_errors(market):
    cds = market.cds()
    with pytest.raises(TypeError, match=r"^argument 'model'"):
        cds.implied_hazard_rate(0.0, market.discount, A365, 0.4, 1e-10, 1)
    with pytest.raises(TypeError, match=r"^argument 'discount'"):
        cds.implied_hazard_rate(0.0, market.curve, A365, 0.4, 1e-10, PricingModel.Midpoint)


def test_valuation_past_a_calendar_horizon_raises_orvane_error():
    from orvane.quotes import SimpleQuote
    from orvane.time import Calendar

    m = Market()
    curve = FlatHazardRate.moving(0, Calendar.saudi_arabia(), SimpleQuote(0.02), A365, m.settings)
    cds = m.cds()
    cds.set_engine(MidPointCdsEngine(curve, 0.4, m.discount, m.settings))
    m.settings.set_evaluation_date(Date(17, 1, 2028))  # the contract runs to June 2028
    with pytest.raises(orvane.OrvaneError, match=r"tabulated only through 2027$"):
        cds.npv()
    assert cds.is_calculated() is False


def test_payment_roll_past_the_calendar_horizon_raises_orvane_error(market):
    from orvane.time import Calendar

    tadawul = Calendar.saudi_arabia()  # holidays tabulated through 2027
    schedule = Schedule(Date(30, 9, 2027), Date(31, 12, 2027), Frequency.Quarterly, tadawul,
                        BusinessDayConvention.Unadjusted, DateGeneration.Forward)
    # Friday 31 December 2027, a weekend day, rolls forward into 2028
    with pytest.raises(orvane.OrvaneError, match=r"^cannot roll to a date in 2028: the holidays of Tadawul are "
                                                 r"tabulated only through 2027$"):
        CreditDefaultSwap(ProtectionSide.Buyer, 1e6, 0.01, schedule, BusinessDayConvention.Following, A360, True,
                          True, market.settings)
    cds = CreditDefaultSwap(ProtectionSide.Buyer, 1e6, 0.01, schedule, BusinessDayConvention.Unadjusted, A360, True,
                            True, market.settings)
    assert cds.protection_end_date() == Date(31, 12, 2027)
