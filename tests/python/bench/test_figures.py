"""bench/figures.py: a figure in the page's form, the saved summary and a merge into it, the sweeps' runs and the
figures they record, new runs against stated ranges, and the figures of docs/benchmarks.md against
bench/figures.json, every one of them held."""
import argparse
import json
import math
import os
import re

import pytest

from bench_modules import ROOT, load

figures = load("figures")
kit = load("benchkit")


@pytest.mark.parametrize("ratios, shown", [
    ([2.76, 2.70, 3.50, 2.80, 2.76], "2.76 (2.6 to 3.7)"),
    ([0.0698, 0.0680, 0.0780], "0.0698 (0.066 to 0.081)"),
    ([1.02, 0.99, 1.2], "1.02 (0.96 to 1.3)"),
    ([237, 230, 250], "237 (220 to 260)"),
    ([1060, 1000, 1100], "1060 (980 to 1200)"),
    ([9.5, 9.4, 9.9], "9.50 (9.0 to 10)"),
    ([8.0, 7.9, 8.1, None], "8.00 (7.6 to 8.4)"),
], ids=["a few", "below 0.1", "near 1", "above 100", "above 1000", "bound to the next decade", "trailing zeros"])
def test_a_figure_reads_as_the_page_gives_it(ratios, shown):
    d = figures.describe(ratios)
    assert figures.page_form(d["typical"], d["low"], d["high"]) == shown
    assert (d["runs"], d["no_ratio"]) == (len(ratios), ratios.count(None))


@pytest.mark.parametrize("figure, shown", [
    ((0.0698, 0.064, 0.08700000000000001), "0.0698 (0.064 to 0.087)"),
    ((2.76, 2.6, 4.1000000000000005), "2.76 (2.6 to 4.1)"),
    ((109.0, 100.00000000000001, 160.0), "109 (100 to 160)"),
    ((999.7, 900.0, 1100.0), "1000 (900 to 1100)"),
    ((0.5, 0.0, 0.6), "0.500 (0 to 0.60)"),
], ids=["small", "float noise", "a round bound", "three figures reach 1000", "a range down to 0"])
def test_the_page_form_never_shows_an_exponent(figure, shown):
    assert figures.page_form(*figure) == shown


def test_no_ratio_in_any_run_is_no_figure():
    assert figures.describe([None, None]) is None


def write_runs(folder, command, runs):
    """One figures file per run of `command`: runs[k] is {label: ratio} of run k + 1."""
    folder.mkdir(parents=True, exist_ok=True)
    for k, run in enumerate(runs, 1):
        (folder / f"{command}.{k}.jsonl").write_text(
            "".join(json.dumps({"script": command, "label": label, "ratio": r}) + "\n" for label, r in run.items()),
            encoding="utf-8")


def test_the_saved_summary_holds_each_figure_with_its_runs_in_the_page_order(tmp_path, capsys):
    write_runs(tmp_path / "idle", "chart_vs_talib", [{"SMA": 1.9, "EMA": 2.0}, {"SMA": 2.0, "EMA": None}])
    write_runs(tmp_path / "idle", "minimize_vs_scipy", [{"rosen2 BFGS": 8.0}, {"rosen2 BFGS": 8.2}])
    # the tenth run of a command after its ninth, whatever the names' order
    write_runs(tmp_path / "busy", "chart_vs_talib", [{"SMA": 2.1, "EMA": 2.0}] * 9 + [{"SMA": 1.0, "EMA": 2.0}])
    saved = tmp_path / "figures.json"
    figures.summary(argparse.Namespace(folders=[tmp_path / "idle", tmp_path / "busy"], save=saved, page=False,
                                       merge=False))
    out = capsys.readouterr().out
    assert "8.10 (7.6 to 8.6)" in out and "e+" not in out
    text = saved.read_text(encoding="utf-8")
    assert text.startswith('{\n "minimize_vs_scipy\\trosen2 BFGS": {\n  "typical"')
    stated = json.loads(text)
    assert list(stated) == ["minimize_vs_scipy\trosen2 BFGS", "chart_vs_talib\tSMA", "chart_vs_talib\tEMA"]
    ema = stated["chart_vs_talib\tEMA"]
    assert {k: ema[k] for k in ("typical", "low", "high", "lowest", "highest", "runs", "no_ratio")} == {
        "typical": 2.0, "low": 1.9, "high": 2.1, "lowest": 2.0, "highest": 2.0, "runs": 12, "no_ratio": 1}
    sma = stated["chart_vs_talib\tSMA"]["values"]
    assert list(sma)[-2:] == [f"{tmp_path / 'busy'} run 9", f"{tmp_path / 'busy'} run 10"]
    assert sma[f"{tmp_path / 'busy'} run 10"] == 1.0


