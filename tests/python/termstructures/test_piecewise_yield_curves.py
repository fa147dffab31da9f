"""Bootstrapped yield curves: construction rules, node introspection and agreement between conventions."""
import inspect
import math
import random
import re
import time

import pytest

import orvane
from interrupting import assert_interrupted
from orvane.indexes import Estr, Euribor
from orvane.instruments import MakeVanillaSwap
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    BondPriceType,
    DepositRateHelper,
    FixedRateBondHelper,
    FraRateHelper,
    FuturesRateHelper,
    FuturesType,
    IterativeBootstrapOptions,
    OISRateHelper,
    PiecewiseConvexMonotoneForward,
    PiecewiseCubicZero,
    PiecewiseFlatForward,
    PiecewiseLinearForward,
    PiecewiseLinearZero,
    PiecewiseLogLinearDiscount,
    PiecewiseYieldCurve,
    SwapRateHelper,
    YieldTermStructure,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period, Schedule

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
TODAY = Date(15, 1, 2024)
SPOT = Date(17, 1, 2024)
A365 = DayCounter.actual365_fixed()
SWAP_QUOTES = [(1, 0.034), (2, 0.032), (3, 0.031), (5, 0.030), (7, 0.0305), (10, 0.031), (20, 0.0325), (30, 0.033)]
NAMED = [PiecewiseLogLinearDiscount, PiecewiseLinearZero, PiecewiseCubicZero, PiecewiseLinearForward,
         PiecewiseFlatForward, PiecewiseConvexMonotoneForward]


@pytest.fixture
def settings():
    s = orvane.Settings()
    s.set_evaluation_date(TODAY)
    return s


@pytest.fixture
def euribor6m(settings):
    return Euribor(Period(6, "Months"), None, settings)


def swap_helper(quote, years, index):
    return SwapRateHelper(quote, Period(years, "Years"), Calendar.target(), Frequency.Annual,
                          BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), index)


@pytest.fixture
def strip(settings, euribor6m):
    """A 3M deposit and EUR par swaps: (helpers, swap quotes by tenor in years)."""
    quotes = {y: SimpleQuote(r) for y, r in SWAP_QUOTES}
    helpers = [DepositRateHelper(SimpleQuote(0.035), Euribor(Period(3, "Months"), None, settings))]
    helpers += [swap_helper(quotes[y], y, euribor6m) for y, _ in SWAP_QUOTES]
    return helpers, quotes


def test_classes_are_curves_with_documented_signatures():
    for cls in [PiecewiseYieldCurve] + NAMED:
        assert issubclass(cls, YieldTermStructure)
        assert cls.__module__ == "orvane.termstructures"
    assert str(inspect.signature(PiecewiseYieldCurve)) == (
        "(reference_date, helpers, day_counter, interpolation='LogLinear', bootstrap='iterative', "
        "additional_helpers=None, *, additional_penalties=None, additional_dates=None, "
        "additional_variables=None, iterative_options=None)")
    assert str(inspect.signature(PiecewiseFlatForward)) == "(reference_date, helpers, day_counter, iterative_options=None)"
    assert str(inspect.signature(PiecewiseConvexMonotoneForward)) == (
        "(reference_date, helpers, day_counter, bootstrap='iterative', iterative_options=None)")
    assert PiecewiseLogLinearDiscount.data.__doc__.startswith(
        "Return the bootstrapped node values, triggering the lazy bootstrap.")
    assert PiecewiseLogLinearDiscount.dates.__doc__.startswith(
        "Return the bootstrapped node dates, triggering the lazy bootstrap.")


def test_one_deposit_curve_discounts_its_maturity_at_the_simple_rate(settings):
    index = Euribor(Period(6, "Months"), None, settings)
    r = 0.0375
    helper = DepositRateHelper(SimpleQuote(r), index)
    start, end = helper.earliest_date(), helper.maturity_date()
    assert start == index.value_date(index.fixing_date(start))
    curve = PiecewiseLogLinearDiscount(start, [helper], A365)
    tau = DayCounter.actual360().year_fraction(start, end)
    assert curve.discount_date(end) == pytest.approx(1.0 / (1.0 + r * tau), abs=1e-11)
    assert curve.reference_date() == start
    assert curve.dates() == [start, end]
    assert helper.implied_quote() == pytest.approx(r, abs=1e-12)


def test_par_swaps_off_the_curve_reprice_their_quotes(settings, euribor6m, strip):
    helpers, quotes = strip
    curve = PiecewiseLogLinearDiscount(SPOT, helpers, A365)
    forecasting = Euribor(Period(6, "Months"), curve, settings)
    for years in (2, 5, 10, 30):
        swap = MakeVanillaSwap(Period(years, "Years"), forecasting, settings).build()
        assert swap.fair_rate() == pytest.approx(quotes[years].value(), abs=1e-12)
        assert swap.npv() == pytest.approx(0.0, abs=1e-12)
        fixed = MakeVanillaSwap(Period(years, "Years"), forecasting, settings, fixed_rate=quotes[years].value()).build()
        assert fixed.npv() == pytest.approx(0.0, abs=1e-12)


def test_node_introspection(strip):
    helpers, _ = strip
    discount = PiecewiseLogLinearDiscount(SPOT, helpers, A365)
    zero = PiecewiseLinearZero(SPOT, helpers, A365)
    assert discount.data()[0] == 1.0
    assert zero.data()[0] == zero.data()[1]
    for curve in (discount, zero):
        dates = curve.dates()
        assert len(dates) == len(helpers) + 1
        assert dates[0] == SPOT
        assert dates[1:] == [h.pillar_date() for h in helpers]  # the strip is in maturity order
        assert len(curve.data()) == len(dates)
    # the deposit's node depends on that node alone: the same discount in both conventions
    t = A365.year_fraction(SPOT, discount.dates()[1])
    assert math.exp(-zero.data()[1] * t) == pytest.approx(discount.data()[1], rel=1e-12)


def test_conventions_and_algorithms_agree_on_one_strip(strip):
    helpers, _ = strip
    reference = PiecewiseLogLinearDiscount(SPOT, helpers, A365)
    others = [
        PiecewiseFlatForward(SPOT, helpers, A365),
        PiecewiseYieldCurve(SPOT, helpers, A365),
        PiecewiseYieldCurve(SPOT, helpers, A365, bootstrap="global"),
    ]
    grid = [0.1 * k for k in range(1, 300)]
    for other in others:
        for t in grid:
            assert other.discount(t) == pytest.approx(reference.discount(t), abs=1e-11)
    # the pillars agree tightly whatever the interpolation between them
    # (the local bootstrap fits window by window, and a later window moves earlier sections slightly)
    for other, tol in [(PiecewiseLinearZero(SPOT, helpers, A365), 1e-12), (PiecewiseCubicZero(SPOT, helpers, A365), 1e-12),
                       (PiecewiseLinearForward(SPOT, helpers, A365), 1e-12),
                       (PiecewiseConvexMonotoneForward(SPOT, helpers, A365), 1e-12),
                       (PiecewiseConvexMonotoneForward(SPOT, helpers, A365, "local"), 1e-8),
                       (PiecewiseYieldCurve(SPOT, helpers, A365, "Linear", "global"), 1e-12)]:
        other.discount(0.0)
        for h in helpers:
            assert h.quote_error() == pytest.approx(0.0, abs=tol), type(other)


def test_flat_forward_data_are_forwards(strip):
    helpers, _ = strip
    flat = PiecewiseFlatForward(SPOT, helpers, A365)
    discount = PiecewiseLogLinearDiscount(SPOT, helpers, A365)
    times = [A365.year_fraction(SPOT, d) for d in discount.dates()]
    dfs = discount.data()
    fwd = flat.data()
    for i in range(1, len(times)):
        assert fwd[i] == pytest.approx(math.log(dfs[i - 1] / dfs[i]) / (times[i] - times[i - 1]), rel=1e-9)


def test_construction_messages_in_order(strip):
    helpers, _ = strip
    opts = IterativeBootstrapOptions()
    cases = [
        # options with another bootstrap come first, even before the bootstrap name is checked
        (dict(bootstrap="global", iterative_options=opts), 'iterative_options require bootstrap="iterative"'),
        (dict(bootstrap="nope", iterative_options=opts), 'iterative_options require bootstrap="iterative"'),
        # the global strategy is checked before the interpolation
        (dict(interpolation="Cubic", bootstrap="global", additional_penalties=1), "additional_penalties must be callable"),
        (dict(bootstrap="global", additional_penalties=1, additional_dates=2), "additional_penalties must be callable"),
        (dict(bootstrap="global", additional_dates=2), "additional_dates must be callable"),
        (dict(interpolation="Cubic", bootstrap="global"), 'bootstrap="global" supports LogLinear or Linear'),
        (dict(interpolation="cubic", bootstrap="global"), 'unknown interpolation "cubic", expected LogLinear, Linear or Cubic'),
        (dict(additional_helpers=helpers[:1]), "additional_helpers, additional_penalties, additional_dates and "
                                               'additional_variables require bootstrap="global"'),
        (dict(additional_dates=lambda: [], interpolation="x"), "additional_helpers, additional_penalties, "
                                                              'additional_dates and additional_variables require bootstrap="global"'),
        (dict(interpolation='Log"Linear'), r'unknown interpolation "Log\"Linear", expected LogLinear, Linear or Cubic'),
        (dict(bootstrap="Iterative"), 'unknown bootstrap "Iterative", expected iterative or global'),
    ]
    for kwargs, message in cases:
        with pytest.raises(orvane.OrvaneError) as err:
            PiecewiseYieldCurve(SPOT, helpers, A365, **kwargs)
        assert str(err.value) == message, kwargs
    PiecewiseYieldCurve(SPOT, helpers, A365, additional_helpers=[])
    with pytest.raises(orvane.OrvaneError, match='^iterative_options require bootstrap="iterative"$'):
        PiecewiseConvexMonotoneForward(SPOT, helpers, A365, "local", opts)
    with pytest.raises(orvane.OrvaneError, match='^unknown bootstrap "global", expected iterative or local$'):
        PiecewiseConvexMonotoneForward(SPOT, helpers, A365, "global")
    for make in [lambda: PiecewiseYieldCurve(SPOT, [], A365), lambda: PiecewiseYieldCurve(SPOT, [], A365, bootstrap="global")] + [
            (lambda cls=cls: cls(SPOT, [], A365)) for cls in NAMED]:
        with pytest.raises(orvane.OrvaneError, match=LOCATED + "no bootstrap helpers given$"):
            make()
    with pytest.raises(TypeError):
        PiecewiseYieldCurve(SPOT, helpers, A365, additional_variables=opts)
    with pytest.raises(TypeError):
        PiecewiseLogLinearDiscount(SPOT, [SimpleQuote(1.0)], A365)


def test_bootstrap_is_lazy_and_follows_quotes(strip, euribor6m):
    helpers, quotes = strip
    bad = SimpleQuote(float("nan"))
    curve = PiecewiseLogLinearDiscount(SPOT, helpers[:3] + [swap_helper(bad, 4, euribor6m)], A365)
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        curve.discount(1.0)
    curve.max_date()  # never raises
    bad.set_value(0.031)
    assert 0.0 < curve.discount(1.0) < 1.0

    curve = PiecewiseLogLinearDiscount(SPOT, helpers, A365)
    before = curve.discount(10.0)
    quotes[10].set_value(0.035)
    assert curve.discount(10.0) < before
    quotes[10].set_value(0.031)
    assert curve.discount(10.0) == pytest.approx(before, abs=1e-12)


