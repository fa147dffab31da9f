"""Israel's four calendars against the Hebrew calendar's own arithmetic (hebrew_calendar.py) and against what
docs/calendars.md says of them: the exchange's week of 2026, its Fridays before a Sunday without clearing, the
election days of every calendar and the fixing calendars' foreign holidays, year by year."""
import datetime as dt
import importlib.util
import re
from pathlib import Path

import pytest

from hebrew_calendar import EXCHANGE, EXCHANGE_CLEARING_EVES, EXCHANGE_NO_CLEARING, SHIR, TELBOR, feasts, jewish_days
from orvane.time import Calendar, Date

DAY = dt.timedelta(days=1)
FIRST, LAST = 2000, 2050
MARKETS = ["Settlement", "TASE", "SHIR", "Telbor"]
ROOT = Path(__file__).resolve().parents[3]
# Easter from the comparison's own rules: arithmetic the calendars do not share.
_spec = importlib.util.spec_from_file_location("calendar_rules", ROOT / "bench" / "calendar_rules.py")
_rules = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_rules)
easter_sunday = _rules.easter_sunday
ENTRY = (ROOT / "docs" / "calendars.md").read_text(encoding="utf-8")
ENTRY = ENTRY[ENTRY.index("\n## Israel\n"):ENTRY.index("\n## Italy\n")]
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
          "November", "December"]

# The election days, days of rest by law, that close all four calendars: the Knesset's and, from 2018, the
# municipal ones.
ELECTIONS = [
    (dt.date(2001, 2, 6), "Prime Minister"),
    (dt.date(2003, 1, 28), "Knesset"),
    (dt.date(2006, 3, 28), "Knesset"),
    (dt.date(2009, 2, 10), "Knesset"),
    (dt.date(2013, 1, 22), "Knesset"),
    (dt.date(2015, 3, 17), "Knesset"),
    (dt.date(2018, 10, 30), "municipal"),
    (dt.date(2019, 4, 9), "Knesset"),
    (dt.date(2019, 9, 17), "Knesset"),
    (dt.date(2020, 3, 2), "Knesset"),
    (dt.date(2021, 3, 23), "Knesset"),
    (dt.date(2022, 11, 1), "Knesset"),
    (dt.date(2024, 2, 27), "municipal"),
]
ELECTION_DAYS = {d for d, _ in ELECTIONS}
# The municipal elections before their day became one of rest, which all four calendars trade.
WORKED_ELECTIONS = [(dt.date(2003, 10, 28), "municipal"), (dt.date(2008, 11, 11), "municipal"),
                    (dt.date(2013, 10, 22), "municipal")]


def date(d):
    return Date(d.day, d.month, d.year)


def closed_weekdays(calendar, year):
    """The days of the year the calendar closes, off its own weekend."""
    return {dt.date(d.year, d.month, d.day)
            for d in calendar.holiday_list(Date(1, 1, year), Date(31, 12, year), False)}


@pytest.mark.parametrize("market", MARKETS)
@pytest.mark.parametrize("day, kind", ELECTIONS, ids=[d.isoformat() for d, _ in ELECTIONS])
def test_each_election_day_closes_every_calendar(market, day, kind):
    calendar = Calendar.israel(market)
    assert not calendar.is_weekend(date(day)), kind
    assert not calendar.is_business_day(date(day)), kind


@pytest.mark.parametrize("market", MARKETS)
@pytest.mark.parametrize("day, kind", WORKED_ELECTIONS, ids=[d.isoformat() for d, _ in WORKED_ELECTIONS])
def test_each_municipal_election_before_2018_trades_in_every_calendar(market, day, kind):
    assert Calendar.israel(market).is_business_day(date(day)), kind


def test_the_entry_has_one_row_per_election_saying_how_the_calendars_read_it():
    rows = re.findall(r"^  \| (?:Monday|Tuesday) (\d+) (\w+) (\d{4}) \| ([^|]+) \|[^|]+\| (closed|trade): ",
                      ENTRY, re.M)
    listed = {dt.date(int(y), MONTHS.index(m) + 1, int(d)): (election, how) for d, m, y, election, how in rows}
    expected = sorted([(d, k, "closed") for d, k in ELECTIONS] + [(d, k, "trade") for d, k in WORKED_ELECTIONS])
    assert sorted(listed) == [d for d, _, _ in expected]
    for day, kind, how in expected:
        assert kind.lower() in listed[day][0].lower() and listed[day][1] == how, day


