"""Swaption engines: Black and Bachelier closed forms, the Hull-White tree and Jamshidian's decomposition."""
import inspect
import math
import re

import pytest

import orvane
from hull_white_reference import Reference
from short_rate_market import A360, A365, TODAY
from swaption_market import MF, TARGET, SwaptionMarket
from orvane import OrvaneError, Settings
from orvane.indexes import Euribor
from orvane.instruments import (BermudanExercise, EuropeanExercise, SettlementMethod, SettlementType, SwapType,
                                Swaption, VanillaSwap)
from orvane.models import HullWhite
from orvane.pricingengines import (BachelierSwaptionEngine, BlackSwaptionEngine, CashAnnuityModel,
                                   TreeSwaptionEngine)
from orvane.quotes import SimpleQuote
from orvane.termstructures import ConstantSwaptionVolatility, FlatForward, VolatilityType, ZeroCurve
from orvane.time import BusinessDayConvention, Date, DateGeneration, Frequency, Period, Schedule

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
INV_SQRT_2PI = 0.3989422804014327


@pytest.fixture
def market():
    return SwaptionMarket()


@pytest.fixture
def model(market):
    return HullWhite(market.curve, 0.1, 0.01)


def bermudan(market, swap, years=(1, 2, 3, 4)):
    return Swaption.from_bermudan(swap, BermudanExercise([market.expiry(y) for y in years]),
                                  SettlementType.Physical, SettlementMethod.PhysicalOTC, market.settings)


def test_registration_and_signatures():
    names = orvane.pricingengines.__all__
    at = names.index("CashAnnuityModel")
    assert names[at:at + 5] == ["CashAnnuityModel", "BlackSwaptionEngine", "TreeSwaptionEngine",
                                "BachelierSwaptionEngine", "TreeCapFloorEngine"]
    assert str(inspect.signature(BlackSwaptionEngine)) == "(vol, discount, settings, model=CashAnnuityModel.SwapRate)"
    assert str(inspect.signature(BachelierSwaptionEngine.with_flat_vol)) == (
        "(discount, vol, day_counter, displacement, settings, model=CashAnnuityModel.SwapRate)")
    assert str(inspect.signature(TreeSwaptionEngine)) == "(model, time_steps, settings)"
    assert BlackSwaptionEngine.__doc__.splitlines()[0] == (
        "The shifted-lognormal Black-formula swaption engine, European-only.")
    assert BachelierSwaptionEngine.__doc__.splitlines()[0] == "The normal-volatility swaption engine, European-only."
    assert TreeSwaptionEngine.__doc__.splitlines()[0] == (
        "A Hull-White tree engine with a positive number of time steps.")


def test_tree_steps_must_be_positive(market, model):
    with pytest.raises(OrvaneError, match=LOCATED + "timeSteps must be positive, 0 not allowed$"):
        TreeSwaptionEngine(model, 0, market.settings)
    with pytest.raises(OverflowError):
        TreeSwaptionEngine(model, -1, market.settings)
    with pytest.raises(TypeError, match="model"):
        TreeSwaptionEngine(market.curve, 10, market.settings)


def test_each_closed_form_engine_refuses_the_other_volatility_type(market):
    normal = ConstantSwaptionVolatility(TODAY, TARGET, MF, 0.01, A365, VolatilityType.Normal)
    lognormal = ConstantSwaptionVolatility(TODAY, TARGET, MF, 0.20, A365, VolatilityType.ShiftedLognormal)
    swaption = market.european(market.swap())
    swaption.set_black_engine(BlackSwaptionEngine(normal, market.curve, market.settings))
    with pytest.raises(OrvaneError,
                       match=LOCATED + r"BlackSwaptionEngine requires \(shifted\) lognormal input volatility$"):
        swaption.npv()
    swaption.set_bachelier_engine(BachelierSwaptionEngine(normal, market.curve, market.settings))
    assert swaption.npv() > 0.0
    swaption.set_bachelier_engine(BachelierSwaptionEngine(lognormal, market.curve, market.settings))
    with pytest.raises(OrvaneError, match=LOCATED + "BachelierSwaptionEngine requires normal input volatility$"):
        swaption.npv()