@pytest.mark.parametrize("entry", [
    {"typical": 2.0, "low": 1.9, "high": 2.2},
    {"median": 2.0, "stated_low": 1.9, "stated_high": 2.2},
], ids=["typical, low, high", "median, stated_low, stated_high"])
def test_check_reads_a_file_of_ranges_alone_and_names_each_run_outside(tmp_path, capsys, entry):
    stated = tmp_path / "stated.json"
    stated.write_text(json.dumps({"chart_vs_talib\tSMA": entry}), encoding="utf-8")
    new = tmp_path / "new"
    write_runs(new, "chart_vs_talib", [{"SMA": 2.1}, {"SMA": 2.5}, {"SMA": None}, {"SMA": 1.9}, {"OBV": 1.5}])
    assert figures.check(argparse.Namespace(stated=stated, folders=[new])) == 0
    lines = capsys.readouterr().out.splitlines()
    assert lines == [
        f"chart_vs_talib SMA: {new} run 2: 2.50, outside 2.00 (1.9 to 2.2) (+25.0% from the typical value)",
        f"chart_vs_talib SMA: {new} run 3: no ratio",
        "not counted, no stated figure: 1 figures recorded by the runs (chart_vs_talib OBV)",
        "2 of 3 figure-runs within the stated ranges (66.7%); 1 outside, 1 with no ratio",
    ]


@pytest.mark.parametrize("content", ["not json", json.dumps({"chart_vs_talib\tSMA": {"typical": 2.0}}),
                                     json.dumps({"no tab": {"typical": 2.0, "low": 1.0, "high": 3.0}})],
                         ids=["not json", "no range", "no label"])
def test_check_exits_naming_a_file_it_cannot_read(tmp_path, content):
    stated = tmp_path / "stated.json"
    stated.write_text(content, encoding="utf-8")
    with pytest.raises(SystemExit, match="cannot read the stated figures of .*stated.json"):
        figures.check(argparse.Namespace(stated=stated, folders=[tmp_path]))


PAGE = """# Benchmarks

## Against the peers

### SciPy

| figure | peer / orvane |
| --- | --- |
| a, b | 2.76 (2.6 to 4.1), 237 (220
to 260) |

#### a note inside the section

and 0.0698 (0.064 to 0.087) too.

### financepy

1.02 (0.96 to 1.3), not of the section above

## The GARCH(1,1) fit

1060 (980 to 1200)
"""

SECTIONS = {"SciPy": [("s", "a"), ("s", "b"), ("s", "c")], "The GARCH(1,1) fit": [("g", "x")]}
STATED = {("s", "a"): (2.76, 2.6, 4.1), ("s", "b"): (237.0, 220.0, 260.0), ("s", "c"): (0.0698, 0.064, 0.087),
          ("g", "x"): (1060.0, 980.0, 1200.0)}


def test_the_figures_of_a_section_are_read_in_order_up_to_its_next_heading():
    assert figures.page_figures(PAGE, "SciPy") == ["2.76 (2.6 to 4.1)", "237 (220 to 260)",
                                                   "0.0698 (0.064 to 0.087)"]
    assert figures.page_figures(PAGE, "Against the peers") == figures.page_figures(PAGE, "SciPy") + [
        "1.02 (0.96 to 1.3)"]
    assert figures.page_figures(PAGE, "TA-Lib") is None


@pytest.mark.parametrize("stated, sections, wrong", [
    (STATED, SECTIONS, []),
    ({**STATED, ("s", "b"): (236.0, 220.0, 260.0)}, SECTIONS,
     [("SciPy", ("s", "b"), "236 (220 to 260)", "237 (220 to 260)", "the page differs")]),
    ({**STATED, ("s", "c"): (0.0698, 0.064, 0.088)}, SECTIONS,
     [("SciPy", ("s", "c"), "0.0698 (0.064 to 0.088)", "0.0698 (0.064 to 0.087)", "the page differs")]),
    (STATED, {**SECTIONS, "SciPy": SECTIONS["SciPy"][:2]},
     [("SciPy", None, None, "0.0698 (0.064 to 0.087)", "a figure on the page beyond the keys of its section")]),
    ({k: v for k, v in STATED.items() if k != ("g", "x")}, SECTIONS,
     [("The GARCH(1,1) fit", ("g", "x"), None, "1060 (980 to 1200)", "no such figure in the summary")]),
    (STATED, {**SECTIONS, "Hard series": []}, [("Hard series", None, None, None, "no such section on the page")]),
], ids=["equal", "a typical value differs", "a bound differs", "a figure too many", "no figure in the summary",
        "no section"])
def test_the_page_against_a_summary(stated, sections, wrong):
    rows = figures.page_mismatches(PAGE, sections, stated)
    assert [row for row in rows if row[4] is not None] == wrong


def shipped():
    """The shipped page, its summary read both ways and its windows."""
    page = (ROOT / "docs" / "benchmarks.md").read_text(encoding="utf-8")
    stated = figures.stated_figures(ROOT / "bench" / "figures.json")
    saved = json.loads((ROOT / "bench" / "figures.json").read_text(encoding="utf-8"))
    windows = json.loads((ROOT / "bench" / "windows.json").read_text(encoding="utf-8"))
    return page, stated, saved, windows


