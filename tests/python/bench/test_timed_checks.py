"""The checks of the calls a comparison times: best() keeps its last call's result, the swaption rows hold the last
timed call of each side to the row's check (a peer right on its first call and wrong on later ones fails), the
timed calibration must do the checked fit's work, and faults.py's right_once makes a peer wrong after its first
call."""
import pytest

from bench_modules import load

kit = load("benchkit")
load("figures")
faults = load("faults")
swaption = load("swaption_vs_peers")


@pytest.fixture
def failures(monkeypatch):
    """A fresh record of failed pairs, as a command starts with."""
    monkeypatch.setattr(kit, "_FAILED_PAIRS", [])
    return kit


def test_best_keeps_the_result_of_its_last_call():
    calls = iter(range(100))
    kit.best(lambda: next(calls), 3, inner=4)
    assert kit.last_results() == [11]


def counted(values):
    """A side whose calls return `values` in turn, then the last one on every later call."""
    calls = []

    def call():
        calls.append(True)
        return values[min(len(calls), len(values)) - 1]
    return call


OURS = 20141.13476
RIGHT = OURS * (1.0 + swaption.GAPS["black"][0])
OFF = RIGHT * (1.0 + 2e-6)  # twice the allowance (1e-7) away, and more


@pytest.mark.parametrize("peer, checked", [([RIGHT], True), ([RIGHT, OFF], False)],
                         ids=["right on every call", "right on its first call alone"])
def test_both_holds_the_last_timed_calls_to_the_rows_check(failures, capsys, peer, checked):
    o_t, f_t, value, passed = swaption.both("Black 1Yx5Y at the moved vol", counted([OURS]), counted(peer), OURS,
                                            "black", 2)
    assert (value, passed) == (RIGHT, checked) and f_t > 0.0
    lines = capsys.readouterr().out.splitlines()
    assert lines[0].startswith("peer checked: Black 1Yx5Y at the moved vol: ")  # the call checked before timing
    assert lines[1].startswith("the last timed calls' results: peer " + ("checked" if checked else "check failed"))
    assert kit.failed_pairs() == ([] if checked else ["Black 1Yx5Y at the moved vol"])


def test_both_checks_orvanes_last_call_where_the_row_says_how(failures, capsys):
    """The Black row's orvane last call is held to its own value before timing; a failure there fails the row."""
    def timed(o_last):
        return OURS, [swaption.same_as_before("Black", o_last, OURS * (1 + 1e-9), "at 21%")]
    *_, passed = swaption.both("Black", counted([OURS]), counted([RIGHT]), OURS, "black", 2, timed=timed)
    assert not passed
    assert "orvane's last timed value" in capsys.readouterr().out


@pytest.mark.parametrize("timed, ok", [((28, 10), True), ((22, 10), False), ((28, 9), False), ((28,), False)],
                         ids=["the same fit", "fewer evaluations", "fewer Jacobians", "no count"])
def test_the_timed_fit_must_do_the_checked_fits_work(failures, timed, ok):
    check = swaption.check_same_work("hw calibration", timed, (28, 10))
    assert check.ok is ok, check.line
    assert check.line.startswith("peer checked: hw calibration: " if ok else "peer check failed: hw calibration: ")


def test_right_once_changes_every_later_call_of_each_key():
    make = faults.right_once(lambda value, x, tag: -value, key=lambda x, tag: tag, when=lambda x, tag: x > 0)
    f = make(lambda x, tag: x)
    assert [f(1, "a"), f(2, "a"), f(3, "b"), f(-4, "a"), f(5, "b")] == [1, -2, 3, -4, -5]


def test_right_once_takes_a_new_object_as_a_new_key():
    class Swap:
        pass
    f = faults.right_once(lambda value, swap: value + 1.0, key=lambda swap: swap)(lambda swap: 0.0)
    # the first swap is freed: a new one at its address is still a first call
    assert [f(Swap()) for _ in range(3)] == [0.0, 0.0, 0.0]
    swap = Swap()
    assert [f(swap), f(swap)] == [0.0, 1.0]
