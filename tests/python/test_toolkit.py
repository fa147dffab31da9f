"""The binding toolkit, through the classes and functions of _orvane_testing."""
import fractions
import gc
import inspect
import pydoc
import sys
import threading

import numpy as np
import pytest

from memory_refusal import assert_draws_refused


@pytest.fixture(scope="module")
def t(testing):
    return testing


def run_in_thread(fn):
    """Runs fn on a new thread; returns the BaseException it raised, or None."""
    outcome = {}

    def body():
        try:
            fn()
        except BaseException as e:  # noqa: BLE001 - the fault exception is a BaseException
            # without its traceback the error holds no frame, so no cycle keeps
            # the thread's objects alive for a collection on another thread
            outcome["error"] = e.with_traceback(None)

    th = threading.Thread(target=body)
    th.start()
    th.join()
    return outcome.get("error")


# ---- docstrings, text signatures, module names ---------------------------------


def test_class_docstring_and_signature(t):
    assert t.Counter.__doc__ == "A counter that steps from a start value."
    assert t.Counter.__text_signature__ == "(start, step=1)"
    assert str(inspect.signature(t.Counter)) == "(start, step=1)"
    assert t.Counter.__module__ == "_orvane_testing"
    assert t.Counter.__name__ == "Counter"


def test_method_docstring_and_signature(t):
    assert t.Counter.advance.__doc__ == "Step `times` times."
    assert t.Counter.advance.__text_signature__ == "($self, times)"
    assert list(inspect.signature(t.Counter.advance).parameters) == ["self", "times"]
    assert str(inspect.signature(t.Counter(1).advance)) == "(times)"
    assert type(t.Counter.advance).__name__ == "method_descriptor"


def test_static_method_property_and_function_docs(t):
    assert str(inspect.signature(t.Counter.zero)) == "()"
    assert t.Counter.zero.__doc__ == "A counter at zero."
    assert t.Counter.start.__doc__ == "The start value."
    assert t.defaults.__doc__ == "Defaults and a keyword-only option."
    assert str(inspect.signature(t.defaults)) == "(a, b=None, *, c=0)"
    assert t.defaults.__module__ == "_orvane_testing"
    assert type(t.defaults).__name__ == "builtin_function_or_method"


def test_enumeration_member_defaults_show_as_members(t):
    # inspect cannot evaluate "Color.Green" from a text signature; the toolkit
    # supplies a __signature__ whose default is the member itself
    assert str(inspect.signature(t.Painter)) == "(color=Color.Green)"
    assert inspect.signature(t.Painter).parameters["color"].default is t.Color.Green
    assert str(inspect.signature(t.Painter.paint)) == "(self, /, times, color=Color.Blue)"
    assert str(inspect.signature(t.Painter(t.Color.Red).paint)) == "(times, color=Color.Blue)"
    assert str(inspect.signature(t.Painter.tint)) == "(color=Color.Red)"
    assert str(inspect.signature(t.pick_color)) == "(a, color=Color.Blue, *, shade=Shade.Dark)"
    assert "Painter(color=Color.Green)" in pydoc.render_doc(t.Painter, renderer=pydoc.plaintext)
    assert "paint(self, /, times, color=Color.Blue)" in pydoc.render_doc(t.Painter, renderer=pydoc.plaintext)