def test_an_at_the_money_bachelier_price_is_annuity_sigma_root_t_over_root_two_pi(market):
    probe = market.swap()
    probe.set_engine(market.curve, market.settings)
    swaption = market.european(market.swap(rate=probe.fair_rate()))
    sigma = 0.0085
    _, engine = market.bachelier_engine(sigma)
    swaption.set_bachelier_engine(engine)
    results = swaption.results()
    extra = results.additional_results
    assert extra["strike"] == pytest.approx(extra["atmForward"], abs=1e-15)
    expected = extra["annuity"] * sigma * math.sqrt(extra["timeToExpiry"]) * INV_SQRT_2PI
    assert results.npv == pytest.approx(expected, rel=1e-12)
    assert extra["timeToExpiry"] == pytest.approx(A365.year_fraction(TODAY, market.expiry(1)), rel=1e-15)


def test_the_bachelier_displacement_has_no_effect(market):
    swaption = market.european(market.swap(rate=0.047))
    prices = []
    for displacement in (0.0, 0.5):
        _, engine = market.bachelier_engine(0.009, displacement)
        swaption.set_bachelier_engine(engine)
        prices.append(swaption.npv())
    assert prices[0] == prices[1]


@pytest.mark.parametrize("settlement_type, method", [
    (SettlementType.Physical, SettlementMethod.PhysicalOTC),
    (SettlementType.Physical, SettlementMethod.PhysicalCleared),
    (SettlementType.Cash, SettlementMethod.CollateralizedCashPrice),
], ids=["physical-otc", "physical-cleared", "cash-collateralized"])
def test_the_annuity_model_enters_only_par_yield_cash_settlement(market, settlement_type, method):
    swaption = market.european(market.swap(), settlement_type=settlement_type, settlement_method=method)
    quote = SimpleQuote(0.2)
    prices = []
    for model in ((), (CashAnnuityModel.SwapRate,), (CashAnnuityModel.DiscountCurve,)):
        engine = BlackSwaptionEngine.with_flat_vol(market.curve, quote, A365, 0.0, market.settings, *model)
        prices.append(swaption.price(engine))
    assert prices[0] == prices[1] == prices[2]


def test_par_yield_cash_swaptions_default_to_the_swap_rate_annuity(market, model):
    swaption = market.european(market.swap(), settlement_type=SettlementType.Cash,
                               settlement_method=SettlementMethod.ParYieldCurve)
    quote = SimpleQuote(0.2)
    default = swaption.price(BlackSwaptionEngine.with_flat_vol(market.curve, quote, A365, 0.0, market.settings))
    swap_rate = swaption.price(BlackSwaptionEngine.with_flat_vol(market.curve, quote, A365, 0.0, market.settings,
                                                                 CashAnnuityModel.SwapRate))
    assert default == swap_rate > 0.0
    swaption.set_tree_engine(TreeSwaptionEngine(model, 50, market.settings))
    with pytest.raises(OrvaneError, match=LOCATED + r"cash settled \(ParYieldCurve\) swaptions not priced with "
                                                    r"TreeSwaptionEngine$"):
        swaption.npv()
    swaption.set_jamshidian_engine(model)
    with pytest.raises(OrvaneError, match=r"cash settled \(ParYieldCurve\) swaptions not priced with "
                                          r"JamshidianSwaptionEngine$"):
        swaption.npv()


def test_one_flat_engine_on_two_swaptions_marks_both_stale(market):
    quote, engine = market.black_engine()
    first, second = market.european(market.swap()), market.european(market.swap(2, 3), expiry_years=2)
    values = []
    for swaption in (first, second):
        swaption.set_black_engine(engine)
        values.append(swaption.npv())
    assert first.is_calculated() and second.is_calculated()
    quote.set_value(0.25)
    assert not first.is_calculated() and not second.is_calculated()
    assert first.npv() > values[0] and second.npv() > values[1]


