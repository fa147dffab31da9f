"""The matcher that holds the docs' shown output to what the examples print."""
import pytest

from doc_examples import assert_prints


@pytest.mark.parametrize("printed, shown", [
    ("misses it by -0.0167913 (tolerance 3e-07)\n", "misses it by -0.016791... (tolerance 3e-07)\n"),
    ("misses it by -0.0167913\n", "misses it by -0.01679...\n"),
    ("f[0.76871, 1.3]\n", "f[0.7687..., 1.3]\n"),
    ("price 10.4506\n", "price 10.451\n"),  # a whole figure: to one unit in its last digit
    ("the 38Y swap (maturity 2062-06-14)\n", "the 38Y swap (...)\n"),
])
def test_shown_text_that_reads_as_printed(printed, shown):
    assert_prints(printed, shown)


@pytest.mark.parametrize("printed, shown", [
    ("misses it by -0.0167913\n", "misses it by -0.0168...\n"),  # rounded, not the digits a run prints
    ("f[0.76871, 1.3]\n", "f[0.7688..., 1.3]\n"),
    ("price 10.4506\n", "price 10.452\n"),
    ("price 10.4506\n", "cost 10.4506\n"),
])
def test_shown_text_that_does_not(printed, shown):
    with pytest.raises(AssertionError):
        assert_prints(printed, shown)
