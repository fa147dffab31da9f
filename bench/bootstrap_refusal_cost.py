"""What a bootstrap's refusal costs, as a multiple of a build of the same strip with its quote corrected.

Refusals come from three sweeps, read on one build (the orvane module in --build):
- one wrong quote: bench/bootstrap_sweep.py's strips and their versions holding one wrong quote (its generator and
  its helpers, imported), on the bootstraps it reads them with (iterative, local, square global, least-squares,
  joint), plus long strips it has not: a 6M deposit at 3% and annual 30/360 swaps on 6M Euribor 1Y..50Y quoted
  3% + 0.02% x years (the 25Y typed as 0.001, and typos elsewhere); a 6M deposit and 35 annual swaps to 59 years;
  a 3M deposit, FRAs and annual swaps 2Y..60Y; monthly OIS of 60, 120, 180 and 240 quotes (3% to 4%). Long strips
  are read on the square global bootstrap too (the sweep leaves strips of over 40 helpers to the others): the
  Euribor strips with all their wrong versions, the monthly OIS of 120 and 240 with one quote at 1e300 (in the
  middle).
  A refused wrong version is timed against a build of its strip with the quote corrected (the strip as generated).
- zero boundary: bench/zero_boundary_sweep.py's strips (one quote in [-2e-6, 1e-7] after positive ones), on the
  local, iterative and square global bootstraps. No quote is wrong there, so a refusal is timed against a like
  strip: the same strip with the boundary quote replaced by its predecessor's quote (as a rate: a futures price
  is read as 1 - price / 100), which keeps the helpers, their dates and the strip's level.
- noisy market: strips as a market quotes them, no quote wrong: a Euribor 3M or 6M deposit (half of them with a 1M
  or 3M deposit before it) and 20 to 60 annual 30/360 swaps against the index (every year from 1Y, or years drawn up
  to 60Y), quoted off a smooth curve between 2% and 6% (upward; humped, settling between its ends; or inverted)
  plus noise drawn uniformly within a bound of 3 to 30 bp per strip; on the local, iterative and square global
  bootstraps. Noise on two neighbouring swaps moves the forward between their pillars by about the noise times the
  longer swap's annuity, so many of these strips need a section's average forward below zero, which the
  convex-monotone local bootstrap refuses. A refusal is timed against a build of the like strip the noise came
  from: the same helpers quoted on the smooth curve.

Times are the process's CPU time (the library computes on the calling thread alone), which a loaded machine
disturbs far less than wall time; --clock wall times the wall clock instead. The timed call is each curve's first
read: its discount factor at its last date (max_date), which needs every pillar solved, or the refusal it raises.
Every timed call is checked outside the clock: a strip's refusals must raise the same message in every round, and its
reference builds read the same discount factors bit for bit (both are deterministic); a read where one round differs
is counted apart, never in the ratios, its line printed by the compare, which then exits 1. Each refusal is timed with its
reference build in alternating rounds, best of at least 3 of each (up to --rounds
while the pair takes under 0.2 s a round), helpers and curves made outside the timing as bootstrap_sweep.py does
(the first read of every curve is timed). One process per job, each pinned to one core of --cores (default the
last --jobs cores this process may use). Counted apart, never in the ratios (each count is printed):
- refusals at construction (not timed: nothing is solved);
- refusals whose reference is refused on the same build (a wrong version of a strip that build refuses, a like
  strip refused), with their seconds;
- refusals of strips with no wrong quote on the one-wrong-quote sweep (nothing to correct), with their seconds.
Each sweep's reads and refusals per bootstrap are counted too.
Where a refusal points (bootstrap_sweep.py's reading of its message: the helpers whose removal it reports lets
the others fit, else the helper its cause names): at the wrong (or boundary) quote alone, among others, at other
quotes only, or at none; counted over the refusals in the ratios (as bootstrap_sweep.py counts a wrong version
only where its strip builds).

The compare of one run's file records each ratio of its tables (the median, 90th percentile and worst of a row, a
named strip's, the slowest refusal's) for bench/figures.py where $ORVANE_BENCH_FIGURES names a file: a figure of
docs/benchmarks.md is the median of several runs' figures.

--sample F keeps a fraction F of the one-wrong-quote sweep's strips (seeded), but every strip of 40 helpers or
more, every strip its generator names, every long strip above, the local strips found by outside testing
(OUTSIDE_LOCAL) and the adversarial strips (adversarial_strips: short
strips whose square global refusals once cost 20-30 times a build).

  bench/.peers/bin/python bench/bootstrap_refusal_cost.py run --build ../orvane-3ac1c1f/build/dev \\
      --out /tmp/cost/3ac1c1f.json
  bench/.peers/bin/python bench/bootstrap_refusal_cost.py run --build build/dev --out /tmp/cost/now.json --jobs 3
  bench/.peers/bin/python bench/bootstrap_refusal_cost.py compare /tmp/cost/3ac1c1f.json /tmp/cost/now.json
  bench/.peers/bin/python bench/bootstrap_refusal_cost.py run --build build/dev --out /tmp/cost/noisy.json --jobs 2 \
      --sweeps "noisy market" --boots local,iterative,square
"""

import argparse
import copy
import json
import math
import multiprocessing
import os
import random
import statistics
import sys
import time
from collections import Counter

from benchkit import FIGURES_ENV, add_build_argument, difference, exit_status, failed_check, module_dir, record_figure
import bootstrap_sweep as bs
import zero_boundary_sweep as zbs

BOOTSTRAPS = ["iterative", "local", "square", "lsq", "joint"]
SWEEPS = ["one wrong quote", "zero boundary", "noisy market"]
LONG = 40  # strips of at least this many helpers are never sampled out
ROUND_SECONDS = 0.2  # more rounds than 3 while a refusal and its reference build take less than this


