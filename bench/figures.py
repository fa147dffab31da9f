"""Runs the comparison commands of docs/benchmarks.md several times and sets their figures side by side.

Each command records the ratios it prints (bench/benchkit.py's record_figure) into a file of this run; `summary`
reads any number of run folders and prints, figure by figure, the number of runs, the median (the page's typical
value), the lowest and highest run, the largest distance of a run from the median, as a percentage of it, and the
figure as the page gives it (`237 (220 to 260)`); with `--page`, only the figures the page gives. `check` reads new
runs against the typical values and ranges of a summary saved with `--save` (or of a file holding only those), names
each run outside its range, and ends with the share of runs within them. `page` holds the figures of
docs/benchmarks.md's sections in PAGE_FIGURES against a saved summary, and fails on a figure of the page in no
such section. The sweeps of SWEEPS (the refusal costs, the GARCH sweep's hard series) run only where `run --only`
names them; `summary --save FILE --merge` puts their figures into a saved summary, keeping the others.

    bench/.peers/bin/python bench/figures.py run --out /tmp/figures/idle --runs 3 --core 7
    bench/.peers/bin/python bench/figures.py run --out /tmp/figures/busy --runs 3 --core 7 --only chart_vs_talib
    bench/.peers/bin/python bench/figures.py summary /tmp/figures/idle /tmp/figures/busy --page --save bench/figures.json
    bench/.peers/bin/python bench/figures.py run --out /tmp/figures/sweeps --runs 3 --core 6 --only refusal_cost_local
    bench/.peers/bin/python bench/figures.py summary /tmp/figures/sweeps --page --save bench/figures.json --merge
    bench/.peers/bin/python bench/figures.py check bench/figures.json /tmp/figures/new
    bench/.peers/bin/python bench/figures.py page bench/figures.json

`run` pins every command to the core given (taskset), one command after another, and keeps each command's output
beside its figures (SCRIPT.RUN.txt; a sweep's own files beside them, SWEEP.RUN.*). A command that fails is reported
and the runs go on.
"""

import argparse
import json
import math
import os
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

from benchkit import FIGURES_ENV, ROOT, format_ratio

# The page's commands, as docs/benchmarks.md gives them: (name, script, arguments); the build is build/dev, or
# build/bench where named. The first twenty are the comparisons with the peers (the chart's in both allocator
# states), the last two the library alone and the GARCH fit's CPU-time comparison.
COMMANDS = [
    ("minimize_vs_scipy", "minimize_vs_scipy", ["--repeat", "20"]),
    ("de_python_vs_scipy", "de_python_vs_scipy", ["--repeat", "5"]),
    ("global_vs_scipy", "global_vs_scipy", ["--build", "build/bench", "--seeds", "5"]),
    ("sobol_vs_scipy", "sobol_vs_scipy", ["--repeat", "15"]),
    ("random_vs_numpy", "random_vs_numpy", ["--n", "10000000", "--repeat", "5"]),
    ("simulate_vs_numpy", "simulate_vs_numpy", ["--repeat", "7"]),
    ("inflation_vs_scipy", "inflation_vs_scipy", ["--repeat", "50"]),
    ("yoy_strip_vs_scipy", "yoy_strip_vs_scipy", ["--repeat", "20"]),
    ("bootstrap_vs_peers", "bootstrap_vs_peers", ["--repeat", "30"]),
    ("cds_vs_financepy", "cds_vs_financepy", ["--repeat", "20"]),
    ("bond_vs_peers", "bond_vs_peers", ["--repeat", "5", "--calls", "2000"]),
    ("capfloor_vs_peers", "capfloor_vs_peers", ["--repeat", "200"]),
    ("swaption_vs_peers", "swaption_vs_peers", ["--repeat", "50"]),
    ("sabr_vs_peers", "sabr_vs_peers", []),
    ("equity_vs_peers", "equity_vs_peers", ["--repeat", "7"]),
    ("heston_vs_financepy", "heston_vs_financepy", ["--repeat", "7"]),
    ("gjr_variance_vs_peers", "gjr_variance_vs_peers", ["--repeat", "5"]),
    ("chart_vs_talib", "chart_vs_talib", ["--repeat", "10", "--bars", "1000000"]),
    ("chart_vs_talib_default", "chart_vs_talib", ["--repeat", "10", "--bars", "1000000", "--allocator", "default"]),
    ("garch_vs_arch", "garch_vs_arch", ["--repeat", "3", "--clock", "wall", "--sweep", "0"]),
    ("local_bootstrap_refusal", "local_bootstrap_refusal", []),
    ("garch_vs_arch_cpu", "garch_vs_arch", ["--no-reference", "--repeat", "5", "--clock", "cpu"]),
]

# The page's sweeps, each run of which is a command whose output file a second step reads: (name, script, steps),
# each step the script's arguments, "{out}" standing for this run's own scratch path (RUN_FOLDER/NAME.K) and
# "{core}" for the core given to `run`. Every step runs pinned to that core with $ORVANE_BENCH_FIGURES set, and the
# step that reads the run records its figures: bootstrap_refusal_cost.py's compare of the run's one file, the GARCH
# sweep's report of the run's own fits (the sweep's reference, computed once, is shared in /tmp/garch-sweep). A
# sweep takes many minutes: `run` runs them only where --only names them.
GARCH_KINDS = ("geometric_normal,geometric_t3,geometric_alternating,quiet_floor,quiet_burst,quiet_busy,busy_quiet,"
               "zero_heavy,outside,independent,zeros")
SWEEPS = [
    ("refusal_cost_local", "bootstrap_refusal_cost", [
        ["run", "--out", "{out}.json", "--boots", "local", "--sample", "0.3", "--jobs", "1", "--cores", "{core}"],
        ["compare", "{out}.json"]]),
    ("refusal_cost_global", "bootstrap_refusal_cost", [
        ["run", "--out", "{out}.json", "--boots", "square,lsq", "--sample", "0.15", "--count", "500", "--jobs", "1",
         "--cores", "{core}"],
        ["compare", "{out}.json"]]),
    ("garch_sweep", "garch_sweep", [
        ["--build", "new=build/dev", "--jobs", "1", "--cache", "{out}.fits.json", "--report", "{out}.md",
         "--misses", "{out}.misses.txt", "--kinds", GARCH_KINDS]]),
]

CHART_INDICATORS = ("SMA", "EMA", "RSI", "Bollinger bands", "MACD", "ATR", "ADX", "Williams %R", "OBV")

