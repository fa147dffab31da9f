"""The Islamic feasts that Turkey, North Macedonia and Uzbekistan project, on the dates of the Turkish Presidency of
Religious Affairs' criterion (tools/hijri_months.py): one rule, so the three calendars agree."""
import pytest

from orvane.time import Calendar, Date

CALENDARS = ["turkey", "north_macedonia", "uzbekistan"]


@pytest.mark.parametrize("method", CALENDARS)
@pytest.mark.parametrize("date, why", [
    # The conjunction of 8 March 2027, 09:29 UTC: the moon is 5 degrees high at a sunset in Alaska only, and the
    # conjunction precedes New Zealand's dawn, so Shawwal starts on 9 March.
    (Date(9, 3, 2027), "Eid al-Fitr 2027"),
    (Date(14, 2, 2029), "Eid al-Fitr 2029, by the same clause"),
])
def test_eid_al_fitr_by_the_clause_for_the_americas(method, date, why):
    assert not getattr(Calendar, method)().is_business_day(date)


def test_turkey_ramazan_bayrami_2027_ends_on_thursday():
    turkey = Calendar.turkey()
    assert [turkey.is_business_day(Date(d, 3, 2027)) for d in range(8, 13)] == [True, False, False, False, True]


@pytest.mark.parametrize("method", CALENDARS)
def test_eid_al_adha_2034_comes_after_its_conjunction(method):
    # The conjunction of 18 February 2034 at 23:10 UTC starts Dhu al-Hijja on 20 February at the earliest.
    calendar = getattr(Calendar, method)()
    assert calendar.is_business_day(Date(28, 2, 2034))
    assert not calendar.is_business_day(Date(1, 3, 2034))


@pytest.mark.parametrize("method", CALENDARS)
def test_eid_al_adha_2032_takes_the_chatham_islands_dawn(method):
    # The conjunction of 11 March 2032 at 16:24 UTC comes after the Chatham Islands' fajr, though 8 minutes before
    # the fajr of New Zealand's mainland: the clause for the Americas fails, Dhu al-Hijja starts on 13 March and
    # Eid al-Adha falls on Monday 22 March (with the mainland's dawn, Sunday 21 March).
    assert not getattr(Calendar, method)().is_business_day(Date(22, 3, 2032))


def test_turkey_kurban_bayrami_2032_ends_on_thursday():
    turkey = Calendar.turkey()
    assert [turkey.is_business_day(Date(d, 3, 2032)) for d in range(19, 27)] == [
        True, False, False, False, False, False, False, True]
