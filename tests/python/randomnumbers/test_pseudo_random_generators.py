"""Uniform and Gaussian generators and sequence generators of orvane.randomnumbers."""
import math
import statistics

import numpy as np
import pytest

import orvane
from memory_refusal import assert_draws_refused
from orvane.randomnumbers import (
    GaussianRandomGenerator,
    GaussianRandomSequenceGenerator,
    UniformRandomGenerator,
    UniformRandomSequenceGenerator,
)

LOCATED_DIMENSION = r"^core/\S+\.cpp:\d+: dimensionality must be greater than 0$"


def polar_reference(uniform):
    """The polar Box-Muller steps, in Python, over a UniformRandomGenerator."""
    cached = None
    while True:
        if cached is not None:
            value, cached = cached, None
            yield value
            continue
        while True:
            x1 = 2.0 * uniform.next_real() - 1.0
            x2 = 2.0 * uniform.next_real() - 1.0
            r = x1 * x1 + x2 * x2
            if r < 1.0 and r != 0.0:
                break
        f = math.sqrt((math.log(r) * -2.0) / r)
        cached = x2 * f
        yield x1 * f


# ---- UniformRandomGenerator -------------------------------------------------------------

def test_u32_stream_matches_numpy_random_state():
    # 2000 outputs cross three regenerations of the state
    expected = np.random.RandomState(42).randint(0, 2**32, size=2000, dtype=np.uint32)
    rng = UniformRandomGenerator(42)
    assert [rng.next_u32() for _ in range(2000)] == expected.tolist()


def test_next_real_is_the_centred_fraction_of_a_twin_output():
    a, b = UniformRandomGenerator(42), UniformRandomGenerator(42)
    assert a.next_real() == 0.37454011442605406
    b.next_u32()
    for _ in range(1000):
        u = b.next_u32()
        x = a.next_real()
        assert x == (u + 0.5) / 2**32
        assert 0.0 < x < 1.0


def test_seeds_reproduce_and_seed_zero_draws_a_fresh_seed():
    a, b = UniformRandomGenerator(7), UniformRandomGenerator(7)
    assert [a.next_u32() for _ in range(5)] == [b.next_u32() for _ in range(5)]
    c, d = UniformRandomGenerator(0), UniformRandomGenerator()
    assert [c.next_u32() for _ in range(5)] != [d.next_u32() for _ in range(5)]


def test_from_seeds_uses_the_array_initialisation():
    assert UniformRandomGenerator.from_seeds([0x123, 0x234, 0x345, 0x456]).next_u32() == 1067595299
    # taken literally: a zero word is no request for a fresh seed
    a, b = UniformRandomGenerator.from_seeds((0,)), UniformRandomGenerator.from_seeds([0])
    assert a.next_u32() == b.next_u32()


@pytest.mark.parametrize(
    "seeds, error, message",
    [
        ([], orvane.OrvaneError, "^empty seed array$"),
        ("123", TypeError, None),
        ([1, -1], OverflowError, None),
        ([2**32], OverflowError, None),
    ],
)
def test_from_seeds_refusals(seeds, error, message):
    with pytest.raises(error, match=message):
        UniformRandomGenerator.from_seeds(seeds)


@pytest.mark.parametrize("seed", [-1, 2**32])
def test_seed_outside_32_bits_overflows(seed):
    for make in (UniformRandomGenerator, GaussianRandomGenerator.with_seed,
                 lambda s: UniformRandomSequenceGenerator.with_seed(2, s),
                 lambda s: GaussianRandomSequenceGenerator.with_seed(2, s)):
        with pytest.raises(OverflowError):
            make(seed)


def test_next_reals_equals_successive_next_real_calls():
    a, b = UniformRandomGenerator(3), UniformRandomGenerator(3)
    batch = a.next_reals(5)
    assert batch.dtype == np.float64 and batch.shape == (5,) and batch.flags.c_contiguous
    assert batch.tolist() == [b.next_real() for _ in range(5)]
    empty = a.next_reals(0)
    assert empty.dtype == np.float64 and empty.shape == (0,)
    assert a.next_u32() == b.next_u32()  # the empty batch drew nothing
    batch[:] = 0.0  # the array is the caller's own
    assert a.next_real() == b.next_real()


