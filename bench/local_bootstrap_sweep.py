"""Which strips the local convex-monotone bootstrap builds or refuses, compared between builds.

Each run reads the same generated strips (seeded) on one build and writes, per strip, what the local bootstrap
(PiecewiseConvexMonotoneForward, bootstrap "local") did: built (with the hex of its pillar discount factors) or
refused (with its message), and the seconds it took. `--compare` then counts builds, refusals and differing
results between runs, and the time spent.

Strips: random ones (jagged 4-10%, near zero, Euribor 3M/6M with FRAs and swaps to 60Y, monthly OIS of 24-120
quotes near zero, overnight/1Y pairs, monthly OIS falling below zero) and the degenerate ones a solver meets: sparse
long strips (ten years or more between two swaps), nearly flat strips with one FRA beyond a year, zero and near-zero
first quotes, and the three strips of 12 Jun 2024 that a refusal once turned away, each with 1 bp moves.

`--high N` adds N strips at rates of 30% to 200% (flat, rising, falling; Euribor and OIS), steep inversions (12% to
1.6%) and strips with a one-day section (a 1D OIS first), which the iterative bootstrap's first bracket does not bound.

`--wrong N` adds N strips with one quote made wrong, as a typist makes it (decimal slips x10, x100, /100, the sign,
+-10 to +-50 points, 10-40 bp), and records which helper the local bootstrap points at (the one quote whose removal
it reports lets the others fit, or without such a report its cause); `--compare` counts the refusals naming the
wrong quote, naming another helper, and naming none (several removals reported, or none found, count as none).

`--absurd N` adds N random strips with one absurd quote (1e6, 1e3, 50, -0.9, -5, -1e3) and records which helper the
local and the iterative bootstraps name; `--compare` counts those that name another helper than the wrong one.

  bench/.peers/bin/python bench/local_bootstrap_sweep.py --build build/dev --out new.json
  bench/.peers/bin/python bench/local_bootstrap_sweep.py --build ../orvane-other/build/dev --out old.json
  bench/.peers/bin/python bench/local_bootstrap_sweep.py --compare new.json old.json
"""

import argparse
import json
import multiprocessing
import os
import random
import re
import time

from benchkit import add_build_argument, use_build

TODAY = (12, 6, 2024)


# ---- strips, as plain data every build reads alike ----

def euribor(deposit, fras, swaps, fra_index=3, swap_index=6, deposit_index=None, today=TODAY):
    """A deposit on Euribor (index months, rate), FRAs (months to start, rate) on `fra_index`, annual 30/360 swaps
    (years, rate) against `swap_index`."""
    return {"kind": "euribor", "today": today, "deposit": [deposit_index or fra_index, deposit], "fras": fras,
            "fra_index": fra_index, "swaps": swaps, "swap_index": swap_index}


def ois(quotes, today=TODAY):
    """OIS on ESTR, annual fixed leg: (count, unit, rate, settlement days)."""
    return {"kind": "ois", "today": today, "quotes": quotes}


def reported_strips():
    flat = euribor(0.039, [[15, 0.039]], [[2, 0.039]] + [[y, 0.039] for y in range(16, 30)])
    rising = ois([[1, "Months", 0.0, 2]] + [[n, u, 0.01 + 0.016 * k / 10, 2] for k, (n, u) in enumerate(
        [(2, "Months"), (3, "Months"), (6, "Months"), (9, "Months"), (1, "Years"), (18, "Months"), (2, "Years"),
         (3, "Years"), (5, "Years"), (7, "Years"), (10, "Years")])])
    zero_deposit = euribor(0.0, [[6, 0.025]], [[2, 0.026], [3, 0.025], [5, 0.024], [7, 0.023], [10, 0.022]],
                           swap_index=3)
    return [flat, rising, zero_deposit]


def moved(spec, rng, bp=1e-4):
    """The strip with every quote moved by up to `bp`."""
    spec = json.loads(json.dumps(spec))
    if spec["kind"] == "ois":
        for q in spec["quotes"]:
            q[2] += rng.uniform(-bp, bp)
    else:
        spec["deposit"][1] += rng.uniform(-bp, bp)
        for q in spec["fras"] + spec["swaps"]:
            q[1] += rng.uniform(-bp, bp)
    return spec


