"""Ctrl-C during long work: a real SIGINT, sent from another process.

A Python thread cannot send it at the right moment: it would wait for the lock
that the long call holds.

The run may have started with SIGINT ignored (a test command in the background
of a script), where the signal would interrupt nothing: the call runs under
Python's own handler, and the previous one comes back afterwards. No wait is
open-ended. A signal that did not end the call is sent again; a call that never
looks at it holds the lock that every other way to stop it needs, so after
HANG_SECONDS the whole run ends, with a traceback of the call.
"""
import contextlib
import faulthandler
import os
import signal
import subprocess
import sys
import time

import pytest

# Seconds from the first signal to the end of a run whose call never stops.
HANG_SECONDS = 60.0
# Seconds between two further signals, once the first one came too late.
RESEND_SECONDS = 0.5
# The descriptor the hang's traceback goes to. pytest captures stderr into a file
# that dies with the run, so conftest.py keeps a copy of the real one here.
traceback_fd = None


def assert_interrupted(call, delay=0.2, within=1.0):
    """Runs `call` and sends this process SIGINT `delay` seconds later.

    The call must end with KeyboardInterrupt no later than `within` seconds
    after the signal; a call that ends first is a fault of the test (make the
    work longer), reported as such.
    """
    with _python_sigint_handler():
        elapsed, interrupted = _run_with_killer(call, delay, within)
    if not interrupted:
        pytest.fail(f"the call ended after {elapsed:.2f} s without an interrupt: make it longer than {delay} s")
    assert elapsed < delay + within, f"KeyboardInterrupt came {elapsed - delay:.2f} s after SIGINT"


@contextlib.contextmanager
def _python_sigint_handler():
    """SIGINT raises KeyboardInterrupt inside the block, whatever the process inherited."""
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        yield
    finally:
        signal.signal(signal.SIGINT, previous)


def _run_with_killer(call, delay, within):
    """Seconds from the start of `call` to its end, and whether it ended with KeyboardInterrupt."""
    pid = os.getpid()
    # The killer starts counting only when told, so that its own start-up costs the call nothing. It runs in a
    # group of its own, so that stopping it stops its sleeps too; it stops by itself once this process is gone.
    killer = subprocess.Popen(["sh", "-c", f"read go || exit 0; sleep {delay}; kill -INT {pid}; sleep {within}; "
                                           f"while kill -INT {pid}; do sleep {RESEND_SECONDS}; done"],
                              stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    interrupted = False
    try:
        faulthandler.dump_traceback_later(delay + within + HANG_SECONDS, exit=True,
                                          file=sys.stderr if traceback_fd is None else traceback_fd)
        killer.stdin.write(b"go\n")
        killer.stdin.flush()
        started = time.monotonic()
        try:
            try:
                call()
            except KeyboardInterrupt:
                interrupted = True
            # A signal sent again while the first interrupt unwound waits for the next call to raise: this one,
            # inside the block that catches it (outside, it would end the whole test run).
            ended = time.monotonic()
        except KeyboardInterrupt:
            interrupted = True  # a signal sent again while the first interrupt was being handled
            ended = time.monotonic()
    finally:
        _to_the_end(lambda: _stop(killer))
    return ended - started, interrupted


def _stop(killer):
    faulthandler.cancel_dump_traceback_later()
    if killer.returncode is None:
        try:
            os.killpg(killer.pid, signal.SIGKILL)  # not SIGTERM: the killer may have inherited it ignored
        except ProcessLookupError:
            pass
        killer.wait()
    killer.stdin.close()
    # A signal landing after the call ended must not escape into the test run: one sent before the killer
    # ended may still wait for the next bytecode to raise.
    deadline = time.monotonic() + 0.05
    while time.monotonic() < deadline:
        time.sleep(0.001)


def _to_the_end(step):
    """Runs `step` to its end: a KeyboardInterrupt from a signal still on its way starts it again."""
    while True:
        try:
            return step()
        except KeyboardInterrupt:
            pass
