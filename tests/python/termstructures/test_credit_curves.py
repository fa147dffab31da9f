"""Credit curves through the shared DefaultProbabilityTermStructure base: FlatHazardRate in its six forms."""
import inspect
import math
import re

import pytest

import orvane
from orvane import Settings
from orvane.quotes import SimpleQuote
from orvane.termstructures import DefaultProbabilityTermStructure, FlatHazardRate
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
DC = DayCounter.actual365_fixed()
D0 = Date(15, 6, 2023)
TARGET = Calendar.target()


def text(info):
    return str(info.value)


def test_base_has_no_constructor_and_every_form_is_a_credit_curve():
    with pytest.raises(TypeError):
        DefaultProbabilityTermStructure()
    s = Settings()
    s.set_evaluation_date(D0)
    q = SimpleQuote(0.02)
    curves = [
        FlatHazardRate(D0, q, DC),
        FlatHazardRate.with_rate(D0, 0.02, DC),
        FlatHazardRate.with_jumps(D0, q, DC, []),
        FlatHazardRate.moving(0, TARGET, q, DC, s),
        FlatHazardRate.moving_with_rate(0, TARGET, 0.02, DC, s),
        FlatHazardRate.moving_with_jumps(0, TARGET, q, DC, s, [], None),
    ]
    for c in curves:
        assert type(c) is FlatHazardRate
        assert isinstance(c, DefaultProbabilityTermStructure)
        assert c.hazard_rate(1.0) == pytest.approx(0.02, abs=1e-16)
        assert c.survival_probability(2.0) == pytest.approx(math.exp(-0.04), rel=1e-15)
    for cls in (DefaultProbabilityTermStructure, FlatHazardRate):
        assert cls.__module__ == "orvane.termstructures"
    with pytest.raises(TypeError):
        type("Sub", (FlatHazardRate,), {})


def test_signatures_and_docstrings():
    assert str(inspect.signature(FlatHazardRate)) == "(reference_date, hazard_rate, day_counter)"
    assert str(inspect.signature(FlatHazardRate.with_jumps)) == (
        "(reference_date, hazard_rate, day_counter, jumps, jump_dates=None)"
    )
    assert str(inspect.signature(FlatHazardRate.moving_with_jumps)) == (
        "(settlement_days, calendar, hazard_rate, day_counter, settings, jumps, jump_dates=None)"
    )
    assert str(inspect.signature(DefaultProbabilityTermStructure.survival_probability_date)) == (
        "(self, /, date, extrapolate=False)"
    )
    assert str(inspect.signature(DefaultProbabilityTermStructure.jump_times)) == "(self, /)"
    assert DefaultProbabilityTermStructure.hazard_rate.__doc__.startswith(
        "Return the hazard rate at year-fraction t.\n\nArgs:\n    t (float): The year fraction, in the curve's own day count."
    )
    assert DefaultProbabilityTermStructure.jump_dates.__doc__.startswith("Return copied jump dates in constructor order.")
    assert "Raises" not in DefaultProbabilityTermStructure.jump_times.__doc__
    assert FlatHazardRate.with_rate.__doc__.startswith("Build a curve at a fixed rate, on a pinned reference date.")
    assert "FlatHazardRate: The curve at that rate." in FlatHazardRate.with_rate.__doc__
    assert FlatHazardRate.moving.__doc__.startswith(
        "Build a curve reading its hazard rate live, on a floating reference date."
    )
    assert "FlatHazardRate: The moving curve at that rate." in FlatHazardRate.moving_with_rate.__doc__
    assert FlatHazardRate.with_jumps.__doc__.startswith(
        "Build a fixed-reference curve retaining multiplicative survival jump quotes.\n\n"
        "Empty jump_dates selects consecutive year-end dates; jumps apply strictly after their date."
    )
    assert FlatHazardRate.moving_with_jumps.__doc__.startswith(
        "Build a moving-reference curve with retained jump quotes and fixed jump dates."
    )
    assert DefaultProbabilityTermStructure.__doc__.startswith("The shared base for every credit curve.")


def test_queries_in_time_and_date_forms_agree():
    c = FlatHazardRate(D0, SimpleQuote(0.02), DC)
    d = Date(15, 3, 2026)
    t = DC.year_fraction(D0, d)
    assert c.survival_probability(2) == c.survival_probability(2.0)
    assert c.survival_probability_date(d) == c.survival_probability(t)
    assert c.default_probability_date(d) == c.default_probability(t)
    assert c.default_density_date(d) == c.default_density(t)
    assert c.hazard_rate_date(d) == c.hazard_rate(t)
    assert c.default_probability(t) == pytest.approx(1.0 - c.survival_probability(t), abs=1e-16)
    assert c.default_density(t) == pytest.approx(0.02 * math.exp(-0.02 * t), rel=1e-14)
    assert c.hazard_rate(1.0) == c.hazard_rate(1.0, False)
    assert FlatHazardRate.with_rate(D0, 0.0, DC).survival_probability(50.0) == 1.0
    assert c.jump_dates() == [] and c.jump_times() == []


