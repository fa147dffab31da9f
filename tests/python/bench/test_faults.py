"""bench/faults.py's runner: how it judges a command's output, the faults it holds, the command line it runs, and a
fake command run through it (no peer: the faults themselves run in bench/faults.py run)."""
import sys
import textwrap
from pathlib import Path

import numpy as np
import pytest

from bench_modules import load

load("figures")
faults = load("faults")

FAILED = ("peer check failed: discount factors: financepy 18 values against orvane 18 values, apart by 5e-07, more "
          "than 1e-06; no ratio")


@pytest.mark.parametrize("output, status, label, failed", [
    (FAILED, 1, "discount factors", True),
    (FAILED, 0, "discount factors", False),  # the line alone: the command did not fail
    ("peer checked: discount factors: financepy 18 values: agrees within 1e-06", 1, "discount factors", False),
    ("peer failed while timed: build: financepy raised ValueError: x; no ratio", 1, "build", True),
    ("SMA              peer failed while timed: SMA: TA-Lib raised ValueError: x; no ratio", 1, "SMA", True),
    ("not compared: mc value_mc: financepy returns NaN; no ratio", 1, "mc value_mc", False),
    # a label that begins another one does not find it
    ("peer check failed: SMA, every defined bar: TA-Lib returned nan at element 7; no ratio", 1, "SMA", False),
    ("peer check failed: MACD line from bar 483: TA-Lib against orvane, apart by 1; no ratio", 1, "MACD line", False),
    ("peer check failed: fd 100x100: x; no ratio\npeer checked: fd 10: y", 1, "fd 10", False),
    # labels holding the characters of a pattern
    ("peer check failed: +DI from bar 704: TA-Lib against orvane, apart by 1; no ratio", 1, "+DI from bar 704", True),
    ("a line before\npeer check failed: volatilities (orvane's plus the gap): financepy raised ValueError: x; "
     "no ratio\na line after", 1, "volatilities (orvane's plus the gap)", True),
])
def test_check_failed(output, status, label, failed):
    assert faults.check_failed(output, status, label) is failed


def test_stated_reads_the_tolerance_and_the_distance_from_the_line():
    assert faults.stated(FAILED, "fallback") == ("1e-06", ": apart by 5e-07")
    assert faults.stated("peer check failed: x: financepy returned nan, not a number; no ratio", "a number") == (
        "a number", "")


def test_every_fault_names_a_command_a_check_and_what_it_makes_wrong():
    commands = {name for name, _, _ in faults.COMMANDS}
    for fault in faults.FAULTS:
        assert fault.command in commands or (faults.ROOT / "bench" / f"{fault.command}.py").is_file(), fault.name
        assert all([fault.check, fault.tolerance, fault.gap, fault.fault]), fault.name
        assert callable(fault.patch), fault.name
    names = [fault.name for fault in faults.FAULTS]
    assert len(set(names)) == len(names), sorted({n for n in names if names.count(n) > 1})


def test_command_line_lowers_the_repeats_and_takes_the_runs_build():
    script, args = faults.command_line("chart_vs_talib_default", "/b/dev")
    assert script.name == "chart_vs_talib.py"
    assert args == ["--build", "/b/dev", "--repeat", "1", "--bars", "1000000", "--allocator", "default"]
    # a build COMMANDS names is the one beside the run's
    assert faults.command_line("global_vs_scipy", "/b/dev")[1][:2] == ["--build", str(Path("/b/bench"))]
    # a script COMMANDS does not name runs with the build alone; a name that is neither is refused
    assert faults.command_line("garch_report", "/b/dev")[1] == ["--build", "/b/dev"]
    with pytest.raises(SystemExit, match="no command"):
        faults.command_line("no_such_command", "/b/dev")


