"""CDS bootstrap helpers from Python: the DefaultProbabilityHelper base, SpreadCdsHelper and UpfrontCdsHelper."""
import inspect
import re

import pytest

import orvane
from credit_market import A360, A365, TARGET, TODAY, Market
from orvane.instruments import PricingModel
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    DefaultProbabilityHelper,
    FlatForward,
    PiecewiseDefaultCurve,
    PiecewiseDefaultDensityCurve,
    RateHelper,
    SpreadCdsHelper,
    UpfrontCdsHelper,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DateGeneration, DayCounter, Frequency, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
SPREAD_ARGS = ("running_spread, tenor, settlement_days, calendar, frequency, payment_convention, rule, "
               "day_counter, recovery_rate, discount_curve, settings")
TERMS = ("model=PricingModel.Midpoint, settles_accrual=True, pays_at_default_time=True, start_date=None, "
         "last_period_day_counter=None, rebates_accrual=True")


@pytest.fixture
def market():
    return Market()


def upfront_helper(market, quote, years=5, **terms):
    return UpfrontCdsHelper(quote, 0.01, Period(years, "Years"), 0, TARGET, Frequency.Quarterly,
                            BusinessDayConvention.Following, DateGeneration.CDS2015, A360, 0.4, market.discount,
                            market.settings, **terms)


def test_hierarchy_and_registration(market):
    with pytest.raises(TypeError):
        DefaultProbabilityHelper()
    spread = market.spread_helper(SimpleQuote(0.01), 5)
    upfront = upfront_helper(market, SimpleQuote(0.02))
    for helper, cls in ((spread, SpreadCdsHelper), (upfront, UpfrontCdsHelper)):
        assert type(helper) is cls
        assert isinstance(helper, DefaultProbabilityHelper)
        assert not isinstance(helper, RateHelper)
    for cls in (DefaultProbabilityHelper, SpreadCdsHelper, UpfrontCdsHelper):
        assert cls.__module__ == "orvane.termstructures"
    names = orvane.termstructures.__all__
    position = names.index("FlatHazardRate")
    assert names[position + 1:position + 8] == [
        "InterpolatedHazardRateCurve", "InterpolatedDefaultDensityCurve", "PiecewiseDefaultDensityCurve",
        "DefaultProbabilityHelper", "SpreadCdsHelper", "UpfrontCdsHelper", "PiecewiseDefaultCurve",
    ]


def test_signatures_and_docstrings():
    assert str(inspect.signature(SpreadCdsHelper)) == f"({SPREAD_ARGS})"
    assert SpreadCdsHelper.with_terms.__text_signature__ == (
        f"({SPREAD_ARGS}, *, model=PricingModel.Midpoint, settles_accrual=True, pays_at_default_time=True, "
        f"start_date=None, "
        "last_period_day_counter=None, rebates_accrual=True)"
    )
    assert str(inspect.signature(SpreadCdsHelper.with_terms)) == f"({SPREAD_ARGS}, *, {TERMS})"
    assert UpfrontCdsHelper.__text_signature__ == (
        "(upfront, running_spread, tenor, settlement_days, calendar, frequency, payment_convention, rule, "
        "day_counter, recovery_rate, discount_curve, settings, *, upfront_settlement_days=3, "
        "model=PricingModel.Midpoint, "
        "settles_accrual=True, pays_at_default_time=True, start_date=None, last_period_day_counter=None, "
        "rebates_accrual=True)"
    )
    assert DefaultProbabilityHelper.__doc__.startswith("Shared base for every credit bootstrap helper.")
    assert SpreadCdsHelper.__doc__.startswith("Bootstrap helper fitting a CDS quoted as a running spread.")
    assert UpfrontCdsHelper.__doc__.startswith(
        "Bootstrap helper fitting an upfront CDS quote with explicit model conventions.")
    assert SpreadCdsHelper.with_terms.__doc__.startswith(
        "Build a helper with explicit pricing and accrual conventions.")
    summaries = {
        "latest_date": "Return the latest date the helper needs curve data at.",
        "pillar_date": "Return the date the curve node this helper sets sits at.",
        "implied_quote": "Return the quote implied by the linked, bootstrapped curve.",
    }
    for name, summary in summaries.items():
        method = getattr(DefaultProbabilityHelper, name)
        assert method.__doc__.startswith(summary)
        assert str(inspect.signature(method)) == "(self, /)"


