"""The README's examples run exactly as shown and print what the README says
they print, so the two cannot drift apart."""
import pytest

from doc_examples import assert_prints, examples, run_as_a_user_would

README_EXAMPLES = examples("README.md")


def test_the_readme_shows_an_example_first_and_what_it_prints():
    assert README_EXAMPLES, "the README shows no python example"
    assert README_EXAMPLES[0].shown is not None, "the README shows no output after its first example"


@pytest.mark.parametrize("example", README_EXAMPLES, ids=lambda e: e.id)
def test_each_readme_example_prints_what_the_readme_shows(example, tmp_path):
    printed = run_as_a_user_would(example.code, tmp_path)
    if example.shown is not None:
        assert_prints(printed, example.shown)
