"""Every orvane calendar against the independent `holidays` package, day by day, 2000-2035.

Each market is compared with the reference's calendar of the same exchange where
the reference has one (NYSE, Federal Reserve, TSX, B3, BYMA, BMV, LSE, ECB/TARGET,
Xetra, Frankfurt, Euronext Paris, Borsa Italiana, SIX, Warsaw, SSE, NSE, JPX,
TWSE, HKEX, SGX, KRX, ASX, Tadawul, JSE), else with the country's public
holidays. A day counts as closed on a side when it is not a business day there
(weekend or holiday); for a tabulated calendar the years after its last
tabulated year are left out. The table gives per market the days only orvane
closes and the days only the reference closes; every such day is then looked up
in CLASSES below, which says why the two sides differ (an exchange's
convention, a bank holiday, a one-off closure, the reference's gap), and the
days no class covers are counted as unexplained.

`holidays` is a reference to compare with only: the tests never need it, and
nothing in the package is taken from it. bench/make-peers.sh installs it in the
peers' environment, bench/.peers.

usage:
  bench/.peers/bin/python bench/calendars_vs_holidays.py [--build build/dev] [--detail] [--market NAME]
      [--save counts.json] [--before old_counts.json] [--years 2000-2035]

--build is a build directory holding python/orvane*.so (relative to the project
root, or absolute: an older build compares the same way). --detail lists each
differing day with its class; --save writes the counts, and --before adds the
counts saved from another build as the "before" columns.
"""

import argparse
import datetime as dt
import json
import sys
import warnings

from benchkit import use_build

FIRST, LAST = 2000, 2035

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
    ("australia", "Settlement", "country", "AU", None),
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
# One row per known difference: (market key, side, rule, class, why). side is "orvane" (only orvane closes),
# "ref" (only the reference closes) or "both". rule is one of
#   ("dates", "2007-01-02 2018-12-05")   those days
#   ("md", "12-24 12-31")                those days of the year, every year
#   ("md_years", "12-24", 2000, 2010)    those days of the year in those years
#   ("easter", "-2 1", 2000, 2035)       those days after Western Easter Sunday (Good Friday -2) in those years
#   ("orthodox", "-2 1", 2000, 2035)     the same after Orthodox Easter Sunday
#   ("weekday_years", 6, 2026, 2035)     that weekday (Monday 0) in those years
#   ("years", 2000, 2003)                every day of those years
#   ("all",)                             every day
# The first row that matches gives the class.
CONVENTION = "exchange convention"
BANK = "bank holiday"
ONE_OFF = "one-off closure"
REF_GAP = "reference's gap"
EARLY = "before orvane's table"
PROJECTED = "projected year"
ANY = (2000, 2035)

