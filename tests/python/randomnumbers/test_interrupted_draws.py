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
# The most values tried: 512 MiB of float64, of which an interrupted draw writes a fraction.
MAX_COUNT = 2**26


def reals(g, n):
    return g.next_reals(n)


def gaussians(g, n):
    return g.next_gaussians(n)


def rows(g, n):
    return g.next_sequences(n)


# Each maker builds the same seeded generator every time, with the values a row holds; dimension 2 makes a row more
# than one value. At the largest dimensions a batch polls every few rows (Sobol's 21200) or before every row (70000),
# and what it puts back is more than a counter: the point of the Gray code, recomputed, and the samples, untouched.
KINDS = [
    pytest.param(lambda: UniformRandomGenerator(7), reals, 1, id="UniformRandomGenerator"),
    pytest.param(lambda: GaussianRandomGenerator.with_seed(7), gaussians, 1, id="GaussianRandomGenerator"),
    pytest.param(lambda: UniformRandomSequenceGenerator.with_seed(2, 7), rows, 2, id="UniformRandomSequenceGenerator"),
    pytest.param(lambda: GaussianRandomSequenceGenerator.with_seed(2, 7), rows, 2,
                 id="GaussianRandomSequenceGenerator"),
    pytest.param(lambda: SobolRsg(2), rows, 2, id="SobolRsg-gray-code"),
    pytest.param(lambda: SobolRsg(2, use_gray_code=False), rows, 2, id="SobolRsg-plain-counter"),
    pytest.param(lambda: HaltonRsg(2), rows, 2, id="HaltonRsg"),
    pytest.param(lambda: GaussianLowDiscrepancySequenceGenerator(SobolRsg(2)), rows, 2,
                 id="GaussianLowDiscrepancySequenceGenerator"),
    pytest.param(lambda: UniformRandomSequenceGenerator.with_seed(70_000, 7), rows, 70_000,
                 id="UniformRandomSequenceGenerator-70000"),
    pytest.param(lambda: GaussianRandomSequenceGenerator.with_seed(70_000, 7), rows, 70_000,
                 id="GaussianRandomSequenceGenerator-70000"),
    pytest.param(lambda: SobolRsg(21200), rows, 21200, id="SobolRsg-gray-code-21200"),
    pytest.param(lambda: SobolRsg(21200, use_gray_code=False), rows, 21200, id="SobolRsg-plain-counter-21200"),
    pytest.param(lambda: HaltonRsg(70_000), rows, 70_000, id="HaltonRsg-70000"),
    pytest.param(lambda: GaussianLowDiscrepancySequenceGenerator(SobolRsg(21200)), rows, 21200,
                 id="GaussianLowDiscrepancySequenceGenerator-21200"),
]


def started(make, draw):
    """A generator that has drawn three times already: its last point, its cache (a Gaussian deviate is pending
    after three) and its counters are not those of a new one."""
    g = make()
    draw(g, 3)
    return g


def sized_count(make, draw, row):
    """A count of rows of `row` values whose draw takes about SIZED_SECONDS, from the time of a short one."""
    g = make()
    short = max(1, 2**16 // row)
    t0 = time.perf_counter()
    draw(g, short)
    per_row = max(time.perf_counter() - t0, 1e-9) / short
    return min(MAX_COUNT // row, max(short, int(SIZED_SECONDS / per_row)))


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


@pytest.mark.parametrize("make, draw, row", KINDS)
def test_an_interrupted_batch_leaves_the_generator_as_it_was(make, draw, row):
    count = sized_count(make, draw, row)
    for _ in range(ATTEMPTS):
        g = started(make, draw)
        if interrupted_draw(g, draw, count):
            break
        count = min(MAX_COUNT // row, 4 * count)
    else:
        pytest.fail(f"a draw of {count} rows ended before the signal {DELAY} s in")
    twin = started(make, draw)
    if hasattr(twin, "last_sequence"):
        assert np.array_equal(g.last_sequence(), twin.last_sequence())
    # the retried draw gives what an uninterrupted one gives, and the generator goes on as its twin
    assert np.array_equal(draw(g, 5), draw(twin, 5))
    more = max(1, 70_000 // row)
    assert np.array_equal(draw(g, more), draw(twin, more))
