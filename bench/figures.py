"""Runs the comparison commands of docs/benchmarks.md several times and sets their figures side by side.

Each command records the ratios it prints (bench/benchkit.py's record_figure) into a file of this run; `summary`
reads any number of run folders and prints, figure by figure, the number of runs, the median (the page's typical
value), the lowest and highest run, the largest distance of a run from the median, as a percentage of it, and the
figure as the page gives it (`237 (220 to 260)`); with `--page`, only the figures the page gives. `check` reads new
runs against the typical values and ranges of a summary saved with `--save` (or of a file holding only those), names
each run outside its range, and ends with the share of runs within them. `windows` records the windows of load the
ranges were made in and a further window read against them (bench/windows.json). `page` holds the figures of
docs/benchmarks.md's sections in PAGE_FIGURES and its summary table against a saved summary, fails on a figure of
the page in no such section, and holds bench/README.md's windows sentences to the windows file; `page --write` first
writes those figures, the summary table and the windows sentences anew, in place. The sweeps of SWEEPS (the refusal
costs, the GARCH sweep's hard series) run only where `run --only` names them; `summary --save FILE --merge` puts
their figures into a saved summary, keeping the others.

    bench/.peers/bin/python bench/figures.py run --out /tmp/figures/wa --runs 3 --core 7
    bench/.peers/bin/python bench/figures.py run --out /tmp/figures/wb --runs 3 --core 7
    bench/.peers/bin/python bench/figures.py summary /tmp/figures/wa /tmp/figures/wb --page --save bench/figures.json
    bench/.peers/bin/python bench/figures.py run --out /tmp/figures/sweeps --runs 3 --core 6 --only refusal_cost_local
    bench/.peers/bin/python bench/figures.py summary /tmp/figures/sweeps --page --save bench/figures.json --merge
    bench/.peers/bin/python bench/figures.py run --out /tmp/figures/wc --runs 1 --core 6
    bench/.peers/bin/python bench/figures.py windows bench/figures.json --ranges /tmp/figures/wa /tmp/figures/wb \
        --check /tmp/figures/wc --save bench/windows.json
    bench/.peers/bin/python bench/figures.py page bench/figures.json --write
    bench/.peers/bin/python bench/figures.py check bench/figures.json /tmp/figures/new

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
import textwrap
import time
from pathlib import Path

from benchkit import FIGURES_ENV, ROOT, format_ratio

# The page's commands, as docs/benchmarks.md gives them: (name, script, arguments); the build is build/dev, or
# build/bench where named. A figure is keyed by the command's name here and the label its script records, so that a
# script run a second way (SciPy handed the scalar function, the chart in glibc's default state) has a name of its
# own. The first twenty-one are the comparisons with the peers, the last two the library alone and the GARCH fit's
# CPU-time comparison.
COMMANDS = [
    ("minimize_vs_scipy", "minimize_vs_scipy", ["--repeat", "20"]),
    ("de_python_vs_scipy_scalar", "de_python_vs_scipy", ["--repeat", "5", "--scipy-objective", "scalar"]),
    ("de_python_vs_scipy", "de_python_vs_scipy", ["--repeat", "5"]),
    ("global_vs_scipy", "global_vs_scipy", ["--build", "build/bench", "--seeds", "5"]),
    ("sobol_vs_scipy", "sobol_vs_scipy", ["--repeat", "15", "--allocator", "default"]),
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
        ('de_python_vs_scipy_scalar', 'Rosenbrock 2, SciPy scalar'),
        ('de_python_vs_scipy_scalar', 'Rosenbrock 5, SciPy scalar'),
        ('de_python_vs_scipy_scalar', 'Rosenbrock 10, SciPy scalar'),
        ('de_python_vs_scipy_scalar', 'Rastrigin 2, SciPy scalar'),
        ('de_python_vs_scipy_scalar', 'Rastrigin 5, SciPy scalar'),
        ('de_python_vs_scipy_scalar', 'Rastrigin 10, SciPy scalar'),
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
# machine and the versions the figures were made with, and the inputs of its comparisons (sizes, counts of quotes,
# steps) and their settings. `page` and the page's test hold the prose to this list, so that a changed number
# fails.
PAGE_NUMBERS = ['5', '8', '23', '49', '3.11.7', '2.3.5', '1.16.3', '1.1.2', '0.8.3', '1', '9.0.0', '1', '1', '32',
                '1', '2', '10', '20', '8', '6', '10', '50', '2', '5', '10', '2', '5', '10', '2', '5', '10', '2',
                '5', '10', '2', '5', '10', '2', '5', '10', '2', '5', '10', '2', '5', '10', '1', '0.7', '2', '5',
                '2', '5', '10', '10', '2', '20', '1', '10', '100', '1000', '10', '7', '53', '32', '1', '100',
                '19937', '1', '10,000', '252', '10', '0.3', '1,000', '252', '15', '5', '5', '15', '0.8', '0.9', '1',
                '5', '5', '3', '8', '3', '15', '10', '1', '10', '6', '5', '10', '0.13', '10', '1', '5', '100',
                '100', '500', '1000', '2000', '10', '100', '100', '200', '200', '800', '800', '64', '100,000',
                '20,000', '50', '15', '252', '10,000', '34', '10', '6', '0', '1,1', '2,500', '100,000', '1,1', '1',
                '10', '300', '5', '0.5', '300', '150', '0.3', '20', '60', '3', '30', '90', '2', '4', '5', '20',
                '21', '60', '61', '240', '6', '50', '25', '0.001', '35', '59', '13', '0', '1', '90', '61', '240',
                '13', '10', '240', '1e300', '120', '1,1', '5', '2,500', '1,1', '0.02', '0.08', '0.9', '100,000',
                '100,000', '90', '90', '0', '100,000', '90', '90', '2,000', '100,000', '2,000', '2.5', '10', '2.5',
                '1.2', '1.2', '1.1', '100,000', '100,000', '100,000', '2,000', '90', '0', '90', '90', '1e-8', '0',
                '100,000', '1014', '1091', '35', '365']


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
    print(f"{'command':<28}{'figure':<44}{'runs':>5}{'none':>5}{'median':>9}{'low':>9}{'high':>9}{'spread':>8}"
          f"  the page's figure")
    given = page_keys()
    for key in page_order(values):
        if args.page and key not in given:
            continue
        runs = values[key]
        d = describe([r for _, r in runs])
        if d is None:
            print(f"{key[0]:<28}{key[1]:<44}{len(runs):>5}{len(runs):>5}   no ratio in any run")
            continue
        saved[f"{key[0]}\t{key[1]}"] = {
            **{k: d[k] for k in ("typical", "low", "high", "lowest", "highest", "runs", "no_ratio")},
            "values": dict(runs)}
        print(f"{key[0]:<28}{key[1]:<44}{d['runs']:>5}{d['no_ratio']:>5}{format_ratio(d['typical']):>9}"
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


def section_span(markdown, title):
    """(start, end): the offsets of the text of the section of `markdown` headed `## TITLE` or `### TITLE`, from the
    line after its heading up to the next heading of the same or a higher level; None where there is no such
    heading. Lines in fenced code are not headings."""
    offset, level, start, fenced = 0, None, None, False
    for line in markdown.splitlines(keepends=True):
        if line.lstrip().startswith(("```", "~~~")):
            fenced = not fenced
        heading = None if fenced else _HEADING.match(line.rstrip("\r\n"))
        if level is None:
            if heading and len(heading.group(1)) in (2, 3) and heading.group(2) == title:
                level, start = len(heading.group(1)), offset + len(line)
        elif heading and len(heading.group(1)) <= level:
            return start, offset
        offset += len(line)
    return None if level is None else (start, offset)


def section_text(markdown, title):
    """The text of the section of `markdown` headed `## TITLE` or `### TITLE` (section_span); None where there is no
    such heading."""
    span = section_span(markdown, title)
    return None if span is None else markdown[span[0]:span[1]]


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
    """Prints what is wrong with docs/benchmarks.md against the saved summary (page_problems) and with
    bench/README.md against the saved windows (readme_problems); returns 1 where anything is. With --write, first
    rewrites the page's figures and summary table from the summary, and the README's windows sentences from the
    windows file (write_page, write_readme)."""
    stated = stated_figures(args.stated)
    saved = json.loads(Path(args.stated).read_text(encoding="utf-8"))
    windows_file = json.loads(Path(args.windows).read_text(encoding="utf-8"))
    page_path, readme_path = Path(args.page), Path(args.readme)
    if args.write:
        try:
            page_path.write_text(write_page(page_path.read_text(encoding="utf-8"), stated), encoding="utf-8")
            readme_path.write_text(write_readme(readme_path.read_text(encoding="utf-8"), stated, saved,
                                                    windows_file), encoding="utf-8")
        except ValueError as error:
            sys.exit(f"figures: cannot write the page: {error}")
    problems = page_problems(page_path.read_text(encoding="utf-8"), stated)
    problems += readme_problems(readme_path.read_text(encoding="utf-8"), stated, saved, windows_file)
    for problem in problems:
        print(problem)
    held = sum(len(keys) for keys in PAGE_FIGURES.values())
    print(f"{len(problems)} problems; {held} figures, {len(PAGE_NUMBERS)} numbers of its prose and its summary table "
          f"made from {args.stated}, and the README's windows sentences from {args.windows}, held")
    return 1 if problems else 0


def write_figures(markdown, sections, stated):
    """The page with each figure `TYPICAL (LOW to HIGH)` of each section of `sections` (PAGE_FIGURES) written anew
    from the stated figures, in the section's order; the rest of the page as it was. Raises ValueError where a
    section is missing, holds another number of figures than its keys, or a key has no stated figure: the page's
    text is then to be mended by hand."""
    for title, keys in sections.items():
        span = section_span(markdown, title)
        if span is None:
            raise ValueError(f"no section {title!r} on the page")
        start, end = span
        body = markdown[start:end]
        found = len(_FIGURE.findall(body))
        if found != len(keys):
            raise ValueError(f"{title}: {found} figures on the page, {len(keys)} keys")
        missing = [key for key in keys if tuple(key) not in stated]
        if missing:
            raise ValueError(f"{title}: no stated figure for {missing}")
        shown = iter(page_form(*stated[tuple(key)]) for key in keys)
        markdown = markdown[:start] + _FIGURE.sub(lambda _: next(shown), body) + markdown[end:]
    return markdown


def write_summary_table(markdown, stated):
    """The page with its summary table (the lines from its header to the first line that is no table row) made
    anew by summary_rows. Raises ValueError where the page has no such header, or a row's key has no stated
    figure."""
    try:
        rows = summary_rows(stated)
    except KeyError as error:
        raise ValueError(f"the summary table: no stated figure for {error}") from None
    lines = markdown.split("\n")
    if rows[0] not in lines:
        raise ValueError(f"no summary table on the page (its header: {rows[0]})")
    first = lines.index(rows[0])
    last = first
    while last < len(lines) and lines[last].startswith("|"):
        last += 1
    return "\n".join(lines[:first] + rows + lines[last:])


def write_page(markdown, stated):
    """The page with its held figures (PAGE_FIGURES) and summary table written from the stated figures."""
    return write_summary_table(write_figures(markdown, PAGE_FIGURES, stated), stated)


_FENCE = re.compile(r"^\s*(```|~~~).*?^\s*\1[^\n]*$", re.M | re.S)
_LINK_TARGET = re.compile(r"\]\([^)]*\)")
_NUMBER = re.compile(r"\d+(?:[.,]\d+)*(?:e-?\d+)?")


def generated_texts(stated):
    """The page's texts made from the saved summary, which the page holds verbatim (its line breaks aside): the
    summary table's lines."""
    return summary_rows(stated)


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


