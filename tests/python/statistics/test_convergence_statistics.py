"""ConvergenceStatistics and convergence_table."""
import inspect

import pytest

from orvane.statistics import ConvergenceStatistics, convergence_table


def test_surface():
    assert str(inspect.signature(ConvergenceStatistics)) == "()"
    assert ConvergenceStatistics.add.__text_signature__ == "($self, value, weight=1.0)"
    assert ConvergenceStatistics.add_batch.__text_signature__ == "($self, observations, *, weights=None)"
    assert ConvergenceStatistics.convergence_table.__text_signature__ == "($self)"


def test_table_at_the_doubling_steps():
    assert convergence_table([1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0]) == [(1, 1.0), (3, 2.0), (7, 4.0)]
    s = ConvergenceStatistics()
    s.add_batch([1.0, 2.0, 3.0, 4.0])
    assert s.convergence_table() == [(1, 1.0), (3, 2.0)]
    assert s.mean() == 2.5
    assert s.samples() == 4 and s.weight_sum() == 4.0
    row = s.convergence_table()[0]
    assert type(row) is tuple and type(row[0]) is int and type(row[1]) is float


def test_one_by_one_equals_one_batch():
    s = ConvergenceStatistics()
    for x in (1.0, 2.0, 3.0):
        s.add(x)
    assert s.convergence_table() == convergence_table([1.0, 2.0, 3.0])
    w = ConvergenceStatistics()
    w.add(1.0, 2.0)
    w.add(4.0, weight=1.0)
    w.add(7.0, 0.0)
    assert w.convergence_table() == convergence_table([1.0, 4.0, 7.0], weights=[2.0, 1.0, 0.0]) == [(1, 1.0), (3, 2.0)]


def test_empty_batches():
    assert convergence_table([]) == []
    s = ConvergenceStatistics()
    s.add_batch([], weights=[])
    assert s.samples() == 0 and s.convergence_table() == []


def test_table_is_a_fresh_list():
    s = ConvergenceStatistics()
    s.add_batch([1.0, 2.0, 3.0])
    t = s.convergence_table()
    t.append((99, 0.0))
    t[0] = None
    assert s.convergence_table() == [(1, 1.0), (3, 2.0)]
    assert s.convergence_table() is not s.convergence_table()


def state(s):
    return s.samples(), s.weight_sum(), s.convergence_table()


@pytest.mark.parametrize("kwargs,message", [
    ({"observations": [0.5, 0.5], "weights": [1.0]}, "convergence weight length mismatch"),
    ({"observations": [1.0, float("nan")]}, "nonfinite convergence sample"),
    ({"observations": [1.0, 2.0], "weights": [1.0, -1.0]}, "invalid convergence weight"),
    ({"observations": [1.0, 2.0], "weights": [1.0, float("nan")]}, "invalid convergence weight"),
    ({"observations": [1.0, 2.0], "weights": [1e308, 1e308]}, "convergence weight sum overflow"),
])
def test_refused_batches_change_nothing(located, kwargs, message):
    s = ConvergenceStatistics()
    s.add_batch([1.0, 2.0, 3.0, 4.0])
    before = state(s)
    with located(message):
        s.add_batch(**kwargs)
    assert state(s) == before
    with located(message):
        convergence_table(**kwargs)


def test_first_observation_without_weight(located):
    s = ConvergenceStatistics()
    with located("sequence total weight must be positive"):
        s.add(1.0, 0.0)
    with located("sequence total weight must be positive"):
        s.add_batch([1.0, 2.0, 3.0], weights=[0.0, 1.0, 1.0])
    assert state(s) == (0, 0.0, [])
    with located("sequence total weight must be positive"):
        s.mean()
    with located("sequence total weight must be positive"):
        convergence_table([5.0], weights=[0.0])


def test_sample_limit(located):
    s = ConvergenceStatistics()
    s.add_batch([0.25] * 100000)
    assert s.samples() == 100000
    assert s.convergence_table()[-1] == (65535, 0.25)
    with located("convergence sample limit exceeded"):
        s.add(1.0)
    assert s.samples() == 100000
    s.add_batch([])  # an empty batch is still accepted
    with located("convergence sample limit exceeded"):
        convergence_table([0.0] * 100001)
    s.reset()
    assert state(s) == (0, 0.0, [])
    s.add(3.0)
    assert s.convergence_table() == [(1, 3.0)]


def test_borrow_and_thread_rules():
    import threading
    s = ConvergenceStatistics()
    errors = []

    def use():
        try:
            s.samples()
        except BaseException as e:  # the fault exception is a BaseException
            errors.append(str(e))
    t = threading.Thread(target=use)
    t.start()
    t.join()
    assert errors == ["orvane.statistics.ConvergenceStatistics is unsendable, but sent to another thread"]

    class Reentrant:
        def __float__(self):
            s.samples()
            return 1.0
    with pytest.raises(RuntimeError, match="^Already borrowed$|^Already mutably borrowed$"):
        s.add_batch([Reentrant()])
