"""Each "... must share settings" refusal is named where the user reads: in the docstring of every object that
raises it. A table of (object, refusal, mixed case): each case is shown refused with that message, and the object's
__doc__ names it. Every such message in the sources has a row, or a reason why no Python call reaches it."""
import re

import pytest

import heston_market as hm
from equity_market import settings_on
from orvane import OrvaneError
from orvane.cashflows import (BlackIborCouponPricer, IborLeg, YoYInflationLeg, YoYInflationOptionletCouponPricer, npv,
                              npv_at_z_spread, z_spread)
from orvane.indexes import (BMAIndex, CpiInterpolationType, Currency, CustomIborIndex, Eonia, Estr, EurLibor, Euribor,
                            GbpLibor, IborIndex, JpyLibor, Sofr, SwapIndex, UsdLibor, YoYInflationIndex,
                            ZeroInflationIndex)
from orvane.instruments import (BermudanExercise, BMASwap, CapFloor, CapFloorType, CreditDefaultSwap,
                                EuropeanExercise, FixedRateBond, FloatingRateBond, ForwardRateAgreement, MakeOis,
                                MakeVanillaSwap, MakeYoYInflationCapFloor, Position, PricingModel, ProtectionSide,
                                SettlementMethod, SettlementType, Swaption, SwapType, VanillaSwap,
                                YearOnYearInflationSwap, YoYInflationCapFloor, ZeroCouponInflationSwap)
from orvane.models import BatesModel, CalibrationErrorType, GJRGARCHModel, HestonModel, HullWhite, SwaptionHelper
from orvane.optimization import EndCriteria, LevenbergMarquardt
from orvane.pricingengines import (BachelierCapFloorEngine, BachelierSwaptionEngine, BlackCapFloorEngine,
                                   BlackSwaptionEngine, CapHelper, DiscountingBondEngine, DiscountingSwapEngine,
                                   IsdaCdsEngine, MidPointCdsEngine, TreeSwaptionEngine, YoYInflationCapFloorEngine)
from orvane.processes import BatesProcess, BlackScholesProcess, GJRGARCHProcess, Merton76Process
from orvane.quotes import SimpleQuote
from orvane.termstructures import (BlackConstantVol, BMASwapRateHelper, CapFloorTermVolCurve, CapFloorTermVolSurface,
                                   ConstantOptionletVolatility, ConstantSwaptionVolatility, DepositRateHelper,
                                   FlatForward, FlatHazardRate, IborIborBasisSwapRateHelper,
                                   InterpolatedSwaptionVolatilityCube, JointYieldCurves,
                                   KInterpolatedYoYOptionletVolatilitySurface, OISRateHelper, OptionletStripper1,
                                   OptionletStripper2, PiecewiseConvexMonotoneForward, PiecewiseCubicZero,
                                   PiecewiseDefaultCurve, PiecewiseDefaultDensityCurve, PiecewiseFlatForward,
                                   PiecewiseLinearForward, PiecewiseLinearZero, PiecewiseLogLinearDiscount,
                                   PiecewiseYieldCurve, PiecewiseYoYInflationCurve, PiecewiseZeroInflationCurve,
                                   SabrSwaptionVolatilityCube, SpreadCdsHelper, StrippedOptionletAdapter,
                                   SwapRateHelper, SwaptionVolatilityMatrix, UpfrontCdsHelper, VolatilityType,
                                   YearOnYearInflationSwapHelper, YoYCapFloorTermPriceSurface,
                                   ZeroCouponInflationSwapHelper)
from orvane.time import (BusinessDayConvention, Calendar, Compounding, Date, DateGeneration, DayCounter, Frequency,
                         Period, Schedule)
from short_rate_market import Market as ShortRateMarket
from source_messages import ROOT, literals, settings_refusals
from test_exact_docstrings import CASES as PINNED
from yoy_option_market import TODAY as YOY_TODAY
from yoy_price_grid import FlatYoYMarket, price_surface, priced_grid

A365 = DayCounter.actual365_fixed()
A360 = DayCounter.actual360()
THIRTY = DayCounter.thirty360_bond_basis()
TARGET = Calendar.target()
UK = Calendar.united_kingdom()
MF = BusinessDayConvention.ModifiedFollowing
FOLLOWING = BusinessDayConvention.Following
TODAY = Date(5, 3, 2025)
LAG = Period(3, "Months")
FLAT = CpiInterpolationType.Flat
LN = VolatilityType.ShiftedLognormal
P6M = Period(6, "Months")
YEARS = [Period(n, "Years") for n in (1, 2, 3, 4, 5)]
STRIKES = [0.01, 0.02, 0.03, 0.04, 0.05]
OPTIONS = [Period(1, "Years"), Period(5, "Years")]
SWAPS = [Period(2, "Years"), Period(5, "Years"), Period(10, "Years")]
SPREADS = [-0.01, 0.0, 0.01]
CRITERIA = EndCriteria(50, 10, 1e-8, 1e-8, 1e-8)


def following(settings, today=TODAY):
    """A curve over helpers priced on `settings`: its nodes move with that evaluation date."""
    euribor = Euribor(P6M, None, settings)
    helpers = [DepositRateHelper(SimpleQuote(0.029), euribor)] + [
        SwapRateHelper(SimpleQuote(0.031 + 0.001 * n), Period(n, "Years"), TARGET, Frequency.Annual, MF, THIRTY,
                       euribor) for n in (2, 5)]
    return PiecewiseLogLinearDiscount(today, helpers, A365)


