"""Bootstrapped inflation curves: lazy solving, node layout, re-solving after changes, the lazy base date."""
import math

import pytest

import orvane
from inflation_market import A365, TODAY, YOY_BASE_DATE, YOY_BASE_RATE, ZC_RATES, Market
from orvane.termstructures import (
    MultiplicativePriceSeasonality,
    PiecewiseYoYInflationCurve,
    PiecewiseZeroInflationCurve,
    YoYInflationTermStructure,
    ZeroInflationTermStructure,
)
from orvane.time import Date, Frequency

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
NO_HELPERS = LOCATED + "no bootstrap helpers given$"


def test_empty_helper_lists_are_refused():
    market = Market()
    with pytest.raises(orvane.OrvaneError, match=NO_HELPERS):
        PiecewiseZeroInflationCurve(TODAY, Date(1, 3, 2024), Frequency.Monthly, A365, [])
    with pytest.raises(orvane.OrvaneError, match=NO_HELPERS):
        PiecewiseZeroInflationCurve.with_last_fixing_date(TODAY, market.rpi, Frequency.Monthly, A365, [])
    with pytest.raises(orvane.OrvaneError, match=NO_HELPERS):
        PiecewiseYoYInflationCurve(TODAY, YOY_BASE_DATE, YOY_BASE_RATE, Frequency.Monthly, A365, [])


def test_helpers_of_the_other_family_are_refused():
    market = Market()
    with pytest.raises(TypeError, match="helpers"):
        PiecewiseYoYInflationCurve(TODAY, YOY_BASE_DATE, YOY_BASE_RATE, Frequency.Monthly, A365, market.zc_helpers())
    with pytest.raises(TypeError, match="helpers"):
        PiecewiseZeroInflationCurve(TODAY, Date(1, 3, 2024), Frequency.Monthly, A365,
                                    market.yoy_helpers(market.yoy_index()))


def test_zero_curve_nodes_start_on_the_base_date():
    market = Market()
    curve = PiecewiseZeroInflationCurve(TODAY, Date(1, 3, 2024), Frequency.Monthly, A365, market.zc_helpers())
    assert isinstance(curve, ZeroInflationTermStructure)
    dates, times = curve.dates(), curve.times()
    assert dates[0] == Date(1, 3, 2024) == curve.base_date()
    assert times[0] == pytest.approx(-45 / 365, rel=1e-15)
    assert dates[1:] == [Date(1, 1, 2025 + k) for k in range(10)]  # maturity less three months, period start
    assert [d for d, _ in curve.nodes()] == dates


def test_yoy_curve_keeps_its_base_rate_on_node_zero():
    market = Market()
    curve = market.yoy_curve(market.yoy_index())
    assert isinstance(curve, YoYInflationTermStructure)
    nodes = curve.nodes()
    assert nodes[0] == (YOY_BASE_DATE, YOY_BASE_RATE)
    assert curve.times()[0] < 0
    assert curve.base_rate() == YOY_BASE_RATE
    assert len(nodes) == 11


def test_a_quote_move_makes_the_next_read_re_solve():
    market = Market()
    curve = market.zc_curve()
    before = curve.nodes()
    market.zc_quotes[4].set_value(ZC_RATES[4] + 0.001)
    after = curve.nodes()
    assert after[5][1] > before[5][1]
    # earlier nodes do not depend on the moved quote (re-solved to the accuracy)
    assert [r for _, r in after[:5]] == pytest.approx([r for _, r in before[:5]], abs=1e-12)
    yoy_curve = market.yoy_curve(market.yoy_index())
    before = yoy_curve.nodes()
    market.yoy_quotes[2].set_value(0.05)
    assert yoy_curve.nodes()[3][1] != before[3][1]


def test_an_evaluation_date_change_makes_the_next_read_re_solve():
    market = Market()
    curve = market.zc_curve()
    before = curve.nodes()
    market.settings.set_evaluation_date(Date(16, 4, 2024))
    assert curve.nodes() != before


