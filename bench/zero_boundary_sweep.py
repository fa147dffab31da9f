"""The local convex-monotone bootstrap at the zero boundary, compared between builds.

Every strip holds one quote between -2e-6 and +1e-7 after positive ones (at levels from 1e-7 to 1%), mostly as its
last helper, sometimes with one positive helper after it, so that the section it closes has a floored or a free end
forward. Kinds: deposits; a deposit and FRAs, the last FRA starting inside a section; a deposit and futures starting
inside sections; a 1D OIS (no settlement days) and OIS from spot, whose start lies inside the second section; spot
OIS and a forward-starting OIS starting inside a section; a deposit and annual swaps, their coupons inside sections;
monthly OIS.

One run reads every strip on one build (the orvane module in --build, loaded in worker processes) with the local
bootstrap (PiecewiseConvexMonotoneForward, "local") and records: built (the hex of the nodes and of the discount
factors at the pillars, and the worst miss) or refused (the message, and whether the proof before the solves refused
it: "no curve with non-negative forwards reprices its quote"), with the seconds taken. `compare` counts, per build,
builds, refusals and the proof's refusals; how many of the first run's proof refusals each other run builds; and
against --base, the strips both build whose bits differ, and builds lost and gained.

  bench/.peers/bin/python bench/zero_boundary_sweep.py run --build build/dev --out /tmp/zb/new.json
  bench/.peers/bin/python bench/zero_boundary_sweep.py run --build ../orvane-4fd8c59/build/dev \\
      --out /tmp/zb/4fd8c59.json
  bench/.peers/bin/python bench/zero_boundary_sweep.py compare /tmp/zb/new.json /tmp/zb/4fd8c59.json ... --base 4fd8c59
"""

import argparse
import concurrent.futures
import json
import os
import random
import sys
import time

from benchkit import BUILD_HELP, add_build_argument, module_dir
from bootstrap_sweep import O, imm_dates, load

TODAYS = [(17, 2, 2025), (31, 1, 2025), (12, 6, 2024), (15, 1, 2024), (3, 1, 2022)]
KINDS = ["deposits", "FRAs", "futures", "overnight then spot OIS", "forward-starting OIS", "swaps", "monthly OIS"]
PROOF = "no curve with non-negative forwards reprices its quote"


# ---- strips, as plain data: ["dep", months, r], ["fra", start months, index months, r], ["fut", iso start, price],
# ["ois", n, unit, settlement days, forward-start months, r], ["swap", years, index months, r] ----

def boundary(rng):
    """The quote at the zero boundary: uniform in [-2e-6, 1e-7], now and then exactly zero or a rounding off it."""
    pick = rng.random()
    if pick < 0.05:
        return 0.0
    if pick < 0.1:
        return rng.choice([-1.0, 1.0]) * 10.0 ** rng.uniform(-15, -9)
    return rng.uniform(-2e-6, 1e-7)


def strip(rng, kind):
    level = 10.0 ** rng.uniform(-7, -2)
    pos = lambda: level * rng.uniform(0.5, 1.5)  # noqa: E731
    z = boundary(rng)
    after = rng.random() < 0.3  # a positive helper after the boundary quote
    if kind == "deposits":
        first = rng.choice([1, 3])
        helpers = [["dep", first, pos()], ["dep", 6, z]] + ([["dep", 12, pos()]] if after else [])
    elif kind == "FRAs":
        index = rng.choice([3, 6])
        starts = sorted(rng.sample(range(1, 22), rng.randint(1, 3)))
        helpers = [["dep", index, pos()]] + [["fra", m, index, pos()] for m in starts[:-1]]
        helpers += [["fra", starts[-1], index, z]] + ([["fra", starts[-1] + index, index, pos()]] if after else [])
    elif kind == "futures":
        today = rng.choice(TODAYS)
        dates = imm_dates(today, 6)
        k = rng.randint(0, 4)
        helpers = [["dep", 3, pos()]] + [["fut", d, 100.0 * (1.0 - pos())] for d in dates[:k]]
        helpers += [["fut", dates[k], 100.0 * (1.0 - z)]] + ([["fut", dates[k + 1], 100.0 * (1.0 - pos())]]
                                                             if after else [])
        return {"kind": kind, "today": today, "helpers": helpers, "at": len(helpers) - 1 - after}
    elif kind == "overnight then spot OIS":
        n, unit = rng.choice([(1, "Weeks"), (2, "Weeks"), (1, "Months"), (2, "Months"), (3, "Months")])
        helpers = [["ois", 1, "Days", 0, 0, pos()], ["ois", n, unit, 2, 0, z]]
        helpers += [["ois", 6, "Months", 2, 0, pos()]] if after else []
    elif kind == "forward-starting OIS":
        spot = sorted(rng.sample([1, 2, 3, 6, 9, 12], rng.randint(1, 3)))
        start = rng.randint(1, 9)
        helpers = [["ois", m, "Months", 2, 0, pos()] for m in spot]
        helpers += [["ois", rng.choice([1, 2, 3]), "Months", 2, start, z]]
        helpers += [["ois", 24, "Months", 2, 0, pos()]] if after else []
    elif kind == "swaps":
        index = rng.choice([3, 6])
        years = sorted(rng.sample([1, 2, 3, 4, 5, 7, 10], rng.randint(1, 3)))
        last = rng.choice([y for y in (2, 3, 5, 7, 10, 12, 15) if y > years[-1]])
        helpers = [["dep", index, pos()]] + [["swap", y, index, pos()] for y in years]
        helpers += [["swap", last, index, z]] + ([["swap", last + 5, index, pos()]] if after else [])
    else:  # monthly OIS
        count = rng.randint(2, 12)
        helpers = [["ois", m + 1, "Months", 2, 0, pos()] for m in range(count)]
        helpers += [["ois", count + 1, "Months", 2, 0, z]] + ([["ois", count + 2, "Months", 2, 0, pos()]]
                                                               if after else [])
    return {"kind": kind, "today": rng.choice(TODAYS), "helpers": helpers, "at": len(helpers) - 1 - after}