def test_iterative_options_reach_the_bootstrap(strip):
    helpers, _ = strip
    # a first bracket that excludes every solution and may not widen
    tight = IterativeBootstrapOptions(min_value=0.999, max_value=1.5)
    curve = PiecewiseLogLinearDiscount(SPOT, helpers, A365, tight)
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        curve.data()
    relaxed = IterativeBootstrapOptions(min_value=0.999, max_value=1.5, dont_throw=True)
    assert len(PiecewiseLogLinearDiscount(SPOT, helpers, A365, relaxed).data()) == len(helpers) + 1
    widened = IterativeBootstrapOptions(min_value=0.9, max_value=1.0, max_attempts=10)
    ref = PiecewiseLogLinearDiscount(SPOT, helpers, A365)
    assert PiecewiseYieldCurve(SPOT, helpers, A365, iterative_options=widened).discount(20.0) == pytest.approx(
        ref.discount(20.0), abs=1e-12)


def test_unregistered_convexity_quote_does_not_rebootstrap(settings):
    index = Euribor(Period(3, "Months"), None, settings)
    conv = SimpleQuote(0.0)
    price = SimpleQuote(96.5)
    futures = FuturesRateHelper.from_index(price, Date(20, 3, 2024), index, conv, FuturesType.Imm,
                                           register_conv_adj=False)
    deposit = DepositRateHelper(SimpleQuote(0.035), index)
    curve = PiecewiseLogLinearDiscount(SPOT, [deposit, futures], A365)
    end = futures.maturity_date()
    before = curve.discount_date(end)
    conv.set_value(0.01)
    assert curve.discount_date(end) == before  # the change was not heard
    price.set_value(96.5 + 1e-9)  # any heard change re-bootstraps, now reading the adjustment
    assert curve.discount_date(end) != pytest.approx(before, abs=1e-6)


def test_attempts_that_would_repeat_stop_with_the_same_error(strip):
    helpers, _ = strip
    once = IterativeBootstrapOptions(min_value=0.999, max_value=1.5)
    with pytest.raises(orvane.OrvaneError, match=LOCATED) as first:
        PiecewiseLogLinearDiscount(SPOT, helpers, A365, once).data()
    # unit factors never widen the bracket: every further attempt would be the first again
    endless = IterativeBootstrapOptions(min_value=0.999, max_value=1.5, max_attempts=2**31, max_factor=1.0,
                                        min_factor=1.0)
    started = time.monotonic()
    with pytest.raises(orvane.OrvaneError, match=LOCATED) as repeated:
        PiecewiseLogLinearDiscount(SPOT, helpers, A365, endless).data()
    assert time.monotonic() - started < 5.0
    assert str(repeated.value) == str(first.value)


def test_ctrl_c_ends_a_long_bootstrap(strip):
    helpers, _ = strip
    # a bracket that widens by a hair per attempt: a practically endless search
    crawling = IterativeBootstrapOptions(min_value=0.999, max_value=1.5, max_attempts=2**31, max_factor=1.0 + 1e-15,
                                         min_factor=1.0)
    curve = PiecewiseLogLinearDiscount(SPOT, helpers, A365, crawling)
    assert_interrupted(curve.data, delay=0.3)


# ---- a finished curve reprices every helper, or the bootstrap fails ----

REPRICING = (r"^core/termstructures/bootstrap_helper\.cpp:\d+: {} bootstrap does not reprice its helpers: the .+? "
             r"\(maturity (\S+), pillar (\S+)\) misses its quote by (\S+) \(tolerance 0\.0000003\)$")
# what a forced-positive convex-monotone curve adds to a failure when a section needs a negative average
FLOORED_CAUSE = (r"; the convex-monotone section ending (\S+) needs an average forward of (-\S+), which its shape floored "
                 r"at zero cannot keep \(the discount factor would jump at its ends\); bootstrap such a strip on another "
                 r"interpolation(?:$|;)")
# a quote whose removal, a refusal reports, lets the other helpers fit: its quote, dates and the miss of their curve
REMOVAL = (r"without the quote of the .+? quoted (\S+) \(maturity (\S+), pillar (\S+)\)(?:, the other helpers fit)?, "
           r"on a curve that misses it by ([^;\s]+)")
# where that report starts
EVIDENCE = r"; (?:without the quote of|the other helpers fit without|leaving out one quote at a time|no quote could be)"


def removals(message):
    """{(maturity, pillar, quote): miss} of the quotes a refusal reports the other helpers fit without."""
    return {(m, p, float(q)): float(miss) for q, m, p, miss in re.findall(REMOVAL, message)}


def removed(helper):
    """How `removals` keys a helper: its dates and its quote (two helpers may share the dates)."""
    return iso(helper.maturity_date()), iso(helper.pillar_date()), helper.quote_value()


def before_evidence(message):
    """The refusal without the report of the removals tried."""
    found = re.search(EVIDENCE, message)
    return message[:found.start()] if found else message
ESTR_TENORS = [(1, "Weeks"), (1, "Months"), (3, "Months"), (6, "Months"), (1, "Years"), (2, "Years"), (5, "Years"),
               (10, "Years"), (30, "Years")]
ESTR_2024 = [0.0390, 0.0389, 0.0385, 0.0375, 0.0355, 0.0310, 0.0265, 0.0260, 0.0245]


def ois_helper(settings, index, quote, n, unit, settlement_days=2):
    return OISRateHelper(settlement_days, Period(n, unit), quote, index, 0, BusinessDayConvention.Following,
                         Frequency.Annual, Period(0, "Days"), settings)


def estr_strip(settings, shift):
    """The 2024 strip shifted by `shift`: (helpers, quotes)."""
    index = Estr(None, settings)
    quotes = [SimpleQuote(r + shift) for r in ESTR_2024]
    return [ois_helper(settings, index, q, n, u) for (n, u), q in zip(ESTR_TENORS, quotes)], quotes


def overnight_and_one_year(overnight, one_year):
    """An overnight OIS from today and a spot 1Y OIS, on 15 Jun 2021: (helpers, quotes)."""
    settings = orvane.Settings()
    settings.set_evaluation_date(Date(15, 6, 2021))
    index = Estr(None, settings)
    quotes = [SimpleQuote(overnight), SimpleQuote(one_year)]
    return [ois_helper(settings, index, quotes[0], 1, "Days", 0), ois_helper(settings, index, quotes[1], 1, "Years")], quotes


def worst_miss(helpers):
    return max(abs(h.quote_error()) for h in helpers)


def iso(d):
    return f"{d.year:04}-{d.month:02}-{d.day:02}"


JUNE_2021 = Date(15, 6, 2021)


def test_curves_that_cannot_carry_their_quotes_fail_naming_the_worst_helper(settings):
    eleven, _ = estr_strip(settings, 0.09)  # 30Y at 11.45%
    negative_then_positive, _ = overnight_and_one_year(-0.005, 0.005)
    positive_then_negative, _ = overnight_and_one_year(0.002, -0.001)
    cases = [
        # linear discount factors cannot carry the 30-year quote: the minimiser stops at a stationary point
        ("global", lambda: PiecewiseYieldCurve(TODAY, eleven, A365, "Linear", "global"), eleven[-1], 1.90e-3, None),
        # the forced-positive convex-monotone forwards cannot go below zero: the section that needs it is named
        ("iterative", lambda: PiecewiseConvexMonotoneForward(JUNE_2021, negative_then_positive, A365),
         negative_then_positive[0], 4.92e-4, negative_then_positive[0]),
        # the local bootstrap proves it before any solve: no curve of non-negative forwards meets the section's quote
        ("local", lambda: PiecewiseConvexMonotoneForward(JUNE_2021, negative_then_positive, A365, "local"),
         negative_then_positive[0], None, negative_then_positive[0]),
        # the 1Y OIS starts at spot, inside the section after the overnight one's pillar, where the proof bounds no
        # discount factor: the solves refuse it
        ("local", lambda: PiecewiseConvexMonotoneForward(JUNE_2021, positive_then_negative, A365, "local"),
         positive_then_negative[1], 1.06e-3, positive_then_negative[1]),
    ]
    for bootstrap, make, worst, miss, section in cases:
        curve = make()
        with pytest.raises(orvane.OrvaneError) as err:
            curve.discount(1.0)
        message = str(err.value)
        if section is not None:
            cause = re.search(FLOORED_CAUSE, message)
            assert cause and cause.group(1) == iso(section.pillar_date()), message
            message = message[:cause.start()]
        if miss is None:
            proved = (r"^core/termstructures/local_bootstrap\.cpp:\d+: bootstrap failed at pillar {} \(maturity {}\): no "
                      r"curve with non-negative forwards reprices its quote within 0\.0000003 together with the quotes "
                      r"before it; that helper is the \S+ OIS quoted \S+$").format(iso(worst.pillar_date()),
                                                                           iso(worst.maturity_date()))
            assert re.match(proved, message), str(err.value)
            # two helpers: the one left would not make a curve of this bootstrap
            assert str(err.value).endswith("; no quote could be left out for the others to be refitted")
            continue
        if bootstrap == "global":
            # no quote is wrong: the curve cannot carry the strip; the others fit without the 30Y (and without the
            # 10Y), and the report says the search stopped at the first removal that fits
            assert removals(message), message
            assert "; the search left out only: " in message, message
            message = before_evidence(message)
        found = re.match(REPRICING.format(bootstrap), message)
        assert found, str(err.value)
        maturity, pillar, error = found.groups()
        assert (maturity, pillar) == (iso(worst.maturity_date()), iso(worst.pillar_date())), bootstrap
        assert abs(float(error)) == pytest.approx(miss, rel=0.01), bootstrap
    # log-linear discount factors carry the same 11% strip, globally and pillar by pillar
    for curve in (PiecewiseYieldCurve(TODAY, eleven, A365, "LogLinear", "global"), PiecewiseYieldCurve(TODAY, eleven, A365)):
        curve.discount(1.0)
        assert worst_miss(eleven) < 1e-11


def test_a_refused_curve_builds_once_its_quotes_can_be_carried_and_back(settings):
    eleven, quotes = estr_strip(settings, 0.09)
    overnight, overnight_quotes = overnight_and_one_year(-0.005, 0.005)
    cases = [
        ("global", PiecewiseYieldCurve(TODAY, eleven, A365, "Linear", "global"), eleven, quotes,
         [r + 0.09 for r in ESTR_2024], [r + 0.05 for r in ESTR_2024]),
        ("iterative", PiecewiseConvexMonotoneForward(JUNE_2021, overnight, A365), overnight, overnight_quotes,
         [-0.005, 0.005], [0.002, 0.005]),
    ]
    for bootstrap, curve, helpers, quotes, refused, carried in cases:
        for rates in (refused, carried, refused):
            for q, r in zip(quotes, rates):
                q.set_value(r)
            if rates is refused:
                # a curve that built starts from its nodes, then afresh, and still cannot carry the quotes
                with pytest.raises(orvane.OrvaneError, match=REPRICING.format(bootstrap).rstrip("$")):
                    curve.discount(1.0)
            else:
                curve.discount(1.0)
                assert worst_miss(helpers) < 1e-13, bootstrap


