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
    """Every figure of docs/benchmarks.md as bench/figures.json gives it, its summary table and its sentences on
    load as made from bench/figures.json and bench/windows.json, and every other number of its prose as
    PAGE_NUMBERS lists it."""
    assert figures.page_problems(*shipped()) == []


def test_any_number_changed_on_a_copy_of_the_page_is_caught():
    """Each number of the page outside code (a figure, a count, a share, a load, a number of its prose), its first
    digit changed, makes the page wrong against its files."""
    page, stated, saved, windows = shipped()
    text = re.sub(r"^ {4,}\S.*$", lambda m: "\0" * len(m.group(0)), page, flags=re.M)  # code blocks: not read
    text = re.sub(r"`[^`\n]*`|\]\([^)]*\)", lambda m: "\0" * len(m.group(0)), text)
    found = list(re.finditer(r"(?<![\d.,])\d+", text))
    assert len(found) > 300
    for m in found:
        digit = page[m.start()]
        changed = page[:m.start()] + ("7" if digit != "7" else "8") + page[m.start() + 1:]
        assert figures.page_problems(changed, stated, saved, windows), page[m.start() - 40:m.end() + 20]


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
    """A row's range runs from the lowest low of its figures' ranges to the highest high, here two figures' ends."""
    monkeypatch.setattr(figures, "SUMMARY", [
        ("a", "two calls", "SciPy", "a call", "none", [("s", "x"), ("s", "y")]),
        ("b", "one call", "NumPy", "a call", "its own rule", [("s", "z")])])
    stated = {("s", "x"): (2.0, 1.8, 2.4), ("s", "y"): (0.5, 0.45, 0.6), ("s", "z"): (3.0, 2.8, 3.2)}
    assert figures.summary_rows(stated)[2:] == [
        "| two calls | SciPy | a call | none | 2.00x slower to 2.00x faster | 2.3x slower to 2.4x faster | [detail](#a) |",
        "| one call | NumPy | a call | its own rule | 3.00x faster | 2.8x to 3.2x faster | [detail](#b) |"]


def test_a_chart_row_names_the_indicators_whose_runs_lie_on_both_sides_of_1():
    keys = [("chart_vs_talib", "SMA with outputs"), ("chart_vs_talib", "EMA with outputs")]
    runs = {("chart_vs_talib", "SMA with outputs"): [0.6, 0.9], (figures.DEFAULT_STATE, "SMA with outputs"): [1.2],
            ("chart_vs_talib", "EMA with outputs"): [0.5, 0.99], (figures.DEFAULT_STATE, "EMA with outputs"): [0.8]}
    assert figures.either_way_words(keys, runs) == (
        "; near parity, faster or slower by machine and run: SMA 1.7x slower to 1.2x faster over the runs of "
        f"{figures.CHART_MACHINES}, both allocator states")
    assert figures.either_way_words(keys[1:], runs) == ""


SIMULATE_OUTPUT = """gbm, 1 asset, 10000 x 252           simulate_gbm                                     15.25
gbm, 1 asset, 10000 x 252           ratio numpy / orvane                              {one}
gbm, 10 assets rho 0.3, 1000 x 252  ratio numpy / orvane                              {ten}
"""