def test_callables_with_member_defaults_behave_as_before(t):
    p = t.Painter()
    assert p.color() == int(t.Color.Green) and t.Painter(color=t.Color.Blue).color() == 2
    assert p.paint(3) == 32 and p.paint(3, t.Color.Red) == 30 and p.paint(times=1, color=t.Color.Green) == 11
    assert t.Painter.paint(p, 2) == 22  # called on the class, with the instance first
    assert t.Painter.tint() == 0 and p.tint(t.Color.Blue) == 2  # static on the class and on an instance
    assert t.pick_color(1) == 121 and t.pick_color(1, shade=t.Shade.Light) == 120
    assert t.Painter.paint.__doc__ == "Paint `times` times."
    assert t.Painter.paint.__name__ == "paint" and t.Painter.paint.__qualname__ == "Painter.paint"
    assert t.pick_color.__doc__ == "Pick a color." and t.pick_color.__module__ == "_orvane_testing"
    assert t.Painter.__doc__ == "A painter of one color."
    with pytest.raises(TypeError, match=r"^Painter\.paint\(\) missing 1 required positional argument: 'times'$"):
        p.paint()
    with pytest.raises(TypeError):
        t.Painter.paint(1, 2)  # not a Painter
    with pytest.raises(TypeError, match="color"):
        p.paint(1, 2)  # an int is not a Color


def test_a_class_signature_stays_with_its_own_class(t):
    class Sub(t.Painter):
        pass

    # the subclass and the instances read None, so inspect looks further as usual
    assert Sub.__signature__ is None and t.Painter().__signature__ is None
    assert isinstance(t.Painter.__signature__, inspect.Signature)


# ---- argument parsing ----------------------------------------------------------------

@pytest.mark.parametrize(
    "call, message",
    [
        (lambda t: t.Counter(), r"^Counter\(\) missing 1 required positional argument: 'start'$"),
        (lambda t: t.Counter(1, 2, 3), r"^Counter\(\) takes 2 positional arguments but 3 were given$"),
        (lambda t: t.Counter(1, stp=2), r"^Counter\(\) got an unexpected keyword argument 'stp'$"),
        (lambda t: t.Counter(1, start=2), r"^Counter\(\) got multiple values for argument 'start'$"),
        (lambda t: t.Counter(1).advance(), r"^Counter\.advance\(\) missing 1 required positional argument: 'times'$"),
        (lambda t: t.Counter(1).value(1), r"^Counter\.value\(\) takes 0 positional arguments but 1 was given$"),
        (lambda t: t.three(), r"^three\(\) missing 3 required positional arguments: 'a', 'b', and 'c'$"),
        (lambda t: t.defaults(1, None, 2), r"^defaults\(\) takes 2 positional arguments but 3 were given$"),
    ],
)
def test_wrong_calls_raise_type_error_naming_the_function(t, call, message):
    with pytest.raises(TypeError, match=message):
        call(t)


def test_defaults_and_keywords(t):
    assert t.defaults(1) == "1 omitted omitted"
    assert t.defaults(1, None) == "1 None omitted"
    assert t.defaults(a=1, c=7, b="x") == "1 x 7"
    assert t.Counter(start=3, step=2).value() == 3
    c = t.Counter(3, step=2)
    c.advance(times=2)
    assert c.value() == 7


def test_keywords_built_at_run_time_are_matched(t):
    # keyword strings that are not interned take the slow comparison
    name = "".join(["st", "art"])
    assert t.Counter(**{name: 4}).value() == 4


def test_first_failing_argument_is_named(t):
    with pytest.raises(TypeError, match=r"^argument 'a': "):
        t.three("x", "y", "z")
    with pytest.raises(TypeError, match=r"^argument 'b': 'int' object is not an instance of 'bool'$"):
        t.three(1, 1, "z")
    with pytest.raises(TypeError, match=r"^argument 'c': must be real number, not str$"):
        t.three(1, True, "z")
    assert t.three(1, True, 2) == "1 true 2"


# ---- converters ---------------------------------------------------------------------

