"""The rules of bench/calendar_rules.py, which explain why a calendar and the `holidays` package differ, fed a
reference of our own: the real days of a year come out explained, and an invented wrong closing or opening comes
out unexplained (or leaves the rule that named it loose), and fails bench/calendars_vs_holidays.py's run. Needs
neither the package nor the network."""
import datetime as dt
import importlib.util
import sys
import types
from pathlib import Path

import pytest

from orvane.time import Calendar, Date

ROOT = Path(__file__).resolve().parents[3]
_spec = importlib.util.spec_from_file_location("calendar_rules", ROOT / "bench" / "calendar_rules.py")
rules = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(rules)

D = dt.date

# Israel's lists of 2024 as the Hebrew calendar gives them, under the names the rules read.
IL_2024 = {
    "public": {
        D(2024, 4, 23): "Pesach", D(2024, 4, 29): "Seventh day of Pesach",
        D(2024, 5, 14): "Independence Day (observed)", D(2024, 6, 12): "Shavuot",
        D(2024, 10, 3): "Rosh Hashanah", D(2024, 10, 4): "Rosh Hashanah", D(2024, 10, 12): "Yom Kippur",
        D(2024, 10, 17): "Sukkot", D(2024, 10, 24): "Simchat Torah / Shemini Atzeret",
    },
    "optional": {
        D(2024, 3, 24): "Purim", D(2024, 5, 13): "Remembrance Day (observed)", D(2024, 6, 5): "Jerusalem Day",
        D(2024, 8, 13): "Tisha B'Av", D(2024, 11, 30): "Sigd",
        **{D(2024, 4, day): "Pesach holiday" for day in range(24, 29)},
        **{D(2024, 10, day): "Sukkot holiday" for day in range(18, 23)},
    },
}


def lists(code, subdiv, categories, year):
    """The reference's list of a country: Israel's of 2024; nothing else."""
    if code != "IL" or year != 2024:
        return {}
    out = {}
    for category in categories:
        for day, name in IL_2024[category].items():
            out[day] = f"{out[day]}; {name}" if day in out else name
    return out


def calendar(key):
    method, _, market = key.partition(":")
    build = getattr(Calendar, method)
    return build(market) if market else build()


def year_of(key, year):
    """The days the calendar closes in the year on its working weekdays, and its weekend days."""
    cal = calendar(key)
    ours = {D(d.year, d.month, d.day) for d in cal.holiday_list(Date(1, 1, year), Date(31, 12, year), False)}
    weekend, day = set(), D(year, 1, 1)
    while day.year == year:
        if cal.is_weekend(Date(day.day, day.month, day.year)):
            weekend.add(day)
        day += dt.timedelta(days=1)
    return ours, weekend


def israel_2024(key):
    ours, weekend = year_of(key, 2024)
    theirs = {d: n for d, n in IL_2024["public"].items() if d not in weekend}
    return ours, theirs, weekend


ISRAEL = ["israel:Settlement", "israel:TASE", "israel:SHIR", "israel:Telbor"]


@pytest.mark.parametrize("key", ISRAEL)
def test_israel_2024_real_days_explained(key):
    ours, theirs, weekend = israel_2024(key)
    diffs = rules.differing(ours, theirs)
    assert diffs
    unexplained = [d for d, side, name in diffs if rules.classify(key, side, d, name, lists)[0] == rules.UNEXPLAINED]
    assert unexplained == []
    assert rules.loose_rules(key, {2024: (ours, theirs, weekend)}, lists) == []


# Wrong closings the rules once explained by a festival week, an eve of another market or a late-May range.
ISRAEL_INVENTED = [
    ("israel:SHIR", D(2024, 4, 25), "Passover's intermediate days: the fixing is published"),
    ("israel:SHIR", D(2024, 6, 11), "Shavuot's eve, which SHIR does not keep"),
    ("israel:SHIR", D(2024, 5, 28), "the day after the late May bank holiday"),
    ("israel:Telbor", D(2024, 5, 29), "inside 25-31 May, not its last Monday"),
    ("israel:Telbor", D(2024, 10, 16), "Sukkot's eve, which Telbor does not keep"),
    ("israel:TASE", D(2024, 10, 20), "Sukkot's intermediate days: the exchange trades"),
    ("israel:Settlement", D(2024, 4, 25), "Passover's intermediate days: the exchange trades"),
]


