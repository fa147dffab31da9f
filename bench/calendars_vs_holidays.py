"""Every orvane calendar against the independent `holidays` package, day by day, 2000-2035 by default.

Each market is compared with the reference's calendar of the same exchange where the reference has one (NYSE,
Federal Reserve, TSX, B3, BYMA, BMV, LSE, ECB/TARGET, Xetra, Frankfurt, Euronext Paris, Borsa Italiana, SIX,
Warsaw, SSE, NSE, JPX, TWSE, HKEX, SGX, KRX, ASX, Tadawul, JSE), else with the country's public holidays (also
in the years before the reference's exchange calendar starts). Only the market's working weekdays are compared:
a day on the market's own weekend (orvane's week, which moves with the market, as in Israel in 2026) is left out
on both sides. Left out too: the years the reference does not cover (before its first year for the country), the
years before a tabulated calendar's first year (it refuses them: "available only from") and the years after its
last ("tabulated only through").

Every day only one side closes is looked up in RULES below, which says why the two sides differ, by market and,
for the small classes, by date: the exchange's own closure, the exchange trading on a public holiday, a bank
holiday, a decreed day off, a one-off closure, a day the reference lacks or has wrong, a projected year. No rule
covers a whole market, and none covers a holiday by its own name in every year: a rule names dates, or a rule
narrower than a holiday (the Monday after a holiday on a weekend, a day the reference gives in lieu of one), so that
a holiday one side drops shows up. Days that neither side can confirm are classed "unconfirmed" and listed by date,
each with what would settle it (an exchange's list or a decree of a named year); a difference reported as a fault of
the calendar, not settled yet, is "a reported finding"; a day no rule covers is "unexplained". The table at the end
gives, per market, the differing days by class. Last, every rule that classed no differing day in the years
compared (a rule, or a date of a rule that names dates) is listed as dead, and the run exits with status 1: a rule
that explains nothing is removed, so that none stands in for a difference that has gone.

`holidays` is a reference to compare with only: the tests never need it, and nothing in the package is taken
from it. bench/make-peers.sh installs it in the peers' environment, bench/.peers.

usage:
  bench/.peers/bin/python bench/calendars_vs_holidays.py [--build build/dev] [--years 2000-2035] [--detail]
      [--market NAME] [--save counts.json] [--before old_counts.json]

--build is a build directory holding python/orvane*.so (relative to the current directory or the project root,
or absolute: an older build compares the same way). --detail lists each differing day with its class; --save
writes the counts, per market and per class, and --before shows the counts saved from another build beside them
(in the table by class, "before>now" where they differ).
"""

import argparse
import datetime as dt
import json
import sys
import warnings
from pathlib import Path

from benchkit import ROOT, use_build

FIRST, LAST = 2000, 2035
END = 9999  # the last year of a rule that holds from its first year on
SMALL = 6  # a class of at most this many days is listed by date

