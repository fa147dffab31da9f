"""Chart outputs the memory cannot hold are refused with MemoryError, naming their length and the room."""
import re
import sys

import pytest

from memory_refusal import refused_for, run_child

pytestmark = pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc/self/status")

# In a child with 32 MiB of room under RLIMIT_AS, past a 64 MiB series of 2^23 bars made before the limit
# (read in place by the indicators, one array passed for every input): each output of as many values is
# refused before it maps anything, and a short series is still computed.
CHILD = r"""
import json, resource
import numpy as np
from memory_refusal import status
from orvane import chart

MiB = 1 << 20
bars = np.full(1 << 23, 100.0)
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (status("VmSize") + 32 * MiB, hard))
peak = status("VmPeak")
try:
    eval(call)
    outcome = "computed"
except MemoryError as e:
    outcome = "MemoryError: " + str(e)
except Exception as e:
    outcome = type(e).__name__ + ": " + str(e)
short = chart.sma(bars[:10], 3).values[-1]
print(json.dumps([outcome, status("VmPeak") - peak, short]))
"""


@pytest.mark.parametrize("call", [
    "chart.sma(bars, 5)",
    "chart.bollinger_bands(bars, 20)",
    "chart.volume_bars(bars, bars, bars, bars, bars)",
    "chart.atr(bars, bars, bars, 14)",
])
def test_an_output_past_the_room_is_a_memory_error_naming_its_length(call):
    outcome, growth, short = run_child(f"call = {call!r}\n" + CHILD)
    assert outcome.startswith("MemoryError: "), outcome
    assert re.match(refused_for("a chart output of 8388608 values"), outcome[len("MemoryError: "):]), outcome
    assert growth < 16 << 20
    assert short == 100.0
