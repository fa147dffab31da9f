"""The checks of the calls a comparison times: best() keeps its last call's result, the swaption rows hold the last
timed call of each side to the row's check (a peer right on its first call and wrong on later ones fails), the
timed calibration must do the checked fit's work, and faults.py's right_once makes a peer wrong after its first
call; and every timed call of every side, in every round and every call of a batch, held to the pair's check
(check_timed)."""
import json
import math
import struct

import numpy as np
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


# ---- every timed call of every side, checked outside the clock -------------------------------------------------

def calls_of(values):
    """A side whose n-th call returns values[n] (the last value on every later call)."""
    return counted(values)


def two_sides(timer, ours, peer, repeat, inner=1):
    """Times `ours` and `peer` with `timer`, each side's batch of `inner` calls."""
    if timer == "best_time":
        raise ValueError("one side")
    if timer == "side_by_side":
        kit.side_by_side([ours, peer], repeat)
    elif timer == "alternate_best":
        kit.alternate_best([ours, peer], repeat, inner=[inner, inner])
    elif timer == "alternating":
        kit.alternating(ours, peer, repeat, warmup=0, inner=inner)
    elif timer == "alternating_primed":
        kit.alternating_primed(ours, peer, repeat, warmup=0, inner=inner)


TWO_SIDED = ["side_by_side", "alternate_best", "alternating", "alternating_primed"]


@pytest.mark.parametrize("timer", TWO_SIDED)
def test_a_side_wrong_in_one_earlier_round_fails(failures, timer):
    # the primed timer's untimed primer takes the peer's first call: the wrong one falls on a timed call
    wrong_first = [1.0, 0.5, 1.0] if timer == "alternating_primed" else [0.5, 1.0]
    two_sides(timer, calls_of([2.0]), calls_of(wrong_first), 5)
    assert kit.last_results() == [2.0, 1.0]
    check = kit.check_timed("pair", [None, None])
    assert not check and "financepy's call timed in round 1, call 1" in check.line
    assert "0.5 (0x1.0000000000000p-1) against 1.0" in check.line
    assert kit.failed_pairs() == ["pair"]


@pytest.mark.parametrize("timer", ["best_time", "best"])
def test_one_sided_timers_keep_every_call(failures, timer):
    f = calls_of([3.0, 3.0, 4.0, 3.0])
    if timer == "best_time":
        assert kit.best_time(f, 4)[1] == 3.0
    else:
        kit.best(f, 2, inner=2)
    assert kit.timed_results() == [[(3.0, 3, (1, 1)), (4.0, 1, (3, 1) if timer == "best_time" else (2, 1))]]
    check = kit.check_timed("alone", [None], names=["orvane"])
    assert not check and "orvane's call timed in round" in check.line


@pytest.mark.parametrize("timer", ["alternate_best", "alternating", "alternating_primed"])
def test_a_side_wrong_on_one_call_of_a_batch_fails(failures, timer):
    primer = [1.0] if timer == "alternating_primed" else []
    peer = calls_of(primer + [1.0, 1.0, 11.9, 1.0])  # the third call of the first batch
    two_sides(timer, calls_of([2.0]), peer, 3, inner=4)
    check = kit.check_timed("batch", [None, None])
    assert not check and "round 1, call 3" in check.line and "11.9" in check.line


def test_a_deterministic_side_right_in_every_round_passes(failures):
    kit.alternating_primed(lambda: np.arange(4.0), lambda: (1.5, [np.ones(2)], {"a": -0.0}), 6, inner=3)
    check = kit.check_timed("right", [None, None])
    assert check and kit.failed_pairs() == []
    assert [[count for _, count, _ in side] for side in kit.timed_results()] == [[18], [18]]
    assert "orvane's 18 timed calls bit for bit its last one" in check.line


def reused(wrong_every_other):
    """A peer that writes each answer into one output array it returns every time: wrong on every other call."""
    out = np.zeros(3)
    calls = []

    def call():
        calls.append(True)
        out[:] = 2.0 if wrong_every_other and len(calls) % 2 == 0 else 1.0
        return out
    return call


