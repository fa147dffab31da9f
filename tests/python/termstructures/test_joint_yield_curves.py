"""The Ibor-Ibor basis-swap helper and the joint yield curves it couples."""
import gc
import inspect
import math
import re

import pytest

import orvane
from orvane.indexes import Euribor
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    DepositRateHelper,
    FlatForward,
    FraRateHelper,
    IborIborBasisSwapRateHelper,
    JointYieldCurves,
    RateHelper,
    SwapRateHelper,
    YieldTermStructure,
)
from orvane.time import BusinessDayConvention as BDC
from orvane.time import Calendar, Date, DateGeneration, DayCounter, Frequency, Period, Schedule

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
TODAY = Date(10, 1, 2024)
DC = DayCounter.actual365_fixed()
TARGET = Calendar.target()


def located(message):
    return LOCATED + message.replace("(", r"\(").replace(")", r"\)").replace("?", r"\?") + "$"


class Market:
    """Three- and six-month Euribor on a flat 2.5% discount curve."""

    def __init__(self, settings=None):
        self.settings = settings or orvane.Settings()
        self.settings.set_evaluation_date(TODAY)
        self.discount = FlatForward(TODAY, 0.025, DC)
        self.e3m = Euribor(Period(3, "Months"), None, self.settings)
        self.e6m = Euribor(Period(6, "Months"), None, self.settings)
        self.quotes = []

    def quote(self, value):
        q = SimpleQuote(value)
        self.quotes.append(q)
        return q

    def basis(self, years, spread, base_side, base=None, other=None, settlement_days=2):
        return IborIborBasisSwapRateHelper(
            self.quote(spread), Period(years, "Years"), settlement_days, TARGET, BDC.ModifiedFollowing, False,
            base or self.e3m, other or self.e6m, self.discount, base_side)

    def deposit(self, rate, index):
        return DepositRateHelper(self.quote(rate), index)

    # member 0: a 3M deposit, 3M FRAs ending after 9, 21, 36 and 60 months,
    # then 2Y and 4Y basis; member 1: a 6M deposit, then 3Y and 5Y basis. The
    # three-month curve is pinned by its own quotes, the six-month one by the
    # basis spreads over it.
    def assembly(self, accuracy=None):
        first = [self.deposit(0.030, self.e3m)] + [
            FraRateHelper(self.quote(rate), Period(months, "Months"), self.e3m)
            for months, rate in [(6, 0.031), (18, 0.033), (33, 0.035), (57, 0.037)]]
        second = [self.deposit(0.032, self.e6m)]
        basis = [self.basis(2, -0.0012, True), self.basis(3, -0.0013, False), self.basis(4, -0.0014, True),
                 self.basis(5, -0.0015, False)]
        args = (TODAY, first, second, basis, DC) + (() if accuracy is None else (accuracy,))
        return JointYieldCurves(*args), first, second, basis


@pytest.fixture
def market():
    return Market()


def implied_basis(helper, base_curve, other_curve, discount):
    """The base-leg spread that prices the helper's swap at par on the members.

    At-par coupons: each coupon pays notional * (D(start) / D(end) - 1) on its
    forecasting curve at its accrual end.
    """
    spot, maturity = helper.earliest_date(), helper.maturity_date()
    a360 = DayCounter.actual360()

    def leg(tenor, curve):
        dates = Schedule(spot, maturity, tenor, TARGET, BDC.ModifiedFollowing, DateGeneration.Forward).dates()
        pv = bps = 0.0
        for start, end in zip(dates, dates[1:]):
            d = discount.discount_date(end, True)
            pv += 100.0 * (curve.discount_date(start, True) / curve.discount_date(end, True) - 1.0) * d
            bps += 100.0 * a360.year_fraction(start, end) * d
        return pv, bps

    base_pv, base_bps = leg(Frequency.Quarterly, base_curve)
    other_pv, _ = leg(Frequency.Semiannual, other_curve)
    return (other_pv - base_pv) / base_bps


def solved(joint):
    m0, m1 = joint.curve(0), joint.curve(1)
    m0.enable_extrapolation()
    m1.enable_extrapolation()
    m0.discount(1.0)
    return m0, m1