def test_jamshidian_receiver_minus_payer_is_the_coupon_bond_minus_the_nominal(market, model):
    rate, nominal = 0.052, 1.0
    payer, receiver = (market.european(market.swap(rate=rate, swap_type=t, nominal=nominal))
                       for t in (SwapType.Payer, SwapType.Receiver))
    for swaption in (payer, receiver):
        swaption.set_jamshidian_engine(model)
    dates = market.schedule(1, 4).dates()
    amounts = [nominal * rate * A365.year_fraction(a, b) for a, b in zip(dates, dates[1:])]
    amounts[-1] += nominal
    bond = sum(a * market.curve.discount_date(d) for a, d in zip(amounts, dates[1:]))
    forward_swap = bond - nominal * market.curve.discount_date(dates[0])
    assert receiver.npv() - payer.npv() == pytest.approx(forward_swap, abs=1e-8)
    assert payer.npv() > 0.0 and receiver.npv() > 0.0


def test_tree_and_jamshidian_agree_on_a_european_as_steps_grow(market, model):
    # exercise on the swap's start date, where the tree needs no snapping of exercise to reset times
    swaption = Swaption(market.swap(rate=0.05), EuropeanExercise(market.start(1)), SettlementType.Physical,
                        SettlementMethod.PhysicalOTC, market.settings)
    swaption.set_jamshidian_engine(model)
    exact = swaption.npv()
    errors = []
    for steps in (10, 400, 1600):
        swaption.set_tree_engine(TreeSwaptionEngine(model, steps, market.settings))
        errors.append(abs(swaption.npv() - exact))
    assert errors[0] > 1e-2 * exact
    assert max(errors[1:]) < 1e-3 * exact


def test_a_bermudan_on_the_tree_is_worth_at_least_its_first_european(market, model):
    swap = market.swap(rate=0.05)
    option = bermudan(market, swap)
    first = market.european(swap)
    engine = TreeSwaptionEngine(model, 200, market.settings)
    option.set_tree_engine(engine)
    first.set_tree_engine(engine)
    assert option.npv() >= first.npv() > 0.0
    option.set_jamshidian_engine(model)
    with pytest.raises(OrvaneError, match=LOCATED + "cannot use the Jamshidian decomposition on exotic swaptions$"):
        option.npv()
    _, black = market.black_engine()
    with pytest.raises(OrvaneError, match="not a European option$"):
        option.price(black)


def test_a_calibration_marks_tree_priced_swaptions_stale(market, model):
    from orvane.optimization import EndCriteria, LevenbergMarquardt
    swaption = market.european(market.swap())
    swaption.set_tree_engine(TreeSwaptionEngine(model, 50, market.settings))
    before = swaption.npv()
    model.calibrate(market.swaption_helpers(), LevenbergMarquardt(), EndCriteria(200, 50, 1e-8, 1e-8, 1e-8), False)
    assert not swaption.is_calculated()
    assert swaption.npv() != before


def dated_swaption(today, rate, start, end, exercise, fixed_rate, nominal, include_today=False):
    """A payer swaption on an annual fixed (Actual/365) against 6M Euribor (Actual/360) swap, on a flat curve."""
    market = SwaptionMarket(rate=rate, today=today)
    if include_today:
        market.settings.set_include_reference_date_events(True)
    schedules = [Schedule(start, end, frequency, TARGET, MF) for frequency in (Frequency.Annual, Frequency.Semiannual)]
    swap = VanillaSwap(SwapType.Payer, nominal, schedules[0], fixed_rate, A365, schedules[1], market.index, 0.0, A360,
                       market.settings)
    swaption = Swaption(swap, EuropeanExercise(exercise), SettlementType.Physical, SettlementMethod.PhysicalOTC,
                        market.settings)
    return market, swaption


