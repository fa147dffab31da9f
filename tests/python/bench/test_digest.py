"""benchkit.digest, which holds a result to its untimed one (Same.by_digest) and a draw against every earlier one
(Draws) without keeping them: two results share a digest exactly where the bit-for-bit comparison (difference, and
_same in place) finds them the same, every byte of every value in a container read; what it cannot read whole is
refused."""
import collections
import math
import struct

import numpy as np
import pytest

from bench_modules import load

kit = load("benchkit")

BIG = np.random.default_rng(7).random(10**6)
MOVED = BIG.copy()
MOVED[654_321] += 1e-3  # one element of a million moved: a repr prints neither
FLOATS = BIG[:100_000].tolist()
GRID = np.arange(12.0).reshape(3, 4)
GRID_MOVED = GRID.copy()
GRID_MOVED[2, 3] += 1e-13
OTHER_NAN = struct.unpack("<d", struct.pack("<Q", 0x7FF8000000000001))[0]
Point = collections.namedtuple("Point", "x y")
RECORDS = np.array([(1.0, 2), (3.0, 4)], dtype=[("a", "f8"), ("b", "i4")])


def moved(values, k, by):
    values = list(values)
    values[k] += by
    return values


# (case, a, b, whether they are the same bit for bit)
CASES = [
    ("a dict holding 10^6 values, one moved 1e-3", {"x": BIG}, {"x": MOVED}, False),
    ("a dict holding 10^6 values, alike", {"x": BIG}, {"x": BIG.copy()}, True),
    ("a list of 10^5 floats, one moved", FLOATS, moved(FLOATS, 99_999, 1e-9), False),
    ("a tuple of floats, one moved", tuple(FLOATS[:50]), tuple(moved(FLOATS[:50], 40, 1e-12)), False),
    ("signed zero", 0.0, -0.0, False),
    ("NaN", math.nan, math.nan, True),
    ("two NaN payloads", math.nan, OTHER_NAN, False),
    ("int against float", 1, 1.0, False),
    ("bool against int", True, 1, False),
    ("large ints", 10**30, 10**30 + 1, False),
    ("ints a sign apart", 128, -128, False),
    ("float against NumPy float", 1.5, np.float64(1.5), False),
    ("NumPy float widths", np.float32(1.5), np.float64(1.5), False),
    ("NumPy scalars alike", np.int32(-3), np.int32(-3), True),
    ("complex signed zero", complex(1.0, 0.0), complex(1.0, -0.0), False),
    ("a list of floats against the same as an array", [1.0, 2.0], np.array([1.0, 2.0]), False),
    ("a list against a tuple", [1.0, 2.0], (1.0, 2.0), False),
    ("a list of floats against one holding a NumPy float", [1.0, 2.0], [1.0, np.float64(2.0)], False),
    ("lists alike", [1.0, 2.0], [1.0, 2.0], True),
    ("a named tuple against a tuple", Point(1.0, 2.0), (1.0, 2.0), False),
    ("nested, alike", (1.0, [GRID, {"k": (2, "s", None)}]), (1.0, [GRID.copy(), {"k": (2, "s", None)}]), True),
    ("nested, a string deep inside", (1.0, [GRID, {"k": (2, "s")}]), (1.0, [GRID, {"k": (2, "t")}]), False),
    ("nested, the last element of an array deep inside", (1.0, [GRID]), (1.0, [GRID_MOVED]), False),
    ("a list split otherwise", [[1.0], [2.0, 3.0]], [[1.0, 2.0], [3.0]], False),
    ("strings split otherwise", ("ab", "c"), ("a", "bc"), False),
    ("dict key order", {"x": 1.0, "y": 2.0}, {"y": 2.0, "x": 1.0}, False),
    ("dict keys signed zero", {0.0: 1}, {-0.0: 1}, False),
    ("dict keys int against float", {1: "a"}, {1.0: "a"}, False),
    ("an ordered dict against a dict", collections.OrderedDict(x=1.0), {"x": 1.0}, False),
    ("string against bytes", "ab", b"ab", False),
    ("None", None, None, True),
    ("None against 0", None, 0, False),
    ("Fortran order against C", np.asfortranarray(GRID), GRID.copy(), True),
    ("a strided view against its copy", GRID[:, ::2], GRID[:, ::2].copy(), True),
    ("array dtype", np.arange(3.0), np.arange(3.0).astype(np.float32), False),
    ("array shape", GRID, GRID.reshape(-1), False),
    ("0-d arrays", np.array(2.5), np.array(-2.5), False),
    ("empty shapes", np.zeros((0, 3)), np.zeros((3, 0)), False),
    ("records alike", RECORDS, RECORDS.copy(), True),
    ("records, one field", RECORDS, np.array([(1.0, 2), (3.0, 5)], dtype=RECORDS.dtype), False),
    ("records' field names", RECORDS, RECORDS.astype([("a", "f8"), ("c", "i4")]), False),
]


@pytest.mark.parametrize("a, b, same", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_digests_agree_with_the_bit_for_bit_comparison(a, b, same):
    kept = kit.snapshot(a)
    assert (kit.difference(kept, kit.snapshot(b)) is None) is same
    assert kit._same(kept, b) is same
    assert (kit.digest(a) == kit.digest(b)) is same
    assert kit.digest(a) == kit.digest(kept)  # a copy digests as its original


class Result:
    """A library's result object: its repr says nothing of its values."""

    def __repr__(self):
        return "Result()"


@pytest.mark.parametrize("value", [Result(), np.array([1.0, Result()], dtype=object), {"x": Result()},
                                   (1.0, [Result()]), {Result(): 1.0}, {1.0, 2.0}, bytearray(b"x")],
                         ids=["object", "array of objects", "object in a dict", "object in a list in a tuple",
                              "object as a dict key", "set", "bytearray"])
def test_what_cannot_be_read_whole_is_refused_by_the_digest_as_by_the_copy(value):
    with pytest.raises(kit.TimedResultError):
        kit.digest(value)
    with pytest.raises(kit.TimedResultError):
        kit.snapshot(value)
