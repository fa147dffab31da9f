"""What a size the memory budget refuses says (what was asked for and how much room there was), and the child
interpreters that try sizes under limits of their own."""
import json
import os
import re
import subprocess
import sys

import pytest

import orvane

SIZE = r"\d+ bytes( \(\d+\.\d [KMGTPE]iB\))?"
# what the budget checks on top of every size, named apart from it
ALLOWANCE = " and a 1 MiB allowance for page rounding and small objects"


def refused_for(purpose):
    """An anchored pattern for the MemoryError message of a refused size for `purpose`."""
    return (rf"^requested ({SIZE}|more bytes than a size can count) for {re.escape(purpose)}{re.escape(ALLOWANCE)}; "
            rf"about {SIZE} available$")


def assert_draws_refused(call, message, detailed=True):
    """`call` refuses a batch draw with `message` exactly, as an OrvaneError that is also a MemoryError; `detailed`:
    raised from the memory budget's MemoryError, which gives the bytes asked for and the memory available (an
    overflowing count has no such cause)."""
    with pytest.raises(MemoryError) as caught:
        call()
    error = caught.value
    assert isinstance(error, orvane.OrvaneError)
    assert str(error) == message
    if detailed:
        assert type(error.__cause__) is MemoryError
        assert re.match(refused_for("the draws"), str(error.__cause__)), error.__cause__
    else:
        assert error.__cause__ is None


def status(key):
    """A byte count from /proc/self/status ("VmSize", "VmPeak", "VmData")."""
    for line in open("/proc/self/status"):
        if line.startswith(key + ":"):
            return int(line.split()[1]) * 1024
    raise KeyError(key)


def run_child(code):
    """The JSON a child interpreter running `code` prints last; the child sees this process's import path."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout.splitlines()[-1])
