"""The Monte Carlo equity engines under Ctrl-C, sizes no machine can serve, and spots or strikes no engine can price."""
import math
import re

import pytest

from equity_market import ONE_YEAR, PUT, TODAY, bs_process, european, settings_on
from gjr_market import gjr_process
from heston_market import heston_process
from interrupting import assert_interrupted
from memory_refusal import refused_for
from orvane import OrvaneError
from orvane.instruments import Position, VanillaOption, VarianceSwap
from orvane.pricingengines import (MCAmericanEngine, MCEuropeanEngine, MCEuropeanGJRGARCHEngine,
                                   MCEuropeanHestonEngine, MCVarianceSwapEngine, QMCEuropeanEngine)
from orvane.quotes import SimpleQuote


def american_put(strike=100.0):
    return VanillaOption.american(PUT, strike, TODAY, ONE_YEAR, settings_on())


def variance_swap():
    return VarianceSwap(Position.Long, 0.04, 100.0, TODAY, ONE_YEAR, settings_on())


# name: (the contract, how it takes an engine, a quick seeded engine, one that runs for seconds)
ENGINES = {
    "mc": (european, "set_mc_engine",
           lambda: MCEuropeanEngine(bs_process(), steps=10, samples=1000, seed=1),
           lambda: MCEuropeanEngine(bs_process(), steps=100, samples=10**7, seed=1)),
    # the longest paths a grid allows: the set-up of the steps alone takes seconds
    "mc-long-paths": (european, "set_mc_engine",
                      lambda: MCEuropeanEngine(bs_process(), steps=10, samples=1000, seed=1),
                      lambda: MCEuropeanEngine(bs_process(), steps=10**7, samples=100, seed=1)),
    "heston-long-paths": (european, "set_mc_heston_engine",
                          lambda: MCEuropeanHestonEngine(heston_process(), steps=10, samples=1000, seed=1),
                          lambda: MCEuropeanHestonEngine(heston_process(), steps=10**7, samples=10, seed=1)),
    "qmc": (european, "set_qmc_engine",
            lambda: QMCEuropeanEngine(bs_process(), steps=10, samples=1000),
            lambda: QMCEuropeanEngine(bs_process(), steps=100, samples=10**7)),
    "heston": (european, "set_mc_heston_engine",
               lambda: MCEuropeanHestonEngine(heston_process(), steps=10, samples=1000, seed=1),
               lambda: MCEuropeanHestonEngine(heston_process(), steps=100, samples=10**6, seed=1)),
    # the largest work its limits allow
    "gjr": (european, "set_mc_gjr_engine",
            lambda: MCEuropeanGJRGARCHEngine(gjr_process(), steps=10, samples=1000, seed=1),
            lambda: MCEuropeanGJRGARCHEngine(gjr_process(), steps=100, samples=5 * 10**5, seed=1)),
    "american-calibration": (american_put, "set_mc_american_engine",
                             lambda: MCAmericanEngine(bs_process(), steps=10, samples=1000, seed=1),
                             lambda: MCAmericanEngine(bs_process(), steps=100, samples=10,
                                                      calibration_samples=10**6, seed=1)),
    # one regression on 300 polynomials over some 10,000 paths: seconds in the fit alone
    "american-regression": (american_put, "set_mc_american_engine",
                            lambda: MCAmericanEngine(bs_process(), steps=10, samples=1000, seed=1),
                            lambda: MCAmericanEngine(bs_process(), steps=2, samples=10, calibration_samples=20_000,
                                                     polynomial_order=300, seed=1)),
    "american-pricing": (american_put, "set_mc_american_engine",
                         lambda: MCAmericanEngine(bs_process(), steps=10, samples=1000, seed=1),
                         lambda: MCAmericanEngine(bs_process(), steps=100, samples=10**7,
                                                  calibration_samples=1000, seed=1)),
    # its limits cap the run at well under a second: the signal comes earlier
    "variance-swap": (variance_swap, "set_engine",
                      lambda: MCVarianceSwapEngine(bs_process(), steps=10, samples=1000, seed=1),
                      lambda: MCVarianceSwapEngine(bs_process(), steps=49, samples=10**6, seed=1)),
}
SIGNAL_DELAY = {"variance-swap": 0.05}


