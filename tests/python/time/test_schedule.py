"""Schedule and the IMM functions."""
import inspect

import pytest

import orvane
from orvane.time import BusinessDayConvention as BDC
from orvane.time import Calendar, Date, DateGeneration, Frequency, Schedule, is_imm_date, next_imm_date

WEEKENDS = Calendar.weekends_only()
NULL = Calendar.null_calendar()


def error_text(info):
    (text,) = info.value.args
    return text


# ---- generation ---------------------------------------------------------------------------


def test_forward_is_the_default_rule():
    s = Schedule(Date(15, 3, 2024), Date(15, 3, 2026), Frequency.Semiannual, WEEKENDS, BDC.Following)
    # 15 September 2024 and 15 March 2026 are Sundays, 15 March 2025 a Saturday
    expected = [Date(15, 3, 2024), Date(16, 9, 2024), Date(17, 3, 2025), Date(15, 9, 2025), Date(16, 3, 2026)]
    assert s.dates() == expected
    assert s.size() == 5
    assert [s.date(i) for i in range(5)] == expected
    assert s.dates() is not s.dates()


@pytest.mark.parametrize(
    "rule, expected",
    [
        # the stub goes where generation ends: short first period backwards, short last forwards
        (DateGeneration.Backward, [Date(1, 2, 2024), Date(15, 6, 2024), Date(15, 12, 2024), Date(15, 6, 2025)]),
        (DateGeneration.Forward, [Date(1, 2, 2024), Date(1, 8, 2024), Date(1, 2, 2025), Date(15, 6, 2025)]),
        (DateGeneration.Zero, [Date(1, 2, 2024), Date(15, 6, 2025)]),
    ],
)
def test_stub_placement(rule, expected):
    s = Schedule(Date(1, 2, 2024), Date(15, 6, 2025), Frequency.Semiannual, NULL, BDC.Unadjusted, rule)
    assert s.dates() == expected


@pytest.mark.parametrize(
    "kwargs, expected",
    [
        ({"rule": DateGeneration.ThirdWednesday},
         [Date(20, 3, 2024), Date(19, 6, 2024), Date(18, 9, 2024), Date(18, 12, 2024), Date(19, 3, 2025)]),
        ({"rule": DateGeneration.Backward, "termination_convention": None},
         [Date(20, 3, 2024), Date(19, 6, 2024), Date(19, 9, 2024), Date(19, 12, 2024), Date(19, 3, 2025)]),
    ],
)
def test_rules_by_keyword(kwargs, expected):
    s = Schedule(Date(20, 3, 2024), Date(19, 3, 2025), Frequency.Quarterly, WEEKENDS, BDC.Following, **kwargs)
    assert s.dates() == expected


def test_cds_rule_starts_on_the_previous_twentieth():
    s = Schedule(Date(10, 5, 2024), Date(20, 12, 2024), Frequency.Quarterly, WEEKENDS, BDC.Following,
                 DateGeneration.CDS)
    assert s.dates() == [Date(20, 3, 2024), Date(20, 6, 2024), Date(20, 9, 2024), Date(20, 12, 2024)]


def test_termination_convention_rolls_the_last_date_only():
    start, end = Date(15, 3, 2024), Date(15, 3, 2025)  # the end is a Saturday
    rolled = Schedule(start, end, Frequency.Semiannual, WEEKENDS, BDC.Following)
    kept = Schedule(start, end, Frequency.Semiannual, WEEKENDS, BDC.Following,
                    termination_convention=BDC.Unadjusted)
    assert rolled.dates()[-1] == Date(17, 3, 2025)
    assert kept.dates() == [start, Date(16, 9, 2024), end]


def test_schedule_on_a_market_calendar():
    s = Schedule(Date(4, 6, 2024), Date(4, 9, 2024), Frequency.Monthly, Calendar.united_states(), BDC.Following)
    # Independence Day, then a Sunday
    assert s.dates() == [Date(4, 6, 2024), Date(5, 7, 2024), Date(5, 8, 2024), Date(4, 9, 2024)]


def test_annual_frequency_spans_a_year():
    s = Schedule(Date(1, 7, 2024), Date(1, 7, 2027), Frequency.Annual, NULL, BDC.Unadjusted)
    assert s.dates() == [Date(1, 7, 2024), Date(1, 7, 2025), Date(1, 7, 2026), Date(1, 7, 2027)]