class Side:
    """One Settings object and what is built on it. The two sides share their evaluation date: only identity tells
    them apart."""

    def __init__(self):
        self.settings = settings_on(TODAY)
        self.flat = FlatForward(TODAY, 0.03, A365)  # follows no Settings
        self.curve = following(self.settings)
        self.euribor = Euribor(P6M, self.flat, self.settings)
        self.estr = Estr(self.flat, self.settings)
        self.bma = BMAIndex(self.flat, self.settings)
        self.rpi = ZeroInflationIndex.uk_rpi(self.settings)
        for k in range(25):
            self.rpi.add_fixing(Date(1, 1 + k % 12, 2023 + k // 12), 350.0 * 1.003 ** k)
        self.yoy = YoYInflationIndex.from_underlying(self.rpi)

    def schedule(self, frequency=Frequency.Annual, end=Date(9, 3, 2027)):
        return Schedule(Date(7, 3, 2025), end, frequency, TARGET, MF)

    def swap(self):
        return VanillaSwap(SwapType.Payer, 1e6, self.schedule(), 0.03, A365, self.schedule(Frequency.Semiannual),
                           self.euribor, 0.0, A360, self.settings)

    def swap_index(self, tenor, ibor=None):
        return SwapIndex("EuriborSwapIsdaFixA", tenor, 2, Currency.eur(), TARGET, Period(1, "Years"), MF, THIRTY,
                         ibor or self.euribor, self.settings)

    def term_surface(self):
        vols = [[0.20 - 0.004 * i + 0.01 * (j - 2) ** 2 for j in range(len(STRIKES))] for i in range(len(YEARS))]
        return CapFloorTermVolSurface.moving(2, TARGET, FOLLOWING, YEARS, STRIKES, vols, A365, self.settings)

    def stripper(self):
        return OptionletStripper1(self.term_surface(), self.euribor, LN)

    def atm_cap_curve(self):
        return CapFloorTermVolCurve.moving(2, TARGET, FOLLOWING, YEARS,
                                           [SimpleQuote(0.2 - 0.003 * i) for i in range(5)], A365, self.settings)

    def atm_matrix(self):
        quotes = [[SimpleQuote(v) for v in row] for row in ([0.22, 0.20, 0.18], [0.19, 0.18, 0.17])]
        return SwaptionVolatilityMatrix.moving(TARGET, MF, OPTIONS, SWAPS, quotes, A365, LN, self.settings)

    def swaption_vol(self, volatility_type=LN, vol=0.2):
        return ConstantSwaptionVolatility.moving(0, TARGET, FOLLOWING, vol, A365, volatility_type, self.settings)

    def optionlet_vol(self, volatility_type=LN, vol=0.2):
        return ConstantOptionletVolatility.moving(0, TARGET, FOLLOWING, vol, A365, volatility_type, self.settings)

    def hazard(self):
        return FlatHazardRate.moving(0, TARGET, SimpleQuote(0.02), A365, self.settings)

    def cds_helper(self, years, discount=None):
        return SpreadCdsHelper(SimpleQuote(0.01), Period(years, "Years"), 0, TARGET, Frequency.Quarterly, FOLLOWING,
                               DateGeneration.CDS2015, A360, 0.4, discount or self.flat, self.settings)

    def zero_helper(self, years):
        return ZeroCouponInflationSwapHelper(SimpleQuote(0.03), LAG, Date(5, 3, 2025 + years), UK, MF, A365,
                                             self.rpi, FLAT, self.settings)

    def yoy_helper(self, years, nominal=None):
        return YearOnYearInflationSwapHelper(SimpleQuote(0.03), LAG, Date(5, 3, 2025 + years), UK, MF, A365,
                                             self.yoy, FLAT, nominal or self.flat, self.settings)

    def deposit(self):
        return DepositRateHelper(SimpleQuote(0.029), self.euribor)

    def bond(self):
        return FixedRateBond(2, 100.0, self.schedule(), [0.03], A365, self.settings)


# ---- the mixed cases: build(a, b) builds an object on `a` given one input on (or following) `b` ---------------------

def index_and_curve(cls):
    return lambda a, b: cls(P6M, b.curve, a.settings)


def basis_helper(a, b, other=None, discount=None):
    base, second = Euribor(Period(3, "Months"), None, a.settings), Euribor(P6M, None, (other or a).settings)
    return IborIborBasisSwapRateHelper(SimpleQuote(-0.001), Period(2, "Years"), 2, TARGET, MF, False, base, second,
                                       discount or a.flat, True)


def joint_templates(side):
    base, other = Euribor(Period(3, "Months"), None, side.settings), Euribor(P6M, None, side.settings)
    return [IborIborBasisSwapRateHelper(SimpleQuote(-0.001), Period(n, "Years"), 2, TARGET, MF, False, base, other,
                                        side.flat, fits_base) for n, fits_base in ((2, True), (3, False))]


def cube(kind, a, b, short=None, atm=None):
    long_index, short_index = a.swap_index(Period(10, "Years")), (short or a).swap_index(Period(2, "Years"))
    rows = [[SimpleQuote(0.0) for _ in SPREADS] for _ in range(len(OPTIONS) * len(SWAPS))]
    if kind == "interpolated":
        return InterpolatedSwaptionVolatilityCube((atm or a).atm_matrix(), OPTIONS, SWAPS, SPREADS, rows, long_index,
                                                  short_index, a.settings)
    guesses = [[SimpleQuote(v) for v in (0.2, 0.5, 0.4, -0.2)] for _ in range(len(OPTIONS) * len(SWAPS))]
    return SabrSwaptionVolatilityCube((atm or a).atm_matrix(), OPTIONS, SWAPS, SPREADS, rows, long_index, short_index,
                                      guesses, [False, True, False, False], False, a.settings)


def cds(side):
    schedule = Schedule(Date(20, 3, 2025), Date(20, 3, 2030), Frequency.Quarterly, TARGET, FOLLOWING)
    return CreditDefaultSwap(ProtectionSide.Buyer, 1e6, 0.01, schedule, FOLLOWING, A360, True, True, side.settings)


def zero_inflation_curve(side):
    return PiecewiseZeroInflationCurve(TODAY, Date(1, 12, 2024), Frequency.Monthly, A365,
                                       [side.zero_helper(n) for n in (1, 2, 3)])


def yoy_inflation_curve(side):
    return PiecewiseYoYInflationCurve(TODAY, Date(1, 12, 2024), 0.03, Frequency.Monthly, A365,
                                      [side.yoy_helper(n) for n in (1, 2, 3)])


def equity_vol():
    return BlackConstantVol(TODAY, 0.2, A365)


def hull_white_calibration(kind):
    def build(a, b):
        x, y = ShortRateMarket(), ShortRateMarket()
        model = HullWhite(x.curve, 0.1, 0.01)
        if kind == "swaptions":
            return model.calibrate([x.swaption_helper(1, 4), y.swaption_helper(2, 3)], LevenbergMarquardt(),
                                   CRITERIA, False)
        return model.calibrate_caps([x.cap_helper(2), y.cap_helper(3)], LevenbergMarquardt(), CRITERIA, False, 20)
    return build


def heston_calibration(model, calibrate):
    def build(a, b):
        helpers = [hm.helper((1, "Years"), 100.0, 0.2, a.settings), hm.helper((2, "Years"), 100.0, 0.2, b.settings)]
        return calibrate(model(a), helpers)
    return build


def heston(a):
    return HestonModel(hm.heston_process())


def bates(a):
    return BatesModel(BatesProcess(SimpleQuote(100.0), a.flat, a.flat, 0.04, 1.5, 0.04, 0.3, -0.7, 0.1, -0.05, 0.1))


def gjr(a):
    return GJRGARCHModel(GJRGARCHProcess(SimpleQuote(100.0), a.flat, a.flat, 1.2e-4, 2e-6, 0.05, 0.8, 0.05, 0.1))


def hull_white_helpers(kind, side):
    """Calibration helpers on `side`, over its fixed curve."""
    error = CalibrationErrorType.RelativePriceError
    if kind == "swaptions":
        return [SwaptionHelper(Period(n, "Years"), Period(5 - n, "Years"), 0.2, side.euribor, Period(1, "Years"), A365,
                               A360, side.flat, error, 1.0) for n in (1, 2)]
    return [CapHelper(Period(n, "Years"), SimpleQuote(0.2), side.euribor, Frequency.Annual, A365, False, side.flat,
                      error, LN) for n in (2, 3)]


def following_bates(a):
    return BatesModel(BatesProcess(SimpleQuote(100.0), a.curve, a.flat, 0.04, 1.5, 0.04, 0.3, -0.7, 0.1, -0.05, 0.1))


def following_gjr(a):
    return GJRGARCHModel(GJRGARCHProcess(SimpleQuote(100.0), a.curve, a.flat, 1.2e-4, 2e-6, 0.05, 0.8, 0.05, 0.1))


def model_calibration(model, calibrate):
    """A model whose curve follows B, calibrated to helpers on A."""
    def build(a, b):
        helpers = [hm.helper((n, "Years"), 100.0, 0.2, a.settings) for n in (1, 2)]
        return calibrate(model(b), helpers)
    return build


def ibor_leg(a, b):
    """A leg on A's dates fixing on B's index."""
    return IborLeg(a.schedule(Frequency.Semiannual), b.euribor).with_notional(1e6)


def bond_leg(side):
    return FloatingRateBond(0, 100.0, side.schedule(Frequency.Semiannual), side.euribor, A360,
                            side.settings).cashflows()


# (object whose docstring names the refusal, refusal, build(a, b))
CASES = [
    # indexes given a forwarding curve following another Settings
    (IborIndex, "index and forwarding curve", lambda a, b: IborIndex(
        "Test", P6M, 2, Currency.eur(), TARGET, MF, False, A360, b.curve, a.settings)),
    (CustomIborIndex, "index and forwarding curve", lambda a, b: CustomIborIndex(
        "Test", P6M, 2, Currency.eur(), TARGET, TARGET, TARGET, MF, False, A360, b.curve, a.settings)),
    (Euribor, "index and forwarding curve", index_and_curve(Euribor)),
    (EurLibor, "index and forwarding curve", index_and_curve(EurLibor)),
    (GbpLibor, "index and forwarding curve", index_and_curve(GbpLibor)),
    (JpyLibor, "index and forwarding curve", index_and_curve(JpyLibor)),
    (UsdLibor, "index and forwarding curve", index_and_curve(UsdLibor)),
    (Euribor.six_months, "index and forwarding curve", lambda a, b: Euribor.six_months(b.curve, a.settings)),
    (Euribor.three_months, "index and forwarding curve", lambda a, b: Euribor.three_months(b.curve, a.settings)),
    (Estr, "index and forwarding curve", lambda a, b: Estr(b.curve, a.settings)),
    (Eonia, "index and forwarding curve", lambda a, b: Eonia(b.curve, a.settings)),
    (Sofr, "index and forwarding curve", lambda a, b: Sofr(b.curve, a.settings)),
    (BMAIndex, "index and forwarding curve", lambda a, b: BMAIndex(b.curve, a.settings)),
    (ZeroInflationIndex.link_to, "index and forwarding curve", lambda a, b: a.rpi.link_to(zero_inflation_curve(b))),
    (YoYInflationIndex.link_to, "index and forwarding curve", lambda a, b: a.yoy.link_to(yoy_inflation_curve(b))),
    (SwapIndex, "swap index and ibor index", lambda a, b: a.swap_index(Period(5, "Years"), b.euribor)),
    (SwapIndex.with_exogenous_discount, "swap index and ibor index", lambda a, b: SwapIndex.with_exogenous_discount(
        "EuriborSwapIsdaFixA", Period(5, "Years"), 2, Currency.eur(), TARGET, Period(1, "Years"), MF, THIRTY,
        b.euribor, a.flat, a.settings)),
    (SwapIndex.with_exogenous_discount, "swap index and discount curve",
     lambda a, b: SwapIndex.with_exogenous_discount(
         "EuriborSwapIsdaFixA", Period(5, "Years"), 2, Currency.eur(), TARGET, Period(1, "Years"), MF, THIRTY,
         a.euribor, b.curve, a.settings)),
    # swaps, their builders and their engines
    (VanillaSwap, "swap and index", lambda a, b: VanillaSwap(
        SwapType.Payer, 1e6, a.schedule(), 0.03, A365, a.schedule(Frequency.Semiannual), b.euribor, 0.0, A360,
        a.settings)),
    (VanillaSwap.set_engine, "engine and discount curve", lambda a, b: a.swap().set_engine(b.curve, a.settings)),
    (VanillaSwap.price, "engine and discount curve", lambda a, b: a.swap().price(b.curve, a.settings)),
    (MakeVanillaSwap, "swap and index", lambda a, b: MakeVanillaSwap(Period(2, "Years"), b.euribor, a.settings)),
    (MakeOis, "swap and index", lambda a, b: MakeOis(Period(2, "Years"), b.estr, a.settings)),
    (MakeOis, "swap and discount curve", lambda a, b: MakeOis(
        Period(2, "Years"), a.estr, a.settings, fixed_rate=0.03, discounting_term_structure=b.curve)),
    (BMASwap, "BMA swap indexes", lambda a, b: BMASwap(
        SwapType.Payer, 1e6, a.schedule(Frequency.Quarterly), 0.67, 0.0, a.euribor, A360,
        a.schedule(Frequency.Quarterly), b.bma, A360, a.settings)),
    (BMASwap.set_engine, "engine and discount curve", lambda a, b: BMASwap(
        SwapType.Payer, 1e6, a.schedule(Frequency.Quarterly), 0.67, 0.0, a.euribor, A360,
        a.schedule(Frequency.Quarterly), a.bma, A360, a.settings).set_engine(b.curve, a.settings)),
    (ZeroCouponInflationSwap, "swap and index", lambda a, b: ZeroCouponInflationSwap(
        SwapType.Payer, 1e6, Date(15, 4, 2023), Date(15, 1, 2025), UK, MF, A365, 0.03, b.rpi, LAG, FLAT, None, None,
        a.settings)),
    (YearOnYearInflationSwap, "swap and index", lambda a, b: YearOnYearInflationSwap(
        SwapType.Payer, 1e6, a.schedule(), 0.03, A365, a.schedule(), b.yoy, LAG, FLAT, 0.0, A365, UK, MF,
        a.settings)),
    (DiscountingSwapEngine, "engine and discount curve", lambda a, b: DiscountingSwapEngine(b.curve, a.settings)),
    (DiscountingBondEngine, "engine and discount curve", lambda a, b: DiscountingBondEngine(b.curve, a.settings)),
    (ForwardRateAgreement, "FRA and discount curve", lambda a, b: ForwardRateAgreement(
        a.euribor, Date(9, 6, 2025), Position.Long, 0.03, 1e6, b.curve)),
    (ForwardRateAgreement.with_maturity, "FRA and discount curve", lambda a, b: ForwardRateAgreement.with_maturity(
        a.euribor, Date(9, 6, 2025), Date(9, 12, 2025), Position.Long, 0.03, 1e6, b.curve)),
    # bonds
    (FloatingRateBond.__init__, "bond and index", lambda a, b: FloatingRateBond(
        0, 100.0, a.schedule(Frequency.Semiannual), b.euribor, A360, a.settings)),
    (FixedRateBond.set_engine, "bond and engine",
     lambda a, b: a.bond().set_engine(DiscountingBondEngine(b.flat, b.settings))),
    # caps, floors and swaptions
    (CapFloor, "cap/floor and index", lambda a, b: CapFloor(
        CapFloorType.Cap, Period(2, "Years"), b.euribor, 0.03, Period(0, "Days"), a.settings)),
    (CapFloor.cap, "cap/floor and index", lambda a, b: CapFloor.cap(ibor_leg(a, b), [0.03], a.settings)),
    (CapFloor.floor, "cap/floor and index", lambda a, b: CapFloor.floor(ibor_leg(a, b), [0.01], a.settings)),
    (CapFloor.collar, "cap/floor and index",
     lambda a, b: CapFloor.collar(ibor_leg(a, b), [0.04], [0.01], a.settings)),
    (CapFloor.overnight, "cap/floor and index", lambda a, b: CapFloor.overnight(
        CapFloorType.Cap, a.schedule(Frequency.Quarterly), b.estr, [0.03], [], a.settings)),
] + [(build, "swaption and swap", lambda a, b, build=build, exercise=exercise: build(
    b.swap(), exercise, SettlementType.Physical, SettlementMethod.PhysicalOTC, a.settings))
       for build, exercise in ((Swaption, EuropeanExercise(Date(5, 3, 2026))),
                               (Swaption.from_bermudan, BermudanExercise([Date(5, 3, 2026), Date(5, 9, 2026)])))] + [
    (Swaption.from_ois, "swaption and swap", lambda a, b: Swaption.from_ois(
        MakeOis(Period(2, "Years"), b.estr, b.settings, fixed_rate=0.03).build(), EuropeanExercise(Date(5, 3, 2026)),
        SettlementType.Physical, SettlementMethod.PhysicalOTC, a.settings)),
    # rate helpers
    (SwapRateHelper, "helper and discount curve", lambda a, b: SwapRateHelper(
        SimpleQuote(0.03), Period(3, "Years"), TARGET, Frequency.Annual, MF, THIRTY, a.euribor, discount=b.curve)),
    (OISRateHelper, "helper and index", lambda a, b: OISRateHelper(
        2, Period(1, "Years"), SimpleQuote(0.03), b.estr, 0, FOLLOWING, Frequency.Annual, Period(0, "Days"),
        a.settings)),
    (OISRateHelper, "helper and discount curve", lambda a, b: OISRateHelper(
        2, Period(1, "Years"), SimpleQuote(0.03), a.estr, 0, FOLLOWING, Frequency.Annual, Period(0, "Days"),
        a.settings, discounting_curve=b.curve)),
    (IborIborBasisSwapRateHelper, "basis indices", lambda a, b: basis_helper(a, b, other=b)),
    (IborIborBasisSwapRateHelper, "helper and discount curve", lambda a, b: basis_helper(a, b, discount=b.curve)),
    (BMASwapRateHelper, "BMA and Ibor indexes", lambda a, b: BMASwapRateHelper(
        SimpleQuote(0.7), Period(2, "Years"), 2, TARGET, Period(3, "Months"), FOLLOWING, A360, a.bma, b.euribor)),
    (SpreadCdsHelper, "helper and discount curve", lambda a, b: a.cds_helper(1, discount=b.curve)),
    (UpfrontCdsHelper, "helper and discount curve", lambda a, b: UpfrontCdsHelper(
        SimpleQuote(0.01), 0.01, Period(1, "Years"), 0, TARGET, Frequency.Quarterly, FOLLOWING,
        DateGeneration.CDS2015, A360, 0.4, b.curve, a.settings)),
    (ZeroCouponInflationSwapHelper, "helper and index", lambda a, b: ZeroCouponInflationSwapHelper(
        SimpleQuote(0.03), LAG, Date(5, 3, 2030), UK, MF, A365, b.rpi, FLAT, a.settings)),
    (YearOnYearInflationSwapHelper, "helper and index", lambda a, b: YearOnYearInflationSwapHelper(
        SimpleQuote(0.03), LAG, Date(5, 3, 2030), UK, MF, A365, b.yoy, FLAT, a.flat, a.settings)),
    (YearOnYearInflationSwapHelper, "helper and nominal curve", lambda a, b: a.yoy_helper(2, nominal=b.curve)),
    (CapHelper, "helper and discount curve", lambda a, b: CapHelper(
        Period(3, "Years"), SimpleQuote(0.2), a.euribor, Frequency.Annual, A365, False, b.curve,
        CalibrationErrorType.RelativePriceError, LN, 0.0)),
    (SwaptionHelper, "helper and discount curve", lambda a, b: SwaptionHelper(
        Period(1, "Years"), Period(4, "Years"), 0.2, a.euribor, Period(1, "Years"), A365, A360, b.curve,
        CalibrationErrorType.RelativePriceError, 1.0)),
    # curves over helpers
] + [(curve, "curve and helpers", lambda a, b, curve=curve: curve(TODAY, [a.deposit(), b.deposit()], A365))
       for curve in (PiecewiseYieldCurve, PiecewiseLogLinearDiscount, PiecewiseFlatForward, PiecewiseLinearZero,
                     PiecewiseCubicZero, PiecewiseLinearForward, PiecewiseConvexMonotoneForward)] + [
    (JointYieldCurves, "helper settings differ from joint indices", lambda a, b: JointYieldCurves(
        TODAY, [a.deposit(), b.deposit()], [a.deposit()], joint_templates(a), A365)),
    (PiecewiseDefaultCurve, "curve and helpers",
     lambda a, b: PiecewiseDefaultCurve(TODAY, [a.cds_helper(1), b.cds_helper(3)], A365)),
    # the class docstring is given whole: the arguments and the refusals are on __init__
    (PiecewiseDefaultDensityCurve.__init__, "curve and helpers",
     lambda a, b: PiecewiseDefaultDensityCurve(TODAY, [a.cds_helper(1), b.cds_helper(3)], A365)),
    (PiecewiseZeroInflationCurve, "curve and helpers", lambda a, b: PiecewiseZeroInflationCurve(
        TODAY, Date(1, 12, 2024), Frequency.Monthly, A365, [a.zero_helper(1), b.zero_helper(2)])),
    (PiecewiseZeroInflationCurve.with_last_fixing_date, "curve and helpers",
     lambda a, b: PiecewiseZeroInflationCurve.with_last_fixing_date(
         TODAY, b.rpi, Frequency.Monthly, A365, [a.zero_helper(1), a.zero_helper(2)])),
    (PiecewiseYoYInflationCurve, "curve and helpers", lambda a, b: PiecewiseYoYInflationCurve(
        TODAY, Date(1, 12, 2024), 0.03, Frequency.Monthly, A365, [a.yoy_helper(1), b.yoy_helper(2)])),
    # volatility structures and strippers
    (OptionletStripper1, "surface and index", lambda a, b: OptionletStripper1(b.term_surface(), a.euribor, LN)),
    (OptionletStripper1, "discount curve and index",
     lambda a, b: OptionletStripper1(a.term_surface(), a.euribor, LN, discount=b.curve)),
    (OptionletStripper1.overnight, "surface and index",
     lambda a, b: OptionletStripper1.overnight(b.term_surface(), a.estr, LN, P6M)),
    (OptionletStripper1.overnight, "discount curve and index",
     lambda a, b: OptionletStripper1.overnight(a.term_surface(), a.estr, LN, P6M, discount=b.curve)),
    (OptionletStripper2, "stripper and ATM curve", lambda a, b: OptionletStripper2(a.stripper(), b.atm_cap_curve())),
    (StrippedOptionletAdapter, "adapter and stripper",
     lambda a, b: StrippedOptionletAdapter(b.stripper(), a.settings)),
    (InterpolatedSwaptionVolatilityCube, "cube and swap indexes",
     lambda a, b: cube("interpolated", a, b, short=b)),
    (InterpolatedSwaptionVolatilityCube, "cube and atm vol structure",
     lambda a, b: cube("interpolated", a, b, atm=b)),
    (SabrSwaptionVolatilityCube, "cube and swap indexes", lambda a, b: cube("sabr", a, b, short=b)),
    (SabrSwaptionVolatilityCube, "cube and atm vol structure", lambda a, b: cube("sabr", a, b, atm=b)),
    # engines over a surface and a curve
    (BlackSwaptionEngine, "engine and volatility surface",
     lambda a, b: BlackSwaptionEngine(b.swaption_vol(), a.flat, a.settings)),
    (BlackSwaptionEngine, "engine and discount curve",
     lambda a, b: BlackSwaptionEngine(a.swaption_vol(), b.curve, a.settings)),
    (BlackSwaptionEngine.with_flat_vol, "engine and discount curve",
     lambda a, b: BlackSwaptionEngine.with_flat_vol(b.curve, SimpleQuote(0.2), A365, 0.0, a.settings)),
    (BachelierSwaptionEngine, "engine and volatility surface", lambda a, b: BachelierSwaptionEngine(
        b.swaption_vol(VolatilityType.Normal, 0.01), a.flat, a.settings)),
    (BachelierSwaptionEngine, "engine and discount curve", lambda a, b: BachelierSwaptionEngine(
        a.swaption_vol(VolatilityType.Normal, 0.01), b.curve, a.settings)),
    (BachelierSwaptionEngine.with_flat_vol, "engine and discount curve",
     lambda a, b: BachelierSwaptionEngine.with_flat_vol(b.curve, SimpleQuote(0.01), A365, 0.0, a.settings)),
    (BlackCapFloorEngine, "discount curve and volatility surface",
     lambda a, b: BlackCapFloorEngine(a.optionlet_vol(), b.curve)),
    (BlackCapFloorEngine.with_flat_vol, "discount curve and volatility surface",
     lambda a, b: BlackCapFloorEngine.with_flat_vol(b.curve, SimpleQuote(0.2), A365, 0.0, a.settings)),
    (BachelierCapFloorEngine.__init__, "discount curve and volatility surface",
     lambda a, b: BachelierCapFloorEngine(a.optionlet_vol(VolatilityType.Normal, 0.01), b.curve)),
    (BachelierCapFloorEngine.with_flat_vol, "discount curve and volatility surface",
     lambda a, b: BachelierCapFloorEngine.with_flat_vol(b.curve, SimpleQuote(0.01), A365, a.settings)),
    (MidPointCdsEngine, "engine and probability curve",
     lambda a, b: MidPointCdsEngine(b.hazard(), 0.4, a.flat, a.settings)),
    (MidPointCdsEngine, "engine and discount curve",
     lambda a, b: MidPointCdsEngine(a.hazard(), 0.4, b.curve, a.settings)),
    (IsdaCdsEngine, "engine and probability curve",
     lambda a, b: IsdaCdsEngine(b.hazard(), 0.4, a.flat, a.settings)),
    (IsdaCdsEngine, "engine and discount curve", lambda a, b: IsdaCdsEngine(a.hazard(), 0.4, b.curve, a.settings)),
    (CreditDefaultSwap.implied_hazard_rate, "CDS and discount curve",
     lambda a, b: cds(a).implied_hazard_rate(0.0, b.curve, A365, 0.4, 1e-8, PricingModel.Midpoint)),
    # equity processes over two curves
    (BlackScholesProcess.from_curves, "risk-free and dividend curves",
     lambda a, b: BlackScholesProcess.from_curves(100.0, a.curve, b.curve, equity_vol())),
    (Merton76Process, "risk-free and dividend curves", lambda a, b: Merton76Process(
        SimpleQuote(100.0), a.curve, b.curve, equity_vol(), SimpleQuote(0.1), SimpleQuote(-0.05), SimpleQuote(0.1))),
    (BatesProcess, "risk-free and dividend curves", lambda a, b: BatesProcess(
        SimpleQuote(100.0), a.curve, b.curve, 0.04, 1.5, 0.04, 0.3, -0.7, 0.1, -0.05, 0.1)),
    (GJRGARCHProcess, "risk-free and dividend curves", lambda a, b: GJRGARCHProcess(
        SimpleQuote(100.0), a.curve, b.curve, 1.2e-4, 2e-6, 0.05, 0.8, 0.05, 0.1)),
    # calibrations over helpers on two Settings
    (HullWhite.calibrate, "calibration helpers", hull_white_calibration("swaptions")),
    (HullWhite.calibrate_caps, "calibration helpers", hull_white_calibration("caps")),
    (HestonModel.calibrate, "calibration helpers",
     heston_calibration(heston, lambda m, h: m.calibrate(h, LevenbergMarquardt(), CRITERIA, 144))),
    (HestonModel.calibrate_cos, "calibration helpers",
     heston_calibration(heston, lambda m, h: m.calibrate_cos(h, LevenbergMarquardt(), CRITERIA))),
    (HestonModel.calibrate_exponential_fitting, "calibration helpers",
     heston_calibration(heston, lambda m, h: m.calibrate_exponential_fitting(h, LevenbergMarquardt(), CRITERIA))),
    (BatesModel.calibrate, "calibration helpers",
     heston_calibration(bates, lambda m, h: m.calibrate(h, LevenbergMarquardt(), CRITERIA))),
    (GJRGARCHModel.calibrate, "calibration helpers",
     heston_calibration(gjr, lambda m, h: m.calibrate(h, LevenbergMarquardt(), CRITERIA))),
    # leg functions
    (npv, "leg analytics and index", lambda a, b: npv(bond_leg(b), a.flat, a.settings)),
    (npv, "leg analytics and discount curve", lambda a, b: npv(bond_leg(a), b.curve, a.settings)),
    # a curve given to a bond's analytics
    (FixedRateBond.clean_price_from_curve, "bond and discount curve",
     lambda a, b: a.bond().clean_price_from_curve(b.curve)),
    (FixedRateBond.dirty_price_from_curve, "bond and discount curve",
     lambda a, b: a.bond().dirty_price_from_curve(b.curve)),
    (FixedRateBond.clean_price_at_z_spread, "bond and discount curve",
     lambda a, b: a.bond().clean_price_at_z_spread(b.curve, 0.001, Compounding.Continuous, Frequency.Annual)),
    (FixedRateBond.dirty_price_at_z_spread, "bond and discount curve",
     lambda a, b: a.bond().dirty_price_at_z_spread(b.curve, 0.001, Compounding.Continuous, Frequency.Annual)),
    (FixedRateBond.z_spread, "bond and discount curve",
     lambda a, b: a.bond().z_spread(100.0, b.curve, Compounding.Continuous, Frequency.Annual)),
    # a model's curve, read by an engine or a calibration
    (TreeSwaptionEngine, "engine and model curve",
     lambda a, b: TreeSwaptionEngine(HullWhite(b.curve, 0.1, 0.01), 50, a.settings)),
    (HullWhite.calibrate, "model and calibration helpers", lambda a, b: HullWhite(b.curve, 0.1, 0.01).calibrate(
        hull_white_helpers("swaptions", a), LevenbergMarquardt(), CRITERIA, False)),
    (HullWhite.calibrate_caps, "model and calibration helpers",
     lambda a, b: HullWhite(b.curve, 0.1, 0.01).calibrate_caps(hull_white_helpers("caps", a), LevenbergMarquardt(),
                                                                CRITERIA, False, 20)),
    (BatesModel.calibrate, "model and calibration helpers",
     model_calibration(following_bates, lambda m, h: m.calibrate(h, LevenbergMarquardt(), CRITERIA))),
    (GJRGARCHModel.calibrate, "model and calibration helpers",
     model_calibration(following_gjr, lambda m, h: m.calibrate(h, LevenbergMarquardt(), CRITERIA))),
]


class YoYSide:
    """The year-on-year option market on one Settings object, with a nominal curve following it."""

    def __init__(self):
        self.market = FlatYoYMarket()
        self.settings, self.index = self.market.settings, self.market.index
        self.curve = following(self.settings, YOY_TODAY)

    def volatility(self):
        return self.market.volatility(0.35)

    def engine(self, kind="black"):
        return getattr(YoYInflationCapFloorEngine, kind)(self.index, self.volatility(), self.market.nominal)


def yoy_cap_floor(kind):
    strikes = {"cap": ([0.03],), "floor": ([0.01],), "collar": ([0.03], [0.01]),
               "new": (CapFloorType.Cap, [0.03], []), "with_strikes": (CapFloorType.Floor, [0.01])}[kind]
    build = getattr(YoYInflationCapFloor, kind)
    if kind in ("new", "with_strikes"):
        return build, lambda a, b: build(strikes[0], b.market.leg().coupons(), *strikes[1:], a.settings)
    return build, lambda a, b: build(b.market.leg().coupons(), *strikes, a.settings)


YOY_ENGINES = ("black", "unit_displaced", "bachelier")
# (object whose docstring names the refusal, refusal, build(a, b)) on the year-on-year market
YOY_CASES = [
    (getattr(YoYInflationCapFloorEngine, kind), refusal, build)
    for kind in YOY_ENGINES for refusal, build in (
        ("volatility surface and index", lambda a, b, kind=kind: getattr(YoYInflationCapFloorEngine, kind)(
            a.index, b.volatility(), a.market.nominal)),
        ("nominal curve and index", lambda a, b, kind=kind: getattr(YoYInflationCapFloorEngine, kind)(
            a.index, a.volatility(), b.curve)))
] + [
    (getattr(YoYInflationOptionletCouponPricer, kind), "volatility surface and nominal curve",
     lambda a, b, kind=kind: getattr(YoYInflationOptionletCouponPricer, kind)(a.volatility(), b.curve))
    for kind in YOY_ENGINES
] + [(build, "cap/floor and index", case) for build, case in map(yoy_cap_floor, (
    "cap", "floor", "collar", "new", "with_strikes"))] + [
    (YoYInflationLeg.capped_floored_coupons, "coupon and pricer", lambda a, b: a.market.leg(
        caps=[0.03]).capped_floored_coupons(YoYInflationOptionletCouponPricer.black(b.volatility(),
                                                                                   b.market.nominal))),
    (MakeYoYInflationCapFloor, "cap/floor and index", lambda a, b: MakeYoYInflationCapFloor(
        CapFloorType.Cap, b.index, 3, TARGET, LAG, FLAT, a.settings, strike=0.03)),
    (MakeYoYInflationCapFloor, "cap/floor and engine", lambda a, b: MakeYoYInflationCapFloor(
        CapFloorType.Cap, a.index, 3, TARGET, LAG, FLAT, a.settings, strike=0.03, engine=b.engine())),
    (MakeYoYInflationCapFloor, "cap/floor and ATM curve", lambda a, b: MakeYoYInflationCapFloor(
        CapFloorType.Cap, a.index, 3, TARGET, LAG, FLAT, a.settings, atm_strike=b.curve)),
    (YoYInflationCapFloor.atm_rate, "cap/floor and discount curve", lambda a, b: MakeYoYInflationCapFloor(
        CapFloorType.Cap, a.index, 3, TARGET, LAG, FLAT, a.settings, strike=0.03).build().atm_rate(b.curve)),
    (YoYCapFloorTermPriceSurface, "surface and index",
     lambda a, b: price_surface(b.market, *priced_grid(b.market), settings=a.settings)),
    (YoYCapFloorTermPriceSurface, "surface and nominal curve", lambda a, b: YoYCapFloorTermPriceSurface(
        0, LAG, a.index, FLAT, b.curve, A365, TARGET, MF, [0.03], [0.01], [Period(n, "Years") for n in (1, 2, 3)],
        [[0.01] * 3], [[0.01] * 3], a.settings)),
    (KInterpolatedYoYOptionletVolatilitySurface, "surface and index",
     lambda a, b: KInterpolatedYoYOptionletVolatilitySurface(
         0, TARGET, MF, A365, LAG, price_surface(b.market, *priced_grid(b.market)), a.index, a.market.nominal, 0.0,
         a.settings)),
    (KInterpolatedYoYOptionletVolatilitySurface, "nominal curve and index",
     lambda a, b: KInterpolatedYoYOptionletVolatilitySurface(
         0, TARGET, MF, A365, LAG, price_surface(a.market, *priced_grid(a.market)), a.index, b.curve, 0.0,
         a.settings)),
]


def floating_bond_with_pricer(a, b, surface=None):
    bond = FloatingRateBond(0, 100.0, a.schedule(Frequency.Semiannual), a.euribor, A360, a.settings, caps=[0.04])
    return bond.set_coupon_pricer(BlackIborCouponPricer(surface or b.optionlet_vol()))


# Refusals of objects whose whole docstring is fixed (test_exact_docstrings pins it): the case is still shown
# refused, and the page docs/errors.md names the refusal instead.
WHOLE = [
    (FloatingRateBond.set_coupon_pricer, "bond and moving optionlet surface", floating_bond_with_pricer),
    (FloatingRateBond.set_coupon_pricer, "bond and moving optionlet surface", lambda a, b: floating_bond_with_pricer(
        a, b, StrippedOptionletAdapter(b.stripper(), b.settings))),
    (SpreadCdsHelper.with_terms, "helper and discount curve", lambda a, b: SpreadCdsHelper.with_terms(
        SimpleQuote(0.01), Period(1, "Years"), 0, TARGET, Frequency.Quarterly, FOLLOWING, DateGeneration.CDS2015,
        A360, 0.4, b.curve, a.settings)),
    (npv_at_z_spread, "leg analytics and index", lambda a, b: npv_at_z_spread(
        bond_leg(b), a.flat, 0.001, Compounding.Continuous, Frequency.Annual, a.settings)),
    (z_spread, "leg analytics and index", lambda a, b: z_spread(
        bond_leg(b), 100.0, a.flat, Compounding.Continuous, Frequency.Annual, a.settings)),
    (npv_at_z_spread, "leg analytics and discount curve", lambda a, b: npv_at_z_spread(
        bond_leg(a), b.curve, 0.001, Compounding.Continuous, Frequency.Annual, a.settings)),
    (z_spread, "leg analytics and discount curve", lambda a, b: z_spread(
        bond_leg(a), 100.0, b.curve, Compounding.Continuous, Frequency.Annual, a.settings)),
]

# Refusals in the sources that no Python call reaches, with the check that stops the mix first: (message, reason)
UNREACHED = [
    ("joint indices must share settings",
     "JointYieldCurves takes its basis templates from IborIborBasisSwapRateHelper objects, which refuse their two "
     "indexes on two Settings objects when made (\"basis indices must share settings\")"),
    ("surface and engine must share settings",
     "KInterpolatedYoYOptionletVolatilitySurface builds its stripping engine on its own index, which it has "
     "compared with settings (\"surface and index must share settings\")"),
    ("helper and engine must share settings", "the year-on-year optionlet helper has no binding"),
]
# "swap and discount curve must share settings" is raised by MakeOis when made; MakeVanillaSwap's own check is not
# reached from Python: it takes no discount curve there, and MakeSwaption gives it a swap index's, which the index
# compared with its Settings when made.


def name(obj):
    return getattr(obj, "__qualname__", repr(obj))


def message(refusal):
    return refusal if "differ" in refusal else refusal + " must share settings"


def names_refusal(obj, refusal):
    """Whether the object's docstring quotes the refusal's message, whatever its line breaks."""
    return f'"{message(refusal)}"' in " ".join((obj.__doc__ or "").split())


def refused(build, a, b, refusal):
    # a core refusal carries its location; the Python layer's own carries none
    located = r"(core/[\w/]+\.cpp:\d+: )?"
    with pytest.raises(OrvaneError, match="^" + located + re.escape(message(refusal)) + "$"):
        build(a, b)


@pytest.fixture(scope="module")
def sides():
    return Side(), Side()


@pytest.fixture(scope="module")
def yoy_sides():
    return YoYSide(), YoYSide()


def ids(cases):
    return [f"{name(c[0])}: {c[1]}" for c in cases]


@pytest.mark.parametrize("obj, refusal, build", CASES, ids=ids(CASES))
def test_each_refusal_is_raised_and_named_in_the_object_s_docstring(sides, obj, refusal, build):
    refused(build, *sides, refusal)
    assert names_refusal(obj, refusal)


@pytest.mark.parametrize("obj, refusal, build", YOY_CASES, ids=ids(YOY_CASES))
def test_each_year_on_year_refusal_is_raised_and_named_in_the_object_s_docstring(yoy_sides, obj, refusal, build):
    refused(build, *yoy_sides, refusal)
    assert names_refusal(obj, refusal)


@pytest.mark.parametrize("obj, refusal, build", WHOLE, ids=ids(WHOLE))
def test_a_refusal_of_a_fixed_docstring_is_raised_and_on_the_errors_page(sides, obj, refusal, build):
    refused(build, *sides, refusal)
    assert obj in [pinned for pinned, _ in PINNED]
    assert f'"{message(refusal)}"' in " ".join((ROOT / "docs/errors.md").read_text().split())


def test_every_settings_refusal_of_the_sources_has_a_case_or_a_reason():
    in_sources = settings_refusals(literals())
    shown = {message(refusal) for _, refusal, _ in CASES + YOY_CASES + WHOLE}
    unreached = {refusal for refusal, _ in UNREACHED}
    assert in_sources - shown - unreached == set()
    assert unreached <= in_sources  # no reason outlives its message


def test_the_docstring_check_reads_quoted_messages_across_line_breaks():
    # OptionletStripper2 wraps its refusal over two lines; a near miss is not a match
    assert names_refusal(OptionletStripper2, "stripper and ATM curve")
    assert not names_refusal(OptionletStripper2, "stripper and ATM surface")
