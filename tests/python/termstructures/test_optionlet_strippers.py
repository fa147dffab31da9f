"""Optionlet stripping: OptionletStripper1, OptionletStripper2 and StrippedOptionletAdapter."""
import pytest

from cap_market import A365, FOLLOWING, STRIKES, TARGET, TENORS, TODAY, VOLS, Market
from orvane import OrvaneError
from orvane.indexes import Estr
from orvane.pricingengines import BlackCapFloorEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    CapFloorTermVolCurve,
    CapFloorTermVolSurface,
    OptionletStripper1,
    OptionletStripper2,
    OptionletVolatilityStructure,
    StrippedOptionletAdapter,
    VolatilityType,
)
from orvane.time import Date, DayCounter, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
LN = VolatilityType.ShiftedLognormal


@pytest.fixture
def market():
    return Market()


def stripper(market, surface=None, **kw):
    return OptionletStripper1(surface or market.term_surface(), market.index, LN, **kw)


def test_a_pinned_surface_strips_but_cannot_feed_the_adapter(market):
    pinned = CapFloorTermVolSurface(TODAY, TARGET, FOLLOWING, TENORS, STRIKES, VOLS, A365)
    s = stripper(market, pinned)
    with pytest.raises(OrvaneError, match=LOCATED + "settlement days not provided for this instance$"):
        StrippedOptionletAdapter(s, market.settings)
    adapter = StrippedOptionletAdapter(stripper(market), market.settings)
    assert isinstance(adapter, OptionletVolatilityStructure)
    assert adapter.reference_date() == TARGET.advance(TODAY, 2, "Days", FOLLOWING, False)


@pytest.mark.parametrize("options, error, message", [
    ({"max_iter": 0}, OrvaneError, LOCATED + "accuracy and maximum iterations must be positive$"),
    ({"accuracy": 0.0}, OrvaneError, LOCATED + "accuracy and maximum iterations must be positive$"),
    ({"accuracy": float("nan")}, OrvaneError, LOCATED + "accuracy and maximum iterations must be positive$"),
    ({"max_iter": -1}, OverflowError, None),
    ({"switch_strike": float("inf")}, OrvaneError, LOCATED + "switch strike must be finite$"),
    ({"displacement": -0.01}, OrvaneError, LOCATED + "displacement must be finite and nonnegative$"),
    ({"optionlet_frequency": "6M"}, TypeError, "optionlet_frequency"),
], ids=["max-iter-0", "accuracy-0", "accuracy-nan", "max-iter-negative", "switch-inf", "displacement",
        "frequency-type"])
def test_stripper_options_are_checked(market, options, error, message):
    with pytest.raises(error, match=message):
        stripper(market, **options)


def test_displacement_is_refused_with_normal_volatilities(market):
    with pytest.raises(OrvaneError, match=LOCATED + "non-null displacement is not allowed with Normal model$"):
        OptionletStripper1(market.term_surface(), market.index, VolatilityType.Normal, displacement=0.01)


def test_the_adapter_refuses_anything_but_a_stripper(market):
    with pytest.raises(TypeError, match="^expected OptionletStripper1 or OptionletStripper2$"):
        StrippedOptionletAdapter(market.term_surface(), market.settings)
    with pytest.raises(TypeError, match="settings"):  # settings is examined first
        StrippedOptionletAdapter(market.term_surface(), 1.0)


def test_a_given_switch_strike_is_returned_without_stripping(market):
    # Term volatilities collapsing from 50% to 5% leave a negative caplet price: the strip itself fails.
    collapsing = market.term_surface([[0.5] * 5, [0.05] * 5], TENORS[:2])
    with pytest.raises(OrvaneError, match=LOCATED + r"the 18M floor .*: option price \(-[\d.]+\) must be non-negative$"):
        stripper(market, collapsing).switch_strike()
    fixed = stripper(market, collapsing, switch_strike=0.03)
    assert fixed.switch_strike() == 0.03
    with pytest.raises(OrvaneError):
        fixed.atm_optionlet_rates()  # a failed strip is retried, and fails again


NUMBER = r"[\d.]+"