US_BONDS = [
    ("orvane", ("easter", "-2", *ANY), CONVENTION, "the bond market closes on Good Friday"),
    ("orvane", ("dates", "2004-06-11 2007-01-02 2012-10-30 2018-12-05 2025-01-09"), ONE_OFF,
     "national days of mourning and Hurricane Sandy"),
    ("ref", ("md", "11-10 12-31"), CONVENTION,
     "the bond market opens on the Friday before a Veterans' Day or New Year's Day on a Saturday"),
    ("ref", ("dates", "2021-06-18"), CONVENTION, "Juneteenth counts from 2022"),
]
EURONEXT_BEFORE_REFERENCE = [
    ("orvane", ("md", "12-24 12-26 12-31"), CONVENTION, "the exchange closes; the public holidays do not"),
    ("orvane", ("easter", "-2 1"), CONVENTION, "the exchange closes on Good Friday and Easter Monday"),
    ("ref", ("all",), CONVENTION, "a public holiday on which the exchange trades (the reference's exchange "
                                  "calendar starts later; the public holidays stand in for it)"),
]
DEUTSCHE_BOERSE = [
    ("orvane", ("md", "12-24"), CONVENTION, "the exchange closes on Christmas Eve; the public holidays do not"),
    ("orvane", ("easter", "50", *ANY), CONVENTION, "Euwax closes on Whit Monday"),
    ("both", ("md", "12-31"), CONVENTION, "31 December: the calendar follows the exchange's own rule for its market"),
    ("ref", ("md", "10-03"), CONVENTION, "the exchange trades on Unity Day (the public holidays stand in for the "
                                         "exchange calendar before 2016)"),
    ("ref", ("easter", "39 50 60", *ANY), CONVENTION, "the exchange trades on Ascension, Whit Monday and Corpus "
                                                      "Christi (public holidays before 2016)"),
    ("ref", ("dates", "2017-10-31"), ONE_OFF, "the 500th Reformation Day, a one-off public holiday"),
]
RULES = {
    "united_states:Settlement": [("ref", ("dates", "2021-06-18"), CONVENTION, "Juneteenth counts from 2022")],
    "united_states:GovernmentBond": US_BONDS,
    "united_states:SOFR": US_BONDS + [
        ("orvane", ("easter", "-2", *ANY), CONVENTION, "SOFR is not published on Good Friday")],
    "united_states:NERC": [("ref", ("all",), CONVENTION, "NERC's off-peak days are six holidays only")],
    "united_states:LiborImpact": [
        ("ref", ("md", "07-03 07-05"), CONVENTION, "from 2015 Independence Day counts only on 4 July"),
        ("ref", ("dates", "2021-06-18"), CONVENTION, "Juneteenth counts from 2022")],
    "canada:Settlement": [("orvane", ("all",), BANK, "a bank holiday the national statutory list lacks (Civic "
                                                     "Holiday, Victoria Day, Thanksgiving, Boxing Day, ...)")],
    "canada:TSX": [("orvane", ("years", 2000, 2001), REF_GAP, "the reference's TSX calendar starts in 2002")],
    "brazil:Settlement": [("orvane", ("easter", "-48 -47 60", *ANY), BANK, "Carnival and Corpus Christi, bank "
                                                                           "holidays the national list lacks")],
    "brazil:Exchange": [("orvane", ("md", "01-25 07-09 11-20 12-24 12-31"), CONVENTION, "B3's São Paulo "
                         "holidays and year-end closings, which the reference leaves out before 2022"),
                        ("orvane", ("easter", "-48 -47 60", *ANY), CONVENTION, "Carnival and Corpus Christi"),
                        ("orvane", ("md", "12-29 12-30"), CONVENTION, "the year-end closing on the last weekday")],
    "argentina:Merval": [("orvane", ("md", "12-24 12-31"), CONVENTION, "the exchange's year-end closings")],
    "chile:SSE": [("orvane", ("md", "12-31"), BANK, "banks close on 31 December")],
    "mexico:BMV": [("orvane", ("md", "11-02 12-12"), CONVENTION, "the exchange closes on All Souls' Day and "
                                                                 "Our Lady of Guadalupe")],
    "germany:Settlement": [
        ("orvane", ("md", "12-24 12-31"), BANK, "banks close on 24 and 31 December"),
        ("orvane", ("easter", "60", *ANY), BANK, "Corpus Christi, a bank holiday in the financial centre"),
        ("ref", ("dates", "2017-10-31"), ONE_OFF, "the 500th Reformation Day, a one-off public holiday")],
    "germany:FrankfurtStockExchange": DEUTSCHE_BOERSE,
    "germany:Xetra": DEUTSCHE_BOERSE,
    "germany:Eurex": DEUTSCHE_BOERSE,
    "germany:Euwax": DEUTSCHE_BOERSE,
    "france:Settlement": [("orvane", ("easter", "50", 2005, 2007), BANK, "Whit Monday, a working day for "
                                                                         "solidarity in 2005-2007, banks closed")],
    "france:Exchange": EURONEXT_BEFORE_REFERENCE,
    "italy:Settlement": [("ref", ("dates", "2011-03-17"), ONE_OFF, "the 150th anniversary of unification")],
    "italy:Exchange": EURONEXT_BEFORE_REFERENCE + [
        ("orvane", ("md", "08-15"), CONVENTION, "Borsa Italiana closed on 15 August")],
    "austria:Exchange": [
        ("orvane", ("md", "12-24 12-31"), CONVENTION, "the exchange closes; the public holidays do not"),
        ("orvane", ("easter", "-2", *ANY), CONVENTION, "the exchange closes on Good Friday"),
        ("ref", ("all",), CONVENTION, "a public holiday on which the exchange trades")],
    "switzerland": [("ref", ("md", "12-24 12-31"), CONVENTION, "SIX closes on 24 and 31 December; the Swiss "
                                                               "calendar is the banks'")],
    "sweden": [("orvane", ("all",), BANK, "Midsummer Eve, Christmas Eve and New Year's Eve, bank holidays")],
    "norway": [("orvane", ("md", "12-24"), BANK, "banks close on Christmas Eve")],
    "denmark": [("orvane", ("all",), BANK, "Constitution Day, the day after Ascension, 24 and 31 December, "
                                           "bank holidays")],
    "poland:Settlement": [("ref", ("dates", "2018-11-12"), ONE_OFF, "the centenary of independence")],
    "poland:WSE": [("orvane", ("md", "12-24 12-31"), CONVENTION, "the exchange's year-end closings (the "
                                                                 "reference's exchange calendar starts in 2011)"),
                   ("ref", ("dates", "2018-11-12"), ONE_OFF, "the centenary of independence")],
    "czech_republic:PSE": [("orvane", ("dates", "2004-01-02 2004-12-31"), ONE_OFF, "the exchange's closings")],
    "china:SSE": [("ref", ("years", 2000, 2003), EARLY, "the lunar holidays are tabulated from 2004"),
                  ("orvane", ("years", 2000, 2007), CONVENTION, "the fixed-date rules of the early years"),
                  ("orvane", ("years", 2004, 2006), CONVENTION, "the exchange's longer Spring Festival closings"),
                  ("orvane", ("years", 2027, 2027), PROJECTED, "2027's bridging days, projected")],
    "india:NSE": [("ref", ("years", 2000, 2004), EARLY, "the religious holidays are tabulated from 2005"),
                  ("orvane", ("md", "05-01"), CONVENTION, "Maharashtra Day"),
                  ("orvane", ("dates", "2019-04-29 2019-10-21 2024-01-22 2024-05-20"), ONE_OFF,
                   "an election day or a special closing"),
                  ("both", ("dates", "2023-06-28 2023-06-29"), REF_GAP, "the exchange moved Bakri Id to 29 June"),
                  ("orvane", ("years", 2019, 2026), CONVENTION, "a settlement holiday on which trading went on"),
                  ("orvane", ("years", 2027, 2027), PROJECTED, "2027, projected"),
                  ("ref", ("years", 2005, 2014), REF_GAP, "a closing the reference lists and the exchange's "
                                                          "list of the year did not")],
    "japan": [("orvane", ("dates", "2003-05-06"), CONVENTION, "mended separately (the 2007 substitute rule)")],
    "taiwan:TSEC": [
        ("ref", ("years", 2000, 2001), EARLY, "the lunar holidays are tabulated from 2002"),
        ("orvane", ("weekday_years", 5, 2000, 2035), CONVENTION, "a make-up working Saturday: the exchange "
                                                                 "does not trade"),
        ("orvane", ("md_years", "05-01 05-02", 2000, 2007), CONVENTION, "the exchange closes on Labour Day"),
        ("orvane", ("dates", "2002-02-15 2006-02-03"), CONVENTION, "the exchange's Lunar New Year closing"),
        ("ref", ("md", "01-18 01-19 01-20 01-21 01-22 01-23 01-25 01-26 01-27 01-28 01-31 02-01 02-02 02-03 02-04 02-05 "
                       "02-06 02-07 02-08 02-09 02-11 02-12 02-13 02-14 02-16 02-17"), CONVENTION,
         "the days before Lunar New Year without trading, settlement open"),
        ("ref", ("years", 2027, 2027), PROJECTED, "2027, projected")],
    "thailand": [
        ("ref", ("years", 2002, 2004), EARLY, "no lunar holidays are tabulated for 2002-2004"),
        ("orvane", ("md", "07-01"), BANK, "the mid-year bank holiday"),
        ("ref", ("all",), BANK, "a government or bank holiday on which the exchange trades"),
        ("orvane", ("all",), CONVENTION, "the exchange's closing")],
    "hong_kong:HKEx": [
        ("ref", ("years", 2000, 2003), EARLY, "the lunar holidays are tabulated from 2004"),
        ("ref", ("dates", "2016-08-02 2016-10-21 2017-08-23 2020-10-13 2021-10-13 2023-07-17 2023-09-01 "
                          "2023-09-08 2024-09-06"), ONE_OFF, "a typhoon or rainstorm closure")],
    "indonesia:IDX": [
        ("ref", ("years", 2000, 2004), EARLY, "the holidays are tabulated from 2005"),
        ("orvane", ("md", "12-31"), CONVENTION, "the exchange's year-end closing"),
        ("both", ("years", 2027, 2027), PROJECTED, "2027's collective leave days are not listed"),
        ("both", ("all",), CONVENTION, "the exchange's closings on collective leave days")],
    "singapore:SGX": [],
    "saudi_arabia:Tadawul": [("both", ("all",), CONVENTION, "each Eid closes six days around its first day; "
                                                            "the exchange's closures vary by year")],
    "australia:Settlement": [("orvane", ("all",), BANK, "a New South Wales bank holiday the national list lacks")],
    "australia:ASX": [("ref", ("dates", "2010-04-26 2011-04-26"), CONVENTION, "Anzac Day observed on Monday")],
    "south_africa": [("ref", ("all",), ONE_OFF, "an election day or a one-off public holiday")],
    "israel:Settlement": [
        ("orvane", ("weekday_years", 6, 2026, 2035), CONVENTION, "the Saturday-Sunday week from January 2026"),
        ("ref", ("weekday_years", 4, 2026, 2035), CONVENTION, "the Saturday-Sunday week from January 2026"),
        ("orvane", ("all",), CONVENTION, "the exchange closes on Purim, Memorial Day, Tisha B'Av and festival "
                                         "eves and intermediate days, which are no public holidays")],
    "slovakia:BSSE": [("orvane", ("md", "12-24 12-27 12-28 12-29 12-30 12-31"), CONVENTION,
                       "the exchange's year-end closing"),
                      ("ref", ("dates", "2018-10-30"), ONE_OFF, "the centenary of Czechoslovakia")],
    "slovenia:LSE": [("orvane", ("md", "12-24 12-31"), CONVENTION, "the exchange's year-end closing"),
                     ("orvane", ("easter", "-2", *ANY), CONVENTION, "the exchange closes on Good Friday")],
    "croatia:ZSE": [("orvane", ("md", "12-24 12-31"), CONVENTION, "the exchange's year-end closing"),
                    ("orvane", ("easter", "-2", *ANY), CONVENTION, "the exchange closes on Good Friday")],
    "serbia:BSE": [("orvane", ("md", "12-31"), CONVENTION, "the exchange's year-end closing")],
    "hungary": [("orvane", ("weekday_years", 5, *ANY), CONVENTION, "a Saturday made a working day: the exchange "
                                                                   "stays closed")],
    "south_korea:Settlement": [("orvane", ("md", "05-01"), BANK, "Workers' Day, a bank holiday")],
    "romania:BVB": [("orvane", ("md", "12-24"), CONVENTION, "the exchange's closing")],
    "malta:MSE": [("orvane", ("md", "12-24 12-31"), CONVENTION, "the exchange's year-end closing")],
    "uzbekistan:UZSE": [
        ("orvane", ("weekday_years", 5, *ANY), CONVENTION, "a Saturday made a working day by decree"),
        ("orvane", ("weekday_years", 6, *ANY), CONVENTION, "a Sunday made a working day by decree"),
        ("ref", ("dates", "2000-03-16 2000-12-27 2001-03-05 2002-02-22 2002-12-05 2003-02-11 2003-11-25 2005-01-21 "
                          "2005-11-03 2006-01-10 2006-10-23 2007-12-19 2009-09-21 2009-11-27 2010-09-10 2010-11-16 "
                          "2011-08-31 2012-10-26 2013-08-09 2013-10-15 2014-07-28 2015-09-24 2016-07-06 2016-09-12 "
                          "2017-06-26 2018-06-15 2018-08-21 2019-06-05 2020-07-31 2021-05-13 2021-07-20 2022-05-02 "
                          "2022-07-11 2023-04-21 2023-06-28 2024-04-10 2024-06-17 2025-03-31 2025-06-06"), EARLY,
         "an Eid before 2026: the Eid tables start in 2026")],
}
RULES["israel:TASE"] = RULES["israel:Settlement"]
for fixing in ("israel:SHIR", "israel:Telbor"):
    RULES[fixing] = [
        ("orvane", ("weekday_years", 6, *ANY), CONVENTION, "the fixing calendars keep a Saturday-Sunday week"),
        ("ref", ("weekday_years", 4, *ANY), CONVENTION, "the fixing calendars keep a Saturday-Sunday week"),
        ("orvane", ("md", "01-01 12-25 12-26"), CONVENTION, "the fixing calendars' foreign holidays"),
        ("orvane", ("all",), CONVENTION, "a festival eve or intermediate day on which fixings are not published")]
