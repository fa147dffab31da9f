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
    PiecewiseLogLinearDiscount,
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
                       r"not reprice its helpers: the 2Y swap, annual, quoted \S+ \(maturity 2026-01-19, pillar "
                       r"2026-01-19\) misses"):
        curve.discount(1.0)


NAMED = r"^core/termstructures/local_bootstrap\.cpp:\d+: {}bootstrap failed at pillar {} \(maturity {}\): {}"


@pytest.mark.parametrize("helpers, failing, stalled, cause", [
    # swaps at 500% over a 4% deposit and FRAs: no curve of positive discount factors reaches a 2Y swap rate above
    # about 104% over them, so the strip is refused before any solve, naming the 2Y swap no node meets
    (euribor_strip(0.04, 6, [(6, 0.04), (9, 0.04)], [(2, 5.0), (3, 5.0), (5, 5.0)]), 3, False,
     r"root not bracketed: f\[-1, 1\]"),
    # a 3M deposit at 1e6 under 4% swaps: its forward near 50 sent the 5Y swap's pricing to NaN, and the 5Y swap was
    # named
    (euribor_strip(1e6, 3, [], [(2, 0.04), (5, 0.04)]), 0, False, r"root not bracketed: f\[-1, 1\]"),
    # a 3x6 FRA at 1e3 under a 4% deposit and swaps: its forward near 22 leaves the 2Y swap 125 off, and the 2Y swap
    # was named as missing its quote
    (euribor_strip(0.04, 3, [(3, 1e3)], [(2, 0.04), (5, 0.04)]), 1, False, r"root not bracketed: f\[-1, 1\]"),
    # the same FRA 6x9, starting inside the section after the deposit's pillar, where nothing read bounds the discount
    # factor: the solves refuse it, a window running out of iterations first, naming the FRA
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


# the figure where the quotes fix it (the deposit starts two days into its section: its average hangs a little on the
# section's shape, so at some accuracies there is none)
FLOORED = (r"the convex-monotone section ending (\S+) needs (?:an average forward of (-0\.00\d+)|a negative average forward), "
           r"which its shape floored at zero cannot keep \(the discount factor would jump at its ends\); bootstrap such a "
           r"strip on another interpolation(?:$|; )")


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
        assert found.group(2) is None or float(found.group(2)) == pytest.approx(-0.0052, abs=4e-4)
    if accuracy is None and not dont_throw:
        # the bootstraps' own failures stay in front
        iterative, local = messages
        assert re.match(r"^core/termstructures/iterative_bootstrap\.cpp:\d+: convergence not reached after 99 "
                        r"iterations; last improvement \S+, required accuracy 0\.000000000001; the helper furthest "
                        r"off its quote is the 2Y swap, annual, quoted -0\.005 \(maturity 2026-01-19, pillar "
                        r"2026-01-19\), off by -0\.0000015\d+ \(tolerance 0\.0000003\); the convex", iterative)
        # the local bootstrap refuses it before solving: the 2Y swap's quote, with the deposit's, needs a discount
        # factor rising from one pillar to the next (the deposit's alone needs it to rise from its start, spot,
        # inside the first section, to its pillar, which the proof does not exclude)
        assert re.match(r"^core/termstructures/local_bootstrap\.cpp:\d+: bootstrap failed at pillar 2026-01-19 "
                        r"\(maturity 2026-01-19\): no curve with non-negative forwards reprices its quote within "
                        r"0\.0000003 together with the quotes before it; that helper is the 2Y swap, annual, quoted "
                        r"-0\.005; the convex", local)


def zero_boundary_strips():
    """(today, helpers): a 3M deposit and an 11x14 FRA on 17 Feb 2025; an overnight OIS from today and a 1M OIS from
    spot on 31 Jan 2025."""
    february = orvane.Settings()
    february.set_evaluation_date(Date(17, 2, 2025))
    index = Euribor(Period(3, "Months"), None, february)
    fra = [DepositRateHelper(SimpleQuote(0.0001051754535835545), index),
           FraRateHelper(SimpleQuote(-5.00000000183704e-07), Period(11, "Months"), index)]
    january = orvane.Settings()
    january.set_evaluation_date(Date(31, 1, 2025))
    estr = Estr(None, january)
    ois = [OISRateHelper(days, Period(n, unit), SimpleQuote(rate), estr, 0, BusinessDayConvention.Following,
                         Frequency.Annual, Period(0, "Days"), january)
           for days, n, unit, rate in [(0, 1, "Days", 0.030055697642744798), (2, 1, "Months", -4.000026417771681e-07)]]
    return [(Date(17, 2, 2025), fra), (Date(31, 1, 2025), ois)]


@pytest.mark.parametrize("case, nodes", [
    (0, ["0x1.c01a07cf9936ap-14", "0x1.c01a07cf9936ap-14", "0x1.9982b9a585176p-16"]),
    (1, ["0x1.f33599b6bfcb4p-6", "0x1.f33599b6bfcb4p-6", "0x1.5de9f8d7478ecp-11"]),
], ids=["deposit and FRA", "overnight and 1M OIS"])
def test_strips_whose_forward_dips_below_zero_inside_a_section_build(case, nodes):
    # Each quote after the first needs the discount factor to rise from its helper's start, inside the section
    # before its pillar, to the pillar: the last section's end forward is floored at zero, and its shape dips below
    # zero there, every node positive. The proof before the solves refused both; the solves build them, bit for bit
    # as before the proof.
    today, helpers = zero_boundary_strips()[case]
    curve = PiecewiseConvexMonotoneForward(today, helpers, A365, "local")
    assert [v.hex() for v in curve.data()] == nodes
    assert worst_miss(helpers) < 3e-7
    start, pillar = helpers[1].earliest_date(), helpers[1].pillar_date()
    assert curve.discount_date(start) < curve.discount_date(pillar)


def test_a_long_strip_that_needs_negative_forwards_is_refused_naming_the_section():
    # 200 monthly OIS quotes falling from 5% to 0.5%: forwards turn negative after about eight years. Refused before
    # any solve (the quotes bound the discount factor pillar by pillar; the C++ tests bound the pricings), the first
    # section no curve with non-negative forwards carries is named; leaving out one quote at a time near it, no
    # removal lets the others fit.
    settings = orvane.Settings()
    settings.set_evaluation_date(Date(17, 2, 2025))
    estr = Estr(None, settings)
    n = 200
    helpers = [OISRateHelper(2, Period(k + 1, "Months"), SimpleQuote(0.05 - 0.045 * k / (n - 1)), estr, 0,
                             BusinessDayConvention.Following, Frequency.Annual, Period(0, "Days"), settings)
               for k in range(n)]
    curve = PiecewiseConvexMonotoneForward(Date(17, 2, 2025), helpers, A365, "local")
    with pytest.raises(orvane.OrvaneError) as err:
        curve.discount(1.0)
    assert re.search(r"^core/termstructures/local_bootstrap\.cpp:\d+: bootstrap failed at pillar 2033-12-19 \(maturity "
                     r"2033-12-19\): no curve with non-negative forwards reprices its quote within 0\.0000003 together "
                     r"with the quotes before it; that helper is the 106M OIS quoted \S+; the convex-monotone section "
                     r"ending 2033-12-19 needs (a negative average forward|an average forward of -\S+),", str(err.value)), \
        str(err.value)
    assert pointed_at(str(err.value)) == [], str(err.value)
    assert "leaving out one quote at a time found none whose removal lets the other helpers fit" in str(err.value)


# ---- forwards above 100% ----

# discount factors at the pillars as 17c7701 and 4fd8c59 built them (worst miss 4.4e-16 to 3.6e-15); an early refusal
# that took the iterative bootstrap's first bracket (forwards up to 100%) for a bound on every curve turned away all
# but the 110% strip
ABOVE_100 = {
    "3M deposit 120%, swaps 2Y 100%, 3Y 90%, 5Y 80%": (
        (1.2, [(2, 1.0), (3, 0.9), (5, 0.8)]),
        ["0x1.8386732cc3f99p-1", "0x1.1a5df69de471dp-2", "0x1.7725846c7a1bdp-3", "0x1.8328472469490p-4"]),
    "flat 110%": ((1.1, [(2, 1.1), (3, 1.1), (5, 1.1)]),
                  ["0x1.8b94e9755d58ap-1", "0x1.df803ce1d4f58p-3", "0x1.c9553e5fd17adp-4", "0x1.9f4562d05b805p-6"]),
    "flat 113%": ((1.13, [(2, 1.13), (3, 1.13), (5, 1.13)]),
                  ["0x1.8922ef6f77ed9p-1", "0x1.d30d1b9b42b8fp-3", "0x1.b7316526bb241p-4", "0x1.83a9716641d62p-6"]),
    "flat 150%": ((1.5, [(2, 1.5), (3, 1.5), (5, 1.5)]),
                  ["0x1.6d439fe34a546p-1", "0x1.5cfd2b6644ad7p-3", "0x1.17a8418c808adp-4", "0x1.669283a3a5ee4p-7"]),
    "flat 300%": ((3.0, [(2, 3.0), (3, 3.0), (5, 3.0)]),
                  ["0x1.1b796ba81cbe2p-1", "0x1.3d84451278a12p-4", "0x1.3e2df72fe7833p-6", "0x1.3f7025a3cb293p-10"]),
    "flat 1000%": ((10.0, [(2, 10.0), (3, 10.0), (5, 10.0)]),
                   ["0x1.13928fa05330ap-2", "0x1.4d4b7f3382919p-6", "0x1.e6051968471e3p-10", "0x1.03d89d62eabc1p-16"]),
}


@pytest.mark.parametrize("name", list(ABOVE_100))
def test_strips_with_forwards_above_100_percent_build_as_before(name):
    # 12 Jun 2024, a 3M Euribor deposit and annual 30/360 swaps against 3M
    (deposit, swaps), pinned = ABOVE_100[name]
    helpers, _ = june_2024(deposit, [], swaps, 3)
    curve = PiecewiseConvexMonotoneForward(JUNE_2024, helpers, A365, "local")
    assert [curve.discount_date(h.pillar_date()).hex() for h in helpers] == pinned
    assert worst_miss(helpers) < 1e-12


def test_a_one_month_ois_above_100_percent_in_a_falling_strip_builds():
    # 30 Dec 2025: OIS from 1M at 116.5% falling linearly to 57% at 5Y
    settings = orvane.Settings()
    settings.set_evaluation_date(Date(30, 12, 2025))
    estr = Estr(None, settings)
    tenors = [(1, "Months"), (2, "Months"), (3, "Months"), (6, "Months"), (9, "Months"), (1, "Years"), (2, "Years"),
              (3, "Years"), (5, "Years")]
    helpers = [OISRateHelper(2, Period(n, u), SimpleQuote(1.165 + (0.57 - 1.165) * k / 8), estr, 0,
                             BusinessDayConvention.Following, Frequency.Annual, Period(0, "Days"), settings)
               for k, (n, u) in enumerate(tenors)]
    curve = PiecewiseConvexMonotoneForward(Date(30, 12, 2025), helpers, A365, "local")
    assert curve.discount_date(helpers[-1].pillar_date()).hex() == "0x1.24b136c74b287p-3"
    assert worst_miss(helpers) < 1e-14


# ---- strips whose quotes ask nothing below zero build; what is refused names the section the quotes fix ----

JUNE_2024 = Date(12, 6, 2024)


def june_2024(deposit, fras, swaps, swap_months):
    """A 3M Euribor deposit, FRAs (months to start, rate) on 3M and annual 30/360 swaps (years, rate) against
    `swap_months`, on 12 Jun 2024: (helpers, quotes)."""
    settings = orvane.Settings()
    settings.set_evaluation_date(JUNE_2024)
    e3 = Euribor(Period(3, "Months"), None, settings)
    swap_index = Euribor(Period(swap_months, "Months"), None, settings)
    quotes = [SimpleQuote(deposit)] + [SimpleQuote(r) for _, r in fras] + [SimpleQuote(r) for _, r in swaps]
    helpers = [DepositRateHelper(quotes[0], e3)]
    helpers += [FraRateHelper(q, Period(m, "Months"), e3) for (m, _), q in zip(fras, quotes[1:])]
    helpers += [SwapRateHelper(q, Period(y, "Years"), Calendar.target(), Frequency.Annual,
                               BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), swap_index)
                for (y, _), q in zip(swaps, quotes[1 + len(fras):])]
    return helpers, quotes


def june_2024_ois(rates):
    """Spot OIS on ESTR from 1M to 10Y, annual fixed leg, on 12 Jun 2024: (helpers, quotes)."""
    settings = orvane.Settings()
    settings.set_evaluation_date(JUNE_2024)
    estr = Estr(None, settings)
    tenors = [(1, "Months"), (2, "Months"), (3, "Months"), (6, "Months"), (9, "Months"), (1, "Years"), (18, "Months"),
              (2, "Years"), (3, "Years"), (5, "Years"), (7, "Years"), (10, "Years")]
    quotes = [SimpleQuote(r) for r in rates]
    return [OISRateHelper(2, Period(n, u), q, estr, 0, BusinessDayConvention.Following, Frequency.Annual,
                          Period(0, "Days"), settings) for (n, u), q in zip(tenors, quotes)], quotes


# discount factors at the pillars, as the local bootstrap built them before it refused early
BUILT_BEFORE = {
    "flat 3.9%, a 15x18 FRA, swaps at 2Y and 16Y-29Y": (
        lambda: june_2024(0.039, [(15, 0.039)], [(2, 0.039)] + [(y, 0.039) for y in range(16, 30)], 6),
        ["0x1.fabb3312bab96p-1", "0x1.de1d6fe1e300dp-1", "0x1.da463bdda14cfp-1", "0x1.13ded745c9f36p-1",
         "0x1.0983ef7824ae0p-1", "0x1.fefdca40fb1bdp-2", "0x1.ebdcae3481beap-2", "0x1.d972e5d57d7f6p-2",
         "0x1.c7ad6a2473dbfp-2", "0x1.b692b38661384p-2", "0x1.a61c59036e142p-2", "0x1.963957690f586p-2",
         "0x1.870446613ef28p-2", "0x1.7856e6d948a86p-2", "0x1.6a3690d120ba0p-2", "0x1.5c9df90662060p-2",
         "0x1.4f761e82916c4p-2"]),
    "OIS, the 1M at 0%, the rest 1-2.6%": (
        lambda: june_2024_ois([0.0] + [0.01 + 0.0016 * k for k in range(11)]),
        ["0x1.0000000000000p+0", "0x1.ff22480e4117dp-1", "0x1.fe743242167fcp-1", "0x1.fc8ce2a92fab8p-1",
         "0x1.fa5143237709ep-1", "0x1.f794a8201d712p-1", "0x1.f23a687e90458p-1", "0x1.ec2f148716581p-1",
         "0x1.e04579583bf6cp-1", "0x1.c87757c99491fp-1", "0x1.aedf7f5e0f062p-1", "0x1.897d1b0cd6678p-1"]),
    "3M deposit at 0%, 6x9 FRA at 2.5%, swaps 2.6-2.2%": (
        lambda: june_2024(0.0, [(6, 0.025)], [(2, 0.026), (3, 0.025), (5, 0.024), (7, 0.023), (10, 0.022)], 3),
        ["0x1.0000000000000p+0", "0x1.fa77dc54f3953p-1", "0x1.e63f44cab81f4p-1", "0x1.db62d0f2f9b0cp-1",
         "0x1.c6c7d266ddc5bp-1", "0x1.b4d05304721b6p-1", "0x1.9c6432cadb7efp-1"]),
    # an FRA read at the tail of a long section, the next swap a month on: solved node by node from the quotes, the
    # section after the FRA needs a negative average on shapes of every setting; bent by the next node it does not
    "a 20x23 FRA a month before the 2Y swap, sparse swaps to 49Y": (
        lambda: june_2024(0.01797063173259455, [(20, 0.017257710429012765)], [
            (2, 0.017123207571418594), (3, 0.018136307017288265), (5, 0.019544455679588686),
            (7, 0.019726163337127584), (10, 0.021979108189319724), (12, 0.022453331011328827),
            (15, 0.022293788761992707), (25, 0.027493060200715267), (41, 0.03198054137215038),
            (46, 0.03470084126960369), (49, 0.036615650443534035)], 3),
        ["0x1.fd8ec637c7c2fp-1", "0x1.ef84c23756eb5p-1", "0x1.eed5c3b7d53b1p-1", "0x1.e50cc6685da46p-1",
         "0x1.d09a683bfa6dcp-1", "0x1.be5355f9183a2p-1", "0x1.9b040504a2bdbp-1", "0x1.870355fd75abbp-1",
         "0x1.6ed9a882ec2b4p-1", "0x1.f38d78c30cfb3p-2", "0x1.cf64be8f1a42bp-3", "0x1.0c6bf26eec3d7p-3",
         "0x1.2b9640de69620p-4"]),
    "flat 0.1%, a 19x22 FRA, swaps at 2Y, 7Y and 30Y": (
        lambda: june_2024(0.0010400176960180163, [(19, 0.0011262766818104716)],
                          [(2, 0.0009578080673533387), (7, 0.0009592481475729777), (30, 0.0009854393608309982)], 3),
        ["0x1.ffdba62d8d78ep-1", "0x1.ff27d30e516bcp-1", "0x1.ff04281e3ad02p-1", "0x1.fc91d896105c3p-1",
         "0x1.f1160bc35d511p-1"]),
}


@pytest.mark.parametrize("name", list(BUILT_BEFORE))
def test_strips_whose_forwards_stay_at_or_above_zero_build_as_before(name):
    # The early refusal fixed the other nodes where the first windows left them and refused these, saying a section
    # needed a negative average; their curves exist, with forwards at or above zero.
    make, pinned = BUILT_BEFORE[name]
    helpers, quotes = make()
    curve = PiecewiseConvexMonotoneForward(JUNE_2024, helpers, A365, "local")
    assert [curve.discount_date(h.pillar_date()).hex() for h in helpers] == pinned
    assert worst_miss(helpers) < 1e-12 and min(curve.data()) >= 0.0
    # re-read with every quote moved by 1 bp up: each builds (a first quote moved below zero would need a negative
    # forward)
    for q in quotes:
        q.set_value(q.value() + 1e-4)
        curve.discount(1.0)
        assert worst_miss(helpers) <= 3e-7 and min(curve.data()) >= 0.0
        q.set_value(q.value() - 1e-4)


FIGURE = r"the convex-monotone section ending {} needs an average forward of (\S+), which its shape floored at zero"


def test_the_section_named_is_the_one_the_quotes_put_below_zero_with_their_figure():
    # An overnight OIS at +0.2% and a spot 1Y OIS at -0.1% (15 Jun 2021): the 1Y swap pins the section from the
    # overnight pillar to one year at -0.1006% (the overnight section is +0.2%). The local bootstrap said -0.511%
    # from where its windows had left the nodes; the iterative one with dont_throw at accuracies 1e-5 and 1e-4 named
    # the overnight section as needing -5.8e-6.
    settings = orvane.Settings()
    settings.set_evaluation_date(Date(15, 6, 2021))
    estr = Estr(None, settings)
    helpers = [OISRateHelper(0, Period(1, "Days"), SimpleQuote(0.002), estr, 0, BusinessDayConvention.Following,
                             Frequency.Annual, Period(0, "Days"), settings),
               OISRateHelper(2, Period(1, "Years"), SimpleQuote(-0.001), estr, 0, BusinessDayConvention.Following,
                             Frequency.Annual, Period(0, "Days"), settings)]
    curves = [(PiecewiseConvexMonotoneForward(Date(15, 6, 2021), helpers, A365, "local"), 1e-12)]
    curves += [(PiecewiseConvexMonotoneForward(Date(15, 6, 2021), helpers, A365, iterative_options=IterativeBootstrapOptions(
        accuracy=accuracy, dont_throw=dont_throw)), accuracy or 1e-12)
        for accuracy in (None, 1e-5, 1e-4) for dont_throw in (False, True)]
    for curve, accuracy in curves:
        with pytest.raises(orvane.OrvaneError) as err:
            curve.discount(0.5)
        found = re.search(FIGURE.format(iso(helpers[1].pillar_date())), str(err.value))
        assert found, str(err.value)
        assert float(found.group(1)) == pytest.approx(-0.0010061477, abs=max(10 * accuracy, 1e-12))


def test_an_overnight_fixing_stored_for_today_is_not_read_off_the_curve():
    # An overnight OIS at -0.5% from today, then a 1Y OIS at +0.5% (15 Jun 2021). With no fixing stored for today the
    # overnight quote needs a rising discount factor, and the strip is refused before any solve; with today's fixing
    # stored at -0.5% the overnight helper prices off history whatever the curve, and the strip builds.
    def strip(fixing):
        settings = orvane.Settings()
        settings.set_evaluation_date(Date(15, 6, 2021))
        estr = Estr(None, settings)
        if fixing is not None:
            estr.add_fixing(Date(15, 6, 2021), fixing)
        return [OISRateHelper(settlement, Period(n, unit), SimpleQuote(rate), estr, 0, BusinessDayConvention.Following,
                              Frequency.Annual, Period(0, "Days"), settings)
                for settlement, n, unit, rate in [(0, 1, "Days", -0.005), (2, 1, "Years", 0.005)]]
    helpers = strip(None)
    with pytest.raises(orvane.OrvaneError, match=r"no curve with non-negative forwards reprices its quote"):
        PiecewiseConvexMonotoneForward(Date(15, 6, 2021), helpers, A365, "local").discount(1.0)
    helpers = strip(-0.005)
    curve = PiecewiseConvexMonotoneForward(Date(15, 6, 2021), helpers, A365, "local")
    assert 0.99 < curve.discount(1.0) < 1.0
    assert max(abs(h.quote_error()) for h in helpers) < 3e-7


# ---- a wrong quote is pointed at ----

def named_pillar(message):
    """The pillar a refusal names: the helper that failed, else the section, else the worst miss."""
    for pattern in (r"bootstrap failed at pillar (\S+)", r"section ending (\S+)", r"pillar (\S+)\) misses"):
        found = re.search(pattern, message)
        if found:
            return found.group(1)
    return None


def pointed_at(message):
    """The pillars of the helpers a refusal reports the others fit without."""
    return re.findall(r"without the quote of the .*? \(maturity \S+, pillar (\S+)\)", message)


@pytest.mark.parametrize("wrong", [float("nan"), float("inf"), -float("inf")])
def test_a_quote_that_is_not_finite_is_named_before_any_solve(wrong):
    # it reached the first window's minimiser: "initial cost values Array { data: [..., NaN] } are not all finite"
    helpers, _ = june_2024(0.026, [(13, wrong), (16, 0.0264)], [(2, 0.0273), (3, 0.0277), (5, 0.0285)], 3)
    expected = r"bootstrap failed at pillar {} \(maturity {}\): nonfinite bootstrap quote error".format(
        iso(helpers[1].pillar_date()), iso(helpers[1].maturity_date()))
    for bootstrap in ("local", "iterative"):
        with pytest.raises(orvane.OrvaneError, match=expected):
            PiecewiseConvexMonotoneForward(JUNE_2024, helpers, A365, bootstrap).discount(1.0)


@pytest.mark.parametrize("wrong", [1e3, 1e4])
def test_an_fra_quoted_far_off_among_ordinary_quotes_is_named(wrong):
    # the minimiser of the FRA's window ended outside the positive nodes: "levenberg_marquardt.cpp:179: final point
    # Array { data: [0.0266..., -3260.47...] } is not in the feasible region"
    helpers, _ = june_2024(0.02604, [(13, wrong), (16, 0.026405)],
                           [(2, 0.02734), (3, 0.027657), (5, 0.0285), (7, 0.029107), (9, 0.029985), (10, 0.03049)], 3)
    fra = helpers[1]
    expected = r"bootstrap failed at pillar {} \(maturity {}\): root not bracketed: f\[-1, 1\]".format(
        iso(fra.pillar_date()), iso(fra.maturity_date()))
    started = time.monotonic()
    with pytest.raises(orvane.OrvaneError, match=r"^core/termstructures/local_bootstrap\.cpp:\d+: " + expected):
        PiecewiseConvexMonotoneForward(JUNE_2024, helpers, A365, "local").discount(1.0)
    assert time.monotonic() - started < 1.0
    with pytest.raises(orvane.OrvaneError, match=expected):
        PiecewiseConvexMonotoneForward(JUNE_2024, helpers, A365).discount(1.0)


def test_one_absurd_quote_in_a_random_strip_is_the_helper_named():
    # Over 800 such strips 51 named an innocent helper (a 16x22 FRA at 2.16% for a 5Y swap at 1e3, the 7Y pillar
    # for a 4Y swap at 1e3): the windows had dragged it with the wrong one. The refusal names the wrong one, and
    # the removals tried near it report it alone.
    import random
    rng = random.Random(1)
    for k in range(48):
        index = rng.choice([3, 6])
        level = rng.uniform(0.01, 0.05)
        fras = sorted(rng.sample(range(1, 24 - index), rng.randint(0, 4)))
        years = sorted({2, 3, 5, 7, 10} | set(rng.sample(range(4, 31), rng.randint(2, 8))))
        rates = [level + rng.uniform(-1e-3, 1e-3) for _ in range(1 + len(fras) + len(years))]
        wrong = rng.randrange(len(rates))
        rates[wrong] = [1e6, 1e3, 50.0, -0.9, -5.0, -1e3][k % 6]
        settings = orvane.Settings()
        settings.set_evaluation_date(JUNE_2024)
        e = Euribor(Period(index, "Months"), None, settings)
        helpers = [DepositRateHelper(SimpleQuote(rates[0]), e)]
        helpers += [FraRateHelper(SimpleQuote(r), Period(m, "Months"), e) for m, r in zip(fras, rates[1:])]
        helpers += [SwapRateHelper(SimpleQuote(r), Period(y, "Years"), Calendar.target(), Frequency.Annual,
                                   BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), e)
                    for y, r in zip(years, rates[1 + len(fras):])]
        with pytest.raises(orvane.OrvaneError) as err:
            PiecewiseConvexMonotoneForward(JUNE_2024, helpers, A365, "local").discount(1.0)
        message = str(err.value)
        assert named_pillar(message) == iso(helpers[wrong].pillar_date()), (rates[wrong], message)
        reported = pointed_at(message)
        if reported:
            assert reported == [iso(helpers[wrong].pillar_date())], (rates[wrong], message)
        elif "found none" in message:
            # only where the strip without the wrong quote is refused too (two of these: swaps of 1.54% and 1.41% a
            # year apart need a negative forward between them)
            with pytest.raises(orvane.OrvaneError):
                PiecewiseConvexMonotoneForward(JUNE_2024, helpers[:wrong] + helpers[wrong + 1:], A365,
                                               "local").discount(1.0)
        else:
            # a refusal proved before any solve: the first strip the search solves, without the wrong quote, needs
            # the curve node by node, and the budget that keeps such a refusal quick runs out
            assert message.endswith("; no quote could be left out for the others to be refitted"), message