# Term volatilities falling from 1Y to 2Y (the 18M cap interpolated between them), and a search cut short:
# the refusal names the caps (or floors) whose price difference the optionlet is, then the inversion's message.
@pytest.mark.parametrize("vols, volatility_type, options, message", [
    ([[0.5] * 5, [0.05] * 5], LN, {},
     rf"the 18M floor at strike 0\.01 \(term volatility 0\.278{NUMBER}, price {NUMBER}\) is cheaper than the 12M "
     rf"floor \(term volatility 0\.5, price {NUMBER}\): no non-negative optionlet fills the gap: "
     rf"option price \(-{NUMBER}\) must be non-negative"),
    ([[0.5] * 5, [0.05] * 5], LN, {"switch_strike": 0.0},
     rf"the 18M cap at strike 0\.01 \(term volatility 0\.278{NUMBER}, price {NUMBER}\) exceeds the 12M cap "
     rf"\(term volatility 0\.5, price {NUMBER}\) by {NUMBER}, less than the intrinsic value {NUMBER} of the "
     rf"optionlet between them: negative complementary-option price .*"),
    ([[0.012] * 5, [0.003] * 5], VolatilityType.Normal, {},
     rf"the 18M floor at strike 0\.01 \(term volatility 0\.0075{NUMBER}, price {NUMBER}\) is cheaper than the "
     rf"12M floor \(term volatility 0\.012, price {NUMBER}\): no non-negative optionlet fills the gap: "
     rf"invalid normal implied-volatility inputs"),
    ([[0.2] * 5, [0.22] * 5], LN, {"max_iter": 3},
     rf"cannot imply the volatility of the optionlet of the 12M floor at strike 0\.01 \(term volatility 0\.2\), "
     rf"priced {NUMBER}: maximum number of function evaluations \(3\) exceeded"),
], ids=["falling-lognormal", "falling-caps-in-the-money", "falling-normal", "few-iterations"])
def test_a_refused_strip_names_the_caps_and_why(market, vols, volatility_type, options, message):
    s = OptionletStripper1(market.term_surface(vols, TENORS[:2]), market.index, volatility_type, **options)
    with pytest.raises(OrvaneError, match=LOCATED + message + "$"):
        s.atm_optionlet_rates()


def test_the_floating_switch_strike_is_the_mean_atm_caplet_rate(market):
    s = stripper(market)
    rates = s.atm_optionlet_rates()
    assert len(rates) == 19  # 1Y to 10Y every six months
    assert s.switch_strike() == pytest.approx(sum(rates) / len(rates), rel=1e-14)
    # A flat 3% continuous Act/365 curve gives simple Act/360 6M forwards near 3% * 360/365.
    assert all(0.0297 < r < 0.0299 for r in rates)


def test_the_strip_reruns_after_a_quote_or_curve_moves(market):
    quotes = [[SimpleQuote(v) for v in row] for row in VOLS]
    surface = CapFloorTermVolSurface.moving_with_quotes(2, TARGET, FOLLOWING, TENORS, STRIKES, quotes, A365,
                                                        market.settings)
    s = stripper(market, surface)
    adapter = StrippedOptionletAdapter(s, market.settings)
    date = TARGET.advance(TODAY, 3, "Years", FOLLOWING, False)
    before_vol = adapter.volatility_date(date, 0.03)
    before_rates = s.atm_optionlet_rates()
    quotes[2][2].set_value(0.22)
    assert adapter.volatility_date(date, 0.03) != before_vol
    market.rate.set_value(0.04)
    assert s.atm_optionlet_rates()[0] > before_rates[0] + 0.009


def test_a_black_engine_on_the_adapter_reprices_the_quoted_caps(market):
    adapter = StrippedOptionletAdapter(stripper(market), market.settings)
    adapter.enable_extrapolation()  # the 10Y cap's last caplet fixes at the adapter's end
    on_adapter = BlackCapFloorEngine(adapter, market.curve)
    flat_quote = SimpleQuote(0.2)
    flat = BlackCapFloorEngine.with_flat_vol(market.curve, flat_quote, A365, 0.0, market.settings)
    for i, tenor in enumerate(TENORS):
        for j, strike in enumerate(STRIKES):
            cap = market.cap(i + 1, strike)
            flat_quote.set_value(VOLS[i][j])
            quoted = cap.price(flat)
            assert cap.price(on_adapter) == pytest.approx(quoted, rel=1e-6, abs=1e-9), (tenor, strike)


@pytest.mark.parametrize("today", [Date(14, 8, 2019), Date(27, 8, 2019), Date(27, 8, 2021)],
                         ids=["spot-16-aug-2019", "spot-29-aug-2019", "spot-31-aug-2021"])
