"""Bound types live as long as the process, even those created on first need."""
import gc
import weakref


def test_type_made_on_first_need_outlives_its_instances(testing):
    # the test module binds no class for Results: only its instances hold the type
    r = testing.results_of(0.5, None, None, {})
    cls = weakref.ref(type(r))
    del r
    gc.collect()
    assert cls() is not None
    again = testing.results_of(1.5, None, None, {})
    assert type(again) is cls() and again.npv == 1.5
