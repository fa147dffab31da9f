"""Exceptions raised by the user's own __float__, __index__ and __len__ reach the caller unchanged."""
import pytest

from orvane.optimize import minimize
from orvane.quotes import SimpleQuote
from orvane.time import Calendar, Date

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
