"""The check of every timed call as it returns (benchkit.time_sides), fed small made-up sides: a side right in every
round, wrong in one round's call, wrong on the first call of a batch and rewritten right by the later ones, a draw
that repeats an untimed one, a peer that raises, a batch of immutable values and one that is not; the comparison bit
for bit that holds a deterministic side; the swaption rows held as they return; and faults.py's right_once, which
makes a peer wrong after its first call."""
import json
import math
import os
import signal
import struct
import time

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
def test_both_holds_every_timed_call_to_the_rows_checked_values(failures, capsys, peer, checked):
    o_t, f_t, value, passed = swaption.both("Black 1Yx5Y at the moved vol", counted([OURS]), counted(peer), OURS,
                                            "black", 2)
    assert (value, bool(passed)) == (RIGHT, checked) and f_t > 0.0
    lines = capsys.readouterr().out.splitlines()
    assert lines[0].startswith("peer checked: Black 1Yx5Y at the moved vol: ")  # the call checked before timing
    assert lines[1].startswith("the timed calls' results: peer " + ("checked" if checked else "check failed"))
    assert kit.failed_pairs() == ([] if checked else ["Black 1Yx5Y at the moved vol"])


def test_both_holds_orvanes_flipping_calls_each_to_its_untimed_call_at_its_volatility(failures, capsys):
    """The Black row's orvane calls flip the volatility: each is held to one of its untimed calls, at either. Its
    fourth call, the first timed one (after two warm-ups and a primer), is off in its last bit."""
    flips = iter([(0.21, OURS), (0.20, 19321.3), (0.21, OURS), (0.20, 19321.3 * (1 + 1e-15))] * 5)
    *_, passed = swaption.both("Black", lambda: next(flips), counted([RIGHT]), OURS, "black", 3,
                               references=[(0.21, OURS), (0.20, 19321.3)])
    assert not passed
    out = capsys.readouterr().out
    assert "orvane's call timed in round 1, call 1 differs from each of its 2 untimed, checked calls" in out, out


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


# ---- every timed call of every side, checked as it returns ------------------------------------------------------

def calls_of(values):
    """A side whose n-th call returns values[n] (the last value on every later call)."""
    return counted(values)


def timed(fns, held, repeat=3, inner=1, names=("orvane", "NumPy"), peers=(1,), **kwargs):
    """A timing of made-up sides under the label "pair"."""
    return kit.time_sides(fns, repeat, held=held, label="pair", names=list(names)[:len(fns)], peers=peers,
                          inner=inner, **kwargs)


def scratch_view(wrong_first):
    """A side keeping its result in a ctypes buffer it holds as well: each batch's first call returns a view of the
    buffer through a fresh NumPy array (the view's base held by nothing else), with `wrong_first` its last element
    2e-12 high; each later call returns a fresh array and rewrites the buffer right."""
    import ctypes
    buffer = (ctypes.c_double * 4)()
    calls = []

    def call():
        calls.append(True)
        view = np.frombuffer(buffer, dtype=np.float64)[:4]
        view[:] = np.arange(4.0)
        if len(calls) % 3 != 1:
            return np.arange(4.0)
        if wrong_first:
            view[3] += 2e-12
        return view
    return call


def reseeded_after(calls, seed=3):
    """Draws from a generator set back to its seed once `calls` calls are made: the untimed check's draws again."""
    state = {"rng": np.random.default_rng(seed), "calls": 0}

    def call():
        state["calls"] += 1
        if state["calls"] == calls + 1:
            state["rng"] = np.random.default_rng(seed)
        return state["rng"].standard_normal(1000)
    return call


def draws(wrong_call=None, seed=3):
    rng = np.random.default_rng(seed)
    calls = []

    def call():
        calls.append(True)
        x = rng.standard_normal(1000)
        return x * 3.0 if len(calls) == wrong_call else x
    return call


def near_unit_spread(x):
    return kit.check_within("pair, spread", abs(np.std(x) - 1.0), 0.2, "0.2", "NumPy")


def raising(after):
    """A side that returns 1.0 `after` times, then raises."""
    calls = []

    def call():
        calls.append(True)
        if len(calls) > after:
            raise ValueError("no convergence")
        return 1.0
    return call


