"""Days off that markets or governments announced: decrees, declared holidays,
election days, bridge days and the weekend substitutes of national days. Each
row is a date the calendar once answered wrongly."""

import pytest

from orvane.time import Calendar, Date


def make(method, market):
    factory = getattr(Calendar, method)
    return factory() if market is None else factory(market)


ANNOUNCED_DAYS = [
    # Russia: the decrees on the transfer of days off, 2013-2026
    ("russia", None, Date(2, 5, 2013), False),
    ("russia", None, Date(3, 5, 2013), False),
    ("russia", None, Date(10, 5, 2013), False),  # Saturday 23 February moved here
    ("russia", None, Date(25, 2, 2013), True),
    ("russia", None, Date(2, 5, 2014), False),
    ("russia", None, Date(13, 6, 2014), False),
    ("russia", None, Date(3, 11, 2014), False),
    ("russia", None, Date(9, 1, 2015), False),
    ("russia", None, Date(4, 5, 2015), False),
    ("russia", None, Date(22, 2, 2016), False),
    ("russia", None, Date(7, 3, 2016), False),
    ("russia", None, Date(3, 5, 2016), False),
    ("russia", None, Date(22, 2, 2021), False),  # for the working Saturday 20 February
    ("russia", None, Date(5, 11, 2021), False),
    ("russia", None, Date(31, 12, 2021), False),
    ("russia", None, Date(7, 3, 2022), False),
    ("russia", None, Date(3, 5, 2022), False),
    ("russia", None, Date(10, 5, 2022), False),
    ("russia", None, Date(24, 2, 2023), False),
    ("russia", None, Date(8, 5, 2023), False),
    ("russia", None, Date(29, 4, 2024), False),
    ("russia", None, Date(30, 4, 2024), False),
    ("russia", None, Date(10, 5, 2024), False),
    ("russia", None, Date(30, 12, 2024), False),
    # Russia: the decrees of 2000-2012, each weekday off worked on a weekend day
    *[("russia", None, Date(d, m, y), False) for d, m, y in [
        (8, 5, 2000), (6, 11, 2000), (11, 12, 2000), (9, 3, 2001), (30, 4, 2001), (11, 6, 2001), (31, 12, 2001),
        (3, 5, 2002), (10, 5, 2002), (8, 11, 2002), (13, 12, 2002), (3, 1, 2003), (6, 1, 2003), (13, 6, 2003),
        (7, 3, 2005), (10, 5, 2005), (24, 2, 2006), (8, 5, 2006), (30, 4, 2007), (11, 6, 2007), (31, 12, 2007),
        (2, 5, 2008), (13, 6, 2008), (3, 11, 2008), (9, 1, 2009), (22, 2, 2010), (5, 11, 2010), (7, 3, 2011),
        (9, 3, 2012), (30, 4, 2012), (7, 5, 2012), (8, 5, 2012), (11, 6, 2012), (31, 12, 2012)]],
    ("russia", None, Date(31, 12, 2024), False),
    ("russia", None, Date(2, 5, 2025), False),
    ("russia", None, Date(8, 5, 2025), False),  # Sunday 23 February moved here
    ("russia", None, Date(13, 6, 2025), False),  # Saturday 8 March moved here
    ("russia", None, Date(3, 11, 2025), False),
    ("russia", None, Date(31, 12, 2025), False),
    ("russia", None, Date(9, 1, 2026), False),
    ("russia", None, Date(31, 12, 2026), False),
    ("russia", None, Date(24, 2, 2025), True),  # so no Monday substitute
    ("russia", None, Date(10, 3, 2025), True),
    ("russia", None, Date(25, 2, 2019), True),  # Saturday 23 February 2019 moved to 10 May
    ("russia", "MOEX", Date(10, 3, 2025), True),
    ("russia", "MOEX", Date(1, 1, 2021), False),  # New Year's Day
    ("russia", "MOEX", Date(7, 1, 2021), False),  # Christmas
    ("russia", "MOEX", Date(1, 1, 2024), False),
    # South Africa: election days and declared holidays
    ("south_africa", None, Date(2, 6, 1999), False),
    ("south_africa", None, Date(5, 12, 2000), False),
    ("south_africa", None, Date(1, 3, 2006), False),
    ("south_africa", None, Date(2, 5, 2008), False),
    ("south_africa", None, Date(18, 5, 2011), False),
    ("south_africa", None, Date(7, 5, 2014), False),
    ("south_africa", None, Date(27, 12, 2016), False),
    ("south_africa", None, Date(8, 5, 2019), False),
    # Argentina: bridge days for tourism and one-off holidays
    ("argentina", None, Date(24, 5, 2010), False),
    ("argentina", None, Date(27, 10, 2010), False),
    ("argentina", None, Date(25, 3, 2011), False),
    ("argentina", None, Date(9, 12, 2011), False),
    ("argentina", None, Date(27, 2, 2012), False),
    ("argentina", None, Date(30, 4, 2012), False),
    ("argentina", None, Date(24, 9, 2012), False),
    ("argentina", None, Date(31, 1, 2013), False),
    ("argentina", None, Date(20, 2, 2013), False),
    ("argentina", None, Date(1, 4, 2013), False),
    ("argentina", None, Date(21, 6, 2013), False),
    ("argentina", None, Date(2, 5, 2014), False),
    ("argentina", None, Date(26, 12, 2014), False),
    ("argentina", None, Date(23, 3, 2015), False),
    ("argentina", None, Date(7, 12, 2015), False),
    ("argentina", None, Date(8, 7, 2016), False),
    ("argentina", None, Date(9, 12, 2016), False),
    ("argentina", None, Date(30, 4, 2018), False),
    ("argentina", None, Date(8, 7, 2019), False),
    ("argentina", None, Date(19, 8, 2019), False),
    ("argentina", None, Date(14, 10, 2019), False),
    ("argentina", None, Date(23, 3, 2020), False),
    ("argentina", None, Date(10, 7, 2020), False),
    ("argentina", None, Date(7, 12, 2020), False),
    ("argentina", None, Date(24, 5, 2021), False),
    ("argentina", None, Date(8, 10, 2021), False),
    ("argentina", None, Date(22, 11, 2021), False),
    ("argentina", None, Date(18, 5, 2022), False),
    ("argentina", None, Date(7, 10, 2022), False),
    ("argentina", None, Date(21, 11, 2022), False),
    ("argentina", None, Date(9, 12, 2022), False),
    ("argentina", None, Date(20, 12, 2022), False),
    ("argentina", None, Date(26, 5, 2023), False),
    ("argentina", None, Date(19, 6, 2023), False),
    ("argentina", None, Date(13, 10, 2023), False),
    ("argentina", None, Date(1, 4, 2024), False),
    ("argentina", None, Date(21, 6, 2024), False),
    ("argentina", None, Date(11, 10, 2024), False),
    ("argentina", None, Date(2, 5, 2025), False),
    ("argentina", None, Date(15, 8, 2025), False),
    ("argentina", None, Date(21, 11, 2025), False),
    # Saudi Arabia: National Day and Founding Day on the weekend
    ("saudi_arabia", None, Date(24, 9, 2017), False),
    ("saudi_arabia", None, Date(22, 9, 2022), False),
    ("saudi_arabia", None, Date(24, 9, 2023), False),
    ("saudi_arabia", None, Date(23, 2, 2025), False),
    # Taiwan: New Year's Day 2028 on a Saturday
    ("taiwan", None, Date(31, 12, 2027), False),
    # Botswana: the New Year holiday and the day after President's Day
    ("botswana", None, Date(2, 1, 2024), False),
    ("botswana", None, Date(2, 1, 2025), False),
    ("botswana", None, Date(3, 1, 2022), False),  # 2 January on a Sunday
    ("botswana", None, Date(16, 7, 2024), False),
    ("botswana", None, Date(22, 7, 2025), False),
    # One-off public holidays, and the exchanges that traded or not
    ("germany", "Settlement", Date(31, 10, 2017), False),
    ("germany", "Xetra", Date(31, 12, 2024), False),
    ("germany", "FrankfurtStockExchange", Date(31, 12, 2024), False),
    ("italy", "Settlement", Date(17, 3, 2011), False),
    ("poland", "Settlement", Date(12, 11, 2018), False),
    ("poland", "WSE", Date(12, 11, 2018), False),
    ("poland", "WSE", Date(29, 3, 2024), False),  # Good Friday
    ("india", None, Date(20, 11, 2024), False),  # Maharashtra assembly election
    ("india", None, Date(30, 4, 2009), False),  # polling in Mumbai
    ("india", None, Date(13, 10, 2009), False),
    ("india", None, Date(24, 4, 2014), False),
    ("india", None, Date(15, 10, 2014), False),
    ("india", None, Date(21, 2, 2017), False),
    # South Africa: declared public holidays
    ("south_africa", None, Date(3, 1, 2000), False),  # the millennium changeover
    ("south_africa", None, Date(27, 12, 2011), False),  # Christmas on a Sunday
]