# Discount factors at the pillars of the strip fixture, as the curves built them before the repricing check:
# a curve that reprices builds the same, bit for bit.
PINNED_DISCOUNTS = {
    "local": [
        "0x1.fb828bde4afa3p-1", "0x1.ef2a16c70e5c2p-1", "0x1.e0aff23e156cap-1", "0x1.d338df5efefc1p-1",
        "0x1.b9d1519415defp-1", "0x1.9eee211348903p-1", "0x1.791d1b6388a98p-1", "0x1.0c5b5f3b8b9f4p-1",
        "0x1.7da3b0dd83a0ap-2",
    ],
    "iterative": [
        "0x1.fb828bde4afa4p-1", "0x1.ef2a16c70e5c2p-1", "0x1.e0aff23e156cbp-1", "0x1.d338df5efefbfp-1",
        "0x1.b9d1518065021p-1", "0x1.9eee1fc7b6e29p-1", "0x1.791d18ae56a37p-1", "0x1.0c5b68a0762fep-1",
        "0x1.7da3be5b8b862p-2",
    ],
    "cubic": [
        "0x1.fb828bde4afa3p-1", "0x1.ef2a16c70e5c2p-1", "0x1.e0aff23e156ccp-1", "0x1.d338df5efefc0p-1",
        "0x1.b9d04f2879ef5p-1", "0x1.9eec88e73f38cp-1", "0x1.791dbd6a90537p-1", "0x1.0c2cd0f1e4218p-1",
        "0x1.7d1012fb8fe1ep-2",
    ],
    "global": [
        "0x1.fb828bde4afa3p-1", "0x1.ef2a16c70e5c2p-1", "0x1.e0aff23e156cbp-1", "0x1.d338df5efefc1p-1",
        "0x1.b9d0418c5b21fp-1", "0x1.9eec5f2a28252p-1", "0x1.7916f67342acep-1", "0x1.0b8f059051733p-1",
        "0x1.7b41d5e281a02p-2",
    ],
}


def test_curves_that_reprice_build_the_same_bit_for_bit(strip):
    helpers, _ = strip
    curves = {
        "local": PiecewiseConvexMonotoneForward(SPOT, helpers, A365, "local"),
        "iterative": PiecewiseConvexMonotoneForward(SPOT, helpers, A365),
        "cubic": PiecewiseYieldCurve(SPOT, helpers, A365, "Cubic"),
        "global": PiecewiseYieldCurve(SPOT, helpers, A365, "Linear", "global"),
    }
    for name, curve in curves.items():
        assert [curve.discount_date(h.pillar_date()).hex() for h in helpers] == PINNED_DISCOUNTS[name], name


def jagged_strip(kind, rates):
    """A Euribor strip on 26 Dec 2026: "short" is a 3M deposit, six FRAs on 6M and 3/5/10Y swaps; "long" a 6M
    deposit and 1-30Y swaps; `rates` in that order."""
    today = Date(26, 12, 2026)
    s = orvane.Settings()
    s.set_evaluation_date(today)
    e6, e3 = Euribor(Period(6, "Months"), None, s), Euribor(Period(3, "Months"), None, s)
    if kind == "short":
        helpers = [DepositRateHelper(SimpleQuote(rates[0]), e3)]
        helpers += [FraRateHelper(SimpleQuote(r), Period(m, "Months"), e6)
                    for m, r in zip((1, 3, 6, 9, 12, 18), rates[1:7])]
        helpers += [swap_helper(SimpleQuote(r), y, e6) for y, r in zip((3, 5, 10), rates[7:])]
    else:
        helpers = [DepositRateHelper(SimpleQuote(rates[0]), e6)]
        helpers += [swap_helper(SimpleQuote(r), y, e6) for y, r in zip((1, 2, 3, 5, 7, 10, 15, 20, 30), rates[1:])]
    return today, helpers


def test_local_windows_that_stop_short_on_a_positive_strip_are_solved_to_their_quotes():
    # A jagged 4-8% strip whose forwards stay positive: the iterative bootstrap reprices it, while the local
    # bootstrap's last window used to stop 19 bp short of the 10-year swap (its step bound shrank below the x
    # tolerance after rejected steps), and the curve was returned.
    today, helpers = jagged_strip("short", [
        0.045321878622997205, 0.047448528177886015, 0.04529322043829587, 0.045167971353928846, 0.05863108894552642,
        0.05261207735518262, 0.058773917220567955, 0.06062003385498567, 0.07803152802413985, 0.0560499256841534])
    for bootstrap in ("iterative", "local"):
        curve = PiecewiseConvexMonotoneForward(today, helpers, A365, bootstrap)
        assert min(curve.data()) > 0.0
        assert worst_miss(helpers) < 1e-10, bootstrap


@pytest.mark.parametrize("kind, rates", [
    # A 3M deposit, six FRAs and 3/5/10Y swaps: the end forward is floored at zero, the last section's floored shape
    # is chosen by a test that rounding decides, and the 10Y swap's quote error jumps by about 2e-4 as its node moves:
    # the windows' searches stalled on a jump, 3.7e-6 and 1.7e-5 short of the 10Y quote.
    ("short", [0.08482043195838299, 0.09075519641583372, 0.07822524544967827, 0.06709624616656576,
               0.07538685029474981, 0.0664261589843671, 0.07284426162161665, 0.05282794161570363,
               0.08920563876612728, 0.052935497714534194]),
    ("short", [0.06817641779276541, 0.07471028409095984, 0.0669805043585901, 0.06082439045195677,
               0.0931326138372052, 0.0924666471060661, 0.06928927044224467, 0.0622028740901821,
               0.08315563137679514, 0.052513554384047124]),
    # A 6M deposit and 1-30Y swaps: every window meets its quotes, yet the next window re-estimates the forward at
    # the start of the section before it, so the 15Y swap ended 3.2e-6 (and 5.1e-7) off its quote.
    ("long", [0.05906324316666107, 0.08307152742476223, 0.06672798515837501, 0.059896980208126026,
              0.07447576695240578, 0.07470173395535877, 0.07398862700740716, 0.07291655573504051,
              0.0632265151277624, 0.06269004676462471]),
    ("long", [0.07372853393442741, 0.08287362513286277, 0.08332052355624191, 0.05713001764626839,
              0.0505430221545034, 0.06873772460316822, 0.06370240697391658, 0.0905174026117542,
              0.08452963265193422, 0.08007285193638666]),
    # a window's minimisation ran out of iterations: "Unable to strip yieldcurve to required accuracy: MaxIterations"
    ("long", [0.08840046791163904, 0.08827874820394023, 0.05749997335113553, 0.09185723562720055,
              0.05960161683432563, 0.09580562247224708, 0.07896636016551614, 0.06617767598274052,
              0.09278135679267813, 0.09639696130073236]),
])
def test_positive_strips_the_iterative_bootstrap_carries_reprice_on_the_local_bootstrap(kind, rates):
    today, helpers = jagged_strip(kind, rates)
    for bootstrap in ("iterative", "local"):
        curve = PiecewiseConvexMonotoneForward(today, helpers, A365, bootstrap)
        assert min(curve.data()) > 0.0, bootstrap
        assert worst_miss(helpers) < 1e-11, bootstrap


def pillar_discounts(curve, helpers):
    return [curve.discount_date(h.pillar_date()).hex() for h in helpers]


def test_a_global_curve_whose_quotes_are_corrected_builds_as_a_new_curve_on_the_first_read(settings, strip):
    # Starting from the nodes of a placeholder, a typo or a wild quote, the minimiser stops short of the corrected
    # quotes (or meets non-finite trial curves): the same read starts afresh and gives what a new curve gives.
    swaps, quotes = strip
    deposit = SimpleQuote(0.035)
    helpers = [DepositRateHelper(deposit, Euribor(Period(3, "Months"), None, settings))] + swaps[1:]
    for quote, wrong in [(deposit, 0.0), (quotes[30], 3.0), (quotes[30], 1e4), (quotes[30], 1e6)]:
        curve = PiecewiseYieldCurve(TODAY, helpers, A365, "Linear", "global")
        curve.discount(1.0)
        right = quote.value()
        quote.set_value(wrong)
        try:
            curve.discount(1.0)
        except orvane.OrvaneError:
            pass
        quote.set_value(right)
        nodes = pillar_discounts(curve, helpers)
        assert worst_miss(helpers) < 1e-12, wrong
        assert nodes == pillar_discounts(PiecewiseYieldCurve(TODAY, helpers, A365, "Linear", "global"), helpers), wrong
        assert pillar_discounts(curve, helpers) == nodes


EURIBOR_3M_2024 = [("deposit", 0.0392), ("3x6", 0.0371), ("9x12", 0.0335), ("21x24", 0.0298), ("33x36", 0.0285),
                   ("57x60", 0.0280), ("2Y", 0.0330), ("4Y", 0.0300), ("7Y", 0.0290), ("10Y", 0.0292)]


def euribor_3m_strip(settings):
    """A 3M deposit, 3M FRAs and annual swaps on 3M Euribor, quoted on 15 Jan 2024: (helpers, quotes by name). The
    21x24 FRA and the 2Y swap share the pillar 19 Jan 2026, so a global fit has more quotes than nodes."""
    index = Euribor(Period(3, "Months"), None, settings)
    quotes = {name: SimpleQuote(rate) for name, rate in EURIBOR_3M_2024}
    helpers = [DepositRateHelper(quotes["deposit"], index)]
    helpers += [FraRateHelper(quotes[f"{m}x{m + 3}"], Period(m, "Months"), index) for m in (3, 9, 21, 33, 57)]
    helpers += [swap_helper(quotes[f"{y}Y"], y, index) for y in (2, 4, 7, 10)]
    return helpers, quotes


def corrected_and_new(settings, interpolation, name, wrong, reads=1):
    """A least-squares global curve read, read `reads` times with the quote `name` at `wrong` (the 3x6 FRA moving
    1bp between reads), then read with it set back; and a new curve on the same quotes: (helpers, corrected pillar
    discounts, its worst miss, the new curve's)."""
    helpers, quotes = euribor_3m_strip(settings)
    assert helpers[3].pillar_date() == helpers[6].pillar_date() == Date(19, 1, 2026)
    curve = PiecewiseYieldCurve(TODAY, helpers, A365, interpolation, "global")
    curve.discount(1.0)
    right = quotes[name].value()
    quotes[name].set_value(wrong)
    for read in range(reads):
        if read:
            quotes["3x6"].set_value(quotes["3x6"].value() + 1e-4)
        try:
            curve.discount(1.0)
        except orvane.OrvaneError:
            pass
    quotes[name].set_value(right)
    corrected = [curve.discount_date(h.pillar_date()) for h in helpers]
    miss = worst_miss(helpers)
    new = PiecewiseYieldCurve(TODAY, helpers, A365, interpolation, "global")
    return helpers, corrected, miss, [new.discount_date(h.pillar_date()) for h in helpers], worst_miss(helpers)


@pytest.mark.parametrize("interpolation, name, wrong, reads", [("Linear", "10Y", -1.0, 1), ("LogLinear", "7Y", 3.0, 1),
                                                               ("Linear", "10Y", -1.0, 3), ("LogLinear", "7Y", 3.0, 3)])
