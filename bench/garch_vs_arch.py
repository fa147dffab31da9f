"""orvane.chart.garch11_fit against arch's zero-mean normal GARCH(1,1) fit.

Both fit the same simulated GARCH(1,1) returns (omega 0.02, alpha 0.08,
beta 0.9, in percent units, which arch prefers) of 2,500 and 100,000
observations. Both start the likelihood recursion from a backcast, but not
the same one: orvane from the mean of all squared returns, arch from its own
weighted mean of the first ones, so the parameters agree closely but not
exactly and the likelihoods nearly. arch's
total log-likelihood is turned into orvane's form (per return, without the
constant ln(2 pi)/2) for the table.

Timings are the best wall time of --repeat fits, each on the same NumPy array.

arch is a benchmark peer only: the tests never need it.

usage: python bench/garch_vs_arch.py [--build build/dev] [--repeat 3]
"""

import argparse
import math
import sys

import numpy as np

from benchkit import best_time, no_warnings, use_build

OMEGA, ALPHA, BETA = 0.02, 0.08, 0.9


def simulate(n, seed=20240611):
    rng = np.random.default_rng(seed)
    z = rng.standard_normal(n)
    r = np.empty(n)
    h = OMEGA / (1.0 - ALPHA - BETA)
    for t in range(n):
        r[t] = math.sqrt(h) * z[t]
        h = OMEGA + ALPHA * r[t] * r[t] + BETA * h
    return r


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/dev", help="build directory holding python/orvane*.so")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    use_build(args.build)

    import orvane
    from orvane import chart

    try:
        import arch
        from arch import arch_model
    except ImportError:
        sys.exit("arch is not installed: pip install arch")

    print(f"orvane {orvane.__version__}, arch {arch.__version__}, NumPy {np.__version__}")
    print(f"true parameters: omega {OMEGA}, alpha {ALPHA}, beta {BETA}")
    print()
    header = f"{'n':>8} {'library':>7} {'time (s)':>9} {'omega':>9} {'alpha':>8} {'beta':>8} {'loglik/n':>10}"
    print(header)
    print("-" * len(header))
    half_log_2pi = 0.5 * math.log(2.0 * math.pi)
    for n in (2_500, 100_000):
        r = simulate(n)
        t_orv, fit = best_time(lambda: chart.garch11_fit(r), args.repeat)
        model = arch_model(r, mean="Zero", vol="GARCH", p=1, q=1, dist="normal", rescale=False)
        with no_warnings():
            t_arch, res = best_time(lambda: model.fit(disp="off"), args.repeat)
        p = res.params
        arch_ll = res.loglikelihood / n + half_log_2pi
        print(f"{n:>8} {'orvane':>7} {t_orv:>9.4f} {fit.omega:>9.5f} {fit.alpha:>8.5f} {fit.beta:>8.5f} "
              f"{fit.log_likelihood:>10.6f}")
        print(f"{n:>8} {'arch':>7} {t_arch:>9.4f} {p['omega']:>9.5f} {p['alpha[1]']:>8.5f} {p['beta[1]']:>8.5f} "
              f"{arch_ll:>10.6f}")
        print(f"{'':>8} {'ratio':>7} {t_orv / t_arch:>9.2f}   (orvane time / arch time)")


if __name__ == "__main__":
    main()
