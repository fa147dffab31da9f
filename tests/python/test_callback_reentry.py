"""Calls back into Python nested inside one another: deep re-entry ends in RecursionError, never a crash."""
import os
import subprocess
import sys
import textwrap

import pytest

METHODS = ["Nelder-Mead", "BFGS", "L-BFGS-B", "SLSQP", "Differential-Evolution", "Particle-Swarm",
           "Hybrid-Simulated-Annealing", "Firefly"]
ROLES = ["fun", "jac", "callback", "constraint fun", "constraint jac"]

# For each (method, role), the callable in that role calls minimize again,
# with the same arguments, until the run is refused; the depth reached is
# printed. It runs in a child process, so a crash fails the test instead of
# ending the session.
NESTED = textwrap.dedent("""
    import sys, threading
    from orvane.optimize import minimize

    GLOBAL = {"Differential-Evolution", "Particle-Swarm", "Hybrid-Simulated-Annealing", "Firefly"}

    def nested_depth(method, role):
        depth = [0]
        calls = {
            "fun": lambda x: (x[0] - 1.0) ** 2 + x[1] ** 2,
            "jac": lambda x: [2.0 * (x[0] - 1.0), 2.0 * x[1]],
            "callback": lambda x: None,
            "constraint fun": lambda x: 10.0 - x[0],
            "constraint jac": lambda x: [-1.0, 0.0],
        }
        plain = calls[role]

        bounds = [(-1.0, 1.0), (-1.0, 1.0)] if method in GLOBAL else None
        extras = role != "fun"
        constraints = [{"type": "ineq", "fun": calls["constraint fun"], "jac": calls["constraint jac"]}]

        def recursing(x):
            depth[0] += 1
            # called directly: one Python frame per nesting level
            minimize(calls["fun"], [0.0, 0.0], method=method, bounds=bounds,
                     jac=calls["jac"] if extras else None, callback=calls["callback"] if extras else None,
                     constraints=constraints if extras else None)
            return plain(x)

        calls[role] = recursing
        constraints = [{"type": "ineq", "fun": calls["constraint fun"], "jac": calls["constraint jac"]}]
        try:
            recursing([0.0, 0.0])
        except RecursionError:
            return depth[0] - 1
        raise AssertionError("no RecursionError")

    def main(cases):
        for method, role in cases:
            print(f"{method}/{role}", end=" ", flush=True)
            nested_depth(method, role)  # a first run also meets one-time setup on the way down
            first = nested_depth(method, role)
            # the recursion count is restored on the way out: the same depth
            # again, and a plain run still works
            assert nested_depth(method, role) == first
            assert minimize(lambda x: (x[0] - 1.0) ** 2 + x[1] ** 2, [0.0, 0.0]).success
            print(first, flush=True)

    stack, limit, cases = int(sys.argv[1]), int(sys.argv[2]), [c.split("/") for c in sys.argv[3:]]
    if limit:
        sys.setrecursionlimit(limit)
    if stack:
        threading.stack_size(stack)
        failure = []

        def body():
            try:
                main(cases)
            except BaseException as e:
                failure.append(e)

        th = threading.Thread(target=body)
        th.start()
        th.join()
        if failure:
            raise failure[0]
    else:
        main(cases)
""")


def run_nested(stack, limit, cases):
    """Runs the cases on a thread with `stack` bytes of stack (0: the main
    thread) at recursion limit `limit` (0: the default)."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    proc = subprocess.run([sys.executable, "-c", NESTED, str(stack), str(limit), *cases], capture_output=True, text=True,
                          env=env, timeout=600)
    assert proc.returncode == 0, f"exit {proc.returncode}\n{proc.stdout}\n{proc.stderr[-3000:]}"
    depths = dict(line.rsplit(" ", 1) for line in proc.stdout.splitlines())
    assert list(depths) == cases
    return {case: int(d) for case, d in depths.items()}


@pytest.mark.parametrize(
    "stack, limit",
    [
        (0, 5000),        # the recursion limit raised on the main thread
        (0, 10**6),       # a limit the C stack cannot reach: the stack check ends it
        (1 << 20, 0),     # the default limit on a thread with a 1 MiB stack
        (2 << 20, 0),     # ... and with a 2 MiB stack
    ],
)
def test_nested_minimize_ends_in_recursion_error_for_every_method(stack, limit):
    depths = run_nested(stack, limit, [f"{m}/fun" for m in METHODS])
    assert min(depths.values()) >= 10, depths


def test_every_callable_is_guarded():
    # Only the C stack can stop this nesting (the recursion limit is out of
    # reach), whichever callable recurses: one unguarded call site crashes.
    depths = run_nested(1 << 20, 10**6, [f"SLSQP/{role}" for role in ROLES])
    assert min(depths.values()) >= 10, depths


def test_callbacks_run_normally_below_the_limits():
    from orvane.optimize import minimize

    def nest(levels):
        first = [True]

        def fun(x):
            if levels > 1 and first[0]:
                first[0] = False
                assert nest(levels - 1).success
            return (x[0] - 0.5) ** 2

        return minimize(fun, [0.0])

    r = nest(100)
    assert r.success and abs(r.x[0] - 0.5) < 1e-3


# A user's conversion method that calls back into the package: a real, an
# integer, a sequence's length and an item of minimize's x0.
CONVERSIONS = textwrap.dedent("""
    import sys, threading
    from orvane.optimize import minimize
    from orvane.quotes import SimpleQuote
    from orvane.time import Date

    class Real:
        def __float__(self):
            SimpleQuote(Real())
            return 0.5

    class Integer:
        def __index__(self):
            Date(Integer(), 1, 2000)
            return 1

    class Point:
        def __len__(self):
            minimize(lambda x: 0.0, Point())
            return 1

        def __getitem__(self, i):
            if i:
                raise IndexError(i)
            return 0.0

    class Coordinate:
        def __float__(self):
            minimize(lambda x: 0.0, [Coordinate()])
            return 0.0

    CASES = {"real": lambda: SimpleQuote(Real()), "integer": lambda: Date(Integer(), 1, 2000),
             "sequence": lambda: minimize(lambda x: 0.0, Point()),
             "item": lambda: minimize(lambda x: 0.0, [Coordinate()])}

    def main(names):
        for name in names:
            try:
                CASES[name]()
            except RecursionError:
                print(name, flush=True)

    stack, limit, names = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    if limit:
        sys.setrecursionlimit(limit)
    if stack:
        threading.stack_size(stack)
        th = threading.Thread(target=main, args=(names,))
        th.start()
        th.join()
    else:
        main(names)
""")


@pytest.mark.parametrize("stack, limit", [(0, 10**6), (1 << 20, 0), (256 << 10, 0)])
def test_conversion_methods_that_reenter_end_in_recursion_error(stack, limit):
    names = ["real", "integer", "sequence", "item"]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    proc = subprocess.run([sys.executable, "-c", CONVERSIONS, str(stack), str(limit), *names], capture_output=True,
                          text=True, env=env, timeout=600)
    assert proc.returncode == 0, f"exit {proc.returncode}\n{proc.stdout}\n{proc.stderr[-3000:]}"
    assert proc.stdout.split() == names