def random_euribor(rng, level, noise, longest=60, fra_count=None):
    """A Euribor 3M or 6M strip around `level`, sloping by up to 2% over 30 years, each quote off by up to
    `noise`; FRAs ending before the first swap."""
    index = rng.choice([3, 6])
    slope = rng.uniform(-0.02, 0.02) / 30.0
    fras = sorted(rng.sample(range(1, 24 - index), fra_count if fra_count is not None else rng.randint(0, 8)))
    years = sorted({2, 3, 5, 7, 10} | set(rng.sample(range(4, longest + 1), rng.randint(2, 10))))
    quote = lambda t: level + slope * t + rng.uniform(-noise, noise)  # noqa: E731
    return euribor(quote(0.25), [[m, quote(m / 12)] for m in fras], [[y, quote(y)] for y in years],
                   fra_index=index, swap_index=index)


def random_ois_monthly(rng, count, level, slope):
    return ois([[k + 1, "Months", level + slope * k / count + rng.uniform(-1e-5, 1e-5), 2] for k in range(count)])


def cases(seed, count):
    rng = random.Random(seed)
    out = []
    for spec in reported_strips():
        out.append(("reported", spec))
        out += [("reported, 1 bp moves", moved(spec, rng)) for _ in range(20)]
    kinds = ["jagged", "near zero", "euribor to 60Y", "monthly OIS", "overnight/1Y", "falling OIS", "sparse long",
             "flat with far FRA", "zero first quote"]
    for k in range(count):
        kind = kinds[k % len(kinds)]
        if kind == "jagged":
            spec = random_euribor(rng, rng.uniform(0.04, 0.10), 0.003, 30)
        elif kind == "near zero":
            spec = random_euribor(rng, rng.uniform(0.0, 0.003), 1e-4, 30)
        elif kind == "euribor to 60Y":
            spec = random_euribor(rng, rng.uniform(0.0, 0.05), 0.001, 60)
        elif kind == "monthly OIS":
            spec = random_ois_monthly(rng, rng.randint(24, 120), rng.uniform(-0.002, 0.003), rng.uniform(-0.003, 0.01))
        elif kind == "overnight/1Y":
            spec = ois([[1, "Days", rng.uniform(-0.01, 0.01), 0], [1, "Years", rng.uniform(-0.01, 0.01), 2]])
        elif kind == "falling OIS":
            spec = random_ois_monthly(rng, rng.randint(24, 120), rng.uniform(0.01, 0.05), -rng.uniform(0.01, 0.06))
        elif kind == "sparse long":
            base = rng.uniform(0.0, 0.06)
            first = rng.choice([2, 3, 5])
            gap = rng.randint(10, 25)
            years = [first] + list(range(first + gap, first + gap + rng.randint(1, 14)))
            spec = euribor(base + rng.uniform(-1e-3, 1e-3), [[m, base + rng.uniform(-1e-3, 1e-3)] for m in
                                                              sorted(rng.sample(range(1, 18), rng.randint(0, 2)))],
                           [[y, base + rng.uniform(-3e-4, 3e-4)] for y in years], fra_index=rng.choice([3, 6]),
                           swap_index=rng.choice([3, 6]))
        elif kind == "flat with far FRA":
            base = rng.uniform(0.0, 0.06)
            years = sorted({2} | set(rng.sample(range(3, 31), rng.randint(1, 12))))
            spec = euribor(base, [[rng.randint(12, 20), base + rng.uniform(-1e-4, 1e-4)]],
                           [[y, base + rng.uniform(-1e-4, 1e-4)] for y in years], fra_index=3,
                           swap_index=rng.choice([3, 6]))
        else:  # zero first quote
            first = rng.choice([0.0, 1e-12, 1e-8, -1e-12, 1e-6])
            if rng.random() < 0.5:
                spec = ois([[1, "Months", first, 2]] + [[n, "Months", rng.uniform(0.005, 0.03), 2]
                                                         for n in (3, 6, 9, 12, 18, 24, 36, 60, 84, 120)])
            else:
                base = rng.uniform(0.01, 0.04)
                spec = euribor(first, [[m, base + rng.uniform(-5e-3, 5e-3)] for m in
                                       sorted(rng.sample(range(1, 12), rng.randint(0, 3)))],
                               [[y, base + rng.uniform(-5e-3, 5e-3)] for y in (2, 3, 5, 7, 10)], fra_index=3,
                               swap_index=3)
        out.append((kind, spec))
    return out


ABSURD = [1e6, 1e3, 50.0, -0.9, -5.0, -1e3]


