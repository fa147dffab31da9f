"""Zero-coupon and year-on-year inflation swaps priced by a DiscountingSwapEngine."""
import inspect
import math

import pytest

import orvane
from inflation_market import A365, FLAT, LAG, MF, TODAY, UK, YOY_RATES, ZC_RATES, Market
from orvane import Settings
from orvane.indexes import ZeroInflationIndex
from orvane.instruments import SwapType, YearOnYearInflationSwap, ZeroCouponInflationSwap
from orvane.pricingengines import DiscountingSwapEngine
from orvane.termstructures import FlatForward
from orvane.time import BusinessDayConvention, Calendar, Date, DateGeneration, Frequency, Period, Schedule

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
NOMINAL = 1e6
UNADJUSTED = BusinessDayConvention.Unadjusted


def zero_coupon(market, swap_type=SwapType.Payer, start=TODAY, maturity=Date(15, 4, 2029), rate=0.03, lag=LAG,
                index=None, calendar=UK, nominal=NOMINAL):
    return ZeroCouponInflationSwap(swap_type, nominal, start, maturity, calendar, MF, A365, rate,
                                   index or market.rpi, lag, FLAT, None, None, market.settings)


def yoy_schedule(start, end, calendar=UK):
    return Schedule(start, end, Frequency.Annual, calendar, UNADJUSTED, DateGeneration.Backward)


def year_on_year(market, index, swap_type=SwapType.Payer, rate=0.03, spread=0.0, start=TODAY,
                 end=Date(15, 4, 2029), nominal=NOMINAL):
    schedule = yoy_schedule(start, end)
    return YearOnYearInflationSwap(swap_type, nominal, schedule, rate, A365, schedule, index, LAG, FLAT, spread,
                                   A365, UK, MF, market.settings)


# ---- zero-coupon swap on history alone ---------------------------------------

class History:
    """Lagged fixings 100 and 110.25 two Actual/365 years apart: a 5% fair rate."""

    def __init__(self):
        self.settings = Settings()
        self.settings.set_evaluation_date(Date(1, 3, 2024))  # December 2023 is history
        self.rpi = ZeroInflationIndex.uk_rpi(self.settings)
        self.rpi.add_fixing(Date(1, 12, 2021), 100.0)
        self.rpi.add_fixing(Date(1, 12, 2023), 110.25)
        self.curve = FlatForward(Date(1, 3, 2024), 0.03, A365)
        self.engine = DiscountingSwapEngine(self.curve, self.settings)

    def swap(self, swap_type=SwapType.Payer, rate=0.04, nominal=NOMINAL):
        # 15 March 2022 to 14 March 2024 is 730 days
        return ZeroCouponInflationSwap(swap_type, nominal, Date(15, 3, 2022), Date(14, 3, 2024), UK, MF, A365, rate,
                                       self.rpi, LAG, FLAT, None, None, self.settings)


def test_fair_rate_needs_no_engine():
    swap = History().swap()
    assert swap.fair_rate() == pytest.approx(0.05, abs=1e-14)
    assert swap.is_calculated() is False
    for priced in (swap.npv, swap.calculate, swap.results, swap.fixed_leg_npv, swap.inflation_leg_npv,
                   swap.fixed_leg_bps):
        with pytest.raises(orvane.OrvaneError, match=LOCATED + "null pricing engine$"):
            priced()


@pytest.mark.parametrize("nominal", [0.0, -0.0, 1.0, -250.0, NOMINAL, 1e300], ids=lambda n: repr(n))
def test_fair_rate_does_not_depend_on_the_nominal(nominal):
    # A zero nominal has no payment to divide by, yet the rate is the growth's
    history = History()
    unit = history.swap(nominal=1.0).fair_rate()
    assert unit == pytest.approx(0.05, abs=1e-14)
    assert history.swap(nominal=nominal).fair_rate() == pytest.approx(unit, rel=1e-14)
    # a forecast growth too
    market = Market()
    market.rpi.link_to(market.zc_curve())
    forecast = zero_coupon(market, maturity=market.maturity(5), nominal=1.0).fair_rate()
    assert forecast == pytest.approx(ZC_RATES[4], abs=1e-10)
    assert zero_coupon(market, maturity=market.maturity(5), nominal=nominal).fair_rate() == pytest.approx(
        forecast, rel=1e-14)


