"""docs/calendars.md's example prints what the page shows, each market has one entry reached from the contents, and
the page's first and last years are each calendar's."""
import inspect
import re
from pathlib import Path

import pytest

import orvane
from doc_examples import assert_prints, examples, run_in_a_fresh_interpreter
from orvane.time import Calendar, Date

PAGE = "docs/calendars.md"
RUNNABLE = [e for e in examples(PAGE) if e.shown is not None]
TEXT = (Path(__file__).resolve().parents[3] / PAGE).read_text(encoding="utf-8")
ROWS = re.findall(r"^\| `Calendar\.(\w+)` \| ([^|]+) \| (\d{4}) \| (\d{4}) \|$", TEXT, re.M)
CALENDARS = [(method, market.strip(), int(first), int(last))
             for method, markets, first, last in ROWS for market in markets.split(",")]


def market_entries():
    """Each market's entry: its constructor and its bullets by label ("Years", "Years (MOEX)", ...)."""
    entries = {}
    for section in re.split(r"^## ", TEXT, flags=re.M)[1:]:
        heading = section.split("\n", 1)[0]
        constructor = re.search(r"^`Calendar\.(\w+)`", section, re.M)
        if constructor is None:
            continue
        bullets = {label: " ".join(body.split())
                   for label, body in re.findall(r"^- \*\*([^*]+):\*\* (.*?)(?=^- |^\s*$)", section + "\n\n",
                                                 re.M | re.S)}
        entries[constructor.group(1)] = (heading, bullets)
    return entries


ENTRIES = market_entries()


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


NOT_MARKETS = {"null_calendar", "weekends_only", "joint"}
LABELS = ["Follows", "Years", "One-off closures", "Known differences"]


def test_each_market_has_one_entry_with_the_same_parts_linked_from_the_contents():
    constructors = {m for m in dir(Calendar) if not m.startswith("_") and m not in NOT_MARKETS
                    and isinstance(inspect.getattr_static(Calendar, m), staticmethod)}
    assert set(ENTRIES) == constructors
    contents = TEXT.split("\n## ", 2)[1]
    assert contents.startswith("Contents")
    for method, (heading, bullets) in ENTRIES.items():
        # the label's market, if any, is dropped: "Years (MOEX)" is a "Years"
        assert list(dict.fromkeys(label.split(" (")[0] for label in bullets)) == LABELS, heading
        # GitHub's anchor: lower case, punctuation dropped, spaces as hyphens
        anchor = re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")
        assert f"](#{anchor})" in contents, heading


def test_each_tabulated_calendars_entry_gives_its_years_last_confirmed_year_and_later_rule():
    for method, market, first, last in CALENDARS:
        _, bullets = ENTRIES[method]
        years = bullets.get(f"Years ({market})", bullets.get("Years"))
        assert years is not None and years.startswith(f"{first} to {last}"), (method, market)
        confirmed = re.search(r"Confirmed through (\d{4})|No row confirmed", years)
        assert confirmed, (method, market)
        # no row confirmed: as if the last confirmed year came before the first
        assert confirmed.group(1) is None or first - 1 <= int(confirmed.group(1)) <= last
        # the rule the rows after the confirmed year follow, or "none"
        assert re.search(r"later rows: \S", years[confirmed.end():]), (method, market)


# South Korea's temporary holidays and the markets that close on each
KOREAN_TEMPORARY_HOLIDAYS = [
    (Date(1, 7, 2002), ("Settlement", "KRX")),
    (Date(14, 8, 2015), ("Settlement", "KRX")),
    (Date(6, 5, 2016), ("Settlement", "KRX")),
    (Date(2, 10, 2017), ("Settlement", "KRX")),
    (Date(17, 8, 2020), ("Settlement", "KRX")),
    (Date(2, 10, 2023), ("Settlement", "KRX")),
    (Date(1, 10, 2024), ("Settlement", "KRX")),
    (Date(27, 1, 2025), ("Settlement", "KRX")),
]
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
          "November", "December"]


@pytest.mark.parametrize("day, closing", KOREAN_TEMPORARY_HOLIDAYS,
                         ids=[f"{d.year}-{d.month}-{d.day}" for d, _ in KOREAN_TEMPORARY_HOLIDAYS])
def test_south_koreas_entry_lists_each_temporary_holiday_its_calendar_closes(day, closing):
    _, bullets = ENTRIES["south_korea"]
    assert f"{day.day} {MONTHS[day.month - 1]} {day.year}" in bullets["One-off closures"]
    for market in ("Settlement", "KRX"):
        assert Calendar.south_korea(market).is_business_day(day) == (market not in closing), market
