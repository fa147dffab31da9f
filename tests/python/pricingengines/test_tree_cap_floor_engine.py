import math

import pytest

from orvane import OrvaneError
from orvane.cashflows import IborLeg
from orvane.instruments import CapFloor
from orvane.models import CalibrationErrorType, HullWhite
from orvane.optimization import EndCriteria, LevenbergMarquardt, Simplex
from orvane.pricingengines import BlackCapFloorEngine, CapHelper, TreeCapFloorEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import VolatilityType
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period, Schedule
from short_rate_market import A365, Market, market, model  # noqa: F401 - shared fixtures

NO_ENGINE = r"^core/.*: no model pricing engine set on the cap helper$"
GRID = r"^grid times must be finite, non-negative and nonempty$"


def test_modules_and_registration_order():
    import orvane.pricingengines as pe

    assert CapHelper.__module__ == "orvane.models"
    assert TreeCapFloorEngine.__module__ == "orvane.pricingengines"
    names = pe.__all__
    assert names.index("CapHelper") == names.index("TreeCapFloorEngine") + 1


@pytest.mark.parametrize(
    "length, vol, vol_type, shift, message",
    [
        (0, math.nan, VolatilityType.Normal, math.nan, "cap length must be positive"),
        (3, 0.2, VolatilityType.ShiftedLognormal, math.inf, "cap shift must be finite"),
        (3, 0.2, VolatilityType.Normal, 0.01, "normal cap shift must be zero"),
        (3, -0.01, VolatilityType.ShiftedLognormal, 0.0, "cap volatility must be finite and non-negative"),
        (3, math.nan, VolatilityType.ShiftedLognormal, 0.0, "cap volatility must be finite and non-negative"),
    ],
    ids=["zero-length-first", "inf-shift", "normal-shift", "negative-vol", "nan-vol"],
)
def test_cap_helper_checks_in_order(market, length, vol, vol_type, shift, message):
    with pytest.raises(OrvaneError, match=rf"^core/.*: {message}$"):
        CapHelper(Period(length, "Years"), SimpleQuote(vol), market.index, Frequency.Annual, A365, False,
                  market.curve, CalibrationErrorType.PriceError, vol_type, shift)


def test_a_normal_helper_without_shift_is_accepted(market):
    helper = market.cap_helper(vol=0.01, volatility_type=VolatilityType.Normal)
    assert helper.market_value() > 0.0


def test_cap_helper_dates_past_2199_fail_cleanly(market):
    with pytest.raises(OrvaneError, match=r"^core/.*: invalid cap helper dates or schedule$"):
        market.cap_helper(years=180)


def test_black_price_checks_its_volatility(market):
    helper = market.cap_helper()
    assert helper.black_price(0.0) >= 0.0
    assert helper.black_price(0.3) > helper.black_price(0.2) > 0.0
    with pytest.raises(OrvaneError, match=r"^core/.*: cap volatility must be finite and non-negative$"):
        helper.black_price(-0.01)


def test_market_value_follows_the_quote(market):
    quote = SimpleQuote(0.2)
    helper = market.cap_helper(quote=quote)
    first = helper.market_value()
    assert helper.market_value() == first == helper.black_price(0.2)
    quote.set_value(0.25)
    assert helper.market_value() == helper.black_price(0.25) > first
    quote.set_value(-0.1)
    with pytest.raises(OrvaneError, match=r"calibration volatility must be finite and non-negative$"):
        helper.calibration_error()


def test_model_value_needs_a_tree_engine(market, model):
    helper = market.cap_helper()
    with pytest.raises(OrvaneError, match=NO_ENGINE):
        helper.model_value()
    with pytest.raises(OrvaneError, match=NO_ENGINE):
        helper.calibration_error()
    helper.set_tree_engine(TreeCapFloorEngine(model, 50))
    assert helper.model_value() > 0.0
    assert math.isfinite(helper.calibration_error())


def test_mandatory_times_are_the_cap_coupon_times(market, model):
    helper = market.cap_helper(years=3)
    times = helper.mandatory_times()
    assert isinstance(times, list) and times
    assert all(0.0 < t < 3.2 for t in times)
    # the coupon times plus a fine uniform grid: the same tree resolution as 200 steps
    grid = sorted(set(times) | {0.02 * i for i in range(1, 176)})
    helper.set_tree_engine(TreeCapFloorEngine.with_time_grid(model, grid))
    on_grid = helper.model_value()
    helper.set_tree_engine(TreeCapFloorEngine(model, 200))
    assert on_grid == pytest.approx(helper.model_value(), rel=5e-3)


def test_tree_steps_are_checked(model):
    with pytest.raises(OrvaneError, match=r"^core/.*: timeSteps must be positive"):
        TreeCapFloorEngine(model, 0)
    with pytest.raises(OverflowError):
        TreeCapFloorEngine(model, -1)
    with pytest.raises(TypeError, match="model"):
        TreeCapFloorEngine(3, 10)