@pytest.mark.parametrize("market", ["Settlement", "TASE"])
def test_the_exchange_changes_its_week_in_january_2026(market):
    calendar = Calendar.israel(market)
    # day: (a weekend day, a business day)
    days = {Date(1, 1, 2026): (False, True),   # a Thursday of the old week
            Date(2, 1, 2026): (True, False),   # Friday of the old weekend
            Date(3, 1, 2026): (True, False),
            Date(4, 1, 2026): (True, False),   # Sunday of the new weekend: no trading
            Date(5, 1, 2026): (False, True),   # the new week's first day
            Date(9, 1, 2026): (False, True)}   # the first Friday that trades
    for day, (weekend, business) in days.items():
        assert (calendar.is_weekend(day), calendar.is_business_day(day)) == (weekend, business), day


def exchange_weekend(day):
    friday_saturday = day <= dt.date(2026, 1, 2)
    return day.weekday() in ((4, 5) if friday_saturday else (5, 6))


def without_clearing(day):
    """A day the exchange neither trades nor clears: a feast, Purim, Tisha B'Av, the eve of Yom Kippur or an
    election day."""
    return day in jewish_days(EXCHANGE_NO_CLEARING, day.year) or day in ELECTION_DAYS


def exchange_closings(year):
    """The exchange's closings of the year off its weekend, counted afresh: its feasts and eves, the election
    days and, from 9 January 2026, each Friday before a Sunday without clearing."""
    def closes(day):
        return day in jewish_days(EXCHANGE, day.year) or day in ELECTION_DAYS

    day, out = dt.date(year, 1, 1), set()
    while day.year == year:
        friday_rule = day >= dt.date(2026, 1, 9) and day.weekday() == 4 and without_clearing(day + 2 * DAY)
        if not exchange_weekend(day) and (closes(day) or friday_rule):
            out.add(day)
        day += DAY
    return out


@pytest.mark.parametrize("market", ["Settlement", "TASE"])
def test_the_exchange_closes_exactly_its_feasts_eves_elections_and_fridays(market):
    calendar = Calendar.israel(market)
    for year in range(FIRST, LAST + 1):
        assert closed_weekdays(calendar, year) == exchange_closings(year), year


def fridays_each_way():
    """The Fridays from 9 January 2026 to 2050 before a Sunday without clearing, and those before a Sunday that is
    a clearing eve, each with its Sunday: from the Hebrew calendar's arithmetic alone."""
    closed, before_a_clearing_eve = [], []
    friday = dt.date(2026, 1, 9)
    while friday.year <= LAST:
        sunday = friday + 2 * DAY
        if without_clearing(sunday):
            closed.append(friday)
        elif sunday in jewish_days(EXCHANGE_CLEARING_EVES, sunday.year):
            before_a_clearing_eve.append(friday)
        friday += 7 * DAY
    return closed, before_a_clearing_eve


@pytest.mark.parametrize("market", ["Settlement", "TASE"])
def test_every_friday_from_2026_closes_before_a_sunday_without_clearing_and_trades_before_a_clearing_eve(market):
    calendar = Calendar.israel(market)
    closed, before_a_clearing_eve = fridays_each_way()
    assert closed and before_a_clearing_eve
    for friday in closed:
        assert not calendar.is_business_day(date(friday)), friday
    for friday in before_a_clearing_eve:
        assert calendar.is_business_day(date(friday)), friday
    # every other Friday trades unless it is a closing of its own
    friday = dt.date(2026, 1, 9)
    while friday.year <= LAST:
        if friday not in closed:
            own = friday in jewish_days(EXCHANGE, friday.year)
            assert calendar.is_business_day(date(friday)) is not own, friday
        friday += 7 * DAY


def test_the_eve_of_shavuot_decides_the_two_fridays_the_entry_names():
    _, before_a_clearing_eve = fridays_each_way()
    shavuot_eves = [f for f in before_a_clearing_eve if f + 3 * DAY == feasts(f.year)["Shavuot"]]
    assert shavuot_eves == [dt.date(2045, 5, 19), dt.date(2048, 5, 15)]
    assert "19 May 2045 and 15 May\n    2048" in ENTRY


