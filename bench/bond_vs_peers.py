"""orvane's bond analytics against financepy's bonds, on identical inputs.

A 10-year semiannual 4.5% fixed-rate bond on 30/360 (Bond Basis), issued on
15 January 2024, unadjusted coupon dates (every one of them is kept by both
libraries), settled mid-coupon on 20 March 2024. Three operations, in
microseconds per call (best of --repeat batches of --calls calls):

  clean price from a 5% yield     orvane clean_price_from_yield(Compounded, Semiannual)
                                  financepy clean_price_from_ytm(US_STREET)
  yield from a clean price of 97  orvane yield_rate (Clean), financepy yield_to_maturity(US_STREET)
  z-spread from a clean price     orvane z_spread over a flat 4% continuous Actual/365
                                  curve (spread Continuous), financepy z_spread over
                                  the same flat curve

Each pair is timed side by side: --repeat rounds, each timing a batch of
--calls orvane calls and one of --calls / 10 financepy calls, in turn (the
order reversed every round, each timed batch just after one untimed call of
the same side).

Before it is timed, each financepy value is checked against orvane's. The
clean price, the yield and the z-spread are held to orvane's value moved by
the gap the two conventions leave (financepy / orvane - 1, measured by this
command and printed under each check), within a quarter of that gap, so
that a peer wrong by twice the gap fails either way:
  clean price from yield   gap -9.64e-11 (-9.3e-9); within 2.4e-11 (2.3e-9)
  yield from clean price   gap -2.54e-10 (-1.24e-11); within 6.3e-11 (3.1e-12)
  z-spread                 gap -1.56e-3 (-0.13bp: each z-spread is in its own
                           library's spread convention); within 3.9e-4 (0.032bp)
The accrued, where the two agree to rounding (6.2e-15), is held within
1.1e-14: half an ulp of the coupon's compound factor to settlement (1.008125),
times the face of 100, the rounding orvane's accrued carries. A pair that
fails its check, or whose peer raises, is not timed and has no ratio, and
the run goes on. Every timed call of each side, in every round and every
call of a batch, must be bit for bit that side's untimed, checked value (a
batch of numbers is kept in a list made before its clock and checked after
it: no later call can rewrite a number); a pair that fails has no ratio,
and the command exits 1, and so does one whose financepy call raises while
timed.
The yield conventions are the same (semiannual compounding, fractional
first period on the bond's day count).

financepy is a benchmark peer only: the tests never need it.

The run first sets the allocator to keep the memory a call frees for the
next call of either side, rather than return large blocks to the system
as the process's history decides (benchkit.keep_freed_memory), and says so;
--allocator default leaves glibc's default state, as in a user's process.

usage: bench/.peers/bin/python bench/bond_vs_peers.py [--build DIR] [--repeat 5] [--calls 2000]
"""

import argparse
import math
import sys

from benchkit import (Same, add_allocator_argument, add_build_argument, call_peer, check_peer, check_shifted,
                      exit_status, quiet, ratio_text, set_allocator, time_sides, use_build)

# financepy's value over orvane's, less 1, as this command measures it (the "measured" line under each check): the
# gap of the two conventions, which does not change from run to run; each check holds financepy to orvane's value
# moved by its gap, within GAP_MARGIN of it.
GAPS = {"clean price from yield": (-9.6396e-11, "price functions'"),
        "yield from clean price": (-2.5391e-10, "price functions'"),
        "z-spread from clean price": (-1.5611e-3, "spread conventions'")}
GAP_MARGIN = 0.25
FACE = 100.0
COUPON = 0.045
YIELD = 0.05
PRICE = 97.0
CURVE_RATE = 0.04


def orvane_case():
    from orvane import Settings
    from orvane.instruments import FixedRateBond
    from orvane.termstructures import FlatForward
    from orvane.time import BusinessDayConvention, Calendar, Compounding, Date, DayCounter, Frequency, Schedule

    settle = Date(20, 3, 2024)
    settings = Settings()
    settings.set_evaluation_date(settle)
    schedule = Schedule(Date(15, 1, 2024), Date(15, 1, 2034), Frequency.Semiannual, Calendar.null_calendar(),
                        BusinessDayConvention.Unadjusted)
    dc = DayCounter.thirty360_bond_basis()
    bond = FixedRateBond(0, FACE, schedule, [COUPON], dc, settings,
                         payment_convention=BusinessDayConvention.Unadjusted)
    curve = FlatForward(settle, CURVE_RATE, DayCounter.actual365_fixed())
    semi = (dc, Compounding.Compounded, Frequency.Semiannual)
    cont = (Compounding.Continuous, Frequency.Annual)
    return {
        "clean price from yield": lambda: bond.clean_price_from_yield(YIELD, *semi, settlement=settle),
        "yield from clean price": lambda: bond.yield_rate(PRICE, *semi, settlement=settle),
        "z-spread from clean price": lambda: bond.z_spread(PRICE, curve, *cont, settlement=settle),
        "accrued": lambda: bond.accrued_amount(settle),
    }


