"""VarianceSwap: construction checks, term getters, expiry and engine attachment."""
import inspect

import pytest

from equity_market import ONE_YEAR, TODAY, bs_process, settings_on
from orvane import OrvaneError, Settings
from orvane.instruments import Position, VarianceSwap
from orvane.pricingengines import FdBlackScholesVanillaEngine, ReplicatingVarianceSwapEngine
from orvane.time import Date

CALLS = [100.0, 110.0, 120.0]
PUTS = [100.0, 90.0, 80.0]


def swap(position=Position.Long, strike=0.04, notional=100.0, start=TODAY, maturity=ONE_YEAR, settings=None):
    return VarianceSwap(position, strike, notional, start, maturity, settings or settings_on())


def test_signature_and_doc():
    assert str(inspect.signature(VarianceSwap)) == (
        "(position, strike, notional, start_date, maturity_date, settings)")
    assert VarianceSwap.__doc__.startswith("A spot-start contract on annualized variance, not volatility.\n")
    assert VarianceSwap.__module__ == "orvane.instruments"


@pytest.mark.parametrize("kwargs, message", [
    (dict(strike=0.0), "variance strike must be finite and positive"),
    (dict(strike=float("nan")), "variance strike must be finite and positive"),
    (dict(notional=-1.0), "variance notional must be finite and positive"),
    (dict(maturity=TODAY), "variance swap requires valid start before maturity"),
    (dict(start=ONE_YEAR, maturity=TODAY), "variance swap requires valid start before maturity"),
], ids=["zero-strike", "nan-strike", "negative-notional", "start-at-maturity", "start-after-maturity"])
def test_construction_checks(kwargs, message):
    with pytest.raises(OrvaneError, match=f"^core/.*: {message}$"):
        swap(**kwargs)


def test_terms_read_back():
    contract = swap(Position.Short, strike=0.0625, notional=250.0)
    assert contract.position() == Position.Short
    assert contract.strike() == 0.0625  # the variance, not its square root
    assert contract.notional() == 250.0
    assert contract.start_date() == TODAY
    assert contract.maturity_date() == ONE_YEAR
    assert swap().position() == Position.Long


def test_an_expired_contract_is_worth_nothing_without_an_engine():
    contract = swap(settings=settings_on(Date(1, 2, 2025)))
    assert contract.is_expired()
    assert contract.npv() == 0.0
    assert contract.error_estimate() == 0.0
    assert contract.is_calculated()
    for accessor, name in [("variance", "variance"), ("variance_error", "variance standard error"),
                           ("samples", "variance sample count"), ("option_weights", "variance option weights")]:
        with pytest.raises(OrvaneError, match=f"^core/.*: {name} not provided$"):
            getattr(contract, accessor)()


def test_maturity_on_the_evaluation_date_has_occurred():
    assert swap(settings=settings_on(ONE_YEAR)).is_expired()
    assert not swap().is_expired()


def test_without_evaluation_date():
    contract = swap(settings=Settings())
    for method in ("is_expired", "npv"):
        with pytest.raises(OrvaneError, match="no evaluation date set: an event needs a reference date$"):
            getattr(contract, method)()


def test_a_live_contract_needs_an_engine():
    contract = swap()
    with pytest.raises(OrvaneError, match="^core/.*: null pricing engine$"):
        contract.npv()
    assert not contract.is_calculated()


def test_set_engine_refuses_other_objects():
    contract = swap()
    fd = FdBlackScholesVanillaEngine(bs_process(), 10, 10)
    for engine in (fd, None, "engine"):
        with pytest.raises(TypeError, match="^expected ReplicatingVarianceSwapEngine or MCVarianceSwapEngine$"):
            contract.set_engine(engine)
    with pytest.raises(OrvaneError, match="null pricing engine$"):
        contract.npv()


def test_attaching_an_engine_makes_the_contract_stale():
    contract = swap()
    contract.set_engine(ReplicatingVarianceSwapEngine(bs_process(), CALLS, PUTS))
    contract.npv()
    assert contract.is_calculated()
    contract.set_engine(ReplicatingVarianceSwapEngine(bs_process(), CALLS, PUTS, dk=1.0))
    assert not contract.is_calculated()
    contract.recalculate()
    assert contract.is_calculated()


def test_an_evaluation_date_change_makes_the_contract_stale():
    settings = settings_on()
    contract = swap(settings=settings)
    contract.set_engine(ReplicatingVarianceSwapEngine(bs_process(), CALLS, PUTS))
    contract.npv()
    settings.set_evaluation_date(Date(16, 1, 2024))
    assert not contract.is_calculated()
    with pytest.raises(OrvaneError, match="variance swap requires current spot start; forward/seasoned starts "
                                          "unsupported$"):
        contract.npv()