def test_the_shipped_page_is_held_whole_by_its_files():
    """Every figure of docs/benchmarks.md as bench/figures.json gives it, its summary table as made from it, and
    every other number of its prose as PAGE_NUMBERS lists it; bench/README.md's windows sentences as made from
    bench/windows.json."""
    page, stated, saved, windows = shipped()
    assert figures.page_problems(page, stated) == []
    readme = (ROOT / "bench" / "README.md").read_text(encoding="utf-8")
    assert figures.readme_problems(readme, stated, saved, windows) == []


def test_any_number_changed_on_a_copy_of_the_page_is_caught():
    """Each number of the page outside code (a figure, a number of its summary table or of its prose), its first
    digit changed, makes the page wrong against its files."""
    page, stated, _, _ = shipped()
    text = re.sub(r"^ {4,}\S.*$", lambda m: "\0" * len(m.group(0)), page, flags=re.M)  # code blocks: not read
    text = re.sub(r"`[^`\n]*`|\]\([^)]*\)", lambda m: "\0" * len(m.group(0)), text)
    found = list(re.finditer(r"(?<![\d.,])\d+", text))
    assert len(found) > 300
    for m in found:
        digit = page[m.start()]
        changed = page[:m.start()] + ("7" if digit != "7" else "8") + page[m.start() + 1:]
        assert figures.page_problems(changed, stated), page[m.start() - 40:m.end() + 20]


@pytest.mark.parametrize("low, high, shown", [
    (2.74, 2.74, "2.74x faster"),
    (0.658, 0.658, "1.52x slower"),
    (2.74, 10.9, "2.74x to 10.9x faster"),
    (0.5, 0.8, "1.25x to 2.00x slower"),
    (0.8, 3.4, "1.25x slower to 3.40x faster"),
], ids=["faster", "slower", "a span faster", "a span slower", "both"])
def test_a_ratio_is_said_one_way(low, high, shown):
    assert figures._said(low, high, kit.format_ratio) == shown


@pytest.mark.parametrize("low, high, shown", [
    (0.080, 0.097, "10x to 13x slower"),
    (0.080, 0.59, "1.6x to 13x slower"),
    (0.96, 5.2, "1.1x slower to 5.2x faster"),
    (0.55, 1.3, "1.9x slower to 1.3x faster"),
    (2.4, 14.0, "2.4x to 14x faster"),
    (2.46, 3.14, "2.4x to 3.2x faster"),
    (0.25, 0.5, "2.0x to 4.0x slower"),
    (0.0995, 0.5, "2.0x to 11x slower"),
], ids=["12.5 up, 10.3 down", "1.69 down", "1.04 up across 1", "1.82 up", "two figures stay", "a faster bound outward",
        "exact inverses stay", "up into the next decade"])
def test_a_range_is_said_with_each_end_rounded_outward(low, high, shown):
    assert figures._said(low, high, lambda x: figures._plain(x, 2), outward=True) == shown


def test_the_summary_table_gives_each_rows_typical_span_and_its_ranges_lowest_and_highest_end(monkeypatch):
    """A row's range runs from the lowest low of its figures' ranges to the highest high, here two figures' ends; a
    row of two roads says each road's apart, the first first."""
    monkeypatch.setattr(figures, "SUMMARY", [
        ("a", "two calls", "SciPy", "a call", "none", [("s", "x"), ("s", "y")]),
        ("b", "one call", "NumPy", "a call", "its own rule", [("s", "z")]),
        ("c", "two roads", "SciPy", "a search", "the objective", {"(plain)": [("s", "z")],
                                                                  "(vectorised)": [("s", "x"), ("s", "y")]})])
    stated = {("s", "x"): (2.0, 1.8, 2.4), ("s", "y"): (0.5, 0.45, 0.6), ("s", "z"): (3.0, 2.8, 3.2)}
    assert figures.summary_rows(stated)[2:] == [
        "| two calls | SciPy | a call | none | 2.00x slower to 2.00x faster | 2.3x slower to 2.4x faster | [detail](#a) |",
        "| one call | NumPy | a call | its own rule | 3.00x faster | 2.8x to 3.2x faster | [detail](#b) |",
        "| two roads | SciPy | a search | the objective | 3.00x faster (plain); 2.00x slower to 2.00x faster "
        "(vectorised) | 2.8x to 3.2x faster (plain); 2.3x slower to 2.4x faster (vectorised) | [detail](#c) |"]
    with pytest.raises(KeyError):
        figures.summary_rows({k: v for k, v in stated.items() if k != ("s", "y")})


def test_every_summary_figure_is_one_the_detailed_tables_give():
    """A figure the detail withholds (the two sides did different work: no ratio) gives the summary no ratio."""
    given = figures.page_keys()
    assert [key for *_, keys in figures.SUMMARY for key in figures.row_keys(keys) if key not in given] == []