# ---- strips ----

def long_strips(seed):
    """Long strips, as bootstrap_sweep.py's data, with their wrong versions; the issue-sized square global reads
    as separate entries holding only the wrong versions read on it."""
    rng = random.Random(seed)
    today = (17, 1, 2025)
    out = []

    def add(s, named, typos=bs.TYPOS, square=None):
        quotes = bs.quotes_of(s)
        wrongs = [{"at": k, "value": v, "typo": "named"} for k, v in named]
        wrongs += [bs.wrong_quote(rng, quotes, t) for t in typos]
        out.append((s, wrongs))
        if square is not None:  # the same strip on the square global bootstrap, with some of its wrong versions
            g = dict(copy.deepcopy(s), boots=["square"])
            out.append((g, [w for w in wrongs if w["typo"] in square or w["typo"] == "named"]))

    euribor50 = bs.euribor_strip("long: 6M deposit, annual swaps 1Y..50Y", today, 0.03, [],
                                 [(y, 0.03 + 0.0002 * y) for y in range(1, 51)], index=6, boots=["iterative", "local"],
                                 interp="LogLinear")
    add(euribor50, [(25, 0.001)], square=bs.TYPOS)
    years = list(range(1, 31)) + [35, 40, 45, 50, 59]
    euribor59 = bs.euribor_strip("long: 6M deposit, 35 annual swaps to 59Y", today, 0.03, [],
                                 [(y, 0.03 + 0.0002 * y) for y in years], index=6, boots=["iterative", "local"],
                                 interp="Linear")
    add(euribor59, [(20, 0.001), (35, 0.3)], square=bs.TYPOS)
    euribor60 = bs.euribor_strip("long: 3M deposit, FRAs, annual swaps 2Y..60Y", (12, 6, 2024), 0.025,
                                 [(m, 0.025 + 0.0001 * m) for m in range(3, 19, 3)],
                                 [(y, 0.028 + 0.0003 * y - 0.000004 * y * y) for y in range(2, 61)], index=3,
                                 boots=["iterative", "local"], interp="LogLinear")
    add(euribor60, [], square=bs.TYPOS)
    for n in (60, 120, 180, 240):
        monthly = bs.ois_strip(f"long: {n} monthly OIS 3-4%", (17, 2, 2025), [(k, "Months") for k in range(1, n + 1)],
                               0.03, 0.04, rng, 1e-5)
        monthly["boots"], monthly["interp"] = ["iterative", "local"], "LogLinear"
        named = [(n // 2, 1e300)] if n >= 120 else []
        add(monthly, named, square=[] if n in (120, 240) else None)
    return out


def adversarial_strips():
    """Short strips on which a square global refusal once cost 20-30 times the corrected build, each with its one
    wrong quote (15 January 2025): 5 OIS 4Y..20Y, the last quote x10 (LogLinear); 13 OIS 1W..30Y, the 30Y at 0.261
    (LogLinear); close pillars of OIS, 1M and 3M deposits, FRAs, futures and swaps, a future at 9690 (Linear)."""
    today = (15, 1, 2025)
    five = [0.026321205588285577, 0.028646647167633873, 0.02950212931632136, 0.029816843611112656,
            0.032993262053000916]
    ois5 = bs.strip("named: adversarial 5 OIS 4Y..20Y, last x10", today,
                    [["ois", m, "Months", 2, q] for m, q in zip((48, 96, 144, 192, 240), five)], ["square"],
                    "LogLinear")
    tenors = [(1, "Weeks"), (1, "Months"), (3, "Months"), (6, "Months")] + [(y, "Years") for y in
                                                                           (1, 2, 3, 5, 7, 10, 15, 20, 30)]
    rates = [0.02502877692312129, 0.025123706912012562, 0.025363521623119147, 0.02570501858449243,
             0.02632719530157157, 0.0273608160417242, 0.028165800683553913, 0.02928097121883886,
             0.02995735633929733, 0.03050749000825661, 0.030858893524863946, 0.030959572318005488, 0.0310]
    ois13 = bs.strip("named: adversarial 13 OIS 1W..30Y, 30Y at 0.261", today,
                     [["ois", k, u, 2, q] for (k, u), q in zip(tenors, rates)], ["square"], "LogLinear")
    mixed = bs.strip("named: adversarial close pillars, a future at 9690", today,
                     [["ois", 1, "Weeks", 2, 0.029], ["dep", 1, 0.0295], ["ois", 1, "Months", 2, 0.0291],
                      ["dep", 3, 0.03], ["fra", 1, 3, 0.0302], ["fut", "2025-03-19", 96.95], ["fra", 3, 3, 0.0305],
                      ["fut", "2025-06-18", 96.92], ["fra", 6, 3, 0.0306], ["fut", "2025-09-17", 96.90],
                      ["swap", 2, "A", 3, 0.031], ["swap", 3, "A", 3, 0.0315], ["swap", 5, "A", 3, 0.032]],
                     ["square"], "Linear")
    named = lambda at, value: [{"at": at, "value": value, "typo": "named"}]  # noqa: E731
    return [(ois5, named(4, 0.32993262053000916)), (ois13, named(12, 0.26099668149377914)),
            (mixed, named(9, 9690.0))]


# Local strips found by testing from outside (designed apart from the sweeps): (kind, date, the wrong quote's
# position, its value, the helpers with their right quotes). On some the search once named only right quotes, on
# others the wrong quote only late, or the refusal cost 40-85 builds.
OUTSIDE_LOCAL = [
    ('near zero 1e-4', (15, 1, 2024), 1, 0.0007465342162182864,
     [['ois', 1, 'Weeks', 2, 6.054365495785799e-05], ['ois', 2, 'Months', 2, 7.465342162182864e-05],
      ['ois', 6, 'Months', 2, 0.00010212498447748075], ['ois', 18, 'Months', 2, 0.0001580760520460937],
      ['ois', 7, 'Years', 2, 0.00023897894705747044], ['ois', 10, 'Years', 2, 0.0002484298751105029],
      ['ois', 15, 'Years', 2, 0.0002558080202456529], ['ois', 30, 'Years', 2, 0.0002631876063193429]]),
    ('two or three helpers', (17, 2, 2025), 0, 0.5813227897897215,
     [['dep', 3, 0.05813227897897215], ['fut', '2025-06-18', 94.34856057060523],
      ['swap', 2, 'A', 3, 0.0559721711252547]]),
    ('futures + swaps', (12, 6, 2024), 2, 59.32,
     [['dep', 3, 0.050429756136709955], ['fut', '2024-06-19', 94.984], ['fut', '2024-09-18', 95.32],
      ['fut', '2024-12-18', 95.588], ['swap', 3, 'A', 3, 0.0371423897378521],
      ['swap', 4, 'A', 3, 0.034093184865725594], ['swap', 5, 'A', 3, 0.031370246677841704],
      ['swap', 6, 'A', 3, 0.02922593351944799], ['swap', 7, 'A', 3, 0.02723041072461676],
      ['swap', 8, 'A', 3, 0.025800554449760166]]),
    ('first wrong', (31, 10, 2023), 0, 0.2025819678041378,
     [['ois', 2, 'Weeks', 2, 0.02025819678041378], ['ois', 2, 'Months', 2, 0.02052515462289805],
      ['ois', 6, 'Months', 2, 0.02081591691481714], ['ois', 1, 'Years', 2, 0.021288223831940806],
      ['ois', 4, 'Years', 2, 0.02348239570124222], ['ois', 7, 'Years', 2, 0.024407037828563585]]),
    ('two or three helpers', (17, 2, 2025), 0, 0.6527792887582727,
     [['dep', 6, 0.06527792887582727], ['fra', 6, 6, 0.06490773571739589],
      ['swap', 2, 'A', 6, 0.06578414884740809]]),
    ('first wrong', (7, 7, 2026), 0, 0.30311427329134916,
     [['dep', 6, 0.030311427329134916], ['fra', 6, 6, 0.03799640214413998], ['fra', 12, 6, 0.04187000245062805],
      ['swap', 2, 'A', 6, 0.038681858884971644], ['swap', 3, 'A', 6, 0.04107437626729098],
      ['swap', 7, 'A', 6, 0.04423675325091562]]),
    ('near zero 1e-4', (20, 3, 2019), 3, 2.4349643808893814e-05,
     [['dep', 3, 0.00025976915362324604], ['fra', 6, 3, 0.00025233624288656387],
      ['fra', 12, 3, 0.0002461188442355322], ['swap', 3, 'A', 3, 0.00024349643808893815],
      ['swap', 10, 'A', 3, 0.00022727273087854775], ['swap', 12, 'A', 3, 0.00022527755740263625],
      ['swap', 20, 'A', 3, 0.0002209919185764825], ['swap', 30, 'A', 3, 0.00021878066513285235]]),
    ('sparse to 50Y', (17, 2, 2025), 3, 0.0031665247574070867,
     [['dep', 6, 0.032483574500128315], ['swap', 2, 'A', 6, 0.032341174533437884],
      ['swap', 3, 'A', 6, 0.0321678906834167], ['swap', 30, 'A', 6, 0.03166524757407087],
      ['swap', 50, 'A', 6, 0.03158540465476765]]),
    ('sparse to 50Y', (15, 1, 2024), 4, 0.0,
     [['dep', 6, 0.030997410536613233], ['swap', 2, 'A', 6, 0.027027149071236496],
      ['swap', 7, 'A', 6, 0.022034437162204306], ['swap', 40, 'A', 6, 0.019342547218266108],
      ['swap', 50, 'A', 6, 0.01930116411383399]]),
    ('near zero 1e-4', (20, 3, 2019), 0, 0.024967106089235358,
     [['dep', 6, 0.0002496710608923536], ['fra', 6, 6, 0.00024963854284942855],
      ['fra', 12, 6, 0.000249611577590958], ['swap', 2, 'A', 6, 0.00024964318144381225],
      ['swap', 4, 'A', 6, 0.0002496044476022452], ['swap', 15, 'A', 6, 0.00024953327752115696],
      ['swap', 20, 'A', 6, 0.0002495241085647682]]),
    ('high 50-150%', (1, 12, 2021), 2, -1.290855513046366,
     [['dep', 6, 1.0075710755732454], ['fra', 6, 6, 1.0240529239816645], ['swap', 5, 'A', 6, 1.290855513046366],
      ['swap', 7, 'A', 6, 1.2913324122558352], ['swap', 20, 'A', 6, 1.2915873209134214]]),
]


def outside_local_strips():
    """OUTSIDE_LOCAL as strips read on the local bootstrap, each with its one wrong quote."""
    return [(bs.strip(f"named: outside local, {kind}", today, helpers, ["local"]),
             [{"at": at, "value": value, "typo": "named"}])
            for kind, today, at, value, helpers in OUTSIDE_LOCAL]


def boundary_strips(seed, count):
    """The zero-boundary sweep's strips, each with the like strip its refusals are timed against."""
    out = []
    for k, s in enumerate(zbs.all_strips(seed, count)):
        like = copy.deepcopy(s)
        before, at = like["helpers"][s["at"] - 1], like["helpers"][s["at"]]
        rate = 1.0 - before[-1] / 100.0 if before[0] == "fut" else before[-1]
        at[-1] = 100.0 * (1.0 - rate) if at[0] == "fut" else rate
        out.append((s, like, ["Linear", "LogLinear"][k % 2]))
    return out


NOISY_TODAYS = [(17, 2, 2025), (12, 6, 2024), (15, 1, 2024), (3, 1, 2022), (30, 12, 2025)]
NOISY_SHAPES = ["upward", "humped", "inverted"]


def smooth_rate(shape, low, high, tau, settle):
    """A par rate at t years on a smooth curve between `low` and `high`: rising from `low` towards `high`; rising
    from `low` to a hump near `tau` years and settling at `settle` of the way from `low` to `high`; or falling from
    `high` towards `low`."""
    def rate(t):
        x = t / tau
        if shape == "upward":
            return low + (high - low) * (1.0 - math.exp(-x))
        if shape == "humped":
            long = low + (high - low) * settle
            return long + (low - long) * math.exp(-x) + (high - long) * x * math.exp(1.0 - x)
        return high - (high - low) * (1.0 - math.exp(-x))
    return rate


def noisy_strips(seed, count):
    """The noisy market sweep's strips, each quoted with noise, with its smooth quotes for the like strip."""
    rng = random.Random(seed)
    out = []
    for k in range(count):
        shape = NOISY_SHAPES[k % len(NOISY_SHAPES)]
        index = rng.choice([3, 6])
        n = rng.randint(20, 60)
        years = list(range(1, n + 1)) if rng.random() < 0.5 else sorted(rng.sample(range(1, 61), n))
        low, high = sorted((rng.uniform(0.02, 0.06), rng.uniform(0.02, 0.06)))
        rate = smooth_rate(shape, low, high, rng.uniform(2.0, 15.0), rng.uniform(0.3, 0.7))
        helpers = ([["dep", rng.choice([m for m in (1, 3) if m < index]), 0.0]] if rng.random() < 0.5 else [])
        helpers += [["dep", index, 0.0]] + [["swap", y, "A", index, 0.0] for y in years]
        smooth = [rate(h[1] / 12 if h[0] == "dep" else h[1]) for h in helpers]
        noise = rng.uniform(0.0003, 0.003)
        noisy = [q + rng.uniform(-noise, noise) for q in smooth]
        for h, q in zip(helpers, noisy):
            h[-1] = q
        label = f"noisy {shape} {n} swaps, {noise * 1e4:.0f} bp"
        s = bs.strip(label, NOISY_TODAYS[k % len(NOISY_TODAYS)], helpers, ["local", "iterative", "square"],
                      ["Linear", "LogLinear"][k % 2])
        out.append((s, smooth))
    return out


def sampled(strips, fraction, seed):
    rng = random.Random(seed)
    return [n for n, (s, _) in enumerate(strips)
            if fraction >= 1.0 or len(bs.quotes_of(s)) >= LONG or s["shape"].startswith(("named", "long"))
            or rng.random() < fraction]


# ---- one build's reads (in worker processes) ----

WRONG = []  # (strip, wrong versions): the one-wrong-quote sweep's and the long strips
BOUNDARY = []  # (strip, like strip, interpolation)
NOISY = []  # (strip quoted with noise, its smooth quotes)
CLOCKS = {"cpu": time.process_time, "wall": time.perf_counter}
CLOCK = []  # the worker's clock


def init_worker(build, args, cores):
    core = cores.get()
    if core is not None:
        os.sched_setaffinity(0, {core})
    bs.load(build)
    CLOCK.append(CLOCKS[args["clock"]])
    WRONG.extend(bs.all_strips(args["seed"], args["size"]) + long_strips(args["seed"]) + adversarial_strips()
                 + outside_local_strips())
    BOUNDARY.extend(boundary_strips(args["boundary_seed"], args["count"]))
    NOISY.extend(noisy_strips(args["noisy_seed"], args["noisy_count"]))


def timed_read(make, helpers_alone):
    """Curves from make() (curves, helpers, what keeps them alive), then their first read timed on the worker's
    clock: each curve's discount factor at its last date, which needs every pillar solved (bootstrap_sweep's
    timed_solve reads 0.5 years, which a curve could answer before it has solved its later pillars). Returns
    (seconds, message or None, curves, helpers, kept, the discount factors read or None): a refusal at construction
    takes 0 s, with helpers_alone() to name."""
    try:
        curves, helpers, keep = make()
    except bs.O["orvane"].OrvaneError as e:  # a refusal at construction (anything else is the harness's fault)
        return 0.0, str(e), [], helpers_alone(), None, None
    clock = CLOCK[0]
    t0 = clock()
    try:
        read = tuple(c.discount_date(c.max_date()) for c in curves)
        error = None
    except bs.O["orvane"].OrvaneError as e:
        read, error = None, str(e)
    except Exception as e:  # noqa: BLE001 - anything else a read raises is a result too
        read, error = None, f"{type(e).__name__}: {e}"
    return clock() - t0, error, curves, helpers, keep, read


def solve_once(s, values, boot):
    return timed_read(lambda: bs.make_curves(s, values, boot),
                      lambda: [] if "grs" in s else bs.make_helpers(s, values)[1])


def boundary_curves(s, boot, interp):
    def make():
        today, helpers = zbs.helpers_of(s)
        return [bs.bootstrap_curve(today, helpers, boot, interp)], helpers, None
    return timed_read(make, lambda: zbs.helpers_of(s)[1])


def outcome(solved):
    """What a timed call produced, to be the same in every round: its message and its read."""
    return solved[1], solved[5]


class Rounds:
    """The outcomes of a read's timed calls, refusal and reference build, each held to its first (both are
    deterministic): `unchecked` says the first that differs (its round and side), None while all agree."""

    def __init__(self, first_refusal):
        self.first, self.unchecked = {"refusal": outcome(first_refusal)}, None
        self.count = {"refusal": 1}

    def keep(self, side, solved):
        self.count[side] = self.count.get(side, 0) + 1
        got = outcome(solved)
        first = self.first.setdefault(side, got)
        found = difference(first, got)
        if found and self.unchecked is None:
            self.unchecked = (f"the {side} timed in round {self.count[side]} differs from its first: {found} (its "
                              "message, then its discount factors)")
        return solved


def timed_pair(refuse, build, first, max_rounds, rounds):
    """Best refusal and best build seconds over alternating rounds (at least 3, more while a round takes under
    ROUND_SECONDS, at most max_rounds), and the rounds; the build None where the reference is refused too (the
    refusal then timed alone). Every timed call's outcome is kept on `rounds`."""
    refusals, builds = [first], []
    while True:
        t, error = rounds.keep("build", build())[:2]
        if error is not None:
            if len(builds) == 0:
                return best_refusal(refuse, min(refusals), rounds), None, len(refusals)
            rounds.unchecked = rounds.unchecked or f"the build timed in round {len(builds) + 1} refused: {error[:200]}"
            return min(refusals), min(builds), len(builds)
        builds.append(t)
        if len(builds) >= max(max_rounds, 3) or (len(builds) >= 3 and refusals[-1] + t >= ROUND_SECONDS):
            return min(refusals), min(builds), len(builds)
        refusals.append(rounds.keep("refusal", refuse())[0])


def best_refusal(refuse, first, rounds):
    """Best of 3 for a refusal timed alone."""
    return min([first] + [rounds.keep("refusal", refuse())[0] for _ in range(2)])


def cost(refuse, build, at, max_rounds):
    """One read: built, or refused with its cost against the reference (build None: no reference). A read whose
    timed calls differ from round to round carries `unchecked`, what differed."""
    solved = refuse()
    t, error, curves, helpers = solved[:4]
    if error is None:
        return {"built": True}
    rounds = Rounds(solved)
    named = bs.named_helpers(error, helpers)
    out = {"built": False, "message": error[:400], "named": named, "size": len(helpers)}
    if at is not None:
        out["pointing"] = bs.pointing({"wrong": at, "named": named})
    if not curves:
        out["construction"] = True
    elif build is None:
        out["refusal"] = best_refusal(refuse, t, rounds)
    else:
        out["refusal"], out["build"], out["rounds"] = timed_pair(refuse, build, t, max_rounds, rounds)
    if rounds.unchecked:
        out["unchecked"] = rounds.unchecked
    return out


def read_wrong(n, boot, versions, max_rounds):
    """The strip's versions (0: as generated, k: its k-th wrong version) on one bootstrap."""
    s, wrongs = WRONG[n]
    right = [q for q, _ in bs.quotes_of(s)]
    out = []
    if 0 in versions:
        out.append(dict(cost(lambda: solve_once(s, right, boot), None, None, max_rounds), version=0))
    for v, wrong in enumerate(wrongs, 1):
        if v not in versions:
            continue
        values = list(right)
        values[wrong["at"]] = wrong["value"]
        r = cost(lambda: solve_once(s, values, boot), lambda: solve_once(s, right, boot), wrong["at"], max_rounds)
        out.append(dict(r, version=v, typo=wrong["typo"]))
    for r in out:
        r.update(sweep=SWEEPS[0], strip=n, boot=boot, shape=s["shape"])
    return out


def read_boundary(n, boot, versions, max_rounds):
    s, like, interp = BOUNDARY[n]
    r = cost(lambda: boundary_curves(s, boot, interp), lambda: boundary_curves(like, boot, interp), s["at"],
             max_rounds)
    return [dict(r, sweep=SWEEPS[1], strip=n, boot=boot, shape=s["kind"], version=0)]


def read_noisy(n, boot, versions, max_rounds):
    s, smooth = NOISY[n]
    noisy = [q for q, _ in bs.quotes_of(s)]
    r = cost(lambda: solve_once(s, noisy, boot), lambda: solve_once(s, smooth, boot), None, max_rounds)
    return [dict(r, sweep=SWEEPS[2], strip=n, boot=boot, shape=s["shape"], version=0)]


READS = dict(zip(SWEEPS, (read_wrong, read_boundary, read_noisy)))


def read_job(item):
    """One job's reads, or the harness's own failure on it as text."""
    sweep, n, boot, versions, max_rounds = item
    started = time.perf_counter()
    try:
        reads = READS[sweep](n, boot, versions, max_rounds)
        for r in reads:  # the job's whole time, harness included, to plan a run's cost
            r["job"] = time.perf_counter() - started
        return reads
    except Exception as e:  # noqa: BLE001 - an orvane error object does not reach the parent
        return [{"sweep": sweep, "strip": n, "boot": boot, "harness": f"{type(e).__name__}: {e}"}]


def jobs(args):
    """(sweep, strip, bootstrap, versions, rounds), the longest strips first; a long strip's versions each a job of
    their own (a long refusal may take seconds)."""
    wrong = bs.all_strips(args.seed, args.size) + long_strips(args.seed) + adversarial_strips() + outside_local_strips()
    keep = set(sampled(wrong, args.sample, args.seed)) if SWEEPS[0] in args.sweeps else set()
    out = []
    for n, (s, wrongs) in enumerate(wrong):
        boots = [b for b in s["boots"] if b in args.boots
                 and (b != "square" or len(bs.quotes_of(s)) <= bs.SQUARE_MAX or s["shape"].startswith("long"))]
        size = len(bs.quotes_of(s))
        versions = [[v] for v in range(len(wrongs) + 1)] if size >= LONG else [list(range(len(wrongs) + 1))]
        if n in keep:
            out += [(size, (SWEEPS[0], n, b, vs, args.rounds)) for b in boots for vs in versions]
    for n, (s, _, _) in enumerate(boundary_strips(args.boundary_seed, args.count) if SWEEPS[1] in args.sweeps else []):
        out += [(len(s["helpers"]), (SWEEPS[1], n, b, [0], args.rounds)) for b in ("local", "iterative", "square")
                if b in args.boots]
    for n, (s, _) in enumerate(noisy_strips(args.noisy_seed, args.noisy_count) if SWEEPS[2] in args.sweeps else []):
        out += [(len(s["helpers"]), (SWEEPS[2], n, b, [0], args.rounds)) for b in s["boots"] if b in args.boots]
    out.sort(key=lambda x: (-x[0], x[1][2] not in ("square", "lsq", "joint")))
    return [item for _, item in out]


def run(args):
    build = str(module_dir(args.build))
    work = jobs(args)
    allowed = sorted(os.sched_getaffinity(0))
    cores = [int(c) for c in args.cores.split(",")] if args.cores else allowed[-args.jobs:]
    queue = multiprocessing.get_context("fork").Queue()
    for k in range(args.jobs):
        queue.put(cores[k] if k < len(cores) else None)
    shared = {"seed": args.seed, "size": args.size, "boundary_seed": args.boundary_seed, "count": args.count,
              "noisy_seed": args.noisy_seed, "noisy_count": args.noisy_count, "clock": args.clock}
    started = time.perf_counter()
    with multiprocessing.get_context("fork").Pool(args.jobs, init_worker, (build, shared, queue),
                                                  maxtasksperchild=None) as pool:
        reads = []
        for k, batch in enumerate(pool.imap_unordered(read_job, work), 1):
            reads += batch
            if k % max(len(work) // 20, 1) == 0:
                print(f"  {k} of {len(work)} jobs, {time.perf_counter() - started:.0f} s", file=sys.stderr, flush=True)
    wall = time.perf_counter() - started
    failed = [r for r in reads if "harness" in r]
    for r in failed[:10]:
        print("harness failure:", r)
    if failed:
        sys.exit(f"{len(failed)} jobs failed in the harness")
    print(f"{build}: {len(work)} jobs, {len(reads)} reads in {wall:.0f} s wall with {args.jobs} workers on cores "
          f"{cores[:args.jobs]}")
    unchecked = sum(1 for r in reads if r.get("unchecked"))
    if unchecked:
        print(f"{unchecked} reads whose timed calls differ from round to round: counted apart, never in the ratios "
              "(the compare names them)")
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as f:
        json.dump({"build": build, "wall": wall, "args": vars(args), "reads": reads}, f)


# ---- comparison ----

def quantile(xs, q):
    """The nearest-rank q-quantile."""
    xs = sorted(xs)
    return xs[max(math.ceil(q * len(xs)) - 1, 0)]


def ratio_cell(refusals):
    ratios = [r["refusal"] / r["build"] for r in refusals]
    if not ratios:
        return "-"
    return f"{len(ratios)}: {statistics.median(ratios):.2f} / {quantile(ratios, 0.9):.2f} / {max(ratios):.1f}"


def record_ratios(label, refusals):
    """Records one run's median, 90th percentile and worst ratio of `refusals` (as ratio_cell gives them) for
    bench/figures.py, as "LABEL median", "LABEL p90" and "LABEL worst"; nothing where there is no refusal."""
    ratios = [r["refusal"] / r["build"] for r in refusals]
    if ratios:
        for what, value in (("median", statistics.median(ratios)), ("p90", quantile(ratios, 0.9)),
                            ("worst", max(ratios))):
            record_figure(f"{label} {what}", value)


def pointed_cell(refusals):
    c = Counter(r["pointing"] for r in refusals if "pointing" in r)
    return "/".join(str(c[k]) for k in ("only", "among", "right", "none")) if c else "-"


def timed(reads):
    """The refusals in the ratios: timed beside a reference build, every timed call of both checked."""
    return [r for r in reads if not r["built"] and r.get("build") is not None and not r.get("unchecked")]


def unchecked_reads(runs, names):
    """Prints each read whose timed calls differed from round to round (counted apart, never in the ratios) as a
    failed check, so that the compare exits 1."""
    for n in names:
        for r in runs[n]["reads"]:
            if r.get("unchecked"):
                label = f"{r['boot']} {r['sweep']}: strip {r['strip']}, version {r.get('version', 0)}"
                print(failed_check(label, f"peer check failed: {label} ({n}): {r['unchecked']}; no ratio").line)


def size_bucket(n):
    return next(f"{lo}-{hi}" for lo, hi in ((2, 4), (5, 20), (21, 60), (61, 240), (241, 10 ** 6)) if n <= hi)


def read_key(r):
    return r["sweep"], r["strip"], r["boot"], r["version"]


# The reads docs/benchmarks.md names: (bootstrap, shape, typo, label); of several reads that match, the highest
# ratio (the wrong versions of a named strip that cost most).
NAMED = [
    ("local", "long: 6M deposit, annual swaps 1Y..50Y", "named", "50 annual swaps, the 25Y at 0.001"),
    ("local", "long: 6M deposit, 35 annual swaps to 59Y", "/100", "35 swaps to 59Y, a quote /100"),
    ("lsq", "least-squares re-read strip", "points", "least-squares re-read strip, a quote points off"),
    ("lsq", "named: 15 Jan 2024 10Y typo", "named", "least-squares 10Y typo strip"),
    ("square", "long: 120 monthly OIS 3-4%", "named", "square: 120 monthly OIS, one at 1e300"),
    ("square", "long: 240 monthly OIS 3-4%", "named", "square: 240 monthly OIS, one at 1e300"),
]
# A local refusal that says this came before any solve (no non-negative forwards can reprice a quote, seen from the
# helpers at the strip's start); the others ran their solves out first.
BEFORE_SOLVES = "no curve with non-negative forwards reprices its quote"


def before_solves(r):
    return BEFORE_SOLVES in r["message"] and "Unable to strip" not in r["message"]


def pair_cell(r):
    return f"{r['refusal'] / r['build']:.2f}x: {r['refusal']:.4f} / {r['build']:.4f} s" if r else "-"


def described(r):
    return (f"{r['boot']} {r['size']} helpers {r['shape']}{', ' + r['typo'] if r.get('typo') else ''} (strip "
            f"{r['strip']}, version {r['version']})")


def named_reads(runs, names):
    """The reads NAMED picks and, per sweep and bootstrap, the slowest refusal in seconds; with one run, their
    ratios recorded for bench/figures.py (record_ratios)."""
    single = len(names) == 1
    rows = []
    for boot, shape, typo, text in NAMED:
        cells = []
        for n in names:
            picked = [r for r in timed(runs[n]["reads"])
                      if r["boot"] == boot and r["shape"] == shape and r.get("typo") == typo]
            cells.append(pair_cell(max(picked, key=lambda r: r["refusal"] / r["build"], default=None)))
            if picked and single:
                record_figure(text, max(r["refusal"] / r["build"] for r in picked))
        if any(c != "-" for c in cells):
            rows.append([text] + cells)
    bs.table("== named strips: refusal / build, refusal s / build s (of several versions, the highest ratio) ==",
             ["strip"] + names, rows)
    slow = []
    for boot in BOOTSTRAPS:
        for sweep in SWEEPS:
            picked = {n: [r for r in timed(runs[n]["reads"]) if r["boot"] == boot and r["sweep"] == sweep]
                      for n in names}
            if not any(picked.values()):
                continue
            worst = {n: max(picked[n], key=lambda r: r["refusal"], default=None) for n in names}
            if single and worst[names[0]]:
                record_figure(f"{boot} {sweep} slowest refusal", worst[names[0]]["refusal"] / worst[names[0]]["build"])
            slow.append([boot, sweep] + [pair_cell(worst[n]) for n in names])
            strips = [described(worst[n]) if worst[n] else "-" for n in names]
            slow.append(["", ""] + [t if k == 0 or t != strips[0] else "the same" for k, t in enumerate(strips)])
    bs.table("== the slowest refusal in seconds: refusal / build, refusal s / build s, and its strip ==",
             ["bootstrap", "sweep"] + names, slow)
    split = []
    for sweep in SWEEPS:
        picked = {n: [r for r in timed(runs[n]["reads"]) if r["boot"] == "local" and r["sweep"] == sweep]
                  for n in names}
        if not any(picked.values()):
            continue
        for when, first in (("before any solve", True), ("after its solves", False)):
            group = {n: [r for r in picked[n] if before_solves(r) == first] for n in names}
            if single:
                record_ratios(f"local {sweep} {when}", group[names[0]])
            split.append([sweep, when] + [ratio_cell(group[n]) + (
                f", {min(r['refusal'] for r in group[n]):.3f} to {max(r['refusal'] for r in group[n]):.3f} s"
                if group[n] else "") for n in names])
    if split:
        bs.table("== local refusals before any solve and after their solves (count: median / 90th percentile / worst,"
                 " then their seconds) ==", ["sweep", "refused"] + names, split)


def compare(paths, slowest, common):
    """The runs' tables side by side; with one run, each ratio of its tables also recorded for bench/figures.py
    (a figure of the page is the median of several runs' figures)."""
    if len(paths) > 1 and os.environ.get(FIGURES_ENV):
        sys.exit(f"compare records the figures of one run: give one run's file where ${FIGURES_ENV} is set")
    runs = {bs.label(p): json.load(open(p)) for p in paths}
    names = list(runs)
    single = len(names) == 1
    if common:  # the reads every run made (runs of other samples or bootstraps)
        keys = set.intersection(*({read_key(r) for r in runs[n]["reads"]} for n in names))
        for n in names:
            runs[n]["reads"] = [r for r in runs[n]["reads"] if read_key(r) in keys]
        print(f"{len(keys)} reads common to every run")
    for n in names:
        a = runs[n]["args"]
        print(f"{n}: {len(runs[n]['reads'])} reads, {runs[n]['wall']:.0f} s wall, {a.get('clock', 'wall')} clock, "
              f"{a['jobs']} workers, size "
              f"{a['size']}, sample {a['sample']}, boundary count {a['count']}, noisy count {a.get('noisy_count', 0)}, "
              f"sweeps {','.join(a.get('sweeps', SWEEPS[:2]))}, {runs[n]['build']}")
    unchecked_reads(runs, names)
    print("\nratio = best refusal / best build of the corrected (one wrong quote) or like (zero boundary, noisy "
          "market) strip; cells: count: median / 90th percentile / worst")
    rows, point_rows, size_rows = [], [], []
    for boot in BOOTSTRAPS:
        for sweep in SWEEPS + ["all"]:
            pick = {n: [r for r in runs[n]["reads"] if r["boot"] == boot and sweep in ("all", r["sweep"])]
                    for n in names}
            if not any(timed(pick[n]) for n in names):
                continue
            rows.append([boot, sweep] + [ratio_cell(timed(pick[n])) for n in names])
            if single:
                record_ratios(f"{boot} {sweep}", timed(pick[names[0]]))
            if sweep != "all":
                point_rows.append([boot, sweep] + [pointed_cell(timed(pick[n])) for n in names])
        for bucket in ("2-4", "5-20", "21-60", "61-240"):
            cells = [ratio_cell([r for r in timed(runs[n]["reads"]) if r["boot"] == boot
                                 and size_bucket(r["size"]) == bucket]) for n in names]
            if any(c != "-" for c in cells):
                size_rows.append([boot, bucket] + cells)
            if single:
                record_ratios(f"{boot} {bucket} helpers", [r for r in timed(runs[names[0]]["reads"])
                                                           if r["boot"] == boot and size_bucket(r["size"]) == bucket])
    bs.table("== refusal / build, per bootstrap ==", ["bootstrap", "sweep"] + names, rows)
    bs.table("== by strip length (helpers), all sweeps ==", ["bootstrap", "helpers"] + names, size_rows)
    bs.table("== where refusals point: the wrong (boundary) quote alone / among others / other quotes only / none ==",
          ["bootstrap", "sweep"] + names, point_rows)
    counted = []
    for boot in BOOTSTRAPS:
        for sweep in SWEEPS:
            cells = []
            for n in names:
                reads = [r for r in runs[n]["reads"] if r["boot"] == boot and r["sweep"] == sweep]
                cells.append(f"{len(reads)} / {sum(1 for r in reads if not r['built'])}" if reads else "-")
            if any(c != "-" for c in cells):
                counted.append([boot, sweep] + cells)
    bs.table("== reads / refused, per bootstrap and sweep ==", ["bootstrap", "sweep"] + names, counted)
    apart = []
    for boot in BOOTSTRAPS:
        cells = []
        for n in names:
            refused = [r for r in runs[n]["reads"] if r["boot"] == boot and not r["built"]]
            construction = [r for r in refused if r.get("construction")]
            no_reference = [r for r in refused if "refusal" in r and r.get("build") is None]
            clean = [r for r in no_reference if r["sweep"] == SWEEPS[0] and r["version"] == 0]
            other = [r for r in no_reference if r not in clean]
            cells.append(f"{len(construction)} / {len(clean)} ({max((r['refusal'] for r in clean), default=0):.3f}"
                         f" s) / {len(other)} ({max((r['refusal'] for r in other), default=0):.3f} s)")
        if any(not c.startswith("0 / 0 (0.000 s) / 0 ") for c in cells):
            apart.append([boot] + cells)
    bs.table("== refusals counted apart: at construction / strips with no wrong quote (slowest) / reference refused "
          "too (slowest) ==", ["bootstrap"] + names, apart)
    totals = []
    for n in names:
        t = timed(runs[n]["reads"])
        totals.append([n, len(t), f"{sum(r['refusal'] for r in t):.1f}", f"{sum(r['build'] for r in t):.1f}",
                       f"{max((r['refusal'] for r in t), default=0):.3f}"])
    bs.table("== timed refusals: count, total refusal s, total reference build s, slowest refusal s ==",
          ["build", "count", "refusals", "builds", "slowest"], totals)
    named_reads(runs, names)
    for n in names:
        worst = sorted(timed(runs[n]["reads"]), key=lambda r: -r["refusal"] / r["build"])[:slowest]
        print(f"\n{n}: the {len(worst)} highest ratios")
        for r in worst:
            print(f"  {r['refusal'] / r['build']:7.1f}x  {r['refusal']:.4f} / {r['build']:.4f} s  {r['boot']:<9} "
                  f"{r['size']:3d} helpers  {r['shape']}{', ' + r['typo'] if r.get('typo') else ''} "
                  f"(strip {r['strip']}, version {r['version']})")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    r = sub.add_parser("run", help="time every refusal of both sweeps on one build")
    add_build_argument(r)
    r.add_argument("--out", required=True)
    r.add_argument("--jobs", type=int, default=3)
    r.add_argument("--cores", help="comma-separated cores to pin the workers to; default the last --jobs allowed")
    r.add_argument("--seed", type=int, default=116, help="the one-wrong-quote sweep's seed")
    r.add_argument("--size", type=int, default=80, help="the one-wrong-quote sweep's strips per generated shape")
    r.add_argument("--sample", type=float, default=1.0, help="fraction of its strips read (long ones always)")
    r.add_argument("--boundary-seed", type=int, default=121)
    r.add_argument("--count", type=int, default=2100, help="the zero-boundary sweep's generated strips")
    r.add_argument("--noisy-seed", type=int, default=131)
    r.add_argument("--noisy-count", type=int, default=300, help="the noisy market sweep's generated strips")
    r.add_argument("--sweeps", default=",".join(SWEEPS), help="comma-separated sweeps to read")
    r.add_argument("--rounds", type=int, default=10, help="most rounds for a short refusal (at least 3)")
    r.add_argument("--clock", choices=list(CLOCKS), default="cpu", help="what the timings read")
    r.add_argument("--boots", default=",".join(BOOTSTRAPS), help="comma-separated bootstraps to read")
    c = sub.add_parser("compare", help="the runs' ratios side by side")
    c.add_argument("runs", nargs="+")
    c.add_argument("--slowest", type=int, default=8, help="highest ratios listed per run")
    c.add_argument("--common", action="store_true", help="count only the reads every run made")
    args = parser.parse_args()
    if args.command == "run":
        args.boots = args.boots.split(",")
        args.sweeps = args.sweeps.split(",")
        unknown = [s for s in args.sweeps if s not in SWEEPS] + [b for b in args.boots if b not in BOOTSTRAPS]
        if unknown:
            parser.error(f"unknown sweeps or bootstraps: {', '.join(unknown)}")
        run(args)
    else:
        compare(args.runs, args.slowest, args.common)


if __name__ == "__main__":
    sys.exit(exit_status(main()))