# The figures of docs/benchmarks.md that come from these commands, section by section: the section's heading (its
# title, without the #s), then the (command, label) key of each figure `TYPICAL (LOW to HIGH)` in it, in the page's
# order. `page` and tests/python/bench/test_figures.py hold the page to a saved summary by this table. For example:
#     "SciPy and NumPy": [("minimize_vs_scipy", "rosen2 Nelder-Mead"), ("minimize_vs_scipy", "rosen2 BFGS"), ...],
PAGE_FIGURES = {
    'SciPy and NumPy': [
        ('minimize_vs_scipy', 'rosen2 Nelder-Mead'),
        ('minimize_vs_scipy', 'rosen2 BFGS'),
        ('minimize_vs_scipy', 'rosen2 L-BFGS-B'),
        ('minimize_vs_scipy', 'rosen2 SLSQP'),
        ('minimize_vs_scipy', 'rosen10 L-BFGS-B'),
        ('minimize_vs_scipy', 'rosen10 SLSQP'),
        ('minimize_vs_scipy', 'quadratic20 BFGS'),
        ('minimize_vs_scipy', 'quadratic20 L-BFGS-B'),
        ('minimize_vs_scipy', 'quadratic20 SLSQP'),
        ('minimize_vs_scipy', 'bounded8 L-BFGS-B'),
        ('minimize_vs_scipy', 'bounded8 SLSQP'),
        ('minimize_vs_scipy', 'equality6 SLSQP'),
        ('de_python_vs_scipy', 'Rosenbrock 2'),
        ('de_python_vs_scipy', 'Rosenbrock 5'),
        ('de_python_vs_scipy', 'Rosenbrock 10'),
        ('de_python_vs_scipy', 'Rastrigin 2'),
        ('de_python_vs_scipy', 'Rastrigin 5'),
        ('de_python_vs_scipy', 'Rastrigin 10'),
        ('global_vs_scipy', 'Rastrigin 2 fixed budget'),
        ('global_vs_scipy', 'Rastrigin 5 fixed budget'),
        ('global_vs_scipy', 'Rastrigin 10 fixed budget'),
        ('global_vs_scipy', 'Rosenbrock 2 fixed budget'),
        ('global_vs_scipy', 'Rosenbrock 5 fixed budget'),
        ('global_vs_scipy', 'Rosenbrock 10 fixed budget'),
        ('global_vs_scipy', 'Rastrigin 2 own rule, same settings'),
        ('global_vs_scipy', 'Rastrigin 5 own rule, same settings'),
        ('global_vs_scipy', 'Rastrigin 10 own rule, same settings'),
        ('global_vs_scipy', 'Rosenbrock 2 own rule, same settings'),
        ('global_vs_scipy', 'Rosenbrock 5 own rule, same settings'),
        ('global_vs_scipy', 'Rosenbrock 10 own rule, same settings'),
        ('global_vs_scipy', 'Rastrigin 2 own rule, SciPy defaults'),
        ('global_vs_scipy', 'Rastrigin 5 own rule, SciPy defaults'),
        ('global_vs_scipy', 'Rosenbrock 2 own rule, SciPy defaults'),
        ('global_vs_scipy', 'Rosenbrock 5 own rule, SciPy defaults'),
        ('sobol_vs_scipy', 'dimension 1'),
        ('sobol_vs_scipy', 'dimension 10'),
        ('sobol_vs_scipy', 'dimension 100'),
        ('sobol_vs_scipy', 'dimension 1000'),
        ('random_vs_numpy', 'uniforms in a batch'),
        ('random_vs_numpy', 'Gaussians in a batch (polar)'),
        ('random_vs_numpy', 'Gaussian sequences, dimension 1'),
        ('random_vs_numpy', 'Gaussian sequences, dimension 100'),
        ('random_vs_numpy', 'one uniform a call'),
        ('simulate_vs_numpy', 'gbm, 1 asset'),
        ('simulate_vs_numpy', 'gbm, 10 assets'),
        ('inflation_vs_scipy', 'new curve'),
        ('inflation_vs_scipy', 'after a quote moves'),
        ('yoy_strip_vs_scipy', 'strip'),
        ('yoy_strip_vs_scipy', 'price surface and strip'),
    ],
    'financepy': [
        ('bootstrap_vs_peers', 'build'),
        ('bootstrap_vs_peers', 're-bootstrap'),
        ('bootstrap_vs_peers', 'npv'),
        ('bootstrap_vs_peers', 'build in a block'),
        ('bootstrap_vs_peers', 're-bootstrap in a block'),
        ('bootstrap_vs_peers', 'npv in a block'),
        ('cds_vs_financepy', 'fresh'),
        ('cds_vs_financepy', 'move'),
        ('bond_vs_peers', 'clean price from yield'),
        ('bond_vs_peers', 'yield from clean price'),
        ('bond_vs_peers', 'z-spread from clean price'),
        ('bond_vs_peers', 'accrued'),
        ('capfloor_vs_peers', 'cap'),
        ('swaption_vs_peers', 'black'),
        ('swaption_vs_peers', 'jamshidian'),
        ('swaption_vs_peers', 'bermudan 100'),
        ('swaption_vs_peers', 'bermudan 500'),
        ('swaption_vs_peers', 'bermudan 1000'),
        ('swaption_vs_peers', 'bermudan 2000'),
        ('swaption_vs_peers', 'hw calibration'),
        ('sabr_vs_peers', 'volatility'),
        ('equity_vs_peers', 'analytic'),
        ('equity_vs_peers', 'fd 100x100'),
        ('equity_vs_peers', 'fd 200x200'),
        ('equity_vs_peers', 'fd 800x800'),
        ('equity_vs_peers', 'mc vs financepy'),
        ('equity_vs_peers', 'mc vs numpy'),
        ('equity_vs_peers', 'mc vs numpy default_rng'),
        ('equity_vs_peers', 'lsmc'),
        ('heston_vs_financepy', 'analytic'),
        ('heston_vs_financepy', 'cos'),
        ('heston_vs_financepy', 'exp fitting'),
        ('heston_vs_financepy', 'calibration'),
        ('gjr_variance_vs_peers', 'gjr mc'),
        ('gjr_variance_vs_peers', 'var repl'),
    ],
    'TA-Lib and arch': [
        ('chart_vs_talib', 'SMA with outputs'),
        ('chart_vs_talib', 'EMA with outputs'),
        ('chart_vs_talib', 'RSI with outputs'),
        ('chart_vs_talib_default', 'SMA with outputs'),
        ('chart_vs_talib_default', 'EMA with outputs'),
        ('chart_vs_talib_default', 'RSI with outputs'),
        ('chart_vs_talib', 'Bollinger bands with outputs'),
        ('chart_vs_talib', 'MACD with outputs'),
        ('chart_vs_talib', 'ATR with outputs'),
        ('chart_vs_talib_default', 'Bollinger bands with outputs'),
        ('chart_vs_talib_default', 'MACD with outputs'),
        ('chart_vs_talib_default', 'ATR with outputs'),
        ('chart_vs_talib', 'ADX with outputs'),
        ('chart_vs_talib', 'Williams %R with outputs'),
        ('chart_vs_talib', 'OBV with outputs'),
        ('chart_vs_talib_default', 'ADX with outputs'),
        ('chart_vs_talib_default', 'Williams %R with outputs'),
        ('chart_vs_talib_default', 'OBV with outputs'),
        ('chart_vs_talib', 'SMA call alone'),
        ('chart_vs_talib', 'EMA call alone'),
        ('chart_vs_talib', 'RSI call alone'),
        ('chart_vs_talib_default', 'SMA call alone'),
        ('chart_vs_talib_default', 'EMA call alone'),
        ('chart_vs_talib_default', 'RSI call alone'),
        ('chart_vs_talib', 'Bollinger bands call alone'),
        ('chart_vs_talib', 'MACD call alone'),
        ('chart_vs_talib', 'ATR call alone'),
        ('chart_vs_talib_default', 'Bollinger bands call alone'),
        ('chart_vs_talib_default', 'MACD call alone'),
        ('chart_vs_talib_default', 'ATR call alone'),
        ('chart_vs_talib', 'ADX call alone'),
        ('chart_vs_talib', 'Williams %R call alone'),
        ('chart_vs_talib', 'OBV call alone'),
        ('chart_vs_talib_default', 'ADX call alone'),
        ('chart_vs_talib_default', 'Williams %R call alone'),
        ('chart_vs_talib_default', 'OBV call alone'),
        ('garch_vs_arch', '2,500 returns'),
        ('garch_vs_arch', '100,000 returns'),
    ],
    'A long strip refused by the local bootstrap': [
        ('local_bootstrap_refusal', '300 quotes 5.0% -> 0.5%'),
        ('local_bootstrap_refusal', '150 quotes 5.0% -> 0.5%'),
    ],
    'What a local refusal costs': [
        ('refusal_cost_local', 'local one wrong quote median'),
        ('refusal_cost_local', 'local one wrong quote p90'),
        ('refusal_cost_local', 'local one wrong quote worst'),
        ('refusal_cost_local', 'local zero boundary median'),
        ('refusal_cost_local', 'local zero boundary p90'),
        ('refusal_cost_local', 'local zero boundary worst'),
        ('refusal_cost_local', 'local noisy market median'),
        ('refusal_cost_local', 'local noisy market p90'),
        ('refusal_cost_local', 'local noisy market worst'),
        ('refusal_cost_local', 'local noisy market before any solve median'),
        ('refusal_cost_local', 'local noisy market before any solve p90'),
        ('refusal_cost_local', 'local noisy market before any solve worst'),
        ('refusal_cost_local', 'local noisy market after its solves median'),
        ('refusal_cost_local', 'local noisy market after its solves p90'),
        ('refusal_cost_local', 'local noisy market after its solves worst'),
        ('refusal_cost_local', 'local one wrong quote before any solve median'),
        ('refusal_cost_local', 'local one wrong quote before any solve p90'),
        ('refusal_cost_local', 'local one wrong quote before any solve worst'),
        ('refusal_cost_local', 'local one wrong quote after its solves median'),
        ('refusal_cost_local', 'local one wrong quote after its solves p90'),
        ('refusal_cost_local', 'local one wrong quote after its solves worst'),
        ('refusal_cost_local', 'local zero boundary before any solve median'),
        ('refusal_cost_local', 'local zero boundary before any solve p90'),
        ('refusal_cost_local', 'local zero boundary before any solve worst'),
        ('refusal_cost_local', 'local zero boundary after its solves median'),
        ('refusal_cost_local', 'local zero boundary after its solves p90'),
        ('refusal_cost_local', 'local zero boundary after its solves worst'),
        ('refusal_cost_local', 'local 2-4 helpers median'),
        ('refusal_cost_local', 'local 2-4 helpers p90'),
        ('refusal_cost_local', 'local 2-4 helpers worst'),
        ('refusal_cost_local', 'local 5-20 helpers median'),
        ('refusal_cost_local', 'local 5-20 helpers p90'),
        ('refusal_cost_local', 'local 5-20 helpers worst'),
        ('refusal_cost_local', 'local 21-60 helpers median'),
        ('refusal_cost_local', 'local 21-60 helpers p90'),
        ('refusal_cost_local', 'local 21-60 helpers worst'),
        ('refusal_cost_local', 'local 61-240 helpers median'),
        ('refusal_cost_local', 'local 61-240 helpers p90'),
        ('refusal_cost_local', 'local 61-240 helpers worst'),
        ('refusal_cost_local', '50 annual swaps, the 25Y at 0.001'),
        ('refusal_cost_local', '35 swaps to 59Y, a quote /100'),
        ('refusal_cost_local', 'local one wrong quote slowest refusal'),
    ],
    'What a refused global fit costs': [
        ('refusal_cost_global', 'square one wrong quote median'),
        ('refusal_cost_global', 'square one wrong quote p90'),
        ('refusal_cost_global', 'square one wrong quote worst'),
        ('refusal_cost_global', 'square 61-240 helpers median'),
        ('refusal_cost_global', 'square 61-240 helpers p90'),
        ('refusal_cost_global', 'square 61-240 helpers worst'),
        ('refusal_cost_global', 'lsq one wrong quote median'),
        ('refusal_cost_global', 'lsq one wrong quote p90'),
        ('refusal_cost_global', 'lsq one wrong quote worst'),
        ('refusal_cost_global', 'least-squares re-read strip, a quote points off'),
        ('refusal_cost_global', 'least-squares 10Y typo strip'),
        ('refusal_cost_global', 'square: 240 monthly OIS, one at 1e300'),
        ('refusal_cost_global', 'square: 120 monthly OIS, one at 1e300'),
    ],
    'Against arch, and zero-heavy returns': [
        ('garch_vs_arch_cpu', '2,500 returns'),
        ('garch_vs_arch_cpu', '100,000 returns'),
        ('garch_vs_arch_cpu', 'zero-heavy 100,000, middle 90% zero'),
        ('garch_vs_arch_cpu', 'zero-heavy 100,000, middle half zero'),
        ('garch_vs_arch_cpu', 'zero-heavy 100,000, first 90% zero'),
        ('garch_vs_arch_cpu', 'zero-heavy 2,000, middle 90% zero'),
        ('garch_vs_arch_cpu', 'zero-heavy 2,000, middle half zero'),
        ('garch_vs_arch_cpu', 'zero-heavy 2,000, first 90% zero'),
        ('garch_vs_arch_cpu', 'zero-heavy 100,000, burst, then zeros (refused)'),
        ('garch_vs_arch_cpu', 'zero-heavy 2,000, burst, then zeros (refused)'),
    ],
    'Hard series': [
        ('garch_sweep', 'new geometric_normal slowest x ordinary'),
        ('garch_sweep', 'new geometric_t3 slowest x ordinary'),
        ('garch_sweep', 'new geometric_alternating slowest x ordinary'),
        ('garch_sweep', 'new quiet_floor slowest x ordinary'),
        ('garch_sweep', 'new quiet_burst slowest x ordinary'),
        ('garch_sweep', 'new quiet_busy slowest x ordinary'),
        ('garch_sweep', 'new busy_quiet slowest x ordinary'),
        ('garch_sweep', 'new outside/0 slowest x ordinary'),
        ('garch_sweep', 'new outside/9 slowest x ordinary'),
        ('garch_sweep', 'new outside/10 slowest x ordinary'),
        ('garch_sweep', 'new outside/11 slowest x ordinary'),
        ('garch_sweep', 'new outside/12 slowest x ordinary'),
        ('garch_sweep', 'new outside/14 slowest x ordinary'),
        ('garch_sweep', 'new outside/15 slowest x ordinary'),
        ('garch_sweep', 'new outside/13 slowest x ordinary'),
        ('garch_sweep', 'new outside/4 slowest x ordinary'),
        ('garch_sweep', 'new outside/5 slowest x ordinary'),
        ('garch_sweep', 'new 100,000 returns slowest x ordinary'),
        ('garch_sweep', 'new zero_heavy/0/2000 x ordinary'),
        ('garch_sweep', 'new zero_heavy/1/2000 x ordinary'),
        ('garch_sweep', 'new zero_heavy/2/2000 x ordinary'),
        ('garch_sweep', 'new zero_heavy/3/2000 x ordinary'),
        ('garch_sweep', 'new zero_heavy/0/100000 x ordinary'),
        ('garch_sweep', 'new zero_heavy/1/100000 x ordinary'),
        ('garch_sweep', 'new zero_heavy/2/100000 x ordinary'),
        ('garch_sweep', 'new zero_heavy/3/100000 x ordinary'),
    ],
}


