"""Sobol points against SciPy's unscrambled Sobol generator.

For d = 1, 10, 100, 1000 and about 2^20 coordinates per batch, times
    SobolRsg(d, direction_integers=DirectionIntegers.JoeKuoD6).next_sequences(n)
against
    scipy.stats.qmc.Sobol(d, scramble=False).random(n)
and prints coordinates per second for both. Generators are built outside the
timed region (their set-up times, made in alternating rounds before the draws,
are printed separately); each timing is the best of --repeat rounds, each
drawing from a fresh generator made for it, the two sides alternating round
by round. The ratio is SciPy's time over orvane's (above 1: orvane is
faster), the same as orvane's coordinates per second over SciPy's.

Before timing, the script checks that the library's points equal SciPy's
after SciPy's leading all-zero point, every coordinate (both use the Joe-Kuo
D6 direction numbers in Gray-code order; SciPy keeps 30 bits, which is exact
for fewer than 2^30 points; a NaN is unequal to every point), and prints the
outcome, `peer checked: ...` or `peer check failed: ...; no ratio`. Every
timed call of each side, in every round, draws n points from a fresh
generator: each must be bit for bit that side's untimed, checked points
(SciPy's the first n of those it was checked on), compared by their digest as
it returns, so that the checks' arrays are let go before the timing; each
timed set-up must make a fresh generator of d dimensions. The lines begin
"the timed calls' results:". A dimension where either check fails, or whose
SciPy call raises while timed, gets no ratio and the run goes on. SciPy is a
benchmark peer only and is never needed by the tests.

Each call returns a new array of about 8 MB, and what its memory costs
depends on the allocator's state. --allocator kept (the default) keeps the
memory a call frees for the next (benchkit.keep_freed_memory), so that each
call finds the memory its previous one freed; --allocator default leaves
glibc's own state, in which a call whose memory glibc has returned to the system faults
its pages in afresh: whether it has depends on the blocks the process
allocated and freed before, the command's own checks among them, so that
figures in this state move from run to run by more than the load's share.
The command prints the state.

usage: bench/.peers/bin/python bench/sobol_vs_scipy.py [--build DIR] [--repeat 15]
       [--allocator kept|default]
"""

import argparse
import sys
import warnings

import numpy as np
from scipy.stats import qmc

import benchkit
from benchkit import (Same, add_allocator_argument, add_build_argument, call_peer_checked, check_same_values,
                      exit_status, ratio_text, set_allocator, time_sides, use_build_from_argv)

use_build_from_argv()  # before orvane is imported

from orvane.randomnumbers import DirectionIntegers, SobolRsg  # noqa: E402

DIMENSIONS = (1, 10, 100, 1000)
COORDINATES = 2**20


def ours(d):
    return SobolRsg(d, direction_integers=DirectionIntegers.JoeKuoD6)


def scipy_sobol(d):
    return qmc.Sobol(d, scramble=False)


def generator_state(generator):
    """A fresh generator read as values after the clock stops: its dimension (and SciPy's the points it has drawn,
    none)."""
    return (generator.d, generator.num_generated) if isinstance(generator, qmc.Sobol) else (generator.dimension(),)


def best_times(label, sides, held, repeat):
    """A Timing of the sides' set-ups, then one of their draws. The set-ups are timed first, the sides alternating
    round by round, each making the generator one round of draws takes (each held to a fresh generator's state);
    the draws then, each on its own fresh generator, every timed call's points held bit for bit to the side's
    untimed, checked points (`held`, each side's Same). None for the draws where a set-up failed."""
    fresh = [generator_state(make()) for make, _ in sides]
    setup = time_sides([make for make, _ in sides], repeat, held=[Same(f) for f in fresh],
                       label=f"{label}: set-up", names=["orvane's set-up", "SciPy's set-up"], peers={1},
                       read=[generator_state] * len(sides))
    if not setup.ok:
        return setup, None
    # a fresh generator for each timed draw (and each of harness_cost.py's calls alone), made before the timing:
    # the set-up's timed generators stay in their sides' own processes
    made = [[make() for _ in range(repeat * (2 if benchkit.ALONE_FILE else 1))] for make, _ in sides]

    def drawing(i):
        draw, gens = sides[i][1], made[i]
        return lambda: draw(gens.pop())
    draws = time_sides([drawing(i) for i in range(len(sides))], repeat, held=held,
                       label=label, names=["orvane", "SciPy"], peers={1})
    return setup, draws


