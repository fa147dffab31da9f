"""MakeSwaption: one option date source, the at-the-money strike, repeatable builds on the current date."""
import inspect

import pytest

import orvane
from short_rate_market import A365, TODAY
from swaption_market import SwaptionMarket, TARGET
from orvane import OrvaneError, Settings
from orvane.indexes import Currency, Euribor, SwapIndex
from orvane.instruments import MakeSwaption, SettlementMethod, SettlementType, Swaption
from orvane.termstructures import FlatForward
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "


@pytest.fixture
def market():
    return SwaptionMarket()


@pytest.fixture
def swap_index(market):
    return market.swap_index()


def test_signature_and_docstrings():
    assert str(inspect.signature(MakeSwaption)) == (
        "(swap_index, option_tenor=None, strike=None, *, fixing_date=None, nominal=1.0, "
        "settlement_type=SettlementType.Physical, "
        "settlement_method=SettlementMethod.PhysicalOTC, option_convention=BusinessDayConvention.ModifiedFollowing, "
        "exercise_date=None, exercise_calendar=None, "
        "indexed_coupons=None)")
    assert MakeSwaption.__doc__.splitlines()[0] == (
        "Build a payer vanilla swaption from a SwapIndex and exactly one option date source.")
    assert MakeSwaption.build.__doc__.splitlines()[0] == (
        "Build the swaption, propagating date, forwarding and coupon-setting errors.")


@pytest.mark.parametrize("kwargs", [{}, {"option_tenor": Period(1, "Years"), "fixing_date": Date(15, 1, 2025)},
                                    {"option_tenor": None, "fixing_date": None}],
                         ids=["neither", "both", "both-none"])
def test_exactly_one_option_date_source(swap_index, kwargs):
    with pytest.raises(ValueError, match="^specify exactly one of option_tenor and fixing_date$"):
        MakeSwaption(swap_index, **kwargs)


def test_arguments_are_typed_and_keyword_only_after_strike(swap_index):
    with pytest.raises(TypeError, match="swap_index"):
        MakeSwaption(Period(1, "Years"), Period(1, "Years"))
    with pytest.raises(TypeError):
        MakeSwaption(swap_index, Period(1, "Years"), 0.05, Date(15, 1, 2025))
    with pytest.raises(TypeError, match="settlement_method"):
        MakeSwaption(swap_index, Period(1, "Years"), settlement_method=SettlementType.Cash)


def test_no_strike_takes_the_fair_rate_and_a_strike_is_kept(swap_index):
    atm = MakeSwaption(swap_index, Period(1, "Years")).build()
    assert isinstance(atm, Swaption)
    fixing = atm.exercise_date()
    assert fixing == TARGET.advance(TODAY, 1, "Years", BusinessDayConvention.ModifiedFollowing, False)
    assert atm.underlying_fixed_rate() == pytest.approx(swap_index.fixing(fixing), rel=1e-12)
    assert atm.underlying_nominal() == 1.0
    struck = MakeSwaption(swap_index, Period(1, "Years"), 0.0375, nominal=1e6).build()
    assert struck.underlying_fixed_rate() == 0.0375
    assert struck.underlying_nominal() == 1e6
    by_date = MakeSwaption(swap_index, fixing_date=Date(15, 1, 2025)).build()
    assert by_date.exercise_date() == Date(15, 1, 2025)


def test_builds_are_independent_and_price_alike(market, swap_index):
    maker = MakeSwaption(swap_index, Period(2, "Years"), 0.05)
    first, second = maker.build(), maker.build()
    assert first is not second
    _, engine = market.black_engine()
    assert first.price(engine) == second.price(engine) > 0.0
    second.set_jamshidian_engine(orvane.models.HullWhite(market.curve, 0.1, 0.01))
    assert first.is_calculated() and not second.is_calculated()


def test_settlement_and_exercise_overrides_reach_the_swaption(market, swap_index):
    fixing = Date(15, 1, 2025)
    cash = MakeSwaption(swap_index, fixing_date=fixing, settlement_type=SettlementType.Cash,
                        settlement_method=SettlementMethod.PhysicalOTC).build()
    _, engine = market.black_engine()
    with pytest.raises(OrvaneError, match="invalid settlement method for cash settlement$"):
        cash.price(engine)
    early = MakeSwaption(swap_index, fixing_date=fixing, exercise_date=Date(14, 1, 2025)).build()
    assert early.exercise_date() == Date(14, 1, 2025)
    late = MakeSwaption(swap_index, fixing_date=fixing, exercise_date=Date(16, 1, 2025))
    with pytest.raises(OrvaneError, match=LOCATED + r"exercise date \(.*\) must be less than or equal to fixing date"):
        late.build()
    on_calendar = MakeSwaption(swap_index, Period(1, "Years"), exercise_calendar=Calendar.united_kingdom(),
                               option_convention=BusinessDayConvention.Following, indexed_coupons=False).build()
    assert on_calendar.exercise_date() == Date(15, 1, 2025)


def test_a_build_needs_an_evaluation_date_and_succeeds_once_it_is_set():
    settings = Settings()
    index = Euribor(Period(6, "Months"), FlatForward(TODAY, 0.04, A365), settings)
    swap_index = SwapIndex("EuriborSwapIsdaFixA", Period(5, "Years"), 2, Currency.eur(), TARGET, Period(1, "Years"),
                           BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), index, settings)
    maker = MakeSwaption(swap_index, Period(1, "Years"), 0.04)
    with pytest.raises(OrvaneError, match=LOCATED + "no evaluation date set: MakeSwaption needs a reference date$"):
        maker.build()
    settings.set_evaluation_date(TODAY)
    assert maker.build().exercise_date() == Date(15, 1, 2025)
    settings.set_evaluation_date(Date(16, 1, 2024))
    assert maker.build().exercise_date() == Date(16, 1, 2025)


def test_a_fixing_date_that_is_no_fixing_day_fails_at_build(swap_index):
    maker = MakeSwaption(swap_index, fixing_date=Date(18, 1, 2025), strike=0.05)  # a Saturday
    with pytest.raises(OrvaneError, match=r"is not a valid fixing date$"):
        maker.build()
