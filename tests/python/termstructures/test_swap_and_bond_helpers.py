"""The swap, OIS and fixed-rate bond helpers."""
import inspect

import pytest

import orvane
from orvane.indexes import Eonia, Estr, Euribor, Sofr
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    BondPriceType,
    DepositRateHelper,
    FixedRateBondHelper,
    FlatForward,
    OISRateHelper,
    PiecewiseLogLinearDiscount,
    Pillar,
    RateAveraging,
    RateHelper,
    SwapRateHelper,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period, Schedule

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
TODAY = Date(15, 1, 2024)
SPOT = Date(17, 1, 2024)
A365 = DayCounter.actual365_fixed()


@pytest.fixture
def settings():
    s = orvane.Settings()
    s.set_evaluation_date(TODAY)
    return s


@pytest.fixture
def index(settings):
    return Euribor(Period(6, "Months"), None, settings)


def swap(quote, tenor, index, **kwargs):
    return SwapRateHelper(quote, tenor, Calendar.target(), Frequency.Annual, BusinessDayConvention.ModifiedFollowing,
                          DayCounter.thirty360_bond_basis(), index, **kwargs)


def test_swap_helper_shape(index):
    assert issubclass(SwapRateHelper, RateHelper) and issubclass(FixedRateBondHelper, RateHelper)
    assert str(inspect.signature(SwapRateHelper)) == (
        "(quote, tenor, calendar, fixed_frequency, fixed_convention, fixed_day_count, ibor_index, discount=None, "
        "pillar=Pillar.LastRelevantDate, custom_pillar_date=None)")
    q = SimpleQuote(0.03)
    h = swap(q, Period(5, "Years"), index)
    assert h.quote_value() == 0.03
    q.set_value(0.031)
    assert h.quote_value() == 0.031
    assert h.maturity_date() == Date(17, 1, 2029)
    assert h.pillar_date() == h.latest_relevant_date()


def test_swap_tenor_is_checked_before_the_pillar(index):
    for tenor in (Period(0, "Years"), Period(-2, "Months"), Period(0, "Days")):
        for kwargs in ({}, dict(pillar=Pillar.CustomDate), dict(custom_pillar_date=Date(1, 1, 2030))):
            with pytest.raises(orvane.OrvaneError, match="^swap tenor must be positive$"):
                swap(SimpleQuote(0.03), tenor, index, **kwargs)
    with pytest.raises(orvane.OrvaneError, match="^custom pillar date must be provided$"):
        swap(SimpleQuote(0.03), Period(5, "Years"), index, pillar=Pillar.CustomDate)
    with pytest.raises(orvane.OrvaneError, match="^custom pillar date requires CustomDate convention$"):
        swap(SimpleQuote(0.03), Period(5, "Years"), index, pillar=Pillar.MaturityDate,
             custom_pillar_date=Date(1, 1, 2029))
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "helper dates exceed supported range$"):
        swap(SimpleQuote(0.03), Period(200, "Years"), index)
    with pytest.raises(TypeError):
        swap(SimpleQuote(0.03), Period(5, "Years"), index, pillar=1)
    custom = swap(SimpleQuote(0.03), Period(5, "Years"), index, pillar=Pillar.CustomDate,
                  custom_pillar_date=Date(1, 1, 2029))
    assert custom.pillar_date() == Date(1, 1, 2029)


def test_swap_helper_with_exogenous_discounting(settings, index):
    discount = FlatForward.from_quote(SPOT, SimpleQuote(0.02), A365)
    q = SimpleQuote(0.03)
    exo = swap(q, Period(5, "Years"), index, discount=discount)
    own = swap(SimpleQuote(0.03), Period(5, "Years"), index)
    dep = DepositRateHelper(SimpleQuote(0.03), Euribor(Period(6, "Months"), None, settings))
    a = PiecewiseLogLinearDiscount(SPOT, [dep, exo], A365)
    b = PiecewiseLogLinearDiscount(SPOT, [dep, own], A365)
    assert a.discount(5.0) != pytest.approx(b.discount(5.0), abs=1e-6)
    assert exo.quote_error() == pytest.approx(0.0, abs=1e-12)


