"""Microseconds per SabrSmileSection.volatility call against financepy's Hagan SABR Black volatility.

Like for like: both sides are called from Python, one volatility per call, with the same alpha, beta, nu, rho,
forward, expiry and strikes (shift 0), timed the same way (best of several batches after a warm-up that also
compiles the peer's kernels). Run the peer side from its own virtual environment (bench/make-peers.sh makes it).

usage: bench/.peers/bin/python bench/sabr_vs_peers.py [--build DIR]
"""
import argparse
import time

from benchkit import add_build_argument, use_build_from_argv

use_build_from_argv()  # before orvane is imported

from orvane.termstructures import SabrSmileSection  # noqa: E402

ALPHA, BETA, NU, RHO = 0.04, 0.5, 0.4, -0.3
FORWARD, EXPIRY = 0.03, 2.0
STRIKES = [0.01, 0.02, 0.025, 0.03, 0.035, 0.04, 0.05, 0.06]
CALLS_PER_BATCH = 20000
BATCHES = 7


def best_us_per_call(fn):
    for k in STRIKES:  # warm-up
        fn(k)
    best = float("inf")
    n = len(STRIKES)
    for _ in range(BATCHES):
        start = time.perf_counter()
        for i in range(CALLS_PER_BATCH):
            fn(STRIKES[i % n])
        best = min(best, time.perf_counter() - start)
    return best / CALLS_PER_BATCH * 1e6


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
    t_ours = best_us_per_call(ours)
    print(f"orvane    SabrSmileSection.volatility: {t_ours:8.3f} us/call")
    if peer:
        t_peer = best_us_per_call(peer)
        print(f"financepy SABR.black_vol:              {t_peer:8.3f} us/call")
        print(f"ratio financepy/orvane: {t_peer / t_ours:6.2f}")
    else:
        print("financepy not installed in this interpreter: peer side not run")


if __name__ == "__main__":
    main()
