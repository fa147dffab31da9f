"""docs/errors.md's runnable examples (those it shows the output of) print what the page shows, on standard output
and on standard error, and exit with status 0: a worker's object released on the main thread is reported, not
raised. The page and the sources agree both ways: every message the page quotes is raised by the sources, and
every Settings refusal of the sources is on the page."""
import re

import pytest

from doc_examples import assert_prints, examples, run_in_a_fresh_interpreter
from source_messages import ROOT, is_raised, literals, settings_refusals

RUNNABLE = [e for e in examples("docs/errors.md") if e.shown is not None or e.shown_stderr is not None]


def test_the_page_shows_an_example_of_a_release_on_another_thread():
    assert any("being dropped on another thread" in (e.shown_stderr or "") for e in RUNNABLE)


@pytest.mark.parametrize("example", RUNNABLE, ids=lambda e: e.id)
def test_each_errors_example_prints_what_the_page_shows(example, tmp_path):
    out, err = run_in_a_fresh_interpreter(example.code, tmp_path)
    assert_prints(out, example.shown or "")
    assert_prints(err, example.shown_stderr or "")


def page_messages():
    """The texts the page quotes in its prose, outside code, whitespace folded."""
    page = re.sub(r"```.*?```|`[^`]*`", " ", (ROOT / "docs/errors.md").read_text(), flags=re.S)
    return {m for m in re.findall(r'"([^"]+)"', " ".join(page.split())) if m not in NOT_MESSAGES}


# quoted on the page, but not messages: the form of a located message, a class name
NOT_MESSAGES = {"file:line: message", "FaultException"}


def test_the_page_lists_every_settings_refusal_of_the_sources():
    refusals = settings_refusals(literals())
    assert "helper settings differ from joint indices" in refusals
    listed = " ".join((ROOT / "docs/errors.md").read_text().split())
    assert {m for m in refusals if f'"{m}"' not in listed} == set()


def test_every_message_the_page_lists_is_raised_by_the_sources():
    sources = literals()
    messages = page_messages()
    assert "helper settings differ from joint indices" in messages and "invalid draw count" in messages
    assert {m for m in messages if not is_raised(m, sources)} == set()


def test_the_source_scan_tells_a_message_from_a_misspelt_one():
    sources = literals()
    assert is_raised("swap and index must share settings", sources)
    assert is_raised("method Nelder-Mead does not support bounds", sources)  # "method {} does not support bounds"
    assert is_raised("... is unsendable, but is being dropped on another thread", sources)
    for wrong in ("swap and indexes must share settings", "method Nelder-Mead does not support gizmos",
                  "... is unsendable, but is being dropped on this thread"):
        assert not is_raised(wrong, sources)