# ---- the basis helper -------------------------------------------------------------------

def test_basis_helper_is_a_rate_helper_with_the_documented_signature(market):
    h = market.basis(2, -0.001, True)
    assert isinstance(h, RateHelper)
    assert IborIborBasisSwapRateHelper.__module__ == "orvane.termstructures"
    assert str(inspect.signature(IborIborBasisSwapRateHelper)) == (
        "(quote, tenor, settlement_days, calendar, convention, end_of_month, base_index, other_index, discount, "
        "bootstrap_base_curve)")
    assert IborIborBasisSwapRateHelper.__doc__.startswith(
        "A basis spread helper, with the spread paid on the base-index leg.")
    # its inspectors work on its own; implied_quote needs a curve of its own
    assert h.quote_value() == -0.001
    assert h.earliest_date() == Date(12, 1, 2024)
    assert h.maturity_date() == Date(12, 1, 2026)
    assert h.pillar_date() == h.latest_date() == h.latest_relevant_date()
    with pytest.raises(orvane.OrvaneError, match=located("term structure not set to this instance of bootstrap helper")):
        h.implied_quote()


@pytest.mark.parametrize("change, message", [
    (dict(other=lambda m: Euribor(Period(6, "Months"), None, Market().settings)), "basis indices must share settings"),
    (dict(settlement_days=109208), "settlement days exceed the supported date range"),
    (dict(tenor=Period(0, "Months")), "basis swap periods must be positive and within the supported date range"),
    (dict(tenor=Period(3901, "Months")), "basis swap periods must be positive and within the supported date range"),
    (dict(tenor=Period(300, "Years")), "basis swap periods must be positive and within the supported date range"),
])
def test_basis_helper_input_checks(market, change, message):
    args = dict(quote=SimpleQuote(0.001), tenor=Period(2, "Years"), settlement_days=2, calendar=TARGET,
                convention=BDC.ModifiedFollowing, end_of_month=False, base_index=market.e3m,
                other_index=market.e6m, discount=market.discount, bootstrap_base_curve=True)
    if "other" in change:
        args["other_index"] = change["other"](market)
    else:
        args.update(change)
    with pytest.raises(orvane.OrvaneError, match=located(message)):
        IborIborBasisSwapRateHelper(*args.values())


def test_basis_helper_argument_conversion(market):
    good = [SimpleQuote(0.001), Period(2, "Years"), 2, TARGET, BDC.ModifiedFollowing, False, market.e3m,
            market.e6m, market.discount, True]
    for position, bad in [(2, -1), (2, 2**32)]:
        args = list(good)
        args[position] = bad
        with pytest.raises(OverflowError):
            IborIborBasisSwapRateHelper(*args)
    for position, bad, name in [(0, 0.001, "quote"), (6, "Euribor", "base_index"), (8, None, "discount")]:
        args = list(good)
        args[position] = bad
        with pytest.raises(TypeError, match=name):
            IborIborBasisSwapRateHelper(*args)
    # limits: they pass the checks and fail cleanly when the first swap leaves 1901-2199
    for tenor in (Period(3900, "Months"), Period(299, "Years")):
        args = list(good)
        args[1] = tenor
        with pytest.raises(orvane.OrvaneError) as info:
            IborIborBasisSwapRateHelper(*args)
        assert "supported date range" not in str(info.value)


# ---- joint curves -------------------------------------------------------------------------

def test_joint_signature_and_documentation():
    assert JointYieldCurves.__module__ == "orvane.termstructures"
    assert str(inspect.signature(JointYieldCurves)) == (
        "(reference_date, first_helpers, second_helpers, basis_helpers, day_counter, accuracy=1e-10)")
    assert JointYieldCurves.__doc__.startswith("Two mutually coupled Discount/LogLinear/GlobalBootstrap curves.")
    assert JointYieldCurves.curve.__doc__.startswith("Return member 0 or 1, retaining the complete joint assembly.")
    assert str(inspect.signature(JointYieldCurves.curve)) == "(self, /, member)"


@pytest.mark.parametrize("accuracy", [0.0, -1e-10, math.inf, math.nan])
def test_accuracy_must_be_finite_and_positive(market, accuracy):
    with pytest.raises(orvane.OrvaneError, match=located("accuracy must be finite and positive")):
        market.assembly(accuracy)


