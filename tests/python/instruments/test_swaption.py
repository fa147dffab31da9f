"""Swaption: construction over shared swaps and exercises, settlement pairs, engine setters and lazy valuation."""
import inspect
import math

import pytest

import orvane
from short_rate_market import A365, TODAY
from swaption_market import SwaptionMarket
from orvane import OrvaneError
from orvane.instruments import (BermudanExercise, EuropeanExercise, MakeOis, SettlementMethod, SettlementType,
                                SwapType, Swaption)
from orvane.indexes import Estr
from orvane.models import HullWhite
from orvane.pricingengines import CashAnnuityModel, TreeSwaptionEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward
from orvane.time import Date, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "


@pytest.fixture
def market():
    return SwaptionMarket()


def test_registration_signatures_and_docstrings():
    names = orvane.instruments.__all__
    at = names.index("MakeOis")
    assert names[at + 1:at + 6] == ["EuropeanExercise", "BermudanExercise", "SettlementType", "SettlementMethod",
                                    "Swaption"]
    assert names[names.index("MakeVanillaSwap") + 1] == "MakeSwaption"
    assert Swaption.__module__ == "orvane.instruments"
    signature = "(swap, exercise, settlement_type, settlement_method, settings)"
    assert str(inspect.signature(Swaption)) == signature
    assert str(inspect.signature(Swaption.from_bermudan)) == signature
    assert str(inspect.signature(Swaption.from_ois)) == signature
    assert Swaption.__doc__.splitlines()[0] == "An option to enter a vanilla or overnight swap."
    first_lines = {
        Swaption.from_bermudan: "Build a Bermudan option retaining the original vanilla swap.",
        Swaption.from_ois: "Build an option on an overnight swap, retaining the same shared underlying.",
        Swaption.exercise_date: "Return the first exercise date (the sole date for a European option).",
        Swaption.set_tree_engine: "Attach a Hull-White tree engine. OIS underlyings are unsupported.",
        Swaption.price: "Attach the Black engine and return the NPV.",
        Swaption.npv: "Return the swaption NPV under the attached engine.",
    }
    for method, line in first_lines.items():
        assert method.__doc__.splitlines()[0] == line


@pytest.mark.parametrize("enum, members", [
    (SettlementType, [("Physical", 0), ("Cash", 1)]),
    (SettlementMethod, [("PhysicalOTC", 0), ("PhysicalCleared", 1), ("CollateralizedCashPrice", 2),
                        ("ParYieldCurve", 3)]),
    (CashAnnuityModel, [("SwapRate", 0), ("DiscountCurve", 1)]),
], ids=["type", "method", "annuity"])
def test_settlement_enumerations_carry_the_core_values(enum, members):
    for name, value in members:
        member = getattr(enum, name)
        assert int(member) == value and member == value
        assert repr(member) == f"{enum.__name__}.{name}"
    first = getattr(enum, members[0][0])
    with pytest.raises(TypeError):
        first < first  # noqa: B015
    with pytest.raises(TypeError):
        hash(first)


@pytest.mark.parametrize("settlement_type, method, message", [
    (SettlementType.Cash, SettlementMethod.PhysicalOTC, "invalid settlement method for cash settlement"),
    (SettlementType.Cash, SettlementMethod.PhysicalCleared, "invalid settlement method for cash settlement"),
    (SettlementType.Physical, SettlementMethod.ParYieldCurve, "invalid settlement method for physical settlement"),
    (SettlementType.Physical, SettlementMethod.CollateralizedCashPrice,
     "invalid settlement method for physical settlement"),
], ids=["cash-otc", "cash-cleared", "physical-par-yield", "physical-collateralized"])
def test_an_inconsistent_settlement_pair_is_built_and_fails_at_pricing(market, settlement_type, method, message):
    swaption = market.european(market.swap(), settlement_type=settlement_type, settlement_method=method)
    _, engine = market.black_engine()
    swaption.set_black_engine(engine)
    with pytest.raises(OrvaneError, match=LOCATED + message + "$"):
        swaption.npv()
    assert not swaption.is_calculated()


def test_a_failed_price_leaves_the_black_engine_installed(market):
    swaption = market.european(market.swap(), settlement_type=SettlementType.Cash,
                               settlement_method=SettlementMethod.PhysicalOTC)
    with pytest.raises(OrvaneError, match=LOCATED + "null pricing engine$"):
        swaption.npv()
    _, engine = market.black_engine()
    with pytest.raises(OrvaneError, match="invalid settlement method for cash settlement$"):
        swaption.price(engine)
    # the engine is still there: the same settlement error, not "null pricing engine"
    with pytest.raises(OrvaneError, match="invalid settlement method for cash settlement$"):
        swaption.npv()


def test_price_takes_only_a_black_engine(market):
    swaption = market.european(market.swap())
    _, bachelier = market.bachelier_engine()
    with pytest.raises(TypeError, match="engine"):
        swaption.price(bachelier)
    swaption.set_bachelier_engine(bachelier)
    assert swaption.npv() > 0.0