def reused_once():
    """A side writing each result into one array it returns every time, right on its first two calls (the untimed
    one and the first timed one) and wrong on its third."""
    out, calls = np.ones(3), []

    def call():
        calls.append(True)
        out[:] = 2.0 if len(calls) == 3 else 1.0
        return out
    return call


UNTIMED = np.random.default_rng(3).standard_normal(1000)  # the first draw of draws() and reseeded_after()
ARANGE = np.arange(4.0)
# (case, the NumPy side, what it is held to, the batch, whether the pair passes, what the failure says)
SIDES = [
    ("right in every round", lambda: ARANGE.copy(), lambda: kit.Same(ARANGE), 1, True, None),
    ("wrong in round 2, call 1", calls_of([ARANGE, ARANGE + [0, 0, 0, 1e-15]] + [ARANGE] * 9),
     lambda: kit.Same(ARANGE), 1, False,
     "NumPy's call timed in round 2, call 1 differs from its untimed, checked call"),
    ("wrong in round 2, call 1 of a batch", calls_of([ARANGE] * 3 + [ARANGE * 2] + [ARANGE] * 9),
     lambda: kit.Same(ARANGE), 3, False, "round 2, call 1 differs"),
    ("a scratch view wrong on each batch's first call", scratch_view(True), lambda: kit.Same(ARANGE), 3, False,
     "NumPy's call timed in round 1, call 1 differs from its untimed, checked call: 3.000000000002 against 3.0"),
    ("a scratch view right on every call", scratch_view(False), lambda: kit.Same(ARANGE), 3, True, None),
    ("one reused output, the untimed one", reused_once(), None, 2, False, "round 1, call 2 differs"),
    ("fresh draws", draws(seed=4), lambda: kit.Draws(near_unit_spread, [kit.digest(UNTIMED)]), 2, True, None),
    ("a draw wrong in round 2, call 2", draws(wrong_call=4, seed=4), lambda: kit.Draws(near_unit_spread), 2, False,
     "NumPy's call timed in round 2, call 2: pair, spread: NumPy, apart by"),
    ("the untimed draw again", reseeded_after(0), lambda: kit.Draws(near_unit_spread, [kit.digest(UNTIMED)]), 1,
     False, "NumPy's call timed in round 1, call 1 returned the draws of a call made before the timing"),
    ("an earlier timed draw again", lambda: UNTIMED, lambda: kit.Draws(near_unit_spread), 1, False,
     "NumPy's call timed in round 2, call 1 returned the same draws as its call timed in round 1, call 1"),
    ("a check of each result, failing in round 3", calls_of([1.0, 1.0, 1.0, 1.0, 5.0]),
     lambda: kit.Checked(lambda v: v < 2.0), 2, False, "NumPy's call timed in round 3, call 1: its check failed"),
    ("calls that flip between two checked results", calls_of([1.0, 2.0] * 10), lambda: kit.Same(1.0, 2.0), 2, True,
     None),
    ("a batch of floats", lambda: 1.5, lambda: kit.Same(1.5), 10, True, None),
    ("a batch of floats, one a NumPy float", calls_of([1.5, np.float64(1.5)] + [1.5] * 30), lambda: kit.Same(1.5),
     10, False, "round 1, call 2 differs from its untimed, checked call: np.float64(1.5) (0x1.8000000000000p+0) "
     "against 1.5 (0x1.8000000000000p+0) (a float64 for a float)"),
    ("a batch of lists where a float is held", lambda: [1.5], lambda: kit.Same(1.5), 10, False,
     "NumPy's call timed in round 1, call 1 returned a list in a batch kept past its clock"),
    ("held by digest, right in every round", lambda: ARANGE.copy(), lambda: kit.Same.by_digest(ARANGE.copy()), 2,
     True, None),
    ("held by digest, wrong in round 2, call 2", calls_of([ARANGE] * 3 + [ARANGE + [0, 0, 0, 1e-15]] + [ARANGE] * 9),
     lambda: kit.Same.by_digest(ARANGE.copy()), 2, False,
     "NumPy's call timed in round 2, call 2 differs from its untimed, checked call (held by its digest"),
    ("held by digest, a scratch view wrong on each batch's first call", scratch_view(True),
     lambda: kit.Same.by_digest(ARANGE.copy()), 3, False, "NumPy's call timed in round 1, call 1 differs"),
    ("a peer raising in round 3", raising(2), lambda: kit.Same(1.0), 1, False,
     "peer failed while timed: pair: NumPy's call timed in round 3, call 1 raised ValueError: no convergence; "
     "no ratio"),
    ("a peer raising in round 2, call 3 of a batch", raising(6), lambda: kit.Same(1.0), 4, False,
     "peer failed while timed: pair: NumPy's call timed in round 2, call 3 raised ValueError"),
]


