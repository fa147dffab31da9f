"""Makes each peer of the comparison commands wrong in the process, one fault at a time, and shows that the check
guarding it fails.

Each fault of FAULTS names a command of docs/benchmarks.md, the check that guards the pair (its label in the
command's `peer check failed: LABEL: ...` line), that check's tolerance and the gap it guards, and what it makes
wrong: a wrong input, convention, distribution or correlation, of twice the gap the check guards, or a NaN where the
check guards finiteness alone. `run` runs the command once a fault, as the page gives it but with fewer repetitions
(a fault run needs the check, not the times), in a child process that applies the fault to the peer's module in
memory before the command starts (no file is changed: `inject`), and prints one row a fault: the command, the check,
its tolerance, the gap it guards, the fault and whether the check failed. A check fails its fault where the command
printed a failed check (or a failure while timed) of that label and exited with a non-zero status. `run` exits 1
where any check passed its fault.

    bench/.peers/bin/python bench/faults.py list
    bench/.peers/bin/python bench/faults.py run
    bench/.peers/bin/python bench/faults.py run --only cds_vs_financepy bond_vs_peers
    bench/.peers/bin/python bench/faults.py inject "cds: recovery 0.2"    # one fault's command, as a user would see it
"""

import argparse
import re
import runpy
import subprocess
import sys
from dataclasses import dataclass, field
from typing import Callable

from benchkit import ROOT


@dataclass(frozen=True)
class Fault:
    """One fault of a peer and the check it must fail. `patch()` runs in the command's process before the command
    starts and makes the peer wrong there (by replacing a function or class of the peer's module); `args` are the
    command's arguments for the fault run."""
    name: str
    command: str
    check: str
    tolerance: str
    gap: str
    fault: str
    patch: Callable[[], None]
    args: tuple = field(default=())


# ---- the faults, command by command ----------------------------------------------------------------------------
# Each command's faults live in a list of their own below; FAULTS joins them in the page's order.

MINIMIZE = []

GLOBAL = []

SOBOL = []

# random_vs_numpy: NumPy's generators made wrong by a subclass that the command builds (np.random.RandomState(42),
# np.random.Generator(np.random.MT19937(42))), so that only the draws of the method replaced change.

def _wrong_draws(kind, method, draw, single=False):
    """Replaces numpy.random.KIND ("RandomState" or "Generator") by a subclass whose METHOD returns
    draw(original, self, size) for batches (or, with `single`, for single values: size None), `original()` being
    the right method's draw; its right_uniforms(size) draws the generator's own uniforms, unpatched."""
    import numpy as np
    base = getattr(np.random, kind)
    right = getattr(base, method)
    uniforms = base.random_sample if kind == "RandomState" else base.random

    def wrong(self, size=None, *args, **kwargs):
        if (size is None) != single:
            return right(self, size, *args, **kwargs)
        return draw(lambda: right(self, size, *args, **kwargs), self, size)
    setattr(np.random, kind, type(f"Wrong{kind}", (base,), {method: wrong, "right_uniforms": uniforms}))


def _unit_uniforms(self, size):
    """Uniforms on (-sqrt 3, sqrt 3): mean 0 and variance 1, as the normals they replace."""
    return (self.right_uniforms(size) - 0.5) * 12.0 ** 0.5


def _arcsine(u):
    """0.5 - cos(pi u) / sqrt 6 of uniforms u: mean 1/2 and variance 1/12, as the uniforms they replace."""
    import numpy as np
    return 0.5 - np.cos(np.pi * u) / 6.0 ** 0.5


# The largest gaps between distribution functions (on a grid of 2,000,001 points): N(0, 1) and the uniforms of unit
# variance, U(0, 1) and the arcsine draws. A share p of such draws among right ones puts the draws p times that gap
# from the right law.
GAP_UNIFORM_NORMAL, GAP_ARCSINE_UNIFORM = 0.05721, 0.09175
KS_BOUND_1E7, KS_BOUND_1E5 = 8.517e-4, 8.517e-3  # benchkit.ks_bound(n, 1e-6) at the command's sizes


