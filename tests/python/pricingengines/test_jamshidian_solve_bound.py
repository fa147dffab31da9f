"""The Jamshidian engine's price is as exact as its critical-rate solve: within the bound the docs derive from it, on
the swaps where that solve costs most (long, deep in the money, low and inverted curves, payers and receivers),
against the expected payoff integrated over the Hull-White factor (hull_white_reference)."""
from dataclasses import dataclass

import pytest

from hull_white_reference import Reference
from orvane import Settings
from orvane.indexes import Currency, Euribor, SwapIndex
from orvane.instruments import EuropeanExercise, MakeSwaption, SettlementMethod, SettlementType, SwapType, Swaption, \
    VanillaSwap
from orvane.models import HullWhite
from orvane.termstructures import FlatForward, ZeroCurve
from orvane.time import BusinessDayConvention, Calendar, Date, DateGeneration, DayCounter, Frequency, Period, Schedule

A365, A360, BOND_BASIS = DayCounter.actual365_fixed(), DayCounter.actual360(), DayCounter.thirty360_bond_basis()
TARGET = Calendar.target()
MF, FOLLOWING = BusinessDayConvention.ModifiedFollowing, BusinessDayConvention.Following
TODAY = Date(15, 1, 2024)
INVERTED = ((0, 0.05), (1, 0.045), (5, 0.035), (10, 0.028), (30, 0.02), (50, 0.02))


def flat(rate):
    return lambda: FlatForward(TODAY, rate, A365)


def inverted():
    return ZeroCurve([TARGET.advance(TODAY, y, "Years", MF, False) if y else TODAY for y, _ in INVERTED],
                     [z for _, z in INVERTED], A365, "Linear")


@dataclass
class Case:
    """A swaption on an annual fixed leg against 6M Euribor, both from the spot date of `exercise` for `years`, at
    `rate` (None: the par rate on the curve), under Hull-White (a, sigma)."""

    curve: object
    a: float
    sigma: float
    exercise: Date
    years: int
    rate: float = None
    fixed_day_count: DayCounter = A365
    forward: bool = False  # dates generated forward from the start, else back from the end


CASES = {
    # the docs' 1Y x 30Y payer near par on a flat 3% curve, its dates generated forward
    "1Yx30Y-flat-3%": Case(flat(0.03), 0.05, 0.01, Date(15, 1, 2025), 30, rate=0.030478, forward=True),
    # MakeSwaption's 6M x 30Y EUR payer 100bp in the money (its par rate less 1%) on a flat 1% curve: checked below
    "6Mx30Y-EUR-flat-1%-100bp": Case(flat(0.01), 0.03, 0.02, Date(15, 7, 2024), 30, rate=0.010056587613281385 - 0.01,
                                     fixed_day_count=BOND_BASIS),
    "1Yx30Y-flat-3%-struck-0.5%": Case(flat(0.03), 0.05, 0.01, Date(15, 1, 2025), 30, rate=0.005),
    "1Yx30Y-flat-3%-struck-6%": Case(flat(0.03), 0.05, 0.01, Date(15, 1, 2025), 30, rate=0.06),
    "1Yx30Y-flat-0.25%": Case(flat(0.0025), 0.03, 0.02, Date(15, 1, 2025), 30),
    "1Yx30Y-inverted": Case(inverted, 0.05, 0.01, Date(15, 1, 2025), 30),
    "10Yx30Y-inverted-slow": Case(inverted, 0.01, 0.008, Date(15, 1, 2034), 30),
    # MakeSwaption's 1M x 2Y EUR payer at par on a flat 3% curve
    "1Mx2Y-EUR-flat-3%": Case(flat(0.03), 0.07, 0.012, Date(15, 2, 2024), 2, rate=0.030497518330637106,
                              fixed_day_count=BOND_BASIS),
    # a negative fixed rate: the bound takes the coupons' sizes (solve_bound), not the length form
    "1Yx30Y-flat-minus-1%-struck-minus-2%": Case(flat(-0.01), 0.05, 0.01, Date(15, 1, 2025), 30, rate=-0.02),
}