@pytest.mark.parametrize("side, held, inner, ok, words", [c[1:] for c in SIDES], ids=[c[0] for c in SIDES])
def test_every_timed_call_is_held_as_it_returns(failures, side, held, inner, ok, words):
    held = held() if held else kit.Same(side())  # the reused output's untimed result: the object it keeps
    timing = timed([lambda: ARANGE.copy(), side], [kit.Same(ARANGE), held], inner=inner)
    assert timing.ok is ok, timing.check.line
    assert kit.failed_pairs()[-1:] == ([] if ok else ["pair"])  # after the failed check it quotes, where one did
    if ok:
        assert timing.check.line.startswith("peer checked: pair: every timed call: orvane's ")
    else:
        assert words in timing.check.line and timing.check.line.endswith("; no ratio"), timing.check.line
        assert (timing.times is None) is ("raised" in words)


def test_a_batch_of_immutable_values_is_timed_under_one_clock_reading_and_others_one_a_call(failures, tmp_path):
    log = tmp_path / "readings"

    def reading():  # the side's own process reads the clock: each reading is appended to a file
        with open(log, "a") as out:
            out.write("r")
        return time.perf_counter()
    kit.time_sides([lambda: 1.5], 2, held=[kit.Same(1.5)], label="x", names=["orvane"], peers=(), inner=50,
                   clock=reading)
    assert len(log.read_text()) == 2 * 2  # one reading at each end of each batch
    log.unlink()
    kit.time_sides([lambda: np.ones(2)], 2, held=[kit.Same(np.ones(2))], label="x", names=["orvane"], peers=(),
                   inner=50, clock=reading)
    assert len(log.read_text()) == 2 * 50 * 2


@pytest.mark.parametrize("value, ok", [(1.5, True), (-0.0, True), (7, True), ((1.0, (2, "a")), True),
                                       (np.float64(1.5), True), (np.int32(3), True), ([1.0], False),
                                       ((1.0, [2.0]), False), (np.ones(1), False), (np.zeros(1, "f8,i4")[0], False)],
                         ids=["float", "signed zero", "int", "nested tuple", "NumPy float", "NumPy int", "list",
                              "tuple holding a list", "array", "a record of an array (a view)"])
def test_only_values_no_call_can_rewrite_are_kept_past_a_clock(value, ok):
    assert kit.immutable(value) is ok


def test_orvanes_own_exception_ends_the_timing_as_a_peers_does(failures):
    timing = timed([raising(1), lambda: 1.0], [kit.Same(1.0), kit.Same(1.0)])
    assert timing.raised and not timing.ok
    assert timing.check.line == ("orvane failed while timed: pair: orvane's call timed in round 2, call 1 raised "
                                 "ValueError: no convergence; no ratio")
    assert kit.failed_pairs() == ["pair"]


@pytest.mark.parametrize("warmup, primed, where", [
    (2, False, "orvane's untimed warm-up call 2 raised"),
    (0, True, "orvane's untimed call before its batch of round 2 raised"),
], ids=["a warm-up", "the call before a batch"])
def test_a_raise_in_an_untimed_call_is_not_said_to_be_timed(failures, warmup, primed, where):
    # raising(1): right once, then raising; primed, round 1's untimed call and its timed one use two calls
    timing = timed([raising(1 if warmup else 2), lambda: 1.0], [kit.Same(1.0), kit.Same(1.0)], warmup=warmup,
                   primed=primed)
    assert timing.raised
    assert timing.check.line.startswith(f"orvane failed in an untimed call: pair: {where} ValueError"), \
        timing.check.line
    assert kit.failed_pairs() == ["pair"]