def high_cases(seed, count):
    rng = random.Random(seed + 2)
    out = []
    tenors = [[1, "Days", 0], [1, "Weeks", 2], [1, "Months", 2], [2, "Months", 2], [3, "Months", 2],
              [6, "Months", 2], [9, "Months", 2], [1, "Years", 2], [2, "Years", 2], [3, "Years", 2], [5, "Years", 2]]
    for k in range(count):
        kind = ["high euribor", "high OIS", "steep inversion", "one-day section"][k % 4]
        if kind == "high euribor":
            first = rng.uniform(0.3, 2.0)
            last = first * rng.uniform(0.4, 1.3)
            years = sorted(rng.sample([2, 3, 4, 5, 7, 10], rng.randint(2, 5)))
            line = lambda t: first + (last - first) * t / years[-1]  # noqa: E731
            spec = euribor(first, [], [[y, line(y)] for y in years], fra_index=3, swap_index=3)
        elif kind == "high OIS":
            first = rng.uniform(0.3, 2.0)
            last = first * rng.uniform(0.4, 1.3)
            picked = tenors[2:]
            spec = ois([[n, u, first + (last - first) * i / (len(picked) - 1), d]
                        for i, (n, u, d) in enumerate(picked)], today=(30, 12, 2025))
        elif kind == "steep inversion":
            first = rng.uniform(0.08, 0.15)
            last = rng.uniform(0.005, 0.03)
            picked = tenors[2:]
            spec = ois([[n, u, first + (last - first) * (i / (len(picked) - 1)) ** 0.5, d]
                        for i, (n, u, d) in enumerate(picked)])
        else:
            level = rng.uniform(-0.01, 0.08)
            spec = ois([[n, u, level + rng.uniform(-2e-3, 2e-3), d] for n, u, d in tenors])
        out.append((kind, spec))
    return out


def quote_slots(spec):
    """(list, index) of every quote of a strip, in the order its helpers are made."""
    if spec["kind"] == "ois":
        return [(spec["quotes"][i], 2) for i in range(len(spec["quotes"]))]
    return [(spec["deposit"], 1)] + [(q, 1) for q in spec["fras"]] + [(q, 1) for q in spec["swaps"]]


def wrong_cases(seed, count):
    rng = random.Random(seed + 3)
    slips = [("x10", lambda r: r * 10), ("x100", lambda r: r * 100), ("/100", lambda r: r / 100),
             ("sign", lambda r: -r), ("+10..50 points", lambda r: r + rng.uniform(0.1, 0.5)),
             ("-10..50 points", lambda r: r - rng.uniform(0.1, 0.5)),
             ("10-40 bp", lambda r: r + rng.choice([-1, 1]) * rng.uniform(0.001, 0.004))]
    out = []
    for k in range(count):
        if k % 2 == 0:
            spec = random_euribor(rng, rng.uniform(0.01, 0.05), 0.001, 30, fra_count=rng.randint(0, 4))
        else:
            level = rng.uniform(0.005, 0.05)
            spec = ois([[n, u, level + 0.002 * i / 12 + rng.uniform(-1e-4, 1e-4), 2] for i, (n, u) in enumerate(
                [(1, "Weeks"), (2, "Weeks"), (1, "Months"), (2, "Months"), (3, "Months"), (6, "Months"), (9, "Months"),
                 (1, "Years"), (2, "Years"), (3, "Years"), (5, "Years"), (7, "Years"), (10, "Years")])],
                       today=(3, 1, 2022))
        slots = quote_slots(spec)
        wrong = rng.randrange(len(slots))
        name, slip = slips[k % len(slips)]
        holder, at = slots[wrong]
        holder[at] = slip(holder[at])
        spec["wrong"] = wrong
        out.append((f"wrong {name}", spec))
    return out


def absurd_cases(seed, count):
    rng = random.Random(seed + 1)
    out = []
    for k in range(count):
        spec = random_euribor(rng, rng.uniform(0.01, 0.05), 0.001, 30, fra_count=rng.randint(0, 4))
        helpers = 1 + len(spec["fras"]) + len(spec["swaps"])
        wrong = rng.randrange(helpers)
        value = ABSURD[k % len(ABSURD)]
        if wrong == 0:
            spec["deposit"][1] = value
        elif wrong <= len(spec["fras"]):
            spec["fras"][wrong - 1][1] = value
        else:
            spec["swaps"][wrong - 1 - len(spec["fras"])][1] = value
        spec["wrong"] = wrong
        out.append((f"absurd {value:g}", spec))
    return out


# ---- one build's reads ----

