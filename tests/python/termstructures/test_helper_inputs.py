"""Every input a helper's price reads tells its curve when it changes, so a curve read after the change answers as a
new curve would; a stored fixing no price reads leaves a built curve as it was; and every helper of a refused curve
answers with the curve's refusal."""
import pytest

import orvane
from orvane.indexes import Estr, Euribor
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    BondPriceType,
    DepositRateHelper,
    FixedRateBondHelper,
    FraRateHelper,
    FuturesRateHelper,
    FuturesType,
    OISRateHelper,
    PiecewiseConvexMonotoneForward,
    PiecewiseYieldCurve,
    SwapRateHelper,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period, Schedule

A365 = DayCounter.actual365_fixed()
TODAY = Date(7, 3, 2025)

CURVES = {
    "iterative": lambda ref, helpers: PiecewiseYieldCurve(ref, helpers, A365),
    "local": lambda ref, helpers: PiecewiseConvexMonotoneForward(ref, helpers, A365, "local"),
    "global": lambda ref, helpers: PiecewiseYieldCurve(ref, helpers, A365, "LogLinear", "global"),
}


def message(read):
    with pytest.raises(orvane.OrvaneError) as err:
        read()
    return str(err.value)


def euribor_curve(bootstrap, quotes, fixing=None):
    """A 6M Euribor deposit and annual 30/360 swaps of 2, 3, 5 and 7 years on the 6M index, dated today; `fixing`
    stored for today before the curve is built."""
    settings = orvane.Settings()
    settings.set_evaluation_date(TODAY)
    six_months = Euribor(Period(6, "Months"), None, settings)
    if fixing is not None:
        six_months.add_fixing(TODAY, fixing)
    helpers = [DepositRateHelper(SimpleQuote(quotes[0]), six_months)]
    helpers += [SwapRateHelper(SimpleQuote(q), Period(y, "Years"), Calendar.target(), Frequency.Annual,
                               BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), six_months)
                for y, q in zip((2, 3, 5, 7), quotes[1:])]
    return six_months, helpers, CURVES[bootstrap](TODAY, helpers)


def estr_curve(bootstrap, fixing=None):
    """€STR OIS settling today (their first overnight rate fixes today) and spot."""
    settings = orvane.Settings()
    settings.set_evaluation_date(TODAY)
    estr = Estr(None, settings)
    if fixing is not None:
        estr.add_fixing(TODAY, fixing)
    helpers = [OISRateHelper(settlement, Period(n, unit), SimpleQuote(q), estr, 0, BusinessDayConvention.Following,
                             Frequency.Annual, Period(0, "Days"), settings)
               for settlement, n, unit, q in ((0, 1, "Weeks", 0.0265), (2, 1, "Months", 0.0262),
                                              (2, 1, "Years", 0.0250), (2, 5, "Years", 0.0240))]
    return estr, helpers, CURVES[bootstrap](TODAY, helpers)


def discounts(curve):
    return [curve.discount(t) for t in (0.01, 0.1, 0.5, 1.0, 2.0, 4.0)]


@pytest.mark.parametrize("bootstrap", CURVES)
def test_todays_fixing_reaches_a_built_swap_curve(bootstrap):
    # the spot swaps' first coupons fix today: a fixing stored afterwards moves their prices, and so the curve
    quotes = (0.0236, 0.0241, 0.0247, 0.0255, 0.0262)
    index, helpers, curve = euribor_curve(bootstrap, quotes)
    before = discounts(curve)
    index.add_fixing(TODAY, 0.0419)
    after = discounts(curve)
    _, _, fresh = euribor_curve(bootstrap, quotes, fixing=0.0419)
    assert after != before
    assert after == pytest.approx(discounts(fresh), rel=1e-11)
    assert max(abs(h.quote_error()) for h in helpers) < 3e-7


@pytest.mark.parametrize("bootstrap", CURVES)
def test_todays_overnight_fixing_reaches_a_built_ois_curve(bootstrap):
    index, helpers, curve = estr_curve(bootstrap)
    before = discounts(curve)
    index.add_fixing(TODAY, 0.05)
    after = discounts(curve)
    _, _, fresh = estr_curve(bootstrap, fixing=0.05)
    assert after != before
    assert after == pytest.approx(discounts(fresh), rel=1e-11)
    assert max(abs(h.quote_error()) for h in helpers) < 3e-7


SWAP_QUOTES = (0.0236, 0.0241, 0.0247, 0.0255, 0.0262)
# yesterday, a year ago and next Monday: no helper's price reads them
UNREAD = (Date(6, 3, 2025), Date(7, 3, 2024), Date(10, 3, 2025))


def nodes(curve):
    """Discount factors every week to 5 years: the curve's nodes as its interpolation shows them."""
    return [curve.discount(k / 52) for k in range(1, 261)]


def swap_strip(bootstrap, fixing=None):
    return euribor_curve(bootstrap, SWAP_QUOTES, fixing)


STRIPS = {"swap": (swap_strip, 0.0419), "OIS": (estr_curve, 0.05)}


@pytest.mark.parametrize("strip", STRIPS)
@pytest.mark.parametrize("bootstrap", ["iterative", "global"])
def test_a_rebuild_lands_on_other_last_bits_than_a_new_build(strip, bootstrap):
    # Why the next test can see a rebuild: a curve re-read after today's fixing starts from its previous nodes and
    # agrees with a new build only to the solver's accuracy.
    build, fixing = STRIPS[strip]
    index, _, curve = build(bootstrap)
    nodes(curve)
    index.add_fixing(TODAY, fixing)
    _, _, fresh = build(bootstrap, fixing=fixing)
    assert nodes(curve) != nodes(fresh)
    assert nodes(curve) == pytest.approx(nodes(fresh), rel=1e-11)