@pytest.mark.parametrize("friday, business, why", [
    (Date(18, 5, 2029), False, "before Shavuot on Sunday 20 May"),
    (Date(11, 5, 2029), True, "before an ordinary Sunday"),
    (Date(18, 9, 2026), False, "before the eve of Yom Kippur on Sunday 20 September"),
    (Date(14, 4, 2028), True, "before the eve of Passover's seventh day on Sunday 16 April: a clearing day"),
    (Date(19, 5, 2045), True, "before the eve of Shavuot on Sunday 21 May, read as a clearing day"),
    (Date(15, 5, 2048), True, "before the eve of Shavuot on Sunday 17 May, read as a clearing day"),
    (Date(10, 3, 2028), False, "before Purim on Sunday 12 March"),
    (Date(20, 7, 2029), False, "before Tisha B'Av on Sunday 22 July"),
])
def test_the_entrys_fridays(friday, business, why):
    for market in ("Settlement", "TASE"):
        assert Calendar.israel(market).is_business_day(friday) is business, why
    assert Calendar.israel("Telbor").is_business_day(friday), "the fixings keep their week"


def last_monday_of_may(year):
    day = dt.date(year, 5, 31)
    return day - day.weekday() * DAY


# Each foreign holiday the entry may name, with its date in a year.
FOREIGN_DAYS = {
    "New Year's Day (1 January)": lambda y: dt.date(y, 1, 1),
    "New Year's Day's Monday substitute (2 January)": lambda y: dt.date(y, 1, 2),
    "Good Friday": lambda y: easter_sunday(y) - 2 * DAY,
    "Easter Monday": lambda y: easter_sunday(y) + DAY,
    "VE Day (8 May), the UK's early May bank holiday of 2020": lambda y: dt.date(y, 5, 8),
    "The last Monday of May": last_monday_of_may,
    "The Platinum Jubilee (3 June)": lambda y: dt.date(y, 6, 3),
    "Christmas Day (25 December)": lambda y: dt.date(y, 12, 25),
    "Boxing Day (26 December)": lambda y: dt.date(y, 12, 26),
}


def years_named(text):
    """"every year", "every year but 2002 and 2012", "in 2019 and 2020", "in 2023": the years of the calendar
    that the entry names."""
    every = re.fullmatch(r"every year(?: but (.+))?", text)
    listed = every.group(1) if every else re.fullmatch(r"in (.+)", text).group(1)
    years = {int(y) for y in re.split(r", | and ", listed or "")} if listed else set()
    assert years <= set(range(FIRST, LAST + 1)), text
    return set(range(FIRST, LAST + 1)) - years if every else years


def foreign_holidays():
    """The entry's foreign holidays of the fixing calendars: {market: {name: years}}."""
    out = {"SHIR": {}, "Telbor": {}}
    bullets = re.findall(r"^    - (.+?)(?=^    - |^\s*$)", ENTRY, re.M | re.S)
    assert bullets
    for bullet in bullets:
        name, _, markets = " ".join(bullet.split()).rstrip(".").rpartition(": ")
        assert name in FOREIGN_DAYS, name
        for part in markets.split("; "):
            market, _, years = part.partition(" ")
            assert name not in out[market], name
            out[market][name] = years_named(years)
    return out


@pytest.mark.parametrize("market, kept", [("SHIR", SHIR), ("Telbor", TELBOR)])
def test_each_foreign_holiday_the_entry_names_closes_in_exactly_its_years(market, kept):
    named = foreign_holidays()[market]
    assert named
    calendar = Calendar.israel(market)
    for year in range(FIRST, LAST + 1):
        closed = closed_weekdays(calendar, year)
        jewish = {d for d in jewish_days(kept, year) | ELECTION_DAYS if d.year == year and d.weekday() < 5}
        assert jewish <= closed, year
        foreign = {name: FOREIGN_DAYS[name](year) for name in named}
        for name, day in foreign.items():
            if day.weekday() < 5 and day not in jewish:
                assert (day in closed) == (year in named[name]), (name, day)
        # every closing is a Jewish holiday, an election day or a foreign holiday named for the year
        explained = jewish | {day for name, day in foreign.items() if year in named[name]}
        assert closed - explained == set(), year