def test_a_least_squares_global_curve_whose_quote_is_corrected_builds_as_a_new_curve(settings, interpolation, name,
                                                                                      wrong, reads):
    # From the nodes of the mistyped quote the minimiser stops at a stationary point with discount factors of 1e14
    # (Linear) or 1e-59 (LogLinear); a fit costlier than the nodes the curve had before the typo is solved again
    # from a new curve's start, which gives what a new curve gives, also after several reads of the typo.
    _, corrected, miss, new, new_miss = corrected_and_new(settings, interpolation, name, wrong, reads)
    assert [d.hex() for d in corrected] == [d.hex() for d in new]
    assert miss == new_miss < 6e-4


def test_least_squares_global_curves_whose_typos_are_corrected_fit_as_new_curves(settings):
    # A seeded table of typo positions and values; the first read after the correction fits the quotes as well as
    # a new curve does, at the same discount factors.
    rng = random.Random(3)
    for _ in range(32):
        interpolation = rng.choice(["Linear", "LogLinear"])
        name, right = rng.choice(EURIBOR_3M_2024)
        wrong = rng.choice([-1.0, 0.0, 1.0, 3.0, 10.0 * right, 100.0 * right, -right, round(rng.uniform(-0.5, 0.5), 4)])
        case = (interpolation, name, wrong)
        _, corrected, miss, new, new_miss = corrected_and_new(settings, interpolation, name, wrong)
        assert miss == pytest.approx(new_miss, rel=1e-6), case
        assert corrected == pytest.approx(new, rel=1e-9), case


def long_3m_strip(settings, rates):
    """A 3M deposit, FRAs starting in 3, 9, 21, 33 and 57 months, annual swaps at 2, 4, 7, 10, 15 and 20 years and a
    semiannual 7Y swap on 3M Euribor: two swaps of one tenor, and the 21x24 FRA on the 2Y swap's pillar."""
    index = Euribor(Period(3, "Months"), None, settings)
    quotes = [SimpleQuote(r) for r in rates]
    helpers = [DepositRateHelper(quotes[0], index)]
    helpers += [FraRateHelper(q, Period(m, "Months"), index) for q, m in zip(quotes[1:6], (3, 9, 21, 33, 57))]
    helpers += [swap_helper(q, y, index) for q, y in zip(quotes[6:12], (2, 4, 7, 10, 15, 20))]
    helpers.append(SwapRateHelper(quotes[12], Period(7, "Years"), Calendar.target(), Frequency.Semiannual,
                                  BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), index))
    return helpers, quotes


@pytest.mark.parametrize("interpolation, rates, reads, back", [
    # a typo read three times, changing (a read raising): the corrected read kept discount factors of 5e39
    ("Linear", [0.043202, 0.044161, 0.043708, 0.043564, 0.045125, 0.044534, 0.043694, 0.044206, 0.045193, 0.046282,
                0.045177, 0.046411, 0.046453],
     [[(11, 4.6411)], [(11, -1.0)], [(11, 1e4)]], [(11, 0.046411)]),
    # the 3x6 FRA moving 1bp between wrong reads
    ("Linear", [0.030508, 0.0312, 0.031251, 0.035332, 0.03462, 0.034404, 0.032922, 0.036077, 0.037178, 0.036243,
                0.037379, 0.037807, 0.035621],
     [[(11, 1e3)], [(1, 0.0313), (11, -1.0)], [(1, 0.0314), (11, 0.0437)]], [(11, 0.037807)]),
    # wrong twice, near-zero rates: the corrected read missed by 4.6% where a new curve misses by 0.03%
    ("Linear", [0.009142, 0.008511, 0.007861, 0.006756, 0.005955, 0.004578, 0.006567, 0.005165, 0.003993, 0.00288,
                0.001916, 0.001241, 0.004007],
     [[(10, -1.0)], [(10, 1.0)]], [(10, 0.001916)]),
    # two quotes wrong at once
    ("Linear", [0.045415, 0.046118, 0.046499, 0.047139, 0.048422, 0.048688, 0.047228, 0.048801, 0.049252, 0.050441,
                0.051133, 0.051779, 0.049881],
     [[(9, -0.050441), (4, 1e4)], [(9, 1.0), (4, 3.0)]], [(9, 0.050441), (4, 0.048422)]),
])
def test_a_least_squares_global_curve_read_after_several_wrong_reads_fits_as_a_new_curve(settings, interpolation,
                                                                                         rates, reads, back):
    helpers, quotes = long_3m_strip(settings, rates)
    curve = PiecewiseYieldCurve(TODAY, helpers, A365, interpolation, "global")
    curve.enable_extrapolation()
    times = (0.25, 1, 2, 5, 7, 10, 20)
    curve.discount(1.0)
    for read in reads:
        for k, value in read:
            quotes[k].set_value(value)
        try:
            curve.discount(1.0)
        except orvane.OrvaneError:
            pass
    for k, value in back:
        quotes[k].set_value(value)
    corrected = [curve.discount(t) for t in times]
    miss = worst_miss(helpers)
    new = PiecewiseYieldCurve(TODAY, helpers, A365, interpolation, "global")
    new.enable_extrapolation()
    # a read after a quote jumped starts afresh (bit for bit a new curve); one from nearby nodes stays seeded
    assert corrected == pytest.approx([new.discount(t) for t in times], rel=1e-9)
    assert miss == pytest.approx(worst_miss(helpers), rel=1e-6) and miss < 2e-3


def euribor_3m_strip_with_two_sevens(settings):
    """The least-squares 3M strip with a second, semiannual 7Y swap on the 7Y pillar: (helpers, quotes by name, in
    the helpers' order)."""
    helpers, quotes = euribor_3m_strip(settings)
    quotes["7Ys"] = SimpleQuote(0.0291)
    helpers.append(SwapRateHelper(quotes["7Ys"], Period(7, "Years"), Calendar.target(), Frequency.Semiannual,
                                  BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(),
                                  Euribor(Period(3, "Months"), None, settings)))
    return helpers, quotes


@pytest.mark.parametrize("interpolation, name, wrong, refusal", [
    # a trial curve the interpolation refuses ("requires positive y values, got y[7] = 0")
    ("LogLinear", "4Y", 1e4, "log-linear interpolation requires positive y values"),
    ("LogLinear", "7Y", 1e4, "log-linear interpolation requires positive y values"),
    ("LogLinear", "10Y", 1e4, "log-linear interpolation requires positive y values"),
    ("LogLinear", "21x24", 1e4, "log-linear interpolation requires positive y values"),
    # a trial curve prices a swap at "non-finite NPV: NaN"
    ("Linear", "4Y", -5.0, "non-finite NPV: NaN"), ("Linear", "10Y", 1e3, "non-finite NPV: NaN"),
    ("Linear", "21x24", 1e4, "non-finite NPV: NaN"), ("Linear", "4Y", 1e4, "global bootstrap failed to minimize"),
    # the minimiser's 1,000 iterations are spent
    ("LogLinear", "10Y", 50.0, "global bootstrap failed to minimize to required accuracy: MaxIterations"),
    # least-squares fits that missed such a quote by more than ten percentage points and were kept: a 7Y swap at
    # 300% met at 56%, a 10Y swap at -100% met at -50%
    ("LogLinear", "7Y", 3.0, "global bootstrap misses a quote by more than 10 percentage points: the 7Y swap, "
                             "annual, quoted 3 (maturity 2031-01-17, pillar 2031-01-17) misses its quote by 2.43"),
    ("Linear", "10Y", -1.0, "global bootstrap misses a quote by more than 10 percentage points: the 10Y swap, "
                            "annual, quoted -1 (maturity 2034-01-17, pillar 2034-01-17) misses its quote by -0.49"),
])
def test_a_least_squares_global_fit_refused_for_a_wrong_quote_names_it(settings, interpolation, name, wrong, refusal):
    helpers, quotes = euribor_3m_strip_with_two_sevens(settings)
    quotes[name].set_value(wrong)
    culprit = helpers[list(quotes).index(name)]
    calls = []
    curve = PiecewiseYieldCurve(TODAY, helpers, A365, interpolation, "global",
                                additional_penalties=lambda times, data: calls.append(1) or [])
    with pytest.raises(orvane.OrvaneError) as err:
        curve.discount(1.0)
    message = str(err.value)
    assert re.match(LOCATED + re.escape(refusal), message), message
    # of the quotes refitted, only the wrong one lets the others fit when left out
    assert list(removals(message)) == [removed(culprit)], message
    # the full solve decides, within the minimiser's budget: 1,000 iterations of a Jacobian over the 9 nodes (the
    # removal search refits the helpers alone)
    assert len(calls) <= 1000 * (9 + 1) + 10


HIGH_RATES_2024 = [0.6160041821047462, 0.6239365589066717, 0.601960467138904, 0.6094175770175986, 0.681496239088659,
                   0.7792244186188868, 0.6776530021479823, 0.732689228348027, 0.7026442087621018, 0.7152146878966588,
                   0.7170711380979465, 0.6349827594301279]
TWELVE = ["deposit", "3x6", "9x12", "21x24", "33x36", "2Y", "3Y", "5Y", "7Y", "10Y", "15Y", "5Ys"]


def twelve_helper_strip(settings, rates, square=False):
    """A 3M deposit, FRAs 3x6, 9x12, 21x24 and 33x36, annual swaps at 2, 3, 5, 7, 10 and 15 years and a semiannual 5Y
    swap on 3M Euribor, quoted in that order: (helpers, quotes by name). The 33x36 FRA's pillar is a day after the 3Y
    swap's; the 21x24 FRA and the 2Y swap share a pillar, and so do the two 5Y swaps: a least-squares fit. `square`
    leaves out the 2Y and the semiannual 5Y swaps: as many helpers as nodes."""
    index = Euribor(Period(3, "Months"), None, settings)
    quotes = {name: SimpleQuote(rate) for name, rate in zip(TWELVE, rates)}
    helpers = [DepositRateHelper(quotes["deposit"], index)]
    helpers += [FraRateHelper(quotes[f"{m}x{m + 3}"], Period(m, "Months"), index) for m in (3, 9, 21, 33)]
    helpers += [swap_helper(quotes[f"{y}Y"], y, index) for y in (2, 3, 5, 7, 10, 15)]
    helpers.append(SwapRateHelper(quotes["5Ys"], Period(5, "Years"), Calendar.target(), Frequency.Semiannual,
                                  BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), index))
    if square:
        helpers = [h for h, name in zip(helpers, TWELVE) if name not in ("2Y", "5Ys")]
        del quotes["2Y"], quotes["5Ys"]
    return helpers, quotes


@pytest.mark.parametrize("square", [False, True], ids=["least-squares", "square"])
def test_a_high_rate_strip_with_a_one_day_section_builds_globally(settings, square):
    # Rates of 60-78%. The 33x36 FRA's node, a day after the 3Y swap's, was once refused on the iterative bootstrap's
    # bracket for it (forwards of 24.0-24.1%), which bounds nothing the global fit can return.
    helpers, _ = twelve_helper_strip(settings, HIGH_RATES_2024, square)
    assert (helpers[4].pillar_date() - helpers[6 if not square else 5].pillar_date()) == 1
    curve = PiecewiseYieldCurve(TODAY, helpers, A365, "LogLinear", "global")
    curve.discount(1.0)
    assert worst_miss(helpers) < 1e-14


