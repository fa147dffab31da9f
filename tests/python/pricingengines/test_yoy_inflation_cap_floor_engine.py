"""The year-on-year cap/floor engine: its three distributions and what it accepts."""
import math
import re

import pytest

from orvane import OrvaneError
from orvane.cashflows import YoYInflationLeg
from orvane.indexes import YoYInflationIndex, ZeroInflationIndex
from orvane.instruments import YoYInflationCapFloor
from orvane.pricingengines import YoYInflationCapFloorEngine
from orvane.termstructures import FlatForward, InterpolatedYoYInflationCurve
from orvane.time import Date, Frequency, Period
from yoy_option_market import (
    A365,
    FLAT,
    LAG,
    LINEAR,
    NOMINAL,
    TARGET,
    TODAY,
    VOLATILITY,
    YoYMarket,
    annual_schedule,
)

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
    # each optionlet is on the rate its coupon pays, not on the index's rate at the fixing date
    text = " ".join(YoYInflationCapFloorEngine.__doc__.split())
    assert "Each optionlet's forward is the rate its coupon pays: a published rate as fixed" in text
    assert "only the forecast share carrying volatility" in text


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


# ---- coupons whose rate is partly published -----------------------------------------------
#
# Today 15 April 2024, so March 2024 is the latest publishable month. The quoted index has
# published 8% for February and 10% for March; the ratio index reads UK RPI levels whose
# ratios a year apart give the same (108/100 and 110.55/100.5). Both forecast off the
# market's curve (2.04% for April 2024). A linear coupon paying 15 June 2024 reads March for
# 16/30 and April for 14/30; one paying 15 May 2024 reads February and March, both published.

def indexed(form):
    market = YoYMarket()
    if form == "quoted":
        for date, rate in ((Date(1, 2, 2024), 0.08), (Date(1, 3, 2024), 0.10)):
            market.index.add_fixing(date, rate)
        return market, market.index
    rpi = ZeroInflationIndex.uk_rpi(market.settings)
    for date, level in ((Date(1, 2, 2023), 100.0), (Date(1, 3, 2023), 100.5), (Date(1, 2, 2024), 108.0),
                        (Date(1, 3, 2024), 110.55)):
        rpi.add_fixing(date, level)
    index = YoYInflationIndex.from_underlying(rpi)
    index.link_to(market.curve)
    return market, index


def coupons_of(index, interpolation, start, end=None):
    end = end or Date(start.day, start.month, 2028)
    return YoYInflationLeg(annual_schedule(start, end), TARGET, index, LAG, interpolation, A365,
                           notional=NOMINAL).coupons()


def discounted(market, coupon):
    return NOMINAL * coupon.accrual_period() * market.nominal.discount_date(coupon.date())