def test_fair_rate_at_a_zero_nominal_is_the_unit_nominal_rate_exactly():
    history = History()
    assert history.swap(nominal=0.0).fair_rate() == history.swap(nominal=1.0).fair_rate()
    # it still needs the fixings
    market = Market()
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "empty Handle cannot be dereferenced$"):
        zero_coupon(market, maturity=market.maturity(5), nominal=0.0).fair_rate()


def test_payer_and_receiver_mirror_each_other():
    history = History()
    payer, receiver = history.swap(SwapType.Payer), history.swap(SwapType.Receiver)
    assert payer.price(history.engine) == pytest.approx(-receiver.price(history.engine), rel=1e-14)
    assert payer.fixed_leg_npv() == pytest.approx(-receiver.fixed_leg_npv(), rel=1e-14)
    assert payer.inflation_leg_npv() == pytest.approx(-receiver.inflation_leg_npv(), rel=1e-14)
    assert payer.fixed_leg_bps() == pytest.approx(-receiver.fixed_leg_bps(), rel=1e-14)
    assert payer.fair_rate() == receiver.fair_rate()
    # a Payer receives the fixed leg and pays inflation
    assert payer.fixed_leg_npv() > 0 > payer.inflation_leg_npv()


def test_fixed_leg_bps_in_closed_form():
    history = History()
    swap = history.swap(rate=0.04)
    swap.set_engine(history.engine)
    d = history.curve.discount_date(Date(14, 3, 2024))  # a Thursday: the payment does not roll
    expected = d * NOMINAL * ((1.0 + 0.04 + 0.0001) ** 2 - (1.0 + 0.04) ** 2)
    assert swap.fixed_leg_bps() == pytest.approx(expected, rel=1e-13)
    # leg values: the fixed flow N((1 + K)^T - 1), the inflation growth N(110.25 / 100 - 1)
    assert swap.fixed_leg_npv() == pytest.approx(d * NOMINAL * (1.04 ** 2 - 1.0), rel=1e-13)
    assert swap.inflation_leg_npv() == pytest.approx(-d * NOMINAL * 0.1025, rel=1e-13)
    assert swap.npv() == pytest.approx(swap.fixed_leg_npv() + swap.inflation_leg_npv(), rel=1e-13)


def test_observation_and_maturity_dates():
    market = Market()
    swap = zero_coupon(market, maturity=Date(15, 3, 2025))
    assert swap.obs_date() == swap.inflation_fixing_date() == Date(15, 12, 2024)
    holiday = Date(25, 12, 2027)  # a Saturday and Christmas
    assert zero_coupon(market, maturity=holiday).maturity_date() == holiday


def test_lag_shorter_than_the_availability_lag_is_refused():
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"index tries to observe inflation fixings that do not "
                                                           r"yet exist: availability lag .+ versus obs lag = .+$"):
        zero_coupon(Market(), lag=Period(0, "Months"))


def test_valuation_is_lazy_and_follows_its_engine():
    history = History()
    swap = history.swap()
    swap.set_engine(history.engine)
    assert swap.is_calculated() is False
    swap.calculate()
    assert swap.is_calculated() is True
    first = swap.npv()
    swap.calculate()
    assert swap.is_calculated() is True
    results = swap.results()
    assert results.npv == first
    other = DiscountingSwapEngine(FlatForward(Date(1, 3, 2024), 0.06, A365), history.settings)
    moved = swap.price(other)  # replaces the engine
    assert moved != first
    assert swap.npv() == moved
    swap.set_engine(history.engine)
    assert swap.is_calculated() is False
    assert swap.npv() == first


def test_one_engine_serves_several_swaps():
    history = History()
    a, b = history.swap(rate=0.04), history.swap(rate=0.05)
    assert a.price(history.engine) != b.price(history.engine)
    assert a.npv() == history.swap(rate=0.04).price(history.engine)


def test_zero_coupon_round_trip_reprices_its_helper():
    market = Market()
    curve = market.zc_curve()
    market.rpi.link_to(curve)
    for years in (1, 5, 10):
        quote = ZC_RATES[years - 1]
        swap = zero_coupon(market, maturity=market.maturity(years), rate=quote)
        assert swap.fair_rate() == pytest.approx(quote, abs=1e-10)
        assert swap.price(market.engine) == pytest.approx(0.0, abs=1e-8 * NOMINAL)


@pytest.mark.parametrize("rates", [[0.51], [0.60], [1.20], [0.03, 0.60, 1.20]], ids=str)
def test_zero_coupon_quotes_above_fifty_percent_build_and_reprice(rates):
    # the first search bracket of every node is [-50%, 50%] a year
    market = Market()
    market.rpi.link_to(market.zc_curve(rates=rates))
    for years, quote in enumerate(rates, start=1):
        swap = zero_coupon(market, maturity=market.maturity(years), rate=quote)
        assert swap.fair_rate() == pytest.approx(quote, abs=1e-10)


