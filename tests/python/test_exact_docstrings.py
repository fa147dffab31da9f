"""Docstrings given in full are the whole __doc__, after the text signature."""
import pytest

from orvane import cashflows, indexes, instruments, termstructures

CASES = [
    (termstructures.FuturesRateHelper.convexity_adjustment, "Return the convexity adjustment applied to the forward."),
    (indexes.OvernightIndex.fixing, "Read a historical fixing or forecast through this index's curve."),
    (indexes.OvernightIndex.add_fixing, "Add a finite historical fixing shared by indices with this name/settings."),
    (indexes.Eonia.fixing, "Read a stored fixing or forecast from the retained forwarding curve."),
    (instruments.OvernightIndexFuture.npv, "Return the futures price, or zero after expiry."),
    (instruments.OvernightIndexFuture.convexity_adjustment, "Return the current convexity adjustment."),
    (instruments.OvernightIndexFuture.value_date, "First accrual date."),
    (instruments.OvernightIndexFuture.maturity_date, "Exclusive end of the reference period."),
    (instruments.OvernightIndexFuture.is_expired,
     "Whether the settlement event has occurred under the index settings."),
    (cashflows.npv_at_z_spread, "Currency NPV of the surviving leg discounted with a parallel zero-rate spread."),
]


@pytest.mark.parametrize("obj, doc", CASES, ids=[c[0].__qualname__ for c in CASES])
def test_docstring_is_exactly_the_given_text(obj, doc):
    assert obj.__doc__ == doc
