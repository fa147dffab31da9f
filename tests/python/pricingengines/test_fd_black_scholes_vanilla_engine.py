"""FdScheme and FdBlackScholesVanillaEngine."""
import inspect

import pytest

from equity_market import BS_CALL, CALL, ONE_YEAR, PUT, TODAY, bs_process, european, settings_on
from memory_refusal import refused_for
from orvane.instruments import BermudanExercise, VanillaOption
from orvane.pricingengines import FdBlackScholesVanillaEngine, FdScheme

GRID_MESSAGE = "^FD grid requires t_grid > 0, x_grid >= 3, and finite step count$"


def test_scheme_members():
    assert FdScheme.__doc__ == "Supported rollback schemes for a one-dimensional Black-Scholes grid."
    assert int(FdScheme.ImplicitEuler) == 1
    assert FdScheme.Douglas == 0
    assert repr(FdScheme.Douglas) == "FdScheme.Douglas"
    with pytest.raises(TypeError):
        FdScheme.Douglas < FdScheme.ImplicitEuler  # noqa: B015


def test_engine_surface():
    assert FdBlackScholesVanillaEngine.__doc__ == (
        "Finite-difference engine for European, American and Bermudan vanilla options.")
    doc = FdBlackScholesVanillaEngine.__init__.__doc__
    for name in ("process", "t_grid", "x_grid", "damping_steps", "scheme"):
        assert f"\n    {name} (" in doc
    assert str(inspect.signature(FdBlackScholesVanillaEngine)) == (
        "(process, t_grid=100, x_grid=100, damping_steps=0, scheme=FdScheme.Douglas)")


@pytest.mark.parametrize("kwargs", [dict(t_grid=0), dict(x_grid=2), dict(t_grid=1, damping_steps=2**64 - 1)],
                         ids=["t_grid-0", "x_grid-2", "step-count-overflows"])
def test_invalid_grid_raises_value_error(kwargs):
    with pytest.raises(ValueError, match=GRID_MESSAGE):
        FdBlackScholesVanillaEngine(bs_process(), **kwargs)


@pytest.mark.parametrize("kwargs, error", [
    (dict(damping_steps=-1), OverflowError),
    (dict(t_grid=None), TypeError),
    (dict(scheme=0), TypeError),
], ids=["negative-damping", "none-t_grid", "int-scheme"])
def test_conversion_errors(kwargs, error):
    with pytest.raises(error):
        FdBlackScholesVanillaEngine(bs_process(), **kwargs)


def test_smallest_grid_is_accepted():
    FdBlackScholesVanillaEngine(bs_process(), t_grid=1, x_grid=3)


@pytest.mark.parametrize("x_grid", [2**31, 2**64 - 1], ids=["2**31", "word-max"])
def test_a_grid_too_large_to_hold_is_a_memory_error(x_grid):
    # refused before any of it is allocated: built, it would take the process down
    option = european(PUT)
    option.set_fd_engine(FdBlackScholesVanillaEngine(bs_process(), 10, x_grid))
    with pytest.raises(MemoryError, match=refused_for("the finite-difference grid")):
        option.npv()
    assert european(CALL).price_fd(FdBlackScholesVanillaEngine(bs_process())) == pytest.approx(BS_CALL, abs=0.05)


@pytest.mark.parametrize("scheme, damping", [(FdScheme.Douglas, 0), (FdScheme.ImplicitEuler, 0),
                                             (FdScheme.Douglas, 10)],
                         ids=["douglas", "implicit-euler", "damped"])
def test_default_grid_prices_a_european_call_near_black_scholes(scheme, damping):
    engine = FdBlackScholesVanillaEngine(bs_process(), damping_steps=damping, scheme=scheme)
    assert european(CALL).price_fd(engine) == pytest.approx(BS_CALL, abs=0.05)


def test_one_engine_prices_european_american_and_bermudan_options():
    engine = FdBlackScholesVanillaEngine(bs_process(), 200, 200)
    euro_call = european(CALL)
    euro_put = european(PUT)
    american = VanillaOption.american(PUT, 100.0, TODAY, ONE_YEAR, settings_on())
    quarterly = BermudanExercise([TODAY + 91, TODAY + 182, TODAY + 273, ONE_YEAR])
    bermudan = VanillaOption.from_bermudan(PUT, 100.0, quarterly, settings_on())
    for option in (euro_call, euro_put, american, bermudan):
        option.set_fd_engine(engine)
    assert euro_call.npv() == pytest.approx(BS_CALL, abs=0.02)
    assert american.npv() == pytest.approx(6.090, abs=0.02)
    # early exercise is worth something, and more often is worth more
    assert euro_put.npv() < bermudan.npv() < american.npv()
    assert euro_call.delta() == pytest.approx(0.6368306511756191, abs=1e-3)
