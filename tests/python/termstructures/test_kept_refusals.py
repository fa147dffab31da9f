"""A refused curve keeps its refusal until one of its inputs changes: a re-read and every helper raise it again
(the C++ tests count that nothing is priced), and every input that can change the refusal tells the curve."""
import pytest

import interrupting
import orvane
from orvane.indexes import Estr, Euribor
from orvane.instruments import PricingModel
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    DepositRateHelper,
    FlatForward,
    FraRateHelper,
    IborIborBasisSwapRateHelper,
    JointYieldCurves,
    OISRateHelper,
    PiecewiseConvexMonotoneForward,
    PiecewiseDefaultCurve,
    PiecewiseYieldCurve,
    SpreadCdsHelper,
    SwapRateHelper,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DateGeneration, DayCounter, Frequency, Period

A365 = DayCounter.actual365_fixed()
TODAY = Date(12, 6, 2024)
SPOT = Date(14, 6, 2024)


def refusal_of(read):
    with pytest.raises(orvane.OrvaneError) as err:
        read()
    return str(err.value)


def without_place(message):
    """The message after its "file:line: " prefix: a curve refused on another's refusal quotes it inside its own."""
    return message.split(": ", 1)[1]


def euribor_strip(settings, quotes, forecast=None, discount=None):
    """A 3M deposit and annual 30/360 swaps on 6M Euribor: quotes[0] the deposit, then (years, quote) pairs."""
    six_months = Euribor(Period(6, "Months"), forecast, settings)
    helpers = [DepositRateHelper(quotes[0], Euribor(Period(3, "Months"), None, settings))]
    helpers += [SwapRateHelper(q, Period(y, "Years"), Calendar.target(), Frequency.Annual,
                               BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), six_months,
                               discount=discount)
                for y, q in quotes[1:]]
    return helpers


def market_strip():
    settings = orvane.Settings()
    settings.set_evaluation_date(TODAY)
    quotes = [SimpleQuote(0.0375)] + [(y, SimpleQuote(0.032 + 0.0004 * y)) for y in (1, 2, 3, 5, 7, 10, 15, 20)]
    return settings, quotes


CURVES = {
    "iterative": lambda helpers: PiecewiseYieldCurve(SPOT, helpers, A365),
    "global": lambda helpers: PiecewiseYieldCurve(SPOT, helpers, A365, "LogLinear", "global"),
    "local": lambda helpers: PiecewiseConvexMonotoneForward(SPOT, helpers, A365, "local"),
}


@pytest.mark.parametrize("bootstrap", CURVES)
def test_a_refusal_stands_until_a_quote_changes_and_goes_with_its_correction(bootstrap):
    settings, quotes = market_strip()
    helpers = euribor_strip(settings, quotes)
    curve = CURVES[bootstrap](helpers)
    wrong = quotes[5][1]
    wrong.set_value(3.6)  # the 7Y typed in percent
    refusal = refusal_of(lambda: curve.discount(1.0))
    for helper in helpers:
        assert refusal_of(helper.quote_error) == refusal
        assert refusal_of(helper.implied_quote) == refusal
    assert refusal_of(lambda: curve.discount(1.0)) == refusal
    wrong.set_value(0.0348)
    assert 0.0 < curve.discount(1.0) < 1.0
    assert max(abs(h.quote_error()) for h in helpers) < 3e-7
    wrong.set_value(3.6)
    assert refusal_of(lambda: curve.discount(1.0)) == refusal


def test_an_evaluation_date_that_moves_the_helpers_tells_a_refused_curve():
    # Spot on Friday 3 February 2023: one month and four weeks end on the same day, and the two deposits share a
    # pillar; spot on Friday 3 March, they end on 3 and 31 March.
    settings = orvane.Settings()
    settings.set_evaluation_date(Date(1, 2, 2023))
    helpers = [DepositRateHelper(SimpleQuote(0.025), Euribor(Period(1, "Months"), None, settings)),
               DepositRateHelper(SimpleQuote(0.0251), Euribor(Period(4, "Weeks"), None, settings)),
               DepositRateHelper(SimpleQuote(0.026), Euribor(Period(3, "Months"), None, settings))]
    for make in (lambda: PiecewiseYieldCurve(Date(1, 2, 2023), helpers, A365),
                 lambda: PiecewiseConvexMonotoneForward(Date(1, 2, 2023), helpers, A365, "local")):
        settings.set_evaluation_date(Date(1, 2, 2023))
        curve = make()
        assert "2023-03-03" in refusal_of(lambda: curve.discount(0.1))
        settings.set_evaluation_date(Date(1, 3, 2023))
        assert 0.0 < curve.discount(0.1) < 1.0


