"""Calendar: constructors, market names, business-day queries and the date guard."""
import gc
import inspect
import os
import subprocess
import sys
import textwrap
import threading

import pytest

import orvane
from orvane.time import BusinessDayConvention as BDC
from orvane.time import Calendar, Date

WEEKENDS = Calendar.weekends_only()


def error_text(info):
    (text,) = info.value.args
    return text


# ---- constructors and market names ----------------------------------------------------

US_NAMES = "Settlement, NYSE, GovernmentBond, NERC, LiborImpact, FederalReserve, SOFR"


@pytest.mark.parametrize(
    "method, market, name",
    [
        ("united_states", None, "US settlement"),
        ("united_states", "settlement", "US settlement"),
        ("united_states", "nyse", "New York stock exchange"),
        ("united_states", "Nyse", "New York stock exchange"),
        ("united_states", "NYSE", "New York stock exchange"),
        ("united_states", "governmentbond", "US government bond market"),
        ("united_states", "NERC", "North American Energy Reliability Council"),
        ("united_states", "LIBORIMPACT", "US with Libor impact"),
        ("united_states", "FederalReserve", "Federal Reserve Bankwire System"),
        ("united_states", "sofr", "SOFR fixing calendar"),
        ("canada", None, "Canada"),
        ("canada", "tsx", "TSX"),
        ("brazil", None, "Brazil"),
        ("brazil", "EXCHANGE", "BOVESPA"),
        ("argentina", None, "Buenos Aires stock exchange"),
        ("argentina", "merval", "Buenos Aires stock exchange"),
        ("chile", "sse", "Santiago Stock Exchange"),
        ("mexico", "Bmv", "Mexican stock exchange"),
        ("united_kingdom", None, "UK settlement"),
        ("united_kingdom", "exchange", "London stock exchange"),
        ("united_kingdom", "metals", "London metals exchange"),
    ],
)
def test_market_constructors(method, market, name):
    make = getattr(Calendar, method)
    cal = make() if market is None else make(market)
    assert cal.name == name
    assert repr(cal) == f"Calendar({name})"
    if market is not None:
        assert make(market=market) == cal


def test_target_takes_no_market():
    assert repr(Calendar.target()) == "Calendar(TARGET)"
    with pytest.raises(TypeError, match=r"^Calendar\.target\(\) takes 0 positional arguments but 1 was given$"):
        Calendar.target("TARGET")


@pytest.mark.parametrize(
    "method, market, message",
    [
        ("united_states", "Nasdaq", f'unknown UnitedStates market "Nasdaq", expected one of {US_NAMES}'),
        ("united_states", "NYSE ", f'unknown UnitedStates market "NYSE ", expected one of {US_NAMES}'),
        ("chile", "SSE ", 'unknown Chile market "SSE ", expected one of SSE'),
        ("canada", "", 'unknown Canada market "", expected one of Settlement, TSX'),
        ("brazil", 'a"b\\c\t', 'unknown Brazil market "a\\"b\\\\c\\t", expected one of Settlement, Exchange'),
        # only ASCII capitals fold: the long s folds to "s" in Python, not here
        ("united_kingdom", "\u017fettlement",
         'unknown UnitedKingdom market "\u017fettlement", expected one of Settlement, Exchange, Metals'),
        ("mexico", "BMV\u00e9", 'unknown Mexico market "BMV\u00e9", expected one of BMV'),
    ],
)
def test_unknown_market_names(method, market, message):
    with pytest.raises(orvane.OrvaneError) as info:
        getattr(Calendar, method)(market)
    assert error_text(info) == message


def test_market_must_be_a_str():
    with pytest.raises(TypeError, match=r"^argument 'market': 'int' object is not an instance of 'str'$"):
        Calendar.united_states(5)


def test_each_call_builds_an_equal_calendar():
    a, b = Calendar.united_states(), Calendar.united_states("SETTLEMENT")
    assert a is not b and a == b and hash(a) == hash(b)
    assert a != Calendar.united_states("NYSE")
    assert a != "US settlement" and not (a == "US settlement")
    with pytest.raises(TypeError):
        a < b  # noqa: B015


