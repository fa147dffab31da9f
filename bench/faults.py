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

RANDOM = []

SIMULATE = []

INFLATION = []

YOY_STRIP = []

BOOTSTRAP = []

CDS = []

BOND = []

CAPFLOOR = []

SWAPTION = []

SABR = []

EQUITY = []

HESTON = []

GJR_VARIANCE = []

CHART = []

import numpy as np  # noqa: E402
from garch_vs_arch import GAP_MARGIN, GAPS, ROUNDING  # noqa: E402  the gaps the checks guard, and their margins

GARCH_ARGS = ("--no-reference", "--repeat", "1", "--clock", "cpu")
GARCH_ROUNDING = {2_500: "rounding (3.8e-16 measured)", 100_000: "rounding (4.5e-16 measured)"}


def _arch_fit_fault(n, change):
    """A patch making arch's fit of n returns wrong: `change(fit, model)` returns the result, where `fit(model,
    **more)` is arch's own fit with the caller's arguments (and `more`); fits of other lengths are left alone."""
    def patch():
        from arch.univariate import base
        fit = base.ARCHModel.fit

        def faulty(self, *args, **kwargs):
            if len(self.y) != n:
                return fit(self, *args, **kwargs)
            return change(lambda model, **more: fit(model, *args, **{**kwargs, **more}), self)
        base.ARCHModel.fit = faulty
    return patch


def _arch_result_fault(n, alter):
    """A patch replacing arch's fit of n returns by one whose result has `alter(result)` applied."""
    def change(fit, model):
        result = fit(model)
        alter(result)
        return result
    return _arch_fit_fault(n, change)


def _arch_parameter_times(n, name, factor):
    def alter(result):
        params = result.params.copy()
        params[name] *= factor
        result.params = params
    return _arch_result_fault(n, alter)


def _arch_loglikelihood_plus(n, total):
    def alter(result):
        result.loglikelihood = result.loglikelihood + total
    return _arch_result_fault(n, alter)


def _arch_volatilities(n, change):
    def alter(result):
        result.conditional_volatility = change(np.asarray(result.conditional_volatility, dtype=np.float64))
    return _arch_result_fault(n, alter)


def _arch_backcast(n, backcast):
    """arch's fit of n returns from the backcast `backcast(model, its own fit)` instead of its own."""
    return _arch_fit_fault(n, lambda fit, model: fit(model, backcast=backcast(model, fit(model))))


def _arch_first_variance_moved(n, by):
    """arch's fit of n returns from a backcast that moves its first variance by `by` times the mean square."""
    def backcast(model, own):
        p = own.params
        s2 = float(np.mean(np.asarray(model.y) ** 2))
        first = float(own.conditional_volatility[0]) ** 2
        return (first + by * s2 - p["omega"]) / (p["alpha[1]"] + p["beta[1]"])
    return _arch_backcast(n, backcast)


def _arch_first_return_dropped(n):
    def change(fit, model):
        from arch import arch_model
        return fit(arch_model(np.asarray(model.y)[1:], mean="Zero", vol="GARCH", p=1, q=1, dist="normal",
                              rescale=False))
    return _arch_fit_fault(n, change)


def _arch_flag(n, flag):
    def alter(result):
        result.convergence_flag = flag
    return _arch_result_fault(n, alter)


