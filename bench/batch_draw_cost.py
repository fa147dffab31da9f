"""What a batch draw costs per row, and the page faults it takes per call, in two builds side by side.

Every batch-draw method of the random-number classes (next_reals, next_gaussians, next_sequences) and the
stateless gaussian_draws, at dimensions 1, 10, 1000 and 21200 (the scalar draws at 1), for a batch of one row,
of 1000 rows and of about 4 million values (4,194,304 rows at dimension 1, 197 at dimension 21200), each with
and without four other generators of the same kind and dimension alive.

Each build runs in a worker process of its own, both pinned to the same core (taskset -c CPU); the two are asked
in turn, the order reversed every other round, so that a load that comes and goes falls on both alike. A round
times `inner` calls in a row on a generator built for it (so no Sobol sequence nears its period), after two
untimed calls; `inner` is sized once per case for about --sample-ms per round and is the same for both builds.
Time per row is the best round's time per call over the rows a call draws. Page faults per call are the
ru_minflt delta over --fault-calls calls after the warm-up, counted in each worker on its own generator.

A case whose ratio (new over old) exceeds 1 + --tolerance is timed again, up to --reruns times, and every
attempt's ratio is printed, to tell noise from cost.

Every timed call's draws are checked in the worker as the call returns, outside the clock and before the next call
(benchkit.time_sides, one clock reading a call): each call's rows of the shape asked and every value a number, every
call of a generator drawing afresh (no two alike, none an untimed call's; gaussian_draws, which draws from its seed at
every call, bit for bit its untimed call), and a digest of the round's draws, in order, is sent back: the two builds,
asked the same draws from the same seed, must draw the same numbers in every round. A case where a check fails prints
it and gets no ratio, and the command exits 1.

usage: bench/.peers/bin/python bench/batch_draw_cost.py --old ../orvane-old/build/dev [--build build/dev]
       [--cpu 3] [--rounds 15] [--sample-ms 4] [--fault-calls 200] [--reruns 2] [--tolerance 0.05]
       [--kinds K,...] [--save out.json]
Each build needs only its module: for an older commit, cmake --build its build/dev --target orvane.
"""

import argparse
import json
import math
import os
import resource
import subprocess
import sys
import time
from pathlib import Path

import benchkit
from benchkit import add_build_argument, module_dir

DIMENSIONS = [1, 10, 1000, 21200]
# values a "large" batch holds: its rows are this over the dimension
LARGE_VALUES = 1 << 22
ALIVE = 4
SEED = 7

# kind: (the call it times, whether it takes a dimension)
KINDS = {
    "UniformRandomGenerator.next_reals": False,
    "GaussianRandomGenerator.next_gaussians": False,
    "gaussian_draws": False,
    "UniformRandomSequenceGenerator.next_sequences": True,
    "GaussianRandomSequenceGenerator.next_sequences": True,
    "SobolRsg.next_sequences": True,
    "SobolRsg(plain counter).next_sequences": True,
    "HaltonRsg.next_sequences": True,
    "GaussianLowDiscrepancySequenceGenerator.next_sequences": True,
}


# ---- worker: one build ------------------------------------------------------------------------------------

def make_call(kind, dimension, count):
    """A function building a fresh generator of `kind` and returning the call that draws `count` rows from it."""
    import orvane
    from orvane import randomnumbers as rn

    makers = {
        "UniformRandomGenerator.next_reals": lambda: rn.UniformRandomGenerator(SEED).next_reals,
        "GaussianRandomGenerator.next_gaussians": lambda: rn.GaussianRandomGenerator.with_seed(SEED).next_gaussians,
        "gaussian_draws": lambda: (lambda n: orvane.gaussian_draws(n, SEED)),
        "UniformRandomSequenceGenerator.next_sequences":
            lambda: rn.UniformRandomSequenceGenerator.with_seed(dimension, SEED).next_sequences,
        "GaussianRandomSequenceGenerator.next_sequences":
            lambda: rn.GaussianRandomSequenceGenerator.with_seed(dimension, SEED).next_sequences,
        "SobolRsg.next_sequences": lambda: rn.SobolRsg(dimension).next_sequences,
        "SobolRsg(plain counter).next_sequences": lambda: rn.SobolRsg(dimension, use_gray_code=False).next_sequences,
        "HaltonRsg.next_sequences": lambda: rn.HaltonRsg(dimension).next_sequences,
        "GaussianLowDiscrepancySequenceGenerator.next_sequences":
            lambda: rn.GaussianLowDiscrepancySequenceGenerator(rn.SobolRsg(dimension)).next_sequences,
    }
    make = makers[kind]

    def fresh():
        draw = make()
        return lambda: draw(count)

    return fresh


