"""One Settings per computation: every object given a Settings and an index (or an object holding one) refuses
an index built on another Settings object, when built, and builds as before when the two are one object; so does
every object given a structure (a surface, a curve) moving on another Settings object than its other inputs."""
import pytest

from orvane import OrvaneError, Settings
from orvane.cashflows import IborLeg, npv, npv_at_z_spread, z_spread
from orvane.indexes import Currency, Estr, Euribor, SwapIndex
from orvane.instruments import (BermudanExercise, CapFloor, CapFloorType, EuropeanExercise, FloatingRateBond,
                                MakeOis, MakeVanillaSwap, SettlementMethod, SettlementType, Swaption, SwapType,
                                VanillaSwap)
from orvane.pricingengines import BachelierSwaptionEngine, BlackSwaptionEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import (CapFloorTermVolCurve, CapFloorTermVolSurface, ConstantSwaptionVolatility,
                                   FlatForward, InterpolatedSwaptionVolatilityCube, OISRateHelper, OptionletStripper1,
                                   OptionletStripper2, PiecewiseLogLinearDiscount, SabrSwaptionVolatilityCube,
                                   StrippedOptionletAdapter, SwaptionVolatilityMatrix, VolatilityType)
from orvane.time import (BusinessDayConvention, Calendar, Compounding, Date, DayCounter, Frequency, Period,
                         Schedule)

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
A365 = DayCounter.actual365_fixed()
A360 = DayCounter.actual360()
TARGET = Calendar.target()
MF = BusinessDayConvention.ModifiedFollowing
FOLLOWING = BusinessDayConvention.Following
CURVE_DATE = Date(5, 3, 2025)
START, END = Date(7, 3, 2025), Date(9, 3, 2027)
YEARS = [Period(n, "Years") for n in (1, 2, 3, 4, 5)]
STRIKES = [0.01, 0.02, 0.03, 0.04, 0.05]
OPTIONS = [Period(1, "Years"), Period(5, "Years")]
SWAPS = [Period(2, "Years"), Period(5, "Years"), Period(10, "Years")]
SPREADS = [-0.01, 0.0, 0.01]


class Side:
    """One Settings and what is built on it: the object's side A (5 March 2025), the index's side B (7 March)."""

    def __init__(self, today):
        self.settings = Settings()
        self.settings.set_evaluation_date(today)
        self.curve = FlatForward(CURVE_DATE, 0.03, A365)
        self.euribor = Euribor(Period(6, "Months"), self.curve, self.settings)
        self.estr = Estr(self.curve, self.settings)

    def schedule(self, frequency=Frequency.Annual):
        return Schedule(START, END, frequency, TARGET, MF)

    def swap(self):
        return VanillaSwap(SwapType.Payer, 1e6, self.schedule(), 0.03, A365, self.schedule(Frequency.Semiannual),
                           self.euribor, 0.0, A360, self.settings)

    def swap_index(self, tenor):
        return SwapIndex("EuriborSwapIsdaFixA", tenor, 2, Currency.eur(), TARGET, Period(1, "Years"), MF,
                         DayCounter.thirty360_bond_basis(), self.euribor, self.settings)

    def leg(self):
        return IborLeg(self.schedule(Frequency.Semiannual), self.euribor).with_notional(1e6)

    def stripper(self):
        vols = [[0.20 - 0.004 * i + 0.01 * (j - 2) ** 2 for j in range(len(STRIKES))] for i in range(len(YEARS))]
        surface = CapFloorTermVolSurface.moving(2, TARGET, FOLLOWING, YEARS, STRIKES, vols, A365, self.settings)
        return OptionletStripper1(surface, self.euribor, VolatilityType.ShiftedLognormal)

    def bond_leg(self):
        return FloatingRateBond(0, 100.0, self.schedule(Frequency.Semiannual), self.euribor, A360,
                                self.settings).cashflows()