# The numbers of docs/benchmarks.md's prose that no command measures, in the page's order (prose_numbers): the
# inputs of its comparisons (sizes, counts of quotes, steps), their settings, and the first build's example, said
# once as one run's. `page` and the page's test hold the prose to this list, so that a changed number fails.
PAGE_NUMBERS = ['8', '5', '8', '3.11.7', '2.3.5', '1.16.3', '1.1.2', '0.8.3', '9.0.0', '85', '167', '1', '1', '32', '1',
                '2', '10', '20', '8', '6', '10', '50', '2', '5', '10', '2', '5', '10', '2', '5', '10', '2', '5', '10',
                '2', '5', '10', '2', '5', '10', '1', '0.7', '2', '5', '2', '5', '10', '10', '2', '20', '1', '10', '100',
                '1000', '10', '7', '53', '32', '1', '100', '19937', '1', '10,000', '252', '10', '0.3', '1,000', '252',
                '15', '5', '5', '15', '0.8', '0.9', '1', '5', '1', '5', '10', '10', '5', '5', '3', '10', '1000', '1',
                '3', '15', '10', '1', '10', '6', '5', '10', '0.13', '10', '1', '5', '100', '100', '500', '1000', '2000',
                '10', '100', '100', '200', '200', '800', '800', '64', '100,000', '20,000', '50', '15', '252', '10,000',
                '34', '10', '6', '0', '1,1', '2,500', '100,000', '1,1', '1', '500', '10', '1', '300', '5', '0.5', '300',
                '150', '0.3', '20', '60', '3', '30', '90', '2', '4', '5', '20', '21', '60', '61', '240', '6', '50',
                '25', '0.001', '35', '59', '13', '0', '1', '90', '61', '240', '13', '10', '240', '1e300', '120', '1,1',
                '5', '2,500', '1,1', '0.02', '0.08', '0.9', '100,000', '1,1', '2,500', '100,000', '90', '90', '0',
                '100,000', '90', '90', '2,000', '100,000', '2,000', '2.5', '10', '2.5', '1.2', '1.2', '1.1', '100,000',
                '100,000', '100,000', '2,000', '90', '0', '90', '90', '1e-8', '0', '100,000', '460', '553', '17', '84']


def steps_of(name, out, core):
    """The command lines of one run of a command or sweep `name` (see COMMANDS and SWEEPS), pinned to `core`, its
    scratch path `out` put in the sweep's arguments."""
    for command, script, extra in COMMANDS:
        if command == name:
            return [["taskset", "-c", str(core), sys.executable, str(ROOT / "bench" / f"{script}.py"), *extra]]
    for sweep, script, steps in SWEEPS:
        if sweep == name:
            return [["taskset", "-c", str(core), sys.executable, str(ROOT / "bench" / f"{script}.py"),
                     *(a.replace("{out}", str(out)).replace("{core}", str(core)) for a in step)] for step in steps]
    raise KeyError(name)


def run(args):
    out = Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)
    names = [name for name, _, _ in COMMANDS + SWEEPS]
    for only in args.only or []:
        if only not in names:
            sys.exit(f"figures: no command or sweep {only!r} (one of {', '.join(names)})")
    chosen = args.only or [name for name, _, _ in COMMANDS]
    first = 1 + max((int(p.name.split(".")[1]) for p in out.glob("*.*.jsonl")), default=0)
    for k in range(first, first + args.runs):
        for name in chosen:
            figures = out / f"{name}.{k}.jsonl"
            log = out / f"{name}.{k}.txt"
            started = time.time()
            load = os.getloadavg()[0]
            with open(log, "w", encoding="utf-8") as stdout:
                for command in steps_of(name, out / f"{name}.{k}", args.core):
                    done = subprocess.run(command, cwd=ROOT, stdout=stdout, stderr=subprocess.STDOUT,
                                          env={**os.environ, FIGURES_ENV: str(figures)})
                    if done.returncode:
                        break
            seconds = time.time() - started
            with open(out / "runs.jsonl", "a", encoding="utf-8") as runs:
                runs.write(json.dumps({"script": name, "run": k, "exit": done.returncode, "seconds": seconds,
                                       "load_before": load, "load_after": os.getloadavg()[0],
                                       "core": args.core, "started": started}) + "\n")
            status = "" if done.returncode == 0 else f"  FAILED (exit {done.returncode}; see {log})"
            print(f"run {k} {name}: {seconds:.0f} s, load {load:.1f}{status}", flush=True)


def gather(folders):
    """{(script, label): [(run, ratio or None), ...]} over every figures file of the folders, in file order; a run
    is named by its folder and number ("/tmp/figures/new run 2")."""
    values = {}
    for folder in folders:
        for path in sorted(Path(folder).glob("*.*.jsonl"), key=_file_order):
            if path.name == "runs.jsonl":
                continue
            name, number = path.name.split(".")[:2]
            seen = set()
            for line in path.read_text(encoding="utf-8").splitlines():
                record = json.loads(line)
                key = (name, record["label"])
                if key in seen:
                    sys.exit(f"figures: {path} records {key} twice: a label must name one figure of its command")
                seen.add(key)
                values.setdefault(key, []).append((f"{folder} run {number}", record["ratio"]))
    return values


def _file_order(path):
    # run 10 after run 9, not after run 1
    name, number = path.name.split(".")[:2]
    return (name, int(number)) if number.isdigit() else (name, 0)


def page_order(keys):
    """The keys in the COMMANDS and SWEEPS order, each command's labels in the order recorded; others last."""
    order = [name for name, _, _ in COMMANDS + SWEEPS]
    return sorted(keys, key=lambda k: (order.index(k[0]) if k[0] in order else len(order), k[0]))


def _two_figures(x, up):
    """x rounded outward (up or down) to two significant figures."""
    if x <= 0.0:
        return 0.0
    unit = 10.0 ** (math.floor(math.log10(x)) - 1)
    return (math.ceil(x / unit - 1e-9) if up else math.floor(x / unit + 1e-9)) * unit


def page_range(median, low, high):
    """The range docs/benchmarks.md gives a figure: below and above the median by the distance of the lowest and of
    the highest run from it, each with a quarter added (at least 5%), rounded outward to two figures."""
    below = max(0.05, 1.25 * (1.0 - low / median))
    above = max(0.05, 1.25 * (high / median - 1.0))
    return _two_figures(median * (1.0 - below), False), _two_figures(median * (1.0 + above), True)


def _plain(x, figures):
    """x at `figures` significant figures in plain digits, trailing zeros kept: 0.064, 2.0, 220, 1200."""
    if x == 0.0:
        return "0"
    exponent = int(f"{x:.{figures - 1}e}".split("e")[1])  # after rounding: 0.0999 at two figures is 0.10
    return f"{x:.{max(0, figures - 1 - exponent)}f}"


def page_form(typical, low, high):
    """A figure as docs/benchmarks.md gives it: the typical value as format_ratio prints it, then its range, each
    bound at two significant figures: `2.76 (2.6 to 4.1)`, `237 (220 to 260)`, `0.0698 (0.064 to 0.087)`."""
    shown = format_ratio(typical)
    return f"{shown} ({_plain(low, 2)} to {_plain(high, 2)})"


def describe(ratios):
    """The figure of a list of runs' ratios (None: a run with no ratio): the typical value (the median), the stated
    range, the lowest and highest run, the largest distance from the median and the counts; None where no run gave
    a ratio."""
    numbers = [r for r in ratios if r is not None]
    if not numbers:
        return None
    m = statistics.median(numbers)
    low, high = (float(_plain(x, 2)) for x in page_range(m, min(numbers), max(numbers)))  # 3.3, not 3.3000000000000003
    return {"typical": m, "low": low, "high": high, "lowest": min(numbers), "highest": max(numbers),
            "spread": max(abs(r / m - 1.0) for r in numbers), "runs": len(ratios),
            "no_ratio": len(ratios) - len(numbers)}


def page_commands():
    """The commands whose figures docs/benchmarks.md gives."""
    return {command for command, _ in page_keys()}


def page_keys():
    """The (command, label) keys of every figure docs/benchmarks.md gives (PAGE_FIGURES)."""
    return {key for keys in PAGE_FIGURES.values() for key in keys}


def summary(args):
    """Prints every figure of the runs of the folders; with --save, writes them (see main) for check and page; with
    --merge too, into the summary already saved there (merged)."""
    if args.merge and not args.save:
        sys.exit("figures: --merge merges into the summary saved by --save: name it with --save")
    values = gather(args.folders)
    saved = {}
    print(f"{'command':<24}{'figure':<44}{'runs':>5}{'none':>5}{'median':>9}{'low':>9}{'high':>9}{'spread':>8}"
          f"  the page's figure")
    given = page_keys()
    for key in page_order(values):
        if args.page and key not in given:
            continue
        runs = values[key]
        d = describe([r for _, r in runs])
        if d is None:
            print(f"{key[0]:<24}{key[1]:<44}{len(runs):>5}{len(runs):>5}   no ratio in any run")
            continue
        saved[f"{key[0]}\t{key[1]}"] = {
            **{k: d[k] for k in ("typical", "low", "high", "lowest", "highest", "runs", "no_ratio")},
            "values": dict(runs)}
        print(f"{key[0]:<24}{key[1]:<44}{d['runs']:>5}{d['no_ratio']:>5}{format_ratio(d['typical']):>9}"
              f"{format_ratio(d['lowest']):>9}{format_ratio(d['highest']):>9}{d['spread']:>8.1%}  "
              + page_form(d["typical"], d["low"], d["high"]))
    if args.save:
        if args.merge:
            saved = merged(args.save, saved)
        Path(args.save).write_text(json.dumps(saved, indent=1) + "\n", encoding="utf-8")


def merged(path, new):
    """The summary saved in `path` with the figures of `new` put in: a figure the new runs give replaces the saved
    one (its runs too), the others stay as saved, in the COMMANDS and SWEEPS order. Exits where `path` holds no
    saved summary."""
    try:
        old = json.loads(Path(path).read_text(encoding="utf-8"))
        if not isinstance(old, dict) or not all(isinstance(k, str) and "\t" in k for k in old):
            raise ValueError("not a summary: each key 'COMMAND<tab>LABEL'")
    except (OSError, ValueError) as error:
        sys.exit(f"figures: cannot merge into {path}: {type(error).__name__}: {error}")
    both = {**old, **new}
    keys = page_order([tuple(k.split("\t", 1)) for k in both])
    return {f"{c}\t{l}": both[f"{c}\t{l}"] for c, l in keys}


def stated_figures(path):
    """{(command, label): (typical, low, high)} of a saved summary, or of a file holding for each figure only its
    typical value ("typical", or "median") and its range ("low" and "high", or "stated_low" and "stated_high").
    Exits naming the file where it cannot be read."""
    try:
        stated = json.loads(Path(path).read_text(encoding="utf-8"))
        out = {}
        for key, entry in stated.items():
            command, label = key.split("\t", 1)
            typical = entry["typical"] if "typical" in entry else entry["median"]
            low = entry["stated_low"] if "stated_low" in entry else entry["low"]
            high = entry["stated_high"] if "stated_high" in entry else entry["high"]
            out[(command, label)] = tuple(float(x) for x in (typical, low, high))
        return out
    except (OSError, ValueError, TypeError, AttributeError, KeyError) as error:
        sys.exit(f"figures: cannot read the stated figures of {path}: {type(error).__name__}: {error} (each key "
                 "'COMMAND<tab>LABEL', each value holding 'typical', 'low' and 'high')")


