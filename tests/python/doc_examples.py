"""The examples a page of the docs shows, run as a reader would run them.

An example is a ```python block followed by the ```text block of what it
prints and, where it also prints on standard error, the ```pytb block of
that. The printed text must match the shown one: words exactly, each number
to one unit in the last digit shown (of its mantissa, where it has an
exponent: 6.36e-156 to 1e-158), and "..." in the shown text stands for any
run of characters (a long figure or message cut short). A figure cut short
keeps a true prefix of what runs print: "-0.016791..." stands for
-0.0167913..., never a rounded -0.0168..."""
import os
import re
import subprocess
import sys
from pathlib import Path

import orvane

ROOT = Path(__file__).resolve().parents[2]
FENCE = re.compile(r"^```(\w*)\n(.*?)^```$", re.M | re.S)
NUMBER = re.compile(r"-?\d[\d,]*(?:\.\d+)?(?:e[-+]?\d+)?")
ELLIPSIS = "..."


class Example:
    def __init__(self, page, line, code, shown, shown_stderr=None):
        self.page, self.line, self.code, self.shown, self.shown_stderr = page, line, code, shown, shown_stderr

    @property
    def id(self):
        return f"{self.page}:{self.line}"


def examples(page):
    """Every python block of `page` (a path from the repository root) with the text block right after it and the
    pytb block after that; `shown` (`shown_stderr`) is None where no text (pytb) block follows."""
    text = (ROOT / page).read_text(encoding="utf-8")
    blocks = [(m.group(1), m.group(2), text.count("\n", 0, m.start()) + 1) for m in FENCE.finditer(text)]
    found = []
    for i, (language, body, line) in enumerate(blocks):
        if language != "python":
            continue
        after = [(kind, shown) for kind, shown, _ in blocks[i + 1:i + 3]]
        shown = after.pop(0)[1] if after and after[0][0] == "text" else None
        shown_stderr = after[0][1] if after and after[0][0] == "pytb" else None
        found.append(Example(page, line, body, shown, shown_stderr))
    return found


def run_in_a_fresh_interpreter(code, cwd, timeout=300):
    """The code in a fresh interpreter that finds the module under test, run from `cwd`; its standard output and
    standard error, once it has exited with status 0."""
    module_dir = os.path.dirname(orvane.__file__)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [module_dir, os.environ.get("PYTHONPATH")])))
    done = subprocess.run([sys.executable, "-c", code], cwd=cwd, env=env, capture_output=True, text=True,
                          timeout=timeout)
    assert done.returncode == 0, done.stderr
    return done.stdout, done.stderr


def run_as_a_user_would(code, cwd, timeout=300):
    """The code in a fresh interpreter that finds the module under test, run from `cwd`; its standard output."""
    return run_in_a_fresh_interpreter(code, cwd, timeout)[0]


def _value(number):
    return float(number.replace(",", ""))


def _last_digit(number):
    """One unit in the last digit shown: 0.01 for "-72,491.40", 1 for "7", 1e-158 for "6.36e-156"."""
    mantissa, _, exponent = number.partition("e")
    unit = 10.0 ** -len(mantissa.split(".")[1]) if "." in mantissa else 1.0
    return unit * 10.0 ** int(exponent or 0)


def _pattern(shown):
    """A regular expression for the shown text, and the numbers it captures: numbers captured, "..." any run of
    characters, and a number right before "..." kept as it stands (the printed digits start with it)."""
    parts, captured = [], []
    pieces = re.split(r"(\.\.\.)", shown)
    for i, piece in enumerate(pieces):
        if piece == ELLIPSIS:
            parts.append(r"(?:.|\n)*?")
            continue
        cut = i + 1 < len(pieces)  # a "..." follows this piece
        last = 0
        for m in NUMBER.finditer(piece):
            parts.append(re.escape(piece[last:m.start()]))
            if cut and m.end() == len(piece):
                parts.append(re.escape(m.group()))
            else:
                parts.append(f"({NUMBER.pattern})")
                captured.append(m.group())
            last = m.end()
        parts.append(re.escape(piece[last:]))
    return re.compile("".join(parts) + r"\Z"), captured


def assert_prints(printed, shown):
    """Fails unless `printed` reads as `shown`: words exactly, numbers to one unit in the last digit shown, a number
    cut short by "..." digit for digit."""
    pattern, expected = _pattern(shown)
    match = pattern.match(printed)
    assert match, f"printed:\n{printed}\nshown:\n{shown}"
    for want, got in zip(expected, match.groups()):
        assert abs(_value(got) - _value(want)) <= _last_digit(want) * (1 + 1e-9), (want, got, printed)