def test_command_constant_reads_the_commands_source(tmp_path, monkeypatch):
    (tmp_path / "bench").mkdir()
    (tmp_path / "bench" / "fake.py").write_text("import sys\nGAPS = {100: -1.5e-3}\nA, B = 0.25, (1, 2)\nsys.exit(3)\n")
    monkeypatch.setattr(faults, "ROOT", tmp_path)
    assert faults.command_constant("fake", "GAPS") == {100: -1.5e-3}
    assert faults.command_constant("fake", "B") == (1, 2)
    with pytest.raises(LookupError, match="no constant C"):
        faults.command_constant("fake", "C")


def test_the_patch_helpers_make_a_module_wrong(monkeypatch):
    module = type(sys)("fake_peer")
    module.value = lambda x, y: x + y

    class Model:
        def __init__(self, volatility):
            self.volatility = volatility
    module.Model = Model
    monkeypatch.setitem(sys.modules, "fake_peer", module)
    faults.replace("fake_peer", "value", faults.scaled(2.0, when=lambda x, y: x > 0))
    assert (module.value(1, 2), module.value(-1, 2)) == (6.0, 1)
    faults.replace("fake_peer", "Model.__init__", faults.argument_moved(1, lambda v: v * 1.5))
    assert module.Model(0.2).volatility == pytest.approx(0.3)


def test_talib_changed_keeps_the_form_of_the_output(monkeypatch):
    talib = type(sys)("talib")
    talib.MACD = lambda close, fast, slow, signal: (close * slow, close * signal, close - 1.0)
    talib.SMA = lambda close, period: close / period
    monkeypatch.setitem(sys.modules, "talib", talib)
    close = np.arange(4.0)
    faults.talib_changed("SMA", lambda values, args, original: values + original(args[0], 1))
    np.testing.assert_array_equal(talib.SMA(close, 2), close / 2 + close)
    faults.talib_changed("MACD", faults.times(2.0), output=1)
    line, signal, histogram = talib.MACD(close, 12, 26, 9)
    np.testing.assert_array_equal(signal, close * 18)
    np.testing.assert_array_equal(line, close * 26)
    # every output changed: still a tuple of lines, as the command reads them
    faults.talib_changed("MACD", lambda values, args, original: [v + 1.0 for v in values])
    out = talib.MACD(close, 12, 26, 9)
    assert isinstance(out, tuple) and len(out) == 3
    np.testing.assert_array_equal(out[2], close)


def test_a_fault_after_the_first_call_leaves_that_call_right(monkeypatch):
    talib = type(sys)("talib")
    talib.SMA = lambda close, period: np.concatenate([np.full(period - 1, np.nan), close[period - 1:]])
    monkeypatch.setitem(sys.modules, "talib", talib)
    close = np.arange(6.0)
    faults.talib_changed("SMA", faults.after_its_first_call(faults.one_bar_late))
    right = [np.nan, np.nan, 2.0, 3.0, 4.0, 5.0]
    np.testing.assert_array_equal(talib.SMA(close, 3), right)
    late = [np.nan, np.nan, 2.0, 2.0, 3.0, 4.0]  # the first defined bar kept: no NaN where one was defined
    np.testing.assert_array_equal(talib.SMA(close, 3), late)
    np.testing.assert_array_equal(talib.SMA(close, 3), late)


def test_an_arch_fault_after_the_first_fit_leaves_that_fit_right():
    change = faults._after_first_fit(lambda fit, model: fit(model, tol=1e-4))
    calls = []

    def fit(model, **more):
        calls.append(more)
        return model
    for _ in range(3):
        change(fit, "model")
    assert calls == [{}, {"tol": 1e-4}, {"tol": 1e-4}]


@pytest.mark.parametrize("source", ["Generator", "default_rng"])
def test_numpy_normals_changes_the_draws_of_one_source(source, monkeypatch):
    monkeypatch.setattr(np.random, "Generator", np.random.Generator)  # undone after the test
    monkeypatch.setattr(np.random, "default_rng", np.random.default_rng)
    right = {"Generator": np.random.Generator(np.random.MT19937(7)), "default_rng": np.random.default_rng(7)}
    right = {k: g.standard_normal(5) for k, g in right.items()}
    faults.numpy_normals(lambda z: 2.0 * z, source)
    drawn = {"Generator": np.random.Generator(np.random.MT19937(7)), "default_rng": np.random.default_rng(7)}
    drawn = {k: g.standard_normal(5) for k, g in drawn.items()}
    other = "default_rng" if source == "Generator" else "Generator"
    np.testing.assert_array_equal(drawn[source], 2.0 * right[source])
    np.testing.assert_array_equal(drawn[other], right[other])