def check(args):
    """Prints each new figure-run outside its stated range, by its run, and the share within; returns 0 (the share
    is the result, a run outside its range no error)."""
    stated = stated_figures(args.stated)
    values = gather(args.folders)
    within = outside = none = 0
    unstated = []
    for key in page_order(values):
        if key not in stated:
            unstated.append(key)
            continue
        typical, low, high = stated[key]
        for run, r in values[key]:
            if r is None:
                none += 1
                print(f"{key[0]} {key[1]}: {run}: no ratio")
            elif low <= r <= high:
                within += 1
            else:
                outside += 1
                print(f"{key[0]} {key[1]}: {run}: {format_ratio(r)}, outside {page_form(typical, low, high)} "
                      f"({r / typical - 1.0:+.1%} from the typical value)")
    if unstated:
        print(f"not counted, no stated figure: {len(unstated)} figures recorded by the runs "
              f"({'; '.join(f'{c} {l}' for c, l in unstated)})")
    share = f" ({within / (within + outside):.1%})" if within + outside else ""
    print(f"{within} of {within + outside} figure-runs within the stated ranges{share}; {outside} outside, "
          f"{none} with no ratio")
    return 0


_FIGURE = re.compile(r"(?<![\d.,])(\d+(?:\.\d+)?)\s+\((\d+(?:\.\d+)?)\s+to\s+(\d+(?:\.\d+)?)\)")
_HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")


def section_text(markdown, title):
    """The text of the section of `markdown` headed `## TITLE` or `### TITLE`, up to the next heading of the same
    or a higher level; None where there is no such heading. Lines in fenced code are not headings."""
    lines, level, body, fenced = markdown.splitlines(), None, [], False
    for line in lines:
        if line.lstrip().startswith(("```", "~~~")):
            fenced = not fenced
        heading = None if fenced else _HEADING.match(line)
        if level is None:
            if heading and len(heading.group(1)) in (2, 3) and heading.group(2) == title:
                level = len(heading.group(1))
            continue
        if heading and len(heading.group(1)) <= level:
            break
        body.append(line)
    return None if level is None else "\n".join(body)


def page_figures(markdown, title):
    """Every figure `TYPICAL (LOW to HIGH)` of the section `title`, in order, as the page writes it (a figure broken
    over two lines read as one); None where the page has no such section."""
    text = section_text(markdown, title)
    if text is None:
        return None
    return [f"{m.group(1)} ({m.group(2)} to {m.group(3)})" for m in _FIGURE.finditer(text)]


_CODE_SPAN = re.compile(r"`[^`\n]*`")


def figures_outside(markdown, titles):
    """Every figure `TYPICAL (LOW to HIGH)` of `markdown` that lies in none of the sections `titles` (headed `##` or
    `###`, as section_text reads them), as the page writes it. A figure in code (fenced, or `in backticks`) is an
    example of the form, not a figure: it is not read."""
    kept, enclosing, fenced = [], [], False
    for line in markdown.splitlines():
        if line.lstrip().startswith(("```", "~~~")):
            fenced = not fenced
            kept.append("\0")
            continue
        heading = None if fenced else _HEADING.match(line)
        if heading:
            level = len(heading.group(1))
            enclosing = [(lv, t) for lv, t in enclosing if lv < level] + [(level, heading.group(2))]
        held = any(lv in (2, 3) and t in titles for lv, t in enclosing)
        kept.append("\0" if fenced or heading or held else _CODE_SPAN.sub("\0", line))
    return [f"{m.group(1)} ({m.group(2)} to {m.group(3)})" for m in _FIGURE.finditer("\n".join(kept))]


def page_mismatches(markdown, sections, stated):
    """The page's figures, section by section, against the summary's: [(section, key, the summary's figure, the
    page's figure, what is wrong or None)] for every expected key and every figure of the page beyond them."""
    out = []
    for title, keys in sections.items():
        found = page_figures(markdown, title)
        if found is None:
            out.append((title, None, None, None, "no such section on the page"))
            continue
        for k in range(max(len(keys), len(found))):
            key = tuple(keys[k]) if k < len(keys) else None
            ours = page_form(*stated[key]) if key in stated else None
            theirs = found[k] if k < len(found) else None
            if key is None:
                wrong = "a figure on the page beyond the keys of its section"
            elif ours is None:
                wrong = "no such figure in the summary"
            elif theirs is None:
                wrong = "fewer figures on the page than keys"
            else:
                wrong = None if theirs == ours else "the page differs"
            out.append((title, key, ours, theirs, wrong))
    return out


def page(args):
    """Prints what is wrong with docs/benchmarks.md against the saved summary and windows (page_problems); returns 1
    where anything is."""
    stated = stated_figures(args.stated)
    saved = json.loads(Path(args.stated).read_text(encoding="utf-8"))
    windows_file = json.loads(Path(args.windows).read_text(encoding="utf-8"))
    markdown = Path(args.page).read_text(encoding="utf-8")
    problems = page_problems(markdown, stated, saved, windows_file)
    for problem in problems:
        print(problem)
    held = sum(len(keys) for keys in PAGE_FIGURES.values())
    print(f"{len(problems)} problems; {held} figures, {len(PAGE_NUMBERS)} numbers of its prose and its texts made "
          f"from {args.stated} and {args.windows} held")
    return 1 if problems else 0


_FENCE = re.compile(r"^\s*(```|~~~).*?^\s*\1[^\n]*$", re.M | re.S)
_LINK_TARGET = re.compile(r"\]\([^)]*\)")
_NUMBER = re.compile(r"\d+(?:[.,]\d+)*(?:e-?\d+)?")


def generated_texts(stated, saved, windows_file):
    """The page's texts made from the saved files: the summary table's lines, the other processors' sentences, the
    sweeps' spread and what the harness adds, each of which the page holds verbatim (its line breaks aside)."""
    return [*summary_rows(stated, chart_runs(saved)), other_processor_words(stated), lognormal_words(stated),
            sobol_state_words(), de_road_words(), sweep_spread_words_of(saved),
            harness_words(harness_cost_runs()),
            harness_change_words()]


# ---- what the harness adds: bench/harness_cost.py's runs, saved in bench/runs/xeon-6-85/harness-cost/ -------------

# harness_cost.py's runs on this Xeon, one file a run, whose counts bench/README.md gives
HARNESS_COST = ROOT / "bench" / "runs" / "xeon-6-85" / "harness-cost"


def harness_cost_runs(folder=HARNESS_COST):
    """harness_cost.py's saved runs of `folder`, run 1 first."""
    return [json.loads(p.read_text(encoding="utf-8")) for p in _outputs(folder, "run*.json")]
HARNESS_SINGLE = ("random_vs_numpy", "one uniform a call")  # the one figure whose harness keeps more than a user


def harness_moves(saved):
    """Every pair's figure move from its calls alone to the harness, [(move, command, label, other side)], and every
    side's harness time over its time alone, [(excess, command, label, side)]; each a fraction (+0.02: 2% higher).
    A pair's figure is its other side's time over its first side's (orvane's). Where a command times one pair
    several times (global_vs_scipy: each seed in each round), each is the median over its timings."""
    grouped, seen = {}, set()
    for command, records in saved["records"].items():
        for r in records:
            # one timing checked under several labels (the GARCH series, each against all) is counted once
            timing = (command, tuple(r["sides"]), tuple(r["harness"]), tuple(r["alone"]))
            if timing in seen:
                continue
            seen.add(timing)
            grouped.setdefault((command, r["label"], tuple(r["sides"])), []).append(r)
    figure_moves, side_excess = [], []
    for (command, label, sides), records in grouped.items():
        for i, name in enumerate(sides):
            excess = statistics.median(r["harness"][i] / r["alone"][i] for r in records) - 1.0
            side_excess.append((excess, command, label, name))
        for j in range(1, len(sides)):
            move = statistics.median((r["harness"][j] / r["harness"][0]) / (r["alone"][j] / r["alone"][0])
                                     for r in records) - 1.0
            figure_moves.append((move, command, label, sides[j]))
    return figure_moves, side_excess


HARNESS_MOVED = 0.05  # a figure the page names as moved by the harness: by more than this in every run


def harness_words(runs):
    """The page's paragraph on what the harness adds, from bench/harness_cost.py's runs (`runs`, saved): its causes,
    and the figures of the page's commands that moved from the calls alone to the harness by more than HARNESS_MOVED in every run,
    the same way, with each run's move. Each run's counts are bench/README.md's, not the page's."""
    page = page_commands()
    moves = [{(c, l, s): m for m, c, l, s in harness_moves(r)[0] if c in page} for r in runs]
    single = [{side: e for e, c, l, side in harness_moves(r)[1] if (c, l) == HARNESS_SINGLE} for r in runs]
    common = [k for k in moves[0] if all(k in m for m in moves[1:])]
    moved = [k for k in common if all(abs(m[k]) > HARNESS_MOVED for m in moves)
             and len({m[k] > 0 for m in moves}) == 1]
    moved.sort(key=lambda k: -min(abs(m[k]) for m in moves))
    named = "; ".join(f"{comparison_of(c, l)} ({l}, {s}), {' and '.join(f'{m[(c, l, s)]:+.0%}' for m in moves)}"
                      for c, l, s in moved) or "none"
    sides = sorted(single[0])
    kept = ", ".join(f"{side} {' and '.join(f'{r[side]:+.0%}' for r in single)}" for side in sides)
    loads = " and ".join(_span(r["load"]) for r in runs)
    return (f"Inside the clock the harness adds a clock reading at each end of every call whose result is an array "
            f"or an object, each checked before the next call; a batch of calls returning numbers is timed under "
            f"one clock reading, its results kept in a list, where a user's loop drops each (one uniform a call, "
            f"each side in the harness against alone: {kept}). Outside the clock, its checks leave the caches "
            f"and the heap as their work left them, not as the side's previous call did: a call that returns a "
            f"large array finds its memory where the checks left the heap, in glibc's default state above all, "
            f"and a figure moves either way. In {len(runs)} runs of each command on {THIS_XEON_NAME} (at a load "
            f"average of {loads}), the figures of the page's commands that moved by more than {HARNESS_MOVED:.0%} "
            f"from the calls alone to the harness in every run, the same way (each run's move of the time of the "
            f"side named over orvane's, above 0 in orvane's favour): {named}.")


