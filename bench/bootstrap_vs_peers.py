"""Bootstrapping a swap curve from Python: orvane against financepy.

One curve of 3 deposits (1M, 3M, 6M) and 15 par swaps (1Y-10Y, 12Y, 15Y, 20Y,
25Y, 30Y; fixed annual 30/360 against 3M Act/360), discount factors
interpolated log-linearly (financepy's FLAT_FWD_RATES), is built from the same
quotes in both libraries with the same conventions: TARGET calendar,
Modified Following, no spot lag (everything starts on the valuation date),
backward schedules, Act/365F curve times. orvane's floating coupons forecast
over their accrual periods (using_at_par_coupons), as financepy's do, so the
two solve the same equations.

Before any timing, the two curves are checked against each other: financepy's
discount factors at orvane's pillars, before and after the 1bp move, against
orvane's moved by the gap measured once at each pillar (nil to 12 years but
rounding, then financepy's looser solve, up to 2.5e-7 at 20 years), within a
quarter of that gap plus 1e-12, so that a curve off by a third of a pillar's
gap either way fails; and the 10-year swap's NPVs within 0.01 per 1,000,000
(the two agree to 1e-8 there). A pair that fails, or whose peer raises, is
not timed and has no ratio, and the run goes on. Every timed call of each
side, each way, in every round, is checked as it returns, outside the clock
and before the next call: each timed build or move returns its curve's
numbers (orvane's discount factors at its nodes, financepy's solved times
and discount factors), which must be those of the side's checked curve in
the same state, built or moved (financepy's bit for bit, as it builds each
curve anew; orvane's build bit for bit, its move within 1e-12, re-solving
from the other state's curve); every timed NPV of a side must be bit for
bit its checked one. A step whose timed calls fail, or whose financepy call
raises while timed, has no ratio either way, and the command exits 1.
orvane's least-squares re-read, timed alone, must land on the curve of its
quote's state: within a tenth of what the move changes of the read from its
untimed re-read in that state. Each library is warmed up
first (financepy's numba kernels compile on their first call). Times are the
best of repeated runs of:
  1. build + bootstrap: quote objects, helpers / instruments, the curve, and
     (orvane) a read of its discount factors at its nodes, which forces the
     solve;
  2. re-bootstrap after one swap quote (10Y) moves 1bp (orvane: set_value and
     a read of the discount factors at its nodes, which the move changes;
     financepy: a rebuilt curve over the moved swap); each move takes the
     quote 1bp up from its built level, or back;
  3. one 10-year payer swap at 3.25% valued on the solved curve (orvane: a
     prebuilt VanillaSwap re-priced through price(curve, settings), which
     attaches a new engine and so always values afresh; financepy:
     IborSwap.value), in batches of 10.
Each step is timed two ways, both printed: alternating (round by round, one
repetition of each library in turn, the order reversed every round, each
timed repetition just after one untimed repetition of the same library) and
in a block (all of one library's repetitions, then all of the other's). Both
time each call as a caller's loop of that call runs it, right after the call
before it. The untimed call matters: orvane's build is slower right after
15 ms of other work (financepy's build, but as much a sleep, or a loop that
touches almost no memory) than right after its own build, so that a plain
alternation, where each side's repetition follows the other's, times
orvane's build after a pause of 16 ms, and one that reverses the order every
round times half its repetitions after such a pause and half without, and
keeps the best.
Then, orvane alone: a least-squares global curve (a 3M deposit, five FRAs and
4 swaps on 3M Euribor, the 21x24 FRA and the 2Y swap sharing a pillar, fitted
by bootstrap="global" with linear discount factors) re-read after its 10Y
quote moves 1bp, best of the same runs.
The discount factors of both curves at orvane's pillars are printed side by
side, with how exactly each curve reprices its own par swaps: where the two
differ by more than about 1e-9, it is the peer's per-pillar solve stopping
at a looser tolerance (its long par swaps keep a visible NPV).

financepy is a benchmark peer only (pip install financepy); the tests never
need it.

The run first sets the allocator to keep the memory a call frees for the
next call of either side, rather than return large blocks to the system
as the process's history decides (benchkit.keep_freed_memory), and says so;
--allocator default leaves glibc's default state, as in a user's process.

usage: bench/.peers/bin/python bench/bootstrap_vs_peers.py [--build DIR] [--repeat 30]
"""

