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

Before timing, each side's first draw is checked: as many values as asked
(a call that draws fewer does less work), finite (uniforms inside (0, 1)),
with mean and variance within 5 standard errors of the distribution's (1/2
and 1/12, or 0 and 1). The two sides draw different
numbers (other bits, other normal methods), so the check is of the
distribution, not of the values. NumPy's draws are checked further, as a
wrong generator would be wrong: their Kolmogorov-Smirnov distance from the
distribution function (U(0, 1) or N(0, 1), read at 100,000 order
statistics) within the bound that right draws exceed with probability 1e-6
(Dvoretzky-Kiefer-Wolfowitz: 0.00085 for ten million draws, 0.0085 for the
100,000 single calls; normals replaced by uniforms of unit variance lie
0.057 away, with the right mean and variance), and a second call's values
not the first's (at most a share of 1e-6 of them found in the first call: a
generator that returns one cached array, or restarts its stream, shares
them all). Each of NumPy's checks prints one line, `peer checked: CASE,
CHECK: ...` or `peer check failed: CASE, CHECK: ...; no ratio`. After
timing, the draws of every timed call of each side, in every round, are
checked the same way (orvane's by its own check, NumPy's by each of its
checks; each call's draws against the call before it for successive calls,
NumPy's first timed call against its second untimed one), and no two timed
calls of a side may return the same draws; the line beginning "the timed
calls' results:" says so, or names the round and the check that failed. For
one uniform a call, each timed loop returns every call's value in a list
made for it (keeping them is the one thing added to the loop). A pair where
a check fails, or whose NumPy call raises while timed, gets no ratio and the
run goes on. NumPy is a peer here only.

usage: bench/.peers/bin/python bench/random_vs_numpy.py [--build DIR] [--n 10000000] [--repeat 5]
"""

import argparse
import math
import sys

import numpy as np

from benchkit import (PeerCheck, add_build_argument, exit_status, alternate_best, call_peer_checked, check_calls_differ,
                      check_distribution, check_finite, check_timed, check_within, failed_check, normal_cdfs,
                      untimed_results,
                      ratio_text, timed_failure, timed_results, use_build_from_argv)

use_build_from_argv()  # before orvane is imported

from orvane.randomnumbers import (  # noqa: E402
    GaussianRandomGenerator,
    GaussianRandomSequenceGenerator,
    UniformRandomGenerator,
)


# what the two sides do differently, row by row
UNIFORM_BITS = "NumPy makes each double from two 32-bit outputs (53 bits), orvane from one ((u + 0.5) / 2^32)"
DIFFERENCES = [
    ("uniforms in a batch", UNIFORM_BITS),
    ("Gaussians in a batch (polar)", "both the polar method with a cached second deviate, on their own uniforms "
     "(53 bits against 32)"),
    ("Gaussian sequences", "NumPy's ziggurat against orvane's inverse cumulative normal of each uniform: two "
     "methods"),
    ("one uniform a call", UNIFORM_BITS),
]


def z_scores(x, uniform):
    """How many standard errors the draw's mean and variance lie from the distribution's."""
    n = x.size
    if uniform:
        mean, var, var_se = 0.5, 1.0 / 12.0, math.sqrt((1.0 / 80.0 - 1.0 / 144.0) / n)
    else:
        mean, var, var_se = 0.0, 1.0, math.sqrt(2.0 / n)
    return (x.mean() - mean) / math.sqrt(var / n), (x.var() - var) / var_se


def check(values, uniform, count=None):
    """'' where orvane's draw looks like its distribution (and holds `count` values, where given), else what is
    wrong with it."""
    x = np.asarray(values, dtype=np.float64).ravel()
    if count is not None and x.size != count:
        return f"{x.size} draws for the {count} asked"
    if not np.all(np.isfinite(x)):
        return "non-finite values"
    if uniform and not np.all((x > 0.0) & (x < 1.0)):
        return "values outside (0, 1)"
    z_mean, z_var = z_scores(x, uniform)
    if abs(z_mean) > 5.0 or abs(z_var) > 5.0:
        return f"mean {z_mean:+.1f}, variance {z_var:+.1f} standard errors off"
    return ""


def check_peer_values(label, x, uniform, count=None):
    """As many values in NumPy's draw as asked (`count`, where given: a call that draws fewer does less work), every
    one a number, and a uniform inside (0, 1): a PeerCheck."""
    if count is not None and x.size != count:
        return PeerCheck(label, False, f"peer check failed: {label}: NumPy returned {x.size} draws for the {count} "
                                       "asked; no ratio", tolerance=f"{count} draws (the count asked)",
                         distance=f"{x.size} draws")
    finite = check_finite(label, [x], "NumPy")
    if not finite or not uniform:
        return finite
    outside = int(np.count_nonzero((x <= 0.0) | (x >= 1.0)))
    if outside:
        return PeerCheck(label, False, f"peer check failed: {label}: NumPy returned {outside} uniforms outside "
                                       "(0, 1); no ratio", tolerance="inside (0, 1)",
                         distance=f"{outside} outside")
    return PeerCheck(label, True, f"peer checked: {label}: NumPy's {x.size} draws are numbers inside (0, 1): "
                                  "agrees within the interval", tolerance="inside (0, 1)", distance="0 outside")


def check_peer_draws(case, first, second, uniform, count=None):
    """The checks of NumPy's draws, one PeerCheck each (labelled "CASE, CHECK"): the first call's values as many as
    asked (`count`, where given) and numbers (uniforms inside (0, 1)); their mean and variance within 5 standard errors of the distribution's; their
    Kolmogorov-Smirnov distance from its distribution function within the bound right draws exceed with
    probability 1e-6; and the second call's values not the first's. The other checks wait for the values to be
    numbers."""
    x = np.asarray(first, dtype=np.float64).ravel()
    values = check_peer_values(f"{case}, values", x, uniform, count)
    if not values:
        return [values]
    z_mean, z_var = z_scores(x, uniform)
    distribution = "U(0, 1)" if uniform else "N(0, 1)"
    moments = check_within(f"{case}, mean and variance", max(abs(z_mean), abs(z_var)), 5.0, "5 standard errors",
                           "NumPy", f"'s {x.size} draws, mean {z_mean:+.2f} and variance {z_var:+.2f} standard errors "
                           f"from {distribution}'s", unit=" standard errors")
    cdf = (lambda u: np.clip(u, 0.0, 1.0)) if uniform else normal_cdfs
    shape = check_distribution(f"{case}, distribution", x, cdf, distribution, "NumPy")
    calls = check_calls_differ(f"{case}, successive calls", x, second, "NumPy")
    return [values, moments, shape, calls]


TIMED = "the timed calls' results: "


def check_timed_draws(case, uniform, asked, peer_before):
    """Every timed call's draws of both sides, outside the clock: no two timed calls of a side the same draws
    (each call draws afresh), orvane's each passing its own check (check) and drawing afresh from the call before
    it, NumPy's each passing every check of its untimed draws (check_peer_draws), its successive calls against the
    timed call before it (the first against `peer_before`, its second untimed call). Returns a PeerCheck under
    `case`."""
    for name, side in zip(("orvane", "NumPy"), timed_results()):
        for _, count, (round_, call) in side:
            if count > 1:
                return failed_check(case, f"peer check failed: {case}: {name}'s call timed in round {round_}, call "
                                          f"{call} returned the same draws as {count - 1} other timed call(s): it "
                                          "repeats its draws; no ratio", "draws afresh on every call",
                                    f"{count} calls alike")
    before = {"orvane": None, "NumPy": peer_before}

    def ours(values):
        x = np.atleast_1d(np.asarray(values, dtype=np.float64)).ravel()
        problem = check(x, uniform, asked)
        if problem:
            return failed_check(case, f"peer check failed: {case}: orvane's timed draw: {problem}; no ratio")
        previous, before["orvane"] = before["orvane"], x
        # orvane's draws are made of 32 bits (2^32 values): two calls of n share about n / 2^32 of them by chance
        return True if previous is None else check_calls_differ(case, previous, x, "orvane",
                                                                1e-6 + 4.0 * x.size / 2.0**32)

    def peer(values):
        x = np.atleast_1d(np.asarray(values, dtype=np.float64)).ravel()
        checks = check_peer_draws(case, x, before["NumPy"], uniform, asked)
        before["NumPy"] = x
        return next((c for c in checks if not c), True)
    return check_timed(case, [ours, peer], "NumPy")


def main():
    parser = argparse.ArgumentParser()
    add_build_argument(parser)
    parser.add_argument("--n", type=int, default=10**7)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    n, repeat = args.n, args.repeat

    rows, checks = [], []

    def compare(case, ours, ours_fn, peer, peer_fn, values, uniform, samples=None):
        """Checks a draw of each side (the timed calls' own, or `samples`; NumPy's two, one after the other), then
        times the two alternating."""
        ours_sample, peer_sample = samples or (ours_fn, peer_fn)
        drawn, failed = call_peer_checked(case, lambda: (peer_sample(), peer_sample()), "NumPy")
        asked = None if samples else values  # a sample's size is its own
        peer_checks = [failed] if failed is not None else check_peer_draws(case, *drawn, uniform, asked)
        checks.extend(c.line for c in peer_checks)
        ours_drawn = ours_sample()
        problem = check(ours_drawn, uniform, asked)
        if problem or not all(peer_checks):
            rows.append((case, ours, None, peer, None, f"orvane's draw: {problem}" if problem else
                         "NumPy's check failed"))
            return
        # a timed call returning an untimed call's draws (a cached array, a generator reseeded) repeats its draws
        untimed_results([[ours_drawn], list(drawn)])
        times, failure = timed_failure([ours_fn, peer_fn], {1}, case, "NumPy", alternate_best, repeat)
        if failure:
            rows.append((case, ours, None, peer, None, failure))
            return
        # every timed call of each side, checked as the untimed draws were
        timed = check_timed_draws(case, uniform, values, drawn[1])
        checks.append(TIMED + timed.line)
        if not timed:
            rows.append((case, ours, None, peer, None, "a timed call failed its check"))
            return
        ours_ns, peer_ns = (t * 1e9 / values for t in times)
        rows.append((case, ours, ours_ns, peer, peer_ns, ""))

    uniform = UniformRandomGenerator(42)
    state = np.random.RandomState(42)
    compare("uniforms in a batch", "next_reals", lambda: uniform.next_reals(n),
            "RandomState.random_sample", lambda: state.random_sample(n), n, True)

    gaussian = GaussianRandomGenerator.with_seed(42)
    state = np.random.RandomState(42)
    compare("Gaussians in a batch (polar)", "next_gaussians", lambda: gaussian.next_gaussians(n),
            "RandomState.standard_normal", lambda: state.standard_normal(n), n, False)

    for dimension in (1, 100):
        sequences = GaussianRandomSequenceGenerator.with_seed(dimension, 42)
        generator = np.random.Generator(np.random.MT19937(42))
        count = n // dimension
        compare(f"Gaussian sequences, dimension {dimension}", "next_sequences",
                lambda: sequences.next_sequences(count), "Generator(MT19937).standard_normal",
                lambda: generator.standard_normal((count, dimension)), count * dimension, False)

    calls = 10**6
    uniform = UniformRandomGenerator(42)
    state = np.random.RandomState(42)

    def loop(fn):
        def run():
            out = [0.0] * calls  # every call's value, for the check of the timed calls
            for i in range(calls):
                out[i] = fn()
            return out
        return run

    compare("one uniform a call", "next_real()", loop(uniform.next_real), "RandomState.random_sample()",
            loop(state.random_sample), calls, True,
            samples=(lambda: [uniform.next_real() for _ in range(10**5)],
                     lambda: [state.random_sample() for _ in range(10**5)]))

    for line in checks:
        print(line)
    print()
    print(f"n = {n}, best of {repeat} rounds, the two sides alternating; ns per value; "
          "ratio = numpy / orvane (above 1: orvane faster)")
    header = f"{'case':<38} {'orvane':<14} {'ns':>8}   {'numpy':<36} {'ns':>8} {'ratio':>7}"
    print(header)
    print("-" * len(header))
    for case, ours, ours_ns, peer, peer_ns, note in rows:
        ratio = ratio_text(peer_ns, ours_ns, label=case)
        if ours_ns is None:
            shown = note if note.startswith("peer failed") else f"no ratio: {note}"
            print(f"{case:<38} {ours:<14} {'-':>8}   {peer:<36} {'-':>8} {ratio:>7}  {shown}")
        else:
            print(f"{case:<38} {ours:<14} {ours_ns:8.2f}   {peer:<36} {peer_ns:8.2f} {ratio:>7}")
    print()
    for case, difference in DIFFERENCES:
        print(f"differs: {case}: {difference}")

if __name__ == "__main__":
    sys.exit(exit_status(main()))
