import inspect
import time
import threading

import numpy as np
import pytest

import orvane
from interrupting import assert_interrupted
from memory_refusal import assert_draws_refused, refused_for
from orvane import OrvaneError
from orvane.randomnumbers import (
    DirectionIntegers,
    GaussianLowDiscrepancySequenceGenerator,
    HaltonRsg,
    SobolRsg,
)

LOCATED = r"^core/math/randomnumbers/[a-z_]+\.cpp:\d+: "
MEMBERS = ["Unit", "Jaeckel", "SobolLevitan", "SobolLevitanLemieux", "JoeKuoD5", "JoeKuoD6", "JoeKuoD7",
           "Kuo", "Kuo2", "Kuo3"]
AVAILABLE = [m for m in MEMBERS if m not in ("JoeKuoD5", "JoeKuoD7")]


def test_low_discrepancy_classes_are_registered_after_the_pseudo_random_ones():
    names = orvane.randomnumbers.__all__
    assert names == [
        "PoissonRandomGenerator", "PoissonRandomSequenceGenerator", "UniformRandomGenerator",
        "UniformRandomSequenceGenerator", "GaussianRandomGenerator", "GaussianRandomSequenceGenerator",
        "DirectionIntegers", "SobolRsg", "HaltonRsg", "GaussianLowDiscrepancySequenceGenerator",
    ]
    for name in names[-4:]:
        assert getattr(orvane.randomnumbers, name).__module__ == "orvane.randomnumbers"


# ---- DirectionIntegers ----------------------------------------------------------


def test_direction_integers_members_and_values():
    for value, name in enumerate(MEMBERS):
        member = getattr(DirectionIntegers, name)
        assert int(member) == value
        assert repr(member) == str(member) == f"DirectionIntegers.{name}"
    assert int(DirectionIntegers.Kuo3) == 9
    assert DirectionIntegers.Jaeckel == 1
    assert DirectionIntegers.Unit != DirectionIntegers.Jaeckel
    assert DirectionIntegers.Kuo == DirectionIntegers.Kuo


def test_direction_integers_support_only_equality():
    with pytest.raises(TypeError):
        DirectionIntegers.Unit < DirectionIntegers.Jaeckel
    with pytest.raises(TypeError):
        DirectionIntegers.Kuo >= 1
    with pytest.raises(TypeError):
        {DirectionIntegers.Kuo}
    with pytest.raises(TypeError):
        DirectionIntegers()


# ---- SobolRsg -----------------------------------------------------------------------


def test_sobol_signature_and_defaults():
    assert str(inspect.signature(SobolRsg)) == (
        "(dimension, seed=0, direction_integers=DirectionIntegers.Jaeckel, use_gray_code=True)")
    assert str(inspect.signature(SobolRsg.skip_to)) == "(self, /, n)"
    assert str(inspect.signature(SobolRsg.next_sequences)) == "(self, /, count)"
    assert str(inspect.signature(HaltonRsg)) == "(dimension)"
    assert str(inspect.signature(GaussianLowDiscrepancySequenceGenerator)) == "(rsg)"
    default = SobolRsg(5)
    explicit = SobolRsg(5, 0, DirectionIntegers.Jaeckel, True)
    np.testing.assert_array_equal(default.next_sequences(8), explicit.next_sequences(8))


def test_sobol_first_draws():
    rsg = SobolRsg(4)
    assert rsg.dimension() == 4
    first = rsg.next_sequence()
    assert first.dtype == np.float64 and first.shape == (4,)
    assert first.tolist() == [0.5] * 4
    ints = SobolRsg(4).next_int32_sequence()
    assert ints.dtype == np.uint32 and ints.shape == (4,)
    assert ints.tolist() == [2**31] * 4


def test_sobol_jaeckel_points_in_both_counter_modes():
    gray = SobolRsg(5)
    assert gray.next_sequences(6).tolist() == [
        [0.5, 0.5, 0.5, 0.5, 0.5],
        [0.75, 0.25, 0.75, 0.25, 0.75],
        [0.25, 0.75, 0.25, 0.75, 0.25],
        [0.375, 0.375, 0.625, 0.125, 0.875],
        [0.875, 0.875, 0.125, 0.625, 0.375],
        [0.625, 0.125, 0.375, 0.375, 0.125],
    ]
    plain = SobolRsg(5, use_gray_code=False)
    assert plain.next_sequences(3).tolist() == [[0.5] * 5, [0.5] * 5, [0.25, 0.75, 0.25, 0.75, 0.25]]


@pytest.mark.parametrize("name", AVAILABLE)
def test_every_available_set_starts_at_the_centre(name):
    rsg = SobolRsg(50, direction_integers=getattr(DirectionIntegers, name))
    assert rsg.next_sequence().tolist() == [0.5] * 50


