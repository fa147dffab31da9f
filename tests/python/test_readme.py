"""The README's examples run exactly as shown and print what the README says
they print, so the two cannot drift apart."""
import re

import pytest

import orvane
from doc_examples import ROOT, assert_prints, examples, run_as_a_user_would
from orvane.randomnumbers import SobolRsg
from orvane.time import Calendar, Date

README_EXAMPLES = examples("README.md")


def test_the_readme_shows_an_example_first_and_what_it_prints():
    assert README_EXAMPLES, "the README shows no python example"
    assert README_EXAMPLES[0].shown is not None, "the README shows no output after its first example"


@pytest.mark.parametrize("example", README_EXAMPLES, ids=lambda e: e.id)
def test_each_readme_example_prints_what_the_readme_shows(example, tmp_path):
    printed = run_as_a_user_would(example.code, tmp_path)
    if example.shown is not None:
        assert_prints(printed, example.shown)


README = " ".join((ROOT / "README.md").read_text(encoding="utf-8").split())


def test_each_apt_get_install_command_the_readme_gives_updates_first_and_asks_nothing():
    # a container image ships without package lists: there "apt-get install git" alone finds no git; without
    # -y apt stops at its prompt, and with Recommends git brings X11 libraries
    commands = re.findall(r"`([^`]*apt-get install [-\w][^`]*)`", README)
    assert commands, "the README gives no apt-get install command"
    for command in commands:
        assert command.startswith("apt-get update && apt-get install -y --no-install-recommends "), command


def test_the_readme_git_line_brings_what_a_clone_verifies_against_and_names_ssh():
    # git's Recommends, which --no-install-recommends leaves out: without the certificates an https clone fails
    # ("server certificate verification failed"), without ssh an ssh URL ("cannot run ssh")
    git_lines = [command.split() for command in re.findall(r"`(apt-get update && apt-get install [^`]*)`", README)
                 if "git" in command.split()]
    assert len(git_lines) == 1, git_lines
    assert "ca-certificates" in git_lines[0]
    assert "`openssh-client` too for an ssh URL" in README


def gbm_of(paths, **budget):
    return lambda: orvane.simulate_gbm([100.0], [0.0], [0.2], 1.0, 1_000_000, paths, 1, **budget)


@pytest.mark.parametrize("said, call, kind, message", [
    ("the core's refusals with a located message (\"file:line: message\")", lambda: orvane.gaussian_draws(1, 0),
     orvane.OrvaneError, r"core/\S+\.cpp:\d+: seed must be nonzero"),
    ("the Python layer's own checks (a calendar date outside its table, a draw count) with a plain one",
     lambda: Calendar.china().is_business_day(Date(2, 1, 2030)), orvane.OrvaneError,
     r"cannot test a date in 2030: the holidays of \w.* are tabulated only through 2027"),
    ("past 16,777,216 draws (\"invalid draw count\")", lambda: orvane.gaussian_draws(16_777_217, 1),
     orvane.OrvaneError, r"invalid draw count"),
    ("(\"result exceeds output limit; use terminal mode or smaller batches\")", gbm_of(17), orvane.OrvaneError,
     r"result exceeds output limit; use terminal mode or smaller batches"),
    ("A size that cannot fit in memory raises `MemoryError` before anything is allocated",
     gbm_of(1_000_000, max_output_values=2**60 - 1), MemoryError, r"requested \d+ bytes .*"),
    ("(for a batch draw it is also an `OrvaneError`, \"cannot allocate a buffer of {n} draws\")",
     lambda: SobolRsg(1000).next_sequences(2**50), orvane.OrvaneError,
     r"cannot allocate a buffer of 1125899906842624000 draws"),
], ids=["located", "plain", "draw-count", "output-budget", "memory", "batch-draw"])
def test_the_errors_the_readme_names_are_raised_as_it_says(said, call, kind, message):
    assert said in README
    with pytest.raises(kind) as info:
        call()
    assert re.fullmatch(message, str(info.value)), str(info.value)
