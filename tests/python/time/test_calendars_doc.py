"""docs/calendars.md's example prints what the page shows, and the page's first and last years are each calendar's."""
import re
from pathlib import Path

import pytest

import orvane
from doc_examples import assert_prints, examples, run_in_a_fresh_interpreter
from orvane.time import Calendar, Date

PAGE = "docs/calendars.md"
RUNNABLE = [e for e in examples(PAGE) if e.shown is not None]
ROWS = re.findall(r"^\| `Calendar\.(\w+)` \| ([^|]+) \| (\d{4}) \| (\d{4}) \|$",
                  (Path(__file__).resolve().parents[3] / PAGE).read_text(encoding="utf-8"), re.M)
CALENDARS = [(method, market.strip(), int(first), int(last))
             for method, markets, first, last in ROWS for market in markets.split(",")]
# The table of confirmed rows: calendar, markets, last confirmed year (a year with its source in brackets, or
# "none confirmed ..."), the rule of the later rows.
CONFIRMED = re.findall(r"^\| `Calendar\.(\w+)` \| ([^|]+) \| (\d{4}(?: \([^|()]*\))?|none confirmed [^|]*) \| "
                       r"([^|]*[^|\d\s][^|]*) \|$",
                       (Path(__file__).resolve().parents[3] / PAGE).read_text(encoding="utf-8"), re.M)


@pytest.mark.parametrize("example", RUNNABLE, ids=lambda e: e.id)
def test_each_calendars_example_prints_what_the_page_shows(example, tmp_path):
    out, err = run_in_a_fresh_interpreter(example.code, tmp_path)
    assert_prints(out, example.shown)
    assert err == ""


WITHOUT_MARKET = {"thailand", "turkey"}


def build(method, market):
    return getattr(Calendar, method)() if method in WITHOUT_MARKET else getattr(Calendar, method)(market)


@pytest.mark.parametrize("method, market, first, last", CALENDARS, ids=[f"{c[0]}-{c[1]}" for c in CALENDARS])
def test_each_listed_calendar_answers_exactly_its_years(method, market, first, last):
    cal = build(method, market)
    name = cal.name
    for year in range(1901, 2200):
        if first <= year <= last:
            # one call per year reaches every day of it
            days_off = cal.holiday_list(Date(1, 1, year), Date(31, 12, year), include_weekends=True)
            assert len(days_off) >= 52 * 2  # at least the weekends
            continue
        with pytest.raises(orvane.OrvaneError) as info:
            cal.is_business_day(Date(1, 7, year))
        bound = (f"tabulated only through {last}" if year > last else f"available only from {first}")
        assert info.value.args == (f"cannot test a date in {year}: the holidays of {name} are {bound}",)


def test_the_page_lists_every_tabulated_calendar():
    # every constructor's default market that refuses a year of 1901-2199 is on the page
    refusing = set()
    for method in dir(Calendar):
        make = getattr(Calendar, method)
        if method.startswith("_") or not callable(make) or method in ("joint",):
            continue
        try:
            cal = make()
        except TypeError:
            continue  # an instance method
        for year in (1901, 2199):
            try:
                cal.is_business_day(Date(1, 1, year))
            except orvane.OrvaneError as e:
                assert "tabulated only through" in str(e) or "available only from" in str(e)
                refusing.add(method)
    listed = {method for method, _, _, _ in ROWS}
    assert refusing <= listed
    assert listed - refusing == {"russia"}  # its default market, Settlement, answers every year


def test_the_page_gives_each_tabulated_calendar_its_last_confirmed_year_and_later_rule():
    confirmed = {}
    for method, markets, year, later in CONFIRMED:
        for market in markets.split(","):
            # no row confirmed: as if the last confirmed year came before the first
            confirmed[(method, market.strip())] = (None if year.startswith("none") else int(year[:4]), later.strip())
    for method, market, first, last in CALENDARS:
        assert (method, market) in confirmed, (method, market)
        year, later = confirmed[(method, market)]
        assert year is None or first - 1 <= year <= last
        assert later  # the rule the rows after the confirmed year follow, or "none"