def test_constructor_docstrings_and_signatures():
    assert str(inspect.signature(Calendar.united_states)) == "(market='Settlement')"
    assert str(inspect.signature(Calendar.chile)) == "(market='SSE')"
    assert str(inspect.signature(Calendar.target)) == "()"
    assert Calendar.united_states.__doc__ == (
        "The US calendar.\n\n"
        "Args:\n"
        '    market (str): One of "Settlement", "NYSE", "GovernmentBond", "NERC", "LiborImpact", '
        '"FederalReserve", "SOFR"; matched ignoring case.\n\n'
        "Returns:\n"
        "    Calendar: The US calendar for that market.\n\n"
        "Raises:\n"
        "    OrvaneError: If market is not one of the accepted names."
    )
    assert '    market (str): "SSE", the only market; matched ignoring case.\n' in Calendar.chile.__doc__
    assert "Calendar: The Chilean calendar for that market." in Calendar.chile.__doc__
    assert Calendar.target.__doc__ == (
        "The TARGET calendar.\n\nReturns:\n    Calendar: The TARGET business-day calendar."
    )
    assert Calendar.__doc__ == "A business-day calendar."
    assert Calendar.null_calendar.__doc__.startswith("The calendar holding no holidays at all.")
    assert Calendar.name.__doc__ == "The calendar's name, as the core reports it."
    assert Calendar.__module__ == "orvane.time"
    with pytest.raises(TypeError, match=r"^cannot create 'orvane\.time\.Calendar' instances$"):
        Calendar()


@pytest.mark.parametrize(
    "method, summary, signature",
    [
        ("is_business_day", "Whether date is a business day on this calendar.", "(self, /, date)"),
        ("is_holiday", "Whether date is a holiday on this calendar, weekends included.", "(self, /, date)"),
        ("is_weekend", "Whether date falls on this calendar's weekend, which depends on the date and not only "
                       "its weekday for a market whose weekend moved over time.", "(self, /, date)"),
        ("adjust", "Roll a date to the nearest business day.", "(self, /, date, convention)"),
        ("advance", "Advance a date by n units and adjust the result.",
         "(self, /, date, n, unit, convention, end_of_month)"),
        ("business_days_between", "The number of business days between two dates.",
         "(self, /, from_date, to_date, include_first=True, include_last=False)"),
        ("holiday_list", "The holidays between two dates, both inclusive.",
         "(self, /, from_date, to_date, include_weekends=False)"),
    ],
)
def test_method_docstrings(method, summary, signature):
    f = getattr(Calendar, method)
    assert f.__doc__.split("\n\n")[0] == summary
    assert "\nArgs:\n" in f.__doc__ and "\nReturns:\n" in f.__doc__ and "\nRaises:\n" in f.__doc__
    assert str(inspect.signature(f)) == signature


def test_null_and_weekends_only_calendars():
    saturday = Date(6, 1, 2024)
    null = Calendar.null_calendar()
    assert null.name == "Null" and null.is_business_day(saturday) and not null.is_weekend(saturday)
    assert WEEKENDS.name == "weekends only"
    assert WEEKENDS.is_holiday(saturday) and WEEKENDS.is_weekend(saturday)
    assert WEEKENDS.is_business_day(Date(8, 1, 2024)) and not WEEKENDS.is_weekend(Date(8, 1, 2024))


# ---- joint calendars ------------------------------------------------------------------------


def test_joint_rules():
    members = [Calendar.null_calendar(), WEEKENDS]
    holidays = Calendar.joint(members)
    assert holidays.name == "JoinHolidays(Null, weekends only)"
    assert holidays.is_holiday(Date(30, 3, 2024))
    business = Calendar.joint(members, "joinbusinessdays")
    assert business.name == "JoinBusinessDays(Null, weekends only)"
    assert business.is_business_day(Date(30, 3, 2024))
    assert Calendar.joint((WEEKENDS,), rule="JOINHOLIDAYS").name == "JoinHolidays(weekends only)"


