"""Credit node curves from Python: hazard-rate and default-density curves, given or bootstrapped from CDS helpers."""
import inspect
import math
import re

import pytest

import orvane
from credit_market import A365, TARGET, TODAY, Market
from orvane.instruments import PricingModel
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    DefaultProbabilityTermStructure,
    InterpolatedDefaultDensityCurve,
    InterpolatedHazardRateCurve,
    PiecewiseDefaultCurve,
    PiecewiseDefaultDensityCurve,
)
from orvane.time import Date

LOCATED = r"^(core|py)/[\w/]+\.cpp:\d+: "
D0, D1, D2 = Date(15, 6, 2023), Date(15, 6, 2024), Date(16, 6, 2025)
T1, T2 = 366 / 365, 732 / 365
NAN = float("nan")


def located(info, message):
    text = str(info.value)
    assert re.match(LOCATED, text), text
    assert text.endswith(message), text


@pytest.fixture
def market():
    return Market()


def test_classes_sit_under_the_credit_curve_base():
    for cls in (InterpolatedHazardRateCurve, PiecewiseDefaultCurve, InterpolatedDefaultDensityCurve,
                PiecewiseDefaultDensityCurve):
        assert issubclass(cls, DefaultProbabilityTermStructure)
        assert cls.__module__ == "orvane.termstructures"
    assert str(inspect.signature(InterpolatedHazardRateCurve)) == "(dates, hazard_rates, day_counter)"
    assert str(inspect.signature(PiecewiseDefaultCurve)) == "(reference_date, helpers, day_counter)"
    assert str(inspect.signature(InterpolatedDefaultDensityCurve)) == (
        "(dates, densities, day_counter, interpolation='BackwardFlat', calendar=None)"
    )
    assert str(inspect.signature(PiecewiseDefaultDensityCurve)) == (
        "(reference_date, helpers, day_counter, interpolation='BackwardFlat')"
    )
    assert InterpolatedDefaultDensityCurve.__doc__.startswith(
        "A density curve using BackwardFlat or Linear interpolation and flat-density extrapolation.")
    assert PiecewiseDefaultDensityCurve.__doc__.startswith(
        "A lazy CDS bootstrap solving default-density nodes with BackwardFlat or Linear interpolation.")
    assert "PiecewiseDefaultCurve<HazardRate, BackwardFlat>" in PiecewiseDefaultCurve.__doc__
    # the hazard-rate curve documents its bootstrap failures; the density curve's
    # methods carry exactly their one-line texts (tests/python/test_exact_docstrings.py)
    for name in ("calculate", "data", "dates", "times", "nodes"):
        assert "OrvaneError" in getattr(PiecewiseDefaultCurve, name).__doc__, name
    assert PiecewiseDefaultCurve.data.__doc__.startswith(
        "Return the solved node hazard rates, triggering the bootstrap.")
    assert InterpolatedHazardRateCurve.nodes.__doc__.startswith("Return the curve's nodes as pairs.")


# ---- InterpolatedHazardRateCurve ------------------------------------------------


@pytest.mark.parametrize(
    "dates, rates, message",
    [
        ([D0, D1], [0.01, 0.02, 0.03], "dates/data count mismatch"),
        ([D0, D1, D2], [0.01, -0.01, 0.03], "negative hazard rate"),
        ([D0, D1, D2], [0.01, NAN, 0.03], "negative hazard rate"),
        ([], [], "not enough input dates given"),
    ],
)
def test_hazard_rate_curve_construction_errors(dates, rates, message):
    with pytest.raises(orvane.OrvaneError) as info:
        InterpolatedHazardRateCurve(dates, rates, A365)
    located(info, message)


def test_hazard_rate_curve_argument_errors():
    with pytest.raises(TypeError, match="dates"):
        InterpolatedHazardRateCurve("dates", [0.01], A365)
    with pytest.raises(TypeError, match="dates"):
        InterpolatedHazardRateCurve([D0, 1.0], [0.01, 0.02], A365)
    with pytest.raises(TypeError, match="hazard_rates"):
        InterpolatedHazardRateCurve([D0], ["0.01"], A365)


