"""One Settings per computation, for the inputs read through a model, a pricer or a call: a tree engine and a
model's calibration compare the Settings the model's curve follows with theirs; a floating-rate bond compares the
one its coupon pricer's surface follows; the bond analytics and the leg functions compare the one the curve they
are given follows. Each refuses two when made or called, and on one prices bit for bit as before."""
import pytest

import heston_market as hm
from inflation_market import Market as InflationMarket
from inflation_market import TODAY as INFLATION_TODAY
from inflation_market import UK
from orvane import OrvaneError, Settings
from orvane.cashflows import BlackIborCouponPricer, npv, npv_at_z_spread, z_spread
from orvane.indexes import BMAIndex, CpiInterpolationType, Euribor
from orvane.instruments import (BermudanExercise, BMASwap, CapFloor, CapFloorType, CreditDefaultSwap,
                                EuropeanExercise, FixedRateBond, FloatingRateBond, OptionType, Position,
                                ProtectionSide, SettlementMethod, SettlementType, Swaption, SwapType, VanillaOption,
                                VanillaSwap, VarianceSwap, YearOnYearInflationSwap, YoYInflationCapFloor,
                                ZeroCouponInflationSwap)
from orvane.models import BatesModel, CalibrationErrorType, GJRGARCHModel, HullWhite, SwaptionHelper
from orvane.optimization import EndCriteria, LevenbergMarquardt
from orvane.pricingengines import (BachelierCapFloorEngine, BachelierSwaptionEngine, BatesEngine,
                                   BlackCapFloorEngine, BlackSwaptionEngine, CapHelper,
                                   DiscountingBondEngine, DiscountingSwapEngine, FdBlackScholesVanillaEngine,
                                   IsdaCdsEngine, MCEuropeanEngine, MCVarianceSwapEngine, MidPointCdsEngine,
                                   ReplicatingVarianceSwapEngine, TreeCapFloorEngine, TreeSwaptionEngine,
                                   YoYInflationCapFloorEngine)
from orvane.processes import BatesProcess, BlackScholesProcess, GJRGARCHProcess
from orvane.quotes import SimpleQuote
from orvane.termstructures import (BlackConstantVol, CapFloorTermVolSurface, ConstantOptionletVolatility,
                                   ConstantSwaptionVolatility,
                                   DepositRateHelper, FlatForward, FlatHazardRate, OptionletStripper1,
                                   PiecewiseLogLinearDiscount, StrippedOptionletAdapter, SwapRateHelper,
                                   VolatilityType)
from orvane.time import (BusinessDayConvention, Calendar, Compounding, Date, DateGeneration, DayCounter, Frequency,
                         Period, Schedule)
from yoy_option_market import TODAY as YOY_TODAY
from yoy_option_market import YoYMarket

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
A365 = DayCounter.actual365_fixed()
A360 = DayCounter.actual360()
TARGET = Calendar.target()
MF = BusinessDayConvention.ModifiedFollowing
FOLLOWING = BusinessDayConvention.Following
TODAY = Date(5, 3, 2025)
LATER = Date(5, 9, 2025)
CRITERIA = EndCriteria(50, 10, 1e-8, 1e-8, 1e-8)


class Side:
    """One Settings object, a curve over helpers pricing on it and a 6M Euribor forecasting off that curve. Two
    sides share their evaluation date: only identity tells them apart."""

    def __init__(self):
        self.settings = Settings()
        self.settings.set_evaluation_date(TODAY)
        quoting = Euribor(Period(6, "Months"), None, self.settings)
        helpers = [DepositRateHelper(SimpleQuote(0.029), quoting)] + [
            SwapRateHelper(SimpleQuote(0.030 + 0.001 * years), Period(years, "Years"), TARGET, Frequency.Annual, MF,
                           DayCounter.thirty360_bond_basis(), quoting) for years in (2, 3, 5, 7, 10)]
        self.curve = PiecewiseLogLinearDiscount(TODAY, helpers, A365)
        self.euribor = Euribor(Period(6, "Months"), self.curve, self.settings)

    def swaption_helper(self, expiry, length, vol):
        return SwaptionHelper(Period(expiry, "Years"), Period(length, "Years"), vol, self.euribor,
                              Period(1, "Years"), A365, A360, self.curve, CalibrationErrorType.RelativePriceError, 1.0)

    def cap_helper(self, years, vol):
        return CapHelper(Period(years, "Years"), SimpleQuote(vol), self.euribor, Frequency.Annual, A365, False,
                         self.curve, CalibrationErrorType.RelativePriceError, VolatilityType.ShiftedLognormal)

    def bermudan(self):
        schedules = [Schedule(Date(7, 3, 2026), Date(7, 3, 2031), f, TARGET, MF)
                     for f in (Frequency.Annual, Frequency.Semiannual)]
        swap = VanillaSwap(SwapType.Payer, 1e6, schedules[0], 0.032, A365, schedules[1], self.euribor, 0.0, A360,
                           self.settings)
        exercise = BermudanExercise([Date(5, 3, 2026 + k) for k in range(4)])
        return Swaption.from_bermudan(swap, exercise, SettlementType.Physical, SettlementMethod.PhysicalOTC,
                                      self.settings)

    def fixed_bond(self):
        schedule = Schedule(Date(17, 6, 2024), Date(17, 6, 2030), Frequency.Annual, TARGET, FOLLOWING)
        return FixedRateBond(2, 100.0, schedule, [0.035], A365, self.settings)

    def floating_bond(self, **kwargs):
        schedule = Schedule(Date(7, 3, 2025), Date(7, 3, 2029), Frequency.Semiannual, TARGET, MF)
        bond = FloatingRateBond(2, 100.0, schedule, self.euribor, A360, self.settings, **kwargs)
        bond.set_engine(DiscountingBondEngine(self.curve, self.settings))
        return bond

    def capped_bond(self):
        return self.floating_bond(caps=[0.033] * 8)

    def adapter(self):
        years = [Period(n, "Years") for n in (1, 2, 3, 5)]
        strikes = [0.01, 0.02, 0.03, 0.04, 0.05]
        vols = [[0.20 - 0.004 * i + 0.01 * (j - 2) ** 2 for j in range(5)] for i in range(4)]
        surface = CapFloorTermVolSurface.moving(2, TARGET, FOLLOWING, years, strikes, vols, A365, self.settings)
        stripper = OptionletStripper1(surface, Euribor(Period(6, "Months"), self.curve, self.settings),
                                      VolatilityType.ShiftedLognormal)
        return StrippedOptionletAdapter(stripper, self.settings)