RULES["china:IB"] = [("orvane", ("weekday_years", 5, 2000, 2035), CONVENTION, "a weekend day off the interbank "
                                                                             "market's working weekends"),
                     ("orvane", ("weekday_years", 6, 2000, 2035), CONVENTION, "a weekend day off the interbank "
                                                                             "market's working weekends")] \
                    + RULES["china:SSE"]


def matches(rule, day):
    from dateutil.easter import EASTER_ORTHODOX, EASTER_WESTERN, easter

    kind = rule[0]
    if kind == "dates":
        return day.isoformat() in rule[1].split()
    if kind == "md":
        return day.strftime("%m-%d") in rule[1].split()
    if kind == "md_years":
        return day.strftime("%m-%d") in rule[1].split() and rule[2] <= day.year <= rule[3]
    if kind in ("easter", "orthodox"):
        if len(rule) > 2 and not rule[2] <= day.year <= rule[3]:
            return False
        sunday = easter(day.year, EASTER_WESTERN if kind == "easter" else EASTER_ORTHODOX)
        return (day - sunday).days in [int(k) for k in rule[1].split()]
    if kind == "weekday_years":
        return day.weekday() == rule[1] and rule[2] <= day.year <= rule[3]
    if kind == "years":
        return rule[1] <= day.year <= rule[2]
    if kind == "all":
        return True
    raise ValueError(f"unknown rule {rule!r}")


