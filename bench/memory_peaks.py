"""What the size checks estimate against what the work then holds, measured in a fresh child process per row.

Each row runs in its own interpreter: a small calculation of the same kind
first (so that code, tables and the allocator's first arenas are in place),
then the work itself. "peak RSS" is the growth of the resident high-water mark
(VmHWM, what a control group charges), "peak mapped" the growth of the
mapped peak (VmPeak, what RLIMIT_AS counts). The estimate is the size the
work checks against the memory budget before it allocates (the same
formulas as the engines', restated here) with the 1 MiB every check adds
for the allocator's page rounding and small objects; it must be at or above
both peaks. The American calibration's estimate leaves out the regression's
decomposition, which the fit checks on its own once it knows how many paths
are in the money (the order-8 row's peak includes it).
The children create no control group and change no limit.

usage: bench/.peers/bin/python bench/memory_peaks.py [--build DIR] [--quick]
"""

import argparse
import json
import os
import subprocess
import sys

from benchkit import ROOT, add_build_argument, module_dir

REAL = 8
UNCOUNTED = 1 << 20
SAMPLE = 16  # a weighted sample: value and weight

PRELUDE = r"""
import json, sys
sys.path.insert(0, {tests!r})
from equity_market import ONE_YEAR, PUT, CALL, TODAY, bs_process, european, settings_on
from orvane.instruments import BermudanExercise, VanillaOption
from orvane.pricingengines import FdBlackScholesVanillaEngine, FdScheme, MCAmericanEngine, MCEuropeanEngine

def status(key):
    for line in open("/proc/self/status"):
        if line.startswith(key + ":"):
            return int(line.split()[1]) * 1024

def measure(warm, work):
    warm()
    rss, mapped = status("VmHWM"), status("VmPeak")
    work()
    print(json.dumps([status("VmHWM") - rss, status("VmPeak") - mapped]))

def fd(x_grid, t_grid, scheme="Douglas", damping=0, american=False):
    if american == "bermudan":
        quarterly = BermudanExercise([TODAY + 91, TODAY + 182, TODAY + 273, ONE_YEAR])
        option = VanillaOption.from_bermudan(PUT, 100.0, quarterly, settings_on())
    elif american:
        option = VanillaOption.american(PUT, 100.0, TODAY, ONE_YEAR, settings_on())
    else:
        option = european(PUT)
    engine = FdBlackScholesVanillaEngine(bs_process(), t_grid, x_grid, damping, getattr(FdScheme, scheme))
    option.set_fd_engine(engine)
    return option.npv

def mc_european(steps, samples):
    option = european(CALL)
    option.set_mc_engine(MCEuropeanEngine(bs_process(), steps=steps, samples=samples, seed=42))
    return option.npv

def simulate(name, **args):
    import orvane
    return lambda: getattr(orvane, name)(**args)

def mc_american(steps, calibration_samples, order=2):
    option = VanillaOption.american(PUT, 100.0, TODAY, ONE_YEAR, settings_on())
    option.set_mc_american_engine(MCAmericanEngine(bs_process(), steps=steps, samples=10, seed=1,
                                                   calibration_samples=calibration_samples,
                                                   polynomial_order=order))
    return option.npv
"""


def fd_estimate(x_grid, reals_per_point):
    return x_grid * reals_per_point * REAL


def mc_european_estimate(steps, samples):
    # grid (time, step), path, uniform and Gaussian shock, two tabulated reals
    return (steps + 1) * (2 + 2 + 1 + 2) * REAL + samples * SAMPLE


def mc_american_estimate(steps, samples, order, antithetic=False):
    # as MCAmericanEngine's calibration_bytes, with Path taken as 56 bytes
    paths = samples * (2 if antithetic else 1)
    grid = steps + 1
    values = grid * REAL + 8
    block = max(32, (values + 15) & ~15)
    stored = paths * (56 + block)
    simulation = samples * SAMPLE
    inner = max(grid - 2, 0)
    tables = paths * (1 + 2 * inner) * REAL
    basis = order + 2
    fit = 0 if inner == 0 else paths * (8 + 2 * REAL + basis * REAL)
    fixed = basis * (32 + 40) + inner * basis * REAL
    return max(stored + max(simulation, tables), tables + fit) + fixed