def harness_counts_words(runs):
    """bench/README.md's sentence on each harness_cost.py run's counts: how many figures of the page's commands moved
    from the calls alone to the harness by 3% or less, and by 5% or less."""
    page = page_commands()
    said = []
    for k, run in enumerate(runs, 1):
        moves = [m for m, c, l, _ in harness_moves(run)[0] if c in page]
        within = [sum(1 for m in moves if abs(m) <= share) for share in (0.03, HARNESS_MOVED)]
        said.append(f"run {k} (at a load average of {_span(run['load'])}) {within[0]} and {within[1]} of "
                    f"{len(moves)}")
    return (f"Of the figures of the page's commands, the ones that moved from the calls alone to the harness by 3% "
            f"or less and by {HARNESS_MOVED:.0%} or less: {'; '.join(said)}.")


# the page's commands with the harness of commit 8bf21a49 (old-pK) and the present one (new-pK), alternating
HARNESS_CHANGE = ROOT / "bench" / "runs" / "xeon-6-85" / "harness-change"
HARNESS_CHANGE_OWN = ("sobol_vs_scipy",)  # its command changed its allocator state since: sobol/ holds its runs


def harness_change_moves(folder=HARNESS_CHANGE):
    """[(move, key, old runs, new runs)] for every page figure timed with both harnesses whose runs lie apart and
    whose median moved by more than HARNESS_MOVED, the largest first."""
    def runs_of(side):
        found = {}
        for path in sorted(folder.glob(f"{side}-p*")):
            for key, values in gather([path]).items():
                found.setdefault(key, []).extend(r for _, r in values if r is not None)
        return found
    old, new = runs_of("old"), runs_of("new")
    out = []
    for key in sorted(page_keys() & set(old) & set(new)):
        if key[0] in HARNESS_CHANGE_OWN:
            continue
        o, n = old[key], new[key]
        move = statistics.median(n) / statistics.median(o) - 1.0
        if abs(move) > HARNESS_MOVED and (min(n) > max(o) or max(n) < min(o)):
            out.append((move, key, o, n))
    return sorted(out, key=lambda m: -abs(m[0]))


def harness_change_words(folder=HARNESS_CHANGE):
    """The page's sentence on the harness this page's figures were made with and the present one, timed side by
    side on this Xeon: the figures that moved by more than HARNESS_MOVED, their runs apart."""
    moved = harness_change_moves(folder)
    counts = sorted({len(list(folder.glob(f"{side}-p*"))) for side in ("old", "new")})
    loads = _load_words(*sorted(folder.glob("*-p*")))
    named = "; ".join(f"{comparison_of(c, l)} ({l}), {format_ratio(statistics.median(o))} and "
                      f"{format_ratio(statistics.median(n))} ({m:+.1%})" for m, (c, l), o, n in moved)
    sobol = sobol_change_words(folder / "sobol")
    return (f"This page's figures were made with the harness of commit 8bf21a49, which timed a batch of calls "
            f"under one clock reading, its results kept in a list, and checked them after it; the present one "
            f"times each call by itself but where the results are numbers, and checks each as it returns. Timed "
            f"side by side on {THIS_XEON_NAME} (the same module, up to {counts[-1]} runs of each command with each "
            f"harness, alternating, {loads}), the page's figures whose runs lie apart and "
            f"moved by more than {HARNESS_MOVED:.0%}, the old harness's median first: {named or 'none'}. {sobol}")


def sobol_change_words(folder):
    """The Sobol points with either harness in both allocator states (old-STATE.K.txt, new-STATE.K.txt)."""
    said = []
    for state, words in (("kept", "with memory kept"), ("default", "in glibc's default state")):
        old, new = (", ".join(sobol_spans(folder, f"{side}-{state}.*.txt")[1]) for side in ("old", "new"))
        said.append(f"{words}, {old} with the old and {new} with the present one")
    return (f"The Sobol points (dimension 1, 10, 100 and 1000, {_load_words(folder)}): {'; '.join(said)}.")


def prose_numbers(markdown, generated):
    """Every number of `markdown` outside code, link targets, its figures and the generated texts, in order: what
    PAGE_NUMBERS holds."""
    text = _FENCE.sub(" ", markdown)
    text = re.sub(r"^ {4,}\S.*$", " ", text, flags=re.M)  # an indented code block's lines

    def prose(t):
        # a generated text is read as the page's text is, so that a summary row, whose links and code spans are
        # read out of the page, is found and its numbers left out
        return " ".join(_LINK_TARGET.sub("] ", _CODE_SPAN.sub(" ", t)).split())

    flat = prose(text)
    for piece in generated:
        flat = flat.replace(prose(piece), " ")
    flat = _FIGURE.sub(" ", flat)
    return _NUMBER.findall(flat)


def page_problems(markdown, stated, saved, windows_file):
    """What is wrong with the page against the saved files: a figure that differs or lies outside the held sections,
    a generated text the page does not hold verbatim, or a number of its prose other than PAGE_NUMBERS (an input, a
    setting or one run's example, said once; a number a command measures is a figure or a generated text)."""
    problems = [f"{title}: {key}: page {theirs}, summary {ours}: {wrong}"
                for title, key, ours, theirs, wrong in page_mismatches(markdown, PAGE_FIGURES, stated) if wrong]
    problems += [f"not held: page {figure}, in no section of PAGE_FIGURES"
                 for figure in figures_outside(markdown, PAGE_FIGURES)]
    flat = " ".join(markdown.split())
    generated = generated_texts(stated, saved, windows_file)
    problems += [f"the page does not say: {piece}" for piece in generated if " ".join(piece.split()) not in flat]
    numbers = prose_numbers(markdown, generated)
    if numbers != PAGE_NUMBERS:
        first = next((k for k, (a, b) in enumerate(zip(numbers, PAGE_NUMBERS)) if a != b),
                     min(len(numbers), len(PAGE_NUMBERS)))
        problems.append(f"the prose's numbers differ from PAGE_NUMBERS from number {first + 1}: page "
                        f"{numbers[first:first + 5]}, PAGE_NUMBERS {PAGE_NUMBERS[first:first + 5]}")
    return problems


# The page's peer tables, whose figures the windows are read on.
PEER_SECTIONS = ("SciPy and NumPy", "financepy", "TA-Lib and arch")
SHARES = ((0.5, "half"), (0.75, "three in four"), (0.9, "nine in ten"))


def spread_shares(saved, sections=PEER_SECTIONS):
    """[(share, distance)]: the distance from its figure's typical value, as a fraction of it, within which each
    share of all the runs of the figures of `sections` lies (every run of a saved summary's figures, each figure once
    however often the page gives it). `saved` is the summary's path, or the summary read."""
    if not isinstance(saved, dict):
        saved = json.loads(Path(saved).read_text(encoding="utf-8"))
    keys = dict.fromkeys(tuple(key) for title in sections for key in PAGE_FIGURES[title])
    distances = sorted(abs(r / saved[f"{c}\t{l}"]["typical"] - 1.0) for c, l in keys
                       for r in saved[f"{c}\t{l}"]["values"].values() if r is not None)
    return [(share, distances[min(len(distances) - 1, math.ceil(share * len(distances)) - 1)]) for share, _ in SHARES]


def spread_words(shares):
    """The shares as the page says them: "half within 3.6%, three in four within 8.1%, nine in ten within 16%"."""
    return ", ".join(f"{name} within {100 * distance:.2g}%" for (_, name), (_, distance) in zip(SHARES, shares))


# The sections of the sweeps' figures (made from the runs of one window): the page says how far their runs lie from
# their typical values.
SWEEP_SECTIONS = ("What a local refusal costs", "What a refused global fit costs", "Hard series")


def sweep_spread_words_of(saved):
    """The page's sentence on how far the runs of the sweeps' figures lie from their typical values (`saved`: a
    saved summary, read)."""
    return (f"Of the runs of the sweeps' figures (the refusal costs below and the GARCH fit's hard series), "
            f"{spread_words(spread_shares(saved, SWEEP_SECTIONS)).replace('half within', 'half lie within', 1)} of "
            "their figure's typical value.")


def spread(args):
    """Prints how far the runs of the page's peer tables lie from their typical values (spread_shares)."""
    shares = spread_shares(args.stated)
    print(f"of the runs of the figures of {', '.join(PEER_SECTIONS)}: {spread_words(shares)} of their typical value")
    return 0


# ---- the summary table that opens the page -------------------------------------------------------------------------
# One row per comparison: its detailed section (the link), what it compares, the peer, what is timed, what differs
# between the two sides (the detailed table's "what differs", briefly), and the (command, label) keys of its figures,
# each a peer's time over orvane's. A figure where the two sides did different work (one reached the minimum on seeds
# the other did not) is no key of its row: the row says where it has no ratio. The row gives the typical figures and
# the ranges said one way: how many times faster orvane is ("2.74x faster"), or slower ("1.52x slower", the inverse
# ratio), each range's ends rounded outward.
_DE = ("orvane's C++ library on a compiled objective, what a C++ user gets; SciPy from Python on a vectorised NumPy "
       "objective")
