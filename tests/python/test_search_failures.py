"""A search over a pricer whose valuations fail says why: the pricer's own reason and the trial value it failed at,
"valuation at {trial} {value} failed: {reason}", where the solver alone would say "function value must be finite",
located at the search's own file, so that the location names which search failed.

Each case fails on a discount curve that ends before the contract does (deposits to six months). The reason it
expects is what the same pricer raises when asked directly at the trial value, so the test does not read it from
the search's own code."""
import re

import pytest

from orvane import OrvaneError, Settings, cashflows
from orvane.indexes import Euribor
from orvane.instruments import FixedRateBond, MakeCreditDefaultSwap, PricingModel
from orvane.models import HullWhite
from orvane.pricingengines import IsdaCdsEngine, MidPointCdsEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import DepositRateHelper, FlatHazardRate, PiecewiseLogLinearDiscount
from orvane.time import BusinessDayConvention, Calendar, Compounding, Date, DayCounter, Frequency, Period, Schedule

from short_rate_market import TODAY as SWAPTION_TODAY
from swaption_market import SwaptionMarket

CDS_SEARCH = "core/instruments/credit_default_swap.cpp"
YIELD_SEARCH = "core/cashflows/cash_flows.cpp"
JAMSHIDIAN_SEARCH = "core/pricingengines/swaption/jamshidian_swaption_engine.cpp"
HULL_WHITE_DISCOUNT = "the Hull-White model's discount is well-defined on its curve does not hold: "
A365 = DayCounter.actual365_fixed()
TODAY = Date(15, 6, 2023)
RECOVERY = 0.4


def settings_on(today=TODAY):
    s = Settings()
    s.set_evaluation_date(today)
    return s


def short_curve(settings, today=TODAY):
    """3M and 6M deposits: the curve ends on 10 December 2023 (0.512 years)."""
    helpers = [DepositRateHelper(SimpleQuote(r), Euribor(Period(m, "Months"), None, settings))
               for m, r in [(3, 0.03), (6, 0.031)]]
    return PiecewiseLogLinearDiscount(today, helpers, A365)


def shown(x):
    """A real as messages show it: the shortest digits, without a trailing ".0"."""
    text = repr(x)
    return text[:-2] if text.endswith(".0") else text


def at(search):
    """The start of a message located at a line of the file `search`."""
    return "^" + re.escape(search) + r":\d+: "


def raised(call):
    """The message `call` raises, without its location."""
    with pytest.raises(OrvaneError) as caught:
        call()
    return str(caught.value).split(": ", 1)[1]


# ---- the cases: each gives the search, the trial value it fails at first, the reason the pricer gives there when
# asked directly, and the search's file ----

def cds_case(model):
    def case():
        s = settings_on()
        curve = short_curve(s)
        cds = MakeCreditDefaultSwap(Date(20, 6, 2028), 0.01, s, nominal=1e6).build()
        # the search starts from spread / (1 - recovery) x 365/360
        first = 0.01 / (1.0 - RECOVERY) * 365.0 / 360.0
        flat = FlatHazardRate.with_rate(TODAY, first, A365)

        def direct():
            if model == PricingModel.Isda:
                cds.set_isda_engine(IsdaCdsEngine(flat, RECOVERY, curve, s))
                return cds.npv()
            return cds.price(MidPointCdsEngine(flat, RECOVERY, curve, s))

        search = lambda: cds.implied_hazard_rate(0.0, curve, A365, RECOVERY, 1e-8, model)
        return search, "hazard rate", first, raised(direct), CDS_SEARCH
    return case


def bond_case():
    s = settings_on()
    curve = short_curve(s)
    schedule = Schedule(TODAY, Date(15, 6, 2028), Frequency.Annual, Calendar.target(), BusinessDayConvention.Following)
    bond = FixedRateBond(0, 100.0, schedule, [0.05], DayCounter.thirty360_bond_basis(), s)
    terms = (Compounding.Continuous, Frequency.Annual)
    # the default guess is a zero spread
    return (lambda: bond.z_spread(100.0, curve, *terms), "z-spread", 0.0,
            raised(lambda: bond.dirty_price_at_z_spread(curve, 0.0, *terms)), YIELD_SEARCH)


def leg_case():
    s = settings_on()
    curve = short_curve(s)
    schedule = Schedule(TODAY, Date(15, 6, 2028), Frequency.Annual, Calendar.target(), BusinessDayConvention.Following)
    leg = FixedRateBond(0, 100.0, schedule, [0.05], DayCounter.thirty360_bond_basis(), s).cashflows()
    terms = (Compounding.Continuous, Frequency.Annual, s)
    return (lambda: cashflows.z_spread(leg, 100.0, curve, *terms, guess=-0.01), "z-spread", -0.01,
            raised(lambda: cashflows.npv_at_z_spread(leg, curve, -0.01, *terms)), YIELD_SEARCH)