ESTR_TENORS = [(1, "Weeks"), (2, "Weeks"), (1, "Months"), (2, "Months"), (3, "Months"), (6, "Months"), (9, "Months"),
               (1, "Years"), (2, "Years"), (3, "Years"), (5, "Years"), (7, "Years"), (10, "Years")]


@pytest.mark.parametrize("wrong, slip", [
    # the 2W at 37.66% was refused naming the 1M helper: the windows had met the 2W with a huge forward, and the 1M
    # section then needed a negative one
    (1, lambda r: 0.3766),
    (0, lambda r: 10 * r), (2, lambda r: 10 * r), (5, lambda r: 10 * r), (6, lambda r: 10 * r), (11, lambda r: 10 * r),
    (4, lambda r: 100 * r), (12, lambda r: 100 * r), (2, lambda r: r / 100), (7, lambda r: r / 100),
    (3, lambda r: -r), (8, lambda r: -r), (0, lambda r: r + 0.15), (1, lambda r: r + 0.25), (9, lambda r: r + 0.4),
    (10, lambda r: r - 0.2),
], ids=["2W at 37.66%", "1W x10", "1M x10", "6M x10", "9M x10", "7Y x10", "3M x100", "10Y x100", "1M /100", "1Y /100",
        "2M sign", "2Y sign", "1W +15 points", "2W +25 points", "3Y +40 points", "5Y -20 points"])