def high_rate_strip():
    """A 3M deposit at 120% and swaps at 100%, 90% and 80%: forwards above 100%."""
    settings = orvane.Settings()
    today = Date(12, 6, 2024)
    settings.set_evaluation_date(today)
    index = Euribor(Period(3, "Months"), None, settings)
    helpers = [DepositRateHelper(SimpleQuote(1.2), index)]
    helpers += [swap_helper(SimpleQuote(rate), years, index) for years, rate in ((2, 1.0), (3, 0.9), (5, 0.8))]
    return today, helpers


def test_the_global_bootstrap_carries_forwards_above_100_percent():
    # The iterative bootstrap looks for each node between forwards of -100% and 100% first and refuses this strip;
    # the global fit has no bracket: its log-linear forwards reach 106%.
    today, helpers = high_rate_strip()
    with pytest.raises(orvane.OrvaneError, match=LOCATED + re.escape("bootstrap failed at pillar 2024-09-16")):
        PiecewiseYieldCurve(today, helpers, A365).discount(1.0)
    curve = PiecewiseYieldCurve(today, helpers, A365, "LogLinear", "global")
    curve.discount(1.0)
    assert worst_miss(helpers) < 1e-14
    forwards = [math.log(curve.discount(t / 100) / curve.discount((t + 1) / 100)) * 100 for t in range(490)]
    assert max(forwards) == pytest.approx(1.058, abs=1e-3)


ZEROS_OR_FORWARDS = "f[-1, 1] -> [2.0695"
LOG_DISCOUNTS = "f[0.7687313666723661, 1.3008445386178717] -> [0.0750"
DISCOUNTS = "f[0.7687313666723661, 1.3008445386178717] -> [0.0718"


@pytest.mark.parametrize("make, bracket", [
    (lambda today, helpers: PiecewiseYieldCurve(today, helpers, A365), LOG_DISCOUNTS),
    (lambda today, helpers: PiecewiseLogLinearDiscount(today, helpers, A365), LOG_DISCOUNTS),
    (lambda today, helpers: PiecewiseYieldCurve(today, helpers, A365, "Linear"), DISCOUNTS),
    (lambda today, helpers: PiecewiseYieldCurve(today, helpers, A365, "Cubic"), DISCOUNTS),
] + [(lambda today, helpers, cls=cls: cls(today, helpers, A365), ZEROS_OR_FORWARDS)
     for cls in (PiecewiseLinearZero, PiecewiseCubicZero, PiecewiseLinearForward, PiecewiseFlatForward,
                 PiecewiseConvexMonotoneForward)],
    ids=["default", "LogLinearDiscount", "Linear", "Cubic", "LinearZero", "CubicZero", "LinearForward",
         "FlatForward", "ConvexMonotoneForward"])
def test_the_iterative_refusal_above_100_percent_gives_its_bracket_in_the_nodes_unit(make, bracket):
    # docs/bootstrap-limits.md quotes these brackets
    today, helpers = high_rate_strip()
    with pytest.raises(orvane.OrvaneError) as err:
        make(today, helpers).discount(1.0)
    assert re.match(LOCATED + re.escape("bootstrap failed at pillar 2024-09-16 (maturity 2024-09-16): root not "
                                        "bracketed: " + bracket), str(err.value)), str(err.value)
    assert str(err.value).endswith("; that helper is the 3M deposit quoted 1.2")


FAR_RATES_2024 = [0.082921, 0.081847, 0.07716, 0.072489, 0.069141, 0.072332, 0.069237, 0.061327, 0.057885, 50,
                  0.050549, 0.061465]


@pytest.mark.parametrize("interpolation, square, ten_year, refusal, miss", [
    # a least-squares fit misses the 10Y swap at 5000% by 40.95, at 553% by 4.68 and at 50% by 0.289
    ("Linear", False, 50.0, "global bootstrap misses a quote by more than 10 percentage points", 40.95),
    ("Linear", False, 5.53, "global bootstrap misses a quote by more than 10 percentage points", 4.68),
    ("LogLinear", False, 5.53, "global bootstrap misses a quote by more than 10 percentage points", 4.63),
    ("LogLinear", False, 0.5, "global bootstrap misses a quote by more than 10 percentage points", 0.285),
    # a square fit cannot reprice such a quote
    ("Linear", True, 50.0, "global bootstrap does not reprice its helpers", 38.30),
    ("LogLinear", True, 5.53, "global bootstrap does not reprice its helpers", 4.60),
])
def test_a_global_fit_missing_a_quote_by_more_than_ten_points_is_refused_naming_it(settings, interpolation, square,
                                                                                    ten_year, refusal, miss):
    rates = list(FAR_RATES_2024)
    rates[TWELVE.index("10Y")] = ten_year
    helpers, quotes = twelve_helper_strip(settings, rates, square)
    culprit = helpers[list(quotes).index("10Y")]
    curve = PiecewiseYieldCurve(TODAY, helpers, A365, interpolation, "global")
    with pytest.raises(orvane.OrvaneError) as err:
        curve.discount(1.0)
    message = str(err.value)
    found = re.match(LOCATED + re.escape(refusal) + r": the 10Y swap, annual, quoted \S+ \(maturity (\S+), pillar "
                     r"(\S+)\) misses its quote by (\S+?)[ ;]", message)
    assert found, message
    assert found.groups()[:2] == (iso(culprit.maturity_date()), iso(culprit.pillar_date()))
    assert float(found.group(3)) == pytest.approx(miss, abs=0.01)
    # of the quotes refitted, only the 10Y swap lets the others fit when left out
    assert list(removals(message)) == [removed(culprit)], message
    # the quote corrected, the same curve builds
    quotes["10Y"].set_value(0.0553)
    curve.discount(1.0)
    assert worst_miss(helpers) < (1e-14 if square else 6e-3)


@pytest.mark.parametrize("name, own, worst", [("4Y", -0.0074, 0.0278), ("7Y", 0.0, 0.0292)])
def test_a_typo_a_least_squares_curve_absorbs_within_ten_points_is_kept(settings, name, own, worst):
    # A 4Y swap at -100% is met at -99.26%, with discount factors from 9e-47 to 373, missing the right 7Y and 10Y
    # swaps by 2.8 points; a 7Y swap at -100% is met, missing the 10Y swap by 2.9 points: within ten points, the
    # fits stand. The helpers' quote errors show it.
    helpers, quotes = euribor_3m_strip(settings)
    quotes[name].set_value(-1.0)
    curve = PiecewiseYieldCurve(TODAY, helpers, A365, "LogLinear", "global")
    curve.discount(1.0)
    errors = {n: h.quote_error() for n, h in zip(quotes, helpers)}
    assert errors[name] == pytest.approx(own, abs=1e-4)
    assert max(abs(e) for e in errors.values()) == pytest.approx(worst, abs=1e-4)


@pytest.mark.parametrize("second, miss, refused", [(96.80, 0.25, False), (121.30, 12.5, True)])
def test_a_price_quote_is_held_to_ten_points_of_rate(settings, second, miss, refused):
    # Two futures on the June 2024 contract: the fit meets their average price and misses each by half their
    # distance. 0.25 of a price is 25 bp of rate: kept. 12.5 is 12.5 points: refused.
    helpers = euribor_futures(settings)
    helpers.append(FuturesRateHelper(SimpleQuote(second), IMM_2024[1], 3, Calendar.target(),
                                     BusinessDayConvention.ModifiedFollowing, False, DayCounter.actual360(), None,
                                     FuturesType.Imm))
    curve = PiecewiseYieldCurve(TODAY, helpers, A365, "LogLinear", "global")
    if not refused:
        curve.discount(1.0)
        assert [abs(h.quote_error()) for h in (helpers[2], helpers[-1])] == pytest.approx([miss, miss], abs=1e-9)
        return
    with pytest.raises(orvane.OrvaneError, match=LOCATED + re.escape(
            "global bootstrap misses a quote by more than 10 percentage points: the future from 2024-06-19 to "
            f"2024-09-19 quoted {second} (maturity 2024-09-19, pillar 2024-09-19) misses its quote by {miss}")):
        curve.discount(1.0)


# One wrong quote in strips that build: (interpolation, square, name, wrong), the wrong quote a decimal slip, a sign
# or 50 points off. The message reports that the others fit without it: the 21x24 FRA at 100% among quotes of 3-4%
# (a least-squares fit missing it by 27 points, once refused naming the 33x36 FRA) and the rest. Where another
# quote's removal lets the others fit too (the 2Y swap, sharing the 21x24 FRA's pillar; the 5Y swap next to a 7Y
# at 29%), the message reports both.
ONE_WRONG_QUOTE = [
    ("Linear", False, "21x24", 1.0), ("Linear", False, "21x24", 0.5298), ("LogLinear", False, "21x24", 2.98),
    ("Linear", False, "deposit", 3.92), ("LogLinear", False, "9x12", 3.35), ("Linear", False, "2Y", 0.33),
    ("LogLinear", False, "2Y", -0.467), ("Linear", True, "3Y", 3.1), ("LogLinear", True, "7Y", 0.29),
    ("Linear", True, "10Y", -0.4708), ("LogLinear", False, "5Ys", 3.01), ("Linear", False, "5Y", -0.47),
    ("LogLinear", True, "15Y", 0.3),
]
ONE_WRONG_BASE = [0.0392, 0.0371, 0.0335, 0.0298, 0.0285, 0.0330, 0.0310, 0.0300, 0.0290, 0.0292, 0.0300, 0.0301]


@pytest.mark.parametrize("interpolation, square, name, wrong", ONE_WRONG_QUOTE,
                         ids=[f"{i}-{'square' if s else 'lsq'}-{n}-{w}" for i, s, n, w in ONE_WRONG_QUOTE])
def test_a_refused_global_fit_names_its_one_wrong_quote(settings, interpolation, square, name, wrong):
    helpers, quotes = twelve_helper_strip(settings, ONE_WRONG_BASE, square)
    PiecewiseYieldCurve(TODAY, helpers, A365, interpolation, "global").discount(1.0)
    quotes[name].set_value(wrong)
    culprit = helpers[list(quotes).index(name)]
    with pytest.raises(orvane.OrvaneError) as err:
        PiecewiseYieldCurve(TODAY, helpers, A365, interpolation, "global").discount(1.0)
    message = str(err.value)
    found = removals(message)
    assert removed(culprit) in found, message
    # the curve the others fit meets the helper about where its right quote was (the label tells the 21x24 FRA from
    # the 2Y swap, which share their dates)
    right = ONE_WRONG_BASE[TWELVE.index(name)]
    assert found[removed(culprit)] == pytest.approx(wrong - right, abs=0.02)


# The square strip of 15 January 2024 at 54-64% (deposit, FRAs, the 3Y to 15Y swaps; the 2Y and semiannual 5Y entries
# are left out) with one quote made ten or a hundred times larger, or of the wrong sign: the fit is refused, the others
# fit without that quote, and it is named.
HIGH_RATES_SQUARE = [0.5584327175428514, 0.5762303890323585, 0.5511843811573711, 0.5566771371766603,
                     0.6116023040800189, None, 0.541869122570126, 0.6350607833633237, 0.6206552048193591,
                     0.6150466658467005, 0.5354333489858674, None]