def bond_schedule():
    # the final coupon date, Saturday 17 January 2032, rolls forward to the Monday
    return Schedule(Date(17, 1, 2022), Date(17, 1, 2032), Frequency.Annual, Calendar.target(),
                    BusinessDayConvention.Unadjusted)


def bond(price, settings, **kwargs):
    return FixedRateBondHelper(price, 2, 100.0, bond_schedule(), [0.04], DayCounter.thirty360_bond_basis(),
                               BusinessDayConvention.Following, 100.0, BondPriceType.Clean, settings, **kwargs)


def test_bond_helper(settings):
    assert str(inspect.signature(FixedRateBondHelper)) == (
        "(price, settlement_days, face_amount, schedule, coupons, day_counter, payment_convention, redemption, "
        "price_type, settings, issue_date=None)")
    price = SimpleQuote(101.0)
    h = bond(price, settings)
    assert h.pillar_date() == Date(19, 1, 2032)
    dep = DepositRateHelper(SimpleQuote(0.03), Euribor(Period(6, "Months"), None, settings))
    curve = PiecewiseLogLinearDiscount(SPOT, [dep, h], A365)
    curve.discount(5.0)
    assert h.implied_quote() == pytest.approx(101.0, abs=1e-9)
    before = curve.discount(8.0)
    price.set_value(102.0)
    assert curve.discount(8.0) > before
    # the bond's dates do not follow the evaluation date
    settings.set_evaluation_date(Date(15, 2, 2024))
    assert h.pillar_date() == Date(19, 1, 2032)


def test_bond_helper_needs_an_evaluation_date():
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        bond(SimpleQuote(100.0), orvane.Settings())
    with pytest.raises(OverflowError):
        FixedRateBondHelper(SimpleQuote(100.0), -1, 100.0, bond_schedule(), [0.04], DayCounter.thirty360_bond_basis(),
                            BusinessDayConvention.Following, 100.0, BondPriceType.Clean, orvane.Settings())
    with pytest.raises(TypeError):
        FixedRateBondHelper(SimpleQuote(100.0), 2, 100.0, bond_schedule(), "0.04", DayCounter.thirty360_bond_basis(),
                            BusinessDayConvention.Following, 100.0, BondPriceType.Clean, orvane.Settings())


def ois(quote, tenor, index, settings, **kwargs):
    return OISRateHelper(2, tenor, quote, index, 0, BusinessDayConvention.Following, Frequency.Annual,
                         Period(0, "Days"), settings, **kwargs)


def test_ois_helper(settings):
    assert str(inspect.signature(OISRateHelper)) == (
        "(settlement_days, tenor, quote, overnight_index, payment_lag, payment_convention, payment_frequency, "
        "forward_start, settings, discounting_curve=None, overnight_spread=None, pillar=Pillar.LastRelevantDate, "
        "averaging_method=RateAveraging.Compound, custom_pillar_date=None)")
    estr = Estr(None, settings)
    quotes = [SimpleQuote(r) for r in (0.038, 0.035, 0.031)]
    helpers = [ois(q, Period(n, "Years"), estr, settings) for q, n in zip(quotes, (1, 2, 5))]
    curve = PiecewiseLogLinearDiscount(SPOT, helpers, A365)
    curve.discount(1.0)
    for h, q in zip(helpers, quotes):
        assert h.implied_quote() == pytest.approx(q.value(), abs=1e-12)
    # every overnight family is accepted
    for index in (Eonia(None, settings), Sofr(None, settings)):
        assert ois(SimpleQuote(0.03), Period(1, "Years"), index, settings).quote_value() == 0.03
    # a spread quote re-drives every curve holding the helper; None is a zero spread
    spread = SimpleQuote(0.0)
    spread_helpers = helpers[:2] + [ois(quotes[2], Period(5, "Years"), estr, settings, overnight_spread=spread)]
    spread_curve = PiecewiseLogLinearDiscount(SPOT, spread_helpers, A365)
    assert spread_curve.discount(4.0) == pytest.approx(curve.discount(4.0), abs=1e-13)
    spread.set_value(0.001)
    assert spread_curve.discount(4.0) > curve.discount(4.0) + 1e-4
    simple = ois(SimpleQuote(0.031), Period(5, "Years"), estr, settings, averaging_method=RateAveraging.Simple)
    simple_curve = PiecewiseLogLinearDiscount(SPOT, helpers[:2] + [simple], A365)
    assert simple_curve.discount(4.0) != pytest.approx(curve.discount(4.0), abs=1e-9)
    assert simple.quote_error() == pytest.approx(0.0, abs=1e-12)


