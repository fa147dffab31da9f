"""Why an orvane calendar and a reference list of holidays differ on a day: the rules of
bench/calendars_vs_holidays.py, and the classing and checking that use them.

This module needs neither the `holidays` package nor the orvane module: the reference's lists come in through a
function (`lists` below), so that the tests can feed the rules a reference of their own.

A rule explains the days it names, for the markets it names, in the years it names, and no others:

- RULES maps a market key, or a tuple of the keys of the markets a rule serves, to its rows; every row but a
  ("dates", ...) one names its first and last year.
- A row that names holidays matches whole names: a reference day "Sukkot; Sukkot holiday" holds the names
  "Sukkot" and "Sukkot holiday", and a rule naming "Sukkot" matches the first only.
- `loose_rules` asks of every row, in every year compared, each day it could explain: on the market's working
  weekdays, the days its pattern names (for a row on the side "orvane", those the reference leaves open; on the
  side "ref", those the reference closes). Each must be a day the two sides differ on. So a row explains exactly
  the differing days its pattern names: a wrong closing or opening on any other day finds no row and is
  unexplained, and one on a day a row names removes a difference, which leaves that row loose.
"""

import datetime as dt
import re


# ---- why the two sides differ --------------------------------------------------------------------------------
#
# One row per known difference: (side, rule, class, why). side is "orvane" (only orvane closes), "ref" (only
# the reference closes) or "both". rule is one of (first and last are the years the row explains, both included)
#   ("dates", "2007-01-02 2018-12-05")           those days
#   ("md", "12-24 12-31", first, last)           those days of the year
#   ("monday", "05-25 08-01", first, last)       the first Monday on or after those days of the year
#   ("monday_after", "05-01 06-12", first, last)    the Monday after those days of the year on a weekend
#   ("easter", "-2 1", first, last)              those days after Western Easter Sunday (Good Friday -2)
#   ("orthodox", "-2 1", first, last)            the same after Orthodox Easter Sunday
#   ("named", "Columbus Day|Veterans Day", first, last)   the reference (the list compared) names the day so
#   ("listed", "SE:bank de_facto:Midsummer Eve", first, last)   the reference lists the day under those
#                                                categories of the country with that name, though not as a
#                                                public holiday
#   ("eve", "IL:public:Yom Kippur", first, last)    the day before a day so listed
#   ("after", "IL:optional:Purim", first, last)     the day after a day so listed
#   ("friday_before", "IL:public:Shavuot", first, last)     the Friday before a Sunday so listed
#   ("friday_before_eve", "IL:public:Sukkot", first, last)  the Friday before a Sunday that is the eve of a
#                                                Monday so listed
# Names are whole names ("|" separates them). The first row that matches gives the class.
EXCHANGE = "the exchange's own closure"
TRADES = "the exchange trades on a public holiday"
BANK = "a bank holiday"
MARKET = "the market's convention"
DECREE = "a decreed day off"
ONE_OFF = "a one-off closure"
REF_LACKS = "a day the reference lacks"
REF_WRONG = "the reference's error"
PROJECTED = "a projected year"
FINDING = "a reported finding"  # the calendar looks wrong here: reported, not settled yet
UNCONFIRMED = "unconfirmed"
UNEXPLAINED = "unexplained"


def unconfirmed(side, dates, why):
    return (side, ("dates", dates), UNCONFIRMED, why)


