"""The messages the sources can raise: every string literal of core/ and py/, comments and raw-string docstrings
left out, adjacent literals joined as the compiler joins them. A "{}" or "{name}" in a message is a formatted
value."""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]
# a raw-string docstring R"(...)", a comment, or a run of adjacent plain literals
_TOKEN = re.compile(r'R"\((?:.|\n)*?\)"|//[^\n]*|/\*(?:.|\n)*?\*/|"(?:[^"\\\n]|\\.)*"(?:\s*"(?:[^"\\\n]|\\.)*")*')
_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
_FORMATTED = re.compile(r"\{[\w.]*\}")


def literals():
    """Every plain string literal (adjacent ones joined) of the C++ sources under core/ and py/."""
    found = set()
    for folder in ("core", "py"):
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".cpp", ".hpp", ".inc"):
                continue
            for token in _TOKEN.finditer(path.read_text()):
                text = token.group(0)
                if text.startswith('"'):
                    found.add("".join(_LITERAL.findall(text)).replace('\\"', '"'))
    return found


def _pattern(message):
    """A message as a regular expression, each formatted value matching any text."""
    return "".join(".+" if _FORMATTED.fullmatch(part) else re.escape(part)
                   for part in re.split(r"(\{[\w.]*\})", message) if part)


def is_raised(message, sources):
    """Whether a message (its formatted values as "{...}", an elided part as "...") is a literal of the sources."""
    if message.startswith("... ") or message.endswith(" ..."):
        part = message.strip(". ")
        return any(part in literal for literal in sources)
    wanted = _FORMATTED.sub("{}", message)
    # a literal of formatted values alone ("{} {}") says nothing of the message
    templates = [t for t in sources if "{" in t and len(_FORMATTED.sub(" ", t).split()) >= 2]
    return wanted in {_FORMATTED.sub("{}", literal) for literal in sources} or any(
        re.fullmatch(_pattern(template), message) for template in templates)


def settings_refusals(sources):
    """The messages refusing inputs on two Settings objects."""
    return {m for m in sources if re.search(r"(must share settings|settings differ from .+)$", m)}