def test_sobol_joe_kuo_d6_points():
    rsg = SobolRsg(5, direction_integers=DirectionIntegers.JoeKuoD6)
    points = rsg.next_sequences(4)
    assert points[1].tolist() == [0.75, 0.25, 0.25, 0.25, 0.75]
    assert points[3].tolist() == [0.375, 0.375, 0.625, 0.875, 0.375]


def test_sobol_same_arguments_same_points_and_seed_only_beyond_the_table():
    a = SobolRsg(40, seed=7).next_sequences(64)
    b = SobolRsg(40, seed=7).next_sequences(64)
    c = SobolRsg(40, seed=8).next_sequences(64)
    np.testing.assert_array_equal(a, b)
    np.testing.assert_array_equal(a[:, :32], c[:, :32])  # Jaeckel tabulates 32 dimensions
    assert not np.array_equal(a[:, 32:], c[:, 32:])
    # only the low 32 bits of the seed count
    np.testing.assert_array_equal(SobolRsg(40, seed=7 + 2**32).next_sequences(64), a)
    np.testing.assert_array_equal(SobolRsg(40, seed=2**64 - 1).next_sequences(4),
                                  SobolRsg(40, seed=2**32 - 1).next_sequences(4))


def test_sobol_last_sequence_follows_only_the_float_draws():
    rsg = SobolRsg(3)
    assert rsg.last_sequence().tolist() == [0.0] * 3
    first = rsg.next_sequence()
    rsg.next_int32_sequence()
    assert rsg.last_sequence().tolist() == first.tolist()
    rsg.skip_to(10)
    assert rsg.last_sequence().tolist() == first.tolist()
    rows = rsg.next_sequences(2)
    assert rsg.last_sequence().tolist() == rows[-1].tolist()


def test_sobol_results_are_fresh_arrays():
    rsg = SobolRsg(3)
    a = rsg.next_sequence()
    a[:] = 7.0
    assert rsg.last_sequence().tolist() == [0.5] * 3
    ints = rsg.skip_to(3)
    ints[:] = 0
    assert rsg.next_int32_sequence().tolist() != [0, 0, 0]
    for arr in (rsg.last_sequence(), rsg.next_int32_sequence(), rsg.skip_to(3), rsg.next_sequences(2)):
        assert arr.flags.c_contiguous and arr.flags.writeable


def test_sobol_next_sequences_equals_single_draws():
    for gray in (True, False):
        a = SobolRsg(7, seed=3, direction_integers=DirectionIntegers.Kuo, use_gray_code=gray)
        b = SobolRsg(7, seed=3, direction_integers=DirectionIntegers.Kuo, use_gray_code=gray)
        rows = a.next_sequences(33)
        assert rows.shape == (33, 7)
        for row in rows:
            assert row.tolist() == b.next_sequence().tolist()
    assert SobolRsg(6).next_sequences(0).shape == (0, 6)


def test_sobol_skip_to():
    fresh = SobolRsg(5)
    at5 = fresh.skip_to(5)
    assert at5.dtype == np.uint32
    assert fresh.next_int32_sequence().tolist() == at5.tolist()  # no draw yet: point 5

    drawn = SobolRsg(5)
    drawn.next_sequence()
    drawn.skip_to(5)
    walk = SobolRsg(5)
    assert drawn.next_sequence().tolist() == walk.next_sequences(7)[6].tolist()

    plain = SobolRsg(5, use_gray_code=False)
    at5 = plain.skip_to(5)
    assert plain.next_int32_sequence().tolist() == at5.tolist()
    assert plain.next_int32_sequence().tolist() == at5.tolist()


def test_sobol_skip_bounds():
    rsg = SobolRsg(2)
    rsg.next_sequence()
    last = rsg.skip_to(2**32 - 2)
    assert all(0 < x for x in last.tolist())
    # refused by the binding itself: the plain message, without a location
    with pytest.raises(OrvaneError, match=r"^skip exceeds the Sobol sequence period$"):
        rsg.skip_to(2**32 - 1)
    with pytest.raises(OverflowError):
        rsg.skip_to(2**32)
    with pytest.raises(OverflowError):
        rsg.skip_to(-1)
    # the refused skips left the generator where it was: at the last point
    with pytest.raises(OrvaneError, match=LOCATED + r"period exceeded$"):
        rsg.next_sequence()
    assert rsg.last_sequence().tolist() == [0.5, 0.5]


def test_sobol_period_end_fails_instead_of_wrapping():
    gray = SobolRsg(2)
    last = gray.skip_to(2**32 - 2)
    assert gray.next_int32_sequence().tolist() == last.tolist()
    with pytest.raises(OrvaneError, match=LOCATED + r"period exceeded$"):
        gray.next_int32_sequence()
    with pytest.raises(OrvaneError, match=LOCATED + r"period exceeded$"):
        gray.next_sequences(3)
    plain = SobolRsg(2, use_gray_code=False)
    plain.skip_to(2**32 - 2)
    plain.next_sequences(2)
    with pytest.raises(OrvaneError, match=LOCATED + r"skip exceeds the Sobol sequence period$"):
        plain.next_sequence()


