"""An object reading several inputs that each hold a Settings takes them from one Settings object: a curve over
helpers, a CDS engine over a moving curve and a calibration over helpers refuse inputs on two, before anything
registers, and build as before on one. Also what a swaption engine on another Settings does."""
import pytest

import heston_market as hm
from equity_market import settings_on
from orvane import OrvaneError, Settings
from orvane.indexes import CpiInterpolationType, Estr, Euribor, YoYInflationIndex, ZeroInflationIndex
from orvane.instruments import (CreditDefaultSwap, EuropeanExercise, ProtectionSide, SettlementMethod,
                                SettlementType, Swaption, SwapType, VanillaSwap)
from orvane.models import HestonModel, HullWhite
from orvane.optimization import EndCriteria, LevenbergMarquardt
from orvane.pricingengines import BachelierSwaptionEngine, BlackSwaptionEngine, IsdaCdsEngine, MidPointCdsEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import (BondPriceType, DepositRateHelper, FixedRateBondHelper, FlatForward,
                                   FlatHazardRate, FraRateHelper, IborIborBasisSwapRateHelper, JointYieldCurves,
                                   OISRateHelper, OvernightIndexFutureRateHelper, PiecewiseConvexMonotoneForward,
                                   PiecewiseDefaultCurve, PiecewiseDefaultDensityCurve, PiecewiseFlatForward,
                                   PiecewiseLinearZero, PiecewiseLogLinearDiscount, PiecewiseYieldCurve,
                                   PiecewiseYoYInflationCurve, PiecewiseZeroInflationCurve, SofrFutureRateHelper,
                                   SpreadCdsHelper, SwapRateHelper, YearOnYearInflationSwapHelper,
                                   ZeroCouponInflationSwapHelper)
from orvane.time import (BusinessDayConvention, Calendar, Date, DateGeneration, DayCounter, Frequency, Period,
                         Schedule)
from short_rate_market import Market

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
REFUSED = LOCATED + "curve and helpers must share settings$"
A365 = DayCounter.actual365_fixed()
A360 = DayCounter.actual360()
TARGET = Calendar.target()
UK = Calendar.united_kingdom()
MF = BusinessDayConvention.ModifiedFollowing
FOLLOWING = BusinessDayConvention.Following
TODAY = Date(5, 3, 2025)
LAG = Period(3, "Months")
FLAT = CpiInterpolationType.Flat


