"""The Jamshidian swaption engine over the swaptions users build: each value to the last bit, for two builds compared.

Prints one line per swaption (its description, " => ", then its value as a hexadecimal float, or the engine's refusal), and
after a calibration the fitted parameters and every helper's model value. Run it on two builds and compare the
outputs: a swaption whose legs start and end together keeps its value bit for bit, and a line the earlier build
refused that the later one prices shows what the later one adds. With --compare A B it reads two such outputs and
says how many lines agree, differ, and were refused by one side only.

Swaptions: MakeSwaption over the EUR, GBP and USD swap indexes (expiries 1M to 10Y, swap tenors 1Y to 30Y, at the
money and 100 and 200bp either side, the strike none for the money), swaptions on spelled-out TARGET swaps exercised
0, 2 and 4 business days before their start, payer and receiver, on a flat 5% and a steep curve under three
Hull-White parameter pairs; HullWhite.calibrate to co-terminal and diagonal strips of SwaptionHelpers.

usage: python bench/jamshidian_sweep.py [--build DIR] > out.txt;  python bench/jamshidian_sweep.py --compare OLD NEW
"""
import argparse
import sys

from benchkit import add_build_argument, use_build

STEEP = ((0, 0.010), (1, 0.015), (3, 0.025), (7, 0.035), (15, 0.042), (30, 0.045), (50, 0.045))
MODELS = ((0.1, 0.01), (0.07, 0.012), (0.03, 0.02))
EXPIRIES = ((1, "Months"), (6, "Months"), (1, "Years"), (2, "Years"), (5, "Years"), (10, "Years"))
TENORS = (1, 2, 5, 10, 30)
OFFSETS = (None, -0.02, -0.01, 0.01, 0.02)


def value(option):
    from orvane import OrvaneError
    try:
        return option.npv().hex()
    except OrvaneError as error:
        return "refused " + str(error).split(": ", 1)[-1]


def curves(today):
    from orvane.termstructures import FlatForward, ZeroCurve
    from orvane.time import BusinessDayConvention, Calendar, DayCounter

    target, a365 = Calendar.target(), DayCounter.actual365_fixed()
    mf = BusinessDayConvention.ModifiedFollowing
    steep = ZeroCurve([target.advance(today, y, "Years", mf, False) for y, _ in STEEP], [z for _, z in STEEP],
                      a365, "Linear")
    return (("flat 5%", FlatForward(today, 0.05, a365)), ("steep", steep))


def swap_indexes(curve, settings):
    from orvane.indexes import Currency, Euribor, GbpLibor, SwapIndex, UsdLibor
    from orvane.time import BusinessDayConvention, Calendar, DayCounter, Period

    mf = BusinessDayConvention.ModifiedFollowing
    for tenor in TENORS:
        years = Period(tenor, "Years")
        yield (f"EUR {tenor}Y", SwapIndex("EuriborSwapIsdaFixA", years, 2, Currency.eur(), Calendar.target(),
                                            Period(1, "Years"), mf, DayCounter.thirty360_bond_basis(),
                                            Euribor(Period(6, "Months"), curve, settings), settings))
        yield (f"GBP {tenor}Y", SwapIndex("GbpLiborSwapIsdaFix", years, 0, Currency.gbp(),
                                            Calendar.united_kingdom(), Period(6, "Months"), mf,
                                            DayCounter.actual365_fixed(),
                                            GbpLibor(Period(6, "Months"), curve, settings), settings))
        yield (f"USD {tenor}Y", SwapIndex("UsdLiborSwapIsdaFixAm", years, 2, Currency.usd(),
                                            Calendar.united_states(), Period(6, "Months"), mf,
                                            DayCounter.thirty360_bond_basis(),
                                            UsdLibor(Period(3, "Months"), curve, settings), settings))


def made_swaptions(today):
    from orvane import Settings
    from orvane.instruments import MakeSwaption
    from orvane.models import HullWhite
    from orvane.time import Period

    for curve_name, curve in curves(today):
        settings = Settings()
        settings.set_evaluation_date(today)
        for index_name, index in swap_indexes(curve, settings):
            for count, unit in EXPIRIES:
                at_the_money = MakeSwaption(index, Period(count, unit)).build()
                par = at_the_money.underlying_fixed_rate()
                for offset in OFFSETS:
                    option = at_the_money if offset is None else MakeSwaption(index, Period(count, unit),
                                                                              par + offset).build()
                    for a, sigma in MODELS:
                        option.set_jamshidian_engine(HullWhite(curve, a, sigma))
                        strike = "atm" if offset is None else f"{offset * 1e4:+.0f}bp"
                        print(f"made {curve_name} {index_name} {count}{unit[0]} {strike} a={a} sigma={sigma} => "
                              f"{value(option)}")