@pytest.fixture
def sides():
    return Side(), Side()


def fixed_curve():
    """A curve on a fixed date over fixed inputs: it follows no Settings and goes with anything."""
    return FlatForward(TODAY, 0.031, A365)


# ---- an engine made from a model and a Settings ------------------------------------------------------------

def test_a_tree_engine_refuses_a_model_whose_curve_follows_another_settings(sides):
    a, b = sides
    model = HullWhite(b.curve, 0.1, 0.01)
    with pytest.raises(OrvaneError, match=LOCATED + "engine and model curve must share settings$"):
        TreeSwaptionEngine(model, 50, a.settings)
    # on one Settings the Bermudan swaption prices as before
    swaption = b.bermudan()
    swaption.set_tree_engine(TreeSwaptionEngine(model, 50, b.settings))
    assert swaption.npv() == 35091.894583369394
    # a curve that follows no Settings serves an engine on either
    for side in sides:
        assert TreeSwaptionEngine(HullWhite(fixed_curve(), 0.1, 0.01), 50, side.settings) is not None


# ---- a model's calibration: the helpers against the model's curves ---------------------------------------------

def bates_process(curve):
    return BatesProcess(SimpleQuote(100.0), curve, FlatForward(TODAY, 0.01, A365), 0.04, 1.5, 0.04, 0.3, -0.7, 0.2,
                        -0.1, 0.15)


def gjr_process(curve):
    return GJRGARCHProcess(SimpleQuote(100.0), curve, FlatForward(TODAY, 0.0, A365), 1.2e-4, 2e-6, 0.05, 0.8, 0.05,
                           0.1)


def equity_helpers(side):
    return [hm.HestonModelHelper(Period(n, "Years"), Calendar.null_calendar(), 100.0, strike, 0.2, 0.02, 0.01,
                                 CalibrationErrorType.RelativePriceError, TODAY, A365, side.settings)
            for n in (1, 2, 3) for strike in (90.0, 100.0, 110.0)]


SHORT = EndCriteria(20, 5, 1e-8, 1e-8, 1e-8)
FIT_OMEGA_AND_VARIANCE = [False, True, True, True, True, False]

# (id, model(curve), helpers(side), calibrate(model, helpers), parameters(model), fitted on one Settings)
CALIBRATIONS = [
    ("HullWhite.calibrate", lambda curve: HullWhite(curve, 0.1, 0.01),
     lambda side: [side.swaption_helper(1, 4, 0.2), side.swaption_helper(2, 3, 0.19), side.swaption_helper(3, 2, 0.18)],
     lambda model, helpers: model.calibrate(helpers, LevenbergMarquardt(), CRITERIA, False),
     lambda model: [model.a(), model.sigma()], [0.07674071493539374, 0.008171837194898003]),
    ("HullWhite.calibrate_caps", lambda curve: HullWhite(curve, 0.1, 0.01),
     lambda side: [side.cap_helper(2, 0.2), side.cap_helper(3, 0.19), side.cap_helper(5, 0.18)],
     lambda model, helpers: model.calibrate_caps(helpers, LevenbergMarquardt(), CRITERIA, False, 40),
     lambda model: [model.a(), model.sigma()], [0.018337664221637507, 0.0065113672510991915]),
    ("BatesModel.calibrate", lambda curve: BatesModel(bates_process(curve)), equity_helpers,
     lambda model, helpers: model.calibrate(helpers, LevenbergMarquardt(), SHORT),
     lambda model: model.params(),
     [0.045467392033084045, 0.3618847769645061, 0.13764281611842116, -0.999986625551842, 0.03585339651683297,
      -0.07831717156482138, 0.1471164765295366, 0.19442650257306354]),
    ("GJRGARCHModel.calibrate", lambda curve: GJRGARCHModel(gjr_process(curve)), equity_helpers,
     lambda model, helpers: model.calibrate(helpers, LevenbergMarquardt(), SHORT,
                                            fix_parameters=FIT_OMEGA_AND_VARIANCE),
     lambda model: model.params(), [2.0666991423637067e-05, 0.05, 0.8, 0.05, 0.1, 1.1102461117524047e-09]),
]


