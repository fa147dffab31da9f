"""Inflation swap helpers: node dates, pillar choices, lag checks, the evaluation date the swap starts on."""
import pytest

import orvane
from inflation_market import A365, FLAT, LAG, LINEAR, MF, TODAY, UK, Market
from orvane import Settings
from orvane.indexes import ZeroInflationIndex
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    Pillar,
    YearOnYearInflationSwapHelper,
    YoYInflationHelper,
    ZeroCouponInflationSwapHelper,
    ZeroInflationHelper,
)
from orvane.time import Date, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "


def zc(market, maturity=Date(15, 3, 2025), lag=LAG, interpolation=FLAT, **kwargs):
    return ZeroCouponInflationSwapHelper(SimpleQuote(0.03), lag, maturity, UK, MF, A365, market.rpi, interpolation,
                                         market.settings, **kwargs)


def yoy(market, maturity=Date(15, 3, 2027), lag=LAG, interpolation=FLAT, **kwargs):
    return YearOnYearInflationSwapHelper(SimpleQuote(0.03), lag, maturity, UK, MF, A365, market.yoy_index(),
                                         interpolation, market.nominal, market.settings, **kwargs)


HELPERS = {"zero_coupon": zc, "year_on_year": yoy}


@pytest.fixture(params=sorted(HELPERS))
def make(request):
    return HELPERS[request.param]


def test_bases_are_not_instantiable_and_are_the_helpers_bases():
    for base in (ZeroInflationHelper, YoYInflationHelper):
        with pytest.raises(TypeError):
            base()
    market = Market()
    assert isinstance(zc(market), ZeroInflationHelper)
    assert isinstance(yoy(market), YoYInflationHelper)


def test_the_swap_starts_at_the_evaluation_date(make):
    market = Market()
    bare = Settings()
    market.settings = bare
    market.rpi = ZeroInflationIndex.uk_rpi(bare)  # the index on the same bare Settings
    with pytest.raises(orvane.OrvaneError,
                       match=LOCATED + "no evaluation date set: the helper's swap starts at it$"):
        make(market)
    bare.set_evaluation_date(TODAY)
    make(market)


@pytest.mark.parametrize("interpolation", [FLAT, LINEAR], ids=["flat", "linear"])
def test_pillar_pair_is_checked_first(make, interpolation):
    market = Market()
    for pillar in (Pillar.LastRelevantDate, Pillar.MaturityDate):
        with pytest.raises(orvane.OrvaneError, match="^custom pillar date requires CustomDate convention$"):
            make(market, interpolation=interpolation, pillar=pillar, custom_pillar_date=Date(1, 3, 2025))
    with pytest.raises(orvane.OrvaneError, match="^custom pillar date requires CustomDate convention$"):
        make(market, interpolation=interpolation, custom_pillar_date=Date(1, 3, 2025))
    with pytest.raises(orvane.OrvaneError, match="^custom pillar date must be provided$"):
        make(market, interpolation=interpolation, pillar=Pillar.CustomDate)


@pytest.mark.parametrize("pillar", [Pillar.MaturityDate, Pillar.LastRelevantDate, Pillar.CustomDate],
                         ids=["maturity", "last_relevant", "custom"])
def test_flat_nodes_sit_on_the_observation_period_start(make, pillar):
    custom = Date(20, 11, 2024) if pillar == Pillar.CustomDate else None
    helper = make(Market(), maturity=Date(15, 3, 2025), pillar=pillar, custom_pillar_date=custom)
    assert helper.pillar_date() == Date(1, 12, 2024)
    assert helper.latest_date() == Date(1, 12, 2024)