def test_python_differential_evolution_gives_the_scalar_road_first_under_a_name_of_its_own():
    """SciPy handed the plain function is a command of its own, so that its figures are keyed apart from the
    vectorised road's; the summary's row and the page's table give it first."""
    commands = {name: (script, extra) for name, script, extra in figures.COMMANDS}
    assert commands["de_python_vs_scipy_scalar"] == ("de_python_vs_scipy",
                                                     ["--repeat", "5", "--scipy-objective", "scalar"])
    assert commands["de_python_vs_scipy"] == ("de_python_vs_scipy", ["--repeat", "5"])
    row = next(keys for _, comparison, *_, keys in figures.SUMMARY if comparison.startswith("differential evolution "
                                                                                         "from Python"))
    assert [{c for c, _ in road} for road in row.values()] == [{"de_python_vs_scipy_scalar"}, {"de_python_vs_scipy"}]
    held = [c for c, _ in figures.PAGE_FIGURES["SciPy and NumPy"] if c.startswith("de_python")]
    assert held == ["de_python_vs_scipy_scalar"] * 6 + ["de_python_vs_scipy"] * 6
    assert commands["sobol_vs_scipy"] == ("sobol_vs_scipy", ["--repeat", "15", "--allocator", "default"])


def windows_fixture():
    """Two windows of runs of one figure whose median moves from 2.0 to 2.4, and a further window of three runs."""
    saved = {"s\tx": {"typical": 2.2, "low": 1.9, "high": 2.6,
                      "values": {"/w/a run 1": 1.9, "/w/a run 2": 2.1, "/w/b run 1": 2.4, "/w/b run 2": None}}}
    windows = {"ranges": [{"folder": "/w/a", "runs": [1, 2], "load": [1.0, 2.5]},
                          {"folder": "/w/b", "runs": [2, 2], "load": [6.0, 6.0]}],
               "check": {"folder": "/w/c", "runs": [3, 3], "load": [3.2, 4.0],
                         "values": {"s\tx": {"/w/c run 1": 2.0, "/w/c run 2": 3.0, "/w/c run 3": None},
                                    "s\tgone": {"/w/c run 1": 9.0}}}}
    return saved, windows


def test_the_windows_sentences_give_the_loads_the_share_and_the_moves(monkeypatch):
    saved, windows = windows_fixture()
    stated = {("s", "x"): (2.2, 1.9, 2.6), ("s", "gone"): (2.0, 1.9, 2.1)}
    monkeypatch.setattr(figures, "PAGE_FIGURES", {"SciPy and NumPy": [("s", "x")], "financepy": [],
                                                  "TA-Lib and arch": []})
    # 3.0 lies outside; a run with no ratio is not counted, nor one of a figure the page no longer gives
    assert figures.held_out(stated, windows) == (1, 2)
    assert figures.held_out_words(stated, windows) == (
        "Each range is made from the runs of 2 windows: 1 to 2 runs of each command at a load average of 1 to 2.5, "
        "and 2 runs of each command at a load average of 6. A further window, 3 runs of each command at a load "
        "average of 3.2 to 4, not used to make them, put 1 of its 2 figure-runs (50%) within them.")
    moves, typical = figures.window_moves(saved, windows)
    assert moves == [(("s", "x"), pytest.approx(0.2))] and typical == pytest.approx(0.2)
    assert figures.moves_words(saved, windows) == ("From the first window to the second, a figure's median moved "
                                                   "by 20% (the median over 1 figures); most: s x +20%.")


def test_window_of_reads_the_runs_and_the_load_around_each_command(tmp_path):
    (tmp_path / "runs.jsonl").write_text("".join(json.dumps(r) + "\n" for r in [
        {"script": "a", "run": 1, "load_before": 2.04, "load_after": 3.0},
        {"script": "b", "run": 1, "load_before": 3.0, "load_after": 5.56},
        {"script": "a", "run": 2, "load_before": 4.0, "load_after": 4.1}]), encoding="utf-8")
    assert figures.window_of(tmp_path) == {"folder": str(tmp_path), "runs": [1, 2], "load": [2.0, 5.6]}


def test_the_prose_numbers_leave_out_code_links_figures_and_generated_texts():
    row = "| 9 indicators | `qmc.Sobol` 2 | 1.6x to 13x slower | [detail](#the-garch11-fit) |"
    page = ("See [a](x.md#the-garch11-fit): `--runs 3` and 2.76 (2.6 to 4.1) on 15 swaps.\n\n"
            "    figures.py run --core 7\n\nA made sentence of 12 runs.\n" + row + "\nThe first build took 460 s.\n")
    assert figures.prose_numbers(page, ["A made sentence of 12 runs.", row]) == ["15", "460"]


def test_a_figure_outside_the_held_sections_is_found_but_not_one_in_code():
    page = PAGE + "\n## Elsewhere\n\nas `2.76 (2.6 to 4.1)` reads, and\n\n```\n8.0 (7 to 9)\n```\n"
    assert figures.figures_outside(page, SECTIONS) == ["1.02 (0.96 to 1.3)"]
    assert figures.figures_outside(page, {**SECTIONS, "financepy": []}) == []
    # a held section's subsection is held with it; a section of level 4 is no section of the table
    assert figures.figures_outside(PAGE, {"Against the peers": []}) == ["1060 (980 to 1200)"]
    assert figures.figures_outside(PAGE, {"a note inside the section": []}) == figures.page_figures(
        PAGE, "Against the peers") + ["1060 (980 to 1200)"]


def summary_args(folders, save, merge):
    return argparse.Namespace(folders=folders, save=save, page=False, merge=merge)