import argparse
import io
import contextlib
import math
import sys

from benchkit import (Checked, PeerCheck, Same, add_allocator_argument, add_build_argument, call_peer, check_finite,
                      check_peer, check_within, exit_status, failed_check, not_compared, ratio_text, set_allocator,
                      shown_time, time_sides, use_build_from_argv)

use_build_from_argv()  # before orvane is imported

import orvane  # noqa: E402
from orvane.indexes import Currency, IborIndex  # noqa: E402
from orvane.instruments import SwapType, VanillaSwap  # noqa: E402
from orvane.quotes import SimpleQuote  # noqa: E402
from orvane.termstructures import (DepositRateHelper, FraRateHelper, PiecewiseLogLinearDiscount,  # noqa: E402
                                   PiecewiseYieldCurve, SwapRateHelper)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period, Schedule  # noqa: E402


DAY, MONTH, YEAR = 15, 1, 2024
DEPOSITS = [(1, 0.0385), (3, 0.0390), (6, 0.0385)]  # months, rate
SWAPS = [(1, 0.0360), (2, 0.0330), (3, 0.0315), (4, 0.0305), (5, 0.0300), (6, 0.0298), (7, 0.0297), (8, 0.0297),
         (9, 0.0298), (10, 0.0300), (12, 0.0303), (15, 0.0306), (20, 0.0305), (25, 0.0300), (30, 0.0295)]
MOVED = 10  # the swap tenor whose quote moves 1bp
BP = 1e-4
# the moved quote's two levels: each move takes it from one to the other, so that however many times a step is
# repeated, its last call leaves a curve the checks know (built, or moved 1bp)
BUILT_RATE = dict(SWAPS)[MOVED]
MOVED_RATE = BUILT_RATE + BP
SWAP_RATE = 0.0325  # the valued swap's fixed rate, off par so that its NPV is not near zero
# financepy's discount factor less orvane's at each of orvane's 18 pillars after the reference date, as built and
# after the 10Y quote moves 1bp (financepy 1.1.2, measured once): rounding alone to 12 years, then financepy's looser
# per-pillar solve (the differs line). The check expects orvane's plus that gap, within DF_MARGIN of it plus
# DF_ROUNDING.
DF_GAPS = {"built": (0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                     2.460e-9, 2.456e-8, 2.546e-7, 1.2108e-7, 6.056e-8),
           "moved": (0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                     2.324e-9, 2.457e-8, 2.546e-7, 1.2110e-7, 6.057e-8)}
DF_MARGIN, DF_ROUNDING = 0.25, 1e-12
NPV_TOLERANCE = 0.01  # per 1,000,000 notional


# ---- orvane ---------------------------------------------------------------------------

class Orvane:
    def __init__(self):
        self.settings = orvane.Settings()
        self.today = Date(DAY, MONTH, YEAR)
        self.settings.set_evaluation_date(self.today)
        self.settings.set_using_at_par_coupons(True)
        self.target = Calendar.target()
        self.indexes = {m: self.index(m, None) for m in (1, 3, 6)}

    def index(self, months, curve):
        return IborIndex("Euribor", Period(months, "Months"), 0, Currency.eur(), self.target,
                         BusinessDayConvention.ModifiedFollowing, False, DayCounter.actual360(), curve,
                         self.settings)

    def build(self):
        self.swap_quotes = {}
        helpers = [DepositRateHelper(SimpleQuote(r), self.indexes[m]) for m, r in DEPOSITS]
        for years, rate in SWAPS:
            q = self.swap_quotes[years] = SimpleQuote(rate)
            helpers.append(SwapRateHelper(q, Period(years, "Years"), self.target, Frequency.Annual,
                                          BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(),
                                          self.indexes[3]))
        self.helpers = helpers
        self.curve = PiecewiseLogLinearDiscount(self.today, helpers, DayCounter.actual365_fixed())
        return "built", self.curve.data()  # the solve, read at every node

    def move(self):
        """Moves the 10Y quote to its other level and reads the re-solved curve's discount factors at its nodes:
        values the move changes (those from 10 years on), so that a re-solve deferred past the call shows."""
        q = self.swap_quotes[MOVED]
        rate = MOVED_RATE if q.value() == BUILT_RATE else BUILT_RATE
        q.set_value(rate)
        return ("moved" if rate == MOVED_RATE else "built"), self.curve.data()

    def state(self):
        """"moved" where the 10Y quote is 1bp up from its built level, else "built"."""
        return "moved" if self.swap_quotes[MOVED].value() == MOVED_RATE else "built"

    def swap(self, rate):
        forecasting = self.index(3, self.curve)
        end = self.target.advance(self.today, 10, "Years", BusinessDayConvention.ModifiedFollowing, False)
        fixed = Schedule(self.today, end, Frequency.Annual, self.target, BusinessDayConvention.ModifiedFollowing)
        floating = Schedule(self.today, end, Frequency.Quarterly, self.target, BusinessDayConvention.ModifiedFollowing)
        self.vanilla = VanillaSwap(SwapType.Payer, 1_000_000.0, fixed, rate, DayCounter.thirty360_bond_basis(),
                                   floating, forecasting, 0.0, DayCounter.actual360(), self.settings)
        return self.vanilla

    def npv(self):
        return self.vanilla.price(self.curve, self.settings)


