"""The year-on-year cap/floor engine: its three distributions and what it accepts."""
import pytest

from orvane.instruments import YoYInflationCapFloor
from orvane.pricingengines import YoYInflationCapFloorEngine
from orvane.termstructures import FlatForward, InterpolatedYoYInflationCurve
from orvane.time import Date, Frequency
from yoy_option_market import A365, NOMINAL, TODAY, VOLATILITY, YoYMarket, annual_schedule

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


# A leg from June 2023: its first coupon reads the published March 2024 rate (10%), the others the curve.
@pytest.fixture
def seasoned(market):
    market.index.add_fixing(Date(1, 3, 2024), 0.10)
    return market.leg(annual_schedule(Date(15, 6, 2023), Date(15, 6, 2028))).coupons()


# The optionlets still to fix, priced before published rates were honoured: they must not move.
STILL_TO_FIX = {
    "black": (12876.930537582135, 35280.77858442212, 1433.2055221412602),
    "unit_displaced": (19284.78361297303, 41688.631659813225, -2643.9339896989327),
    "bachelier": (12133.5395255645, 34537.38757240449, -2400.7130692844435),
}


@pytest.mark.parametrize("name", sorted(MAKERS))
def test_an_optionlet_whose_rate_is_published_pays_its_known_payoff(market, seasoned, name):
    engine = MAKERS[name](market.index, market.volatility(VOLATILITY[name]), market.nominal)
    settings = market.settings

    def price(kind, coupons, *rates):
        return getattr(YoYInflationCapFloor, kind)(coupons, *rates, settings).price(engine)

    def discounted(coupon):
        return NOMINAL * coupon.accrual_period() * market.nominal.discount_date(coupon.date())

    first = seasoned[0]
    assert first.rate() == 0.10
    assert price("cap", seasoned[:1], [0.03]) == pytest.approx(0.07 * discounted(first), rel=1e-15)
    assert price("floor", seasoned[:1], [0.03]) == 0.0
    assert price("floor", seasoned[:1], [0.12]) == pytest.approx(0.02 * discounted(first), rel=1e-14)
    # cap - floor = the year-on-year swap leg less the strike's annuity
    swap = sum(discounted(c) * (c.rate() - 0.03) for c in seasoned)
    assert price("cap", seasoned, [0.03]) - price("floor", seasoned, [0.03]) == pytest.approx(swap, abs=1e-8 * NOMINAL)
    later = seasoned[1:]
    assert (price("cap", later, [0.03]), price("floor", later, [0.03]), price("collar", later, [0.03], [0.02])) == (
        STILL_TO_FIX[name])
