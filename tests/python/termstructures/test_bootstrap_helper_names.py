"""Bootstrap refusals name helpers so that no two read the same: helpers alike in kind, tenor, quote and dates are
told apart by what else differs (calendar, index, day counter, ...) and, where nothing does, by their order."""
import re

import pytest

import orvane
from orvane.indexes import Currency, Estr, Euribor, IborIndex, Sofr
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    DepositRateHelper,
    FlatForward,
    OISRateHelper,
    PiecewiseConvexMonotoneForward,
    PiecewiseDefaultCurve,
    PiecewiseYieldCurve,
    SpreadCdsHelper,
    SwapRateHelper,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DateGeneration, DayCounter, Frequency, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
A360 = DayCounter.actual360()
A365 = DayCounter.actual365_fixed()
JANUARY = Date(15, 1, 2024)
# 8 April 2024: €STR and SOFR spot on the same day, and their 6M OIS end on the same day
APRIL = Date(8, 4, 2024)


def settings_on(today):
    settings = orvane.Settings()
    settings.set_evaluation_date(today)
    return settings


def swap(settings, quote, years, calendar):
    index = Euribor(Period(6, "Months"), None, settings)
    return SwapRateHelper(SimpleQuote(quote), Period(years, "Years"), calendar, Frequency.Annual,
                          BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), index)


def ois(settings, quote, months, index):
    return OISRateHelper(2, Period(months, "Months"), SimpleQuote(quote), index, 0, BusinessDayConvention.Following,
                         Frequency.Annual, Period(0, "Days"), settings)


def deposit(settings, quote, day_counter):
    index = IborIndex("Euribor", Period(3, "Months"), 2, Currency.eur(), Calendar.target(),
                      BusinessDayConvention.ModifiedFollowing, False, day_counter, None, settings)
    return DepositRateHelper(SimpleQuote(quote), index)


def cds(settings, quote, years, day_counter):
    discount = FlatForward(Date(15, 1, 2025), 0.03, A365)
    return SpreadCdsHelper(SimpleQuote(quote), Period(years, "Years"), 0, Calendar.weekends_only(),
                           Frequency.Quarterly, BusinessDayConvention.Following, DateGeneration.CDS2015, day_counter,
                           0.4, discount, settings)


def calendar_twins():
    s = settings_on(JANUARY)
    twins = [swap(s, 0.03, 5, Calendar.target()), swap(s, 0.03, 5, Calendar.united_states())]
    return [swap(s, 0.03, y, Calendar.target()) for y in (1, 2, 3)] + twins, JANUARY


def index_twins():
    s = settings_on(APRIL)
    twins = [ois(s, 0.031, 6, Estr(None, s)), ois(s, 0.031, 6, Sofr(None, s))]
    return [ois(s, 0.03, 1, Estr(None, s))] + twins + [ois(s, 0.032, 12, Estr(None, s))], APRIL


def day_counter_twins():
    s = settings_on(JANUARY)
    return [deposit(s, 0.03, A360), deposit(s, 0.03, A365), swap(s, 0.03, 1, Calendar.target())], JANUARY


def one_helper_twice():
    s = settings_on(JANUARY)
    twin = swap(s, 0.03, 5, Calendar.target())
    return [swap(s, 0.03, y, Calendar.target()) for y in (1, 2, 3)] + [twin, twin], JANUARY


SWAP_5Y = "the 5Y swap, annual, {}quoted 0.03 (maturity 2029-01-17, pillar 2029-01-17{})"
OIS_6M = "the 6M OIS, index {} Actual/360, quoted 0.031 (maturity 2024-10-10, pillar 2024-10-10)"
DEPOSIT_3M = "the 3M deposit, day counter {}, quoted 0.03 (maturity 2024-04-17, pillar 2024-04-17)"