@pytest.mark.parametrize(
    "rates, nodes",
    [
        (ZC_RATES, [0.028510767876560195, 0.028510767876560195, 0.030190387983551656, 0.03125037787796421,
                    0.03219843991330863, 0.03304813871186002, 0.0338961833836637, 0.034730198133445335,
                    0.035568207560223206, 0.03637518688317165, 0.03719083184809747]),
        ([-0.3, 0.2, 0.4], [-0.3511746805768597, -0.3511746805768597, 0.21542512404811706, 0.4240764957162239]),
    ],
    ids=["strip", "wide"],
)
def test_zero_coupon_curves_inside_the_first_bracket_keep_their_bits(rates, nodes):
    market = Market()
    assert [rate for _, rate in market.zc_curve(rates=rates).nodes()] == nodes


def test_a_quote_move_reaches_the_swap():
    market = Market()
    curve = market.zc_curve()
    market.rpi.link_to(curve)
    swap = zero_coupon(market, maturity=market.maturity(5), rate=ZC_RATES[4])
    swap.set_engine(market.engine)
    assert swap.npv() == pytest.approx(0.0, abs=1e-8 * NOMINAL)
    market.zc_quotes[4].set_value(ZC_RATES[4] + 0.001)
    assert swap.is_calculated() is False
    assert swap.npv() < -1000.0  # a Payer pays the now dearer inflation leg
    assert swap.fair_rate() == pytest.approx(ZC_RATES[4] + 0.001, abs=1e-10)


def test_index_relink_reaches_the_swap():
    market = Market()
    swap = zero_coupon(market, maturity=market.maturity(5), rate=ZC_RATES[4])
    swap.set_engine(market.engine)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "leg #2: .*empty Handle cannot be dereferenced$"):
        swap.npv()
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "empty Handle cannot be dereferenced$"):
        swap.fair_rate()
    market.rpi.link_to(market.zc_curve())
    assert swap.npv() == pytest.approx(0.0, abs=1e-8 * NOMINAL)


def test_inflation_payment_rolls_as_the_fixed_one_unless_told():
    market = Market()
    market.rpi.link_to(market.zc_curve())
    saturday = Date(24, 4, 2027)

    def inflation_leg(calendar, convention):
        swap = ZeroCouponInflationSwap(SwapType.Payer, NOMINAL, TODAY, saturday, UK, MF, A365, 0.03, market.rpi, LAG,
                                       FLAT, calendar, convention, market.settings)
        swap.set_engine(market.engine)
        return swap.inflation_leg_npv()

    default = inflation_leg(None, None)
    assert default == inflation_leg(UK, MF)
    assert default != inflation_leg(UK, UNADJUSTED)  # paid on the Saturday, two days' less discounting
    assert default != inflation_leg(Calendar.weekends_only(), BusinessDayConvention.Preceding)


def test_date_steps_out_of_range_are_refused():
    # the start less the observation lag leaves 1901
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"Date's serial number \(\d+\) outside allowed range"):
        zero_coupon(Market(), start=Date(15, 1, 1901), maturity=Date(15, 1, 1905))
    # a year-on-year coupon observed 150 years back
    market = Market()
    schedule = yoy_schedule(TODAY, Date(15, 4, 2029))
    swap = YearOnYearInflationSwap(SwapType.Payer, NOMINAL, schedule, 0.03, A365, schedule, market.yoy_index(),
                                   Period(12 * 150, "Months"), FLAT, 0.0, A365, UK, MF, market.settings)
    swap.set_engine(market.engine)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"leg #2: Date's serial number \(-?\d+\) outside"):
        swap.npv()


# ---- year-on-year swap -------------------------------------------------------

def test_year_on_year_without_engine():
    market = Market()
    swap = year_on_year(market, market.yoy_index(), rate=0.031, spread=0.002)
    assert (swap.fixed_rate(), swap.spread()) == (0.031, 0.002)
    for priced in (swap.npv, swap.calculate, swap.results, swap.fair_rate, swap.fair_spread, swap.fixed_leg_npv,
                   swap.yoy_leg_npv):
        with pytest.raises(orvane.OrvaneError, match=LOCATED + "null pricing engine$"):
            priced()