def helpers_of(spec):
    import orvane
    from orvane.indexes import Estr, Euribor
    from orvane.quotes import SimpleQuote
    from orvane.termstructures import DepositRateHelper, FraRateHelper, OISRateHelper, SwapRateHelper
    from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period

    settings = orvane.Settings()
    settings.set_evaluation_date(Date(*spec["today"]))
    if spec["kind"] == "ois":
        estr = Estr(None, settings)
        return [OISRateHelper(s, Period(n, u), SimpleQuote(r), estr, 0, BusinessDayConvention.Following,
                              Frequency.Annual, Period(0, "Days"), settings) for n, u, r, s in spec["quotes"]]
    fra_index = Euribor(Period(spec["fra_index"], "Months"), None, settings)
    swap_index = Euribor(Period(spec["swap_index"], "Months"), None, settings)
    deposit_index = Euribor(Period(spec["deposit"][0], "Months"), None, settings)
    helpers = [DepositRateHelper(SimpleQuote(spec["deposit"][1]), deposit_index)]
    helpers += [FraRateHelper(SimpleQuote(r), Period(m, "Months"), fra_index) for m, r in spec["fras"]]
    helpers += [SwapRateHelper(SimpleQuote(r), Period(y, "Years"), Calendar.target(), Frequency.Annual,
                               BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), swap_index)
                for y, r in spec["swaps"]]
    return helpers


def iso(d):
    return f"{d.year:04}-{d.month:02}-{d.day:02}"


def named_pillar(message):
    """The one pillar a refusal points at: the quote whose removal alone it reports lets the others fit (none where
    it reports several, or that it found none); without such a report, the quote it calls out of line (earlier
    builds), else the helper that failed, else the section it names, else the worst miss."""
    removals = re.findall(r"without the quote of the .+? \(maturity \S+, pillar (\S+)\)", message)
    if removals:
        return removals[0] if len(removals) == 1 else None
    if "found none whose removal" in message:
        return None
    for pattern in (r"bootstrap failed at pillar (\S+)", r"section ending (\S+)",
                    r"(?:and )?pillar (\S+?)\)? misses"):
        found = re.search(pattern, message)
        if found:
            return found.group(1)
    return None


def read(spec, bootstrap="local"):
    import orvane
    from orvane.termstructures import PiecewiseConvexMonotoneForward
    from orvane.time import Date, DayCounter

    helpers = helpers_of(spec)
    curve = PiecewiseConvexMonotoneForward(Date(*spec["today"]), helpers, DayCounter.actual365_fixed(), bootstrap)
    started = time.perf_counter()
    try:
        curve.discount(1.0)
        seconds = time.perf_counter() - started
        pillars = sorted((h.pillar_date() for h in helpers), key=iso)
        return {"built": True, "seconds": seconds,
                "dfs": [curve.discount_date(p).hex() for p in pillars],
                "miss": max(abs(h.quote_error()) for h in helpers)}
    except orvane.OrvaneError as e:
        seconds = time.perf_counter() - started
        out = {"built": False, "seconds": seconds, "message": str(e)}
        if "wrong" in spec:
            out["wrong"] = iso(helpers[spec["wrong"]].pillar_date())
            out["named"] = named_pillar(str(e))
        return out
    except Exception as e:  # noqa: BLE001 - a crash of the read is a result too
        return {"built": False, "seconds": time.perf_counter() - started, "message": f"{type(e).__name__}: {e}"}


def read_case(case):
    kind, spec = case
    out = {"kind": kind, "local": read(spec)}
    if "wrong" in spec:
        out["iterative"] = read(spec, "iterative")
    return out


def run(args):
    all_cases = (cases(args.seed, args.count) + high_cases(args.seed, args.high) + wrong_cases(args.seed, args.wrong)
                 + absurd_cases(args.seed, args.absurd))
    use_build(args.build)  # the workers inherit sys.path
    started = time.perf_counter()
    with multiprocessing.Pool(args.jobs) as pool:
        results = pool.map(read_case, all_cases, chunksize=4)
    print(f"{len(results)} reads in {time.perf_counter() - started:.1f} s wall")
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as f:
        json.dump(results, f)


# ---- comparison ----