RULES = {
    "united_states:Settlement": [
        ("ref", ("dates", "2021-06-18"), MARKET,
            "Juneteenth, made law on 17 June 2021, was first kept by banks and markets in 2022"),
    ],
    "united_states:GovernmentBond": [
        ("orvane", ("easter", "-2", "2000-2006 2008-2009 2011 2013-2014 2016-2020 2022 2024-2025 2027-2033 2035"),
            MARKET,
            "the bond market closes on Good Friday (SIFMA); in the other years a payrolls report keeps it open until "
            "noon"),
    ],
    "united_states:SOFR": [
        ("orvane", ("easter", "-2", 2000, 2035), MARKET,
            "SOFR is not published on Good Friday, in every year"),
    ],
    ("united_states:GovernmentBond", "united_states:SOFR"): [
        ("orvane", ("dates", "2004-06-11 2012-10-30 2018-12-05"), ONE_OFF,
            "the national days of mourning of 2004 and 2018 and Hurricane Sandy, on which SIFMA recommended a full "
            "close"),
        ("ref", ("md", "11-10 12-31", 2000, 2035), MARKET,
            "the bond market opens on the Friday before a Veterans' Day or New Year's Day on a Saturday"),
        ("ref", ("dates", "2021-06-18"), MARKET,
            "Juneteenth, made law on 17 June 2021, was first kept in 2022"),
    ],
    "united_states:NERC": [
        ("ref", ("named",
             "Martin Luther King Jr. Day|Washington's Birthday|Columbus Day|Veterans Day|Veterans Day (observed)|"
             "Juneteenth National Independence Day|Juneteenth National Independence Day (observed)", 2000, 2035),
            MARKET,
            "no NERC off-peak day: NERC keeps six holidays"),
        ("ref", ("md", "07-03 12-24 12-31", 2000, 2035), MARKET,
            "NERC keeps no Friday for a holiday on a Saturday"),
    ],
    "united_states:LiborImpact": [
        ("ref", ("md", "07-03 07-05", 2015, 2035), MARKET,
            "from 2015 Independence Day counts only on 4 July"),
        ("ref", ("dates", "2021-06-18"), MARKET,
            "Juneteenth, made law on 17 June 2021, was first kept by banks and markets in 2022"),
    ],
    "canada:Settlement": [
        ("orvane", ("listed",
             "CA:government optional:Victoria Day|Thanksgiving Day|Remembrance Day|Boxing Day|National Day for "
             "Truth and Reconciliation", 2000, 2035), BANK,
            "a bank holiday that is no statutory holiday in every province"),
        ("orvane", ("monday", "02-15", 2008, 2035), BANK,
            "Family Day (third Monday of February, from 2008), a provincial holiday"),
        ("orvane", ("monday", "08-01", 2000, 2035), BANK,
            "the Civic Holiday (first Monday of August), a bank holiday"),
        ("orvane", ("monday_after", "07-01 11-11", 2000, 2035), BANK,
            "the Monday that stands in for Canada Day or Remembrance Day on a weekend"),
        ("orvane", ("monday_after", "09-30", 2021, 2035), BANK,
            "the Monday that stands in for the Day for Truth and Reconciliation (from 2021) on a weekend"),
        ("orvane", ("md", "12-27", "2005 2011 2016 2022 2033"), BANK,
            "Tuesday 27 December, in lieu of Christmas on a Sunday"),
        ("orvane", ("md", "12-28", "2004 2009-2010 2015 2020-2021 2026-2027 2032"), BANK,
            "Monday or Tuesday 28 December, in lieu of Boxing Day on a weekend"),
    ],
    "canada:TSX": [
        ("orvane", ("listed", "CA:government optional:Victoria Day|Thanksgiving Day|Boxing Day", 2000, 2001), EXCHANGE,
            "a TSX holiday that is no national statutory holiday (the reference's TSX calendar starts in 2002)"),
        ("orvane", ("monday_after", "07-01", 2000, 2001), EXCHANGE,
            "Canada Day's Monday (the reference's TSX calendar starts in 2002)"),
        ("orvane", ("monday", "08-01", 2000, 2001), EXCHANGE,
            "the Civic Holiday (the reference's TSX calendar starts in 2002)"),
        ("ref", ("dates", "2008-12-17"), ONE_OFF,
            "a day's halt after a technical failure; settlement went on"),
    ],
    "brazil:Settlement": [
        ("orvane", ("easter", "-48 -47 60", 2000, 2035), BANK,
            "Carnival and Corpus Christi, bank holidays the national list lacks"),
    ],
    "brazil:Exchange": [
        ("orvane", ("md", "01-25 07-09", 2000, 2021), EXCHANGE,
            "a São Paulo holiday, on which B3 closed until 2021"),
        ("orvane", ("md", "11-20", 2007, 2021), EXCHANGE,
            "Black Consciousness Day, a São Paulo holiday, on which B3 closed in 2007-2021"),
        ("orvane", ("md", "12-24 12-31", 2000, 2035), EXCHANGE,
            "B3 does not trade on 24 and 31 December (the reference lists them from 2016)"),
        ("orvane", ("md", "12-29", "2000 2006 2017"), EXCHANGE,
            "the year's last weekday, when 31 December is on a weekend"),
        ("orvane", ("md", "12-30", "2005 2011 2016"), EXCHANGE,
            "the year's last weekday, when 31 December is on a weekend"),
    ],
    "argentina:Merval": [
        ("orvane", ("md", "12-24 12-31", 2000, 2035), EXCHANGE,
            "the exchange's year-end closings"),
        ("orvane", ("md", "12-30", "2005 2011 2016 2022 2033"), EXCHANGE,
            "the exchange's year-end closing on Friday 30 December, for 31 December on a Saturday"),
        ("orvane", ("easter", "-3", 2000, 2010), EXCHANGE,
            "Holy Thursday, a non-working day the reference lists from 2011"),
        unconfirmed("orvane", "2001-10-15",
            "orvane's Monday for the Day of the Americas (12 October, a Friday); the reference takes the Monday "
            "before: the Interior Ministry's holiday calendar of 2001 and the exchange's list of the year would "
            "settle which Monday the exchange closed"),
        unconfirmed("ref",
            "2001-10-08 2002-10-14 2008-10-13",
            "the reference's Monday for the Day of the Americas (in 2002 and 2008 for 12 October on a weekend, "
            "which the calendar does not move): the Interior Ministry's holiday calendars of 2001, 2002 and 2008 "
            "and the exchange's lists of those years would settle it"),
        unconfirmed("ref",
            "2026-11-09 2026-11-10",
            "the days the reference lists for the Pope's visit of November 2026: the decree declaring them and "
            "BYMA's notice on trading those days would settle it"),
    ],
    "chile:SSE": [
        ("orvane", ("listed", "CL:bank:Bank Holiday", 2000, 2035), BANK,
            "31 December, the banks' holiday"),
        ("orvane", ("dates", "2018-01-16"), ONE_OFF,
            "a holiday in Santiago for the Pope's visit"),
        unconfirmed("ref", "2004-09-17",
            "the Friday before the national holidays of 2004 (18 September a Saturday), which the reference lists "
            "as a holiday: the law declaring it, in the Diario Oficial of 2004, and the Santiago exchange's notice "
            "would settle it"),
    ],
    "mexico:BMV": [
        ("orvane", ("md", "11-02 12-12", 2000, 2005), EXCHANGE,
            "All Souls' Day and Our Lady of Guadalupe, on which the exchange closes (the reference's exchange "
            "calendar lacks them in its first years)"),
        ("orvane", ("easter", "-3 -2", 2000, 2000), EXCHANGE,
            "Holy Thursday and Good Friday (the reference's exchange calendar lacks them in 2000)"),
        unconfirmed("ref", "2010-09-17",
            "the bicentennial's extra day, which the reference lists: the CNBV's list of the days banks closed in "
            "2010 (Diario Oficial) and the BMV's notice would settle whether the exchange closed"),
    ],
    "germany:Settlement": [
        ("orvane", ("md", "12-24", 2000, 2035), BANK,
            "banks close on Christmas Eve"),
        ("orvane", ("easter", "60", 2000, 2035), BANK,
            "Corpus Christi, a bank holiday in Frankfurt (Hesse)"),
    ],
    ("germany:FrankfurtStockExchange", "germany:Xetra", "germany:Eurex"): [
        ("orvane", ("md", "12-24", 2000, 2035), EXCHANGE,
            "the exchange closes on Christmas Eve, no public holiday"),
        ("orvane", ("md", "12-31", 2000, 2015), EXCHANGE,
            "the exchange closes on New Year's Eve, no public holiday"),
        ("ref", ("named",
             "German Unity Day|Ascension Day|Pentecost Monday", 2000, 2015), TRADES,
            "a public holiday on which the exchange trades (the public holidays stand in for the reference's "
            "exchange calendar before it starts)"),
        ("ref", ("dates", "2016-05-16 2017-06-05 2018-05-21 2019-06-10 2020-06-01 2021-05-24"), REF_WRONG,
            "Whit Monday, which the reference's exchange calendar closes until 2021: Xetra, the Frankfurt floor and "
            "Eurex trade on Whit Monday, as the reference itself has them do from 2022"),
        ("ref", ("dates", "2016-10-03 2017-10-03 2018-10-03 2019-10-03"), REF_WRONG,
            "German Unity Day, which the reference's exchange calendar closes in 2016-2019: Xetra, the Frankfurt "
            "floor and Eurex trade on 3 October, as the reference itself has them do from 2020"),
        unconfirmed("ref",
            "2017-10-31",
            "the one-off Reformation Day of 2017, a public holiday in every state that year, which the reference's "
            "exchange calendar closes: Deutsche Börse's trading calendar of 2017 would settle whether Xetra, the "
            "Frankfurt floor and Eurex traded"),
    ],
    "germany:Euwax": [
        ("orvane", ("md", "12-24", 2000, 2035), EXCHANGE,
            "the exchange closes on Christmas Eve, no public holiday"),
        ("ref", ("named",
             "German Unity Day|Ascension Day", 2000, 2015), TRADES,
            "a public holiday on which the exchange trades (the public holidays stand in for the reference's "
            "exchange calendar before it starts)"),
        ("orvane", ("easter", "50", 2022, 2035), UNCONFIRMED,
            "Whit Monday, which the calendar closes at Euwax (Stuttgart) and the reference's Frankfurt calendar "
            "does not (from 2022): Börse Stuttgart's trading calendar of the year would settle it"),
        ("ref", ("dates", "2016-10-03 2017-10-03 2018-10-03 2019-10-03"), REF_WRONG,
            "German Unity Day, which the reference's Frankfurt calendar closes in 2016-2019: the German exchanges "
            "trade on 3 October, as the reference itself has them do from 2020"),
        unconfirmed("ref",
            "2017-10-31",
            "the one-off Reformation Day of 2017, which the reference's Frankfurt calendar closes: Börse Stuttgart's "
            "trading calendar of 2017 would settle whether Euwax traded"),
        ("ref", ("md", "12-31", 2016, 2035), UNCONFIRMED,
            "31 December, which the calendar keeps open at Euwax (Stuttgart) and the reference's Frankfurt calendar "
            "closes (from 2016): Börse Stuttgart's trading calendar of the year would settle it"),
    ],
    "france:Settlement": [
        ("orvane", ("easter", "50", 2005, 2007), BANK,
            "Whit Monday, a working day for solidarity in 2005-2007, on which banks closed"),
    ],
    "france:Exchange": [
        ("orvane", ("easter", "-2", 2000, 2035), EXCHANGE,
            "Euronext closes on Good Friday, no public holiday"),
        ("orvane", ("md", "12-26", 2000, 2035), EXCHANGE,
            "Euronext closes on 26 December, no public holiday"),
        unconfirmed("orvane", "2001-12-24 2001-12-31",
            "Euronext Paris's year-end closings of 2001, which the reference (France's public holidays before its "
            "exchange calendar starts) does not hold: Euronext's trading calendar of 2001 would settle them"),
        ("ref", ("named",
             "Ascension Day|Pentecost Monday|Assumption Day|Victory Day|All Saints' Day|National "
             "Day|Armistice Day", 2000, 2018), TRADES,
            "a public holiday on which the exchange trades (the public holidays stand in for the reference's "
            "exchange calendar before it starts)"),
    ],
    "italy:Exchange": [
        ("orvane", ("easter", "-2", 2000, 2035), EXCHANGE,
            "Borsa Italiana closes on Good Friday, no public holiday"),
        ("orvane", ("md", "12-24 12-31", 2000, 2035), EXCHANGE,
            "Borsa Italiana closes on 24 and 31 December (the reference's exchange calendar lists them from 2022)"),
        unconfirmed("orvane",
            "2019-08-15 2022-08-15",
            "Assumption, which the calendar closes in every year and the reference's exchange calendar leaves open "
            "until 2022: Borsa Italiana's trading calendars of 2019 and 2022 would settle whether the cash market "
            "traded on 15 August"),
        ("ref", ("named",
             "Liberation Day|All Saints' Day|Epiphany|Immaculate Conception|Republic Day|Anniversary of the "
             "Unification of Italy", 2000, 2018), TRADES,
            "a public holiday on which the exchange trades (the public holidays stand in for the reference's "
            "exchange calendar before it starts)"),
    ],
    "austria:Exchange": [
        ("orvane", ("easter", "-2", 2000, 2035), EXCHANGE,
            "the Vienna exchange closes on Good Friday, no public holiday"),
        ("orvane", ("md", "12-24 12-31", 2000, 2035), EXCHANGE,
            "the Vienna exchange closes on 24 and 31 December"),
        ("ref", ("named",
             "Corpus Christi|Ascension Day|Epiphany|Assumption Day|All Saints' Day|Immaculate Conception", 2000, 2035),
            TRADES,
            "a public holiday on which the Vienna exchange trades"),
    ],
    "switzerland": [
        ("ref", ("md", "12-24 12-31", 2000, 2035), MARKET,
            "SIX closes on 24 and 31 December; the Swiss calendar is the banks'"),
    ],
    "sweden": [
        ("orvane", ("listed", "SE:bank de_facto optional:Midsummer Eve|Christmas Eve|New Year's Eve", 2000, 2035), BANK,
            "Midsummer Eve, Christmas Eve and New Year's Eve, on which banks and the exchange close"),
    ],
    "norway": [
        ("orvane", ("md", "12-24", 2002, 2035), BANK,
            "banks close on Christmas Eve (the calendar from 2002)"),
    ],
    "denmark": [
        ("orvane", ("listed", "DK:optional:Constitution Day|Christmas Eve|New Year's Eve", 2000, 2035), BANK,
            "Constitution Day, Christmas Eve and New Year's Eve, on which banks close"),
        ("orvane", ("easter", "40", 2009, 2035), BANK,
            "the day after Ascension, a bank holiday from 2009"),
    ],
    "poland:WSE": [
        ("orvane", ("md", "12-24 12-31", 2000, 2035), EXCHANGE,
            "the exchange's year-end closings (the public holidays stand in for the reference's exchange calendar "
            "before 2011)"),
        ("orvane", ("easter", "-2", 2010, 2010), EXCHANGE,
            "Good Friday of 2010, the first the calendar closes (the public holidays stand in for the reference's "
            "exchange calendar before 2011)"),
        unconfirmed("ref",
            "2013-04-16 2018-01-02",
            "a day without a session that the reference's exchange calendar lists (in 2013 the week the exchange "
            "moved to its new trading system, in 2018 the day before MiFID II took effect): the exchange's "
            "communiqués on the session calendars of 2013 and 2018 would settle them"),
    ],
    "czech_republic:PSE": [
        ("orvane", ("dates", "2004-01-02 2004-12-31"), EXCHANGE,
            "the exchange's closings"),
    ],
    "slovakia:BSSE": [
        ("orvane", ("dates", "2004-12-27 2004-12-28 2004-12-29 2004-12-30 2004-12-31 2005-12-27 2005-12-28 "
                             "2005-12-29 2005-12-30"), EXCHANGE,
            "the exchange's year-end closings"),
        unconfirmed("orvane", "2000-11-17",
            "Freedom and Democracy Day in its first year: the amendment of the holidays act (No. 241/1993) that "
            "made it a day off, and the date it took effect, would settle it"),
    ],
    "hungary": [
        ("orvane", ("dates",
            "2029-03-16 2029-04-30 2029-10-22 2029-11-02 2029-12-31 2030-08-19 2030-12-23 2030-12-27 2031-05-02 "
            "2031-10-24 2032-01-02 2033-03-14 2033-10-31 2035-03-16 2035-04-30 2035-10-22 2035-11-02 2035-12-31"),
            PROJECTED,
            "a rest day the calendar projects by the rule of every decree of 2000-2026 (the Monday before a fixed "
            "holiday on a Tuesday, the Friday after one on a Thursday); the reference holds no decree for the year"),
    ],
    "slovenia:LSE": [
        ("orvane", ("md", "12-24 12-31", 2000, 2035), EXCHANGE,
            "the exchange's year-end closings"),
        ("orvane", ("easter", "-2", 2000, 2035), EXCHANGE,
            "the exchange closes on Good Friday"),
    ],
    "croatia:ZSE": [
        ("orvane", ("md", "12-24 12-31", 2000, 2035), EXCHANGE,
            "the exchange's year-end closings"),
        ("orvane", ("easter", "-2", 2016, 2035), EXCHANGE,
            "the exchange closes on Good Friday from 2016"),
    ],
    "romania:Public": [
        unconfirmed("orvane", "2008-06-16",
            "Orthodox Whit Monday, which the calendar closes in every year and the reference lists from 2009: the "
            "date from which the Labour Code's list of holidays holds it (2008 or 2009) would settle it"),
    ],
    "romania:BVB": [
        ("orvane", ("dates", "2014-12-24 2014-12-31"), EXCHANGE,
            "the exchange's closings of 2014"),
        unconfirmed("orvane", "2008-06-16",
            "Orthodox Whit Monday, which the calendar closes in every year and the reference lists from 2009: the "
            "date from which the Labour Code's list of holidays holds it (2008 or 2009) and the exchange's list of "
            "2008 would settle it"),
    ],
    "serbia:BSE": [
        ("ref", ("named", "Armistice Day|Armistice Day (observed)", 2007, 2011), REF_WRONG,
            "Armistice Day is a holiday from 2012 (the law of 2011)"),
        ("orvane", ("md", "12-31", 2000, 2035), UNCONFIRMED,
            "31 December, on which the calendar closes the exchange; no public holiday: the Belgrade exchange's "
            "list of non-trading days of the year would settle it"),
    ],
    "montenegro:MNSE": [
        unconfirmed("orvane",
            "2007-11-13 2008-11-13 2009-11-13 2012-11-13 2013-11-13 2014-11-13 2015-11-13 2017-11-13 2018-11-13 "
            "2019-11-13 2020-11-13",
            "Njegoš Day (13 November), which the calendar closes in every year, before the reference lists it (from "
            "2022): the year from which the holidays law makes it a day off, and the exchange's list of "
            "non-trading days, would settle it"),
        ("orvane", ("md", "11-14", 2000, 2035), UNCONFIRMED,
            "Njegoš Day's second day (14 November), which the calendar closes as it does the second day of the "
            "state holidays and the reference does not (it gives one day from 2022, with a second in 2024 and a "
            "Monday for a Sunday): the holidays law (whether Njegoš Day lasts one day or two) and the exchange's "
            "list of non-trading days would settle it"),
    ],
    "north_macedonia:MSE": [
        ("orvane", ("listed", "MK:islamic:Eid al-Adha|Eid al-Adha (estimated)", 2000, 2035), MARKET,
            "Eid al-Adha on the reference's date, which the exchange closes and the reference lists for Muslim "
            "citizens only"),
    ],
    "malta:MSE": [
        ("orvane", ("easter", "1", 2000, 2035), EXCHANGE,
            "the exchange closes on Easter Monday (TARGET closes)"),
        ("orvane", ("md", "12-26", 2000, 2035), EXCHANGE,
            "the exchange closes on Boxing Day (TARGET closes)"),
        ("orvane", ("md", "12-24 12-31", 2000, 2035), EXCHANGE,
            "the exchange's year-end closings"),
    ],
    "ukraine:USE": [
        # From 24 March 2022 (law 2136-IX) holidays are working days under martial law and only weekends close, on
        # both sides: no rule covers a holiday of those years.
        ("ref", ("dates",
            "2000-05-08 2000-08-25 2001-03-09 2001-04-30 2001-05-10 2001-05-11 2001-06-29 2001-12-31 2002-05-03 "
            "2002-12-30 2002-12-31 2003-01-06 2004-01-02 2004-01-05 2004-01-06 2004-08-23 2005-03-07 2005-05-10 "
            "2005-06-27 2006-01-03 2006-01-04 2006-01-05 2006-01-06 2006-05-08 2006-08-25 2007-01-02 2007-01-03 "
            "2007-01-04 2007-01-05 2007-03-09 2007-04-30 2007-06-29 2007-12-31 2008-01-02 2008-01-03 2008-01-04 "
            "2008-04-29 2008-04-30 2009-01-02 2009-01-05 2009-01-06 2010-01-04 2010-01-05 2010-01-06 2010-01-08 "
            "2010-08-23 2011-03-07 2011-06-27 2012-03-09 2012-04-30 2012-06-29 2012-12-31 2013-05-03 2013-05-10 "
            "2014-01-02 2014-01-03 2014-01-06 2015-01-02 2015-01-08 2015-01-09 2016-01-08 2016-03-07 2016-06-27 "
            "2017-05-08 2017-08-25 2018-03-09 2018-04-30 2018-06-29 2018-12-24 2018-12-31 2019-04-30 2019-12-30 "
            "2019-12-31 2020-01-06 2021-01-08 2021-08-23 2021-10-15 2022-03-07"), DECREE,
            "a Cabinet recommendation to move a working day, not a holiday of the Labour Code, which the calendar "
            "follows"),
    ],
    "russia:Settlement": [
        ("orvane", ("dates", "2014-02-24 2014-03-10"), REF_LACKS,
            "the next working day after a holiday on a weekend (Labour Code), which the reference lacks"),
        ("orvane", ("monday_after", "02-23 03-08 05-01 05-09 06-12 11-04", 2028, 2035), REF_LACKS,
            "the Monday after a holiday on a weekend (the Labour Code's next working day), which the reference "
            "lacks in the years past the decrees on the transfers it holds"),
        unconfirmed("ref",
            "2027-02-22 2027-11-05 2027-12-31",
            "a day off of the reference's transfers of 2027, which the calendar does not hold: the Government's "
            "decree on the transfer of days off in 2027 would settle it"),
    ],
    "russia:MOEX": [
        ("orvane", ("dates", "2014-03-10"), REF_LACKS,
            "the next working day after 8 March on a Saturday, which the reference lacks"),
        ("orvane", ("monday_after", "03-08 05-09 11-04", 2028, 2035), REF_LACKS,
            "the Monday after 8 March, 9 May or 4 November on a weekend, which the exchange closes and the reference "
            "lacks in the years past the decrees on the transfers it holds"),
        ("orvane", ("dates", "2020-06-24 2020-07-01"), REF_LACKS,
            "the Victory parade and the constitutional vote, decreed days off the reference lacks"),
        ("orvane", ("md", "12-31", 2012, 2035), EXCHANGE,
            "31 December, on which the exchange closes; a day off only in the years whose decree moves a weekend day "
            "to it"),
        unconfirmed("orvane", "2016-12-30",
            "the exchange's closing before a 31 December on a Saturday, which the calendar holds: the exchange's "
            "notice on trading at the end of 2016 would settle it"),
        ("ref", ("dates",
            "2012-01-03 2012-01-04 2012-01-05 2012-01-06 2012-01-09 2013-01-08 2014-01-06 2014-01-08 2015-01-05 "
            "2015-01-06 2015-01-08 2015-01-09 2016-01-04 2016-01-05 2016-01-06 2017-01-03 2017-01-04 2017-01-05 "
            "2017-01-06 2018-01-03 2018-01-04 2018-01-05 2019-01-03 2019-01-04 2019-01-08 2020-01-03 2020-01-06 "
            "2020-01-08"), TRADES,
            "a day of the New Year holidays on which the exchange's list of the year trades (2012-2020)"),
        ("ref", ("md", "01-03 01-04 01-05 01-06 01-08", 2021, 2035), TRADES,
            "3-6 or 8 January, New Year holidays on which the exchange trades (from 2021 it closes 1, 2 and 7 "
            "January only)"),
        ("ref", ("dates",
            "2012-05-07 2012-05-08 2013-05-02 2013-05-03 2013-05-10 2014-05-02 2014-06-13 2014-11-03 2015-05-04 "
            "2016-02-22 2016-03-07 2017-02-24 2018-03-09 2018-04-30 2018-05-02 2018-06-11 2019-05-02 2019-05-03 "
            "2019-05-10 2020-05-04 2020-05-05"), TRADES,
            "a weekday the decree on the transfers of the year made a day off, on which the exchange's list of the "
            "year trades (2012-2020)"),
        ("ref", ("dates",
            "2021-02-22 2021-11-05 2022-03-07 2022-05-03 2022-05-10 2023-02-24 2023-05-08 2024-04-29 2024-04-30 "
            "2024-05-10 2024-12-30 2025-05-02 2025-05-08 2025-06-13 2025-11-03 2026-01-09 2027-02-22 2027-11-05"),
            TRADES,
            "a weekday the decree on the transfers of the year made a day off, on which the exchange trades (as its "
            "lists of 2012-2020 did)"),
        ("ref", ("dates", "2021-05-03 2021-06-14 2022-05-02 2022-06-13 2027-05-03 2027-06-14"), FINDING,
            "the Monday after 1 May or 12 June on a weekend, a day off by the Labour Code, which the exchange's list "
            "closed in 2016 and the calendar opens from 2021"),
    ],
    "china:SSE": [
        ("orvane", ("dates",
             "2004-01-19 2004-01-20 2004-01-21 2005-02-07 2005-02-08 2006-01-26 2006-01-27"), EXCHANGE,
            "the exchange's Spring Festival closing, longer than the public holiday"),
    ],
    # The interbank market trades on the exchange's longer Spring Festival closings: only the projected rule is its.
    ("china:SSE", "china:IB"): [
        ("orvane", ("dates", "2027-02-11 2027-02-12 2027-05-05 2027-10-06 2027-10-07"), PROJECTED,
            "2027, projected: the bridging days of its holidays"),
    ],
    "india:NSE": [
        ("orvane", ("dates",
             "2019-02-19 2019-04-01 2020-02-19 2020-03-25 2020-04-01 2020-05-07 2020-10-30 2021-02-19 2021-04-13 "
             "2021-05-26 2021-10-19 2022-05-16 2023-03-22 2023-05-05 2023-08-16 2023-09-29 2024-02-19 2024-04-01 "
             "2024-04-09 2024-05-23 2024-09-16 2025-02-19 2025-05-12 2025-09-05 2026-02-19 2026-03-19 2026-04-01 "
             "2026-08-26"), EXCHANGE,
            "a settlement (clearing) holiday of the exchange on which trading went on"),
        ("orvane", ("dates", "2019-04-29 2019-10-21 2024-01-22 2024-05-20 2026-01-15"), REF_LACKS,
            "an election day in Mumbai or a special closing, which the reference's exchange calendar lacks"),
        ("both", ("dates", "2023-06-28 2023-06-29"), REF_WRONG,
            "the exchange moved Bakri Id to 29 June"),
        ("orvane", ("dates", "2027-02-19 2027-04-01 2027-04-07 2027-05-20"), PROJECTED,
            "2027, projected"),
        ("orvane", ("dates", "2009-04-30 2009-10-13 2014-04-24 2014-10-15 2017-02-21 2024-11-20"), REF_LACKS,
            "an election day in Mumbai, which the reference's exchange calendar lacks"),
        unconfirmed("ref",
            "2009-05-08 2009-11-27",
            "a closing the reference lists (Buddha Purnima, Bakri Id) and the calendar's list of 2009 does not: the "
            "exchange's circular on the trading holidays of 2009 and its changes would settle it"),
    ],
    # Israel's four calendars close different days, so each rule names the markets it serves.
    ("israel:Settlement", "israel:TASE", "israel:SHIR", "israel:Telbor"): [
        ("orvane", ("dates", "2001-02-06 2003-01-28 2006-03-28 2009-02-10 2013-01-22 2015-03-17 2018-10-30 "
                             "2019-04-09 2019-09-17 2020-03-02 2021-03-23 2022-11-01 2024-02-27"), ONE_OFF,
            "an election day (the Prime Minister's of 2001, the Knesset's, the municipal ones from 2018, when a law "
            "of 2014 made their day one of rest), a day of rest by law, which the reference lacks"),
    ],
    ("israel:Settlement", "israel:TASE"): [
        ("orvane", ("listed",
             "IL:optional:Purim|Remembrance Day|Remembrance Day (observed)|Tisha B'Av|Tisha B'Av (observed)", 2000,
             2035), EXCHANGE,
            "Purim, Memorial Day or Tisha B'Av: the exchange closes, no public holiday"),
        ("orvane", ("eve",
             "IL:public:Pesach|Seventh day of Pesach|Shavuot|Rosh Hashanah|Yom Kippur|Sukkot|Simchat Torah / Shemini "
             "Atzeret", 2000, 2035), EXCHANGE,
            "the eve of Passover, of its seventh day, of Shavuot, of the New Year, of Yom Kippur, of Sukkot or of "
            "Simchat Torah: the exchange closes, no public holiday"),
        # A Friday before a Sunday that is a clearing eve (of Passover, its seventh day, Shavuot, the New Year,
        # Sukkot or Simchat Torah, or Memorial Day) trades: no row names it, so a closing of one is unexplained.
        ("orvane", ("friday_before",
             "IL:public optional:Pesach|Seventh day of Pesach|Independence Day|Independence Day (observed)|Shavuot|"
             "Rosh Hashanah|Yom Kippur|Sukkot|Simchat Torah / Shemini Atzeret|Purim|Tisha B'Av|Tisha B'Av (observed)",
             2026, 2035), EXCHANGE,
            "a Friday before a Sunday with neither trading nor clearing (a feast, Purim or Tisha B'Av), which could "
            "not clear the Friday's trades, from 2026"),
        ("orvane", ("friday_before_eve", "IL:public:Yom Kippur", 2026, 2035), EXCHANGE,
            "a Friday before the eve of Yom Kippur on a Sunday, a day with neither trading nor clearing, which could "
            "not clear the Friday's trades, from 2026"),
    ],
    ("israel:SHIR", "israel:Telbor"): [
        ("orvane", ("listed", "IL:optional:Purim|Tisha B'Av|Tisha B'Av (observed)", 2000, 2035), MARKET,
            "Purim or Tisha B'Av, on which the fixings are not published"),
        ("orvane", ("after", "IL:optional:Purim", 2000, 2035), MARKET,
            "Shushan Purim, on which the fixings are not published"),
        ("orvane", ("eve", "IL:public:Pesach", 2000, 2035), MARKET,
            "the eve of Passover, on which the fixings are not published"),
        ("orvane", ("md", "01-01 12-25 12-26", 2000, 2035), MARKET,
            "the fixing calendars' foreign holidays (New Year's Day, Christmas, Boxing Day)"),
    ],
    "israel:SHIR": [
        ("orvane", ("eve", "IL:public:Rosh Hashanah|Yom Kippur", 2000, 2035), MARKET,
            "the eve of the New Year or of Yom Kippur, on which SHIR is not published"),
        ("orvane", ("easter", "-2", 2000, 2035), MARKET,
            "Good Friday, a foreign holiday of SHIR's calendar"),
        ("orvane", ("easter", "1", 2023, 2023), MARKET,
            "Easter Monday of 2023, a foreign holiday of SHIR's calendar that year"),
        ("orvane", ("monday", "05-25", "2000-2021 2023-2035"), MARKET,
            "the last Monday of May (the UK's late May bank holiday), a foreign holiday of SHIR's calendar in every "
            "year but 2022"),
        ("orvane", ("dates", "2022-06-03 2023-01-02"), MARKET,
            "a foreign bank holiday of SHIR's calendar (the Platinum Jubilee of 2022, New Year's Day's Monday "
            "substitute of 2023)"),
    ],
    "israel:Telbor": [
        ("orvane", ("easter", "-2 1", 2019, 2020), MARKET,
            "Good Friday and Easter Monday, foreign holidays of Telbor's calendar in 2019 and 2020"),
        ("orvane", ("monday", "05-25", "2000-2001 2003-2011 2013-2035"), MARKET,
            "the last Monday of May (the UK's late May bank holiday), a foreign holiday of Telbor's calendar in "
            "every year but 2002 and 2012"),
        ("orvane", ("dates", "2020-05-08"), MARKET,
            "8 May 2020, VE Day, the UK's early May bank holiday that year: a foreign holiday of Telbor's calendar"),
    ],
    "taiwan:TSEC": [
        ("ref", ("named", "No Trading (Market opens only for Clearing & Settlement)", 2008, 2027), MARKET,
            "a day before Lunar New Year without trading, on which settlement is open: the calendar is the "
            "settlement days, so it opens them"),
        ("orvane", ("md", "05-01", 2000, 2007), EXCHANGE,
            "Labour Day, on which the exchange closed"),
        ("orvane", ("dates", "2005-05-02"), EXCHANGE,
            "Labour Day's substitute, on which the exchange closed"),
        unconfirmed("orvane", "2004-04-30",
            "the Friday before Labour Day on a Saturday, closed as in 2010, 2021 and 2027; the exchange's list of "
            "2004 would settle it"),
        ("orvane", ("dates", "2002-02-15 2006-02-03"), EXCHANGE,
            "the exchange's Lunar New Year closing"),
    ],
    "turkey": [
        unconfirmed("orvane",
            "2005-01-19 2005-11-02 2012-10-24 2013-08-07 2013-10-14 2026-05-26",
            "the eve of a feast, a half day by law (the reference lists it from 1pm), which the calendar closes in "
            "full in these years as a decreed day off and trades in the others: the exchange's notice for the day (a "
            "full-day closing or a morning session) would settle it"),
        unconfirmed("orvane", "2013-10-28",
            "the eve of Republic Day, a half day by law (the reference lists it from 1pm) that the calendar trades in "
            "every other year, closed in full here as a bridge day (a Monday before a Tuesday holiday): the "
            "exchange's notice for the day (a full-day closing or a morning session) would settle it"),
    ],
    "thailand": [
        ("orvane", ("md", "07-01", 2000, 2016), BANK,
            "the mid-year bank holiday, on which the exchange closed"),
        ("ref", ("named", "Buddhist Lent Day|Buddhist Lent Day (in lieu)", "2000-2005 2008-2019 2021-2026 2028-2035"),
            TRADES,
            "Buddhist Lent Day (the day after Asarnha Bucha), a government holiday on which the exchange never "
            "closes"),
        ("ref", ("dates", "2009-04-10 2009-04-16 2009-04-17 2011-10-27 2011-10-28 2011-10-31"), TRADES,
            "a government holiday for the unrest of April 2009 or the floods of October 2011, on which the exchange "
            "traded"),
        ("ref", ("dates", "2020-11-19 2020-11-20 2021-04-12 2022-07-15 2022-12-30 2023-07-31 2024-12-30 2025-06-02 "
                          "2025-08-11 2026-01-02"), TRADES,
            "a special holiday the Cabinet gave the civil service (a bridge day), on which the exchange's list of the "
            "year trades"),
        ("ref", ("dates", "2007-07-31 2020-07-07 2027-07-20"), TRADES,
            "the government's substitute for Asarnha Bucha on a Sunday, on the Tuesday since the Monday is Buddhist "
            "Lent Day: the exchange closes the Monday and trades on the Tuesday"),
        ("ref", ("dates", "2016-10-14"), TRADES,
            "the civil service's day off after King Bhumibol's death on 13 October 2016, on which the exchange "
            "traded"),
        unconfirmed("orvane", "2024-01-02",
            "the substitute of New Year's Eve 2023 (a Sunday), closed as in every other year; the exchange's list of "
            "2024 would settle it"),
        unconfirmed("ref", "2005-07-20 2006-07-10",
            "Asarnha Bucha a day before the calendar's closing (22 July 2005, 11 July 2006): the exchange's lists of "
            "2005 and 2006 would settle it"),
        unconfirmed("orvane", "2005-07-22",
            "Asarnha Bucha of 2005 as the calendar closes it, a day after the reference's"),
        unconfirmed("ref", "2006-05-11", "Visakha Bucha of 2006, a day apart: the exchange's list of 2006 would "
            "settle it"),
        unconfirmed("orvane", "2006-05-12", "Visakha Bucha of 2006 as the calendar closes it, a day after the "
            "reference's"),
        unconfirmed("ref", "2006-06-09",
            "the first of the three days off for the 60th anniversary of King Bhumibol's accession, of which the "
            "calendar closes 12 and 13 June: the exchange's list of 2006 would settle it"),
        unconfirmed("both", "2021-10-22 2021-10-25",
            "King Chulalongkorn Memorial Day of 2021 (a Saturday): the calendar closes Friday 22 October, the "
            "reference Monday 25 October; the Cabinet's resolution of 2021 and the exchange's list would settle it"),
    ],
    "australia:Settlement": [
        ("orvane", ("listed", "AU-NSW:bank:Bank Holiday", 2000, 2035), BANK,
            "the August Bank Holiday of New South Wales"),
        ("orvane", ("dates",
             "2000-01-03 2002-01-28 2004-12-28 2005-01-03 2008-01-28 2009-12-28 2010-12-28"), REF_LACKS,
            "a substitute day proclaimed for a holiday on a weekend, which the reference lists from 2011"),
        unconfirmed("ref",
            "2004-04-26 2010-04-26 2026-04-27 2027-04-26",
            "the Monday after an Anzac Day on a weekend, which the reference gives and the calendar does not: the "
            "New South Wales bank holiday proclamations of 2004 and 2010, and for 2026 and 2027 the Public "
            "Holidays Act 2010 as then in force, would settle it"),
    ],
    "australia:ASX": [
        ("ref", ("dates", "2010-04-26 2011-04-26"), EXCHANGE,
            "Anzac Day on a weekend: the exchange trades on the Monday or Tuesday after"),
    ],
    "hong_kong:HKEx": [
        ("ref", ("named", "Trading Suspended for the Whole Day due to Severe Weather", 2016, 2024), ONE_OFF,
            "an unscheduled typhoon or rainstorm closure, which the calendar does not list"),
        ("ref", ("dates", "2006-10-03 2012-10-03"), REF_WRONG,
            "a third day the reference gives for National Day: Hong Kong kept 1 October and one day after it, for "
            "National Day on a Sunday (2006) or for the day following the Mid-Autumn Festival, which fell on 1 "
            "October (2012); 3 October was a working day both years"),
    ],
    "indonesia:IDX": [
        ("orvane", ("md", "12-31", 2008, 2035), EXCHANGE,
            "the exchange's year-end closing (from 2008)"),
        ("orvane", ("dates",
             "2008-02-08 2008-08-18 2009-09-22 2010-09-08 2010-09-14 2020-05-22 2020-05-26 2022-12-26"), REF_LACKS,
            "a collective leave day the exchange kept, which the reference does not list"),
        unconfirmed("orvane", "2005-12-26 2007-10-24",
            "a collective leave day of the exchange's list as the calendar holds it, which the reference lacks: the "
            "exchange's announcement of the trading holidays of 2005 and 2007 would settle it"),
        ("ref", ("dates", "2016-06-01"), REF_WRONG,
            "Pancasila Day, a holiday from 2017: the decree that made it one (Presidential Decree 24 of 2016) was "
            "signed on 1 June 2016, a working day"),
        unconfirmed("ref", "2006-01-30 2007-02-19 2010-02-15 2013-02-11",
            "the Monday after a Lunar New Year on a Sunday, which the reference closes and the exchange's list of "
            "the year as the calendar holds it does not: the exchange's announcement of the year's trading holidays "
            "would settle it"),
        unconfirmed("ref", "2006-03-31 2006-05-26 2006-08-18",
            "a collective leave day of 2006 (after Nyepi, Ascension, Independence Day) the exchange's list as the "
            "calendar holds it does not: the exchange's announcement of the trading holidays of 2006 would settle "
            "it"),
        unconfirmed("ref", "2007-10-17 2007-10-18 2007-10-19 2007-12-21 2007-12-24 2007-12-26 2007-12-31",
            "a collective leave day of 2007 (Eid al-Fitr, Eid al-Adha, Christmas, New Year) the exchange's list "
            "does not hold: the exchange closed 12, 15, 16 and 24 October and 20 December instead, as the calendar "
            "holds it; the exchange's announcement of the trading holidays of 2007 would settle it"),
        unconfirmed("ref", "2008-09-29 2008-12-26 2011-05-16 2012-05-18",
            "a collective leave day (2008 Eid al-Fitr and Christmas, 2011 Vesak, 2012 Ascension) the exchange's list "
            "of the year as the calendar holds it does not: the exchange's announcement of the year's trading "
            "holidays would settle it"),
        ("ref", ("dates", "2027-02-05 2027-03-09 2027-03-12 2027-03-15 2027-03-25 2027-05-18 2027-05-19 "
                          "2027-12-24"), PROJECTED,
            "2027, projected: the collective leave days the exchange keeps are not listed yet"),
    ],
    "uzbekistan:UZSE": [
        ("ref", ("named",
             "New Year's Day (observed)|Women's Day (observed)|Nowruz (observed)|Day of Memory and Honor (observed)|"
             "Independence Day (observed)|Teachers and Instructors Day (observed)|Constitution Day (observed)|"
             "Eid al-Fitr (observed, estimated)|Eid al-Adha (observed, estimated)", 2026, 2035), FINDING,
            "the next working day after a holiday on a weekend, which the reference gives from 2026 and the calendar "
            "does not"),
        ("ref", ("dates", "2026-01-02 2026-05-28 2026-05-29 2026-08-31 2026-12-31"), FINDING,
            "a day off of the President's decree for 2026, which the calendar does not hold"),
    ],
    "south_korea:Settlement": [
        ("orvane", ("listed", "KR:bank:Workers' Day", 2000, 2035), BANK,
            "Workers' Day, a bank holiday"),
        unconfirmed("ref", "2027-05-03 2032-05-03 2033-05-02",
            "the substitute of Labour Day on a weekend, which the reference gives from 2027 and the calendar does "
            "not: the regulation on public holidays as amended (whether Labour Day takes a substitute holiday) "
            "would settle it"),
        ("ref", ("dates", "2028-04-12 2030-03-27 2030-06-12 2032-04-14 2034-05-31 2035-03-28"), PROJECTED,
            "an election day the reference projects; the calendar closes an election day once it is set"),
    ],
    "south_korea:KRX": [
        unconfirmed("ref", "2027-05-03 2032-05-03 2033-05-02",
            "the substitute of Labour Day on a weekend, which the reference gives from 2027 and the calendar does "
            "not: the regulation on public holidays as amended (whether Labour Day takes a substitute holiday) "
            "would settle it"),
        ("ref", ("dates", "2028-04-12 2030-03-27 2030-06-12 2032-04-14 2034-05-31 2035-03-28"), PROJECTED,
            "an election day the reference projects; the calendar closes an election day once it is set"),
    ],
    "saudi_arabia:Tadawul": [
        ("orvane", ("dates", "2005-01-19 2007-12-18"), REF_WRONG,
            "Arafat's day as Saudi Arabia kept it, the window's first day: the reference dates Eid al-Adha by the "
            "Umm al-Qura calendar, a day late (Arafat on 19 January 2005 after the corrected announcement, on "
            "18 December 2007 by the Supreme Judicial Council's)"),
        ("ref", ("dates", "2005-01-25 2007-12-24"), REF_WRONG,
            "the last day of the reference's Eid al-Adha holiday, a day late with its Umm al-Qura date (Eid al-Adha "
            "was on 20 January 2005 and 19 December 2007)"),
        ("ref", ("dates", "2015-01-25"), REF_WRONG,
            "a day of mourning for King Abdullah, who died on 23 January 2015: Saudi Arabia keeps no days of "
            "mourning, and the exchange traded that Sunday"),
        ("both", ("dates",
             "2020-07-29 2021-05-11 2021-05-17 2021-07-18 2022-07-07 2022-07-13 2023-04-18 2023-04-19 2023-04-25 "
             "2023-06-25 2023-06-26 2023-07-02 2024-04-07 2024-04-08 2024-04-14 2025-04-03 2026-03-17 2026-03-18 "
             "2026-03-24 2026-05-24 2026-05-25 2026-05-31"), FINDING,
            "the calendar's Eid window (the day before the feast to four days after, its rule in every year) against "
            "the exchange's own Eid closing of the year, which the reference lists from 2020: the exchange's starts "
            "up to three days before the feast and ends sooner (Eid al-Fitr 2024: Sunday 7 to Thursday 11 April "
            "closed, the window Tuesday 9 to Sunday 14 April)"),
        ("ref", ("dates", "2027-03-07"), PROJECTED,
            "the reference's Eid al-Fitr closing of 2027, from Sunday 7 March, projected like the calendar's window "
            "from Monday 8 March; the exchange's notice for 2027 settles it"),
        unconfirmed("orvane",
            "2002-12-04 2006-10-22 2008-09-29 2009-09-19 2011-08-29 2015-07-16 2016-07-04 2019-06-03",
            "the eve of Eid al-Fitr, the window's first day, which the government's holiday (the reference before "
            "2020) does not take, as it starts with the feast; the exchange's notice of that Eid settles it"),
        unconfirmed("orvane",
            "2001-12-19 2004-02-04 2004-11-17 2007-01-03 2011-11-09 2012-08-22 2014-07-31 2016-09-15 2017-06-29 "
            "2019-08-15",
            "the third or fourth day after an Eid, the window's last days, past the end of the government's holiday "
            "(the reference before 2020); the exchange's notice of that Eid settles it"),
        unconfirmed("orvane", "2002-02-27",
            "the window's last day around Eid al-Adha on Saturday 23 February 2002 (Arafat on Friday 22nd), the "
            "day of the table; the reference has the Umm al-Qura calendar's Friday 22 February. The Supreme "
            "Judicial Council's announcement of Dhu al-Hijja 1422 settles it"),
        unconfirmed("ref", "2002-12-10 2006-10-28 2008-10-05 2011-09-04 2015-07-22 2016-07-10 2019-06-09",
            "a day in lieu of an Eid day on the weekend that the government's holiday (the reference before 2020) "
            "adds after the window's end; the exchange's notice of that Eid settles it"),
        unconfirmed("ref", "2005-09-24 2010-09-22 2011-09-24 2016-09-22",
            "a weekday in lieu of National Day on the weekend, which the government gave before the rule of 2017 "
            "the calendar follows; the exchange's notice for National Day of that year settles it"),
        unconfirmed("orvane", "2011-03-19",
            "Saturday 19 March 2011 (a working Saturday then), a one-off closing the calendar holds and the "
            "reference lacks; the exchange's notice, or a royal order giving the day, settles it"),
    ],
    "botswana": [
        unconfirmed("orvane",
            "2000-10-03 2006-10-03 2017-10-03 2023-10-03 2028-10-03 2034-10-03",
            "the Tuesday after a Botswana Day on a Saturday, which the calendar closes; the Public Holidays Act "
            "gives a day only for a holiday on a Sunday: the Government Gazette's holiday notices of those years "
            "would settle it"),
        unconfirmed("ref",
            "2020-12-28 2021-05-03 2026-12-28 2027-05-03 2032-05-03",
            "the Monday after a holiday on a Saturday, which the reference gives from 2020 and the calendar does "
            "not: an amendment of the Public Holidays Act giving it, or the Gazette's notices of those years, would "
            "settle it"),
        unconfirmed("ref",
            "2019-07-02 2024-10-30 2024-10-31 2026-05-15",
            "a declared public holiday the reference lists (2024: the general election), which the calendar does "
            "not hold: the President's declaration in the Government Gazette would settle each"),
    ],
    "south_africa": [
        ("orvane", ("dates", "2000-12-05"), REF_LACKS,
            "the local government elections of 2000, a public holiday"),
        unconfirmed("ref", "2026-11-04", "the local government elections of 2026, on the reference's date"),
    ],
}