@pytest.mark.parametrize(
    "method, market, date, business",
    ANNOUNCED_DAYS,
    ids=[f"{m}-{k or ''}-{d.year}-{d.month}-{d.day}" for m, k, d, _ in ANNOUNCED_DAYS],
)
def test_announced_days(method, market, date, business):
    assert make(method, market).is_business_day(date) is business


# The exchanges that kept trading on a one-off public holiday, and the
# neighbours of the mended days that stay business days.
UNCHANGED_DAYS = [
    ("germany", "Xetra", Date(31, 10, 2017), True),
    ("germany", "Eurex", Date(31, 10, 2017), True),
    ("italy", "Exchange", Date(17, 3, 2011), True),
    ("poland", "Settlement", Date(29, 3, 2024), True),
    ("germany", "Xetra", Date(30, 12, 2024), True),
    ("taiwan", None, Date(30, 12, 2027), True),
    ("saudi_arabia", None, Date(24, 9, 2024), True),
    ("botswana", None, Date(4, 1, 2021), True),  # 2 January on a Saturday: no substitute
    ("russia", None, Date(4, 5, 2004), False),  # 2004 had no decree: 1-2 May's weekend days
    ("russia", None, Date(12, 5, 2000), True),
    ("russia", None, Date(2, 11, 2010), True),
    ("south_africa", None, Date(4, 1, 2000), True),
    ("south_africa", None, Date(28, 12, 2011), True),
]


@pytest.mark.parametrize(
    "method, market, date, business",
    UNCHANGED_DAYS,
    ids=[f"{m}-{k or ''}-{d.year}-{d.month}-{d.day}" for m, k, d, _ in UNCHANGED_DAYS],
)
def test_days_that_stay(method, market, date, business):
    assert make(method, market).is_business_day(date) is business