def test_next_reals_refused_buffer_leaves_the_generator_unchanged():
    a, b = UniformRandomGenerator(5), UniformRandomGenerator(5)
    a.next_real()
    b.next_real()
    assert_draws_refused(lambda: a.next_reals(2**62), "cannot allocate a buffer of 4611686018427387904 draws")
    assert_draws_refused(lambda: a.next_reals(2**40), "cannot allocate a buffer of 1099511627776 draws")
    assert a.next_u32() == b.next_u32()
    with pytest.raises(OverflowError):
        a.next_reals(-1)


# ---- GaussianRandomGenerator ------------------------------------------------------------

def test_polar_box_muller_as_ordered():
    # 3000 deviates take more than one rejected pair (the acceptance rate is pi/4)
    gaussian = GaussianRandomGenerator.with_seed(11)
    reference = polar_reference(UniformRandomGenerator(11))
    assert [gaussian.next_gaussian() for _ in range(3000)] == [next(reference) for _ in range(3000)]


def first_pair_accepted(seed):
    twin = UniformRandomGenerator(seed)
    x1, x2 = 2.0 * twin.next_real() - 1.0, 2.0 * twin.next_real() - 1.0
    return 0.0 < x1 * x1 + x2 * x2 < 1.0


def test_second_call_returns_the_cached_deviate_without_drawing():
    seed = next(s for s in range(1, 100) if first_pair_accepted(s))
    gaussian = GaussianRandomGenerator.with_seed(seed)
    reference = polar_reference(UniformRandomGenerator(seed))
    assert gaussian.next_gaussian() == next(reference)
    assert gaussian.next_gaussian() == next(reference)
    # the two calls consumed the first two uniforms and nothing more
    after_pair = UniformRandomGenerator(seed)
    after_pair.next_real()
    after_pair.next_real()
    assert gaussian.next_gaussian() == GaussianRandomGenerator(after_pair).next_gaussian()


def test_gaussian_generator_copies_the_uniform_state():
    rng = UniformRandomGenerator(8)
    rng.next_u32()
    gaussian = GaussianRandomGenerator(rng)
    twin = UniformRandomGenerator(8)
    twin.next_u32()
    [gaussian.next_gaussian() for _ in range(10)]
    assert rng.next_u32() == twin.next_u32()  # rng was only read
    # draws on rng after the copy do not reach the Gaussian stream
    a = GaussianRandomGenerator(UniformRandomGenerator(8))
    b_rng = UniformRandomGenerator(8)
    b = GaussianRandomGenerator(b_rng)
    b_rng.next_reals(50)
    assert [a.next_gaussian() for _ in range(6)] == [b.next_gaussian() for _ in range(6)]


def test_next_gaussians_starts_with_the_cached_deviate_and_leaves_the_same_cache():
    a, b = GaussianRandomGenerator.with_seed(4), GaussianRandomGenerator.with_seed(4)
    a.next_gaussian()
    b.next_gaussian()
    batch = a.next_gaussians(3)
    assert batch.shape == (3,) and batch.dtype == np.float64
    singles = [b.next_gaussian() for _ in range(3)]
    assert batch.tolist() == singles
    # three calls after one leave a cached deviate: the next call draws nothing new
    assert a.next_gaussian() == b.next_gaussian()
    assert a.next_gaussians(0).shape == (0,)
    assert a.next_gaussian() == b.next_gaussian()


def test_next_gaussians_refused_buffer_leaves_the_cache():
    a, b = GaussianRandomGenerator.with_seed(4), GaussianRandomGenerator.with_seed(4)
    a.next_gaussian()
    b.next_gaussian()
    assert_draws_refused(lambda: a.next_gaussians(2**62), "cannot allocate a buffer of 4611686018427387904 draws")
    assert [a.next_gaussian() for _ in range(3)] == [b.next_gaussian() for _ in range(3)]


