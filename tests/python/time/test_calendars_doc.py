"""docs/calendars.md's example prints what the page shows, and the page's list of last years is each calendar's."""
import re
from pathlib import Path

import pytest

import orvane
from doc_examples import assert_prints, examples, run_in_a_fresh_interpreter
from orvane.time import Calendar, Date

PAGE = "docs/calendars.md"
RUNNABLE = [e for e in examples(PAGE) if e.shown is not None]
ROWS = re.findall(r"^\| `Calendar\.(\w+)` \| ([^|]+) \| (\d{4}) \|$",
                  (Path(__file__).resolve().parents[3] / PAGE).read_text(encoding="utf-8"), re.M)


@pytest.mark.parametrize("example", RUNNABLE, ids=lambda e: e.id)
def test_each_calendars_example_prints_what_the_page_shows(example, tmp_path):
    out, err = run_in_a_fresh_interpreter(example.code, tmp_path)
    assert_prints(out, example.shown)
    assert err == ""


WITHOUT_MARKET = {"thailand", "turkey"}


@pytest.mark.parametrize("method, markets, last", ROWS, ids=[r[0] for r in ROWS])
def test_the_listed_last_year_is_the_calendars(method, markets, last):
    last = int(last)
    for market in [m.strip() for m in markets.split(",")]:
        cal = getattr(Calendar, method)() if method in WITHOUT_MARKET else getattr(Calendar, method)(market)
        assert isinstance(cal.is_business_day(Date(31, 12, last)), bool)
        with pytest.raises(orvane.OrvaneError, match=rf"tabulated only through {last}$"):
            cal.is_business_day(Date(1, 1, last + 1))


def test_the_page_lists_every_tabulated_calendar():
    tabulated = set()
    for method in dir(Calendar):
        build = getattr(Calendar, method)
        if method.startswith("_") or not callable(build) or method in ("joint",):
            continue
        try:
            cal = build()
        except TypeError:
            continue  # an instance method
        try:
            cal.is_business_day(Date(31, 12, 2199))
        except orvane.OrvaneError as e:
            assert "tabulated only through" in str(e)
            tabulated.add(method)
    assert tabulated == {method for method, _, _ in ROWS}
