"""Poisson generators of orvane.randomnumbers."""
import math

import pytest

import orvane
from orvane.randomnumbers import PoissonRandomGenerator, PoissonRandomSequenceGenerator, UniformRandomGenerator


def poisson_quantile(u, lam):
    """The smallest k with u <= P(K <= k), the masses summed by the same recurrence."""
    cumulative, term, k = 0.0, math.exp(-lam), 0.0
    while True:
        following = cumulative + term
        term = term * lam / (k + 1.0)
        if u > following:
            cumulative = following
            k += 1.0
        else:
            return k


MAKERS = [
    pytest.param(lambda lam: PoissonRandomGenerator(1, lam), id="scalar"),
    pytest.param(lambda lam: PoissonRandomSequenceGenerator(2, 1, lam), id="sequence"),
    pytest.param(lambda lam: PoissonRandomGenerator(lambda_=lam), id="scalar-seed-0"),
]


@pytest.mark.parametrize("make", MAKERS)
@pytest.mark.parametrize(
    "lam, message",
    [
        (0.0, "Poisson lambda must be a finite positive number, got 0"),
        (-1.0, "Poisson lambda must be a finite positive number, got -1"),
        (math.nan, "Poisson lambda must be a finite positive number, got NaN"),
        (math.inf, "Poisson lambda must be a finite positive number, got inf"),
        (709.0, r"Poisson lambda too large for the mass recurrence \(e\^-lambda underflows\), got 709"),
    ],
)
def test_refused_rates(make, lam, message):
    with pytest.raises(orvane.OrvaneError, match=rf"^core/\S+\.cpp:\d+: {message}$"):
        make(lam)


@pytest.mark.parametrize("make", MAKERS)
@pytest.mark.parametrize("lam", [708.0, 1.0, 5e-324])
def test_accepted_rates(make, lam):
    make(lam)


def test_scalar_counts_are_quantiles_of_the_mersenne_twister_uniforms():
    generator = PoissonRandomGenerator(seed=42, lambda_=3.5)
    twin = UniformRandomGenerator(42)
    for _ in range(500):
        count = generator.next_real()
        assert type(count) is float and count >= 0.0 and count == int(count)
        assert count == poisson_quantile(twin.next_real(), 3.5)


def test_default_rate_is_one():
    generator = PoissonRandomGenerator(3)
    twin = UniformRandomGenerator(3)
    assert [generator.next_real() for _ in range(50)] == [poisson_quantile(twin.next_real(), 1.0) for _ in range(50)]


def test_scalar_copy_is_an_independent_twin():
    a = PoissonRandomGenerator(7, 2.0)
    a.next_real()
    b = a.copy()
    assert type(b) is PoissonRandomGenerator
    # copying advanced neither: both continue from the second draw
    twin = PoissonRandomGenerator(7, 2.0)
    twin.next_real()
    expected = [twin.next_real() for _ in range(20)]
    assert [a.next_real() for _ in range(20)] == expected
    assert [b.next_real() for _ in range(20)] == expected


def test_sequence_counts_are_quantiles_in_index_order():
    generator = PoissonRandomSequenceGenerator(3, 42, 0.75)
    twin = UniformRandomGenerator(42)
    assert generator.dimension() == 3
    assert generator.last_sequence() == [0.0, 0.0, 0.0]
    for _ in range(100):
        counts = generator.next_sequence()
        assert type(counts) is list and all(type(k) is float for k in counts)
        assert counts == [poisson_quantile(twin.next_real(), 0.75) for _ in range(3)]
        assert generator.last_sequence() == counts
    counts.append(1.0)  # the list is the caller's own
    assert len(generator.last_sequence()) == 3


def test_sequence_seeds_reproduce_and_seed_zero_differs():
    a, b = PoissonRandomSequenceGenerator(4, 5, 30.0), PoissonRandomSequenceGenerator(4, 5, 30.0)
    assert [a.next_sequence() for _ in range(3)] == [b.next_sequence() for _ in range(3)]
    c, d = PoissonRandomSequenceGenerator(4, lambda_=30.0), PoissonRandomSequenceGenerator(4, 0, 30.0)
    assert [c.next_sequence() for _ in range(3)] != [d.next_sequence() for _ in range(3)]


def test_sequence_copy_is_an_independent_twin():
    a = PoissonRandomSequenceGenerator(2, 11, 4.0)
    a.next_sequence()
    b = a.copy()
    assert b.last_sequence() == a.last_sequence() and b.dimension() == 2
    before = b.last_sequence()
    following = [a.next_sequence() for _ in range(5)]
    assert b.last_sequence() == before  # draws on a do not reach b
    assert [b.next_sequence() for _ in range(5)] == following


@pytest.mark.parametrize("dimension", [0, 16777217, 2**40])
def test_sequence_dimension_outside_the_range(dimension):
    with pytest.raises(orvane.OrvaneError, match=r"^dimension outside \[1, 16777216\]$"):
        PoissonRandomSequenceGenerator(dimension, 1, 1.0)


def test_sequence_dimension_bounds_are_accepted():
    assert PoissonRandomSequenceGenerator(1, 1).dimension() == 1
    assert PoissonRandomSequenceGenerator(16777216, 1).dimension() == 16777216


def test_arguments_are_converted_before_the_dimension_check():
    with pytest.raises(OverflowError):
        PoissonRandomSequenceGenerator(0, -1)
    with pytest.raises(TypeError, match="lambda_"):
        PoissonRandomSequenceGenerator(0, 1, "x")
    with pytest.raises(OverflowError):
        PoissonRandomSequenceGenerator(-1)
    with pytest.raises(OverflowError):
        PoissonRandomGenerator(2**32)
    with pytest.raises(TypeError, match="lambda_"):
        PoissonRandomGenerator(1, None)
    # the dimension is refused before the rate
    with pytest.raises(orvane.OrvaneError, match=r"^dimension outside"):
        PoissonRandomSequenceGenerator(0, 1, -1.0)
