"""Microseconds per SabrSmileSection.volatility call against financepy's Hagan SABR Black volatility.

Like for like: both sides are called from Python, one volatility per call, with the same alpha, beta, nu, rho,
forward, expiry and strikes (shift 0), timed the same way: the best of 7 rounds after a warm-up that also compiles
the peer's kernels, each round timing a batch of 20,000 calls of one side, then of the other (the order reversed
every round, each timed batch just after one untimed call of the same side). Before it is timed the peer's
volatilities are checked against orvane's at the eight strikes: they agree at the money and differ by up to 5.3e-3
away from it (at the 1% strike); the check allows 0.01, and the run prints the largest difference. A peer that fails
its check, or raises, is not timed and has no ratio. Run the peer side from its own virtual environment
(bench/make-peers.sh makes it).

The run first sets the allocator to keep the memory a call frees for the
next call of either side, rather than return large blocks to the system
as the process's history decides (benchkit.keep_freed_memory), and says so.

usage: bench/.peers/bin/python bench/sabr_vs_peers.py [--build DIR]
"""
import argparse

from benchkit import (add_build_argument, alternating_primed, alternating_primed_or_failure, call_peer, check_finite,
                      check_peer, keep_freed_memory, quiet, ratio_text, use_build_from_argv)

use_build_from_argv()  # before orvane is imported

from orvane.termstructures import SabrSmileSection  # noqa: E402

ALPHA, BETA, NU, RHO = 0.04, 0.5, 0.4, -0.3
FORWARD, EXPIRY = 0.03, 2.0
STRIKES = [0.01, 0.02, 0.025, 0.03, 0.035, 0.04, 0.05, 0.06]
CALLS_PER_BATCH = 20000
BATCHES = 7


def batch(fn):
    n = len(STRIKES)

    def run():
        for i in range(CALLS_PER_BATCH):
            fn(STRIKES[i % n])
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.parse_args()
    allocator = keep_freed_memory()
    section = SabrSmileSection(EXPIRY, FORWARD, ALPHA, BETA, NU, RHO)
    ours = section.volatility
    peer = financepy_volatility()
    mine = [ours(k) for k in STRIKES]
    label = "volatilities at the 8 strikes"
    theirs, check = None, None
    if peer:
        theirs, failure = call_peer(lambda: [float(peer(k)) for k in STRIKES], label)
        if failure is None:
            check = check_finite(label, [theirs], "financepy")  # names the strike where one is not a number
            check = check_peer(label, mine, theirs, 0.01, "0.01") if check else check

    print(allocator)
    print(f"{'strike':>8} {'orvane vol':>14} {'financepy vol':>14} {'diff':>10}")
    for i, k in enumerate(STRIKES):
        if theirs is not None:
            print(f"{k:8.4f} {mine[i]:14.10f} {theirs[i]:14.10f} {mine[i] - theirs[i]:10.2e}")
        else:
            print(f"{k:8.4f} {mine[i]:14.10f} {'-':>14} {'-':>10}")
    if peer:
        print(check.line if check is not None else failure)
    if check:
        worst = max(range(len(STRIKES)), key=lambda i: abs(mine[i] - theirs[i]))
        print(f"differs: the two volatilities away from the money: largest |difference| "
              f"{abs(mine[worst] - theirs[worst]):.1e} at strike {STRIKES[worst]:g} "
              f"(at the money {abs(mine[3] - theirs[3]):.0e})")
    t_peer = None
    if check:
        t_ours, t_peer, failure = alternating_primed_or_failure(batch(ours), batch(peer), BATCHES, "volatility")
        if failure:
            print(failure)
    if t_peer is None:
        t_ours = alternating_primed(batch(ours), batch(ours), BATCHES)[0]
    t_ours, t_peer = t_ours / CALLS_PER_BATCH * 1e6, t_peer and t_peer / CALLS_PER_BATCH * 1e6
    ratio = ratio_text(t_peer, t_ours, label="volatility")
    print(f"orvane    SabrSmileSection.volatility: {t_ours:8.3f} us/call")
    if t_peer is not None:
        print(f"financepy SABR.black_vol:              {t_peer:8.3f} us/call")
        print(f"ratio financepy/orvane: {ratio}")
    elif peer:
        print("financepy not timed: it failed (above); no ratio")
    else:
        print("financepy not installed in this interpreter: peer side not run; no ratio")


if __name__ == "__main__":
    main()
