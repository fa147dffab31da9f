"""What the checks that one computation lives on one Settings cost, on a 30-helper curve and 12- and 600-flow legs.

Each check compares two Settings objects by identity when an object is made or a call begins; no query repeats it.
This times, on one Settings, the calls that gained such a check: building and bootstrapping a curve over 30 helpers
(3 deposits and 27 par swaps, 1 to 20 years yearly, then every 5 years to 55), re-bootstrapping it after a quote
moves, the NPV of a 12- and a 600-flow IBOR leg (a monthly floating-rate bond's flows) forwarding and discounting on
it (cashflows.npv), and a 12- and a 600-flow fixed-rate bond's clean price and z-spread from it. Give two builds to
compare them in turn, in separate processes, rounds alternating:

    bench/.peers/bin/python bench/settings_check_cost.py --build build/dev --other ../orvane-old/build/dev

Prints each call's best time (microseconds) over the rounds and its minor page faults per call (the most over the
rounds) for each build, and the ratio of the times (this build / other).

Every timed call returns the value its work produced: a curve's discount factor at its last pillar (January 2080, which
the moved 55-year quote moves), a leg's NPV, a bond's clean price or z-spread; the re-bootstrap moves the quote up and
back on alternate calls and returns which, with the discount factor. Each call is made untimed first (both states of
the moved quote). Every timed call is checked as it returns, outside the clock and before the next call
(benchkit.time_sides): each call's result bit for bit its untimed value; each re-bootstrap's discount factor within a
relative 1e-12 of the untimed one of the quote it solved (a re-solve starts from the nodes the call before left, so
that its last bits vary). The builds' untimed values must agree within a relative 1e-12 (the
same computation), and each build's values be the same in every round. A call whose check fails in any round or
build prints its check and gets no ratio, and the command exits 1.
"""

import argparse
import json
import math
import resource
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchkit  # noqa: E402

AGREE = 1e-12  # the builds' values of one call, relative: the same computation

DEPOSITS = [(1, 0.0290), (3, 0.0288), (6, 0.0285)]
SWAP_YEARS = list(range(1, 21)) + [25, 30, 35, 40, 45, 50, 55]


def swap_rate(years):
    return 0.0260 + 0.0004 * min(years, 10) - 0.00002 * max(years - 10, 0)


def build_calls():
    from orvane import Settings
    from orvane.cashflows import npv
    from orvane.indexes import Euribor
    from orvane.instruments import FixedRateBond, FloatingRateBond
    from orvane.quotes import SimpleQuote
    from orvane.termstructures import DepositRateHelper, PiecewiseLogLinearDiscount, SwapRateHelper
    from orvane.time import BusinessDayConvention, Calendar, Compounding, Date, DayCounter, Frequency, Period, \
        Schedule

    settings = Settings()
    settings.set_evaluation_date(Date(15, 1, 2025))
    target = Calendar.target()
    mf = BusinessDayConvention.ModifiedFollowing
    euribor6m = Euribor(Period(6, "Months"), None, settings)
    quotes = [SimpleQuote(rate) for _, rate in DEPOSITS] + [SimpleQuote(swap_rate(y)) for y in SWAP_YEARS]
    helpers = [DepositRateHelper(q, Euribor(Period(months, "Months"), None, settings))
               for q, (months, _) in zip(quotes, DEPOSITS)]
    helpers += [SwapRateHelper(q, Period(y, "Years"), target, Frequency.Annual, mf, DayCounter.thirty360_bond_basis(),
                               euribor6m) for q, y in zip(quotes[len(DEPOSITS):], SWAP_YEARS)]
    assert len(helpers) == 30

    def new_curve():
        return PiecewiseLogLinearDiscount(Date(15, 1, 2025), helpers, DayCounter.actual365_fixed())

    # the last pillar's date: its discount factor needs every pillar solved, and the moved 55-year quote moves it
    far = Date(17, 1, 2080)
    curve = new_curve()
    curve.discount_date(far)

    def leg_of(years):
        # starts a month on, so that every coupon fixes on the curve rather than from a stored fixing
        forward = Schedule(Date(17, 2, 2025), Date(17, 2, 2025 + years), Frequency.Monthly, target, mf)
        return FloatingRateBond(0, 100.0, forward, Euribor(Period(1, "Months"), curve, settings),
                                DayCounter.actual360(), settings).cashflows()

    def bond_of(years):
        monthly = Schedule(Date(17, 1, 2025), Date(17, 1, 2025 + years), Frequency.Monthly, target, mf)
        return FixedRateBond(2, 100.0, monthly, [0.03], DayCounter.actual365_fixed(), settings)

    last = quotes[-1]
    moves = [1e-6, -1e-6]

    def rebootstrap():
        """The last quote moved up and back on alternate calls: (moved up, the discount factor at the last pillar)."""
        moves.reverse()
        last.set_value(last.value() + moves[0])
        return moves[0] > 0.0, curve.discount_date(far)

    def build_and_bootstrap():
        return new_curve().discount_date(far)

    calls = {
        "curve over 30 helpers: build and bootstrap": build_and_bootstrap,
        "curve over 30 helpers: re-bootstrap": rebootstrap,
    }
    for years in (1, 50):
        leg, bond = leg_of(years), bond_of(years)
        flows = 12 * years
        assert len(leg) >= flows and len(bond.cashflows()) >= flows
        calls[f"{flows}-flow leg: cashflows.npv"] = lambda leg=leg: npv(leg, curve, settings)
        calls[f"{flows}-flow bond: clean_price_from_curve"] = lambda bond=bond: bond.clean_price_from_curve(curve)
        calls[f"{flows}-flow bond: z_spread"] = lambda bond=bond: bond.z_spread(
            95.0 if years > 1 else 100.0, curve, Compounding.Compounded, Frequency.Annual)
    return calls