@pytest.mark.parametrize(
    "fn, value, expected",
    [
        ("echo_i32", 2**31 - 1, 2**31 - 1),
        ("echo_i32", -(2**31), -(2**31)),
        ("echo_i64", -(2**63), -(2**63)),
        ("echo_u8", 255, 255),
        ("echo_u32", 2**32 - 1, 2**32 - 1),
        ("echo_u64", 2**64 - 1, 2**64 - 1),
        ("echo_i32", np.int64(7), 7),
        ("echo_real", 3, 3.0),
        ("echo_real", fractions.Fraction(1, 4), 0.25),
        ("echo_real", np.float32(0.5), 0.5),
        ("echo_bool", True, True),
        ("echo_bool", np.bool_(False), False),
        ("echo_str", "abc", "abc"),
        ("echo_str", "é€", "é€"),
        ("echo_optional_bool", None, None),
        ("echo_optional_bool", False, False),
    ],
)
def test_converters_accept(t, fn, value, expected):
    result = getattr(t, fn)(value)
    assert result == expected and type(result) is type(expected)


@pytest.mark.parametrize(
    "fn, value, error, message",
    [
        ("echo_i32", 2**31, OverflowError, r"^argument 'x': int out of range for a 32-bit signed integer$"),
        ("echo_i32", -(2**31) - 1, OverflowError, r"^argument 'x': "),
        ("echo_i64", 2**63, OverflowError, r"^argument 'x': "),
        ("echo_u8", 256, OverflowError, r"^argument 'x': int out of range for a 8-bit unsigned integer$"),
        ("echo_u32", -1, OverflowError, r"^argument 'x': can't convert negative int to unsigned$"),
        ("echo_u64", -(2**70), OverflowError, r"^argument 'x': can't convert negative int to unsigned$"),
        ("echo_u64", 2**64, OverflowError, r"^argument 'x': int out of range for a 64-bit unsigned integer$"),
        ("echo_i32", 1.0, TypeError, r"^argument 'x': 'float' object cannot be interpreted as an integer$"),
        ("echo_i32", "1", TypeError, r"^argument 'x': 'str' object cannot be interpreted as an integer$"),
        ("echo_real", "1.0", TypeError, r"^argument 'x': must be real number, not str$"),
        ("echo_real", None, TypeError, r"^argument 'x': must be real number, not NoneType$"),
        ("echo_real", 10**400, OverflowError, r"^argument 'x': "),
        ("echo_bool", 1, TypeError, r"^argument 'x': 'int' object is not an instance of 'bool'$"),
        ("echo_bool", None, TypeError, r"^argument 'x': 'NoneType' object is not an instance of 'bool'$"),
        ("echo_str", b"abc", TypeError, r"^argument 'x': 'bytes' object is not an instance of 'str'$"),
        ("echo_reals", "abc", TypeError, r"^argument 'values': a str is not accepted as a sequence$"),
        ("echo_reals", 3.0, TypeError, r"^argument 'values': 'float' object is not a sequence$"),
        ("echo_reals", [1.0, "x"], TypeError, r"^argument 'values': must be real number, not str$"),
        ("echo_optional_bool", 0, TypeError, r"^argument 'value': "),
    ],
)
def test_converters_refuse(t, fn, value, error, message):
    with pytest.raises(error, match=message):
        getattr(t, fn)(value)


def test_exceptions_of_a_users_float_conversion_pass_through(t):
    class Boom(Exception):
        pass

    class Number:
        def __init__(self, error):
            self.error = error

        def __float__(self):
            raise self.error

    for error in (Boom("no"), TypeError("mine"), OverflowError("mine")):
        with pytest.raises(type(error)) as info:
            t.echo_real(Number(error))
        assert info.value is error
    with pytest.raises(Boom):
        t.echo_reals([1.0, Number(Boom())])


def test_sequences_of_reals(t):
    assert t.echo_reals((1, 2.5)) == [1.0, 2.5]
    assert t.echo_reals(np.array([0.25, 4.0])) == [0.25, 4.0]
    assert t.echo_reals([]) == []


# ---- exceptions raised by the user's own conversion methods ------------------------------

USER_ERRORS = [KeyboardInterrupt, lambda: SystemExit(3), lambda: ValueError("mine"), MemoryError,
               lambda: TypeError("mine"), lambda: OverflowError("mine")]


