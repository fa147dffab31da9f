"""docs/bootstrap-limits.md's examples run exactly as shown and print the messages and figures the page quotes, so
the page follows the bootstraps' messages as they change."""
import pytest

from doc_examples import assert_prints, examples, run_as_a_user_would

PAGE_EXAMPLES = examples("docs/bootstrap-limits.md")


def test_every_example_of_the_page_shows_what_it_prints():
    assert PAGE_EXAMPLES, "the page shows no python example"
    assert [e.id for e in PAGE_EXAMPLES if e.shown is None] == []


@pytest.mark.parametrize("example", PAGE_EXAMPLES, ids=lambda e: e.id)
def test_each_example_prints_what_the_page_shows(example, tmp_path):
    assert_prints(run_as_a_user_would(example.code, tmp_path), example.shown)
