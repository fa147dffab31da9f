"""Microseconds per SabrSmileSection.volatility call against financepy's Hagan SABR Black volatility.

Like for like: both sides are called from Python, one volatility per call, with the same alpha, beta, nu, rho,
forward, expiry and strikes (shift 0), timed the same way: the best of 7 rounds after a warm-up that also compiles
the peer's kernels, each round timing a batch of 20,000 calls of one side, then of the other (the order reversed
every round, each timed batch just after one untimed call of the same side). Before it is timed the peer's
volatilities are checked against orvane's at the eight strikes. The two Hagan expansions agree at the money and differ
away from it, by up to 5.3e-3 at the 1% strike; that gap, financepy's volatility less orvane's, was measured once
(financepy 1.1.2) at each strike and is a constant here. The check expects orvane's volatility plus that gap at each
strike, within a tenth of the gap plus 1e-12 (for rounding where the gap is nil, at the money): a peer 0.004 higher
at every strike, or one whose gap has the other sign, fails. The run prints each strike's gap and tolerance. Each
timed batch returns every one of its calls' volatilities (a new list each batch, on both sides alike: keeping them
is the one thing added to the timed loop). An untimed batch of each side is checked the same way as the single calls,
each of the peer's volatilities against orvane's at its strike plus the gap; every timed batch of each side, in every
round, must be bit for bit that side's untimed batch (both are deterministic), held as it returns, so that a peer
right when checked and wrong in any timed call fails. A peer that fails either check, or raises, has no ratio. Run the
peer side from its own virtual environment (bench/make-peers.sh makes it).

The run first sets the allocator to keep the memory a call frees for the
next call of either side, rather than return large blocks to the system
as the process's history decides (benchkit.keep_freed_memory), and says so;
--allocator default leaves glibc's default state, as in a user's process.

usage: bench/.peers/bin/python bench/sabr_vs_peers.py [--build DIR]
"""
import argparse
import sys

from benchkit import (Same, add_allocator_argument, add_build_argument, call_peer, check_all, check_finite, check_peer,
                      exit_status, quiet, ratio_text, set_allocator, time_sides, use_build_from_argv)

use_build_from_argv()  # before orvane is imported

from orvane.termstructures import SabrSmileSection  # noqa: E402

ALPHA, BETA, NU, RHO = 0.04, 0.5, 0.4, -0.3
FORWARD, EXPIRY = 0.03, 2.0
STRIKES = [0.01, 0.02, 0.025, 0.03, 0.035, 0.04, 0.05, 0.06]
# financepy's volatility less orvane's at each strike, measured once (financepy 1.1.2): the two Hagan expansions
# differ away from the money
FORMULA_GAPS = [5.2707e-3, 5.0597e-4, 8.9925e-5, 0.0, 5.4298e-5, 1.8214e-4, 5.6754e-4, 1.07123e-3]
GAP_MARGIN, ROUNDING = 0.1, 1e-12  # the tolerance: a tenth of the gap, plus rounding
TOLERANCES = [GAP_MARGIN * abs(g) + ROUNDING for g in FORMULA_GAPS]
CALLS_PER_BATCH = 20000
BATCHES = 7


def batch(fn):
    """A timed batch of CALLS_PER_BATCH calls, cycling through the strikes, that returns every call's volatility
    (call i at strike i mod len(STRIKES)) in a list of its own: the timed results the command checks, kept the same
    way on both sides."""
    n = len(STRIKES)

    def run():
        out = [0.0] * CALLS_PER_BATCH
        for i in range(CALLS_PER_BATCH):
            out[i] = fn(STRIKES[i % n])
        return out
    return run


def financepy_volatility():
    """financepy's Hagan volatility as a function of the strike, or None where financepy is not installed."""
    try:
        with quiet():  # its banner
            from financepy.models.sabr import SABR
    except ImportError:
        return None
    model = SABR(ALPHA, BETA, RHO, NU)

    def peer(k):
        return model.black_vol(FORWARD, k, EXPIRY)
    return peer


def check_volatilities(label, mine, theirs):
    """financepy's volatilities against orvane's plus the measured gap at each strike, within each one's tolerance."""
    expected = [v + g for v, g in zip(mine, FORMULA_GAPS)]
    return check_peer(label, expected, theirs, TOLERANCES,
                      f"a tenth of the measured gap at each strike plus {ROUNDING:g} "
                      f"(from {min(TOLERANCES):.1g} at the money to {max(TOLERANCES):.2g} at the 1% strike)")