@pytest.mark.parametrize("dimension", [0, 21201, 2**40])
def test_sobol_dimension_outside_the_polynomial_table(dimension):
    with pytest.raises(OrvaneError, match=rf"^dimension {dimension} outside \[1, 21200\]$"):
        SobolRsg(dimension)


def test_sobol_dimension_limits_accepted():
    assert SobolRsg(1).next_sequence().tolist() == [0.5]
    assert SobolRsg(21200).dimension() == 21200


def test_sobol_sets_without_tables_are_refused():
    for name in ("JoeKuoD5", "JoeKuoD7"):
        with pytest.raises(OrvaneError, match=LOCATED + f"Sobol direction integers {name} are not available$"):
            SobolRsg(3, direction_integers=getattr(DirectionIntegers, name))
    with pytest.raises(OrvaneError, match=LOCATED + "Sobol direction integers Kuo2 are available only up to "
                                                    "dimension 3900$"):
        SobolRsg(3901, direction_integers=DirectionIntegers.Kuo2)
    assert SobolRsg(3900, direction_integers=DirectionIntegers.Kuo2).dimension() == 3900


def test_sobol_argument_conversion():
    with pytest.raises(OverflowError):
        SobolRsg(-1)
    with pytest.raises(OverflowError):
        SobolRsg(3, seed=-1)
    with pytest.raises(OverflowError):
        SobolRsg(3, seed=2**64)
    with pytest.raises(TypeError):
        SobolRsg(3, direction_integers=1)
    with pytest.raises(TypeError):
        SobolRsg(3, use_gray_code=1)
    with pytest.raises(OverflowError):
        SobolRsg(3).next_sequences(-1)


def test_sobol_batch_too_large_changes_nothing():
    rsg = SobolRsg(3)
    assert_draws_refused(lambda: rsg.next_sequences(2**63),
                         "9223372036854775808 sequences of dimension 3 overflow the draw buffer", detailed=False)
    assert_draws_refused(lambda: rsg.next_sequences(2**40), "cannot allocate a buffer of 3298534883328 draws")
    assert rsg.next_sequence().tolist() == [0.5] * 3


@pytest.mark.parametrize("gray", [True, False], ids=["gray-code", "plain-counter"])
@pytest.mark.parametrize("gaussian", [False, True], ids=["sobol", "gaussian-sobol"])
def test_a_batch_past_the_end_of_the_period_leaves_the_generator_as_it_was(gray, gaussian):
    def near_the_end():
        rsg = SobolRsg(3, use_gray_code=gray)
        rsg.next_sequence()
        rsg.skip_to(2**32 - 5)
        if gaussian:
            rsg = GaussianLowDiscrepancySequenceGenerator(rsg)
        rsg.next_sequence()  # two or three points are left
        return rsg

    rsg, twin = near_the_end(), near_the_end()
    with pytest.raises(OrvaneError, match=LOCATED + "(period exceeded|skip exceeds the Sobol sequence period)$"):
        rsg.next_sequences(5)
    assert rsg.last_sequence().tolist() == twin.last_sequence().tolist()
    assert rsg.next_sequences(2).tolist() == twin.next_sequences(2).tolist()


def test_sobol_is_bound_to_its_thread():
    rsg = SobolRsg(2)
    caught = []

    def use():
        try:
            rsg.next_sequence()
        except BaseException as e:  # noqa: BLE001 - the fault is a BaseException
            caught.append(str(e))

    th = threading.Thread(target=use)
    th.start()
    th.join()
    assert caught == ["orvane.randomnumbers.SobolRsg is unsendable, but sent to another thread"]
    assert rsg.next_sequence().tolist() == [0.5, 0.5]


# ---- HaltonRsg ------------------------------------------------------------------------


def test_halton_draws():
    rsg = HaltonRsg(3)
    assert rsg.dimension() == 3
    assert rsg.last_sequence().tolist() == [0.0] * 3
    assert rsg.next_sequence().tolist() == [0.5, 1 / 3, 0.2]
    assert rsg.next_sequence().tolist() == [0.25, 2 / 3, 0.4]
    third = rsg.next_sequence()
    assert third.tolist() == [0.75, 0.1111111111111111, 0.6000000000000001]
    assert rsg.last_sequence().tolist() == third.tolist()