def compare(paths):
    runs = [json.load(open(p)) for p in paths]
    names = paths
    n = len(runs[0])
    print(f"{n} reads; reference run: {names[0]}")
    for name, results in zip(names, runs):
        reads = [r for r in results if not r["kind"].startswith(("absurd", "wrong"))]
        built = [r for r in reads if r["local"]["built"]]
        refused = [r for r in reads if not r["local"]["built"]]
        print(f"\n{name}: {len(built)} built, {len(refused)} refused; "
              f"seconds: total {sum(r['local']['seconds'] for r in reads):.1f}, "
              f"slowest build {max((r['local']['seconds'] for r in built), default=0):.3f}, "
              f"slowest refusal {max((r['local']['seconds'] for r in refused), default=0):.3f}")
        by_kind = {}
        for r in reads:
            k = by_kind.setdefault(r["kind"], [0, 0, 0.0, 0.0, 0.0])
            k[0 if r["local"]["built"] else 1] += 1
            k[2 if r["local"]["built"] else 3] = max(k[2 if r["local"]["built"] else 3], r["local"]["seconds"])
            if not r["local"]["built"]:
                k[4] += r["local"]["seconds"]
        for kind, (b, f, tb, tf, total) in by_kind.items():
            print(f"  {kind:<22} built {b:5d}  refused {f:5d}  slowest build {tb:7.3f} s  slowest refusal {tf:7.3f} s  "
                  f"refusals total {total:7.2f} s")
        wrong = [r for r in results if r["kind"].startswith("wrong")]
        if wrong:
            failed = [r for r in wrong if not r["local"]["built"]]
            right = [r for r in failed if r["local"].get("named") == r["local"].get("wrong")]
            unnamed = [r for r in failed if r["local"].get("named") is None]
            print(f"  one wrong quote: {len(wrong)} reads, {len(wrong) - len(failed)} built, {len(failed)} refused: "
                  f"naming the wrong quote {len(right)}, another helper {len(failed) - len(right) - len(unnamed)}, "
                  f"none {len(unnamed)}; refusal seconds total "
                  f"{sum(r['local']['seconds'] for r in failed):.2f}, slowest "
                  f"{max((r['local']['seconds'] for r in failed), default=0):.3f}")
            by = {}
            for r in failed:
                k = by.setdefault(r["kind"], [0, 0, 0, 0.0, 0.0])
                named = r["local"].get("named")
                k[0 if named == r["local"].get("wrong") else 2 if named is None else 1] += 1
                k[3] += r["local"]["seconds"]
                k[4] = max(k[4], r["local"]["seconds"])
            for kind, (a, b, c, t, m) in sorted(by.items()):
                print(f"    {kind:<22} wrong named {a:4d}  innocent {b:4d}  none {c:4d}  seconds total {t:7.2f}  "
                      f"slowest {m:6.3f}")
        absurd = [r for r in results if r["kind"].startswith("absurd")]
        if absurd:
            failed = [r for r in absurd if not r["local"]["built"]]
            innocent = [r for r in failed if r["local"].get("named") != r["local"].get("wrong")]
            unlike = [r for r in failed if not r["iterative"]["built"]
                      and r["local"].get("named") != r["iterative"].get("named")]
            unnamed = [r for r in failed if r["local"].get("named") is None]
            print(f"  absurd quotes: {len(absurd)} reads, {len(failed)} refused; naming another helper than the "
                  f"wrong one: {len(innocent)} ({len(unnamed)} naming none); naming another than the iterative: "
                  f"{len(unlike)}; slowest refusal {max((r['local']['seconds'] for r in failed), default=0):.3f} s")
            for r in innocent[:5]:
                print(f"    {r['kind']}: wrong {r['local']['wrong']}, {r['local']['message'][:160]}")
    for name, results in zip(names[1:], runs[1:]):
        ref = runs[0]
        differ = {"built here, refused there": 0, "refused here, built there": 0, "built both, other bits": 0,
                  "refused both, other message": 0}
        bound_builds = 0
        shown = 0
        for a, b in zip(ref, results):
            if a["kind"].startswith("absurd"):
                continue
            la, lb = a["local"], b["local"]
            if lb["built"] and lb["miss"] <= 3e-7:
                bound_builds += 1
            if la["built"] and not lb["built"]:
                differ["built here, refused there"] += 1
            elif lb["built"] and not la["built"]:
                differ["refused here, built there"] += 1
                if lb["miss"] <= 3e-7 and shown < 8:
                    shown += 1
                    print(f"    {a['kind']}: here {la['message'][:200]}")
            elif la["built"] and la["dfs"] != lb["dfs"]:
                differ["built both, other bits"] += 1
            elif not la["built"] and la["message"] != lb["message"]:
                differ["refused both, other message"] += 1
        print(f"\n{names[0]} against {name} ({bound_builds} built there within 3e-7): "
              + ", ".join(f"{k}: {v}" for k, v in differ.items()))


def main():
    parser = argparse.ArgumentParser()
    add_build_argument(parser)
    parser.add_argument("--out")
    parser.add_argument("--count", type=int, default=3000)
    parser.add_argument("--absurd", type=int, default=800)
    parser.add_argument("--high", type=int, default=400)
    parser.add_argument("--wrong", type=int, default=700)
    parser.add_argument("--seed", type=int, default=111)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--compare", nargs="+")
    args = parser.parse_args()
    if not (args.compare or args.out):
        parser.error("give --out FILE to run, or --compare FILE ...")
    if args.compare:
        compare(args.compare)
    else:
        run(args)


if __name__ == "__main__":
    main()
