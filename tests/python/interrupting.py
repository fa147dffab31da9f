"""Ctrl-C during long work: a real SIGINT, sent from another process.

A Python thread cannot send it at the right moment: it would wait for the lock
that the long call holds.
"""
import os
import subprocess
import time

import pytest


def assert_interrupted(call, delay=0.2, within=1.0):
    """Runs `call` and sends this process SIGINT `delay` seconds later.

    The call must end with KeyboardInterrupt no later than `within` seconds
    after the signal; a call that ends first is a fault of the test (make the
    work longer), reported as such.
    """
    killer = subprocess.Popen(["sh", "-c", f"sleep {delay}; kill -INT {os.getpid()}"])
    started = time.monotonic()
    interrupted_after = None
    try:
        try:
            call()
        except KeyboardInterrupt:
            interrupted_after = time.monotonic() - started
    finally:
        # a signal landing after the call ended must not escape into the test run
        try:
            killer.wait()
            deadline = time.monotonic() + 0.05
            while time.monotonic() < deadline:
                pass
        except KeyboardInterrupt:
            pass
    if interrupted_after is None:
        pytest.fail(f"the call ended after {time.monotonic() - started:.2f} s without an interrupt: "
                    f"make it longer than {delay} s")
    assert interrupted_after < delay + within, f"KeyboardInterrupt came {interrupted_after - delay:.2f} s after SIGINT"
