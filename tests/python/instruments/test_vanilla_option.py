"""VanillaOption: construction, lazy valuation, expiry and the default analytic engine."""
import gc
import inspect
import itertools

import pytest

from equity_market import A365, BS_CALL, BS_PUT, CALL, ONE_YEAR, PUT, TODAY, bs_process, european, settings_on
from orvane import OrvaneError, Settings
from orvane.instruments import BermudanExercise, VanillaOption
from orvane.pricingengines import MCAmericanEngine
from orvane.processes import BlackScholesProcess
from orvane.results import Results

GREEKS = ("delta", "gamma", "theta", "vega", "rho", "dividend_rho")


def test_option_surface():
    assert VanillaOption.__module__ == "orvane.instruments"
    assert VanillaOption.__doc__.startswith(
        "A single-asset vanilla option: European by construction, American through american().")
    assert str(inspect.signature(VanillaOption)) == "(option_type, strike, expiry, settings)"
    assert VanillaOption.american.__text_signature__ == "(option_type, strike, earliest, latest, settings)"
    assert VanillaOption.american_until.__text_signature__ == "(option_type, strike, latest, settings)"
    assert VanillaOption.from_bermudan.__text_signature__ == "(option_type, strike, exercise, settings)"


@pytest.mark.parametrize("option_type, expected", [(CALL, BS_CALL), (PUT, BS_PUT)], ids=["call", "put"])
def test_analytic_price_matches_black_scholes(option_type, expected):
    option = european(option_type)
    assert option.price(bs_process()) == pytest.approx(expected, abs=1e-10)
    assert option.npv() == pytest.approx(expected, abs=1e-10)


def analytic_price(option_type, spot, strike, r, q, vol, days):
    """The analytic price, the discounted spot and the discounted strike the engine used."""
    option = VanillaOption(option_type, strike, TODAY + days, settings_on())
    price = option.price(BlackScholesProcess(spot, r, q, vol, TODAY, A365))
    a = dict(option.results().additional_results)
    return price, a["spot"] * a["dividendDiscount"], a["strike"] * a["riskFreeDiscount"]


def test_analytic_prices_never_leave_their_no_arbitrage_bounds():
    # the closed form rounds worthless options a few ulps below zero ((K - S) 2^-53) and deep ones below
    # their discounted intrinsic value; neither may come out
    grid = itertools.product([1, 30, 365, 3650], [0.01, 0.2, 1.5], [0.1, 0.5, 1.0, 2.0, 10.0], [1e-6, 1.0, 1e6],
                             [(0.0, 0.0), (0.05, 0.03), (-0.01, 0.0)], [CALL, PUT])
    for days, vol, moneyness, scale, (r, q), option_type in grid:
        spot = 100.0 * scale
        price, discounted_spot, discounted_strike = analytic_price(option_type, spot, spot * moneyness, r, q, vol,
                                                                   days)
        intrinsic = discounted_spot - discounted_strike if option_type == CALL else discounted_strike - discounted_spot
        upper = discounted_spot if option_type == CALL else discounted_strike
        assert max(intrinsic, 0.0) <= price <= upper, (days, vol, moneyness, scale, r, q, option_type, price)


@pytest.mark.parametrize("option_type, spot, strike, r, q, vol, days, expected", [
    # on the bound: were -5.55e-15, -5.55e-9 and 49.99999999999999
    (PUT, 100.0, 50.0, 0.0, 0.0, 0.2, 1, 0.0),
    (PUT, 1e8, 5e7, 0.0, 0.0, 0.2, 1, 0.0),
    (CALL, 100.0, 50.0, 0.0, 0.0, 0.2, 1, 50.0),
    # above it: as before, to the last bit
    (CALL, 100.0, 100.0, 0.05, 0.0, 0.2, 365, 10.450583572185577),
    (PUT, 100.0, 70.0, 0.0, 0.0, 0.2, 30, 1.8216983477259419e-10),
    (CALL, 1e4, 2e4, 0.03, 0.05, 0.4, 7, 1.7919251086811104e-34),
], ids=["worthless-put", "worthless-put-scaled", "deep-call", "atm-call", "far-put", "far-call"])
def test_analytic_prices_on_and_above_the_bound(option_type, spot, strike, r, q, vol, days, expected):
    assert analytic_price(option_type, spot, strike, r, q, vol, days)[0] == expected


def test_analytic_engine_gives_the_greeks_but_no_error_estimate():
    option = european(CALL)
    option.set_engine(bs_process())
    assert option.delta() == pytest.approx(0.6368306511756191, abs=1e-12)
    for greek in GREEKS:
        getattr(option, greek)()
    with pytest.raises(OrvaneError, match="error estimate not provided$"):
        option.error_estimate()
    with pytest.raises(OrvaneError, match="exerciseProbability not provided$"):
        option.exercise_probability()


def test_option_expiring_today_is_worth_zero_without_an_engine():
    option = european(CALL, expiry=TODAY)
    assert option.npv() == 0.0
    assert [getattr(option, g)() for g in GREEKS] == [0.0] * len(GREEKS)
    assert option.error_estimate() == 0.0
    with pytest.raises(OrvaneError, match="^core/.*: exerciseProbability not provided$"):
        option.exercise_probability()


