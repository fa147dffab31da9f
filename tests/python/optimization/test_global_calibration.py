import math

import pytest

from orvane import OrvaneError
from orvane.optimization import DifferentialEvolution, Firefly, HybridSimulatedAnnealing, ParticleSwarm

GLOBALS = [DifferentialEvolution, ParticleSwarm, HybridSimulatedAnnealing, Firefly]
IDS = [cls.__name__ for cls in GLOBALS]


@pytest.mark.parametrize("cls", GLOBALS, ids=IDS)
def test_a_new_global_method_has_no_last_result(cls):
    method = cls([(0.0, 1.0), (0.0, 2.0)])
    assert method.last_result() is None
    assert method.last_result() is None


@pytest.mark.parametrize("cls", GLOBALS, ids=IDS)
@pytest.mark.parametrize("option", ["seed", "maxiter", "maxfev"])
def test_integer_options_refuse_bools_by_name(cls, option):
    with pytest.raises(ValueError, match=rf"^option {option} must be an integer, not bool$"):
        cls([(0.0, 1.0)], **{option: True})


@pytest.mark.parametrize("cls", [DifferentialEvolution, ParticleSwarm, Firefly], ids=["DE", "PS", "Firefly"])
def test_population_size_refuses_a_bool_by_name(cls):
    with pytest.raises(ValueError, match=r"^option population_size must be an integer, not bool$"):
        cls([(0.0, 1.0)], population_size=False)


@pytest.mark.parametrize("option", ["local_search_interval", "local_search_steps", "reanneal_interval"])
def test_annealing_counts_refuse_none_and_bools(option):
    with pytest.raises(TypeError, match=option):
        HybridSimulatedAnnealing([(0.0, 1.0)], **{option: None})
    with pytest.raises(ValueError, match=rf"^option {option} must be an integer, not bool$"):
        HybridSimulatedAnnealing([(0.0, 1.0)], **{option: True})


@pytest.mark.parametrize(
    "kwargs, exc",
    [(dict(seed=-1), OverflowError), (dict(seed=2**64), OverflowError), (dict(maxiter=-1), OverflowError),
     (dict(xatol=[0.1]), TypeError), (dict(seed=1.0), TypeError)],
    ids=["negative-seed", "wide-seed", "negative-maxiter", "list-xatol", "float-seed"],
)
def test_option_conversion_errors(kwargs, exc):
    with pytest.raises(exc):
        DifferentialEvolution([(0.0, 1.0)], **kwargs)


def test_the_largest_seed_is_accepted():
    DifferentialEvolution([(0.0, 1.0)], seed=2**64 - 1)


@pytest.mark.parametrize("bounds", [[[0.0, 1.0]], "ab", [(0.0, 1.0, 2.0)], [(0.0,)], [("a", 1.0)], 3],
                         ids=["list-pair", "string", "triple", "single", "str-low", "int"])
def test_bounds_must_be_a_sequence_of_pairs(bounds):
    with pytest.raises(TypeError, match="bounds"):
        ParticleSwarm(bounds)


@pytest.mark.parametrize(
    "cls, name",
    [(DifferentialEvolution, "differential evolution"), (ParticleSwarm, "particle swarm"),
     (HybridSimulatedAnnealing, "hybrid simulated annealing"), (Firefly, "firefly")],
    ids=IDS,
)
@pytest.mark.parametrize("bad", [math.inf, math.nan], ids=["inf", "nan"])
def test_bounds_must_be_finite(cls, name, bad):
    with pytest.raises(OrvaneError, match=rf"^core/.*: {name} calibration requires finite bounds$"):
        cls([(0.0, bad)])


def test_library_refusals_arrive_with_their_text():
    with pytest.raises(OrvaneError, match="exceeds the upper bound"):
        DifferentialEvolution([(1.0, 0.0)])
    with pytest.raises(OrvaneError):
        ParticleSwarm([(0.0, 1.0)], inertia=2.0)


def test_keyword_only_options_and_text_signature():
    with pytest.raises(TypeError):
        Firefly([(0.0, 1.0)], 1)
    assert Firefly.__text_signature__ == (
        "(bounds, *, seed=0, population_size=None, initial_population=None, xatol=None, fatol=None, alpha=0.25, "
        "beta0=1.0, gamma=1.0, alpha_decay=0.97, maxiter=None, maxfev=None)"
    )
    assert HybridSimulatedAnnealing.last_result.__doc__ == (
        "Copy the exact last result, or None before a completed run.\n\n"
        "Exhausted runs retain their actual counters without being labelled successful."
    )