def test_a_merge_puts_the_new_runs_figures_into_the_saved_summary_and_keeps_the_others(tmp_path, capsys):
    old = tmp_path / "old"
    write_runs(old, "chart_vs_talib", [{"SMA": 1.9, "EMA": 2.0}, {"SMA": 2.0, "EMA": 2.2}])
    write_runs(old, "garch_vs_arch_cpu", [{"2,500 returns": 0.3}, {"2,500 returns": 0.32}])
    saved = tmp_path / "figures.json"
    figures.summary(summary_args([old], saved, False))
    before = json.loads(saved.read_text(encoding="utf-8"))
    new = tmp_path / "new"
    write_runs(new, "refusal_cost_local", [{"local one wrong quote median": r} for r in (1.4, 1.5)])
    write_runs(new, "chart_vs_talib", [{"SMA": 3.0}, {"SMA": 3.2}, {"SMA": 3.1}])
    figures.summary(summary_args([new], saved, True))
    capsys.readouterr()
    after = json.loads(saved.read_text(encoding="utf-8"))
    assert list(after) == ["chart_vs_talib\tSMA", "chart_vs_talib\tEMA", "garch_vs_arch_cpu\t2,500 returns",
                           "refusal_cost_local\tlocal one wrong quote median"]
    # kept as saved, its runs with it; replaced by the new runs alone; added
    assert after["chart_vs_talib\tEMA"] == before["chart_vs_talib\tEMA"]
    assert after["garch_vs_arch_cpu\t2,500 returns"] == before["garch_vs_arch_cpu\t2,500 returns"]
    assert (after["chart_vs_talib\tSMA"]["typical"], after["chart_vs_talib\tSMA"]["runs"]) == (3.1, 3)
    assert list(after["chart_vs_talib\tSMA"]["values"]) == [f"{new} run {k}" for k in (1, 2, 3)]
    assert after["refusal_cost_local\tlocal one wrong quote median"]["typical"] == pytest.approx(1.45)
    assert figures.stated_figures(saved)[("garch_vs_arch_cpu", "2,500 returns")] == (0.31, 0.29, 0.33)


@pytest.mark.parametrize("content, save, error", [
    (None, True, "cannot merge into .*figures.json: FileNotFoundError"),
    ("[1, 2]", True, "cannot merge into .*figures.json: ValueError: not a summary"),
    ('{"no tab": {}}', True, "cannot merge into .*figures.json: ValueError: not a summary"),
    ("not json", True, "cannot merge into .*figures.json: JSONDecodeError"),
    (None, False, "--merge merges into the summary saved by --save"),
], ids=["no file", "a list", "a key with no label", "not json", "no --save"])
def test_a_merge_exits_where_there_is_no_summary_to_merge_into(tmp_path, content, save, error):
    write_runs(tmp_path / "new", "chart_vs_talib", [{"SMA": 2.0}])
    saved = tmp_path / "figures.json"
    if content is not None:
        saved.write_text(content, encoding="utf-8")
    with pytest.raises(SystemExit, match=error):
        figures.summary(summary_args([tmp_path / "new"], saved if save else None, True))
    assert saved.exists() == (content is not None) and (content is None or saved.read_text() == content)


FAKE_SWEEP = '''import json, os, sys
args = sys.argv[1:]
if args[0] == "run":
    json.dump({"ratios": [2.0, 4.0], "core": args[2]}, open(args[1], "w"))
else:
    run = json.load(open(args[1]))
    with open(os.environ["ORVANE_BENCH_FIGURES"], "a") as out:
        out.write(json.dumps({"script": "fake", "label": "median", "ratio": sum(run["ratios"]) / 2}) + "\\n")
        out.write(json.dumps({"script": "fake", "label": "core", "ratio": float(run["core"])}) + "\\n")
'''


def test_a_sweeps_run_records_the_figures_its_second_step_reads_from_its_first(tmp_path, monkeypatch, capsys):
    root = tmp_path / "root"
    (root / "bench").mkdir(parents=True)
    (root / "bench" / "fake_sweep.py").write_text(FAKE_SWEEP, encoding="utf-8")
    monkeypatch.setattr(figures, "ROOT", root)
    monkeypatch.setattr(figures, "SWEEPS", [("fake", "fake_sweep", [["run", "{out}.json", "{core}"],
                                                                    ["compare", "{out}.json"]])])
    core = min(os.sched_getaffinity(0))
    out = tmp_path / "runs"
    figures.run(argparse.Namespace(out=out, runs=2, core=core, only=["fake"]))
    assert re.fullmatch(r"run 1 fake: \d+ s, load [\d.]+\nrun 2 fake: \d+ s, load [\d.]+\n", capsys.readouterr().out)
    assert json.loads((out / "fake.2.json").read_text())["core"] == str(core)
    assert {k: [r for _, r in v] for k, v in figures.gather([out]).items()} == {
        ("fake", "median"): [3.0, 3.0], ("fake", "core"): [float(core)] * 2}
    with pytest.raises(SystemExit, match="no command or sweep 'nothing'"):
        figures.run(argparse.Namespace(out=out, runs=1, core=core, only=["nothing"]))