def test_the_lognormal_sentence_sets_the_harness_move_beside_the_processors(tmp_path):
    """Each machine's median with either harness; the harness's move (old over today's) and the processor's
    (today's there over the page's typical value)."""
    a, b = tmp_path / "a", tmp_path / "b"
    for folder, runs in ((a, {"new1": (1.40, 1.80), "old1": (1.50, 1.90)}),
                         (b, {"new1": (0.80, 1.00), "new2": (0.90, 1.10), "new3": (0.85, 2.00),
                              "old1": (0.90, 1.10), "old2": (0.99, 1.20), "old3": (0.95, 1.15)})):
        folder.mkdir()
        for name, (one, ten) in runs.items():
            (folder / f"{name}.txt").write_text(SIMULATE_OUTPUT.format(one=one, ten=ten), encoding="utf-8")
    (b / "runs.jsonl").write_text(json.dumps({"load_before": 2.04, "load_after": 3.46}) + "\n", encoding="utf-8")
    stated = {("simulate_vs_numpy", "gbm, 1 asset"): (1.0, 0.9, 1.1),
              ("simulate_vs_numpy", "gbm, 10 assets"): (1.25, 1.2, 1.3)}
    words = figures.lognormal_words(stated, [("machine A", a, "new*.txt", "old*.txt"),
                                             ("machine B", b, "new*.txt", "old*.txt")])
    assert ("on machine A (1 run of each, load not recorded), one asset 1.50 and 1.40, ten 1.90 and 1.80; on "
            "machine B (3 runs of each, medians, at a load average of 2 to 3.5), one asset 0.950 and 0.850, ten 1.15 "
            "and 1.10.") in words
    assert ("moved them by +7% and +6%, +12% and +5% (one asset and ten, machine by machine); the processor, the "
            "later harness there against this page's typical values (1.00 and 1.25), by +40% and +44%, -15% and "
            "-12%: the processor moved them most and in either direction.") in words
    with pytest.raises(ValueError, match="1 runs with today's harness, 0 with the old one"):
        figures.lognormal_words(stated, [("machine A", a, "new*.txt", "none*.txt")])


def test_the_sobol_and_de_outputs_are_read_row_by_row():
    sobol = """    d        n   ours Mcoord/s  scipy Mcoord/s scipy/orvane  ours setup ms scipy setup ms
    1  1048576           216.0            90.0         2.40          0.001          0.140
 1000     1048           654.3           253.4         2.58          0.487          0.849
"""
    assert figures.sobol_ratios(sobol) == {1: 2.40, 1000: 2.58}
    de = """problem         generations evaluations     orvane f      scipy f  orvane ms   scipy ms    ratio
Rosenbrock 2            100        3030    3.078e-10    8.177e-11      47.67      68.69     1.44
Rastrigin 10, SciPy scalar   600   90150  3.182e+01  3.438e+01  1306.78  8499.90  6.50  (the budget ends before ...)
peer checked: Rastrigin 5: SciPy's 6 defined values are numbers
"""
    assert figures.de_ratios(de) == {("Rosenbrock", 2): 1.44, ("Rastrigin", 10): 6.50}


def test_every_summary_figure_is_one_the_detailed_tables_give():
    """A figure the detail withholds (the two sides did different work: no ratio) gives the summary no ratio."""
    given = figures.page_keys()
    assert [key for *_, keys in figures.SUMMARY for key in keys if key not in given] == []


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


def test_the_bench_readme_gives_the_windows_sentences():
    _, stated, saved, windows = shipped()
    readme = " ".join((ROOT / "bench" / "README.md").read_text(encoding="utf-8").split())
    for sentence in (figures.held_out_words(stated, windows), figures.moves_words(saved, windows),
                     figures.harness_counts_words(figures.harness_cost_runs())):
        assert " ".join(sentence.split()) in readme


def test_the_other_processor_sentences_read_the_committed_runs():
    stated = figures.stated_figures(ROOT / "bench" / "figures.json")
    windows = sorted(p for p in figures.OTHER_PROCESSOR.iterdir() if p.is_dir())
    assert [figures._window_runs(w) for w in windows] == [[3, 3], [3, 3], [1, 1]]
    words = figures.other_processor_words(stated)
    for w in windows:  # each window's share, counted here from its runs
        within, counted, _, _, _ = figures.other_processor_moves(stated, w)
        assert 0 < counted and f"{within} of the {counted} runs of its figures" in words
    assert words.startswith('On a machine of another processor (`lscpu`: "Intel(R) Xeon(R) Processor")')