def normal_cdf(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def put_on_the_april_rate(name, strike, forward, std_dev):
    """An undiscounted put on the April rate alone, under the named distribution."""
    if name == "bachelier":
        d = (forward - strike) / std_dev
        return (strike - forward) * normal_cdf(-d) + std_dev * math.exp(-0.5 * d * d) / math.sqrt(2.0 * math.pi)
    shift = 0.0 if name == "black" else 1.0
    f, k = forward + shift, strike + shift
    d1 = math.log(f / k) / std_dev + 0.5 * std_dev
    return k * normal_cdf(-(d1 - std_dev)) - f * normal_cdf(-d1)


@pytest.mark.parametrize("form", ["quoted", "ratio"])
@pytest.mark.parametrize("name", sorted(MAKERS))
def test_a_half_published_optionlet_is_priced_on_its_coupons_forward(form, name):
    market, index = indexed(form)
    volatility = market.volatility(VOLATILITY[name])
    engine = MAKERS[name](index, volatility, market.nominal)
    coupon = coupons_of(index, LINEAR, Date(15, 6, 2022))[1]
    assert coupon.date() == Date(17, 6, 2024)
    rate = coupon.rate()
    april = market.curve.yoy_rate_date(Date(1, 4, 2024))
    w = 14 / 30
    assert rate == pytest.approx(0.10 + (april - 0.10) * w, rel=1e-14)
    assert rate == pytest.approx(0.06284, abs=5e-6)
    d = discounted(market, coupon)

    def price(kind, strike):
        return getattr(YoYInflationCapFloor, kind)([coupon], [strike], market.settings).price(engine)

    for strike in (0.03, 0.07):
        assert price("cap", strike) - price("floor", strike) == pytest.approx(d * (rate - strike), rel=1e-12)
    # The published 16/30 of March (5.33%) is certain, only 14/30 of April is not: at 7% the
    # floorlet is 14/30 of a put on April struck at (7% - 5.33%) / (14/30).
    fixed = 0.10 * (1 - w)
    std_dev = math.sqrt(volatility.total_variance(coupon.fixing_date(), 0.07, Period(0, "Days")))
    expected = d * w * put_on_the_april_rate(name, (0.07 - fixed) / w, april, std_dev)
    assert price("floor", 0.07) == pytest.approx(expected, rel=1e-12)
    if name == "black":
        # a positive April rate keeps the coupon above 3%: the caplet is sure to pay
        assert price("floor", 0.03) == 0.0
        assert price("cap", 0.03) == pytest.approx(d * (rate - 0.03), rel=1e-14)


@pytest.mark.parametrize("form", ["quoted", "ratio"])
@pytest.mark.parametrize("interpolation", [FLAT, LINEAR], ids=["flat", "linear"])
@pytest.mark.parametrize("start", [Date(15, 5, 2023), Date(15, 6, 2022)], ids=["published", "half_published"])
@pytest.mark.parametrize("name", sorted(MAKERS))
def test_cap_less_floor_is_the_legs_rate_less_the_strike(form, interpolation, start, name):
    market, index = indexed(form)
    engine = MAKERS[name](index, market.volatility(VOLATILITY[name]), market.nominal)
    coupons = coupons_of(index, interpolation, start)
    live = [c for c in coupons if c.date() != Date(15, 6, 2023)]  # the 2023 coupon is paid
    for strike in (0.01, 0.03, 0.09):
        cap = YoYInflationCapFloor.cap(coupons, [strike], market.settings).price(engine)
        floor = YoYInflationCapFloor.floor(coupons, [strike], market.settings).price(engine)
        swap = sum(discounted(market, c) * (c.rate() - strike) for c in live)
        assert cap - floor == pytest.approx(swap, abs=1e-9 * NOMINAL)


# Optionlets whose rate is wholly published or wholly forecast, priced before partly
# published rates were read: (caplet at 3% and floorlet at 12% on the first coupon, then cap
# and floor at 3% and a 3%/2% collar on the later ones); None where not pinned.
PINNED = {
    ("quoted", "flat", 5): {
        "black": (50013.513145432924, 40010.81051634633, 12434.721508786359, 35325.34490561531, 1111.09549794632),
        "unit_displaced": (50013.513145432924, 40010.81051634633, 18743.560373493427, 41634.183770322576,
                           -2955.595706214257),
        "bachelier": (50013.513145432924, 40010.81051634633, 11735.569774871372, 34626.19317170032,
                      -2669.274110349166),
    },
    ("ratio", "flat", 6): {
        "black": (69829.26139932252, 19951.217542663744, 12876.930537582135, 35280.77858442212, 1433.2055221412602),
        "unit_displaced": (69829.26139932252, 19951.217542663744, 19284.78361297303, 41688.631659813225,
                           -2643.9339896989327),
        "bachelier": (69829.26139932252, 19951.217542663744, 12133.5395255645, 34537.38757240449,
                      -2400.7130692844435),
    },
    ("quoted", "linear", 5): {name: (59048.212294285324, 30976.111367493933, None, None, None) for name in MAKERS},
    ("ratio", "linear", 5): {name: (59048.2122942853, 30976.111367493962, None, None, None) for name in MAKERS},
}


@pytest.mark.parametrize("case", sorted(PINNED), ids=lambda c: f"{c[0]}-{c[1]}-{c[2]}")
@pytest.mark.parametrize("name", sorted(MAKERS))
def test_wholly_published_or_forecast_optionlets_keep_their_prices(case, name):
    form, interpolation, month = case
    market, index = indexed(form)
    engine = MAKERS[name](index, market.volatility(VOLATILITY[name]), market.nominal)
    coupons = coupons_of(index, LINEAR if interpolation == "linear" else FLAT, Date(15, month, 2023))
    first, later = coupons[:1], coupons[1:]
    prices = (
        YoYInflationCapFloor.cap(first, [0.03], market.settings).price(engine),
        YoYInflationCapFloor.floor(first, [0.12], market.settings).price(engine),
        YoYInflationCapFloor.cap(later, [0.03], market.settings).price(engine),
        YoYInflationCapFloor.floor(later, [0.03], market.settings).price(engine),
        YoYInflationCapFloor.collar(later, [0.03], [0.02], market.settings).price(engine),
    )
    assert tuple(p if pin is not None else None for p, pin in zip(prices, PINNED[case][name])) == PINNED[case][name]


@pytest.mark.parametrize("name, displacement", [("black", "0.000e0"), ("unit_displaced", "4.667e-1")])
def test_an_absurd_published_figure_names_its_coupon_in_short(name, displacement):
    # March mistyped as -1e300: the published part swamps the coupon's rate, and what is left to
    # forecast lies where the distribution cannot reach
    market = YoYMarket()
    for date, rate in ((Date(1, 2, 2024), 0.08), (Date(1, 3, 2024), -1e300)):
        market.index.add_fixing(date, rate)
    engine = MAKERS[name](market.index, market.volatility(VOLATILITY[name]), market.nominal)
    coupons = coupons_of(market.index, LINEAR, Date(15, 6, 2022))
    message = (r"^core/\S+\.cpp:\d+: year-on-year cap/floor coupon 1 \(fixing date \d{4}-\d\d-\d\d, payment date "
               r"2024-06-17\), partly published with the figure -1\.000e300: forward \+ displacement "
               rf"\(-?\d\.\d{{3}}e\d+ \+ {re.escape(displacement)}\) of the part still forecast must be positive$")
    for kind in ("cap", "floor"):
        with pytest.raises(OrvaneError, match=message):
            getattr(YoYInflationCapFloor, kind)(coupons[:2], [0.03], market.settings).price(engine)