# ---- reading the rules ---------------------------------------------------------------------------------------

YEARS = re.compile(r"\d{4}(-\d{4})?( \d{4}(-\d{4})?)*")
KINDS = ("dates", "md", "monday", "monday_after", "easter", "orthodox", "named", "listed", "eve", "after",
         "friday_before", "friday_before_eve")


def check_rules():
    """Refuses a row that names no years, or a kind or side this module does not know."""
    for keys, rows in RULES.items():
        for row in rows:
            side, rule = row[0], row[1]
            if side not in ("orvane", "ref", "both") or rule[0] not in KINDS:
                raise ValueError(f"{keys}: unknown side or kind in {row!r}")
            if rule[0] == "dates":
                if len(rule) != 2:
                    raise ValueError(f"{keys}: a dates rule names its years by its dates: {rule!r}")
                continue
            ranged = len(rule) == 4 and isinstance(rule[2], int) and isinstance(rule[3], int) and rule[2] <= rule[3]
            listed = len(rule) == 3 and isinstance(rule[2], str) and YEARS.fullmatch(rule[2])
            if not (ranged or listed):
                raise ValueError(f"{keys}: the rule names no first and last year, nor a text of years: {rule!r}")


check_rules()


def rules_for(market_key):
    """The rows of a market, in the order RULES gives them."""
    return [row for keys, rows in RULES.items() if market_key in ((keys,) if isinstance(keys, str) else keys)
            for row in rows]


