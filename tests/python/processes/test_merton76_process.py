"""Merton76Process (live quotes and curves, checked once) and the jump-diffusion engine."""
import math

import pytest

from equity_market import A365, BS_CALL, BS_PUT, ONE_YEAR, TODAY, black_scholes, european, settings_on
from orvane import OrvaneError
from orvane.instruments import OptionType, VanillaOption
from orvane.pricingengines import JumpDiffusionEngine
from orvane.processes import Merton76Process
from orvane.quotes import SimpleQuote
from orvane.termstructures import BlackConstantVol, FlatForward


def merton(spot=100.0, vol=0.2, intensity=0.0, mean=-0.1, jump_vol=0.15, r=0.05, q=0.0):
    quotes = [SimpleQuote(x) for x in (spot, intensity, mean, jump_vol)]
    process = Merton76Process(quotes[0], FlatForward(TODAY, r, A365), FlatForward(TODAY, q, A365),
                              BlackConstantVol(TODAY, vol, A365), quotes[1], quotes[2], quotes[3])
    return process, quotes


@pytest.mark.parametrize("kwargs, message", [
    (dict(spot=0.0, intensity=-1.0, mean=math.nan), "Merton76 spot must be finite and positive"),
    (dict(spot=math.nan), "Merton76 spot must be finite and positive"),
    (dict(vol=-0.1, intensity=-1.0), "Black volatility must be finite and non-negative"),
    (dict(intensity=-1.0), "jump intensity must be finite and non-negative"),
    (dict(mean=math.nan), "log-jump mean must be finite"),
    (dict(jump_vol=-0.1), "log-jump volatility must be finite and non-negative"),
    (dict(intensity=1.0, mean=800.0), "jump compensation is not representable"),
], ids=["spot-first", "nan-spot", "vol-before-jumps", "intensity", "mean", "jump-vol", "compensation"])
def test_construction_checks_in_order(kwargs, message):
    with pytest.raises(OrvaneError, match=f"^core/.*: {message}$"):
        merton(**kwargs)


def test_getters_follow_the_live_quotes():
    process, (spot, intensity, mean, jump_vol) = merton(vol=0.0)
    assert (process.spot(), process.jump_intensity(), process.log_mean_jump(), process.log_jump_volatility()) == (
        100.0, 0.0, -0.1, 0.15)
    mean.set_value(0.3)
    intensity.set_value(-1.0)
    assert process.log_mean_jump() == 0.3
    assert process.jump_intensity() == -1.0
    spot.set_value(-5.0)
    with pytest.raises(OrvaneError, match="^core/.*: Merton76 spot must be finite and positive$"):
        process.spot()
    assert process.time(ONE_YEAR) == pytest.approx(1.0, abs=1e-15)
    assert Merton76Process.__doc__.startswith(
        "Merton's lognormal-jump model retaining observable market and jump inputs.")


def test_time_of_the_null_date_is_refused(testing):
    # measured by the curve it would be a plausible negative time (about -124 years)
    with pytest.raises(OrvaneError, match=r"^py/.*: Merton76 time requires a non-null date$"):
        testing.merton_time_of_null_date()


def test_a_float_is_not_a_quote():
    with pytest.raises(TypeError, match="jump_intensity"):
        Merton76Process(SimpleQuote(100.0), FlatForward(TODAY, 0.05, A365), FlatForward(TODAY, 0.0, A365),
                        BlackConstantVol(TODAY, 0.2, A365), 0.1, SimpleQuote(0.0), SimpleQuote(0.1))


# ---- JumpDiffusionEngine -----------------------------------------------------------------

def test_without_jumps_the_price_is_black_scholes():
    process, _ = merton(intensity=0.0)
    engine = JumpDiffusionEngine(process)
    assert european(OptionType.Call).price_jump_diffusion(engine) == pytest.approx(BS_CALL, abs=1e-10)
    assert european(OptionType.Put).price_jump_diffusion(engine) == pytest.approx(BS_PUT, abs=1e-10)


def merton_series(kind, s, k, r, vol, t, lam, m, d, terms=200):
    """Merton's Poisson mixture of Black-Scholes prices, summed in full."""
    kappa = math.exp(m + 0.5 * d * d) - 1.0
    lam2 = lam * (1.0 + kappa)
    total, weight = 0.0, math.exp(-lam2 * t)
    for n in range(terms):
        if n:
            weight *= lam2 * t / n
        vol_n = math.sqrt(vol * vol + n * d * d / t)
        r_n = r - lam * kappa + n * (m + 0.5 * d * d) / t
        total += weight * black_scholes(kind, s, k, r_n, 0.0, vol_n, t)
    return total


def test_jumps_match_the_mixture_and_follow_the_quotes():
    process, (spot, intensity, _, _) = merton(intensity=0.5)
    engine = JumpDiffusionEngine(process, 1e-12, 1000)
    option = european(OptionType.Call, 105.0)
    expected = merton_series(OptionType.Call, 100.0, 105.0, 0.05, 0.2, 1.0, 0.5, -0.1, 0.15)
    assert option.price_jump_diffusion(engine) == pytest.approx(expected, rel=1e-10)
    assert option.delta() > 0.0
    intensity.set_value(0.0)
    assert option.npv() == pytest.approx(black_scholes(OptionType.Call, 100.0, 105.0, 0.05, 0.0, 0.2, 1.0),
                                         rel=1e-12)


def test_engine_refusals():
    process, (_, intensity, _, _) = merton(intensity=0.5)
    with pytest.raises(OrvaneError, match="^core/.*: relative accuracy must be finite and positive$"):
        JumpDiffusionEngine(process, 0.0, 0)
    for limit in (0, 100001, 2**40):
        with pytest.raises(OrvaneError, match="^core/.*: max iterations must be between 1 and 100000$"):
            JumpDiffusionEngine(process, 1e-4, limit)
    JumpDiffusionEngine(process, 1e-4, 100000)
    with pytest.raises(OverflowError):
        JumpDiffusionEngine(process, 1e-4, -1)
    with pytest.raises(OrvaneError, match=r"max iterations \(1\) exhausted before reaching relative accuracy"):
        european().price_jump_diffusion(JumpDiffusionEngine(process, 1e-12, 1))
    intensity.set_value(-1.0)
    with pytest.raises(OrvaneError, match="^core/.*: jump intensity must be finite and non-negative$"):
        JumpDiffusionEngine(process)


def test_american_exercise_is_refused_when_priced():
    process, _ = merton(intensity=0.5)
    option = VanillaOption.american(OptionType.Put, 100.0, TODAY, ONE_YEAR, settings_on())
    with pytest.raises(OrvaneError, match="JumpDiffusionEngine requires European exercise$"):
        option.price_jump_diffusion(JumpDiffusionEngine(process))
