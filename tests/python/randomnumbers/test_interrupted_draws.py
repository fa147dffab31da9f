"""A batch draw stopped by Ctrl-C leaves its generator as it was before the call, so a seeded draw retried after
the interrupt gives what an uninterrupted one gives. A timer's SIGALRM, raising KeyboardInterrupt, stands in for
Ctrl-C; every wait is bounded by the size of the draw."""
import signal
import time

import numpy as np
import pytest

from orvane.randomnumbers import (
    GaussianLowDiscrepancySequenceGenerator,
    GaussianRandomGenerator,
    GaussianRandomSequenceGenerator,
    HaltonRsg,
    SobolRsg,
    UniformRandomGenerator,
    UniformRandomSequenceGenerator,
)

# Seconds from the start of a draw to the signal, and the length a draw is sized to (about ten times longer).
DELAY = 0.03
SIZED_SECONDS = 0.3
# A draw that ends before the signal is tried again, four times as long, at most this many times.
ATTEMPTS = 4
# The largest count tried: 512 MiB of float64, of which an interrupted draw writes a fraction.
MAX_COUNT = 2**26


def reals(g, n):
    return g.next_reals(n)


def gaussians(g, n):
    return g.next_gaussians(n)


def rows(g, n):
    return g.next_sequences(n)


# Each maker builds the same seeded generator every time; dimension 2 makes a row more than one value.
KINDS = [
    pytest.param(lambda: UniformRandomGenerator(7), reals, id="UniformRandomGenerator"),
    pytest.param(lambda: GaussianRandomGenerator.with_seed(7), gaussians, id="GaussianRandomGenerator"),
    pytest.param(lambda: UniformRandomSequenceGenerator.with_seed(2, 7), rows, id="UniformRandomSequenceGenerator"),
    pytest.param(lambda: GaussianRandomSequenceGenerator.with_seed(2, 7), rows,
                 id="GaussianRandomSequenceGenerator"),
    pytest.param(lambda: SobolRsg(2), rows, id="SobolRsg-gray-code"),
    pytest.param(lambda: SobolRsg(2, use_gray_code=False), rows, id="SobolRsg-plain-counter"),
    pytest.param(lambda: HaltonRsg(2), rows, id="HaltonRsg"),
    pytest.param(lambda: GaussianLowDiscrepancySequenceGenerator(SobolRsg(2)), rows,
                 id="GaussianLowDiscrepancySequenceGenerator"),
]


def started(make, draw):
    """A generator that has drawn three times already: its last point, its cache (a Gaussian deviate is pending
    after three) and its counters are not those of a new one."""
    g = make()
    draw(g, 3)
    return g


def sized_count(make, draw):
    """A count whose draw takes about SIZED_SECONDS, from the time of a short one."""
    g = make()
    t0 = time.perf_counter()
    draw(g, 2**16)
    per_value = max(time.perf_counter() - t0, 1e-9) / 2**16
    return min(MAX_COUNT, max(2**16, int(SIZED_SECONDS / per_value)))


def interrupted_draw(g, draw, count):
    """Draws `count` on `g` with the signal DELAY seconds in: True if KeyboardInterrupt ended it."""
    previous = signal.signal(signal.SIGALRM, signal.default_int_handler)
    try:
        try:
            signal.setitimer(signal.ITIMER_REAL, DELAY)
            try:
                draw(g, count)
            finally:
                signal.setitimer(signal.ITIMER_REAL, 0)
        except KeyboardInterrupt:
            return True
        return False
    finally:
        signal.signal(signal.SIGALRM, previous)


@pytest.mark.parametrize("make, draw", KINDS)
def test_an_interrupted_batch_leaves_the_generator_as_it_was(make, draw):
    count = sized_count(make, draw)
    for _ in range(ATTEMPTS):
        g = started(make, draw)
        if interrupted_draw(g, draw, count):
            break
        count = min(MAX_COUNT, 4 * count)
    else:
        pytest.fail(f"a draw of {count} values ended before the signal {DELAY} s in")
    twin = started(make, draw)
    if hasattr(twin, "last_sequence"):
        assert np.array_equal(g.last_sequence(), twin.last_sequence())
    # the retried draw gives what an uninterrupted one gives, and the generator goes on as its twin
    assert np.array_equal(draw(g, 5), draw(twin, 5))
    assert np.array_equal(draw(g, 70_000), draw(twin, 70_000))
