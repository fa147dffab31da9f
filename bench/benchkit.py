"""What the Python benchmarks share: finding the built module, best-of timing, quieting the peers."""

import contextlib
import io
import sys
import time
import warnings
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def use_build(build):
    """Puts the orvane module of the build directory `build` (relative to the project root) first on sys.path."""
    sys.path.insert(0, str((ROOT / build / "python").resolve()))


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
