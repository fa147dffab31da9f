"""Microseconds per SabrSmileSection.volatility call against financepy's Hagan SABR Black volatility.

Like for like: both sides are called from Python, one volatility per call, with the same alpha, beta, nu, rho,
forward, expiry and strikes (shift 0), timed the same way: the best of 7 rounds after a warm-up that also compiles
the peer's kernels, each round timing a batch of 20,000 calls of one side, then of the other (the order reversed
every round). Before it is timed the peer's volatilities are checked against orvane's at the eight strikes: they
agree at the money and differ by up to 5.3e-3 away from it (at the 1% strike); the check allows 0.01, and the run
prints the largest difference. Run the peer side
from its own virtual environment (bench/make-peers.sh makes it).

usage: bench/.peers/bin/python bench/sabr_vs_peers.py [--build DIR]
"""
import argparse
import time

from benchkit import add_build_argument, check_peer, ratio_text, side_by_side, use_build_from_argv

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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.parse_args()
    section = SabrSmileSection(EXPIRY, FORWARD, ALPHA, BETA, NU, RHO)
    ours = section.volatility
    try:
        from financepy.models.sabr import SABR
    except ImportError:
        SABR = None
    peer = None
    if SABR is not None:
        model = SABR(ALPHA, BETA, RHO, NU)

        def peer(k):
            return model.black_vol(FORWARD, k, EXPIRY)

    print(f"{'strike':>8} {'orvane vol':>14} {'financepy vol':>14} {'diff':>10}")
    for k in STRIKES:
        p = float(peer(k)) if peer else float("nan")
        print(f"{k:8.4f} {ours(k):14.10f} {p:14.10f} {ours(k) - p:10.2e}")
    check = None
    if peer:
        mine = [ours(k) for k in STRIKES]
        theirs = [float(peer(k)) for k in STRIKES]
        check = check_peer("volatilities at the 8 strikes", mine, theirs, 0.01, "0.01")
        print(check.line)
        worst = max(range(len(STRIKES)), key=lambda i: abs(mine[i] - theirs[i]))
        print(f"largest |vol difference| {abs(mine[worst] - theirs[worst]):.1e} at strike {STRIKES[worst]:g} "
              f"(at the money {abs(mine[3] - theirs[3]):.0e})")
    if check:
        (t_ours, t_peer), _, _ = side_by_side([batch(ours), batch(peer)], BATCHES, warmup=1)
        t_ours, t_peer = t_ours / CALLS_PER_BATCH * 1e6, t_peer / CALLS_PER_BATCH * 1e6
    else:
        (t_ours,), _, _ = side_by_side([batch(ours)], BATCHES, warmup=1)
        t_ours = t_ours / CALLS_PER_BATCH * 1e6
    print(f"orvane    SabrSmileSection.volatility: {t_ours:8.3f} us/call")
    if check:
        print(f"financepy SABR.black_vol:              {t_peer:8.3f} us/call")
        print(f"ratio financepy/orvane: {ratio_text(t_peer, t_ours)}")
    elif peer:
        print("financepy not timed: its check failed")
    else:
        print("financepy not installed in this interpreter: peer side not run")


if __name__ == "__main__":
    main()