def test_wrong_argument_classes_are_named(market):
    swap = market.swap()
    exercise = EuropeanExercise(market.expiry(1))
    good = [swap, exercise, SettlementType.Physical, SettlementMethod.PhysicalOTC, market.settings]
    names = ["swap", "exercise", "settlement_type", "settlement_method", "settings"]
    for i, name in enumerate(names):
        args = list(good)
        args[i] = 1
        with pytest.raises(TypeError, match=name):
            Swaption(*args)
    with pytest.raises(TypeError, match="settlement_method"):
        Swaption(swap, exercise, SettlementType.Physical, SettlementType.Physical, market.settings)
    with pytest.raises(TypeError, match="exercise"):
        Swaption(swap, BermudanExercise([market.expiry(1)]), SettlementType.Physical, SettlementMethod.PhysicalOTC,
                 market.settings)


def test_bermudan_exercise_sorts_and_keeps_duplicates_and_the_swaption_exercises_first(market):
    d1, d2, d3 = market.expiry(1), market.expiry(2), market.expiry(3)
    exercise = BermudanExercise([d3, d1, d2, d1])
    assert exercise.dates() == [d1, d1, d2, d3]
    with pytest.raises(OrvaneError, match=LOCATED + "no exercise date given$"):
        BermudanExercise([])
    swaption = Swaption.from_bermudan(market.swap(), exercise, SettlementType.Physical,
                                      SettlementMethod.PhysicalOTC, market.settings)
    assert swaption.exercise_date() == d1
    assert market.european(market.swap(), expiry_years=2).exercise_date() == d2


def test_the_swaption_shares_its_swap_core(market):
    swap = market.swap(rate=0.0423, nominal=2.5e6)
    swaption = market.european(swap)
    assert swaption.underlying_fixed_rate() == swap.fixed_rate() == 0.0423
    assert swaption.underlying_nominal() == swap.nominal() == 2.5e6
    estr = Estr(market.curve, market.settings)
    ois = MakeOis(Period(2, "Years"), estr, market.settings, fixed_rate=0.031, nominal=7e5,
                  forward_start=Period(1, "Years")).build()
    on_ois = Swaption.from_ois(ois, EuropeanExercise(market.expiry(1)), SettlementType.Physical,
                               SettlementMethod.PhysicalOTC, market.settings)
    assert on_ois.underlying_fixed_rate() == ois.fixed_rate() == 0.031
    assert on_ois.underlying_nominal() == ois.nominal() == 7e5
    _, black = market.black_engine()
    on_ois.set_black_engine(black)
    assert on_ois.npv() > 0.0
    # the tree prices vanilla IBOR underlyings only
    on_ois.set_tree_engine(TreeSwaptionEngine(HullWhite(market.curve, 0.1, 0.01), 20, market.settings))
    with pytest.raises(OrvaneError, match=LOCATED):
        on_ois.npv()


def test_a_swap_with_its_own_engine_keeps_it_and_its_npv(market):
    swap = market.swap(rate=0.045)
    own_rate = SimpleQuote(0.03)
    swap.set_engine(FlatForward.from_quote(TODAY, own_rate, A365), market.settings)
    before = swap.npv()
    swaption = market.european(swap)
    _, engine = market.black_engine(curve=FlatForward(TODAY, 0.07, A365))
    swaption.set_black_engine(engine)
    assert swaption.npv() > 0.0
    assert swap.npv() == before
    # a revaluation of the swap still runs its own engine on its own curve
    own_rate.set_value(0.031)
    assert swap.npv() != before
    own_rate.set_value(0.03)
    assert swap.npv() == before
    assert swaption.npv() > 0.0


def test_valuation_is_lazy_and_an_engine_change_invalidates(market):
    swaption = market.european(market.swap())
    quote, engine = market.black_engine()
    assert not swaption.is_calculated()
    swaption.set_black_engine(engine)
    swaption.calculate()
    assert swaption.is_calculated()
    first = swaption.npv()
    model = HullWhite(market.curve, 0.1, 0.01)
    swaption.set_jamshidian_engine(model)
    assert not swaption.is_calculated()
    jamshidian = swaption.npv()
    swaption.set_jamshidian_engine(model)
    assert not swaption.is_calculated()
    assert swaption.npv() == jamshidian
    swaption.set_black_engine(engine)
    assert swaption.npv() == first


def test_results_are_a_frozen_snapshot(market):
    swaption = market.european(market.swap())
    quote, engine = market.black_engine()
    swaption.set_black_engine(engine)
    results = swaption.results()
    npv = results.npv
    assert npv == swaption.npv()
    assert results.valuation_date == TODAY
    keys = list(results.additional_results)
    assert keys == sorted(keys) and "annuity" in keys
    market.settings.set_evaluation_date(Date(16, 1, 2024))
    quote.set_value(0.3)
    assert results.npv == npv and results.valuation_date == TODAY
    assert swaption.npv() != npv


def test_an_evaluation_date_change_makes_the_swaption_stale(market):
    swaption = market.european(market.swap())
    _, engine = market.black_engine()
    swaption.set_black_engine(engine)
    swaption.npv()
    market.settings.set_evaluation_date(Date(16, 1, 2024))
    assert not swaption.is_calculated()
    assert math.isfinite(swaption.npv())