def test_each_side_runs_in_a_process_of_its_own(failures, tmp_path):
    """Each side's calls run in one process, neither the command's nor the other side's, and what one side's calls
    change is not seen by the other side's nor by the command."""
    shared = []

    def side(name):
        def call():
            with open(tmp_path / name, "a") as out:
                out.write(f"{os.getpid()}\n")
            shared.append(name)
            return float(len(shared))
        return call
    timing = timed([side("a"), side("b")], [kit.Checked(lambda v: v >= 1.0)] * 2, repeat=3, inner=2, warmup=1)
    assert timing.ok, timing.check.line
    pids = {name: set((tmp_path / name).read_text().split()) for name in "ab"}
    assert all(len(p) == 1 for p in pids.values()) and pids["a"] != pids["b"]
    assert str(os.getpid()) not in pids["a"] | pids["b"]
    assert shared == []


def test_a_side_whose_process_dies_is_named_and_the_timing_ends(failures):
    def dies():
        os.kill(os.getpid(), signal.SIGKILL)
    timing = timed([lambda: 1.0, dies], [kit.Same(1.0), kit.Same(1.0)])
    assert timing.raised
    assert timing.check.line.startswith("peer failed while timed: pair: NumPy's call timed in round 1 raised "
                                        "RuntimeError: its process ended without an answer (signal 9)"), \
        timing.check.line


def test_a_peer_that_raises_is_recorded_as_failed_while_timed(failures, monkeypatch, tmp_path):
    path = tmp_path / "checks.jsonl"
    monkeypatch.setenv(kit.CHECKS_ENV, str(path))
    timing = timed([lambda: 1.0, raising(0)], [kit.Same(1.0), kit.Same(1.0)], warmup=1)
    assert timing.raised and timing.times is None
    records = [json.loads(line) for line in path.read_text().splitlines()]
    assert records == [{"label": "pair", "ok": False, "kind": "timed", "tolerance": "no exception",
                        "distance": "raised ValueError"}]
    assert kit.exit_status() == 1


def test_a_failure_names_the_side_that_failed_first_under_its_own_label(failures):
    # both sides wrong in round 2, whose order is reversed: the peer's batch first
    timing = kit.time_sides([calls_of([1.0, 2.0]), calls_of([3.0, 4.0])], 3, held=[kit.Same(1.0), kit.Same(3.0)],
                            label="pair", names=["orvane", "NumPy"], peers={1}, labels=["pair, orvane", "pair, NumPy"])
    assert timing.check.label == "pair, NumPy" and timing.passed == [False, False]
    assert "NumPy's call timed in round 2, call 1" in timing.check.line
    assert kit.failed_pairs() == ["pair, NumPy"]


def test_the_references_are_copied_before_the_first_call(failures):
    out = np.ones(3)
    calls = []

    def reused():  # one output, rewritten wrong by the timed calls
        calls.append(True)
        out[:] = 1.0 if len(calls) == 1 else 2.0
        return out
    first = reused()
    timing = timed([lambda: 1.0, reused], [kit.Same(1.0), kit.Same(first)])
    assert not timing.ok and "2.0 against 1.0" in timing.check.line


class Series:
    """A library's fresh result object, its values read back as a new array."""

    def __init__(self, values):
        self._values = np.array(values, dtype=float)

    @property
    def values(self):
        return self._values.copy()


def test_a_result_object_is_read_back_after_the_clock(failures):
    made = iter([Series([1.0, 2.0]), Series([1.0, 2.5]), Series([1.0, 2.0])])
    timing = kit.time_sides([lambda: next(made)], 3, held=[kit.Same(np.array([1.0, 2.0]))], label="series",
                            names=["orvane"], peers=(), read=[lambda r: r.values])
    assert not timing.ok and "round 2, call 1" in timing.check.line and "2.5 against 2.0" in timing.check.line


@pytest.mark.parametrize("value", [Series([1.0]), (1.0, Series([1.0])), np.array([Series([1.0])]), iter([1.0])],
                         ids=["object", "object in a tuple", "array of objects", "generator"])
def test_an_object_held_as_a_reference_is_an_error(value):
    with pytest.raises(kit.TimedResultError, match="return"):
        kit.time_sides([lambda: 1.0], 1, held=[kit.Same(value)], label="x", names=["orvane"], peers=())