@pytest.mark.parametrize("times", [[], [math.inf], [-1.0], [1.0, math.nan], [0.5, -1.0]],
                         ids=["empty", "inf", "negative", "nan-second", "negative-second"])
def test_with_time_grid_refuses_unusable_times(model, times):
    with pytest.raises(OrvaneError, match=GRID):
        TreeCapFloorEngine.with_time_grid(model, times)


def test_with_time_grid_passes_negative_zero_and_checks_the_grid_end(model):
    TreeCapFloorEngine.with_time_grid(model, [-0.0, 1.0])
    with pytest.raises(OrvaneError, match=r"^core/.*: positive grid end required$"):
        TreeCapFloorEngine.with_time_grid(model, [0.0])


def test_a_grid_missing_a_coupon_time_fails_at_pricing(market, model):
    helper = market.cap_helper()
    helper.set_tree_engine(TreeCapFloorEngine.with_time_grid(model, [0.25, 5.0]))
    with pytest.raises(OrvaneError):
        helper.model_value()


def test_calibrate_caps_with_zero_steps_leaves_the_helpers_untouched(market, model):
    helper = market.cap_helper()
    with pytest.raises(OrvaneError, match=r"^core/.*: timeSteps must be positive"):
        model.calibrate_caps([helper], LevenbergMarquardt(), EndCriteria(100, None, 1e-8, 1e-8, None), False, 0)
    with pytest.raises(OrvaneError, match=NO_ENGINE):
        helper.model_value()


def test_calibrate_caps_fits_one_cap_with_sigma_only(market, model):
    helper = market.cap_helper(years=3, vol=0.22, error_type=CalibrationErrorType.PriceError)
    model.calibrate_caps([helper], Simplex(0.005), EndCriteria(400, 100, 1e-10, 1e-10, None), True, 40)
    assert model.a() == 0.1
    assert abs(helper.calibration_error()) < 1e-6
    assert helper.model_value() == pytest.approx(helper.market_value(), abs=1e-6)


@pytest.mark.parametrize("today", [(15, 1, 2024), (16, 1, 2024)], ids=["fixed-today", "fixed-yesterday"])
def test_a_caplet_that_has_fixed_is_worth_its_known_payoff(today):
    # 6M Euribor fixed at 6% on 15 January for the period 17 January - 17 July 2024
    market = Market(today=Date(*today))
    market.index.add_fixing(Date(15, 1, 2024), 0.06)
    leg = IborLeg(Schedule(Date(17, 1, 2024), Date(17, 7, 2024), Frequency.Semiannual, Calendar.target(),
                           BusinessDayConvention.ModifiedFollowing), market.index).with_notional(1.0)
    discounted = DayCounter.actual360().year_fraction(Date(17, 1, 2024), Date(17, 7, 2024)) * (
        market.curve.discount_date(Date(17, 7, 2024)))
    tree = TreeCapFloorEngine(HullWhite(market.curve, 0.1, 0.01), 200)
    black = BlackCapFloorEngine.with_flat_vol(market.curve, SimpleQuote(0.2), A365, 0.0, market.settings)
    values = {}
    for kind, strike, payoff in (("cap", 0.05, 0.01), ("floor", 0.07, 0.01), ("floor", 0.05, 0.0),
                                 ("cap", 0.07, 0.0)):
        instrument = getattr(CapFloor, kind)(leg, [strike], market.settings)
        instrument.set_tree_engine(tree)
        values[kind, strike] = instrument.npv()
        assert values[kind, strike] == pytest.approx(payoff * discounted, abs=1e-15)
        instrument.set_black_engine(black)
        assert values[kind, strike] == pytest.approx(instrument.npv(), abs=1e-15)
    # cap - floor = the swaplet at the strike
    for strike in (0.05, 0.07):
        assert values["cap", strike] - values["floor", strike] == pytest.approx((0.06 - strike) * discounted, abs=1e-15)


def test_the_tree_values_caplets_still_to_fix_on_the_model_s_curve():
    # an index forwarding 50bp above the model's curve moves no caplet still to fix
    from orvane import Settings
    from orvane.indexes import Euribor
    from orvane.instruments import CapFloorType
    from orvane.termstructures import FlatForward

    today = Date(15, 1, 2024)
    settings = Settings()
    settings.set_evaluation_date(today)
    curve = FlatForward(today, 0.03, A365)
    model = HullWhite(curve, 0.1, 0.01)
    prices = {}
    for forwarding_rate in (0.03, 0.035):
        index = Euribor(Period(6, "Months"), FlatForward(today, forwarding_rate, A365), settings)
        for months in (1, 0):
            cap = CapFloor(CapFloorType.Cap, Period(5, "Years"), index, 0.035, Period(months, "Months"), settings)
            cap.set_tree_engine(TreeCapFloorEngine(model, 200))
            prices[forwarding_rate, months] = cap.npv()
    assert prices[0.03, 1] == prices[0.035, 1] and prices[0.03, 0] == prices[0.035, 0]
    assert [f"{prices[0.03, m]:.10f}" for m in (0, 1)] == ["0.0124680149", "0.0128107724"]