def test_pillar_is_the_latest_date_and_one_day_later_under_isda(market):
    q = SimpleQuote(0.01)
    midpoint = market.spread_helper(q, 5)
    explicit_midpoint = market.spread_helper(q, 5, model=PricingModel.Midpoint)
    isda = market.spread_helper(q, 5, model=PricingModel.Isda)
    upfront_isda = upfront_helper(market, SimpleQuote(0.0), model=PricingModel.Isda)
    # 20 June 2028 is a Tuesday: the adjusted schedule end.
    assert midpoint.pillar_date() == Date(20, 6, 2028)
    assert explicit_midpoint.pillar_date() == midpoint.pillar_date()
    assert isda.pillar_date() == midpoint.pillar_date() + 1
    assert upfront_isda.pillar_date() == isda.pillar_date()
    for helper in (midpoint, isda, upfront_isda):
        assert helper.pillar_date() == helper.latest_date()
        assert helper.pillar_date() is not helper.pillar_date()


def test_implied_quote_before_any_curve_raises(market):
    for helper in (market.spread_helper(SimpleQuote(0.01), 5), upfront_helper(market, SimpleQuote(0.02))):
        with pytest.raises(orvane.OrvaneError) as info:
            helper.implied_quote()
        assert re.match(LOCATED, str(info.value))
        assert str(info.value).endswith(
            "the helper's credit default swap is built when the bootstrapping curve is set: a curve bootstraps, "
            "and sets its helpers, at its first read (its nodes, a probability or a rate), not at its construction")


def test_implied_quote_waits_for_the_curves_first_read_not_its_construction(market):
    helper = market.spread_helper(SimpleQuote(0.01), 5)
    curve = PiecewiseDefaultCurve(TODAY, [helper], A365)
    with pytest.raises(orvane.OrvaneError, match="at its first read .* not at its construction$"):
        helper.implied_quote()
    curve.survival_probability(1.0)
    assert helper.implied_quote() == pytest.approx(0.01, abs=1e-12)


def test_construction_errors():
    after_roll = Market(today=Date(21, 6, 2023))
    with pytest.raises(orvane.OrvaneError) as info:
        SpreadCdsHelper(SimpleQuote(0.01), Period(0, "Months"), 0, TARGET, Frequency.Quarterly,
                        BusinessDayConvention.Following, DateGeneration.CDS2015, A360, 0.4, after_roll.discount,
                        after_roll.settings)
    assert re.match(LOCATED, str(info.value))
    assert str(info.value).endswith("the CDS2015 contract quoted at a zero tenor on 2023-06-21 has already matured")
    # Before the June roll the same zero-tenor contract is still alive.
    Market().spread_helper(SimpleQuote(0.01), 0)

    no_date = Market()
    no_date.settings = orvane.Settings()
    with pytest.raises(orvane.OrvaneError, match="a relative-date helper always tracks an evaluation date"):
        no_date.spread_helper(SimpleQuote(0.01), 5)


def test_upfront_settlement_days(market):
    with pytest.raises(OverflowError):
        upfront_helper(market, SimpleQuote(0.02), upfront_settlement_days=-1)
    with pytest.raises(OverflowError):
        upfront_helper(market, SimpleQuote(0.02), upfront_settlement_days=2**32)
    q = SimpleQuote(0.02)
    omitted, three, ten = (upfront_helper(market, q), upfront_helper(market, q, upfront_settlement_days=3),
                           upfront_helper(market, q, upfront_settlement_days=10))
    # Each helper prices on the curve that links it (held weakly: the curves
    # are kept alive here); the fair upfront depends on its payment date.
    curves = [PiecewiseDefaultCurve(TODAY, [helper], A365) for helper in (omitted, three, ten)]
    for curve in curves:
        curve.calculate()
    assert omitted.implied_quote() == three.implied_quote()
    assert ten.implied_quote() != three.implied_quote()


