"""How far past a no-arbitrage bound a Fourier engine's value may come out.

Each rule leaves a price that sits on a bound (deep in or out of the money) on
either side of it by its own error: a value within the rule's accuracy is put
on the bound, only one beyond it is refused, and the refusal names an engine
that prices the option. An option at its expiry (a 30/360 month end counts no
time) is worth its payoff, as the Black-Scholes engines price it.

The reference values are call prices by Lewis's single integral,
C = D (F - sqrt(FK) / pi int_0^inf Re[e^{iux} phi(u - i/2)] / (u^2 + 1/4) du),
with the characteristic function in the rotation-count-free form of Albrecher
et al. (times the log-normal jump factor for Bates), integrated on dense
24-point Gauss-Legendre panels out to where phi is below 1e-19, in double
precision; the three cases of the first test were checked against mpmath
quadrature at 30 digits (agreement to 4e-14). Puts follow by parity.
"""
import math

import pytest

from equity_market import A365, TODAY, settings_on
from orvane import OrvaneError, Settings
from orvane.instruments import OptionType, VanillaOption
from orvane.models import BatesModel, HestonModel
from orvane.pricingengines import BatesEngine, CosHestonEngine, ExponentialFittingHestonEngine
from orvane.processes import BatesProcess, HestonProcess
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward
from orvane.time import Date, DayCounter

CALL, PUT = OptionType.Call, OptionType.Put

# (kappa, theta, sigma, rho, v0), (r, q), jumps (lambda, nu, delta)
SETS = {
    "INDEX": ((2.0, 0.04, 0.6, -0.75, 0.015), (0.045, 0.013), None),  # an ordinary index fit
    "SCHOUTENS": ((0.6067, 0.0707, 0.2928, -0.7571, 0.0654), (0.03, 0.0), None),  # Schoutens et al. 2004
    "FANG_OOSTERLEE": ((1.5768, 0.0398, 0.5751, -0.5711, 0.0175), (0.0, 0.0), None),  # Fang and Oosterlee 2008
    "ANDERSEN": ((0.5, 0.04, 1.0, -0.9, 0.04), (0.0, 0.0), None),  # Andersen 2008, case I
    "STEEP": ((4.0, 0.03, 1.0, -0.9, 0.005), (0.045, 0.013), None),  # an index fit at low variance
    "BCC_SVJ": ((2.03, 0.04, 0.38, -0.57, 0.04), (0.05, 0.02), (0.59, -0.05, 0.07)),  # Bakshi, Cao and Chen 1997
    "DPS_SVJ": ((3.46, 0.008, 0.14, -0.82, 0.008), (0.045, 0.013), (0.47, -0.1, 0.05)),  # after Duffie et al. 2000
}


def scaled(name, c):
    """An expiry of a day on the set with every rate and variance parameter times c is one of c days on the set."""
    (kappa, theta, sigma, rho, v0), (r, q), jumps = SETS[name]
    return (kappa * c, theta * c, sigma * c, rho, v0 * c), (r * c, q * c), jumps


def heston_model(name, c=1.0):
    (kappa, theta, sigma, rho, v0), (r, q), _ = scaled(name, c)
    return HestonModel(HestonProcess(r, q, 100.0, v0, kappa, theta, sigma, rho, TODAY, A365))


def bates_model(name, c=1.0, jumps=True):
    (kappa, theta, sigma, rho, v0), (r, q), jumps = scaled(name, c)
    lam, nu, delta = jumps or (0.0, 0.0, 0.0)
    return BatesModel(BatesProcess(SimpleQuote(100.0), FlatForward(TODAY, r, A365), FlatForward(TODAY, q, A365), v0,
                                   kappa, theta, sigma, rho, lam if jumps else 0.0, nu, delta))


def option(option_type, strike, days):
    return VanillaOption(option_type, strike, TODAY + days, settings_on())


def parity_put(call, name, strike, days):
    _, (r, q), _ = SETS[name]
    t = days / 365.0
    return call - (100.0 * math.exp(-q * t) - strike * math.exp(-r * t))


# ---- the values that were refused although right ----

def test_the_index_fit_prices_its_short_options_at_every_order():
    # Before, orders 176 and 192 refused the put 3.5e-11 below its bound, the order-144 call was refused and COS
    # refused the 14-day put 4e-11 below its bound.
    model = heston_model("INDEX")
    put, call = option(PUT, 105.0, 1), option(CALL, 95.0, 1)
    for order in (144, 176, 192):
        assert put.price_heston(model, order) == pytest.approx(4.9906171728897087, abs=1e-8), order
    assert call.price_heston(model, 144) == pytest.approx(5.0081500264722582, abs=1e-8)
    assert option(PUT, 120.0, 14).price_cos_heston(CosHestonEngine(model)) == pytest.approx(19.842905943929048,
                                                                                           abs=1e-8)