# (orvane method, orvane market or None, reference kind, reference code, subdivision)
MARKETS = [
    ("united_states", "Settlement", "country", "US", None),
    ("united_states", "NYSE", "financial", "XNYS", None),
    ("united_states", "GovernmentBond", "country", "US", None),
    ("united_states", "NERC", "country", "US", None),
    ("united_states", "LiborImpact", "country", "US", None),
    ("united_states", "FederalReserve", "financial", "XFED", None),
    ("united_states", "SOFR", "country", "US", None),
    ("canada", "Settlement", "country", "CA", None),
    ("canada", "TSX", "financial", "XTSE", None),
    ("brazil", "Settlement", "country", "BR", None),
    ("brazil", "Exchange", "financial", "BVMF", None),
    ("argentina", "Merval", "financial", "XBUE", None),
    ("chile", "SSE", "country", "CL", None),
    ("mexico", "BMV", "financial", "XMEX", None),
    ("united_kingdom", "Settlement", "country", "GB", "ENG"),
    ("united_kingdom", "Exchange", "financial", "XLON", None),
    ("united_kingdom", "Metals", "country", "GB", "ENG"),
    ("target", None, "financial", "XECB", None),
    ("germany", "Settlement", "country", "DE", None),
    ("germany", "FrankfurtStockExchange", "financial", "XFRA", None),
    ("germany", "Xetra", "financial", "XETR", None),
    ("germany", "Eurex", "financial", "XETR", None),
    ("germany", "Euwax", "financial", "XFRA", None),
    ("france", "Settlement", "country", "FR", None),
    ("france", "Exchange", "financial", "XPAR", None),
    ("italy", "Settlement", "country", "IT", None),
    ("italy", "Exchange", "financial", "XMIL", None),
    ("austria", "Settlement", "country", "AT", None),
    ("austria", "Exchange", "country", "AT", None),
    ("switzerland", None, "financial", "XSWX", None),
    ("sweden", None, "country", "SE", None),
    ("norway", None, "country", "NO", None),
    ("denmark", None, "country", "DK", None),
    ("finland", None, "country", "FI", None),
    ("iceland", "ICEX", "country", "IS", None),
    ("poland", "Settlement", "country", "PL", None),
    ("poland", "WSE", "financial", "XWAR", None),
    ("czech_republic", "PSE", "country", "CZ", None),
    ("slovakia", "BSSE", "country", "SK", None),
    ("hungary", None, "country", "HU", None),
    ("slovenia", "LSE", "country", "SI", None),
    ("croatia", "ZSE", "country", "HR", None),
    ("romania", "Public", "country", "RO", None),
    ("romania", "BVB", "country", "RO", None),
    ("serbia", "BSE", "country", "RS", None),
    ("montenegro", "MNSE", "country", "ME", None),
    ("north_macedonia", "MSE", "country", "MK", None),
    ("malta", "MSE", "country", "MT", None),
    ("ukraine", "USE", "country", "UA", None),
    ("russia", "Settlement", "country", "RU", None),
    ("russia", "MOEX", "country", "RU", None),
    ("china", "SSE", "financial", "XSHG", None),
    ("china", "IB", "country", "CN", None),
    ("india", "NSE", "financial", "XNSE", None),
    ("japan", None, "financial", "XJPX", None),
    ("israel", "Settlement", "country", "IL", None),
    ("israel", "TASE", "country", "IL", None),
    ("israel", "SHIR", "country", "IL", None),
    ("israel", "Telbor", "country", "IL", None),
    ("taiwan", "TSEC", "financial", "XTAI", None),
    ("turkey", None, "country", "TR", None),
    ("botswana", None, "country", "BW", None),
    ("thailand", None, "country", "TH", None),
    ("australia", "Settlement", "country", "AU", "NSW"),
    ("australia", "ASX", "financial", "XASX", None),
    ("hong_kong", "HKEx", "financial", "XHKG", None),
    ("indonesia", "IDX", "country", "ID", None),
    ("singapore", "SGX", "financial", "XSES", None),
    ("uzbekistan", "UZSE", "country", "UZ", None),
    ("new_zealand", "Wellington", "country", "NZ", "WGN"),
    ("new_zealand", "Auckland", "country", "NZ", "AUK"),
    ("south_korea", "Settlement", "country", "KR", None),
    ("south_korea", "KRX", "financial", "XKRX", None),
    ("saudi_arabia", "Tadawul", "financial", "XSAU", None),
    ("south_africa", None, "financial", "XJSE", None),
]


def key(method, market):
    return method if market is None else f"{method}:{market}"

