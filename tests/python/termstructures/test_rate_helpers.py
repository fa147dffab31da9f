"""The RateHelper base, its enumerations, and the deposit, FRA and futures helpers."""
import inspect

import pytest

import orvane
from orvane.indexes import Euribor
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    BondPriceType,
    DepositRateHelper,
    FraRateHelper,
    FuturesRateHelper,
    FuturesType,
    Pillar,
    RateAveraging,
    RateHelper,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
NOT_SET = LOCATED + "term structure not set to this instance of bootstrap helper$"


@pytest.fixture
def settings():
    s = orvane.Settings()
    s.set_evaluation_date(Date(15, 3, 2024))
    return s


@pytest.fixture
def index(settings):
    return Euribor(Period(3, "Months"), None, settings)


# ---- enumerations ---------------------------------------------------------------------

ENUMS = [
    (FuturesType, [("Imm", 0), ("Asx", 1), ("Custom", 2)]),
    (BondPriceType, [("Clean", 0), ("Dirty", 1)]),
    (RateAveraging, [("Simple", 0), ("Compound", 1)]),
    (Pillar, [("MaturityDate", 0), ("LastRelevantDate", 1), ("CustomDate", 2)]),
]


@pytest.mark.parametrize("cls, members", ENUMS)
def test_enumeration_members(cls, members):
    assert cls.__module__ == "orvane.termstructures"
    with pytest.raises(TypeError):
        cls(0)
    for name, value in members:
        m = getattr(cls, name)
        assert m is getattr(cls, name)
        assert int(m) == value and m == value and not (m != value)
        assert repr(m) == f"{cls.__name__}.{name}"
        with pytest.raises(TypeError):
            hash(m)
        assert (m == "x") is False


def test_enumeration_comparisons():
    assert BondPriceType.Dirty == 1 and BondPriceType.Dirty != 0
    assert Pillar.CustomDate == 2 and Pillar.MaturityDate == Pillar.MaturityDate
    assert Pillar.MaturityDate != FuturesType.Imm  # another enumeration: identity
    for op in ("<", "<=", ">", ">="):
        with pytest.raises(TypeError):
            eval(f"Pillar.MaturityDate {op} Pillar.CustomDate")


# ---- the base and the construction rules ----------------------------------------------------


def test_base_has_no_constructor_and_helpers_are_rate_helpers(index):
    with pytest.raises(TypeError):
        RateHelper()
    q = SimpleQuote(0.03)
    helpers = [
        DepositRateHelper(q, index),
        DepositRateHelper.from_rate(0.03, index),
        FraRateHelper(q, Period(3, "Months"), index),
        FraRateHelper.from_rate(0.03, Period(3, "Months"), index),
        FraRateHelper.from_months(q, 3, index),
        FraRateHelper.from_dates(q, Date(19, 6, 2024), Date(19, 9, 2024), index),
        FuturesRateHelper(SimpleQuote(96.0), Date(20, 3, 2024), 3, Calendar.target(),
                          BusinessDayConvention.ModifiedFollowing, False, DayCounter.actual360(), None, FuturesType.Imm),
        FuturesRateHelper.from_index(SimpleQuote(96.0), Date(20, 3, 2024), index, None, FuturesType.Imm),
        FuturesRateHelper.from_end_date(SimpleQuote(96.0), Date(20, 3, 2024), None, DayCounter.actual360(), None,
                                        FuturesType.Imm),
    ]
    for h in helpers:
        assert isinstance(h, RateHelper)
        assert h.earliest_date() != h.maturity_date()
        with pytest.raises(orvane.OrvaneError, match=NOT_SET):
            h.implied_quote()
        with pytest.raises(orvane.OrvaneError, match=NOT_SET):
            h.quote_error()
    assert type(helpers[3]) is FraRateHelper and type(helpers[8]) is FuturesRateHelper


def test_signatures():
    assert str(inspect.signature(FraRateHelper)) == (
        "(quote, period_to_start, index, use_indexed_coupon=True, pillar=Pillar.LastRelevantDate, "
        "custom_pillar_date=None)"
    )
    assert str(inspect.signature(FuturesRateHelper.from_index)) == (
        "(price, ibor_start_date, index, conv_adj, futures_type, *, register_conv_adj=True)"
    )
    assert RateHelper.implied_quote.__doc__.startswith("Return the quote implied by the curve the helper is linked to.")


def test_quote_value_follows_a_simple_quote_but_not_a_rate(index):
    fixed = DepositRateHelper.from_rate(0.03, index)
    q = SimpleQuote(0.03)
    live = DepositRateHelper(q, index)
    q.set_value(0.035)
    assert fixed.quote_value() == 0.03
    assert live.quote_value() == 0.035