def test_one_wrong_quote_in_an_ois_strip_is_the_helper_named(wrong, slip):
    # ESTR OIS on 3 Jan 2022 from 2.65% to 2.70%, one quote made wrong: the strip is refused, and of the quotes
    # near the cause the wrong one alone, left out, lets the others fit
    settings = orvane.Settings()
    settings.set_evaluation_date(Date(3, 1, 2022))
    estr = Estr(None, settings)
    rates = [0.0265 + 0.0005 * k / 12 for k in range(len(ESTR_TENORS))]
    rates[wrong] = slip(rates[wrong])
    helpers = [OISRateHelper(2, Period(n, u), SimpleQuote(r), estr, 0, BusinessDayConvention.Following,
                             Frequency.Annual, Period(0, "Days"), settings) for (n, u), r in zip(ESTR_TENORS, rates)]
    with pytest.raises(orvane.OrvaneError) as err:
        PiecewiseConvexMonotoneForward(Date(3, 1, 2022), helpers, A365, "local").discount(1.0)
    assert pointed_at(str(err.value)) == [iso(helpers[wrong].pillar_date())], str(err.value)


# 12 June 2024, Euribor 3M: a 3M deposit and annual 30/360 swaps at 5Y and 30Y to 43Y (years, rate)
KNIFE_EDGE_SWAPS = [(5, 0.05843672644130896), (30, 0.0582744269146471), (31, 0.058202859263557005),
                    (32, 0.058261807005426415), (33, 0.0584301023789323), (34, 0.05827105100126652),
                    (35, 0.05829329672687781), (36, 0.05814370319931303), (37, 0.058560508268322646),
                    (38, 0.05845058177606791), (39, 0.058544549867982396), (40, 0.05832188465640874),
                    (41, 0.058572793639464854), (42, 0.05837234268565702), (43, 0.05841742404312145)]


