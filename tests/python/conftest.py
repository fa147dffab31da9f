import os
import sys

import pytest

import interrupting


def pytest_configure(config):
    # before output capture: a Ctrl-C test whose call never stops ends the run with its traceback here
    interrupting.traceback_fd = os.dup(sys.stderr.fileno())


def pytest_unconfigure(config):
    os.close(interrupting.traceback_fd)
    interrupting.traceback_fd = None


@pytest.fixture(scope="session")
def testing():
    """The test-only hooks module, built beside the package for the tests."""
    return pytest.importorskip("_orvane_testing")
