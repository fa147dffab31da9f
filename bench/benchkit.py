"""What the Python benchmarks share: finding the built module, timing side by side, the checks of the peers.

Every benchmark takes the build to time as `--build DIR`: a build directory whose python/ holds the orvane module
(default: this checkout's build/dev, which scripts/quickstart.sh and scripts/test.sh make), or the directory holding
the module itself. A relative DIR is taken from the current directory. Only the module is loaded from it: a
directory holding other packages too (a site-packages) is not put on sys.path (module_dir).

One timer, time_sides, times every comparison and checks each timed call's result as it returns, outside the clock
and before the side's next call, against what the command holds that side to (Same: its untimed, checked result, bit
for bit; Checked: a check of each result; Draws: a check of each, and no repeat of an untimed or earlier draw). A
timed call must return values (numbers, arrays, tuples, lists or dicts of them), or be read into values after the
clock. A peer raising in a timing ends that timing with "peer failed while timed: ...; no ratio", and the run goes
on. With $ORVANE_BENCH_ALONE set, each timed batch is followed by the same calls timed alone (harness_cost.py).
"""

import argparse
import atexit
import contextlib
import io
import math
import os
import platform
import resource
import shutil
import struct
import sys
import tempfile
import time
import warnings
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_BUILD = ROOT / "build" / "dev"
# the build with -DORVANE_BUILD_BENCH=ON: the C++ benchmarks and the bench-only module
BENCH_BUILD = ROOT / "build" / "bench"
BUILD_HELP = ("build directory whose python/ holds the orvane module, or that module's own directory "
              "(default: build/dev of this checkout)")


def _holds_module(directory, name):
    return any(directory.glob(f"{name}.*.so")) or any(directory.glob(f"{name}.*.pyd"))


def _extension(path):
    """Whether `path` is an extension module of the library's (orvane, or one of its _orvane_* companions)."""
    return path.is_file() and path.suffix in (".so", ".pyd") and path.name.split(".")[0].lstrip("_").startswith(
        "orvane")


def _module_home(build, name):
    """The directory holding module `name` of build directory `build` (its python/, or `build` itself). Exits naming
    the directory where there is none, so that no other copy of the module is timed by mistake."""
    build = Path(build).expanduser().resolve()
    for directory in (build / "python", build):
        if _holds_module(directory, name):
            return directory
    sys.exit(f"no {name} module in {build}/python or {build} (build it first: bash scripts/quickstart.sh, "
             "or name a build with --build DIR)")


def module_dir(build=DEFAULT_BUILD, name="orvane"):
    """A directory to put on sys.path (or PYTHONPATH) that loads module `name` of build `build` and nothing else: the
    module's own directory where it holds nothing importable but the library's extension modules (a build's
    python/), else a private directory holding links to those modules alone (removed when the process ends). A
    pip-installed module's directory is a site-packages: put first on sys.path, it would load that environment's
    NumPy and SciPy in place of the peers' own, and the command would time them without a word."""
    home = _module_home(build, name)
    others = [p for p in home.iterdir() if p.name != "__pycache__" and p.suffix != ".pyi" and not _extension(p)]
    if not others:
        return home
    private = Path(tempfile.mkdtemp(prefix="orvane-module-"))
    atexit.register(shutil.rmtree, private, True)
    for path in home.iterdir():
        if _extension(path):
            (private / path.name).symlink_to(path)
    return private


def add_build_argument(parser, default=DEFAULT_BUILD, help=BUILD_HELP):
    """Adds the one way every benchmark is given its build: --build DIR."""
    parser.add_argument("--build", metavar="DIR", default=str(default), help=help)


def use_build(build=DEFAULT_BUILD, name="orvane"):
    """Puts the directory that loads module `name` of build `build` (module_dir) first on sys.path, and returns
    it."""
    home = _module_home(build, name)
    for entry in filter(None, os.environ.get("PYTHONPATH", "").split(os.pathsep)):
        other = Path(entry).resolve()
        if other != home and _holds_module(other, name):
            sys.exit(f"PYTHONPATH holds the {name} module in {other}, but this run would time the one in "
                     f"{home}: give the build with --build instead of PYTHONPATH")
    directory = module_dir(build, name)
    sys.path.insert(0, str(directory))
    return directory


def use_build_from_argv():
    """use_build() for the --build of the command line, for a benchmark that imports orvane at its top, before its
    own parser runs (which declares --build too, for --help and the checks)."""
    parser = argparse.ArgumentParser(add_help=False)
    add_build_argument(parser)
    return use_build(parser.parse_known_args()[0].build)


# ---- the timer: every timed call's result checked as it returns --------------------------------------------------
# One timer, time_sides, times every comparison, and one function, _Side.hold, checks each timed result as it
# returns: after the clock stops, before the side's next call, so that nothing a later call rewrites (a reused
# output, a scratch buffer, memory the side holds through another object) can hide a wrong result. What each side is
# held to is the timer's argument: Same (a deterministic side: its untimed, checked result, bit for bit), Checked (a
# side whose results differ by rounding: a check of each) or Draws (a side drawing afresh: a check of each, and no
# repeat of an untimed or earlier timed draw).


class TimedResultError(TypeError):
    """A timed call returned what cannot be copied and compared bit for bit: the command must return values."""


_IMMUTABLE = (type(None), bool, int, str, bytes)


def snapshot(value):
    """A deep copy of a result, to be compared bit for bit: NumPy arrays copied, tuples, lists and dicts copied
    element by element; numbers, strings and None as they are. Raises TimedResultError for anything else (an
    object, a generator, an array of objects), whose later state would not be the state the call returned."""
    import numpy as np
    if isinstance(value, _IMMUTABLE + (float, complex, np.generic)):
        if isinstance(value, np.generic) and value.dtype.hasobject:
            raise TimedResultError(f"a timed call returned a NumPy {value.dtype} scalar: return numbers")
        return value
    if isinstance(value, np.ndarray):
        if value.dtype.hasobject:
            raise TimedResultError("a timed call returned an array of objects, which cannot be compared bit for "
                                   "bit: return an array of numbers")
        return np.array(value, copy=True)
    if isinstance(value, tuple):
        items = [snapshot(v) for v in value]
        return type(value)(*items) if hasattr(value, "_fields") else type(value)(items)
    if isinstance(value, list):
        return [snapshot(v) for v in value]
    if isinstance(value, dict):
        items = {snapshot(key): snapshot(v) for key, v in value.items()}  # a key is a value too
        try:
            return type(value)(items)
        except TypeError as error:
            raise TimedResultError(f"a timed call returned a {type(value).__name__}, which cannot be copied "
                                   f"({error}): return a dict of values") from None
    raise TimedResultError(f"a timed call returned a {type(value).__module__}.{type(value).__qualname__}, which "
                           "cannot be copied and compared bit for bit: make the timed call return the values its "
                           "work produced (numbers, arrays, tuples of them)")


def _bits(x):
    return struct.pack("<d", x)


def _shown_value(x):
    import numpy as np
    if isinstance(x, np.ndarray):
        return f"an array of shape {x.shape}"
    return repr(x) if not isinstance(x, float) else f"{x!r} ({x.hex()})"


def difference(expected, got, where=""):
    """Where two results differ bit for bit, in words ("element 3: 0.5 (0x1p-1) against ..."), or None where they
    are the same: the same types and structure, floats by their bits (-0.0 differs from 0.0; a NaN equals a NaN of
    the same payload), arrays by dtype, shape and bytes."""
    import numpy as np
    at = f" at {where}" if where else ""
    if type(expected) is not type(got):
        return f"{_shown_value(got)} against {_shown_value(expected)}{at} (a {type(got).__name__} for a " \
               f"{type(expected).__name__})"
    if isinstance(expected, float):
        return None if _bits(expected) == _bits(got) else f"{_shown_value(got)} against {_shown_value(expected)}{at}"
    if isinstance(expected, complex):
        same = _bits(expected.real) == _bits(got.real) and _bits(expected.imag) == _bits(got.imag)
        return None if same else f"{got!r} against {expected!r}{at}"
    if isinstance(expected, np.ndarray):
        return _array_difference(expected, got, where)
    if isinstance(expected, np.generic):
        if expected.dtype != got.dtype or expected.tobytes() != got.tobytes():
            return f"{got!r} against {expected!r}{at}"
        return None
    if isinstance(expected, (tuple, list)):
        if len(expected) != len(got):
            return f"{len(got)} items against {len(expected)}{at}"
        for i, (e, g) in enumerate(zip(expected, got)):
            found = difference(e, g, f"{where}[{i}]")
            if found:
                return found
        return None
    if isinstance(expected, dict):  # the keys bit for bit too, in their order (-0.0 is no key 0.0)
        keys, others = list(expected), list(got)
        if len(keys) != len(others) or any(difference(k, o) for k, o in zip(keys, others)):
            return f"the keys {others} against {keys}{at}"
        for key, e, g in zip(keys, expected.values(), got.values()):
            found = difference(e, g, f"{where}[{key!r}]")
            if found:
                return found
        return None
    return None if expected == got else f"{got!r} against {expected!r}{at}"


def _array_difference(expected, got, where):
    """difference() of two arrays: their dtypes and shapes, then the first element whose bytes differ."""
    import numpy as np
    at = f" at {where}" if where else ""
    if expected.dtype != got.dtype or expected.shape != got.shape:
        return f"{got.dtype} of shape {got.shape} against {expected.dtype} of shape {expected.shape}{at}"
    if not expected.size:
        return None
    a = np.ascontiguousarray(expected).view(np.uint8).reshape(expected.size, -1)
    b = np.ascontiguousarray(got).view(np.uint8).reshape(got.size, -1)
    bad = np.flatnonzero(np.any(a != b, axis=1))
    if not bad.size:
        return None
    k = int(bad[0])
    index = np.unravel_index(k, expected.shape)
    index = index[0] if len(index) == 1 else index
    e, g = expected.reshape(-1)[k].item(), got.reshape(-1)[k].item()
    return (f"{g!r} against {e!r} at {where + ' ' if where else ''}element {index} ({bad.size} of "
            f"{expected.size} elements differ)")


# The bytes of each side an array comparison reads at a time: its temporary (one bool an element compared) stays
# small and the two blocks compared stay in the core's cache.
_BLOCK_BYTES = 1 << 19


