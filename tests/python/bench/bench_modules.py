"""Loads a script of bench/ by its path, as the benchmarks run it (with bench/benchkit.py importable as
`benchkit`), so that its tests need no peer and bench/ never goes on sys.path."""
import importlib.util
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]


def load(name):
    if name != "benchkit" and "benchkit" not in sys.modules:
        load("benchkit")
    if name in sys.modules:
        return sys.modules[name]
    spec = importlib.util.spec_from_file_location(name, ROOT / "bench" / f"{name}.py")
    module = importlib.util.module_from_spec(spec)
    sys.modules[name] = module
    spec.loader.exec_module(module)
    return module