@pytest.mark.parametrize("exercise", [Date(15, 1, 2036), Date(15, 1, 2032)], ids=["2036", "2032"])
def test_jamshidian_refuses_an_exercise_after_the_floating_leg_s_start(exercise):
    # the decomposition would sum options on coupons paid before the exercise (107,818 for a 21,412 swap)
    market, swaption = dated_swaption(Date(15, 1, 2025), 0.03, Date(15, 1, 2027), Date(15, 1, 2037), exercise,
                                      0.03, 1e6)
    swaption.set_jamshidian_engine(HullWhite(market.curve, 0.05, 0.01))
    with pytest.raises(OrvaneError, match=LOCATED + rf"floating leg start \(2027-01-15\) before exercise date "
                                                    rf"\({exercise.year}-01-15\) not supported in Jamshidian "
                                                    r"swaption engine$"):
        swaption.npv()


@pytest.mark.parametrize("exercise, value", [(Date(15, 1, 2027), 37182.80518052814),
                                             (Date(13, 1, 2027), 37129.478331554325)], ids=["at-start", "before"])
def test_jamshidian_on_or_before_the_swap_start_is_unchanged(exercise, value):
    market, swaption = dated_swaption(Date(15, 1, 2025), 0.03, Date(15, 1, 2027), Date(15, 1, 2037), exercise,
                                      0.03, 1e6)
    swaption.set_jamshidian_engine(HullWhite(market.curve, 0.05, 0.01))
    assert swaption.npv() == value


@pytest.mark.parametrize("exercise, start, include_today", [
    (Date(16, 1, 2024), Date(18, 1, 2024), False),
    (Date(15, 1, 2024), Date(17, 1, 2024), True),
], ids=["tomorrow", "today"])
def test_the_tree_prices_a_swaption_expiring_within_days(exercise, start, include_today):
    # snapping the swap start onto the exercise would move its fixing before today, where none is stored
    market, swaption = dated_swaption(TODAY, 0.05, start, Date(start.day, 1, 2029), exercise, 0.05, 1.0,
                                      include_today)
    model = HullWhite(market.curve, 0.1, 0.01)
    swaption.set_jamshidian_engine(model)
    exact = swaption.npv()
    for steps, tolerance in ((200, 2e-3), (3200, 5e-4)):
        swaption.set_tree_engine(TreeSwaptionEngine(model, steps, market.settings))
        assert swaption.npv() == pytest.approx(exact, rel=tolerance)


@pytest.mark.parametrize("exercise, day, value", [(Date(17, 1, 2024), 19, 0.005505826267697828),
                                                  (Date(22, 1, 2024), 24, 0.006026581271775265)],
                         ids=["fixing-today", "fixing-ahead"])
def test_tree_swaptions_whose_snapped_fixings_stay_ahead_are_unchanged(exercise, day, value):
    market, swaption = dated_swaption(TODAY, 0.05, Date(day, 1, 2024), Date(day, 1, 2029), exercise, 0.05, 1.0)
    swaption.set_tree_engine(TreeSwaptionEngine(HullWhite(market.curve, 0.1, 0.01), 200, market.settings))
    assert swaption.npv() == value


STEEP_NODES = ((0, 0.010), (1, 0.015), (3, 0.025), (7, 0.035), (15, 0.042), (30, 0.045))


def steep_curve(shift=0.0):
    """The steep zero curve of the options page, its zero rates moved up by `shift`."""
    return ZeroCurve([TARGET.advance(TODAY, y, "Years", MF, False) for y, _ in STEEP_NODES],
                     [z + shift for _, z in STEEP_NODES], A365, "Linear")