@pytest.mark.parametrize("family, today, settlement_days, start, maturity", [
    # the last business day of a month whose next day is a weekend day of the same month
    (Estr, Date(30, 7, 2021), 0, Date(30, 7, 2021), Date(2, 8, 2021)),
    (Estr, Date(29, 3, 2019), 0, Date(29, 3, 2019), Date(1, 4, 2019)),
    (Sofr, Date(30, 7, 2021), 0, Date(30, 7, 2021), Date(2, 8, 2021)),
    # with a settlement lag, the quote date one or two business days earlier
    (Estr, Date(29, 7, 2021), 1, Date(30, 7, 2021), Date(2, 8, 2021)),
    (Sofr, Date(28, 7, 2021), 2, Date(30, 7, 2021), Date(2, 8, 2021)),
    (Estr, Date(27, 3, 2019), 2, Date(29, 3, 2019), Date(1, 4, 2019)),
])
def test_a_one_day_ois_helper_starting_on_a_months_last_business_day_runs_to_the_next_one(family, today,
                                                                                           settlement_days, start,
                                                                                           maturity):
    # refused with "helper dates exceed supported range": the one-day schedule ended on its start
    settings = orvane.Settings()
    settings.set_evaluation_date(today)
    quote = SimpleQuote(0.001)
    helper = OISRateHelper(settlement_days, Period(1, "Days"), quote, family(None, settings), 0,
                           BusinessDayConvention.Following, Frequency.Annual, Period(0, "Days"), settings)
    assert (helper.earliest_date(), helper.maturity_date()) == (start, maturity)
    curve = PiecewiseLogLinearDiscount(today, [helper], A365)
    assert curve.discount_date(maturity) < curve.discount_date(start)
    assert helper.quote_error() == pytest.approx(0.0, abs=1e-12)


def test_ois_helper_failures(settings):
    estr = Estr(None, settings)
    with pytest.raises(OverflowError):
        OISRateHelper(-1, Period(1, "Years"), SimpleQuote(0.03), estr, 0, BusinessDayConvention.Following,
                      Frequency.Annual, Period(0, "Days"), settings)
    with pytest.raises(OverflowError):
        OISRateHelper(2, Period(1, "Years"), SimpleQuote(0.03), estr, 2**31, BusinessDayConvention.Following,
                      Frequency.Annual, Period(0, "Days"), settings)
    with pytest.raises(orvane.OrvaneError, match="^payment lag must not be negative$"):
        OISRateHelper(2, Period(1, "Years"), SimpleQuote(0.03), estr, -1, BusinessDayConvention.Following,
                      Frequency.Annual, Period(0, "Days"), settings)
    with pytest.raises(orvane.OrvaneError, match="^custom pillar date must be provided$"):
        ois(SimpleQuote(0.03), Period(1, "Years"), estr, settings, pillar=Pillar.CustomDate)
    with pytest.raises(TypeError):
        ois(SimpleQuote(0.03), Period(1, "Years"), Euribor(Period(6, "Months"), None, settings), settings)
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        unset = orvane.Settings()
        ois(SimpleQuote(0.03), Period(1, "Years"), Estr(None, unset), unset)
