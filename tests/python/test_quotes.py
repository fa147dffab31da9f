"""SimpleQuote and the bootstrap-callback guard."""
import inspect
import math
import threading

import pytest

import orvane
from orvane.quotes import SimpleQuote

REFUSED = "SimpleQuote mutation is not allowed inside bootstrap callbacks"


def test_simple_quote_surface():
    assert SimpleQuote.__module__ == "orvane.quotes"
    assert orvane.quotes.__all__ == ["SimpleQuote"]
    assert str(inspect.signature(SimpleQuote)) == "(value)"
    assert SimpleQuote.__doc__.startswith("A mutable, observable market element.")
    assert SimpleQuote.value.__text_signature__ == "($self)"
    assert SimpleQuote.set_value.__text_signature__ == "($self, value)"
    assert SimpleQuote.set_value.__doc__.startswith("Set a new value and notify observers.")


def test_value_and_set_value():
    q = SimpleQuote(0.05)
    assert q.value() == 0.05
    assert q.set_value(0.06) is None
    assert q.value() == 0.06
    q.set_value(value=1)
    assert q.value() == 1.0 and type(q.value()) is float


def test_nan_is_accepted():
    assert math.isnan(SimpleQuote(float("nan")).value())


@pytest.mark.parametrize("bad", ["0.05", None, [0.05]])
def test_wrong_value_type(bad):
    with pytest.raises(TypeError, match=r"^argument 'value': must be real number"):
        SimpleQuote(bad)
    q = SimpleQuote(1.0)
    with pytest.raises(TypeError, match=r"^argument 'value': must be real number"):
        q.set_value(bad)
    assert q.value() == 1.0


def test_set_value_is_refused_inside_a_callback(testing):
    q = SimpleQuote(0.05)
    with pytest.raises(orvane.OrvaneError) as info:
        testing.with_callback_depth(lambda: q.set_value(0.07))
    assert info.value.args == (REFUSED,)
    assert q.value() == 0.05
    assert testing.with_callback_depth(q.value) == 0.05  # reading is allowed
    q.set_value(0.07)  # allowed again once the callback returned
    assert q.value() == 0.07


def test_depth_is_lowered_when_the_callback_raises(testing):
    q = SimpleQuote(0.05)

    def failing():
        raise RuntimeError("callback failed")

    with pytest.raises(RuntimeError):
        testing.with_callback_depth(failing)
    q.set_value(0.08)
    assert q.value() == 0.08


def test_wrong_type_is_reported_before_the_callback_refusal(testing):
    q = SimpleQuote(0.05)
    with pytest.raises(TypeError):
        testing.with_callback_depth(lambda: q.set_value("x"))


def test_callback_on_one_thread_does_not_block_another(testing):
    errors = []

    def other_thread():
        q = SimpleQuote(1.0)
        q.set_value(2.0)
        errors.append(q.value())

    def callback():
        th = threading.Thread(target=other_thread)
        th.start()
        th.join()

    testing.with_callback_depth(callback)
    assert errors == [2.0]


def test_quote_from_another_thread_is_a_fault():
    q = SimpleQuote(1.0)
    caught = []

    def use():
        try:
            q.set_value(2.0)
        except Exception:  # noqa: BLE001 - must not catch the fault
            caught.append("exception")
        except BaseException as e:  # noqa: BLE001
            caught.append(str(e))

    th = threading.Thread(target=use)
    th.start()
    th.join()
    assert caught == ["orvane.quotes.SimpleQuote is unsendable, but sent to another thread"]
    assert q.value() == 1.0


# Notification through SimpleQuote's handle, on the test module's copy of the class.

def test_observers_are_notified_only_on_change(testing):
    q = testing.SimpleQuoteCopy(0.05)
    watch = testing.watch_quote(q)
    other = testing.watch_quote(q)  # a separate handle on the same quote
    q.set_value(0.05)
    assert watch.count() == 0
    q.set_value(0.06)
    assert watch.count() == 1 and other.count() == 1
    assert watch.value() == 0.06 and other.value() == 0.06


def test_refused_set_value_notifies_nobody(testing):
    q = testing.SimpleQuoteCopy(0.05)
    watch = testing.watch_quote(q)
    with pytest.raises(orvane.OrvaneError):
        testing.with_callback_depth(lambda: q.set_value(0.07))
    assert watch.count() == 0 and watch.value() == 0.05
