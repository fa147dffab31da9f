"""Fourier engines answer only prices.

The Bates engine integrates the Bates characteristic function with the
analytic Heston engine's control-variate integrand: without jumps it is the
Heston engine, with jumps it agrees with an independent quadrature of the same
characteristic function. Every Fourier engine refuses a value outside the
no-arbitrage bounds beyond its rule's accuracy and puts one within it on the bound.
"""
import math

import numpy as np
import pytest

from equity_market import A365, TODAY, settings_on
from orvane import OrvaneError
from orvane.instruments import OptionType, VanillaOption
from orvane.models import BatesModel, HestonModel
from orvane.pricingengines import (BatesEngine, CosHestonEngine, ExponentialFittingControlVariate,
                                   ExponentialFittingHestonEngine)
from orvane.processes import BatesProcess, HestonProcess
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward

CALL, PUT = OptionType.Call, OptionType.Put


# ---- an independent reference: Lewis's one-integral form on dense Gauss-Legendre panels ----

def bates_chf(z, t, kappa, theta, sigma, rho, v0, lam=0.0, nu=0.0, delta=0.0):
    """E[exp(i z ln(S_t / F))]: Heston's in the rotation-free ("little trap") form, times the jump factor."""
    iz = 1j * z
    beta = kappa - rho * sigma * iz
    d = np.sqrt(beta * beta + sigma * sigma * (iz + z * z))
    g = (beta - d) / (beta + d)
    e = np.exp(-d * t)
    ln = (kappa * theta / sigma**2 * ((beta - d) * t - 2.0 * np.log((1.0 - g * e) / (1.0 - g)))
          + v0 * (beta - d) / sigma**2 * (1.0 - e) / (1.0 - g * e))
    if lam:
        k = math.expm1(nu + 0.5 * delta * delta)
        ln = ln + lam * t * (np.exp(iz * nu - 0.5 * delta * delta * z * z) - 1.0 - iz * k)
    return np.exp(ln)


def reference_price(option_type, spot, strike, r, q, t, params):
    """C = D (F - sqrt(FK) / pi * int_0^inf Re[e^{iux} phi(u - i/2)] / (u^2 + 1/4) du), the put by parity."""
    forward, discount = spot * math.exp((r - q) * t), math.exp(-r * t)
    x = math.log(forward / strike)
    end = 1.0  # past this the integrand is below 1e-20
    while end < 1e7 and abs(bates_chf(np.array([end - 0.5j]), t, *params)[0]) > 1e-20 * end * end:
        end *= 1.25
    edges = np.linspace(0.0, min(end, 200.0), 801)
    if end > 200.0:
        edges = np.concatenate([edges, np.geomspace(200.0, end, 4000)[1:]])
    nodes, weights = np.polynomial.legendre.leggauss(16)
    a, b = edges[:-1, None], edges[1:, None]
    u = (0.5 * (b - a) * nodes + 0.5 * (b + a)).ravel()
    w = (0.5 * (b - a) * weights).ravel()
    integrand = (np.exp(1j * u * x) * bates_chf(u - 0.5j, t, *params)).real / (u * u + 0.25)
    call = discount * (forward - math.sqrt(forward * strike) / math.pi * float(np.dot(w, integrand)))
    return call if option_type == CALL else call - discount * (forward - strike)


# ---- the engines on a market of flat Actual/365 Fixed curves from TODAY ----

def bates_model(r, q, kappa, theta, sigma, rho, v0, lam=0.0, nu=0.0, delta=0.0, spot=100.0):
    return BatesModel(BatesProcess(SimpleQuote(spot), FlatForward(TODAY, r, A365), FlatForward(TODAY, q, A365), v0,
                                   kappa, theta, sigma, rho, lam, nu, delta))


def heston_model(r, q, kappa, theta, sigma, rho, v0, spot=100.0):
    return HestonModel(HestonProcess(r, q, spot, v0, kappa, theta, sigma, rho, TODAY, A365))


def option(option_type, strike, days):
    return VanillaOption(option_type, strike, TODAY + days, settings_on())


def outcome(price):
    """The engine's value, or its refusal's message."""
    try:
        return price()
    except OrvaneError as e:
        return str(e)


# ---- the Bates engine ----

SLOW = (0.04, 0.0, 0.01, 0.04, 0.1, -0.9, 0.0025)  # r, q, kappa, theta, sigma, rho, v0: slow decay at a day
WILD = (0.04, 0.0, 0.5, 0.04, 1.0, -0.3, 0.0025)


@pytest.mark.parametrize("market, option_type, strike, days", [
    (SLOW, CALL, 50.0, 1),  # was 51.0059
    (SLOW, PUT, 50.0, 1),  # was 1.00045
    (WILD, CALL, 200.0, 182),  # was -0.0239
], ids=["1-day call", "1-day put", "6-month far call"])
def test_without_jumps_the_bates_engine_is_the_heston_engine_at_short_expiries(market, option_type, strike, days):
    r, q, *heston = market
    o = option(option_type, strike, days)
    bates = o.price_bates(BatesEngine(bates_model(r, q, *heston), 144))
    assert bates == o.price_heston(heston_model(r, q, *heston), 144)
    assert bates == pytest.approx(reference_price(option_type, 100.0, strike, r, q, days / 365.0, heston),
                                  rel=1e-8, abs=2e-8)


