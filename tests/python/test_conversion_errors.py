"""Exceptions raised by the user's own __float__, __index__ and __len__ reach the caller unchanged."""
import re

import numpy as np
import pytest

from orvane.optimize import minimize
from orvane.processes import BlackScholesProcess
from orvane.quotes import SimpleQuote
from orvane.termstructures import SabrSmileSection
from orvane.time import Calendar, Date, DayCounter

ERRORS = [KeyboardInterrupt, lambda: SystemExit(3), lambda: ValueError("mine"), MemoryError]


class F:
    def __init__(self, error):
        self.error = error

    def __float__(self):
        raise self.error


class I:
    def __init__(self, error):
        self.error = error

    def __index__(self):
        raise self.error


class Sequence:
    def __init__(self, error):
        self.error = error

    def __len__(self):
        raise self.error

    def __getitem__(self, i):
        raise IndexError(i)


def own_float_array(error):
    class OwnFloat(np.ndarray):
        def __float__(self):
            raise error

    return np.zeros((2, 2)).view(OwnFloat)


@pytest.mark.parametrize("make_error", ERRORS)
@pytest.mark.parametrize(
    "call",
    [
        lambda e: SimpleQuote(F(e)),                                    # a real parameter
        lambda e: Date(I(e), 1, 2000),                                  # an integer parameter
        lambda e: Calendar.joint(Sequence(e)),                          # a sequence parameter
        lambda e: minimize(lambda x: 0.0, Sequence(e)),                 # minimize's x0
        lambda e: minimize(lambda x: 0.0, [0.0, F(e)]),                 # an item of x0
        lambda e: minimize(lambda x: 0.0, [0.0], options={"maxiter": I(e)}),
        lambda e: minimize(lambda x: F(e), [0.0]),                      # fun's result
        lambda e: minimize(lambda x: 0.0, [0.0], method="BFGS", jac=lambda x: Sequence(e)),
        lambda e: minimize(lambda x: 0.0, [0.0], method="SLSQP",
                           constraints=[{"type": "ineq", "fun": lambda x: Sequence(e)}]),
        lambda e: SimpleQuote(np.array(F(e), dtype=object)),           # NumPy runs the element's __float__
        lambda e: SimpleQuote(own_float_array(e)),                      # an array subclass's own __float__
    ],
)
def test_user_conversion_errors_reach_the_caller_unchanged(call, make_error):
    error = make_error()
    with pytest.raises(type(error)) as info:
        call(error)
    assert info.value is error


@pytest.mark.parametrize(
    "call",
    [
        lambda s: Calendar.joint(s),
        lambda s: minimize(lambda x: 0.0, s),
    ],
)
def test_a_sequence_claiming_an_enormous_length_raises_memory_error(call):
    class Huge:
        def __len__(self):
            return 2**40

        def __getitem__(self, i):
            raise IndexError(i)

    with pytest.raises(MemoryError):
        call(Huge())


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: SimpleQuote("0.5"), TypeError, r"^argument 'value': must be real number, not str$"),
        (lambda: SimpleQuote(10**400), OverflowError, r"^argument 'value': int too large to convert to float$"),
        (lambda: Date(1.0, 1, 2000), TypeError, r"^argument 'day': 'float' object cannot be interpreted as an integer$"),
        (lambda: Date(2**40, 1, 2000), OverflowError, r"^argument 'day': int out of range for a "),
        (lambda: Calendar.joint("abc"), TypeError, r"^argument 'calendars': a str is not accepted as a sequence$"),
        (lambda: minimize(lambda x: 0.0, 1.0), TypeError, r"^argument 'x0': 'float' object is not a sequence$"),
        (lambda: minimize(lambda x: 0.0, [0.0], options={"maxiter": -1}), OverflowError,
         r"^argument 'maxiter': can't convert negative int to unsigned$"),
    ],
)
def test_wrong_types_and_out_of_range_integers_keep_their_errors(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_a_type_error_raised_while_iterating_a_sequence_reaches_the_caller_unchanged():
    error = TypeError("my own iteration failed")

    class Broken:
        def __len__(self):
            return 2

        def __getitem__(self, i):
            raise error

    with pytest.raises(TypeError) as info:
        Calendar.joint(Broken())
    assert info.value is error


class Subclass(np.ndarray):
    """An array subclass that keeps NumPy's own conversions."""


def process_with_volatility(volatility):
    return BlackScholesProcess(100.0, 0.05, 0.0, volatility, Date(2, 1, 2024), DayCounter.actual365_fixed())


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: SimpleQuote(np.zeros((2, 2))), "argument 'value': a 2-dimensional array is not accepted as a number"),
        (lambda: SimpleQuote(np.array([0.5])), "argument 'value': a 1-dimensional array is not accepted as a number"),
        (lambda: SimpleQuote(np.zeros(0)), "argument 'value': a 1-dimensional array is not accepted as a number"),
        (lambda: SimpleQuote(np.zeros((2, 1)).view(Subclass)),
         "argument 'value': a 2-dimensional array is not accepted as a number"),
        (lambda: SabrSmileSection(1.0, 0.03, np.full((2, 2), 0.2), 0.5, 0.4, -0.2),
         "argument 'alpha': a 2-dimensional array is not accepted as a number"),
        (lambda: process_with_volatility(np.full((1, 1), 0.2)),
         "argument 'volatility': a 2-dimensional array is not accepted as a number"),
        (lambda: minimize(lambda x: 0.0, np.zeros((2, 2))),            # x0's items are rows
         "argument 'x0': a 1-dimensional array is not accepted as a number"),
        (lambda: Date(np.array([5]), 1, 2000), "argument 'day': a 1-dimensional array is not accepted as an integer"),
        (lambda: Date(np.zeros((1, 1), dtype=np.int64), 1, 2000),
         "argument 'day': a 2-dimensional array is not accepted as an integer"),
        (lambda: Date(np.array(5.0), 1, 2000),
         "argument 'day': only integer scalar arrays can be converted to a scalar index"),
    ],
    ids=["2-d", "1-d", "empty", "subclass", "sabr", "process", "x0 rows", "int 1-d", "int 2-d", "int 0-d float"],
)
def test_an_array_numpy_does_not_turn_into_a_number_is_refused_by_name(call, message):
    with pytest.raises(TypeError, match="^" + re.escape(message) + "$"):
        call()


def test_zero_dimensional_arrays_and_numpy_scalars_still_convert():
    for value in (np.array(0.25), np.float64(0.25), np.float32(0.25), np.array(0.25, dtype=object)):
        assert SimpleQuote(value).value() == 0.25
    for day in (np.array(5), np.int64(5), np.uint8(5)):
        assert Date(day, 1, 2000) == Date(5, 1, 2000)


def test_a_type_error_from_an_array_element_or_subclass_reaches_the_caller_unchanged():
    error = TypeError("my own conversion failed")
    for value in (np.array(F(error), dtype=object), own_float_array(error)):
        with pytest.raises(TypeError) as info:
            SimpleQuote(value)
        assert info.value is error