SUMMARY = [
    ("scipy-and-numpy", "local minimisation, both reaching the same minimum", "SciPy `minimize`",
     "one minimisation, the same method, start and objective",
     "each side's own tolerances and budgets, so other evaluation counts",
     [("minimize_vs_scipy", label) for label in (
         "rosen2 Nelder-Mead", "rosen2 BFGS", "rosen2 L-BFGS-B", "rosen2 SLSQP", "rosen10 L-BFGS-B", "rosen10 SLSQP",
         "quadratic20 BFGS", "quadratic20 L-BFGS-B", "quadratic20 SLSQP", "bounded8 L-BFGS-B", "bounded8 SLSQP",
         "equality6 SLSQP")]),
    ("scipy-and-numpy", "differential evolution from Python, a fixed budget", "SciPy `differential_evolution`",
     "one whole search, the same generations, one seed",
     "orvane's `minimize` calls a Python objective point by point; SciPy a vectorised NumPy objective once a "
     "generation; where the budget ends before the minimum, other final values",
     [("de_python_vs_scipy", f"{f} {d}") for f in ("Rosenbrock", "Rastrigin") for d in (2, 5, 10)]),
    ("scipy-and-numpy", "differential evolution in C++, a fixed budget", "SciPy `differential_evolution`",
     "one whole search, the same generations", _DE,
     [("global_vs_scipy", f"{f} {d} fixed budget") for f in ("Rastrigin", "Rosenbrock") for d in (2, 5, 10)]),
    ("scipy-and-numpy", "differential evolution in C++, each side's own stopping rule",
     "SciPy `differential_evolution`",
     "one whole search, SciPy with orvane's settings", f"{_DE}; other evaluation counts and final values",
     [("global_vs_scipy", f"{f} {d} own rule, same settings") for f in ("Rastrigin", "Rosenbrock") for d in (2, 5, 10)]),
    ("scipy-and-numpy", "differential evolution in C++, SciPy's defaults", "SciPy `differential_evolution`",
     "one whole search, each side's defaults, in 2 and 5 dimensions",
     f"{_DE}; other evaluation counts; in 10 dimensions SciPy reaches the minimum on more seeds: no ratio there",
     [("global_vs_scipy", f"{f} {d} own rule, SciPy defaults") for f in ("Rastrigin", "Rosenbrock") for d in (2, 5)]),
    ("scipy-and-numpy", "Sobol points", "SciPy `qmc.Sobol`",
     "about 2^20 coordinates, dimension 1 to 1000, glibc's allocator in its default state, the heap as the "
     "command's checks left it",
     "none: the same points", [("sobol_vs_scipy", f"dimension {d}") for d in (1, 10, 100, 1000)]),
    ("scipy-and-numpy", "pseudo-random draws in a batch", "NumPy", "10^7 uniforms or Gaussians, or Gaussian sequences",
     "doubles from 32 bits against NumPy's 53; the sequences' Gaussians by two methods",
     [("random_vs_numpy", "uniforms in a batch"), ("random_vs_numpy", "Gaussians in a batch (polar)"),
      ("random_vs_numpy", "Gaussian sequences, dimension 1"), ("random_vs_numpy", "Gaussian sequences, dimension 100")]),
    ("scipy-and-numpy", "one uniform per Python call", "NumPy", "one call for one draw",
     "a double from 32 bits against NumPy's 53", [("random_vs_numpy", "one uniform a call")]),
    ("scipy-and-numpy", "lognormal paths", "vectorised NumPy", "every path in one call",
     "the normals by NumPy's ziggurat, orvane's inverse cumulative normal",
     [("simulate_vs_numpy", "gbm, 1 asset"), ("simulate_vs_numpy", "gbm, 10 assets")]),
    ("scipy-and-numpy", "a zero-coupon inflation curve", "NumPy + SciPy `brentq`", "a new curve; its read after a move",
     "after a move orvane re-solves from its previous nodes, NumPy afresh",
     [("inflation_vs_scipy", "new curve"), ("inflation_vs_scipy", "after a quote moves")]),
    ("scipy-and-numpy", "a year-on-year optionlet strip", "NumPy + SciPy `brentq`", "the strip, with or without its prices",
     "the NumPy strip builds no instruments and prices no coupons",
     [("yoy_strip_vs_scipy", "strip"), ("yoy_strip_vs_scipy", "price surface and strip")]),
    ("financepy", "a swap curve of 3 deposits and 15 swaps", "financepy", "build, re-bootstrap after a move, a swap's NPV",
     "financepy's bootstrap is the looser",
     [("bootstrap_vs_peers", label) for label in ("build", "re-bootstrap", "npv", "build in a block",
                                                  "re-bootstrap in a block", "npv in a block")]),
    ("financepy", "a CDS curve and a 5-year CDS", "financepy", "build and value; value after a move",
     "orvane's contract counts one more day of premium",
     [("cds_vs_financepy", "fresh"), ("cds_vs_financepy", "move")]),
    ("financepy", "a 10-year bond", "financepy", "price, yield, z-spread, accrued",
     "the z-spread in each library's own convention",
     [("bond_vs_peers", "clean price from yield"), ("bond_vs_peers", "yield from clean price"),
      ("bond_vs_peers", "z-spread from clean price"), ("bond_vs_peers", "accrued")]),
    ("financepy", "a 10-year cap", "financepy", "its value after a volatility move",
     "the caplets' expiries timed from other dates", [("capfloor_vs_peers", "cap")]),
    ("financepy", "European swaptions", "financepy", "Black; Hull-White (Jamshidian)", "none",
     [("swaption_vs_peers", "black"), ("swaption_vs_peers", "jamshidian")]),
    ("financepy", "Bermudan swaptions on a Hull-White tree", "financepy", "100 to 2000 steps",
     "two trees, which differ most at 100 steps", [("swaption_vs_peers", f"bermudan {n}") for n in (100, 500, 1000, 2000)]),
    ("financepy", "a Hull-White calibration", "SciPy `least_squares` over financepy", "a fit to 10 swaptions",
     "each fits its own Black prices with its own optimiser, bounds and stop", [("swaption_vs_peers", "hw calibration")]),
    ("financepy", "SABR volatilities", "financepy", "one volatility",
     "two expansions, which differ away from the money", [("sabr_vs_peers", "volatility")]),
    ("financepy", "a vanilla equity option, analytic", "financepy", "value and five greeks", "none",
     [("equity_vs_peers", "analytic")]),
    ("financepy", "an American put by finite differences", "financepy", "grids of 100 to 800",
     "the grids differ in extent and spacing", [("equity_vs_peers", f"fd {n}x{n}") for n in (100, 200, 800)]),
    ("financepy", "a European call by Monte Carlo", "financepy; vectorised NumPy", "100,000 paths",
     "orvane also gathers its error estimate's statistics; financepy's numba-compiled kernel and NumPy return a "
     "mean; NumPy draws by its ziggurat",
     [("equity_vs_peers", "mc vs financepy"), ("equity_vs_peers", "mc vs numpy"),
      ("equity_vs_peers", "mc vs numpy default_rng")]),
    ("financepy", "an American put by least-squares Monte Carlo", "financepy", "20,000 paths of 50 steps",
     "orvane simulates twice the paths, a separate set to fit its regression", [("equity_vs_peers", "lsmc")]),
    ("financepy", "Heston prices", "financepy", "one price: analytic, COS, exponential fitting", "none",
     [("heston_vs_financepy", "analytic"), ("heston_vs_financepy", "cos"), ("heston_vs_financepy", "exp fitting")]),
    ("financepy", "a Heston calibration", "SciPy `least_squares` over financepy", "a fit to 15 quotes",
     "each its own optimiser and default tolerances; SciPy's fit ends nearer the quotes",
     [("heston_vs_financepy", "calibration")]),
    ("financepy", "a GJR-GARCH option by Monte Carlo", "vectorised NumPy", "252 steps x 10,000 paths",
     "NumPy draws its normals by its ziggurat", [("gjr_variance_vs_peers", "gjr mc")]),
    ("financepy", "a variance swap by replication", "financepy", "its fair strike from 34 options",
     "each weights the options by its own formula", [("gjr_variance_vs_peers", "var repl")]),
    ("ta-lib-and-arch", "chart indicators, outputs read back", "TA-Lib",
     "9 indicators on 10^6 bars, memory a call frees kept for the next (glibc's default state: {default})",
     "orvane checks every bar and copies each output into a new array; its Bollinger bands recompute each "
     "window{either}",
     [("chart_vs_talib", f"{i} with outputs") for i in CHART_INDICATORS]),
    ("ta-lib-and-arch", "chart indicators, the call alone", "TA-Lib",
     "9 indicators on 10^6 bars, memory a call frees kept for the next (glibc's default state: {default})",
     "orvane checks every bar; its Bollinger bands recompute each window{either}",
     [("chart_vs_talib", f"{i} call alone") for i in CHART_INDICATORS]),
    ("ta-lib-and-arch", "a GARCH(1,1) fit", "arch", "2,500 and 100,000 returns, wall time",
     "two fits, each from its own backcast to its own stop",
     [("garch_vs_arch", "2,500 returns"), ("garch_vs_arch", "100,000 returns")]),
]


def _speed(r):
    """A ratio (the peer's time over orvane's) on one scale: r where orvane is faster, -1/r where it is slower."""
    return r if r >= 1.0 else -1.0 / r


def _said(low, high, figure, outward=False):
    """A span of two ratios said one way: "2.74x faster", "1.52x slower", "2.7x to 11x faster", "1.5x slower to 3.4x
    faster"; `figure` formats one number. With `outward` the span is a range and each end is rounded away from the
    other to two figures before `figure` shows it, as the page rounds its ranges: a slower end is the inverse of its
    bound, so 0.080 to 0.097 reads "10x to 13x slower" (1/0.080 = 12.5, up; 1/0.097 = 10.3, down)."""
    a, b = sorted((low, high), key=_speed)

    def shown(r, upper):
        # a typical value slower than the peer inverts the figure the detailed tables give (0.311: 1/0.311), not
        # the unrounded median, so that the two pages' figures agree
        m = r if r >= 1.0 else 1.0 / (r if outward else float(figure(r)))
        # the upper end of a faster span grows with r, of a slower span with 1/r: round it up where it grows
        return figure(_two_figures(m, upper == (r >= 1.0)) if outward else m)

    low_end, high_end = shown(a, False), shown(b, True)
    if a >= 1.0:
        return f"{low_end}x faster" if low_end == high_end else f"{low_end}x to {high_end}x faster"
    if b < 1.0:
        return f"{low_end}x slower" if low_end == high_end else f"{high_end}x to {low_end}x slower"
    return f"{low_end}x slower to {high_end}x faster"


DEFAULT_STATE = "chart_vs_talib_default"  # the chart command in glibc's default allocator state


def summary_rows(stated, runs=None):
    """The lines of the page's summary table from the stated figures (a key missing from them is an error); a row
    whose "what differs" holds {either} says there its indicators near parity, from `runs` (chart_runs)."""
    lines = ["| comparison | peer | what is timed | what differs | orvane (typical) | range over runs | |",
             "| --- | --- | --- | --- | --- | --- | --- |"]
    for anchor, comparison, peer, timed, differs, keys in SUMMARY:
        typicals = [stated[k][0] for k in keys]
        lows = [stated[k][1] for k in keys]
        highs = [stated[k][2] for k in keys]
        typical = _said(min(typicals, key=_speed), max(typicals, key=_speed), format_ratio)
        spread = _said(min(lows, key=_speed), max(highs, key=_speed), lambda x: _plain(x, 2), outward=True)
        if "{default}" in timed:
            # the chart's rows in the other allocator state: the range over their runs
            other = [(DEFAULT_STATE, label) for _, label in keys]
            timed = timed.replace("{default}", _said(min((stated[k][1] for k in other), key=_speed),
                                                     max((stated[k][2] for k in other), key=_speed),
                                                     lambda x: _plain(x, 2), outward=True) + " over runs")
        if "{either}" in differs:
            differs = differs.replace("{either}", either_way_words(keys, runs))
        lines.append(f"| {comparison} | {peer} | {timed} | {differs} | {typical} | {spread} | [detail](#{anchor}) |")
    return lines


# ---- another processor: the page's commands run once on a machine of another processor ------------------------
# bench/runs/another-processor/ holds the runs (one folder a window, as `run` writes them, its README saying how they
# were made); the page says what they put within its ranges and which comparisons moved most, as a text made here.

OTHER_PROCESSOR = ROOT / "bench" / "runs" / "another-processor"
OTHER_CPU = "Intel(R) Xeon(R) Processor"  # what `lscpu` says of the machine the runs were made on
MOVED_MOST = 0.25  # a comparison is named where one of its figure-runs moved by at least this much


def command_folders(run_folder):
    return sorted(p for p in Path(run_folder).iterdir() if p.is_dir())