def spelled_swaptions(today):
    from orvane import Settings
    from orvane.indexes import Euribor
    from orvane.instruments import EuropeanExercise, SettlementMethod, SettlementType, SwapType, Swaption, VanillaSwap
    from orvane.models import HullWhite
    from orvane.time import BusinessDayConvention, Calendar, DayCounter, Frequency, Period, Schedule

    target, mf = Calendar.target(), BusinessDayConvention.ModifiedFollowing
    a365, a360 = DayCounter.actual365_fixed(), DayCounter.actual360()
    for curve_name, curve in curves(today):
        settings = Settings()
        settings.set_evaluation_date(today)
        index = Euribor(Period(6, "Months"), curve, settings)
        for expiry in (1, 2, 5, 10):
            for length in (1, 5, 10):
                start = target.advance(target.advance(today, expiry, "Years", mf, False), 2, "Days", mf, False)
                end = target.advance(start, length, "Years", mf, False)
                fixed, floating = (Schedule(start, end, f, target, mf) for f in (Frequency.Annual,
                                                                                 Frequency.Semiannual))
                for rate in (0.01, 0.03, 0.05, 0.08):
                    for swap_type in (SwapType.Payer, SwapType.Receiver):
                        swap = VanillaSwap(swap_type, 1e6, fixed, rate, a365, floating, index, 0.0, a360, settings)
                        for lag in (0, 2, 4):
                            exercise = target.advance(start, -lag, "Days", BusinessDayConvention.Preceding, False)
                            option = Swaption(swap, EuropeanExercise(exercise), SettlementType.Physical,
                                              SettlementMethod.PhysicalOTC, settings)
                            for a, sigma in MODELS:
                                option.set_jamshidian_engine(HullWhite(curve, a, sigma))
                                print(f"spelled {curve_name} {expiry}Yx{length}Y {rate} {swap_type} lag {lag} "
                                      f"a={a} sigma={sigma} => {value(option)}")


def calibrations(today):
    from orvane import Settings
    from orvane.indexes import Euribor
    from orvane.models import CalibrationErrorType, HullWhite, SwaptionHelper
    from orvane.optimization import EndCriteria, LevenbergMarquardt
    from orvane.time import DayCounter, Period

    a365, a360 = DayCounter.actual365_fixed(), DayCounter.actual360()
    strips = {"co-terminal": ((1, 9, 0.20), (2, 8, 0.19), (3, 7, 0.18), (5, 5, 0.17), (7, 3, 0.16)),
              "diagonal": ((1, 1, 0.22), (2, 2, 0.20), (5, 5, 0.18), (10, 10, 0.15))}
    for curve_name, curve in curves(today):
        settings = Settings()
        settings.set_evaluation_date(today)
        index = Euribor(Period(6, "Months"), curve, settings)
        for strip_name, strip in strips.items():
            helpers = [SwaptionHelper(Period(e, "Years"), Period(n, "Years"), vol, index, Period(1, "Years"), a365,
                                      a360, curve, CalibrationErrorType.RelativePriceError, 1.0)
                       for e, n, vol in strip]
            model = HullWhite(curve, 0.05, 0.01)
            model.calibrate(helpers, LevenbergMarquardt(), EndCriteria(400, 100, 1e-10, 1e-10, 1e-10), False)
            print(f"calibrated {curve_name} {strip_name} => a {model.a().hex()} sigma {model.sigma().hex()}")
            for (e, n, _), helper in zip(strip, helpers):
                print(f"calibrated {curve_name} {strip_name} {e}Yx{n}Y calibration error => {helper.calibration_error().hex()}")


def compare(old_path, new_path):
    def lines(path):
        with open(path, encoding="utf-8") as f:
            return dict(line.rstrip("\n").split(" => ", 1) for line in f if line.strip())

    old, new = lines(old_path), lines(new_path)
    if old.keys() != new.keys():
        sys.exit("the two outputs list other swaptions")
    refused = lambda v: v.startswith("refused")  # noqa: E731
    same = sum(old[k] == new[k] for k in old)
    newly = [k for k in old if refused(old[k]) and not refused(new[k])]
    lost = [k for k in old if refused(new[k]) and not refused(old[k])]
    moved = [k for k in old if old[k] != new[k] and not refused(old[k]) and not refused(new[k])]
    print(f"{len(old)} lines: {same} the same, {len(moved)} values moved, {len(newly)} priced only by the second, "
          f"{len(lost)} refused only by the second")
    for k in moved[:20]:
        print(f"moved: {k}: {old[k]} -> {new[k]}")
    for k in lost[:20]:
        print(f"refused only by the second: {k}: {new[k]}")
    return 1 if moved or lost else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--compare", nargs=2, metavar=("OLD", "NEW"), help="compare two outputs of this command")
    args = parser.parse_args()
    if args.compare:
        sys.exit(compare(*args.compare))
    use_build(args.build)
    from orvane.time import Date

    today = Date(15, 1, 2024)
    made_swaptions(today)
    spelled_swaptions(today)
    calibrations(today)


if __name__ == "__main__":
    main()