def test_upfront_helpers_bootstrap_to_their_quotes(market):
    quotes = [SimpleQuote(u) for u in (-0.004, 0.0, 0.006, 0.012)]
    helpers = [upfront_helper(market, q, years) for q, years in zip(quotes, (1, 3, 5, 7))]
    curve = PiecewiseDefaultCurve(TODAY, helpers, A365)
    curve.calculate()
    for q, h in zip(quotes, helpers):
        assert h.implied_quote() == pytest.approx(q.value(), abs=1e-10)
    # The include-today's-cash-flows flag is restored after every valuation.
    assert market.settings.include_todays_cash_flows() is None


def test_quote_is_retained_and_re_drives_the_curve(market):
    quotes, helpers = market.spread_strip()
    curve = PiecewiseDefaultCurve(TODAY, helpers, A365)
    before = curve.data()
    quotes[3].set_value(0.0120)
    after = curve.data()
    # The nodes before the moved quote solve to the same values again.
    assert after[:4] == pytest.approx(before[:4], abs=1e-10)
    assert after[4] > before[4] + 1e-4
    assert helpers[3].implied_quote() == pytest.approx(0.0120, abs=1e-10)


def test_explicit_terms_reach_the_contract(market):
    q = SimpleQuote(0.01)
    default = market.spread_helper(q, 5)
    later = market.spread_helper(q, 5, start_date=Date(20, 9, 2023))
    no_accrual = market.spread_helper(q, 5, settles_accrual=False, pays_at_default_time=False,
                                      rebates_accrual=False, last_period_day_counter=DayCounter.actual365_fixed())
    # A start after the September roll pushes the maturity a quarter on.
    assert later.pillar_date() == Date(20, 12, 2028)
    curve = PiecewiseDefaultCurve(TODAY, [default], A365)
    curve.calculate()
    other = PiecewiseDefaultCurve(TODAY, [no_accrual], A365)
    # Repricing the same quote needs a different hazard rate.
    assert abs(other.data()[1] - curve.data()[1]) > 1e-6


JANUARY_2025 = Date(15, 1, 2025)


def january_helper(kind, quote, years, model, discount, settings):
    """A CDS2015 helper on weekends only, quarterly, 40% recovery, quoted on 15 January 2025."""
    args = (SimpleQuote(quote), Period(years, "Years"), 0, Calendar.weekends_only(), Frequency.Quarterly,
            BusinessDayConvention.Following, DateGeneration.CDS2015, A360, 0.4, discount, settings)
    if kind == "spread":
        return SpreadCdsHelper.with_terms(*args, model=model)
    return UpfrontCdsHelper(args[0], 0.01, *args[1:], model=model)