@pytest.mark.parametrize("make_model, helpers, calibrate, parameters, fitted", [c[1:] for c in CALIBRATIONS],
                         ids=[c[0] for c in CALIBRATIONS])
def test_a_calibration_refuses_helpers_on_another_settings_than_the_model_s_curve(sides, make_model, helpers,
                                                                                  calibrate, parameters, fitted):
    a, b = sides
    model = make_model(b.curve)
    start = parameters(model)
    on_a = helpers(a)
    with pytest.raises(OrvaneError, match=LOCATED + "model and calibration helpers must share settings$"):
        calibrate(model, on_a)
    assert parameters(model) == start  # nothing changed
    for helper in on_a:  # and no helper took the engine
        with pytest.raises(OrvaneError, match="no model pricing engine set"):
            helper.calibration_error()
    # on one Settings the fit is the one it was
    calibrate(model, helpers(b))
    assert parameters(model) == fitted
    # a curve that follows no Settings goes with helpers on any
    calibrate(make_model(fixed_curve()), helpers(a))


# ---- a coupon pricer's surface, whatever its kind ----------------------------------------------------------------

def test_a_floating_bond_refuses_a_pricer_over_an_adapter_on_another_settings(sides):
    a, b = sides
    bond = a.capped_bond()
    with pytest.raises(OrvaneError, match="^bond and moving optionlet surface must share settings$"):
        bond.set_coupon_pricer(BlackIborCouponPricer(b.adapter()))
    # on one Settings the capped bond prices as before
    bond = b.capped_bond()
    bond.set_coupon_pricer(BlackIborCouponPricer(b.adapter()))
    assert bond.npv() == 98.6159218733143


# ---- a curve passed to a bond's analytics or to a leg function ---------------------------------------------------

C, ANNUAL = Compounding.Continuous, Frequency.Annual

# (id, call(bond, curve), value on one Settings)
BOND_CALLS = [
    ("clean_price_from_curve", lambda bond, curve: bond.clean_price_from_curve(curve), 99.8203166692579),
    ("dirty_price_from_curve", lambda bond, curve: bond.dirty_price_from_curve(curve), 102.34223447747708),
    ("clean_price_at_z_spread", lambda bond, curve: bond.clean_price_at_z_spread(curve, 0.002, C, ANNUAL),
     98.84400317487268),
    ("dirty_price_at_z_spread", lambda bond, curve: bond.dirty_price_at_z_spread(curve, 0.002, C, ANNUAL),
     101.36592098309185),
    ("z_spread", lambda bond, curve: bond.z_spread(101.0, curve, C, ANNUAL), -0.0023895819637404308),
]


@pytest.mark.parametrize("call, value", [c[1:] for c in BOND_CALLS], ids=[c[0] for c in BOND_CALLS])
def test_a_bond_refuses_a_curve_that_follows_another_settings(sides, call, value):
    a, b = sides
    with pytest.raises(OrvaneError, match=LOCATED + "bond and discount curve must share settings$"):
        call(a.fixed_bond(), b.curve)
    assert call(b.fixed_bond(), b.curve) == value
    for side in sides:
        assert call(side.fixed_bond(), fixed_curve()) is not None


# (id, call(leg, curve, settings), value on one Settings); the leg floats on the Settings' own index
LEG_CALLS = [
    ("npv", lambda leg, curve, settings: npv(leg, curve, settings), 99.98400903818732),
    ("npv_at_z_spread", lambda leg, curve, settings: npv_at_z_spread(leg, curve, 0.001, C, ANNUAL, settings),
     99.6055814642686),
    ("z_spread", lambda leg, curve, settings: z_spread(leg, 100.0, curve, C, ANNUAL, settings),
     -4.217011417763038e-05),
]


