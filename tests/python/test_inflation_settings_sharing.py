"""Inflation objects built on one Settings refuse an index, or an object holding one, built on another.

A is the object's Settings; B is the index's: either a twin of A (the same
evaluation date and the same stored fixings, which identity still tells apart)
or one dated two days later, as a scenario kept beside a base case would be.
"""
import math
import sys

import pytest

import orvane
from orvane import Settings
from orvane.cashflows import YoYInflationLeg, YoYInflationOptionletCouponPricer, npv, npv_at_z_spread, z_spread
from orvane.indexes import CpiInterpolationType, YoYInflationIndex, ZeroInflationIndex
from orvane.instruments import (
    CapFloorType,
    MakeYoYInflationCapFloor,
    SwapType,
    YearOnYearInflationSwap,
    YoYInflationCapFloor,
    ZeroCouponInflationSwap,
)
from orvane.pricingengines import YoYInflationCapFloorEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    FlatForward,
    KInterpolatedYoYOptionletVolatilitySurface,
    PiecewiseZeroInflationCurve,
    YearOnYearInflationSwapHelper,
    ZeroCouponInflationSwapHelper,
)
from orvane.time import (BusinessDayConvention, Calendar, Compounding, Date, DateGeneration, DayCounter, Frequency,
                         Period, Schedule)
from yoy_option_market import TODAY, evaluated
from yoy_price_grid import FlatYoYMarket, price_surface, priced_grid

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
A_DATE = Date(5, 3, 2025)
A365 = DayCounter.actual365_fixed()
UK = Calendar.united_kingdom()
MF = BusinessDayConvention.ModifiedFollowing
LAG = Period(3, "Months")
FLAT = CpiInterpolationType.Flat


def on(date):
    settings = Settings()
    settings.set_evaluation_date(date)
    return settings