def jamshidian_case():
    market = SwaptionMarket()
    curve = short_curve(market.settings, SWAPTION_TODAY)
    swaption = market.european(market.swap())
    swaption.set_jamshidian_engine(HullWhite(curve, 0.1, 0.01))
    # The engine's search for the critical short rate values the coupon bond first at its bracket's lower end,
    # -10. The model's bond prices, which Python does not reach, fail at every rate: the model cannot discount to
    # the exercise on a curve that ends before it, and says so with the curve's reason.
    reason = HULL_WHITE_DISCOUNT + raised(lambda: curve.discount_date(market.expiry(1)))
    return swaption.npv, "short rate", -10.0, reason, JAMSHIDIAN_SEARCH


CASES = {
    "CDS implied hazard rate, mid-point model": cds_case(PricingModel.Midpoint),
    "CDS implied hazard rate, ISDA model": cds_case(PricingModel.Isda),
    "bond z-spread": bond_case,
    "leg z-spread": leg_case,
    "Jamshidian swaption engine's critical rate": jamshidian_case,
}


@pytest.mark.parametrize("make", CASES.values(), ids=CASES.keys())
def test_a_failed_valuation_is_named_with_the_pricers_reason_and_its_trial_value_at_its_search(make):
    search, trial, first, reason, where = make()
    with pytest.raises(OrvaneError, match=at(where) + re.escape(f"valuation at {trial} {shown(first)} failed: {reason}")
                       + "$"):
        search()


def test_the_issues_curve_names_its_end_under_both_models():
    # the message a user reads: the engine's reason, with the rate it failed at
    s = settings_on()
    curve = short_curve(s)
    cds = MakeCreditDefaultSwap(Date(20, 6, 2028), 0.01, s, nominal=1e6).build()
    # the mid-point engine asks for the first coupon's end, the ISDA engine for the protection's
    ends = [(PricingModel.Midpoint, "0.5150684931506849"), (PricingModel.Isda, "5.019178082191781")]
    for model, time in ends:
        with pytest.raises(OrvaneError, match=at(CDS_SEARCH) + re.escape(
                f"valuation at hazard rate 0.016898148148148148 failed: time ({time}) is past max curve time "
                "(0.5123287671232877)") + "$"):
            cds.implied_hazard_rate(0.0, curve, A365, RECOVERY, 1e-8, model)


def test_a_curve_long_enough_solves_the_same_searches():
    # the failures above come from the curve, not from the searches: on a curve past the contracts they solve
    from orvane.termstructures import FlatForward
    s = settings_on()
    curve = FlatForward(TODAY, 0.03, A365)
    cds = MakeCreditDefaultSwap(Date(20, 6, 2028), 0.01, s, nominal=1e6).build()
    for model in (PricingModel.Midpoint, PricingModel.Isda):
        assert 0.0 < cds.implied_hazard_rate(0.0, curve, A365, RECOVERY, 1e-8, model) < 0.05
    schedule = Schedule(TODAY, Date(15, 6, 2028), Frequency.Annual, Calendar.target(), BusinessDayConvention.Following)
    bond = FixedRateBond(0, 100.0, schedule, [0.05], DayCounter.thirty360_bond_basis(), s)
    spread = bond.z_spread(100.0, curve, Compounding.Continuous, Frequency.Annual)
    assert bond.dirty_price_at_z_spread(curve, spread, Compounding.Continuous, Frequency.Annual) == pytest.approx(
        100.0, abs=1e-8)


def test_a_hull_white_curve_ending_before_the_swap_is_named_with_its_end_at_the_jamshidian_search():
    # the model cannot discount to the swap's 2027 payment on a curve that ends in January 2027
    from orvane.instruments import EuropeanExercise, SettlementMethod, SettlementType, SwapType, Swaption, VanillaSwap
    from orvane.termstructures import DiscountCurve, FlatForward
    s = settings_on(Date(15, 1, 2024))
    index = Euribor(Period(6, "Months"), FlatForward(Date(15, 1, 2024), 0.05, A365), s)
    mf = BusinessDayConvention.ModifiedFollowing
    fixed = Schedule(Date(17, 1, 2025), Date(17, 1, 2029), Frequency.Annual, Calendar.target(), mf)
    floating = Schedule(Date(17, 1, 2025), Date(17, 1, 2029), Frequency.Semiannual, Calendar.target(), mf)
    swap = VanillaSwap(SwapType.Payer, 1.0, fixed, 0.05, A365, floating, index, 0.0, DayCounter.actual360(), s)
    swaption = Swaption(swap, EuropeanExercise(Date(15, 1, 2025)), SettlementType.Physical,
                        SettlementMethod.PhysicalOTC, s)
    curve = DiscountCurve([Date(15, 1, 2024), Date(15, 1, 2027)], [1.0, 0.86], A365)
    swaption.set_jamshidian_engine(HullWhite(curve, 0.1, 0.01))
    with pytest.raises(OrvaneError, match=at(JAMSHIDIAN_SEARCH) + re.escape(
            "valuation at short rate -10 failed: the Hull-White model's discount is well-defined on its curve "
            "does not hold: time (3.010958904109589) is past max curve time (3.0027397260273974)") + "$"):
        swaption.npv()