# calls at strikes 60, 95, 105, 140 (independent quadrature, see the module docstring)
REFERENCE_CALLS = {
    ("INDEX", 1): (40.0038352238874, 5.008150026472265, 0.0, 0.0),
    ("INDEX", 14): (40.0536217359535, 5.175347156392672, 0.0021839831259224604, 0.0),
    ("INDEX", 21): (40.08037498877392, 5.31616404702035, 0.013175762747202426, 0.0),
    ("SCHOUTENS", 1): (40.00493130419023, 5.007845872846041, 2.2432767104106434e-05, 0.0),
    ("SCHOUTENS", 14): (40.06900138884767, 5.527439938489746, 0.41326208897018857, 0.0),
    ("SCHOUTENS", 21): (40.10347232037899, 5.870442499424667, 0.7184920852896941, 1.134907803738515e-13),
    ("FANG_OOSTERLEE", 1): (40.0, 5.000000000115264, 0.0, 0.0),
    ("FANG_OOSTERLEE", 14): (40.0, 5.068294426553862, 0.011332490068170387, 0.0),
    ("FANG_OOSTERLEE", 21): (40.00000000000343, 5.161210475193116, 0.0402656990372634, 0.0),
    ("BCC_SVJ", 1): (40.002739313247844, 5.0115849389387215, 0.00045862488447090627, 8.906143632246158e-11),
    ("BCC_SVJ", 14): (40.03827534641644, 5.356371260182534, 0.1871232789835694, 3.837171822923336e-08),
    ("BCC_SVJ", 21): (40.05735256593978, 5.606015137864084, 0.3768387169476515, 1.6556620713002578e-07),
}
STRIKES = (60.0, 95.0, 105.0, 140.0)


def test_realistic_sets_price_every_short_option_without_refusal():
    # Before, 34 of these 320 values were refused (analytic 192 at a day, COS at three weeks, Bates 144 at a day),
    # each right to 1e-8.
    for (name, days), calls in REFERENCE_CALLS.items():
        if SETS[name][2]:
            engines = {f"bates {n}": (lambda o, e=BatesEngine(bates_model(name), n): o.price_bates(e))
                       for n in (144, 192)}
        else:
            model = heston_model(name)
            cos, fitted = CosHestonEngine(model), ExponentialFittingHestonEngine(model)
            engines = {f"analytic {n}": (lambda o, n=n: o.price_heston(model, n)) for n in (144, 176, 192)}
            engines["cos"] = lambda o: o.price_cos_heston(cos)
            engines["exponential fitting"] = lambda o: o.price_exponential_fitting_heston(fitted)
        for strike, call in zip(STRIKES, calls):
            for option_type, expected in ((CALL, call), (PUT, parity_put(call, name, strike, days))):
                o = option(option_type, strike, days)
                for engine, price in engines.items():
                    value = price(o)
                    assert value >= 0.0
                    # the Laguerre rules' accuracy at a day, where phi decays slowly, is about 1e-6
                    assert value == pytest.approx(expected, abs=2e-6 if days == 1 else 1e-7), (name, days, strike,
                                                                                                 engine)


# ---- what a refusal names prices the option ----

def refusal(price):
    with pytest.raises(OrvaneError) as raised:
        price()
    message = str(raised.value)
    assert " is outside the no-arbitrage bounds [" in message
    return message.split("]: ", 1)[1]


