"""The README's first example runs exactly as shown and prints what the README
says it prints, so the two cannot drift apart."""
import os
import re
import subprocess
import sys
from pathlib import Path

import orvane

README = Path(__file__).resolve().parents[2] / "README.md"
FENCE = re.compile(r"^```(\w*)\n(.*?)^```$", re.M | re.S)
NUMBER = re.compile(r"-?\d[\d,]*(?:\.\d+)?")


def first_example():
    """The README's first python block and the text block right after it (None without one)."""
    blocks = [(m.group(1), m.group(2)) for m in FENCE.finditer(README.read_text(encoding="utf-8"))]
    starts = [i for i, (language, _) in enumerate(blocks) if language == "python"]
    assert starts, "the README shows no python example"
    i = starts[0]
    shown = blocks[i + 1][1] if i + 1 < len(blocks) and blocks[i + 1][0] == "text" else None
    return blocks[i][1], shown


def run_as_a_user_would(code, tmp_path):
    """The code in a fresh interpreter that finds the module under test, from an empty directory."""
    module_dir = os.path.dirname(orvane.__file__)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [module_dir, os.environ.get("PYTHONPATH")])))
    done = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, env=env, capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


def value(number):
    return float(number.replace(",", ""))


def last_digit(number):
    """One unit in the last digit shown: 0.01 for "-72,491.40", 1 for "7"."""
    return 10.0 ** -len(number.split(".")[1]) if "." in number else 1.0


def test_the_first_example_prints_what_the_readme_shows(tmp_path):
    code, shown = first_example()
    printed = run_as_a_user_would(code, tmp_path)
    assert shown is not None, "the README shows no output after its first example"
    # The words must match exactly; each number to one unit in the last digit the README shows, so that a
    # rounding of the last digit does not fail the test while any real change in a figure does.
    assert NUMBER.sub("#", printed) == NUMBER.sub("#", shown), printed
    for expected, got in zip(NUMBER.findall(shown), NUMBER.findall(printed)):
        assert abs(value(got) - value(expected)) <= last_digit(expected) * (1 + 1e-9), (expected, got)