def test_a_time_past_the_range_needs_extrapolation():
    c = FlatHazardRate.with_rate(D0, 0.02, DC)
    t = 200.0  # past 31 December 2199
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        c.survival_probability(t)
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        c.hazard_rate(t)
    assert c.survival_probability(t, extrapolate=True) == pytest.approx(math.exp(-0.02 * t), rel=1e-14)
    assert c.hazard_rate(t, True) == 0.02
    # the curve keeps working after a refused query
    assert c.hazard_rate(1.0) == 0.02


@pytest.mark.parametrize(
    "call, argument",
    [
        (lambda c: c.survival_probability_date("2024-01-01"), "date"),
        (lambda c: c.hazard_rate_date(45000), "date"),
        (lambda c: c.default_probability("1.0"), "t"),
        (lambda c: c.hazard_rate(1.0, 1), "extrapolate"),
    ],
)
def test_wrong_argument_types_raise_type_error(call, argument):
    c = FlatHazardRate.with_rate(D0, 0.02, DC)
    with pytest.raises(TypeError, match=rf"^argument '{argument}'"):
        call(c)


def test_quote_backed_curve_follows_its_quote_and_rate_backed_does_not():
    q = SimpleQuote(0.02)
    c = FlatHazardRate(D0, q, DC)
    fixed = FlatHazardRate.with_rate(D0, 0.02, DC)
    q.set_value(0.03)
    assert c.hazard_rate(1.0) == 0.03
    assert c.survival_probability(1.0) == pytest.approx(math.exp(-0.03), rel=1e-15)
    assert fixed.hazard_rate(1.0) == 0.02


def test_constructor_argument_errors():
    with pytest.raises(TypeError, match=r"^argument 'hazard_rate': 'float' object is not an instance of 'SimpleQuote'$"):
        FlatHazardRate(D0, 0.02, DC)
    with pytest.raises(TypeError, match=r"^argument 'reference_date'"):
        FlatHazardRate.with_rate("2023-06-15", 0.02, DC)
    s = Settings()
    with pytest.raises(OverflowError):
        FlatHazardRate.moving(-1, TARGET, SimpleQuote(0.02), DC, s)
    with pytest.raises(OverflowError):
        FlatHazardRate.moving_with_rate(2**32, TARGET, 0.02, DC, s)
    with pytest.raises(TypeError, match=r"^argument 'jumps'"):
        FlatHazardRate.with_jumps(D0, SimpleQuote(0.02), DC, "ab")
    with pytest.raises(TypeError, match=r"^argument 'jumps'"):
        FlatHazardRate.with_jumps(D0, SimpleQuote(0.02), DC, [0.9])
    with pytest.raises(TypeError, match=r"^argument 'jump_dates'"):
        FlatHazardRate.with_jumps(D0, SimpleQuote(0.02), DC, [SimpleQuote(0.9)], [45000])


@pytest.mark.parametrize("dates", [None, []])
def test_automatic_jump_dates_are_year_ends_from_the_reference_year(dates):
    jumps = [SimpleQuote(0.9), SimpleQuote(0.8)]
    c = FlatHazardRate.with_jumps(D0, SimpleQuote(0.02), DC, jumps, dates)
    assert c.jump_dates() == [Date(31, 12, 2023), Date(31, 12, 2024)]
    assert c.jump_times() == [DC.year_fraction(D0, Date(31, 12, 2023)), DC.year_fraction(D0, Date(31, 12, 2024))]


def test_jumps_scale_survival_strictly_after_their_dates_and_stay_live():
    j1, j2 = SimpleQuote(0.9), SimpleQuote(0.8)
    c = FlatHazardRate.with_jumps(D0, SimpleQuote(0.02), DC, [j1, j2], [Date(1, 1, 2024), Date(1, 1, 2025)])
    t1 = DC.year_fraction(D0, Date(1, 1, 2024))
    assert c.survival_probability(t1) == pytest.approx(math.exp(-0.02 * t1), rel=1e-15)
    assert c.survival_probability(3.0) == pytest.approx(0.9 * 0.8 * math.exp(-0.06), rel=1e-15)
    j2.set_value(0.5)
    assert c.survival_probability(3.0) == pytest.approx(0.9 * 0.5 * math.exp(-0.06), rel=1e-15)
    j2.set_value(1.5)  # validated when a query reaches it
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        c.survival_probability(3.0)