def page_problems(markdown, stated):
    """What is wrong with the page against the saved files: a figure that differs or lies outside the held sections,
    a generated text the page does not hold verbatim, or a number of its prose other than PAGE_NUMBERS (an input, a
    setting or one run's example, said once; a number a command measures is a figure or a generated text)."""
    problems = [f"{title}: {key}: page {theirs}, summary {ours}: {wrong}"
                for title, key, ours, theirs, wrong in page_mismatches(markdown, PAGE_FIGURES, stated) if wrong]
    problems += [f"not held: page {figure}, in no section of PAGE_FIGURES"
                 for figure in figures_outside(markdown, PAGE_FIGURES)]
    flat = " ".join(markdown.split())
    generated = generated_texts(stated)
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
# ratio), each range's ends rounded outward. A row of two roads gives its keys as {road's words: keys}, each road's
# span said apart, the first road first ("5.51x to 6.82x faster (SciPy on the plain function); 1.01x slower to ...").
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
     "orvane's `minimize` calls the Python objective point by point; SciPy a user's plain function point by point, "
     "or a vectorised NumPy objective once a generation; where the budget ends before the minimum, other final "
     "values",
     {"(SciPy on the plain function)": [("de_python_vs_scipy_scalar", f"{f} {d}, SciPy scalar")
                                         for f in ("Rosenbrock", "Rastrigin") for d in (2, 5, 10)],
      "(SciPy vectorised)": [("de_python_vs_scipy", f"{f} {d}") for f in ("Rosenbrock", "Rastrigin")
                             for d in (2, 5, 10)]}),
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
     "about 2^20 coordinates, dimension 1 to 1000, what each library's own loop gets: glibc's allocator in its own "
     "state",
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
     "orvane checks every bar and copies each output into a new array; its Bollinger bands recompute each window",
     [("chart_vs_talib", f"{i} with outputs") for i in CHART_INDICATORS]),
    ("ta-lib-and-arch", "chart indicators, the call alone", "TA-Lib",
     "9 indicators on 10^6 bars, memory a call frees kept for the next (glibc's default state: {default})",
     "orvane checks every bar; its Bollinger bands recompute each window",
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


def row_keys(keys):
    """Every (command, label) key of a summary row, its roads' in order (see SUMMARY)."""
    return [key for road in keys.values() for key in road] if isinstance(keys, dict) else list(keys)


def _spans(stated, keys):
    """The typical span and the range of a set of figures, each said one way."""
    typicals = [stated[k][0] for k in keys]
    lows = [stated[k][1] for k in keys]
    highs = [stated[k][2] for k in keys]
    typical = _said(min(typicals, key=_speed), max(typicals, key=_speed), format_ratio)
    spread = _said(min(lows, key=_speed), max(highs, key=_speed), lambda x: _plain(x, 2), outward=True)
    return typical, spread


def summary_rows(stated):
    """The lines of the page's summary table from the stated figures (a key missing from them is a KeyError)."""
    lines = ["| comparison | peer | what is timed | what differs | orvane (typical) | range over runs | |",
             "| --- | --- | --- | --- | --- | --- | --- |"]
    for anchor, comparison, peer, timed, differs, keys in SUMMARY:
        roads = keys.items() if isinstance(keys, dict) else [("", keys)]
        said = [(*_spans(stated, road), words) for words, road in roads]
        typical = "; ".join(f"{t} {w}".strip() for t, _, w in said)
        spread = "; ".join(f"{s} {w}".strip() for _, s, w in said)
        if "{default}" in timed:
            # the chart's rows in the other allocator state: the range over their runs
            other = [(DEFAULT_STATE, label) for _, label in row_keys(keys)]
            timed = timed.replace("{default}", _said(min((stated[k][1] for k in other), key=_speed),
                                                     max((stated[k][2] for k in other), key=_speed),
                                                     lambda x: _plain(x, 2), outward=True) + " over runs")
        lines.append(f"| {comparison} | {peer} | {timed} | {differs} | {typical} | {spread} | [detail](#{anchor}) |")
    return lines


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
    print(windows_words(stated, json.loads(Path(args.stated).read_text(encoding="utf-8")), out))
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
    made = (f"Each range is made from the runs of {len(ranges)} window{'' if len(ranges) == 1 else 's'}: "
            + ", and ".join(parts) + ".")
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
    """bench/README.md's sentence on how far load moved the figures between the ranges' first two windows ("" where
    the ranges have one window)."""
    if len(windows_file["ranges"]) < 2:
        return ""
    moves, typical = window_moves(saved, windows_file)
    named = "; ".join(f"{c} {l} {m:+.0%}" for (c, l), m in moves[:MOVES_NAMED])
    return (f"From the first window to the second, a figure's median moved by {typical:.0%} (the median over "
            f"{len(moves)} figures); most: {named}.")


# bench/README.md gives the windows sentences between these two lines, where `page --write` writes them and `page`
# holds them.
README_WINDOWS = ("<!-- the windows of bench/windows.json, written by bench/figures.py page --write -->",
                  "<!-- end of the windows -->")


def windows_words(stated, saved, windows_file):
    """bench/README.md's sentences on the windows of the ranges and the further window (held_out_words,
    moves_words); `saved` is the saved summary, read."""
    return " ".join(filter(None, (held_out_words(stated, windows_file), moves_words(saved, windows_file))))


def _readme_block(readme):
    """(start, end): the offsets of the text between README_WINDOWS's two lines; ValueError where either is
    missing."""
    begin, finish = README_WINDOWS
    if begin not in readme or finish not in readme[readme.find(begin):]:
        raise ValueError(f"bench/README.md has no lines {begin!r} and {finish!r} around its windows sentences")
    start = readme.index(begin) + len(begin)
    return start, readme.index(finish, start)


def write_readme(readme, stated, saved, windows_file):
    """The README with its windows sentences written anew from the windows file."""
    start, end = _readme_block(readme)
    words = textwrap.fill(windows_words(stated, saved, windows_file), width=79, break_on_hyphens=False)
    return readme[:start] + "\n" + words + "\n" + readme[end:]


def readme_problems(readme, stated, saved, windows_file):
    """What is wrong with bench/README.md's windows sentences against the windows file: [] or one line."""
    try:
        start, end = _readme_block(readme)
    except ValueError as error:
        return [str(error)]
    ours = " ".join(windows_words(stated, saved, windows_file).split())
    theirs = " ".join(readme[start:end].split())
    return [] if ours == theirs else [f"bench/README.md's windows sentences are not those of the windows file: "
                                      f"README {theirs!r}, windows file {ours!r}"]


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
    p = sub.add_parser("page", help="docs/benchmarks.md against a saved summary, and bench/README.md's windows "
                       "sentences against the windows file")
    p.add_argument("stated")
    p.add_argument("--page", default=str(ROOT / "docs" / "benchmarks.md"))
    p.add_argument("--readme", default=str(ROOT / "bench" / "README.md"))
    p.add_argument("--windows", default=str(ROOT / "bench" / "windows.json"))
    p.add_argument("--write", action="store_true", help="first write the page's figures and summary table from the "
                   "saved summary, and the README's windows sentences from the windows file, in place")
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
