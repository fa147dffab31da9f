"""Sizes checked against the memory a process may have: its address-space and data-segment limits too.

Each case runs in a child interpreter that lowers its own soft limit, after a
first calculation, so the limit is read at the check; the test process is never
limited. A refused size fails with MemoryError at once, before anything large
is mapped, and the child prices normally afterwards.
"""
import sys

import pytest

import memory_refusal

pytestmark = pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc/self/status")

CHILD = r"""
import json, resource, time
from equity_market import ONE_YEAR, PUT, TODAY, bs_process, european, settings_on
from memory_refusal import status
from orvane.instruments import VanillaOption
from orvane.pricingengines import FdBlackScholesVanillaEngine, MCAmericanEngine

MiB = 1 << 20

def mapped(name):
    # what the kernel counts against the limit
    return status("VmSize" if name == "RLIMIT_AS" else "VmData")

def limit(name, soft):
    resource.setrlimit(getattr(resource, name), (soft, resource.getrlimit(getattr(resource, name))[1]))

def attempt(call):
    # what the call raised, how long it took, and how far it raised the peak of the mapped size
    peak, start = status("VmPeak"), time.monotonic()
    try:
        call()
        outcome = "priced"
    except MemoryError:
        outcome = "MemoryError"
    return outcome, time.monotonic() - start, status("VmPeak") - peak

def fd_option(x_grid, t_grid=25):
    option = european(PUT)
    option.set_fd_engine(FdBlackScholesVanillaEngine(bs_process(), t_grid, x_grid))
    return option

def american(steps, calibration_samples, polynomial_order=2):
    option = VanillaOption.american(PUT, 100.0, TODAY, ONE_YEAR, settings_on())
    option.set_mc_american_engine(MCAmericanEngine(bs_process(), steps=steps, samples=10, seed=1,
                                                   calibration_samples=calibration_samples,
                                                   polynomial_order=polynomial_order))
    return option

small = fd_option(50).npv()
"""


def run_child(body, **names):
    """The JSON the child prints last, after CHILD and `body` with `names` bound."""
    return memory_refusal.run_child(CHILD + "".join(f"{k} = {v!r}\n" for k, v in names.items()) + body)


LIMITS = ["RLIMIT_AS", "RLIMIT_DATA"]
GiB = 1 << 30
MiB = 1 << 20


@pytest.mark.parametrize("name", LIMITS)
def test_a_grid_past_the_limit_is_refused_at_once(name):
    # 1.2e7 points hold several GB: under 3 GB the grid used to be built for
    # seconds until an allocation failed
    outcome, seconds, growth, after = run_child("""
limit(name, 3 * GiB)
outcome, seconds, growth = attempt(lambda: fd_option(12_000_000, 100).npv())
print(json.dumps([outcome, seconds, growth, fd_option(50).npv() == small]))
""", name=name, GiB=GiB)
    assert outcome == "MemoryError"
    assert seconds < 2.0
    assert growth < 64 * MiB
    assert after


@pytest.mark.parametrize("name", LIMITS)
def test_the_room_under_a_limit_counts_what_the_process_maps_already(name):
    # 1 GB held, 256 MB of room: a grid of some 600 MB is refused before it is
    # built, though the limit itself would hold it
    outcome, growth, after = run_child("""
held = bytearray(GiB)
limit(name, mapped(name) + 256 * MiB)
outcome, seconds, growth = attempt(lambda: fd_option(1_340_000).npv())
print(json.dumps([outcome, growth, fd_option(50).npv() == small]))
""", name=name, GiB=GiB)
    assert outcome == "MemoryError"
    assert growth < 64 * MiB
    assert after


@pytest.mark.parametrize("name", LIMITS)
def test_an_american_calibration_is_refused_only_past_the_room(name):
    # one step and 4e6 paths map some 370 MB: they price in 550 MB of room,
    # while 100 steps and 4e5 paths, near 1 GB, are refused at once
    too_large, growth, fits = run_child("""
limit(name, mapped(name) + 550 * MiB)
too_large, seconds, growth = attempt(lambda: american(100, 400_000).npv())
print(json.dumps([too_large, growth, attempt(lambda: american(1, 4_000_000).npv())[0]]))
""", name=name, MiB=MiB)
    assert fits == "priced"
    assert too_large == "MemoryError"
    assert growth < 64 * MiB


@pytest.mark.parametrize("name", LIMITS)
def test_an_american_regression_is_counted_by_what_its_fits_hold(name):
    # two steps, 1e6 paths and a basis of ten map some 240 MB at the peak,
    # most of it the one fit's decomposition, sized by the paths in the money:
    # they price in 300 MB of room, which a bound taking every path into the
    # fit would refuse; in 150 MB they are refused
    fits, refused = run_child("""
limit(name, mapped(name) + 300 * MiB)
fits = attempt(lambda: american(2, 1_000_000, 8).npv())[0]
limit(name, mapped(name) + 150 * MiB)
print(json.dumps([fits, attempt(lambda: american(2, 1_000_000, 8).npv())[0]]))
""", name=name, MiB=MiB)
    assert fits == "priced"
    assert refused == "MemoryError"


def test_grid_sizes_across_the_edge_are_priced_or_refused_at_once_never_failed_late():
    # 200 MiB of room under RLIMIT_AS: a grid holds some 61 reals a point, so
    # the grids of up to about 430,000 points fit. Every size is priced, or
    # refused before it maps anything; an estimate below what a grid holds
    # let the sizes just past the edge be built until an allocation failed.
    # Largest first, so that a grid built before it failed raises the peak.
    results = run_child("""
limit("RLIMIT_AS", mapped("RLIMIT_AS") + 200 * MiB)
print(json.dumps([[x, *attempt(lambda: fd_option(x, 10).npv())] for x in sizes]))
""", sizes=list(range(480_000, 380_000, -15_000)), MiB=MiB)
    assert {outcome for _, outcome, _, _ in results} == {"priced", "MemoryError"}
    for x_grid, outcome, seconds, growth in results:
        if outcome == "MemoryError":
            assert growth < 16 * MiB and seconds < 0.5, (x_grid, seconds, growth)