def test_a_refusal_reports_every_quote_whose_removal_lets_the_others_fit():
    # A knife edge (the quotes rounded to six decimals build): the strip is refused, and the refusal said of the 30Y
    # swap that "its quote is out of line with the others". Leaving out the 31Y swap builds the strip too, and so
    # does leaving out the deposit or the 5Y swap: no single quote explains the refusal, and the message says which
    # removals let the others fit, without calling any quote wrong.
    helpers = euribor_strip(0.05764137840336168, 3, [], KNIFE_EDGE_SWAPS, today=JUNE_2024)
    with pytest.raises(orvane.OrvaneError) as err:
        PiecewiseConvexMonotoneForward(JUNE_2024, helpers, A365, "local").discount(1.0)
    message = str(err.value)
    assert "out of line" not in message and "wrong" not in message, message
    assert re.match(r"^core/termstructures/local_bootstrap\.cpp:\d+: bootstrap failed at pillar 2055-06-14 "
                    r"\(maturity 2055-06-14\): root not bracketed: ", message), message
    assert "; that helper is the 31Y swap, annual, quoted 0.058202859263557005; the other helpers fit without any one "\
           "of 5 quotes: without the quote of the 5Y swap, annual, quoted 0.05843672644130896 (maturity 2029-06-14, " \
           "pillar 2029-06-14), on a curve that misses it by " in message, message
    reported = pointed_at(message)
    assert sorted(reported) == [iso(h.pillar_date()) for h in helpers[:5]], message
    # listed furthest off first: the 5Y (0.00123) and the deposit (0.00120), then the 30Y, 32Y and 31Y swaps
    misses = [abs(float(m)) for m in re.findall(r"on a curve that misses it by (-?[\d.e-]+\d)", message)]
    assert len(misses) == 5 and misses == sorted(misses, reverse=True), message
    # the strip without the 30Y swap, or without the 31Y, builds
    for left_out in (2, 3):
        others = helpers[:left_out] + helpers[left_out + 1:]
        curve = PiecewiseConvexMonotoneForward(JUNE_2024, others, A365, "local")
        curve.discount(1.0)
        assert worst_miss(others) < 3e-7