# ---- Ctrl-C ---------------------------------------------------------------------------

@pytest.mark.parametrize("name", list(ENGINES))
def test_ctrl_c_stops_a_long_simulation_and_leaves_nothing_stale(name):
    make, attach, quick, slow = ENGINES[name]
    contract = make()
    getattr(contract, attach)(quick())
    before = contract.npv()
    getattr(contract, attach)(slow())
    assert_interrupted(contract.npv, delay=SIGNAL_DELAY.get(name, 0.2))
    # no value of the stopped run, nor the earlier one, is taken as current
    assert not contract.is_calculated()
    getattr(contract, attach)(quick())
    assert contract.npv() == before
    fresh = make()
    getattr(fresh, attach)(quick())
    assert fresh.npv() == before


# ---- sizes ------------------------------------------------------------------------------

def european_mc(**kwargs):
    return european(PUT), "set_mc_engine", MCEuropeanEngine(bs_process(), seed=1, **kwargs)


def american_mc(**kwargs):
    return american_put(), "set_mc_american_engine", MCAmericanEngine(bs_process(), seed=1, **kwargs)


def heston_mc(**kwargs):
    return european(PUT), "set_mc_heston_engine", MCEuropeanHestonEngine(heston_process(), seed=1, **kwargs)


def qmc(**kwargs):
    return european(PUT), "set_qmc_engine", QMCEuropeanEngine(bs_process(), **kwargs)


TINY = 1e-12  # an error no machine's worth of paths reaches


PATHS, STORED, CALIBRATION = "the Monte Carlo paths and samples", "the stored samples", \
    "the Longstaff-Schwartz calibration paths"


@pytest.mark.parametrize("build, kwargs, purpose", [
    (european_mc, dict(steps=1, samples=2**40), PATHS),
    (european_mc, dict(steps=1, samples=2**63), PATHS),
    (european_mc, dict(steps=1, samples=2**64 - 1), PATHS),
    (european_mc, dict(steps=1, absolute_tolerance=TINY), STORED),
    (european_mc, dict(steps=1, absolute_tolerance=TINY, max_samples=2**63), STORED),
    (qmc, dict(steps=1, samples=2**32 - 1), PATHS),
    (heston_mc, dict(steps=1, samples=2**40), PATHS),
    (heston_mc, dict(steps=1, absolute_tolerance=TINY), STORED),
    (american_mc, dict(steps=2, samples=2**40), PATHS),
    (american_mc, dict(steps=2, samples=10, calibration_samples=2**40), CALIBRATION),
    (american_mc, dict(steps=2, samples=10, polynomial_order=2**40), CALIBRATION),
    (american_mc, dict(steps=2, absolute_tolerance=TINY), STORED),
], ids=["mc-samples-2^40", "mc-samples-2^63", "mc-samples-max", "mc-tolerance", "mc-tolerance-max-samples",
        "qmc-samples", "heston-samples", "heston-tolerance", "american-samples", "american-calibration-samples",
        "american-polynomial-order", "american-tolerance"])
def test_sizes_no_machine_holds_fail_at_once(build, kwargs, purpose):
    contract, attach, engine = build(**kwargs)
    getattr(contract, attach)(engine)
    with pytest.raises(MemoryError, match=refused_for(purpose)):
        contract.npv()
    assert not contract.is_calculated()


def test_a_refused_size_says_what_was_asked_for_and_how_much_room_there_was():
    # once the MemoryError said nothing at all
    contract, attach, engine = european_mc(steps=1000, samples=10**12)
    getattr(contract, attach)(engine)
    with pytest.raises(MemoryError) as info:
        contract.npv()
    match = re.fullmatch(r"requested (\d+) bytes \((\d+\.\d) TiB\) for the Monte Carlo paths and samples and a "
                         r"1 MiB allowance for page rounding and small objects; about (\d+) bytes \(.+\) available",
                         str(info.value))
    assert match, str(info.value)
    # the paths of 1,001 grid times are as nothing beside 10**12 stored samples of 16 bytes; the 1 MiB every
    # calculation is checked with on top is named apart
    asked = int(match[1])
    assert 16 * 10**12 < asked < 16 * 10**12 + 2**20
    assert float(match[2]) == round(asked / 2**40, 1)
    assert int(match[3]) < asked + 2**20