def _garch_twice_the_gap(n):
    """A fault of twice its gap for each of the gap checks at length n: arch's value moved back by twice the gap,
    past orvane's (the first variance by a backcast that moves it so)."""
    gaps, label = GAPS[n], f"{n:,} returns"
    faults = []
    for what, name in (("omega", "omega"), ("alpha", "alpha[1]"), ("beta", "beta[1]")):
        faults.append(Fault(f"garch: {what} moved by twice its gap at {n:,}", "garch_vs_arch", f"{label}: {what}",
                            f"{GAP_MARGIN:g} of the gap around orvane's moved by it",
                            f"{gaps[what]:+.3e} relative", f"arch's {what} times 1 - 2 x {gaps[what]:.3e}",
                            _arch_parameter_times(n, name, 1.0 - 2.0 * gaps[what]), GARCH_ARGS))
    gap = gaps["log-likelihood"]
    faults.append(Fault(f"garch: log-likelihood moved by twice its gap at {n:,}", "garch_vs_arch",
                        f"{label}: log-likelihood", f"{GAP_MARGIN:g} of the gap around orvane's moved by it",
                        f"{gap:+.3e} per return", f"arch's log-likelihood per return {-2.0 * gap:+.3e}",
                        _arch_loglikelihood_plus(n, -2.0 * gap * n), GARCH_ARGS))
    gap = gaps["first variance"]
    faults.append(Fault(f"garch: first variance moved by twice its gap at {n:,}", "garch_vs_arch",
                        f"{label}: first variance", f"{GAP_MARGIN:g} of the gap around the mean square moved by it",
                        f"{gap:+.3e} relative", f"arch fit from a backcast moving its first variance by "
                                                f"{-2.0 * gap:+.3f} of the mean square",
                        _arch_first_variance_moved(n, -2.0 * gap), GARCH_ARGS))
    faults.append(Fault(f"garch: volatilities off by twice the bound at {n:,}", "garch_vs_arch",
                        f"{label}: volatilities", f"a relative {ROUNDING:.0e} of arch's own recursion",
                        GARCH_ROUNDING[n], f"arch's volatilities times 1 + {2.0 * ROUNDING:.0e}",
                        _arch_volatilities(n, lambda v: v * (1.0 + 2.0 * ROUNDING)), GARCH_ARGS))
    return faults


GARCH = [
    Fault("garch: alpha x 1.05 at 2,500", "garch_vs_arch", "2,500 returns: alpha",
          f"{GAP_MARGIN:g} of the gap around orvane's moved by it", f"{GAPS[2_500]['alpha']:+.3e} relative",
          "arch's alpha times 1.05", _arch_parameter_times(2_500, "alpha[1]", 1.05),
          ("--repeat", "1", "--clock", "wall", "--sweep", "0")),
    Fault("garch: alpha x 1.05 at 100,000", "garch_vs_arch", "100,000 returns: alpha",
          f"{GAP_MARGIN:g} of the gap around orvane's moved by it", f"{GAPS[100_000]['alpha']:+.3e} relative",
          "arch's alpha times 1.05", _arch_parameter_times(100_000, "alpha[1]", 1.05), GARCH_ARGS),
    Fault("garch: log-likelihood +20 at 100,000", "garch_vs_arch", "100,000 returns: log-likelihood",
          f"{GAP_MARGIN:g} of the gap around orvane's moved by it",
          f"{GAPS[100_000]['log-likelihood']:+.3e} per return", "arch's log-likelihood 20 too high",
          _arch_loglikelihood_plus(100_000, 20.0), GARCH_ARGS),
    Fault("garch: backcast twice the mean square at 100,000", "garch_vs_arch", "100,000 returns: first variance",
          f"{GAP_MARGIN:g} of the gap around the mean square moved by it",
          f"{GAPS[100_000]['first variance']:+.3e} relative", "arch fit from a backcast of twice the mean square",
          _arch_backcast(100_000, lambda model, _: 2.0 * float(np.mean(np.asarray(model.y) ** 2))), GARCH_ARGS),
    Fault("garch: first return dropped at 100,000", "garch_vs_arch", "100,000 returns: log-likelihood",
          f"{GAP_MARGIN:g} of the gap around orvane's moved by it",
          f"{GAPS[100_000]['log-likelihood']:+.3e} per return", "arch refit without the first return",
          _arch_first_return_dropped(100_000), GARCH_ARGS),
    Fault("garch: volatilities one return late at 100,000", "garch_vs_arch", "100,000 returns: volatilities",
          f"a relative {ROUNDING:.0e} of arch's own recursion", GARCH_ROUNDING[100_000],
          "arch's volatilities one return late", _arch_volatilities(100_000, lambda v: np.concatenate([v[:1], v[:-1]])),
          GARCH_ARGS),
    Fault("garch: a NaN volatility at 2,500", "garch_vs_arch", "2,500 returns", "finiteness", "-",
          "arch's 6th volatility NaN", _arch_volatilities(2_500, lambda v: np.where(np.arange(v.size) == 5, np.nan, v)),
          GARCH_ARGS),
    Fault("garch: not converged at 2,500", "garch_vs_arch", "2,500 returns: convergence", "flag 0", "-",
          "arch's convergence flag 9 (iteration limit)", _arch_flag(2_500, 9), GARCH_ARGS),
    *_garch_twice_the_gap(2_500),
    *_garch_twice_the_gap(100_000),
]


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