@pytest.mark.parametrize(
    "calendars, rule, message",
    [
        ([], "JoinHolidays", "a joint calendar needs at least one calendar"),
        # the rule is matched before the list is tested
        ([], "Join", 'unknown joint-calendar rule "Join", expected one of JoinHolidays, JoinBusinessDays'),
        ([WEEKENDS], "JoinHolidays ", 'unknown joint-calendar rule "JoinHolidays ", expected one of JoinHolidays, '
                                      "JoinBusinessDays"),
    ],
)
def test_joint_refusals(calendars, rule, message):
    with pytest.raises(orvane.OrvaneError) as info:
        Calendar.joint(calendars, rule)
    assert error_text(info) == message


@pytest.mark.parametrize("calendars", ["JoinHolidays", [WEEKENDS, "weekends only"], 3])
def test_joint_takes_a_sequence_of_calendars(calendars):
    with pytest.raises(TypeError):
        Calendar.joint(calendars)


def test_joint_keeps_members_that_only_the_sequence_conversion_holds():
    # A sequence that is neither a list nor a tuple is copied into a temporary
    # list; members made by __getitem__ live only as long as that copy.
    class Fresh:
        def __len__(self):
            return 3

        def __getitem__(self, i):
            if i >= 3:
                raise IndexError(i)
            return Calendar.null_calendar() if i == 1 else Calendar.weekends_only()

    for _ in range(200):
        joint = Calendar.joint(Fresh(), "JoinBusinessDays")
        assert joint.name == "JoinBusinessDays(weekends only, Null, weekends only)"
        assert joint.is_business_day(Date(6, 1, 2024))


def test_joint_span_is_the_members_common_years(testing):
    joint = testing.CalendarCopy.joint([testing.tabulated_calendar(1901, 2026), testing.tabulated_calendar(1950, 2050)])
    assert joint.is_business_day(testing.DateCopy(31, 12, 2026))
    with pytest.raises(orvane.OrvaneError, match=r"a date in 2027: .* are tabulated only through 2026$"):
        joint.is_business_day(testing.DateCopy(4, 1, 2027))
    with pytest.raises(orvane.OrvaneError, match=r"a date in 1949: .* are available only from 1950$"):
        joint.is_business_day(testing.DateCopy(3, 1, 1949))
    unlimited = Calendar.joint([Calendar.united_states(), WEEKENDS])
    assert unlimited.is_business_day(Date(31, 12, 2199)) and unlimited.is_business_day(Date(1, 1, 1901)) is False


# ---- rolling and advancing ------------------------------------------------------------------


@pytest.mark.parametrize(
    "date, convention, expected",
    [
        (Date(30, 3, 2024), BDC.Following, Date(1, 4, 2024)),
        (Date(30, 3, 2024), BDC.ModifiedFollowing, Date(29, 3, 2024)),
        (Date(30, 3, 2024), BDC.Preceding, Date(29, 3, 2024)),
        (Date(30, 3, 2024), BDC.Nearest, Date(29, 3, 2024)),
        (Date(30, 3, 2024), BDC.Unadjusted, Date(30, 3, 2024)),
        (Date(31, 3, 2024), BDC.Nearest, Date(1, 4, 2024)),
        (Date(15, 6, 2024), BDC.HalfMonthModifiedFollowing, Date(14, 6, 2024)),
        (Date(15, 6, 2024), BDC.ModifiedFollowing, Date(17, 6, 2024)),
        (Date(1, 9, 2024), BDC.ModifiedPreceding, Date(2, 9, 2024)),
        (Date(2, 9, 2024), BDC.Preceding, Date(2, 9, 2024)),
    ],
)
def test_adjust_on_weekends_only(date, convention, expected):
    assert WEEKENDS.adjust(date, convention) == expected


@pytest.mark.parametrize(
    "date, n, unit, convention, eom, expected",
    [
        (Date(29, 3, 2024), 1, "Days", BDC.Following, False, Date(1, 4, 2024)),
        (Date(1, 4, 2024), -1, "Days", BDC.Following, False, Date(29, 3, 2024)),
        (Date(30, 3, 2024), 0, "Days", BDC.Following, False, Date(1, 4, 2024)),
        (Date(29, 3, 2024), 1, "Weeks", BDC.Following, False, Date(5, 4, 2024)),
        (Date(30, 4, 2024), 1, "Months", BDC.Following, False, Date(30, 5, 2024)),
        (Date(30, 4, 2024), 1, "Months", BDC.Following, True, Date(31, 5, 2024)),
        (Date(28, 6, 2024), 1, "Months", BDC.Unadjusted, True, Date(28, 7, 2024)),
        (Date(28, 2, 2023), 1, "Months", BDC.Unadjusted, True, Date(31, 3, 2023)),
        (Date(29, 2, 2024), 1, "Years", BDC.Unadjusted, False, Date(28, 2, 2025)),
    ],
)
def test_advance_on_weekends_only(date, n, unit, convention, eom, expected):
    assert WEEKENDS.advance(date, n, unit, convention, eom) == expected