READ_AT = 10.0  # years: the global curve's read after its 10Y quote moves, which the move changes


class LeastSquaresGlobal:
    """A global curve with more quotes than nodes: the 21x24 FRA and the 2Y swap share the pillar 19 Jan 2026."""

    FRAS = [(3, 0.0371), (9, 0.0335), (21, 0.0298), (33, 0.0285), (57, 0.0280)]  # start month, rate
    SWAPS = [(2, 0.0330), (4, 0.0300), (7, 0.0290), (10, 0.0292)]

    def __init__(self):
        self.settings = orvane.Settings()
        self.today = Date(DAY, MONTH, YEAR)
        self.settings.set_evaluation_date(self.today)
        target = Calendar.target()
        index = IborIndex("Euribor", Period(3, "Months"), 2, Currency.eur(), target,
                          BusinessDayConvention.ModifiedFollowing, False, DayCounter.actual360(), None, self.settings)
        helpers = [DepositRateHelper(SimpleQuote(0.0392), index)]
        helpers += [FraRateHelper(SimpleQuote(r), Period(m, "Months"), index) for m, r in self.FRAS]
        self.moved = SimpleQuote(self.SWAPS[-1][1])
        helpers += [SwapRateHelper(self.moved if y == MOVED else SimpleQuote(r), Period(y, "Years"), target,
                                   Frequency.Annual, BusinessDayConvention.ModifiedFollowing,
                                   DayCounter.thirty360_bond_basis(), index) for y, r in self.SWAPS]
        assert helpers[3].pillar_date() == helpers[6].pillar_date()
        self.curve = PiecewiseYieldCurve(self.today, helpers, DayCounter.actual365_fixed(), "Linear", "global")
        self.curve.discount(READ_AT)
        self.step = BP

    def move(self):
        """The quote moved up and back in turn, so that the quotes stay where they are, and the read where the move
        changes the curve: (the quote's state, "up" or "back", the discount factor read)."""
        self.moved.set_value(self.moved.value() + self.step)
        self.step = -self.step
        return ("up" if self.step < 0 else "back"), self.curve.discount(READ_AT)


# ---- financepy ------------------------------------------------------------------------