@pytest.mark.parametrize("outcome", [False, 0, None], ids=["False", "0", "None"])
def test_a_falsy_check_fails_the_pair(failures, outcome):
    timing = kit.time_sides([lambda: 1.0], 2, held=[kit.Checked(lambda r: outcome)], label="falsy",
                            names=["orvane"], peers=())
    assert not timing.ok and kit.failed_pairs() == ["falsy"]


def test_a_check_that_raises_fails_the_pair(failures):
    timing = kit.time_sides([lambda: 1.0], 2, held=[kit.Checked(lambda r: r["x"])], label="raises",
                            names=["orvane"], peers=())
    assert not timing.ok and "raised TypeError" in timing.check.line


def test_a_failed_check_under_another_label_is_quoted_once(failures):
    timing = kit.time_sides([lambda: 1.0], 2, held=[kit.Checked(
        lambda r: kit.check_within("pair, values", 1.0, 0.5, "0.5", "NumPy"))], label="pair", names=["NumPy"],
        peers=())
    line = timing.check.line
    assert line.count("no ratio") == 1 and line.count("peer check failed") == 1
    assert kit.failed_pairs() == ["pair"]  # counted once, not again under the quoted check's label
    assert line.startswith("peer check failed: pair: NumPy's call timed in round 1, call 1: pair, values: NumPy, "
                           "apart by 1, more than 0.5; no ratio"), line


def test_the_holds_need_one_entry_a_side():
    with pytest.raises(ValueError, match="1 holds for 2 sides"):
        kit.time_sides([lambda: 1.0, lambda: 1.0], 2, held=[kit.Same(1.0)], label="pair", names=["a", "b"],
                       peers=())
    with pytest.raises(TypeError, match="give Same, Checked or Draws"):
        kit.time_sides([lambda: 1.0], 2, held=[None], label="pair", names=["a"], peers=())


def test_the_alone_mode_times_the_same_work_beside_each_batch_and_records_both(failures, monkeypatch, tmp_path):
    path = tmp_path / "alone.jsonl"
    monkeypatch.setattr(kit, "ALONE_FILE", str(path))
    calls = tmp_path / "calls"

    def side():  # counted in a file: the side's calls run in its own process
        with open(calls, "a") as out:
            out.write("t")
        return 1.0

    def loop():  # the user's loop, doing one batch's work
        with open(calls, "a") as out:
            out.write("l")
    kit.time_sides([lambda: 2.0, side], 3, held=[kit.Same(2.0), kit.Same(1.0)], label="pair",
                   names=["orvane", "NumPy"], peers={1}, inner=[2, 4], alone=[None, loop])
    assert (calls.read_text().count("t"), calls.read_text().count("l")) == (12, 3)
    record = json.loads(path.read_text())
    assert record["label"] == "pair" and record["sides"] == ["orvane", "NumPy"]
    assert all(math.isfinite(t) and t >= 0.0 for t in record["harness"] + record["alone"])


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


def test_a_result_alike_to_the_reference_is_neither_copied_nor_given_a_temporary_of_its_size(monkeypatch):
    import tracemalloc
    result = np.random.default_rng(5).random(1 << 20)  # 8 MB
    side = kit._Side(lambda: result, kit.Same(result), "orvane", "x")
    copies = []
    snapshot = kit.snapshot
    monkeypatch.setattr(kit, "snapshot", lambda value: copies.append(True) or snapshot(value))
    tracemalloc.start()
    try:
        for call in range(1, 5):
            side.hold(result, call, 1, call)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert copies == [] and side.failure is None and side.calls == 4
    assert peak < result.nbytes // 16, peak


def test_each_timed_calls_page_faults_are_counted_in_its_sides_own_process(failures):
    import mmap

    def maps_fresh_pages():  # 1,024 pages mapped and written afresh on every call
        block = mmap.mmap(-1, 1024 * mmap.PAGESIZE)
        block.write(b"x" * len(block))
        block.close()
        return 1.0
    timing = timed([lambda: 1.0, maps_fresh_pages], [kit.Same(1.0), kit.Same(1.0)], repeat=3, inner=2)
    # a batch of numbers is timed under one clock reading: one count a batch, its mean a call
    assert timing.ok and [len(f) for f in timing.faults] == [3, 3]
    assert max(timing.faults[0]) < 64 and min(timing.faults[1]) >= 1024