class Book:
    """The indexes of one Settings object, with RPI figures from January 2023 to January 2025."""

    def __init__(self, settings, with_fixings=True):
        self.settings = settings
        self.rpi = ZeroInflationIndex.uk_rpi(settings)
        for k in range(25 if with_fixings else 0):
            self.rpi.add_fixing(Date(1, 1 + k % 12, 2023 + k // 12), 350.0 * 1.003 ** k)
        self.yoy = YoYInflationIndex.from_underlying(self.rpi)
        self.nominal = FlatForward(A_DATE, 0.03, A365)

    def leg(self):
        schedule = Schedule(A_DATE, Date(5, 3, 2030), Frequency.Annual, UK, BusinessDayConvention.Unadjusted,
                            DateGeneration.Forward)
        return YoYInflationLeg(schedule, UK, self.yoy, LAG, FLAT, A365, notional=1e6)


def zero_coupon_swap(a, b):
    # observes January 2023 and October 2024: both history on A's evaluation date
    return ZeroCouponInflationSwap(SwapType.Payer, 1e6, Date(15, 4, 2023), Date(15, 1, 2025), UK, MF, A365, 0.03,
                                   b.rpi, LAG, FLAT, None, None, a.settings)


def year_on_year_swap(a, b):
    schedule = Schedule(A_DATE, Date(5, 3, 2030), Frequency.Annual, UK, BusinessDayConvention.Unadjusted,
                        DateGeneration.Backward)
    return YearOnYearInflationSwap(SwapType.Payer, 1e6, schedule, 0.03, A365, schedule, b.yoy, LAG, FLAT, 0.0, A365,
                                   UK, MF, a.settings)


def zero_coupon_helper(a, b):
    return ZeroCouponInflationSwapHelper(SimpleQuote(0.03), LAG, Date(5, 3, 2030), UK, MF, A365, b.rpi, FLAT,
                                         a.settings)


def year_on_year_helper(a, b):
    return YearOnYearInflationSwapHelper(SimpleQuote(0.03), LAG, Date(5, 3, 2030), UK, MF, A365, b.yoy, FLAT,
                                         a.nominal, a.settings)


CAP_FLOORS = {
    "cap": lambda coupons, s: YoYInflationCapFloor.cap(coupons, [0.03], s),
    "floor": lambda coupons, s: YoYInflationCapFloor.floor(coupons, [0.01], s),
    "collar": lambda coupons, s: YoYInflationCapFloor.collar(coupons, [0.03], [0.01], s),
    "new": lambda coupons, s: YoYInflationCapFloor.new(CapFloorType.Cap, coupons, [0.03], [], s),
    "with_strikes": lambda coupons, s: YoYInflationCapFloor.with_strikes(CapFloorType.Floor, coupons, [0.01], s),
}


def cap_floor_maker(a, b):
    # refused when the builder is made, not at its first build()
    return MakeYoYInflationCapFloor(CapFloorType.Cap, b.yoy, 5, UK, LAG, FLAT, a.settings, strike=0.03)


def cap_floor(kind):
    return lambda a, b: CAP_FLOORS[kind](b.leg().coupons(), a.settings)


def mixed_cap_floor(a, b):
    # one coupon on B among coupons on A is enough
    return YoYInflationCapFloor.cap(a.leg().coupons() + b.leg().coupons()[-1:], [0.03], a.settings)


CASES = [
    ("ZeroCouponInflationSwap", zero_coupon_swap, "swap"),
    ("YearOnYearInflationSwap", year_on_year_swap, "swap"),
    ("ZeroCouponInflationSwapHelper", zero_coupon_helper, "helper"),
    ("YearOnYearInflationSwapHelper", year_on_year_helper, "helper"),
    ("MakeYoYInflationCapFloor", cap_floor_maker, "cap/floor"),
    ("YoYInflationCapFloor.mixed_coupons", mixed_cap_floor, "cap/floor"),
] + [(f"YoYInflationCapFloor.{kind}", cap_floor(kind), "cap/floor") for kind in CAP_FLOORS]


@pytest.fixture(params=["twin", "later"])
def books(request):
    a = Book(on(A_DATE))
    b = Book(on(A_DATE if request.param == "twin" else Date(7, 3, 2025)))
    return a, b


@pytest.mark.parametrize("build, holder", [case[1:] for case in CASES], ids=[case[0] for case in CASES])
def test_an_index_on_another_settings_is_refused_at_construction(books, build, holder):
    a, b = books
    with pytest.raises(orvane.OrvaneError, match=LOCATED + holder + " and index must share settings$"):
        build(a, b)
    build(a, a)  # the same call on one Settings object builds


def test_the_zero_coupon_swap_no_longer_reads_the_other_settings_fixings():
    # A holds the figures the swap observes, B (dated two days on) none: the swap once failed "Missing UK RPI
    # fixing for 2023-01-01" on B's history; now it names the mismatch when built
    a = Book(on(A_DATE))
    b = Book(on(Date(7, 3, 2025)), with_fixings=False)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "swap and index must share settings$"):
        zero_coupon_swap(a, b)
    # on A alone: 21 months of 0.3% over 641 days
    assert zero_coupon_swap(a, a).fair_rate() == pytest.approx(1.003 ** (21 * 365 / 641) - 1, rel=1e-12)


# ---- a curve whose base date follows an index's fixings --------------------------------------------------

def zero_helpers(book, years):
    return [ZeroCouponInflationSwapHelper(SimpleQuote(0.03 + 0.001 * y), LAG, Date(5, 3, 2025 + y), UK, MF, A365,
                                          book.rpi, FLAT, book.settings)
            for y in years]


def last_fixing_curve(index_book, helpers):
    return PiecewiseZeroInflationCurve.with_last_fixing_date(A_DATE, index_book.rpi, Frequency.Monthly, A365,
                                                             helpers)


# (index on, helpers on) for the helpers of 1, 2 and 3 years
CURVE_CASES = {
    "every helper": ("b", "aaa"),
    "one helper of three": ("b", "bba"),
    "the index": ("a", "bbb"),
}


@pytest.mark.parametrize("index_on, helpers_on", CURVE_CASES.values(), ids=CURVE_CASES.keys())
def test_a_last_fixing_curve_refuses_helpers_on_another_settings(books, index_on, helpers_on):
    # the base date would come from one Settings' fixings, the swaps start on the other's evaluation date
    pick = dict(zip("ab", books))
    helpers = [h for y, on in enumerate(helpers_on, 1) for h in zero_helpers(pick[on], [y])]
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "curve and helpers must share settings$"):
        last_fixing_curve(pick[index_on], helpers)
    # the same curve on one Settings object: base date January 2025, the latest figure stored
    curve = last_fixing_curve(pick[index_on], [h for y in (1, 2, 3) for h in zero_helpers(pick[index_on], [y])])
    assert curve.base_date() == Date(1, 1, 2025)
    assert len(curve.nodes()) == 4


# ---- the price surface and the stripped volatility surface -------------------------------------------

@pytest.fixture(scope="module")
def grid():
    return priced_grid(FlatYoYMarket())


@pytest.fixture(params=["twin", "later"])
def markets(request):
    a = FlatYoYMarket()
    b = FlatYoYMarket(settings=evaluated(TODAY if request.param == "twin" else TODAY + 2))
    return a, b


def test_the_price_surface_refuses_an_index_on_another_settings(markets, grid):
    a, b = markets
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "surface and index must share settings$"):
        price_surface(b, *grid, settings=a.settings)


@pytest.mark.parametrize("prices_on, index_on", [("b", "a"), ("a", "b"), ("b", "b")],
                         ids=["price-surface", "index", "both"])