def atm_surface():
    return SwaptionVolatilityMatrix(CURVE_DATE, TARGET, MF, OPTIONS, SWAPS, [[0.22, 0.20, 0.18], [0.19, 0.18, 0.17]],
                                    A365, VolatilityType.ShiftedLognormal)


def spread_rows(columns=3, value=0.0):
    return [[SimpleQuote(value) for _ in range(columns)] for _ in range(len(OPTIONS) * len(SWAPS))]


def ois_helper(years, own, held):
    """The issue's OIS helper: the index on `held`, the helper on `own`."""
    return OISRateHelper(2, Period(years, "Years"), SimpleQuote(0.03), held.estr, 0, FOLLOWING, Frequency.Annual,
                         Period(0, "Days"), own.settings)


def european(own, held):
    return Swaption(held.swap(), EuropeanExercise(Date(5, 3, 2026)), SettlementType.Physical,
                    SettlementMethod.PhysicalOTC, own.settings)


def on_ois(own, held):
    ois = MakeOis(Period(2, "Years"), held.estr, held.settings, fixed_rate=0.03).build()
    return Swaption.from_ois(ois, EuropeanExercise(Date(5, 3, 2026)), SettlementType.Physical,
                             SettlementMethod.PhysicalOTC, own.settings)


def bermudan(own, held):
    exercise = BermudanExercise([Date(5, 3, 2026), Date(5, 9, 2026)])
    return Swaption.from_bermudan(held.swap(), exercise, SettlementType.Physical, SettlementMethod.PhysicalOTC,
                                  own.settings)


def interpolated_cube(own, held, short=None, atm=None):
    return InterpolatedSwaptionVolatilityCube(atm or atm_surface(), OPTIONS, SWAPS, SPREADS, spread_rows(),
                                              held.swap_index(Period(10, "Years")),
                                              (short or held).swap_index(Period(2, "Years")), own.settings)


def sabr_cube(own, held, atm=None):
    guesses = [[SimpleQuote(v) for v in (0.2, 0.5, 0.4, -0.2)] for _ in range(len(OPTIONS) * len(SWAPS))]
    return SabrSwaptionVolatilityCube(atm or atm_surface(), OPTIONS, SWAPS, SPREADS, spread_rows(),
                                      held.swap_index(Period(10, "Years")), held.swap_index(Period(2, "Years")),
                                      guesses, [False, True, False, False], False, own.settings)


def second_stage_adapter(own, held):
    atm = CapFloorTermVolCurve.moving(2, TARGET, FOLLOWING, YEARS, [SimpleQuote(0.2 - 0.003 * i) for i in range(5)],
                                      A365, held.settings)
    return StrippedOptionletAdapter(OptionletStripper2(held.stripper(), atm), own.settings)


