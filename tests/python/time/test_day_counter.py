"""DayCounter: the four offered conventions, equality, hash and repr."""
import inspect
import os
import subprocess
import sys
import textwrap

import pytest

from orvane.time import Date, DayCounter

CONVENTIONS = [
    (DayCounter.actual360, "Actual/360"),
    (DayCounter.actual365_fixed, "Actual/365 (Fixed)"),
    (DayCounter.actual_actual_isda, "Actual/Actual (ISDA)"),
    (DayCounter.thirty360_bond_basis, "30/360 (Bond Basis)"),
]


@pytest.mark.parametrize("make, name", CONVENTIONS, ids=[n for _, n in CONVENTIONS])
def test_each_convention_reports_its_name(make, name):
    dc = make()
    assert repr(dc) == f"DayCounter({name})"
    assert dc == make() and hash(dc) == hash(make())
    assert type(dc).__module__ == "orvane.time"


@pytest.mark.parametrize(
    "make, d1, d2, expected",
    [
        # a leap year counted day by day
        (DayCounter.actual360, Date(1, 1, 2024), Date(1, 1, 2025), 366 / 360),
        (DayCounter.actual365_fixed, Date(1, 1, 2024), Date(1, 1, 2025), 366 / 365),
        (DayCounter.actual_actual_isda, Date(1, 1, 2024), Date(1, 1, 2025), 1.0),
        # ISDA splits a period at the year boundary: 184 days of 2023, 182 of 2024
        (DayCounter.actual_actual_isda, Date(1, 7, 2023), Date(1, 7, 2024), 184 / 365 + 182 / 366),
        # bond basis: the 31st counts as the 30th, February keeps its days
        (DayCounter.thirty360_bond_basis, Date(31, 1, 2024), Date(28, 2, 2024), 28 / 360),
        (DayCounter.thirty360_bond_basis, Date(15, 3, 2024), Date(15, 9, 2024), 0.5),
    ],
)
def test_year_fractions(make, d1, d2, expected):
    assert make().year_fraction(d1, d2) == pytest.approx(expected, rel=1e-15)
    assert make().year_fraction(d2=d2, d1=d1) == pytest.approx(expected, rel=1e-15)


@pytest.mark.parametrize("make, _", CONVENTIONS, ids=[n for _, n in CONVENTIONS])
def test_an_empty_period_is_zero(make, _):
    d = Date(29, 2, 2024)
    assert make().year_fraction(d, d) == 0.0


@pytest.mark.parametrize("make", [DayCounter.actual360, DayCounter.actual365_fixed, DayCounter.actual_actual_isda])
def test_swapping_the_dates_negates_actual_conventions(make):
    a, b = Date(17, 5, 2023), Date(3, 11, 2025)
    assert make().year_fraction(b, a) == -make().year_fraction(a, b)


def test_equality_is_by_name_only():
    a = DayCounter.actual360()
    assert a == DayCounter.actual360() and not (a != DayCounter.actual360())
    assert a != DayCounter.actual365_fixed()
    assert not (a == "Actual/360") and a != "Actual/360"
    assert a.__eq__("Actual/360") is NotImplemented
    with pytest.raises(TypeError):
        a < DayCounter.actual360()  # noqa: B015


def test_wrong_arguments():
    with pytest.raises(TypeError, match=r"^cannot create 'orvane\.time\.DayCounter' instances$"):
        DayCounter()
    with pytest.raises(TypeError, match=r"^argument 'd2': 'int' object is not an instance of 'Date'$"):
        DayCounter.actual360().year_fraction(Date(1, 1, 2024), 45000)


def test_docstrings_and_signatures():
    assert DayCounter.actual360.__doc__ == (
        "The Actual/360 convention.\n\nReturns:\n    DayCounter: An Actual/360 day counter."
    )
    assert DayCounter.thirty360_bond_basis.__doc__.endswith("A 30/360 day counter on the bond-basis convention.")
    assert DayCounter.actual_actual_isda.__doc__.endswith("An Actual/Actual day counter on the ISDA convention.")
    assert str(inspect.signature(DayCounter.year_fraction)) == "(self, /, d1, d2)"
    assert DayCounter.year_fraction.__doc__.startswith(
        "The period [d1, d2] as a fraction of a year under this convention."
    )
    # the special methods carry their own documentation
    assert DayCounter.__repr__.__doc__.startswith("Return the day counter and its convention name.")
    assert DayCounter.__hash__.__doc__.startswith("Hashes the convention name, the field equality compares.")
    assert DayCounter.__eq__.__doc__ == (
        "Equality by convention name, so two independently built Actual360s\nare equal."
    )


# SipHash-1-3 with a zero key over the name and a 0xFF byte is CPython's
# bytes hash with PYTHONHASHSEED=0: an independent reference.
REFERENCE = textwrap.dedent(
    """
    import sys
    assert sys.hash_info.algorithm == "siphash13", sys.hash_info.algorithm
    from orvane.time import DayCounter
    pairs = [(DayCounter.actual360(), "Actual/360"), (DayCounter.thirty360_bond_basis(), "30/360 (Bond Basis)")]
    for dc, name in pairs:
        assert hash(dc) == hash(name.encode() + b"\\xff"), name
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
