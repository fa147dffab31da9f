"""The local convex-monotone bootstrap on strips of deposits, FRAs and swaps."""
import re

import pytest

import orvane
from orvane.indexes import Euribor
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    DepositRateHelper,
    FraRateHelper,
    PiecewiseConvexMonotoneForward,
    SwapRateHelper,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period

A365 = DayCounter.actual365_fixed()
TODAY = Date(15, 1, 2024)


def euribor_strip(deposit, index_months, fras, swaps, deposit_months=None):
    """A Euribor deposit, FRAs (months to start, rate) on the index and annual 30/360 swaps (years, rate)."""
    settings = orvane.Settings()
    settings.set_evaluation_date(TODAY)
    index = Euribor(Period(index_months, "Months"), None, settings)
    deposit_index = index if deposit_months is None else Euribor(Period(deposit_months, "Months"), None, settings)
    helpers = [DepositRateHelper(SimpleQuote(deposit), deposit_index)]
    helpers += [FraRateHelper(SimpleQuote(r), Period(m, "Months"), index) for m, r in fras]
    helpers += [SwapRateHelper(SimpleQuote(r), Period(y, "Years"), Calendar.target(), Frequency.Annual,
                               BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), index)
                for y, r in swaps]
    return helpers


def iso(d):
    return f"{d.year:04}-{d.month:02}-{d.day:02}"


@pytest.mark.parametrize("helpers, failing", [
    # swaps at 500% over 4% FRAs: the forwards the swaps need overflow the 2Y swap's discounting
    (euribor_strip(0.04, 6, [(6, 0.04), (9, 0.04)], [(2, 5.0), (3, 5.0), (5, 5.0)]), 3),
    # a 3M deposit at 1e6 under 4% swaps
    (euribor_strip(1e6, 3, [], [(2, 0.04), (5, 0.04)]), 2),
], ids=["forwards above 100%", "deposit at 1e6"])
def test_a_helper_whose_value_is_not_finite_is_named(helpers, failing):
    curve = PiecewiseConvexMonotoneForward(TODAY, helpers, A365, "local")
    with pytest.raises(orvane.OrvaneError) as err:
        curve.discount(1.0)
    named = helpers[failing]
    expected = (r"^core/termstructures/local_bootstrap\.cpp:\d+: bootstrap failed at pillar {} \(maturity {}\): "
                r"non-finite NPV: NaN$").format(iso(named.pillar_date()), iso(named.maturity_date()))
    assert re.match(expected, str(err.value)), str(err.value)