def test_advance_checks_the_unit_first(testing):
    with pytest.raises(orvane.OrvaneError) as info:
        WEEKENDS.advance(Date(5, 3, 2024), 1, "days", BDC.Following, False)
    assert error_text(info) == 'unknown time unit "days", expected one of Days, Weeks, Months, Years'
    # even before the date guard
    cal = testing.tabulated_calendar(2012, 2022)
    with pytest.raises(orvane.OrvaneError, match=r"^unknown time unit \"Day\""):
        cal.advance(testing.DateCopy(1, 1, 2030), 1, "Day", testing.BusinessDayConventionCopy.Following, False)


def test_convention_must_be_a_member():
    with pytest.raises(TypeError, match=r"^argument 'convention': 'int' object is not an instance of "
                                        r"'BusinessDayConvention'$"):
        WEEKENDS.adjust(Date(30, 3, 2024), 1)
    with pytest.raises(TypeError, match=r"^argument 'convention'"):
        WEEKENDS.advance(Date(30, 3, 2024), 1, "Days", 0, False)
    with pytest.raises(TypeError, match=r"^argument 'end_of_month'"):
        WEEKENDS.advance(Date(30, 3, 2024), 1, "Days", BDC.Following, 0)


def test_the_issue_example():
    assert WEEKENDS.adjust(Date(30, 3, 2024), BDC.ModifiedFollowing) == Date(29, 3, 2024)


# ---- counting and listing ---------------------------------------------------------------------


def test_business_days_between():
    a, b = Date(1, 4, 2024), Date(8, 4, 2024)
    assert WEEKENDS.business_days_between(a, b) == 5
    assert WEEKENDS.business_days_between(b, a) == -5
    assert WEEKENDS.business_days_between(a, b, include_first=False, include_last=True) == 5
    assert WEEKENDS.business_days_between(a, b, False, False) == 4
    assert WEEKENDS.business_days_between(a, a) == 0
    assert WEEKENDS.business_days_between(a, a, True, True) == 1


def test_holiday_lists():
    saturday, monday = Date(30, 3, 2024), Date(1, 4, 2024)
    assert WEEKENDS.holiday_list(saturday, saturday, include_weekends=True) == [saturday]
    assert WEEKENDS.holiday_list(saturday, saturday) == []
    assert WEEKENDS.holiday_list(monday, monday, True) == []
    assert WEEKENDS.holiday_list(Date(29, 3, 2024), monday, True) == [saturday, Date(31, 3, 2024)]
    # the US federal holidays of 2024, as published
    assert Calendar.united_states().holiday_list(Date(1, 1, 2024), Date(31, 12, 2024)) == [
        Date(1, 1, 2024), Date(15, 1, 2024), Date(19, 2, 2024), Date(27, 5, 2024), Date(19, 6, 2024),
        Date(4, 7, 2024), Date(2, 9, 2024), Date(14, 10, 2024), Date(11, 11, 2024), Date(28, 11, 2024),
        Date(25, 12, 2024),
    ]


def test_holiday_list_range_must_be_ordered():
    with pytest.raises(orvane.OrvaneError) as info:
        WEEKENDS.holiday_list(Date(6, 3, 2024), Date(5, 3, 2024))
    assert error_text(info) == (
        "'from' date (Date(6, 3, 2024)) must be equal to or earlier than 'to' date (Date(5, 3, 2024))"
    )


# ---- the date guard -----------------------------------------------------------------------------

THROUGH_2022 = "the holidays of tabulated 2012-2022 are tabulated only through 2022"
FROM_2012 = "the holidays of tabulated 2012-2022 are available only from 2012"


