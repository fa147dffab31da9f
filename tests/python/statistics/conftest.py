import re

import pytest

import orvane


@pytest.fixture
def located():
    """A core refusal: OrvaneError whose text is the core message after "file:line: "."""
    def check(message):
        return pytest.raises(orvane.OrvaneError, match=r"^core/[\w/]+\.cpp:\d+: " + re.escape(message) + "$")
    return check