def test_hazard_rate_curve_reads_backward_flat():
    curve = InterpolatedHazardRateCurve([D0, D1, D2], [0.01, 0.02, 0.03], A365)
    assert curve.hazard_rate_date(Date(1, 1, 2024)) == 0.02
    assert curve.hazard_rate_date(D1) == 0.02
    assert curve.hazard_rate_date(Date(1, 1, 2025)) == 0.03
    with pytest.raises(orvane.OrvaneError):
        curve.hazard_rate_date(Date(1, 1, 2026))
    assert curve.hazard_rate_date(Date(1, 1, 2026), True) == 0.03
    assert curve.survival_probability(T2) == pytest.approx(math.exp(-(0.02 * T1 + 0.03 * (T2 - T1))), rel=1e-14)
    assert curve.dates() == [D0, D1, D2]
    assert curve.hazard_rates() == [0.01, 0.02, 0.03]
    assert curve.nodes() == list(zip(curve.dates(), curve.hazard_rates()))
    assert all(type(n) is tuple for n in curve.nodes())
    # Every call gives new objects.
    assert curve.dates()[0] is not curve.dates()[0]
    assert curve.dates() is not curve.dates()
    one_node = InterpolatedHazardRateCurve([D0], [0.02], A365)
    assert one_node.hazard_rate(1.0, True) == 0.02


# ---- InterpolatedDefaultDensityCurve ------------------------------------------------


def test_density_curve_interpolation_names():
    for name in ("linear", "backwardflat", "Flat", ""):
        with pytest.raises(ValueError) as info:
            InterpolatedDefaultDensityCurve([D0, D1], [0.01, 0.02], A365, name)
        assert str(info.value) == "interpolation must be BackwardFlat or Linear"
    # The name is checked after the other arguments are converted.
    with pytest.raises(TypeError, match="calendar"):
        InterpolatedDefaultDensityCurve([D0, D1], [0.01, 0.02], A365, "linear", calendar="TARGET")
    with pytest.raises(TypeError, match="interpolation"):
        InterpolatedDefaultDensityCurve([D0, D1], [0.01, 0.02], A365, 1)


@pytest.mark.parametrize("interpolation", ["BackwardFlat", "Linear"])
@pytest.mark.parametrize(
    "dates, densities, message",
    [
        ([D0], [0.01], "not enough input dates given"),
        ([D0, D1], [0.01], "dates/data count mismatch"),
        ([D0, D1], [0.01, -0.01], "default densities must be finite and nonnegative"),
        ([D0, D1], [NAN, 0.01], "default densities must be finite and nonnegative"),
    ],
)
def test_density_curve_construction_errors(interpolation, dates, densities, message):
    with pytest.raises(orvane.OrvaneError) as info:
        InterpolatedDefaultDensityCurve(dates, densities, A365, interpolation)
    located(info, message)


def test_density_curve_nodes_and_survival():
    flat = InterpolatedDefaultDensityCurve([D0, D1, D2], [0.01, 0.02, 0.03], A365)
    linear = InterpolatedDefaultDensityCurve([D0, D1, D2], [0.01, 0.02, 0.03], A365, interpolation="Linear",
                                             calendar=TARGET)
    for curve in (flat, linear):
        assert curve.times()[0] == 0.0
        assert curve.times() == pytest.approx([0.0, T1, T2], abs=1e-15)
        assert curve.data() == curve.default_densities() == [0.01, 0.02, 0.03]
        assert curve.dates() == [D0, D1, D2]
        assert curve.nodes() == list(zip(curve.dates(), curve.data()))
    # Survival is one minus the integrated density.
    assert flat.survival_probability(T2) == pytest.approx(1 - (0.02 * T1 + 0.03 * (T2 - T1)), rel=1e-14)
    assert linear.survival_probability(T1) == pytest.approx(1 - 0.015 * T1, rel=1e-14)
    assert linear.default_density(T1 / 2) == pytest.approx(0.015, rel=1e-14)
    assert flat.default_density(T1 / 2) == 0.02


# ---- bootstrapped curves ------------------------------------------------------------

CURVES = {
    "hazard, ISDA": (lambda today, helpers: PiecewiseDefaultCurve(today, helpers, A365), PricingModel.Isda),
    "hazard, mid-point": (lambda today, helpers: PiecewiseDefaultCurve(today, helpers, A365), None),
    "density, BackwardFlat": (lambda today, helpers: PiecewiseDefaultDensityCurve(today, helpers, A365), None),
    "density, Linear": (
        lambda today, helpers: PiecewiseDefaultDensityCurve(today, helpers, A365, "Linear"), None),
}


def strip(market, kind):
    build, model = CURVES[kind]
    quotes, helpers = market.spread_strip(model=model) if model is not None else market.spread_strip()
    return quotes, helpers, build(TODAY, helpers)


