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
generator: each must be bit for bit that side's final one, and the final
ones are checked the same way, SciPy's against the origin and then
orvane's first n - 1, the line beginning "the timed calls' results:". A
dimension where either check fails, or whose SciPy call raises while timed,
gets no ratio and the run goes on. SciPy is a benchmark peer only and is never
needed by the tests.

Each call returns a new array of about 8 MB, and what its memory costs
depends on the allocator's state. --allocator kept (the default) keeps the
memory a call frees for the next (benchkit.keep_freed_memory), so that each
call finds the memory its previous one freed; --allocator default leaves glibc's own
state, in which a call whose memory glibc has returned to the system faults
its pages in afresh: whether it has depends on the blocks the process
allocated and freed before, the command's own checks among them, so that
figures in this state move from run to run by more than the load's share.
The command prints the state.

usage: bench/.peers/bin/python bench/sobol_vs_scipy.py [--build DIR] [--repeat 15]
       [--allocator kept|default]
"""

import argparse
import sys
import time
import warnings

import numpy as np
from scipy.stats import qmc

import benchkit
from benchkit import (PeerFailed, add_allocator_argument, add_build_argument, alternate_best, check_all, check_timed,
                      exit_status, call_peer_checked, check_same_values, last_results, ratio_text, set_allocator,
                      timed_peer, use_build_from_argv)

use_build_from_argv()  # before orvane is imported

from orvane.randomnumbers import DirectionIntegers, SobolRsg  # noqa: E402

DIMENSIONS = (1, 10, 100, 1000)
COORDINATES = 2**20


def ours(d):
    return SobolRsg(d, direction_integers=DirectionIntegers.JoeKuoD6)


def scipy_sobol(d):
    return qmc.Sobol(d, scramble=False)


def best_times(sides, repeat):
    """(best set-up, best draw) seconds of each (make, draw) side, and each side's points of its final round. The
    set-ups are timed first, the sides alternating round by round, each making the generator one round of draws
    takes; the draws then by benchkit.alternate_best, each on its own fresh generator, so that every timed call's
    points are kept for the command to check (check_timed, last_results)."""
    made = [[] for _ in sides]
    setup = [float("inf")] * len(sides)
    for k in range(repeat):
        for i in (range(len(sides)) if k % 2 == 0 else reversed(range(len(sides)))):
            t0 = time.perf_counter()
            gen = sides[i][0]()
            setup[i] = min(setup[i], time.perf_counter() - t0)
            made[i].append(gen)

    if benchkit.ALONE_FILE:  # harness_cost.py's calls alone each draw on a fresh generator too, made here
        for i in range(len(sides)):
            made[i][:0] = [sides[i][0]() for _ in range(repeat)]

    def drawing(i):
        draw, gens = sides[i][1], made[i]
        return lambda: draw(gens.pop())
    draws = alternate_best([drawing(i) for i in range(len(sides))], repeat)
    return [[setup[i], draws[i]] for i in range(len(sides))], last_results()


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
        # let go before the timing, as a user's loop holds no arrays of the points' size: in glibc's default state,
        # arrays held across it move where the timed calls' memory comes from
        del got, expected
        try:
            ((our_make, our_draw), (sp_make, sp_draw)), (our_points, sp_points) = best_times(
                [(lambda: ours(d), lambda g: g.next_sequences(n)),
                 (timed_peer(lambda: scipy_sobol(d), label, "SciPy"), timed_peer(lambda g: g.random(n), label,
                                                                                   "SciPy"))],
                args.repeat)
        except PeerFailed as failure:
            rows.append(f"{d:>5} {n:>8}  {'-':>14} {'-':>15} {ratio_text(None, None, label=label):>12}  {failure}")
            continue
        timed = check_all(label, [lambda: check_timed(label, [None, None], "SciPy"),
                                  lambda: timed_points(label, our_points, sp_points, n, d)])
        checks.append(TIMED + timed.line)
        if not timed:
            rows.append(f"{d:>5} {n:>8}  {'-':>14} {'-':>15} {ratio_text(None, None, label=label):>12}  no ratio: "
                        "the timed calls' points failed their check")
            continue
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


def timed_points(label, got, theirs, n, d):
    """The check of the final timed call of each side, each on a fresh generator: SciPy's n points the origin and
    then orvane's first n - 1, every coordinate equal (check_same_values)."""
    if np.shape(got) != (n, d):
        sys.exit(f"{label}: orvane's timed call returned shape {np.shape(got)}, not {(n, d)}")
    return check_same_values(label, np.vstack([np.zeros((1, d)), got[:-1]]), theirs, "SciPy",
                             f"'s {n * d} coordinates of its timed call against the origin and then orvane's timed "
                             "call's")


if __name__ == "__main__":
    sys.exit(exit_status(main()))
