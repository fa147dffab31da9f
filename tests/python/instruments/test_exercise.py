"""EuropeanExercise and BermudanExercise."""
import inspect

import pytest

from orvane import OrvaneError
from orvane.instruments import BermudanExercise, EuropeanExercise
from orvane.time import Date

D1, D2, D3 = Date(15, 3, 2025), Date(15, 6, 2025), Date(15, 9, 2025)


def test_exercise_surfaces():
    assert EuropeanExercise.__doc__.startswith("A single-date exercise schedule.\n\nBuild the exercise schedule.")
    assert BermudanExercise.__doc__.startswith(
        "A copied, sorted set of exercise dates. Duplicate dates are retained.\n\n"
        "Build an exercise schedule; an empty list raises OrvaneError.")
    assert BermudanExercise.dates.__doc__.startswith("Return a copy of the sorted exercise dates.")
    assert str(inspect.signature(EuropeanExercise)) == "(date)"
    assert str(inspect.signature(BermudanExercise)) == "(dates)"
    assert EuropeanExercise.__module__ == BermudanExercise.__module__ == "orvane.instruments"


def test_bermudan_dates_are_a_sorted_copy_with_duplicates():
    given = [D3, D1, D2, D1]
    exercise = BermudanExercise(given)
    given.clear()
    assert exercise.dates() == [D1, D1, D2, D3]
    exercise.dates().clear()
    assert len(exercise.dates()) == 4


def test_bermudan_takes_any_sequence_of_dates():
    assert BermudanExercise((D2, D1)).dates() == [D1, D2]


def test_empty_bermudan_is_refused():
    with pytest.raises(OrvaneError, match="^core/.*: no exercise date given$"):
        BermudanExercise([])


@pytest.mark.parametrize("call", [
    lambda: EuropeanExercise(45000),
    lambda: BermudanExercise([D1, 45000]),
    lambda: BermudanExercise("2025-03-15"),
], ids=["european-int", "bermudan-element", "bermudan-str"])
def test_wrong_types_are_type_errors(call):
    with pytest.raises(TypeError):
        call()


def test_european_exercise_builds():
    EuropeanExercise(D1)
