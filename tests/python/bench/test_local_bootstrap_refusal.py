"""bench/local_bootstrap_refusal.py timed through the one timer (benchkit.time_sides): every timed first read held to
its strip's untimed, checked outcome, so that a strip read wrong in a later round is named by its strip, round and
call, with no ratio for any strip and exit status 1, and a run with every read right records its figures."""
import importlib.util
import json
import sys
from pathlib import Path

import pytest

from bench_modules import load

kit = load("benchkit")
FALLING = (300, 0.05, 0.005)
FIGURES = ["150 quotes 5.0% -> 0.5%", "300 quotes 5.0% -> 0.5%"]


@pytest.fixture
def command(monkeypatch, tmp_path):
    """The command, loaded on the build of PYTHONPATH's orvane, its figures recorded in a file of the test's."""
    spec = importlib.util.find_spec("orvane")
    if spec is None or spec.origin is None:
        pytest.skip("no orvane module to import (give one on PYTHONPATH)")
    build = str(Path(spec.origin).parent)
    monkeypatch.setattr(sys, "argv", ["local_bootstrap_refusal.py", "--build", build])
    module = load("local_bootstrap_refusal")
    monkeypatch.setattr(sys, "argv", ["local_bootstrap_refusal.py", "--build", build, "--repeat", "3"])
    monkeypatch.setattr(kit, "_FAILED_PAIRS", [])
    monkeypatch.setenv(kit.FIGURES_ENV, str(tmp_path / "figures.jsonl"))
    return module, tmp_path / "figures.jsonl"


def figures(path):
    return {r["label"]: r["ratio"] for r in map(json.loads, path.read_text().splitlines())}


def short_from(module, monkeypatch, made_at):
    """The falling 300-quote strip built from its first 12 quotes (which build) from its `made_at`-th curve on:
    the 1st is its untimed read's, the 2nd round 1's, the 3rd round 2's."""
    made, original = [], module.curve

    def curve(n, first, last):
        if (n, first, last) != FALLING:
            return original(n, first, last)
        made.append(True)
        if len(made) < made_at:
            return original(n, first, last)
        return module.PiecewiseConvexMonotoneForward(module.TODAY, module.strip(n, first, last)[:12], module.A365,
                                                     "local")
    monkeypatch.setattr(module, "curve", curve)


@pytest.mark.parametrize("round_", [2, 3])
def test_a_strip_read_wrong_in_a_later_round_fails_by_its_round_and_call(command, monkeypatch, capsys, round_):
    module, path = command
    short_from(module, monkeypatch, round_ + 1)
    status = kit.exit_status(module.main())
    out = capsys.readouterr()
    line = next(line for line in out.out.splitlines() if line.startswith("the timed calls' results: "))
    assert line.startswith(f"the timed calls' results: peer check failed: the strips' first reads: 300 quotes 5.0% "
                           f"-> 0.5%'s call timed in round {round_}, call 1 differs from its untimed, checked call: "
                           "'built' against 'refused' at [0]"), line
    assert line.endswith("; no ratio") and status == 1 and "the strips' first reads" in out.err
    rows = {line[:28].strip(): line[28:].split() for line in out.out.splitlines()[-3:]}
    assert all(rows[label][:2] == ["-", "-"] for label in rows), rows  # no time and no ratio for any strip
    assert figures(path) == {label: None for label in FIGURES}


def test_a_run_with_every_read_right_records_its_figures(command, capsys):
    module, path = command
    assert kit.exit_status(module.main()) == 0
    out = capsys.readouterr().out
    assert "the timed calls' results: peer checked: the strips' first reads: every timed call: " in out
    recorded = figures(path)
    assert sorted(recorded) == sorted(FIGURES) and all(0.0 < r < 1.0 for r in recorded.values()), recorded