@pytest.mark.parametrize("call, value", [c[1:] for c in LEG_CALLS], ids=[c[0] for c in LEG_CALLS])
def test_a_leg_function_refuses_a_curve_that_follows_another_settings(sides, call, value):
    a, b = sides
    refused = LOCATED + "leg analytics and discount curve must share settings$"
    with pytest.raises(OrvaneError, match=refused):
        call(a.floating_bond().cashflows(), b.curve, a.settings)
    with pytest.raises(OrvaneError, match=refused):  # a leg with no index: the Settings argument still counts
        call(a.fixed_bond().cashflows(), b.curve, a.settings)
    assert call(b.floating_bond().cashflows(), b.curve, b.settings) == value
    assert call(a.floating_bond().cashflows(), fixed_curve(), a.settings) is not None


# ---- what an engine attached later does on another Settings, as its docstring says --------------------------------

def european(side):
    schedules = [Schedule(Date(7, 3, 2026), Date(7, 3, 2031), f, TARGET, MF)
                 for f in (Frequency.Annual, Frequency.Semiannual)]
    swap = VanillaSwap(SwapType.Payer, 1e6, schedules[0], 0.032, A365, schedules[1], side.euribor, 0.0, A360,
                       side.settings)
    return Swaption(swap, EuropeanExercise(Date(5, 3, 2026)), SettlementType.Physical, SettlementMethod.PhysicalOTC,
                    side.settings)


def test_a_tree_engine_s_own_evaluation_date_is_never_read(sides):
    a, b = sides
    fixed = HullWhite(fixed_curve(), 0.1, 0.01)

    def npv(engine_on):
        swaption = a.bermudan()
        swaption.set_tree_engine(TreeSwaptionEngine(fixed, 50, engine_on.settings))
        return swaption.npv()

    own = npv(a)
    for date in (LATER, Date(5, 6, 2026), Date(5, 3, 2027)):  # before, between and past the exercises
        b.settings.set_evaluation_date(date)
        assert npv(b) == own
    a.settings.set_evaluation_date(Date(6, 3, 2029))  # the swaption's own date decides expiry
    assert npv(b) == 0.0


def test_a_tree_engine_over_a_curve_following_its_settings_moves_another_swaption_s_price(sides):
    a, b = sides
    swaption = a.bermudan()
    swaption.set_tree_engine(TreeSwaptionEngine(HullWhite(b.curve, 0.1, 0.01), 50, b.settings))
    before = swaption.npv()
    b.settings.set_evaluation_date(LATER)
    assert swaption.npv() != before  # no error raised


def test_a_jamshidian_engine_follows_its_model_s_curve_not_the_swaption_s_date(sides):
    a, b = sides
    swaption = european(a)
    swaption.set_jamshidian_engine(HullWhite(b.curve, 0.1, 0.01))
    before = swaption.npv()
    b.settings.set_evaluation_date(LATER)
    moved = swaption.npv()
    assert moved != before
    b.settings.set_evaluation_date(Date(5, 6, 2026))  # past the expiry: still nothing raised
    assert swaption.npv() != moved
    on_fixed = european(Side())
    on_fixed.set_jamshidian_engine(HullWhite(fixed_curve(), 0.1, 0.01))
    fixed = on_fixed.npv()
    b.settings.set_evaluation_date(TODAY)
    assert on_fixed.npv() == fixed


def test_a_vanilla_option_priced_on_a_process_follows_the_process_s_curve(sides):
    a, b = sides
    dividend, vol = FlatForward(TODAY, 0.0, A365), BlackConstantVol(TODAY, 0.2, A365)
    option = VanillaOption(OptionType.Call, 100.0, Date(5, 3, 2026), a.settings)
    over_b = BlackScholesProcess.from_curves(100.0, b.curve, dividend, vol)
    before = option.price(over_b)
    b.settings.set_evaluation_date(LATER)
    assert option.price(over_b) != before  # no error raised
    fixed = BlackScholesProcess.from_curves(100.0, fixed_curve(), dividend, vol)
    on_fixed = option.price(fixed)
    a.settings.set_evaluation_date(LATER)  # the option's date does not move the time to expiry
    assert option.price(fixed) == on_fixed
    a.settings.set_evaluation_date(Date(5, 6, 2026))
    assert option.price(fixed) == 0.0


def test_a_swap_engine_s_own_evaluation_date_is_never_read(sides):
    a, b = sides
    schedules = [Schedule(Date(7, 3, 2025), Date(7, 3, 2028), f, TARGET, MF)
                 for f in (Frequency.Annual, Frequency.Semiannual)]
    swap = VanillaSwap(SwapType.Payer, 1e6, schedules[0], 0.032, A365, schedules[1], a.euribor, 0.0, A360,
                       a.settings)
    own = swap.price(fixed_curve(), a.settings)
    for date in (LATER, Date(5, 6, 2026)):  # past the first payments too
        b.settings.set_evaluation_date(date)
        assert swap.price(fixed_curve(), b.settings) == own
    b.settings.set_evaluation_date(TODAY)
    before = swap.price(b.curve, b.settings)
    b.settings.set_evaluation_date(LATER)
    assert swap.price(b.curve, b.settings) != before  # a curve following the engine's Settings: no error raised