def test_halton_next_sequences_equals_single_draws():
    a, b = HaltonRsg(10), HaltonRsg(10)
    rows = a.next_sequences(50)
    assert rows.shape == (50, 10)
    for row in rows:
        assert row.tolist() == b.next_sequence().tolist()
    assert a.last_sequence().tolist() == rows[-1].tolist()
    assert HaltonRsg(4).next_sequences(0).shape == (0, 4)
    # the bases are the first ten primes: draw 1 is 1 / base
    assert HaltonRsg(10).next_sequence().tolist() == [1 / p for p in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29)]


def test_halton_dimension_zero_is_refused():
    with pytest.raises(OrvaneError, match=LOCATED + r"dimensionality must be greater than 0$"):
        HaltonRsg(0)
    with pytest.raises(OverflowError):
        HaltonRsg(-1)


def test_halton_dimension_beyond_memory_is_refused():
    with pytest.raises(MemoryError, match=refused_for("the Halton bases and prime sieve")):
        HaltonRsg(2**63)


# ---- GaussianLowDiscrepancySequenceGenerator ---------------------------------------------


def test_gaussian_low_discrepancy_draws():
    sobol = SobolRsg(2)
    gen = GaussianLowDiscrepancySequenceGenerator(sobol)
    assert gen.dimension() == 2
    assert gen.last_sequence().tolist() == [0.0, 0.0]
    assert gen.next_sequence().tolist() == [0.0, 0.0]
    second = gen.next_sequence()
    assert second[0] == pytest.approx(0.6744897501960817, abs=1e-9)
    assert second[1] == -second[0]
    assert gen.last_sequence().tolist() == second.tolist()
    # building it did not advance the SobolRsg, and drawing from it does not either
    assert sobol.next_sequence().tolist() == [0.5, 0.5]


def test_gaussian_low_discrepancy_continues_from_the_copied_state():
    sobol = SobolRsg(3, direction_integers=DirectionIntegers.JoeKuoD6)
    sobol.next_sequences(5)
    gen = GaussianLowDiscrepancySequenceGenerator(sobol)
    twin = SobolRsg(3, direction_integers=DirectionIntegers.JoeKuoD6)
    twin.next_sequences(5)
    z = gen.next_sequences(4)
    u = twin.next_sequences(4)
    reference = GaussianLowDiscrepancySequenceGenerator(SobolRsg(1))
    # inverse normal of the same uniforms: monotone, antisymmetric about 0.5
    assert np.all(np.sign(z) == np.sign(u - 0.5))
    assert z.shape == (4, 3)
    assert reference.next_sequences(0).shape == (0, 1)
    # the SobolRsg it was built from goes on by itself
    np.testing.assert_array_equal(sobol.next_sequences(4), u)


def test_gaussian_low_discrepancy_next_sequences_equals_single_draws():
    a = GaussianLowDiscrepancySequenceGenerator(SobolRsg(5, seed=9))
    b = GaussianLowDiscrepancySequenceGenerator(SobolRsg(5, seed=9))
    rows = a.next_sequences(20)
    for row in rows:
        assert row.tolist() == b.next_sequence().tolist()
    assert a.last_sequence().tolist() == rows[-1].tolist()


def test_gaussian_low_discrepancy_takes_only_a_sobol_rsg():
    with pytest.raises(TypeError):
        GaussianLowDiscrepancySequenceGenerator(HaltonRsg(2))


def test_halton_set_up_is_linear_and_refuses_what_cannot_be_reserved():
    started = time.monotonic()
    rsg = HaltonRsg(10**7)
    # about a second on a quiet machine; the bound leaves room for a loaded CI
    # runner while still catching a set-up that grows faster than linearly
    assert time.monotonic() - started < 15.0
    assert rsg.next_sequence()[-1] == pytest.approx(1.0 / 179424673)  # the ten-millionth prime
    del rsg
    with pytest.raises(MemoryError, match=refused_for("the Halton bases and prime sieve")):
        HaltonRsg(2**48)


def test_ctrl_c_ends_a_long_halton_set_up():
    assert_interrupted(lambda: HaltonRsg(10**7), delay=0.05)


# Batch draws of some seconds (512 MiB at most, of which an interrupted draw writes a fraction): each polls
# the interrupt hook as it goes, and the generator keeps drawing afterwards.
LONG_DRAWS = [
    pytest.param(lambda: SobolRsg(1), 2**26, id="sobol-gray-code"),
    pytest.param(lambda: SobolRsg(1, use_gray_code=False), 2**26, id="sobol-plain-counter"),
    pytest.param(lambda: HaltonRsg(1), 2**24, id="halton"),
    pytest.param(lambda: GaussianLowDiscrepancySequenceGenerator(SobolRsg(1)), 2**26, id="gaussian-sobol"),
]


@pytest.mark.parametrize("make, count", LONG_DRAWS)
def test_ctrl_c_ends_a_long_batch_draw(make, count):
    generator = make()
    assert_interrupted(lambda: generator.next_sequences(count), delay=0.1, within=0.5)
    assert generator.next_sequences(2).shape == (2, 1)