class Raises:
    """__float__, __index__ and __len__ raise the given exception."""

    def __init__(self, error):
        self.error = error

    def __float__(self):
        raise self.error

    def __index__(self):
        raise self.error

    def __len__(self):
        raise self.error

    def __getitem__(self, i):
        return 1.0


class IndexOnly:
    """A real through __index__ alone."""

    def __init__(self, error):
        self.error = error

    def __index__(self):
        raise self.error


@pytest.mark.parametrize("make_error", USER_ERRORS)
@pytest.mark.parametrize(
    "call",
    [
        lambda t, o: t.echo_real(o),            # __float__
        lambda t, o: t.echo_real(IndexOnly(o.error)),  # __index__ for a real
        lambda t, o: t.echo_i32(o),             # __index__ for an integer
        lambda t, o: t.echo_u64(o),
        lambda t, o: t.echo_reals([1.0, o]),    # __float__ of an item
        lambda t, o: t.three(o, True, 1.0),     # the first argument of several
    ],
)
def test_user_conversion_errors_propagate_unchanged(t, call, make_error):
    error = make_error()
    with pytest.raises(type(error)) as info:
        call(t, Raises(error))
    assert info.value is error


@pytest.mark.parametrize("make_error", [e for e in USER_ERRORS if e is not USER_ERRORS[4]])
def test_errors_of_a_sequences_own_len_propagate_unchanged(t, make_error):
    # (a TypeError from __len__ is taken by Python's list() as "no length hint")
    error = make_error()
    with pytest.raises(type(error)) as info:
        t.echo_reals(Raises(error))
    assert info.value is error


def test_a_sequence_too_long_to_read_raises_memory_error(t):
    class Huge:
        def __len__(self):
            return 2**40

        def __getitem__(self, i):
            return 1.0

    with pytest.raises(MemoryError):
        t.echo_reals(Huge())


def test_wrong_results_of_conversion_methods_are_the_converters_finding(t):
    class BadFloat:
        def __float__(self):
            return "1.5"

    class BadIndex:
        def __index__(self):
            return 1.5

    class HugeIndex:
        def __index__(self):
            return 10**400

    with pytest.raises(TypeError, match=r"^argument 'x': BadFloat\.__float__ returned non-float \(type str\)$"):
        t.echo_real(BadFloat())
    with pytest.raises(TypeError, match=r"^argument 'x': BadIndex\.__index__ returned non-int \(type float\)$"):
        t.echo_i32(BadIndex())
    with pytest.raises(TypeError, match=r"^argument 'x': BadIndex\.__index__ returned non-int \(type float\)$"):
        t.echo_real(BadIndex())
    with pytest.raises(OverflowError, match=r"^argument 'x': int too large to convert to float$"):
        t.echo_real(HugeIndex())
    with pytest.raises(OverflowError, match=r"^argument 'x': int out of range for a 32-bit signed integer$"):
        t.echo_i32(HugeIndex())
    assert t.echo_real(np.int64(3)) == 3.0 and t.echo_i32(np.uint8(200)) == 200


# ---- class instances, slots and errors ---------------------------------------------------

def test_instance_methods_and_slots(t):
    c = t.Counter(5, 2)
    c.advance(3)
    assert c.value() == 11 and c.start == 5
    assert repr(c) == "Counter(5, 11)"
    d = c + 1
    assert type(d) is t.Counter and d.value() == 12 and c.value() == 11
    assert c == t.Counter(11) and c != d and not (c == 11)
    assert hash(c) == 11
    assert hash(t.Counter(-1)) == -2  # -1 is CPython's error value
    with pytest.raises(TypeError):
        1 + c  # noqa: B018
    with pytest.raises(TypeError):
        c < d  # noqa: B018
    with pytest.raises(TypeError):
        c + "x"  # noqa: B018
    assert t.Counter.zero().value() == 0


