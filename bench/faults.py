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