def main():
    parser = argparse.ArgumentParser()
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=15)
    add_allocator_argument(parser)
    args = parser.parse_args()
    allocator = set_allocator(args.allocator)
    # SciPy warns about batches that are not powers of two; the points are
    # the same either way.
    warnings.filterwarnings("ignore", category=UserWarning)

    checks, rows = [], []
    for d in DIMENSIONS:
        label = f"dimension {d}"
        n = COORDINATES // d
        got = ours(d).next_sequences(n)
        expected, failed = call_peer_checked(label, lambda: scipy_sobol(d).random(n + 1), "SciPy")
        check = failed if failed is not None else same_points(label, got, expected, n, d)
        checks.append(check.line)
        if not check:
            rows.append(f"{d:>5} {n:>8}  {'-':>14} {'-':>15} {ratio_text(None, None, label=label):>12}  no ratio: "
                        "its check failed")
            continue
        # held by their digests and let go before the timing, as a user's loop holds no arrays of the points' size:
        # in glibc's default state, arrays held across it move where the timed calls' memory comes from
        held = [Same.by_digest(got), Same.by_digest(np.array(expected[:n]))]
        del got, expected
        setup, draws = best_times(label, [(lambda: ours(d), lambda g: g.next_sequences(n)),
                                          (lambda: scipy_sobol(d), lambda g: g.random(n))],
                                  held, args.repeat)
        timed = draws if setup.ok else setup
        checks.append(TIMED + setup.check.line)
        if draws is not None:
            checks.append(TIMED + draws.check.line)
        if not timed.ok:
            why = timed.check.line if timed.raised else "no ratio: the timed calls' points failed their check"
            rows.append(f"{d:>5} {n:>8}  {'-':>14} {'-':>15} {ratio_text(None, None, label=label):>12}  {why}")
            continue
        (our_make, sp_make), (our_draw, sp_draw) = setup.times, draws.times
        coords = n * d
        ours_rate = coords / our_draw / 1e6
        scipy_rate = coords / sp_draw / 1e6
        ratio = ratio_text(sp_draw, our_draw, label=label)
        rows.append(f"{d:>5} {n:>8}  {ours_rate:>14.1f} {scipy_rate:>15.1f} {ratio:>12}"
                    f"  {our_make * 1e3:>13.3f} {sp_make * 1e3:>14.3f}")
    print(allocator)
    for line in checks:
        print(line)
    print()
    print(f"best of {args.repeat} rounds, the two sides alternating; scipy/orvane = SciPy's time over orvane's for "
          "the same points (above 1: orvane faster)")
    print(f"{'d':>5} {'n':>8}  {'ours Mcoord/s':>14} {'scipy Mcoord/s':>15} {'scipy/orvane':>12}"
          f"  {'ours setup ms':>13} {'scipy setup ms':>14}")
    for row in rows:
        print(row)


def same_points(label, got, expected, n, d):
    """The check of SciPy's points against orvane's (check_same_values): every coordinate a number, and SciPy's
    points the origin and then orvane's, every coordinate equal."""
    if got.shape != (n, d):
        sys.exit(f"{label}: orvane returned shape {got.shape}, not {(n, d)}")
    return check_same_values(label, np.vstack([np.zeros((1, d)), got]), expected, "SciPy",
                             f"'s {(n + 1) * d} coordinates against the origin and then orvane's")


TIMED = "the timed calls' results: "


if __name__ == "__main__":
    sys.exit(exit_status(main()))