# ---- a table of engines attached later: the instrument on one Settings, the engine (or what it reads) on another ----
#
# Each case builds the instrument on `a` and prices it with an engine over inputs on `b`; each step moves one
# evaluation date alone (the other back at its start) and says what the price does, as the docstring says.

SAME, MOVES, ZERO = "same", "moves", "zero"
MISSING_EURIBOR = r"Missing Euribor6M Actual/360 fixing"


def helper_curve(settings, today=TODAY):
    """A curve over deposit and swap helpers pricing on `settings`: it follows that Settings' evaluation date."""
    quoting = Euribor(Period(6, "Months"), None, settings)
    helpers = [DepositRateHelper(SimpleQuote(0.029), quoting)] + [
        SwapRateHelper(SimpleQuote(0.031 + 0.001 * n), Period(n, "Years"), TARGET, Frequency.Annual, MF,
                       DayCounter.thirty360_bond_basis(), quoting) for n in (2, 5, 7)]
    return PiecewiseLogLinearDiscount(today, helpers, A365)


def cap_floor_case(attach, engine):
    """A 3Y cap at 3.1% on 6M Euribor on side a, priced with engine(b)."""
    def setup():
        a, b = Side(), Side()
        cap = CapFloor(CapFloorType.Cap, Period(3, "Years"), a.euribor, 0.031, Period(0, "Days"), a.settings)
        built = engine(b)
        return a.settings, b.settings, TODAY, lambda: attach(cap, built)
    return setup


def set_and_npv(method):
    def attach(instrument, engine):
        getattr(instrument, method)(engine)
        return instrument.npv()
    return attach


def moving_optionlet_vol(side, kind, vol):
    return ConstantOptionletVolatility.moving(0, TARGET, FOLLOWING, vol, A365, kind, side.settings)


def fixed_optionlet_vol(kind, vol):
    return ConstantOptionletVolatility(TODAY, TARGET, FOLLOWING, vol, A365, kind)


CAP_SETTLED = [("a", LATER, MISSING_EURIBOR), ("a", Date(5, 6, 2028), ZERO)]  # the cap's own fixings and expiry


def cap_helper_case(model_curve):
    def setup():
        a, b = Side(), Side()
        helper = a.cap_helper(3, 0.2)
        helper.set_tree_engine(TreeCapFloorEngine(HullWhite(model_curve(b), 0.1, 0.01), 50))
        return a.settings, b.settings, TODAY, helper.model_value
    return setup


def yoy_cap_case(method):
    def setup():
        a, b = YoYMarket(), YoYMarket()
        engine = YoYInflationCapFloorEngine.black(b.index, b.volatility(0.35), b.nominal)
        cap = YoYInflationCapFloor.cap(a.leg().coupons(), [0.03], a.settings)
        return a.settings, b.settings, YOY_TODAY, lambda: (cap.price(engine) if method == "price"
                                                          else set_and_npv(method)(cap, engine))
    return setup


def inflation_swap_case(kind, method, following):
    def setup():
        a, b = InflationMarket(), InflationMarket()
        a.rpi.link_to(a.zc_curve())
        if kind == "zero_coupon":
            swap = ZeroCouponInflationSwap(SwapType.Payer, 1e6, INFLATION_TODAY, Date(15, 4, 2029), UK, MF, A365,
                                           0.03, a.rpi, Period(3, "Months"), CpiInterpolationType.Flat, None, None,
                                           a.settings)
        else:
            index = a.yoy_index()
            index.link_to(a.yoy_curve(index))
            schedule = Schedule(INFLATION_TODAY, Date(15, 4, 2029), Frequency.Annual, UK,
                                BusinessDayConvention.Unadjusted, DateGeneration.Backward)
            swap = YearOnYearInflationSwap(SwapType.Payer, 1e6, schedule, 0.03, A365, schedule, index,
                                           Period(3, "Months"), CpiInterpolationType.Flat, 0.0, A365, UK, MF,
                                           a.settings)
        curve = helper_curve(b.settings, INFLATION_TODAY) if following else FlatForward(INFLATION_TODAY, 0.04, A365)
        engine = DiscountingSwapEngine(curve, b.settings)
        return a.settings, b.settings, INFLATION_TODAY, lambda: (swap.price(engine) if method == "price"
                                                                 else set_and_npv(method)(swap, engine))
    return setup


def cds_case(method, engine_class):
    def setup():
        a, b = Side(), Side()
        schedule = Schedule(Date(20, 3, 2025), Date(20, 3, 2030), Frequency.Quarterly, TARGET, FOLLOWING)
        cds = CreditDefaultSwap(ProtectionSide.Buyer, 1e6, 0.01, schedule, FOLLOWING, A360, True, True, a.settings)
        engine = engine_class(FlatHazardRate(TODAY, SimpleQuote(0.02), A365), 0.4, fixed_curve(), b.settings)
        return a.settings, b.settings, TODAY, lambda: (cds.price(engine) if method == "price"
                                                       else set_and_npv(method)(cds, engine))
    return setup


