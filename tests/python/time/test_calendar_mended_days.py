"""Days the market calendars got wrong against the real calendars (laws, decrees, exchange notices), each with the
day's reason; a few neighbours that stay as they were show the rule's edges."""
import pytest

from orvane.time import Calendar, Date


def make(method, market):
    build = getattr(Calendar, method)
    return build() if market is None else build(market)


CASES = [
    # Slovenia: work-free days under the holidays law, and the Day of Solidarity after the 2023 floods
    ("slovenia", None, Date(8, 2, 2024), False, "Prešeren Day"),
    ("slovenia", None, Date(27, 4, 2023), False, "Day of Uprising Against Occupation"),
    ("slovenia", None, Date(1, 11, 2024), False, "Remembrance Day"),
    ("slovenia", None, Date(14, 8, 2023), False, "Day of Solidarity"),
    # Hungary: the decreed rest days, each worked on a Saturday
    ("hungary", None, Date(19, 8, 2024), False, "before St Stephen's Day on a Tuesday"),
    ("hungary", None, Date(24, 12, 2024), False, "Christmas Eve"),
    ("hungary", None, Date(27, 12, 2024), False, "after Boxing Day on a Thursday"),
    ("hungary", None, Date(2, 5, 2025), False, "after Labour Day on a Thursday"),
    ("hungary", None, Date(24, 10, 2025), False, "after Republic Day on a Thursday"),
    ("hungary", None, Date(2, 1, 2026), False, "after New Year's Day on a Thursday"),
    ("hungary", None, Date(31, 12, 2018), False, "before New Year's Day on a Tuesday"),
    ("hungary", None, Date(27, 12, 2002), True, "2002's decree kept it a working day"),
    # Euronext Paris trades on 24 and 31 December, closing early
    ("france", "Exchange", Date(24, 12, 2024), True, "Christmas Eve"),
    ("france", "Exchange", Date(31, 12, 2025), True, "New Year's Eve"),
    ("france", "Exchange", Date(26, 12, 2025), False, "26 December stays closed"),
    # Montenegro: a state holiday with a day on a Sunday gives the next working day off
    ("montenegro", None, Date(15, 7, 2024), False, "Statehood Day, 14 July on a Sunday"),
    ("montenegro", None, Date(3, 5, 2022), False, "Labour Day, 1 May on a Sunday"),
    ("montenegro", None, Date(23, 5, 2016), False, "Independence Day, 22 May on a Sunday"),
    ("montenegro", None, Date(3, 1, 2023), False, "New Year, 1 January on a Sunday"),
    # Ukraine: two holidays on one day give the next working day too
    ("ukraine", None, Date(3, 5, 2016), False, "Easter on 1 May"),
    ("ukraine", None, Date(4, 5, 2021), False, "1 May on a Saturday, Easter on 2 May"),
    ("ukraine", None, Date(4, 5, 2015), False, "2 May on a Saturday"),
    ("ukraine", None, Date(3, 5, 2000), False, "Easter Monday on 1 May"),
    # Ukraine under martial law: from 24 March 2022 holidays are working days (law 2136-IX)
    ("ukraine", None, Date(8, 3, 2022), False, "Women's Day, before martial law's labour rules"),
    ("ukraine", None, Date(2, 5, 2022), True, "2 May, no holiday since 2018"),
    ("ukraine", None, Date(9, 5, 2023), True, "Victory Day"),
    ("ukraine", None, Date(24, 8, 2023), True, "Independence Day"),
    ("ukraine", None, Date(25, 12, 2023), True, "Christmas"),
    ("ukraine", None, Date(28, 6, 1996), True, "the day the Constitution was adopted, a holiday from 1997"),
    # India: Diwali Laxmi Pujan, a trading holiday in the NSE's lists (muhurat session in the evening)
    ("india", "NSE", Date(13, 11, 2012), False, "Diwali Laxmi Pujan"),
    ("india", "NSE", Date(23, 10, 2014), False, "Diwali Laxmi Pujan"),
    # Chile: National Unity Day (1999-2001), the 2002 census, the bicentenary
    ("chile", None, Date(4, 9, 2000), False, "National Unity Day"),
    ("chile", None, Date(3, 9, 2001), False, "National Unity Day"),
    ("chile", None, Date(24, 4, 2002), False, "the census"),
    ("chile", None, Date(17, 9, 2010), False, "the bicentenary"),
    ("chile", None, Date(20, 9, 2010), False, "the bicentenary"),
    # United Kingdom: the silver jubilee of 1977 moved the spring holiday to 6 June and added 7 June
    *[("united_kingdom", market, day, business, why) for market in ("Settlement", "Exchange", "Metals")
      for day, business, why in ((Date(30, 5, 1977), True, "the spring holiday moved to 6 June"),
                                 (Date(6, 6, 1977), False, "the spring holiday"),
                                 (Date(7, 6, 1977), False, "the silver jubilee"))],
    ("united_kingdom", "Settlement", Date(29, 7, 1981), False, "the royal wedding"),
    # Mexico: the change of the federal executive on 1 December until 2018
    ("mexico", None, Date(1, 12, 2000), False, "inauguration day"),
    ("mexico", None, Date(1, 12, 2006), False, "inauguration day"),
    # Slovakia: the centenary of the Declaration of the Slovak Nation
    ("slovakia", None, Date(30, 10, 2018), False, "a one-off day off"),
    # China: Qingming, Dragon Boat and Mid-Autumn are holidays from 2008 only
    ("china", "SSE", Date(4, 4, 2005), True, "Qingming before 2008"),
    ("china", "SSE", Date(9, 6, 2006), True, "the fixed Dragon Boat date before 2008"),
    ("china", "IB", Date(15, 9, 2005), True, "the fixed Mid-Autumn date before 2008"),
    # South Korea: the temporary public holidays closed the banks as well as the exchange
    ("south_korea", "Settlement", Date(6, 5, 2016), False, "the bridge day after Children's Day"),
    ("south_korea", "Settlement", Date(2, 10, 2017), False, "the bridge day before National Foundation Day"),
    # The interbank market works the weekend days the State Council's notice worked for its bridge days
    ("china", "IB", Date(17, 1, 2004), True, "worked for the Spring Festival week"),
    ("china", "IB", Date(9, 5, 2004), True, "worked for the Labour Day week"),
    ("china", "IB", Date(10, 10, 2004), True, "worked for the National Day week"),
    ("china", "IB", Date(5, 2, 2006), True, "worked for the Spring Festival week"),
    ("china", "IB", Date(8, 10, 2006), True, "worked for the National Day week"),
    ("china", "SSE", Date(8, 10, 2006), False, "the exchange trades on no weekend day"),
    # Italy: Republic Day returned to 2 June in 2001 (law 336 of 2000)
    ("italy", "Settlement", Date(2, 6, 2000), True, "kept on the first Sunday of June in 2000"),
    ("italy", "Settlement", Date(2, 6, 2003), False, "Republic Day"),
    # Saudi Arabia: National Day is a holiday from 2005
    ("saudi_arabia", None, Date(23, 9, 2001), True, "National Day before 2005 (a Sunday, a working day then)"),
    ("saudi_arabia", None, Date(23, 9, 2002), True, "National Day before 2005"),
    ("saudi_arabia", None, Date(23, 9, 2003), True, "National Day before 2005"),
    ("saudi_arabia", None, Date(23, 9, 2006), False, "National Day"),
    # Botswana: a holiday on a Sunday gives the next day that is not a holiday
    ("botswana", None, Date(2, 10, 2001), False, "Botswana Day on a Sunday, 1 October on the Monday"),
    ("botswana", None, Date(2, 10, 2018), False, "Botswana Day on a Sunday, 1 October on the Monday"),
    ("botswana", None, Date(27, 12, 2005), False, "Christmas on a Sunday, Boxing Day on the Monday"),
    ("botswana", None, Date(27, 12, 2022), False, "Christmas on a Sunday, Boxing Day on the Monday"),
    ("botswana", None, Date(3, 10, 2018), True, "the day after"),
    ("botswana", None, Date(28, 12, 2022), True, "the day after"),
    # North Macedonia: a holiday on a Sunday gives the next working day off
    ("north_macedonia", None, Date(25, 5, 2026), False, "Saints Cyril and Methodius on a Sunday"),
    ("north_macedonia", None, Date(3, 8, 2026), False, "Republic Day on a Sunday"),
    ("north_macedonia", None, Date(12, 10, 2026), False, "Uprising Day on a Sunday"),
    ("north_macedonia", None, Date(26, 5, 2026), True, "the day after"),
    ("north_macedonia", None, Date(4, 5, 2026), True, "1 May on a Friday: no substitute"),
    # Slovakia: the consolidation law of 2025 made two holidays of 2026 working days, for that year only
    ("slovakia", None, Date(8, 5, 2026), True, "Day of Victory over Fascism, a working day in 2026"),
    ("slovakia", None, Date(15, 9, 2026), True, "Our Lady of Seven Sorrows, a working day in 2026"),
    ("slovakia", None, Date(8, 5, 2025), False, "Day of Victory over Fascism"),
    ("slovakia", None, Date(15, 9, 2027), False, "Our Lady of Seven Sorrows"),
    # South Africa: the millennium changeover, proclaimed public holidays with 2 January 2000 (kept on the 3rd)
    ("south_africa", None, Date(31, 12, 1999), False, "the millennium changeover"),
    ("south_africa", None, Date(30, 12, 1999), True, "the day before"),
    # Thailand: the day after the coup of 19 September 2006, declared a bank holiday; the exchange closed
    ("thailand", None, Date(20, 9, 2006), False, "declared a bank holiday after the coup"),
    ("thailand", None, Date(21, 9, 2006), True, "the exchange traded again"),
    ("thailand", None, Date(14, 10, 2016), True, "a civil service day off after the King's death: the SET traded"),
    # Taiwan: the days before Lunar New Year without trading are settlement days, in every year
    ("taiwan", "TSEC", Date(5, 2, 2008), True, "settlement only"),
    ("taiwan", "TSEC", Date(28, 1, 2014), True, "settlement only"),
    ("taiwan", "TSEC", Date(24, 1, 2025), True, "settlement only"),
    ("taiwan", "TSEC", Date(13, 2, 2026), True, "settlement only"),
    ("taiwan", "TSEC", Date(16, 2, 2026), False, "Lunar New Year's Eve"),
    # Taiwan: a government bridge day, and the Friday before Labour Day on a Saturday, as in the other years
    ("taiwan", "TSEC", Date(9, 10, 2006), False, "the bridge day before National Day, worked on 14 October"),
    ("taiwan", "TSEC", Date(30, 4, 2010), False, "Labour Day on a Saturday"),
    ("taiwan", "TSEC", Date(30, 4, 2027), False, "Labour Day on a Saturday"),
    # Thailand: Songkran's substitute when any of 13-15 April falls on a weekend, one day however many do
    ("thailand", None, Date(17, 4, 2023), False, "15 April on a Saturday"),
    ("thailand", None, Date(16, 4, 2025), False, "13 April on a Sunday"),
    ("thailand", None, Date(17, 4, 2025), True, "the day after the substitute"),
    # Thailand: New Year's Eve on a weekend gives the Tuesday after, as 3 January 2012
    ("thailand", None, Date(3, 1, 2017), False, "New Year's Eve 2016 on a Saturday"),
    ("thailand", None, Date(3, 1, 2023), False, "New Year's Eve 2022 on a Saturday"),
    ("thailand", None, Date(2, 1, 2018), False, "New Year's Eve 2017 on a Sunday"),
    # Israel: the exchange closes on festival eves in every year
    ("israel", "TASE", Date(22, 4, 2024), False, "the eve of Passover"),
    ("israel", "TASE", Date(11, 6, 2024), False, "the eve of Shavuot"),
    ("israel", "TASE", Date(2, 10, 2024), False, "the eve of the New Year"),
]


@pytest.mark.parametrize("method, market, date, business, why", CASES,
                         ids=[f"{c[0]}-{c[2].year}-{c[2].month:02d}-{c[2].day:02d}" for c in CASES])
def test_mended_day(method, market, date, business, why):
    assert make(method, market).is_business_day(date) is business, why
