"""bench/faults.py's runner: how it judges a command's output, the faults it holds, the command line it runs, and a
fake command run through it (no peer: the faults themselves run in bench/faults.py run)."""
import argparse
import json
import sys
import textwrap
from pathlib import Path

import numpy as np
import pytest

from bench_modules import load

kit = load("benchkit")
load("figures")
faults = load("faults")

def test_every_fault_names_a_command_a_check_and_what_it_makes_wrong():
    commands = {name for name, _, _ in faults.COMMANDS}
    for fault in faults.FAULTS:
        assert fault.command in commands or (faults.ROOT / "bench" / f"{fault.command}.py").is_file(), fault.name
        assert all([fault.check, fault.tolerance, fault.gap, fault.fault]), fault.name
        assert callable(fault.patch), fault.name
        assert "--build" not in fault.args, fault.name  # the run's build is every fault's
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


def test_a_fault_finds_the_timed_round_and_call_it_runs_in(tmp_path):
    """benchkit's timer runs each timed call inside its clock, in a numbered round and a place in its batch; an
    untimed call (a warm-up, the call before a timed batch) is in none. Each side's calls run in a process of their
    own: what they see is written to a file, a line a call."""
    log = tmp_path / "calls.jsonl"

    def logged(value):
        with open(log, "a") as out:
            out.write(json.dumps(value) + "\n")
        return 0.0

    def seen():
        lines = log.read_text().splitlines() if log.exists() else []
        log.unlink(missing_ok=True)
        return [tuple(json.loads(line)) if isinstance(json.loads(line), list) else json.loads(line) for line in lines]

    def call():
        return logged((faults.timed_round(), faults.timed_call()))

    def timed(fns, repeat, inner=1, **kwargs):
        kit.time_sides(fns, repeat, held=[kit.Same(0.0)] * len(fns), label="x", names=["a", "b"][:len(fns)],
                       peers=(), inner=inner, **kwargs)
    assert faults.timed_round() is None and faults.timed_call() is None
    for inner in (2, 1):  # a batch of floats under one clock reading, then one a call
        timed([call], 3, inner=2)
        assert seen() == [(1, 0), (1, 1), (2, 0), (2, 1), (3, 0), (3, 1)]
    timed([call, call], 2, warmup=1, primed=True)
    # warm-ups, then primers and calls; the second side's warm-up comes once the first side's is done
    assert [r for r, _ in seen()] == [None, None, None, 1, None, 1, None, 2, None, 2]
    timed([lambda: logged(faults.while_timed()), lambda: 0.0], 1, warmup=1, primed=True)
    assert seen() == [False, False, True]  # a primer runs inside the timer's loop but outside its clock
    first, before_the_last, other = faults.in_round(1), faults.before_round(3), faults.every_other_timed_call()
    timed([lambda: logged((first(), before_the_last(), other()))], 3, warmup=1)
    assert seen() == [(False, False, False), (True, True, True), (False, True, False), (False, False, True)]


def test_a_reused_output_is_one_array_wrong_on_every_other_call(monkeypatch):
    peer = type(sys)("fake_peer")
    peer.ATR = lambda close: close * 1.0
    monkeypatch.setitem(sys.modules, "fake_peer", peer)
    faults.replace("fake_peer", "ATR", faults.reused_output(lambda values: values * 2.0))
    close = np.arange(4.0)
    first = peer.ATR(close)
    np.testing.assert_array_equal(first, close)
    second = peer.ATR(close)
    assert second is first
    np.testing.assert_array_equal(first, 2.0 * close)  # the first call's output overwritten
    np.testing.assert_array_equal(peer.ATR(close), close)


def test_after_build_runs_its_change_once_the_build_is_used(monkeypatch):
    done = []
    monkeypatch.setattr(kit, "use_build", lambda build, name="orvane": f"{build}/python")
    faults.after_build(lambda: done.append(True))
    assert kit.use_build("/b") == "/b/python" and done == [True]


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


def records_of(*rows):
    return [dict(zip(("label", "ok", "kind"), row)) for row in rows]


@pytest.mark.parametrize("status, records, failed", [
    (1, [("the check", False, "check")], True),
    (1, [("the check", False, "timed")], True),  # the peer raised while timed
    (0, [("the check", False, "check")], False),  # the record alone: the command did not fail
    (1, [("the check", True, "check")], False),
    (1, [("the check", False, "not compared")], False),  # no check that could fail
    (1, [("the check: volatilities", False, "check")], False),  # a label that begins another one does not find it
    (1, [("2,500 returns", True, "check"), ("2,500 returns: volatilities", False, "check")], False),
    (1, [("the check", True, "check"), ("the check", False, "timed")], True),  # checked, then failed when timed
    (None, [("the check", False, "check")], False),  # stopped: no exit status
])
def test_a_check_fails_its_fault_by_its_exact_label(status, records, failed):
    assert faults.Outcome(status, 1.0, records_of(*records), "").failed("the check") is failed