def test_class_argument_refuses_other_types(t):
    with pytest.raises(TypeError, match=r"^argument 'b': 'int' object is not an instance of 'Counter'$"):
        t.counter_total(t.Counter(1), 2)
    assert t.counter_total(t.Counter(1), t.Counter(2)) == 3


def test_optional_class_argument(t):
    assert t.maybe_counter() == "omitted"
    assert t.maybe_counter(None) == "None"
    assert t.maybe_counter(t.Counter(4)) == "4"
    with pytest.raises(TypeError, match=r"^argument 'counter': 'int' object is not an instance of 'Counter'$"):
        t.maybe_counter(4)


def test_classes_are_final(t):
    with pytest.raises(TypeError):
        type("Sub", (t.Counter,), {})


def test_class_without_constructor(t):
    with pytest.raises(TypeError, match=r"^cannot create '_orvane_testing\.Record' instances$"):
        t.Record()
    r = t.make_record(1.5)
    assert r.x == 1.5


def test_core_error_from_a_method_is_located(t):
    import orvane

    with pytest.raises(orvane.OrvaneError, match=r"^tests/python/ext/testing_module\.cpp:\d+: counter failed at 3$"):
        t.Counter(1).fail()


# ---- borrows --------------------------------------------------------------------------------

def test_shared_use_inside_exclusive_use_is_refused(t):
    c = t.Counter(1)
    with pytest.raises(RuntimeError, match=r"^Already mutably borrowed$"):
        c.update_with(lambda: c.value())
    assert c.value() == 1  # the failed call changed nothing and released its borrow
    c.advance(1)
    assert c.value() == 2


def test_exclusive_use_inside_shared_use_is_refused(t):
    c = t.Counter(1)
    with pytest.raises(RuntimeError, match=r"^Already borrowed$"):
        c.peek_with(lambda: c.advance(1))
    with pytest.raises(RuntimeError, match=r"^Already borrowed$"):
        c.update_with(lambda: c.advance(1))
    assert c.peek_with(lambda: c.value()) == 1  # shared inside shared is fine
    c.advance(2)
    assert c.value() == 3


def test_borrow_is_released_when_the_callback_raises(t):
    c = t.Counter(1)

    def boom():
        raise KeyError("callback")

    with pytest.raises(KeyError):
        c.update_with(boom)
    c.advance(1)
    assert c.value() == 2


def test_class_argument_is_borrowed_for_the_call(t):
    c = t.Counter(1)
    with pytest.raises(RuntimeError, match=r"^Already mutably borrowed$"):
        c.update_with(lambda: t.counter_total(c, c))


# ---- thread affinity --------------------------------------------------------------------

def test_method_from_another_thread_is_a_fault(t):
    c = t.Counter(1)
    fault = t.fault_type()
    caught_by_exception = []

    def use():
        try:
            c.value()
        except Exception:  # must not catch the fault
            caught_by_exception.append(True)

    error = run_in_thread(use)
    assert not caught_by_exception
    assert type(error) is fault and not isinstance(error, Exception)
    assert str(error) == "_orvane_testing.Counter is unsendable, but sent to another thread"


@pytest.mark.parametrize(
    "use",
    [
        lambda t, c: t.counter_total(c, c),
        lambda t, c: repr(c),
        lambda t, c: c.start,
        lambda t, c: c == c,
        lambda t, c: c + 1,
        lambda t, c: hash(c),
    ],
)
def test_every_entry_point_checks_the_thread(t, use):
    # The error of the previous case holds its Counter in a reference cycle;
    # collected on the other thread, it would be reported as a foreign drop.
    gc.collect()
    c = t.Counter(1)
    error = run_in_thread(lambda: use(t, c))
    assert type(error) is t.fault_type()


def test_thread_free_records_are_usable_anywhere(t):
    r = t.make_record(2.0)
    seen = []
    assert run_in_thread(lambda: seen.append(r.x)) is None
    assert seen == [2.0]