@pytest.mark.parametrize("name, factor", [("deposit", 100), ("9x12", 100), ("5Y", 10), ("7Y", -1), ("10Y", 100)])
def test_a_refused_high_rate_square_fit_names_its_one_wrong_quote(settings, name, factor):
    helpers, quotes = twelve_helper_strip(settings, [q or 0.0 for q in HIGH_RATES_SQUARE], square=True)
    PiecewiseYieldCurve(TODAY, helpers, A365, "LogLinear", "global").discount(1.0)
    right = quotes[name].value()
    quotes[name].set_value(factor * right)
    culprit = helpers[list(quotes).index(name)]
    with pytest.raises(orvane.OrvaneError) as err:
        PiecewiseYieldCurve(TODAY, helpers, A365, "LogLinear", "global").discount(1.0)
    message = str(err.value)
    assert list(removals(message)) == [removed(culprit)], message
    # the curve the others fit meets the helper about where its right quote was
    assert removals(message)[removed(culprit)] == pytest.approx((factor - 1) * right, rel=0.05)


@pytest.mark.parametrize("interpolation", ["Linear", "LogLinear"])
@pytest.mark.parametrize("wrong", [float("nan"), float("inf"), -float("inf")])
def test_a_global_fit_with_a_non_finite_quote_names_the_helper_before_solving(settings, interpolation, wrong):
    helpers, quotes = euribor_3m_strip_with_two_sevens(settings)
    calls = []
    curve = PiecewiseYieldCurve(TODAY, helpers, A365, interpolation, "global",
                                additional_penalties=lambda times, data: calls.append(1) or [])
    curve.discount(1.0)
    calls.clear()
    for name, pillar, what in [("21x24", "2026-01-19", "21x24 FRA"), ("7Ys", "2031-01-17", "7Y swap, semiannual,")]:
        right = quotes[name].value()
        quotes[name].set_value(wrong)
        with pytest.raises(orvane.OrvaneError, match=LOCATED + re.escape(
                f"instrument (maturity: {pillar}, pillar: {pillar}) has a non-finite quote: {wrong}; that helper is "
                f"the {what} quoted {wrong}".replace("nan", "NaN")) + "$"):
            curve.discount(1.0)
        assert not calls
        quotes[name].set_value(right)
    assert curve.discount(1.0) == PiecewiseYieldCurve(TODAY, helpers, A365, interpolation, "global").discount(1.0)


# ---- refusals report evidence and tell every helper apart ----

def test_helpers_that_share_their_dates_are_told_apart_by_kind_and_quote(settings):
    # On the 12-helper strip of 15 January 2024 (Linear, global) the 21x24 FRA and the 2Y swap share maturity and
    # pillar, and so do the annual and the semiannual 5Y swaps: either of a pair quoted wrong read the same.
    refused = {}
    for name, wrong in [("21x24", 1.0), ("2Y", 1.0), ("5Y", 3.0), ("5Ys", 3.0)]:
        helpers, quotes = twelve_helper_strip(settings, ONE_WRONG_BASE, False)
        quotes[name].set_value(wrong)
        with pytest.raises(orvane.OrvaneError) as err:
            PiecewiseYieldCurve(TODAY, helpers, A365, "Linear", "global").discount(1.0)
        refused[name] = str(err.value)
    fra, two_years = "the 21x24 FRA quoted 1 (maturity 2026-01-19, pillar 2026-01-19)", \
        "the 2Y swap, annual, quoted 1 (maturity 2026-01-19, pillar 2026-01-19)"
    annual, semiannual = "the 5Y swap, annual, quoted 3 (maturity 2029-01-17, pillar 2029-01-17)", \
        "the 5Y swap, semiannual, quoted 3 (maturity 2029-01-17, pillar 2029-01-17)"
    for name, own, other in [("21x24", fra, two_years), ("2Y", two_years, fra), ("5Y", annual, semiannual),
                             ("5Ys", semiannual, annual)]:
        assert f"without the quote of {own}" in refused[name], refused[name]
        assert other not in refused[name], refused[name]
    assert re.match(LOCATED + re.escape(f"global bootstrap misses a quote by more than 10 percentage points: {annual} "
                                        "misses its quote by 2.32"), refused["5Y"]), refused["5Y"]
    assert re.match(LOCATED + re.escape("global bootstrap misses a quote by more than 10 percentage points: "
                                        f"{semiannual} misses its quote by 2.50"), refused["5Ys"]), refused["5Ys"]


def test_a_refusal_reports_a_removal_that_lets_the_others_fit_and_what_it_tried_and_asserts_none_wrong(settings):
    # A Linear global fit of a 23-28% strip on 20 October 2023 (a deposit, 2x5 and 15x18 FRAs, 2Y and 12Y swaps):
    # a trial curve priced a swap at NaN, and the refusal went on "the wrong quote is that of the helper with
    # maturity 2035-10-24". The quotes are right: log-linear discount factors carry them exactly. Without the 12Y
    # swap the others fit (and so they do without the 2Y swap): the search stops at the first removal that fits and
    # says which it tried; no quote is called wrong.
    october = Date(20, 10, 2023)
    settings.set_evaluation_date(october)
    index = Euribor(Period(3, "Months"), None, settings)
    rates = [0.257551456837765, 0.27256370060758195, 0.276547501256799, 0.23162295655971202, 0.2771785126898861]
    helpers = [DepositRateHelper(SimpleQuote(rates[0]), index)]
    helpers += [FraRateHelper(SimpleQuote(r), Period(m, "Months"), index) for m, r in zip((2, 15), rates[1:3])]
    helpers += [swap_helper(SimpleQuote(r), y, index) for y, r in zip((2, 12), rates[3:])]
    with pytest.raises(orvane.OrvaneError) as err:
        PiecewiseYieldCurve(october, helpers, A365, "Linear", "global").discount(1.0)
    message = str(err.value)
    assert message.startswith("core/instruments/instrument_results.cpp:36: non-finite NPV: NaN; without the quote "
                              "of "), message
    assert list(removals(message)) in ([removed(helpers[3])], [removed(helpers[4])]), message
    tried = message[message.index("; the search left out only: ") + len("; the search left out only: "):]
    assert all(iso(h.pillar_date()) in tried for h in helpers if removed(h) in removals(message)), message
    assert "wrong" not in message and "out of line" not in message
    curve = PiecewiseYieldCurve(october, helpers, A365, "LogLinear", "global")
    curve.discount(1.0)
    assert worst_miss(helpers) < 1e-15


def test_a_refusal_reports_the_first_removal_that_fits_and_what_it_tried(settings, euribor6m):
    # 3M and 6M deposits and annual 2Y, 5Y and 10Y swaps at 3%, the 5Y typed as 50, LogLinear: the others fit
    # without the 5Y, on a curve that misses it by 49.96999... (and without the 2Y, on a curve that meets the 5Y at
    # 50). The search refits the best-ranked removal first and stops there, listing what it left out.
    helpers = [DepositRateHelper(SimpleQuote(0.03), Euribor(Period(3, "Months"), None, settings)),
               DepositRateHelper(SimpleQuote(0.03), euribor6m)]
    helpers += [swap_helper(SimpleQuote(50.0 if y == 5 else 0.03), y, euribor6m) for y in (2, 5, 10)]
    with pytest.raises(orvane.OrvaneError) as err:
        PiecewiseYieldCurve(TODAY, helpers, A365, "LogLinear", "global").discount(1.0)
    message = str(err.value)
    found = removals(message)
    assert list(found) == [removed(helpers[3])], message
    assert found[removed(helpers[3])] == pytest.approx(49.96999625873679, rel=1e-9)
    assert message.endswith("; the search left out only: the 5Y swap, annual, quoted 50 (maturity 2029-01-17, "
                            "pillar 2029-01-17)"), message


def test_a_refusal_refits_the_next_ranked_removal_where_its_quote_looks_further_off(settings, euribor6m):
    # A 6M deposit and annual 3Y, 5Y, 7Y and 15Y swaps at 40%, the 7Y typed as -40%, LogLinear: the others fit
    # without the 15Y (the best-ranked removal), on a curve that misses it by 0.585, and without the 7Y, which the
    # ranking's steps put further off its curve. The search refitted only the 15Y and named the 15Y alone; it now
    # refits the 7Y too, and the report lists it first (0.79998...).
    helpers = [DepositRateHelper(SimpleQuote(0.4), euribor6m)]
    helpers += [swap_helper(SimpleQuote(-0.4 if y == 7 else 0.4), y, euribor6m) for y in (3, 5, 7, 15)]
    with pytest.raises(orvane.OrvaneError) as err:
        PiecewiseYieldCurve(TODAY, helpers, A365, "LogLinear", "global").discount(1.0)
    message = str(err.value)
    found = removals(message)
    assert list(found) == [removed(helpers[3]), removed(helpers[4])], message
    assert found[removed(helpers[3])] == pytest.approx(-0.79998, abs=1e-4)
    assert found[removed(helpers[4])] == pytest.approx(0.58534, abs=1e-4)
    assert message.endswith("; the search left out only: the 7Y swap, annual, quoted -0.4 (maturity 2031-01-17, "
                            "pillar 2031-01-17); the 15Y swap, annual, quoted 0.4 (maturity 2039-01-17, "
                            "pillar 2039-01-17)"), message


@pytest.mark.parametrize("name, wrong", [("7Y", 1e300), ("7Y", -1e300), ("deposit", 1e300), ("7Y", 0.29)])
def test_a_huge_quote_is_diagnosed_as_a_wrong_one(settings, name, wrong):
    # The square strip of 15 January 2024, LogLinear: a 7Y swap at 1e300 gave only "final cost value (inf) is not
    # finite" (the squared residuals overflow), naming no helper; at 0.29 the refusal reports that the others fit
    # without it. A huge quote now gets the same report, and the helper furthest off where the solve stopped.
    helpers, quotes = twelve_helper_strip(settings, ONE_WRONG_BASE, True)
    quotes[name].set_value(wrong)
    culprit = helpers[list(quotes).index(name)]
    with pytest.raises(orvane.OrvaneError) as err:
        PiecewiseYieldCurve(TODAY, helpers, A365, "LogLinear", "global").discount(1.0)
    message = str(err.value)
    assert removed(culprit) in removals(message), message
    if abs(wrong) > 1.0:
        assert list(removals(message)) == [removed(culprit)], message
        assert message.startswith("core/math/optimization/levenberg_marquardt.cpp:182: final cost value (inf) is not "
                                  "finite; without the quote of "), message
        assert removals(message)[removed(culprit)] == pytest.approx(wrong, rel=1e-12)


@pytest.mark.parametrize("interpolation, square, name, wrong", [("Linear", False, "21x24", 1.0),
                                                                  ("LogLinear", True, "7Y", 0.29),
                                                                  ("LogLinear", True, "7Y", 1e300)])
def test_a_helpers_quote_error_after_a_refused_global_fit_repeats_the_refusal(settings, interpolation, square, name,
                                                                              wrong):
    # The swaps' quote_error() re-ran the refused fit inside their pricing engine: "pricing engine re-entered while
    # it calculates; no single wrong quote explains it". Every helper now reports the curve's own refusal, as the
    # iterative bootstrap's do.
    helpers, quotes = twelve_helper_strip(settings, ONE_WRONG_BASE, square)
    quotes[name].set_value(wrong)
    curve = PiecewiseYieldCurve(TODAY, helpers, A365, interpolation, "global")
    with pytest.raises(orvane.OrvaneError) as err:
        curve.discount(1.0)
    refusal = str(err.value)
    for helper in helpers:
        with pytest.raises(orvane.OrvaneError) as again:
            helper.quote_error()
        assert str(again.value) == refusal