def test_a_reused_output_timed_one_call_at_a_time_is_copied_before_it_is_overwritten(failures):
    peer = reused(True)
    kit.alternate_best([lambda: np.ones(3), peer], 4)
    assert [count for _, count, _ in kit.timed_results()[1]] == [2, 2]
    check = kit.check_timed("ATR", [None, None], "TA-Lib")
    assert not check and "TA-Lib's call timed in round" in check.line
    # the last result is a copy: a later call of the peer leaves it as it was
    last = kit.last_results()[1]
    assert np.array_equal(last, np.full(3, 2.0))
    peer()
    assert np.array_equal(last, np.full(3, 2.0))


@pytest.mark.parametrize("wrong", [False, True], ids=["right", "wrong on every other call"])
def test_a_reused_output_in_a_batch_cannot_be_checked(failures, wrong):
    kit.alternate_best([lambda: np.ones(3), reused(wrong)], 2, inner=[2, 2])
    check = kit.check_timed("ATR", [None, None], "TA-Lib")
    assert not check and "reused output" in check.line and "one call per clock reading" in check.line


def test_a_batch_of_views_of_one_buffer_cannot_be_checked(failures):
    buffer = np.zeros(8)
    halves = iter([buffer[:4], buffer[2:6]] * 10)
    kit.best(lambda: next(halves), 1, inner=2)
    assert not kit.check_timed("views", [None], names=["orvane"])


def test_results_of_one_immutable_object_are_no_reused_output(failures):
    value = 12.5
    kit.best(lambda: (value, "x"), 2, inner=5)
    assert kit.check_timed("same float", [None], names=["orvane"])


def draws(wrong_call=None):
    rng = np.random.default_rng(3)
    calls = []

    def call():
        calls.append(True)
        x = rng.standard_normal(1000)
        return x * 3.0 if len(calls) == wrong_call else x
    return call


def near_unit_spread(x):
    return kit.check_within("draws", abs(np.std(x) - 1.0), 0.2, "0.2", "NumPy")


@pytest.mark.parametrize("wrong_call, ok", [(None, True), (6, False)], ids=["every draw right", "one draw wrong"])
def test_a_side_whose_calls_differ_is_checked_result_by_result(failures, wrong_call, ok):
    kit.alternate_best([draws(), draws(wrong_call)], 4, inner=[1, 2])
    assert [len(side) for side in kit.timed_results()] == [4, 8]
    check = kit.check_timed("draws", [near_unit_spread, near_unit_spread], "NumPy")
    assert bool(check) is ok, check.line
    assert kit.failed_pairs() == ([] if ok else ["draws"])
    if not ok:  # the sixth call: round 3 (the peer's second batch), its second call
        assert "NumPy's call timed in round 3, call 2" in check.line


def reseeded_after(calls, seed=3):
    """Draws from a generator set back to its seed once `calls` calls are made: the untimed check's draws again."""
    state = {"rng": np.random.default_rng(seed), "calls": 0}

    def call():
        state["calls"] += 1
        if state["calls"] == calls + 1:
            state["rng"] = np.random.default_rng(seed)
        return state["rng"].standard_normal(1000)
    return call


@pytest.mark.parametrize("repeats, ok", [(False, True), (True, False)], ids=["fresh draws", "the check's draws"])
def test_a_timed_draw_repeating_an_untimed_one_fails(failures, repeats, ok):
    # no check of the draws' law tells a generator reseeded to the check's seed: each result is held against the
    # untimed ones
    peer = reseeded_after(2) if repeats else draws()
    untimed = [peer(), peer()]
    kit.untimed_results([[], untimed])
    kit.alternate_best([draws(), peer], 3)
    check = kit.check_timed("draws", [near_unit_spread, near_unit_spread], "NumPy")
    assert bool(check) is ok, check.line
    if not ok:
        assert "returned the draws of a call made before the timing" in check.line


def test_untimed_results_reach_only_the_next_timing(failures):
    first = np.arange(4.0)
    kit.untimed_results([[first]])
    kit.best(lambda: np.arange(4.0), 1)
    assert not kit.check_timed("draws", [lambda r: True], names=["NumPy"])
    kit.best(lambda: np.arange(4.0), 1)  # a later timing: nothing registered for it
    assert kit.check_timed("draws", [lambda r: True], names=["NumPy"])