@pytest.mark.parametrize("command, label, name", [
    ("random_vs_numpy", "one uniform a call", "one uniform per Python call"),
    ("chart_vs_talib_default", "SMA call alone", "chart indicators, the call alone, glibc's default state"),
    ("garch_vs_arch_cpu", "100,000 returns", "a GARCH(1,1) fit, CPU time"),
    ("chart_vs_talib", "SMA, timed rounds", "chart indicators, outputs read back"),  # a timing, not a figure
], ids=["a figure", "a second way", "the CPU-time fit", "a timing of several figures"])
def test_a_figure_or_timing_is_named_by_its_comparison(command, label, name):
    assert figures.comparison_of(command, label) == name


def test_the_harness_moves_are_each_pairs_ratio_in_the_harness_over_its_ratio_alone(monkeypatch):
    saved = {"load": [2.0, 3.0], "records": {"c": [
        {"label": "a", "sides": ["orvane", "NumPy"], "harness": [1.1, 2.0], "alone": [1.0, 2.0]},
        {"label": "b", "sides": ["orvane", "NumPy"], "harness": [1.0, 2.0], "alone": [1.0, 2.0]},
        # one pair timed three times (a seed a round): the median of its timings
        *({"label": "s", "sides": ["orvane", "SciPy"], "harness": [1.0, h], "alone": [1.0, 2.0]}
          for h in (2.0, 9.0, 2.2))], "other": [
        {"label": "x", "sides": ["orvane", "NumPy"], "harness": [5.0, 1.0], "alone": [1.0, 1.0]},
        # the same timing checked under a second label: counted once
        {"label": "y", "sides": ["orvane", "NumPy"], "harness": [5.0, 1.0], "alone": [1.0, 1.0]}]}}
    moves, excess = figures.harness_moves(saved)
    assert [round(m[0], 6) for m in moves] == [round(1 / 1.1 - 1, 6), 0.0, 0.1, -0.8]
    assert [round(e[0], 6) for e in excess] == [0.1, 0.0, 0.0, 0.0, 0.0, 0.1, 4.0, 0.0]


def cost_run(load, moves):
    """A harness_cost.py run of command "c": one pair a label, orvane's time 1 in both, NumPy's 1 alone and
    1 + move in the harness (the figure's move), and the single-call pair's sides each 10% slower in the harness."""
    records = [{"label": label, "sides": ["orvane", "NumPy"], "harness": [1.0, 1.0 + m], "alone": [1.0, 1.0]}
               for label, m in moves.items()]
    records.append({"label": "one uniform a call", "sides": ["orvane", "NumPy"], "harness": [1.1, 2.2],
                    "alone": [1.0, 2.0]})
    return {"load": load, "records": {"c": records}}


def test_the_page_names_the_figures_the_harness_moved_past_5_percent_the_same_way_in_every_run(monkeypatch):
    monkeypatch.setattr(figures, "PAGE_FIGURES", {"s": [("c", l) for l in "abcde"]})
    monkeypatch.setattr(figures, "HARNESS_SINGLE", ("c", "one uniform a call"))
    runs = [cost_run([0.5, 1.0], {"a": 0.08, "b": 0.06, "c": -0.07, "d": 0.02, "e": 0.20}),
            cost_run([1.0, 2.0], {"a": 0.09, "b": 0.04, "c": -0.06, "d": 0.30, "e": -0.20})]
    words = figures.harness_words(runs)
    # a and c past 5% in both runs, the same way; b within 5% once, d within once, e the other way; the single
    # call's pair moves by nil (both its sides 10% slower)
    assert words.endswith("(at a load average of 0.5 to 1 and 1 to 2), the figures of the page's commands that moved "
                          "by more than 5% from the calls alone to the harness in every run, the same way (each run's "
                          "move of the time of the side named over orvane's, above 0 in orvane's favour): c (a, "
                          "NumPy), +8% and +9%; c (c, NumPy), -7% and -6%."), words
    assert "(one uniform a call, each side in the harness against alone: NumPy +10% and +10%, orvane +10% and +10%)" \
        in words
    counts = figures.harness_counts_words(runs)
    assert counts == ("Of the figures of the page's commands, the ones that moved from the calls alone to the harness "
                      "by 3% or less and by 5% or less: run 1 (at a load average of 0.5 to 1) 2 and 2 of 6; run 2 "
                      "(at a load average of 1 to 2) 1 and 2 of 6."), counts