SAME_PILLAR = [
    # (strip, pillar, the two labels): on main both labels of each pair read the same
    (calendar_twins, "2029-01-17",
     (SWAP_5Y.format("calendar TARGET, ", ""), SWAP_5Y.format("calendar US settlement, ", ""))),
    (index_twins, "2024-10-10", (OIS_6M.format("ESTRON"), OIS_6M.format("SOFRON"))),
    (day_counter_twins, "2024-04-17", (DEPOSIT_3M.format("Actual/360"), DEPOSIT_3M.format("Actual/365 (Fixed)"))),
    # nothing tells them apart: their order does
    (one_helper_twice, "2029-01-17", (SWAP_5Y.format("", "; the 1st of 2 helpers so described"),
                                      SWAP_5Y.format("", "; the 2nd of 2 helpers so described"))),
]
REFUSALS = {
    "iterative": (lambda today, helpers: PiecewiseYieldCurve(today, helpers, A365),
                  "more than one instrument with pillar {}"),
    "local": (lambda today, helpers: PiecewiseConvexMonotoneForward(today, helpers, A365, "local"),
              "two instruments have the same pillar date ({})"),
}


@pytest.mark.parametrize("bootstrap", list(REFUSALS))
@pytest.mark.parametrize("strip, pillar, labels", SAME_PILLAR,
                         ids=["calendar", "overnight-index", "deposit-day-counter", "one-helper-twice"])
def test_two_helpers_on_one_pillar_that_differ_only_in_one_term_are_told_apart(bootstrap, strip, pillar, labels):
    helpers, today = strip()
    curve, refusal = REFUSALS[bootstrap]
    with pytest.raises(orvane.OrvaneError) as err:
        curve(today, helpers).discount(0.1)
    message = str(err.value)
    assert re.match(LOCATED + re.escape(f"{refusal.format(pillar)}; those helpers are {labels[0]} and {labels[1]}")
                    + "$", message), message


def test_two_cds_on_one_pillar_that_differ_only_in_their_day_counter_are_told_apart():
    s = settings_on(Date(15, 1, 2025))
    helpers = [cds(s, 0.01, 1, A360), cds(s, 0.011, 3, A360), cds(s, 0.011, 3, A365)]
    with pytest.raises(orvane.OrvaneError) as err:
        PiecewiseDefaultCurve(Date(15, 1, 2025), helpers, A365).calculate()
    label = "the 3Y CDS, running spread, day counter {}, quoted 0.011 (maturity 2027-12-20, pillar 2027-12-20)"
    assert re.match(LOCATED + re.escape(
        f"more than one instrument with pillar 2027-12-20; those helpers are {label.format('Actual/360')} and "
        f"{label.format('Actual/365 (Fixed)')}") + "$", str(err.value)), str(err.value)


def test_a_removal_report_tells_apart_helpers_that_differ_only_in_their_calendar():
    # A Linear global fit of 3% swaps where the semiannual 5Y is quoted 30%: the others fit without it, and the
    # report lists the quotes the search left out, among them the other quotes on its pillar, the annual 5Y swaps
    # on TARGET and on the US calendar, which read the same on main.
    s = settings_on(JANUARY)
    helpers = [DepositRateHelper(SimpleQuote(0.03), Euribor(Period(3, "Months"), None, s))]
    helpers += [swap(s, 0.03, y, Calendar.target()) for y in (1, 2, 3)]
    helpers += [swap(s, 0.03, 5, Calendar.target()), swap(s, 0.03, 5, Calendar.united_states())]
    helpers += [SwapRateHelper(SimpleQuote(0.3), Period(5, "Years"), Calendar.target(), Frequency.Semiannual,
                               BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(),
                               Euribor(Period(6, "Months"), None, s))]
    helpers += [swap(s, 0.03, 7, Calendar.target()), swap(s, 0.03, 10, Calendar.target())]
    with pytest.raises(orvane.OrvaneError) as err:
        PiecewiseYieldCurve(JANUARY, helpers, A365, "Linear", "global").discount(1.0)
    message = str(err.value)
    semiannual = "the 5Y swap, semiannual, quoted 0.3 (maturity 2029-01-17, pillar 2029-01-17)"
    assert f"; without the quote of {semiannual}, the other helpers fit" in message, message
    tried = re.search(r"; the search left out only: (.*)$", message)
    assert tried, message
    assert tried.group(1).split("; ") == [SWAP_5Y.format("calendar TARGET, ", ""),
                                          SWAP_5Y.format("calendar US settlement, ", ""), semiannual], message
