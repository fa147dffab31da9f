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

Both sides allocate one result array per call. The ratio is NumPy's time
per value over orvane's (above 1: orvane is faster), of the best times of
--repeat rounds, the two sides alternating round by round so that a load
that comes and goes falls on both alike.

Before timing, each side's first draw is checked: finite values (uniforms
inside (0, 1)) whose mean and variance lie within 5 standard errors of the
distribution's (1/2 and 1/12, or 0 and 1). The two sides draw different
numbers (other bits, other normal methods), so the check is of the
distribution, not of the values; a side that fails it gets no ratio.
NumPy is a peer here only.

usage: bench/.peers/bin/python bench/random_vs_numpy.py [--build DIR] [--n 10000000] [--repeat 5]
"""

import argparse
import math

import numpy as np

from benchkit import add_build_argument, alternate_best, use_build_from_argv

use_build_from_argv()  # before orvane is imported

from orvane.randomnumbers import (  # noqa: E402
    GaussianRandomGenerator,
    GaussianRandomSequenceGenerator,
    UniformRandomGenerator,
)


def check(values, uniform):
    """'' where the draw looks like its distribution, else what is wrong with it."""
    x = np.asarray(values, dtype=np.float64).ravel()
    n = x.size
    if not np.all(np.isfinite(x)):
        return "non-finite values"
    if uniform:
        if not np.all((x > 0.0) & (x < 1.0)):
            return "values outside (0, 1)"
        mean, var, var_se = 0.5, 1.0 / 12.0, math.sqrt((1.0 / 80.0 - 1.0 / 144.0) / n)
    else:
        mean, var, var_se = 0.0, 1.0, math.sqrt(2.0 / n)
    z_mean = (x.mean() - mean) / math.sqrt(var / n)
    z_var = (x.var() - var) / var_se
    if abs(z_mean) > 5.0 or abs(z_var) > 5.0:
        return f"mean {z_mean:+.1f}, variance {z_var:+.1f} standard errors off"
    return ""


def main():
    parser = argparse.ArgumentParser()
    add_build_argument(parser)
    parser.add_argument("--n", type=int, default=10**7)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    n, repeat = args.n, args.repeat

    rows = []

    def compare(case, ours, ours_fn, peer, peer_fn, values, uniform, samples=None):
        """Checks a draw of each side (the timed calls' own, or `samples`), then times the two alternating."""
        ours_sample, peer_sample = samples or (ours_fn, peer_fn)
        problems = [f"{side}: {p}" for side, p in (("orvane", check(ours_sample(), uniform)),
                                                  ("numpy", check(peer_sample(), uniform))) if p]
        if problems:
            rows.append((case, ours, None, peer, None, "; ".join(problems)))
            return
        ours_ns, peer_ns = (t * 1e9 / values for t in alternate_best([ours_fn, peer_fn], repeat))
        rows.append((case, ours, ours_ns, peer, peer_ns, "checked"))

    uniform = UniformRandomGenerator(42)
    state = np.random.RandomState(42)
    compare("uniform batch", "next_reals", lambda: uniform.next_reals(n),
            "RandomState.random_sample", lambda: state.random_sample(n), n, True)

    gaussian = GaussianRandomGenerator.with_seed(42)
    state = np.random.RandomState(42)
    compare("gaussian batch (polar)", "next_gaussians", lambda: gaussian.next_gaussians(n),
            "RandomState.standard_normal", lambda: state.standard_normal(n), n, False)

    for dimension in (1, 100):
        sequences = GaussianRandomSequenceGenerator.with_seed(dimension, 42)
        generator = np.random.Generator(np.random.MT19937(42))
        count = n // dimension
        compare(f"gaussian sequences, dim {dimension}", "next_sequences",
                lambda: sequences.next_sequences(count), "Generator(MT19937).standard_normal",
                lambda: generator.standard_normal((count, dimension)), count * dimension, False)

    calls = 10**6
    uniform = UniformRandomGenerator(42)
    state = np.random.RandomState(42)

    def loop(fn):
        def run():
            for _ in range(calls):
                fn()
        return run

    compare("one call", "next_real()", loop(uniform.next_real), "RandomState.random_sample()",
            loop(state.random_sample), calls, True,
            samples=(lambda: [uniform.next_real() for _ in range(10**5)],
                     lambda: [state.random_sample() for _ in range(10**5)]))

    print(f"n = {n}, best of {repeat} rounds, the two sides alternating; ns per value; "
          "ratio = numpy / orvane (above 1: orvane faster)")
    header = f"{'case':<30} {'orvane':<16} {'ns':>8}   {'numpy':<36} {'ns':>8} {'ratio':>7}  check"
    print(header)
    print("-" * len(header))
    for case, ours, ours_ns, peer, peer_ns, note in rows:
        if ours_ns is None:
            print(f"{case:<30} {ours:<16} {'-':>8}   {peer:<36} {'-':>8} {'-':>7}  no ratio: {note}")
        else:
            print(f"{case:<30} {ours:<16} {ours_ns:8.2f}   {peer:<36} {peer_ns:8.2f} {peer_ns / ours_ns:7.2f}  {note}")


if __name__ == "__main__":
    main()