def test_the_adapter_reprices_caps_from_a_month_end_spot(today):
    # From a spot on the 29th or 31st the 18-month cap's coupons end on the 28th: the strip must still nest.
    market = Market(today=today)
    years, strikes = [1, 2, 3, 5, 7, 10], [0.02, 0.03, 0.04]
    vols = [[0.30, 0.27, 0.28], [0.28, 0.25, 0.26], [0.27, 0.24, 0.25],
            [0.25, 0.22, 0.23], [0.24, 0.21, 0.22], [0.23, 0.21, 0.215]]
    surface = market.term_surface(vols, [Period(n, "Years") for n in years], strikes)
    adapter = StrippedOptionletAdapter(stripper(market, surface), market.settings)
    adapter.enable_extrapolation()
    on_adapter = BlackCapFloorEngine(adapter, market.curve)
    flat_quote = SimpleQuote(0.2)
    flat = BlackCapFloorEngine.with_flat_vol(market.curve, flat_quote, A365, 0.0, market.settings)
    for i, n in enumerate(years):
        for j, strike in enumerate(strikes):
            cap = market.cap(n, strike)
            flat_quote.set_value(vols[i][j])
            assert cap.price(on_adapter) == pytest.approx(cap.price(flat), rel=1e-6), (n, strike)


def test_the_adapter_ends_at_the_last_caplet_fixing(market):
    adapter = StrippedOptionletAdapter(stripper(market), market.settings)
    engine = BlackCapFloorEngine(adapter, market.curve)
    assert market.cap(10, 0.03).price(engine) > 0.0  # its last caplet fixes on the adapter's last date
    beyond = market.cap(10, 0.03, Period(1, "Months"))
    with pytest.raises(OrvaneError, match=LOCATED + r"date \(\d{4}-\d\d-\d\d\) is past max curve date"):
        beyond.price(engine)
    adapter.enable_extrapolation()
    assert beyond.npv() > 0.0


def test_second_stage_corrects_to_the_atm_curve(market):
    first = stripper(market)
    atm = CapFloorTermVolCurve.moving(2, TARGET, FOLLOWING, TENORS, [SimpleQuote(v) for v in
                                                                     (0.2 - 0.003 * i for i in range(10))],
                                      A365, market.settings)
    second = OptionletStripper2(first, atm)
    spreads, prices, strikes = second.spreads_vol(), second.atm_cap_floor_prices(), second.atm_cap_floor_strikes()
    assert len(spreads) == len(prices) == len(strikes) == len(TENORS)
    assert all(p > 0.0 for p in prices)
    adapter = StrippedOptionletAdapter(second, market.settings)
    adapter.enable_extrapolation()
    engine = BlackCapFloorEngine(adapter, market.curve)
    flat_quote = SimpleQuote(0.2)
    flat = BlackCapFloorEngine.with_flat_vol(market.curve, flat_quote, A365, 0.0, market.settings)
    for i, tenor in enumerate(TENORS):
        cap = market.cap(i + 1, strikes[i])
        flat_quote.set_value(0.2 - 0.003 * i)
        assert cap.price(engine) == pytest.approx(cap.price(flat), rel=1e-6), tenor


def test_second_stage_refuses_a_normal_first_stage_and_other_classes(market):
    atm = CapFloorTermVolCurve.moving(2, TARGET, FOLLOWING, TENORS[:2], [SimpleQuote(0.2), SimpleQuote(0.21)],
                                      A365, market.settings)
    normal = OptionletStripper1(market.term_surface([[v * 0.05 for v in row] for row in VOLS]), market.index,
                                VolatilityType.Normal)
    with pytest.raises(OrvaneError, match=LOCATED + "OptionletStripper2 requires shifted-lognormal volatility$"):
        OptionletStripper2(normal, atm)
    with pytest.raises(TypeError, match="atm_curve"):
        OptionletStripper2(stripper(market), market.term_surface())
    other_days = CapFloorTermVolCurve.moving(2, TARGET, FOLLOWING, TENORS[:2], [SimpleQuote(0.2), SimpleQuote(0.21)],
                                             DayCounter.actual360(), market.settings)
    with pytest.raises(OrvaneError, match=LOCATED + "different day counters provided$"):
        OptionletStripper2(stripper(market), other_days)


def test_overnight_stripper_needs_its_frequency(market):
    estr = Estr(market.curve, market.settings)
    s = OptionletStripper1.overnight(market.term_surface(), estr, LN, Period(3, "Months"), switch_strike=0.03)
    assert s.switch_strike() == 0.03
    with pytest.raises(TypeError):
        OptionletStripper1.overnight(market.term_surface(), estr, LN, None)


OVERNIGHT_NOTE = (r"; an overnight index strips one-day caplets, which a surface of longer tenors does not give: "
                  r"strip overnight caps' volatilities from an IBOR-style surface$")