def test_each_refusal_names_an_engine_that_prices_the_option():
    steep = heston_model("STEEP")
    far = option(CALL, 102.5, 2)
    assert refusal(lambda: far.price_heston(steep, 192)) == "use the COS Heston engine"
    assert far.price_cos_heston(CosHestonEngine(steep)) == pytest.approx(0.0, abs=1e-8)

    schoutens = heston_model("SCHOUTENS")
    day = option(CALL, 110.0, 1)
    assert refusal(lambda: day.price_heston(schoutens, 64)) == "raise the integration order (now 64, at most 192)"
    assert day.price_heston(schoutens, 192) == pytest.approx(0.0, abs=1e-8)

    andersen = heston_model("ANDERSEN")
    assert refusal(lambda: option(CALL, 120.0, 45).price_cos_heston(CosHestonEngine(andersen))) == (
        "use the analytic Heston engine")
    assert option(CALL, 120.0, 45).price_heston(andersen, 192) == pytest.approx(2.1234231297739825e-06, abs=1e-12)
    assert refusal(lambda: option(CALL, 140.0, 60).price_exponential_fitting_heston(
        ExponentialFittingHestonEngine(andersen))) == (
        "its 64-point rule is too coarse here; use the analytic Heston engine with a higher integration order")
    assert option(CALL, 140.0, 60).price_heston(andersen, 192) == pytest.approx(5.970264282950666e-10, abs=1e-9)

    # an hour: the Laguerre rules cannot resolve it, COS can
    hour = heston_model("SCHOUTENS", 1.0 / 24.0)
    o = option(CALL, 105.0, 1)
    assert refusal(lambda: o.price_exponential_fitting_heston(ExponentialFittingHestonEngine(hour))) == (
        "its 64-point rule is too coarse here; use the COS Heston engine")
    assert refusal(lambda: o.price_heston(hour, 144)) == "use the COS Heston engine"
    assert refusal(lambda: o.price_bates(BatesEngine(bates_model("SCHOUTENS", 1.0 / 24.0, jumps=False), 144))) == (
        "without jumps, use the COS Heston engine")
    assert o.price_cos_heston(CosHestonEngine(hour)) == pytest.approx(0.0, abs=1e-11)

    bcc = bates_model("BCC_SVJ")
    assert refusal(lambda: option(PUT, 40.0, 1).price_bates(BatesEngine(bcc, 144))) == (
        "raise the integration order (now 144, at most 192)")
    assert option(PUT, 40.0, 1).price_bates(BatesEngine(bcc, 192)) == pytest.approx(0.0, abs=1e-6)
    # with jumps nothing here resolves a day at this variance, and the refusal says why
    assert refusal(lambda: option(CALL, 50.0, 1).price_bates(BatesEngine(bates_model("DPS_SVJ"), 192))) == (
        "the integration rule cannot resolve an expiry this short (t = 0.0027397260273972603)")


# ---- options at their expiry ----

THIRTY_360 = DayCounter.thirty360_bond_basis()


@pytest.mark.parametrize("option_type, strike, payoff", [(CALL, 90.0, 10.0), (PUT, 90.0, 0.0), (PUT, 120.0, 20.0)])
def test_an_option_at_its_expiry_prices_its_payoff_on_every_fourier_engine(option_type, strike, payoff):
    # 30/360 counts no time from 30 to 31 January
    settings = Settings()
    settings.set_evaluation_date(Date(30, 1, 2024))
    o = VanillaOption(option_type, strike, Date(31, 1, 2024), settings)
    reference = Date(30, 1, 2024)
    model = HestonModel(HestonProcess(0.05, 0.0, 100.0, 0.04, 1.5, 0.04, 0.3, -0.7, reference, THIRTY_360))
    bates = BatesModel(BatesProcess(SimpleQuote(100.0), FlatForward(reference, 0.05, THIRTY_360),
                                    FlatForward(reference, 0.0, THIRTY_360), 0.04, 1.5, 0.04, 0.3, -0.7, 0.5, -0.1,
                                    0.1))
    assert o.price_heston(model, 144) == payoff
    assert o.price_cos_heston(CosHestonEngine(model)) == payoff
    assert o.price_exponential_fitting_heston(ExponentialFittingHestonEngine(model)) == payoff
    assert o.price_bates(BatesEngine(bates, 144)) == payoff


def test_a_negative_time_is_still_refused():
    # a process whose curves start after the expiry
    settings = Settings()
    settings.set_evaluation_date(Date(30, 1, 2024))
    o = VanillaOption(CALL, 90.0, Date(31, 1, 2024), settings)
    later = Date(1, 2, 2024)
    model = HestonModel(HestonProcess(0.05, 0.0, 100.0, 0.04, 1.5, 0.04, 0.3, -0.7, later, THIRTY_360))
    bates = BatesModel(BatesProcess(SimpleQuote(100.0), FlatForward(later, 0.05, THIRTY_360),
                                    FlatForward(later, 0.0, THIRTY_360), 0.04, 1.5, 0.04, 0.3, -0.7, 0.5, -0.1, 0.1))
    for price in (lambda: o.price_heston(model, 144), lambda: o.price_cos_heston(CosHestonEngine(model)),
                  lambda: o.price_exponential_fitting_heston(ExponentialFittingHestonEngine(model)),
                  lambda: o.price_bates(BatesEngine(bates, 144))):
        with pytest.raises(OrvaneError, match="negative time"):
            price()