def test_a_sample_cap_beyond_the_machine_does_not_matter_when_the_tolerance_is_met_early():
    capped, attach, engine = european_mc(steps=1, absolute_tolerance=0.05, max_samples=2**63)
    getattr(capped, attach)(engine)
    uncapped, _, engine = european_mc(steps=1, absolute_tolerance=0.05)
    getattr(uncapped, attach)(engine)
    assert capped.npv() == uncapped.npv()
    assert capped.error_estimate() <= 0.05


# ---- refused inputs ----------------------------------------------------------------------

UNDERLYING = "negative or null underlying given"
INFINITE_UNDERLYING = "non-finite underlying given"
NEGATIVE_STRIKE = "strike less than zero not allowed"
INFINITE_STRIKE = "non-finite strike given"
GJR_SPOT = "GJR-GARCH state requires positive finite spot and finite variance"
GJR_STRIKE = "invalid GJR-GARCH MC strike"


def on_spot(engine, spot):
    """A put struck at 100 under `engine` on a process starting at `spot`."""
    if engine == "american":
        return american_put(), "set_mc_american_engine", MCAmericanEngine(bs_process(spot=spot), steps=10,
                                                                          samples=100, seed=1)
    if engine == "heston":
        return european(PUT), "set_mc_heston_engine", MCEuropeanHestonEngine(heston_process(spot=spot), steps=2,
                                                                             samples=100, seed=1)
    if engine == "gjr":
        # the process refuses such a spot when it is built: it reaches the engine through the quote
        quote = SimpleQuote(100.0)
        built = MCEuropeanGJRGARCHEngine(gjr_process(spot=quote), steps=2, samples=100, seed=1)
        quote.set_value(spot)
        return european(PUT), "set_mc_gjr_engine", built
    if engine == "qmc":
        return european(PUT), "set_qmc_engine", QMCEuropeanEngine(bs_process(spot=spot), steps=2, samples=100)
    return european(PUT), "set_mc_engine", MCEuropeanEngine(bs_process(spot=spot), steps=2, samples=100, seed=1)


def on_strike(engine, strike):
    """A put struck at `strike` under `engine` on the spot-100 market."""
    contract, attach, built = on_spot(engine, 100.0)
    option = american_put(strike) if engine == "american" else european(PUT, strike=strike)
    return option, attach, built


@pytest.mark.parametrize("engine", ["mc", "qmc", "heston", "american", "gjr"])
@pytest.mark.parametrize("spot, message", [
    (-100.0, UNDERLYING), (0.0, UNDERLYING), (math.nan, UNDERLYING), (math.inf, INFINITE_UNDERLYING),
], ids=["negative", "zero", "nan", "inf"])
def test_a_spot_no_simulation_can_start_from_is_refused(engine, spot, message):
    if engine == "gjr":
        message = GJR_SPOT
    # the put struck at 100 priced 194-199 on a spot of -100
    contract, attach, built = on_spot(engine, spot)
    getattr(contract, attach)(built)
    with pytest.raises(OrvaneError, match=f"^core/.*: {message}$"):
        contract.npv()


@pytest.mark.parametrize("engine", ["mc", "qmc", "heston", "american", "gjr"])
@pytest.mark.parametrize("strike, message", [
    (math.inf, INFINITE_STRIKE), (math.nan, NEGATIVE_STRIKE), (-1.0, NEGATIVE_STRIKE),
], ids=["inf", "nan", "negative"])
def test_a_strike_no_payoff_can_take_is_refused(engine, strike, message):
    if engine == "gjr":
        message = GJR_STRIKE
    contract, attach, built = on_strike(engine, strike)
    getattr(contract, attach)(built)
    with pytest.raises(OrvaneError, match=f"^core/.*: {message}$"):
        contract.npv()


@pytest.mark.parametrize("engine", ["mc", "qmc", "heston", "gjr"])
def test_a_zero_strike_still_prices_a_worthless_put(engine):
    contract, attach, built = on_strike(engine, 0.0)
    getattr(contract, attach)(built)
    assert contract.npv() == 0.0