def random_bates_sets(count, seed):
    """(r, q, kappa, theta, sigma, rho, v0, lambda, nu, delta) of ordinary equity fits."""
    rng = np.random.default_rng(seed)
    for _ in range(count):
        yield (rng.uniform(0.0, 0.06), rng.uniform(0.0, 0.03), rng.uniform(0.3, 5.0), rng.uniform(0.01, 0.16),
               rng.uniform(0.1, 1.0), rng.uniform(-0.9, 0.0), rng.uniform(0.005, 0.16), rng.uniform(0.0, 2.0),
               rng.uniform(-0.3, 0.1), rng.uniform(0.0, 0.3))


def test_with_jumps_the_bates_engine_agrees_with_an_independent_quadrature():
    # The two-probability formula gave negative prices on 8 of these 720 options and was off by up to 0.016.
    # The rule's accuracy: 1e-9 from a week on; at a day, where the characteristic function decays slowly, about
    # 1e-4, and a far strike the rule cannot price is refused.
    refused = 0
    for n, (r, q, *params) in enumerate(random_bates_sets(120, seed=11)):
        days = (1, 7, 30, 182, 365, 1825)[n % 6]
        engine = BatesEngine(bates_model(r, q, *params), 144)
        for option_type in (CALL, PUT):
            for strike in (70.0, 100.0, 140.0):
                value = outcome(lambda: option(option_type, strike, days).price_bates(engine))
                if isinstance(value, str):
                    assert days <= 7 and strike != 100.0
                    assert " is outside the no-arbitrage bounds [" in value
                    assert value.endswith(": raise the integration order (now 144, at most 192)") or (
                        ": the integration rule cannot resolve an expiry this short (t = 0.00" in value)
                    refused += 1
                    continue
                expected = reference_price(option_type, 100.0, strike, r, q, days / 365.0, params)
                assert value >= 0.0
                assert value == pytest.approx(expected, abs=1e-8 if days >= 7 else 1e-3), (n, days, strike)
    assert refused < 20


# ---- the no-arbitrage refusal of every Fourier engine ----

STRONG_SKEW = (0.0, 0.0, 1.0, 0.04, 0.9, -0.9, 0.04)


def test_fourier_engines_refuse_a_value_outside_the_no_arbitrage_bounds():
    # a far call whose value each rule misses by more than its accuracy; before, each returned its negative value
    far = option(CALL, 200.0, 182)
    r, q, *slow = SLOW
    cases = [
        (lambda: far.price_exponential_fitting_heston(ExponentialFittingHestonEngine(heston_model(r, q, *slow))),
         r"exponential_fitting_heston_engine\.cpp:\d+: exponentially fitted Heston value -0\.00000982\d* is outside "
         r"the no-arbitrage bounds \[0, 100\]: its 64-point rule is too coarse here; use the analytic Heston "
         r"engine with a higher integration order"),
        # 17 of 60 ordinary sets gave negative calls at the COS defaults
        (lambda: option(CALL, 200.0, 366).price_cos_heston(CosHestonEngine(heston_model(*STRONG_SKEW))),
         r"cos_heston_engine\.cpp:\d+: COS Heston value -0\.000517\d* is outside the no-arbitrage bounds "
         r"\[0, 100\]: use the analytic Heston engine"),
    ]
    for price, message in cases:
        with pytest.raises(OrvaneError, match=f"^core/pricingengines/vanilla/{message}$"):
            price()
    # what the messages ask for prices them
    expected = reference_price(CALL, 100.0, 200.0, r, q, 182 / 365.0, slow)
    assert far.price_heston(heston_model(r, q, *slow), 192) == pytest.approx(expected, abs=1e-8)
    r, q, *skew = STRONG_SKEW
    expected = reference_price(CALL, 100.0, 200.0, r, q, 366 / 365.0, skew)
    assert option(CALL, 200.0, 366).price_heston(heston_model(*STRONG_SKEW), 192) == pytest.approx(expected, abs=5e-8)
    # and so does a wider expansion with more terms
    wider = option(CALL, 200.0, 366).price_cos_heston(CosHestonEngine(heston_model(*STRONG_SKEW), 32.0, 1600))
    assert wider == pytest.approx(expected, abs=5e-8)


def test_a_value_within_the_rules_accuracy_of_a_bound_is_put_on_it():
    # The Laguerre rules of order 144 leave -9.5e-9 for this call worth 1e-9 or less: within their accuracy of
    # 1e-8 (S Dq + K Dr), so it is put on the bound; before, it was refused.
    far = option(CALL, 200.0, 182)
    r, q, *slow = SLOW
    expected = reference_price(CALL, 100.0, 200.0, r, q, 182 / 365.0, slow)
    assert far.price_heston(heston_model(r, q, *slow), 144) == 0.0
    assert far.price_bates(BatesEngine(bates_model(r, q, *slow), 144)) == 0.0
    assert expected == pytest.approx(0.0, abs=1e-8)


def test_a_value_within_rounding_of_a_bound_is_put_on_it():
    # The rules leave -7e-15 for this put worth 0: rounding, not a refusal.
    r, q, *slow = SLOW
    put = option(PUT, 50.0, 1)
    assert put.price_heston(heston_model(r, q, *slow), 144) == 0.0
    assert put.price_bates(BatesEngine(bates_model(r, q, *slow), 144)) == 0.0