def market_keys():
    """Every market key some row names."""
    out = []
    for keys in RULES:
        for k in (keys,) if isinstance(keys, str) else keys:
            if k not in out:
                out.append(k)
    return out


def easter_sunday(year, orthodox=False):
    """Western (Gregorian) or Orthodox (Julian, shown in the Gregorian calendar) Easter Sunday, 1900-2099."""
    if not 1900 <= year <= 2099:
        raise ValueError(f"Easter is computed here for 1900-2099 only, not {year}")
    if orthodox:
        a, b, c = year % 4, year % 7, year % 19
        d = (19 * c + 15) % 30
        e = (2 * a + 4 * b - d + 34) % 7
        month, day = divmod(d + e + 114, 31)
        return dt.date(year, month, day + 1) + dt.timedelta(days=13)  # Julian to Gregorian, 1900-2099
    a, b, c = year % 19, year // 100, year % 100
    d, e = divmod(b, 4)
    f = (b + 8) // 25
    g = (b - f + 1) // 3
    h = (19 * a + b - d - g + 15) % 30
    i, k = divmod(c, 4)
    l_ = (32 + 2 * e + 2 * i - h - k) % 7
    m = (a + 11 * h + 22 * l_) // 451
    month, day = divmod(h + l_ - 7 * m + 114, 31)
    return dt.date(year, month, day + 1)