def test_option_expiring_today_needs_an_engine_when_todays_events_count():
    settings = settings_on()
    settings.set_include_reference_date_events(True)
    option = european(CALL, expiry=TODAY, settings=settings)
    with pytest.raises(OrvaneError, match="^core/.*: null pricing engine$"):
        option.npv()


@pytest.mark.parametrize("with_engine", [False, True], ids=["no-engine", "engine"])
def test_expiry_is_judged_before_the_engine(with_engine):
    option = european(CALL, settings=Settings())
    if with_engine:
        option.set_engine(bs_process())
    with pytest.raises(OrvaneError, match="^core/.*: no evaluation date set: an event needs a reference date$"):
        option.npv()


def test_unexpired_option_without_an_engine():
    with pytest.raises(OrvaneError, match="^core/.*: null pricing engine$"):
        european(CALL).npv()


def test_american_window_bounds():
    VanillaOption.american(PUT, 100.0, ONE_YEAR, ONE_YEAR, settings_on())
    with pytest.raises(OrvaneError, match="^core/.*: earliest > latest exercise date$"):
        VanillaOption.american(PUT, 100.0, ONE_YEAR, ONE_YEAR - 1, settings_on())


def test_american_until_opens_in_1901_whatever_the_evaluation_date():
    # a window opening in 1901 is exercisable today: its early-exercise grid still prices
    option = VanillaOption.american_until(PUT, 100.0, ONE_YEAR, settings_on())
    assert option.price_mc_american(MCAmericanEngine(bs_process(), steps=10, samples=500, seed=7)) > 0.0


@pytest.mark.parametrize("strike", [0.0, -5.0], ids=["zero", "negative"])
def test_strike_is_stored_unchecked(strike):
    european(CALL, strike=strike)


def test_lazy_state_follows_engine_and_evaluation_date():
    settings = settings_on()
    option = european(CALL, settings=settings)
    assert not option.is_calculated()
    option.set_engine(bs_process())
    option.npv()
    assert option.is_calculated()
    option.set_engine(bs_process())
    assert not option.is_calculated()
    option.calculate()
    assert option.is_calculated()
    settings.set_evaluation_date(TODAY + 1)
    assert not option.is_calculated()
    option.calculate()
    assert option.is_calculated()


def test_results_snapshot_keeps_its_values():
    settings = settings_on()
    option = european(CALL, settings=settings)
    option.set_engine(bs_process())
    snapshot = option.results()
    assert isinstance(snapshot, Results)
    assert snapshot.npv == pytest.approx(BS_CALL, abs=1e-10)
    assert list(snapshot.additional_results) == sorted(snapshot.additional_results)
    assert all(isinstance(v, float) for v in snapshot.additional_results.values())
    settings.set_evaluation_date(ONE_YEAR + 1)
    assert option.npv() == 0.0
    assert snapshot.npv == pytest.approx(BS_CALL, abs=1e-10)


def test_failed_price_leaves_its_engine_attached():
    option = VanillaOption.american(PUT, 100.0, TODAY, ONE_YEAR, settings_on())
    with pytest.raises(OrvaneError, match="^core/.*: not an European option$"):
        option.price(bs_process())
    with pytest.raises(OrvaneError, match="not an European option$"):
        option.npv()
    assert not option.is_calculated()


def test_price_twice_recalculates_on_a_new_engine():
    option = european(CALL)
    first = option.price(bs_process())
    assert option.price(bs_process(spot=110.0)) > first


def test_engine_prices_on_its_own_curves_whatever_the_settings():
    # the process's curves start a year before the option's evaluation date: no error, its own times
    late = european(CALL, settings=settings_on(TODAY), expiry=ONE_YEAR)
    assert late.price(bs_process()) == pytest.approx(BS_CALL, abs=1e-10)


def test_option_keeps_the_engine_and_the_process_alive():
    option = european(CALL)
    option.set_engine(bs_process())
    gc.collect()
    assert option.npv() == pytest.approx(BS_CALL, abs=1e-10)


def test_from_bermudan_shares_the_exercise():
    exercise = BermudanExercise([ONE_YEAR, TODAY + 180])
    option = VanillaOption.from_bermudan(PUT, 100.0, exercise, settings_on())
    with pytest.raises(OrvaneError, match="not an European option$"):
        option.price(bs_process())


@pytest.mark.parametrize("call, arg", [
    (lambda: VanillaOption(0, 100.0, ONE_YEAR, settings_on()), "option_type"),
    (lambda: VanillaOption(CALL, "100", ONE_YEAR, settings_on()), "strike"),
    (lambda: VanillaOption(CALL, 100.0, ONE_YEAR, None), "settings"),
    (lambda: VanillaOption.from_bermudan(CALL, 100.0, [ONE_YEAR], settings_on()), "exercise"),
    (lambda: european().set_engine(european()), "process"),
    (lambda: european().set_mc_engine(bs_process()), "engine"),
], ids=["option_type", "strike", "settings", "exercise", "process", "engine"])
def test_wrong_types_name_the_argument(call, arg):
    with pytest.raises(TypeError, match=f"'{arg}'"):
        call()


def test_a_wrong_engine_class_changes_nothing():
    option = european(CALL)
    option.set_engine(bs_process())
    option.npv()
    with pytest.raises(TypeError):
        option.set_fd_engine(bs_process())
    assert option.is_calculated()


