"""The year-on-year cap/floor engine: its three distributions and what it accepts."""
import pytest

from orvane.pricingengines import YoYInflationCapFloorEngine
from orvane.termstructures import FlatForward, InterpolatedYoYInflationCurve
from orvane.time import Date, Frequency
from yoy_option_market import A365, TODAY, YoYMarket

MAKERS = {
    "black": YoYInflationCapFloorEngine.black,
    "unit_displaced": YoYInflationCapFloorEngine.unit_displaced,
    "bachelier": YoYInflationCapFloorEngine.bachelier,
}


@pytest.fixture
def market():
    return YoYMarket()


@pytest.mark.parametrize("name", sorted(MAKERS))
def test_distribution_names_the_maker(market, name):
    engine = MAKERS[name](market.index, market.volatility(), market.nominal)
    assert isinstance(engine, YoYInflationCapFloorEngine)
    assert engine.distribution() == name
    # keywords, in the documented order
    assert MAKERS[name](index=market.index, volatility=market.volatility(),
                        nominal_ts=market.nominal).distribution() == name


def test_class_docstring_summary():
    assert YoYInflationCapFloorEngine.__doc__.splitlines()[0] == (
        "Prices a year-on-year inflation cap or floor optionlet by optionlet.")


def test_class_cannot_be_called(market):
    with pytest.raises(TypeError):
        YoYInflationCapFloorEngine(market.index, market.volatility(), market.nominal)


@pytest.mark.parametrize("name", sorted(MAKERS))
@pytest.mark.parametrize("position, wrong", [
    (0, lambda m: m.curve),
    (1, lambda m: FlatForward(TODAY, 0.2, A365)),
    (1, lambda m: InterpolatedYoYInflationCurve(TODAY, [Date(1, 1, 2024), Date(1, 1, 2030)], [0.2, 0.2],
                                                Frequency.Monthly, A365)),
    (1, lambda m: 0.2),
    (2, lambda m: None),
], ids=["index", "volatility-curve", "volatility-inflation-curve", "volatility-number", "nominal-none"])
def test_arguments_of_another_class_are_refused(market, name, position, wrong):
    args = [market.index, market.volatility(), market.nominal]
    args[position] = wrong(market)
    argument = ("index", "volatility", "nominal_ts")[position]
    with pytest.raises(TypeError, match=argument):
        MAKERS[name](*args)