def whole_names(name):
    """The names a reference gives a day: several holidays on one day are joined by "; "."""
    return {n.strip() for n in (name or "").split(";") if n.strip()}


def within(name, names):
    """Whether a day the reference names so is only holidays among names: a day that is also another holiday
    (Ascension Day on 1 May) is not explained by a rule for the one."""
    held = whole_names(name)
    return bool(held) and held <= names


def month_days(text, year):
    out = []
    for md in text.split():
        month, day = (int(x) for x in md.split("-"))
        try:
            out.append(dt.date(year, month, day))
        except ValueError:  # 29 February of a common year
            pass
    return out


def years_of(rule):
    """The years a rule names: its dates' years, its first to last year, or the years of its years text
    ("2000-2006 2008 2011-2014")."""
    if rule[0] == "dates":
        return {int(d[:4]) for d in rule[1].split()}
    if len(rule) == 4:
        return set(range(rule[2], rule[3] + 1))
    out = set()
    for part in rule[2].split():
        first, _, last = part.partition("-")
        out.update(range(int(first), int(last or first) + 1))
    return out


def rule_days(rule, year, named, lists):
    """The days of `year` the pattern of a rule names, before any look at weekends or sides. named: the
    reference's days and names (for "named"); lists(code, subdiv, categories, year): the reference's list of a
    country under those categories, a mapping of days to names (for "listed", "eve" and "after")."""
    kind = rule[0]
    if kind == "dates":
        return {dt.date.fromisoformat(d) for d in rule[1].split() if int(d[:4]) == year}
    if year not in years_of(rule):
        return set()
    if kind == "md":
        return set(month_days(rule[1], year))
    if kind == "monday":
        return {d + dt.timedelta(days=(7 - d.weekday()) % 7) for d in month_days(rule[1], year)}
    if kind == "monday_after":
        return {d + dt.timedelta(days=k) for d in month_days(rule[1], year) for k in (1, 2)
                if (d + dt.timedelta(days=k)).weekday() == 0}
    if kind in ("easter", "orthodox"):
        sunday = easter_sunday(year, kind == "orthodox")
        return {sunday + dt.timedelta(days=int(k)) for k in rule[1].split()}
    names = set(rule[1].split("|")) if kind == "named" else set(rule[1].split(":")[2].split("|"))
    if kind == "named":
        return {d for d, n in named.items() if d.year == year and within(n, names)}
    code, categories, _ = rule[1].split(":")
    code, _, subdiv = code.partition("-")
    shift = dt.timedelta(days={"listed": 0, "eve": -1, "after": 1, "friday_before": -2,
                               "friday_before_eve": -3}[kind])
    fridays_only = kind.startswith("friday")
    out = set()
    for look_year in (year - 1, year, year + 1) if kind != "listed" else (year,):
        for d, n in lists(code, subdiv or None, tuple(categories.split()), look_year).items():
            day = d + shift
            if day.year == year and within(n, names) and (not fridays_only or day.weekday() == 4):
                out.add(day)
    return out