def test_a_batch_call_returning_a_view_of_a_scratch_buffer_fails(failures):
    # the first call's nodes wrong in a buffer the side keeps, rewritten right by the next call before the batch is
    # read: the batch must be timed one call per clock reading
    scratch = np.zeros(6)
    calls = []

    def bootstrap():
        calls.append(True)
        scratch[:] = -1.0 if len(calls) % 2 else np.arange(6.0)
        return scratch[1:] if len(calls) % 2 else np.arange(6.0)[1:]
    kit.best(bootstrap, 1, inner=2)
    check = kit.check_timed("new curve", [None], names=["SciPy"])
    assert not check and "a view of memory the side still holds" in check.line


def test_a_batch_of_views_of_fresh_arrays_passes(failures):
    kit.best(lambda: np.arange(6.0)[1:], 2, inner=3)
    assert kit.check_timed("views", [None], names=["orvane"])


@pytest.mark.parametrize("outcome", [False, 0, None], ids=["False", "0", "None"])
def test_a_falsy_check_fails_the_pair(failures, outcome):
    kit.best(lambda: 1.0, 2)
    check = kit.check_timed("falsy", [lambda r: outcome], names=["orvane"])
    assert not check and kit.failed_pairs() == ["falsy"]


def test_a_check_that_raises_fails_the_pair(failures):
    kit.best(lambda: 1.0, 2)
    check = kit.check_timed("raises", [lambda r: r["x"]], names=["orvane"])
    assert not check and "raised TypeError" in check.line


def test_a_failed_timed_check_is_recorded_under_the_label(failures, monkeypatch, tmp_path):
    path = tmp_path / "checks.jsonl"
    monkeypatch.setenv(kit.CHECKS_ENV, str(path))
    kit.alternating(calls_of([1.0]), calls_of([0.9, 1.0]), 3, warmup=0)
    kit.check_timed("Black 1Yx5Y", [None, None])
    records = [json.loads(line) for line in path.read_text().splitlines()]
    assert [(r["label"], r["ok"]) for r in records] == [("Black 1Yx5Y", False)]
    assert kit.exit_status() == 1


@pytest.mark.parametrize("a, b, same", [
    (0.0, -0.0, False),
    (math.nan, math.nan, True),
    (math.nan, struct.unpack("<d", struct.pack("<Q", 0x7FF8000000000001))[0], False),
    (1.0, 1, False),
    (np.array([1.0, -0.0]), np.array([1.0, 0.0]), False),
    (np.array([1.0, math.nan]), np.array([1.0, math.nan]), True),
    (np.array([1.0, 2.0]), np.array([1.0, 2.0], dtype=np.float32), False),
    (np.zeros((2, 2)), np.zeros(4), False),
    ((1.0, [np.ones(2)]), (1.0, [np.ones(2)]), True),
    ({"x": 1.0}, {"y": 1.0}, False),
], ids=["signed zero", "one NaN", "two NaN payloads", "float against int", "array signed zero", "array NaN",
        "dtype", "shape", "nested", "dict keys"])
def test_results_are_compared_bit_for_bit(a, b, same):
    assert (kit.difference(kit.snapshot(a), kit.snapshot(b)) is None) is same


class Curve:
    pass


@pytest.mark.parametrize("value", [Curve(), (1.0, Curve()), np.array([Curve()]), iter([1.0])],
                         ids=["object", "object in a tuple", "array of objects", "generator"])
def test_an_object_a_timed_call_returns_is_an_error(value):
    with pytest.raises(kit.TimedResultError, match="return"):
        kit.best(lambda: value, 1)


def test_the_check_needs_one_entry_a_side(failures):
    kit.alternate_best([lambda: 1.0, lambda: 1.0], 2)
    with pytest.raises(ValueError, match="1 checks for the 2 sides"):
        kit.check_timed("pair", [None])


class Series:
    """A library's fresh result object, its values read back as a new array."""

    def __init__(self, values):
        self._values = np.array(values, dtype=float)

    @property
    def values(self):
        return self._values.copy()


def test_a_result_object_is_read_back_after_the_clock(failures):
    made = iter([Series([1.0, 2.0]), Series([1.0, 2.5]), Series([1.0, 2.0])])
    kit.best(lambda: next(made), 3, read=lambda r: r.values)
    check = kit.check_timed("series", [None], names=["orvane"])
    assert not check and "round 2, call 1" in check.line and "2.5 against 2.0" in check.line