@pytest.fixture
def tabulated(testing):
    """A calendar whose holidays are known for 2012-2022 only, as a tabulated market records."""
    return testing.tabulated_calendar(2012, 2022), testing.DateCopy, testing.BusinessDayConventionCopy


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda c, D, B: c.is_business_day(D(2, 1, 2023)), f"cannot test a date in 2023: {THROUGH_2022}"),
        (lambda c, D, B: c.is_holiday(D(31, 12, 2011)), f"cannot test a date in 2011: {FROM_2012}"),
        (lambda c, D, B: c.is_weekend(D(1, 1, 2199)), f"cannot test a date in 2199: {THROUGH_2022}"),
        (lambda c, D, B: c.adjust(D(1, 1, 1901), B.Following), f"cannot adjust a date in 1901: {FROM_2012}"),
        (lambda c, D, B: c.advance(D(1, 1, 2023), -1, "Days", B.Following, False),
         f"cannot advance a date in 2023: {THROUGH_2022}"),
        (lambda c, D, B: c.business_days_between(D(1, 1, 2011), D(1, 1, 2030)),
         f"cannot count business days from a date in 2011: {FROM_2012}"),
        (lambda c, D, B: c.business_days_between(D(1, 1, 2020), D(1, 1, 2030)),
         f"cannot count business days to a date in 2030: {THROUGH_2022}"),
        (lambda c, D, B: c.holiday_list(D(1, 1, 2023), D(1, 1, 2011)),
         f"cannot list holidays from a date in 2023: {THROUGH_2022}"),
        (lambda c, D, B: c.holiday_list(D(1, 1, 2020), D(1, 1, 2011)),
         f"cannot list holidays to a date in 2011: {FROM_2012}"),
    ],
)
def test_guard_refuses_dates_outside_the_span(tabulated, call, message):
    with pytest.raises(orvane.OrvaneError) as info:
        call(*tabulated)
    assert error_text(info) == message


def test_guard_accepts_the_span_ends(tabulated):
    cal, D, B = tabulated
    assert cal.is_business_day(D(2, 1, 2012)) and not cal.is_business_day(D(1, 1, 2022))
    assert cal.adjust(D(1, 1, 2022), B.Following) == D(3, 1, 2022)
    assert cal.business_days_between(D(1, 1, 2012), D(31, 12, 2022)) > 0
    assert cal.holiday_list(D(1, 1, 2013), D(3, 1, 2013)) == [D(1, 1, 2013)]
    # Sunday 1 January 2012 is nearer the Monday after it than a holiday of 2011
    assert cal.adjust(D(1, 1, 2012), B.Nearest) == D(2, 1, 2012)


def test_guard_refuses_the_null_date(testing):
    with pytest.raises(orvane.OrvaneError) as info:
        testing.check_null_date(testing.tabulated_calendar(1901, 2199), "adjust")
    assert error_text(info) == "cannot adjust the null date"


# Rolls and steps from a date inside the span that reach a year outside it:
# the core would stop fatally there; the guard names the year reached.
@pytest.mark.parametrize(
    "call, message",
    [
        (lambda c, D, B: c.adjust(D(31, 12, 2022), B.Following), f"cannot roll to a date in 2023: {THROUGH_2022}"),
        # forward first: the day after is needed before the day before
        (lambda c, D, B: c.adjust(D(31, 12, 2022), B.Nearest), f"cannot roll to a date in 2023: {THROUGH_2022}"),
        (lambda c, D, B: c.adjust(D(1, 1, 2012), B.Preceding), f"cannot roll to a date in 2011: {FROM_2012}"),
        (lambda c, D, B: c.advance(D(30, 12, 2022), 1, "Days", B.Following, False),
         f"cannot advance to a date in 2023: {THROUGH_2022}"),
        (lambda c, D, B: c.advance(D(2, 1, 2012), -1, "Days", B.Following, False),
         f"cannot advance to a date in 2011: {FROM_2012}"),
        (lambda c, D, B: c.advance(D(1, 6, 2022), 3, "Years", B.Following, False),
         f"cannot advance to a date in 2025: {THROUGH_2022}"),
        # no holiday is looked up on an unadjusted result, which is refused all the same
        (lambda c, D, B: c.advance(D(1, 6, 2022), 1, "Years", B.Unadjusted, False),
         f"cannot advance to a date in 2023: {THROUGH_2022}"),
        (lambda c, D, B: c.advance(D(30, 6, 2012), -1, "Years", B.Unadjusted, True),
         f"cannot advance to a date in 2011: {FROM_2012}"),
    ],
)
def test_steps_leaving_the_span_raise_orvane_error(tabulated, call, message):
    with pytest.raises(orvane.OrvaneError) as info:
        call(*tabulated)
    assert error_text(info) == message


