"""docs/errors.md's runnable examples (those it shows the output of) print what the page shows, on standard output
and on standard error, and exit with status 0: a worker's object released on the main thread is reported, not
raised."""
import pytest

from doc_examples import assert_prints, examples, run_in_a_fresh_interpreter

RUNNABLE = [e for e in examples("docs/errors.md") if e.shown is not None or e.shown_stderr is not None]


def test_the_page_shows_an_example_of_a_release_on_another_thread():
    assert any("being dropped on another thread" in (e.shown_stderr or "") for e in RUNNABLE)


@pytest.mark.parametrize("example", RUNNABLE, ids=lambda e: e.id)
def test_each_errors_example_prints_what_the_page_shows(example, tmp_path):
    out, err = run_in_a_fresh_interpreter(example.code, tmp_path)
    assert_prints(out, example.shown or "")
    assert_prints(err, example.shown_stderr or "")


def test_the_page_lists_every_must_share_settings_message():
    import pathlib
    import re

    root = pathlib.Path(__file__).resolve().parents[2]
    sources = [p for d in ("core", "py") for p in (root / d).rglob("*.cpp")]
    raised = {" ".join(m.split()) for p in sources for m in re.findall(r'"([^"]* must share settings)"', p.read_text())}
    page = " ".join((root / "docs/errors.md").read_text().split())
    assert raised and {m for m in raised if f'"{m}"' not in page} == set()