def test_a_deposit_quoted_a_hundred_times_too_high_is_the_helper_named():
    # a 6M deposit at 102.7% among 6M FRAs and swaps near 1% (12 Jun 2024): it was refused naming the 2Y swap's
    # pillar
    helpers = euribor_strip(1.0270906528364958, 6, [(4, 0.010125575272072435), (13, 0.010195869282755654)],
                            [(2, 0.010022943139769667), (3, 0.010267024268371647), (5, 0.010081602434840091),
                             (7, 0.009467777316373169), (10, 0.008612045410888475), (17, 0.007775429544129964),
                             (23, 0.007541822489465081), (27, 0.007473083858402269)], today=JUNE_2024)
    with pytest.raises(orvane.OrvaneError) as err:
        PiecewiseConvexMonotoneForward(JUNE_2024, helpers, A365, "local").discount(1.0)
    assert pointed_at(str(err.value)) == [iso(helpers[0].pillar_date())], str(err.value)


def test_a_short_strip_whose_search_solves_node_by_node_still_reports_the_wrong_quote():
    # 30 Dec 2025, a 6M deposit at 97%, the 2Y swap typed as 1.13% (113%) and the 15Y at 108%: a walk of this
    # strip's windows prices a few dozen times, and a search budgeted in walks alone gave up after the deposit
    helpers = euribor_strip(0.971886705681322, 6, [], [(2, 0.011343207087547841), (15, 1.084002772620265)],
                            today=Date(30, 12, 2025))
    with pytest.raises(orvane.OrvaneError) as err:
        PiecewiseConvexMonotoneForward(Date(30, 12, 2025), helpers, A365, "local").discount(1.0)
    assert pointed_at(str(err.value)) == [iso(helpers[1].pillar_date())], str(err.value)