@pytest.mark.parametrize("step, row, message", [
    (Period(3, "Months"), "9M", r"does not nest in the longest cap: the caplet step \(optionlet frequency 3M\) must be "
                                r"the index tenor \(1D\)" + OVERNIGHT_NOTE),
    (Period(6, "Months"), "18M", r"does not nest in the longest cap: the caplet step \(optionlet frequency 6M\) must "
                                 r"be the index tenor \(1D\)" + OVERNIGHT_NOTE),
], ids=["3M", "6M"])
def test_an_overnight_stripper_on_a_term_surface_says_what_it_strips(market, step, row, message):
    # the stripper works on the overnight index's one-day view
    s = OptionletStripper1.overnight(market.term_surface(), Estr(market.curve, market.settings), LN, step)
    with pytest.raises(OrvaneError, match=LOCATED + rf"cap for optionlet tenor {row} {message}"):
        s.atm_optionlet_rates()


def test_an_overnight_stripper_with_daily_steps_cannot_reach_a_tenor_in_years(market):
    # 3650 days may fall short of 10 years or not: the steps are refused at construction
    with pytest.raises(OrvaneError, match=LOCATED + r"undecidable comparison between capfloor length 3650D and surface "
                                                    r"tenor 10Y$"):
        OptionletStripper1.overnight(market.term_surface(), Estr(market.curve, market.settings), LN,
                                     Period(1, "Days"))


def test_a_caplet_step_longer_than_the_index_tenor_is_refused_by_name(market):
    # 1Y steps over a 6M index: the 3Y cap holds two coupons more than the 2Y cap
    s = stripper(market, optionlet_frequency=Period(1, "Years"))
    with pytest.raises(OrvaneError, match=LOCATED + r"cap for optionlet tenor 3Y does not nest in the longest cap: "
                       r"the caplet step \(optionlet frequency 1Y\) must be the index tenor \(6M\)$"):
        s.atm_optionlet_rates()
    assert "The step must be the index tenor" in OptionletStripper1.__doc__


@pytest.mark.parametrize("count, unit, step, first_cap", [
    (3, "Months", "3M", "6M"),
    (2, "Months", "2M", "4M"),
    (1, "Months", "1M", "2M"),
    (13, "Weeks", "13W", "26W"),
], ids=["3M", "2M", "1M", "13W"])
def test_a_caplet_step_shorter_than_the_index_tenor_is_refused_by_name(market, count, unit, step, first_cap):
    # the first cap, two steps long, holds no 6M coupon past the spot one
    s = stripper(market, optionlet_frequency=Period(count, unit))
    with pytest.raises(OrvaneError, match=LOCATED + rf"cap for optionlet tenor {first_cap} has no floating coupon: "
                       rf"the caplet step \(optionlet frequency {step}\) must be the index tenor \(6M\)$"):
        s.atm_optionlet_rates()


def test_second_stage_serves_a_flat_curve_whose_caps_share_an_atm_strike():
    # From 5 March 2025 the 1Y and 2Y caps on the flat curve have one at-the-money rate, bit for bit.
    market = Market(today=Date(5, 3, 2025))
    vols = [0.2 - 0.003 * i for i in range(len(TENORS))]
    atm = CapFloorTermVolCurve.moving(2, TARGET, FOLLOWING, TENORS, [SimpleQuote(v) for v in vols], A365,
                                      market.settings)
    second = OptionletStripper2(stripper(market), atm)
    strikes, spreads = second.atm_cap_floor_strikes(), second.spreads_vol()
    assert strikes[0] == strikes[1] and len(set(strikes)) == len(TENORS) - 1
    adapter = StrippedOptionletAdapter(second, market.settings)
    adapter.enable_extrapolation()
    for tenor in (Period(6, "Months"), Period(1, "Years"), Period(18, "Months"), Period(10, "Years")):
        assert adapter.volatility(tenor, strikes[0]) > 0.0
        assert adapter.smile_section_tenor(tenor).volatility(strikes[0]) > 0.0
    engine = BlackCapFloorEngine(adapter, market.curve)
    flat_quote = SimpleQuote(0.2)
    flat = BlackCapFloorEngine.with_flat_vol(market.curve, flat_quote, A365, 0.0, market.settings)
    misses = []
    for i, vol in enumerate(vols):
        cap = market.cap(i + 1, strikes[i])
        flat_quote.set_value(vol)
        misses.append(cap.price(engine) / cap.price(flat) - 1.0)
    # The shared node keeps the 1Y spread: the 1Y cap and every cap of its own strike reprice ...
    assert all(abs(m) < 1e-6 for i, m in enumerate(misses) if i != 1), misses
    # ... and the 2Y cap reads the 1Y spread on its first caplets, below its own.
    assert spreads[1] > spreads[0] and -0.01 < misses[1] < -1e-4