def test_object_created_on_another_thread_belongs_to_that_thread(t, monkeypatch):
    reports = []
    monkeypatch.setattr(sys, "unraisablehook", lambda u: reports.append(str(u.exc_value)))
    box = []
    assert run_in_thread(lambda: box.append(t.Counter(1))) is None
    with pytest.raises(t.fault_type()) as info:
        box[0].value()
    del info
    box.clear()  # released here, on a foreign thread: leaked, reported
    assert reports == ["_orvane_testing.Counter is unsendable, but is being dropped on another thread"]


def test_release_on_another_thread_is_reported_and_leaks(t, monkeypatch):
    reports = []
    monkeypatch.setattr(sys, "unraisablehook", lambda u: reports.append(u.exc_value))
    gc.collect()  # leave no garbage of earlier tests for the other thread
    before = t.destroyed_count()
    box = [t.Tracked()]
    assert run_in_thread(box.clear) is None
    assert t.destroyed_count() == before  # the destructor did not run there
    assert [type(r) for r in reports] == [t.fault_type()]
    assert str(reports[0]) == "_orvane_testing.Tracked is unsendable, but is being dropped on another thread"

    local = t.Tracked()
    del local
    assert t.destroyed_count() == before + 1


# ---- enumerations ------------------------------------------------------------------------

def test_enum_members_are_singletons_with_values(t):
    assert t.Color.Red is t.Color.Red
    assert t.color_of(2) is t.Color.Blue
    assert t.echo_color(t.Color.Green) is t.Color.Green
    assert [int(m) for m in (t.Color.Red, t.Color.Green, t.Color.Blue)] == [0, 1, 2]
    assert repr(t.Color.Blue) == str(t.Color.Blue) == "Color.Blue"
    assert t.Color.__module__ == "_orvane_testing"
    assert t.Color.__doc__ == "A test enumeration."
    assert [k for k in vars(t.Color) if not k.startswith("_")] == ["Red", "Green", "Blue"]


def test_enum_equality(t):
    assert t.Color.Green == 1 and 1 == t.Color.Green
    assert t.Color.Green != 2
    assert t.Color.Green == True  # noqa: E712 - a bool is an int
    assert t.Color.Red == False  # noqa: E712
    assert t.Color.Red != t.Color.Green
    assert not (t.Color.Red == t.Shade.Light)  # same value, other enumeration
    assert t.Color.Red != t.Shade.Light
    assert t.Color.Red != "Red" and t.Color.Red != 0.0
    assert t.Color.Red != 2**80


@pytest.mark.parametrize("op", ["<", "<=", ">", ">="])
def test_enum_ordering_raises(t, op):
    with pytest.raises(TypeError):
        eval(f"a {op} b", {"a": t.Color.Red, "b": t.Color.Blue})
    with pytest.raises(TypeError):
        eval(f"a {op} 1", {"a": t.Color.Red})


def test_enum_is_unhashable_and_not_instantiable(t):
    with pytest.raises(TypeError):
        hash(t.Color.Red)
    with pytest.raises(TypeError):
        {t.Color.Red: 1}  # noqa: B018
    with pytest.raises(TypeError, match=r"^cannot create '_orvane_testing\.Color' instances$"):
        t.Color()
    with pytest.raises(TypeError):
        t.Color.Red = 5


@pytest.mark.parametrize("value", [0, True, "Red", None])
def test_enum_parameter_accepts_only_its_members(t, value):
    with pytest.raises(TypeError, match=r"^argument 'color': '\w+' object is not an instance of 'Color'$"):
        t.echo_color(value)


def test_enum_parameter_refuses_other_enumerations(t):
    with pytest.raises(TypeError, match=r"^argument 'color': 'Shade' object is not an instance of 'Color'$"):
        t.echo_color(t.Shade.Light)


# ---- NumPy results ---------------------------------------------------------------------------