def test_deposit_dates(index):
    h = DepositRateHelper.from_rate(0.03, index)
    assert h.earliest_date() == Date(19, 3, 2024)
    assert h.maturity_date() == h.latest_date() == h.pillar_date() == h.latest_relevant_date() == Date(19, 6, 2024)


@pytest.mark.parametrize(
    "pillar, custom, message",
    [
        (Pillar.MaturityDate, Date(19, 9, 2024), "custom pillar date requires CustomDate convention"),
        (Pillar.LastRelevantDate, Date(19, 9, 2024), "custom pillar date requires CustomDate convention"),
        (Pillar.CustomDate, None, "custom pillar date must be provided"),
    ],
)
def test_pillar_pair_is_checked_before_the_core(index, pillar, custom, message):
    q = SimpleQuote(0.03)
    with pytest.raises(orvane.OrvaneError) as info:
        FraRateHelper(q, Period(3, "Months"), index, True, pillar, custom)
    assert str(info.value) == message


def test_custom_pillar_outside_the_bounds_is_the_cores_error(index):
    h = FraRateHelper(SimpleQuote(0.03), Period(3, "Months"), index, True, Pillar.CustomDate, Date(1, 8, 2024))
    assert h.pillar_date() == Date(1, 8, 2024)
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        FraRateHelper(SimpleQuote(0.03), Period(3, "Months"), index, True, Pillar.CustomDate, Date(1, 1, 2030))


def test_pillar_argument_refuses_an_int(index):
    with pytest.raises(TypeError, match="pillar"):
        FraRateHelper(SimpleQuote(0.03), Period(3, "Months"), index, True, 2, Date(1, 8, 2024))


def test_fra_months_to_start_width(index):
    q = SimpleQuote(0.03)
    for months in (-1, 2**32):
        with pytest.raises(OverflowError):
            FraRateHelper.from_months(q, months, index)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "months to start exceed supported range$"):
        FraRateHelper.from_months(q, 2**31, index)


# ---- futures -------------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "make, message",
    [
        (lambda p: FuturesRateHelper.from_end_date(p, Date(13, 3, 2024), None, DayCounter.actual360(), None,
                                                   FuturesType.Custom),
         "a Custom futures helper requires an explicit end date"),
        (lambda p: FuturesRateHelper.from_end_date(p, Date(13, 3, 2024), None, DayCounter.actual360(), None,
                                                   FuturesType.Imm),
         "2024-03-13 is not a valid IMM date"),
        (lambda p: FuturesRateHelper.from_end_date(p, Date(20, 3, 2024), Date(20, 3, 2024), DayCounter.actual360(),
                                                   None, FuturesType.Imm),
         r"end date \(2024-03-20\) must be greater than start date \(2024-03-20\)"),
        (lambda p: FuturesRateHelper(p, Date(20, 3, 2024), 3, Calendar.target(), BusinessDayConvention.Following,
                                     False, DayCounter.actual360(), None, FuturesType.Asx),
         "2024-03-20 is not a valid ASX date"),
    ],
)
def test_futures_messages(make, message):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + message + "$"):
        make(SimpleQuote(96.0))


def test_futures_convexity_adjustment():
    dc = DayCounter.actual360()
    start = Date(20, 3, 2024)
    none = FuturesRateHelper.from_end_date(SimpleQuote(96.0), start, None, dc, None, FuturesType.Imm)
    assert none.convexity_adjustment() == 0.0
    c = SimpleQuote(0.001)
    unregistered = FuturesRateHelper.from_end_date(SimpleQuote(96.0), start, None, dc, c, FuturesType.Imm,
                                                   register_conv_adj=False)
    registered = FuturesRateHelper.from_end_date(SimpleQuote(96.0), start, None, dc, c, FuturesType.Imm)
    c.set_value(0.002)
    assert unregistered.convexity_adjustment() == 0.002
    assert registered.convexity_adjustment() == 0.002
    assert none.maturity_date() == Date(19, 6, 2024)  # third IMM date of any month
    with pytest.raises(TypeError):
        FuturesRateHelper.from_end_date(SimpleQuote(96.0), start, None, dc, c, FuturesType.Imm, False)


def test_futures_type_refuses_an_int():
    with pytest.raises(TypeError, match="futures_type"):
        FuturesRateHelper.from_end_date(SimpleQuote(96.0), Date(20, 3, 2024), None, DayCounter.actual360(), None, 0)
