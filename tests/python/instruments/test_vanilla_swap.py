"""SwapType, VanillaSwap with a discounting engine, and MakeVanillaSwap."""
import inspect

import pytest

import orvane
from orvane.indexes import Euribor, GbpLibor, UsdLibor
from orvane.instruments import MakeVanillaSwap, SwapType, VanillaSwap
from orvane.quotes import SimpleQuote
from orvane.results import Results
from orvane.termstructures import FlatForward
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period, Schedule

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
TODAY = Date(15, 1, 2024)
A365 = DayCounter.actual365_fixed()


@pytest.fixture
def rate():
    return SimpleQuote(0.03)


@pytest.fixture
def curve(rate):
    return FlatForward.from_quote(TODAY, rate, A365)


@pytest.fixture
def index(curve, settings):
    return Euribor(Period(6, "Months"), curve, settings)


def spelled_out(index, settings, swap_type=SwapType.Payer, fixed_rate=0.03, start=Date(17, 1, 2024),
                end=Date(17, 1, 2029)):
    target = Calendar.target()
    fixed = Schedule(start, end, Frequency.Annual, target, BusinessDayConvention.ModifiedFollowing)
    floating = Schedule(start, end, Frequency.Semiannual, target, BusinessDayConvention.ModifiedFollowing)
    return VanillaSwap(swap_type, 1_000_000.0, fixed, fixed_rate, DayCounter.thirty360_bond_basis(), floating, index,
                       0.0, DayCounter.actual360(), settings)


def test_swap_type():
    assert SwapType.Payer == 0 and SwapType.Receiver == 1
    assert SwapType.Receiver == SwapType.Receiver and SwapType.Payer != SwapType.Receiver
    assert repr(SwapType.Receiver) == "SwapType.Receiver" and int(SwapType.Payer) == 0
    assert SwapType.Payer is SwapType.Payer
    with pytest.raises(TypeError):
        SwapType(0)
    with pytest.raises(TypeError):
        hash(SwapType.Payer)
    with pytest.raises(TypeError):
        SwapType.Payer < SwapType.Receiver


def test_signatures():
    assert str(inspect.signature(VanillaSwap)) == (
        "(swap_type, nominal, fixed_schedule, fixed_rate, fixed_day_count, float_schedule, ibor_index, spread, "
        "floating_day_count, settings)")
    assert str(inspect.signature(MakeVanillaSwap)) == (
        "(swap_tenor, ibor_index, settings, fixed_rate=None, forward_start=None, effective_date=None, nominal=None, "
        "fixed_leg_tenor=None, fixed_leg_day_count=None)")
    assert VanillaSwap.__doc__.startswith("A fixed-vs-Ibor interest-rate swap.")
    assert str(inspect.signature(VanillaSwap.set_engine)) == "(self, /, curve, settings)"


def test_engine_is_needed_and_payer_receiver_mirror(index, settings, curve):
    payer = spelled_out(index, settings)
    assert payer.fixed_rate() == 0.03 and payer.nominal() == 1_000_000.0
    assert not payer.is_calculated()
    with pytest.raises(orvane.OrvaneError) as err:
        payer.npv()
    assert str(err.value).endswith("null pricing engine")
    with pytest.raises(TypeError):
        payer.set_engine(None, settings)
    payer.set_engine(curve, settings)
    assert not payer.is_calculated()
    value = payer.npv()
    assert payer.is_calculated()
    receiver = spelled_out(index, settings, SwapType.Receiver)
    assert receiver.price(curve, settings) == pytest.approx(-value, abs=1e-9)
    assert payer.fair_rate() == pytest.approx(receiver.fair_rate(), abs=1e-15)
    at_par = spelled_out(index, settings, fixed_rate=payer.fair_rate())
    assert at_par.price(curve, settings) == pytest.approx(0.0, abs=1e-8)
    with pytest.raises(TypeError):
        spelled_out(index, settings, swap_type=0)


def test_valuation_follows_inputs_and_engines(index, settings, curve, rate):
    swap = spelled_out(index, settings)
    swap.set_engine(curve, settings)
    first = swap.npv()
    snapshot = swap.results()
    assert isinstance(snapshot, Results) and snapshot.npv == first
    rate.set_value(0.035)
    assert not swap.is_calculated()
    assert swap.npv() != first
    assert snapshot.npv == first  # a frozen copy
    other = FlatForward(TODAY, 0.01, A365)
    swap.set_engine(other, orvane.Settings())  # another Settings object is accepted
    assert swap.price(other, settings) == swap.npv()
    swap.calculate()
    swap.calculate()
    assert swap.is_calculated()


def test_expired_swap(index, settings):
    swap = spelled_out(index, settings, start=Date(17, 1, 2020), end=Date(17, 1, 2023))
    assert swap.npv() == 0.0  # no engine needed
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "result not available$"):
        swap.fair_rate()


def test_make_vanilla_swap(index, settings, curve):
    builder = MakeVanillaSwap(Period(5, "Years"), index, settings)
    par = builder.build()
    assert isinstance(par, VanillaSwap)
    assert par.npv() == pytest.approx(0.0, abs=1e-15)
    assert par.fixed_rate() == pytest.approx(par.fair_rate(), abs=1e-15)
    assert par.nominal() == 1.0
    again = builder.build()
    assert again is not par and again.fair_rate() == par.fair_rate()
    fixed = MakeVanillaSwap(Period(5, "Years"), index, settings, fixed_rate=0.04, nominal=100.0).build()
    assert fixed.fixed_rate() == 0.04 and fixed.nominal() == 100.0
    # the NPV is linear in the fixed rate and vanishes at the fair rate
    higher = MakeVanillaSwap(Period(5, "Years"), index, settings, fixed_rate=0.05, nominal=100.0).build()
    f = par.fair_rate()
    assert fixed.npv() / higher.npv() == pytest.approx((0.04 - f) / (0.05 - f), rel=1e-10)
    assert fixed.npv() < 0.0  # the payer of an above-par fixed rate
    forward = MakeVanillaSwap(Period(5, "Years"), index, settings, forward_start=Period(1, "Years")).build()
    assert forward.fair_rate() != pytest.approx(par.fair_rate(), abs=1e-6)
    dated = MakeVanillaSwap(Period(2, "Years"), index, settings, effective_date=Date(1, 3, 2024),
                            fixed_leg_tenor=Period(6, "Months"), fixed_leg_day_count=DayCounter.actual360()).build()
    assert dated.npv() == pytest.approx(0.0, abs=1e-15)


def test_make_vanilla_swap_failures(curve, settings):
    gbp = GbpLibor(Period(6, "Months"), curve, settings)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "unknown fixed leg default tenor for GBP$"):
        MakeVanillaSwap(Period(5, "Years"), gbp, settings).build()
    built = MakeVanillaSwap(Period(5, "Years"), gbp, settings, fixed_leg_tenor=Period(1, "Years"),
                            fixed_leg_day_count=A365).build()
    assert built.npv() == pytest.approx(0.0, abs=1e-15)
    unset = orvane.Settings()
    usd = UsdLibor(Period(3, "Months"), curve, unset)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "no evaluation date set: MakeVanillaSwap needs a reference "
                                                            "date to derive the start date$"):
        MakeVanillaSwap(Period(5, "Years"), usd, unset).build()
    with pytest.raises(TypeError):
        MakeVanillaSwap(Period(5, "Years"), curve, settings)