def test_tiny_and_default_accuracies_are_accepted(market):
    market.assembly(1e-300)
    Market().assembly()


def test_joint_input_checks(market):
    first = [market.deposit(0.030, market.e3m)]
    second = [market.deposit(0.032, market.e6m)]

    def refused(basis, message, f=first, s=second):
        with pytest.raises(orvane.OrvaneError, match=located(message)):
            JointYieldCurves(TODAY, f, s, basis, DC)

    both = "joint curves require basis helpers on both members"
    refused([], both)
    refused([market.basis(2, -0.001, True), market.basis(3, -0.001, True)], both)
    refused([market.basis(2, -0.001, False)], both)
    refused([market.basis(2, -0.001, True, other=market.e3m), market.basis(3, -0.001, False, other=market.e3m)],
            "joint indices must be distinct")
    twin3m = Euribor(Period(3, "Months"), None, market.settings)
    refused([market.basis(2, -0.001, True), market.basis(3, -0.001, False, base=twin3m)],
            "basis templates must use the same index objects")
    basis = [market.basis(2, -0.001, True), market.basis(3, -0.001, False)]
    refused(basis, "duplicate joint helper", s=[second[0], first[0]])
    refused(basis, "duplicate joint helper", f=[first[0], first[0]])


def test_a_plain_helper_belongs_to_its_curve_until_the_curve_is_gone(market):
    joint, first, second, basis = market.assembly()
    with pytest.raises(orvane.OrvaneError, match=located("helper already belongs to a curve")):
        JointYieldCurves(TODAY, first, second, basis, DC)
    member = joint.curve(0)
    del joint
    gc.collect()
    with pytest.raises(orvane.OrvaneError, match=located("helper already belongs to a curve")):
        JointYieldCurves(TODAY, first, second, basis, DC)
    del member
    gc.collect()
    JointYieldCurves(TODAY, first, second, basis, DC)


def test_curve_members(market):
    joint = market.assembly()[0]
    with pytest.raises(orvane.OrvaneError, match=located("joint curve member must be 0 or 1")):
        joint.curve(2)
    with pytest.raises(OverflowError):
        joint.curve(-1)
    a, b = joint.curve(0), joint.curve(0)
    assert type(a) is YieldTermStructure and a is not b
    with pytest.raises(orvane.OrvaneError):
        a.discount(10.0)
    b.enable_extrapolation()
    assert a.discount(10.0) > 0.0


def test_a_member_answers_after_the_joint_object_is_deleted(market):
    joint = market.assembly()[0]
    m1 = joint.curve(1)
    m0 = joint.curve(0)
    m0.enable_extrapolation()
    m1.enable_extrapolation()
    del joint, m0
    gc.collect()
    assert 0.0 < m1.discount(2.0) < 1.0


def test_every_helper_plain_and_basis_reprices_and_a_quote_change_resolves_both(market):
    joint, first, second, basis = market.assembly()
    m0, m1 = solved(joint)
    discount = market.discount

    def check():
        for helper in first + second:
            assert helper.quote_error() == pytest.approx(0.0, abs=1e-10)
        for helper in basis:
            assert implied_basis(helper, m0, m1, discount) == pytest.approx(helper.quote_value(), abs=1e-9)

    check()
    before = (m0.discount(3.5), m1.discount(3.5))
    # a basis quote fitting member 0 moves both members
    market.quotes[6].set_value(-0.0025)
    after = (m0.discount(3.5), m1.discount(3.5))
    assert after[0] != before[0] and after[1] != before[1]
    check()
    # so does a plain quote of member 1
    market.quotes[5].set_value(0.034)
    assert m0.discount(3.5) != after[0]
    check()


def test_a_template_keeps_working_on_its_own_and_shares_its_quote(market):
    joint, first, second, basis = market.assembly()
    m0, m1 = solved(joint)
    template = basis[0]
    assert template.quote_value() == -0.0012
    assert template.earliest_date() == Date(12, 1, 2024)
    # its quote moves the joint curves too
    before = m0.discount(1.5)
    market.quotes[6].set_value(-0.002)
    assert template.quote_value() == -0.002
    assert m0.discount(1.5) != before