def matches(rule, day, name, lists):
    return day in rule_days(rule, day.year, {day: name}, lists)


def classify(market_key, side, day, name, lists):
    """The class of a differing day, its reason and the row of RULES that gave them (None for none). side:
    "orvane" where only orvane closes the day, "ref" where only the reference does; name: the reference's name
    of the day ("" where it does not close it)."""
    for row in rules_for(market_key):
        s, rule, cls, why = row
        if s in (side, "both") and matches(rule, day, name, lists):
            return cls, why, row
    return UNEXPLAINED, "", None


def differing(ours, theirs):
    """The days only one side closes: (day, side, the reference's name of the day). ours: the days orvane closes;
    theirs: the reference's days and names, both on the market's working weekdays."""
    return sorted([(d, "orvane", "") for d in ours - set(theirs)] + [(d, "ref", theirs[d]) for d in set(theirs) - ours])


def loose_rules(market_key, years, lists):
    """The rows of a market that name a day on which the two sides do not differ, with those days. years: each
    year compared -> (ours, theirs, weekend), ours the days orvane closes, theirs the reference's days and names
    (both on the market's working weekdays), weekend the market's weekend days of the year. A "dates" row names
    its days whatever the weekend or the side; another row names, on the market's working weekdays, the days its
    pattern gives that the reference leaves open (side "orvane") or closes (side "ref")."""
    out = []
    for row in rules_for(market_key):
        side, rule = row[0], row[1]
        idle = []
        for year, (ours, theirs, weekend) in sorted(years.items()):
            days = rule_days(rule, year, theirs, lists)
            if rule[0] != "dates":
                days = {d for d in days if d not in weekend
                        and (side == "both" or (d in theirs) == (side == "ref"))}
            diff = {d for d, s, _ in differing(ours, theirs) if side in (s, "both")}
            idle += sorted(days - diff)
        if idle:
            out.append((row, idle))
    return out


def dead_rules(compared, used):
    """The rows of RULES that gave the class of no differing day in the years compared (a row shared by several
    markets counts for all of them). compared: market key -> its years; used: id of a row -> the days it classed.
    Returns (market keys, row)."""
    owners = {}
    for k, years in compared.items():
        for row in rules_for(k):
            entry = owners.setdefault(id(row), (row, [], set()))
            entry[1].append(k)
            entry[2].update(years)
    dead = []
    for row, keys, years in owners.values():
        if not years_of(row[1]) & years:
            continue  # none of its years was compared
        if not used.get(id(row)):
            dead.append((keys, row))
    return dead