def assert_every_helper_repeats(curve, helpers):
    """The curve refuses; then every helper's quote_error() and implied_quote() raise that same refusal."""
    with pytest.raises(orvane.OrvaneError) as err:
        curve.discount(1.0)
    refusal = str(err.value)
    for helper in helpers:
        for ask in (helper.quote_error, helper.implied_quote):
            with pytest.raises(orvane.OrvaneError) as again:
                ask()
            assert str(again.value) == refusal, (helper.pillar_date(), ask.__name__)
    return refusal


BOOTSTRAPS = {
    "iterative": lambda helpers: PiecewiseYieldCurve(TODAY, helpers, A365),
    "local": lambda helpers: PiecewiseConvexMonotoneForward(TODAY, helpers, A365, "local"),
    "global": lambda helpers: PiecewiseYieldCurve(TODAY, helpers, A365, "LogLinear", "global"),
}


@pytest.mark.parametrize("bootstrap, wrong, refusal", [
    # refused before any solve: a quote no node can meet
    ("global", math.nan, "instrument (maturity: 2027-01-18, pillar: 2027-01-18) has a non-finite quote: NaN"),
    ("global", math.inf, "instrument (maturity: 2027-01-18, pillar: 2027-01-18) has a non-finite quote: inf"),
    ("local", math.nan, "bootstrap failed at pillar 2027-01-18 (maturity 2027-01-18): nonfinite bootstrap quote error"),
    ("local", -math.inf, "bootstrap failed at pillar 2027-01-18 (maturity 2027-01-18): nonfinite bootstrap quote "
                       "error"),
    ("iterative", math.nan, "bootstrap failed at pillar 2027-01-18 (maturity 2027-01-18): nonfinite bootstrap quote "
                          "error"),
], ids=["global-nan", "global-inf", "local-nan", "local-minus-inf", "iterative-nan"])
def test_after_a_refusal_of_a_quote_that_is_not_finite_every_helper_repeats_it(strip, bootstrap, wrong, refusal):
    # The refusal came before the helpers were linked: those not yet linked answered "term structure not set to
    # this instance of bootstrap helper", as if no curve had tried them.
    helpers, quotes = strip
    quotes[3].set_value(wrong)
    message = assert_every_helper_repeats(BOOTSTRAPS[bootstrap](helpers), helpers)
    assert re.match(LOCATED + re.escape(refusal + "; that helper is the 3Y swap, annual, quoted "), message), message


@pytest.mark.parametrize("bootstrap, refusal", [
    ("iterative", "more than one instrument with pillar 2027-01-18"),
    ("local", "two instruments have the same pillar date (2027-01-18)"),
], ids=["iterative", "local"])
def test_two_helpers_on_one_pillar_are_named_and_every_helper_repeats_the_refusal(strip, euribor6m, bootstrap,
                                                                                   refusal):
    helpers, _ = strip
    # a second 3Y swap, quarterly, after the 5Y one: the message names both, in pillar order as given
    second = SwapRateHelper(SimpleQuote(0.0312), Period(3, "Years"), Calendar.target(), Frequency.Quarterly,
                            BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), euribor6m)
    helpers = helpers[:5] + [second] + helpers[5:]
    message = assert_every_helper_repeats(BOOTSTRAPS[bootstrap](helpers), helpers)
    assert re.match(LOCATED + re.escape(
        f"{refusal}; those helpers are the 3Y swap, annual, quoted 0.031 (maturity 2027-01-18, pillar 2027-01-18) "
        "and the 3Y swap, quarterly, quoted 0.0312 (maturity 2027-01-18, pillar 2027-01-18)") + "$", message), message


# ---- a user's accuracy: the misses it explains are accepted ----

IMM_2024 = [Date(20, 3, 2024), Date(19, 6, 2024), Date(18, 9, 2024), Date(18, 12, 2024), Date(19, 3, 2025),
            Date(18, 6, 2025), Date(17, 9, 2025), Date(17, 12, 2025)]


def euribor_futures(settings):
    """A 3M deposit at 3.95% and eight IMM futures, no convexity adjustment."""
    helpers = [DepositRateHelper(SimpleQuote(0.0395), Euribor(Period(3, "Months"), None, settings))]
    for start, price in zip(IMM_2024, [96.10, 96.30, 96.55, 96.80, 97.00, 97.15, 97.25, 97.30]):
        helpers.append(FuturesRateHelper(SimpleQuote(price), start, 3, Calendar.target(),
                                         BusinessDayConvention.ModifiedFollowing, False, DayCounter.actual360(), None,
                                         FuturesType.Imm))
    return helpers


def bonds_at_half_a_percent(settings):
    """Bonds paying 0.5% a year, 1 to 30 years, by clean price at yields of 3.1% to 6%."""
    def price(years, y):
        return sum(0.5 / (1 + y) ** k for k in range(1, years + 1)) + 100 / (1 + y) ** years

    helpers = []
    for years in (1, 2, 3, 5, 7, 10, 15, 20, 30):
        schedule = Schedule(Date(17, 1, 2024), Date(17, 1, 2024 + years), Frequency.Annual, Calendar.target(),
                            BusinessDayConvention.Unadjusted)
        helpers.append(FixedRateBondHelper(SimpleQuote(round(price(years, 0.03 + 0.001 * years), 3)), 2, 100.0,
                                           schedule, [0.005], DayCounter.thirty360_bond_basis(),
                                           BusinessDayConvention.Following, 100.0, BondPriceType.Clean, settings))
    return helpers


def test_a_users_accuracy_accepts_the_misses_it_explains(settings):
    # (strip, curve, accuracy, largest quote move per unit of a node): a futures price moves by 100 / (0.25 D) per
    # unit of a discount factor; a bond's clean price by at most 100 T per unit of a zero rate. Each curve used to
    # be refused for a miss past 3e-7 in the quote's own units.
    cases = [(euribor_futures, PiecewiseLogLinearDiscount, 1e-8, 420.0),
             (euribor_futures, PiecewiseLogLinearDiscount, 1e-7, 420.0),
             (bonds_at_half_a_percent, PiecewiseLinearZero, 1e-8, 3000.0),
             (bonds_at_half_a_percent, PiecewiseCubicZero, 1e-7, 3000.0)]
    for make, cls, accuracy, slope in cases:
        helpers = make(settings)
        curve = cls(TODAY, helpers, A365, iterative_options=IterativeBootstrapOptions(accuracy=accuracy))
        curve.discount(1.0)
        assert 3e-7 < worst_miss(helpers) <= 10 * accuracy * slope, (cls.__name__, accuracy)
    # the futures at the default accuracy: as before, bit for bit
    helpers = euribor_futures(settings)
    curve = PiecewiseLogLinearDiscount(TODAY, helpers, A365)
    assert [curve.discount_date(h.pillar_date()).hex() for h in helpers[:4]] == PINNED_FUTURES
    assert worst_miss(helpers) < 3e-7


# as the curve built before a user's accuracy was honoured
PINNED_FUTURES = ["0x1.fad3e2da84b42p-1", "0x1.f75cd152a191fp-1", "0x1.f2b376ed5c646p-1", "0x1.ee70aa02267dcp-1"]


def test_a_users_accuracy_does_not_excuse_a_curve_that_cannot_carry_its_quotes():
    # the forced-positive forwards cannot carry these quotes whatever the accuracy asked for: the overnight quote
    # misses by 4.5e-4 and 9.8e-4, where its node off by ten times the accuracy would move it by at most 1e-6
    refused = REPRICING.format("iterative").replace(r"0\.0000003", r"(\S+)").rstrip("$") + r"(?:;|$)"
    for rates, accuracy in [((-0.005, 0.005), 1e-9), ((-0.005, 0.005), 1e-8), ((-0.01, 0.01), 1e-6)]:
        helpers, _ = overnight_and_one_year(*rates)
        curve = PiecewiseConvexMonotoneForward(JUNE_2021, helpers, A365,
                                               iterative_options=IterativeBootstrapOptions(accuracy=accuracy))
        with pytest.raises(orvane.OrvaneError) as err:
            curve.discount(1.0)
        # and the section whose negative average the floored forwards cannot keep
        assert re.search(FLOORED_CAUSE, str(err.value)), str(err.value)
        found = re.match(refused, str(err.value))
        assert found, str(err.value)
        maturity, _, miss, tolerance = found.groups()
        assert maturity == iso(helpers[0].maturity_date())
        assert abs(float(miss)) > 4e-4 and 3e-7 <= float(tolerance) <= 1e-6


# ---- convex-monotone forwards: every section keeps its average ----

FEB_2025 = Date(17, 2, 2025)
OIS_2025_TENORS = [(1, "Weeks"), (1, "Months"), (3, "Months"), (6, "Months"), (1, "Years"), (2, "Years"),
                   (3, "Years"), (5, "Years"), (7, "Years"), (10, "Years"), (15, "Years"), (20, "Years"), (30, "Years")]
# falling from 1.3% to 0.6%: the 15-20Y section needs an average of -0.10%
OIS_FALLING = [0.013, 0.01265, 0.0124, 0.01205, 0.01167, 0.01084, 0.01078, 0.00953, 0.00932, 0.00824, 0.00805,
               0.00603, 0.006]


def ois_2025(rates):
    s = orvane.Settings()
    s.set_evaluation_date(FEB_2025)
    index = Estr(None, s)
    quotes = [SimpleQuote(r) for r in rates]
    return [ois_helper(s, index, q, n, u) for (n, u), q in zip(OIS_2025_TENORS, quotes)], quotes


def futures_around_par():
    """A 3M deposit at 1% and IMM futures at 99.0, 100.2, 99.5: the middle section needs -0.22%."""
    s = orvane.Settings()
    s.set_evaluation_date(FEB_2025)
    helpers = [DepositRateHelper(SimpleQuote(0.01), Euribor(Period(3, "Months"), None, s))]
    for price, start in [(99.0, Date(19, 3, 2025)), (100.2, Date(18, 6, 2025)), (99.5, Date(17, 9, 2025))]:
        helpers.append(FuturesRateHelper(SimpleQuote(price), start, 3, Calendar.target(),
                                         BusinessDayConvention.ModifiedFollowing, False, DayCounter.actual360(), None,
                                         FuturesType.Imm))
    return helpers


OFF_AVERAGE = (r"the convex-monotone section ending {} needs (?:an average forward of (\S+)|a negative average forward), "
               r"which its shape floored at zero cannot keep \(the discount factor would jump at its ends\); bootstrap "
               r"such a strip on another interpolation; the section ends at the pillar of the .* \(maturity \S+, "
               r"pillar {}\)$")