@pytest.mark.parametrize("key, day, why", ISRAEL_INVENTED)
def test_israel_invented_closing_unexplained(key, day, why):
    ours, theirs, weekend = israel_2024(key)
    assert day not in ours and day not in weekend, why
    cls, _, row = rules.classify(key, "orvane", day, "", lists)
    assert (cls, row) == (rules.UNEXPLAINED, None), why


@pytest.mark.parametrize("key, day", [("israel:TASE", D(2024, 4, 22)), ("israel:SHIR", D(2024, 3, 25)),
                                      ("israel:Telbor", D(2024, 5, 27)), ("israel:Telbor", D(2024, 2, 27))])
def test_israel_invented_opening_leaves_its_rule_loose(key, day):
    ours, theirs, weekend = israel_2024(key)
    assert day in ours
    loose = rules.loose_rules(key, {2024: (ours - {day}, theirs, weekend)}, lists)
    assert [idle for _, idle in loose] == [[day]]


def invented(key, day, side, name):
    """The calendar's own year against a reference that agrees with it, but for one invented day: the calendar
    closes it and the reference does not ("orvane"), or the reverse ("ref")."""
    ours, weekend = year_of(key, day.year)
    assert day not in weekend
    theirs = {d: "a holiday" for d in ours}
    if side == "orvane":
        ours, theirs = ours | {day}, {d: n for d, n in theirs.items() if d != day}
    else:
        ours, theirs = ours - {day}, {**theirs, day: name}
    return ours, theirs, weekend


# Days a rule of every year, a substring of a name or a range of month-days explained before.
INVENTED = [
    ("serbia:BSE", D(2036, 12, 31), "orvane", "", "31 December past the years the rule names"),
    ("montenegro:MNSE", D(2036, 11, 14), "orvane", "", "Njegoš Day's second day past the years named"),
    ("uzbekistan:UZSE", D(2036, 1, 2), "ref", "New Year's Day (observed)", "an observed day past 2035"),
    ("uzbekistan:UZSE", D(2027, 3, 8), "ref", "Women's Day (observed, extra)", "a name the rule does not hold"),
    ("taiwan:TSEC", D(2007, 2, 16), "ref", "No Trading (Market opens only for Clearing & Settlement)",
     "a day without trading before the years the rule names"),
    ("taiwan:TSEC", D(2024, 2, 8), "ref", "No Trading", "part of the name only"),
    ("germany:Euwax", D(2010, 5, 24), "ref", "Pentecost Monday", "Euwax closes Whit Monday: opening it is wrong"),
    ("thailand", D(2020, 7, 6), "ref", "Buddhist Lent Day", "the calendar closes it for Asarnha Bucha"),
    ("hong_kong:HKEx", D(2010, 9, 20), "ref", "Severe Weather", "part of the name only"),
    ("united_states:NERC", D(2024, 1, 15), "ref", "Martin Luther King Jr. Day; Something Else",
     "a day with a name no rule holds"),
    ("united_states:GovernmentBond", D(2021, 4, 2), "orvane", "", "Good Friday of a payrolls year"),
    ("canada:Settlement", D(2024, 8, 6), "orvane", "", "a Tuesday in 1-7 August, not the Civic Holiday"),
    ("canada:Settlement", D(2024, 12, 27), "orvane", "", "27 December, Christmas on a Wednesday"),
    ("brazil:Exchange", D(2024, 12, 30), "orvane", "", "30 December, 31 December on a Tuesday"),
    ("argentina:Merval", D(2024, 12, 30), "orvane", "", "30 December, 31 December on a Tuesday"),
    ("norway", D(2001, 12, 24), "orvane", "", "Christmas Eve before the calendar closes it"),
    ("poland:WSE", D(2005, 3, 25), "orvane", "", "Good Friday before the calendar closes it"),
]


@pytest.mark.parametrize("key, day, side, name, why", INVENTED)
def test_invented_day_unexplained(key, day, side, name, why):
    invented(key, day, side, name)
    cls, _, row = rules.classify(key, side, day, name, lists)
    assert (cls, row) == (rules.UNEXPLAINED, None), why


def plain_days(key, year, ours, weekend):
    """A working weekday the calendar opens and one it closes, which no rule of the market names in the year."""
    named = set()
    for row in rules.rules_for(key):
        named |= rules.rule_days(row[1], year, {}, lists)
    day = D(year, 3, 11)
    while day in ours or day in weekend or day in named:
        day += dt.timedelta(days=1)
    closed = min(d for d in ours if d not in named)
    return day, closed