def test_gaussian_moments_are_standard():
    draws = GaussianRandomGenerator.with_seed(99).next_gaussians(200_000)
    # standard errors: 1/sqrt(n) = 0.0022 for the mean, about 0.0032 for the variance
    assert abs(draws.mean()) < 0.012
    assert abs(draws.var() - 1.0) < 0.016


def test_wrong_generator_class_is_a_type_error():
    with pytest.raises(TypeError, match="rng"):
        GaussianRandomGenerator(GaussianRandomGenerator.with_seed(1))
    with pytest.raises(TypeError, match="rng"):
        UniformRandomSequenceGenerator(2, 5)
    with pytest.raises(TypeError, match="usg"):
        GaussianRandomSequenceGenerator(UniformRandomGenerator(1))


# ---- sequence generators -----------------------------------------------------------------

SEQUENCE_MAKERS = [
    pytest.param(lambda d, s: UniformRandomSequenceGenerator.with_seed(d, s), id="uniform"),
    pytest.param(lambda d, s: UniformRandomSequenceGenerator(d, UniformRandomGenerator(s)), id="uniform-from-rng"),
    pytest.param(lambda d, s: GaussianRandomSequenceGenerator.with_seed(d, s), id="gaussian"),
    pytest.param(lambda d, s: GaussianRandomSequenceGenerator(UniformRandomSequenceGenerator.with_seed(d, s)),
                 id="gaussian-from-usg"),
]


@pytest.mark.parametrize("make", SEQUENCE_MAKERS)
def test_dimension_zero_is_refused_located(make):
    with pytest.raises(orvane.OrvaneError, match=LOCATED_DIMENSION):
        make(0, 1)


@pytest.mark.parametrize("make", SEQUENCE_MAKERS)
def test_sequences_in_batch_equal_single_draws(make):
    a, b = make(3, 42), make(3, 42)
    assert a.dimension() == 3
    zeros = a.last_sequence()
    assert zeros.dtype == np.float64 and zeros.shape == (3,) and zeros.tolist() == [0.0, 0.0, 0.0]
    rows = a.next_sequences(2)
    assert rows.shape == (2, 3) and rows.dtype == np.float64 and rows.flags.c_contiguous
    first, second = b.next_sequence(), b.next_sequence()
    assert rows.tolist() == [first.tolist(), second.tolist()]
    assert a.last_sequence().tolist() == second.tolist()
    empty = a.next_sequences(0)
    assert empty.shape == (0, 3)
    # the arrays given out are copies: changing them changes nothing
    rows[:] = 7.0
    first[:] = 7.0
    assert a.last_sequence().tolist() == second.tolist()
    assert a.next_sequence().tolist() == b.next_sequence().tolist()


@pytest.mark.parametrize("make", SEQUENCE_MAKERS)
def test_refused_sequence_batches_leave_the_generator_unchanged(make):
    a, b = make(3, 9), make(3, 9)
    a.next_sequence()
    b.next_sequence()
    assert_draws_refused(lambda: a.next_sequences(2**63),
                         "9223372036854775808 sequences of dimension 3 overflow the draw buffer", detailed=False)
    assert_draws_refused(lambda: a.next_sequences(2**40), "cannot allocate a buffer of 3298534883328 draws")
    assert a.last_sequence().tolist() == b.last_sequence().tolist()
    assert a.next_sequence().tolist() == b.next_sequence().tolist()


def test_uniform_sequences_are_the_mersenne_twister_uniforms_in_order():
    rng = UniformRandomGenerator(42)
    usg = UniformRandomSequenceGenerator(4, rng)
    twin = UniformRandomGenerator(42)
    rows = usg.next_sequences(300)
    assert rows.ravel().tolist() == [twin.next_real() for _ in range(1200)]
    # built from rng without advancing it
    assert rng.next_real() == UniformRandomGenerator(42).next_real()