# The modified conventions look only inside the date's month (or half-month):
# when it holds no business day on the rolling side, the answer is the other
# roll, and the days beyond the span or the date range are never needed.
def test_modified_rolls_answer_at_the_span_ends(tabulated):
    cal, D, B = tabulated
    assert cal.adjust(D(31, 12, 2022), B.ModifiedFollowing) == D(30, 12, 2022)
    assert cal.adjust(D(31, 12, 2022), B.HalfMonthModifiedFollowing) == D(30, 12, 2022)
    assert cal.adjust(D(1, 1, 2012), B.ModifiedPreceding) == D(2, 1, 2012)


@pytest.mark.parametrize(
    "calendar, date, convention, expected",
    [
        # Friday 30 and Saturday 31 December 2022 are the Saudi weekend, 2022 the last tabulated year
        (Calendar.saudi_arabia(), Date(31, 12, 2022), BDC.ModifiedFollowing, Date(29, 12, 2022)),
        (Calendar.saudi_arabia(), Date(30, 12, 2022), BDC.HalfMonthModifiedFollowing, Date(29, 12, 2022)),
        (Calendar.turkey(), Date(31, 12, 2034), BDC.ModifiedFollowing, Date(29, 12, 2034)),
        # New Year's Day 1901, a Tuesday, is a TARGET holiday; 31 December 1900 does not exist
        (Calendar.target(), Date(1, 1, 1901), BDC.ModifiedPreceding, Date(2, 1, 1901)),
        (Calendar.target(), Date(1, 1, 1901), BDC.Nearest, Date(2, 1, 1901)),
        # 31 December 2199, a Tuesday, is a Japanese holiday; 1 January 2200 does not exist
        (Calendar.japan(), Date(31, 12, 2199), BDC.Nearest, Date(30, 12, 2199)),
        (Calendar.japan(), Date(31, 12, 2199), BDC.ModifiedFollowing, Date(30, 12, 2199)),
    ],
    ids=["saudi-mf", "saudi-hmmf", "turkey-mf", "target-1901-mp", "target-1901-nearest", "japan-2199-nearest",
         "japan-2199-mf"],
)
def test_adjust_answers_at_the_ends_of_the_range(calendar, date, convention, expected):
    assert calendar.adjust(date, convention) == expected


@pytest.mark.parametrize(
    "calendar, date, convention, message",
    [
        (Calendar.turkey(), Date(31, 12, 2034), BDC.Nearest,
         "cannot roll to a date in 2035: the holidays of Turkey are tabulated only through 2034"),
        (Calendar.turkey(), Date(31, 12, 2034), BDC.Following,
         "cannot roll to a date in 2035: the holidays of Turkey are tabulated only through 2034"),
    ],
    ids=["nearest", "following"],
)
def test_adjust_still_refuses_where_the_answer_needs_the_next_year(calendar, date, convention, message):
    with pytest.raises(orvane.OrvaneError) as info:
        calendar.adjust(date, convention)
    assert error_text(info) == message


SERIAL_RANGE = r"outside allowed range \[367-109574\], i\.e\. \[1901-01-01, 2199-12-31\]$"