def financepy_case():
    with quiet():  # its banner
        from financepy.market.curves.flat_discount_curve import FlatDiscountCurve
        from financepy.products.bonds import Bond, YTMCalcType
        from financepy.utils import Date, DayCountTypes, FrequencyTypes
        from financepy.utils.calendar import BusDayAdjustTypes

    settle = Date(20, 3, 2024)
    bond = Bond(Date(15, 1, 2024), Date(15, 1, 2034), COUPON, FrequencyTypes.SEMI_ANNUAL,
                DayCountTypes.THIRTY_360_BOND, bd_type=BusDayAdjustTypes.NONE)
    curve = FlatDiscountCurve(settle, CURVE_RATE, FrequencyTypes.CONTINUOUS, DayCountTypes.ACT_365F)
    street = YTMCalcType.US_STREET
    return {
        "clean price from yield": lambda: bond.clean_price_from_ytm(settle, YIELD, street),
        "yield from clean price": lambda: bond.yield_to_maturity(settle, PRICE, street),
        "z-spread from clean price": lambda: bond.z_spread(settle, PRICE, curve),
        "accrued": lambda: bond.accrued_interest(settle, FACE),
    }


def accrued_tolerance(accrued):
    """The accrued's bound: orvane reads it as the face times (the coupon's compound factor to settlement, less 1),
    which carries the rounding of that factor: half an ulp of it, times the face."""
    return 0.5 * math.ulp(1.0 + accrued / FACE) * FACE


def check_value(name, value, peer_value):
    """financepy's value of operation `name` against orvane's `value`: moved by the conventions' measured gap,
    within GAP_MARGIN of it, where they differ; within orvane's rounding for the accrued, where they do not."""
    if name in GAPS:
        gap, gap_name = GAPS[name]
        return check_shifted(name, peer_value, value, gap, GAP_MARGIN, "financepy", gap_name)
    tol = accrued_tolerance(value)
    return check_peer(name, value, peer_value, tol, f"{tol:.2g} (half an ulp of the coupon's compound factor "
                                                    f"{1.0 + value / FACE:.10g}, times the face {FACE:g})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--calls", type=int, default=2000)
    add_allocator_argument(parser)
    args = parser.parse_args()
    use_build(args.build)
    allocator = set_allocator(args.allocator)

    ours = orvane_case()
    try:
        peers = financepy_case()
        peer_error = None
    except Exception as e:  # not installed, or an API this script does not know
        peers, peer_error = {}, e

    peer_calls = max(args.calls // 10, 10)
    print(f"10y semiannual {COUPON:.1%} bond, 30/360, settled 2024-03-20; us per call "
          f"(best of {args.repeat} alternating rounds of {args.calls} orvane and {peer_calls} "
          f"financepy calls, each timed batch after one untimed call); {allocator}")
    rows = []
    for name, f in ours.items():
        value = f()
        if name in peers:
            peer_value, failure = call_peer(peers[name], name)
            check = check_value(name, value, peer_value) if failure is None else None
            print(check.line if check is not None else failure)
            if check:
                if name in GAPS:
                    apart = float(peer_value) - value
                    print(f"  measured: financepy / orvane - 1 = {float(peer_value) / value - 1.0:+.5g} (the gap "
                          f"checked: {GAPS[name][0]:+.5g}); financepy - orvane = {apart:+.3g}" +
                          (f" = {apart * 1e4:+.2f}bp" if name.startswith("z-spread") else ""))
                # every timed call of both (deterministic) bit for bit its side's untimed, checked value, held as
                # it returns: a failure leaves the row no ratio
                timing = time_sides([f, peers[name]], args.repeat, held=[Same(value), Same(peer_value)], label=name,
                                    names=["orvane", "financepy"], peers={1}, inner=(args.calls, peer_calls),
                                    warmup=1, primed=True)
                print(f"the timed calls' results: {timing.check.line}")
                if not timing.raised:
                    t, u = timing.times
                    rows.append((name, t * 1e6, u * 1e6, value, float(peer_value), timing.ok))
                    continue
                if timing.ours_raised:  # timed alone it would raise again
                    rows.append((name, None, None, value, None, False))
                    continue
        timing = time_sides([f], args.repeat, held=[Same(value)], label=name, names=["orvane"], peers=(),
                            inner=args.calls, warmup=1, primed=True)
        print(f"the timed calls' results: {timing.check.line}")
        rows.append((name, None if timing.raised else timing.times[0] * 1e6, None, value, None, False))
    header = (f"{'operation':<28}{'orvane us':>11}{'financepy us':>14}{'ratio':>8}   {'orvane value':>20}"
              f"{'financepy value':>20}")
    print()
    print(header)
    print("-" * len(header))
    for name, t, u, value, peer_value, checked in rows:
        ratio = ratio_text(u and u * 1e-6, t and t * 1e-6, check=checked, label=name)
        shown = f"{t:>11.2f}" if t is not None else f"{'-':>11}"  # None: orvane raised while timed
        if u is not None:
            print(f"{name:<28}{shown}{u:>14.2f}{ratio:>8}   {value:>20.12f}{peer_value:>20.12f}")
        else:
            print(f"{name:<28}{shown}{'-':>14}{'-':>8}   {value:>20.12f}{'-':>20}")
    print("ratio = financepy time / orvane time (above 1: orvane faster)")
    if peer_error is not None:
        print(f"\nfinancepy unavailable: {peer_error!r}; orvane alone reported")


if __name__ == "__main__":
    sys.exit(exit_status(main()))