def test_a_failing_bootstrap_raises_at_each_read_until_it_can_solve():
    market = Market(last=(2023, 12))  # the helpers' start fixing (January 2024) is missing
    curve = PiecewiseZeroInflationCurve(TODAY, Date(1, 12, 2023), Frequency.Monthly, A365, market.zc_helpers())
    missing = LOCATED + (r".*Missing UK RPI fixing for 2024-01-01; that helper is the zero-coupon inflation swap maturing "
                         r"\S+ quoted \S+$")
    for read in (curve.nodes, curve.calculate, curve.dates, lambda: curve.zero_rate_date(Date(1, 6, 2025))):
        with pytest.raises(orvane.OrvaneError, match=missing):
            read()
    market.store_rpi((2024, 1), (2024, 1))
    curve.calculate()
    assert curve.dates()[0] == Date(1, 12, 2023)


def test_last_fixing_date_base_follows_the_history():
    market = Market(last=(2022, 12))  # nothing stored under UK RPI yet
    curve = PiecewiseZeroInflationCurve.with_last_fixing_date(TODAY, market.rpi, Frequency.Monthly, A365,
                                                              market.zc_helpers())
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "no fixings stored for UK RPI$"):
        curve.nodes()
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "no fixings stored for UK RPI$"):
        curve.base_date()
    market.store_rpi((2023, 1), (2024, 2))
    assert curve.base_date() == Date(1, 2, 2024)
    first = curve.nodes()
    market.store_rpi((2024, 3), (2024, 3))
    assert curve.base_date() == Date(1, 3, 2024)
    assert curve.dates()[0] == Date(1, 3, 2024)
    assert curve.nodes()[1][1] != first[1][1]


def test_a_refused_seasonality_leaves_the_curve_as_it_was():
    market = Market()
    curve = market.zc_curve()
    before = curve.nodes()
    inconsistent = MultiplicativePriceSeasonality(Date(1, 1, 2024), Frequency.Monthly, [1.0] * 14 + [1.1] + [1.0] * 9)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "seasonality is inconsistent with inflation term structure"):
        curve.set_seasonality(inconsistent)
    assert curve.has_seasonality() is False
    assert curve.nodes() == before


def test_a_new_seasonality_re_solves_every_node():
    market = Market()
    curve = market.zc_curve()
    before = curve.nodes()
    factors = [1.0 + 0.002 * math.sin(k) for k in range(12)]
    curve.set_seasonality(MultiplicativePriceSeasonality(Date(1, 1, 2024), Frequency.Monthly, factors))
    after = curve.nodes()
    assert all(a[1] != b[1] for a, b in zip(after[1:], before[1:]))
    curve.set_seasonality(None)
    assert [r for _, r in curve.nodes()] == pytest.approx([r for _, r in before], abs=1e-12)


def test_with_last_fixing_date_installs_a_seasonality_checked_at_each_bootstrap():
    market = Market()
    inconsistent = MultiplicativePriceSeasonality(Date(1, 1, 2024), Frequency.Monthly, [1.0] * 14 + [1.1] + [1.0] * 9)
    curve = PiecewiseZeroInflationCurve.with_last_fixing_date(TODAY, market.rpi, Frequency.Monthly, A365,
                                                              market.zc_helpers(), inconsistent)
    assert curve.has_seasonality() is True
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "seasonality is inconsistent with inflation term structure"):
        curve.nodes()
    yearly = MultiplicativePriceSeasonality(Date(1, 1, 2024), Frequency.Monthly, [1.0 + 0.001 * k for k in range(12)])
    curve = PiecewiseZeroInflationCurve.with_last_fixing_date(TODAY, market.rpi, Frequency.Monthly, A365,
                                                              market.zc_helpers(), yearly)
    assert len(curve.nodes()) == 11


def test_linked_curve_forecasts_the_index():
    market = Market()
    curve = market.zc_curve()
    market.rpi.link_to(curve)
    # node zero carries the base date's level, so the forecast compounds from it
    t = A365.year_fraction(Date(1, 3, 2024), Date(1, 1, 2026))
    expected = market.rpi.fixing(Date(1, 3, 2024)) * (1.0 + curve.zero_rate_date(Date(1, 1, 2026))) ** t
    assert market.rpi.fixing(Date(15, 1, 2026)) == pytest.approx(expected, rel=1e-14)
