"""Cost of a call through the binding toolkit next to a bare nanobind call.

Build with the bench module, then run:

    cmake -S . -B build/bench -G Ninja -DORVANE_BUILD_BENCH=ON
    cmake --build build/bench
    bench/.peers/bin/python bench/python_overhead.py --build build/bench

Prints nanoseconds per call (best of several repeats) and the ratio to the
bare nanobind call of the same shape (no argument, one real, a constructor
of three ints).
"""
import argparse
import timeit

from benchkit import BENCH_BUILD, add_build_argument, use_build


def best_ns(stmt, namespace, number=200_000, repeat=7):
    times = timeit.repeat(stmt, globals=namespace, number=number, repeat=repeat)
    return min(times) / number * 1e9


def credit_setup(orvane):
    """A flat hazard-rate curve and a five-year CDS valued once with the mid-point engine."""
    from orvane.instruments import CreditDefaultSwap, ProtectionSide
    from orvane.pricingengines import MidPointCdsEngine
    from orvane.quotes import SimpleQuote
    from orvane.termstructures import FlatForward, FlatHazardRate
    from orvane.time import BusinessDayConvention, Calendar, Date, DateGeneration, DayCounter, Frequency, Schedule

    today = Date(15, 6, 2023)
    settings = orvane.Settings()
    settings.set_evaluation_date(today)
    dc = DayCounter.actual365_fixed()
    curve = FlatHazardRate(today, SimpleQuote(0.02), dc)
    schedule = Schedule(Date(20, 3, 2023), Date(20, 6, 2028), Frequency.Quarterly, Calendar.target(),
                        BusinessDayConvention.Following, DateGeneration.CDS)
    cds = CreditDefaultSwap(ProtectionSide.Buyer, 1e6, 0.01, schedule, BusinessDayConvention.Following,
                            DayCounter.actual360(), True, True, settings)
    cds.price(MidPointCdsEngine(curve, 0.4, FlatForward(today, 0.03, dc), settings))
    return curve, cds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser, BENCH_BUILD, "the benchmark build directory, whose python/ holds _orvane_bench "
                       "beside orvane (default: build/bench of this checkout)")
    use_build(parser.parse_args().build, "_orvane_bench")
    import _orvane_bench as bare

    import orvane
    from orvane.quotes import SimpleQuote
    from orvane.time import Date

    q = SimpleQuote(0.05)
    settings = orvane.Settings()
    d1, d2 = Date(5, 3, 2024), Date(6, 3, 2024)
    curve, cds = credit_setup(orvane)
    ns = {"bare": bare, "q": q, "Date": Date, "s": settings, "d1": d1, "d2": d2, "x": 0.06, "curve": curve,
          "cds": cds}

    rows = [
        ("bare nanobind noop()", "bare.noop()", None),
        ("bare nanobind echo(x)", "bare.echo(x)", None),
        ("bare nanobind Triple(5, 3, 2024)", "bare.Triple(5, 3, 2024)", None),
        ("SimpleQuote.value()", "q.value()", "bare nanobind noop()"),
        ("SimpleQuote.set_value(x)", "q.set_value(x)", "bare nanobind echo(x)"),
        ("Date(5, 3, 2024)", "Date(5, 3, 2024)", "bare nanobind Triple(5, 3, 2024)"),
        # alternating dates: every call changes the date and notifies
        ("Settings.set_evaluation_date(d)", "s.set_evaluation_date(d1); s.set_evaluation_date(d2)", "bare nanobind echo(x)"),
        # a credit-curve query and the value of a contract already calculated: one toolkit call each
        ("FlatHazardRate.survival_probability(x)", "curve.survival_probability(x)", "bare nanobind echo(x)"),
        ("CreditDefaultSwap.npv() (calculated)", "cds.npv()", "bare nanobind noop()"),
    ]
    results = {}
    print(f"{'call':40s} {'ns/call':>9s} {'vs bare':>8s}")
    for name, stmt, reference in rows:
        calls = stmt.count(";") + 1
        t = best_ns(stmt, ns) / calls
        results[name] = t
        ratio = f"{t / results[reference]:7.2f}x" if reference else ""
        print(f"{name:40s} {t:9.1f} {ratio:>8s}")


if __name__ == "__main__":
    main()
