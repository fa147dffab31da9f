"""docs/conventions.md's examples run as a reader would run them and print what the page shows: the conventions it
states (a payer swap, the discounting curve, the CDS contracts, the replication bias) cannot drift from the code's."""
import pytest

from doc_examples import assert_prints, examples, run_as_a_user_would

PAGE_EXAMPLES = examples("docs/conventions.md")


@pytest.mark.parametrize("example", PAGE_EXAMPLES, ids=lambda e: e.id)
def test_each_conventions_example_prints_what_the_page_shows(example, tmp_path):
    assert example.shown is not None, "an example without the text it prints"
    assert_prints(run_as_a_user_would(example.code, tmp_path), example.shown)