def test_one_result_object_returned_by_every_call_of_a_batch_cannot_be_checked(failures):
    one = Series([1.0])
    kit.best(lambda: one, 1, inner=3, read=lambda r: r.values)
    check = kit.check_timed("series", [None], names=["orvane"])
    assert not check and "reused output" in check.line


# ---- a result alike to a kept one is compared in place --------------------------------------------------------

def with_bits(a, k, bits):
    """A copy of float array `a` whose flat element k has the 64 bits `bits`."""
    b = a.copy()
    b.reshape(-1).view(np.uint64)[k] = bits
    return b


BIG = np.linspace(0.0, 1.0, 300_001)  # more than one block of the in-place comparison
NAN = 0x7FF8000000000000
GRID = np.arange(60.0).reshape(6, 10)


@pytest.mark.parametrize("kept, value", [
    (BIG, BIG.copy()),
    (BIG, with_bits(BIG, 300_000, 0x8000000000000000)),  # the last element -0.0 for 0.0, in the last block
    (with_bits(BIG, 200_000, NAN), with_bits(BIG, 200_000, NAN)),
    (with_bits(BIG, 200_000, NAN), with_bits(BIG, 200_000, NAN + 1)),
    (np.asfortranarray(GRID), np.asfortranarray(GRID)),
    (np.asfortranarray(GRID), GRID.copy()),
    (GRID, np.asfortranarray(with_bits(GRID, 59, 0))),
    (GRID[:, ::2], GRID[:, ::2].copy()),
    (GRID[::2], with_bits(GRID, 40, 1)[::2]),
    (np.arange(13, dtype=np.uint8), np.arange(13, dtype=np.uint8)),
    (np.arange(13, dtype=np.uint8), np.arange(13, dtype=np.int8)),
    (np.array(2.5), np.array(2.5)),
    (np.array(2.5), np.array(-2.5)),
    (np.zeros((0, 3)), np.zeros((3, 0))),
    (np.zeros(3, dtype=[("a", "f8"), ("b", "i4")]), np.zeros(3, dtype=[("a", "f8"), ("b", "i4")])),
    ([1.0, np.float64(1.0)], [1.0, 1.0]),
    ((1.0, [BIG]), (1.0, [BIG.copy()])),
    ({"x": BIG, "y": 0.0}, {"x": BIG, "y": -0.0}),
    ({"x": 1.0, "y": 2.0}, {"y": 2.0, "x": 1.0}),
    (np.float32(1.5), np.float64(1.5)),
    (7, True),
], ids=["large, equal", "large, last element", "NaN", "NaN payload", "Fortran order", "Fortran against C",
        "C against Fortran, last element", "strided columns", "strided rows, one element", "odd byte count",
        "signedness", "0-d", "0-d sign", "empty shapes", "records", "list of float and NumPy float", "nested",
        "dict signed zero", "dict order", "NumPy float widths", "int against bool"])
def test_the_in_place_comparison_agrees_with_the_bit_for_bit_one(kept, value):
    kept = kit.snapshot(kept)
    assert kit._same(kept, value) is (kit.difference(kept, kit.snapshot(value)) is None)


def test_a_result_alike_to_the_kept_one_is_neither_copied_nor_given_a_temporary_of_its_size(monkeypatch):
    import tracemalloc
    result = np.random.default_rng(5).random(1 << 20)  # 8 MB
    copies = []
    snapshot = kit.snapshot
    monkeypatch.setattr(kit, "snapshot", lambda value: copies.append(True) or snapshot(value))
    side = kit._Side()
    side.keep(result, 1, 1)
    tracemalloc.start()
    try:
        for call in range(2, 6):
            side.keep(result, call, 1)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert len(copies) == 1 and side.distinct[0][1] == 5
    assert peak < result.nbytes // 16, peak


def test_results_that_come_back_are_counted_against_their_first_appearance(failures):
    kit.best(calls_of([np.ones(4), np.zeros(4), np.ones(4), np.zeros(4), np.full(4, 2.0), np.ones(4)]), 6)
    assert [(list(snap), count, where) for snap, count, where in kit.timed_results()[0]] == [
        ([1.0] * 4, 3, (1, 1)), ([0.0] * 4, 2, (2, 1)), ([2.0] * 4, 1, (5, 1))]
    assert not kit.check_timed("back and forth", [None], names=["orvane"])


