"""The local convex-monotone bootstrap on strips of deposits, FRAs and swaps."""
import re
import time

import pytest

import orvane
from orvane.indexes import Estr, Euribor
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    DepositRateHelper,
    FraRateHelper,
    IterativeBootstrapOptions,
    OISRateHelper,
    PiecewiseConvexMonotoneForward,
    PiecewiseFlatForward,
    SwapRateHelper,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period

A365 = DayCounter.actual365_fixed()
TODAY = Date(15, 1, 2024)


def euribor_strip(deposit, index_months, fras, swaps, deposit_months=None, today=TODAY):
    """A Euribor deposit, FRAs (months to start, rate) on the index and annual 30/360 swaps (years, rate)."""
    settings = orvane.Settings()
    settings.set_evaluation_date(today)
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


def worst_miss(helpers):
    return max(abs(h.quote_error()) for h in helpers)


@pytest.mark.parametrize("today, index_months, deposit, fras, swaps", [
    # 3M: the 19x22 FRA covers only the tail of the long section from the 9x12 FRA's pillar to its own, and the 2Y
    # swap's pillar is two months later; the windows and the node-by-node passes left the 19x22 FRA 5e-6 off
    (Date(3, 5, 2022), 3, 0.02086264158791865,
     [(7, 0.02273339505370683), (9, 0.022010011274595773), (19, 0.021464055620330096)],
     [(2, 0.022376939434314454), (4, 0.02207609324103723), (6, 0.019430095181578854), (10, 0.017661482164019745),
      (12, 0.017143028700154286), (15, 0.016351996768375877), (20, 0.0155509550854198),
      (25, 0.015186111901379298), (30, 0.01534769215405629)]),
    # 6M: 1x7 and 2x8 over a 6M deposit, then a 17x23 FRA a month before the 2Y swap (2.2e-6 off)
    (Date(19, 8, 2022), 6, 0.08991679087226985,
     [(1, 0.09065902784000822), (2, 0.08896826023057437), (17, 0.08493022247927112)],
     [(2, 0.08931637672153354), (4, 0.08379820053862776), (5, 0.08294938586412788), (6, 0.08006672273035294),
      (9, 0.07665573323207964), (10, 0.07590627340603955), (12, 0.0732592371531474), (15, 0.07137554641058333),
      (20, 0.06972332250052986), (25, 0.06787923518261711), (30, 0.06765604072862255)]),
], ids=["euribor 3M", "euribor 6M"])
def test_strips_with_overlapping_fras_the_iterative_bootstrap_carries_reprice_locally(
        today, index_months, deposit, fras, swaps):
    helpers = euribor_strip(deposit, index_months, fras, swaps, today=today)
    for bootstrap in ("iterative", "local"):
        curve = PiecewiseConvexMonotoneForward(today, helpers, A365, bootstrap)
        assert min(curve.data()) > 0.0, bootstrap
        assert worst_miss(helpers) < 1e-12, bootstrap


@pytest.mark.parametrize("shift", [0.0, 0.01, 0.03, 0.05])
def test_a_strip_that_needs_a_negative_forward_is_refused(shift):
    # A 6M deposit, FRAs 1x7, 6x12, 12x18 and 17x23, 2Y and 3Y swaps. The 2Y swap sits well below the FRAs: the
    # month from the 17x23 FRA's end to the 2Y pillar needs a forward near -6% on flat forwards (and a node near
    # -6.6% on iterative convex-monotone ones), at every shift. Forced-positive local forwards cannot carry it; the
    # curve is refused rather than returned 29 bp off the 2Y quote.
    fras = [(1, 0.0390833), (6, 0.037), (12, 0.03475), (17, 0.032875)]
    helpers = euribor_strip(0.0395 + shift, 6, [(m, r + shift) for m, r in fras],
                            [(2, 0.0325 + shift), (3, 0.031 + shift)])
    assert PiecewiseFlatForward(TODAY, helpers, A365).data()[6] < -0.05
    curve = PiecewiseConvexMonotoneForward(TODAY, helpers, A365, "local")
    with pytest.raises(orvane.OrvaneError, match=r"^core/termstructures/bootstrap_helper\.cpp:\d+: local bootstrap does "
                       r"not reprice its helpers: the helper with maturity 2026-01-19 and pillar 2026-01-19 misses"):
        curve.discount(1.0)


NAMED = r"^core/termstructures/local_bootstrap\.cpp:\d+: {}bootstrap failed at pillar {} \(maturity {}\): {}"