# stands for `faults.py inject NAME --build DIR [--unpatched]`: writes its checks where $ORVANE_BENCH_CHECKS says
STUB = textwrap.dedent("""\
    import json, os, sys, time
    name, control = sys.argv[2], "--unpatched" in sys.argv
    assert sys.argv[3:5] == ["--build", os.environ.get("EXPECTED_BUILD", "/elsewhere/dev")], sys.argv

    def record(label, ok, tolerance="0.5", distance="0.25"):
        with open(os.environ["ORVANE_BENCH_CHECKS"], "a") as out:
            out.write(json.dumps({"label": label, "ok": ok, "kind": "check", "tolerance": tolerance,
                                  "distance": distance}) + "\\n")
    if name == "control fails" and control:
        record("the check", False, distance="1")
        sys.exit(1)
    if name == "hangs" and not control:
        time.sleep(60)
    if name == "slow control" and control:
        time.sleep(2)
    record("the check: more", True)
    if name in ("fails", "control fails", "slow control") and not control:
        record("the check", False, distance="1")
        sys.exit(1)
    record("the check", True)
""")


@pytest.mark.parametrize("name, outcome, distance", [
    ("fails", "failed", "1"),
    ("passes", "passed", "0.25"),
    ("hangs", "timed out", None),
    ("control fails", "control failed", None),
])
def test_judge_runs_a_control_and_the_fault_in_children(name, outcome, distance, tmp_path, monkeypatch):
    (tmp_path / "bench").mkdir()
    (tmp_path / "bench" / "faults.py").write_text(STUB)
    monkeypatch.setattr(faults, "ROOT", tmp_path)
    fault = faults.Fault(name, "fake", "the check", "0.5", "0.25", "twice the gap", lambda: None)
    control = faults.run_child(fault, "/elsewhere/dev", unpatched=True)
    record, why = faults.judge(fault, "/elsewhere/dev", control, timeout=3)
    assert record == {"name": name, "command": "fake", "check": "the check", "tolerance": "0.5" if distance else None,
                      "distance": distance, "gap": "0.25", "fault": "twice the gap", "outcome": outcome}
    assert bool(why) is (outcome != "failed")


def stub_root(tmp_path, monkeypatch):
    (tmp_path / "bench").mkdir()
    (tmp_path / "bench" / "faults.py").write_text(STUB)
    monkeypatch.setattr(faults, "ROOT", tmp_path)


def run_arguments(**given):
    return argparse.Namespace(**{"only": None, "faults": None, "build": "/elsewhere/dev", "timeout": None,
                                 "core": None, "save": None, **given})


def test_the_timeout_limits_the_faults_and_not_their_control(tmp_path, monkeypatch, capsys):
    """A control slower than --timeout still judges its faults; a fault slower than it is stopped."""
    stub_root(tmp_path, monkeypatch)
    monkeypatch.setattr(faults, "FAULTS", [faults.Fault(name, "fake", "the check", "0.5", "0.25", "fault", lambda: None)
                                           for name in ("slow control", "hangs")])
    assert faults.run(run_arguments(timeout=1.0, faults=["slow control"])) == 0
    assert capsys.readouterr().out.splitlines()[2].endswith("| yes |")
    assert faults.run(run_arguments(timeout=1.0, faults=["hangs"])) == 1
    assert "| NO: timed out |" in capsys.readouterr().out


def test_a_relative_build_is_taken_from_the_current_directory(tmp_path, monkeypatch):
    here = tmp_path / "elsewhere"
    here.mkdir()
    monkeypatch.chdir(here)
    assert faults.command_line("chart_vs_talib", "b/dev")[1][:2] == ["--build", str(here / "b" / "dev")]
    assert faults.command_line("global_vs_scipy", "b/dev")[1][:2] == ["--build", str(here / "b" / "bench")]
    assert faults.command_line("global_vs_scipy", "../b/dev")[1][:2] == ["--build", str(tmp_path / "b" / "bench")]
    # the child runs from the checkout's root, and is given the build as the user's directory names it
    stub_root(tmp_path, monkeypatch)
    monkeypatch.setenv("EXPECTED_BUILD", str(here / "b" / "dev"))
    fault = faults.Fault("fails", "fake", "the check", "0.5", "0.25", "fault", lambda: None)
    assert faults.run_child(fault, "b/dev", unpatched=True).status == 0


def test_a_control_that_cannot_judge_says_why():
    passing = faults.Outcome(0, 1.0, records_of(("the check", True, "check")), "")
    assert faults.control_fault(passing, "the check") == ""
    assert "no check labelled 'other'" in faults.control_fault(passing, "other")
    failing = faults.Outcome(1, 1.0, records_of(("the check", True, "check"), ("another", False, "check")), "x")
    assert "failed its check(s): another" in faults.control_fault(failing, "the check")
    assert "status 2" in faults.control_fault(faults.Outcome(2, 1.0, records_of(("the check", True, "check")), "x"),
                                              "the check")
    assert "did not finish" in faults.control_fault(faults.Outcome(None, 9.0, [], "x"), "the check")


