"""Date, Period and the time enumerations."""
import inspect
import os
import subprocess
import sys
import textwrap

import pytest

import orvane
from orvane.time import BusinessDayConvention, Compounding, Date, DateGeneration, Frequency, Period

# ---- Date ---------------------------------------------------------------------------


def test_date_fields_and_repr():
    d = Date(5, 3, 2024)
    assert (d.day, d.month, d.year) == (5, 3, 2024)
    assert repr(d) == "Date(5, 3, 2024)"
    assert Date(day=29, month=2, year=2024) == Date(29, 2, 2024)


def test_date_class_surface():
    assert Date.__module__ == "orvane.time"
    assert Date.__text_signature__ == "(day, month, year)"
    assert str(inspect.signature(Date)) == "(day, month, year)"
    assert Date.__doc__.startswith("A calendar date with a validation guard.\n\n")
    assert Date.day.__doc__ == "The day of the month."
    assert Date.month.__doc__ == "The month, from 1 to 12."
    assert Date.year.__doc__ == "The year."
    assert Period.__text_signature__ == "(n, unit)"
    assert Period.__doc__ == "A signed length in one calendar unit (unit: Days, Weeks, Months, Years)."


@pytest.mark.parametrize(
    "args, message",
    [
        ((29, 2, 2023), "day 29 outside [1, 28] for month 2 of 2023"),
        ((29, 2, 2100), "day 29 outside [1, 28] for month 2 of 2100"),
        ((31, 4, 2024), "day 31 outside [1, 30] for month 4 of 2024"),
        ((0, 1, 2024), "day 0 outside [1, 31] for month 1 of 2024"),
        ((1, 13, 1800), "month 13 outside [1, 12]"),
        ((1, 0, 2024), "month 0 outside [1, 12]"),
        ((1, 1, 1900), "year 1900 outside [1901, 2199]"),
        ((1, 1, 2200), "year 2200 outside [1901, 2199]"),
    ],
)
def test_date_validation_messages(args, message):
    with pytest.raises(orvane.OrvaneError) as info:
        Date(*args)
    assert info.value.args == (message,)


@pytest.mark.parametrize(
    "args, error",
    [
        ((1.0, 1, 2024), TypeError),
        (("1", 1, 2024), TypeError),
        ((1, 1, 2**31), OverflowError),
    ],
)
def test_date_argument_conversion(args, error):
    with pytest.raises(error):
        Date(*args)


def test_date_bounds_are_valid():
    assert Date(29, 2, 2024).day == 29
    assert repr(Date(1, 1, 1901)) == "Date(1, 1, 1901)"
    assert repr(Date(31, 12, 2199)) == "Date(31, 12, 2199)"


def test_date_arithmetic():
    assert Date(1, 1, 2024) - Date(1, 1, 2023) == 365
    assert Date(1, 1, 2023) - Date(1, 1, 2024) == -365
    assert Date(1, 3, 2024) - 1 == Date(29, 2, 2024)
    assert Date(28, 2, 2023) + 1 == Date(1, 3, 2023)
    assert Date(1, 1, 2024) + (-366) == Date(31, 12, 2022)
    assert Date(31, 12, 2199) - (Date(31, 12, 2199) - Date(1, 1, 1901)) == Date(1, 1, 1901)


@pytest.mark.parametrize(
    "op, serial",
    [
        (lambda: Date(31, 12, 2199) + 1, 109575),
        (lambda: Date(1, 1, 1901) - 1, 366),
        (lambda: Date(1, 1, 2024) + (2**31 - 1), 45292 + 2**31 - 1),
        (lambda: Date(1, 1, 2024) - (-(2**31)), 45292 + 2**31),
    ],
)
def test_date_arithmetic_guard(op, serial):
    with pytest.raises(orvane.OrvaneError) as info:
        op()
    assert info.value.args == (f"date arithmetic result serial {serial} outside [367, 109574]",)