@pytest.mark.parametrize("bootstrap", ["iterative", "local"])
def test_a_curve_the_helpers_read_tells_a_refused_curve_when_it_changes(bootstrap):
    # Euribor swaps discounted on an OIS curve that refuses a mistyped quote: the Euribor curve refuses with the
    # OIS curve's message until that quote is corrected.
    settings = orvane.Settings()
    settings.set_evaluation_date(TODAY)
    estr = Estr(None, settings)
    tenors = (1, 2, 3, 5, 10, 20, 25)
    ois_quotes = [SimpleQuote(0.0375 - 0.0004 * y) for y in tenors]
    ois_helpers = [OISRateHelper(2, Period(y, "Years"), q, estr, 0, BusinessDayConvention.Following,
                                 Frequency.Annual, Period(0, "Days"), settings)
                   for y, q in zip(tenors, ois_quotes)]
    ois = CURVES[bootstrap](ois_helpers)
    ois_quotes[3].set_value(3.5)
    _, quotes = market_strip()
    curve = CURVES[bootstrap](euribor_strip(settings, quotes, discount=ois))
    refusal = refusal_of(lambda: ois.discount(1.0))
    assert without_place(refusal) in refusal_of(lambda: curve.discount(1.0))
    ois_quotes[3].set_value(0.0355)
    assert 0.0 < curve.discount(1.0) < 1.0


def test_a_joint_refusal_stands_for_both_members_until_a_quote_of_either_changes():
    # Member 0 a 3M deposit and 3M FRAs, member 1 a 6M deposit, tied by 3M/6M basis swaps on a flat discount curve.
    today = Date(10, 1, 2024)
    settings = orvane.Settings()
    settings.set_evaluation_date(today)
    discount = FlatForward(today, 0.025, A365)
    e3m = Euribor(Period(3, "Months"), None, settings)
    e6m = Euribor(Period(6, "Months"), None, settings)
    first_quotes = [SimpleQuote(r) for r in (0.030, 0.031, 0.033, 0.035, 0.037)]
    first = [DepositRateHelper(first_quotes[0], e3m)] + [
        FraRateHelper(q, Period(m, "Months"), e3m) for q, m in zip(first_quotes[1:], (6, 18, 33, 57))]
    second_quote = SimpleQuote(0.032)
    second = [DepositRateHelper(second_quote, e6m)]
    basis = [IborIborBasisSwapRateHelper(SimpleQuote(s), Period(y, "Years"), 2, Calendar.target(),
                                         BusinessDayConvention.ModifiedFollowing, False, e3m, e6m, discount, side)
             for y, s, side in ((2, -0.0012, True), (3, -0.0013, False), (4, -0.0014, True), (5, -0.0015, False))]
    joint = JointYieldCurves(today, first, second, basis, A365)
    members = (joint.curve(0), joint.curve(1))
    first_quotes[0].set_value(-5.0)
    refusal = refusal_of(lambda: members[1].discount(1.0))
    assert refusal_of(lambda: members[0].discount(1.0)) == refusal
    for helper in first + second:
        assert refusal_of(helper.quote_error) == refusal
    second_quote.set_value(0.0321)  # a quote of the other member: the joint solve runs again, and refuses
    assert refusal_of(lambda: members[0].discount(1.0))
    first_quotes[0].set_value(0.030)
    assert 0.0 < members[0].discount(1.0) < 1.0
    assert 0.0 < members[1].discount(1.0) < 1.0


def test_a_refused_credit_curve_stands_until_its_discount_curve_or_a_spread_changes():
    settings = orvane.Settings()
    settings.set_evaluation_date(TODAY)
    _, quotes = market_strip()
    discount = PiecewiseYieldCurve(TODAY, euribor_strip(settings, quotes), A365)
    spreads = [SimpleQuote(s) for s in (0.005, 0.0065, 0.008, 0.01)]
    helpers = [SpreadCdsHelper.with_terms(q, Period(y, "Years"), 0, Calendar.weekends_only(), Frequency.Quarterly,
                                          BusinessDayConvention.Following, DateGeneration.CDS2015,
                                          DayCounter.actual360(), 0.4, discount, settings,
                                          model=PricingModel.Midpoint)
               for q, y in zip(spreads, (1, 2, 3, 5))]
    curve = PiecewiseDefaultCurve(TODAY, helpers, A365)
    quotes[4][1].set_value(-3.0)  # the discount curve refuses: so does the credit curve, with its message
    refusal = refusal_of(curve.calculate)
    assert without_place(refusal_of(lambda: discount.discount(1.0))) in refusal
    for helper in helpers:
        assert refusal_of(helper.implied_quote) == refusal
    quotes[4][1].set_value(0.034)
    curve.calculate()
    spreads[2].set_value(-0.01)  # no hazard rate reprices a negative spread
    refusal = refusal_of(curve.calculate)
    assert refusal_of(helpers[0].implied_quote) == refusal
    spreads[2].set_value(0.008)
    curve.calculate()


def test_an_interrupted_refusal_keeps_nothing_and_the_next_read_refuses_alike():
    # The local strip whose refusal takes about a second: its solves stall, then a removal search runs.
    def make():
        settings = orvane.Settings()
        settings.set_evaluation_date(TODAY)
        quotes = [SimpleQuote(0.02517)] + [(y, SimpleQuote(q)) for y, q in
                                           ((14, 0.03542), (16, 0.03589), (38, 0.001), (46, 0.03975),
                                            (59, 0.04104))]
        return PiecewiseConvexMonotoneForward(SPOT, euribor_strip(settings, quotes), A365, "local")

    refusal = refusal_of(lambda: make().discount(1.0))
    curve = make()
    interrupting.assert_interrupted(lambda: curve.discount(1.0), delay=0.3)
    assert refusal_of(lambda: curve.discount(1.0)) == refusal