def test_year_on_year_round_trip_and_fair_values():
    market = Market()
    index = market.yoy_index()
    index.link_to(market.yoy_curve(index))
    for years in (1, 4, 10):
        swap = year_on_year(market, index, rate=YOY_RATES[years - 1], end=market.maturity(years))
        assert swap.price(market.engine) == pytest.approx(0.0, abs=1e-10 * NOMINAL)
        assert swap.fair_rate() == pytest.approx(YOY_RATES[years - 1], abs=1e-10)
    off = year_on_year(market, index, rate=0.02, spread=0.001)
    off.set_engine(market.engine)
    assert abs(off.npv()) > 1000.0
    at_rate = year_on_year(market, index, rate=off.fair_rate(), spread=0.001)
    assert at_rate.price(market.engine) == pytest.approx(0.0, abs=1e-10 * NOMINAL)
    at_spread = year_on_year(market, index, rate=0.02, spread=off.fair_spread())
    assert at_spread.price(market.engine) == pytest.approx(0.0, abs=1e-10 * NOMINAL)


@pytest.mark.parametrize("rates", [[0.51], [0.60], [0.03, 0.70]], ids=str)
def test_year_on_year_quotes_above_fifty_percent_build_and_reprice(rates):
    market = Market()
    index = market.yoy_index()
    index.link_to(market.yoy_curve(index, rates=rates))
    for years, quote in enumerate(rates, start=1):
        swap = year_on_year(market, index, rate=quote, end=market.maturity(years))
        assert swap.price(market.engine) == pytest.approx(0.0, abs=1e-10 * NOMINAL)
        assert swap.fair_rate() == pytest.approx(quote, abs=1e-10)


def test_year_on_year_curve_inside_the_first_bracket_keeps_its_bits():
    market = Market()
    assert [rate for _, rate in market.yoy_curve(market.yoy_index()).nodes()] == [
        0.04, 0.031, 0.03202040538709619, 0.03306204892093366, 0.034122066164350005, 0.035214235111252844,
        0.03632469557484118, 0.03746037897520449, 0.03861119331528849, 0.03981463873392762, 0.04103032099721671]


def test_year_on_year_payer_pays_fixed():
    market = Market()
    index = market.yoy_index()
    index.link_to(market.yoy_curve(index))
    payer = year_on_year(market, index, SwapType.Payer, rate=0.02)
    receiver = year_on_year(market, index, SwapType.Receiver, rate=0.02)
    assert payer.price(market.engine) == pytest.approx(-receiver.price(market.engine), rel=1e-13)
    assert payer.fixed_leg_npv() < 0 < payer.yoy_leg_npv()
    assert payer.yoy_leg_npv() == pytest.approx(-receiver.yoy_leg_npv(), rel=1e-13)
    assert payer.fair_rate() == pytest.approx(receiver.fair_rate(), rel=1e-13)
    assert payer.fair_spread() == pytest.approx(receiver.fair_spread(), rel=1e-13)
    assert payer.results().npv == payer.npv()


def test_expired_year_on_year_has_no_fair_values():
    market = Market()
    swap = year_on_year(market, market.yoy_index(), start=Date(15, 4, 2020), end=Date(15, 4, 2022))
    swap.set_engine(market.engine)
    assert swap.npv() == 0.0
    for fair in (swap.fair_rate, swap.fair_spread):
        with pytest.raises(orvane.OrvaneError, match=LOCATED + "result not available$"):
            fair()


def test_year_on_year_arguments_are_checked_in_order():
    market = Market()
    schedule = yoy_schedule(TODAY, Date(15, 4, 2029))
    with pytest.raises(TypeError, match="yoy_schedule"):
        YearOnYearInflationSwap(SwapType.Payer, NOMINAL, schedule, 0.03, A365, "not a schedule", market.yoy_index(),
                                LAG, FLAT, 0.0, A365, UK, MF, market.settings)
    with pytest.raises(TypeError, match="yoy_index"):
        YearOnYearInflationSwap(SwapType.Payer, NOMINAL, schedule, 0.03, A365, schedule, market.rpi,
                                LAG, FLAT, 0.0, A365, UK, MF, market.settings)
    with pytest.raises(TypeError, match="payment_calendar"):
        YearOnYearInflationSwap(SwapType.Payer, NOMINAL, schedule, 0.03, A365, schedule, market.yoy_index(),
                                LAG, FLAT, 0.0, A365, None, MF, market.settings)


# ---- inputs that could only price to NaN or infinity -------------------------

NAN, INF = math.nan, math.inf
ZC, YOY = "zero-coupon inflation swap", "year-on-year inflation swap"