# ---- refusals -------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "start, end, message",
    [
        (Date(15, 3, 2024), Date(15, 3, 2024), "schedule start (2024-03-15) is not strictly before end (2024-03-15)"),
        (Date(16, 3, 2024), Date(15, 3, 2024), "schedule start (2024-03-16) is not strictly before end (2024-03-15)"),
    ],
)
def test_start_must_precede_end(start, end, message):
    with pytest.raises(orvane.OrvaneError) as info:
        Schedule(start, end, Frequency.Annual, WEEKENDS, BDC.Following)
    assert error_text(info) == message


def test_date_index_out_of_range():
    s = Schedule(Date(15, 3, 2024), Date(15, 3, 2026), Frequency.Semiannual, WEEKENDS, BDC.Following)
    with pytest.raises(orvane.OrvaneError) as info:
        s.date(5)
    assert error_text(info) == "schedule date index 5 out of range [0, 5)"
    with pytest.raises(OverflowError):
        s.date(-1)


@pytest.mark.parametrize(
    "args, argument",
    [
        ((Frequency.Annual, WEEKENDS, BDC.Following, 1), "rule"),
        ((1, WEEKENDS, BDC.Following), "frequency"),
        ((Frequency.Annual, "weekends only", BDC.Following), "calendar"),
        ((Frequency.Annual, WEEKENDS, 0), "convention"),
        ((Frequency.Annual, WEEKENDS, BDC.Following, DateGeneration.Forward, 2), "termination_convention"),
        ((Frequency.Annual, WEEKENDS, BDC.Following, BDC.Following), "rule"),
    ],
)
def test_enumeration_arguments_refuse_other_values(args, argument):
    with pytest.raises(TypeError, match=rf"^argument '{argument}': "):
        Schedule(Date(15, 3, 2024), Date(15, 3, 2026), *args)


def test_a_schedule_collapsing_to_one_date_raises_orvane_error():
    # Saturday and Sunday both roll to Monday 1 April 2024
    with pytest.raises(orvane.OrvaneError) as info:
        Schedule(Date(30, 3, 2024), Date(31, 3, 2024), Frequency.Monthly, WEEKENDS, BDC.Following)
    assert error_text(info) == (
        "degenerate single date (2024-04-01) schedule: effective date: 2024-03-30, termination date: 2024-03-31, "
        "generation rule: Forward, end of month: false"
    )


def test_generation_stepping_past_2199_raises_orvane_error():
    start, end = Date(15, 3, 2199), Date(15, 9, 2199)
    # forward generation looks one tenor beyond the end, into 2200
    with pytest.raises(orvane.OrvaneError, match=r"year 2200"):
        Schedule(start, end, Frequency.Semiannual, WEEKENDS, BDC.Following)
    backward = Schedule(start, end, Frequency.Semiannual, WEEKENDS, BDC.Following, DateGeneration.Backward)
    assert backward.dates() == [start, Date(16, 9, 2199)]


THROUGH_2022 = "the holidays of tabulated 2012-2022 are tabulated only through 2022"


@pytest.mark.parametrize(
    "start, end, convention, termination, message",
    [
        # Saturday 31 December 2022 rolls into 2023, beyond the tables
        ((30, 6, 2021), (31, 12, 2022), "Unadjusted", "Following", f"cannot roll to a date in 2023: {THROUGH_2022}"),
        ((30, 6, 2021), (31, 12, 2022), "Following", None, f"cannot roll to a date in 2023: {THROUGH_2022}"),
        ((1, 1, 2020), (1, 1, 2030), "Following", None, f"cannot schedule a date in 2030: {THROUGH_2022}"),
        ((1, 6, 2011), (1, 1, 2020), "Following", None,
         "cannot schedule a date in 2011: the holidays of tabulated 2012-2022 are available only from 2012"),
    ],
)
def test_schedule_dates_stay_within_the_calendar_span(testing, start, end, convention, termination, message):
    D, B = testing.DateCopy, testing.BusinessDayConventionCopy
    cal = testing.tabulated_calendar(2012, 2022)
    with pytest.raises(orvane.OrvaneError) as info:
        testing.ScheduleCopy(D(*start), D(*end), testing.FrequencyCopy.Semiannual, cal, getattr(B, convention),
                             termination_convention=getattr(B, termination) if termination else None)
    assert error_text(info) == message