@pytest.mark.parametrize(
    "op",
    [
        lambda d: 1 + d,
        lambda d: d + 1.0,
        lambda d: d + 2**31,
        lambda d: d - 2**40,
        lambda d: d + d,
        lambda d: d + Period(1, "Days"),
        lambda d: d < d,
        lambda d: d >= d,
    ],
)
def test_date_unsupported_operations_raise_type_error(op):
    with pytest.raises(TypeError):
        op(Date(5, 3, 2024))


def test_date_equality_and_hash():
    a, b = Date(5, 3, 2024), Date(5, 3, 2024)
    assert a == b and not (a != b) and hash(a) == hash(b)
    assert a != Date(6, 3, 2024)
    assert a != "Date(5, 3, 2024)" and not (a == 45356)
    assert len({a, b, Date(6, 3, 2024)}) == 2


# The hash is SipHash-1-3 with a zero key, which is CPython's bytes hash when
# its hash secret is zero (PYTHONHASHSEED=0): an independent reference.
REFERENCE = textwrap.dedent(
    """
    import sys
    assert sys.hash_info.algorithm == "siphash13", sys.hash_info.algorithm
    import orvane.time as t
    def serial(d):
        return d - t.Date(1, 1, 1901) + 367
    for d in [t.Date(1, 1, 1901), t.Date(5, 3, 2024), t.Date(31, 12, 2199)]:
        assert hash(d) == hash(serial(d).to_bytes(4, "little", signed=True)), d
    units = {"Days": 0, "Weeks": 1, "Months": 2, "Years": 3}
    for n, unit, norm in [(6, "Months", (6, 2)), (24, "Months", (2, 3)), (14, "Days", (2, 1)),
                          (0, "Years", (0, 0)), (-3, "Weeks", (-3, 1))]:
        length, u = norm
        data = length.to_bytes(4, "little", signed=True) + u.to_bytes(8, "little")
        assert hash(t.Period(n, unit)) == hash(data), (n, unit)
    print("ok")
    """
)


def test_hashes_match_siphash13_reference():
    env = dict(os.environ, PYTHONHASHSEED="0")
    result = subprocess.run([sys.executable, "-c", REFERENCE], env=env, capture_output=True, text=True)
    if "siphash13" in result.stderr and "AssertionError" in result.stderr and "hash_info" in result.stderr:
        pytest.skip("interpreter not built with SipHash-1-3")
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "ok"


# ---- Period --------------------------------------------------------------------------


def test_period_repr_and_equality():
    assert repr(Period(6, "Months")) == "Period(6, Months)"
    assert repr(Period(-2, "Weeks")) == "Period(-2, Weeks)"
    assert Period(12, "Months") == Period(1, "Years")
    assert Period(7, "Days") == Period(1, "Weeks")
    assert Period(1, "Months") != Period(30, "Days")
    assert not (Period(1, "Months") == Period(30, "Days"))
    assert Period(1, "Days") != "1D"


def test_equal_periods_hash_equal():
    assert hash(Period(12, "Months")) == hash(Period(1, "Years"))
    assert hash(Period(14, "Days")) == hash(Period(2, "Weeks"))
    assert hash(Period(0, "Years")) == hash(Period(0, "Days"))


@pytest.mark.parametrize(
    "unit, shown",
    [("months", '"months"'), ("Day", '"Day"'), ("", '""'), ('a"b\\c', '"a\\"b\\\\c"')],
)
def test_period_unit_is_matched_exactly(unit, shown):
    with pytest.raises(orvane.OrvaneError) as info:
        Period(1, unit)
    assert info.value.args == (f"unknown time unit {shown}, expected one of Days, Weeks, Months, Years",)


def test_period_argument_conversion():
    with pytest.raises(TypeError, match=r"^argument 'unit': 'int' object is not an instance of 'str'$"):
        Period(1, 2)
    with pytest.raises(OverflowError):
        Period(2**31, "Days")


@pytest.mark.parametrize("op", [lambda p: p < p, lambda p: p > p, lambda p: p <= p])
def test_period_ordering_raises(op):
    with pytest.raises(TypeError):
        op(Period(1, "Days"))


# ---- enumerations ----------------------------------------------------------------------