def faults_per_call(f, calls):
    """Minor page faults per call over `calls` calls (resource's ru_minflt)."""
    before = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
    for _ in range(calls):
        f()
    return (resource.getrusage(resource.RUSAGE_SELF).ru_minflt - before) / calls


def time_one_build(repeat):
    """Each call timed, every timed call held as it returns (benchkit.time_sides): {name: (best seconds, faults per
    call, whether every timed call passed, the check's line, its untimed value)}."""
    out = {}
    for name, f in build_calls().items():
        untimed = [f(), f()]  # the re-bootstrap's two states (the others' value twice)
        if name.endswith("re-bootstrap"):
            states = dict(untimed)
            value = states[True]

            def each(result, states=states):
                # a re-solve starts from the nodes the call before left: the same value to rounding, not to the bit
                return result[0] in states and abs(result[1] / states[result[0]] - 1.0) <= AGREE
            held = benchkit.Checked(each)
        else:
            value = untimed[-1]
            held = benchkit.Same(value)
        timing = benchkit.time_sides([f], repeat, held=[held], label=name, names=["this build"], peers=())
        out[name] = (timing.times[0], faults_per_call(f, repeat), timing.ok, timing.check.line, value)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    benchkit.add_build_argument(parser)
    parser.add_argument("--other", metavar="DIR", help="a second build to time in turn (e.g. the previous main)")
    parser.add_argument("--rounds", type=int, default=5, help="rounds, each timing every build once (default 5)")
    parser.add_argument("--repeat", type=int, default=50, help="calls per round; the best counts (default 50)")
    parser.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        benchkit.use_build(args.build)
        print(json.dumps(time_one_build(args.repeat)))
        sys.exit(0)  # its checks' outcomes go to the parent, which counts them
    builds = [args.build] + ([args.other] if args.other else [])
    best = [dict() for _ in builds]
    faults = [dict() for _ in builds]
    failed = {}  # name: the first failed check's line
    values = [dict() for _ in builds]
    for r in range(args.rounds):
        order = list(range(len(builds)))
        if r % 2:
            order.reverse()
        for i in order:
            out = subprocess.run([sys.executable, __file__, "--child", "--build", builds[i], "--repeat",
                                  str(args.repeat)], check=True, capture_output=True, text=True).stdout
            for name, (t, f, ok, line, value) in json.loads(out).items():
                best[i][name] = min(best[i].get(name, float("inf")), t)
                faults[i][name] = max(faults[i].get(name, 0.0), f)
                if not ok:
                    failed.setdefault(name, f"{line} (build {builds[i]}, round {r + 1})")
                elif not abs(values[i].setdefault(name, value) / value - 1.0) <= AGREE:
                    failed.setdefault(name, f"peer check failed: {name}: build {builds[i]} gave {value!r} in round "
                                            f"{r + 1}, {values[i][name]!r} before; no ratio")
    if args.other:
        for name, value in values[0].items():
            other = values[1].get(name)
            apart = abs(value / other - 1.0) if other else math.inf
            if name not in failed and not apart <= AGREE:
                failed[name] = (f"peer check failed: {name}: this build's value {value!r} against the other's "
                                f"{other!r}, apart by a relative {apart:.3g}, more than {AGREE:g}; no ratio")
    for name, line in failed.items():
        print(benchkit.failed_check(name, line).line)
    head = f"{'call':42} {'this (us)':>10} {'faults':>7}"
    if args.other:
        head += f" {'other (us)':>10} {'faults':>7} {'this/other':>10}"
    print(head)
    for name in best[0]:
        line = f"{name:42} {best[0][name] * 1e6:10.1f} {faults[0][name]:7.2f}"
        if args.other:
            ratio = "-" if name in failed else f"{best[0][name] / best[1][name]:.3f}"
            line += f" {best[1][name] * 1e6:10.1f} {faults[1][name]:7.2f} {ratio:>10}"
        print(line)


if __name__ == "__main__":
    sys.exit(benchkit.exit_status(main()))
