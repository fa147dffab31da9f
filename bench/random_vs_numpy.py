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
checked the same way as each call returns, outside the clock and before the
next call (orvane's by its own check, NumPy's by each of its checks; each
call's draws against the call before it for successive calls, NumPy's first
timed call against its second untimed one), and no timed call of a side may
return the draws of an earlier call, timed or untimed; a side keeps no copy
of its draws, only a digest of each. The line beginning "the timed calls'
results:" says so, or names the round and the check that failed. For one
uniform a call, a round times a million calls in loops of 1,000, one clock
reading each, every loop keeping its values in a list made for it (the one
thing added to a user's loop, which harness_cost.py times beside it and
docs/benchmarks.md states); the values of a round's thousand loops are
gathered outside the clock and checked as one draw of a million. A pair where
a check fails, or whose NumPy call raises while timed, gets no ratio and the
run goes on. NumPy is a peer here only.

usage: bench/.peers/bin/python bench/random_vs_numpy.py [--build DIR] [--n 10000000] [--repeat 5]
"""

import argparse
import math
import sys

import numpy as np

from benchkit import (Draws, PeerCheck, add_build_argument, call_peer_checked, check_calls_differ,
                      check_distribution, check_finite, check_within, digest, exit_status, failed_check, normal_cdfs,
                      ratio_text, time_sides, use_build_from_argv)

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
CHUNK = 1000  # one uniform a call: the calls of one clock reading, whose values stay in cache


def timed_draw_checks(case, uniform, asked, peer_before):
    """The checks of each side's timed draws, run on each as it returns (benchkit.Draws): orvane's each passing its
    own check (check) and drawing afresh from the call before it, NumPy's each passing every check of its untimed
    draws (check_peer_draws), its successive calls against the timed call before it (the first against
    `peer_before`, its second untimed one). benchkit fails a timed call that repeats an earlier one's draws."""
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
    return [ours, peer]


def gathered(check, chunk, chunks):
    """A check of one timed chunk of `chunk` draws that gathers `chunks` of them, outside the clock, and checks
    the whole (`check`, on as many draws as one untimed loop): the law of a thousand draws says little, and a
    thousand checks at a level of 1e-6 each would fail a right side now and then."""
    state = {"buffer": None, "filled": 0}

    def each(values):
        if state["buffer"] is None:
            state["buffer"], state["filled"] = np.empty(chunk * chunks), 0
        x = np.asarray(values, dtype=np.float64).ravel()
        if x.size != chunk:
            return False
        state["buffer"][state["filled"]:state["filled"] + chunk] = x
        state["filled"] += chunk
        if state["filled"] < chunk * chunks:
            return True
        whole, state["buffer"] = state["buffer"], None
        return check(whole)
    return each


def chunks_of(values, chunk):
    """An untimed draw's runs of `chunk` draws, as a chunked timed call returns them (benchkit.Draws' untimed)."""
    return [list(values[k:k + chunk]) for k in range(0, len(values) - chunk + 1, chunk)]


def untimed_draws(values, ours_drawn, drawn, chunks):
    """The draws of each side's untimed calls, as its timed calls return them (runs of `values` draws where a timed
    call returns a chunk of them): no timed call may repeat one (a cached array, a generator reseeded)."""
    if chunks > 1:
        return [chunks_of(ours_drawn, values), [c for d in drawn for c in chunks_of(d, values)]]
    return [[ours_drawn], list(drawn)]