def _same_blocks(a, b):
    """Whether two flat arrays of one dtype hold the same elements, compared a block at a time."""
    import numpy as np
    step = max(1, _BLOCK_BYTES // a.itemsize)
    unequal = np.empty(min(step, a.size), dtype=bool)
    for start in range(0, a.size, step):
        x, y = a[start:start + step], b[start:start + step]
        out = unequal[:x.size]
        np.not_equal(x, y, out=out)
        if out.any():
            return False
    return True


def _flat_words(a, order):
    """A contiguous array's bytes in memory order as 8-byte words (bytes where its size is no multiple of 8)."""
    import numpy as np
    flat = (a if order == "C" else a.T).reshape(-1).view(np.uint8)
    return flat.view(np.uint64) if flat.size % 8 == 0 else flat


def _same_array(kept, value):
    """Whether an array is bit for bit a kept one (dtype, shape and bytes), read in place: no copy of it, a block at
    a time where the two lie alike in memory, else copied a block of rows at a time."""
    import numpy as np
    if kept.dtype != value.dtype or kept.shape != value.shape:
        return False
    if not kept.size:
        return True
    if kept.ndim == 0:
        return kept.tobytes() == value.tobytes()
    for order, flag in (("C", "C_CONTIGUOUS"), ("F", "F_CONTIGUOUS")):
        if kept.flags[flag] and value.flags[flag]:
            return _same_blocks(_flat_words(kept, order), _flat_words(value, order))
    rows = max(1, _BLOCK_BYTES // max(1, kept[0].nbytes))
    for start in range(0, kept.shape[0], rows):
        x = np.ascontiguousarray(kept[start:start + rows]).reshape(-1).view(np.uint8)
        y = np.ascontiguousarray(value[start:start + rows]).reshape(-1).view(np.uint8)
        if not _same_blocks(x, y):
            return False
    return True


def _same(kept, value):
    """Whether a timed call's result is bit for bit a kept snapshot, as difference(kept, snapshot(value)) is None,
    read in place: no copy of the result. False for a result that snapshot() would refuse."""
    import numpy as np
    if isinstance(kept, np.ndarray):
        return isinstance(value, np.ndarray) and _same_array(kept, value)
    if type(kept) is list:  # snapshot() copies a list of any type into a list
        return (isinstance(value, list) and len(kept) == len(value)
                and all(_same(k, v) for k, v in zip(kept, value)))
    if type(kept) is not type(value):
        return False
    if isinstance(kept, float):
        return _bits(kept) == _bits(value)
    if isinstance(kept, complex):
        return _bits(kept.real) == _bits(value.real) and _bits(kept.imag) == _bits(value.imag)
    if isinstance(kept, np.generic):
        return kept.dtype == value.dtype and kept.tobytes() == value.tobytes()
    if isinstance(kept, tuple):
        return len(kept) == len(value) and all(_same(k, v) for k, v in zip(kept, value))
    if isinstance(kept, dict):
        return (len(kept) == len(value) and all(_same(k, v) for k, v in zip(kept, value))
                and all(_same(k, v) for k, v in zip(kept.values(), value.values())))
    return kept == value


def immutable(value):
    """Whether a result is an immutable value, which no later call can rewrite: a Python number, string, bytes or
    None, a NumPy number (a scalar of its own, never a view of an array: NumPy's numeric scalars hold their value
    and take no assignment; a structured np.void may be a view, and is none of these), or a tuple (or named tuple)
    of such values."""
    import numpy as np
    if type(value) in _IMMUTABLE + (float, complex):
        return True
    if isinstance(value, (np.number, np.bool_)):
        return not value.dtype.hasobject
    if isinstance(value, tuple) and (type(value) is tuple or hasattr(value, "_fields")):
        return all(immutable(v) for v in value)
    return False


def digest(value):
    """A digest of a result's bits, so that a result can be compared with many earlier ones without keeping them: two
    results have one digest where difference() finds them the same (but for the hash's collisions). Every value is
    fed whole, its type with it: an array's dtype, shape and every byte; a float's bits; an int's digits; a string's
    characters; a container's length and each of its items (a dict's keys as its values, in their order). Raises
    TimedResultError for what snapshot() refuses (an object, an array of objects): a digest of its repr would leave
    out what the repr cuts or rounds."""
    import hashlib
    h = hashlib.blake2b(digest_size=20)
    _feed(h, value)
    return h.digest()


def _put(h, tag, *parts):
    """Feeds a tag and each part, its length first, so that no two sequences of values feed the same bytes."""
    h.update(tag)
    for part in parts:
        h.update(len(part).to_bytes(8, "little"))
        h.update(part)


def _type_name(v):
    return f"{type(v).__module__}.{type(v).__qualname__}".encode()


def _feed(h, v):
    """digest()'s step: feeds one value, its items in turn."""
    import numpy as np
    if isinstance(v, np.ndarray):  # a subclass as snapshot() copies it: its values alone
        if v.dtype.hasobject:
            raise TimedResultError("a timed call returned an array of objects, which cannot be digested: return an "
                                   "array of numbers")
        flat = np.ascontiguousarray(v).reshape(-1)
        _put(h, b"a", repr(v.dtype.descr).encode(), repr(v.shape).encode(),
             flat.view(np.uint8) if flat.nbytes else b"")
    elif isinstance(v, np.generic):  # before float and complex: np.float64 is a float
        if v.dtype.hasobject:
            raise TimedResultError(f"a timed call returned a NumPy {v.dtype} scalar: return numbers")
        _put(h, b"g", _type_name(v), repr(v.dtype.descr).encode(), v.tobytes())
    elif isinstance(v, float):
        _put(h, b"f", _type_name(v), _bits(v))
    elif isinstance(v, complex):
        _put(h, b"c", _type_name(v), _bits(v.real) + _bits(v.imag))
    elif isinstance(v, int):  # a bool too, told by its type
        n = int(v)
        _put(h, b"i", _type_name(v), n.to_bytes(n.bit_length() // 8 + 1, "little", signed=True))
    elif isinstance(v, str):
        _put(h, b"s", _type_name(v), v.encode("utf-8", "surrogatepass"))
    elif isinstance(v, bytes):
        _put(h, b"b", _type_name(v), bytes(v))
    elif v is None:
        _put(h, b"n")
    elif isinstance(v, list):  # snapshot() copies a list of any type into a list
        if v and all(type(x) is float for x in v):  # a list of draws: its bits at once
            _put(h, b"L", len(v).to_bytes(8, "little"), np.asarray(v, dtype=np.float64).tobytes())
        else:
            _put(h, b"l", len(v).to_bytes(8, "little"))
            for x in v:
                _feed(h, x)
    elif isinstance(v, tuple):
        _put(h, b"t", _type_name(v), len(v).to_bytes(8, "little"))
        for x in v:
            _feed(h, x)
    elif isinstance(v, dict):
        _put(h, b"d", _type_name(v), len(v).to_bytes(8, "little"))
        for key, x in v.items():
            _feed(h, key)
            _feed(h, x)
    else:
        raise TimedResultError(f"a timed call returned a {type(v).__module__}.{type(v).__qualname__}, which cannot "
                               "be digested bit for bit: make the timed call return the values its work produced "
                               "(numbers, arrays, tuples of them)")


class Same:
    """What a deterministic side is held to: every timed result (read, where the timer reads it) bit for bit its
    untimed, checked result `reference`; or one of `references`, where the side's calls alternate between inputs
    (a quote moved and moved back), each checked. The timer copies them before its first call, so that a side
    returning one reused output cannot change them."""

    def __init__(self, reference, *others):
        self.references, self.digests = (reference, *others), ()

    @classmethod
    def by_digest(cls, reference):
        """Held to the digest (digest()) of the untimed, checked result alone, so that the command can let the
        result go before the timing (a large array a user's loop would not hold): a timed result that differs is
        named by its round and call, without the values that differ."""
        held = cls(reference)
        held.references, held.digests = (), (digest(reference),)
        return held


class Checked:
    """What a side whose results differ by rounding from call to call (a re-solve from the state its last call
    left) is held to: `check(result)`, a truthy value or a PeerCheck, on every timed result."""

    def __init__(self, check):
        self.check = check


class Draws:
    """What a side whose calls draw afresh (a generator that advances) is held to: `check(result)` on every timed
    result, none of which may repeat the draws of an untimed call (`untimed`: their digests, digest()) or of an
    earlier timed call: a cached first array, or a generator reseeded to the check's seed, which no check of the
    draws' law can tell."""

    def __init__(self, check, untimed=()):
        self.check, self.untimed = check, frozenset(untimed)


# ORVANE_BENCH_ALONE names a file: each timed batch of every side is followed by the same work timed alone (its
# results dropped as they return), and time_sides appends both best times per call, by the pair's label
# (harness_cost.py reads them).
ALONE_ENV = "ORVANE_BENCH_ALONE"
ALONE_FILE = os.environ.get(ALONE_ENV)


def record_alone(label, names, harness, alone):
    """ORVANE_BENCH_ALONE: appends one timing's best times per call, each side's in the harness and alone, under the
    pair's label (time_sides does it for every timing; a command timing by itself calls it)."""
    import json
    with open(ALONE_FILE, "a", encoding="utf-8") as out:
        out.write(json.dumps({"script": Path(sys.argv[0]).name, "label": label, "sides": list(names),
                              "harness": list(harness), "alone": list(alone)}) + "\n")


REPEATS_UNTIMED = "returned the draws of a call made before the timing (an untimed check's): it repeats its draws"


def _outcome(check, value):
    """A timed result's check run: (its outcome, the words of why it failed). A result the check cannot read fails
    it, as it would before timing."""
    try:
        outcome = check(value)
    except Exception as error:
        return False, f"its check raised {type(error).__name__}: {error}"
    return outcome, _reason(outcome.line) if isinstance(outcome, PeerCheck) else "its check failed"


def _reason(line):
    """A failed check's line as the reason within another's: without its own "peer check failed: " and "; no ratio",
    which the line quoting it says once."""
    prefix = "peer check failed: "
    line = line[len(prefix):] if line.startswith(prefix) else line
    return line[:-len("; no ratio")] if line.endswith("; no ratio") else line


class _Side:
    """One side of a timing: its call, what it is held to (Same, Checked or Draws), its name and the label its
    failure is recorded under, how its results are read (None, or a function called after the clock), its first
    failure, and its times."""

    def __init__(self, fn, held, name, label, read=None, alone=None, peer=False):
        if not isinstance(held, (Same, Checked, Draws)):
            raise TypeError(f"time_sides: {name} is held to {held!r}: give Same, Checked or Draws")
        self.fn, self.held, self.name, self.label, self.read, self.alone, self.peer = \
            fn, held, name, label, read, alone, peer
        # copied before the first call: a reused output returned by a timed call cannot then rewrite them
        self.references = [snapshot(r) for r in held.references] if isinstance(held, Same) else []
        # a batch whose results, like its references, are immutable values may be kept past its clock (time_sides)
        self.keeps_batch = bool(self.references) and read is None and all(map(immutable, self.references))
        self.seen, self.calls, self.failure, self.failed_at = {}, 0, None, None
        self.faults = []
        self.best, self.rounds = math.inf, []
        # ORVANE_BENCH_ALONE: the side's best time per call in the harness and alone
        self.best_harness, self.best_alone = math.inf, math.inf

    def hold(self, result, round_, call, order):
        """Checks one timed result, after its clock and before the side's next call: its first failure is kept
        (the words of it, or a PeerCheck under the side's label), `order` saying when it came."""
        self.calls += 1
        if self.failure is not None:
            return
        where = f"call timed in round {round_}, call {call}"
        try:
            value = result if self.read is None else self.read(result)
        except Exception as error:  # a result that cannot be read cannot be checked
            self.failure = (f"{where}: its result could not be read ({type(error).__name__}: {error})",
                            "every timed call checked", f"unreadable in round {round_}, call {call}")
        else:
            self.failure = self._fault(value, where, round_, call)
        if self.failure is not None:
            self.failed_at = order

    def hold_kept(self, result, round_, call, order):
        """hold() for a result of a batch kept past its clock: an immutable value, or a failure."""
        if immutable(result):
            self.hold(result, round_, call, order)
            return
        self.calls += 1
        if self.failure is None:
            self.failure = (f"call timed in round {round_}, call {call} returned a {type(result).__name__} in a "
                            "batch kept past its clock, where a later call of the batch could have rewritten it "
                            "before it was read: only immutable values are kept so (time it one call per clock "
                            "reading)",
                            "bit for bit its untimed, checked call", f"a {type(result).__name__} in round {round_}")
            self.failed_at = order

    def _fault(self, value, where, round_, call):
        held = self.held
        if isinstance(held, Same) and held.digests:
            if digest(value) in held.digests:
                return None
            return (f"{where} differs from its untimed, checked call (held by its digest: the command let the call's "
                    "result go before the timing)", "bit for bit its untimed, checked call",
                    f"differs in round {round_}, call {call}")
        if isinstance(held, Same):
            return None if any(_same(r, value) for r in self.references) else self._differs(value, where, round_,
                                                                                           call)
        if isinstance(held, Draws):
            found = digest(value)
            if found in held.untimed:
                return (f"{where} {REPEATS_UNTIMED}", "draws afresh on every call",
                        f"an untimed call's draws in round {round_}, call {call}")
            if found in self.seen:
                return (f"{where} returned the same draws as its {self.seen[found]}: it repeats its draws",
                        "draws afresh on every call", f"a repeat in round {round_}, call {call}")
            self.seen[found] = where
        outcome, why = _outcome(held.check, value)
        if outcome:
            return None
        if isinstance(outcome, PeerCheck) and outcome.label == self.label:  # already recorded and counted
            outcome.line = f"{outcome.line} [{self.name}'s {where}]"
            return outcome
        return f"{where}: {why}", "every timed call checked", f"failed in round {round_}, call {call}"

    def _differs(self, value, where, round_, call):
        try:
            got = snapshot(value)
        except TimedResultError as error:
            return f"{where}: {error}", "bit for bit its untimed, checked call", f"not values in round {round_}"
        found = [difference(r, got) for r in self.references]
        if len(found) == 1:
            words = f"{where} differs from its untimed, checked call: {found[0]}"
        else:
            words = (f"{where} differs from each of its {len(found)} untimed, checked calls: "
                     + "; ".join(f"from the {k + 1}{'st' if k == 0 else 'nd' if k == 1 else 'th'}, {f}"
                                 for k, f in enumerate(found)))
        return words, "bit for bit its untimed, checked call", f"differs in round {round_}, call {call}"

    def outcome(self):
        """What the command's process reads of the side's timed calls, from the side's own process: its first
        failure and when it came, its count of calls, its page faults, and its times alone (ORVANE_BENCH_ALONE)."""
        return {"failure": self.failure, "failed_at": self.failed_at, "calls": self.calls,
                "best_harness": self.best_harness, "best_alone": self.best_alone, "faults": self.faults}

    def take(self, outcome):
        """The side's outcome() read back in the command's process."""
        self.failure, self.failed_at, self.calls = outcome["failure"], outcome["failed_at"], outcome["calls"]
        self.best_harness, self.best_alone = outcome["best_harness"], outcome["best_alone"]
        self.faults = outcome["faults"]

    def failed_check(self):
        """The failure as a PeerCheck under the side's label ("peer check failed: LABEL: NAME's call timed in round
        R, call C ...; no ratio"), counted once in the command's process (a check's own PeerCheck, made and counted in
        the side's process, is counted here)."""
        if isinstance(self.failure, PeerCheck):
            _FAILED_PAIRS.append(self.failure.label)
            return self.failure
        why, tolerance, distance = self.failure
        return failed_check(self.label, f"peer check failed: {self.label}: {self.name}'s {why}; no ratio",
                            tolerance, distance)

    def said(self):
        """What was checked of the side's timed calls, in words, for the line of a timing that passed."""
        if isinstance(self.held, Same):
            held = len(self.references) + len(self.held.digests)
            alike = "its untimed, checked call" if held == 1 else f"one of its {held} untimed, checked calls"
            return f"{self.name}'s {self.calls} timed calls each bit for bit {alike}"
        if isinstance(self.held, Draws):
            return f"{self.name}'s {self.calls} timed calls each checked as it returned (no two alike, none an " \
                   "untimed call's)"
        return f"{self.name}'s {self.calls} timed calls each checked as it returned"


def _page_faults():
    """The process's minor page faults so far (getrusage): what a call faults in afresh, read before and after it."""
    return resource.getrusage(resource.RUSAGE_SELF).ru_minflt


def _timed(side, n, round_, clock, place):
    """One batch of `n` timed calls of a side in round `round_` (1-based), `place` its place in the round: its
    seconds. Each call is timed by itself and its result checked (side.hold) before the next call; a batch of a side
    held to immutable values (side.keeps_batch) is timed under one clock reading, its results kept in a list made
    before the clock and checked after it, as no later call can rewrite an immutable value (a result of any other
    kind fails). A call that raises ends the batch with _Raised, naming its round and call. The minor page faults of
    each call (of the batch, a call, where it is timed under one reading) are read outside the clock (side.faults)."""
    f = side.fn
    j = 0
    try:
        if ALONE_FILE and round_ % 2:  # the calls alone before the batch in odd rounds, after it in even ones
            _time_alone(side, n, clock)
        if n > 1 and side.keeps_batch:
            kept = [None] * n
            before = _page_faults()
            t0 = clock()
            for j in range(n):
                kept[j] = f()
            seconds = clock() - t0
            side.faults.append((_page_faults() - before) / n)
            for k in range(n):
                side.hold_kept(kept[k], round_, k + 1, (round_, place, k))
            del kept
        else:
            seconds = 0.0
            for j in range(n):
                before = _page_faults()
                t0 = clock()
                result = f()
                seconds += clock() - t0
                side.faults.append(_page_faults() - before)
                side.hold(result, round_, j + 1, (round_, place, j))
                del result
        if ALONE_FILE:
            side.best_harness = min(side.best_harness, seconds / n)
            if not round_ % 2:
                _time_alone(side, n, clock)
    except Exception as error:
        raise _Raised(error, f"call timed in round {round_}, call {j + 1}", timed=True) from None
    return seconds


def _time_alone(side, n, clock):
    """ORVANE_BENCH_ALONE: beside a timed batch, the same work timed as a user's loop makes it (the side's own loop
    for the whole batch, where given; one call whose result is let go after the clock; or `n` calls whose results
    are dropped as they return), neither kept nor checked: what the harness adds to a side's time (harness_cost.py).
    Timed before the batch in odd rounds and after it in even ones, so that neither finds the other's warm caches
    more often."""
    if side.alone is not None:
        t0 = clock()
        side.alone()
        alone = clock() - t0
    elif n == 1:  # a user holds the one call's result past it, as the harness does
        t0 = clock()
        result = side.fn()
        alone = clock() - t0
        del result
    else:
        f = side.fn
        t0 = clock()
        for _ in range(n):
            f()
        alone = clock() - t0
    side.best_alone = min(side.best_alone, alone / n)


class Timing:
    """What time_sides gives: `times`, each side's best seconds per call (None where a side raised); `rounds`, each
    side's seconds per call in each round; `check`, the PeerCheck of every timed call: passed, failed (naming the side
    that failed first, its round and its call), or the side's exception ("peer failed while timed: ...; no ratio"),
    recorded for bench/faults.py and a failure counted for the command's exit status; `passed`, whether each
    side's every timed call passed (None where a side raised); and `faults`, each side's minor page faults of each
    timed call, in its own process (getrusage, read outside the clock; a batch timed under one reading gives its
    mean a call; None where a side raised)."""

    def __init__(self, times, rounds, check, passed=None, faults=None, ours_raised=False):
        self.times, self.rounds, self.check, self.faults = times, rounds, check, faults
        # orvane's own side (one not among the peers) raised: timing it again alone would raise too
        self.ours_raised = ours_raised
        self.passed = passed  # each side's own outcome: whether its every timed call passed (None where one raised)

    @property
    def ok(self):
        return bool(self.check)

    @property
    def raised(self):
        """Whether a side raised in the timing (no times then)."""
        return self.times is None

    def time(self, i=0):
        """Side i's best seconds per call, or None where a side raised (the timing's line says which)."""
        return None if self.times is None else self.times[i]

    def ratios(self, i, base=0):
        """Side i's time over side `base`'s, round by round."""
        return [t / t0 for t, t0 in zip(self.rounds[i], self.rounds[base])]


def _each(value, count, what):
    """`value` given once for every side, or one a side."""
    if isinstance(value, (list, tuple)):
        if len(value) != count:
            raise ValueError(f"time_sides: {len(value)} {what} for {count} sides")
        return list(value)
    return [value] * count


class _Raised(Exception):
    """A side's call raising in a timing: the exception's type and words, where it came (its round and call, or the
    untimed call it was), and whether it came in a timed call."""

    def __init__(self, error, where, timed):
        kind, words = (error if isinstance(error, tuple) else (type(error).__name__, str(error)))
        super().__init__((kind, words), where, timed)  # its arguments, so that it goes through a pipe whole
        self.type, self.words, self.where, self.timed = kind, words, where, timed


def peer_raised(label, peer_name, error, where=None, peer=True, timed=True):
    """The check of a timing in which a side raised: "peer failed while timed: LABEL: PEER's call timed in round R,
    call C raised TYPE: MESSAGE; no ratio" (orvane's own side: "orvane failed ..."; an untimed call, a warm-up or the
    call before a batch: "... failed in an untimed call: ..."), counted for the exit status and recorded as a timed
    failure (time_sides makes it; a command timing a peer by itself, global_vs_scipy.py, too). `error` is the
    exception, or a _Raised."""
    kind, words = (error.type, error.words) if isinstance(error, _Raised) else (type(error).__name__, str(error))
    who = "peer" if peer else "orvane"
    when = "while timed" if timed else "in an untimed call"
    said = f"{peer_name}'s {where} raised" if where else f"{peer_name} raised"
    return PeerCheck(label, False, f"{who} failed {when}: {label}: {said} {kind}: {words}; no ratio",
                     tolerance="no exception", distance=f"raised {kind}", kind="timed")


def _verdict(sides, label):
    """The PeerCheck of a timing that ran to its end: the side that failed first, or every side's calls checked. A
    failure is counted once, here, in the command's process: what a check counted in a side's own process is not."""
    failed = [s for s in sides if s.failure is not None]
    if failed:
        return min(failed, key=lambda s: s.failed_at).failed_check()
    return PeerCheck(label, True, f"peer checked: {label}: every timed call: " + "; ".join(s.said() for s in sides),
                     tolerance="every timed call checked", distance="0 failed")


# ---- each side in a process of its own ----------------------------------------------------------------------------
# A user's process runs one library's calls: its heap, its caches and the memory its last call freed are its own.
# Each side's calls therefore run in a process of their own, forked from the command's once its untimed checks are
# done, in which no call of the other side runs; the command's process sends each its rounds in turn (the sides still
# alternating, so that a load that comes and goes falls on all alike) and reads back its times and its checks'
# outcomes. A side's checks run in its own process, on its own results, as they return.


def _serve(side, conn, warmup, clock, primed):
    """A side's process: `warmup` untimed calls, then each round the command sends, then its outcome."""
    for call in range(1, warmup + 1):
        try:
            side.fn()
        except Exception as error:
            conn.send(("raised", _Raised(error, f"untimed warm-up call {call}", timed=False)))
            return
    conn.send(("ready",))
    while True:
        message = conn.recv()
        if message[0] == "end":
            conn.send(("end", side.outcome()))
            return
        _, round_, place, n = message
        try:
            if primed:
                try:
                    side.fn()
                except Exception as error:
                    raise _Raised(error, f"untimed call before its batch of round {round_}", timed=False) from None
            seconds = _timed(side, n, round_, clock, place)
        except _Raised as raised:
            conn.send(("raised", raised))
            return
        conn.send(("round", seconds))


def _trim_heap():
    """Returns the heap's free memory to the system (glibc's malloc_trim), so that a side's process starts as a fresh
    one does: its calls fault in what they take, and find again what their own earlier calls freed, not what the
    command's checks freed before the fork."""
    import ctypes
    with contextlib.suppress(OSError, AttributeError):
        ctypes.CDLL("libc.so.6").malloc_trim(0)


class _SideProcess:
    """A side's own process (forked) and the command's end of its pipe."""

    def __init__(self, side, others, warmup, clock, primed):
        import gc
        import multiprocessing
        self.side, self.ended = side, False
        sys.stdout.flush()
        sys.stderr.flush()
        ours, theirs = multiprocessing.Pipe()
        gc.freeze()  # the objects made before the fork are never scanned in the side's process, so stay shared
        pid = os.fork()
        if pid == 0:
            status = 1
            try:
                ours.close()
                for other in others:  # the other sides' calls and references are not this process's
                    if other is not side:
                        other.fn, other.references, other.held = None, [], None
                gc.collect()
                _trim_heap()
                _serve(side, theirs, warmup, clock, primed)
                status = 0
            except BaseException as error:  # an interrupt in a call is the caller's: it is raised there again
                with contextlib.suppress(BaseException):
                    theirs.send(("interrupted", type(error).__name__))
            finally:
                with contextlib.suppress(BaseException):  # what its checks printed
                    sys.stdout.flush()
                    sys.stderr.flush()
                os._exit(status)
        gc.unfreeze()
        theirs.close()
        self.pid, self.conn = pid, ours

    def ask(self, message=None):
        """Sends `message` (where given) and returns the side's answer; a process that ended without one is named."""
        if message is not None:
            self.conn.send(message)
        try:
            answer = self.conn.recv()
        except EOFError:
            self.end()
            raise _Raised(RuntimeError(f"its process ended without an answer ({self.status})"),
                          "process", timed=True) from None
        if answer[0] == "interrupted":  # KeyboardInterrupt, SystemExit: reaches the command unchanged
            import builtins
            kind = getattr(builtins, answer[1], None)
            raise kind() if isinstance(kind, type) and issubclass(kind, BaseException) else KeyboardInterrupt()
        return answer

    def end(self):
        """Waits for the process to end (killing it where it still runs) and keeps how it ended."""
        if self.ended:
            return
        self.conn.close()
        done, status = os.waitpid(self.pid, os.WNOHANG)
        if not done:
            os.kill(self.pid, 9)
            _, status = os.waitpid(self.pid, 0)
        self.ended = True
        self.status = (f"signal {os.WTERMSIG(status)}" if os.WIFSIGNALED(status)
                       else f"exit status {os.WEXITSTATUS(status)}")


def _run_rounds(sides, processes, repeat, inner):
    """The rounds: each side's batch in turn in its own process, the order reversed every other round. Returns the
    side that raised and its _Raised, or (None, None)."""
    for process in processes:
        try:
            answer = process.ask()
        except _Raised as raised:  # its process died before its first round
            return process.side, _Raised(("RuntimeError", raised.words), "untimed warm-up calls", timed=False)
        if answer[0] == "raised":
            return process.side, answer[1]
    count = len(sides)
    for k in range(repeat):
        for place, i in enumerate(range(count) if k % 2 == 0 else reversed(range(count))):
            side = sides[i]
            try:
                answer = processes[i].ask(("round", k + 1, place, inner[i]))
            except _Raised as raised:  # its process died in the round
                return side, _Raised(("RuntimeError", raised.words), f"call timed in round {k + 1}", timed=True)
            if answer[0] == "raised":
                return side, answer[1]
            seconds = answer[1] / inner[i]
            side.rounds.append(seconds)
            side.best = min(side.best, seconds)
    return None, None


def time_sides(fns, repeat, *, held, label, names, peers, inner=1, warmup=0, primed=False, clock=time.perf_counter,
               read=None, alone=None, labels=None):
    """Times `fns` side by side, each side's calls in a process of its own, every timed call's result checked as it
    returns, and returns a Timing.

    `repeat` rounds each time a batch of `inner` calls of each side in turn (one number, or one a side), the order
    reversed every other round so that a load that comes and goes falls on all alike, after `warmup` untimed calls
    of each; with `primed`, one untimed call of a side just before each of its batches, so that each timed call
    starts from the state its own previous call left. Each side's calls run in a process of their own, forked from
    the command's when the timing starts, in which no call of the other sides runs: what a side's calls change (its
    objects, its heap) stays in its process, and the command's objects are as they were before the timing. A side's
    best time per call is its best batch's over its calls; `clock` is wall time (time.process_time: the side's
    process's CPU time).

    `held`, one a side: what its timed results are held to (Same, Checked or Draws). `label`: the pair's label, under
    which the timing's check is recorded (`labels`, one a side, where a side's failure, or its exception, is recorded
    under its own). `names`: the sides' names, as the failure names them. `peers`: the indices of the peers' sides. A
    side raising (a peer's or orvane's) ends the timing: no times, and the check "peer failed while timed: LABEL:
    PEER's call timed in round R, call C raised TYPE: MESSAGE; no ratio" ("orvane failed ..." for orvane's side, "...
    failed in an untimed call: ..." for a warm-up or the call before a batch). `read`, one a side (or None): a
    function turning a side's result into values after its clock stops (a result object of the library's). `alone`,
    one a side (or None): for $ORVANE_BENCH_ALONE, a call doing one batch's work as a user's loop does it
    (harness_cost.py)."""
    count = len(fns)
    inner, read, alone = _each(inner, count, "batch sizes"), _each(read, count, "readers"), _each(alone, count,
                                                                                                  "loops")
    sides = [_Side(f, h, name, side_label, r, a, i in set(peers)) for i, (f, h, name, side_label, r, a) in enumerate(
        zip(fns, _each(held, count, "holds"), _each(names, count, "names"), _each(labels or label, count, "labels"),
            read, alone))]
    processes = []
    try:
        for side in sides:
            processes.append(_SideProcess(side, sides, warmup, clock, primed))
        raiser, raised = _run_rounds(sides, processes, repeat, inner)
        if raiser is not None:
            return Timing(None, [s.rounds for s in sides], peer_raised(raiser.label, raiser.name, raised,
                                                                       raised.where, raiser.peer, raised.timed),
                          ours_raised=not raiser.peer)
        for side, process in zip(sides, processes):
            side.take(process.ask(("end",))[1])
    finally:
        for process in processes:
            process.end()
    if ALONE_FILE:
        record_alone(label, [s.name for s in sides], [s.best_harness for s in sides], [s.best_alone for s in sides])
    return Timing([s.best for s in sides], [s.rounds for s in sides], _verdict(sides, label),
                  [s.failure is None for s in sides], [s.faults for s in sides])


def _numbers(value):
    if isinstance(value, (tuple, list)):
        return [float(v) for v in value]
    return [float(value)]


# The labels of the pairs whose check failed in this process, or whose peer raised while timed: a command ends with a
# non-zero status after its last row where there is one (exit_status), so that a script running it can tell.
_FAILED_PAIRS = []


def failed_pairs():
    """The labels of the pairs that failed their check (or whose peer raised while timed) so far, in order."""
    return list(_FAILED_PAIRS)


def exit_status(status=None):
    """The status a command exits with after its last row: `status` (main's own result) where it is non-zero, else
    1 where any pair failed its check, with a line on standard error naming them, else 0. Every comparison ends with
    `sys.exit(exit_status(main()))`."""
    if status:
        return status
    if not _FAILED_PAIRS:
        return 0
    named = "; ".join(dict.fromkeys(_FAILED_PAIRS))
    print(f"{len(_FAILED_PAIRS)} failed peer check(s), no ratio for: {named}", file=sys.stderr)
    return 1


CHECKS_ENV = "ORVANE_BENCH_CHECKS"


def record_check(label, ok, kind, tolerance=None, distance=None):
    """Appends one check's outcome, by its exact label, to the file named by $ORVANE_BENCH_CHECKS (bench/faults.py
    sets it, so that a fault run finds its check by label and not by reading the printed line); does nothing where
    it is unset. `kind` is "check", "timed" (the peer raised while timed) or "not compared"; `tolerance` and
    `distance` are the check's bound and how far apart the values were, each a text in the same terms (both
    absolute, or both relative), or None where the check has none."""
    path = os.environ.get(CHECKS_ENV)
    if not path:
        return
    import json
    with open(path, "a", encoding="utf-8") as out:
        out.write(json.dumps({"label": label, "ok": bool(ok), "kind": kind, "tolerance": tolerance,
                              "distance": distance}) + "\n")


class PeerCheck:
    """The outcome of checking a peer's value against orvane's, or a timing's timed calls: `ok`, and `line`, the
    sentence the benchmark prints (what was compared, and that it agrees within the tolerance, or why not). A check
    that fails is counted for the command's exit status (exit_status). `tolerance` and `distance` are the bound and
    how far apart the values were, as texts in the same terms, where the check has them; `kind` is "timed" for a
    peer that raised while timed; every check is recorded for a fault run (record_check)."""

    def __init__(self, label, ok, line, counted=True, tolerance=None, distance=None, kind="check"):
        self.label, self.ok, self.line = label, ok, line
        self.tolerance, self.distance, self.kind = tolerance, distance, kind if counted else "not compared"
        if not ok and counted:
            _FAILED_PAIRS.append(label)
        record_check(label, ok, self.kind, tolerance, distance)

    def __bool__(self):
        return self.ok


def check_peer(label, ours, peer, tolerance, what, peer_name="financepy"):
    """Checks a peer's value before it is timed: not NaN, not an error, and within `tolerance` of orvane's.

    `ours` and `peer` are numbers or sequences of numbers of the same length (`peer` may be a callable, called here
    with any exception caught as a failed check). `tolerance` is the largest absolute difference allowed, one number
    for every element or one per element; `what` says in words what it is (e.g. "4 standard errors, 0.17", or
    "a relative 1e-6"). Returns a PeerCheck whose line reads "peer checked: ..." when it passes and
    "peer check failed: ... no ratio" when it does not."""
    if callable(peer):
        peer, failed = call_peer_checked(label, peer, peer_name)
        if failed is not None:
            return failed
    try:
        mine, theirs = _numbers(ours), _numbers(peer)
    except (TypeError, ValueError) as error:
        return PeerCheck(label, False, f"peer check failed: {label}: {peer_name} returned {peer!r} ({error}); "
                                       "no ratio", tolerance=what, distance="not numbers")
    tolerances = _numbers(tolerance)
    if len(tolerances) == 1:
        tolerances = tolerances * len(mine)
    if len(tolerances) != len(mine):  # zip would leave the values past the last tolerance unchecked
        return PeerCheck(label, False, f"peer check failed: {label}: {len(tolerances)} tolerances for "
                                       f"{len(mine)} values; no ratio", tolerance=what,
                         distance=f"{len(tolerances)} tolerances for {len(mine)} values")
    def show(values):
        return " ".join(f"{v:.10g}" for v in values) if len(values) <= 6 else f"{len(values)} values"
    shown = show(theirs)
    if len(theirs) != len(mine):
        return PeerCheck(label, False, f"peer check failed: {label}: {peer_name} returned {len(theirs)} values "
                                       f"for orvane's {len(mine)}; no ratio", tolerance=what,
                         distance=f"{len(theirs)} values for {len(mine)}")
    if any(not math.isfinite(v) for v in theirs):
        return PeerCheck(label, False, f"peer check failed: {label}: {peer_name} returned {shown}, not a number; "
                                       "no ratio", tolerance=what, distance="not a number")
    worst = max(abs(a - b) for a, b in zip(mine, theirs))
    # the element that decides: the farthest in units of its own tolerance (a NaN of orvane's first); its distance
    # and tolerance are recorded, the distance both absolute and relative, as `what` may state the bound either way
    parts = [abs(a - b) / t if t > 0.0 else (0.0 if a == b else math.inf) for a, b, t in zip(mine, theirs, tolerances)]
    k = max(range(len(parts)), key=lambda i: parts[i] if parts[i] == parts[i] else math.inf)
    at = f" at element {k}" if len(mine) > 1 else ""
    apart = abs(mine[k] - theirs[k])
    distance = f"{apart:.3g}{at}" + (f" (a relative {apart / abs(mine[k]):.3g})" if mine[k] != 0.0 else "")
    bound = what if len(set(tolerances)) == 1 else f"{what}: {tolerances[k]:.2g}{at}"
    if not all(abs(a - b) <= t for a, b, t in zip(mine, theirs, tolerances)):  # a NaN of orvane's fails too
        return PeerCheck(label, False, f"peer check failed: {label}: {peer_name} {shown} against orvane "
                                       + show(mine) + f", apart by {worst:.3g}, more than {what}; no ratio",
                         tolerance=bound, distance=distance)
    return PeerCheck(label, True, f"peer checked: {label}: {peer_name} {shown} against orvane "
                                  + show(mine) + f": agrees within {what} (largest difference {worst:.2g})",
                     tolerance=bound, distance=distance)


def not_compared(label, why):
    """A pair that is not compared (a peer that is missing, a peer call known to return no value): no ratio, and
    not a failed check, so that it leaves the command's exit status alone. Its line reads "not compared: LABEL:
    WHY; no ratio"; a command prints it once."""
    return PeerCheck(label, False, f"not compared: {label}: {why}; no ratio", counted=False)


def normal_cdf(x):
    """The standard normal distribution function, for the closed forms a command computes itself."""
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def format_ratio(r):
    """A ratio as the benchmark page gives it: three significant figures, trailing zeros kept, so that a ratio near
    a range's edge reads as a place in that range ("1.00", not "1"; "0.930"); whole numbers from 999.5, which three
    figures round to 1000 (and would print as 1.00e+03)."""
    if r >= 999.5:
        return f"{r:.0f}"
    text = f"{r:#.3g}"
    return text[:-1] if text.endswith(".") else text


FIGURES_ENV = "ORVANE_BENCH_FIGURES"


def record_figure(label, ratio):
    """Appends one figure of this run, by its label, to the file named by $ORVANE_BENCH_FIGURES (bench/figures.py
    sets it to gather the runs of a command); does nothing where it is unset. A figure with no ratio (its peer
    failed its check) is recorded as null."""
    path = os.environ.get(FIGURES_ENV)
    if not path:
        return
    import json
    with open(path, "a", encoding="utf-8") as out:
        out.write(json.dumps({"script": Path(sys.argv[0]).name, "label": label,
                              "ratio": None if ratio is None else float(ratio)}) + "\n")


def shown_time(seconds, unit, spec):
    """A time in `unit`s (1e6: microseconds) as `spec` formats it, or "-" right-aligned to its width where there is
    none (a side that raised while timed)."""
    if seconds is None:
        width = "".join(c for c in spec.split(".")[0] if c.isdigit())
        return "-".rjust(int(width or 0))
    return format(seconds * unit, spec)


def ratio_text(peer_time, our_time, check=True, label=None):
    """A ratio of times as the benchmark page gives it (format_ratio), or "-" where the peer's check failed and no
    ratio is given. With `label`, the figure is also recorded for bench/figures.py (record_figure)."""
    if not check or peer_time is None or our_time is None:
        if label is not None:
            record_figure(label, None)
        return "-"
    r = peer_time / our_time
    if label is not None:
        record_figure(label, r)
    return format_ratio(r)


def figure_text(label, ratio):
    """An already computed ratio (None: no ratio) printed as ratio_text prints one, and recorded under `label`."""
    record_figure(label, ratio)
    return "-" if ratio is None else format_ratio(ratio)


def check_closed_form(label, estimate, std_error, closed, peer_name, closed_name, k=4.0):
    """Checks a Monte Carlo peer's estimate against the closed form it estimates: within k of the estimate's own
    standard errors (the estimate computed on enough paths that k standard errors are well below the bias to be
    caught). Returns a PeerCheck whose line reads "peer checked: ... agrees within ..." or
    "peer check failed: ... no ratio"."""
    try:
        estimate, std_error = float(estimate), float(std_error)
    except (TypeError, ValueError) as error:
        return PeerCheck(label, False, f"peer check failed: {label}: {peer_name} returned {estimate!r} ({error}); "
                                       "no ratio", tolerance=f"{k:g} standard errors", distance="not a number")
    if not (math.isfinite(estimate) and math.isfinite(std_error)):
        return PeerCheck(label, False, f"peer check failed: {label}: {peer_name} returned {estimate:.10g} "
                                       f"(standard error {std_error:.3g}), not a number; no ratio",
                         tolerance=f"{k:g} standard errors", distance="not a number")
    if std_error <= 0.0:  # k times it would hold the estimate to the closed form's last digit, or below it
        return PeerCheck(label, False, f"peer check failed: {label}: {peer_name} returned {estimate:.10g} with a "
                                       f"standard error of {std_error:.3g}: an estimate has a spread; no ratio",
                         tolerance=f"{k:g} standard errors", distance=f"a standard error of {std_error:.3g}")
    tol = k * std_error
    gap = abs(estimate - closed)
    fields = {"tolerance": f"{k:g} standard errors ({tol:.2g})", "distance": f"{gap:.2g}"}
    words = (f"{peer_name} {estimate:.6f} (standard error {std_error:.2g}) against {closed_name} {closed:.6f}, "
             f"apart by {gap:.2g} ({gap / abs(closed):.3%})")
    if not gap <= tol:  # a closed form that is not a number fails too
        return PeerCheck(label, False, f"peer check failed: {label}: {words}, more than {k:g} standard errors "
                                       f"({tol:.2g}); no ratio", **fields)
    return PeerCheck(label, True, f"peer checked: {label}: {words}: agrees within {k:g} standard errors ({tol:.2g})",
                     **fields)


def check_finite(label, arrays, peer_name, first=0):
    """Checks that a peer's output arrays hold numbers at every defined element (from index `first` of each, or
    from a per-array index where `first` is a sequence): a NaN anywhere in them fails the pair. Returns a
    PeerCheck."""
    import numpy as np
    arrays = list(arrays)
    firsts = list(first) if isinstance(first, (list, tuple)) else [first] * len(arrays)
    n = 0
    for k, (a, f) in enumerate(zip(arrays, firsts)):
        a = np.asarray(a, dtype=np.float64).reshape(-1)[f:]  # a flat index names the element of any shape
        n += a.size
        if a.size == 0:
            where = f" at output {k}" if len(arrays) > 1 else ""
            return PeerCheck(label, False, f"peer check failed: {label}: {peer_name} returned no value{where} "
                                           f"from element {f} on; no ratio", tolerance="finite",
                             distance=f"no value{where}")
        bad = np.flatnonzero(~np.isfinite(a))
        if bad.size:
            where = f"output {k}, " if len(arrays) > 1 else ""
            return PeerCheck(label, False, f"peer check failed: {label}: {peer_name} returned {a[bad[0]]} at "
                                           f"{where}element {bad[0] + f} ({bad.size} not a number); no ratio",
                             tolerance="finite", distance=f"{a[bad[0]]} at {where}element {bad[0] + f} "
                                                          f"({bad.size} not a number)")
    return PeerCheck(label, True, f"peer checked: {label}: {peer_name}'s {n} defined values are numbers: "
                                  "agrees within finiteness", tolerance="finite", distance="0 not a number")


def check_gap(label, peer, ours, gap, margin, peer_name, guards, relative=True, ours_name="orvane's"):
    """Checks a peer's number against orvane's `ours` moved by `gap`, the measured, deterministic gap between the two
    (the peer's less orvane's: a fraction of `ours` where `relative`, else in the number's own units), within
    `margin` of that gap either way (0 < margin < 1: a peer off by twice the gap fails, and so does one landing on
    orvane's value). `guards` says where the gap comes from ("the backcasts and stopping rules"). `label` names the
    pair and the number ("2,500 returns: alpha"), so that its failed line names the check. Returns a PeerCheck."""
    if not (math.isfinite(gap) and gap != 0.0 and 0.0 < margin < 1.0):
        raise ValueError(f"check_gap: a gap must be a number other than 0 and a margin in (0, 1), not {gap!r} and "
                         f"{margin!r}")
    unit = abs(ours) if relative else 1.0
    expected = ours + gap * unit
    kind = "relative gap" if relative else "gap"
    return check_against(label, peer, expected, margin * abs(gap) * unit,
                         f"{margin:g} of the gap ({margin * abs(gap) * unit:.2g})", peer_name,
                         f"{ours_name} {ours:.10g} moved by the measured {kind} {gap:+.4g} ({guards}),")


def check_each_within(label, peer, reference, bound, what, peer_name, reference_name):
    """Checks a peer's array element by element against a reference array the command computes itself: as many
    values, each a number and within a relative `bound` of its reference value (`what` says the bound in words).
    Returns a PeerCheck."""
    import numpy as np
    try:
        theirs = np.asarray(peer, dtype=np.float64).reshape(-1)
    except (TypeError, ValueError) as error:
        return failed_check(label, f"peer check failed: {label}: {peer_name} returned {peer!r} ({error}); no ratio",
                            what, "not numbers")
    reference = np.asarray(reference, dtype=np.float64).reshape(-1)
    if theirs.size != reference.size:
        return failed_check(label, f"peer check failed: {label}: {peer_name} returned {theirs.size} values for "
                                   f"the {reference.size} of {reference_name}; no ratio", what,
                            f"{theirs.size} values for {reference.size}")
    with np.errstate(divide="ignore", invalid="ignore"):
        apart = np.abs(theirs - reference) / np.abs(reference)
    bad = np.flatnonzero(~(apart <= bound))  # a NaN on either side fails
    words = f"{peer_name}'s {theirs.size} values against {reference_name}"
    largest = float(np.max(np.where(np.isnan(apart), np.inf, apart))) if apart.size else 0.0
    fields = {"tolerance": what, "distance": f"a relative {largest:.3g}"}  # `what` says the relative bound
    if bad.size:
        k = bad[0]
        return failed_check(label, f"peer check failed: {label}: {words}: {theirs[k]:.10g} against {reference[k]:.10g} "
                                   f"at element {k} ({bad.size} apart by more than {what}); no ratio", **fields)
    return PeerCheck(label, True, f"peer checked: {label}: {words}: agrees within {what} (largest relative "
                                  f"difference {apart.max() if apart.size else 0.0:.2g})", **fields)


@contextlib.contextmanager
def no_warnings():
    """Peers warn about their own deprecations; the tables should not."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        yield


@contextlib.contextmanager
def quiet():
    """No warnings and no printed banner (financepy prints one on import)."""
    with contextlib.redirect_stdout(io.StringIO()), no_warnings():
        yield


# ---- appended for the financepy comparisons ---------------------------------------------------------------------

def keep_freed_memory():
    """Sets glibc's allocator to keep the memory a call frees for the next call (mmap threshold 32 MiB, trim
    threshold 1 GiB) instead of returning large blocks to the system, where the next call would fault them in afresh.
    glibc otherwise decides this from the largest block the process has freed so far, so that the same call costs
    more or less in one run than in another by what ran before it. Returns the line a command prints to say so (or
    that it could not: not glibc)."""
    import ctypes
    try:
        libc = ctypes.CDLL("libc.so.6")
        ok = libc.mallopt(-3, 32 * 2 ** 20) == 1 and libc.mallopt(-1, 2 ** 30) == 1  # M_MMAP_THRESHOLD, M_TRIM
    except (OSError, AttributeError):
        ok = False
    if not ok:
        return "allocator: left as it is (not glibc): memory freed by a call may be returned to the system"
    return ("allocator: memory a call frees is kept for the next call of either side (glibc mmap threshold 32 MiB, "
            "trim threshold 1 GiB)")


ALLOCATOR_STATES = ("kept", "default")


def add_allocator_argument(parser):
    """--allocator kept|default: the allocator state the command times in (set_allocator)."""
    parser.add_argument("--allocator", choices=ALLOCATOR_STATES, default="kept",
                        help="kept: memory a call frees is kept for the next call (the page's figures); default: "
                             "glibc's own state, as in a user's process")


def set_allocator(state):
    """Puts the allocator in `state` before anything is allocated for the run: "kept", keep_freed_memory's, or
    "default", glibc's own; returns the line saying which."""
    if state == "kept":
        return keep_freed_memory() + " (--allocator kept)"
    if platform.libc_ver()[0] != "glibc":
        return "allocator: not glibc's malloc, its default state (--allocator default)"
    given = os.environ.get("GLIBC_TUNABLES", "")
    tunables = f"; GLIBC_TUNABLES={given} set" if "glibc.malloc." in given else ""
    return ("allocator: glibc's default state, as in a user's process (--allocator default): mmap threshold moved "
            f"by the blocks the process frees, freed memory returned to the system{tunables}")


def call_peer(fn, label, peer_name="financepy"):
    """(fn's result, None), or (None, the check line "peer check failed: LABEL: PEER raised ...; no ratio") where it
    raises: for a peer value computed before it is checked (call_peer_checked, its line)."""
    result, failed = call_peer_checked(label, fn, peer_name)
    return result, (None if failed is None else failed.line)


def failed_check(label, line, tolerance=None, distance=None):
    """A PeerCheck that failed, with its line (and its tolerance and distance, where it has them)."""
    return PeerCheck(label, False, line, tolerance=tolerance, distance=distance)


def check_against(label, value, reference, tolerance, what, peer_name, reference_name, relative_to=None):
    """Checks a peer's number against a reference that is not orvane's value (a closed form, an independent
    lattice): not NaN, not an error (`value` may be a callable) and within the absolute `tolerance`, which `what`
    says in words. Where `what` states a relative bound, `relative_to` is the value it is relative to, so that the
    recorded distance is relative too. Returns a PeerCheck."""
    if callable(value):
        value, line = call_peer(value, label, peer_name)
        if line:
            return failed_check(label, line, "no exception", "raised")
    try:
        value = float(value)
    except (TypeError, ValueError) as error:
        return failed_check(label, f"peer check failed: {label}: {peer_name} returned {value!r} ({error}); no ratio",
                            what, "not a number")
    if not math.isfinite(value):
        return failed_check(label, f"peer check failed: {label}: {peer_name} returned {value}, not a number; no ratio",
                            what, "not a number")
    gap = abs(value - reference)
    words = f"{peer_name} {value:.10g} against {reference_name} {reference:.10g}, apart by {gap:.2g}"
    if relative_to is not None:
        distance = f"a relative {gap / abs(relative_to):.3g}"
    else:  # `what` may state the bound either way: the distance both ways, where the reference is not zero
        distance = f"{gap:.3g}" + (f" (a relative {gap / abs(reference):.3g})" if reference != 0.0 else "")
    if not gap <= tolerance:  # a reference that is not a number fails too
        return PeerCheck(label, False, f"peer check failed: {label}: {words}, more than {what}; no ratio",
                         tolerance=what, distance=distance)
    return PeerCheck(label, True, f"peer checked: {label}: {words}: agrees within {what}", tolerance=what,
                     distance=distance)


def check_shifted(label, peer, value, gap, margin, peer_name, gap_name):
    """Checks a peer's number against orvane's `value` shifted by `gap`, the relative gap between the two methods
    (the peer's less orvane's, measured once), within `margin` of that gap either way: a peer off by more than
    that part of the gap fails. `gap_name` names what differs ("grids'", "weightings'"). Returns a PeerCheck."""
    expected = value * (1.0 + gap)
    tol = margin * abs(gap)
    return check_against(label, peer, expected, tol * abs(expected), f"a relative {tol:.2g} ({margin:g} of the gap)",
                         peer_name, f"orvane's {value:.10g} shifted by the {gap_name} measured relative gap {gap:.5g},",
                         relative_to=expected)


def _shown(values, spec=".10g"):
    return " ".join(f"{v:{spec}}" for v in values) if len(values) <= 6 else f"{len(values)} values"


def check_moved(label, peer, values, gaps, margin, peer_name, gap_name):
    """check_shifted for several numbers, with absolute gaps: each of a peer's numbers against orvane's value of that
    element moved by the element's own gap (`gaps`, the peer's less orvane's in the values' unit, measured once),
    within `margin` of that gap either way. A peer off by more than that part of any element's gap fails, so that
    one wrong by twice a gap fails whichever way it is wrong. `peer` may be a callable (called here, its exception a
    failed check); `gap_name` names what differs ("conventions'"). Returns a PeerCheck."""
    if callable(peer):
        peer, failed = call_peer_checked(label, peer, peer_name)
        if failed is not None:
            return failed
    try:
        mine, theirs, moves = _numbers(values), _numbers(peer), _numbers(gaps)
    except (TypeError, ValueError) as error:
        return failed_check(label, f"peer check failed: {label}: {peer_name} returned {peer!r} ({error}); no ratio",
                            f"{margin:g} of each element's gap", "not numbers")
    if not len(theirs) == len(mine) == len(moves):  # zip would leave the values past the shortest unchecked
        return failed_check(label, f"peer check failed: {label}: {peer_name} returned {len(theirs)} values for "
                                   f"orvane's {len(mine)} and {len(moves)} gaps; no ratio",
                            f"{margin:g} of each element's gap", f"{len(theirs)} values for {len(mine)}")
    if any(not math.isfinite(v) for v in theirs):
        return failed_check(label, f"peer check failed: {label}: {peer_name} returned {_shown(theirs)}, not a "
                                   "number; no ratio", f"{margin:g} of each element's gap", "not a number")
    offs = [abs(t - (m + g)) for m, t, g in zip(mine, theirs, moves)]
    # each difference in units of its own gap: the measure the margin bounds (a NaN of orvane's reads as NaN)
    parts = [o / abs(g) if g != 0.0 else (0.0 if o == 0.0 else math.inf) for o, g in zip(offs, moves)]
    worst = max(range(len(parts)), key=lambda k: parts[k] if parts[k] == parts[k] else math.inf)
    words = (f"{peer_name} {_shown(theirs)} against orvane {_shown(mine)} moved by the {gap_name} measured gaps "
             f"{_shown(moves, '+.5g')}")
    # in units of the deciding element's own gap, so that the tolerance and the distance are in the same terms
    fields = {"tolerance": f"{margin:g} of element {worst}'s gap ({margin * abs(moves[worst]):.2g})",
              "distance": f"{parts[worst]:.3g} of it ({offs[worst]:.3g})"}
    if not all(p <= margin for p in parts):
        return failed_check(label, f"peer check failed: {label}: {words}, apart from the moved value by "
                                   f"{offs[worst]:.3g} at element {worst}, {parts[worst]:.3g} of its gap, more than "
                                   f"{margin:g} of it; no ratio", **fields)
    return PeerCheck(label, True, f"peer checked: {label}: {words}: agrees within {margin:g} of each gap (largest "
                                  f"difference {offs[worst]:.2g}, {parts[worst]:.2g} of its gap, at element {worst})",
                     **fields)


def run_values(label, run, seeds, peer_name):
    """A Monte Carlo peer's estimate at each of `seeds`: `run(seed)` is its call as timed (its estimate, or a tuple
    whose first element is the estimate). Returns (the estimates, None), or (None, a failed PeerCheck) where a run
    raised or returned no number."""
    values = []
    for seed in seeds:
        value, line = call_peer(lambda: run(seed), label, peer_name)
        if line:
            return None, failed_check(label, line.replace("; no ratio", f" (seed {seed}); no ratio"), "no exception",
                                      f"raised at seed {seed}")
        try:
            value = float(value[0] if isinstance(value, (tuple, list)) else value)
        except (TypeError, ValueError) as error:
            return None, failed_check(label, f"peer check failed: {label}: {peer_name} returned {value!r} at seed "
                                             f"{seed} ({error}); no ratio", "a number", f"not a number at seed {seed}")
        if not math.isfinite(value):
            return None, failed_check(label, f"peer check failed: {label}: {peer_name} returned {value} at seed "
                                             f"{seed}, not a number; no ratio", "a number", f"{value} at seed {seed}")
        values.append(value)
    return values, None


def check_runs_against(label, run, seeds, closed, peer_name, closed_name, k=4.0, allowance=0.0, allowance_words=""):
    """Checks a Monte Carlo peer against the value it estimates: `run(seed)` is the peer's call as timed (its
    estimate, or a tuple whose first element is the estimate), made once for each of `seeds` (the timed seed first);
    their mean, with the standard error of that mean from the runs' own spread, must lie within k of those standard
    errors (plus `allowance`, for a bias the method has by design, which `allowance_words` names) of `closed`. A
    run that raises or returns no number fails the check. Returns a PeerCheck."""
    values, failed = run_values(label, run, seeds, peer_name)
    if failed is not None:
        return failed
    n = len(values)
    if n < 2:
        return failed_check(label, f"peer check failed: {label}: {n} run of {peer_name}: a standard error needs two; "
                                   "no ratio", f"{k:g} standard errors", f"{n} run")
    if len(set(values)) == 1:
        return failed_check(label, f"peer check failed: {label}: {peer_name} returned {values[0]:.10g} at each of "
                                   f"{n} seeds ({seeds[0]} on), the same value at every seed: it does not depend on "
                                   "its draws; no ratio", f"{k:g} standard errors", "a standard error of 0")
    mean = sum(values) / n
    std_error = math.sqrt(sum((v - mean) ** 2 for v in values) / (n - 1) / n)
    gap = abs(mean - closed)
    tol = k * std_error + allowance
    words = (f"{peer_name}, the mean of {n} runs (seeds {seeds[0]} on), {mean:.6f} (standard error {std_error:.2g}) "
             f"against {closed_name} {closed:.6f}, apart by {gap:.2g} ({gap / abs(closed):.3%})")
    within = f"{k:g} standard errors" + (f" plus {allowance_words}" if allowance else "") + f" ({tol:.2g})"
    fields = {"tolerance": within, "distance": f"{gap:.2g}"}
    if not gap <= tol:  # a closed form that is not a number fails too
        return failed_check(label, f"peer check failed: {label}: {words}, more than {within}; no ratio", **fields)
    return PeerCheck(label, True, f"peer checked: {label}: {words}: agrees within {within}", **fields)


def normal_quantile(p):
    """The standard normal quantile of p in (0, 1), by bisection on normal_cdf: for the bounds a check computes."""
    lo, hi = -40.0, 40.0
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if normal_cdf(mid) < p else (lo, mid)
    return 0.5 * (lo + hi)


def variance_ratio_bounds(runs, level):
    """The range that the sample variance of `runs` independent normal estimates, over their true variance, leaves
    with probability `level` (half below it, half above): the chi-square quantiles of runs - 1 degrees of freedom,
    over runs - 1, by Wilson and Hilferty's cube root (good to a part in a thousand for hundreds of runs)."""
    df = runs - 1
    c = 2.0 / (9.0 * df)
    z = normal_quantile(1.0 - level / 2.0)
    return (1.0 - c - z * math.sqrt(c)) ** 3, (1.0 - c + z * math.sqrt(c)) ** 3


def check_spread(label, run, seeds, stated_error, paths, peer_name, level=1e-6):
    """Checks that a Monte Carlo peer does the work it states: `run(seed)` is its call as timed, made once for each
    of `seeds`; `stated_error` is the standard error of one run on its stated `paths` paths, from the spread of its
    payoff the command computes itself. The paths that the runs' spread implies, paths x (stated_error / spread)^2,
    must lie in the range that len(seeds) runs on `paths` paths leave with probability `level`
    (variance_ratio_bounds): a peer on half its paths implies half of them, and one whose tolerance widens with its
    own spread would pass the check of its mean. Returns a PeerCheck."""
    values, failed = run_values(label, run, seeds, peer_name)
    if failed is not None:
        return failed
    n = len(values)
    if n < 3 or not stated_error > 0.0:
        raise ValueError(f"check_spread: {n} runs and a stated standard error of {stated_error!r}: a spread needs "
                         "three runs and a positive error")
    mean = sum(values) / n
    variance = sum((v - mean) ** 2 for v in values) / (n - 1)
    low, high = variance_ratio_bounds(n, level)
    implied = paths * stated_error ** 2 / variance if variance > 0.0 else math.inf
    least, most = paths / high, paths / low
    what = (f"the range {least:,.0f} to {most:,.0f} paths, outside which the spread of {n} runs on {paths:,} paths "
            f"puts them with probability {level:g}")
    words = (f"{peer_name}'s spread over {n} seeds ({seeds[0]} on), {math.sqrt(variance):.3g} a run, against the "
             f"standard error {stated_error:.3g} of {paths:,} paths: it implies {implied:,.0f} paths")
    if not least <= implied <= most:
        return PeerCheck(label, False, f"peer check failed: {label}: {words}, not in {what}; no ratio",
                         tolerance=what, distance=f"{implied:,.0f} paths")
    return PeerCheck(label, True, f"peer checked: {label}: {words}: agrees within {what}", tolerance=what,
                     distance=f"{implied:,.0f} paths")


def ks_distance(values, cdf, points=100_000):
    """The Kolmogorov-Smirnov distance between the draws `values` and the distribution function `cdf` (called on a
    NumPy array), read at up to `points` order statistics evenly spaced in rank (every one of a smaller sample):
    never above the distance over every draw, and within 1/points of it."""
    import numpy as np
    x = np.sort(np.asarray(values, dtype=np.float64).ravel())
    n = x.size
    ranks = np.unique(np.linspace(1, n, min(n, points)).round().astype(np.int64))
    f = np.asarray(cdf(x[ranks - 1]), dtype=np.float64)
    return float(max(np.max(ranks / n - f), np.max(f - (ranks - 1) / n)))


def ks_bound(n, level):
    """The distance that n independent draws from a distribution exceed with probability at most `level`
    (the Dvoretzky-Kiefer-Wolfowitz inequality with Massart's constant: P(D > e) <= 2 exp(-2 n e^2))."""
    return math.sqrt(math.log(2.0 / level) / (2.0 * n))


def normal_cdfs(x):
    """normal_cdf of each element of an array (a distribution check reads it at up to 100,000 points)."""
    import numpy as np
    return np.vectorize(normal_cdf, otypes=[float])(x)

def _of(name):
    return f" of {name}" if name else ""


def check_distribution(label, samples, cdf, distribution, peer_name, level=1e-6, names=None):
    """Checks that a peer's draws follow a distribution (`distribution` names it, `cdf` is its distribution
    function, called on a NumPy array): the Kolmogorov-Smirnov distance of each of `samples` (one array, or a list of
    arrays, e.g. one an asset, named by `names`: "asset 3") within the bound its size exceeds with probability
    level / (the number of samples) (ks_bound). This tells draws of another law with the same mean and variance
    (uniforms for normals) from the right ones, which a check of the two moments passes. Returns a PeerCheck for the
    sample farthest off, relative to its bound."""
    import numpy as np
    if not isinstance(samples, (list, tuple)):
        samples = [samples]
    names = names or [""] * len(samples)
    worst = None
    for sample, name in zip(samples, names):
        x = np.asarray(sample, dtype=np.float64).ravel()
        bad = x.size - int(np.count_nonzero(np.isfinite(x)))
        if x.size == 0 or bad:
            return PeerCheck(label, False, f"peer check failed: {label}: {peer_name}'s draws{_of(name)}: {bad} of "
                                           f"{x.size} not a number; no ratio", tolerance="finite",
                             distance=f"{bad} of {x.size} not a number")
        distance, bound = ks_distance(x, cdf), ks_bound(x.size, level / len(samples))
        if worst is None or distance / bound > worst[0] / worst[1]:
            worst = (distance, bound, x.size, name)
    distance, bound, n, name = worst
    each = f", the farthest of {len(samples)}" if len(samples) > 1 else ""
    return check_within(label, distance, bound, f"the bound {bound:.2g} that {n} draws exceed with probability "
                        f"{level / len(samples):.2g}", peer_name,
                        f"'s {n} draws{_of(name)}, Kolmogorov-Smirnov distance from {distribution}{each}")


def check_calls_differ(label, first, second, peer_name, allowed=1e-6):
    """Checks that two successive calls of a peer drew afresh: the share of the second call's values found anywhere
    in the first no more than `allowed` (two calls of continuous draws share a value by chance about n^2 / 2^53
    times: 0.01 for ten million doubles). A peer that returns one cached array shares them all, and so does one
    that restarts its stream on each call, shifted so that no value is at its former place. Returns a PeerCheck."""
    import numpy as np
    a = np.sort(np.asarray(first, dtype=np.float64).ravel())
    b = np.sort(np.asarray(second, dtype=np.float64).ravel())
    if a.size == 0 or b.size == 0:
        return PeerCheck(label, False, f"peer check failed: {label}: {peer_name} returned no value; no ratio",
                         tolerance=f"a share of {allowed:g} shared", distance="no value")
    at = np.minimum(np.searchsorted(a, b), a.size - 1)
    shared = int(np.count_nonzero(a[at] == b))
    words = f"{peer_name}'s second call shares {shared} of its {b.size} values with its first"
    fields = {"tolerance": f"a share of {allowed:g} shared", "distance": f"a share of {shared / b.size:.3g}"}
    if not shared <= allowed * b.size:
        return PeerCheck(label, False, f"peer check failed: {label}: {words} ({shared / b.size:.3g}), more than a "
                                       f"share of {allowed:g}: it repeats its draws; no ratio", **fields)
    return PeerCheck(label, True, f"peer checked: {label}: {words}: agrees within a share of {allowed:g}", **fields)


def check_estimates(label, estimates, std_errors, expected, peer_name, what, names=None, k=5.0):
    """Checks statistics a command estimates from a peer's output (each asset's volatility, each pair's
    correlation) against the values they estimate: each within k of its own standard error. `what` names the
    statistic, `names` each estimate ("asset 3"). Returns a PeerCheck whose line gives the estimate farthest off,
    in its standard errors."""
    import numpy as np
    est, err, exp = np.broadcast_arrays(*(np.atleast_1d(np.asarray(v, dtype=np.float64))
                                          for v in (estimates, std_errors, expected)))
    names = names or [""] * est.size
    bad = np.flatnonzero(~(np.isfinite(est) & np.isfinite(err) & np.isfinite(exp)))
    if bad.size:
        i = int(bad[0])
        return PeerCheck(label, False, f"peer check failed: {label}: {peer_name}'s {what}{_of(names[i])} "
                                       f"{est[i]:.6g} (standard error {err[i]:.3g}) against {exp[i]:.6g}: not a "
                                       "number; no ratio", tolerance=f"{k:g} standard errors",
                             distance=f"not a number{_of(names[i])}")
    if np.any(err <= 0.0):  # k times it would hold the estimate to the expected value's last digit
        i = int(np.flatnonzero(err <= 0.0)[0])
        return PeerCheck(label, False, f"peer check failed: {label}: {peer_name}'s {what}{_of(names[i])} "
                                       f"{est[i]:.6g} has a standard error of {err[i]:.3g}: an estimate has a "
                                       "spread; no ratio", tolerance=f"{k:g} standard errors",
                             distance=f"a standard error of {err[i]:.3g}{_of(names[i])}")
    z = np.abs(est - exp) / err
    i = int(np.argmax(z))
    each = f", the farthest of {est.size}" if est.size > 1 else ""
    words = (f"{peer_name}'s {what}{_of(names[i])}, {est[i]:.6g} (standard error {err[i]:.2g}), against "
             f"{exp[i]:.6g}, {z[i]:.1f} standard errors apart{each}")
    fields = {"tolerance": f"{k:g} standard errors ({k * err[i]:.2g})",
              "distance": f"{z[i]:.3g} standard errors ({abs(est[i] - exp[i]):.2g}){_of(names[i])}"}
    if not z[i] <= k:
        return PeerCheck(label, False, f"peer check failed: {label}: {words}, more than {k:g}; no ratio", **fields)
    return PeerCheck(label, True, f"peer checked: {label}: {words}: agrees within {k:g} standard errors", **fields)

def call_peer_checked(label, fn, peer_name):
    """Calls a peer once, before it is checked and timed: (its result, None), or (None, a failed PeerCheck whose line
    reads "peer check failed: LABEL: PEER raised TYPE: MESSAGE; no ratio") where it raised."""
    try:
        return fn(), None
    except Exception as error:  # the peer's failure is a result to report, not to raise
        return None, PeerCheck(label, False, f"peer check failed: {label}: {peer_name} raised "
                                             f"{type(error).__name__}: {error}; no ratio",
                               tolerance="no exception", distance=f"raised {type(error).__name__}")


def check_within(label, difference, bound, what, peer_name, compared="", relative=False, unit=""):
    """Checks a measure of difference the command computes itself (a relative difference, a count of unequal
    values, a z-score): the pair passes where `difference` is a number no greater than `bound`. `what` says the
    bound in words ("a relative 1e-12"), `compared` what was compared ("'s 999,981 values against orvane's").
    Returns a PeerCheck whose line reads "peer checked: ... agrees within ..." or "peer check failed: ...; no
    ratio". With `relative`, the difference is a relative one, and its recorded distance says so, as `what` does;
    `unit` follows the recorded distance where the bound has one (" standard errors").
    """
    subject = f"{label}: {peer_name}{compared}"
    terms = "a relative " if relative else ""
    try:
        difference = float(difference)
    except (TypeError, ValueError) as error:
        return PeerCheck(label, False, f"peer check failed: {subject}: no measure of the difference ({error}); "
                                       "no ratio", tolerance=what, distance="no measure")
    if not math.isfinite(difference):
        return PeerCheck(label, False, f"peer check failed: {subject}: the difference is {difference}, not a "
                                       "number; no ratio", tolerance=what, distance=f"{difference}")
    if difference > bound:
        return PeerCheck(label, False, f"peer check failed: {subject}, apart by {difference:.3g}, more than "
                                       f"{what}; no ratio", tolerance=what, distance=f"{terms}{difference:.3g}{unit}")
    return PeerCheck(label, True, f"peer checked: {subject}: agrees within {what} (largest difference "
                                  f"{difference:.2g})", tolerance=what, distance=f"{terms}{difference:.2g}{unit}")


def check_all(label, checks):
    """Makes a pair's checks in turn, each a callable returning a PeerCheck (so that a later check runs only on what
    the earlier ones passed): the first that fails, or, where all pass, one PeerCheck whose line joins what each
    agreed within ("peer checked: LABEL: ...; ...")."""
    prefix = f"peer checked: {label}: "
    parts, tolerances, distances = [], [], []
    for make in checks:
        check = make()
        if not check:
            return check
        parts.append(check.line[len(prefix):] if check.line.startswith(prefix) else check.line)
        if check.tolerance is not None:
            tolerances.append(check.tolerance)
            distances.append(check.distance or "-")
    return PeerCheck(label, True, prefix + "; ".join(parts), tolerance="; ".join(tolerances) or None,
                     distance="; ".join(distances) or None)


def check_same_values(label, ours, theirs, peer_name, compared=""):
    """Checks a peer's array against orvane's where the two compute the same numbers by the same arithmetic: the
    same shape, every element a number (check_finite) and every element equal (check_within, bound 0). `compared`
    says what was compared ("'s points against orvane's"). Returns a PeerCheck."""
    import numpy as np
    try:
        mine, other = np.asarray(ours, dtype=np.float64), np.asarray(theirs, dtype=np.float64)
    except (TypeError, ValueError) as error:
        return failed_check(label, f"peer check failed: {label}: {peer_name} returned no array of numbers ({error}); "
                                   "no ratio", "0 (the same values)", "not numbers")
    if mine.shape != other.shape:
        return failed_check(label, f"peer check failed: {label}: {peer_name} returned shape {other.shape} for "
                                   f"orvane's {mine.shape}; no ratio", "0 (the same values)",
                            f"shape {other.shape} for {mine.shape}")
    return check_all(label, [lambda: check_finite(label, [other], peer_name),
                             lambda: check_within(label, np.max(np.abs(mine - other)), 0.0, "0 (the same values)",
                                                  peer_name, compared)])


def value_gap(values, points, fun):
    """The largest gap between reported values and `fun` recomputed at their points (one point a value), relative
    to max(1, |value|): NaN where a value or a recomputed one is not a number."""
    import numpy as np
    values = np.asarray(values, dtype=np.float64).reshape(-1)
    points = list(points)
    if len(points) != values.size:
        raise ValueError(f"{values.size} values for {len(points)} points")
    recomputed = np.array([float(fun(np.asarray(p, dtype=np.float64))) for p in points])
    return float(np.max(np.abs(values - recomputed) / np.maximum(1.0, np.abs(values))))


def check_values_at_points(label, values, points, fun, peer_name, rtol=1e-12):
    """Checks that a peer's reported values are its objective `fun` at its reported points, recomputed here (one
    point a value): apart by at most `rtol` of max(1, |value|) (value_gap), the rounding of the same terms summed in
    another order, so that a value that is not its point's fails. Returns a PeerCheck."""
    points = list(points)
    try:
        gap = value_gap(values, points, fun)
    except (TypeError, ValueError) as error:
        return failed_check(label, f"peer check failed: {label}: {peer_name}'s values against its points: {error}; "
                                   "no ratio", f"a relative {rtol:g} of max(1, |f|)", "no measure")
    compared = ("'s reported value against its objective recomputed at its point" if len(points) == 1 else
                f"'s {len(points)} reported values against its objective recomputed at each one's point")
    return check_within(label, gap, rtol, f"a relative {rtol:g} of max(1, |f|) (the value at its point)", peer_name,
                        compared, relative=True)


def constraint_violation(x, bounds=None, constraints=()):
    """The most point `x` breaks its bounds (one (low, high) pair a coordinate, None for no bound) or its constraints
    (as scipy.optimize.minimize takes them: dicts whose "fun" of x an "eq" constraint holds at 0 and an "ineq" one
    at 0 or above): 0 for a feasible point, NaN where x or a constraint's value is not a number."""
    import numpy as np
    x = np.asarray(x, dtype=np.float64).reshape(-1)
    parts = [np.zeros(1)]
    if bounds is not None:
        if len(bounds) != x.size:
            raise ValueError(f"a point of {x.size} coordinates for {len(bounds)} bounds")
        low = np.array([-np.inf if lo is None else lo for lo, _ in bounds], dtype=np.float64)
        high = np.array([np.inf if hi is None else hi for _, hi in bounds], dtype=np.float64)
        parts += [low - x, x - high]
    for constraint in constraints or ():
        value = np.asarray(constraint["fun"](x), dtype=np.float64).reshape(-1)
        parts.append(np.abs(value) if constraint["type"] == "eq" else -value)
    return float(np.max(np.concatenate(parts)))  # np.max, not max(): a NaN anywhere is the answer


def check_feasible(label, x, bounds, constraints, tolerance, peer_name):
    """Checks that a peer's point keeps its bounds and constraints within `tolerance` (constraint_violation).
    Returns a PeerCheck."""
    try:
        violation = constraint_violation(x, bounds, constraints)
    except (TypeError, ValueError) as error:
        return failed_check(label, f"peer check failed: {label}: {peer_name}'s point against its bounds: {error}; "
                                   "no ratio", f"{tolerance:g} (the feasibility tolerance)", "no measure")
    return check_within(label, violation, tolerance, f"{tolerance:g} (the feasibility tolerance)", peer_name,
                        "'s point against its bounds and constraints")


def minimum_fault(result, fun, bounds=None, constraints=(), feasibility=1e-8, rtol=1e-12):
    """What makes a minimiser's result (.x, .fun) unfit to compare, in words ('' where nothing does): its point or
    value not numbers, its value not `fun` at its point (value_gap above `rtol`), or its point breaking its bounds
    or constraints by more than `feasibility` (constraint_violation). For orvane's own result, whose fault is no
    peer's: check_minimum checks the peer's."""
    import numpy as np
    x = np.atleast_1d(np.asarray(result.x, dtype=np.float64))
    f = float(result.fun)
    if not (math.isfinite(f) and np.all(np.isfinite(x))):
        return f"its value {f} or its point is not a number"
    gap = value_gap([f], [x], fun)
    if not gap <= rtol:
        return f"its value {f:.10g} is not its objective at its point (apart by a relative {gap:.3g})"
    violation = constraint_violation(x, bounds, constraints)
    if not violation <= feasibility:
        return f"its point breaks its bounds or constraints by {violation:.3g}, more than {feasibility:g}"
    return ""


PROBE_STEP = 1e-6  # relative to max(1, |x_i|): small enough that the slope found is the gradient's
# The steepest descent a claimed minimum may show: every default stopping rule of these methods stops far below it
# (BFGS at a gradient of 1e-5; Nelder-Mead with its points and values within 1e-4, slopes of order 1 at most); a
# point short of a minimum by any way shows the slope of its objective there (hundreds at a Rosenbrock start)
MAX_SLOPE = 1.0


def probe_descent(fun, x, value, bounds=None, step=PROBE_STEP):
    """The steepest descent a step of `step` max(1, |x_i|) along one coordinate, either way and within `bounds`,
    finds from `value` at `x`: how much it lowers `fun`, over the step's length (0 where no step lowers it). At a
    minimum it is about the gradient, 0; at a point that is none, the slope there. NaN where a probed value is not a
    number."""
    import numpy as np
    x = np.asarray(x, dtype=np.float64).reshape(-1)
    most = 0.0
    for i in range(x.size):
        low, high = (None, None) if bounds is None else bounds[i]
        for sign in (1.0, -1.0):
            probe = x.copy()
            probe[i] += sign * step * max(1.0, abs(x[i]))
            if (low is not None and probe[i] < low) or (high is not None and probe[i] > high):
                continue
            lowered = (value - float(fun(probe))) / abs(probe[i] - x[i])
            if not math.isfinite(lowered):
                return math.nan
            most = max(most, lowered)
    return most


def check_minimum(label, ours, theirs, fun, bounds=None, constraints=(), atol=1e-6, rtol=1e-6, feasibility=1e-8,
                  peer_name="SciPy"):
    """Checks a peer's minimisation result against orvane's (each with .x, .fun and .success): the peer's point and
    value numbers (check_finite), its value its objective at its point (check_values_at_points), its point within its
    bounds and constraints to `feasibility` (check_feasible); and where both sides report success, the same minimum:
    values within atol + rtol |f_peer|. Where one side alone reports success at a value above the other side's (by more
    than atol + rtol |f_other|), no step along a coordinate may find a descent steeper than MAX_SLOPE from its point
    (probe_descent): a local minimum passes, a peer that returns its start with success fails. Returns (the
    PeerCheck, the row's mark): "" for the same minimum, "*" where one side did not report success (the two did
    different work; the pair passes on the rest), None where the check failed."""
    import numpy as np
    try:
        x, f = np.atleast_1d(np.asarray(theirs.x, dtype=np.float64)), float(theirs.fun)
    except (TypeError, ValueError) as error:
        return failed_check(label, f"peer check failed: {label}: {peer_name} returned the point {theirs.x!r} and "
                                   f"the value {theirs.fun!r} ({error}); no ratio", "finite", "not numbers"), None
    both = bool(ours.success) and bool(theirs.success)

    def same_minimum():
        if not both:
            who = " and ".join(name for name, r in ((peer_name, theirs), ("orvane", ours)) if not r.success)
            if not (ours.success or theirs.success):
                return PeerCheck(label, True, f"peer checked: {label}: {who} did not report success: marked *, the "
                                              "two did different work")
            claimant, claimed_x, claimed, other = ((peer_name, x, f, float(ours.fun)) if theirs.success else
                                                   ("orvane", np.atleast_1d(ours.x), float(ours.fun), f))
            if claimed <= other + atol + rtol * abs(other):
                return PeerCheck(label, True, f"peer checked: {label}: {who} did not report success: marked *, the "
                                              f"two did different work; {claimant} reports success at {claimed:.6g}, "
                                              f"no higher than the other side's {other:.6g}")
            if constraints:  # a coordinate step leaves the constraints: no probe tells a constrained minimum
                return failed_check(label, f"peer check failed: {label}: {claimant} reports success at "
                                           f"{claimed:.6g}, above the other side's {other:.6g}, under constraints "
                                           "that no coordinate probe keeps; no ratio", "no constraints",
                                   "constrained")
            descent = probe_descent(fun, claimed_x, claimed, bounds)
            return check_within(label, descent, MAX_SLOPE, f"a slope of {MAX_SLOPE:g} (a claimed minimum's descent)",
                                peer_name, f"'s row: {who} did not report success (marked *, the two did different "
                                f"work); {claimant} reports success at {claimed:.6g}, above the other side's "
                                f"{other:.6g}: the steepest descent a step of {PROBE_STEP:g} of a coordinate finds "
                                "from its point")
        apart = float(np.max(np.abs(x - np.atleast_1d(ours.x)))) if np.size(ours.x) == x.size else math.nan
        return check_within(label, abs(float(ours.fun) - f), atol + rtol * abs(f),
                            f"{atol:g} + {rtol:g} |f| = {atol + rtol * abs(f):.3g} (the same minimum)", peer_name,
                            f"'s minimum {f:.6g} against orvane's {float(ours.fun):.6g} (both report success; "
                            f"their points {apart:.2g} apart)")

    feasible = [lambda: check_feasible(label, x, bounds, constraints, feasibility, peer_name)] \
        if bounds is not None or constraints else []
    check = check_all(label, [lambda: check_finite(label, [x, [f]], peer_name),
                              lambda: check_values_at_points(label, [f], [x], fun, peer_name),
                              *feasible, same_minimum])
    return check, (("" if both else "*") if check else None)