class FinancePy:
    def __init__(self):
        with contextlib.redirect_stdout(io.StringIO()):  # its banner
            import financepy  # noqa: F401
        from financepy.market.curves.ibor_single_curve import IborSingleCurve
        from financepy.products.rates import IborDeposit, IborSwap
        from financepy.utils import (BusDayAdjustTypes, CalendarTypes, DayCountTypes, FrequencyTypes, InterpTypes,
                                     SwapTypes)
        from financepy.utils import Date as FDate
        self.IborDeposit, self.IborSingleCurve, self.IborSwap = IborDeposit, IborSingleCurve, IborSwap
        self.FDate = FDate
        self.today = FDate(DAY, MONTH, YEAR)
        self.cal = CalendarTypes.TARGET
        self.bd = BusDayAdjustTypes.MODIFIED_FOLLOWING
        self.act360 = DayCountTypes.ACT_360
        self.thirty360 = DayCountTypes.THIRTY_360_BOND
        self.annual, self.quarterly = FrequencyTypes.ANNUAL, FrequencyTypes.QUARTERLY
        self.payer = SwapTypes.PAY
        self.interp = InterpTypes.FLAT_FWD_RATES
        self.act365 = DayCountTypes.ACT_365F

    def make_swap(self, years, rate):
        return self.IborSwap(self.today, f"{years}Y", self.payer, rate, self.annual, self.thirty360, 1_000_000.0, 0.0,
                             self.quarterly, self.act360, self.cal, self.bd)

    def build(self):
        self.deposits = [self.IborDeposit(self.today, f"{m}M", r, self.act360, 100.0, self.cal, self.bd)
                         for m, r in DEPOSITS]
        self.swaps = {years: self.make_swap(years, rate) for years, rate in SWAPS}
        self.rates = dict(SWAPS)
        self.curve = self.IborSingleCurve(self.today, self.deposits, [], list(self.swaps.values()), self.interp,
                                          self.act365)
        return self.solved("built")

    def move(self):
        self.rates[MOVED] = MOVED_RATE if self.rates[MOVED] == BUILT_RATE else BUILT_RATE
        self.swaps[MOVED] = self.make_swap(MOVED, self.rates[MOVED])
        self.curve = self.IborSingleCurve(self.today, self.deposits, [], list(self.swaps.values()), self.interp,
                                          self.act365)
        return self.solved(self.state())

    def solved(self, state):
        """What a build or move returns: the state and the times and discount factors its solve produced (the curve
        builds when made)."""
        return state, self.curve._times, self.curve._dfs

    def state(self):
        return "moved" if self.rates[MOVED] == MOVED_RATE else "built"

    def swap(self, rate):
        self.vanilla = self.make_swap(10, rate)
        return self.vanilla

    def npv(self):
        return self.vanilla.value(self.today, self.curve)

    def df(self, d, curve=None):
        return (curve or self.curve).df(self.FDate(d.day, d.month, d.year))


def discount_factors(our_curve, peer, peer_curve=None):
    """Both curves' discount factors at orvane's pillars (after the reference date): orvane's `our_curve` and the
    peer's `peer_curve` (its latest by default)."""
    pillars = list(zip(our_curve.dates(), our_curve.data()))[1:]
    return [d for d, _ in pillars], [df for _, df in pillars], [peer.df(d, peer_curve) for d, _ in pillars]


def check_discount_factors(label, mine, theirs, gaps):
    """financepy's discount factors against orvane's plus the measured gap at each pillar, within DF_MARGIN of that
    gap plus DF_ROUNDING."""
    expected = [o + g for o, g in zip(mine, gaps)] if len(gaps) == len(mine) else mine  # check_peer names a mismatch
    tolerances = [DF_MARGIN * abs(g) + DF_ROUNDING for g in gaps]
    return check_peer(label, expected, theirs, tolerances,
                      f"{DF_MARGIN:g} of the gap measured at each pillar, by which orvane's are moved, plus "
                      f"{DF_ROUNDING:g} (the gap nil to 12Y, {max(gaps, key=abs):.3g} at its largest)")


# the checks of the three steps, by label: the same check holds the untimed calls and the last timed call of each side
LABELS = ["discount factors at the 18 pillars", "discount factors after the 10Y quote moves 1bp",
          f"10Y payer swap at {SWAP_RATE:.2%}, NPV on 1,000,000"]


def check_curves(label, our_curve, peer, peer_curve, state):
    """The peer's curve against orvane's, both in `state` ("built", or "moved": the 10Y quote 1bp up): its discount
    factors at orvane's pillars numbers, and within the check of the gaps measured in that state."""
    _, mine, theirs = discount_factors(our_curve, peer, peer_curve)
    finite = check_finite(label, [theirs], "financepy")  # names the pillar where one is not a number
    return check_discount_factors(label, mine, theirs, DF_GAPS[state]) if finite else finite


