"""The Jamshidian engine on swaps whose legs start or end apart, against the expected payoff integrated over the
Hull-White factor (hull_white_reference), within the bound its solve leaves."""
import pytest

from hull_white_reference import Reference, fixed_flows

from orvane import Settings
from orvane.indexes import Currency, CustomIborIndex, Euribor, SwapIndex, UsdLibor
from orvane.instruments import (EuropeanExercise, MakeSwaption, MakeVanillaSwap, SettlementMethod, SettlementType,
                                SwapType, Swaption, VanillaSwap)
from orvane.models import HullWhite
from orvane.termstructures import FlatForward, ZeroCurve
from orvane.time import BusinessDayConvention, Calendar, Date, DateGeneration, DayCounter, Frequency, Period, Schedule

A365, A360 = DayCounter.actual365_fixed(), DayCounter.actual360()
TARGET = Calendar.target()
MF, FOLLOWING = BusinessDayConvention.ModifiedFollowing, BusinessDayConvention.Following
PHYSICAL = SettlementType.Physical, SettlementMethod.PhysicalOTC
def test_the_reference_prices_zero_bonds_and_a_swap_s_parity():
    today = Date(15, 1, 2024)
    curve = FlatForward(today, 0.04, A365)
    ref = Reference(curve, today, 0.1, 0.012)
    exercise = Date(15, 1, 2026)
    for pay in (Date(15, 7, 2026), Date(15, 1, 2031), Date(15, 1, 2040)):
        forward = ref.expectation(exercise, lambda x: ref.bond(exercise, pay, x))
        assert forward == pytest.approx(ref.discount(pay) / ref.discount(exercise), rel=1e-13)
    start, end = Date(19, 1, 2026), Date(17, 1, 2031)
    flows = fixed_flows([start, Date(19, 1, 2027), Date(17, 1, 2028), Date(17, 1, 2029), Date(17, 1, 2030), end],
                        0.045, 100.0)
    payer = ref.swaption(exercise, start, end, flows, 100.0, True)
    receiver = ref.swaption(exercise, start, end, flows, 100.0, False)
    forward_swap = 100.0 * (ref.discount(start) - ref.discount(end)) - sum(a * ref.discount(p) for p, a in flows)
    assert payer - receiver == pytest.approx(forward_swap, abs=1e-12)


def hull_white_price(curve, a, sigma, swap, exercise, settings):
    option = Swaption(swap, EuropeanExercise(exercise), *PHYSICAL, settings)
    option.set_jamshidian_engine(HullWhite(curve, a, sigma))
    return option.npv()


STEEP_NODES = ((0, 0.010), (1, 0.015), (3, 0.025), (7, 0.035), (15, 0.042), (30, 0.045))


def steep_market():
    today = Date(15, 1, 2024)
    settings = Settings()
    settings.set_evaluation_date(today)
    curve = ZeroCurve([TARGET.advance(today, y, "Years", MF, False) for y, _ in STEEP_NODES],
                      [z for _, z in STEEP_NODES], A365, "Linear")
    return today, settings, curve


# (fixed start, floating start, fixed end, floating end, exercise): the legs of a swap to 17 January 2030 or near,
# starting apart, ending apart, or both
STEEP_CASES = {
    "later-floating-start": (Date(17, 1, 2025), Date(17, 7, 2025), Date(17, 1, 2030), Date(17, 1, 2030),
                             Date(15, 1, 2025)),
    "earlier-floating-start": (Date(19, 1, 2026), Date(17, 1, 2025), Date(17, 1, 2030), Date(17, 1, 2030),
                               Date(15, 1, 2025)),
    "entered-after-a-reset": (Date(19, 1, 2026), Date(17, 7, 2025), Date(17, 1, 2030), Date(17, 1, 2030),
                              Date(20, 1, 2025)),
    "floating-start-a-day-later": (Date(17, 1, 2025), Date(20, 1, 2025), Date(17, 1, 2030), Date(17, 1, 2030),
                                   Date(15, 1, 2025)),
    "later-floating-end": (Date(17, 1, 2025), Date(17, 1, 2025), Date(17, 1, 2030), Date(18, 1, 2030),
                           Date(15, 1, 2025)),
    "earlier-floating-end": (Date(17, 1, 2025), Date(17, 1, 2025), Date(17, 1, 2030), Date(17, 7, 2029),
                             Date(15, 1, 2025)),
    "both-apart": (Date(16, 1, 2025), Date(17, 1, 2025), Date(16, 1, 2030), Date(18, 1, 2030), Date(15, 1, 2025)),
}


