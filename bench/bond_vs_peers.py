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

The values are printed beside the timings. The yield conventions agree
(semiannual compounding, fractional first period on the bond's day count);
the z-spread is in each library's own spread convention, so its values may
differ by the compounding of the spread.

financepy is a benchmark peer only: the tests never need it.

usage: bench/.peers/bin/python bench/bond_vs_peers.py [--build DIR] [--repeat 5] [--calls 2000]
"""

import argparse

from benchkit import add_build_argument, best, use_build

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
    bond = FixedRateBond(0, 100.0, schedule, [COUPON], dc, settings,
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
        "accrued": lambda: bond.accrued_interest(settle, 100.0),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--calls", type=int, default=2000)
    args = parser.parse_args()
    use_build(args.build)

    ours = orvane_case()
    try:
        peers = financepy_case()
        peer_error = None
    except Exception as e:  # not installed, or an API this script does not know
        peers, peer_error = {}, e

    print(f"10y semiannual {COUPON:.1%} bond, 30/360, settled 2024-03-20; us per call "
          f"(best of {args.repeat} x {args.calls})")
    header = f"{'operation':<28}{'orvane us':>11}{'financepy us':>14}{'ratio':>8}   {'orvane value':>20}{'financepy value':>20}"
    print(header)
    print("-" * len(header))
    for name, f in ours.items():
        value = f()
        t = best(f, args.repeat, args.calls) * 1e6
        if name in peers:
            g = peers[name]
            peer_value = float(g())
            u = best(g, args.repeat, max(args.calls // 10, 10)) * 1e6
            print(f"{name:<28}{t:>11.2f}{u:>14.2f}{u / t:>8.1f}   {value:>20.12f}{peer_value:>20.12f}")
        else:
            print(f"{name:<28}{t:>11.2f}{'-':>14}{'-':>8}   {value:>20.12f}{'-':>20}")
    if peer_error is not None:
        print(f"\nfinancepy unavailable: {peer_error!r}; orvane alone reported")


if __name__ == "__main__":
    main()
