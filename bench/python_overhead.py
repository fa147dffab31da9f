"""Cost of a call through the binding toolkit next to a bare nanobind call.

Build with the bench module, then run:

    cmake -S . -B build/bench -G Ninja -DORVANE_BUILD_BENCH=ON
    cmake --build build/bench
    python3 bench/python_overhead.py build/bench/python

Prints nanoseconds per call (best of several repeats) and the ratio to the
bare nanobind call of the same shape (no argument, one real, a constructor
of three ints).
"""
import sys
import timeit


def best_ns(stmt, namespace, number=200_000, repeat=7):
    times = timeit.repeat(stmt, globals=namespace, number=number, repeat=repeat)
    return min(times) / number * 1e9


def main():
    if len(sys.argv) > 1:
        sys.path.insert(0, sys.argv[1])
    import _orvane_bench as bare

    import orvane
    from orvane.quotes import SimpleQuote
    from orvane.time import Date

    q = SimpleQuote(0.05)
    settings = orvane.Settings()
    d1, d2 = Date(5, 3, 2024), Date(6, 3, 2024)
    ns = {"bare": bare, "q": q, "Date": Date, "s": settings, "d1": d1, "d2": d2, "x": 0.06}

    rows = [
        ("bare nanobind noop()", "bare.noop()", None),
        ("bare nanobind echo(x)", "bare.echo(x)", None),
        ("bare nanobind Triple(5, 3, 2024)", "bare.Triple(5, 3, 2024)", None),
        ("SimpleQuote.value()", "q.value()", "bare nanobind noop()"),
        ("SimpleQuote.set_value(x)", "q.set_value(x)", "bare nanobind echo(x)"),
        ("Date(5, 3, 2024)", "Date(5, 3, 2024)", "bare nanobind Triple(5, 3, 2024)"),
        # alternating dates: every call changes the date and notifies
        ("Settings.set_evaluation_date(d)", "s.set_evaluation_date(d1); s.set_evaluation_date(d2)", "bare nanobind echo(x)"),
    ]
    results = {}
    print(f"{'call':36s} {'ns/call':>9s} {'vs bare':>8s}")
    for name, stmt, reference in rows:
        calls = stmt.count(";") + 1
        t = best_ns(stmt, ns) / calls
        results[name] = t
        ratio = f"{t / results[reference]:7.2f}x" if reference else ""
        print(f"{name:36s} {t:9.1f} {ratio:>8s}")


if __name__ == "__main__":
    main()
