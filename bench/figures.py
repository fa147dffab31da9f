"""Runs the comparison commands of docs/benchmarks.md several times and sets their figures side by side.

Each command records the ratios it prints (bench/benchkit.py's record_figure) into a file of this run; `summary`
reads any number of run folders and prints, figure by figure, the number of runs, the median (the page's typical
value), the lowest and highest run and the largest distance of a run from the median, as a percentage of it. `check`
reads new runs against the typical values and spreads a summary saved with `--save` states, and lists the figures
outside them.

    bench/.peers/bin/python bench/figures.py run --out /tmp/figures/idle --runs 3 --core 7
    bench/.peers/bin/python bench/figures.py run --out /tmp/figures/busy --runs 3 --core 7 --only chart_vs_talib
    bench/.peers/bin/python bench/figures.py summary /tmp/figures/idle /tmp/figures/busy --save /tmp/figures/stated.json
    bench/.peers/bin/python bench/figures.py check /tmp/figures/stated.json /tmp/figures/new

`run` pins every command to the core given (taskset), one command after another, and keeps each command's output
beside its figures (SCRIPT.RUN.txt). A command that fails is reported and the runs go on.
"""

import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

from benchkit import FIGURES_ENV, ROOT

# The page's commands, as docs/benchmarks.md gives them: (name, script, arguments); the build is build/dev, or
# build/bench where named. The first eighteen are the comparisons with the peers, the last two the library alone
# and the GARCH fit's CPU-time comparison.
COMMANDS = [
    ("minimize_vs_scipy", "minimize_vs_scipy", ["--repeat", "20"]),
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
    ("garch_vs_arch", "garch_vs_arch", ["--repeat", "3", "--clock", "wall", "--sweep", "0"]),
    ("local_bootstrap_refusal", "local_bootstrap_refusal", []),
    ("garch_vs_arch_cpu", "garch_vs_arch", ["--no-reference", "--repeat", "5", "--clock", "cpu"]),
]


def run(args):
    out = Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)
    names = [name for name, _, _ in COMMANDS]
    for only in args.only or []:
        if only not in names:
            sys.exit(f"figures: no command {only!r} (one of {', '.join(names)})")
    chosen = [c for c in COMMANDS if not args.only or c[0] in args.only]
    first = 1 + max((int(p.name.split(".")[1]) for p in out.glob("*.*.jsonl")), default=0)
    for k in range(first, first + args.runs):
        for name, script, extra in chosen:
            figures = out / f"{name}.{k}.jsonl"
            log = out / f"{name}.{k}.txt"
            command = ["taskset", "-c", str(args.core), sys.executable, str(ROOT / "bench" / f"{script}.py"), *extra]
            started = time.time()
            load = os.getloadavg()[0]
            with open(log, "w", encoding="utf-8") as stdout:
                done = subprocess.run(command, cwd=ROOT, stdout=stdout, stderr=subprocess.STDOUT,
                                      env={**os.environ, FIGURES_ENV: str(figures)})
            seconds = time.time() - started
            with open(out / "runs.jsonl", "a", encoding="utf-8") as runs:
                runs.write(json.dumps({"script": name, "run": k, "exit": done.returncode, "seconds": seconds,
                                       "load_before": load, "load_after": os.getloadavg()[0],
                                       "core": args.core, "started": started}) + "\n")
            status = "" if done.returncode == 0 else f"  FAILED (exit {done.returncode}; see {log})"
            print(f"run {k} {name}: {seconds:.0f} s, load {load:.1f}{status}", flush=True)


def gather(folders):
    """{(script, label): [ratio or None, ...]} over every figures file of the folders, in file order."""
    values = {}
    for folder in folders:
        for path in sorted(Path(folder).glob("*.*.jsonl")):
            if path.name == "runs.jsonl":
                continue
            seen = set()
            for line in path.read_text(encoding="utf-8").splitlines():
                record = json.loads(line)
                key = (path.name.split(".")[0], record["label"])
                if key in seen:
                    sys.exit(f"figures: {path} records {key} twice: a label must name one figure of its command")
                seen.add(key)
                values.setdefault(key, []).append(record["ratio"])
    return values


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


def describe(ratios):
    numbers = [r for r in ratios if r is not None]
    if not numbers:
        return None
    m = statistics.median(numbers)
    low, high = page_range(m, min(numbers), max(numbers))
    return {"runs": len(ratios), "no_ratio": len(ratios) - len(numbers), "median": m, "low": min(numbers),
            "high": max(numbers), "spread": max(abs(r / m - 1.0) for r in numbers), "stated_low": low,
            "stated_high": high}


def summary(args):
    values = gather(args.folders)
    order = [name for name, _, _ in COMMANDS]
    keys = sorted(values, key=lambda k: (order.index(k[0]) if k[0] in order else len(order), k[0]))
    stated = {}
    print(f"{'command':<24}{'figure':<44}{'runs':>5}{'none':>5}{'median':>9}{'low':>9}{'high':>9}{'spread':>8}"
          f"  the page's range")
    for key in keys:
        d = describe(values[key])
        if d is None:
            print(f"{key[0]:<24}{key[1]:<44}{len(values[key]):>5}{len(values[key]):>5}   no ratio in any run")
            continue
        stated[f"{key[0]}\t{key[1]}"] = d
        print(f"{key[0]:<24}{key[1]:<44}{d['runs']:>5}{d['no_ratio']:>5}{d['median']:>9.3g}{d['low']:>9.3g}"
              f"{d['high']:>9.3g}{d['spread']:>8.1%}  {d['stated_low']:.2g} to {d['stated_high']:.2g}")
    if args.save:
        Path(args.save).write_text(json.dumps(stated, indent=1), encoding="utf-8")


def check(args):
    stated = json.loads(Path(args.stated).read_text(encoding="utf-8"))
    values = gather(args.folders)
    outside = total = 0
    for key, ratios in sorted(values.items()):
        s = stated.get(f"{key[0]}\t{key[1]}")
        if s is None:
            print(f"{key[0]} {key[1]}: no stated figure")
            continue
        low, high = s.get("stated_low", s["low"]), s.get("stated_high", s["high"])
        for r in ratios:
            total += 1
            if r is None:
                outside += 1
                print(f"{key[0]} {key[1]}: no ratio in a run")
            elif not low <= r <= high:
                outside += 1
                print(f"{key[0]} {key[1]}: {r:.3g} against {s['median']:.3g} ({low:.3g} to {high:.3g}; "
                      f"{r / s['median'] - 1.0:+.1%} from the median)")
    print(f"{outside} of {total} figure-runs outside the stated spreads")
    return 1 if outside else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="what", required=True)
    r = sub.add_parser("run", help="run the commands, pinned, and keep their figures")
    r.add_argument("--out", required=True, help="folder for this set of runs (runs are numbered on from those there)")
    r.add_argument("--runs", type=int, default=1)
    r.add_argument("--core", type=int, required=True, help="the core to pin every command to")
    r.add_argument("--only", nargs="*", help="commands to run (default: all)")
    s = sub.add_parser("summary", help="median, lowest, highest and spread of every figure")
    s.add_argument("folders", nargs="+")
    s.add_argument("--save", help="write the summary as JSON, for check")
    c = sub.add_parser("check", help="new runs against a saved summary")
    c.add_argument("stated")
    c.add_argument("folders", nargs="+")
    args = parser.parse_args()
    if args.what == "run":
        run(args)
    elif args.what == "summary":
        summary(args)
    else:
        sys.exit(check(args))


if __name__ == "__main__":
    main()