def test_schedule_inside_the_calendar_span(testing):
    D, B = testing.DateCopy, testing.BusinessDayConventionCopy
    cal = testing.tabulated_calendar(2012, 2022)
    s = testing.ScheduleCopy(D(30, 6, 2021), D(30, 12, 2022), testing.FrequencyCopy.Semiannual, cal, B.Following)
    assert s.dates() == [D(30, 6, 2021), D(30, 12, 2021), D(30, 6, 2022), D(30, 12, 2022)]


def test_the_retained_calendar_keeps_its_span(testing):
    # bindings that roll on the core schedule's calendar later meet the span
    # check too, never the market's fatal stop
    D, B = testing.DateCopy, testing.BusinessDayConventionCopy
    s = testing.ScheduleCopy(D(30, 6, 2021), D(30, 12, 2022), testing.FrequencyCopy.Semiannual,
                             testing.tabulated_calendar(2012, 2022), B.Following)
    assert testing.roll_on_schedule_calendar(s, D(1, 1, 2022), B.Following) == D(3, 1, 2022)
    with pytest.raises(orvane.OrvaneError) as info:
        testing.roll_on_schedule_calendar(s, D(31, 12, 2022), B.Following)
    assert error_text(info) == f"cannot look up a date in 2023: {THROUGH_2022}"


def test_schedule_surface():
    assert Schedule.__module__ == "orvane.time"
    assert str(inspect.signature(Schedule)) == (
        "(start, end, frequency, calendar, convention, rule=DateGeneration.Forward, termination_convention=None)"
    )
    assert Schedule.__doc__.startswith("A sequence of coupon dates built through MakeSchedule.\n\n")
    assert "termination_convention rolls the last date only" in Schedule.__doc__


# ---- IMM dates ---------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "date, main_cycle, expected",
    [
        (Date(20, 3, 2024), True, True),
        (Date(20, 3, 2024), False, True),
        (Date(17, 1, 2024), True, False),
        (Date(17, 1, 2024), False, True),
        (Date(13, 3, 2024), False, False),  # a Wednesday, but the second
        (Date(21, 3, 2024), False, False),  # day 15-21, but a Thursday
    ],
)
def test_is_imm_date(date, main_cycle, expected):
    assert is_imm_date(date, main_cycle) is expected
    if not main_cycle:
        assert is_imm_date(date) is expected


@pytest.mark.parametrize(
    "date, main_cycle, expected",
    [
        (Date(1, 1, 2024), False, Date(17, 1, 2024)),
        (Date(1, 1, 2024), True, Date(20, 3, 2024)),
        (Date(20, 3, 2024), True, Date(19, 6, 2024)),  # strictly after
        (Date(19, 3, 2024), True, Date(20, 3, 2024)),
        (Date(18, 12, 2024), True, Date(19, 3, 2025)),
        (Date(17, 12, 2199), True, Date(18, 12, 2199)),  # the last one in range
    ],
)
def test_next_imm_date(date, main_cycle, expected):
    assert next_imm_date(date, main_cycle=main_cycle) == expected


@pytest.mark.parametrize("date", [Date(18, 12, 2199), Date(31, 12, 2199)])
@pytest.mark.parametrize("main_cycle", [False, True])
def test_no_imm_date_after_2199(date, main_cycle):
    with pytest.raises(orvane.OrvaneError) as info:
        next_imm_date(date, main_cycle)
    shown = f"Date({date.day}, {date.month}, {date.year})"
    assert error_text(info) == f"the next IMM date after {shown} would fall after 31 December 2199"


def test_imm_function_surface():
    assert next_imm_date.__module__ == "orvane.time" and is_imm_date.__module__ == "orvane.time"
    assert str(inspect.signature(is_imm_date)) == "(date, main_cycle=False)"
    assert is_imm_date.__doc__.startswith("Whether date is an IMM date.")
    assert next_imm_date.__doc__.startswith("The next IMM date strictly following date.")
    with pytest.raises(TypeError, match=r"^argument 'main_cycle'"):
        is_imm_date(Date(20, 3, 2024), 1)
    with pytest.raises(TypeError, match=r"^argument 'date'"):
        next_imm_date(45000)