CDS_SETTLED = [("a", LATER, SAME), ("a", Date(5, 6, 2031), ZERO)]  # the contract's date decides expiry only
ISDA_DATES = r"yield term structure reference date \(2025-03-05\) should be evaluation date \(2025-09-05\)"


def black_scholes_over(curve):
    return BlackScholesProcess.from_curves(100.0, curve, FlatForward(TODAY, 0.0, A365),
                                           BlackConstantVol(TODAY, 0.2, A365))


def variance_swap_case(engine):
    def setup():
        a, b = Side(), Side()
        swap = VarianceSwap(Position.Long, 0.03, 100.0, TODAY, Date(5, 3, 2026), a.settings)
        swap.set_engine(engine(black_scholes_over(b.curve)))
        return a.settings, b.settings, TODAY, swap.npv
    return setup


def bma_swap_case(curve):
    def setup():
        a, b = Side(), Side()
        quarterly = Schedule(Date(7, 3, 2025), Date(9, 3, 2027), Frequency.Quarterly, TARGET, MF)
        swap = BMASwap(SwapType.Payer, 1e6, quarterly, 0.67, 0.0, a.euribor, A360, quarterly,
                       BMAIndex(fixed_curve(), a.settings), A360, a.settings)
        swap.set_engine(curve(b), b.settings)
        return a.settings, b.settings, TODAY, swap.npv
    return setup


def vanilla_option_case(method, engine, curve):
    def setup():
        a, b = Side(), Side()
        option = VanillaOption(OptionType.Call, 100.0, Date(5, 3, 2026), a.settings)
        getattr(option, method)(engine(curve(b)))
        return a.settings, b.settings, TODAY, option.npv
    return setup


def bates_engine(curve):
    return BatesEngine(BatesModel(bates_process(curve)), 64)


# (method, engine(curve)): each over a process whose risk-free curve is the one given
VANILLA_ENGINES = [
    ("set_engine", black_scholes_over),
    ("set_fd_engine", lambda curve: FdBlackScholesVanillaEngine(black_scholes_over(curve), 100, 100)),
    ("set_mc_engine", lambda curve: MCEuropeanEngine(black_scholes_over(curve), steps=1, samples=2000, seed=42)),
    ("set_bates_engine", bates_engine),
]
OPTION_SETTLED = [("a", LATER, SAME), ("a", Date(5, 6, 2026), ZERO)]  # the option's date decides expiry only