def test_a_refusal_whose_windows_stall_with_no_cause_names_the_helper_furthest_off_its_quote():
    # A 3M deposit and sparse annual swaps on 6M Euribor rising from 3.54% to 4.10%, the 38Y typed as 0.1% for
    # 3.922%: the first windows run out of steps and the diagnosis finds no cause on their curve, and the refusal
    # was the solves' bare "Unable to strip yieldcurve to required accuracy: MaxIterations". That stays first; then
    # the helper the held windows' curve leaves furthest off its quote, the 38Y, and what leaving out each quote
    # near it finds.
    swaps = [(14, 0.03542), (16, 0.03589), (38, 0.001), (46, 0.03975), (59, 0.04104)]
    helpers, quotes = june_2024(0.02517, [], swaps, 6)
    reference = Date(14, 6, 2024)
    wrong = helpers[3]
    label = r"the 38Y swap, annual, quoted 0\.001 \(maturity {}, pillar {}\)".format(iso(wrong.maturity_date()),
                                                                                  iso(wrong.pillar_date()))
    with pytest.raises(orvane.OrvaneError) as err:
        PiecewiseConvexMonotoneForward(reference, helpers, A365, "local").discount(1.0)
    found = re.match(r"^core/termstructures/local_bootstrap\.cpp:\d+: Unable to strip yieldcurve to required accuracy: "
                     r"MaxIterations; local bootstrap does not reprice its helpers: {0} misses its quote by (\S+) "
                     r"\(tolerance 0\.0000003\); without the quote of {0}, the other helpers fit, on a curve that "
                     r"misses it by (\S+)$".format(label), str(err.value))
    assert found, str(err.value)
    named, left_out = float(found.group(1)), float(found.group(2))
    # the curves imply more than 0.1% at 38Y: the one the windows held to every quote, bent towards the typo, less
    # than the others alone, whose 38Y rate lies near the right quote on this smooth strip
    assert 0.001 - 0.03922 < left_out < named < 0.0
    assert left_out == pytest.approx(0.001 - 0.03922, abs=2e-3)
    # the evidence holds: the others build without the 38Y, and the strip with its quote corrected builds
    others = helpers[:3] + helpers[4:]
    without = PiecewiseConvexMonotoneForward(reference, others, A365, "local")
    without.discount(1.0)
    assert worst_miss(others) < 3e-7
    quotes[3].set_value(0.03922)
    corrected = PiecewiseConvexMonotoneForward(reference, helpers, A365, "local")
    corrected.discount(1.0)
    assert worst_miss(helpers) < 3e-7