SOBOL_ROWS = """    d        n   ours Mcoord/s  scipy Mcoord/s scipy/orvane  ours setup ms scipy setup ms
    1  1048576           216.0            90.0         {one:.2f}          0.001          0.140
 1000     1048           654.3           253.4         {thousand:.2f}          0.487          0.849
"""


def test_the_harness_change_names_the_page_figures_whose_runs_lie_apart_past_5_percent(tmp_path, monkeypatch):
    monkeypatch.setattr(figures, "PAGE_FIGURES", {"s": [("bond_vs_peers", l) for l in "abcd"]
                                                 + [("sobol_vs_scipy", "dimension 1")]})
    # a: apart, -10%; b: apart but 4%; c: -20% but the runs overlap; d: +8%, apart; the Sobol row: its own sentence
    runs = {"old": [{"a": 2.0, "b": 1.0, "c": 1.0, "d": 1.0, "dimension 1": 2.0},
                    {"a": 2.1, "b": 1.01, "c": 0.7, "d": 1.01, "dimension 1": 2.0}],
            "new": [{"a": 1.8, "b": 1.04, "c": 0.8, "d": 1.08, "dimension 1": 3.0},
                    {"a": 1.85, "b": 1.05, "c": 0.75, "d": 1.1, "dimension 1": 3.0}]}
    for side, passes in runs.items():
        for k, figures_of in enumerate(passes, 1):
            folder = tmp_path / f"{side}-p{k}"
            folder.mkdir()
            command = {key: v for key, v in figures_of.items() if key != "dimension 1"}
            (folder / "bond_vs_peers.1.jsonl").write_text(
                "".join(json.dumps({"label": key, "ratio": v}) + "\n" for key, v in command.items()))
            (folder / "sobol_vs_scipy.2.jsonl").write_text(json.dumps({"label": "dimension 1", "ratio": 2.0}) + "\n")
            (folder / "runs.jsonl").write_text(json.dumps({"load_before": 1.0 + k, "load_after": 2.5}) + "\n")
    moved = figures.harness_change_moves(tmp_path)
    assert [(round(m, 4), key[1]) for m, key, _, _ in moved] == [(round(1.825 / 2.05 - 1, 4), "a"),
                                                                 (round(1.09 / 1.005 - 1, 4), "d")]
    (tmp_path / "sobol").mkdir()
    for side, (one, thousand) in (("old", (2.0, 2.5)), ("new", (2.1, 4.0))):
        for state in ("kept", "default"):
            (tmp_path / "sobol" / f"{side}-{state}.1.txt").write_text(SOBOL_ROWS.format(one=one, thousand=thousand))
    words = figures.harness_change_words(tmp_path)
    assert ("(the same module, up to 2 runs of each command with each harness, alternating, at a load average of 2 "
            "to 3), the page's figures whose runs lie apart and moved by more than 5%, the old harness's median "
            "first: a 10-year bond (a), 2.05 and 1.83 (-11.0%); a 10-year bond (d), 1.00 and 1.09 (+8.5%).") in words, words
    assert words.endswith("with memory kept, 2.00 to 2.00, 2.50 to 2.50 with the old and 2.10 to 2.10, 4.00 to 4.00 "
                          "with the present one; in glibc's default state, 2.00 to 2.00, 2.50 to 2.50 with the old "
                          "and 2.10 to 2.10, 4.00 to 4.00 with the present one."), words