def steep_swaption(fixed_start, floating_start, exercise, index_shift=0.0):
    """The page's at-the-money payer to 17 January 2030 under Hull-White a 0.07, sigma 0.012 on the steep curve;
    the index forwards off the curve moved up by `index_shift`."""
    settings = Settings()
    settings.set_evaluation_date(TODAY)
    curve = steep_curve()
    index = Euribor(Period(6, "Months"), steep_curve(index_shift) if index_shift else curve, settings)
    fixed, floating = (Schedule(start, Date(17, 1, 2030), f, TARGET, MF, DateGeneration.Backward)
                       for start, f in ((fixed_start, Frequency.Annual), (floating_start, Frequency.Semiannual)))
    swap = VanillaSwap(SwapType.Payer, 1.0, fixed, 0.036362059, A365, floating, index, 0.0, A360, settings)
    option = Swaption(swap, EuropeanExercise(exercise), SettlementType.Physical, SettlementMethod.PhysicalOTC,
                      settings)
    return option, HullWhite(curve, 0.07, 0.012), settings


def test_jamshidian_refuses_a_fixed_payment_before_the_floating_leg_s_start():
    # a fixed flow paid before the floating start gains in value as rates rise: no single critical rate splits it
    option, model, settings = steep_swaption(Date(17, 1, 2025), Date(17, 7, 2026), Date(15, 1, 2025))
    option.set_jamshidian_engine(model)
    with pytest.raises(OrvaneError, match=LOCATED + re.escape(
            "fixed payment (2026-01-19) before the floating leg's start (2026-07-17) not supported in Jamshidian "
            "swaption engine") + "$"):
        option.npv()
    option.set_tree_engine(TreeSwaptionEngine(model, 200, settings))
    assert option.npv() > 0.0


def test_hull_white_engines_value_the_floating_leg_at_par_on_the_model_s_curve():
    # the index's own forwarding curve, 50bp above the model's, enters neither engine
    prices = []
    for shift in (0.0, 0.005):
        option, model, settings = steep_swaption(Date(17, 1, 2025), Date(17, 1, 2025), Date(15, 1, 2025), shift)
        option.set_jamshidian_engine(model)
        jamshidian = option.npv()
        option.set_tree_engine(TreeSwaptionEngine(model, 1000, settings))
        prices.append((jamshidian, option.npv()))
    assert prices[0] == prices[1]
    assert [f"{p:.7f}" for p in prices[0]] == ["0.0180125", "0.0179986"]


# A fixed leg begun before the exercise, the floating leg after it: (curve, Hull-White a and sigma, the fixed leg's
# start and end and whether its dates run forward from the start, rate, tree steps, the docs' Jamshidian and tree
# values and how much more the tree's is). The annual Actual/365 Fixed fixed leg and the 6M Euribor floating leg run
# to 17 January 2030, exercised on 15 January 2025.
LEGS_APART = {
    "steep": (steep_curve, 0.07, 0.012, Date(13, 1, 2025), Date(14, 1, 2030), True, 0.036362059, 4000,
              "0.01793422", "0.04074282", "127%"),
    "flat-3%": (lambda: FlatForward(TODAY, 0.03, A365), 0.05, 0.01, Date(17, 7, 2024), Date(17, 1, 2030), False, 0.03,
                800, "0.0101654130116", "0.016883", "66%"),
}