def check_npv(ours, peer_npv):
    """The peer's NPV of the 10Y swap (a number, or its call) against orvane's, within NPV_TOLERANCE."""
    return check_peer(LABELS[2], ours, peer_npv, NPV_TOLERANCE, f"{NPV_TOLERANCE:g}")


def check_against_peer(ours, peer, references):
    """The checks made before timing: the two curves, before and after the move, and the swap's NPVs. A peer that
    raises fails the check it was called for and those after it. `references` gets what each side's build and move
    returned, by side and state, for the checks of the timed calls: the checked results."""
    labels = LABELS
    checks = []

    def peer_steps():
        for k, (step, state) in enumerate([("build", "built"), ("move", "moved")]):
            mine, theirs = getattr(ours, step)(), getattr(peer, step)()
            references.setdefault("orvane", {})[state], references.setdefault("financepy", {})[state] = mine, theirs
            checks.append(check_curves(labels[k], ours.curve, peer, peer.curve, state))
        ours.build()
        peer.build()
        ours.swap(SWAP_RATE)
        peer.swap(SWAP_RATE)
        references["orvane"]["npv"], references["financepy"]["npv"] = ours.npv(), peer.npv()
        checks.append(check_npv(references["orvane"]["npv"], references["financepy"]["npv"]))

    _, failure = call_peer(peer_steps, "", "financepy")
    for label in labels[len(checks):]:
        line = failure.replace("peer check failed: : ", f"peer check failed: {label}: ")
        checks.append(PeerCheck(label, False, line, tolerance="no exception", distance="raised"))
    for check in checks:
        print(check.line)
    return checks


def own_references(ours):
    """orvane's results alone, untimed, for its timed calls where the peer gives none: its built curve, its curve
    after the move (the quote moved back after), and the swap's NPV."""
    references = {"built": ours.build(), "moved": ours.move()}
    ours.move()
    ours.build()
    ours.swap(SWAP_RATE)
    references["npv"] = ours.npv()
    return references


STEPS = [("build", "build + bootstrap"), ("re-bootstrap", "re-bootstrap after a 1bp move"), ("npv", "10Y swap NPV")]


def curve_apart(reference, result):
    """The largest difference between a timed build's or move's numbers and the checked ones of its state (both as
    a side's build returns them: the state, then arrays), or NaN where their states or shapes differ."""
    import numpy as np
    if result[0] != reference[0] or len(result) != len(reference):
        return math.nan
    try:
        return max(float(np.max(np.abs(np.asarray(a, dtype=np.float64) - np.asarray(b, dtype=np.float64))))
                   for a, b in zip(reference[1:], result[1:]))
    except (TypeError, ValueError):
        return math.nan


def same_as_checked(label, side, references):
    """The check of each timed build or move of `side`: its curve's numbers against those of the checked curve in
    the same state (references[state]). financepy builds each curve anew: bit for bit. orvane's move re-solves from
    the other state's curve, landing within rounding of a fresh solve (2.6e-14 measured): within DF_ROUNDING."""
    bound = 0.0 if side == "financepy" else DF_ROUNDING
    words = "0 (the checked curve's numbers)" if bound == 0.0 else f"{bound:g} (the re-solve's rounding)"

    def check(result):
        state = result[0] if isinstance(result, tuple) and result else None
        if state not in references:
            return failed_check(label, f"peer check failed: {label}: {side}'s timed call returned {result!r}, no "
                                       "curve in a checked state; no ratio", words, "no checked state")
        return check_within(label, curve_apart(references[state], result), bound, words, side,
                            f"'s timed curve, {state}, against its checked curve in that state")
    return check


def held_to(k, side, references):
    """What each timed call of `side` ("orvane" or "financepy") in step `k` is held to: a build, and an NPV, bit for
    bit the side's untimed, checked one; a move, which alternates the quote, financepy's (a curve built anew) bit for
    bit its checked curve in one state or the other, orvane's (a re-solve from the other state's curve) within its
    rounding of the checked curve of its state (same_as_checked)."""
    mine = references[side]
    if k == 1:
        return Same(mine["built"], mine["moved"]) if side == "financepy" else \
            Checked(same_as_checked(LABELS[1], side, mine))
    return Same(mine["npv"] if k == 2 else mine["built"])