@pytest.mark.parametrize("strip", STRIPS)
@pytest.mark.parametrize("bootstrap", CURVES)
def test_a_fixing_no_price_reads_leaves_a_built_curve_as_it_was(strip, bootstrap):
    build, fixing = STRIPS[strip]
    index, helpers, curve = build(bootstrap)
    before = nodes(curve)
    errors = [h.quote_error() for h in helpers]
    for date in UNREAD:
        index.add_fixing(date, fixing)
    assert nodes(curve) == before
    assert [h.quote_error() for h in helpers] == errors
    # today's fixing is read, and stored again as it is changes nothing more
    index.add_fixing(TODAY, fixing)
    read = nodes(curve)
    assert read != before
    index.add_fixing(TODAY, fixing)
    assert nodes(curve) == read


@pytest.mark.parametrize("bootstrap", CURVES)
def test_a_spot_ois_curve_does_not_read_todays_fixing(bootstrap):
    # €STR OIS settling two days after today: their first overnight rate fixes on the spot date
    settings = orvane.Settings()
    settings.set_evaluation_date(TODAY)
    estr = Estr(None, settings)
    helpers = [OISRateHelper(2, Period(n, unit), SimpleQuote(q), estr, 0, BusinessDayConvention.Following,
                             Frequency.Annual, Period(0, "Days"), settings)
               for n, unit, q in ((1, "Months", 0.0262), (1, "Years", 0.0250), (5, "Years", 0.0240))]
    curve = CURVES[bootstrap](TODAY, helpers)
    before = nodes(curve)
    estr.add_fixing(TODAY, 0.05)
    assert nodes(curve) == before


def test_a_refused_curve_answers_as_a_new_curve_once_todays_fixing_is_stored():
    # the 7Y swap typed in percent: the refusal's bracket figures depend on the first coupon's fixing
    quotes = (0.0236, 0.0241, 0.0247, 0.0255, 2.62)
    index, helpers, curve = euribor_curve("iterative", quotes)
    before = message(lambda: curve.discount(1.0))
    index.add_fixing(TODAY, 4.19)
    after = message(lambda: curve.discount(1.0))
    _, _, fresh = euribor_curve("iterative", quotes, fixing=4.19)
    assert after != before
    assert after == message(lambda: fresh.discount(1.0))
    assert all(message(h.quote_error) == after for h in helpers)


def bond_curve(bootstrap, settings):
    """Bonds of 2 years at 2.5% (99.2) and 5 years at 3.5% (101.0) issued 15 November 2023, semiannual 30/360, two
    settlement days, on a curve dated 15 February 2024."""
    def schedule(years):
        return Schedule(Date(15, 11, 2023), Date(15, 11, 2023 + years), Frequency.Semiannual, Calendar.target(),
                        BusinessDayConvention.Unadjusted)
    helpers = [FixedRateBondHelper(SimpleQuote(price), 2, 100.0, schedule(years), [coupon],
                                   DayCounter.thirty360_bond_basis(), BusinessDayConvention.Following, 100.0,
                                   BondPriceType.Clean, settings)
               for years, coupon, price in ((2, 0.025, 99.2), (5, 0.035, 101.0))]
    return helpers, CURVES[bootstrap](Date(15, 2, 2024), helpers)


@pytest.mark.parametrize("bootstrap", CURVES)
def test_a_bond_curve_follows_the_evaluation_date_through_the_settlement_date(bootstrap):
    settings = orvane.Settings()
    settings.set_evaluation_date(Date(15, 2, 2024))
    helpers, curve = bond_curve(bootstrap, settings)
    before = discounts(curve)
    settings.set_evaluation_date(Date(15, 3, 2024))
    after = discounts(curve)
    moved = orvane.Settings()
    moved.set_evaluation_date(Date(15, 3, 2024))
    _, fresh = bond_curve(bootstrap, moved)
    assert after != before
    assert after == pytest.approx(discounts(fresh), rel=1e-11)
    assert max(abs(h.quote_error()) for h in helpers) < 3e-7


def test_every_helper_answers_with_the_curve_refusal():
    # The curve keeps its reference date while the evaluation date moves a month before it: the helpers whose
    # dates follow it now start before the curve does. Each helper kind answers with the curve's refusal, not with
    # the bare complaint its own first read would give.
    settings = orvane.Settings()
    settings.set_evaluation_date(TODAY)
    six_months = Euribor(Period(6, "Months"), None, settings)
    three_months = Euribor(Period(3, "Months"), None, settings)
    helpers = [
        DepositRateHelper(SimpleQuote(0.0236), six_months),
        FraRateHelper(SimpleQuote(0.0238), Period(9, "Months"), three_months),
        FuturesRateHelper(SimpleQuote(97.5), Date(18, 3, 2026), 3, Calendar.target(),
                          BusinessDayConvention.ModifiedFollowing, False, DayCounter.actual360(), None,
                          FuturesType.Imm),
    ]
    helpers += [SwapRateHelper(SimpleQuote(q), Period(y, "Years"), Calendar.target(), Frequency.Annual,
                               BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), six_months)
                for y, q in ((2, 0.0246), (3, 0.0249), (5, 0.0255))]
    curve = PiecewiseYieldCurve(TODAY, helpers, A365)
    assert 0.0 < curve.discount(1.0) < 1.0
    settings.set_evaluation_date(Date(4, 2, 2025))
    refusal = message(lambda: curve.discount(1.0))
    assert "negative time" in refusal and "the 6M deposit quoted 0.0236" in refusal
    for h in helpers:
        assert message(h.quote_error) == refusal
        assert message(h.implied_quote) == refusal
