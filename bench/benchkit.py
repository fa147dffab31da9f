"""What the Python benchmarks share: finding the built module, best-of timing, quieting the peers.

Every benchmark takes the build to time as `--build DIR`: a build directory whose python/ holds the orvane module
(default: this checkout's build/dev, which scripts/quickstart.sh and scripts/test.sh make), or the directory holding
the module itself. A relative DIR is taken from the current directory.
"""

import argparse
import contextlib
import io
import os
import sys
import time
import warnings
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_BUILD = ROOT / "build" / "dev"
# the build with -DORVANE_BUILD_BENCH=ON: the C++ benchmarks and the bench-only module
BENCH_BUILD = ROOT / "build" / "bench"
BUILD_HELP = ("build directory whose python/ holds the orvane module, or that module's own directory "
              "(default: build/dev of this checkout)")


def _holds_module(directory, name):
    return any(directory.glob(f"{name}.*.so")) or any(directory.glob(f"{name}.*.pyd"))


def module_dir(build=DEFAULT_BUILD, name="orvane"):
    """The directory holding module `name` of build directory `build` (its python/, or `build` itself).
    Exits naming the directory where there is none, so that no other copy of the module is timed by mistake."""
    build = Path(build).expanduser().resolve()
    for directory in (build / "python", build):
        if _holds_module(directory, name):
            return directory
    sys.exit(f"no {name} module in {build}/python or {build} (build it first: bash scripts/quickstart.sh, "
             "or name a build with --build DIR)")


def add_build_argument(parser, default=DEFAULT_BUILD, help=BUILD_HELP):
    """Adds the one way every benchmark is given its build: --build DIR."""
    parser.add_argument("--build", metavar="DIR", default=str(default), help=help)


def use_build(build=DEFAULT_BUILD, name="orvane"):
    """Puts the directory holding module `name` of build `build` first on sys.path, and returns it."""
    directory = module_dir(build, name)
    for entry in filter(None, os.environ.get("PYTHONPATH", "").split(os.pathsep)):
        other = Path(entry).resolve()
        if other != directory and _holds_module(other, name):
            sys.exit(f"PYTHONPATH holds the {name} module in {other}, but this run would time the one in "
                     f"{directory}: give the build with --build instead of PYTHONPATH")
    sys.path.insert(0, str(directory))
    return directory


def use_build_from_argv():
    """use_build() for the --build of the command line, for a benchmark that imports orvane at its top, before its
    own parser runs (which declares --build too, for --help and the checks)."""
    parser = argparse.ArgumentParser(add_help=False)
    add_build_argument(parser)
    return use_build(parser.parse_known_args()[0].build)


def best_time(f, repeat, warmup=0):
    """The best wall time in seconds of `repeat` calls after `warmup` untimed ones, and the last call's result."""
    result = None
    for _ in range(warmup):
        result = f()
    best = float("inf")
    for _ in range(repeat):
        t0 = time.perf_counter()
        result = f()
        best = min(best, time.perf_counter() - t0)
    return best, result


def side_by_side(fns, repeat, warmup=0, clock=time.perf_counter):
    """Times several calls side by side: `repeat` rounds, each calling every one of `fns` once, in turn (the order
    reversed every other round), so that a load that comes and goes on a shared machine falls on all of them alike.
    Returns each call's best time in seconds on `clock` (wall time by default; time.process_time for the process's
    CPU time), the ratio of each one's time to the first's within each round (one list a call), and the last
    round's results."""
    fns = list(fns)
    results = [None] * len(fns)
    for _ in range(warmup):
        results = [f() for f in fns]
    times = [[] for _ in fns]
    for k in range(repeat):
        order = range(len(fns)) if k % 2 == 0 else reversed(range(len(fns)))
        for i in order:
            t0 = clock()
            results[i] = fns[i]()
            times[i].append(clock() - t0)
    bests = [min(t) for t in times]
    ratios = [[t / t0 for t, t0 in zip(ts, times[0])] for ts in times]
    return bests, ratios, results


def best(fn, repeat, inner=1):
    """The best per-call time in seconds over `repeat` runs of `inner` calls."""
    out = float("inf")
    for _ in range(repeat):
        t0 = time.perf_counter()
        for _ in range(inner):
            fn()
        out = min(out, (time.perf_counter() - t0) / inner)
    return out


@contextlib.contextmanager
def no_warnings():
    """Peers warn about their own deprecations; the tables should not."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        yield


@contextlib.contextmanager
def quiet():
    """No warnings and no printed banner (financepy prints one on import)."""
    with contextlib.redirect_stdout(io.StringIO()), no_warnings():
        yield