# (id, setup() -> (settings a, settings b, start date, price()), steps [(side moved, date, what the price does)])
ATTACHED_LATER = [
    ("CapFloor.set_black_engine over a surface moving on b", cap_floor_case(
        set_and_npv("set_black_engine"),
        lambda b: BlackCapFloorEngine(moving_optionlet_vol(b, VolatilityType.ShiftedLognormal, 0.2), fixed_curve())),
     [("b", LATER, MOVES)] + CAP_SETTLED),
    ("CapFloor.set_black_engine over a curve following b", cap_floor_case(
        set_and_npv("set_black_engine"),
        lambda b: BlackCapFloorEngine(ConstantOptionletVolatility(TODAY, TARGET, FOLLOWING, 0.2, A365,
                                                                  VolatilityType.ShiftedLognormal), b.curve)),
     [("b", LATER, MOVES)] + CAP_SETTLED),
    ("CapFloor.set_bachelier_engine over a surface moving on b", cap_floor_case(
        set_and_npv("set_bachelier_engine"),
        lambda b: BachelierCapFloorEngine(moving_optionlet_vol(b, VolatilityType.Normal, 0.01), fixed_curve())),
     [("b", LATER, MOVES)] + CAP_SETTLED),
    ("CapFloor.set_tree_engine over a model's curve following b", cap_floor_case(
        set_and_npv("set_tree_engine"), lambda b: TreeCapFloorEngine(HullWhite(b.curve, 0.1, 0.01), 50)),
     [("b", LATER, MOVES)] + CAP_SETTLED),
    ("CapFloor.set_bachelier_engine with_flat_vol on b", cap_floor_case(
        set_and_npv("set_bachelier_engine"),
        lambda b: BachelierCapFloorEngine.with_flat_vol(fixed_curve(), SimpleQuote(0.01), A365, b.settings)),
     [("b", LATER, MOVES)] + CAP_SETTLED),
    ("CapFloor.set_bachelier_engine over a curve following b", cap_floor_case(
        set_and_npv("set_bachelier_engine"),
        lambda b: BachelierCapFloorEngine(fixed_optionlet_vol(VolatilityType.Normal, 0.01), b.curve)),
     [("b", LATER, MOVES)] + CAP_SETTLED),
] + [
    (f"CapFloor.{method} over inputs following none", cap_floor_case(
        set_and_npv(method), lambda b, engine=engine, kind=kind, vol=vol: engine(fixed_optionlet_vol(kind, vol),
                                                                               fixed_curve())),
     [("b", LATER, SAME)] + CAP_SETTLED)  # the engine holds no Settings: only the cap's own moves the price
    for method, engine, kind, vol in [
        ("set_black_engine", BlackCapFloorEngine, VolatilityType.ShiftedLognormal, 0.2),
        ("set_bachelier_engine", BachelierCapFloorEngine, VolatilityType.Normal, 0.01)]
] + [
    ("CapFloor.price with_flat_vol on b", cap_floor_case(
        lambda cap, engine: cap.price(engine),
        lambda b: BlackCapFloorEngine.with_flat_vol(fixed_curve(), SimpleQuote(0.2), A365, 0.0, b.settings)),
     [("b", LATER, MOVES)] + CAP_SETTLED),
    ("CapHelper.set_tree_engine over a model's curve following b", cap_helper_case(lambda b: b.curve),
     [("b", LATER, MOVES)]),
    ("CapHelper.set_tree_engine over a fixed curve", cap_helper_case(lambda b: fixed_curve()),
     [("b", LATER, SAME), ("a", LATER, MOVES)]),  # the cap is built on the helper's side
] + [
    (f"YoYInflationCapFloor.{method} with an engine on b", yoy_cap_case(method),
     [("b", Date(15, 10, 2024), MOVES), ("b", Date(15, 6, 2029), ZERO),
      ("a", Date(15, 6, 2026), SAME), ("a", Date(15, 6, 2029), ZERO)])
    for method in ("set_engine", "price")
] + [
    (f"{kind} inflation swap.{method} with an engine on b", inflation_swap_case(kind, method, False),
     [("b", Date(15, 10, 2024), SAME), ("b", Date(15, 6, 2029), SAME)])
    for kind in ("zero_coupon", "year_on_year") for method in ("set_engine", "price")
] + [
    (f"{kind} inflation swap.set_engine over a curve following b", inflation_swap_case(kind, "set_engine", True),
     [("b", Date(15, 10, 2024), MOVES)]) for kind in ("zero_coupon", "year_on_year")
] + [
    ("CreditDefaultSwap.set_engine on b", cds_case("set_engine", MidPointCdsEngine),
     [("b", LATER, MOVES)] + CDS_SETTLED),
    ("CreditDefaultSwap.price on b", cds_case("price", MidPointCdsEngine), [("b", LATER, MOVES)] + CDS_SETTLED),
    ("CreditDefaultSwap.set_isda_engine on b", cds_case("set_isda_engine", IsdaCdsEngine),
     [("b", LATER, ISDA_DATES)] + CDS_SETTLED),
    ("VarianceSwap.set_engine replicating over a curve following b", variance_swap_case(
        lambda process: ReplicatingVarianceSwapEngine(process, [100.0, 110.0, 120.0], [100.0, 90.0, 80.0])),
     [("b", LATER, MOVES), ("a", LATER, "variance swap requires current spot start")]),
    ("VarianceSwap.set_engine Monte Carlo over a curve following b", variance_swap_case(
        lambda process: MCVarianceSwapEngine(process, steps=10, samples=2000, seed=42)),
     [("b", LATER, MOVES), ("a", LATER, "variance swap requires current spot start")]),
    ("BMASwap.set_engine on b over a fixed curve", bma_swap_case(lambda b: fixed_curve()),
     [("b", LATER, SAME), ("b", Date(5, 6, 2026), SAME)]),
    ("BMASwap.set_engine on b over a curve following it", bma_swap_case(lambda b: b.curve), [("b", LATER, MOVES)]),
] + [
    (f"VanillaOption.{method} over a curve following b", vanilla_option_case(method, engine, lambda b: b.curve),
     [("b", LATER, MOVES)]) for method, engine in VANILLA_ENGINES
] + [
    (f"VanillaOption.{method} over a fixed curve", vanilla_option_case(method, engine, lambda b: fixed_curve()),
     OPTION_SETTLED) for method, engine in VANILLA_ENGINES
]


def swaption_case(method, engine):
    def setup():
        a, b = Side(), Side()
        swaption, built = european(a), engine(b)
        if method == "price":
            return a.settings, b.settings, TODAY, lambda: swaption.price(built)
        return a.settings, b.settings, TODAY, lambda: set_and_npv(method)(swaption, built)
    return setup


def moving_swaption_vol(side, kind, vol):
    return ConstantSwaptionVolatility.moving(0, TARGET, FOLLOWING, vol, A365, kind, side.settings)


def fixed_swaption_vol(kind, vol):
    return ConstantSwaptionVolatility(TODAY, TARGET, FOLLOWING, vol, A365, kind)


# the surface on b past the expiry (5 March 2026) raises; the swaption's own date past it makes it expired
SWAPTION_PAST = [("b", Date(5, 6, 2026), r"date \(2026-03-05\) before reference date \(2026-06-05\)"),
                 ("a", Date(5, 6, 2026), ZERO)]
