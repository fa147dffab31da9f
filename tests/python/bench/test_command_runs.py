"""What a command loads from --build (the module alone, never the packages beside it), and whole commands whose peer
(bench/de_python_vs_scipy.py) or orvane's own side raises while timed: its line, no ratio, the run going on, exit
status 1."""
import importlib.util
import os
import subprocess
import sys
from pathlib import Path

import pytest

from bench_modules import ROOT, load

kit = load("benchkit")
MODULE = "orvane.cpython-311-x86_64-linux-gnu.so"


def fake_site_packages(tmp_path):
    """A pip-installed module's directory: the module (an empty file; nothing here imports it) beside a NumPy that
    fails on import."""
    site = tmp_path / "site-packages"
    (site / "numpy").mkdir(parents=True)
    (site / "numpy" / "__init__.py").write_text("raise ImportError('the NumPy of the site-packages')\n")
    (site / MODULE).write_bytes(b"")
    return site


def test_a_site_packages_given_as_the_build_puts_the_module_alone_on_the_path(tmp_path, monkeypatch):
    site = fake_site_packages(tmp_path)
    monkeypatch.delenv("PYTHONPATH", raising=False)
    monkeypatch.setattr(sys, "path", list(sys.path))
    directory = kit.use_build(site)
    assert Path(sys.path[0]) == directory and directory != site.resolve()
    assert [p.name for p in directory.iterdir()] == [MODULE]
    assert (directory / MODULE).resolve() == (site / MODULE).resolve()
    assert str(site) not in sys.path and str(site.resolve()) not in sys.path


def test_a_command_given_a_site_packages_imports_the_peers_numpy(tmp_path):
    site = fake_site_packages(tmp_path)
    script = (f"import sys; sys.path.insert(0, {str(ROOT / 'bench')!r}); import benchkit; "
              f"benchkit.use_build({str(site)!r}); import numpy; print(numpy.__file__)")
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60,
                          env={"PATH": "/usr/bin:/bin"})
    assert done.returncode == 0, done.stderr
    assert not done.stdout.strip().startswith(str(site))


def test_a_builds_python_directory_is_put_on_the_path_as_it_is(tmp_path):
    python = tmp_path / "build" / "python"
    python.mkdir(parents=True)
    for name in (MODULE, "_orvane_testing.cpython-311-x86_64-linux-gnu.so"):
        (python / name).write_bytes(b"")
    assert kit.module_dir(tmp_path / "build") == python.resolve()


def test_a_directory_without_the_module_is_refused(tmp_path):
    with pytest.raises(SystemExit, match="no orvane module in"):
        kit.module_dir(tmp_path)


def raising_in_round(original, round_):
    """differential_evolution raising RuntimeError on each problem's call of `round_` (after its untimed run, the
    calls of rounds 1, 2, ...), each problem told by its start point."""
    calls = {}

    def differential_evolution(func, bounds, **kwargs):
        key = kwargs["x0"].tobytes()
        calls[key] = calls.get(key, 0) + 1
        if calls[key] == round_ + 1:
            raise RuntimeError("the population did not converge")
        return original(func, bounds, **kwargs)
    return differential_evolution


def test_de_python_gives_a_scipy_run_raising_while_timed_its_line_and_no_ratio_and_goes_on(monkeypatch, capsys):
    pytest.importorskip("scipy")
    spec = importlib.util.find_spec("orvane")
    if spec is None or spec.origin is None:
        pytest.skip("no orvane module to import (give one on PYTHONPATH)")
    build = str(Path(spec.origin).parent)
    monkeypatch.setattr(sys, "argv", ["de_python_vs_scipy.py", "--build", build])
    load("global_vs_scipy")  # the command imports its budgets by name, as bench/ runs it
    de = load("de_python_vs_scipy")
    monkeypatch.setattr(kit, "_FAILED_PAIRS", [])
    monkeypatch.setattr(de, "GENERATIONS", {2: 5})
    monkeypatch.setattr(de, "differential_evolution", raising_in_round(de.differential_evolution, 2))
    monkeypatch.setattr(sys, "argv", ["de_python_vs_scipy.py", "--build", build, "--repeat", "2"])
    status = kit.exit_status(de.main())
    out = capsys.readouterr()
    lines = out.out.splitlines()
    for problem in ("Rosenbrock 2", "Rastrigin 2"):
        assert (f"peer failed while timed: {problem}: SciPy's call timed in round 2, call 1 raised RuntimeError: the "
                "population did not converge; no ratio") in lines
        row = next(line for line in lines if line.startswith(f"{problem:<14}"))
        assert row.endswith("-  no ratio: SciPy raised while timed"), row
    assert lines.index("-" * 95) < len(lines) - 1  # the table printed after the failures
    assert status == 1 and "Rosenbrock 2; Rastrigin 2" in out.err


ORVANE_RAISES = """
import runpy, sys
sys.path.insert(0, {bench!r})
import benchkit
timed = benchkit._timed

def _timed(side, n, round_, clock, place):  # orvane's sides (not peers) raise in round 1 of every timing
    if not side.peer and round_ == 1:
        def raising():
            raise RuntimeError("no convergence")
        side.fn = raising
    return timed(side, n, round_, clock, place)

benchkit._timed = _timed
sys.argv = [{script!r}, "--build", {build!r}, *{args!r}]
runpy.run_path({script!r}, run_name="__main__")
"""


@pytest.mark.parametrize("command, args", [("inflation_vs_scipy", ["--repeat", "2"]),
                                           ("yoy_strip_vs_scipy", ["--repeat", "2"]),
                                           ("local_bootstrap_refusal", ["--repeat", "2"])])
def test_orvane_raising_while_timed_gives_its_line_no_ratio_and_the_run_goes_on(command, args):
    spec = importlib.util.find_spec("orvane")
    if spec is None or spec.origin is None:
        pytest.skip("no orvane module to import (give one on PYTHONPATH)")
    pytest.importorskip("scipy")
    script = str(ROOT / "bench" / f"{command}.py")
    code = ORVANE_RAISES.format(bench=str(ROOT / "bench"), script=script, build=str(Path(spec.origin).parent),
                                args=args)
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=600, env=env)
    assert "Traceback" not in done.stderr, done.stderr[-2000:]
    assert "orvane failed while timed: " in done.stdout  # its side named by the command (orvane, a strip)
    assert "'s call timed in round 1, call 1 raised RuntimeError: no convergence; no ratio" in done.stdout
    assert done.returncode == 1 and "failed peer check(s), no ratio for:" in done.stderr