@pytest.mark.parametrize(
    "call, pattern",
    [
        (lambda: WEEKENDS.advance(Date(31, 12, 2199), 1, "Days", BDC.Following, False),
         r"^Date's serial number \(109575\) " + SERIAL_RANGE),
        (lambda: WEEKENDS.advance(Date(1, 1, 1901), -1, "Days", BDC.Following, False),
         r"^Date's serial number \(366\) " + SERIAL_RANGE),
        (lambda: WEEKENDS.advance(Date(15, 6, 2199), 30, "Weeks", BDC.Following, False),
         r"^Date's serial number \(109585\) " + SERIAL_RANGE),
        (lambda: WEEKENDS.advance(Date(15, 6, 2199), 1, "Years", BDC.Following, False), r"year 2200"),
        (lambda: WEEKENDS.advance(Date(15, 6, 1901), -7, "Months", BDC.Following, False), r"year 1900"),
        # New Year's Day 1901 is a US holiday: rolling back leaves the date range
        (lambda: Calendar.united_states().adjust(Date(1, 1, 1901), BDC.Preceding),
         r"^Date's serial number \(366\) " + SERIAL_RANGE),
    ],
)
def test_steps_leaving_the_date_range_raise_orvane_error(call, pattern):
    with pytest.raises(orvane.OrvaneError, match=pattern):
        call()


# ---- hash and threads -------------------------------------------------------------------------

REFERENCE = textwrap.dedent(
    """
    import sys
    assert sys.hash_info.algorithm == "siphash13", sys.hash_info.algorithm
    from orvane.time import Calendar
    for cal in [Calendar.target(), Calendar.weekends_only(), Calendar.united_states("NYSE")]:
        assert hash(cal) == hash(cal.name.encode() + b"\\xff"), cal
    print("ok")
    """
)


def test_hash_matches_siphash13_reference():
    env = dict(os.environ, PYTHONHASHSEED="0")
    result = subprocess.run([sys.executable, "-c", REFERENCE], env=env, capture_output=True, text=True)
    if "hash_info" in result.stderr and "AssertionError" in result.stderr:
        pytest.skip("interpreter not built with SipHash-1-3")
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "ok"


def test_calendar_from_another_thread_is_a_fault():
    cal = Calendar.weekends_only()
    box = []

    def use():
        try:
            cal.is_business_day(Date(5, 3, 2024))
        except BaseException as e:  # noqa: BLE001 - the fault is not an Exception
            # the kind and text only: keeping the exception would keep its frames alive
            box.append((isinstance(e, Exception), str(e)))

    # A collection the worker's allocations trigger would free there the cycles earlier tests left (a
    # pytest.raises traceback holding this thread's calendars), each reported as dropped on another thread.
    gc.collect()
    enabled = gc.isenabled()
    gc.disable()
    try:
        th = threading.Thread(target=use)
        th.start()
        th.join()
    finally:
        if enabled:
            gc.enable()
    assert box == [(False, "orvane.time.Calendar is unsendable, but sent to another thread")]


ON_ANOTHER_THREAD_WITH_PENDING_CYCLES = textwrap.dedent(
    """
    import gc, threading
    import pytest
    from orvane.time import Calendar
    import test_calendar

    def leave_a_cycle():  # as a test does with pytest.raises: the traceback keeps this frame and its calendar
        calendar = Calendar.china()
        with pytest.raises(Exception) as info:
            calendar.is_business_day(test_calendar.Date(1, 1, 2100))

    collectors = []
    gc.callbacks.append(lambda phase, _: phase == "start" and collectors.append(threading.current_thread()))
    gc.set_threshold(1)  # a collection at nearly every allocation, on whichever thread makes it
    leave_a_cycle()
    test_calendar.test_calendar_from_another_thread_is_a_fault()
    print(sorted({t.name for t in collectors if t is not threading.main_thread()}))
    """
)


def test_calendar_from_another_thread_leaves_no_collection_to_its_worker():
    # Run after another test's pending cycles, it collects nothing on its worker, so reports nothing.
    done = subprocess.run([sys.executable, "-c", ON_ANOTHER_THREAD_WITH_PENDING_CYCLES], capture_output=True,
                          text=True, cwd=os.path.dirname(__file__), timeout=120,
                          env=dict(os.environ, PYTHONPATH=os.pathsep.join(
                              filter(None, [os.path.dirname(orvane.__file__), os.environ.get("PYTHONPATH")]))))
    assert done.returncode == 0, done.stderr
    assert "being dropped on another thread" not in done.stderr
    assert done.stdout == "[]\n", "collections ran on the worker"