@pytest.mark.parametrize(
    "make, dtype, shape, values",
    [
        (lambda t: t.fresh_reals(4), np.float64, (4,), [0.0, 0.5, 1.0, 1.5]),
        (lambda t: t.fresh_u32(2, 3), np.uint32, (2, 3), [[0, 1, 2], [3, 4, 5]]),
        (lambda t: t.fresh_i8(3), np.int8, (3,), [1, -1, 1]),
        (lambda t: t.fresh_reals(0), np.float64, (0,), []),
    ],
)
def test_fresh_arrays(t, make, dtype, shape, values):
    a = make(t)
    assert type(a) is np.ndarray and a.dtype == dtype and a.shape == shape
    assert a.flags.c_contiguous and a.flags.writeable and a.flags.owndata and a.base is None
    np.testing.assert_array_equal(a, np.array(values, dtype=dtype).reshape(shape))
    b = make(t)
    if a.size:
        assert not np.shares_memory(a, b)


# ---- batch draws ------------------------------------------------------------------------

def test_batch_draws_fill_rows_in_draw_order(t):
    a, draws = t.counted_scalars(4)
    assert draws == 4 and a.dtype == np.float64 and a.shape == (4,) and a.flags.c_contiguous
    np.testing.assert_array_equal(a, [1.0, 2.0, 3.0, 4.0])
    m, draws = t.counted_sequences(2, 3)
    assert draws == 2 and m.shape == (2, 3) and m.flags.c_contiguous and m.flags.writeable
    np.testing.assert_array_equal(m, [[1.0, 1.001, 1.002], [2.0, 2.001, 2.002]])


@pytest.mark.parametrize(
    "make, shape",
    [(lambda t: t.counted_scalars(0), (0,)), (lambda t: t.counted_sequences(0, 5), (0, 5))],
)
def test_empty_batch_draws_nothing(t, make, shape):
    a, draws = make(t)
    assert draws == 0 and a.shape == shape and a.dtype == np.float64


@pytest.mark.parametrize(
    "call, message, detailed",
    [
        (lambda t: t.counted_sequences(2**63, 3), "9223372036854775808 sequences of dimension 3 overflow the draw buffer",
         False),
        (lambda t: t.counted_sequences(2**32, 2**32),
         "4294967296 sequences of dimension 4294967296 overflow the draw buffer", False),
        (lambda t: t.counted_scalars(2**62), "cannot allocate a buffer of 4611686018427387904 draws", True),
        (lambda t: t.counted_sequences(2**61, 2), "cannot allocate a buffer of 4611686018427387904 draws", True),
        # fits the address space in bytes, but no machine holds it
        (lambda t: t.counted_scalars(2**59), "cannot allocate a buffer of 576460752303423488 draws", True),
    ],
)
def test_refused_batches_fail_before_any_draw(t, call, message, detailed):
    # the counters start at zero inside the call: a draw would have shown in the result
    assert_draws_refused(lambda: call(t), message, detailed)


def test_batch_count_is_unsigned(t):
    with pytest.raises(OverflowError):
        t.counted_scalars(-1)


# ---- callback depth ---------------------------------------------------------------------

def test_callback_depth_is_raised_for_the_call_and_restored(t):
    assert t.current_callback_depth() == 0
    assert t.with_callback_depth(t.current_callback_depth) == 1
    assert t.with_callback_depth(lambda: t.with_callback_depth(t.current_callback_depth)) == 2
    assert t.current_callback_depth() == 0

    def boom():
        raise ValueError("inside")

    with pytest.raises(ValueError):
        t.with_callback_depth(boom)
    assert t.current_callback_depth() == 0


def test_callback_depth_is_per_thread(t):
    seen = []

    def inside():
        box = []
        th = threading.Thread(target=lambda: box.append(t.current_callback_depth()))
        th.start()
        th.join()
        seen.append((t.current_callback_depth(), box[0]))

    t.with_callback_depth(inside)
    assert seen == [(1, 0)]