@pytest.mark.parametrize("case", list(LEGS_APART))
def test_a_fixed_coupon_begun_before_the_exercise_counts_whole_in_jamshidian_and_not_on_the_tree(case):
    curve_of, a, sigma, fixed_start, fixed_end, forward, rate, steps, jamshidian, tree, more = LEGS_APART[case]
    settings = Settings()
    settings.set_evaluation_date(TODAY)
    curve = curve_of()
    exercise, start, end = Date(15, 1, 2025), Date(17, 1, 2025), Date(17, 1, 2030)
    fixed = Schedule(fixed_start, fixed_end, Frequency.Annual, TARGET, MF,
                     DateGeneration.Forward if forward else DateGeneration.Backward)
    floating = Schedule(start, end, Frequency.Semiannual, TARGET, MF, DateGeneration.Backward)
    swap = VanillaSwap(SwapType.Payer, 1.0, fixed, rate, A365, floating, Euribor(Period(6, "Months"), curve, settings),
                       0.0, A360, settings)
    option = Swaption(swap, EuropeanExercise(exercise), SettlementType.Physical, SettlementMethod.PhysicalOTC,
                      settings)
    model = HullWhite(curve, a, sigma)
    option.set_jamshidian_engine(model)
    by_jamshidian = option.npv()
    option.set_tree_engine(TreeSwaptionEngine(model, steps, settings))
    by_tree = option.npv()
    assert (f"{by_jamshidian:.{len(jamshidian) - 2}f}", f"{by_tree:.{len(tree) - 2}f}") == (jamshidian, tree)
    assert f"{by_tree / by_jamshidian - 1:.0%}" == more
    ref = Reference(curve, TODAY, a, sigma)
    dates = list(fixed.dates())
    assert dates[0] - exercise < 0 < dates[1] - exercise
    flows = [(pay, rate * (pay - accrual_start) / 365.0) for accrual_start, pay in zip(dates, dates[1:])]
    # Jamshidian: the swap's own flows, its whole first fixed coupon
    assert by_jamshidian == pytest.approx(ref.swaption(exercise, start, end, flows, 1.0, True),
                                          abs=ref.solve_bound(exercise, start, end, flows, 1.0))
    # the tree: the coupons of the periods starting on or after the exercise, on their dates moved onto it (the
    # floating start, and the second fixed period's start where it lies within a week)
    moved = [exercise if 0 < abs(d - exercise) < 8 else d for d in dates]
    later = [(pay, rate * (pay - accrual_start) / 365.0) for accrual_start, pay in zip(moved[1:], moved[2:])]
    assert by_tree == pytest.approx(ref.swaption(exercise, exercise, end, later, 1.0, True), rel=1.5e-3)


def test_jamshidian_reads_an_overnight_leg_at_par_over_its_accrual_span():
    # paid two business days after each accrual end, the overnight coupons are read as paid on it: the leg is worth
    # the nominal at its start less the nominal at its last accrual end, the fixed coupons discounted from their own
    # payment dates; the tree takes no overnight swap
    from orvane.indexes import Estr
    from orvane.instruments import MakeOis
    settings = Settings()
    settings.set_evaluation_date(TODAY)
    curve = FlatForward(TODAY, 0.03, A365)
    model = HullWhite(curve, 0.05, 0.01)
    ref = Reference(curve, TODAY, 0.05, 0.01)
    start, exercise = Date(17, 1, 2025), Date(15, 1, 2025)
    accruals = list(Schedule(start, Date(17, 1, 2030), Frequency.Annual, TARGET, MF, DateGeneration.Backward).dates())
    for lag in (0, 2):
        ois = MakeOis(Period(5, "Years"), Estr(curve, settings), settings, fixed_rate=0.03, effective_date=start,
                      payment_lag=lag, fixed_leg_day_count=A365).build()
        option = Swaption.from_ois(ois, EuropeanExercise(exercise), SettlementType.Physical,
                                   SettlementMethod.PhysicalOTC, settings)
        option.set_jamshidian_engine(model)
        flows = [(TARGET.advance(b, lag, "Days", BusinessDayConvention.Following, False), 0.03 * (b - a) / 365.0)
                 for a, b in zip(accruals, accruals[1:])]
        swap = start, accruals[-1], flows, 1.0
        assert option.npv() == pytest.approx(ref.swaption(exercise, *swap, True),
                                             abs=ref.solve_bound(exercise, *swap))
        option.set_tree_engine(TreeSwaptionEngine(model, 100, settings))
        with pytest.raises(OrvaneError, match=LOCATED + "date snapping requires a vanilla Ibor swap$"):
            option.npv()


@pytest.mark.parametrize("convention", [BusinessDayConvention.Preceding, BusinessDayConvention.ModifiedFollowing],
                         ids=["paid-before", "paid-after"])