def rows(quick, fd_reals):
    fd_sizes = [(200_000, 10), (1_000_000, 10)] if quick else [(200_000, 10), (1_000_000, 10), (1_000_000, 100)]
    for x, t in fd_sizes:
        for scheme, damping, american in [("Douglas", 0, False), ("ImplicitEuler", 0, False),
                                          ("Douglas", 5, False), ("Douglas", 0, True), ("Douglas", 0, "bermudan"),
                                          ("ImplicitEuler", 5, True)]:
            kind = {False: "", True: " American", "bermudan": " Bermudan"}[american]
            label = f"fd {scheme}{' damped' if damping else ''}{kind}"
            yield (label, f"{x:,} x {t}", fd_estimate(x, fd_reals),
                   f"measure(fd(50, 10, {scheme!r}, {damping}, {american!r}), "
                   f"fd({x}, {t}, {scheme!r}, {damping}, {american!r}))")
    for steps, samples in [(1, 4_000_000), (1000, 10_000)]:
        yield ("mc European", f"{steps} steps x {samples:,}", mc_european_estimate(steps, samples),
               f"measure(mc_european(1, 1000), mc_european({steps}, {samples}))")
    for steps, samples, order in [(1, 2_000_000, 2), (10, 400_000, 2), (50, 100_000, 2), (2, 1_000_000, 8)]:
        yield ("mc American calibration", f"{steps} steps x {samples:,}, order {order}",
               mc_american_estimate(steps, samples, order),
               f"measure(mc_american(2, 1000), mc_american({steps}, {samples}, {order}))")


SIMULATIONS = {
    "simulate_gbm": ("dict(initial=[100.0], drift=[0.05], volatility=[0.2], horizon=1.0, seed=11, max_output_values=10**9)", 1),
    "simulate_heston": ("dict(spot=100.0, variance=0.04, risk_free_rate=0.03, dividend_yield=0.01, kappa=1.5, "
                        "theta=0.04, sigma=0.5, rho=-0.7, horizon=1.0, seed=11, max_output_values=10**9)", 2),
    "simulate_merton": ("dict(spot=100.0, drift=0.02, volatility=0.2, jump_intensity=0.5, log_mean_jump=-0.1, "
                        "log_jump_volatility=0.15, horizon=1.0, seed=11, max_output_values=10**9)", 1),
}


def simulation_rows():
    for name, (args, components) in SIMULATIONS.items():
        for steps, paths in [(10, 1_000_000), (1000, 10_000)]:
            yield (name, f"{steps} steps x {paths:,}", paths * (steps + 1) * components * REAL,
                   f"measure(simulate({name!r}, steps=2, paths=10, **{args}), "
                   f"simulate({name!r}, steps={steps}, paths={paths}, **{args}))")
    assets = "dict(initial=[100.0] * 4, drift=[0.05] * 4, volatility=[0.2] * 4, horizon=1.0, seed=11, max_output_values=10**9)"
    yield ("simulate_gbm 4 assets", "10 steps x 1,000,000", 1_000_000 * 11 * 4 * REAL,
           f"measure(simulate('simulate_gbm', steps=2, paths=10, **{assets}), "
           f"simulate('simulate_gbm', steps=10, paths=1_000_000, **{assets}))")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--only", default="", help="rows whose work starts with this")
    parser.add_argument("--fd-reals", type=int, default=64, help="reals a grid point is estimated at")
    args = parser.parse_args()
    env = dict(os.environ, PYTHONPATH=str(module_dir(args.build)))
    prelude = PRELUDE.format(tests=str(ROOT / "tests" / "python"))
    print(f"{'work':28} {'size':30} {'estimate MB':>12} {'peak RSS MB':>12} {'peak mapped MB':>15} {'margin kB':>10}")
    for label, size, estimate, body in [*rows(args.quick, args.fd_reals), *simulation_rows()]:
        if not label.startswith(args.only):
            continue
        done = subprocess.run([sys.executable, "-c", prelude + body], env=env, capture_output=True, text=True)
        if done.returncode != 0:
            print(f"{label:28} {size:30} failed: {done.stderr.strip().splitlines()[-1]}")
            continue
        rss, mapped = json.loads(done.stdout.splitlines()[-1])
        estimate += UNCOUNTED
        margin = (estimate - max(rss, mapped)) / 1e3
        print(f"{label:28} {size:30} {estimate / 1e6:12.3f} {rss / 1e6:12.3f} {mapped / 1e6:15.3f} {margin:10.0f}",
              flush=True)


if __name__ == "__main__":
    main()