def other_processor_moves(stated, run_folder):
    """For one run folder of the other processor: (figure-runs within the stated ranges, figure-runs with a ratio,
    the load average's lowest and highest, [(comparison, lowest move, highest move)] of each summary row, each move
    a figure-run's ratio over its typical value, less 1, and [(figure, typical, ratio)] of the figure-runs on the
    other side of 1 from their typical value)."""
    folders = command_folders(run_folder)
    values = gather(folders)
    loads = [r[k] for f in folders for line in (f / "runs.jsonl").read_text(encoding="utf-8").splitlines()
             if line.strip() for r in [json.loads(line)] for k in ("load_before", "load_after")]
    within = counted = 0
    for key, runs in values.items():
        if key not in stated:
            continue
        typical, low, high = stated[key]
        for _, r in runs:
            if r is not None:
                counted += 1
                within += low <= r <= high
    flips = [(key, stated[key][0], r) for key, runs in values.items() if key in stated for _, r in runs
             if r is not None and (r - 1.0) * (stated[key][0] - 1.0) < 0.0]
    rows = []
    for _, comparison, _, _, _, keys in SUMMARY:
        moves = [r / stated[k][0] - 1.0 for k in keys for _, r in values.get(k, []) if r is not None]
        if moves:
            rows.append((comparison, min(moves), max(moves)))
    return within, counted, (min(loads), max(loads)), rows, flips


# the commands run a second way, named on the page by the comparison of the first and the way
SECOND_WAYS = {"chart_vs_talib_default": ("chart_vs_talib", "glibc's default state"),
               "garch_vs_arch_cpu": ("garch_vs_arch", "CPU time")}


def comparison_of(command, label):
    """The page's name for a command's figure or timing: its summary row's comparison (a command run a second way,
    SECOND_WAYS, named by its first's and the way), or the row of another figure of the command."""
    first, way = SECOND_WAYS.get(command, (command, None))
    rows = [(comparison, keys) for _, comparison, _, _, _, keys in SUMMARY]
    name = next((c for c, keys in rows if (first, label) in keys), None) or \
        next((c for c, keys in rows if any(k[0] == first for k in keys)), first)
    return f"{name}, {way}" if way else name


def _window_runs(run_folder):
    """The fewest and most runs of a command in one run folder of the other processor."""
    return runs_span([json.loads(line) for f in command_folders(run_folder)
                      for line in (f / "runs.jsonl").read_text(encoding="utf-8").splitlines() if line.strip()])


def other_processor_words(stated, folder=OTHER_PROCESSOR):
    """The page's sentences on another processor: each run folder's share within the ranges and load, then the
    comparisons whose figures moved most (by at least MOVED_MOST in one run of any folder), most first."""
    runs = sorted(p for p in Path(folder).iterdir() if p.is_dir())
    said, moved, flipped = [], {}, {}
    for run in runs:
        within, counted, (low, high), rows, flips = other_processor_moves(stated, run)
        for key, typical, r in flips:
            flipped.setdefault((key, typical), []).append(r)
        said.append(f"{within} of the {counted} runs of its figures in {_runs(_window_runs(run))} (load average "
                    f"{low:.1f} to {high:.1f})")
        for comparison, least, most in rows:
            a, b = moved.get(comparison, (least, most))
            moved[comparison] = (min(a, least), max(b, most))
    named = sorted(((c, a, b) for c, (a, b) in moved.items() if max(abs(a), abs(b)) >= MOVED_MOST),
                   key=lambda m: -max(abs(m[1]), abs(m[2])))
    moves = "; ".join(f"{c} {a:+.0%}" + (f" to {b:+.0%}" if f"{a:+.0%}" != f"{b:+.0%}" else "") for c, a, b in named)
    turned = "; ".join(f"{comparison_of(command, label)} ({label}), {format_ratio(typical)} here, "
                       f"{', '.join(map(format_ratio, rs))} there" for ((command, label), typical), rs in flipped.items())
    kept = (f"Every figure kept its direction (above or below 1) but {len(flipped)}: {turned}." if flipped
            else "Every figure kept its direction (above or below 1).")
    return (f"On a machine of another processor (`lscpu`: \"{OTHER_CPU}\"), in {len(runs)} windows of load, each "
            f"command pinned to one core as here, put within this page's ranges {'; '.join(said)}. Each "
            f"comparison's figures there against their typical values here (above 0, orvane relatively faster "
            f"there), where one moved by a quarter or more: {moves or 'none'}. {kept}")


# ---- machines of other kinds, run beside the page's: bench/runs/ ----------------------------------------------
# The runs of two more Intel Xeons, each folder with a README saying how they were made: the third processor's (a
# copy of runs made elsewhere) and this Xeon's. The page's sentences on the lognormal paths' harness, the Sobol
# points' allocator states, the Python differential evolution's scalar road and the chart indicators near parity
# are made from them here.

RUNS = ROOT / "bench" / "runs"
THIRD_PROCESSOR = RUNS / "third-processor"  # `lscpu`: Intel Xeon, family 6 model 167
THIS_XEON = RUNS / "xeon-6-85"  # `lscpu`: Intel Xeon, family 6 model 85
THIS_XEON_NAME = "an Intel Xeon of family 6 model 85"

# simulate_vs_numpy.py with the harness of the other processor's runs (commit 36da2587) and today's, the same module,
# alternating: (machine, folder, today's outputs, the old harness's outputs), each a glob in the folder
LOGNORMAL_RUNS = [
    ("an Intel Xeon of family 6 model 167", THIRD_PROCESSOR, "new_simulate*.txt", "old_simulate*.txt"),
    (THIS_XEON_NAME, THIS_XEON / "lognormal-harness", "harness-8bf21a49.*.txt", "harness-36da2587.*.txt"),
]
LOGNORMAL_CASES = (("gbm, 1 asset", "one asset"), ("gbm, 10 assets", "ten"))
_SIMULATE_RATIO = re.compile(r"^(gbm, \d+ assets?)\b.*ratio numpy / orvane\s+(\S+)\s*$", re.M)


def simulate_ratios(text):
    """{case: ratio} of one simulate_vs_numpy.py output ("gbm, 1 asset": 1.43)."""
    return {case: float(r) for case, r in _SIMULATE_RATIO.findall(text)}


def _outputs(folder, pattern):
    """The files of `folder` matching `pattern`, run 10 after run 9."""
    return sorted(folder.glob(pattern), key=lambda p: [int(t) if t.isdigit() else t for t in re.split(r"(\d+)",
                                                                                                     p.name)])


def _load_words(*folders):
    """"at a load average of 2.4 to 3.4" from the folders' runs.jsonl ("load not recorded" without one)."""
    paths = [folder / "runs.jsonl" for folder in folders if (folder / "runs.jsonl").exists()]
    if not paths:
        return "load not recorded"
    loads = [r[k] for path in paths for line in path.read_text(encoding="utf-8").splitlines() if line.strip()
             for r in [json.loads(line)] for k in ("load_before", "load_after")]
    return f"at a load average of {_span([round(min(loads), 1), round(max(loads), 1)])}"


def _median_ratio(paths, case):
    return statistics.median(simulate_ratios(p.read_text(encoding="utf-8"))[case] for p in paths)


def _moves(pairs):
    return " and ".join(f"{b / a - 1.0:+.0%}" for a, b in pairs)


def lognormal_words(stated, runs=LOGNORMAL_RUNS):
    """The page's sentences on what moved the lognormal paths' figures on other processors: each machine's figures
    with the old harness and today's (the median of its runs), then the harness's move and the processor's (today's
    harness there against the page's typical values)."""
    machines, harness, processor, harness_moves, moved = [], [], [], [], []
    page = [stated[("simulate_vs_numpy", case)][0] for case, _ in LOGNORMAL_CASES]
    for name, folder, today_glob, old_glob in runs:
        today, old = _outputs(folder, today_glob), _outputs(folder, old_glob)
        if not today or len(today) != len(old):
            raise ValueError(f"{folder}: {len(today)} runs with today's harness, {len(old)} with the old one")
        now = [_median_ratio(today, case) for case, _ in LOGNORMAL_CASES]
        then = [_median_ratio(old, case) for case, _ in LOGNORMAL_CASES]
        count = f"{len(today)} run{'' if len(today) == 1 else 's'} of each" + ("" if len(today) == 1 else ", medians")
        cases = ", ".join(f"{words} {format_ratio(a)} and {format_ratio(b)}"
                          for (_, words), a, b in zip(LOGNORMAL_CASES, then, now))
        machines.append(f"on {name} ({count}, {_load_words(folder)}), {cases}")
        harness.append(_moves(zip(now, then)))
        processor.append(_moves(zip(page, now)))
        harness_moves += [b / a - 1.0 for a, b in zip(now, then)]
        moved += [b / a - 1.0 for a, b in zip(page, now)]
    page_words = " and ".join(format_ratio(x) for x in page)
    largest = {what: max(abs(m) for m in moves) for what, moves in (("harness", harness_moves), ("processor", moved))}
    most = max(largest, key=largest.get)
    ways = " and in either direction" if min(moved) < 0.0 < max(moved) else ""
    return (f"Lognormal paths, timed side by side with the harness of those runs (commit 36da2587) and with that "
            f"of commit 8bf21a49, with which this page's figures were made (the same module, alternating, at the same "
            f"load), read, the old harness's figure first: {'; '.join(machines)}. The old harness moved them by "
            f"{', '.join(harness)} (one asset and ten, machine by machine); the processor, the later harness there "
            f"against this page's typical values ({page_words}), by {', '.join(processor)}: the {most} moved them "
            f"most{ways}.")


# sobol_vs_scipy.py in both allocator states, alternating: kept.K.txt and default.K.txt
SOBOL_RUNS = THIS_XEON / "sobol"
_SOBOL_ROW = re.compile(r"^\s+(\d+)\s+\d+\s+[\d.]+\s+[\d.]+\s+(\S+)\s", re.M)


def sobol_ratios(text):
    """{dimension: ratio} of one sobol_vs_scipy.py output."""
    return {int(d): float(r) for d, r in _SOBOL_ROW.findall(text)}


def sobol_spans(folder, pattern):
    """The number of sobol_vs_scipy.py outputs of `folder` matching `pattern`, and each dimension's lowest and
    highest ratio over them ("2.36 to 2.42"), the dimensions in order."""
    runs = [sobol_ratios(p.read_text(encoding="utf-8")) for p in _outputs(folder, pattern)]
    return len(runs), [f"{format_ratio(min(r[d] for r in runs))} to {format_ratio(max(r[d] for r in runs))}"
                       for d in sorted(runs[0])]


def sobol_state_words(folder=SOBOL_RUNS):
    """The page's sentence on the Sobol figures in both allocator states on this Xeon: each dimension's lowest and
    highest run in each state."""
    said = []
    for state, words in (("kept", "with memory kept"), ("default", "in glibc's default state")):
        count, spans = sobol_spans(folder, f"{state}.*.txt")
        said.append((count, ", ".join(spans[:-1]) + f" and {spans[-1]} {words}"))
    counts = {n for n, _ in said}
    return (f"On {THIS_XEON_NAME} ({_span([min(counts), max(counts)])} runs of each state, alternating, "
            f"{_load_words(folder)}), dimension 1, 10, 100 and 1000 read {said[0][1]}, and {said[1][1]}.")