def test_jamshidian_repays_the_nominal_at_the_floating_leg_s_last_accrual_end(convention):
    # both legs end unadjusted on Christmas Day 2029, their last coupons paid on the business day before or after
    settings = Settings()
    settings.set_evaluation_date(TODAY)
    curve = FlatForward(TODAY, 0.05, A365)
    start, end, exercise = Date(17, 1, 2025), Date(25, 12, 2029), Date(15, 1, 2025)
    fixed, floating = (Schedule(start, end, f, TARGET, convention, DateGeneration.Backward,
                                BusinessDayConvention.Unadjusted) for f in (Frequency.Annual, Frequency.Semiannual))
    swap = VanillaSwap(SwapType.Payer, 1.0, fixed, 0.03, A365, floating, Euribor(Period(6, "Months"), curve, settings),
                       0.0, A360, settings)
    option = Swaption(swap, EuropeanExercise(exercise), SettlementType.Physical, SettlementMethod.PhysicalOTC,
                      settings)
    option.set_jamshidian_engine(HullWhite(curve, 0.05, 0.01))
    ref = Reference(curve, TODAY, 0.05, 0.01)
    dates = list(fixed.dates())
    flows = [(TARGET.adjust(b, convention), 0.03 * (b - a) / 365.0) for a, b in zip(dates, dates[1:])]
    assert flows[-1][0] != end
    bound = ref.solve_bound(exercise, start, end, flows, 1.0)
    assert option.npv() == pytest.approx(ref.swaption(exercise, start, end, flows, 1.0, True), abs=bound)
    # with the last fixed coupon instead, a day or two away, the value is 1e-4 of the nominal off
    repaid_with_the_coupon = ref.swaption(exercise, start, flows[-1][0], flows, 1.0, True)
    assert abs(option.npv() - repaid_with_the_coupon) > 5e-5


def test_hull_white_engines_read_no_floating_day_count():
    # an Actual/365 Fixed floating leg on Actual/360 Euribor: its coupons accrue 360/365 of the index's, yet both
    # engines value each at par over its period
    settings = Settings()
    settings.set_evaluation_date(TODAY)
    curve = steep_curve()
    index = Euribor(Period(6, "Months"), curve, settings)
    model = HullWhite(curve, 0.07, 0.012)
    fixed, floating = (Schedule(Date(17, 1, 2025), Date(17, 1, 2030), f, TARGET, MF, DateGeneration.Backward)
                       for f in (Frequency.Annual, Frequency.Semiannual))
    prices = []
    for day_count in (A360, A365):
        swap = VanillaSwap(SwapType.Payer, 1.0, fixed, 0.036362059, A365, floating, index, 0.0, day_count, settings)
        option = Swaption(swap, EuropeanExercise(Date(15, 1, 2025)), SettlementType.Physical,
                          SettlementMethod.PhysicalOTC, settings)
        option.set_jamshidian_engine(model)
        jamshidian = option.npv()
        option.set_tree_engine(TreeSwaptionEngine(model, 200, settings))
        prices.append((jamshidian, option.npv()))
    assert prices[0] == prices[1]


def test_the_tree_refuses_a_stub_collapsed_onto_an_exercise():
    # a two-day first period whose ends both lie within a week of the exercise: both move onto it
    settings = Settings()
    settings.set_evaluation_date(TODAY)
    curve = steep_curve()
    index = Euribor(Period(6, "Months"), curve, settings)
    fixed, floating = (Schedule(Date(15, 1, 2025), Date(17, 1, 2030), f, TARGET, MF, DateGeneration.Backward)
                       for f in (Frequency.Annual, Frequency.Semiannual))
    swap = VanillaSwap(SwapType.Payer, 1.0, fixed, 0.036, A365, floating, index, 0.0, A360, settings)
    option = Swaption(swap, EuropeanExercise(Date(13, 1, 2025)), SettlementType.Physical,
                      SettlementMethod.PhysicalOTC, settings)
    option.set_tree_engine(TreeSwaptionEngine(HullWhite(curve, 0.07, 0.012), 100, settings))
    with pytest.raises(OrvaneError, match=LOCATED + "snapped swap schedule must remain strictly increasing$"):
        option.npv()