class Side:
    """One Settings object and the indexes built on it. Two sides share their evaluation date: only identity
    tells them apart."""

    def __init__(self):
        self.settings = Settings()
        self.settings.set_evaluation_date(TODAY)
        self.discount = FlatForward(TODAY, 0.03, A365)
        self.euribor = Euribor(Period(6, "Months"), None, self.settings)
        self.estr = Estr(None, self.settings)
        self.rpi = ZeroInflationIndex.uk_rpi(self.settings)
        for k in range(25):
            self.rpi.add_fixing(Date(1, 1 + k % 12, 2023 + k // 12), 350.0 * 1.003 ** k)
        self.yoy = YoYInflationIndex.from_underlying(self.rpi)


# ---- yield helpers of every kind, each on a chosen side ------------------------------------------------------

def deposit(side):
    return DepositRateHelper(SimpleQuote(0.029), side.euribor)


def fra(side):
    return FraRateHelper(SimpleQuote(0.030), Period(6, "Months"), side.euribor)


def swap(side, years=2):
    return SwapRateHelper(SimpleQuote(0.031 + 0.001 * years), Period(years, "Years"), TARGET, Frequency.Annual, MF,
                          DayCounter.thirty360_bond_basis(), side.euribor)


def ois(side):
    return OISRateHelper(2, Period(3, "Years"), SimpleQuote(0.030), side.estr, 0, FOLLOWING, Frequency.Annual,
                         Period(0, "Days"), side.settings)


def bond(side):
    schedule = Schedule(Date(7, 3, 2025), Date(7, 3, 2029), Frequency.Annual, TARGET, FOLLOWING)
    return FixedRateBondHelper(SimpleQuote(100.5), 2, 100.0, schedule, [0.035], A365, FOLLOWING, 100.0,
                               BondPriceType.Clean, side.settings)


def overnight_future(side):
    return OvernightIndexFutureRateHelper(SimpleQuote(97.0), Date(17, 9, 2025), Date(17, 12, 2025), side.estr)


def sofr_future(side):
    return SofrFutureRateHelper(SimpleQuote(97.0), 9, 2025, Frequency.Quarterly, side.settings)


def strip(side):
    return [deposit(side), swap(side, 2), swap(side, 5)]


# Each helper kind on B among helpers on A: (id, helper)
HELPERS = [("deposit", deposit), ("FRA", fra), ("swap", swap), ("OIS", ois), ("fixed-rate bond", bond),
           ("overnight-index future", overnight_future), ("SOFR future", sofr_future)]

# Each curve over its helpers: (id, build(helpers))
YIELD_CURVES = [
    ("PiecewiseYieldCurve", lambda helpers: PiecewiseYieldCurve(TODAY, helpers, A365)),
    ("PiecewiseYieldCurve, global", lambda helpers: PiecewiseYieldCurve(TODAY, helpers, A365, "Linear", "global")),
    ("PiecewiseLogLinearDiscount", lambda helpers: PiecewiseLogLinearDiscount(TODAY, helpers, A365)),
    ("PiecewiseFlatForward", lambda helpers: PiecewiseFlatForward(TODAY, helpers, A365)),
    ("PiecewiseLinearZero", lambda helpers: PiecewiseLinearZero(TODAY, helpers, A365)),
    ("PiecewiseConvexMonotoneForward, local",
     lambda helpers: PiecewiseConvexMonotoneForward(TODAY, helpers, A365, "local")),
]


@pytest.fixture
def sides():
    return Side(), Side()


@pytest.mark.parametrize("curve", [c[1] for c in YIELD_CURVES], ids=[c[0] for c in YIELD_CURVES])
@pytest.mark.parametrize("helper", [h[1] for h in HELPERS], ids=[h[0] for h in HELPERS])
def test_a_yield_curve_refuses_one_helper_on_another_settings(sides, helper, curve):
    a, b = sides
    with pytest.raises(OrvaneError, match=REFUSED):
        curve(strip(a) + [helper(b)])


def test_a_global_curve_refuses_an_additional_helper_on_another_settings(sides):
    a, b = sides
    with pytest.raises(OrvaneError, match=REFUSED):
        PiecewiseYieldCurve(TODAY, strip(a), A365, "Linear", "global", additional_helpers=[swap(b, 3)])


@pytest.mark.parametrize("curve", [c[1] for c in YIELD_CURVES], ids=[c[0] for c in YIELD_CURVES])
def test_a_yield_curve_over_helpers_on_one_settings_builds(sides, curve):
    a, _ = sides
    helpers = strip(a) + [bond(a), ois(a)]
    assert curve(helpers).discount(2.0) == curve(helpers).discount(2.0)


def test_the_refused_strip_is_the_issue_s_two_dates():
    """Helpers on two evaluation dates gave a curve between the two; now they are refused, and each side's own
    curve is the one it builds alone."""
    a, b = Side(), Side()
    b.settings.set_evaluation_date(Date(5, 3, 2026))
    mixed = [deposit(a), swap(b, 2), swap(a, 3)]
    with pytest.raises(OrvaneError, match=REFUSED):
        PiecewiseLogLinearDiscount(TODAY, mixed, A365)
    for side in (a, b):
        alone = PiecewiseLogLinearDiscount(TODAY, [deposit(side), swap(side, 2), swap(side, 3)], A365)
        assert 0.9 < alone.discount(2.0) < 1.0


def test_joint_curves_refuse_a_fixed_date_helper_on_another_settings(sides):
    a, b = sides
    base, other = Euribor(Period(3, "Months"), None, a.settings), Euribor(Period(6, "Months"), None, a.settings)
    templates = [IborIborBasisSwapRateHelper(SimpleQuote(-0.001), Period(years, "Years"), 2, TARGET, MF, False, base,
                                             other, a.discount, fits_base)
                 for years, fits_base in ((2, True), (3, False))]
    with pytest.raises(OrvaneError, match=LOCATED + "helper settings differ from joint indices$"):
        JointYieldCurves(TODAY, [deposit(a), bond(b)], [deposit(a)], templates, A365)


# ---- credit and inflation curves ----------------------------------------------------------------------------

def cds_helper(side, years):
    return SpreadCdsHelper(SimpleQuote(0.01), Period(years, "Years"), 0, TARGET, Frequency.Quarterly, FOLLOWING,
                           DateGeneration.CDS2015, A360, 0.4, side.discount, side.settings)


def zero_inflation_helper(side, years):
    return ZeroCouponInflationSwapHelper(SimpleQuote(0.03), LAG, Date(5, 3, 2025 + years), UK, MF, A365, side.rpi,
                                         FLAT, side.settings)


def yoy_inflation_helper(side, years):
    return YearOnYearInflationSwapHelper(SimpleQuote(0.03), LAG, Date(5, 3, 2025 + years), UK, MF, A365, side.yoy,
                                         FLAT, side.discount, side.settings)


# (id, helper(side, years), curve(helpers))
OTHER_CURVES = [
    ("PiecewiseDefaultCurve", cds_helper, lambda helpers: PiecewiseDefaultCurve(TODAY, helpers, A365)),
    ("PiecewiseDefaultDensityCurve", cds_helper, lambda helpers: PiecewiseDefaultDensityCurve(TODAY, helpers, A365)),
    ("PiecewiseZeroInflationCurve", zero_inflation_helper,
     lambda helpers: PiecewiseZeroInflationCurve(TODAY, Date(1, 12, 2024), Frequency.Monthly, A365, helpers)),
    ("PiecewiseYoYInflationCurve", yoy_inflation_helper,
     lambda helpers: PiecewiseYoYInflationCurve(TODAY, Date(1, 12, 2024), 0.03, Frequency.Monthly, A365, helpers)),
]


@pytest.mark.parametrize("helper, curve", [c[1:] for c in OTHER_CURVES], ids=[c[0] for c in OTHER_CURVES])
def test_credit_and_inflation_curves_refuse_helpers_on_two_settings(sides, helper, curve):
    a, b = sides
    with pytest.raises(OrvaneError, match=REFUSED):
        curve([helper(a, 1), helper(b, 2), helper(a, 3)])
    assert curve([helper(b, 1), helper(b, 2), helper(b, 3)]) is not None


# ---- CDS engines over a curve moving on its Settings ------------------------------------------------------

CDS_ENGINES = [("MidPointCdsEngine", MidPointCdsEngine), ("IsdaCdsEngine", IsdaCdsEngine)]


@pytest.mark.parametrize("engine", [e[1] for e in CDS_ENGINES], ids=[e[0] for e in CDS_ENGINES])
def test_a_cds_engine_refuses_a_curve_moving_on_another_settings(sides, engine):
    a, b = sides
    moving = FlatHazardRate.moving(0, TARGET, SimpleQuote(0.02), A365, b.settings)
    with pytest.raises(OrvaneError, match=LOCATED + "engine and probability curve must share settings$"):
        engine(moving, 0.4, a.discount, a.settings)
    schedule = Schedule(Date(20, 3, 2025), Date(20, 3, 2030), Frequency.Quarterly, TARGET, FOLLOWING)

    def npv(curve):
        cds = CreditDefaultSwap(ProtectionSide.Buyer, 1e6, 0.01, schedule, FOLLOWING, A360, True, True, b.settings)
        (cds.set_engine if engine is MidPointCdsEngine else cds.set_isda_engine)(
            engine(curve, 0.4, b.discount, b.settings))
        return cds.npv()

    # on one Settings the moving curve is the fixed one of the same date
    assert npv(moving) == npv(FlatHazardRate(TODAY, SimpleQuote(0.02), A365))


# ---- what a swaption engine on another Settings does, as its docstring says --------------------------------

def test_a_swaption_engine_on_another_settings_is_not_compared():
    def on(date):
        settings = Settings()
        settings.set_evaluation_date(date)
        return settings

    curve = FlatForward(TODAY, 0.03, A365)

    def swaption(settings):
        index = Euribor(Period(6, "Months"), curve, settings)
        schedule = [Schedule(Date(7, 3, 2026), Date(9, 3, 2028), f, TARGET, MF)
                    for f in (Frequency.Annual, Frequency.Semiannual)]
        swap = VanillaSwap(SwapType.Payer, 1e6, schedule[0], 0.03, A365, schedule[1], index, 0.0, A360, settings)
        return Swaption(swap, EuropeanExercise(Date(5, 9, 2025)), SettlementType.Physical,
                        SettlementMethod.PhysicalOTC, settings)

    def npv(engine_type, option_on, engine_on):
        option = swaption(option_on)
        vol = SimpleQuote(0.2 if engine_type is BlackSwaptionEngine else 0.006)
        engine = engine_type.with_flat_vol(curve, vol, A365, 0.0, engine_on)
        (option.set_black_engine if engine_type is BlackSwaptionEngine else option.set_bachelier_engine)(engine)
        return option.npv()

    for engine_type in (BlackSwaptionEngine, BachelierSwaptionEngine):
        today, before, after = on(TODAY), on(Date(5, 6, 2025)), on(Date(5, 12, 2025))
        # both dates before the expiry: a price between the two, nothing raised
        assert npv(engine_type, today, before) < npv(engine_type, today, today)
        with pytest.raises(OrvaneError, match=r"date \(2025-09-05\) before reference date \(2025-12-05\)$"):
            npv(engine_type, today, after)
        assert npv(engine_type, after, today) == 0.0


# ---- a calibration reads every helper's Settings ---------------------------------------------------------

def test_calibrations_refuse_helpers_on_two_settings_before_any_takes_an_engine():
    refused = LOCATED + "calibration helpers must share settings$"
    criteria = EndCriteria(50, 10, 1e-8, 1e-8, 1e-8)
    a, b = Market(), Market()  # twins: one date, two Settings objects
    model = HullWhite(a.curve, 0.1, 0.01)
    for helpers, calibrate in (
            ([a.swaption_helper(1, 4), b.swaption_helper(2, 3)],
             lambda h: model.calibrate(h, LevenbergMarquardt(), criteria, False)),
            ([a.cap_helper(2), b.cap_helper(3)],
             lambda h: model.calibrate_caps(h, LevenbergMarquardt(), criteria, False, 20))):
        with pytest.raises(OrvaneError, match=refused):
            calibrate(helpers)
        for helper in helpers:  # no engine was installed
            with pytest.raises(OrvaneError, match="no model pricing engine set"):
                helper.calibration_error()
        assert (model.a(), model.sigma()) == (0.1, 0.01)
    heston = HestonModel(hm.heston_process())
    mixed = [hm.helper((1, "Years"), 100.0, 0.2, settings_on()), hm.helper((2, "Years"), 100.0, 0.2, settings_on())]
    with pytest.raises(OrvaneError, match=refused):
        heston.calibrate(mixed, LevenbergMarquardt(), criteria, 144)
    with pytest.raises(OrvaneError, match="no model pricing engine set"):
        mixed[0].calibration_error()
    # one Settings object: the calibration runs
    one = settings_on()
    grid = [hm.helper((years, "Years"), strike, 0.2, one) for years in (1, 2) for strike in (90.0, 100.0, 110.0)]
    heston.calibrate(grid, LevenbergMarquardt(), criteria, 144)
    model.calibrate([a.swaption_helper(1, 4), a.swaption_helper(2, 3)], LevenbergMarquardt(), criteria, False)


# ---- a curve over helpers follows its helpers' Settings ---------------------------------------------------

def forwarding_index(curve, side):
    return Euribor(Period(6, "Months"), curve, side.settings)


def vanilla_swap_engine(curve, side):
    schedule = [Schedule(Date(7, 3, 2025), Date(9, 3, 2027), f, TARGET, MF)
                for f in (Frequency.Annual, Frequency.Semiannual)]
    index = Euribor(Period(6, "Months"), side.discount, side.settings)
    swap = VanillaSwap(SwapType.Payer, 1e6, schedule[0], 0.03, A365, schedule[1], index, 0.0, A360, side.settings)
    return swap.price(curve, side.settings)


def helper_discounting_on(curve, side):
    return SwapRateHelper(SimpleQuote(0.03), Period(3, "Years"), TARGET, Frequency.Annual, MF,
                          DayCounter.thirty360_bond_basis(), side.euribor, discount=curve).pillar_date()


# (id, object reading the curve and a Settings, its refusal)
READERS = [
    ("index", forwarding_index, "index and forwarding curve must share settings"),
    ("swap engine", vanilla_swap_engine, "engine and discount curve must share settings"),
    ("helper", helper_discounting_on, "helper and discount curve must share settings"),
]


@pytest.mark.parametrize("read, refusal", [r[1:] for r in READERS], ids=[r[0] for r in READERS])
@pytest.mark.parametrize("curve", [c[1] for c in YIELD_CURVES], ids=[c[0] for c in YIELD_CURVES])
def test_a_yield_curve_over_helpers_on_b_is_refused_by_an_object_on_a(sides, curve, read, refusal):
    a, b = sides
    with pytest.raises(OrvaneError, match=LOCATED + refusal + "$"):
        read(curve(strip(b)), a)
    assert read(curve(strip(b)), b) is not None


def test_an_index_on_a_no_longer_forecasts_off_b_s_evaluation_date():
    """The index followed B's evaluation date through the curve's helpers: its forecast moved when only B's date
    moved. Now it is refused; on B, the forecast is the one a curve from A's own helpers gives."""
    a, b = Side(), Side()
    curve = PiecewiseLogLinearDiscount(TODAY, strip(b), A365)
    with pytest.raises(OrvaneError, match=LOCATED + "index and forwarding curve must share settings$"):
        forwarding_index(curve, a)
    fixing = Date(5, 9, 2025)
    on_b = forwarding_index(curve, b).fixing(fixing, False)
    assert on_b == forwarding_index(PiecewiseLogLinearDiscount(TODAY, strip(a), A365), a).fixing(fixing, False)
    assert on_b == pytest.approx(0.0334, abs=1e-4)


@pytest.mark.parametrize("engine", [e[1] for e in CDS_ENGINES], ids=[e[0] for e in CDS_ENGINES])
@pytest.mark.parametrize("curve", [PiecewiseDefaultCurve, PiecewiseDefaultDensityCurve])
def test_a_default_curve_over_helpers_on_b_is_refused_by_an_engine_on_a(sides, curve, engine):
    a, b = sides
    probability = curve(TODAY, [cds_helper(b, years) for years in (1, 3, 5)], A365)
    with pytest.raises(OrvaneError, match=LOCATED + "engine and probability curve must share settings$"):
        engine(probability, 0.4, a.discount, a.settings)
    assert engine(probability, 0.4, b.discount, b.settings) is not None


INFLATION_LINKS = [
    ("zero", zero_inflation_helper, lambda side: side.rpi, OTHER_CURVES[2][2]),
    ("year-on-year", yoy_inflation_helper, lambda side: side.yoy, OTHER_CURVES[3][2]),
]


@pytest.mark.parametrize("helper, index, curve", [c[1:] for c in INFLATION_LINKS], ids=[c[0] for c in INFLATION_LINKS])
def test_an_inflation_index_on_a_refuses_a_curve_over_helpers_on_b(sides, helper, index, curve):
    a, b = sides
    over_b = curve([helper(b, years) for years in (1, 2, 3)])
    linked = curve([helper(a, years) for years in (1, 2, 3)])
    index(a).link_to(linked)
    forecast = index(a).fixing(Date(1, 6, 2027), False)
    with pytest.raises(OrvaneError, match=LOCATED + "index and forwarding curve must share settings$"):
        index(a).link_to(over_b)
    assert index(a).fixing(Date(1, 6, 2027), False) == forecast  # the index keeps the curve it had
    index(b).link_to(over_b)
    assert index(b).fixing(Date(1, 6, 2027), False) == forecast  # B's twin strip: the same forecast