ENUMS = [
    (Frequency, [("Annual", 0), ("Semiannual", 1), ("Quarterly", 2), ("Monthly", 3)]),
    (Compounding, [("Simple", 0), ("Compounded", 1), ("Continuous", 2), ("SimpleThenCompounded", 3),
                   ("CompoundedThenSimple", 4)]),
    (BusinessDayConvention, [("ModifiedFollowing", 0), ("Following", 1), ("Unadjusted", 2), ("Preceding", 3),
                             ("ModifiedPreceding", 4), ("HalfMonthModifiedFollowing", 5), ("Nearest", 6)]),
    (DateGeneration, [("Backward", 0), ("Forward", 1), ("Zero", 2), ("ThirdWednesday", 3),
                      ("ThirdWednesdayInclusive", 4), ("Twentieth", 5), ("TwentiethIMM", 6), ("OldCDS", 7),
                      ("CDS", 8), ("CDS2015", 9)]),
]


@pytest.mark.parametrize("cls, members", ENUMS, ids=lambda x: getattr(x, "__name__", ""))
def test_time_enumerations(cls, members):
    assert cls.__module__ == "orvane.time"
    assert [k for k in vars(cls) if not k.startswith("_")] == [name for name, _ in members]
    for name, value in members:
        member = getattr(cls, name)
        assert member is getattr(cls, name)
        assert int(member) == value and member == value
        assert repr(member) == str(member) == f"{cls.__name__}.{name}"
    with pytest.raises(TypeError):
        cls()


def test_enumeration_semantics():
    assert Frequency.Quarterly == 2
    assert not (Frequency.Quarterly == Compounding.Continuous)
    assert Frequency.Annual == False  # noqa: E712
    assert int(BusinessDayConvention.Following) == 1
    assert repr(DateGeneration.CDS2015) == "DateGeneration.CDS2015"
    with pytest.raises(TypeError):
        Frequency.Annual < Frequency.Monthly  # noqa: B018
    with pytest.raises(TypeError):
        {Frequency.Annual: 1}  # noqa: B018


def test_enumeration_docstrings():
    assert Compounding.__doc__ == "Conventions used to compound a rate over time."
    assert BusinessDayConvention.__doc__ == (
        "A holiday-rolling rule. Every core variant is covered; the four listed\n"
        "last are appended, so the integer values of the first three are unchanged."
    )
    assert Frequency.__doc__.startswith("A coupon or fixing frequency.")
    assert DateGeneration.__doc__.startswith("The rule a Schedule generates its dates by.")


# ---- conversions to and from the core (through copies in the test module) ------------


@pytest.mark.parametrize("core, value", [(1, 0), (2, 1), (4, 2), (12, 3)])
def test_frequency_round_trip(testing, core, value):
    member = testing.frequency_from_core(core)
    assert int(member) == value
    assert member is getattr(testing.FrequencyCopy, repr(member).split(".")[1])
    assert testing.frequency_to_core(member) == core


@pytest.mark.parametrize(
    "core, name", [(52, "Weekly"), (0, "Once"), (-1, "No-Frequency"), (999, "Unknown frequency"), (3, "Every-Fourth-Month")]
)
def test_frequency_outside_the_four_is_not_exposed(testing, core, name):
    with pytest.raises(orvane.OrvaneError) as info:
        testing.frequency_from_core(core)
    assert info.value.args == (f"frequency {name} is not exposed to Python",)


@pytest.mark.parametrize(
    "name, core",
    [("ModifiedFollowing", 1), ("Following", 0), ("Unadjusted", 4), ("Preceding", 2), ("ModifiedPreceding", 3),
     ("HalfMonthModifiedFollowing", 5), ("Nearest", 6)],
)
def test_business_day_convention_core_values(testing, name, core):
    member = getattr(testing.BusinessDayConventionCopy, name)
    assert testing.bdc_core_value(member) == core
    assert testing.bdc_from_core_value(core) is member


def test_enumeration_parameter_refuses_ints(testing):
    with pytest.raises(TypeError, match=r"^argument 'convention': 'int' object is not an instance of "
                                        r"'BusinessDayConvention'$"):
        testing.bdc_core_value(1)
