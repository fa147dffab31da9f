"""Settings."""
import importlib.util
import inspect
import sys
import threading

import pytest

import orvane
from orvane import Settings
from orvane.time import Date


def test_settings_surface():
    assert Settings.__module__ == "orvane"
    # after the six package-level simulation functions
    assert orvane.__all__.index("Settings") == orvane.__all__.index("OrvaneError") + 7
    assert str(inspect.signature(Settings)) == "()"
    assert Settings.__doc__.startswith("The explicit, non-global evaluation-date store.")
    assert Settings.set_evaluation_date.__text_signature__ == "($self, date)"
    assert Settings.set_using_at_par_coupons.__doc__ == (
        "Select par or indexed Ibor coupon forecasting before constructing instruments.\n\n"
        "This setting does not invalidate already cached prices."
    )
    assert Settings.using_at_par_coupons.__doc__ == "Return whether Ibor coupons use par forecasting (the default)."
    assert Settings.set_include_reference_date_events.__doc__ == (
        "Set the default inclusion of reference-date events for pricing engines."
    )
    assert Settings.include_reference_date_events.__doc__ == "Return the default reference-date event policy."


def test_fresh_settings_defaults():
    s = Settings()
    assert s.using_at_par_coupons() is True
    assert s.include_reference_date_events() is False
    assert s.include_todays_cash_flows() is None


def test_flags_round_trip():
    s = Settings()
    s.set_using_at_par_coupons(False)
    s.set_include_reference_date_events(True)
    assert s.using_at_par_coupons() is False and s.include_reference_date_events() is True
    other = Settings()
    assert other.using_at_par_coupons() is True  # no shared global state


def test_include_todays_cash_flows_is_three_valued():
    s = Settings()
    assert s.set_include_todays_cash_flows(False) is None
    assert s.include_todays_cash_flows() is False
    s.set_include_todays_cash_flows(True)
    assert s.include_todays_cash_flows() is True
    s.set_include_todays_cash_flows(None)
    assert s.include_todays_cash_flows() is None
    with pytest.raises(TypeError, match=r"missing 1 required positional argument: 'value'"):
        s.set_include_todays_cash_flows()


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda s: s.set_evaluation_date("2024-03-05"), r"^argument 'date': 'str' object is not an instance of 'Date'$"),
        (lambda s: s.set_evaluation_date(45356), r"^argument 'date': 'int' object is not an instance of 'Date'$"),
        (lambda s: s.set_using_at_par_coupons(1), r"^argument 'value': 'int' object is not an instance of 'bool'$"),
        (lambda s: s.set_include_reference_date_events(None), r"^argument 'value': "),
        (lambda s: s.set_include_todays_cash_flows(0), r"^argument 'value': 'int' object is not an instance of 'bool'$"),
    ],
)
def test_wrong_argument_types_change_nothing(call, message):
    s = Settings()
    with pytest.raises(TypeError, match=message):
        call(s)
    assert s.using_at_par_coupons() is True
    assert s.include_reference_date_events() is False
    assert s.include_todays_cash_flows() is None


def test_set_evaluation_date_accepts_a_date():
    s = Settings()
    assert s.set_evaluation_date(Date(5, 3, 2024)) is None
    s.set_evaluation_date(date=Date(6, 3, 2024))


def test_method_from_another_thread_is_a_fault_not_an_exception():
    s = Settings()
    outcome = {}

    def use():
        try:
            s.set_evaluation_date(Date(5, 3, 2024))
        except Exception:  # noqa: BLE001 - must not catch the fault
            outcome["caught"] = "Exception"
        except BaseException as e:  # noqa: BLE001
            outcome["caught"] = e

    th = threading.Thread(target=use)
    th.start()
    th.join()
    error = outcome["caught"]
    assert isinstance(error, BaseException) and not isinstance(error, Exception)
    assert str(error) == "orvane.Settings is unsendable, but sent to another thread"
    # the class has no importable home and no name in the package: callers tell it by its name
    assert type(error).__name__ == "FaultException" and type(error).__module__ == "orvane_runtime"
    assert importlib.util.find_spec("orvane_runtime") is None
    assert all(value is not type(error) for value in vars(orvane).values())


def test_date_argument_from_another_thread_is_a_fault(monkeypatch):
    reports = []
    monkeypatch.setattr(sys, "unraisablehook", lambda u: reports.append(str(u.exc_value)))
    box = []
    th = threading.Thread(target=lambda: box.append(Date(5, 3, 2024)))
    th.start()
    th.join()
    with pytest.raises(BaseException, match=r"^orvane\.time\.Date is unsendable, but sent to another thread$"):
        Settings().set_evaluation_date(box[0])
    box.clear()  # the date belongs to the finished thread: released here, it is reported
    assert reports == ["orvane.time.Date is unsendable, but is being dropped on another thread"]


# Notification, on the test module's copies of the classes.

def test_evaluation_date_notifies_once_per_change_with_the_new_date_in_place(testing):
    s = testing.SettingsCopy()
    watch = testing.watch_settings(s)
    d = testing.DateCopy(5, 3, 2024)
    s.set_evaluation_date(d)
    s.set_evaluation_date(testing.DateCopy(5, 3, 2024))
    assert watch.count() == 1
    assert watch.seen_serial() == d - testing.DateCopy(1, 1, 1901) + 367
    s.set_evaluation_date(d + 1)
    assert watch.count() == 2
    assert watch.seen_serial() == d - testing.DateCopy(1, 1, 1901) + 368


def test_flag_setters_notify_nobody(testing):
    s = testing.SettingsCopy()
    watch = testing.watch_settings(s)
    s.set_using_at_par_coupons(False)
    s.set_include_todays_cash_flows(True)
    s.set_include_reference_date_events(True)
    assert watch.count() == 0
