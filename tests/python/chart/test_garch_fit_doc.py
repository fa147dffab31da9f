"""docs/garch-fit.md's examples run as shown, from the repository root (one reads a data file of the tests there), and
print what the page says they print: its messages, fitted values and forecasts cannot drift from the code's."""
import pytest

from doc_examples import ROOT, assert_prints, examples, run_as_a_user_would

PAGE_EXAMPLES = examples("docs/garch-fit.md")


@pytest.mark.parametrize("example", PAGE_EXAMPLES, ids=lambda e: e.id)
def test_each_garch_fit_example_prints_what_the_page_shows(example):
    assert example.shown is not None, "an example without the text it prints"
    assert_prints(run_as_a_user_would(example.code, ROOT), example.shown)
