"""ReplicatingVarianceSwapEngine and MCVarianceSwapEngine on the flat 20% Black-Scholes market."""
import inspect
import math

import pytest

from equity_market import CALL, ONE_YEAR, PUT, TODAY, bs_process, settings_on
from orvane import OrvaneError
from orvane.instruments import Position, VarianceSwap
from orvane.pricingengines import MCVarianceSwapEngine, ReplicatingVarianceSwapEngine
from orvane.time import Date

CALLS = [100.0, 110.0, 120.0]
PUTS = [100.0, 90.0, 80.0]
FINE_CALLS = [float(k) for k in range(100, 201)]
FINE_PUTS = [float(k) for k in range(100, 49, -1)]
DISCOUNT = math.exp(-0.05)  # one year at 5%, Actual/365 Fixed


def swap(position=Position.Long, strike=0.03, notional=100.0, start=TODAY, settings=None):
    return VarianceSwap(position, strike, notional, start, ONE_YEAR, settings or settings_on())


def test_signatures_and_docs():
    assert str(inspect.signature(ReplicatingVarianceSwapEngine)) == "(process, call_strikes, put_strikes, *, dk=5.0)"
    assert ReplicatingVarianceSwapEngine.__doc__ == (
        "Discrete log-payoff replication on a retained live Black-Scholes market.")
    assert str(inspect.signature(MCVarianceSwapEngine)) == (
        "(process, *, steps=None, steps_per_year=None, samples=None, tolerance=None, max_samples=None, seed=0)")
    for cls in (ReplicatingVarianceSwapEngine, MCVarianceSwapEngine):
        assert cls.__module__ == "orvane.pricingengines"


# ---- ReplicatingVarianceSwapEngine ---------------------------------------------------

@pytest.mark.parametrize("calls, puts, kwargs, message", [
    (CALLS, PUTS, dict(dk=0.0), "variance strip dk must be finite and positive"),
    (CALLS, PUTS, dict(dk=math.inf), "variance strip dk must be finite and positive"),
    ([100.0], PUTS, {}, "variance strip requires 2..4096 raw strikes per side"),
    (CALLS, [100.0] * 4097, {}, "variance strip requires 2..4096 raw strikes per side"),
    ([100.0, -110.0], PUTS, {}, "variance strip strikes must be finite and positive"),
    (CALLS, [100.0, math.nan], {}, "variance strip strikes must be finite and positive"),
    ([100.0, 100.0], PUTS, {}, "variance strip needs two distinct strikes per side"),
    (CALLS, [95.0, 90.0, 80.0], {}, "variance strip call/put boundary must match exactly"),
    ([100.0, 1e300], PUTS, dict(dk=5.0), "variance strip upper tail must be finite and increasing"),
    ([100.0, 1.79e308], PUTS, dict(dk=1e307), "variance strip upper tail must be finite and increasing"),
    (CALLS, PUTS, dict(dk=100.0), "variance strip lower tail must be positive and decreasing"),
], ids=["zero-dk", "inf-dk", "one-call", "too-many-puts", "negative-call", "nan-put", "one-distinct-call",
        "boundary", "upper-tail-absorbed", "upper-tail-overflow", "lower-tail"])
def test_strip_checks(calls, puts, kwargs, message):
    with pytest.raises(OrvaneError, match=f"^core/.*: {message.replace('.', '[.]')}$"):
        ReplicatingVarianceSwapEngine(bs_process(), calls, puts, **kwargs)


def test_strips_that_build():
    ReplicatingVarianceSwapEngine(bs_process(), CALLS, PUTS)
    ReplicatingVarianceSwapEngine(bs_process(), [100.0, 100.0, 110.0], PUTS)  # two distinct strikes
    ReplicatingVarianceSwapEngine(bs_process(), (120.0, 100.0, 110.0), [80.0, 100.0])  # any order, any sequence


@pytest.mark.parametrize("kwargs", [dict(call_strikes="100"), dict(dk=None)], ids=["string", "dk-none"])
def test_argument_types(kwargs):
    args = dict(process=bs_process(), call_strikes=CALLS, put_strikes=PUTS)
    args.update(kwargs)
    with pytest.raises(TypeError):
        ReplicatingVarianceSwapEngine(**args)


def test_dk_is_keyword_only():
    with pytest.raises(TypeError):
        ReplicatingVarianceSwapEngine(bs_process(), CALLS, PUTS, 1.0)


def test_a_fine_strip_replicates_the_flat_variance():
    contract = swap()
    contract.set_engine(ReplicatingVarianceSwapEngine(bs_process(), FINE_CALLS, FINE_PUTS, dk=1.0))
    assert contract.variance() == pytest.approx(0.04, abs=1e-4)
    assert contract.npv() == pytest.approx(100.0 * (contract.variance() - 0.03) * DISCOUNT, rel=1e-12)
    weights = contract.option_weights()
    assert [w[0] for w in weights] == [CALL] * len(FINE_CALLS) + [PUT] * len(FINE_PUTS)
    assert [w[1] for w in weights] == FINE_CALLS + FINE_PUTS
    assert all(isinstance(w, tuple) and len(w) == 3 and w[2] > 0.0 for w in weights)
    with pytest.raises(OrvaneError, match="variance standard error not provided$"):
        contract.variance_error()