def test_a_template_also_serves_in_a_single_curve_bootstrap():
    from orvane.termstructures import PiecewiseLogLinearDiscount

    market = Market()
    six_month_curve = FlatForward(TODAY, 0.032, DC)
    e6m = Euribor(Period(6, "Months"), six_month_curve, market.settings)
    deposit = market.deposit(0.030, market.e3m)
    basis = [market.basis(years, -0.001 - 0.0001 * years, True, other=e6m) for years in (1, 2, 3)]
    # first used as joint templates (copied into private helpers)...
    joint = JointYieldCurves(TODAY, [market.deposit(0.030, market.e3m)], [market.deposit(0.032, e6m)],
                             basis + [market.basis(4, -0.0014, False, other=e6m)], DC)
    # ...then adopted by a curve of their own: the three-month curve against
    # the six-month curve their other leg forecasts off
    curve = PiecewiseLogLinearDiscount(TODAY, [deposit] + basis, DC)
    assert 0.0 < curve.discount(2.5) < 1.0
    for helper in [deposit] + basis:
        assert helper.quote_error() == pytest.approx(0.0, abs=1e-10)
    for helper in basis:
        assert implied_basis(helper, curve, six_month_curve, market.discount) == pytest.approx(
            helper.quote_value(), abs=1e-10)
    assert joint.curve(0) is not None


# ---- the joint solve reprices every helper, or fails ----

REPRICING = (r"^core/termstructures/bootstrap_helper\.cpp:\d+: joint bootstrap does not reprice its helpers: the (.+?) "
             r"quoted \S+ \(maturity (\S+), pillar (\S+)\) misses its quote by (\S+) \(tolerance 0\.0000003\)$")
# The members' discount factors at 0.5, 1, 2, 3.5 and 5 years for the assembly fixture, as built before the
# repricing check: a joint curve that reprices builds the same, bit for bit.
PINNED = [
    ("0x1.f82d61e810f69p-1", "0x1.f7d39e2399cfbp-1"),
    ("0x1.f01bee6c220b6p-1", "0x1.ef648e6d34d86p-1"),
    ("0x1.ddc6c6a3f918cp-1", "0x1.def0a693d471cp-1"),
    ("0x1.c4a7fb1de87a4p-1", "0x1.c6ecf928d9bf5p-1"),
    ("0x1.ac0c10bfabcd9p-1", "0x1.af6d3d74ebd0bp-1"),
]


def pinned_discounts(m0, m1):
    return [(m0.discount(t).hex(), m1.discount(t).hex()) for t in (0.5, 1.0, 2.0, 3.5, 5.0)]


def test_a_joint_strip_that_reprices_builds_as_before(market):
    joint, first, second, basis = market.assembly()
    m0, m1 = solved(joint)
    assert pinned_discounts(m0, m1) == PINNED
    for helper in first + second:
        assert abs(helper.quote_error()) < 1e-12
    for helper in basis:
        assert abs(implied_basis(helper, m0, m1, market.discount) - helper.quote_value()) < 1e-12


def test_a_joint_strip_that_cannot_be_carried_fails_naming_its_worst_helper(market):
    joint, first, second, basis = market.assembly()
    m0, m1 = joint.curve(0), joint.curve(1)
    # a three-month deposit rate is above -1/tau (about -3.96): no positive discount factor carries -500%, and
    # the minimiser stops where the slope vanishes, about 1.04 short
    deposit = first[0]
    market.quotes[0].set_value(-5.0)
    for member in (m0, m1):
        with pytest.raises(orvane.OrvaneError) as err:
            member.discount(1.0)
        found = re.match(REPRICING, str(err.value))
        assert found, str(err.value)
        what, maturity, pillar, error = found.groups()
        assert (what, maturity, pillar) == ("3M deposit", "2024-04-12", "2024-04-12")
        assert deposit.maturity_date() == deposit.pillar_date() == Date(12, 4, 2024)
        assert float(error) == pytest.approx(-1.04, abs=0.01)
    # back at its quote, the joint curves start afresh and build as a fresh assembly does
    market.quotes[0].set_value(0.030)
    m0.enable_extrapolation()
    m1.enable_extrapolation()
    assert pinned_discounts(m0, m1) == PINNED