def classify(market_key, side, day):
    for s, rule, cls, why in RULES.get(market_key, []):
        if s in (side, "both") and matches(rule, day):
            return cls, why
    return None, None


# ---- the comparison ------------------------------------------------------------------------------------------


def orvane_closed(calendar, year):
    """The days of the year the calendar closes; None past its tables' last year, "early" before its first."""
    from orvane import OrvaneError
    from orvane.time import Date

    try:
        days = calendar.holiday_list(Date(1, 1, year), Date(31, 12, year), True)
    except OrvaneError as e:
        if "tabulated only through" in str(e):
            return None
        if "available only from" in str(e):
            return "early"
        raise
    return {dt.date(d.year, d.month, d.day) for d in days}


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
    """The reference calendar for the year and its code: the exchange's where it covers the year, else the country's."""
    import holidays

    if kind == "financial":
        ref = holidays.financial_holidays(code, years=year)
        if year >= getattr(ref, "start_year", FIRST) or code not in EXCHANGE_COUNTRY:
            return ref, code
        public = country(EXCHANGE_COUNTRY[code], None, year)
        public.weekend = ref.weekend  # the exchange's week, not the country's working week
        return public, EXCHANGE_COUNTRY[code]
    return country(code, subdiv, year), code


def reference_closed(ref, year):
    day = dt.date(year, 1, 1)
    out = set()
    while day.year == year:
        if not ref.is_working_day(day):
            out.add(day)
        day += dt.timedelta(days=1)
    return out


