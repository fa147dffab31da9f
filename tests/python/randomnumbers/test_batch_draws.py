"""Batch draws as a caller sees them over many calls: the values, bit for bit those the generators drew before their
batches learned to put the generator back after an interrupt, and the memory, reused from one call to the next."""
import hashlib
import json
import os
import subprocess
import sys
from pathlib import Path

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

SEED = 7
DIMENSIONS = [1, 10, 1000, 21200]
# Batches drawn one after the other, those past 4,000,000 values left out.
COUNTS = [1, 3, 1000, 70_000, 2]
MAKERS = {
    "uniform": lambda d: UniformRandomGenerator(SEED),
    "gaussian": lambda d: GaussianRandomGenerator.with_seed(SEED),
    "uniform-sequences": lambda d: UniformRandomSequenceGenerator.with_seed(d, SEED),
    "gaussian-sequences": lambda d: GaussianRandomSequenceGenerator.with_seed(d, SEED),
    "sobol": lambda d: SobolRsg(d, seed=SEED),
    "sobol-plain": lambda d: SobolRsg(d, seed=SEED, use_gray_code=False),
    "halton": lambda d: HaltonRsg(d),
    "gaussian-sobol": lambda d: GaussianLowDiscrepancySequenceGenerator(SobolRsg(d, seed=SEED)),
}


def batch(g, n):
    for name in ("next_sequences", "next_reals", "next_gaussians"):
        if hasattr(g, name):
            return getattr(g, name)(n)
    raise TypeError(type(g).__name__)


def digest(g, dimension):
    """The SHA-256 (first 32 hex digits) of the batches of COUNTS drawn in turn, then of the last sequence."""
    h = hashlib.sha256()
    for n in COUNTS:
        if n * dimension <= 4_000_000:
            h.update(np.ascontiguousarray(batch(g, n)).tobytes())
    if hasattr(g, "last_sequence"):
        h.update(np.asarray(g.last_sequence()).tobytes())
    return h.hexdigest()[:32]


# Recorded from the build before batch draws put their generator back.
SAVED = [
    ("uniform", '4c59a64c9568b0aa9e94493d4d74af71'),
    ("gaussian", '13e396386c744768492a317879342621'),
    ("uniform-sequences-1", 'a9ba7bd1198a397603f32880404afcaf'),
    ("gaussian-sequences-1", 'd593f322997108bf8b167809dfc35586'),
    ("sobol-1", '44af8f3a35b49b0caad82eef78adda3c'),
    ("sobol-plain-1", '7ba8a673f354c84f26bc7530e813a20c'),
    ("halton-1", 'c80faf9a6f1ae9a37348b2f7ed3d2d9e'),
    ("gaussian-sobol-1", '2d5c0fed592a5defeb25900a888c24f9'),
    ("uniform-sequences-10", '34225c1e38b5ba1ba1028e50737610d6'),
    ("gaussian-sequences-10", 'd653eb0363b1078f9e60f1701631a0d5'),
    ("sobol-10", 'ef0c791ea94eb88ea4fa0a126c6c8414'),
    ("sobol-plain-10", '8ec115b539c39bbf5e7dfc7e6072e596'),
    ("halton-10", '04635054cb5365eabe3924b1053aece4'),
    ("gaussian-sobol-10", 'a818859bb7eea1149005362fb13b8f8b'),
    ("uniform-sequences-1000", '22b2f98d5e94d8125b4f0f8b2f150286'),
    ("gaussian-sequences-1000", 'ecc5e1c737e0cf624f720ec1009eeedd'),
    ("sobol-1000", '0c242b8b71359526ea107f14607e20ed'),
    ("sobol-plain-1000", 'bf54ce64564edd32a93a0007970e1f60'),
    ("halton-1000", 'f33364ef3f4cd095e83a3d0b3ec77a8a'),
    ("gaussian-sobol-1000", '464834959751886581d5ba0e7e201d9b'),
    ("uniform-sequences-21200", 'd4da51e51dabba120fa296bedf7fe9ad'),
    ("gaussian-sequences-21200", '149f4eff54464e5898a6de0e5a34340f'),
    ("sobol-21200", 'cbd3391faeed1f46508aeda9a4c25d04'),
    ("sobol-plain-21200", '67974b037458ad0dd429c176dfb8d8f4'),
    ("halton-21200", 'a5667d038fb446f252b1298f33d3b691'),
    ("gaussian-sobol-21200", '834ae90cc779887524e13b1ff5be54dd'),
]


@pytest.mark.parametrize("case, expected", SAVED, ids=[case for case, _ in SAVED])
def test_batches_draw_the_saved_values(case, expected):
    kind, _, dimension = case.rpartition("-")
    if not dimension.isdigit():
        kind, dimension = case, "1"
    assert digest(MAKERS[kind](int(dimension)), int(dimension)) == expected


# A child where the C library maps every allocation of 64 KiB or more afresh (a fixed threshold, which it then never
# raises): there each such allocation a call makes faults in its pages on every call, whatever came before.
FAULTS_CHILD = r"""
import json, resource, sys
sys.path[:0] = json.loads(sys.argv[1])
from test_batch_draws import MAKERS, batch

kind, alive = sys.argv[2], int(sys.argv[3])
others = [MAKERS[kind](21200) for _ in range(alive)]
for other in others:
    batch(other, 1)
g = MAKERS[kind](21200)
for _ in range(3):
    batch(g, 1)
calls = 50
before = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
for _ in range(calls):
    batch(g, 1)
print((resource.getrusage(resource.RUSAGE_SELF).ru_minflt - before) / calls)
"""


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="the C library's MALLOC_MMAP_THRESHOLD_")
@pytest.mark.parametrize("kind", [k for k in MAKERS if k not in ("uniform", "gaussian")])
@pytest.mark.parametrize("alive", [0, 4], ids=["alone", "four-others-alive"])
def test_a_one_row_batch_maps_no_memory_but_its_result(kind, alive):
    env = dict(os.environ, MALLOC_MMAP_THRESHOLD_=str(64 * 1024))
    path = [str(Path(__file__).parent)] + [p for p in sys.path if p]
    done = subprocess.run([sys.executable, "-c", FAULTS_CHILD, json.dumps(path), kind, str(alive)], env=env,
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    faults = float(done.stdout.split()[-1])
    # the result's 21200 doubles span at most 43 pages; a copy of the generator would fault in 21 and more again
    assert faults <= 43 + 2
