"""Results, the frozen valuation snapshot.

The package builds Results only from instruments' results(); these tests use
the test module's copy of the class, built from given fields.
"""
import threading

import pytest

import orvane


def test_results_class_in_the_package():
    cls = orvane.results.Results
    assert cls.__module__ == "orvane.results"
    assert orvane.results.__all__ == ["Results"]
    assert cls.__doc__.startswith("A read-only snapshot of one instrument valuation.")
    assert cls.npv.__doc__ == "The net present value.\n\nReturns:\n    float | None: The value, or None when the engine provided none."
    assert cls.error_estimate.__doc__ == (
        "The standard error on the value.\n\nReturns:\n    float | None: The standard error, or None on the engines that do\n"
        "        not produce one, which is every analytic engine here."
    )
    assert cls.valuation_date.__doc__ == (
        "The date the value refers to.\n\nReturns:\n    Date | None: The valuation date, or None when the engine did not\n"
        "        say."
    )
    assert cls.additional_results.__doc__ == (
        "The engine's extra named outputs, restricted to the real-valued tags.\n\nReturns:\n"
        "    dict[str, float]: The real-valued tags; see the class docs for why\n        the others are omitted."
    )
    with pytest.raises(TypeError, match=r"^cannot create 'orvane\.results\.Results' instances$"):
        cls()


def test_results_fields(testing):
    r = testing.results_of(1.25, 0.01, 45356, {"zeta": 1.0, "alpha": 2.0, "mid": 3.0})
    assert r.npv == 1.25 and r.error_estimate == 0.01
    assert repr(r.valuation_date) == "Date(5, 3, 2024)"
    assert list(r.additional_results.items()) == [("alpha", 2.0), ("mid", 3.0), ("zeta", 1.0)]


def test_unset_fields_are_none_and_no_extras_is_an_empty_dict(testing):
    r = testing.results_of(0.5, None, None, {})
    assert r.npv == 0.5
    assert r.error_estimate is None and r.valuation_date is None
    assert r.additional_results == {}


def test_every_access_returns_a_new_object(testing):
    r = testing.results_of(None, None, 45356, {"a": 1.0})
    assert r.npv is None
    d1, d2 = r.valuation_date, r.valuation_date
    assert d1 == d2 and d1 is not d2
    extras = r.additional_results
    extras["a"] = 99.0
    assert r.additional_results == {"a": 1.0}


def test_results_are_read_only(testing):
    r = testing.results_of(1.0, None, None, {})
    with pytest.raises(AttributeError):
        r.npv = 2.0


def test_results_are_readable_from_any_thread(testing):
    r = testing.results_of(1.0, None, None, {"x": 2.0})
    seen = []
    th = threading.Thread(target=lambda: seen.append((r.npv, r.additional_results)))
    th.start()
    th.join()
    assert seen == [(1.0, {"x": 2.0})]
