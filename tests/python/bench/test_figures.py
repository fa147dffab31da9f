"""bench/figures.py: a figure in the page's form, the saved summary, new runs against stated ranges, and the
figures of docs/benchmarks.md against bench/figures.json."""
import argparse
import json

import pytest

from bench_modules import ROOT, load

figures = load("figures")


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
    figures.summary(argparse.Namespace(folders=[tmp_path / "idle", tmp_path / "busy"], save=saved, page=False))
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


def test_page_exits_1_naming_the_key_of_a_figure_that_differs(tmp_path, capsys, monkeypatch):
    page = tmp_path / "page.md"
    page.write_text(PAGE, encoding="utf-8")
    stated = tmp_path / "figures.json"
    entries = {**STATED, ("s", "a"): (2.77, 2.6, 4.1)}
    stated.write_text(json.dumps({f"{c}\t{l}": dict(zip(("typical", "low", "high"), v))
                                  for (c, l), v in entries.items()}), encoding="utf-8")
    monkeypatch.setattr(figures, "PAGE_FIGURES", SECTIONS)
    assert figures.page(argparse.Namespace(stated=stated, page=page)) == 1
    out = capsys.readouterr().out
    assert "mismatch in SciPy: page 2.76 (2.6 to 4.1), summary 2.77 (2.6 to 4.1), key ('s', 'a')" in out
    entries[("s", "a")] = (2.76, 2.6, 4.1)
    stated.write_text(json.dumps({f"{c}\t{l}": dict(zip(("typical", "low", "high"), v))
                                  for (c, l), v in entries.items()}), encoding="utf-8")
    assert figures.page(argparse.Namespace(stated=stated, page=page)) == 0


def test_every_figure_of_the_page_is_the_shipped_summarys():
    """docs/benchmarks.md's figures, in the sections of PAGE_FIGURES, each as bench/figures.json gives it."""
    shipped = ROOT / "bench" / "figures.json"
    assert shipped.exists(), "bench/figures.json is missing: make it with figures.py summary ... --save"
    stated = figures.stated_figures(shipped)
    page = (ROOT / "docs" / "benchmarks.md").read_text(encoding="utf-8")
    assert [row for row in figures.page_mismatches(page, figures.PAGE_FIGURES, stated) if row[4] is not None] == []