# (id, refusal, build(own, held)): `own` is the side whose Settings the object is given, `held` the side whose
# index (or index-holding object) it is given.
CASES = [
    ("VanillaSwap", "swap and index", lambda own, held: VanillaSwap(
        SwapType.Payer, 1e6, own.schedule(), 0.03, A365, own.schedule(Frequency.Semiannual), held.euribor, 0.0, A360,
        own.settings)),
    ("MakeVanillaSwap", "swap and index", lambda own, held: MakeVanillaSwap(Period(2, "Years"), held.euribor,
                                                                           own.settings)),
    ("MakeOis", "swap and index", lambda own, held: MakeOis(Period(2, "Years"), held.estr, own.settings)),
    ("SwapIndex", "swap index and ibor index", lambda own, held: SwapIndex(
        "EuriborSwapIsdaFixA", Period(5, "Years"), 2, Currency.eur(), TARGET, Period(1, "Years"), MF,
        DayCounter.thirty360_bond_basis(), held.euribor, own.settings)),
    ("SwapIndex.with_exogenous_discount", "swap index and ibor index",
     lambda own, held: SwapIndex.with_exogenous_discount(
         "EuriborSwapIsdaFixA", Period(5, "Years"), 2, Currency.eur(), TARGET, Period(1, "Years"), MF,
         DayCounter.thirty360_bond_basis(), held.euribor, own.curve, own.settings)),
    ("CapFloor", "cap/floor and index", lambda own, held: CapFloor(
        CapFloorType.Cap, Period(2, "Years"), held.euribor, 0.03, Period(0, "Days"), own.settings)),
    ("CapFloor.cap", "cap/floor and index", lambda own, held: CapFloor.cap(held.leg(), [0.03], own.settings)),
    ("CapFloor.floor", "cap/floor and index", lambda own, held: CapFloor.floor(held.leg(), [0.01], own.settings)),
    ("CapFloor.collar", "cap/floor and index",
     lambda own, held: CapFloor.collar(held.leg(), [0.04], [0.01], own.settings)),
    ("CapFloor.overnight", "cap/floor and index", lambda own, held: CapFloor.overnight(
        CapFloorType.Cap, own.schedule(Frequency.Quarterly), held.estr, [0.03], [], own.settings)),
    ("Swaption", "swaption and swap", european),
    ("Swaption.from_ois", "swaption and swap", on_ois),
    ("Swaption.from_bermudan", "swaption and swap", bermudan),
    ("OISRateHelper", "helper and index", lambda own, held: ois_helper(1, own, held)),
    ("InterpolatedSwaptionVolatilityCube", "cube and swap indexes", interpolated_cube),
    ("InterpolatedSwaptionVolatilityCube, short index only", "cube and swap indexes",
     lambda own, held: interpolated_cube(own, own, short=held)),
    ("SabrSwaptionVolatilityCube", "cube and swap indexes", sabr_cube),
    ("StrippedOptionletAdapter", "adapter and stripper",
     lambda own, held: StrippedOptionletAdapter(held.stripper(), own.settings)),
    ("StrippedOptionletAdapter over OptionletStripper2", "adapter and stripper", second_stage_adapter),
]
LEG_FUNCTIONS = [
    ("npv", lambda own, held: npv(held.bond_leg(), own.curve, own.settings)),
    ("npv_at_z_spread", lambda own, held: npv_at_z_spread(held.bond_leg(), own.curve, 0.001, Compounding.Continuous,
                                                          Frequency.Annual, own.settings)),
    ("z_spread", lambda own, held: z_spread(held.bond_leg(), 100.0, own.curve, Compounding.Continuous,
                                            Frequency.Annual, own.settings)),
]


# Volatility structures, strippers and swaption engines given a structure moving on another Settings object:
# (id, refusal, build(own, held)), `held` giving the moving input.
def term_surface(side):
    vols = [[0.20 - 0.004 * i + 0.01 * (j - 2) ** 2 for j in range(len(STRIKES))] for i in range(len(YEARS))]
    return CapFloorTermVolSurface.moving(2, TARGET, FOLLOWING, YEARS, STRIKES, vols, A365, side.settings)


def atm_cap_curve(side):
    return CapFloorTermVolCurve.moving(2, TARGET, FOLLOWING, YEARS, [SimpleQuote(0.2 - 0.003 * i) for i in range(5)],
                                       A365, side.settings)


def moving_atm_matrix(side):
    quotes = [[SimpleQuote(v) for v in row] for row in ([0.22, 0.20, 0.18], [0.19, 0.18, 0.17])]
    return SwaptionVolatilityMatrix.moving(TARGET, MF, OPTIONS, SWAPS, quotes, A365, VolatilityType.ShiftedLognormal,
                                           side.settings)


def flat_swaption_vol(side, volatility_type, vol):
    return ConstantSwaptionVolatility.moving(0, TARGET, FOLLOWING, vol, A365, volatility_type, side.settings)


