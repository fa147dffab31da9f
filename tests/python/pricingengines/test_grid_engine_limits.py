"""Finite-difference, tree and COS engines at sizes that take long or cannot fit, and trees on extreme curves.

Ctrl-C stops each of them within about a second and leaves the instrument
unpriced, a size whose nodes cannot fit in memory is refused at once, and a
tree that gives no finite value refuses to report one.
"""
import pytest

import cap_market
from equity_market import PUT, bs_process, european
from heston_market import heston_model
from interrupting import assert_interrupted
from memory_refusal import refused_for
from swaption_market import SwaptionMarket
from orvane import OrvaneError
from orvane.instruments import BermudanExercise, SettlementMethod, SettlementType, Swaption
from orvane.models import HullWhite
from orvane.pricingengines import CosHestonEngine, FdBlackScholesVanillaEngine, TreeCapFloorEngine, TreeSwaptionEngine

LOCATED = r"^core/[\w/]+\.cpp:\d+: "


def fd_case(t_grid, x_grid, damping=0):
    def build():
        option = european(PUT)
        return (option, "set_fd_engine", FdBlackScholesVanillaEngine(bs_process(), 25, 50),
                FdBlackScholesVanillaEngine(bs_process(), t_grid, x_grid, damping))
    return build


def cos_case(n):
    def build():
        model = heston_model()
        return european(PUT), "set_cos_heston_engine", CosHestonEngine(model), CosHestonEngine(model, 16.0, n)
    return build


def bermudan_swaption(market):
    exercise = BermudanExercise([market.expiry(y) for y in (1, 2, 3, 4)])
    return Swaption.from_bermudan(market.swap(), exercise, SettlementType.Physical, SettlementMethod.PhysicalOTC,
                                  market.settings)


def swaption_case(steps, bermudan=False):
    def build():
        market = SwaptionMarket()
        model = HullWhite(market.curve, 0.1, 0.01)
        swaption = bermudan_swaption(market) if bermudan else market.european(market.swap())
        return (swaption, "set_tree_engine", TreeSwaptionEngine(model, 40, market.settings),
                TreeSwaptionEngine(model, steps, market.settings))
    return build


def cap_case(steps):
    def build():
        market = cap_market.Market()
        model = HullWhite(market.curve, 0.1, 0.01)
        return market.cap(5, 0.03), "set_tree_engine", TreeCapFloorEngine(model, 40), TreeCapFloorEngine(model, steps)
    return build


def priced_with(case):
    """The instrument priced on the small engine, its value, the setter and the large engine."""
    instrument, setter, small, large = case()
    getattr(instrument, setter)(small)
    return instrument, instrument.npv(), setter, small, large


# Each runs for seconds to hours without the interrupt.
@pytest.mark.parametrize("case", [
    fd_case(2**40, 3),
    fd_case(1, 3, 2**63),
    fd_case(10**7, 100),
    fd_case(100, 2 * 10**6),  # stopped while the grid and its payoff averages are built
    cos_case(2**31),
    swaption_case(20_000),
    cap_case(20_000),
], ids=["fd-2**40-time-steps", "fd-2**63-damping-steps", "fd-long-rollback", "fd-large-grid-set-up",
        "cos-2**31-terms", "swaption-tree-20000-steps", "cap-tree-20000-steps"])
def test_ctrl_c_stops_long_pricing_and_leaves_nothing_stale(case):
    instrument, before, setter, small, large = priced_with(case)
    getattr(instrument, setter)(large)
    assert_interrupted(instrument.npv)
    assert not instrument.is_calculated()
    getattr(instrument, setter)(small)
    assert instrument.npv() == before


# Tree nodes grow with the square of the steps: these would hold terabytes.
@pytest.mark.parametrize("case", [swaption_case(10**6), swaption_case(200_000, bermudan=True), cap_case(10**6)],
                         ids=["swaption-european-10**6", "swaption-bermudan-200000", "cap-10**6"])
def test_a_tree_too_large_to_hold_is_a_memory_error_at_once(case):
    instrument, before, setter, small, large = priced_with(case)
    getattr(instrument, setter)(large)
    with pytest.raises(MemoryError, match=refused_for("the trinomial tree")):
        instrument.npv()
    assert not instrument.is_calculated()
    getattr(instrument, setter)(small)
    assert instrument.npv() == before


@pytest.mark.parametrize("rate", [1000.0, 1e300], ids=["flat-1000", "flat-1e300"])
@pytest.mark.parametrize("bermudan", [False, True], ids=["european", "bermudan"])
def test_a_swaption_tree_refuses_a_non_finite_result_as_the_cap_tree_does(rate, bermudan):
    market = SwaptionMarket(rate=rate)
    model = HullWhite(market.curve, 0.1, 0.01)
    swaption = bermudan_swaption(market) if bermudan else market.european(market.swap())
    swaption.set_tree_engine(TreeSwaptionEngine(model, 50, market.settings))
    with pytest.raises(OrvaneError, match=LOCATED + "non-finite swaption lattice result$"):
        swaption.npv()
    assert not swaption.is_calculated()

    caps = cap_market.Market(rate=rate)
    cap = caps.cap(5, 0.03)
    cap.set_tree_engine(TreeCapFloorEngine(HullWhite(caps.curve, 0.1, 0.01), 50))
    with pytest.raises(OrvaneError, match=LOCATED + "non-finite cap/floor lattice result$"):
        cap.npv()