def test_the_page_sweeps_are_pinned_and_write_in_their_own_run():
    for name, _, steps in figures.SWEEPS:
        lines = figures.steps_of(name, "/tmp/runs/X.3", 6)
        assert len(lines) == len(steps) and all(line[:3] == ["taskset", "-c", "6"] for line in lines)
        text = " ".join(" ".join(line) for line in lines)
        assert "{" not in text and "/tmp/runs/X.3." in text
    local = figures.steps_of("refusal_cost_local", "/tmp/r/refusal_cost_local.1", 5)
    assert local[0][-2:] == ["--cores", "5"] and local[1][-2:] == ["compare", "/tmp/r/refusal_cost_local.1.json"]


def refusal_read(refusal, build, size, before=False, shape="generated", typo="x10"):
    message = "no curve with non-negative forwards reprices its quote" if before else "Unable to strip: 2 helpers"
    return {"sweep": "one wrong quote", "strip": size, "boot": "local", "version": 1, "built": False,
            "refusal": refusal, "build": build, "size": size, "shape": shape, "typo": typo, "message": message,
            "pointing": "only", "named": []}


def refusal_run(path, reads):
    args = {"jobs": 1, "size": 80, "sample": 0.3, "count": 2100, "noisy_count": 300, "sweeps": ["one wrong quote"],
            "clock": "cpu"}
    path.write_text(json.dumps({"build": "build/dev", "wall": 1.0, "args": args, "reads": reads}), encoding="utf-8")


def test_a_refusal_cost_compare_of_one_run_records_its_tables_ratios(tmp_path, monkeypatch, capsys):
    cost = [load(m) for m in ("global_reread_sweep", "local_bootstrap_sweep", "bootstrap_sweep", "zero_boundary_sweep",
                              "bootstrap_refusal_cost")][-1]
    run = tmp_path / "local.1.json"
    # ratios 2, 3 (before any solve, 3 helpers), 4 (the slowest in seconds), 10 (a named strip's), 5 (30 helpers)
    refusal_run(run, [refusal_read(0.02, 0.01, 3, True), refusal_read(0.03, 0.01, 3, True),
                      refusal_read(0.40, 0.10, 10), refusal_read(0.10, 0.01, 10, shape=cost.NAMED[0][1], typo="named"),
                      refusal_read(0.05, 0.01, 30), {**refusal_read(0.9, None, 7), "build": None},
                      {"sweep": "one wrong quote", "strip": 1, "boot": "local", "version": 0, "built": True}])
    monkeypatch.setenv(kit.FIGURES_ENV, str(tmp_path / "refusal_cost_local.1.jsonl"))
    cost.compare([str(run)], 3, False)
    recorded = {label: r for (_, label), [(_, r)] in figures.gather([tmp_path]).items()}
    expected = {
        "local one wrong quote": (4.0, 10.0, 10.0), "local all": (4.0, 10.0, 10.0),  # nearest-rank p90 of five
        "local 2-4 helpers": (2.5, 3.0, 3.0), "local 5-20 helpers": (7.0, 10.0, 10.0),
        "local 21-60 helpers": (5.0, 5.0, 5.0),
        "local one wrong quote before any solve": (2.5, 3.0, 3.0),
        "local one wrong quote after its solves": (5.0, 10.0, 10.0)}
    assert recorded == pytest.approx({
        **{f"{label} {what}": v for label, values in expected.items() for what, v in zip(("median", "p90", "worst"),
                                                                                          values)},
        "local one wrong quote slowest refusal": 4.0, cost.NAMED[0][3]: 10.0})
    capsys.readouterr()
    monkeypatch.setenv(kit.FIGURES_ENV, str(tmp_path / "two.1.jsonl"))
    with pytest.raises(SystemExit, match="records the figures of one run"):
        cost.compare([str(run), str(run)], 3, False)
    assert not (tmp_path / "two.1.jsonl").exists()


def test_the_garch_sweeps_report_records_its_slowest_ratios(tmp_path, monkeypatch):
    report = [load(m) for m in ("garch_vs_arch", "garch_series", "garch_reference", "garch_report")][-1]
    series = [("geometric_normal", 0, 1000, 0), ("geometric_normal", 0, 1000, 4), ("geometric_normal", 1, 20, 0),
              ("outside", 0, 200, 0), ("outside", 1, 200, 0), ("zero_heavy", 0, 2000, 0),
              ("zero_heavy", 2, 2000, 0), ("zeros", 0, 10, 0)]
    ref = {"kind": "range", "ll": 0.0, "ln_omega": 0.0, "ln_forecast": 0.0, "floor": {"ll": -1.0}, "spread": 1.0}
    refs = {report.key(*s[:3]): ref for s in series}
    fitted = {"ll": 0.0, "reported": 0.0, "kkt": 0.0, "omega": 1e-6, "alpha": 0.1, "beta": 0.8}
    fits = {
        "geometric_normal/0/1000": {**fitted, "cpu": 0.004},  # 2x
        "geometric_normal/0/1000/e+4": {**fitted, "cpu": 0.009, "retimed": 0.009, "retime_ordinary": 0.003},  # 3x
        "geometric_normal/1/20": {**fitted, "cpu": 0.0005},  # under a millisecond: no ratio
        "outside/0/200": {**fitted, "cpu": 0.0015}, "outside/1/200": {**fitted, "cpu": 0.005},
        "zero_heavy/0/2000": {**fitted, "cpu": 0.003}, "zero_heavy/2/2000": {"error": "refused"},
        "zeros/0/10": {"error": "Data series is constant"}}
    ordinary = {"1000": 0.002, "20": 0.0001, "200": 0.001, "2000": 0.002}
    monkeypatch.setenv(kit.FIGURES_ENV, str(tmp_path / "garch_sweep.1.jsonl"))
    report.report(refs, {}, [("new", "tag", "commit", fits, ordinary)], series, None)
    recorded = {label: r for (_, label), [(_, r)] in figures.gather([tmp_path]).items()}
    assert recorded == pytest.approx({
        "new geometric_normal slowest x ordinary": 3.0, "new outside slowest x ordinary": 5.0,
        "new zero_heavy slowest x ordinary": 1.5, "new outside/0 slowest x ordinary": 1.5,
        "new outside/1 slowest x ordinary": 5.0, "new zero_heavy/0/2000 x ordinary": 1.5})