def test_a_faults_time_limit_follows_its_controls_time_unless_given():
    assert faults.time_limit(1.0) == faults.TIME_FLOOR
    assert faults.time_limit(400.0) == 400.0 * faults.TIME_MULTIPLE
    assert faults.time_limit(400.0, timeout=30.0) == 30.0


def fault_record(fault, outcome="failed", tolerance="0.5", distance="1"):
    return faults.fault_record(fault, outcome, {"tolerance": tolerance, "distance": distance})


def test_save_updates_records_by_name_in_the_faults_order(tmp_path, monkeypatch):
    a, b, c = (faults.Fault(n, "cmd", "check", "0.5", "0.25", "fault", lambda: None) for n in "abc")
    monkeypatch.setattr(faults, "FAULTS", [a, b, c])
    path = tmp_path / "faults.json"
    faults.save(path, [fault_record(c), fault_record(a, "timed out")])
    faults.save(path, [fault_record(a, distance="2"), {**fault_record(b), "name": "gone"}])
    saved = faults.load_saved(path)
    assert [(r["name"], r["outcome"], r["distance"]) for r in saved] == [("a", "failed", "2"), ("c", "failed", "1")]
    other = tmp_path / "other.json"  # a run on another core, merged by name
    faults.save(other, [fault_record(b), fault_record(c, "passed")])
    faults.save(path, faults.load_saved(other))
    assert [(r["name"], r["outcome"]) for r in faults.load_saved(path)] == [("a", "failed"), ("b", "failed"),
                                                                          ("c", "passed")]
    path.write_text(path.read_text().replace('"c"', '"renamed"'))
    with pytest.raises(SystemExit, match="renamed"):
        faults.load_saved(path)


def test_the_summary_says_what_each_check_did():
    fault = faults.Fault("a", "cmd", "check", "0.5", "0.25", "fault", lambda: None)
    other = faults.Fault("b", "other", "check", "0.5", "0.25", "fault", lambda: None)
    assert faults.summary([fault_record(fault), fault_record(other)]) == (
        "2 faults over 2 commands; every check failed its fault.")
    assert faults.summary([fault_record(fault), fault_record(other, "timed out"), fault_record(fault, "passed"),
                           fault_record(other, "control failed")]) == (
        "4 faults over 2 commands: 1 caught by their check, 1 let through, 1 timed out, 1 not judged (their "
        "command's control failed).")
    assert faults.summary([fault_record(fault)]) == "1 fault over 1 command; every check failed its fault."
    row = faults.record_row(fault_record(fault, "timed out", None, None))
    assert row == "| `cmd` | check | - | - | 0.25 | fault | NO: timed out |"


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
    monkeypatch.chdir(tmp_path / "bench")
    with pytest.raises(SystemExit) as done:
        faults.inject("fake: doubled", "build/dev", unpatched=True)  # the control: the same command, no fault
    assert "returned 1.0" in capsys.readouterr().out
    with pytest.raises(SystemExit) as done:
        faults.inject("fake: doubled", "build/dev")
    out = capsys.readouterr().out
    assert done.value.code == 1
    # a relative build, from the current directory
    assert f"argv ['--build', '{tmp_path / 'bench' / 'build' / 'dev'}', '--extra', '3']" in out
    assert "returned 2.0" in out


PAGE = Path(faults.ROOT) / "docs" / "peer-checks.md"
SAVED = Path(faults.ROOT) / "bench" / "faults.json"
START, END = "<!-- faults.py table bench/faults.json -->", "<!-- end of the table -->"


def page_table(text):
    """The lines between the page's two markers."""
    assert text.count(START) == 1 and text.count(END) == 1
    return text[text.index(START) + len(START):text.index(END)].strip().splitlines()


def test_the_page_holds_the_saved_runs_table_and_every_fault_failed():
    records = faults.load_saved(SAVED)
    assert page_table(PAGE.read_text(encoding="utf-8")) == faults.table_lines(records)
    by_name = {r["name"]: r for r in records}
    assert [f.name for f in faults.FAULTS if f.name not in by_name] == []
    for fault in faults.FAULTS:
        record = by_name[fault.name]
        assert (record["command"], record["check"], record["gap"], record["fault"]) == (
            fault.command, fault.check, fault.gap, fault.fault), fault.name
        assert record["outcome"] == "failed", fault.name
        assert record["tolerance"], fault.name  # every check records its tolerance


@pytest.mark.parametrize("change", [
    lambda line: line.replace("| 2 of it (5.08e-05) |", "| 3 of it (5.08e-05) |"),  # a distance
    lambda line: line.replace("0.25 of element 11's gap (6.3e-06)", "0.5 of element 11's gap (6.3e-06)"),
    lambda line: line.replace(" faults over ", "0 faults over "),  # the count
])
def test_a_changed_cell_or_count_on_the_page_fails_the_comparison(change):
    text = PAGE.read_text(encoding="utf-8")
    changed = "\n".join(change(line) for line in text.splitlines())
    assert changed != text
    assert page_table(changed) != faults.table_lines(faults.load_saved(SAVED))
