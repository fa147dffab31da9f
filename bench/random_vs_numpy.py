"""Pseudo-random draws against NumPy's MT19937 generators.

Nanoseconds per value, best of several runs, for:
  * UniformRandomGenerator.next_reals(n) vs RandomState.random_sample(n)
    (both MT19937; NumPy builds each double from two 32-bit outputs, 53 bits,
    ours from one, (u + 0.5) / 2**32);
  * GaussianRandomGenerator.next_gaussians(n) vs RandomState.standard_normal(n)
    (both the polar Box-Muller method with a cached second deviate);
  * GaussianRandomSequenceGenerator.next_sequences at dimensions 1 and 100
    (inverse cumulative normal of each uniform) vs
    Generator(MT19937).standard_normal (NumPy's ziggurat, a different method:
    the closest NumPy has to a seeded MT19937 normal stream);
  * one next_real() call vs one RandomState.random_sample() call, which is
    call overhead more than drawing.

Both sides allocate one result array per call. NumPy is a peer here only.

usage: bench/.peers/bin/python bench/random_vs_numpy.py [--build DIR] [--n 10000000] [--repeat 5]
"""

import argparse
import time

import numpy as np

from benchkit import add_build_argument, use_build_from_argv

use_build_from_argv()  # before orvane is imported

from orvane.randomnumbers import (  # noqa: E402
    GaussianRandomGenerator,
    GaussianRandomSequenceGenerator,
    UniformRandomGenerator,
)


def best_ns_per_value(fn, values, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter_ns()
        fn()
        best = min(best, time.perf_counter_ns() - start)
    return best / values


def single_call_ns(fn, calls, repeat):
    def loop():
        for _ in range(calls):
            fn()

    return best_ns_per_value(loop, calls, repeat)


def main():
    parser = argparse.ArgumentParser()
    add_build_argument(parser)
    parser.add_argument("--n", type=int, default=10**7)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    n, repeat = args.n, args.repeat

    rows = []

    uniform = UniformRandomGenerator(42)
    state = np.random.RandomState(42)
    rows.append(("uniform batch", "next_reals", best_ns_per_value(lambda: uniform.next_reals(n), n, repeat),
                 "RandomState.random_sample", best_ns_per_value(lambda: state.random_sample(n), n, repeat)))

    gaussian = GaussianRandomGenerator.with_seed(42)
    state = np.random.RandomState(42)
    rows.append(("gaussian batch (polar)", "next_gaussians",
                 best_ns_per_value(lambda: gaussian.next_gaussians(n), n, repeat),
                 "RandomState.standard_normal", best_ns_per_value(lambda: state.standard_normal(n), n, repeat)))

    for dimension in (1, 100):
        sequences = GaussianRandomSequenceGenerator.with_seed(dimension, 42)
        generator = np.random.Generator(np.random.MT19937(42))
        count = n // dimension
        rows.append((f"gaussian sequences, dim {dimension}", "next_sequences",
                     best_ns_per_value(lambda: sequences.next_sequences(count), count * dimension, repeat),
                     "Generator(MT19937).standard_normal",
                     best_ns_per_value(lambda: generator.standard_normal((count, dimension)), count * dimension,
                                       repeat)))

    calls = 10**6
    uniform = UniformRandomGenerator(42)
    state = np.random.RandomState(42)
    rows.append(("one call", "next_real()", single_call_ns(uniform.next_real, calls, repeat),
                 "RandomState.random_sample()", single_call_ns(state.random_sample, calls, repeat)))

    print(f"n = {n}, best of {repeat}; ns per value")
    header = f"{'case':<30} {'orvane':<16} {'ns':>8}   {'numpy':<36} {'ns':>8} {'ratio':>7}"
    print(header)
    print("-" * len(header))
    for case, ours, ours_ns, peer, peer_ns in rows:
        print(f"{case:<30} {ours:<16} {ours_ns:8.2f}   {peer:<36} {peer_ns:8.2f} {ours_ns / peer_ns:7.2f}")


if __name__ == "__main__":
    main()