def test_spread_shares_reads_each_figure_once(tmp_path, monkeypatch):
    saved = tmp_path / "figures.json"
    runs = {f"r{k}": 10.0 * (1.0 + k / 100.0) for k in range(-10, 11)}  # 0% to 10% from 10.0, two runs each
    saved.write_text(json.dumps({"c\ta": {"typical": 10.0, "values": runs}}), encoding="utf-8")
    monkeypatch.setattr(figures, "PAGE_FIGURES", {"s": [("c", "a"), ("c", "a")]})
    shares = figures.spread_shares(saved, ("s",))
    assert [round(d, 6) for _, d in shares] == [0.05, 0.08, 0.09]
    assert figures.spread_words(shares) == "half within 5%, three in four within 8%, nine in ten within 9%"


def test_the_harness_moves_are_each_pairs_ratio_in_the_harness_over_its_ratio_alone():
    harness_cost = load("harness_cost")
    saved = {"load": [2.0, 3.0], "records": {"c": [
        {"label": "a", "sides": ["orvane", "NumPy"], "harness": [1.1, 2.0], "alone": [1.0, 2.0]},
        {"label": "b", "sides": ["orvane", "NumPy"], "harness": [1.0, 2.0], "alone": [1.0, 2.0]},
        # one pair timed three times (a seed a round): the median of its timings
        *({"label": "s", "sides": ["orvane", "SciPy"], "harness": [1.0, h], "alone": [1.0, 2.0]}
          for h in (2.0, 9.0, 2.2))], "other": [
        {"label": "x", "sides": ["orvane", "NumPy"], "harness": [5.0, 1.0], "alone": [1.0, 1.0]},
        # the same timing checked under a second label: counted once
        {"label": "y", "sides": ["orvane", "NumPy"], "harness": [5.0, 1.0], "alone": [1.0, 1.0]}]}}
    moves, excess = harness_cost.harness_moves(saved)
    assert [round(m[0], 6) for m in moves] == [round(1 / 1.1 - 1, 6), 0.0, 0.1, -0.8]
    assert [round(e[0], 6) for e in excess] == [0.1, 0.0, 0.0, 0.0, 0.0, 0.1, 4.0, 0.0]


WRITE_PAGE = """# Benchmarks

## Summary

| comparison | peer | what is timed | what differs | orvane (typical) | range over runs | |
| --- | --- | --- | --- | --- | --- | --- |
| a stale row | SciPy | a search | the objective | 1.00x faster | 1.0x faster | [detail](#scipy) |

Prose of 15 swaps.

## Against the peers

### SciPy

| figure | peer / orvane |
| --- | --- |
| a, b | 2.76 (2.6 to 4.1), 237 (220
to 260) |

and 0.0698 (0.064 to 0.087) too.

## The GARCH(1,1) fit

1060 (980 to 1200)
"""

WRITE_README = f"""# Benchmarks

Before.

{figures.README_WINDOWS[0]}
Each range is made from stale runs.
{figures.README_WINDOWS[1]}

After.
"""