@pytest.mark.parametrize("accuracy", [1e-10, 1e-8, 1e-6])
def test_the_figure_is_the_average_the_quotes_fix_at_every_accuracy(accuracy):
    # OIS from 1W to 30Y rising from -1% to +2% (17 Feb 2025): the 1W section's average is what a log-linear curve
    # of the same quotes gives it, -1.014%; the iterative bootstrap said -1.030% (the node as its passes left it)
    import math
    settings = orvane.Settings()
    settings.set_evaluation_date(Date(17, 2, 2025))
    estr = Estr(None, settings)
    tenors = [(1, "Weeks"), (1, "Months"), (3, "Months"), (6, "Months"), (1, "Years"), (2, "Years"), (3, "Years"),
              (5, "Years"), (7, "Years"), (10, "Years"), (15, "Years"), (20, "Years"), (30, "Years")]
    helpers = [OISRateHelper(2, Period(n, u), SimpleQuote(-0.01 + 0.0025 * k), estr, 0, BusinessDayConvention.Following,
                             Frequency.Annual, Period(0, "Days"), settings) for k, (n, u) in enumerate(tenors)]
    log_linear = PiecewiseLogLinearDiscount(Date(17, 2, 2025), helpers, A365)
    first = log_linear.dates()[1]
    average = -math.log(log_linear.discount_date(first)) / A365.year_fraction(Date(17, 2, 2025), first)
    curve = PiecewiseConvexMonotoneForward(Date(17, 2, 2025), helpers, A365,
                                           iterative_options=IterativeBootstrapOptions(accuracy=accuracy))
    with pytest.raises(orvane.OrvaneError) as err:
        curve.discount(1.0)
    found = re.search(FIGURE.format(iso(first)), str(err.value))
    assert found, str(err.value)
    assert float(found.group(1)) == pytest.approx(average, abs=1e-9 + 10 * accuracy)


# ---- the examples of docs/bootstrap-limits.md ----

def test_the_rates_above_100_percent_example_of_the_bootstrap_limits_page():
    from orvane.termstructures import PiecewiseFlatForward, PiecewiseLogLinearDiscount
    make = lambda: june_2024(1.2, [], [(2, 1.0), (3, 0.9), (5, 0.8)], 3)[0]  # noqa: E731
    refused = (r"bootstrap failed at pillar 2024-09-16 \(maturity 2024-09-16\): root not bracketed: f\[-1, 1\] -> "
               r"\[2\.0695\d*, 0\.0750\d*\]; that helper is the 3M deposit quoted 1\.2$")
    for curve_type in (PiecewiseConvexMonotoneForward, PiecewiseFlatForward):
        with pytest.raises(orvane.OrvaneError, match=refused):
            curve_type(JUNE_2024, make(), A365).discount(1.0)
    helpers = make()
    local = PiecewiseConvexMonotoneForward(JUNE_2024, helpers, A365, "local")
    assert round(local.discount_date(helpers[0].pillar_date()), 4) == 0.7569
    assert round(local.discount_date(helpers[-1].pillar_date()), 4) == 0.0945
    widened = IterativeBootstrapOptions(max_attempts=5)
    set_bracket = IterativeBootstrapOptions(min_value=-1.0, max_value=5.0)
    for curve_type, options in [(PiecewiseFlatForward, widened), (PiecewiseLogLinearDiscount, widened),
                                (PiecewiseConvexMonotoneForward, set_bracket)]:
        helpers = make()
        curve = curve_type(JUNE_2024, helpers, A365, iterative_options=options)
        assert curve.discount(1.0) > 0.0
        assert worst_miss(helpers) < 1e-11
        if curve_type is PiecewiseConvexMonotoneForward:
            # the same curve as the local bootstrap's, to the accuracy
            assert curve.discount_date(helpers[-1].pillar_date()) == pytest.approx(0.0945, abs=5e-5)