def test_empty_jumps_without_dates_build_a_curve_without_jumps():
    c = FlatHazardRate.with_jumps(D0, SimpleQuote(0.02), DC, [])
    assert c.jump_dates() == []
    assert c.survival_probability(3.0) == pytest.approx(math.exp(-0.06), rel=1e-15)


@pytest.mark.parametrize(
    "jumps, dates, counts",
    [(2, [Date(1, 1, 2024)], "(2) and jump dates (1)"), (0, [Date(1, 1, 2024)], "(0) and jump dates (1)")],
)
def test_jump_count_mismatch(jumps, dates, counts):
    quotes = [SimpleQuote(0.9) for _ in range(jumps)]
    expected = LOCATED + re.escape("mismatch between number of jumps " + counts) + "$"
    with pytest.raises(orvane.OrvaneError, match=expected):
        FlatHazardRate.with_jumps(D0, SimpleQuote(0.02), DC, quotes, dates)
    s = Settings()
    s.set_evaluation_date(D0)
    with pytest.raises(orvane.OrvaneError, match=expected):
        FlatHazardRate.moving_with_jumps(0, TARGET, SimpleQuote(0.02), DC, s, quotes, dates)


def test_moving_with_jumps_needs_the_evaluation_date_only_for_automatic_dates():
    s = Settings()
    q = SimpleQuote(0.02)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "no evaluation date set"):
        FlatHazardRate.moving_with_jumps(0, TARGET, q, DC, s, [SimpleQuote(0.9)])
    c = FlatHazardRate.moving_with_jumps(0, TARGET, q, DC, s, [SimpleQuote(0.9)], [Date(1, 1, 2024)])
    assert c.jump_dates() == [Date(1, 1, 2024)]
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "no evaluation date set"):
        c.survival_probability(1.0)
    s.set_evaluation_date(D0)
    assert c.survival_probability(1.0) == pytest.approx(0.9 * math.exp(-0.02), rel=1e-15)


def test_moving_curve_follows_the_evaluation_date():
    s = Settings()
    c = FlatHazardRate.moving(2, TARGET, SimpleQuote(0.02), DC, s)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "no evaluation date set"):
        c.hazard_rate(1.0)
    for e in (Date(15, 6, 2023), Date(16, 6, 2023), Date(29, 12, 2023)):
        s.set_evaluation_date(e)
        reference = TARGET.advance(e, 2, "Days", BusinessDayConvention.Following, False)
        d = reference + 100
        assert c.survival_probability_date(d) == pytest.approx(math.exp(-0.02 * 100 / 365), rel=1e-15)
    # Friday 29 December 2023 + 2 TARGET business days is Wednesday 3 January 2024
    assert c.survival_probability_date(Date(3, 1, 2024)) == 1.0


def test_moving_jump_dates_stay_put_while_jump_times_follow():
    s = Settings()
    s.set_evaluation_date(D0)
    c = FlatHazardRate.moving_with_jumps(0, TARGET, SimpleQuote(0.02), DC, s, [SimpleQuote(0.9)])
    before = c.jump_times()
    s.set_evaluation_date(Date(3, 7, 2023))
    assert c.jump_dates() == [Date(31, 12, 2023)]
    assert c.jump_times() != before
    assert c.jump_times() == [DC.year_fraction(Date(3, 7, 2023), Date(31, 12, 2023))]


def test_moving_curve_past_the_calendar_horizon_raises_orvane_error():
    s = Settings()
    s.set_evaluation_date(Date(15, 6, 2022))
    tadawul = Calendar.saudi_arabia()  # holidays tabulated through 2027
    c = FlatHazardRate.moving(2, tadawul, SimpleQuote(0.02), DC, s)
    assert c.hazard_rate(1.0) == 0.02
    s.set_evaluation_date(Date(15, 6, 2030))
    with pytest.raises(orvane.OrvaneError, match=r"a date in 2030: the holidays of Tadawul are tabulated only through 2027$"):
        c.hazard_rate(1.0)
    with pytest.raises(orvane.OrvaneError, match=r"tabulated only through 2027$"):
        FlatHazardRate.moving_with_jumps(2, tadawul, SimpleQuote(0.02), DC, s, [SimpleQuote(0.9)])
    s.set_evaluation_date(Date(15, 6, 2022))
    assert c.hazard_rate(1.0) == 0.02


def test_a_curve_outlives_its_arguments():
    q = SimpleQuote(0.02)
    c = FlatHazardRate(D0, q, DayCounter.actual365_fixed())
    del q
    assert c.hazard_rate(1.0) == 0.02