# ---- why the two sides differ --------------------------------------------------------------------------------
#
# One row per known difference: (side, rule, class, why). side is "orvane" (only orvane closes), "ref" (only
# the reference closes) or "both". rule is one of
#   ("dates", "2007-01-02 2018-12-05")          those days
#   ("md", "12-24 12-31"[, first, last])         those days of the year (in those years)
#   ("monday_after", "05-01 06-12"[, first, last])   the Monday after those days of the year on a weekend
#   ("easter", "-2 1"[, first, last])            those days after Western Easter Sunday (Good Friday -2)
#   ("orthodox", "-2 1"[, first, last])          the same after Orthodox Easter Sunday
#   ("named", "Columbus Day|Veterans Day"[, first, last])   the reference names the day so (only for a holiday
#                                                the market never keeps, or a kind of day narrower than a holiday)
#   ("listed", "SE:bank de_facto:Midsummer Eve"[, first, last])   the reference lists the day under those
#                                                categories of the country with that name, though not as a
#                                                public holiday
#   ("eve", "IL:public optional:Yom Kippur"[, first, last])   the day before a day so listed
# The first row that matches gives the class; every rule names its holidays or its dates.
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
        ("orvane", ("easter", "-2"), MARKET,
            "the bond market closes on Good Friday (SIFMA), unless a payrolls report keeps it open until noon"),
        ("orvane", ("dates", "2004-06-11 2012-10-30 2018-12-05"), ONE_OFF,
            "the national days of mourning of 2004 and 2018 and Hurricane Sandy, on which SIFMA recommended a full "
            "close"),
        ("ref", ("md", "11-10 12-31"), MARKET,
            "the bond market opens on the Friday before a Veterans' Day or New Year's Day on a Saturday"),
        ("ref", ("dates", "2021-06-18"), MARKET,
            "Juneteenth, made law on 17 June 2021, was first kept in 2022"),
    ],
    "united_states:NERC": [
        ("ref", ("named", "Martin Luther King|Washington's Birthday|Columbus Day|Veterans Day|Juneteenth"), MARKET,
            "no NERC off-peak day: NERC keeps six holidays"),
        ("ref", ("md", "07-03 12-24 12-31"), MARKET,
            "NERC keeps no Friday for a holiday on a Saturday"),
    ],
    "united_states:LiborImpact": [
        ("ref", ("md", "07-03 07-05", 2015, END), MARKET,
            "from 2015 Independence Day counts only on 4 July"),
        ("ref", ("dates", "2021-06-18"), MARKET,
            "Juneteenth, made law on 17 June 2021, was first kept by banks and markets in 2022"),
    ],
    "canada:Settlement": [
        ("orvane", ("listed",
             "CA:government optional:Victoria Day|Thanksgiving|Remembrance Day|Boxing Day|Family Day|Truth and "
             "Reconciliation"), BANK,
            "a bank holiday that is no statutory holiday in every province"),
        ("orvane", ("md", "02-15 02-16 02-17 02-18 02-19 02-20 02-21", 2008, END), BANK,
            "Family Day (third Monday of February, from 2008), a provincial holiday"),
        ("orvane", ("md", "08-01 08-02 08-03 08-04 08-05 08-06 08-07"), BANK,
            "the Civic Holiday (first Monday of August), a bank holiday"),
        ("orvane", ("md", "07-02 07-03 10-02 11-12 11-13 12-27 12-28"), BANK,
            "the Monday (or the Tuesday after Christmas) that stands in for a holiday on a weekend"),
    ],
    "canada:TSX": [
        ("orvane", ("listed", "CA:government optional:Victoria Day|Thanksgiving|Boxing Day", 2000, 2001), EXCHANGE,
            "a TSX holiday that is no national statutory holiday (the reference's TSX calendar starts in 2002)"),
        ("orvane", ("md", "07-02 07-03 08-06 08-07", 2000, 2001), EXCHANGE,
            "Canada Day's Monday and the Civic Holiday (the reference's TSX calendar starts in 2002)"),
        ("ref", ("dates", "2008-12-17"), ONE_OFF,
            "a day's halt after a technical failure; settlement went on"),
    ],
    "brazil:Settlement": [
        ("orvane", ("easter", "-48 -47 60"), BANK,
            "Carnival and Corpus Christi, bank holidays the national list lacks"),
    ],
    "brazil:Exchange": [
        ("orvane", ("md", "01-25 07-09 11-20", 2000, 2021), EXCHANGE,
            "a São Paulo holiday, on which B3 closed until 2021"),
        ("orvane", ("md", "12-24 12-31"), EXCHANGE,
            "B3 does not trade on 24 and 31 December (the reference lists them from 2016)"),
        ("orvane", ("md", "12-29 12-30"), EXCHANGE,
            "the year's last weekday, when 31 December is on a weekend"),
    ],
    "argentina:Merval": [
        ("orvane", ("md", "12-24 12-30 12-31"), EXCHANGE,
            "the exchange's year-end closings"),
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
        ("orvane", ("listed", "CL:bank:Bank Holiday"), BANK,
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
        ("orvane", ("md", "12-24"), BANK,
            "banks close on Christmas Eve"),
        ("orvane", ("easter", "60"), BANK,
            "Corpus Christi, a bank holiday in Frankfurt (Hesse)"),
    ],
    "germany:FrankfurtStockExchange": [
        ("orvane", ("md", "12-24"), EXCHANGE,
            "the exchange closes on Christmas Eve, no public holiday"),
        ("orvane", ("md", "12-31", 2000, 2015), EXCHANGE,
            "the exchange closes on New Year's Eve, no public holiday"),
        ("ref", ("named",
             "German Unity Day|Ascension Day|Pentecost Monday|Whit Monday|Corpus Christi", 2000, 2015), TRADES,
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
        ("orvane", ("md", "12-24"), EXCHANGE,
            "the exchange closes on Christmas Eve, no public holiday"),
        ("ref", ("named",
             "German Unity Day|Ascension Day|Pentecost Monday|Whit Monday|Corpus Christi", 2000, 2015), TRADES,
            "a public holiday on which the exchange trades (the public holidays stand in for the reference's "
            "exchange calendar before it starts)"),
        ("orvane", ("easter", "50", 2022, END), UNCONFIRMED,
            "Whit Monday, which the calendar closes at Euwax (Stuttgart) and the reference's Frankfurt calendar "
            "does not (from 2022): Börse Stuttgart's trading calendar of the year would settle it"),
        ("ref", ("dates", "2016-10-03 2017-10-03 2018-10-03 2019-10-03"), REF_WRONG,
            "German Unity Day, which the reference's Frankfurt calendar closes in 2016-2019: the German exchanges "
            "trade on 3 October, as the reference itself has them do from 2020"),
        unconfirmed("ref",
            "2017-10-31",
            "the one-off Reformation Day of 2017, which the reference's Frankfurt calendar closes: Börse Stuttgart's "
            "trading calendar of 2017 would settle whether Euwax traded"),
        ("ref", ("md", "12-31", 2016, END), UNCONFIRMED,
            "31 December, which the calendar keeps open at Euwax (Stuttgart) and the reference's Frankfurt calendar "
            "closes (from 2016): Börse Stuttgart's trading calendar of the year would settle it"),
    ],
    "france:Settlement": [
        ("orvane", ("easter", "50", 2005, 2007), BANK,
            "Whit Monday, a working day for solidarity in 2005-2007, on which banks closed"),
    ],
    "france:Exchange": [
        ("orvane", ("easter", "-2"), EXCHANGE,
            "Euronext closes on Good Friday, no public holiday"),
        ("orvane", ("md", "12-26"), EXCHANGE,
            "Euronext closes on 26 December, no public holiday"),
        unconfirmed("orvane", "2001-12-24 2001-12-31",
            "Euronext Paris's year-end closings of 2001, which the reference (France's public holidays before its "
            "exchange calendar starts) does not hold: Euronext's trading calendar of 2001 would settle them"),
        ("ref", ("named",
             "Ascension Day|Pentecost Monday|Whit Monday|Assumption Day|Victory Day|All Saints' Day|National "
             "Day|Armistice Day", 2000, 2018), TRADES,
            "a public holiday on which the exchange trades (the public holidays stand in for the reference's "
            "exchange calendar before it starts)"),
    ],
    "italy:Exchange": [
        ("orvane", ("easter", "-2"), EXCHANGE,
            "Borsa Italiana closes on Good Friday, no public holiday"),
        ("orvane", ("md", "12-24 12-31"), EXCHANGE,
            "Borsa Italiana closes on 24 and 31 December (the reference's exchange calendar lists them from 2022)"),
        unconfirmed("orvane",
            "2019-08-15 2022-08-15",
            "Assumption, which the calendar closes in every year and the reference's exchange calendar leaves open "
            "until 2022: Borsa Italiana's trading calendars of 2019 and 2022 would settle whether the cash market "
            "traded on 15 August"),
        ("ref", ("named",
             "Liberation Day|All Saints' Day|Epiphany|Immaculate Conception|Republic Day|Anniversary of the "
             "Unification", 2000, 2018), TRADES,
            "a public holiday on which the exchange trades (the public holidays stand in for the reference's "
            "exchange calendar before it starts)"),
    ],
    "austria:Exchange": [
        ("orvane", ("easter", "-2"), EXCHANGE,
            "the Vienna exchange closes on Good Friday, no public holiday"),
        ("orvane", ("md", "12-24 12-31"), EXCHANGE,
            "the Vienna exchange closes on 24 and 31 December"),
        ("ref", ("named",
             "Corpus Christi|Ascension Day|Epiphany|Assumption Day|All Saints' Day|Immaculate Conception"), TRADES,
            "a public holiday on which the Vienna exchange trades"),
    ],
    "switzerland": [
        ("ref", ("md", "12-24 12-31"), MARKET,
            "SIX closes on 24 and 31 December; the Swiss calendar is the banks'"),
    ],
    "sweden": [
        ("orvane", ("listed", "SE:bank de_facto optional:Midsummer Eve|Christmas Eve|New Year's Eve"), BANK,
            "Midsummer Eve, Christmas Eve and New Year's Eve, on which banks and the exchange close"),
    ],
    "norway": [
        ("orvane", ("md", "12-24"), BANK,
            "banks close on Christmas Eve"),
    ],
    "denmark": [
        ("orvane", ("listed", "DK:optional:Constitution Day|Christmas Eve|New Year's Eve"), BANK,
            "Constitution Day, Christmas Eve and New Year's Eve, on which banks close"),
        ("orvane", ("easter", "40", 2009, END), BANK,
            "the day after Ascension, a bank holiday from 2009"),
    ],
    "poland:WSE": [
        ("orvane", ("md", "12-24 12-31"), EXCHANGE,
            "the exchange's year-end closings (the public holidays stand in for the reference's exchange calendar "
            "before 2011)"),
        ("orvane", ("easter", "-2", 2000, 2010), EXCHANGE,
            "Good Friday (the public holidays stand in for the reference's exchange calendar before 2011)"),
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
        ("orvane", ("md", "12-24 12-31"), EXCHANGE,
            "the exchange's year-end closings"),
        ("orvane", ("easter", "-2"), EXCHANGE,
            "the exchange closes on Good Friday"),
    ],
    "croatia:ZSE": [
        ("orvane", ("md", "12-24 12-31"), EXCHANGE,
            "the exchange's year-end closings"),
        ("orvane", ("easter", "-2", 2016, END), EXCHANGE,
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
        ("ref", ("named", "Armistice Day", 2007, 2011), REF_WRONG,
            "Armistice Day is a holiday from 2012 (the law of 2011)"),
        ("orvane", ("md", "12-31"), UNCONFIRMED,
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
        ("orvane", ("md", "11-14"), UNCONFIRMED,
            "Njegoš Day's second day (14 November), which the calendar closes as it does the second day of the "
            "state holidays and the reference does not (it gives one day from 2022, with a second in 2024 and a "
            "Monday for a Sunday): the holidays law (whether Njegoš Day lasts one day or two) and the exchange's "
            "list of non-trading days would settle it"),
    ],
    "north_macedonia:MSE": [
        ("orvane", ("listed", "MK:islamic:Eid al-Adha"), MARKET,
            "Eid al-Adha on the reference's date, which the exchange closes and the reference lists for Muslim "
            "citizens only"),
    ],
    "malta:MSE": [
        ("orvane", ("easter", "1"), EXCHANGE,
            "the exchange closes on Easter Monday (TARGET closes)"),
        ("orvane", ("md", "12-26"), EXCHANGE,
            "the exchange closes on Boxing Day (TARGET closes)"),
        ("orvane", ("md", "12-24 12-31"), EXCHANGE,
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
        ("orvane", ("monday_after", "02-23 03-08 05-01 05-09 06-12 11-04", 2028, END), REF_LACKS,
            "the Monday after a holiday on a weekend (the Labour Code's next working day), which the reference "
            "lacks in the years past the decrees on the transfers it holds"),
        ("orvane", ("dates", "2020-03-30 2020-03-31 2020-04-01 2020-04-02 2020-04-03"), DECREE,
            "the pandemic's non-working days, decreed by the President"),
        unconfirmed("ref",
            "2027-02-22 2027-11-05 2027-12-31",
            "a day off of the reference's transfers of 2027, which the calendar does not hold: the Government's "
            "decree on the transfer of days off in 2027 would settle it"),
    ],
    "russia:MOEX": [
        ("orvane", ("dates", "2014-03-10"), REF_LACKS,
            "the next working day after 8 March on a Saturday, which the reference lacks"),
        ("orvane", ("monday_after", "03-08 05-09 11-04", 2028, END), REF_LACKS,
            "the Monday after 8 March, 9 May or 4 November on a weekend, which the exchange closes and the reference "
            "lacks in the years past the decrees on the transfers it holds"),
        ("orvane", ("dates", "2020-06-24 2020-07-01"), REF_LACKS,
            "the Victory parade and the constitutional vote, decreed days off the reference lacks"),
        ("orvane", ("md", "12-31", 2012, END), EXCHANGE,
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
        ("ref", ("md", "01-03 01-04 01-05 01-06 01-08", 2021, END), TRADES,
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
    "israel:Settlement": [
        ("orvane", ("listed",
             "IL:optional:Purim|Pesach holiday|Sukkot holiday|Remembrance Day|Tisha B'Av"), EXCHANGE,
            "Purim, Memorial Day, Tisha B'Av or a festival's intermediate day: the exchange closes, no public "
            "holiday"),
        ("orvane", ("eve",
             "IL:public optional:Pesach|Passover|Shavuot|Rosh Hashanah|Yom Kippur|Sukkot|Simchat Torah|Independence "
             "Day"), EXCHANGE,
            "a festival's eve: the exchange closes, no public holiday"),
    ],
    "israel:SHIR": [
        ("orvane", ("listed",
             "IL:optional:Purim|Pesach holiday|Sukkot holiday|Remembrance Day|Tisha B'Av"), EXCHANGE,
            "Purim, Memorial Day, Tisha B'Av or a festival's intermediate day: the exchange closes, no public "
            "holiday"),
        ("orvane", ("eve",
             "IL:public optional:Pesach|Passover|Shavuot|Rosh Hashanah|Yom Kippur|Sukkot|Simchat Torah|Independence "
             "Day"), EXCHANGE,
            "a festival's eve: the exchange closes, no public holiday"),
        ("orvane", ("md", "01-01 12-25 12-26"), MARKET,
            "the fixing calendars' foreign holidays"),
        ("orvane", ("easter", "-2 1"), MARKET,
            "the fixing calendars' foreign holidays (Good Friday, Easter Monday)"),
        ("orvane", ("after", "IL:optional:Purim"), MARKET,
            "Shushan Purim, on which the fixings are not published"),
        ("orvane", ("md", "05-25 05-26 05-27 05-28 05-29 05-30 05-31"), MARKET,
            "the late May bank holiday, a foreign holiday of the fixing calendars"),
        ("orvane", ("dates", "2019-04-09 2019-09-17 2020-03-02 2022-11-01 2024-02-27"), MARKET,
            "an election day, on which the fixings are not published"),
        ("orvane", ("dates", "2020-05-08 2022-06-03 2023-01-02"), MARKET,
            "a foreign bank holiday of the fixing calendar (8 May 2020, the Jubilee of 2022, New Year's substitute "
            "of 2023)"),
    ],
    "taiwan:TSEC": [
        ("ref", ("named", "No Trading"), EXCHANGE,
            "the days before Lunar New Year without trading (settlement open): the calendar is the settlement days"),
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
        ("ref", ("named", "Buddhist Lent Day"), TRADES,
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
        ("orvane", ("listed", "AU-NSW:bank:Bank Holiday"), BANK,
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
        ("ref", ("named", "Severe Weather"), ONE_OFF,
            "an unscheduled typhoon or rainstorm closure, which the calendar does not list"),
        ("ref", ("dates", "2006-10-03 2012-10-03"), REF_WRONG,
            "a third day the reference gives for National Day: Hong Kong kept 1 October and one day after it, for "
            "National Day on a Sunday (2006) or for the day following the Mid-Autumn Festival, which fell on 1 "
            "October (2012); 3 October was a working day both years"),
    ],
    "indonesia:IDX": [
        ("orvane", ("md", "12-31", 2008, END), EXCHANGE,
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
        ("ref", ("named", "(observed", 2026, END), FINDING,
            "the next working day after a holiday on a weekend, which the reference gives from 2026 and the calendar "
            "does not"),
        ("ref", ("dates", "2026-01-02 2026-05-28 2026-05-29 2026-08-31 2026-12-31"), FINDING,
            "a day off of the President's decree for 2026, which the calendar does not hold"),
    ],
    "south_korea:Settlement": [
        ("orvane", ("listed", "KR:bank:Workers' Day"), BANK,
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
RULES["united_states:SOFR"] = RULES["united_states:GovernmentBond"]
RULES["germany:Xetra"] = RULES["germany:FrankfurtStockExchange"]
RULES["germany:Eurex"] = RULES["germany:FrankfurtStockExchange"]
RULES["china:IB"] = RULES["china:SSE"]
RULES["israel:TASE"] = RULES["israel:Settlement"]
RULES["israel:Telbor"] = RULES["israel:SHIR"]


# ---- the comparison ------------------------------------------------------------------------------------------


def orvane_closed(calendar, year):
    """The holidays of the year on the market's working weekdays; None past its tables' last year, "refused"
    before their first."""
    from orvane import OrvaneError
    from orvane.time import Date

    try:
        days = calendar.holiday_list(Date(1, 1, year), Date(31, 12, year), False)
    except OrvaneError as e:
        if "tabulated only through" in str(e):
            return None
        if "available only from" in str(e):
            return "refused"
        raise
    return {dt.date(d.year, d.month, d.day) for d in days}


def market_weekend(calendar, year):
    from orvane.time import Date

    day, out = dt.date(year, 1, 1), set()
    while day.year == year:
        if calendar.is_weekend(Date(day.day, day.month, day.year)):
            out.add(day)
        day += dt.timedelta(days=1)
    return out


# The country whose public holidays stand in for an exchange calendar in the years before the reference's starts.
EXCHANGE_COUNTRY = {"XHKG": "HK", "XTAI": "TW", "XSAU": "SA", "XBUE": "AR", "XFRA": "DE", "XETR": "DE",
                    "XPAR": "FR", "XMIL": "IT", "XWAR": "PL", "XSHG": "CN", "XNSE": "IN", "XTSE": "CA", "XMEX": "MX"}


# Categories beyond the public holidays that the market closes for: Hong Kong's general holidays (Good Friday,
# Easter Monday, the Buddha's birthday), Indonesia's collective leave days.
CATEGORIES = {"HK": ("public", "optional"), "ID": ("public", "government")}


def country(code, subdiv, year):
    import holidays

    return holidays.country_holidays(code, subdiv=subdiv, years=year, categories=CATEGORIES.get(code, ("public",)))


def reference(kind, code, subdiv, year):
    """The reference calendar of the year and what it is (the exchange's or the country's code), or None for a
    year the reference does not cover."""
    import holidays

    if kind == "financial":
        ref = holidays.financial_holidays(code, years=year)
        if year >= getattr(ref, "start_year", FIRST) or code not in EXCHANGE_COUNTRY:
            return ref, code
        code, subdiv = EXCHANGE_COUNTRY[code], None
    ref = country(code, subdiv, year)
    return (ref, code) if year >= getattr(ref, "start_year", FIRST) else (None, code)


def compare(method, market, kind, code, subdiv):
    """The years compared and the differing days: (day, side, the reference's name of the day)."""
    from orvane.time import Calendar

    build = getattr(Calendar, method)
    calendar = build() if market is None else build(market)
    years, diffs = [], []
    for year in range(FIRST, LAST + 1):
        ours = orvane_closed(calendar, year)
        if ours is None:
            break
        if ours == "refused":
            continue
        ref, _ = reference(kind, code, subdiv, year)
        if ref is None:
            continue
        years.append(year)
        theirs = {d for d in ref if d.year == year} - market_weekend(calendar, year)
        diffs += [(d, "orvane", "") for d in ours - theirs]
        diffs += [(d, "ref", ref.get(d)) for d in theirs - ours]
    return years, sorted(diffs)


def matches(rule, day, name):
    from dateutil.easter import EASTER_ORTHODOX, EASTER_WESTERN, easter

    kind = rule[0]
    in_years = len(rule) < 4 or rule[2] <= day.year <= rule[3]  # the optional years of a rule come last
    if kind == "dates":
        return day.isoformat() in rule[1].split()
    if kind == "md":
        return day.strftime("%m-%d") in rule[1].split() and in_years
    if kind == "monday_after":
        before = {(day - dt.timedelta(days=k)).strftime("%m-%d") for k in (1, 2)}
        return day.weekday() == 0 and bool(before & set(rule[1].split())) and in_years
    if kind in ("easter", "orthodox"):
        sunday = easter(day.year, EASTER_WESTERN if kind == "easter" else EASTER_ORTHODOX)
        return (day - sunday).days in [int(k) for k in rule[1].split()] and in_years
    if kind == "named":
        return any(n in (name or "") for n in rule[1].split("|")) and in_years
    if kind in ("listed", "eve", "after"):
        code, categories, names = rule[1].split(":")
        code, _, subdiv = code.partition("-")
        look = day + dt.timedelta(days={"listed": 0, "eve": 1, "after": -1}[kind])
        listed = country_list(code, subdiv or None, categories, look.year).get(look) or ""
        return bool(listed) and any(n in listed for n in names.split("|")) and in_years
    raise ValueError(f"unknown rule {rule!r}")


_LISTS = {}


def country_list(code, subdiv, categories, year):
    """The reference's list of the country in the year, in the given categories."""
    import holidays

    k = (code, subdiv, categories, year)
    if k not in _LISTS:
        _LISTS[k] = holidays.country_holidays(code, subdiv=subdiv, years=year, categories=tuple(categories.split()))
    return _LISTS[k]


def classify(market_key, side, day, name):
    """The class of a differing day, its reason and the row of RULES that gave them (None for none)."""
    for row in RULES.get(market_key, []):
        s, rule, cls, why = row
        if s in (side, "both") and matches(rule, day, name):
            return cls, why, row
    return UNEXPLAINED, "", None


def rule_years(rule):
    """The years in which a rule can match: its dates' years, or its optional first and last year."""
    if rule[0] == "dates":
        return sorted({int(d[:4]) for d in rule[1].split()})
    return range(rule[2], rule[3] + 1) if len(rule) >= 4 else None  # None: every year


def dead_rules(compared, used):
    """The rows of RULES, and the dates of a "dates" row, that gave the class of no differing day in the years
    compared (a row shared by several markets counts for all of them). compared: market key -> its years;
    used: id of a row -> the days it classed. Returns (market keys, row, dead dates or None for the whole row)."""
    owners = {}
    for k, years in compared.items():
        for row in RULES.get(k, []):
            entry = owners.setdefault(id(row), (row, [], set()))
            entry[1].append(k)
            entry[2].update(years)
    dead = []
    for row, keys, years in owners.values():
        span_ = rule_years(row[1])
        if span_ is not None and not any(y in span_ for y in years):
            continue  # none of its years was compared
        days = used.get(id(row), set())
        if row[1][0] == "dates":
            idle = [d for d in row[1][1].split() if int(d[:4]) in years and d not in days]
            if idle:
                dead.append((keys, row, None if len(idle) == len(row[1][1].split()) else idle))
        elif not days:
            dead.append((keys, row, None))
    return dead


def print_dead(dead):
    if not dead:
        print(f"\nno dead rule: every rule of the markets compared classed a differing day in {FIRST}-{LAST}")
        return
    print(f"\nDEAD RULES: {len(dead)} rule(s) of RULES classed no differing day in {FIRST}-{LAST} (remove them, or "
          "the dates named; a run over fewer years also lists the rules only its other years need):")
    for keys, (side, rule, cls, why), idle in dead:
        what = f"dates {' '.join(idle)} of " if idle else ""
        print(f"    {'/'.join(keys)}: {what}{side} {rule!r}, {cls}: {why}")


SIDE = {"orvane": "only orvane closes", "ref": "only the reference closes"}

# The columns of the table by class, in this order, with their headings.
COLUMNS = [(EXCHANGE, "exch"), (TRADES, "trades"), (BANK, "bank"), (MARKET, "conv"), (DECREE, "decree"),
           (ONE_OFF, "one-off"), (REF_LACKS, "ref-lacks"), (REF_WRONG, "ref-err"), (PROJECTED, "proj"),
           (FINDING, "finding"), (UNCONFIRMED, "unconf"), (UNEXPLAINED, "unexpl")]


def class_table(saved, before):
    """The differing days of each market by class, with the counts of another build beside them where they
    differ ("before>now")."""
    def cell(now, was):
        return str(now) if was is None or was == now else f"{was}>{now}"

    width = {h: max(len(h), 7 if before else 4) for _, h in COLUMNS}
    print(f"\ndiffering days by class, per market, {FIRST}-{LAST}"
          + (" (before>now where the build given by --before differs)" if before else "") + ":")
    print(f"{'market':30} {'years':>9} " + " ".join(f"{h:>{width[h]}}" for _, h in COLUMNS) + f" {'total':>9}")
    for k, entry in saved.items():
        b = (before or {}).get(k)
        was = (b or {}).get("by_class")
        cells = [cell(entry["by_class"].get(cls, 0), None if was is None else was.get(cls, 0)) for cls, _ in COLUMNS]
        total = sum(entry["by_class"].values())
        was_total = None if was is None else sum(was.values())
        print(f"{k:30} {entry['years']:>9} " + " ".join(f"{c:>{width[h]}}" for c, (_, h) in zip(cells, COLUMNS))
              + f" {cell(total, was_total):>9}")


def span(years):
    return f"{years[0]}-{years[-1]}" if years else "-"


def main():
    global FIRST, LAST
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/dev", help="build directory holding python/orvane*.so")
    parser.add_argument("--market", help="only the markets whose key (method or method:market) contains this")
    parser.add_argument("--detail", action="store_true", help="list every differing day with its class")
    parser.add_argument("--save", help="write the counts, per market and per class, to this JSON file")
    parser.add_argument("--before", help="counts saved from another build, shown beside these")
    parser.add_argument("--years", default=f"{FIRST}-{LAST}", help="the years compared, FIRST-LAST")
    args = parser.parse_args()
    FIRST, LAST = (int(y) for y in args.years.split("-"))
    build = Path(args.build)
    if not build.is_absolute() and not build.exists():
        build = ROOT / build
    use_build(build)
    import holidays

    warnings.simplefilter("ignore")  # the reference warns when asked for years past its own range

    before = json.load(open(args.before)) if args.before else None
    saved, totals, compared, used = {}, {}, {}, {}
    print(f"orvane calendars against holidays {holidays.__version__}, {FIRST}-{LAST}: the market's working "
          "weekdays only one side closes, by class")
    head = f"{'market':40} {'years':>9} {'orvane only':>11} {'ref only':>8} {'unexplained':>11}"
    print(head + ("   before: orvane only, ref only, unexplained" if before else ""))
    for method, market, kind, code, subdiv in MARKETS:
        k = key(method, market)
        if args.market and args.market.lower() not in k.lower():
            continue
        years, diffs = compare(method, market, kind, code, subdiv)
        classes, rows, n_unx = {}, [], 0
        compared[k] = set(years)
        for day, side, name in diffs:
            cls, why, row = classify(k, side, day, name)
            if row is not None:
                used.setdefault(id(row), set()).add(day.isoformat())
            n_unx += cls == UNEXPLAINED
            label = f"{SIDE[side]}, {cls}{': ' + why if why else ''}"
            entry = classes.setdefault(label, {"n": 0, "days": []})
            entry["n"] += 1
            entry["days"].append(day.isoformat())
            rows.append((day, side, name, label))
            totals[cls] = totals.get(cls, 0) + 1
        n_orv = sum(1 for r in rows if r[1] == "orvane")
        n_ref = len(rows) - n_orv
        by_class = {}
        for day, side, name in diffs:
            cls = classify(k, side, day, name)[0]
            by_class[cls] = by_class.get(cls, 0) + 1
        saved[k] = {"years": span(years), "orvane_only": n_orv, "ref_only": n_ref, "unexplained": n_unx,
                    "classes": {label: c["n"] for label, c in classes.items()}, "by_class": by_class}
        ref_name = f"{code}{'-' + subdiv if subdiv else ''}"
        line = f"{k + ' vs ' + ref_name:40} {span(years):>9} {n_orv:>11} {n_ref:>8} {n_unx:>11}"
        b = before.get(k) if before else None
        if before:
            line += f"   {b['orvane_only']:>11} {b['ref_only']:>8} {b['unexplained']:>11}" if b else "   -"
        print(line)
        was_classes = (b or {}).get("classes", {})  # counts saved before the counts by class have none
        for label in list(classes) + [label for label in was_classes if label not in classes]:
            c = classes.get(label, {"n": 0, "days": []})
            was = f" (before {was_classes.get(label, 0)})" if b else ""
            listed = c["days"] and (c["n"] <= SMALL or any(f", {cls}" in label
                                                           for cls in (UNCONFIRMED, FINDING, UNEXPLAINED)))
            print(f"    {c['n']:>4}{was} {label}{': ' + ' '.join(c['days']) if listed else ''}")
        if args.detail:
            for day, side, name, label in rows:
                print(f"        {side:6} {day.isoformat()} {day.strftime('%a')} {label}"
                      f"{' [reference: ' + name + ']' if name else ''}")
    print("differing weekdays by class: " + ", ".join(f"{cls} {n}" for cls, n in sorted(totals.items())))
    class_table(saved, before)
    if args.save:
        with open(args.save, "w") as f:
            json.dump(saved, f, indent=1, ensure_ascii=False)
    dead = dead_rules(compared, used)
    print_dead(dead)
    return 1 if dead else 0


if __name__ == "__main__":
    sys.exit(main())