def _mixed(share, other):
    """Draws of which a share `share` (chosen by a uniform of the same generator) is replaced by other(self, size)."""
    def draw(original, self, size):
        import numpy as np
        x = np.array(original(), dtype=np.float64)
        chosen = self.right_uniforms(size) < share
        x[chosen] = other(self, size)[chosen]
        return x
    return draw


def _cached(original, self, size):
    """The first call's array, on every call of the same size."""
    store = self.__dict__.setdefault("cached", {})
    key = size if isinstance(size, int) else tuple(size)
    if key not in store:
        store[key] = original()
    return store[key]


def _restarted(method):
    """A RandomState method that restarts its stream on every call, one draw further on each time: no value at its
    former place, all but one shared with the previous call."""
    def draw(original, self, size):
        import numpy as np
        start = self.__dict__.setdefault("start", self.get_state())
        calls = self.__dict__["calls"] = self.__dict__.get("calls", -1) + 1
        fresh = np.random.mtrand.RandomState()
        fresh.set_state(start)
        getattr(fresh, method)(calls)
        return getattr(fresh, method)(size)
    return draw


def _with_value(value):
    def draw(original, self, size):
        x = original()
        x.flat[x.size // 2] = value
        return x
    return draw


def _one_value(original, self, size):
    """The first value drawn, on every single-value call."""
    return self.__dict__.setdefault("value", original())


def _scalar_arcsine(share):
    """Single values of which a share `share` (chosen by a draw of the same generator) is an arcsine draw."""
    def draw(original, self, size):
        return float(_arcsine(original())) if original() < share else original()
    return draw


RANDOM_ARGS = ("--n", "10000000", "--repeat", "1")
POLAR, UNIFORMS, SINGLE = "Gaussians in a batch (polar)", "uniforms in a batch", "one uniform a call"
SEQUENCES_1, SEQUENCES_100 = "Gaussian sequences, dimension 1", "Gaussian sequences, dimension 100"
KS_TOL = "Kolmogorov-Smirnov distance 0.00085 (10^7 draws, level 1e-6)"


def _random(name, case, check, tolerance, gap, fault, kind, method, draw):
    return Fault(f"random: {name}", "random_vs_numpy", f"{case}, {check}", tolerance, gap, fault,
                 lambda: _wrong_draws(kind, method, draw, single=case == SINGLE), RANDOM_ARGS)


RANDOM = [
    _random("polar normals uniform", POLAR, "distribution", KS_TOL, "0.057 (uniforms of unit variance)",
            "RandomState.standard_normal: uniforms of unit variance", "RandomState", "standard_normal",
            lambda original, self, size: _unit_uniforms(self, size)),
    _random("sequences uniform", SEQUENCES_1, "distribution", KS_TOL, "0.057 (uniforms of unit variance)",
            "Generator.standard_normal: uniforms of unit variance", "Generator", "standard_normal",
            lambda original, self, size: _unit_uniforms(self, size)),
    _random("polar normals 3% uniform", POLAR, "distribution", KS_TOL, "0.00085 (the bound)",
            "RandomState.standard_normal: 2.98% of the draws uniforms of unit variance (distance 0.0017, twice "
            "the bound)", "RandomState", "standard_normal",
            _mixed(2 * KS_BOUND_1E7 / GAP_UNIFORM_NORMAL, _unit_uniforms)),
    _random("uniforms 1.9% arcsine", UNIFORMS, "distribution", KS_TOL, "0.00085 (the bound)",
            "RandomState.random_sample: 1.86% of the draws arcsine of mean 1/2, variance 1/12 (distance 0.0017, "
            "twice the bound)", "RandomState", "random_sample",
            _mixed(2 * KS_BOUND_1E7 / GAP_ARCSINE_UNIFORM, lambda self, size: _arcsine(self.right_uniforms(size)))),
    _random("single uniforms 19% arcsine", SINGLE, "distribution",
            "Kolmogorov-Smirnov distance 0.0085 (10^5 draws, level 1e-6)", "0.0085 (the bound)",
            "RandomState.random_sample(): 18.6% of the calls arcsine of mean 1/2, variance 1/12 (distance 0.017, "
            "twice the bound)", "RandomState", "random_sample",
            _scalar_arcsine(2 * KS_BOUND_1E5 / GAP_ARCSINE_UNIFORM)),
    _random("polar normals cached", POLAR, "successive calls", "a share of 1e-6 of a call's values in the last",
            "1 (every value repeated)", "RandomState.standard_normal: one cached array on every call", "RandomState",
            "standard_normal", _cached),
    _random("uniforms cached", UNIFORMS, "successive calls", "a share of 1e-6 of a call's values in the last",
            "1 (every value repeated)", "RandomState.random_sample: one cached array on every call", "RandomState",
            "random_sample", _cached),
    _random("sequences cached", SEQUENCES_100, "successive calls", "a share of 1e-6 of a call's values in the last",
            "1 (every value repeated)", "Generator.standard_normal: one cached array on every call", "Generator",
            "standard_normal", _cached),
    _random("single uniform cached", SINGLE, "successive calls", "a share of 1e-6 of a call's values in the last",
            "1 (every value repeated)", "RandomState.random_sample(): one cached value on every call",
            "RandomState", "random_sample", _one_value),
    _random("polar normals restarted", POLAR, "successive calls", "a share of 1e-6 of a call's values in the last",
            "1 (every value repeated)", "RandomState.standard_normal: the stream restarted on every call, one draw "
            "further on (no value at its former place)", "RandomState", "standard_normal",
            _restarted("standard_normal")),
    _random("polar normals variance +10 se", POLAR, "mean and variance", "5 standard errors (variance: 0.0022)",
            "0.0022 (5 standard errors)", "RandomState.standard_normal: draws times 1.00223 (variance 10 standard "
            "errors high)", "RandomState", "standard_normal",
            lambda original, self, size: original() * (1.0 + 10.0 * (2.0 / 1e7) ** 0.5) ** 0.5),
    _random("uniforms mean +10 se", UNIFORMS, "mean and variance", "5 standard errors (mean: 0.00046)",
            "0.00046 (5 standard errors)", "RandomState.random_sample: u + 0.00183 (1 - u) (mean 10 standard errors "
            "high)", "RandomState", "random_sample",
            lambda original, self, size: (lambda u: u + 2 * 10 * (1 / 12 / 1e7) ** 0.5 * (1.0 - u))(original())),
    _random("polar normals NaN", POLAR, "values", "every value a number", "a NaN",
            "RandomState.standard_normal: one NaN in a batch", "RandomState", "standard_normal",
            _with_value(float("nan"))),
    _random("uniforms 1.0", UNIFORMS, "values", "every value inside (0, 1)", "a value at 1",
            "RandomState.random_sample: one value 1.0 in a batch", "RandomState", "random_sample", _with_value(1.0)),
]

# simulate_vs_numpy: the command's NumPy paths made wrong through the NumPy functions it calls: Generator's normals
# (a subclass, as for random_vs_numpy), the Cholesky factor of the correlation, and the cumulative sum of the
# log-increments, whose wrapper sees every path's increments (paths x 252 steps x assets) before they are summed.
# Reversing each path's increments is no fault of these: they are independent and alike, so that the reversed paths
# have the same law (and each path the same terminal value); a path run from its end to its start is one.
SIM_STEPS, SIM_DT, SIM_MU, SIM_SIGMA = 252, 1.0 / 252, 0.05, 0.2  # the command's GBM
SIM_VOLS = [0.1 + 0.3 * i / 9 for i in range(10)]  # the ten assets' volatilities, np.linspace(0.1, 0.4, 10)
SIM_ARGS = ("--repeat", "1")
KS_BOUND_ONE_ASSET = 1.697e-3  # benchkit.ks_bound(10,000 x 252, 1e-6): one call's increments of one asset


def _wrong_paths(make):
    """Replaces numpy.cumsum, for the command's increments alone (3 axes, 252 steps, summed along the steps), by
    make(increments, volatilities, cumsum): the paths' log-values past the first."""
    import numpy as np
    right = np.cumsum

    def cumsum(a, axis=None, dtype=None, out=None):
        if not (axis == 1 and np.ndim(a) == 3 and np.shape(a)[1] == SIM_STEPS):
            return right(a, axis=axis, dtype=dtype, out=out)
        a = np.array(a, dtype=np.float64)
        result = make(a, np.array([SIM_SIGMA] if a.shape[2] == 1 else SIM_VOLS), lambda x: right(x, axis=1))
        if out is None:
            return result
        out[...] = result
        return out
    np.cumsum = cumsum


def _rescaled(scale_of):
    """Paths whose increments' random part is scaled by scale_of(volatilities, assets) (one scale an asset, or one
    a step and asset), their mean (mu - (scale sigma)^2 / 2) dt following it, as an exact step of that variance
    has: the terminal value's expectation is unchanged."""
    def make(increments, vols, cumsum):
        import numpy as np
        scale = np.asarray(scale_of(vols, increments.shape[2]), dtype=np.float64)
        noise = increments - (SIM_MU - 0.5 * vols**2) * SIM_DT
        return cumsum((SIM_MU - 0.5 * (scale * vols) ** 2) * SIM_DT + noise * scale)
    return make


def _variance_late(share):
    """One scale a step: the first half-year's variance 1 - share of the right one, the second's 1 + share, so that
    the year's is right."""
    def scale_of(vols, n):
        import numpy as np
        half = SIM_STEPS // 2
        return np.concatenate([np.full((half, n), (1.0 - share) ** 0.5),
                               np.full((SIM_STEPS - half, n), (1.0 + share) ** 0.5)])
    return scale_of


def _from_the_end(increments, vols, cumsum):
    """Each path's step k the sum of its increments k to 252: the path run from its end to its start."""
    return cumsum(increments[:, ::-1, :])[:, ::-1, :]


def _with_nan(increments, vols, cumsum):
    increments[0, SIM_STEPS // 2, 0] = float("nan")
    return cumsum(increments)


def _wrong_cholesky(change):
    """Replaces numpy.linalg.cholesky by the factor of change(correlation)."""
    import numpy as np
    right = np.linalg.cholesky
    np.linalg.cholesky = lambda a, *args, **kwargs: right(change(np.array(a, dtype=np.float64)), *args, **kwargs)


def _uncorrelated(a):
    import numpy as np
    return np.eye(a.shape[0])


def _drift_up(increments, vols, cumsum):
    """Each increment log(1.0036)/252 higher: E[S_T] 0.36% high."""
    import math
    return cumsum(increments + math.log(1.0036) / SIM_STEPS)


def _correlation_less(by):
    def change(a):
        import numpy as np
        return a - by * (1.0 - np.eye(a.shape[0]))
    return change


def _sim(name, case, check, tolerance, gap, fault, patch):
    return Fault(f"simulate: {name}", "simulate_vs_numpy", f"{case}, {check}", tolerance, gap, fault, patch, SIM_ARGS)


ONE, TEN = "gbm, 1 asset", "gbm, 10 assets"
SIM_KS_TOL = "Kolmogorov-Smirnov distance 0.0017 (one asset), 0.0058 (an asset of ten), level 1e-6"
SIM_CALLS_TOL = "a share of 1e-6 of a call's values in the last"

SIMULATE = [
    _sim("normals uniform, one asset", ONE, "distribution", SIM_KS_TOL, "0.057 (uniforms of unit variance)",
         "Generator.standard_normal: uniforms of unit variance",
         lambda: _wrong_draws("Generator", "standard_normal", lambda original, self, size: _unit_uniforms(self, size))),
    _sim("normals uniform, ten assets", TEN, "distribution", SIM_KS_TOL, "0.057 (uniforms of unit variance)",
         "Generator.standard_normal: uniforms of unit variance",
         lambda: _wrong_draws("Generator", "standard_normal", lambda original, self, size: _unit_uniforms(self, size))),
    _sim("normals 5.9% uniform", ONE, "distribution", SIM_KS_TOL, "0.0017 (the bound)",
         "Generator.standard_normal: 5.93% of the draws uniforms of unit variance (distance 0.0034, twice the bound)",
         lambda: _wrong_draws("Generator", "standard_normal",
                              _mixed(2 * KS_BOUND_ONE_ASSET / GAP_UNIFORM_NORMAL, _unit_uniforms))),
    _sim("normals cached", ONE, "successive calls", SIM_CALLS_TOL, "1 (every value repeated)",
         "Generator.standard_normal: one cached array on every call",
         lambda: _wrong_draws("Generator", "standard_normal", _cached)),
    _sim("correlation dropped", TEN, "correlations", "5 standard errors (0.0009)", "0.3 (no correlation)",
         "numpy.linalg.cholesky: the factor of the identity (correlation 0)",
         lambda: _wrong_cholesky(_uncorrelated)),
    _sim("correlation -0.0018", TEN, "correlations", "5 standard errors (0.0009)", "0.0009 (5 standard errors)",
         "numpy.linalg.cholesky: the factor of correlation 0.2982", lambda: _wrong_cholesky(_correlation_less(0.0018))),
    _sim("volatilities reversed", TEN, "volatility", "5 standard errors (a relative 0.07%)",
         "from -75% to +300% (0.1 to 0.4 reversed)", "numpy.cumsum: each asset's increments at the volatility of "
         "the asset in the reverse order (0.4 for 0.1, ...), terminal expectations unchanged",
         lambda: _wrong_paths(_rescaled(lambda vols, n: vols[::-1] / vols))),
    _sim("volatility +0.1%", ONE, "volatility", "5 standard errors (a relative 0.05%)", "0.05% (5 standard errors)",
         "numpy.cumsum: the increments at volatility 0.2002 (+0.1%), terminal expectation unchanged",
         lambda: _wrong_paths(_rescaled(lambda vols, n: 1.001 if n == 1 else 1.0))),
    _sim("volatilities +0.14%", TEN, "volatility", "5 standard errors (a relative 0.07%)",
         "0.07% (5 standard errors)", "numpy.cumsum: each asset's increments at its volatility times 1.0014, "
         "terminal expectations unchanged", lambda: _wrong_paths(_rescaled(lambda vols, n: 1.0014 if n > 1 else 1.0))),
    _sim("paths from the end", ONE, "covariance in time", "5 standard errors (2% of sigma^2 T/2)",
         "sigma^2 (T/2 - dt) (the path's time reversed)", "numpy.cumsum: each path's step k the sum of its "
         "increments k to 252 (the path run backwards)", lambda: _wrong_paths(_from_the_end)),
    _sim("variance late by 3.9%", ONE, "covariance in time", "5 standard errors (1.9% of sigma^2 T/2)",
         "1.9% (5 standard errors)", "numpy.cumsum: the first half-year's variance 3.9% low, the second's 3.9% high "
         "(the year's right, terminal values' law unchanged)", lambda: _wrong_paths(_rescaled(_variance_late(0.039)))),
    _sim("drift +0.36%", ONE, "mean S_T", "4 standard errors (0.18% of S_0 e^(mu T))", "0.18% (4 standard errors)",
         "numpy.cumsum: each increment plus log(1.0036)/252 (E[S_T] 0.36% high)",
         lambda: _wrong_paths(_drift_up)),
    _sim("a NaN", ONE, "values", "every value a number", "a NaN", "numpy.cumsum: one increment NaN (a path NaN "
         "from mid-year)", lambda: _wrong_paths(_with_nan)),
]

INFLATION = []

YOY_STRIP = []

BOOTSTRAP = []

CDS = []

BOND = []

CAPFLOOR = []

SWAPTION = []

SABR = []

# equity_vs_peers: financepy's least-squares Monte Carlo made wrong where the command imports it from (it does so
# when it runs, after the patch).

def _lsmc_off(by):
    """Replaces financepy's equity_lsmc by its price times 1 + by."""
    from benchkit import quiet
    with quiet():
        import financepy.models.equity_lsmc as lsmc
    right = lsmc.equity_lsmc
    lsmc.equity_lsmc = lambda *args: right(*args) * (1.0 + by)


LSMC_TOL = "4 standard errors of 2,000 runs (0.049%) plus a tenth of the bias (0.016%): 0.065% of the value"
LSMC_GAP = "+0.161% (financepy's measured bias against the lattice)"

EQUITY = [
    Fault(f"equity: lsmc {name}", "equity_vs_peers", "lsmc", LSMC_TOL, LSMC_GAP, f"equity_lsmc: the price {name}",
          lambda by=by: _lsmc_off(by), ("--repeat", "1"))
    for name, by in (("0.1% low", -0.001), ("0.1% high", 0.001), ("0.3% high", 0.003))
]

HESTON = []

GJR_VARIANCE = []

CHART = []

GARCH = []


FAULTS = [*MINIMIZE, *GLOBAL, *SOBOL, *RANDOM, *SIMULATE, *INFLATION, *YOY_STRIP, *BOOTSTRAP, *CDS, *BOND,
          *CAPFLOOR, *SWAPTION, *SABR, *EQUITY, *HESTON, *GJR_VARIANCE, *CHART, *GARCH]


def fault_named(name):
    for fault in FAULTS:
        if fault.name == name:
            return fault
    sys.exit(f"faults: no fault {name!r} (faults.py list names them)")


def inject(name, build):
    """Applies fault `name` in this process and runs its command here, as `python bench/COMMAND.py ARGS` would."""
    fault = fault_named(name)
    fault.patch()
    script = ROOT / "bench" / f"{fault.command}.py"
    sys.argv = [str(script), "--build", build, *fault.args]
    runpy.run_path(str(script), run_name="__main__")


def check_failed(output, status, label):
    """Whether the command's output says the check `label` failed (or its peer failed while timed), and it exited
    with a non-zero status."""
    failed = re.compile(r"^peer (check failed|failed while timed): " + re.escape(label) + r"\b", re.M)
    return status != 0 and failed.search(output) is not None


def run_one(fault, build):
    """(whether the check failed its fault, the command's failed-check line for that label or its last line)."""
    done = subprocess.run([sys.executable, str(ROOT / "bench" / "faults.py"), "inject", fault.name, "--build", build],
                          cwd=ROOT, capture_output=True, text=True)
    output = done.stdout + done.stderr
    failed = check_failed(output, done.returncode, fault.check)
    lines = [line for line in output.splitlines() if f": {fault.check}" in line and line.startswith("peer ")]
    return failed, (lines[0] if lines else (output.strip().splitlines() or ["(no output)"])[-1])


def run(args):
    chosen = [f for f in FAULTS if not args.only or f.command in args.only]
    if not chosen:
        sys.exit("faults: no fault chosen")
    passed = []
    print("| command | check | tolerance | gap it guards | fault | check failed |")
    print("| --- | --- | --- | --- | --- | --- |")
    for fault in chosen:
        failed, line = run_one(fault, args.build)
        if not failed:
            passed.append((fault, line))
        print(f"| `{fault.command}` | {fault.check} | {fault.tolerance} | {fault.gap} | {fault.fault} | "
              f"{'yes' if failed else 'NO'} |", flush=True)
    for fault, line in passed:
        print(f"check passed its fault: {fault.name}: {line}", file=sys.stderr)
    print(f"{len(chosen) - len(passed)} of {len(chosen)} checks failed their fault")
    return 1 if passed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="what", required=True)
    sub.add_parser("list", help="every fault: its name, command and check")
    r = sub.add_parser("run", help="run each fault's command and print whether its check failed")
    r.add_argument("--only", nargs="*", help="commands whose faults to run (default: all)")
    r.add_argument("--build", default="build/dev")
    i = sub.add_parser("inject", help="run one fault's command with the fault applied, printing what it prints")
    i.add_argument("name")
    i.add_argument("--build", default="build/dev")
    args = parser.parse_args()
    if args.what == "list":
        for fault in FAULTS:
            print(f"{fault.name}: {fault.command}, check {fault.check!r}: {fault.fault}")
        return 0
    if args.what == "inject":
        inject(args.name, args.build)
        return 0
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
