"""docs/interrupts-and-memory.md's runnable examples print what the page shows: an interrupted batch draw leaves
its generator as it was, and what a batch draw and a path simulator raise for a size too large."""
import pytest

from doc_examples import assert_prints, examples, run_in_a_fresh_interpreter

RUNNABLE = [e for e in examples("docs/interrupts-and-memory.md") if e.shown is not None]


def test_the_page_shows_an_interrupted_draw_and_the_size_refusals():
    assert any("setitimer" in e.code for e in RUNNABLE)
    assert any("cannot allocate a buffer of" in e.shown for e in RUNNABLE)


@pytest.mark.parametrize("example", RUNNABLE, ids=lambda e: e.id)
def test_each_example_prints_what_the_page_shows(example, tmp_path):
    out, _ = run_in_a_fresh_interpreter(example.code, tmp_path)
    assert_prints(out, example.shown)
