import pytest


@pytest.fixture(scope="session")
def testing():
    """The test-only hooks module, built beside the package for the tests."""
    return pytest.importorskip("_orvane_testing")
