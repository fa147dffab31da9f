"""The convex-monotone iterative bootstrap (PiecewiseConvexMonotoneForward, "iterative") on the local sweep's strips,
beside the local bootstrap, compared between builds.

The strips are local_bootstrap_sweep.py's (seeded): random jagged, near-zero, Euribor to 60Y, monthly OIS, overnight/1Y
pairs and falling OIS; sparse long and nearly flat strips, zero first quotes; rates of 30-200%, steep inversions and
one-day sections (--high); one quote made wrong as a typist makes it (--wrong) or absurd (--absurd). Each strip is read
on both bootstraps: built (the hex of its pillar discount factors and its worst miss) or refused (the message).
`--compare` counts, for the iterative bootstrap, strips built within 3e-7 and past it, refusals, and between the first
two runs: builds whose bits differ, builds lost, refusals now built, and refusals whose message changed otherwise than
by naming the helper furthest off its quote; and, on the last run, strips the local bootstrap builds and the iterative
one refuses.

  bench/.peers/bin/python bench/convex_monotone_sweep.py --build ../orvane-92f3cd1/build/dev --out /tmp/cm/before.json
  bench/.peers/bin/python bench/convex_monotone_sweep.py --build build/dev --out /tmp/cm/after.json
  bench/.peers/bin/python bench/convex_monotone_sweep.py --compare /tmp/cm/before.json /tmp/cm/after.json
"""

import argparse
import collections
import json
import multiprocessing
import re
import sys
import time

import local_bootstrap_sweep as lbs
from benchkit import add_build_argument

BOUND = 3e-7


def init(build):
    from benchkit import use_build

    use_build(build)


def read_case(case):
    kind, spec = case
    return {"kind": kind, "iterative": lbs.read(spec, "iterative"), "local": lbs.read(spec, "local")}


def run(args):
    all_cases = (lbs.cases(args.seed, args.count) + lbs.high_cases(args.seed, args.high)
                 + lbs.wrong_cases(args.seed, args.wrong) + lbs.absurd_cases(args.seed, args.absurd))
    started = time.perf_counter()
    with multiprocessing.Pool(args.jobs, initializer=init, initargs=(args.build,)) as pool:
        results = pool.map(read_case, all_cases, chunksize=4)
    print(f"{len(results)} strips in {time.perf_counter() - started:.1f} s wall")
    with open(args.out, "w") as f:
        json.dump(results, f)


def unlocated(message):
    return re.sub(r"^\S+\.(?:cpp|hpp):\d+: ", "", message)


def named_removed(message):
    return re.sub(r"; the helper furthest off its quote is .*?, off by \S+ \(tolerance [^)]*\)", "", message, count=1)


def outcome(read):
    if not read["built"]:
        return "refused"
    return "within" if read["miss"] <= BOUND else "past"


def compare(paths):
    runs = [json.load(open(p)) for p in paths]
    for path, results in zip(paths, runs):
        t = collections.Counter(outcome(r["iterative"]) for r in results)
        seconds = sum(r["iterative"]["seconds"] for r in results)
        print(f"{path}: iterative built within {t['within']}, past {t['past']}, refused {t['refused']} "
              f"({seconds:.1f} s reading)")
    before, after = runs[0], runs[1]
    changes = collections.Counter()
    for b, a in zip(before, after):
        bi, ai = b["iterative"], a["iterative"]
        if bi["built"] and ai["built"]:
            changes["built both, same bits" if bi["dfs"] == ai["dfs"] else "BUILT BOTH, BITS DIFFER"] += 1
        elif bi["built"]:
            changes["BUILT BEFORE, REFUSED AFTER"] += 1
        elif ai["built"]:
            changes[f"refused before, built {outcome(ai)} after"] += 1
        elif bi["message"] == ai["message"]:
            changes["refused both, same message"] += 1
        elif unlocated(named_removed(ai["message"])) == unlocated(bi["message"]):
            changes["refused both, now naming the helper furthest off"] += 1
        else:
            changes["REFUSED BOTH, MESSAGE CHANGED"] += 1
            print(f"  {a['kind']}:\n    before {bi['message'][:300]}\n    after  {ai['message'][:300]}")
    for k, v in sorted(changes.items()):
        print(f"{k}: {v}")
    gaps = collections.Counter(r["kind"] for r in runs[-1]
                               if not r["iterative"]["built"] and outcome(r["local"]) == "within")
    print(f"{paths[-1]}: local builds within the bound, iterative refuses: {sum(gaps.values())} "
          + ", ".join(f"{k} {v}" for k, v in gaps.most_common()))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_build_argument(parser)
    parser.add_argument("--out")
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--absurd", type=int, default=300)
    parser.add_argument("--high", type=int, default=300)
    parser.add_argument("--wrong", type=int, default=300)
    parser.add_argument("--seed", type=int, default=111)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--compare", nargs="+")
    args = parser.parse_args()
    if args.compare:
        compare(args.compare)
    else:
        run(args)


if __name__ == "__main__":
    main()