# de_python_vs_scipy.py once on each road: vectorised.txt and scalar.txt
DE_RUNS = THIS_XEON / "de"
# a row of the table: problem, generations, evaluations, two final values, two times, the ratio
_DE_ROW = re.compile(r"^(Rosenbrock|Rastrigin) (\d+)(?:, SciPy scalar)?\s+\d+\s+\d+(?:\s+\S+){4}\s+(\S+)", re.M)


def de_ratios(text):
    """{(function, dimension): ratio} of one de_python_vs_scipy.py output."""
    return {(f, int(d)): float(r) for f, d, r in _DE_ROW.findall(text)}


def de_road_words(folder=DE_RUNS):
    """The page's sentence on the two roads of SciPy's differential evolution on this Xeon, one run of each."""
    roads = {road: de_ratios((folder / f"{road}.txt").read_text(encoding="utf-8")) for road in ("vectorised", "scalar")}
    said = []
    for function in ("Rosenbrock", "Rastrigin"):
        dims = sorted(d for f, d in roads["scalar"] if f == function)
        figures_of = {road: ", ".join(format_ratio(roads[road][(function, d)]) for d in dims) for road in roads}
        said.append(f"{function} in {', '.join(map(str, dims))} dimensions {figures_of['vectorised']} vectorised, "
                    f"{figures_of['scalar']} scalar")
    return (f"On {THIS_XEON_NAME} (one run of each road, {_load_words(folder)}): {'; '.join(said)}.")


# the chart command's runs on every machine, both allocator states: the page's (its saved summary), the other
# processor's windows, the third processor's runs and this Xeon's
CHART_COMMANDS = ("chart_vs_talib", DEFAULT_STATE)
CHART_MACHINES = "four machines (this page's and three Intel Xeons)"


def chart_run_folders():
    windows = sorted(p for p in OTHER_PROCESSOR.iterdir() if p.is_dir())
    return ([f for w in windows for f in command_folders(w)]
            + sorted(p for p in THIRD_PROCESSOR.iterdir() if p.is_dir()) + [THIS_XEON / "chart"])


def chart_runs(saved):
    """{(command, label): [ratio, ...]}: every run of the chart command's figures, in both allocator states, on the
    page's machine (`saved`, the saved summary) and in the folders of chart_run_folders."""
    out = {}
    for key, entry in saved.items():
        command, label = key.split("\t", 1)
        if command in CHART_COMMANDS:
            out.setdefault((command, label), []).extend(r for r in entry["values"].values() if r is not None)
    for key, runs in gather(chart_run_folders()).items():
        if key[0] in CHART_COMMANDS:
            out.setdefault(key, []).extend(r for _, r in runs if r is not None)
    return out


def either_way_words(keys, runs):
    """What a chart row adds on its indicators near parity: those whose runs (`runs`, chart_runs), in either
    allocator state, lie on both sides of 1, each with its lowest and highest run ("" where none does)."""
    said = []
    for command, label in keys:
        values = runs.get((command, label), []) + runs.get((DEFAULT_STATE, label), [])
        if values and min(values) < 1.0 < max(values):
            indicator = next(i for i in CHART_INDICATORS if label.startswith(f"{i} "))
            said.append(f"{indicator} {_said(min(values), max(values), lambda x: _plain(x, 2), outward=True)}")
    if not said:
        return ""
    return (f"; near parity, faster or slower by machine and run: {', '.join(said)} over the runs of "
            f"{CHART_MACHINES}, both allocator states")


# ---- windows: the ranges' runs and a further window read against them ------------------------------------------
# A range made from runs in one window of load does not cover another window's: the page's ranges are made from runs
# in at least two windows of different load, and read against a further window not used to make them.
# `windows --save` records each window's folder, its number of runs and the machine's load average over them (from
# the runs.jsonl `run` writes), and the further window's figure-runs, so that the page's sentences about them are
# made from a file, as its figures are.

def window_of(folder):
    """{folder, runs: [fewest, most] runs of a command, load: [lowest, highest] 1-minute load average seen before or
    after a command of the folder}."""
    records = [json.loads(line) for line in (Path(folder) / "runs.jsonl").read_text(encoding="utf-8").splitlines()
               if line.strip()]
    if not records:
        sys.exit(f"figures: {folder} holds no runs (runs.jsonl is empty)")
    loads = [r[k] for r in records for k in ("load_before", "load_after")]
    return {"folder": str(folder), "runs": runs_span(records), "load": [round(min(loads), 1), round(max(loads), 1)]}


def runs_span(records):
    """[fewest, most] runs of a command among the records of runs.jsonl files."""
    counts = {}
    for r in records:
        counts.setdefault(r["script"], set()).add(r["run"])
    runs = [len(v) for v in counts.values()]
    return [min(runs), max(runs)]


def windows(args):
    """Writes the windows file: the ranges' windows and the further window, its figure-runs of the stated figures."""
    stated = stated_figures(args.stated)
    values = gather([args.check])
    out = {"ranges": [window_of(f) for f in args.ranges],
           "check": {**window_of(args.check),
                     "values": {f"{c}\t{l}": dict(runs) for (c, l), runs in values.items() if (c, l) in stated}}}
    Path(args.save).write_text(json.dumps(out, indent=1) + "\n", encoding="utf-8")
    print(held_out_words(stated, out))
    print(moves_words(json.loads(Path(args.stated).read_text(encoding="utf-8")), out))
    return 0


def held_out(stated, windows_file):
    """(within, of): the further window's figure-runs of the figures the page gives (page_keys) within their stated
    ranges, and their number (a run with no ratio is not counted; nor is a figure the page no longer gives, whose
    range it does not state)."""
    within = count = 0
    given = page_keys()
    for key, runs in windows_file["check"]["values"].items():
        command, label = key.split("\t", 1)
        if (command, label) not in given:
            continue
        typical, low, high = stated[(command, label)]
        for r in runs.values():
            if r is not None:
                count += 1
                within += low <= r <= high
    return within, count


def _span(pair, unit=""):
    low, high = pair
    return f"{low:g}{unit} to {high:g}{unit}" if low != high else f"{low:g}{unit}"


def _runs(pair):
    return f"{_span(pair)} run{'' if pair == [1, 1] else 's'} of each command"


def held_out_words(stated, windows_file):
    """The page's sentences on the ranges' windows and the further window read against them."""
    ranges = windows_file["ranges"]
    parts = [f"{_runs(w['runs'])} at a load average of {_span(w['load'])}" for w in ranges]
    made = f"Each range is made from the runs of {len(ranges)} windows: " + ", and ".join(parts) + "."
    check = windows_file["check"]
    within, count = held_out(stated, windows_file)
    share = f"{within / count:.0%}" if count else "no share"
    return (made + f" A further window, {_runs(check['runs'])} at a load average of {_span(check['load'])}, not "
            f"used to make them, put {within} of its {count} figure-runs ({share}) within them.")


def window_medians(saved, folders):
    """{key: [the median of each folder's runs of that figure]} over the figures of the peer sections that every
    folder gives."""
    out = {}
    for title in PEER_SECTIONS:
        for c, l in PAGE_FIGURES[title]:
            entry = saved.get(f"{c}\t{l}")
            if entry is None:
                continue
            per = []
            for folder in folders:
                runs = [r for run, r in entry["values"].items() if run.startswith(f"{folder} run ") and r is not None]
                per.append(statistics.median(runs) if runs else None)
            if None not in per:
                out[(c, l)] = per
    return out


MOVES_NAMED = 5  # the figures that moved most between the ranges' windows, named on the page


def window_moves(saved, windows_file):
    """[(key, move)]: each figure's median in the second window of the ranges against the first, as a fraction
    (+0.2: 20% higher in the second), largest first by size; and the median size of every figure's move."""
    folders = [w["folder"] for w in windows_file["ranges"][:2]]
    medians = window_medians(saved, folders)
    moves = sorted(((key, b / a - 1.0) for key, (a, b) in medians.items()), key=lambda m: -abs(m[1]))
    typical = statistics.median(abs(m) for _, m in moves) if moves else 0.0
    return moves, typical


def moves_words(saved, windows_file):
    """The page's sentence on how far load moved the figures between the ranges' two windows."""
    moves, typical = window_moves(saved, windows_file)
    named = "; ".join(f"{c} {l} {m:+.0%}" for (c, l), m in moves[:MOVES_NAMED])
    return (f"From the first window to the second, a figure's median moved by {typical:.0%} (the median over "
            f"{len(moves)} figures); most: {named}.")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="what", required=True)
    r = sub.add_parser("run", help="run the commands, pinned, and keep their figures")
    r.add_argument("--out", required=True, help="folder for this set of runs (runs are numbered on from those there)")
    r.add_argument("--runs", type=int, default=1)
    r.add_argument("--core", type=int, required=True, help="the core to pin every command to")
    r.add_argument("--only", nargs="*", help="commands or sweeps to run (default: every command of COMMANDS; a "
                   "sweep of SWEEPS runs only where named)")
    s = sub.add_parser("summary", help="median, lowest, highest, spread and the page's figure of every figure")
    s.add_argument("folders", nargs="+")
    s.add_argument("--save", help="write the summary as JSON (bench/figures.json), for check and page: for each "
                   "figure, keyed 'COMMAND<tab>LABEL' in the COMMANDS order, its typical value, its range (low, high), "
                   "the runs' lowest and highest, the number of runs and of runs with no ratio, and each run's ratio "
                   "by its run")
    s.add_argument("--page", action="store_true", help="only the figures docs/benchmarks.md gives (PAGE_FIGURES)")
    s.add_argument("--merge", action="store_true", help="with --save, merge into the summary saved there: the "
                   "figures these runs give replace those saved, the others are kept (the runs of other commands, "
                   "whose folders are gone)")
    c = sub.add_parser("check", help="new runs against a saved summary: those outside, and the share within")
    c.add_argument("stated")
    c.add_argument("folders", nargs="+")
    d = sub.add_parser("spread", help="how far the runs of the page's peer tables lie from their typical values")
    d.add_argument("stated")
    w = sub.add_parser("windows", help="record the ranges' windows and a further window's runs, and print the "
                       "share of those within the ranges")
    w.add_argument("stated", help="the saved summary whose ranges the further window is read against")
    w.add_argument("--ranges", nargs="+", required=True, help="the run folders the ranges were made from, a window "
                   "each")
    w.add_argument("--check", required=True, help="the further window's run folder")
    w.add_argument("--save", required=True, help="the windows file to write (bench/windows.json)")
    p = sub.add_parser("page", help="the figures of docs/benchmarks.md against a saved summary")
    p.add_argument("stated")
    p.add_argument("--page", default=str(ROOT / "docs" / "benchmarks.md"))
    p.add_argument("--windows", default=str(ROOT / "bench" / "windows.json"))
    args = parser.parse_args()
    if args.what == "run":
        run(args)
    elif args.what == "summary":
        summary(args)
    elif args.what == "check":
        sys.exit(check(args))
    elif args.what == "spread":
        sys.exit(spread(args))
    elif args.what == "windows":
        sys.exit(windows(args))
    else:
        sys.exit(page(args))


if __name__ == "__main__":
    main()