def all_strips(seed, count):
    rng = random.Random(seed)
    named = [{"kind": "named", "today": (17, 2, 2025),
              "helpers": [["dep", 3, 0.0001051754535835545], ["fra", 11, 3, -5.00000000183704e-07]], "at": 1},
             {"kind": "named", "today": (31, 1, 2025),
              "helpers": [["ois", 1, "Days", 0, 0, 0.030055697642744798], ["ois", 1, "Months", 2, 0,
                                                                          -4.000026417771681e-07]], "at": 1}]
    return named + [strip(rng, KINDS[k % len(KINDS)]) for k in range(count)]


# ---- one build's reads ----

def helpers_of(s):
    ts, P, Q, D = O["ts"], O["Period"], O["Q"], O["Date"]
    settings = O["orvane"].Settings()
    today = D(*s["today"])
    settings.set_evaluation_date(today)
    index = {m: O["Euribor"](P(m, "Months"), None, settings) for m in (3, 6)}
    estr = O["Estr"](None, settings)
    out = []
    for h in s["helpers"]:
        if h[0] == "dep":
            out.append(ts.DepositRateHelper(Q(h[2]), index[h[1]] if h[1] in index else
                                            O["Euribor"](P(h[1], "Months"), None, settings)))
        elif h[0] == "fra":
            out.append(ts.FraRateHelper(Q(h[3]), P(h[1], "Months"), index[h[2]]))
        elif h[0] == "fut":
            y, m, d = map(int, h[1].split("-"))
            out.append(ts.FuturesRateHelper.from_index(Q(h[2]), D(d, m, y), index[3], Q(0.0), ts.FuturesType.Imm))
        elif h[0] == "ois":
            out.append(ts.OISRateHelper(h[3], P(h[1], h[2]), Q(h[5]), estr, 0, O["BDC"].Following,
                                        O["Frequency"].Annual, P(h[4], "Months"), settings))
        else:
            out.append(ts.SwapRateHelper(Q(h[3]), P(h[1], "Years"), O["Calendar"].target(), O["Frequency"].Annual,
                                         O["BDC"].ModifiedFollowing, O["DC"].thirty360_bond_basis(), index[h[2]]))
    return today, out


def read(s):
    try:
        today, helpers = helpers_of(s)
        curve = O["ts"].PiecewiseConvexMonotoneForward(today, helpers, O["DC"].actual365_fixed(), "local")
    except O["orvane"].OrvaneError as e:
        return {"built": False, "seconds": 0.0, "message": "construction: " + str(e), "proof": False}
    started = time.perf_counter()
    try:
        curve.discount(0.01)
    except O["orvane"].OrvaneError as e:
        return {"built": False, "seconds": time.perf_counter() - started, "message": str(e), "proof": PROOF in str(e)}
    seconds = time.perf_counter() - started
    units = [1.0 if type(h).__name__ == "FuturesRateHelper" else 0.01 for h in helpers]
    return {"built": True, "seconds": seconds, "nodes": [v.hex() for v in curve.data()],
            "dfs": [curve.discount_date(h.pillar_date()).hex() for h in helpers],
            "miss": max(abs(h.quote_error()) / u for h, u in zip(helpers, units))}