@pytest.mark.parametrize("maturity, pillar, custom, expected_pillar", [
    (Date(15, 3, 2025), Pillar.MaturityDate, None, Date(1, 1, 2025)),
    (Date(10, 3, 2025), Pillar.LastRelevantDate, None, Date(1, 12, 2024)),  # early in its own month
    (Date(25, 3, 2025), Pillar.LastRelevantDate, None, Date(1, 1, 2025)),  # unset: the latest date
    (Date(15, 3, 2025), Pillar.CustomDate, Date(20, 12, 2024), Date(20, 12, 2024)),
], ids=["maturity", "last_relevant_first_half", "last_relevant_second_half", "custom"])
def test_linear_nodes_follow_the_pillar_choice(make, maturity, pillar, custom, expected_pillar):
    helper = make(Market(), maturity=maturity, interpolation=LINEAR, pillar=pillar, custom_pillar_date=custom)
    assert helper.latest_date() == Date(1, 1, 2025)
    assert helper.pillar_date() == expected_pillar


@pytest.mark.parametrize("custom, message", [
    (Date(30, 11, 2024), "pillar date must be later than or equal to the instrument's earliest date$"),
    (Date(2, 1, 2025), "pillar date must be before or equal to the instrument's latest relevant date$"),
], ids=["before_earliest", "after_latest"])
def test_linear_custom_pillar_must_lie_within_the_node_range(make, custom, message):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + message):
        make(Market(), maturity=Date(15, 3, 2025), interpolation=LINEAR, pillar=Pillar.CustomDate,
             custom_pillar_date=custom)


def test_inflation_fixing_date_is_not_period_aligned():
    helper = zc(Market(), maturity=Date(15, 3, 2025))
    assert helper.inflation_fixing_date() == Date(15, 12, 2024)
    assert helper.pillar_date() == Date(1, 12, 2024)


@pytest.mark.parametrize("lag_months, accepted", [(1, False), (2, True)], ids=["one_month", "two_months"])
def test_linear_lag_must_leave_a_period_over_the_availability_lag(make, lag_months, accepted):
    market = Market()
    if accepted:
        make(market, lag=Period(lag_months, "Months"), interpolation=LINEAR)
        return
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"inconsistency between swap observation lag "):
        make(market, lag=Period(lag_months, "Months"), interpolation=LINEAR)


def test_flat_zero_coupon_lag_shorter_than_the_availability_lag_is_refused():
    with pytest.raises(orvane.OrvaneError,
                       match=LOCATED + "index tries to observe inflation fixings that do not yet exist: "):
        zc(Market(), lag=Period(0, "Months"))


def test_the_callers_index_is_never_relinked():
    market = Market()
    curve = market.zc_curve()
    curve.calculate()
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "empty Handle cannot be dereferenced$"):
        market.rpi.fixing(Date(1, 1, 2026))


def test_a_failed_swap_rebuild_is_reported_until_the_next_one_succeeds():
    market = Market()
    helper = zc(market, maturity=Date(15, 3, 2025))
    # the swap rebuilt on this date would observe its start fixing before 1901
    market.settings.set_evaluation_date(Date(15, 1, 1901))
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"Date's serial number \(\d+\) outside allowed range"):
        helper.inflation_fixing_date()
    market.settings.set_evaluation_date(TODAY)
    assert helper.inflation_fixing_date() == Date(15, 12, 2024)


@pytest.mark.parametrize("maturity, lag, interpolation", [
    (Date(15, 2, 1901), LAG, FLAT),  # the observation date leaves 1901
    (Date(15, 12, 2199), Period(1 - 12 * 400, "Months"), FLAT),  # a negative lag steps past 2199
    (Date(15, 12, 2199), LAG, LINEAR),  # the latest date is the first day of 2200
], ids=["observation_before_1901", "lag_past_2199", "latest_date_past_2199"])
def test_date_steps_out_of_range_are_refused(make, maturity, lag, interpolation):
    with pytest.raises(orvane.OrvaneError):
        make(Market(), maturity=maturity, lag=lag, interpolation=interpolation)


def test_out_of_range_custom_pillar_is_refused(make):
    with pytest.raises(orvane.OrvaneError):
        make(Market(), maturity=Date(15, 12, 2199), interpolation=LINEAR, pillar=Pillar.CustomDate,
             custom_pillar_date=Date(31, 12, 2199))