def compare(rows, checks, repeat, case, ours, ours_fn, peer, peer_fn, values, uniform, samples=None, chunks=1,
            alone=None):
    """Checks a draw of each side (the timed calls' own, or `samples`; NumPy's two, one after the other), then times
    the two alternating, each timed call checked as it returns; appends the row to `rows` and the check lines to
    `checks`. With `chunks`, a timed call returns `values` draws and a round times `chunks` of them, whose draws are
    checked `chunks` at a time (gathered); `alone` are the user's loops that harness_cost.py times beside them."""
    ours_sample, peer_sample = samples or (ours_fn, peer_fn)
    drawn, failed = call_peer_checked(case, lambda: (peer_sample(), peer_sample()), "NumPy")
    asked = None if samples else values  # a sample's size is its own
    peer_checks = [failed] if failed is not None else check_peer_draws(case, *drawn, uniform, asked)
    checks.extend(c.line for c in peer_checks)
    ours_drawn = ours_sample()
    problem = check(ours_drawn, uniform, asked)
    if problem or not all(peer_checks):
        rows.append((case, ours, None, peer, None, f"orvane's draw: {problem}" if problem else "NumPy's check failed"))
        return
    each = timed_draw_checks(case, uniform, values * chunks, drawn[1])
    if chunks > 1:
        each = [gathered(c, values, chunks) for c in each]
    held = [Draws(c, map(digest, u)) for c, u in zip(each, untimed_draws(values, ours_drawn, drawn, chunks))]
    timing = time_sides([ours_fn, peer_fn], repeat, held=held, label=case, names=["orvane", "NumPy"], peers={1},
                        inner=chunks, alone=alone)
    if timing.raised:
        rows.append((case, ours, None, peer, None, timing.check.line))
        return
    checks.append(TIMED + timing.check.line)  # every timed call of each side, checked as the untimed draws were
    if not timing.ok:
        rows.append((case, ours, None, peer, None, "a timed call failed its check"))
        return
    ours_ns, peer_ns = (t * 1e9 / values for t in timing.times)
    rows.append((case, ours, ours_ns, peer, peer_ns, ""))


def main():
    parser = argparse.ArgumentParser()
    add_build_argument(parser)
    parser.add_argument("--n", type=int, default=10**7)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    n, repeat = args.n, args.repeat
    rows, checks = [], []

    def compare_draws(*pair, **kwargs):
        compare(rows, checks, repeat, *pair, **kwargs)

    uniform = UniformRandomGenerator(42)
    state = np.random.RandomState(42)
    compare_draws("uniforms in a batch", "next_reals", lambda: uniform.next_reals(n),
                  "RandomState.random_sample", lambda: state.random_sample(n), n, True)

    gaussian = GaussianRandomGenerator.with_seed(42)
    state = np.random.RandomState(42)
    compare_draws("Gaussians in a batch (polar)", "next_gaussians", lambda: gaussian.next_gaussians(n),
                  "RandomState.standard_normal", lambda: state.standard_normal(n), n, False)

    for dimension in (1, 100):
        sequences = GaussianRandomSequenceGenerator.with_seed(dimension, 42)
        generator = np.random.Generator(np.random.MT19937(42))
        count = n // dimension
        compare_draws(f"Gaussian sequences, dimension {dimension}", "next_sequences",
                      lambda: sequences.next_sequences(count), "Generator(MT19937).standard_normal",
                      lambda: generator.standard_normal((count, dimension)), count * dimension, False)

    calls = 10**6
    uniform = UniformRandomGenerator(42)
    state = np.random.RandomState(42)

    def chunk(fn):
        def run():
            out = [0.0] * CHUNK  # each call's value, for the check of the timed calls
            for i in range(CHUNK):
                out[i] = fn()
            return out
        return run

    def loop(fn):
        def run():  # the user's loop, for harness_cost.py: every value dropped as it returns
            for _ in range(calls):
                fn()
        return run

    compare_draws("one uniform a call", "next_real()", chunk(uniform.next_real), "RandomState.random_sample()",
                  chunk(state.random_sample), CHUNK, True,
                  samples=(lambda: [uniform.next_real() for _ in range(10**5)],
                           lambda: [state.random_sample() for _ in range(10**5)]),
                  chunks=calls // CHUNK, alone=[loop(uniform.next_real), loop(state.random_sample)])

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