STUB = textwrap.dedent("""\
    import sys, time
    name = sys.argv[2]
    if name == "fails":
        print("peer checked: another check: agrees")
        print("peer check failed: the check: financepy 2 against orvane 1, apart by 1, more than 0.5; no ratio")
        sys.exit(1)
    if name == "hangs":
        time.sleep(60)
    print("peer checked: the check: financepy 1 against orvane 1: agrees within 0.5")
""")


@pytest.mark.parametrize("name, failed, line", [
    ("fails", True, "peer check failed: the check: financepy 2 against orvane 1, apart by 1, more than 0.5; no ratio"),
    ("passes", False, "peer checked: the check: financepy 1 against orvane 1: agrees within 0.5"),
    ("hangs", False, "stopped after 2 s: the command did not finish"),
])
def test_run_one_runs_the_fault_in_a_child_and_judges_it(name, failed, line, tmp_path, monkeypatch):
    (tmp_path / "bench").mkdir()
    (tmp_path / "bench" / "faults.py").write_text(STUB)  # stands for `faults.py inject NAME --build DIR`
    monkeypatch.setattr(faults, "ROOT", tmp_path)
    fault = faults.Fault(name, "fake", "the check", "0.5", "0.25", "twice the gap", lambda: None)
    assert faults.run_one(fault, "build/dev", timeout=2) == (failed, line)


def test_inject_applies_the_fault_before_the_command_runs(tmp_path, monkeypatch, capsys):
    (tmp_path / "bench").mkdir()
    (tmp_path / "bench" / "fake.py").write_text(textwrap.dedent("""\
        import sys
        import fake_peer
        print("argv", sys.argv[1:])
        print(f"peer check failed: the check: the peer returned {fake_peer.value()}; no ratio")
        sys.exit(1)
    """))
    peer = type(sys)("fake_peer")
    peer.value = lambda: 1.0
    monkeypatch.setitem(sys.modules, "fake_peer", peer)
    monkeypatch.setattr(faults, "ROOT", tmp_path)
    monkeypatch.setattr(sys, "argv", list(sys.argv))
    fault = faults.Fault("fake: doubled", "fake", "the check", "0.5", "0.25", "the peer doubled",
                         lambda: faults.replace("fake_peer", "value", faults.scaled(2.0)), ("--extra", "3"))
    monkeypatch.setattr(faults, "FAULTS", [fault])
    with pytest.raises(SystemExit) as done:
        faults.inject("fake: doubled", "build/dev")
    out = capsys.readouterr().out
    assert done.value.code == 1
    assert "argv ['--build', 'build/dev', '--extra', '3']" in out
    assert faults.check_failed(out, done.value.code, "the check") and "returned 2.0" in out


def test_the_pages_list_of_checks_is_the_fault_runs_table():
    """docs/benchmarks.md's table of checks holds one row a fault, in FAULTS' order, as `faults.py run` prints it
    (the tolerance as the command states it), and each says its check failed."""
    import re
    figures = load("figures")
    page = (Path(faults.ROOT) / "docs" / "benchmarks.md").read_text(encoding="utf-8")
    lines = [line for line in figures.section_text(page, "The checks").splitlines() if line.startswith("| `")]
    rows = [[cell.strip().replace("\\|", "|") for cell in re.split(r"(?<!\\)\|", line)[1:-1]] for line in lines]
    assert [(row[0], row[1], row[3], row[4]) for row in rows] == [
        (f"`{f.command}`", f.check, f.gap, f.fault) for f in faults.FAULTS]
    assert [row for row in rows if not row[5].startswith("yes")] == []
    assert all(row[2] for row in rows)  # every check states its tolerance