# The year each market is tried in, where not 2024: its tables' first year, or a year before martial law.
YEAR = {"north_macedonia:MSE": 2026, "uzbekistan:UZSE": 2026, "ukraine:USE": 2021}


@pytest.mark.parametrize("key", rules.market_keys())
def test_every_market_leaves_invented_days_unexplained(key):
    year = YEAR.get(key, 2024)
    ours, weekend = year_of(key, year)
    opened, closed = plain_days(key, year, ours, weekend)
    for day, side in ((opened, "orvane"), (closed, "ref")):
        invented(key, day, side, "a holiday")
        cls, _, row = rules.classify(key, side, day, "a holiday", lists)
        assert (cls, row) == (rules.UNEXPLAINED, None), (key, day, side)


def test_invented_opening_of_a_month_day_rule_leaves_it_loose():
    # Serbia's calendar closes 31 December, which no public-holiday list holds
    key, day = "serbia:BSE", D(2024, 12, 31)
    ours, weekend = year_of(key, 2024)
    theirs = {d: "a holiday" for d in ours if d != day}
    assert rules.loose_rules(key, {2024: (ours, theirs, weekend)}, lists) == []
    loose = rules.loose_rules(key, {2024: (ours - {day}, theirs, weekend)}, lists)
    assert [(row[1], idle) for row, idle in loose] == [(("md", "12-31", 2000, 2035), [day])]


@pytest.mark.parametrize("row, message", [
    (("orvane", ("md", "12-31"), rules.EXCHANGE, "no years"), "names no first and last year"),
    (("orvane", ("md", "12-31", 2030, 2020), rules.EXCHANGE, "years reversed"), "names no first and last year"),
    (("orvane", ("md", "12-31", "2020 to 2030"), rules.EXCHANGE, "no years text"), "names no first and last year"),
    (("orvane", ("dates", "2024-12-31", 2024, 2024), rules.EXCHANGE, "dates with years"), "by its dates"),
    (("orvane", ("weekday", "12-31", 2024, 2024), rules.EXCHANGE, "kind"), "unknown side or kind"),
])
def test_a_rule_must_name_its_years(monkeypatch, row, message):
    monkeypatch.setitem(rules.RULES, "invented:market", [row])
    with pytest.raises(ValueError, match=message):
        rules.check_rules()


@pytest.mark.parametrize("rule, years", [
    (("md", "12-31", 2000, 2002), {2000, 2001, 2002}),
    (("md", "12-31", "2000-2002 2005 2010-2011"), {2000, 2001, 2002, 2005, 2010, 2011}),
    (("dates", "2001-01-02 2003-04-05"), {2001, 2003}),
])
def test_years_of(rule, years):
    assert rules.years_of(rule) == years


@pytest.mark.parametrize("rule, year, days", [
    (("monday", "05-25", 2024, 2024), 2024, {D(2024, 5, 27)}),
    (("monday", "08-01", 2022, 2022), 2022, {D(2022, 8, 1)}),
    (("monday_after", "07-01 11-11", 2023, 2023), 2023, {D(2023, 7, 3), D(2023, 11, 13)}),  # both Saturdays
    (("monday_after", "07-01 12-25", 2024, 2024), 2024, set()),  # a Monday and a Wednesday
    (("easter", "-2 1", 2024, 2024), 2024, {D(2024, 3, 29), D(2024, 4, 1)}),
    (("orthodox", "0", 2024, 2024), 2024, {D(2024, 5, 5)}),
    (("easter", "0", 2025, 2025), 2025, {D(2025, 4, 20)}),
    (("orthodox", "0", 2025, 2025), 2025, {D(2025, 4, 20)}),
    (("easter", "0", 2000, 2000), 2000, {D(2000, 4, 23)}),
    (("orthodox", "0", 2000, 2000), 2000, {D(2000, 4, 30)}),
    (("md", "02-29", 2023, 2024), 2023, set()),
    (("md", "12-31", 2025, 2025), 2024, set()),
    (("named", "Sukkot", 2024, 2024), 2024, {D(2024, 10, 17)}),
    (("listed", "IL:optional:Sukkot", 2024, 2024), 2024, set()),
    (("listed", "IL:public optional:Sukkot", 2024, 2024), 2024, {D(2024, 10, 17)}),
    (("eve", "IL:public:Seventh day of Pesach", 2024, 2024), 2024, {D(2024, 4, 28)}),
    (("after", "IL:optional:Purim", 2024, 2024), 2024, {D(2024, 3, 25)}),
    (("friday_before", "IL:optional:Purim", 2024, 2024), 2024, {D(2024, 3, 22)}),  # Purim on a Sunday
    (("friday_before", "IL:public:Shavuot", 2024, 2024), 2024, set()),  # on a Wednesday
    (("friday_before_eve", "IL:public:Seventh day of Pesach", 2024, 2024), 2024, {D(2024, 4, 26)}),  # a Monday
    (("friday_before_eve", "IL:optional:Purim", 2024, 2024), 2024, set()),  # its eve is a Saturday
])
def test_rule_days(rule, year, days):
    named = {D(2024, 10, 17): "Sukkot", D(2024, 10, 18): "Sukkot holiday", D(2024, 10, 19): "Sukkot; Shabbat"}
    assert rules.rule_days(rule, year, named, lists) == days