@pytest.mark.parametrize("model, curve_class", [
    (PricingModel.Midpoint, PiecewiseDefaultCurve),
    (PricingModel.Isda, PiecewiseDefaultCurve),
    (PricingModel.Midpoint, PiecewiseDefaultDensityCurve),
], ids=["midpoint", "isda", "midpoint-density"])
@pytest.mark.parametrize("kind, strip, refusal", [
    # refused at the 3Y by its solve: no hazard rate reprices a 500% spread or a 90% upfront
    ("spread", ((0.01, 1), (5.0, 3), (0.012, 5)), "bootstrap failed at pillar 2027-12-2"),
    ("upfront", ((0.01, 1), (0.9, 3), (0.02, 5)), "bootstrap failed at pillar 2027-12-2"),
    # refused before any solve: two helpers on one pillar
    ("spread", ((0.01, 1), (0.011, 3), (0.012, 3)), "more than one instrument with pillar 2027-12-2"),
], ids=["spread", "upfront", "one-pillar"])
def test_after_a_refused_bootstrap_every_helper_repeats_the_refusal(model, curve_class, kind, strip, refusal):
    # The helpers' contracts ran the refused bootstrap again inside their own pricing engine, and the 1Y helper
    # answered "bootstrap failed at pillar 2025-12-22 ...: pricing engine re-entered while it calculates; that
    # helper is the 1Y CDS, running spread, quoted 0.01", blaming a right quote. Before any solve the helpers were
    # not linked at all.
    settings = orvane.Settings()
    settings.set_evaluation_date(JANUARY_2025)
    discount = FlatForward(JANUARY_2025, 0.03, A365)
    helpers = [january_helper(kind, quote, years, model, discount, settings) for quote, years in strip]
    curve = curve_class(JANUARY_2025, helpers, A365)
    with pytest.raises(orvane.OrvaneError) as err:
        curve.calculate()
    message = str(err.value)
    assert re.match(LOCATED + re.escape(refusal), message), message
    assert "re-entered" not in message
    for helper in helpers:
        with pytest.raises(orvane.OrvaneError) as again:
            helper.implied_quote()
        assert str(again.value) == message, helper.pillar_date()


@pytest.mark.parametrize(
    "position, value, argument",
    [
        (0, 0.01, "running_spread"),
        (1, "5Y", "tenor"),
        (2, 2**31, "settlement_days"),
        (4, 4, "frequency"),
        (5, 0, "payment_convention"),
        (6, 8, "rule"),
        (9, None, "discount_curve"),
    ],
)
def test_argument_errors(market, position, value, argument):
    args = [SimpleQuote(0.01), Period(5, "Years"), 0, TARGET, Frequency.Quarterly, BusinessDayConvention.Following,
            DateGeneration.CDS2015, A360, 0.4, market.discount, market.settings]
    args[position] = value
    error = OverflowError if argument == "settlement_days" else TypeError
    with pytest.raises(error, match=argument):
        SpreadCdsHelper(*args)
    with pytest.raises(TypeError, match="model"):
        market.spread_helper(SimpleQuote(0.01), 5, model=1)
    with pytest.raises(TypeError):
        SpreadCdsHelper.with_terms(*args[:11], PricingModel.Isda)


def flat_strip_one_year_hazard(day, settlement_days=0):
    """The 1Y node of a mid-point curve over a flat 60 bp CDS2015 spread strip (1-10Y) quoted on `day`."""
    market = Market(today=day)
    helpers = [SpreadCdsHelper(SimpleQuote(0.006), Period(years, "Years"), settlement_days, TARGET,
                               Frequency.Quarterly, BusinessDayConvention.Following, DateGeneration.CDS2015, A360,
                               0.4, market.discount, market.settings)
               for years in (1, 2, 3, 5, 7, 10)]
    return PiecewiseDefaultCurve(day, helpers, A365).nodes()[1][1]


def test_a_mid_point_curve_quoted_the_day_before_a_coupon_date_is_its_neighbours():
    # the helpers' contracts, traded on 19 March, owe no coupon paid on 20 March
    before, after = flat_strip_one_year_hazard(Date(18, 3, 2024)), flat_strip_one_year_hazard(Date(20, 3, 2024))
    assert (before, after) == (0.010064029707000913, 0.01007807775325714)
    # the 1Y hazard rate moves by 1.4e-5 across the two days; 19 March once gave 1.346%
    assert before - 1e-5 < flat_strip_one_year_hazard(Date(19, 3, 2024)) < after
    # protection from 19 March on a trade of 18 March owes the coupon paid on 20 March
    assert flat_strip_one_year_hazard(Date(18, 3, 2024), settlement_days=1) == 0.010100956026361387