class Priced:
    """One case's swap, its engine prices (payer, receiver), its references and bounds."""

    def __init__(self, case):
        settings = Settings()
        settings.set_evaluation_date(TODAY)
        self.curve, self.settings, self.case = case.curve(), settings, case
        self.index = Euribor(Period(6, "Months"), self.curve, settings)
        self.start = TARGET.advance(case.exercise, 2, "Days", FOLLOWING, False)
        end = TARGET.advance(self.start, case.years, "Years", MF, False)
        rule = DateGeneration.Forward if case.forward else DateGeneration.Backward
        self.fixed, self.floating = (Schedule(self.start, end, f, TARGET, MF, rule)
                                     for f in (Frequency.Annual, Frequency.Semiannual))
        self.ref = Reference(self.curve, TODAY, case.a, case.sigma)
        dates = list(self.fixed.dates())
        self.end = list(self.floating.dates())[-1]
        accruals = [(b, case.fixed_day_count.year_fraction(a, b)) for a, b in zip(dates, dates[1:])]
        annuity = sum(accrual * self.ref.discount(pay) for pay, accrual in accruals)
        par = (self.ref.discount(self.start) - self.ref.discount(self.end)) / annuity
        self.rate = case.rate if case.rate is not None else par
        self.flows = [(pay, self.rate * accrual) for pay, accrual in accruals]
        self.model = HullWhite(self.curve, case.a, case.sigma)
        self.payer, self.receiver = (self.price(t) for t in (SwapType.Payer, SwapType.Receiver))
        swap = self.start, self.end, self.flows, 1.0
        self.exact = tuple(self.ref.swaption(case.exercise, *swap, payer) for payer in (True, False))
        self.swap_value = self.ref.swap_value(*swap)
        self.bound = self.ref.solve_bound(case.exercise, *swap)
        self.length_bound = self.ref.length_bound(*swap)

    def price(self, swap_type):
        swap = VanillaSwap(swap_type, 1.0, self.fixed, self.rate, self.case.fixed_day_count, self.floating, self.index,
                           0.0, A360, self.settings)
        option = Swaption(swap, EuropeanExercise(self.case.exercise), SettlementType.Physical,
                          SettlementMethod.PhysicalOTC, self.settings)
        option.set_jamshidian_engine(self.model)
        return option.npv()


@pytest.fixture(scope="module", params=list(CASES))
def priced(request):
    return Priced(CASES[request.param])


def test_each_price_lies_within_the_solve_s_bound_of_the_exact_one(priced):
    assert abs(priced.payer - priced.exact[0]) <= priced.bound
    assert abs(priced.receiver - priced.exact[1]) <= priced.bound


def test_payer_less_receiver_misses_the_swap_s_value_by_no_more_than_the_bound(priced):
    assert abs(priced.payer - priced.receiver - priced.swap_value) <= priced.bound


def test_the_length_form_bounds_a_swap_of_a_fixed_rate_of_0_or_more(priced):
    # eps N P(0, s) L (1 + 2 eps L): the docs' form, from sum c_i K_i = N at the critical rate and each
    # B(T, t_i) - B(T, s) at most L
    if priced.rate >= 0.0:
        assert priced.bound <= priced.length_bound
    else:
        assert priced.bound > priced.length_bound


def test_the_built_eur_swaptions_are_the_cases_swaps():
    # the EUR cases spell out the swap MakeSwaption builds over the EUR swap index: the same price to the last bit
    for name, years, tenor, offset in (("6Mx30Y-EUR-flat-1%-100bp", 30, Period(6, "Months"), -0.01),
                                       ("1Mx2Y-EUR-flat-3%", 2, Period(1, "Months"), 0.0)):
        case = Priced(CASES[name])
        index = SwapIndex("EuriborSwapIsdaFixA", Period(years, "Years"), 2, Currency.eur(), TARGET,
                          Period(1, "Years"), MF, BOND_BASIS, case.index, case.settings)
        at_the_money = MakeSwaption(index, tenor).build()
        built = MakeSwaption(index, tenor, at_the_money.underlying_fixed_rate() + offset).build()
        assert built.exercise_date() == CASES[name].exercise
        assert built.underlying_fixed_rate() == case.rate
        built.set_jamshidian_engine(case.model)
        assert built.npv() == case.payer


# what the docs state of these cases: the engine's error (or payer less receiver against the swap's value) and the
# length form of its bound
STATED = {"1Yx30Y-flat-3%": ("payer", "4.4e-09", "2.9e-07"),
          "6Mx30Y-EUR-flat-1%-100bp": ("payer", "4.0e-08", "3.0e-07"),
          "1Mx2Y-EUR-flat-3%": ("parity", "4.5e-09", "2.0e-08")}


@pytest.mark.parametrize("name", list(STATED))
def test_the_docs_measured_errors(name):
    case = Priced(CASES[name])
    kind, figure, bound = STATED[name]
    gap = case.payer - case.exact[0] if kind == "payer" else case.payer - case.receiver - case.swap_value
    assert (f"{abs(gap):.1e}", f"{case.length_bound:.1e}") == (figure, bound)
    if name == "1Yx30Y-flat-3%":
        assert case.payer == 0.043356161751832586
        assert case.exact[0] == pytest.approx(0.043356157373457146, abs=1e-15)