def test_object_of_a_finished_thread_stays_foreign_to_later_threads(t, monkeypatch):
    # thread idents are recycled; ownership must not pass to the next thread
    monkeypatch.setattr(sys, "unraisablehook", lambda u: None)
    box = []
    assert run_in_thread(lambda: box.append(t.Counter(1))) is None
    for _ in range(5):
        error = run_in_thread(lambda: box[0].value())
        assert isinstance(error, t.fault_type())
    box.clear()


# ---- class hierarchies -----------------------------------------------------------------


def test_base_without_constructor_and_subclasses_are_instances_of_it(t):
    with pytest.raises(TypeError, match=r"^cannot create '_orvane_testing\.Shape' instances$"):
        t.Shape()
    sq, dot = t.Square(3.0), t.Dot()
    assert isinstance(sq, t.Shape) and isinstance(dot, t.Shape)
    assert issubclass(t.Square, t.Shape) and not issubclass(t.Square, t.Dot)
    assert type(t.Square.unit()) is t.Square
    assert t.Square.__module__ == "_orvane_testing" and t.Square.__doc__ == "A square."


def test_base_methods_and_slots_serve_the_subclass(t):
    sq = t.Square(3.0)
    assert sq.area() == 9.0 and sq.side() == 3.0
    sq.scale(2.0)
    assert sq.area() == 18.0 and sq.side() == 3.0  # the subclass's own state is intact
    assert repr(sq) == "Shape(18)"
    assert t.Shape.area(sq) == 18.0


def test_arguments_typed_as_the_base_take_every_subclass(t):
    assert t.total_area(t.Square(2.0), t.Dot()) == 4.0
    with pytest.raises(TypeError, match=r"^argument 'b': 'Counter' object is not an instance of 'Shape'$"):
        t.total_area(t.Dot(), t.Counter(1))
    with pytest.raises(TypeError, match=r"^argument 'square': 'Dot' object is not an instance of 'Square'$"):
        t.side_of(t.Dot())
    with pytest.raises(TypeError):
        t.Square.side(t.Dot())


def test_concrete_subclasses_are_final(t):
    with pytest.raises(TypeError):
        type("Sub", (t.Square,), {})


def test_one_borrow_flag_per_object_across_base_and_subclass(t):
    sq = t.Square(1.0)
    with pytest.raises(RuntimeError, match=r"^Already mutably borrowed$"):
        sq.update_with(lambda: sq.side())  # subclass method inside a base method's exclusive use
    with pytest.raises(RuntimeError, match=r"^Already mutably borrowed$"):
        sq.update_with(lambda: t.side_of(sq))
    with pytest.raises(RuntimeError, match=r"^Already borrowed$"):
        sq.update_with(lambda: sq.scale(2.0))
    assert sq.area() == 1.0 and sq.side() == 1.0


def test_thread_check_names_the_objects_own_class(t):
    gc.collect()
    sq = t.Square(1.0)
    error = run_in_thread(lambda: sq.area())
    assert type(error) is t.fault_type()
    assert str(error) == "_orvane_testing.Square is unsendable, but sent to another thread"
    error = run_in_thread(lambda: t.total_area(sq, sq))
    assert type(error) is t.fault_type()


def test_python_subclasses(t):
    class Mine(t.Shape):
        pass

    with pytest.raises(TypeError):
        Mine()

    class Tagged(t.Labeled):
        def shout(self):
            return self.label().upper()

    x = Tagged("abc")
    assert type(x) is Tagged and isinstance(x, t.Labeled)
    assert x.label() == "abc" and x.shout() == "ABC"
    x.extra = 1  # a Python subclass has a __dict__
    assert t.Labeled("q").label() == "q"
    # a bound subclass's storage never takes another class's constructed value
    with pytest.raises(TypeError):
        t.Shape.__new__(t.Square)