def compare(method, market, kind, code, subdiv):
    from orvane.time import Calendar

    build = getattr(Calendar, method)
    calendar = build() if market is None else build(market)
    only_orvane, only_ref = [], []
    last = None
    for year in range(FIRST, LAST + 1):
        ours = orvane_closed(calendar, year)
        if ours is None:
            break
        if ours == "early":
            continue
        last = year
        ref, _ = reference(kind, code, subdiv, year)
        theirs = reference_closed(ref, year)
        only_orvane += sorted(ours - theirs)
        only_ref += sorted(theirs - ours)
    return last, only_orvane, only_ref


def tally(market_key, days, side):
    counts = {}
    rows = []
    for day in days:
        cls, why = classify(market_key, side, day)
        counts[cls or "unexplained"] = counts.get(cls or "unexplained", 0) + 1
        rows.append((day, cls or "unexplained", why or ""))
    return counts, rows


def main():
    global FIRST, LAST
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/dev", help="build directory holding python/orvane*.so")
    parser.add_argument("--market", help="only the markets whose key (method or method:market) contains this")
    parser.add_argument("--detail", action="store_true", help="list every differing day with its class")
    parser.add_argument("--save", help="write the counts to this JSON file")
    parser.add_argument("--before", help="counts saved from another build, shown as the before columns")
    parser.add_argument("--years", default="2000-2035", help="the years compared, FIRST-LAST")
    args = parser.parse_args()
    FIRST, LAST = (int(y) for y in args.years.split("-"))
    use_build(args.build)
    import holidays

    warnings.simplefilter("ignore")  # the reference warns when asked for years past its own range

    before = json.load(open(args.before)) if args.before else None
    saved = {}
    print(f"orvane calendars against holidays {holidays.__version__}, {FIRST}-{LAST} "
          "(days only one side closes; a tabulated calendar stops at its last year)")
    head = f"{'market':38} {'through':>7} {'orvane only':>11} {'ref only':>8} {'unexplained':>11}"
    if before:
        head += f"   {'before: through':>15} {'orvane only':>11} {'ref only':>8} {'unexplained':>11}"
    print(head)
    totals = {}
    for method, market, kind, code, subdiv in MARKETS:
        k = key(method, market)
        if args.market and args.market.lower() not in k.lower():
            continue
        last, only_orvane, only_ref = compare(method, market, kind, code, subdiv)
        c_orv, rows_orv = tally(k, only_orvane, "orvane")
        c_ref, rows_ref = tally(k, only_ref, "ref")
        unexplained = c_orv.get("unexplained", 0) + c_ref.get("unexplained", 0)
        saved[k] = {"through": last, "orvane_only": len(only_orvane), "ref_only": len(only_ref),
                    "unexplained": unexplained}
        for c in (c_orv, c_ref):
            for cls, n in c.items():
                totals[cls] = totals.get(cls, 0) + n
        ref_name = f"{code}{'-' + subdiv if subdiv else ''}"
        line = f"{k + ' vs ' + ref_name:38} {last or '-':>7} {len(only_orvane):>11} {len(only_ref):>8} {unexplained:>11}"
        if before:
            b = before.get(k)
            line += f"   {b['through'] or '-':>15} {b['orvane_only']:>11} {b['ref_only']:>8} {b['unexplained']:>11}" \
                if b else "   (not in before)"
        print(line)
        if args.detail:
            for side, rows in (("only orvane closes", rows_orv), ("only the reference closes", rows_ref)):
                for day, cls, why in rows:
                    print(f"    {side:26} {day.isoformat()} {day.strftime('%a')}  {cls}{': ' + why if why else ''}")
    print("differing days by class: " + ", ".join(f"{cls} {n}" for cls, n in sorted(totals.items())))
    if args.save:
        with open(args.save, "w") as f:
            json.dump(saved, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