@pytest.mark.parametrize("helpers, failing, stalled, cause", [
    # swaps at 500% over 4% FRAs: the forwards the swaps need overflow the 2Y swap's discounting
    (euribor_strip(0.04, 6, [(6, 0.04), (9, 0.04)], [(2, 5.0), (3, 5.0), (5, 5.0)]), 3, False, r"non-finite NPV: NaN$"),
    # a 3M deposit at 1e6 under 4% swaps: its forward near 50 sent the 5Y swap's pricing to NaN, and the 5Y swap was
    # named
    (euribor_strip(1e6, 3, [], [(2, 0.04), (5, 0.04)]), 0, False, r"root not bracketed: f\[-1, 1\]"),
    # a 3x6 FRA at 1e3 under a 4% deposit and swaps: its forward near 22 leaves the 2Y swap 125 off, and the 2Y swap
    # was named as missing its quote
    (euribor_strip(0.04, 3, [(3, 1e3)], [(2, 0.04), (5, 0.04)]), 1, False, r"root not bracketed: f\[-1, 1\]"),
    # the same FRA 6x9: a window runs out of iterations, and nothing was named
    (euribor_strip(0.04, 3, [(6, 1e3)], [(2, 0.04), (5, 0.04)]), 1, True, r"root not bracketed: f\[-1, 1\]"),
], ids=["forwards above 100%", "deposit at 1e6", "3x6 FRA at 1e3", "6x9 FRA at 1e3"])
def test_the_helper_the_curve_cannot_price_is_named_as_the_iterative_bootstrap_names_it(helpers, failing, stalled,
                                                                                       cause):
    named = helpers[failing]
    outer = r"Unable to strip yieldcurve to required accuracy: MaxIterations; " if stalled else ""
    expected = NAMED.format(outer, iso(named.pillar_date()), iso(named.maturity_date()), cause)
    curve = PiecewiseConvexMonotoneForward(TODAY, helpers, A365, "local")
    with pytest.raises(orvane.OrvaneError) as err:
        curve.discount(1.0)
    assert re.match(expected, str(err.value)), str(err.value)
    # the iterative bootstrap stops at the same helper
    with pytest.raises(orvane.OrvaneError, match=r"bootstrap failed at pillar {} \(maturity {}\)".format(
            iso(named.pillar_date()), iso(named.maturity_date()))):
        PiecewiseConvexMonotoneForward(TODAY, helpers, A365).discount(1.0)


FLOORED = (r"the convex-monotone section ending (\S+) needs an average forward of (-0\.00\d+), which its shape floored at "
           r"zero cannot keep \(the discount factor would jump at its ends\); bootstrap such a strip on another "
           r"interpolation$")


@pytest.mark.parametrize("accuracy", [None, 1e-10, 1e-8, 1e-6, 1e-5, 1e-4])
@pytest.mark.parametrize("dont_throw", [False, True])
def test_a_strip_that_needs_a_negative_forward_names_the_section_at_every_accuracy(accuracy, dont_throw):
    # A flat -0.50% strip on 3M Euribor. It failed with "convergence not reached after 99 iterations" at 1e-12 and
    # 1e-8, with "Unable to strip yieldcurve to required accuracy: MaxIterations" on the local bootstrap, and named
    # the deposit's section only at 1e-5. Which section a failure names depends on where the passes stopped.
    helpers = euribor_strip(-0.005, 3, [], [(y, -0.005) for y in (2, 3, 5, 10)])
    curves = [PiecewiseConvexMonotoneForward(
        TODAY, helpers, A365, iterative_options=IterativeBootstrapOptions(accuracy=accuracy, dont_throw=dont_throw))]
    if accuracy is None and not dont_throw:
        curves.append(PiecewiseConvexMonotoneForward(TODAY, helpers, A365, "local"))
    messages = []
    for curve in curves:
        with pytest.raises(orvane.OrvaneError) as err:
            curve.discount(1.0)
        messages.append(str(err.value))
        found = re.search(FLOORED, messages[-1])
        assert found, messages[-1]
        assert found.group(1) in [iso(h.pillar_date()) for h in helpers]
        assert float(found.group(2)) == pytest.approx(-0.0052, abs=4e-4)
    if accuracy is None and not dont_throw:
        # the bootstraps' own failures stay in front
        iterative, local = messages
        assert re.match(r"^core/termstructures/iterative_bootstrap\.cpp:\d+: convergence not reached after 99 "
                        r"iterations; last improvement \S+, required accuracy 0\.000000000001; the convex", iterative)
        assert re.match(r"^core/termstructures/local_bootstrap\.cpp:\d+: Unable to strip yieldcurve to required "
                        r"accuracy: MaxIterations; the convex", local)


def test_a_long_strip_that_needs_negative_forwards_is_refused_at_once():
    # 200 monthly OIS quotes falling from 5% to 0.5%: forwards turn negative after about eight years. The curve was
    # solved again window by window, node by node and as a whole before it was refused (about 6 s); the first
    # section that needs a negative average is named.
    settings = orvane.Settings()
    settings.set_evaluation_date(Date(17, 2, 2025))
    estr = Estr(None, settings)
    n = 200
    helpers = [OISRateHelper(2, Period(k + 1, "Months"), SimpleQuote(0.05 - 0.045 * k / (n - 1)), estr, 0,
                             BusinessDayConvention.Following, Frequency.Annual, Period(0, "Days"), settings)
               for k in range(n)]
    curve = PiecewiseConvexMonotoneForward(Date(17, 2, 2025), helpers, A365, "local")
    started = time.monotonic()
    with pytest.raises(orvane.OrvaneError) as err:
        curve.discount(1.0)
    assert time.monotonic() - started < 2.0
    assert re.search(r"local bootstrap does not reprice its helpers: .*; the convex-monotone section ending \S+ needs "
                     r"an average forward of -", str(err.value)), str(err.value)