def read_or_report(s):
    try:
        return read(s)
    except Exception as e:  # noqa: BLE001 - the harness's own failure, as text
        return {"harness": f"{type(e).__name__}: {e}"}


def run(args):
    build = str(module_dir(args.build))
    strips = all_strips(args.seed, args.count)
    started = time.perf_counter()
    with concurrent.futures.ProcessPoolExecutor(args.jobs, initializer=load, initargs=(build,)) as pool:
        results = list(pool.map(read_or_report, strips, chunksize=16))
    failed = [r for r in results if "harness" in r]
    if failed:
        sys.exit(f"{len(failed)} reads failed in the harness, e.g. {failed[0]['harness']}")
    wall = time.perf_counter() - started
    print(f"{build}: {len(results)} reads in {wall:.0f} s wall")
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as f:
        json.dump({"build": build, "seed": args.seed, "count": args.count,
                   "reads": [dict(r, kind=s["kind"]) for s, r in zip(strips, results)]}, f)


# ---- comparison ----

def label(path):
    return os.path.splitext(os.path.basename(path))[0]


def compare(paths, base):
    runs = {label(p): json.load(open(p))["reads"] for p in paths}
    names = list(runs)
    ref = names[0]
    kinds = ["named"] + KINDS
    print(f"{len(runs[ref])} strips; per kind: built / refused (by the proof)")
    header = f"  {'kind':<26}" + "".join(f"{n:>22}" for n in names)
    print(header)
    for kind in kinds + ["all"]:
        row = f"  {kind:<26}"
        for n in names:
            reads = [r for r in runs[n] if kind in ("all", r["kind"])]
            built = sum(r["built"] for r in reads)
            proof = sum(r.get("proof", False) for r in reads)
            row += f"{f'{built} / {len(reads) - built} ({proof})':>22}"
        print(row)
    print("\nrefusal seconds per build: the proof's slowest, the solves' slowest, all refusals' total")
    for n in names:
        proof = [r["seconds"] for r in runs[n] if not r["built"] and r.get("proof")]
        solves = [r["seconds"] for r in runs[n] if not r["built"] and not r.get("proof")]
        print(f"  {n:<12} {max(proof, default=0.0):8.4f} {max(solves, default=0.0):8.4f} {sum(proof + solves):8.2f}")
    refused = [i for i, r in enumerate(runs[ref]) if r.get("proof")]
    print(f"\n{ref}: {len(refused)} proof refusals; built by:")
    others = names[1:]
    for n in others:
        hit = [i for i in refused if runs[n][i]["built"]]
        within = [i for i in hit if runs[n][i]["miss"] <= 3e-5]
        print(f"  {n}: {len(hit)} ({len(within)} within 3e-7 of every quote)")
    anyone = [i for i in refused if any(runs[n][i]["built"] for n in others)]
    print(f"  any of {', '.join(others)}: {len(anyone)}")
    for i in anyone[:5]:
        print(f"    {runs[ref][i]['kind']}: {runs[ref][i]['message'][:200]}")
    slowest = max((runs[ref][i]["seconds"] for i in refused), default=0.0)
    print(f"  slowest proof refusal {slowest:.4f} s")
    if base in runs:
        b = runs[base]
        for n in names:
            if n == base:
                continue
            r = runs[n]
            both = [i for i in range(len(b)) if b[i]["built"] and r[i]["built"]]
            differ = [i for i in both if (b[i]["nodes"], b[i]["dfs"]) != (r[i]["nodes"], r[i]["dfs"])]
            lost = [i for i in range(len(b)) if b[i]["built"] and not r[i]["built"]]
            gained = [i for i in range(len(b)) if r[i]["built"] and not b[i]["built"]]
            print(f"\n{n} against {base}: both build {len(both)}, bits differ {len(differ)}; "
                  f"built by {base} only {len(lost)} (by the proof {sum(r[i].get('proof', False) for i in lost)}), "
                  f"by {n} only {len(gained)}")
            for i in lost[:3]:
                print(f"    lost {r[i]['kind']}: {r[i]['message'][:200]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=["run", "compare"])
    parser.add_argument("runs", nargs="*", help="compare: the runs' files, the first the one whose proof is judged")
    add_build_argument(parser, help="run: " + BUILD_HELP)
    parser.add_argument("--out", help="run: the file to write")
    parser.add_argument("--seed", type=int, default=121)
    parser.add_argument("--count", type=int, default=2100, help="run: generated strips, besides the two named")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--base", default="4fd8c59", help="compare: the run (file name without .json) builds are "
                                                          "compared with")
    args = parser.parse_args()
    if args.command == "run":
        if not args.out:
            parser.error("run needs --out")
        run(args)
    else:
        compare(args.runs, args.base)


if __name__ == "__main__":
    main()