def zc_with(**change):
    return lambda market: zero_coupon(market, **change)


def yoy_with(**change):
    return lambda market: year_on_year(market, market.yoy_index(), **change)


# (id, build(market), message after the location)
NON_FINITE = [
    ("zc NaN nominal", zc_with(nominal=NAN), f"{ZC} nominal must be finite, not NaN"),
    ("zc NaN fixed rate", zc_with(rate=NAN), f"{ZC} fixed rate must be finite, not NaN"),
    ("zc infinite fixed rate", zc_with(rate=INF), f"{ZC} fixed rate must be finite, not inf"),
    ("zc -infinite fixed rate", zc_with(rate=-INF), f"{ZC} fixed rate must be finite, not -inf"),
    ("zc nominal before rate", zc_with(nominal=INF, rate=NAN), f"{ZC} nominal must be finite, not inf"),
    ("yoy NaN nominal", yoy_with(nominal=NAN), f"{YOY} nominal must be finite, not NaN"),
    ("yoy infinite nominal", yoy_with(nominal=INF), f"{YOY} nominal must be finite, not inf"),
    ("yoy -infinite nominal", yoy_with(nominal=-INF), f"{YOY} nominal must be finite, not -inf"),
    ("yoy NaN fixed rate", yoy_with(rate=NAN), f"{YOY} fixed rate must be finite, not NaN"),
    ("yoy infinite fixed rate", yoy_with(rate=INF), f"{YOY} fixed rate must be finite, not inf"),
    ("yoy NaN spread", yoy_with(spread=NAN), f"{YOY} spread must be finite, not NaN"),
    ("yoy -infinite spread", yoy_with(spread=-INF), f"{YOY} spread must be finite, not -inf"),
    ("yoy nominal before rate and spread", yoy_with(nominal=NAN, rate=INF, spread=NAN),
     f"{YOY} nominal must be finite, not NaN"),
    ("yoy rate before spread", yoy_with(rate=-INF, spread=NAN), f"{YOY} fixed rate must be finite, not -inf"),
]


@pytest.mark.parametrize("build, message", [c[1:] for c in NON_FINITE], ids=[c[0] for c in NON_FINITE])
def test_a_non_finite_input_is_refused_naming_it(build, message):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + message + "$"):
        build(Market())


@pytest.mark.parametrize("rate", [-1.0, -1.5, -3.0])
def test_a_zero_coupon_fixed_rate_at_or_below_minus_100_percent_is_refused_naming_it(rate):
    # (1 + K)^T of a base at or below zero: NaN, or a sign that flips with T
    market = Market()
    with pytest.raises(orvane.OrvaneError, match=LOCATED + f"{ZC} fixed rate must be above -1 for a positive "
                       f"compound factor, not {rate:g}$"):
        zero_coupon(market, rate=rate)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + f"{ZC} nominal must be finite, not NaN$"):
        zero_coupon(market, rate=rate, nominal=NAN)


def test_finite_extremes_still_build_and_price():
    market = Market()
    index = market.yoy_index()
    index.link_to(market.yoy_curve(index))
    swap = year_on_year(market, index, rate=-0.5, spread=1e3, nominal=0.0)
    assert swap.price(market.engine) == 0.0
    market.rpi.link_to(market.zc_curve())
    assert math.isfinite(zero_coupon(market, rate=-0.5, nominal=-1e6).price(market.engine))
    # the rate just above -100% still builds and prices
    assert math.isfinite(zero_coupon(market, rate=-1.0 + 2.0**-52).price(market.engine))


def test_signatures():
    assert list(inspect.signature(ZeroCouponInflationSwap).parameters) == [
        "swap_type", "nominal", "start_date", "maturity", "fixed_calendar", "fixed_convention", "day_counter",
        "fixed_rate", "inflation_index", "observation_lag", "observation_interpolation", "inflation_calendar",
        "inflation_convention", "settings"]
    assert list(inspect.signature(YearOnYearInflationSwap).parameters) == [
        "swap_type", "nominal", "fixed_schedule", "fixed_rate", "fixed_day_count", "yoy_schedule", "yoy_index",
        "observation_lag", "interpolation", "spread", "yoy_day_count", "payment_calendar", "payment_convention",
        "settings"]
    assert str(inspect.signature(DiscountingSwapEngine)) == "(discount, settings)"
    assert "Payer pays inflation" in ZeroCouponInflationSwap.__doc__
    assert "Payer pays fixed" in YearOnYearInflationSwap.__doc__