def worker(build):
    sys.path.insert(0, str(module_dir(build)))
    import orvane  # noqa: F401  the build's module, loaded before any case

    fresh = None
    others = []
    for line in sys.stdin:
        request = json.loads(line)
        op = request["op"]
        if op == "setup":
            others = []
            fresh = make_call(request["kind"], request["dimension"], request["count"])
            for _ in range(request["alive"]):
                call = fresh()
                call()  # its memory touched, as a generator in use
                others.append(call)
            reply = None
        elif op == "calibrate":
            call = fresh()
            call(), call()
            inner = 1
            while True:
                t0 = time.perf_counter()
                for _ in range(inner):
                    call()
                if time.perf_counter() - t0 >= request["seconds"] or inner >= 1 << 20:
                    break
                inner *= 2
            reply = inner
        elif op == "sample":
            reply = timed_draws(request, fresh())
        elif op == "faults":
            call = fresh()
            call(), call()
            before = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
            for _ in range(request["calls"]):
                call()
            reply = (resource.getrusage(resource.RUSAGE_SELF).ru_minflt - before) / request["calls"]
        else:
            raise ValueError(op)
        print(json.dumps(reply), flush=True)


def timed_draws(request, call):
    """One round of `inner` timed calls of a fresh generator's `call` after two untimed ones, each call's draws
    checked as it returns (benchkit.time_sides): [the best seconds per call, whether every call passed, the line
    saying so, a digest of every timed call's draws in order]. Each call's rows of the shape asked (count x
    dimension, or count alone for a scalar kind) and every value a number; a generator's calls each drawing afresh
    (no two alike, none an untimed call's), gaussian_draws's every call bit for bit its untimed call (it draws from
    its seed at every call)."""
    import hashlib
    import numpy as np
    kind, count, dimension, inner = request["kind"], request["count"], request["dimension"], request["inner"]
    label = f"{kind}, dimension {dimension}, {count} rows"
    shapes = [(count, dimension), (count * dimension,)] if KINDS[kind] else [(count,)]
    digest = hashlib.sha256()

    def rows(draws):
        draws = np.asarray(draws)
        if draws.shape not in shapes and not (KINDS[kind] and dimension == 1 and draws.shape == (count,)):
            return benchkit.failed_check(label, f"peer check failed: {label}: a call returned shape {draws.shape}, "
                                                f"not {shapes[0]}; no ratio")
        digest.update(np.ascontiguousarray(draws).tobytes())
        return bool(np.all(np.isfinite(draws))) or benchkit.failed_check(
            label, f"peer check failed: {label}: a call returned a value that is not a number; no ratio")
    untimed = [call(), call()]
    if kind == "gaussian_draws":
        first = rows(untimed[0])
        held = benchkit.Same(untimed[0])
    else:
        first, held = True, benchkit.Draws(rows, map(benchkit.digest, untimed))
    digest = hashlib.sha256()  # the timed calls' draws alone
    timing = benchkit.time_sides([call], 1, held=[held], label=label, names=["the build"], peers=(), inner=inner)
    check = timing.check if first else first
    if kind == "gaussian_draws":  # every timed call's draws the untimed call's, held bit for bit
        for _ in range(inner):
            digest.update(np.ascontiguousarray(untimed[0]).tobytes())
    return [timing.times[0], bool(check), check.line, digest.hexdigest()]


# ---- parent: the two builds side by side --------------------------------------------------------------------