SWAPTIONS_ATTACHED_LATER = [
    ("Swaption.set_black_engine over a surface moving on b", swaption_case(
        "set_black_engine", lambda b: BlackSwaptionEngine(
            moving_swaption_vol(b, VolatilityType.ShiftedLognormal, 0.2), fixed_curve(), b.settings)),
     [("b", LATER, MOVES)] + SWAPTION_PAST),
    ("Swaption.set_black_engine with_flat_vol on b", swaption_case(
        "set_black_engine",
        lambda b: BlackSwaptionEngine.with_flat_vol(fixed_curve(), SimpleQuote(0.2), A365, 0.0, b.settings)),
     [("b", LATER, MOVES)] + SWAPTION_PAST),
    ("Swaption.set_black_engine on b over inputs following none", swaption_case(
        "set_black_engine", lambda b: BlackSwaptionEngine(
            ConstantSwaptionVolatility(TODAY, TARGET, FOLLOWING, 0.2, A365, VolatilityType.ShiftedLognormal),
            fixed_curve(), b.settings)),
     [("b", LATER, SAME), ("b", Date(5, 6, 2026), SAME), ("a", Date(5, 6, 2026), ZERO)]),
    ("Swaption.set_black_engine on b over a curve following it", swaption_case(
        "set_black_engine", lambda b: BlackSwaptionEngine(
            fixed_swaption_vol(VolatilityType.ShiftedLognormal, 0.2), b.curve, b.settings)),
     [("b", LATER, MOVES), ("b", Date(5, 6, 2026), MOVES), ("a", Date(5, 6, 2026), ZERO)]),
    ("Swaption.set_bachelier_engine on b over inputs following none", swaption_case(
        "set_bachelier_engine", lambda b: BachelierSwaptionEngine(
            fixed_swaption_vol(VolatilityType.Normal, 0.01), fixed_curve(), b.settings)),
     [("b", LATER, SAME), ("b", Date(5, 6, 2026), SAME), ("a", Date(5, 6, 2026), ZERO)]),
    ("Swaption.set_bachelier_engine on b over a curve following it", swaption_case(
        "set_bachelier_engine", lambda b: BachelierSwaptionEngine(
            fixed_swaption_vol(VolatilityType.Normal, 0.01), b.curve, b.settings)),
     [("b", LATER, MOVES), ("a", Date(5, 6, 2026), ZERO)]),
    ("Swaption.set_bachelier_engine with_flat_vol on b", swaption_case(
        "set_bachelier_engine",
        lambda b: BachelierSwaptionEngine.with_flat_vol(fixed_curve(), SimpleQuote(0.01), A365, 0.0, b.settings)),
     [("b", LATER, MOVES)] + SWAPTION_PAST),
    ("Swaption.set_tree_engine on b over a model curve following none", swaption_case(
        "set_tree_engine", lambda b: TreeSwaptionEngine(HullWhite(fixed_curve(), 0.1, 0.01), 50, b.settings)),
     [("b", LATER, SAME), ("b", Date(5, 6, 2026), SAME), ("a", Date(5, 6, 2026), ZERO)]),
    ("Swaption.set_tree_engine on b over a model curve following it", swaption_case(
        "set_tree_engine", lambda b: TreeSwaptionEngine(HullWhite(b.curve, 0.1, 0.01), 50, b.settings)),
     [("b", LATER, MOVES), ("a", Date(5, 6, 2026), ZERO)]),
    ("Swaption.set_bachelier_engine over a surface moving on b", swaption_case(
        "set_bachelier_engine", lambda b: BachelierSwaptionEngine(
            moving_swaption_vol(b, VolatilityType.Normal, 0.01), fixed_curve(), b.settings)),
     [("b", LATER, MOVES)] + SWAPTION_PAST),
    ("Swaption.price over a surface moving on b", swaption_case(
        "price", lambda b: BlackSwaptionEngine(
            moving_swaption_vol(b, VolatilityType.ShiftedLognormal, 0.2), fixed_curve(), b.settings)),
     [("b", LATER, MOVES)] + SWAPTION_PAST),
]


@pytest.mark.parametrize("setup, steps", [c[1:] for c in ATTACHED_LATER + SWAPTIONS_ATTACHED_LATER],
                         ids=[c[0] for c in ATTACHED_LATER + SWAPTIONS_ATTACHED_LATER])
def test_an_engine_attached_later_on_another_settings_does_what_its_docstring_says(setup, steps):
    a, b, start, price = setup()
    before = price()
    for side, date, outcome in steps:
        moved = {"a": a, "b": b}[side]
        moved.set_evaluation_date(date)
        if outcome in (SAME, MOVES, ZERO):
            now = price()  # no error raised
            assert {SAME: now == before, MOVES: now != before, ZERO: now == 0.0}[outcome], (side, date, now)
        else:
            with pytest.raises(OrvaneError, match=outcome):
                price()
        moved.set_evaluation_date(start)
        assert price() == pytest.approx(before, rel=1e-10)  # back where it started (a bootstrap re-solves)