def test_a_rule_that_classed_no_day_is_dead():
    key = "serbia:BSE"
    md_row = next(row for row in rules.rules_for(key) if row[1][0] == "md")
    armistice = next(row for row in rules.rules_for(key) if row[1][0] == "named")
    dead = rules.dead_rules({key: {2024}}, {id(md_row): {"2024-12-31"}})
    assert dead == []  # Armistice Day's row names 2007-2011 only: not compared
    dead = rules.dead_rules({key: {2010, 2024}}, {id(md_row): {"2024-12-31"}})
    assert dead == [([key], armistice)]


@pytest.fixture
def comparison(monkeypatch):
    """bench/calendars_vs_holidays.py with its reference replaced by Israel's public holidays of 2024 above (and
    `lists`), so that its main() runs without the `holidays` package on the calendar the tests import."""
    monkeypatch.syspath_prepend(str(ROOT / "bench"))
    spec = importlib.util.spec_from_file_location("calendars_vs_holidays", ROOT / "bench" / "calendars_vs_holidays.py")
    script = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(script)
    monkeypatch.setitem(sys.modules, "holidays", types.SimpleNamespace(__version__="(the tests' own lists)"))
    monkeypatch.setattr(script, "use_build", lambda build: None)
    monkeypatch.setattr(script, "reference", lambda kind, code, subdiv, year: (dict(IL_2024["public"]), code))
    monkeypatch.setattr(script, "country_list", lists)
    return script


def run_2024(script, market, capsys):
    status = script.main(["--market", market, "--years", "2024-2024"])
    return status, capsys.readouterr().out


@pytest.mark.parametrize("key", ISRAEL)
def test_the_comparison_passes_the_real_year(comparison, capsys, key):
    status, out = run_2024(comparison, key, capsys)
    assert status == 0, out
    assert "no dead or loose rule" in out and "UNEXPLAINED" not in out


@pytest.mark.parametrize("key, wrong, side", [
    ("israel:TASE", D(2024, 4, 25), "closed"),       # Passover's intermediate days: the exchange trades
    ("israel:Telbor", D(2024, 10, 16), "closed"),    # Sukkot's eve, which Telbor does not keep
    ("israel:SHIR", D(2024, 6, 12), "opened"),       # Shavuot, which the reference closes too: no rule names it
])
def test_the_comparison_fails_on_an_unexplained_day(comparison, capsys, monkeypatch, key, wrong, side):
    real = comparison.orvane_closed
    change = (lambda days: days | {wrong}) if side == "closed" else (lambda days: days - {wrong})
    monkeypatch.setattr(comparison, "orvane_closed", lambda calendar, year: change(real(calendar, year)))
    status, out = run_2024(comparison, key, capsys)
    assert status == 1
    assert "UNEXPLAINED DAYS: 1 " in out and f"{key}: {wrong.isoformat()}" in out


def test_the_comparison_fails_on_a_wrong_opening_a_rule_names(comparison, capsys, monkeypatch):
    real = comparison.orvane_closed
    monkeypatch.setattr(comparison, "orvane_closed", lambda calendar, year: real(calendar, year) - {D(2024, 2, 27)})
    status, out = run_2024(comparison, "israel:TASE", capsys)
    assert status == 1
    assert "LOOSE RULES: 1 " in out and "UNEXPLAINED" not in out