class Worker:
    def __init__(self, build, cpu):
        self.process = subprocess.Popen(
            ["taskset", "-c", str(cpu), sys.executable, __file__, "--worker", str(build)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, cwd=Path(__file__).parent)

    def ask(self, **request):
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            sys.exit(f"a worker stopped (exit {self.process.wait()})")
        return json.loads(line)

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def cases(kinds):
    for kind in kinds:
        for dimension in (DIMENSIONS if KINDS[kind] else [1]):
            for label, count in (("1", 1), ("1000", 1000), ("4M values", max(1, LARGE_VALUES // dimension))):
                for alive in (0, ALIVE):
                    yield kind, dimension, label, count, alive


def time_case(workers, case, args):
    kind, dimension, _, count, alive = case
    for w in workers:
        w.ask(op="setup", kind=kind, dimension=dimension, count=count, alive=alive)
    inner = workers[0].ask(op="calibrate", seconds=args.sample_ms / 1000)
    samples = [[], []]
    failed = None
    for k in range(args.rounds):
        replies = [None, None]
        for i in ((0, 1) if k % 2 == 0 else (1, 0)):
            seconds, ok, line, digest = workers[i].ask(op="sample", inner=inner, kind=kind, dimension=dimension,
                                                       count=count)
            samples[i].append(seconds)
            replies[i] = digest
            if not ok and failed is None:
                failed = f"{line} ({('old', 'new')[i]} build, round {k + 1})"
        if failed is None and replies[0] != replies[1]:
            failed = (f"peer check failed: {kind}, dimension {dimension}, {count} rows: the two builds drew other "
                      f"numbers from the same seed in round {k + 1}; no ratio")
    faults = [w.ask(op="faults", calls=args.fault_calls if count * dimension < LARGE_VALUES else 5) for w in workers]
    old, new = (min(s) / count for s in samples)
    return {"old_ns": old * 1e9, "new_ns": new * 1e9, "ratio": math.inf if failed else new / old,
            "old_faults": faults[0], "new_faults": faults[1], "inner": inner, "failed": failed}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--worker", metavar="BUILD", help=argparse.SUPPRESS)
    parser.add_argument("--old", metavar="DIR", help="the reference build (e.g. a worktree of the older commit)")
    add_build_argument(parser)
    parser.add_argument("--cpu", type=int, default=3, help="the core both workers are pinned to")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--sample-ms", type=float, default=4.0)
    parser.add_argument("--fault-calls", type=int, default=200)
    parser.add_argument("--reruns", type=int, default=2)
    parser.add_argument("--tolerance", type=float, default=0.05)
    parser.add_argument("--kinds", help="comma-separated kinds (default: all): " + ", ".join(KINDS))
    parser.add_argument("--save", metavar="FILE", help="write the rows as JSON")
    args = parser.parse_args()
    if args.worker:
        worker(args.worker)
        sys.exit(0)  # its checks' outcomes go to the parent, which counts them
    if not args.old:
        parser.error("--old DIR is required")
    kinds = args.kinds.split(",") if args.kinds else list(KINDS)
    for kind in kinds:
        if kind not in KINDS:
            parser.error(f"unknown kind {kind!r}")

    load_before = os.getloadavg()
    workers = [Worker(args.old, args.cpu), Worker(args.build, args.cpu)]
    print(f"old: {module_dir(args.old)}\nnew: {module_dir(args.build)}\npinned to core {args.cpu}; best of "
          f"{args.rounds} rounds a build, alternating; load average {load_before[0]:.2f} {load_before[1]:.2f} "
          f"{load_before[2]:.2f} at the start")
    header = (f"{'kind':56} {'dim':>5} {'rows':>9} {'alive':>5} {'old ns/row':>12} {'new ns/row':>12} "
              f"{'ratio':>6} {'faults/call old':>15} {'new':>7}")
    print(header)
    print("-" * len(header))
    rows = []
    for case in cases(kinds):
        kind, dimension, label, count, alive = case
        result = time_case(workers, case, args)
        if result["failed"]:  # no ratio: the check's line, counted for the exit status
            print(benchkit.failed_check(f"{kind}, dimension {dimension}, {count} rows", result["failed"]).line)
        attempts = [result["ratio"]]
        while not result["failed"] and attempts[-1] > 1 + args.tolerance and len(attempts) <= args.reruns:
            again = time_case(workers, case, args)
            if again["failed"]:
                print(benchkit.failed_check(f"{kind}, dimension {dimension}, {count} rows", again["failed"]).line)
                result = again
                break
            attempts.append(again["ratio"])
            if again["ratio"] < result["ratio"]:
                result = again
        row = dict(kind=kind, dimension=dimension, rows=count, alive=alive, attempts=attempts, **result)
        rows.append(row)
        note = "" if len(attempts) == 1 else "  (ratios of the attempts: " + ", ".join(f"{r:.3f}" for r in attempts) + ")"
        ratio = "-" if result["failed"] else f"{result['ratio']:.3f}"
        print(f"{kind:56} {dimension:>5} {label:>9} {alive:>5} {result['old_ns']:>12.2f} {result['new_ns']:>12.2f} "
              f"{ratio:>6} {result['old_faults']:>15.2f} {result['new_faults']:>7.2f}{note}", flush=True)
    for w in workers:
        w.close()
    load_after = os.getloadavg()
    checked = [r for r in rows if not r["failed"]] or rows
    worst = max(checked, key=lambda r: r["ratio"])
    print(f"worst ratio {worst['ratio']:.3f} ({worst['kind']}, dimension {worst['dimension']}, {worst['rows']} rows, "
          f"{worst['alive']} alive); load average {load_after[0]:.2f} {load_after[1]:.2f} {load_after[2]:.2f} at the end")
    if args.save:
        Path(args.save).write_text(json.dumps({"rows": rows, "load": [load_before, load_after]}, indent=1))


if __name__ == "__main__":
    sys.exit(benchkit.exit_status(main()))
