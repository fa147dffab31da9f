"""What the benchmarks' harness adds to each side's time: every figure's timed calls against the same calls alone.

Runs every comparison command of docs/benchmarks.md (bench/figures.py's COMMANDS, with the page's arguments), pinned
to one core, with $ORVANE_BENCH_ALONE set: each timed batch of each side is then followed by the same work timed as a
user's loop makes it, in the side's own process (benchkit.time_sides runs each side's calls in a process of its
own), its results dropped as they return (or, where a command names one, the user's own loop:
one uniform a call's loop of a million calls), neither kept nor checked. For every timing, by the pair's label, the
command records each side's best time per call in the harness and alone (benchkit.time_sides). This prints, pair by
pair, each side's harness time over its time alone, and how much the pair's figure (the peer's time over orvane's)
moves from alone to the harness: +2% reads the figure 2% higher in the harness than in the user's loops, in
orvane's favour. `--save` keeps the records (one file a run); `report FILE` prints a saved file again.

    bench/.peers/bin/python bench/harness_cost.py run --core 6 --save bench/runs/xeon-6-85/harness-cost/run3.json
    bench/.peers/bin/python bench/harness_cost.py run --core 6 --only random_vs_numpy simulate_vs_numpy
    bench/.peers/bin/python bench/harness_cost.py report bench/runs/xeon-6-85/harness-cost/run1.json

The alone loops run beside their timed batch in every round (before it in odd rounds, after it in even ones), so
that load falls on both alike; the best of
each over the rounds is compared, as the figures are. A move within about the spread of the figures' runs (a few
percent) is noise more than harness. The commands' own checks run as usual; a command whose check fails here is
named. Not covered: global_vs_scipy's orvane side, which the C++ benchmark times itself (nothing of the harness is
inside its clock), and what runs inside a peer's own loop.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from benchkit import ALONE_ENV, ROOT
from figures import COMMANDS

LARGEST = 5  # the moves named at the end


def run(args):
    names = [name for name, _, _ in COMMANDS]
    for only in args.only or []:
        if only not in names:
            sys.exit(f"harness_cost: no command {only!r} (one of {', '.join(names)})")
    chosen = [c for c in COMMANDS if not args.only or c[0] in args.only]
    records, failed, loads = {}, [], []
    for name, script, extra in chosen:
        loads.append(os.getloadavg()[0])
        with tempfile.NamedTemporaryFile(suffix=".jsonl", delete=False) as f:
            path = f.name
        started = time.time()
        done = subprocess.run(["taskset", "-c", str(args.core), sys.executable, str(ROOT / "bench" / f"{script}.py"),
                               *extra], cwd=ROOT, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                              env={**os.environ, ALONE_ENV: path})
        lines = Path(path).read_text(encoding="utf-8").splitlines()
        os.unlink(path)
        records[name] = [json.loads(line) for line in lines]
        loads.append(os.getloadavg()[0])
        status = "" if done.returncode == 0 else f"  FAILED (exit {done.returncode}): {done.stderr.strip()[-300:]}"
        if done.returncode:
            failed.append(name)
        print(f"{name}: {len(lines)} timings, {time.time() - started:.0f} s{status}", flush=True)
    saved = {"core": args.core, "load": [round(min(loads), 1), round(max(loads), 1)], "failed": failed,
             "records": records}
    if args.save:
        Path(args.save).write_text(json.dumps(saved, indent=1) + "\n", encoding="utf-8")
    print()
    report(saved)
    return 1 if failed else 0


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


def report(saved):
    figure_moves, side_excess = harness_moves(saved)
    print(f"{'command':<24}{'pair':<48}{'side':<22}{'harness/alone':>14}")
    for excess, command, label, side in side_excess:
        print(f"{command:<24}{label[:47]:<48}{side[:21]:<22}{1.0 + excess:>14.3f}")
    print()
    print(f"{len(figure_moves)} figures (a peer's time over orvane's) on {len(saved['records'])} commands, from "
          "alone to the harness:")
    within = sum(1 for m in figure_moves if abs(m[0]) <= 0.03)
    print(f"  {within} move by 3% or less")
    for move, command, label, side in sorted(figure_moves, key=lambda m: -abs(m[0]))[:LARGEST]:
        print(f"  {move:+.1%}: {command} {label} ({side} over orvane)")
    if saved["failed"]:
        print(f"commands whose checks failed: {', '.join(saved['failed'])}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="what", required=True)
    r = sub.add_parser("run")
    r.add_argument("--core", type=int, required=True, help="the core to pin every command to")
    r.add_argument("--only", nargs="*", help="commands to run (default: every command of figures.py's COMMANDS)")
    r.add_argument("--save", help="write the records as JSON (bench/runs/xeon-6-85/harness-cost/runK.json)")
    p = sub.add_parser("report")
    p.add_argument("saved")
    args = parser.parse_args()
    if args.what == "run":
        return run(args)
    report(json.loads(Path(args.saved).read_text(encoding="utf-8")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