def test_uniform_sequence_generator_continues_the_stream_of_its_rng():
    rng = UniformRandomGenerator(42)
    rng.next_real()
    usg = UniformRandomSequenceGenerator(2, rng)
    twin = UniformRandomGenerator(42)
    twin.next_real()
    assert usg.next_sequence().tolist() == [twin.next_real(), twin.next_real()]


def test_gaussian_sequences_map_the_uniforms_through_the_inverse_normal():
    gaussian = GaussianRandomSequenceGenerator.with_seed(5, 42)
    uniforms = UniformRandomSequenceGenerator.with_seed(5, 42)
    normal = statistics.NormalDist()
    for _ in range(50):
        g = gaussian.next_sequence()
        u = uniforms.next_sequence()
        # Acklam's rational approximation is within 1.2e-9 relative of the quantile
        expected = [normal.inv_cdf(x) for x in u]
        np.testing.assert_allclose(g, expected, rtol=2e-9, atol=1e-12)
    assert GaussianRandomSequenceGenerator.with_seed(1, 42).next_sequence()[0] == pytest.approx(
        normal.inv_cdf(0.37454011442605406), rel=2e-9)


def test_gaussian_sequence_generator_copies_the_uniform_state():
    usg = UniformRandomSequenceGenerator.with_seed(3, 13)
    usg.next_sequence()
    before = usg.last_sequence().tolist()
    gaussian = GaussianRandomSequenceGenerator(usg)
    via_seed = GaussianRandomSequenceGenerator.with_seed(3, 13)
    via_seed.next_sequence()
    assert gaussian.last_sequence().tolist() == [0.0, 0.0, 0.0]
    gaussian.next_sequences(4)
    # usg was only read, and continues on its own
    assert usg.last_sequence().tolist() == before
    assert gaussian.next_sequence().tolist() != usg.next_sequence().tolist()
    assert gaussian.dimension() == 3


def test_with_seed_equals_the_generator_over_a_seeded_usg():
    a = GaussianRandomSequenceGenerator.with_seed(4, 77)
    b = GaussianRandomSequenceGenerator(UniformRandomSequenceGenerator.with_seed(4, 77))
    assert a.next_sequences(10).tolist() == b.next_sequences(10).tolist()


def test_seed_zero_sequences_differ():
    a = GaussianRandomSequenceGenerator.with_seed(3)
    b = GaussianRandomSequenceGenerator.with_seed(3, 0)
    assert a.next_sequence().tolist() != b.next_sequence().tolist()


def test_dimension_too_large_to_hold_is_a_memory_error():
    with pytest.raises(MemoryError):
        UniformRandomSequenceGenerator.with_seed(2**62, 1)
    with pytest.raises(MemoryError):
        GaussianRandomSequenceGenerator.with_seed(2**62, 1)
    with pytest.raises(OverflowError):
        UniformRandomSequenceGenerator.with_seed(-1, 1)


def test_generators_are_bound_to_their_thread():
    import threading

    generator = UniformRandomGenerator(1)
    caught = []

    def body():
        try:
            generator.next_real()
        except BaseException as e:  # noqa: BLE001 - the fault exception is a BaseException
            caught.append(str(e))

    thread = threading.Thread(target=body)
    thread.start()
    thread.join()
    assert caught == ["orvane.randomnumbers.UniformRandomGenerator is unsendable, but sent to another thread"]


def test_signatures():
    import inspect

    assert str(inspect.signature(UniformRandomGenerator)) == "(seed=0)"
    assert str(inspect.signature(UniformRandomGenerator.from_seeds)) == "(seeds)"
    assert str(inspect.signature(GaussianRandomGenerator)) == "(rng)"
    assert str(inspect.signature(UniformRandomSequenceGenerator.with_seed)) == "(dimension, seed=0)"
    assert str(inspect.signature(GaussianRandomSequenceGenerator.with_seed(2, 1).next_sequences)) == "(count)"
    assert UniformRandomSequenceGenerator.__module__ == "orvane.randomnumbers"