def test_the_stripped_surface_refuses_an_index_or_price_surface_on_another_settings(markets, grid, prices_on,
                                                                                   index_on):
    a, b = markets
    pick = {"a": a, "b": b}
    prices = price_surface(pick[prices_on], *grid)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "surface and index must share settings$"):
        KInterpolatedYoYOptionletVolatilitySurface(0, Calendar.target(), MF, A365, LAG, prices,
                                                   pick[index_on].index, a.nominal, 0.0, a.settings)


# ---- the leg functions ---------------------------------------------------------------------------------

INFLATION_LEGS = {
    "yoy": lambda market: market.leg().build(),
    # built without a pricer: on one Settings its amounts fail "pricer not set", as they always did
    "capped/floored yoy": lambda market: market.leg(caps=[0.03], floors=[0.01]).build(),
}
# each function of (leg, market, value): npv ignores value, npv_at_z_spread takes no spread, z_spread targets value
LEG_FUNCTIONS = {
    "npv": lambda leg, m, value: npv(leg, m.nominal, m.settings),
    "npv_at_z_spread": lambda leg, m, value: npv_at_z_spread(leg, m.nominal, 0.0, Compounding.Continuous,
                                                              Frequency.Annual, m.settings),
    "z_spread": lambda leg, m, value: z_spread(leg, value, m.nominal, Compounding.Continuous, Frequency.Annual,
                                               m.settings),
}


@pytest.mark.parametrize("function", LEG_FUNCTIONS.values(), ids=LEG_FUNCTIONS.keys())
@pytest.mark.parametrize("leg", INFLATION_LEGS.values(), ids=INFLATION_LEGS.keys())
def test_leg_functions_refuse_an_inflation_leg_on_another_settings(markets, leg, function):
    # the flows would be dropped as past on A's date while fixing on B's history and date
    a, b = markets
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "leg analytics and index must share settings$"):
        function(leg(b), a, 1e5)


# on one Settings the yoy leg is worth its discounted amounts, which no spread reprices
ON_ONE_SETTINGS = {"npv": lambda value: value, "npv_at_z_spread": lambda value: value, "z_spread": lambda value: 0.0}


@pytest.mark.parametrize("name", LEG_FUNCTIONS.keys())
def test_leg_functions_value_an_inflation_leg_on_its_own_settings(name):
    market = FlatYoYMarket()
    function = LEG_FUNCTIONS[name]
    leg = INFLATION_LEGS["yoy"](market)
    # every coupon pays after today, the curve's reference date
    value = math.fsum(flow.amount() * market.nominal.discount_date(flow.date()) for flow in leg)
    assert function(leg, market, value) == pytest.approx(ON_ONE_SETTINGS[name](value), rel=1e-12, abs=1e-9)
    # the z-spread search says at which spread its first valuation failed
    failed = "valuation at z-spread 0 failed: " if name == "z_spread" else ""
    with pytest.raises(orvane.OrvaneError, match=LOCATED + failed + "pricer not set$"):
        function(INFLATION_LEGS["capped/floored yoy"](market), market, value)


# ---- a pricer or an engine whose surface or index moves on another Settings ----------------------------

def capped_coupons(a, b):
    # the coupons fix on A's index, the pricer's optionlets are dated on B's evaluation date
    pricer = YoYInflationOptionletCouponPricer.black(b.volatility(0.35), a.nominal)
    return a.leg(caps=[0.03]).capped_floored_coupons(pricer), pricer


def cap_floor_maker_with_engine(a, b):
    # the built cap fixes on A's index, the engine forecasts on B's
    engine = YoYInflationCapFloorEngine.black(b.index, b.volatility(0.35), b.nominal)
    return MakeYoYInflationCapFloor(CapFloorType.Cap, a.index, 3, Calendar.target(), LAG, FLAT, a.settings,
                                    strike=0.03, engine=engine), engine


PRICED_WITH = [("capped_floored_coupons", capped_coupons, "coupon and pricer"),
               ("MakeYoYInflationCapFloor, engine", cap_floor_maker_with_engine, "cap/floor and engine")]


@pytest.mark.parametrize("build, refusal", [case[1:] for case in PRICED_WITH], ids=[case[0] for case in PRICED_WITH])
def test_a_pricer_or_engine_on_another_settings_is_refused(markets, build, refusal):
    a, b = markets
    with pytest.raises(orvane.OrvaneError, match=LOCATED + refusal + " must share settings$") as refused:
        build(a, b)
    # the refusal keeps no reference to the inputs
    del refused
    held = [sys.getrefcount(x) for x in (a.index, b.index, a.settings, b.settings)]
    with pytest.raises(orvane.OrvaneError):
        build(a, b)
    assert [sys.getrefcount(x) for x in (a.index, b.index, a.settings, b.settings)] == held
    built, _ = build(a, a)  # on one Settings object
    assert built is not None