@pytest.mark.parametrize("case", list(STEEP_CASES))
@pytest.mark.parametrize("offset", [-0.02, 0.0, 0.02], ids=["less-200bp", "par", "plus-200bp"])
@pytest.mark.parametrize("swap_type", [SwapType.Payer, SwapType.Receiver], ids=["payer", "receiver"])
def test_legs_apart_price_as_the_expected_payoff(case, offset, swap_type):
    today, settings, curve = steep_market()
    fixed_start, floating_start, fixed_end, floating_end, exercise = STEEP_CASES[case]
    index = Euribor(Period(6, "Months"), curve, settings)
    # unadjusted dates, so each leg's span is exactly the one given
    fixed = Schedule(fixed_start, fixed_end, Frequency.Annual, TARGET, BusinessDayConvention.Unadjusted,
                     DateGeneration.Backward)
    floating = Schedule(floating_start, floating_end, Frequency.Semiannual, TARGET,
                        BusinessDayConvention.Unadjusted, DateGeneration.Backward)
    ref = Reference(curve, today, 0.07, 0.012)
    fixed_dates = list(fixed.dates())
    annuity = sum(amount * ref.discount(pay) for pay, amount in fixed_flows(fixed_dates, 1.0, 1.0))
    par = (ref.discount(floating_start) - ref.discount(floating_end)) / annuity
    rate = par + offset
    swap = VanillaSwap(swap_type, 1.0, fixed, rate, A365, floating, index, 0.0, A360, settings)
    flows = fixed_flows(fixed_dates, rate, 1.0)
    expected = ref.swaption(exercise, floating_start, floating_end, flows, 1.0, swap_type == SwapType.Payer)
    tolerance = ref.solve_bound(exercise, floating_start, floating_end, flows, 1.0)
    price = hull_white_price(curve, 0.07, 0.012, swap, exercise, settings)
    assert price == pytest.approx(expected, abs=tolerance)
    # what docs/options-and-volatility.md states of these cases, and of their bounds' length form
    assert abs(price - expected) <= (1.4e-12 if offset == 0.0 else 3.9e-9)
    assert ref.length_bound(floating_start, floating_end, flows, 1.0) < 5e-8


def test_a_usd_swaption_whose_legs_end_a_day_apart():
    # the 3Y USD swap index fixes its fixed leg on the US calendar, 6M USD Libor on London's: on 3 January 2028, a
    # London holiday only, the legs end a day apart
    today = Date(28, 6, 2024)
    settings = Settings()
    settings.set_evaluation_date(today)
    curve = FlatForward(today, 0.05, A365)
    libor = UsdLibor(Period(6, "Months"), curve, settings)
    index = SwapIndex("UsdSwap", Period(3, "Years"), 2, Currency.usd(), Calendar.united_states(), Period(3, "Months"),
                      MF, A365, libor, settings)
    built = MakeSwaption(index, Period(6, "Months"), 0.02).build()
    assert built.exercise_date() == Date(30, 12, 2024)
    built.set_jamshidian_engine(HullWhite(curve, 0.1, 0.01))
    start, fixed_end, floating_end = Date(2, 1, 2025), Date(3, 1, 2028), Date(4, 1, 2028)
    fixed = Schedule(start, Date(2, 1, 2028), Frequency.Quarterly, Calendar.united_states(), MF,
                     DateGeneration.Backward)
    assert fixed.dates()[-1] == fixed_end
    ref = Reference(curve, today, 0.1, 0.01)
    for swap_type in (SwapType.Payer, SwapType.Receiver):
        flows = fixed_flows(list(fixed.dates()), 0.02, 1.0)
        expected = ref.swaption(Date(30, 12, 2024), start, floating_end, flows, 1.0, swap_type == SwapType.Payer)
        tolerance = ref.solve_bound(Date(30, 12, 2024), start, floating_end, flows, 1.0)
        if swap_type == SwapType.Payer:
            assert built.npv() == pytest.approx(expected, abs=tolerance)
        floating = Schedule(start, Date(2, 1, 2028), Frequency.Semiannual, Calendar.united_kingdom(), MF,
                            DateGeneration.Backward)
        assert floating.dates()[-1] == floating_end
        swap = VanillaSwap(swap_type, 1.0, fixed, 0.02, A365, floating, libor, 0.0, A360, settings)
        assert hull_white_price(curve, 0.1, 0.01, swap, Date(30, 12, 2024), settings) == pytest.approx(
            expected, abs=tolerance)


def test_a_built_swap_over_an_index_rolling_following():
    # the builder's fixed leg rolls modified following, the index's floating leg following: from Sunday 31 August
    # 2025, the fixed leg runs from Friday 29 August to Friday 30 August 2030, the floating one from Monday 1
    # September to Monday 2 September 2030
    today = Date(15, 1, 2025)
    settings = Settings()
    settings.set_evaluation_date(today)
    curve = FlatForward(today, 0.03, A365)
    index = CustomIborIndex("Following6M", Period(6, "Months"), 2, Currency.eur(), TARGET, TARGET, TARGET,
                            FOLLOWING, False, A360, curve, settings)
    exercise = Date(27, 8, 2025)
    fixed = Schedule(Date(31, 8, 2025), Date(31, 8, 2030), Frequency.Annual, TARGET, MF, DateGeneration.Backward)
    fixed_dates = list(fixed.dates())
    assert (fixed_dates[0], fixed_dates[-1]) == (Date(29, 8, 2025), Date(30, 8, 2030))
    start, end = Date(1, 9, 2025), Date(2, 9, 2030)
    ref = Reference(curve, today, 0.05, 0.01)
    for rate in (0.01, 0.03, 0.05):
        swap = MakeVanillaSwap(Period(5, "Years"), index, settings, fixed_rate=rate, effective_date=Date(31, 8, 2025),
                               nominal=1e6, fixed_leg_tenor=Period(1, "Years"), fixed_leg_day_count=A365).build()
        flows = fixed_flows(fixed_dates, rate, 1e6)
        expected = ref.swaption(exercise, start, end, flows, 1e6, True)
        tolerance = ref.solve_bound(exercise, start, end, flows, 1e6)
        assert hull_white_price(curve, 0.05, 0.01, swap, exercise, settings) == pytest.approx(expected, abs=tolerance)
