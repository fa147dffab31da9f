"""Volatility structures, strippers and the swaption engines refuse two inputs moving on two Settings objects when
they are built, and build as before when the inputs share one."""
import pytest

from orvane import OrvaneError, Settings
from orvane.indexes import Currency, Estr, Euribor, SwapIndex
from orvane.pricingengines import BachelierSwaptionEngine, BlackSwaptionEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import (CapFloorTermVolCurve, CapFloorTermVolSurface, ConstantSwaptionVolatility,
                                   FlatForward, InterpolatedSwaptionVolatilityCube, OptionletStripper1,
                                   OptionletStripper2, SabrSwaptionVolatilityCube, StrippedOptionletAdapter,
                                   SwaptionVolatilityMatrix, VolatilityType)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
LN = VolatilityType.ShiftedLognormal
A365 = DayCounter.actual365_fixed()
TARGET = Calendar.target()
MF = BusinessDayConvention.ModifiedFollowing
FOLLOWING = BusinessDayConvention.Following
YEARS = [Period(n, "Years") for n in (1, 2, 3, 4, 5)]
STRIKES = [0.01, 0.02, 0.03, 0.04, 0.05]
OPTIONS = [Period(1, "Years"), Period(5, "Years")]
SWAPS = [Period(2, "Years"), Period(5, "Years"), Period(10, "Years")]
SPREADS = [-0.01, 0.0, 0.01]


class Side:
    """One Settings object and what moves on it."""

    def __init__(self, today):
        self.settings = Settings()
        self.settings.set_evaluation_date(today)
        self.curve = FlatForward(Date(5, 3, 2025), 0.03, A365)
        self.euribor = Euribor(Period(6, "Months"), self.curve, self.settings)

    def surface(self):
        vols = [[0.20 - 0.004 * i + 0.01 * (j - 2) ** 2 for j in range(len(STRIKES))] for i in range(len(YEARS))]
        return CapFloorTermVolSurface.moving(2, TARGET, FOLLOWING, YEARS, STRIKES, vols, A365, self.settings)

    def atm_curve(self):
        return CapFloorTermVolCurve.moving(2, TARGET, FOLLOWING, YEARS,
                                           [SimpleQuote(0.2 - 0.003 * i) for i in range(len(YEARS))], A365,
                                           self.settings)

    def swaption_matrix(self):
        quotes = [[SimpleQuote(v) for v in row] for row in ([0.22, 0.20, 0.18], [0.19, 0.18, 0.17])]
        return SwaptionVolatilityMatrix.moving(TARGET, MF, OPTIONS, SWAPS, quotes, A365, LN, self.settings)

    def swap_index(self, tenor):
        return SwapIndex("EuriborSwapIsdaFixA", tenor, 2, Currency.eur(), TARGET, Period(1, "Years"), MF,
                         DayCounter.thirty360_bond_basis(), self.euribor, self.settings)

    def flat_swaption_vol(self, volatility_type=LN, vol=0.2):
        return ConstantSwaptionVolatility.moving(0, TARGET, FOLLOWING, vol, A365, volatility_type, self.settings)


def spread_rows():
    return [[SimpleQuote(0.0) for _ in SPREADS] for _ in range(len(OPTIONS) * len(SWAPS))]


def interpolated_cube(own, atm):
    return InterpolatedSwaptionVolatilityCube(atm.swaption_matrix(), OPTIONS, SWAPS, SPREADS, spread_rows(),
                                              own.swap_index(Period(10, "Years")), own.swap_index(Period(2, "Years")),
                                              own.settings)


def sabr_cube(own, atm):
    guesses = [[SimpleQuote(v) for v in (0.2, 0.5, 0.4, -0.2)] for _ in range(len(OPTIONS) * len(SWAPS))]
    return SabrSwaptionVolatilityCube(atm.swaption_matrix(), OPTIONS, SWAPS, SPREADS, spread_rows(),
                                      own.swap_index(Period(10, "Years")), own.swap_index(Period(2, "Years")),
                                      guesses, [False, True, False, False], False, own.settings)


# (id, refusal, build(own, held)): `own` gives the object its index or its Settings, `held` the moving input.
CASES = [
    ("OptionletStripper1", "surface and index",
     lambda own, held: OptionletStripper1(held.surface(), own.euribor, LN)),
    ("OptionletStripper1.overnight", "surface and index",
     lambda own, held: OptionletStripper1.overnight(held.surface(), Estr(own.curve, own.settings), LN,
                                                    Period(6, "Months"))),
    ("OptionletStripper2", "stripper and ATM curve",
     lambda own, held: OptionletStripper2(OptionletStripper1(own.surface(), own.euribor, LN), held.atm_curve())),
    ("InterpolatedSwaptionVolatilityCube", "cube and atm vol structure", interpolated_cube),
    ("SabrSwaptionVolatilityCube", "cube and atm vol structure", sabr_cube),
    ("BlackSwaptionEngine", "engine and volatility surface",
     lambda own, held: BlackSwaptionEngine(held.flat_swaption_vol(), own.curve, own.settings)),
    ("BachelierSwaptionEngine", "engine and volatility surface",
     lambda own, held: BachelierSwaptionEngine(held.flat_swaption_vol(VolatilityType.Normal, 0.01), own.curve,
                                               own.settings)),
]


@pytest.fixture
def sides():
    return Side(Date(5, 3, 2025)), Side(Date(7, 3, 2025))


@pytest.mark.parametrize("refusal, build", [case[1:] for case in CASES], ids=[case[0] for case in CASES])
def test_an_input_moving_on_another_settings_is_refused_when_built(sides, refusal, build):
    a, b = sides
    with pytest.raises(OrvaneError, match=LOCATED + refusal + " must share settings$"):
        build(a, b)


@pytest.mark.parametrize("build", [case[2] for case in CASES], ids=[case[0] for case in CASES])
def test_one_settings_builds_as_before(sides, build):
    a, _ = sides
    assert build(a, a) is not None


def test_a_stripper_on_one_settings_follows_its_evaluation_date():
    """The surface and the index on one Settings: the caplets move with it, and a year on they still strip."""
    a = Side(Date(5, 3, 2025))
    adapter = StrippedOptionletAdapter(OptionletStripper1(a.surface(), a.euribor, LN), a.settings)
    before = adapter.volatility(Period(2, "Years"), 0.03)
    a.settings.set_evaluation_date(Date(5, 3, 2026))
    assert adapter.volatility(Period(2, "Years"), 0.03) != before