@pytest.mark.parametrize("make, end, options", [
    # these built, repricing every quote at the nodes, with the discount factor jumping by 0.33% at 15 years
    # (and 0.04% at 3.6 months), where a one-month forward was -3.9% (and -4.7%). The quotes do not fix the
    # section's average (the 20Y swap pays yearly inside the 15-20Y section, the futures start inside theirs: what
    # they read depends on the sections' shapes), so no figure is given: it was -0.00102 and -0.00216 on the nodes
    # as they stood, -0.00038 and -0.00213 on a first pass
    (lambda: ois_2025(OIS_FALLING)[0], "2045-02-20", None),
    (lambda: ois_2025(OIS_FALLING)[0], "2045-02-20", IterativeBootstrapOptions(dont_throw=True)),
    (futures_around_par, "2025-09-18", None),
])
def test_a_floored_section_that_cannot_keep_its_negative_average_refuses_the_curve(make, end, options):
    helpers = make()
    curve = PiecewiseConvexMonotoneForward(FEB_2025, helpers, A365, iterative_options=options)
    for query in (curve.data, lambda: curve.discount(0.5), curve.data):
        with pytest.raises(orvane.OrvaneError) as err:
            query()
        found = re.search(OFF_AVERAGE.format(end, end), str(err.value))
        assert found, str(err.value)
        assert found.group(1) is None
    # other interpolations carry such a strip
    helpers = make()
    other = PiecewiseLinearZero(FEB_2025, helpers, A365)
    assert other.discount(0.5) > 0.0
    assert worst_miss(helpers) < 1e-10


def test_a_refused_convex_monotone_curve_builds_afresh_once_its_quotes_allow():
    helpers, quotes = ois_2025(OIS_FALLING)
    curve = PiecewiseConvexMonotoneForward(FEB_2025, helpers, A365)
    with pytest.raises(orvane.OrvaneError, match="convex-monotone section ending 2045-02-20"):
        curve.discount(1.0)
    quotes[11].set_value(0.0075)
    fresh = PiecewiseConvexMonotoneForward(FEB_2025, ois_2025(OIS_FALLING[:11] + [0.0075, 0.006])[0], A365)
    assert [v.hex() for v in curve.data()] == [v.hex() for v in fresh.data()]
    assert min(curve.data()) > 0.0


# nodes of ordinary strips, as built before sections were checked for their averages
PINNED_CONVEX_MONOTONE = {
    # positive nodes; a forward dips smoothly to -0.0035% late in the last section, which keeps its average
    "ois": ["0x1.b04e638d1b4bcp-7", "0x1.b04e638d1b4bcp-7", "0x1.a501c71cdf88ep-7", "0x1.8727d91602aa9p-7",
            "0x1.1f175e986e87dp-7", "0x1.3ffbb4442f08fp-7", "0x1.41a0cb1b2c9dfp-7", "0x1.24d8770fb0252p-7",
            "0x1.28328f230fcffp-7", "0x1.05e4e17f526f5p-7", "0x1.215b6264734cap-7", "0x1.bcada53f6a977p-8",
            "0x1.f6152a222c6c1p-8", "0x1.996cc2ecf8c7cp-10"],
    "ois local": ["0x1.b04e638d1b920p-7", "0x1.b04e638d1b920p-7", "0x1.a501c71cdf7e1p-7", "0x1.8727d91602927p-7",
                  "0x1.1f175e986ea01p-7", "0x1.3ffbb4442f068p-7", "0x1.41a0cb1b2ca38p-7", "0x1.24d8770fb0261p-7",
                  "0x1.28328eff14fddp-7", "0x1.05e4e1a9f8586p-7", "0x1.215b629ad9df5p-7", "0x1.bcada6b34e75fp-8",
                  "0x1.f61527f595e60p-8", "0x1.996cc3341eb10p-10"],
    # nodes below zero from 20 years whose sections' shapes are not floored: they keep their averages
    "swaps": ["0x1.706c78006fbbdp-6", "0x1.706c78006fbbdp-6", "0x1.5f41ba6e76b50p-6", "0x1.4417df36a557dp-6",
              "0x1.7d284b4a21b08p-7", "0x1.06f5b094c5297p-6", "0x1.ea06e2f4a44b9p-12", "0x1.0aa48a858bf11p-8",
              "-0x1.d2ab324a00322p-9", "-0x1.0303381e0c7a6p-9", "-0x1.91327e5d7e2dap-11"],
}


@pytest.mark.parametrize("name", list(PINNED_CONVEX_MONOTONE))
def test_strips_whose_sections_keep_their_averages_build_as_before(name):
    if name.startswith("ois"):
        helpers, _ = ois_2025([0.013, 0.01276, 0.0121, 0.01036, 0.01003, 0.00988, 0.00954, 0.00931, 0.00892, 0.00887,
                               0.00818, 0.00804, 0.006])
    else:
        s = orvane.Settings()
        s.set_evaluation_date(FEB_2025)
        e6 = Euribor(Period(6, "Months"), None, s)
        rates = [0.0223, 0.0222, 0.0211, 0.0180, 0.0173, 0.0126, 0.0101, 0.0056, 0.0037, 0.0022]
        helpers = [DepositRateHelper(SimpleQuote(rates[0]), e6)]
        helpers += [swap_helper(SimpleQuote(r), y, e6) for y, r in zip((1, 2, 3, 5, 7, 10, 15, 20, 30), rates[1:])]
    curve = PiecewiseConvexMonotoneForward(FEB_2025, helpers, A365, "local" if name.endswith("local") else "iterative")
    assert [v.hex() for v in curve.data()] == PINNED_CONVEX_MONOTONE[name]
    # the discount factor is continuous across every node
    for d in curve.dates()[1:]:
        t = A365.year_fraction(FEB_2025, d)
        assert curve.discount(t + 1e-9, True) / curve.discount(t - 1e-9, True) == pytest.approx(1.0, abs=1e-9)


def test_a_helper_whose_price_does_not_move_with_its_node_is_named_with_the_helper_before_it():
    # 15 March 2024: the 1W €STR OIS pays three days late, after Easter, on 2 April, the 2W OIS's maturity. The 2W
    # reads its forwards on or before that earlier node and pays both legs on one date, so no value of its own node
    # moves its price.
    settings = orvane.Settings()
    settings.set_evaluation_date(Date(15, 3, 2024))
    estr = Estr(None, settings)
    helpers = [OISRateHelper(2, Period(weeks, "Weeks"), SimpleQuote(0.04), estr, lag, BusinessDayConvention.Following,
                             Frequency.Annual, Period(0, "Days"), settings)
               for weeks, lag in ((1, 3), (2, 1))]
    curve = PiecewiseYieldCurve(Date(15, 3, 2024), helpers, DayCounter.actual365_fixed())
    with pytest.raises(orvane.OrvaneError, match=(
            r"^[^:]*:\d+: bootstrap failed at pillar 2024-04-03 \(maturity 2024-04-02\): root not bracketed: .*; "
            r"that helper is the 2W OIS quoted 0\.04; its price does not move with its node: its quote error is "
            r"-0\.0000155\d* at both ends of its bracket, and its maturity 2024-04-02 is not after the pillar of the 1W "
            r"OIS quoted 0\.04 \(maturity 2024-03-26, pillar 2024-04-02\), an earlier node$")):
        curve.discount(0.01)


# ---- convex-monotone passes that do not settle ----

FALLING_TENORS = [(1, "Weeks"), (2, "Weeks"), (1, "Months"), (2, "Months"), (3, "Months"), (6, "Months"), (9, "Months"),
               (1, "Years"), (2, "Years"), (3, "Years"), (5, "Years"), (10, "Years")]


def lagged_estr_strip(today, overnight, quotes, lag):
    """An overnight €STR OIS from today (no lag), then OIS from spot with payment lag `lag`."""
    settings = orvane.Settings()
    settings.set_evaluation_date(today)
    estr = Estr(None, settings)

    def ois(settlement, tenor, quote, payment_lag):
        return OISRateHelper(settlement, tenor, SimpleQuote(quote), estr, payment_lag, BusinessDayConvention.Following,
                             Frequency.Annual, Period(0, "Days"), settings)

    helpers = [ois(0, Period(1, "Days"), overnight, 0)]
    helpers += [ois(2, Period(n, unit), quote, lag) for (n, unit), quote in quotes]
    return helpers, settings


def test_a_convex_monotone_strip_whose_passes_stall_at_rounding_builds_and_reprices():
    # the passes stopped moving the nodes by 3.5e-12 a pass, three times the accuracy, and were refused though every
    # helper repriced on their nodes
    today = Date(10, 1, 2024)
    helpers, settings = lagged_estr_strip(today, 0.04235, [((1, "Weeks"), 0.04138), ((2, "Weeks"), 0.04129)], 2)
    curve = PiecewiseConvexMonotoneForward(today, helpers, A365)
    assert curve.discount_date(curve.max_date()) < 1.0
    assert max(abs(h.quote_error()) for h in helpers) < 1e-11


# Weekdays of 2024 on which the iterative bootstrap refused the strip at 4.30% falling 0.08% a tenor: passes swinging
# by 0.7% a pass, passes settling too slowly or at rounding, and a later pass carrying a node out of its bracket (the
# first pass's nodes hold a negative forward there; the start values lead to the solution).
@pytest.mark.parametrize("day, lag", [
    ("2024-03-19", 1), ("2024-03-18", 2), ("2024-12-17", 2), ("2024-03-20", 2),
    ("2024-01-02", 3), ("2024-03-28", 3), ("2024-03-15", 3), ("2024-12-11", 3),
])
def test_convex_monotone_strips_whose_passes_do_not_settle_build_and_reprice(day, lag):
    y, m, d = map(int, day.split("-"))
    today = Date(d, m, y)
    helpers, settings = lagged_estr_strip(today, 0.0432, [(t, 0.0430 - 0.0008 * k) for k, t in enumerate(FALLING_TENORS)], lag)
    curve = PiecewiseConvexMonotoneForward(today, helpers, A365)
    assert curve.discount_date(curve.max_date()) < 1.0
    assert max(abs(h.quote_error()) for h in helpers) < 1e-10
    # positive forwards throughout, as the forced-positive shapes keep them
    assert all(f > 0.0 for f in curve.data())


def test_a_strip_no_convex_monotone_curve_carries_is_refused_naming_the_helper_furthest_off():
    # negative rates: the shapes floored at zero cannot keep the first section's average
    today = Date(2, 1, 2024)
    helpers, settings = lagged_estr_strip(today, -0.005, [(t, -0.0045 - 0.0002 * k) for k, t in enumerate(FALLING_TENORS)], 0)
    curve = PiecewiseConvexMonotoneForward(today, helpers, A365)
    with pytest.raises(orvane.OrvaneError) as err:
        curve.discount(0.5)
    message = str(err.value)
    assert re.match(LOCATED + r"convergence not reached after 99 iterations; last improvement \S+, required accuracy "
                    r"0\.000000000001; the helper furthest off its quote is the 1D OIS quoted -0\.005 \(maturity "
                    r"2024-01-03, pillar 2024-01-03\), off by (\S+) \(tolerance 0\.0000003\); the convex-monotone "
                    r"section ending 2024-01-03 needs an average forward of -0\.005\d+, which its shape floored at zero "
                    r"cannot keep", message), message
    miss = float(re.search(r"off by (\S+) ", message).group(1))
    assert abs(miss) > 3e-7
    # every helper repeats the refusal
    for h in helpers:
        with pytest.raises(orvane.OrvaneError, match=re.escape(message.split(": ", 1)[1][:80])):
            h.quote_error()