@pytest.mark.parametrize("position, wrong", [
    # refused while setting up the first member: the second was never set up, its helpers never linked
    (0, math.nan),
    # refused while setting up the second member
    (5, math.inf),
    # refused after the solve
    (0, -5.0),
])
def test_after_a_refused_joint_solve_every_helper_repeats_the_refusal(market, position, wrong):
    joint, first, second, _ = market.assembly()
    market.quotes[position].set_value(wrong)
    with pytest.raises(orvane.OrvaneError) as err:
        joint.curve(1).discount(1.0)
    refusal = str(err.value)
    for helper in first + second:
        for ask in (helper.quote_error, helper.implied_quote):
            with pytest.raises(orvane.OrvaneError) as again:
                ask()
            assert str(again.value) == refusal, (helper.pillar_date(), ask.__name__)


def test_joint_curves_whose_quotes_are_corrected_build_as_new_curves_on_the_first_read():
    # A placeholder or a wild quote leaves nodes from which the joint minimiser stops short of the corrected quotes,
    # or meets non-finite trial curves: the same read starts afresh and gives what new joint curves give.
    def nodes(joint):
        return [v.hex() for m in (0, 1) for v in (joint.curve(m).discount(t) for t in (0.1, 0.5, 1, 2, 3, 4, 5))]

    for position, wrong in [(0, 0.0), (5, 0.0), (0, 1e4), (4, 1e4), (4, 1e6), (9, 1e6)]:
        market = Market()
        joint, *_ = market.assembly()
        nodes(joint)
        quote = market.quotes[position]
        right = quote.value()
        quote.set_value(wrong)
        try:
            nodes(joint)
        except orvane.OrvaneError:
            pass
        quote.set_value(right)
        first = nodes(joint)
        assert first == nodes(Market().assembly()[0]), (position, wrong)
        assert nodes(joint) == first


JAN_15 = Date(15, 1, 2024)


def least_squares_assembly():
    """Joint curves on 15 Jan 2024 with more quotes than nodes: member 0 is fitted to a 3M deposit, FRAs and annual
    swaps on 3M Euribor (the 21x24 FRA and the 2Y swap share a pillar) and to the 2, 4 and 6Y basis swaps, member 1
    to a 6M deposit and the 3, 5 and 7Y basis swaps: (market, joint curves)."""
    market = Market()
    market.settings.set_evaluation_date(JAN_15)
    first = [market.deposit(0.0392, market.e3m)] + [
        FraRateHelper(market.quote(rate), Period(months, "Months"), market.e3m)
        for months, rate in [(3, 0.0371), (9, 0.0335), (21, 0.0298), (33, 0.0285), (57, 0.0280)]]
    first += [SwapRateHelper(market.quote(rate), Period(years, "Years"), TARGET, Frequency.Annual,
                             BDC.ModifiedFollowing, DayCounter.thirty360_bond_basis(), market.e3m)
              for years, rate in [(2, 0.0330), (4, 0.0300), (7, 0.0290), (10, 0.0292)]]
    assert first[3].pillar_date() == first[6].pillar_date()
    second = [market.deposit(0.0405, market.e6m)]
    basis = [market.basis(years, -0.0010 - 0.0001 * years, years % 2 == 0) for years in range(2, 8)]
    return market, JointYieldCurves(JAN_15, first, second, basis, DC)


@pytest.mark.parametrize("reads", [1, 3])
def test_least_squares_joint_curves_whose_basis_is_corrected_build_as_new_curves(reads):
    # From the nodes of a 7Y basis at -100% the joint minimiser stops with member 1 at discount factors of 1e54
    # and more; a fit costlier than the nodes before the typo is solved again from new curves' start, also after
    # several reads of the typo (the 3x6 FRA moving 1bp between them).
    def nodes(joint):
        curves = [joint.curve(m) for m in (0, 1)]
        for curve in curves:
            curve.enable_extrapolation()
        return [v.hex() for curve in curves for v in (curve.discount(t) for t in (0.25, 1, 2, 3, 5, 7, 9))]

    market, joint = least_squares_assembly()
    nodes(joint)
    seven_years = market.quotes[-1]
    right = seven_years.value()
    seven_years.set_value(-1.0)
    for read in range(reads):
        if read:
            market.quotes[1].set_value(market.quotes[1].value() + 1e-4)
        nodes(joint)
    seven_years.set_value(right)
    first = nodes(joint)
    new_market, new_joint = least_squares_assembly()
    new_market.quotes[1].set_value(market.quotes[1].value())
    assert first == nodes(new_joint)
    assert 0.8 < float.fromhex(first[12]) < 0.85
    assert nodes(joint) == first