def test_weights_are_sorted_whatever_the_input_order():
    contract = swap()
    contract.set_engine(ReplicatingVarianceSwapEngine(bs_process(), [120.0, 100.0, 110.0, 110.0],
                                                      [80.0, 100.0, 90.0]))
    assert [(w[0], w[1]) for w in contract.option_weights()] == [
        (CALL, 100.0), (CALL, 110.0), (CALL, 120.0), (PUT, 100.0), (PUT, 90.0), (PUT, 80.0)]


def test_a_forward_start_is_refused():
    contract = swap(start=Date(16, 1, 2024))
    contract.set_engine(ReplicatingVarianceSwapEngine(bs_process(), CALLS, PUTS))
    with pytest.raises(OrvaneError, match="^core/.*: variance swap requires current spot start; "
                                          "forward/seasoned starts unsupported$"):
        contract.npv()
    assert not contract.is_calculated()


def test_the_market_must_start_with_the_contract():
    settings = settings_on(Date(16, 1, 2024))
    contract = swap(start=Date(16, 1, 2024), settings=settings)
    contract.set_engine(ReplicatingVarianceSwapEngine(bs_process(), CALLS, PUTS))
    with pytest.raises(OrvaneError, match="^core/.*: variance swap start must match all market reference dates$"):
        contract.variance()


# ---- MCVarianceSwapEngine -------------------------------------------------------------

@pytest.mark.parametrize("kwargs, message", [
    (dict(steps=10, samples=10, seed=2**32), "variance MC seed exceeds 32-bit range"),
    (dict(samples=10), "exactly one of steps and steps per year must be given"),
    (dict(steps=0, samples=10), "variance MC step limit exceeded"),
    (dict(steps=10), "exactly one of samples and tolerance must be given"),
    (dict(steps=10, tolerance=-1.0), "variance MC tolerance must be finite and positive"),
    (dict(steps=100, tolerance=1e-3, max_samples=1000), "variance MC maximum samples below initial batch"),
    (dict(steps=100, samples=1), "variance MC samples outside supported range"),
    (dict(steps=10, samples=100, max_samples=10), "required samples exceed maximum samples"),
    (dict(steps=1000, samples=100000), "variance MC work limit exceeded"),
], ids=["seed-2**32", "no-steps", "zero-steps", "no-samples", "negative-tolerance", "max-1000", "one-sample",
        "max-below-samples", "work"])
def test_mc_configuration_errors(kwargs, message):
    with pytest.raises(OrvaneError, match=f"^core/.*: {message}$"):
        MCVarianceSwapEngine(bs_process(), **kwargs)


@pytest.mark.parametrize("seed, error", [(-1, OverflowError), (None, TypeError), (2**64, OverflowError)],
                         ids=["negative", "none", "2**64"])
def test_mc_seed_conversion(seed, error):
    with pytest.raises(error):
        MCVarianceSwapEngine(bs_process(), steps=10, samples=10, seed=seed)


def test_mc_options_are_keyword_only():
    with pytest.raises(TypeError):
        MCVarianceSwapEngine(bs_process(), 10)


def test_mc_on_a_flat_market_gives_the_flat_variance():
    engine = MCVarianceSwapEngine(bs_process(), steps=50, samples=500, seed=9)
    long, short = swap(Position.Long), swap(Position.Short)
    long.set_engine(engine)
    short.set_engine(engine)
    assert long.variance() == pytest.approx(0.04, abs=1e-12)
    assert long.variance_error() == pytest.approx(0.0, abs=1e-12)  # every path integrates 0.04
    assert long.samples() == 500
    assert long.option_weights() == []
    assert long.npv() == pytest.approx(100.0 * 0.01 * DISCOUNT, rel=1e-9)
    assert short.npv() == pytest.approx(-long.npv(), rel=1e-12)
    assert long.error_estimate() == pytest.approx(0.0, abs=1e-10)


def test_mc_tolerance_run_uses_its_initial_batch_on_a_flat_market():
    contract = swap()
    contract.set_engine(MCVarianceSwapEngine(bs_process(), steps_per_year=12, tolerance=1e-6))
    assert contract.variance() == pytest.approx(0.04, abs=1e-12)
    assert 2 <= contract.samples() <= 50000


def test_same_seed_gives_identical_variances_on_every_recalculation():
    engine = MCVarianceSwapEngine(bs_process(), steps=5, samples=200, seed=4)
    first, second = swap(), swap()
    first.set_engine(engine)
    second.set_engine(engine)
    values = {first.variance(), second.variance()}
    first.recalculate()
    values.add(first.variance())
    assert len(values) == 1