def test_empty_helper_lists_are_refused():
    for make in (lambda: PiecewiseDefaultCurve(TODAY, [], A365),
                 lambda: PiecewiseDefaultDensityCurve(TODAY, [], A365),
                 lambda: PiecewiseDefaultDensityCurve(TODAY, [], A365, "Linear")):
        with pytest.raises(orvane.OrvaneError) as info:
            make()
        located(info, "no bootstrap helpers given")


def test_helper_list_argument_errors(market):
    _, helpers = market.spread_strip()
    with pytest.raises(TypeError, match="helpers"):
        PiecewiseDefaultCurve(TODAY, "helpers", A365)
    with pytest.raises(TypeError, match="helpers"):
        PiecewiseDefaultCurve(TODAY, helpers + [SimpleQuote(0.01)], A365)
    with pytest.raises(ValueError, match="interpolation must be BackwardFlat or Linear"):
        PiecewiseDefaultDensityCurve(TODAY, helpers, A365, "linear")
    with pytest.raises(TypeError, match="helpers"):
        PiecewiseDefaultDensityCurve(TODAY, [1], A365, "linear")


@pytest.mark.parametrize("kind", list(CURVES))
def test_bootstrap_reprices_every_helper(market, kind):
    quotes, helpers, curve = strip(market, kind)
    dates = curve.dates()
    for h, q in zip(helpers, quotes):
        assert h.implied_quote() == pytest.approx(q.value(), abs=1e-10)
    assert dates[0] == TODAY
    assert dates[1:] == [h.pillar_date() for h in helpers]
    assert len(curve.data()) == len(curve.times()) == len(dates) == len(helpers) + 1
    assert curve.times()[0] == 0.0
    assert curve.nodes() == list(zip(dates, curve.data()))
    if isinstance(curve, PiecewiseDefaultDensityCurve):
        assert curve.default_densities() == curve.data()
    # The base's queries read the solved nodes.
    assert 0.0 < curve.survival_probability_date(dates[-1]) < 1.0


@pytest.mark.parametrize("kind", list(CURVES))
def test_a_quote_change_re_drives_the_bootstrap(market, kind):
    quotes, helpers, curve = strip(market, kind)
    before = curve.data()
    quotes[2].set_value(0.0085)
    after = curve.data()
    assert after != before
    assert after[:3] == pytest.approx(before[:3], abs=1e-10)
    curve.calculate()
    for h, q in zip(helpers, quotes):
        assert h.implied_quote() == pytest.approx(q.value(), abs=1e-10)


def test_implied_quote_answers_off_the_curve_that_last_linked_the_helper(market):
    quotes, helpers = market.spread_strip()
    hazard = PiecewiseDefaultCurve(TODAY, helpers, A365)
    density = PiecewiseDefaultDensityCurve(TODAY, helpers, A365, "Linear")
    hazard.calculate()
    density.calculate()
    # Both curves fit the quotes, so either answers the quote.
    for h, q in zip(helpers, quotes):
        assert h.implied_quote() == pytest.approx(q.value(), abs=1e-10)
    assert hazard.survival_probability(3.0) != density.survival_probability(3.0)
    # The helpers hold the last linking curve weakly: once it is gone they
    # have nothing to answer off, though the first curve still lives.
    del density
    with pytest.raises(orvane.OrvaneError, match="no probability term structure set"):
        helpers[0].implied_quote()
    hazard.survival_probability(3.0)


def test_the_bootstrap_reads_the_evaluation_date_at_its_first_read(market):
    quotes, helpers = market.spread_strip()
    curve = PiecewiseDefaultCurve(TODAY, helpers, A365)
    market.settings.set_evaluation_date(Date(21, 9, 2023))
    # After the September roll every CDS2015 maturity moves six months on.
    assert curve.dates()[1] == Date(20, 12, 2024)
    market.settings.set_evaluation_date(TODAY)
    assert curve.dates()[1] == Date(20, 6, 2024)


def test_a_failed_bootstrap_raises_from_every_read_and_recovers(market):
    quotes, helpers, curve = strip(market, "hazard, mid-point")
    quotes[1].set_value(-0.5)
    for read in (curve.calculate, curve.data, curve.dates, curve.times, curve.nodes,
                 lambda: curve.survival_probability(1.0)):
        with pytest.raises(orvane.OrvaneError, match="bootstrap failed"):
            read()
    quotes[1].set_value(0.0062)
    curve.calculate()
    assert helpers[1].implied_quote() == pytest.approx(0.0062, abs=1e-10)
