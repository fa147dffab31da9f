"""Generators sized by the caller refuse a size the memory cannot hold before allocating any of it."""
import re
import sys

import pytest

from memory_refusal import refused_for, run_child
from orvane import OrvaneError
from orvane.randomnumbers import (
    GaussianLowDiscrepancySequenceGenerator,
    GaussianRandomGenerator,
    GaussianRandomSequenceGenerator,
    HaltonRsg,
    PoissonRandomSequenceGenerator,
    SobolRsg,
    UniformRandomGenerator,
    UniformRandomSequenceGenerator,
)

MiB = 1 << 20
UNIFORM = "the uniform random sequence"
GAUSSIAN = "the Gaussian random sequence"
HALTON = "the Halton bases and prime sieve"


def peak_mapped():
    """The peak of the process's mapped size (VmPeak), in bytes; None off Linux."""
    try:
        with open("/proc/self/status") as status:
            for line in status:
                if line.startswith("VmPeak:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        return None
    return None


def asked_bytes(message):
    match = re.match(r"requested (\d+) bytes", message)
    return int(match[1]) if match else None


# (build, purpose, the least byte count the refusal must name: what the generator would hold (the
# mebibyte every checked size is taken with is named apart); None where the count saturates)
ABSURD = [
    pytest.param(lambda: UniformRandomSequenceGenerator.with_seed(2**62, 1), UNIFORM, None, id="uniform-2^62"),
    pytest.param(lambda: UniformRandomSequenceGenerator.with_seed(2**40, 1), UNIFORM, 8 * 2**40, id="uniform-2^40"),
    pytest.param(lambda: UniformRandomSequenceGenerator(2**40, UniformRandomGenerator(1)), UNIFORM, 8 * 2**40,
                 id="uniform-from-rng-2^40"),
    pytest.param(lambda: UniformRandomSequenceGenerator(2**64 - 1, UniformRandomGenerator(1)), UNIFORM, None,
                 id="uniform-from-rng-max"),
    pytest.param(lambda: GaussianRandomSequenceGenerator.with_seed(2**62, 0), GAUSSIAN, None, id="gaussian-2^62"),
    pytest.param(lambda: GaussianRandomSequenceGenerator.with_seed(2**40, 1), GAUSSIAN, 16 * 2**40,
                 id="gaussian-2^40"),
    pytest.param(lambda: HaltonRsg(2**62), HALTON, None, id="halton-2^62"),
    pytest.param(lambda: HaltonRsg(2**40), HALTON, 16 * 2**40, id="halton-2^40"),
    pytest.param(lambda: HaltonRsg(2**64 - 1), HALTON, None, id="halton-max"),
]


@pytest.mark.parametrize("build, purpose, least", ABSURD)
def test_absurd_sizes_are_refused_before_anything_is_allocated(build, purpose, least):
    before = peak_mapped()
    with pytest.raises(MemoryError, match=refused_for(purpose)) as info:
        build()
    message = str(info.value)
    if least is None:
        assert "more bytes than a size can count" in message
    else:
        # the estimate holds at least what the generator would
        assert asked_bytes(message) >= least, message
    if before is not None:
        assert peak_mapped() - before < 64 * MiB


# Sizes past the 4 MiB below which no budget is read, and ordinary ones: all built as before.
ORDINARY = [
    pytest.param(lambda d: UniformRandomSequenceGenerator.with_seed(d, 1), id="uniform"),
    pytest.param(lambda d: UniformRandomSequenceGenerator(d, UniformRandomGenerator(1)), id="uniform-from-rng"),
    pytest.param(lambda d: GaussianRandomSequenceGenerator.with_seed(d, 1), id="gaussian"),
    pytest.param(lambda d: GaussianRandomSequenceGenerator(UniformRandomSequenceGenerator.with_seed(d, 1)),
                 id="gaussian-from-usg"),
    pytest.param(lambda d: HaltonRsg(d), id="halton"),
    pytest.param(lambda d: PoissonRandomSequenceGenerator(d, 1), id="poisson"),
]


@pytest.mark.parametrize("build", ORDINARY)
@pytest.mark.parametrize("dimension", [1, 3, 2**20])
def test_sizes_that_fit_are_built(build, dimension):
    generator = build(dimension)
    assert generator.dimension() == dimension
    assert len(generator.next_sequence()) == dimension


CHILD = r"""
import json, resource
import numpy  # loaded, with its BLAS buffers, before the limit: a batch draw makes an array
from memory_refusal import status
from orvane.randomnumbers import *

MiB = 1 << 20

usg = UniformRandomSequenceGenerator.with_seed(2**24, 1)  # 128 MiB, built before the limit
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (status("VmSize") + 200 * MiB, hard))
peak = status("VmPeak")
try:
    eval(build)
    outcome = "built"
except MemoryError as e:
    outcome = str(e)
# what the build raised and how far it raised the peak of the mapped size
print(json.dumps([outcome, status("VmPeak") - peak]))
"""


# Each in a child of its own with 200 MiB of room under RLIMIT_AS, a uniform sequence generator `usg` of
# dimension 2**24 (128 MiB) built before the limit: what once filled or copied one sample and then failed
# on the next is refused before it maps anything.
PAST_THE_ROOM = [
    pytest.param("UniformRandomSequenceGenerator.with_seed(2**25, 1)", UNIFORM, id="uniform-256MiB"),
    pytest.param("GaussianRandomSequenceGenerator.with_seed(2**24, 1)", GAUSSIAN, id="gaussian-2x128MiB"),
    pytest.param("GaussianRandomSequenceGenerator(usg)", GAUSSIAN, id="gaussian-copy-2x128MiB"),
    pytest.param("HaltonRsg(2**24)", HALTON, id="halton-2^24"),
    pytest.param("PoissonRandomSequenceGenerator(2**24, 1)", "the Poisson random sequence", id="poisson-3x128MiB"),
    pytest.param("UniformRandomSequenceGenerator.with_seed(2**23, 1)", None, id="uniform-64MiB-fits"),
    pytest.param("GaussianRandomSequenceGenerator(UniformRandomSequenceGenerator.with_seed(3, 1))", None,
                 id="gaussian-copy-small-fits"),
]


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc/self/status")
@pytest.mark.parametrize("build, purpose", PAST_THE_ROOM)
def test_sizes_past_the_room_under_an_address_space_limit_are_refused_before_mapping_anything(build, purpose):
    outcome, growth = run_child(f"build = {build!r}\n" + CHILD)
    if purpose is None:
        assert outcome == "built"
    else:
        assert re.match(refused_for(purpose), outcome), outcome
        assert growth < 16 * MiB


# Every batch draw, with the number of values a row holds.
BATCHES = [
    pytest.param(lambda: UniformRandomGenerator(1).next_reals, 1, id="next_reals"),
    pytest.param(lambda: GaussianRandomGenerator.with_seed(1).next_gaussians, 1, id="next_gaussians"),
    pytest.param(lambda: UniformRandomSequenceGenerator.with_seed(3, 1).next_sequences, 3, id="uniform-sequences"),
    pytest.param(lambda: GaussianRandomSequenceGenerator.with_seed(3, 1).next_sequences, 3, id="gaussian-sequences"),
    pytest.param(lambda: SobolRsg(3).next_sequences, 3, id="sobol"),
    pytest.param(lambda: HaltonRsg(3).next_sequences, 3, id="halton"),
    pytest.param(lambda: GaussianLowDiscrepancySequenceGenerator(SobolRsg(3)).next_sequences, 3,
                 id="gaussian-sobol"),
]


@pytest.mark.parametrize("batch, dimension", BATCHES)
@pytest.mark.parametrize("caught_as", [OrvaneError, MemoryError], ids=["OrvaneError", "MemoryError"])
def test_a_refused_batch_is_caught_as_orvane_error_and_as_memory_error(batch, dimension, caught_as):
    try:
        batch()(2**40)
    except caught_as as error:
        assert str(error) == f"cannot allocate a buffer of {2**40 * dimension} draws"
        assert re.match(refused_for("the draws"), str(error.__cause__))
    else:
        pytest.fail("a batch of 2**40 rows was drawn")


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc/self/status")
def test_a_batch_holds_no_copy_of_its_generator_under_an_address_space_limit():
    # 128 MiB of draws beside the 128 MiB sample of `usg`, in 200 MiB of room: only the draws are mapped
    outcome, growth = run_child('build = "usg.next_sequences(1)"\n' + CHILD)
    assert outcome == "built"
    assert growth < 144 * MiB


@pytest.mark.parametrize("draw, asked", [
    pytest.param(lambda: UniformRandomGenerator(5).next_reals(2**40), "8796093022208 bytes (8.0 TiB)", id="reals"),
    pytest.param(lambda: UniformRandomGenerator(5).next_reals(3 * 2**38), "6597069766656 bytes (6.0 TiB)",
                 id="reals-6-TiB"),
    pytest.param(lambda: SobolRsg(3).next_sequences(2**40), "26388279066624 bytes (24.0 TiB)", id="sequences"),
])
def test_a_refused_batch_names_its_own_bytes_and_the_allowance_apart(draw, asked):
    # 8 bytes a draw, exactly; the mebibyte the check adds is named, not summed into the count
    with pytest.raises(MemoryError) as info:
        draw()
    cause = str(info.value.__cause__)
    assert cause.startswith(f"requested {asked} for the draws and a 1 MiB allowance for page rounding and small "
                            "objects; about "), cause