def check_batches(label, mine, theirs):
    """An untimed batch of each side, as a timed one returns it, checked as the single calls were: the peer's every
    call against orvane's at the same call plus the measured gap at its strike."""
    n = len(STRIKES)

    def whole_batch():
        if len(mine) != CALLS_PER_BATCH:
            sys.exit(f"{label}: orvane's batch returned {len(mine)} volatilities, not {CALLS_PER_BATCH}")
        expected = [float(v) + FORMULA_GAPS[i % n] for i, v in enumerate(mine)]
        return check_peer(label, expected, theirs, [TOLERANCES[i % n] for i in range(len(mine))],
                          f"a tenth of the measured gap at each strike plus {ROUNDING:g} (from "
                          f"{min(TOLERANCES):.1g} at the money to {max(TOLERANCES):.2g} at the 1% strike), every "
                          f"call of the batch")
    return check_all(label, [lambda: check_finite(label, [theirs], "financepy"), whole_batch])


def time_batches(label, ours, peer):
    """Each side's batches timed side by side, every timed batch held as it returns bit for bit to the side's
    untimed batch, checked first (check_batches): (orvane's best seconds a batch or None where it raised,
    financepy's or None, whether the pair passed, the timing's check where financepy raised while timed, else None),
    the lines printed. With no peer (None), orvane alone."""
    mine = batch(ours)()
    fns, held, names = [batch(ours)], [Same(mine)], ["orvane"]
    if peer:
        theirs, failure = call_peer(batch(peer), label)
        check = failure is None and check_batches(label, mine, theirs)
        print(f"an untimed batch of each side: {failure or check.line}")
        if check:
            fns, held, names = fns + [batch(peer)], held + [Same(theirs)], names + ["financepy"]
    timing = time_sides(fns, BATCHES, held=held, label=label, names=names, peers={1}, warmup=1, primed=True)
    print(f"the timed calls' results: {timing.check.line}")
    if timing.ours_raised:  # its line printed above: no time, no ratio
        return None, None, False, None
    if timing.raised:
        return time_batches(label, ours, None)[0], None, False, timing.check
    return timing.times[0], timing.times[1] if len(fns) > 1 else None, timing.ok and len(fns) > 1, None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    add_allocator_argument(parser)
    args = parser.parse_args()
    allocator = set_allocator(args.allocator)
    section = SabrSmileSection(EXPIRY, FORWARD, ALPHA, BETA, NU, RHO)
    ours = section.volatility
    peer = financepy_volatility()
    mine = [ours(k) for k in STRIKES]
    label = "volatilities at the 8 strikes (orvane's plus the measured formula gap at each)"
    theirs, check = None, None
    if peer:
        theirs, failure = call_peer(lambda: [float(peer(k)) for k in STRIKES], label)
        if failure is None:
            check = check_finite(label, [theirs], "financepy")  # names the strike where one is not a number
            check = check_volatilities(label, mine, theirs) if check else check

    print(allocator)
    print(f"{'strike':>8} {'orvane vol':>14} {'financepy vol':>14} {'fp - orvane':>12} {'known gap':>12} "
          f"{'tolerance':>10}")
    for i, (k, gap, tol) in enumerate(zip(STRIKES, FORMULA_GAPS, TOLERANCES)):
        if theirs is not None:
            print(f"{k:8.4f} {mine[i]:14.10f} {theirs[i]:14.10f} {theirs[i] - mine[i]:12.4e} {gap:12.4e} {tol:10.2e}")
        else:
            print(f"{k:8.4f} {mine[i]:14.10f} {'-':>14} {'-':>12} {gap:12.4e} {tol:10.2e}")
    if peer:
        print(check.line if check is not None else failure)
    if check:
        worst = max(range(len(STRIKES)), key=lambda i: abs(mine[i] - theirs[i]))
        print(f"differs: the two volatilities away from the money: largest |difference| "
              f"{abs(mine[worst] - theirs[worst]):.1e} at strike {STRIKES[worst]:g} "
              f"(at the money {abs(mine[3] - theirs[3]):.0e}), financepy's the higher")
    t_ours, t_peer, timed, raised = time_batches(label, ours, peer if check else None)
    check = check and timed
    if t_ours is None:  # orvane raised while timed (its line above)
        ratio_text(None, None, label="volatility")
        return
    t_ours, t_peer = t_ours / CALLS_PER_BATCH * 1e6, t_peer and t_peer / CALLS_PER_BATCH * 1e6
    ratio = ratio_text(t_peer, t_ours, check=bool(check), label="volatility")
    print(f"orvane    SabrSmileSection.volatility: {t_ours:8.3f} us/call")
    if t_peer is not None:
        print(f"financepy SABR.black_vol:              {t_peer:8.3f} us/call")
        print(f"ratio financepy/orvane: {ratio}")
    elif raised is not None:
        print(raised.line)
    elif peer:
        print("financepy not timed: it failed (above); no ratio")
    else:
        print("financepy not installed in this interpreter: peer side not run; no ratio")


if __name__ == "__main__":
    sys.exit(exit_status(main()))