def time_step(k, fns, sides, repeat, references, how, **kwargs):
    """One timing of step `k`, of the calls `fns` of `sides` ("orvane", "financepy", in that order), each held to
    its checked results (held_to), the check's line printed: the Timing."""
    timing = time_sides(fns, repeat, held=[held_to(k, side, references) for side in sides], label=LABELS[k],
                        names=sides, peers={i for i, side in enumerate(sides) if side == "financepy"}, **kwargs)
    print(f"the timed calls' results ({how}): {timing.check.line}")
    return timing


def time_steps(ours, peer, ok, repeat, references):
    """Each step's times, in a block and alternating, and whether every timed call of each side passed the step's
    check both ways: {step: (block orvane, block peer, alt orvane, alt peer, checked, raised)}, the peer's times None
    where its check failed or it raised (the line printed says why; `raised`, the check of the timing it raised in,
    else None); orvane's block None where it is not compared."""
    calls = {"build": (ours.build, peer and peer.build), "re-bootstrap": (ours.move, peer and peer.move),
             "npv": (ours.npv, peer and peer.npv)}
    out = {}
    for k, (step, _) in enumerate(STEPS):
        mine, theirs = calls[step]
        inner = 10 if step == "npv" else 1

        def prepare():
            for lib in (ours, peer) if ok[k] else (ours,):
                lib.build()
                if step == "npv":
                    lib.swap(SWAP_RATE)
        prepare()
        if not ok[k]:  # orvane alone, held to its own untimed results
            timing = time_step(k, [mine], ["orvane"], repeat, references, "orvane alone", inner=inner)
            out[step] = (timing.time(), None, None, None, False, None)
            continue
        block = [time_step(k, [mine], ["orvane"], repeat, references, "in a block", inner=inner)]
        prepare()
        block.append(time_step(k, [theirs], ["financepy"], repeat, references, "in a block", inner=inner))
        alternating = None
        if not block[0].raised and not block[1].raised:
            prepare()
            alternating = time_step(k, [mine, theirs], ["orvane", "financepy"], repeat, references, "alternating",
                                    inner=inner, warmup=1, primed=True)
        if alternating is None or alternating.raised:
            raised = next(t for t in (*block, alternating) if t is not None and t.raised)
            out[step] = (block[0].time(), None, None, None, False, raised.check)
            continue
        checked = block[0].ok and block[1].ok and alternating.ok
        out[step] = (block[0].times[0], block[1].times[0], *alternating.times, checked, None)
    return out


