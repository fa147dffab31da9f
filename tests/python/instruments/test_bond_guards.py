"""The guarded bond date arithmetic and shared checks, reached through the test hooks."""
import math

import pytest

from orvane import OrvaneError


@pytest.fixture
def hooks(testing):
    return testing


@pytest.fixture
def target(hooks):
    return hooks.CalendarCopy.target()


def d(hooks, day, month, year):
    return hooks.DateCopy(day, month, year)


@pytest.mark.parametrize(
    "date, convention, expected",
    [
        ((1, 5, 2024), "Nearest", (2, 5, 2024)),  # tie: the later day
        ((4, 5, 2024), "Nearest", (3, 5, 2024)),
        ((31, 8, 2024), "Following", (2, 9, 2024)),
        ((31, 8, 2024), "ModifiedFollowing", (30, 8, 2024)),
        ((15, 6, 2024), "HalfMonthModifiedFollowing", (14, 6, 2024)),
        ((1, 6, 2024), "Preceding", (31, 5, 2024)),
        ((1, 6, 2024), "ModifiedPreceding", (3, 6, 2024)),
        ((1, 6, 2024), "Unadjusted", (1, 6, 2024)),
    ],
)
def test_adjust(hooks, target, date, convention, expected):
    c = getattr(hooks.BusinessDayConventionCopy, convention)
    assert hooks.guarded_bond_adjust(target, d(hooks, *date), c) == d(hooks, *expected)
    # advance by zero of any unit is the adjustment
    for unit in ("Days", "Weeks", "Months", "Years", "Hours"):
        assert hooks.guarded_bond_advance(target, d(hooks, *date), 0, unit, c, True) == d(hooks, *expected)


def test_unadjusted_skips_the_horizon(hooks):
    hk = hooks.CalendarCopy.hong_kong()
    bdc = hooks.BusinessDayConventionCopy
    assert hooks.guarded_bond_adjust(hk, d(hooks, 1, 6, 2030), bdc.Unadjusted) == d(hooks, 1, 6, 2030)
    with pytest.raises(OrvaneError, match="^cannot price a bond a date in 2030: .* tabulated only through 2027$"):
        hooks.guarded_bond_adjust(hk, d(hooks, 1, 6, 2030), bdc.Following)
    with pytest.raises(OrvaneError, match="^cannot price a bond a date in 2028: .* tabulated only through 2027$"):
        hooks.guarded_bond_advance(hk, d(hooks, 31, 12, 2027), 1, "Days", bdc.Following, False)


@pytest.mark.parametrize(
    "start, n, unit, convention, eom, expected",
    [
        ((3, 5, 2024), 1, "Days", "Following", False, (6, 5, 2024)),
        ((6, 5, 2024), -1, "Days", "Following", False, (3, 5, 2024)),
        ((30, 4, 2024), 1, "Days", "Following", False, (2, 5, 2024)),  # over the 1 May holiday
        ((3, 5, 2024), 2, "Weeks", "Following", False, (17, 5, 2024)),
        ((28, 6, 2024), 1, "Months", "Following", True, (31, 7, 2024)),  # last business day to last
        ((31, 5, 2024), 1, "Months", "Following", True, (28, 6, 2024)),
        ((27, 6, 2024), 1, "Months", "Following", True, (29, 7, 2024)),  # before the last business day
        ((29, 2, 2024), 1, "Months", "Unadjusted", True, (31, 3, 2024)),
        ((28, 2, 2023), 1, "Years", "Unadjusted", True, (29, 2, 2024)),
        ((31, 1, 2024), 1, "Months", "Unadjusted", False, (29, 2, 2024)),
    ],
)
def test_advance(hooks, target, start, n, unit, convention, eom, expected):
    c = getattr(hooks.BusinessDayConventionCopy, convention)
    assert hooks.guarded_bond_advance(target, d(hooks, *start), n, unit, c, eom) == d(hooks, *expected)


@pytest.mark.parametrize(
    "start, n, unit, message",
    [
        ((31, 12, 2199), 1, "Days", "bond date outside supported range"),
        ((2, 1, 1901), -5, "Days", "bond date outside supported range"),
        ((1, 1, 2199), 53, "Weeks", "bond date outside supported range"),
        ((1, 1, 2024), 2**62, "Weeks", "bond period overflow"),
        ((1, 1, 2024), 2**62, "Years", "bond period overflow"),
        ((1, 1, 2024), 2**40, "Months", "bond period outside supported years"),
        ((1, 1, 2024), 176, "Years", "bond period outside supported years"),
        ((1, 1, 2024), -124, "Years", "bond period outside supported years"),
        ((1, 1, 2024), 1, "Hours", "unsupported bond period unit"),
    ],
)
def test_advance_refusals(hooks, target, start, n, unit, message):
    c = hooks.BusinessDayConventionCopy.Following
    with pytest.raises(OrvaneError, match=f"^{message}$"):
        hooks.guarded_bond_advance(target, d(hooks, *start), n, unit, c, False)


def test_a_roll_leaving_the_date_range_is_refused(hooks, target):
    # 1 January 1901 is a TARGET holiday: Preceding would step before 1901.
    with pytest.raises(OrvaneError, match="^bond date outside supported range$"):
        hooks.guarded_bond_adjust(target, d(hooks, 1, 1, 1901), hooks.BusinessDayConventionCopy.Preceding)


def test_finite_and_solver_checks(hooks):
    assert math.copysign(1.0, hooks.checked_bond_amount(-0.0)) == -1.0
    for x in (math.inf, -math.inf, math.nan):
        with pytest.raises(OrvaneError, match="^bond amount must be finite$"):
            hooks.checked_bond_amount(x)
    hooks.checked_solver_settings(100, 1e-10, -5.0)
    for args in ((0, 1e-10, 0.0), (100, 0.0, 0.0), (100, -1e-10, 0.0)):
        with pytest.raises(OrvaneError, match="^accuracy and maximum evaluations must be positive$"):
            hooks.checked_solver_settings(*args)
    for args in ((0, math.nan, 0.0), (100, 1e-10, math.inf)):
        with pytest.raises(OrvaneError, match="^bond amount must be finite$"):
            hooks.checked_solver_settings(*args)