def write_fixture(tmp_path, monkeypatch):
    """A page, a README, a saved summary of new figures and a windows file of one range window, in tmp_path; the
    page's sections, summary table and prose numbers set to the fixture's."""
    monkeypatch.setattr(figures, "PAGE_FIGURES", SECTIONS)
    monkeypatch.setattr(figures, "SUMMARY", [("scipy", "two roads", "SciPy", "a search", "the objective",
                                              {"(plain)": [("s", "a")], "(vectorised)": [("s", "b"), ("s", "c")]})])
    monkeypatch.setattr(figures, "PAGE_NUMBERS", ["15", "1,1"])
    runs = {("s", "a"): [5.5, 5.6, 5.9], ("s", "b"): [0.98, 1.01, 1.04], ("s", "c"): [1.2, 1.3, 1.25],
            ("g", "x"): [900.0, 1000.0, 1100.0]}
    saved = {f"{c}\t{l}": {**figures.describe(r), "values": {f"/w/a run {k}": v for k, v in enumerate(r, 1)}}
             for (c, l), r in runs.items()}
    windows = {"ranges": [{"folder": "/w/a", "runs": [3, 3], "load": [1.0, 2.0]}],
               "check": {"folder": "/w/c", "runs": [1, 1], "load": [1.5, 1.5],
                         "values": {"s\ta": {"/w/c run 1": 5.7}, "s\tb": {"/w/c run 1": 1.5}}}}
    paths = {name: tmp_path / name for name in ("benchmarks.md", "README.md", "figures.json", "windows.json")}
    paths["benchmarks.md"].write_text(WRITE_PAGE, encoding="utf-8")
    paths["README.md"].write_text(WRITE_README, encoding="utf-8")
    paths["figures.json"].write_text(json.dumps(saved), encoding="utf-8")
    paths["windows.json"].write_text(json.dumps(windows), encoding="utf-8")
    return argparse.Namespace(stated=paths["figures.json"], page=paths["benchmarks.md"], readme=paths["README.md"],
                              windows=paths["windows.json"], write=False), paths


def test_the_page_written_from_a_summary_is_then_held_by_it(tmp_path, monkeypatch, capsys):
    args, paths = write_fixture(tmp_path, monkeypatch)
    assert figures.page(args) == 1  # the stale figures, row and windows sentences
    args.write = True
    assert figures.page(args) == 0, capsys.readouterr().out
    page = paths["benchmarks.md"].read_text(encoding="utf-8")
    assert "| a, b | 5.60 (5.3 to 6.0), 1.01 (0.95 to 1.1) |" in page  # a figure over two lines made one
    assert "and 1.25 (1.1 to 1.4) too." in page and "\n1000 (870 to 1200)\n" in page
    assert ("| two roads | SciPy | a search | the objective | 5.60x faster (plain); 1.01x to 1.25x faster (vectorised) "
            "| 5.3x to 6.0x faster (plain); 1.1x slower to 1.4x faster (vectorised) | [detail](#scipy) |\n\nProse of "
            "15 swaps.") in page
    assert "a stale row" not in page and page.startswith("# Benchmarks\n\n## Summary\n\n| comparison |")
    readme = paths["README.md"].read_text(encoding="utf-8")
    assert readme.startswith("# Benchmarks\n\nBefore.\n\n") and readme.endswith("\n\nAfter.\n")
    assert ("A further window, 1 run of each command at a load average of 1.5, not used to make them, put 1 of its 2 "
            "figure-runs (50%) within them.") in " ".join(readme.split())
    # written again from the same files: the same text
    figures.page(args)
    assert paths["benchmarks.md"].read_text(encoding="utf-8") == page
    assert paths["README.md"].read_text(encoding="utf-8") == readme


@pytest.mark.parametrize("change, error", [
    (lambda page: page.replace("too.", "too, and 8.00 (7.6 to 8.4)."), "SciPy: 4 figures on the page, 3 keys"),
    (lambda page: page.replace("## The GARCH(1,1) fit", "## GARCH"), "no section 'The GARCH\\(1,1\\) fit'"),
    (lambda page: page.replace("| comparison | peer |", "| what | peer |"), "no summary table on the page"),
], ids=["a figure too many", "no section", "no summary table"])
def test_a_page_the_summary_cannot_be_written_into_is_left_as_it_was(tmp_path, monkeypatch, change, error):
    args, paths = write_fixture(tmp_path, monkeypatch)
    page = change(WRITE_PAGE)
    paths["benchmarks.md"].write_text(page, encoding="utf-8")
    args.write = True
    with pytest.raises(SystemExit, match=f"cannot write the page: {error}"):
        figures.page(args)
    assert paths["benchmarks.md"].read_text(encoding="utf-8") == page
    assert paths["README.md"].read_text(encoding="utf-8") == WRITE_README


def test_a_command_run_a_second_way_records_its_figures_under_its_own_name(tmp_path, monkeypatch, capsys):
    root = tmp_path / "root"
    (root / "bench").mkdir(parents=True)
    (root / "bench" / "fake_de.py").write_text(
        "import json, os, sys\n"
        "road = ', SciPy scalar' if '--scalar' in sys.argv else ''\n"
        "with open(os.environ['ORVANE_BENCH_FIGURES'], 'a') as out:\n"
        "    out.write(json.dumps({'label': 'Rosenbrock 2' + road, 'ratio': 6.0 if road else 1.5}) + '\\n')\n",
        encoding="utf-8")
    monkeypatch.setattr(figures, "ROOT", root)
    monkeypatch.setattr(figures, "COMMANDS", [("de", "fake_de", []), ("de_scalar", "fake_de", ["--scalar"])])
    figures.run(argparse.Namespace(out=tmp_path / "runs", runs=1, core=min(os.sched_getaffinity(0)), only=None))
    assert {k: [r for _, r in v] for k, v in figures.gather([tmp_path / "runs"]).items()} == {
        ("de", "Rosenbrock 2"): [1.5], ("de_scalar", "Rosenbrock 2, SciPy scalar"): [6.0]}