def time_global(repeat):
    """orvane alone: the least-squares global curve re-read after its quote moves, each timed re-read on the curve
    of its quote's state (within a tenth of what the move changes of the read, from the state's untimed re-read):
    the best seconds, or None where a timed call failed the check."""
    global_curve = LeastSquaresGlobal()
    reads = dict(global_curve.move() for _ in range(4))
    move = abs(reads["up"] - reads["back"])
    label = "least-squares global re-read"

    def check(result):
        state, value = result
        return check_within(label, abs(value - reads[state]), 0.1 * move, f"{0.1 * move:.2g} (a tenth of the "
                            f"move's change of the read, {move:.2g})", "orvane", f"'s timed re-read, quote {state}, "
                            "against its untimed re-read in that state")
    timing = time_sides([global_curve.move], repeat, held=[Checked(check)], label=label, names=["orvane"], peers=())
    print(f"the timed calls' results (orvane alone): {timing.check.line}")
    return timing.times[0] if timing.ok else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=30)
    add_allocator_argument(parser)
    args = parser.parse_args()
    allocator = set_allocator(args.allocator)

    ours = Orvane()
    try:
        peer = FinancePy()
    except ImportError as e:
        peer = None
        print(f"financepy is not available ({e}); reporting orvane alone\n")

    libraries = [ours] + ([peer] if peer else [])
    for lib in libraries:
        # warm-up: compiles financepy's kernels, fills orvane's type caches
        def warm():
            for _ in range(3):
                lib.build()
                lib.move()
            lib.build()
            lib.swap(SWAP_RATE)
            lib.npv()
        if lib is peer:
            call_peer(warm, "warm-up")  # where it raises, the checks below say so
        else:
            warm()
    references = {}
    checks = check_against_peer(ours, peer, references) if peer else \
        [not_compared("curve", "financepy is not installed")] * 3
    if len(references.get("orvane", {})) < 3:  # the peer raised before orvane's results were all made
        references["orvane"] = own_references(ours)
    ok = [c.ok for c in checks]
    # the build and move steps are timed only where both curves agree, before and after the move
    ok = [ok[0] and ok[1], ok[0] and ok[1], ok[2]]
    times = time_steps(ours, peer, ok, args.repeat, references)

    global_move = time_global(args.repeat)

    print(f"\ncurve of {len(DEPOSITS)} deposits and {len(SWAPS)} swaps; best of {args.repeat} runs; {allocator}")
    header = f"{'':34}{'alternating: orvane':>20}"
    if peer:
        header += f"{'financepy':>14}{'ratio':>9}   {'in a block: orvane':>19}{'financepy':>14}{'ratio':>9}"
    print(header)
    for step, words in STEPS:
        o_block, p_block, o_alt, p_alt, checked, raised = times[step]
        # a step whose last timed calls failed its check gives no ratio either way
        alt = ratio_text(p_alt, o_alt, check=checked, label=step)
        block = ratio_text(p_block, o_block, check=checked, label=f"{step} in a block")
        if p_alt is not None:
            line = (f"{words:34}{o_alt * 1e3:>17.4g} ms{p_alt * 1e3:>11.4g} ms{alt:>9}"
                    f"   {o_block * 1e3:>16.4g} ms{p_block * 1e3:>11.4g} ms{block:>9}")
        else:
            line = f"{words:34}{'-':>20}{'-':>14}{'-':>9}   {shown_time(o_block, 1e3, '>16.4g')} ms{'-':>14}{'-':>9}"
            if raised is not None:
                line += f"   ({raised.line})"
            elif peer:
                line += "   (financepy not timed: it failed)"
        print(line)
    shown = "-" if global_move is None else f"{global_move * 1e3:.4g}"
    print(f"{'least-squares global re-read, 1bp':34}{'':>20}{'':>14}{'':>9}   {shown:>16} ms   (orvane alone)")
    if peer:
        print("ratio = financepy time / orvane time (above 1: orvane faster): alternating, round by round, each timed "
              "call just after\nan untimed call of the same library; in a block, all of one library's repetitions, "
              "then all of the other's.")
    if not all(c.ok for c in checks) or any(times[step][1] is None or not times[step][4] for step, _ in STEPS):
        return  # the peer failed: its curve is not compared

    # the same quotes in both, then the discount factors at orvane's pillars
    ours.build()
    peer.build()
    curve = ours.curve
    print("\npillar            orvane DF          financepy DF       difference")
    worst = 0.0
    for d, df in list(zip(curve.dates(), curve.data()))[1:]:
        other = peer.df(d)
        worst = max(worst, abs(df - other))
        print(f"{d!r:<18}{df:<19.12f}{other:<19.12f}{df - other:+.2e}")
    print(f"largest difference {worst:.2e}")
    # how exactly each curve reprices its own swaps (per 1,000,000 notional)
    ours_residual = max(abs(h.quote_error()) for h in ours.helpers)
    peer_residual = max(abs(peer.make_swap(y, r).value(peer.today, peer.curve)) for y, r in SWAPS)
    print(f"largest par-swap residual: orvane {ours_residual:.1e} in rate; "
          f"financepy {peer_residual:.1e} in NPV per 1,000,000")
    print(f"differs: the peer's bootstrap is the looser: financepy's curve reprices its own par swaps to "
          f"{peer_residual:.2f} per 1,000,000 of NPV,\norvane's to {ours_residual:.0e} in rate, and the two "
          f"curves' discount factors differ by up to {worst:.1e}")
    ours.swap(SWAP_RATE)
    peer.swap(SWAP_RATE)
    print(f"10Y payer at {SWAP_RATE:.2%} on 1,000,000: orvane {ours.npv():,.4f}, financepy {peer.npv():,.4f}")


if __name__ == "__main__":
    sys.exit(exit_status(main()))