def test_the_last_results_are_the_commands_to_change(failures):
    kit.best(lambda: np.ones(3), 3)
    kit.last_results()[0][:] = 5.0
    assert np.array_equal(kit.last_results()[0], np.ones(3))
    assert kit.check_timed("changed", [None], names=["orvane"])


def test_a_failed_check_under_another_label_is_quoted_once(failures):
    kit.best(lambda: 1.0, 2)
    check = kit.check_timed("pair", [lambda r: kit.check_within("pair, values", 1.0, 0.5, "0.5", "NumPy")],
                            names=["NumPy"])
    assert not check and check.line.count("no ratio") == 1 and check.line.count("peer check failed") == 1
    assert check.line.startswith("peer check failed: pair: NumPy's call timed in round 1, call 1 (2 call(s) alike): "
                                 "pair, values: NumPy, apart by 1, more than 0.5; no ratio"), check.line


# ---- a side checked as each call returns (check_each_call) ---------------------------------------------------------

@pytest.mark.parametrize("wrong_call, ok", [(None, True), (5, False)], ids=["every draw right", "one draw wrong"])
def test_a_side_checked_as_it_returns_is_checked_call_by_call_and_keeps_no_copy(failures, wrong_call, ok):
    seen = []

    def check(x):
        seen.append(x.size)
        return near_unit_spread(x)
    kit.check_each_call([None, check])
    kit.alternate_best([lambda: 1.0, draws(wrong_call)], 3, inner=[1, 2])
    assert seen == ([1000] * 6 if ok else [1000] * 5)  # checked as they came, none after a failure
    assert kit.timed_results()[1] == []  # no copy of the draws kept
    check = kit.check_timed("draws", [None, check], "NumPy")
    assert bool(check) is ok, check.line
    if not ok:
        assert "NumPy's call timed in round 3, call 1" in check.line  # the fifth call: the third batch's first


@pytest.mark.parametrize("make, why", [
    (lambda: (lambda x=np.arange(5.0): (lambda: x))(), "the same draws as its call timed in round 1, call 1"),
    (lambda: reseeded_after(0), "returned the draws of a call made before the timing"),
], ids=["a cached array", "reseeded to the check's seed"])
def test_a_side_checked_as_it_returns_fails_a_repeat_of_any_earlier_draw(failures, make, why):
    kit.untimed_results([[], [np.random.default_rng(3).standard_normal(1000)]])
    kit.check_each_call([None, lambda x: True])
    kit.alternate_best([lambda: 1.0, make()], 3)
    check = kit.check_timed("draws", [None, None], "NumPy")
    assert not check and why in check.line, check.line


def test_a_batch_checked_as_it_returns_reads_the_clock_once_a_call(failures, monkeypatch):
    # nothing the side returns may be kept inside its clock: each call between two readings
    readings = []
    clock = iter(range(1000))

    def reading():
        readings.append(True)
        return float(next(clock))
    kit.check_each_call([lambda x: True])
    side = kit._start_timing(1)[0]
    kit._timed(lambda: np.random.default_rng(len(readings)).random(3), 4, side, 1, reading)
    assert len(readings) == 8 and side.calls == 4


def test_the_alone_mode_times_the_same_work_beside_each_batch_and_records_both(failures, monkeypatch, tmp_path):
    path = tmp_path / "alone.jsonl"
    monkeypatch.setattr(kit, "ALONE_FILE", str(path))
    calls = {"timed": 0, "loop": 0}

    def timed():
        calls["timed"] += 1
        return 1.0

    def loop():  # the user's loop, doing one batch's work
        calls["loop"] += 1
    kit.alone_calls([None, loop])
    kit.alternate_best([lambda: 2.0, timed], 3, inner=[2, 4])
    assert kit.check_timed("pair", [None, None], "NumPy")
    assert calls == {"timed": 12, "loop": 3}
    record = json.loads(path.read_text())
    assert record["label"] == "pair" and record["sides"] == ["orvane", "NumPy"]
    assert all(math.isfinite(t) and t >= 0.0 for t in record["harness"] + record["alone"])