def test_the_negative_section_examples_of_the_bootstrap_limits_page():
    from orvane.termstructures import FuturesRateHelper, FuturesType
    feb_2025 = Date(17, 2, 2025)
    settings = orvane.Settings()
    settings.set_evaluation_date(feb_2025)
    estr = Estr(None, settings)
    tenors = [(1, "Weeks"), (1, "Months"), (3, "Months"), (6, "Months"), (1, "Years"), (2, "Years"), (3, "Years"),
              (5, "Years"), (7, "Years"), (10, "Years"), (15, "Years"), (20, "Years"), (30, "Years")]
    rates = [0.013, 0.01265, 0.0124, 0.01205, 0.01167, 0.01084, 0.01078, 0.00953, 0.00932, 0.00824, 0.00805, 0.00603,
             0.006]
    ois = lambda: [OISRateHelper(2, Period(n, u), SimpleQuote(r), estr, 0, BusinessDayConvention.Following,  # noqa: E731
                                 Frequency.Annual, Period(0, "Days"), settings) for (n, u), r in zip(tenors, rates)]

    def futures():
        helpers = [DepositRateHelper(SimpleQuote(0.01), Euribor(Period(3, "Months"), None, settings))]
        for price, start in [(99.0, Date(19, 3, 2025)), (100.2, Date(18, 6, 2025)), (99.5, Date(17, 9, 2025))]:
            helpers.append(FuturesRateHelper(SimpleQuote(price), start, 3, Calendar.target(),
                                             BusinessDayConvention.ModifiedFollowing, False, DayCounter.actual360(),
                                             None, FuturesType.Imm))
        return helpers

    section = (r"the convex-monotone section ending {} needs a negative average forward, which its shape floored at "
               r"zero cannot keep \(the discount factor would jump at its ends\); bootstrap such a strip on another "
               r"interpolation")
    # the 20Y OIS pays inside the 15-20Y section and the futures start inside theirs, where a returned curve's
    # discount factor is not bounded: the local bootstrap's solves refuse both, its windows running out of
    # iterations, then what leaving out each quote near the section finds: the 15-20Y section is carried without
    # either of its ends (the 20Y lies further off its curve: 0.0014 against 0.0013), the futures' section without
    # its own
    local_front = r"Unable to strip yieldcurve to required accuracy: MaxIterations; "
    removals = {"2045-02-20": ["2045-02-20", "2040-02-20"], "2025-09-18": ["2025-09-18"]}
    for make, end in [(ois, "2045-02-20"), (futures, "2025-09-18")]:
        named = r"; the section ends at the pillar of the .* \(maturity \S+, pillar " + end + r"\)$"
        with pytest.raises(orvane.OrvaneError, match=r"^core/\S+: " + section.format(end) + named):
            PiecewiseConvexMonotoneForward(feb_2025, make(), A365).discount(1.0)
        with pytest.raises(orvane.OrvaneError, match=r"^core/termstructures/local_bootstrap\.cpp:\d+: "
                                                     + local_front + section.format(end) + "; ") as err:
            PiecewiseConvexMonotoneForward(feb_2025, make(), A365, "local").discount(1.0)
        assert pointed_at(str(err.value)) == removals[end], str(err.value)


def test_the_one_wrong_quote_example_of_the_bootstrap_limits_page():
    settings = orvane.Settings()
    settings.set_evaluation_date(Date(3, 1, 2022))
    estr = Estr(None, settings)
    rates = [0.0265 + 0.0005 * k / 12 for k in range(len(ESTR_TENORS))]
    rates[1] = 0.3766
    helpers = [OISRateHelper(2, Period(n, u), SimpleQuote(r), estr, 0, BusinessDayConvention.Following,
                             Frequency.Annual, Period(0, "Days"), settings) for (n, u), r in zip(ESTR_TENORS, rates)]
    with pytest.raises(orvane.OrvaneError, match=r"^core/termstructures/local_bootstrap\.cpp:\d+: bootstrap failed at "
                                                 r"pillar 2022-02-07 \(maturity 2022-02-07\): no curve with "
                                                 r"non-negative forwards .*; without the quote of the 2W OIS quoted "
                                                 r"0\.3766 \(maturity 2022-01-19, pillar 2022-01-19\), the other helpers "
                                                 r"fit, on a curve that misses it by 0\.35\d*$"):
        PiecewiseConvexMonotoneForward(Date(3, 1, 2022), helpers, A365, "local").discount(1.0)


def test_a_strip_of_overnight_rates_of_a_third_of_a_basis_point_builds():
    # Neighbouring quotes equal to 1e-14: the sections are drawn straight, each off its average by a few 1e-15, which
    # the check of the finished curve once took for a section needing a negative average and refused the strip.
    settings = orvane.Settings()
    today = Date(18, 3, 2017)
    settings.set_evaluation_date(today)
    estr = Estr(None, settings)
    quotes = [(9, "Months", 2.9589375495252636e-05), (1, "Years", 2.9589484935898475e-05),
              (2, "Years", 2.9589484935898475e-05), (4, "Years", 2.958948524389253e-05),
              (12, "Years", 2.9589485243333397e-05)]
    helpers = [OISRateHelper(2, Period(n, unit), SimpleQuote(q), estr, 0, BusinessDayConvention.Following,
                             Frequency.Annual, Period(0, "Days"), settings) for n, unit, q in quotes]
    for bootstrap in ("local", "iterative"):
        curve = PiecewiseConvexMonotoneForward(today, helpers, A365, bootstrap)
        assert 0.0 < curve.discount(1.0) < 1.0
        assert worst_miss(helpers) < 1e-12