def sweep_assembly(rates, basis):
    """Joint curves on 15 Jan 2024: member 0 on a 3M deposit, FRAs starting in 3, 9, 21, 33 and 57 months, annual
    swaps at 2, 4, 7, 10, 15 and 20 years and a semiannual 7Y swap; member 1 on a 6M deposit and the 2-7Y basis swaps:
    (market, joint curves), the quotes in that order."""
    market = Market()
    market.settings.set_evaluation_date(JAN_15)
    first = [market.deposit(rates[0], market.e3m)]
    first += [FraRateHelper(market.quote(r), Period(m, "Months"), market.e3m) for r, m in zip(rates[1:6], (3, 9, 21, 33,
                                                                                                        57))]
    first += [SwapRateHelper(market.quote(r), Period(y, "Years"), TARGET, Frequency.Annual, BDC.ModifiedFollowing,
                             DayCounter.thirty360_bond_basis(), market.e3m) for r, y in zip(rates[6:12],
                                                                                            (2, 4, 7, 10, 15, 20))]
    first.append(SwapRateHelper(market.quote(rates[12]), Period(7, "Years"), TARGET, Frequency.Semiannual,
                                BDC.ModifiedFollowing, DayCounter.thirty360_bond_basis(), market.e3m))
    second = [DepositRateHelper(SimpleQuote(rates[0] + 0.001), market.e6m)]
    basis_helpers = [market.basis(y, b, y % 2 == 0) for y, b in zip(range(2, 8), basis)]
    return market, JointYieldCurves(JAN_15, first, second, basis_helpers, DC)


@pytest.mark.parametrize("rates, basis, reads, back", [
    # the 4Y basis wrong three times, the 7Y one moving 1bp between: member 1 kept discount factors of 1e259
    ([0.031384, 0.030948, 0.032154, 0.030906, 0.032952, 0.030787, 0.03244, 0.031268, 0.032039, 0.032399, 0.032099,
      0.03193, 0.032359], [-0.001272, -0.001111, -0.001467, -0.001467, -0.001769, -0.001893],
     [[(16, 0.2802)], [(18, -0.001793), (16, 1e4)], [(18, -0.001693), (16, 1.0)]], (16, -0.001467)),
    # the 7Y basis wrong twice, the 10Y swap moving: the corrected read was refused where new curves build
    ([0.01258, 0.014019, 0.014845, 0.014016, 0.017001, 0.018956, 0.015929, 0.016484, 0.019056, 0.018492, 0.018859,
      0.022103, 0.020049], [-0.001046, -0.00134, -0.001301, -0.001651, -0.001665, -0.001889],
     [[(18, 1.0)], [(9, 0.018592), (18, -1.0)]], (18, -0.001889)),
])
def test_joint_curves_read_after_several_wrong_reads_fit_as_new_curves(rates, basis, reads, back):
    def nodes(joint):
        curves = [joint.curve(m) for m in (0, 1)]
        for curve in curves:
            curve.enable_extrapolation()
        return [v.hex() for curve in curves for v in (curve.discount(t) for t in (0.25, 1, 2, 3, 5, 7, 10))]

    market, joint = sweep_assembly(rates, basis)
    nodes(joint)
    for read in reads:
        for k, value in read:
            market.quotes[k].set_value(value)
        try:
            nodes(joint)
        except orvane.OrvaneError:
            pass
    market.quotes[back[0]].set_value(back[1])
    corrected = nodes(joint)
    new_market, new_joint = sweep_assembly(rates, basis)
    for q, new_q in zip(market.quotes, new_market.quotes):
        new_q.set_value(q.value())
    assert corrected == nodes(new_joint)