LN = VolatilityType.ShiftedLognormal
CASES += [
    ("OptionletStripper1, surface", "surface and index",
     lambda own, held: OptionletStripper1(term_surface(held), own.euribor, LN)),
    ("OptionletStripper1.overnight, surface", "surface and index",
     lambda own, held: OptionletStripper1.overnight(term_surface(held), own.estr, LN, Period(6, "Months"))),
    ("OptionletStripper2, ATM curve", "stripper and ATM curve",
     lambda own, held: OptionletStripper2(own.stripper(), atm_cap_curve(held))),
    ("InterpolatedSwaptionVolatilityCube, ATM surface", "cube and atm vol structure",
     lambda own, held: interpolated_cube(own, own, atm=moving_atm_matrix(held))),
    ("SabrSwaptionVolatilityCube, ATM surface", "cube and atm vol structure",
     lambda own, held: sabr_cube(own, own, atm=moving_atm_matrix(held))),
    ("BlackSwaptionEngine, surface", "engine and volatility surface",
     lambda own, held: BlackSwaptionEngine(flat_swaption_vol(held, LN, 0.2), own.curve, own.settings)),
    ("BachelierSwaptionEngine, surface", "engine and volatility surface",
     lambda own, held: BachelierSwaptionEngine(flat_swaption_vol(held, VolatilityType.Normal, 0.01), own.curve,
                                               own.settings)),
]


@pytest.fixture
def sides():
    return Side(Date(5, 3, 2025)), Side(Date(7, 3, 2025))


@pytest.mark.parametrize("refusal, build", [case[1:] for case in CASES], ids=[case[0] for case in CASES])
def test_an_index_on_another_settings_is_refused_when_built(sides, refusal, build):
    a, b = sides
    with pytest.raises(OrvaneError, match=LOCATED + refusal + " must share settings$"):
        build(a, b)


@pytest.mark.parametrize("build", [case[1] for case in LEG_FUNCTIONS], ids=[case[0] for case in LEG_FUNCTIONS])
def test_leg_functions_refuse_a_leg_fixing_on_another_settings(sides, build):
    a, b = sides
    with pytest.raises(OrvaneError, match=LOCATED + "leg analytics and index must share settings$"):
        build(a, b)


def test_even_an_equal_settings_is_another_object():
    a, b = Side(Date(7, 3, 2025)), Side(Date(7, 3, 2025))
    with pytest.raises(OrvaneError, match=LOCATED + "swap and index must share settings$"):
        VanillaSwap(SwapType.Payer, 1e6, a.schedule(), 0.03, A365, a.schedule(Frequency.Semiannual), b.euribor, 0.0,
                    A360, a.settings)


@pytest.mark.parametrize("build", [case[2] for case in CASES] + [case[1] for case in LEG_FUNCTIONS],
                         ids=[case[0] for case in CASES] + [case[0] for case in LEG_FUNCTIONS])
def test_one_settings_builds_as_before(sides, build):
    a, _ = sides
    assert build(a, a) is not None


def test_the_ois_curve_hears_the_fixing_its_price_reads():
    """The helpers and their index on one Settings: a stored fixing reprices the curve as a fresh one."""
    b = Side(Date(7, 3, 2025))
    estr = Estr(None, b.settings)
    b.estr = estr

    def curve():
        helpers = [ois_helper(n, b, b) for n in (1, 2)]
        return PiecewiseLogLinearDiscount(Date(7, 3, 2025), helpers, A365)

    built = curve()
    built.discount(1.0)
    estr.add_fixing(Date(7, 3, 2025), 0.05)
    assert built.discount(1.0) == curve().discount(1.0)


def test_a_stripper_on_one_settings_follows_its_evaluation_date():
    """The surface and the index on one Settings: the caplets move with its evaluation date."""
    a = Side(Date(5, 3, 2025))
    adapter = StrippedOptionletAdapter(OptionletStripper1(term_surface(a), a.euribor, LN), a.settings)
    before = adapter.volatility(Period(2, "Years"), 0.03)
    a.settings.set_evaluation_date(Date(5, 3, 2026))
    assert adapter.volatility(Period(2, "Years"), 0.03) != before
