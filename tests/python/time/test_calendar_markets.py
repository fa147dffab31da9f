"""Market calendar constructors: every country method, its market names, horizon and docstring."""
import inspect

import pytest

import orvane
from orvane.time import Calendar, Date


def error_text(info):
    (text,) = info.value.args
    return text


# One row per static method: (method, summary, label, markets, last year).
# markets lists (accepted name, calendar name, first year) in the order of the
# unknown-market message, the default first; a method without argument has
# label None and one entry whose accepted name is unused.
ROWS = [
    ("united_states", "The US calendar.", "UnitedStates market",
     [("Settlement", "US settlement", 1901), ("NYSE", "New York stock exchange", 1901),
      ("GovernmentBond", "US government bond market", 1901),
      ("NERC", "North American Energy Reliability Council", 1901),
      ("LiborImpact", "US with Libor impact", 1901), ("FederalReserve", "Federal Reserve Bankwire System", 1901),
      ("SOFR", "SOFR fixing calendar", 1901)], None),
    ("canada", "The Canadian calendar.", "Canada market", [("Settlement", "Canada", 1901), ("TSX", "TSX", 1901)],
     None),
    ("brazil", "The Brazilian calendar.", "Brazil market",
     [("Settlement", "Brazil", 1901), ("Exchange", "BOVESPA", 1901)], None),
    ("argentina", "The Argentine calendar.", "Argentina market",
     [("Merval", "Buenos Aires stock exchange", 1901)], None),
    ("chile", "The Chilean calendar.", "Chile market", [("SSE", "Santiago Stock Exchange", 1901)], None),
    ("mexico", "The Mexican calendar.", "Mexico market", [("BMV", "Mexican stock exchange", 1901)], None),
    ("united_kingdom", "The UK calendar.", "UnitedKingdom market",
     [("Settlement", "UK settlement", 1901), ("Exchange", "London stock exchange", 1901),
      ("Metals", "London metals exchange", 1901)], None),
    ("target", "The TARGET calendar.", None, [("", "TARGET", 1901)], None),
    ("germany", "The German calendar.", "Germany market",
     [("Settlement", "German settlement", 1901), ("FrankfurtStockExchange", "Frankfurt stock exchange", 1901),
      ("Xetra", "Xetra", 1901), ("Eurex", "Eurex", 1901), ("Euwax", "Euwax", 1901)], None),
    ("france", "The French calendar.", "France market",
     [("Settlement", "French settlement", 1901), ("Exchange", "Paris stock exchange", 1901)], None),
    ("italy", "The Italian calendar.", "Italy market",
     [("Settlement", "Italian settlement", 1901), ("Exchange", "Milan stock exchange", 1901)], None),
    ("austria", "The Austrian calendar.", "Austria market",
     [("Settlement", "Austrian settlement", 1901), ("Exchange", "Vienna stock exchange", 1901)], None),
    ("switzerland", "The Swiss calendar.", None, [("", "Switzerland", 1901)], None),
    ("sweden", "The Swedish calendar.", None, [("", "Sweden", 1901)], None),
    ("norway", "The Norwegian calendar.", None, [("", "Norway", 1901)], None),
    ("denmark", "The Danish calendar.", None, [("", "Denmark", 1901)], None),
    ("finland", "The Finnish calendar.", None, [("", "Finland", 1901)], None),
    ("iceland", "The Icelandic calendar.", "Iceland market", [("ICEX", "Iceland stock exchange", 1901)], None),
    ("poland", "The Polish calendar.", "Poland market",
     [("Settlement", "Poland Settlement", 1901), ("WSE", "Warsaw stock exchange", 1901)], None),
    ("czech_republic", "The Czech calendar.", "CzechRepublic market",
     [("PSE", "Prague stock exchange", 1901)], None),
    ("slovakia", "The Slovak calendar.", "Slovakia market", [("BSSE", "Bratislava stock exchange", 1901)], None),
    ("hungary", "The Hungarian calendar.", None, [("", "Hungary", 1901)], None),
    ("slovenia", "The Slovenian calendar.", "Slovenia market", [("LSE", "Ljubljana stock exchange", 1901)], None),
    ("croatia", "The Croatian calendar.", "Croatia market", [("ZSE", "Zagreb stock exchange", 1901)], None),
    ("romania", "The Romanian calendar.", "Romania market",
     [("Public", "Romania", 1901), ("BVB", "Bucharest stock exchange", 1901)], None),
    ("serbia", "The Serbian calendar.", "Serbia market", [("BSE", "Belgrade stock exchange", 1901)], None),
    ("montenegro", "The Montenegrin calendar.", "Montenegro market",
     [("MNSE", "Montenegro Stock Exchange", 1901)], None),
    ("north_macedonia", "The North Macedonian calendar.", "NorthMacedonia market",
     [("MSE", "Macedonian Stock Exchange", 2026)], 2040),
    ("malta", "The Maltese calendar.", "Malta market", [("MSE", "Malta Stock Exchange", 1901)], None),
    ("ukraine", "The Ukrainian calendar.", "Ukraine market", [("USE", "Ukrainian stock exchange", 1901)], None),
    ("russia", "The Russian calendar.", "Russia market",
     [("Settlement", "Russian settlement", 1901), ("MOEX", "Moscow exchange", 2012)], None),
    ("china", "The Chinese calendar.", "China market",
     [("SSE", "Shanghai stock exchange", 2004), ("IB", "China inter bank market", 2004)], 2027),
    ("india", "The Indian calendar.", "India market", [("NSE", "National Stock Exchange of India", 2005)], 2027),
    ("japan", "The Japanese calendar.", None, [("", "Japan", 1901)], None),
    ("israel", "The Israeli calendar.", "Israel market",
     [("Settlement", "Tel Aviv stock exchange", 2000), ("TASE", "Tel Aviv stock exchange", 2000),
      ("SHIR", "SHIR fixing calendar", 2000), ("Telbor", "Telbor fixing calendar", 2000)], 2050),
    ("taiwan", "The Taiwanese calendar.", "Taiwan market", [("TSEC", "Taiwan stock exchange", 2002)], 2027),
    ("turkey", "The Turkish calendar.", None, [("", "Turkey", 2000)], 2034),
    ("botswana", "The Botswanan calendar.", None, [("", "Botswana", 1901)], None),
    ("thailand", "The Thai calendar.", None, [("", "Thailand stock exchange", 2005)], 2027),
    ("australia", "The Australian calendar.", "Australia market",
     [("Settlement", "Australia settlement", 1901), ("ASX", "Australia exchange", 1901)], None),
    ("hong_kong", "The Hong Kong calendar.", "HongKong market", [("HKEx", "Hong Kong stock exchange", 2004)], 2027),
    ("indonesia", "The Indonesian calendar.", "Indonesia market",
     [("BEJ", "Jakarta stock exchange", 2005), ("JSX", "Jakarta stock exchange", 2005),
      ("IDX", "Jakarta stock exchange", 2005)], 2027),
    ("singapore", "The Singapore calendar.", "Singapore market", [("SGX", "Singapore exchange", 2000)], 2027),
    ("uzbekistan", "The Uzbek calendar.", "Uzbekistan market", [("UZSE", "Uzbekistan Stock Exchange", 2026)], 2040),
    ("new_zealand", "The New Zealand calendar.", "NewZealand market",
     [("Wellington", "New Zealand (Wellington)", 1901), ("Auckland", "New Zealand (Auckland)", 1901)], 2052),
    ("south_korea", "The South Korean calendar.", "SouthKorea market",
     [("Settlement", "South-Korean settlement", 2000), ("KRX", "South-Korea exchange", 2000)], 2050),
    ("saudi_arabia", "The Saudi Arabian calendar.", "SaudiArabia market", [("Tadawul", "Tadawul", 2001)], 2027),
    ("south_africa", "The South African calendar.", None, [("", "South Africa", 1901)], None),
]

ROW_IDS = [row[0] for row in ROWS]
WITH_MARKET = [row for row in ROWS if row[2] is not None]
WITHOUT_MARKET = [row for row in ROWS if row[2] is None]

# (method, market or None, calendar name, first year, last year) for every market
MARKETS = [
    (method, name if label else None, cal_name, first, last)
    for method, _, label, markets, last in ROWS
    for name, cal_name, first in markets
]
MARKET_IDS = [f"{m[0]}-{m[1]}" for m in MARKETS]


def make(method, market=None):
    ctor = getattr(Calendar, method)
    return ctor() if market is None else ctor(market)


# ---- signatures and docstrings ---------------------------------------------------------------


@pytest.mark.parametrize("method, summary, label, markets, last", ROWS, ids=ROW_IDS)
def test_signature_and_docstring(method, summary, label, markets, last):
    ctor = getattr(Calendar, method)
    doc = ctor.__doc__
    assert doc.split("\n\n")[0] == summary
    if label is None:
        assert str(inspect.signature(ctor)) == "()"
        assert "\n\nReturns:\n    Calendar: " in doc and "Args:" not in doc and "Raises:" not in doc
        return
    assert str(inspect.signature(ctor)) == f"(market='{markets[0][0]}')"
    if len(markets) == 1:
        arg = f'"{markets[0][0]}", the only market'
    else:
        arg = "One of " + ", ".join(f'"{name}"' for name, _, _ in markets)
    assert doc.endswith(
        f"Args:\n    market (str): {arg}; matched ignoring case.\n\n"
        f"Returns:\n    Calendar: {summary[:-1]} for that market.\n\n"
        "Raises:\n    OrvaneError: If market is not one of the accepted names."
    )


@pytest.mark.parametrize("method, year", [("saudi_arabia", "2027"), ("indonesia", "2027")])
def test_short_tables_are_named_in_the_docstring(method, year):
    paragraphs = getattr(Calendar, method).__doc__.split("\n\n")
    assert paragraphs[1].startswith("The ") and "tabulated through " + year + " only" in paragraphs[1]
    assert "raises\nOrvaneError for a later date" in paragraphs[1]
    assert paragraphs[2].startswith("Args:")


def test_switzerland_docstring():
    assert Calendar.switzerland.__doc__ == "The Swiss calendar.\n\nReturns:\n    Calendar: The Swiss calendar."


# ---- market names ------------------------------------------------------------------------------


@pytest.mark.parametrize("method, market, name, first, last", MARKETS, ids=MARKET_IDS)
def test_each_market_builds_its_calendar(method, market, name, first, last):
    if market is None:
        assert make(method).name == name
        return
    for spelling in (market, market.lower(), market.upper(), market.swapcase()):
        assert make(method, spelling).name == name
    assert getattr(Calendar, method)(market=market).name == name


@pytest.mark.parametrize("method, summary, label, markets, last", WITH_MARKET, ids=[r[0] for r in WITH_MARKET])
def test_default_market_is_the_first(method, summary, label, markets, last):
    assert make(method).name == markets[0][1]


@pytest.mark.parametrize("method, summary, label, markets, last", WITH_MARKET, ids=[r[0] for r in WITH_MARKET])
def test_unknown_market_lists_the_accepted_names(method, summary, label, markets, last):
    names = ", ".join(name for name, _, _ in markets)
    # a trailing NUL must not be cut off before matching: the lengths differ
    for given, shown in [("Nowhere", '"Nowhere"'), (markets[0][0] + " ", f'"{markets[0][0]} "'),
                         (markets[0][0] + "\0", f'"{markets[0][0]}\\0"'), ('x"\n', '"x\\"\\n"')]:
        with pytest.raises(orvane.OrvaneError) as info:
            make(method, given)
        assert error_text(info) == f"unknown {label} {shown}, expected one of {names}"


@pytest.mark.parametrize(
    "method, market, message",
    [
        ("germany", "frankfurt",
         'unknown Germany market "frankfurt", expected one of Settlement, FrankfurtStockExchange, Xetra, Eurex, Euwax'),
        ("russia", "MICEX", 'unknown Russia market "MICEX", expected one of Settlement, MOEX'),
        ("romania", "Bucharest", 'unknown Romania market "Bucharest", expected one of Public, BVB'),
        ("north_macedonia", "MKSE", 'unknown NorthMacedonia market "MKSE", expected one of MSE'),
        ("saudi_arabia", "TASI", 'unknown SaudiArabia market "TASI", expected one of Tadawul'),
        ("israel", "TLV", 'unknown Israel market "TLV", expected one of Settlement, TASE, SHIR, Telbor'),
        ("israel", "TASE ", 'unknown Israel market "TASE ", expected one of Settlement, TASE, SHIR, Telbor'),
        ("china", "SZSE", 'unknown China market "SZSE", expected one of SSE, IB'),
        ("hong_kong", "HKSE", 'unknown HongKong market "HKSE", expected one of HKEx'),
    ],
)
def test_unknown_market_examples(method, market, message):
    with pytest.raises(orvane.OrvaneError) as info:
        make(method, market)
    assert error_text(info) == message


@pytest.mark.parametrize("method", [row[0] for row in WITHOUT_MARKET])
def test_methods_without_market_take_no_argument(method):
    with pytest.raises(TypeError, match=rf"^Calendar\.{method}\(\) takes 0 positional arguments but 1 was given$"):
        make(method, "x")


@pytest.mark.parametrize("method, bad", [("germany", 3), ("russia", b"MOEX"), ("saudi_arabia", None), ("australia", 1)])
def test_market_must_be_a_str(method, bad):
    with pytest.raises(TypeError, match=r"^argument 'market': '\w+' object is not an instance of 'str'$"):
        getattr(Calendar, method)(bad)


# ---- horizons -----------------------------------------------------------------------------------


@pytest.mark.parametrize("method, market, name, first, last", MARKETS, ids=MARKET_IDS)
def test_span_ends_are_accepted_and_the_years_beyond_refused(method, market, name, first, last):
    cal = make(method, market)
    end = 2199 if last is None else last
    # every date of the span reaches the core without a fault
    cal.holiday_list(Date(1, 1, first), Date(31, 12, end), include_weekends=True)
    assert isinstance(cal.is_business_day(Date(1, 1, first)), bool)
    assert isinstance(cal.is_business_day(Date(31, 12, end)), bool)
    if first > 1901:
        with pytest.raises(orvane.OrvaneError) as info:
            cal.is_business_day(Date(31, 12, first - 1))
        assert error_text(info) == (
            f"cannot test a date in {first - 1}: the holidays of {name} are available only from {first}"
        )
    if last is not None:
        with pytest.raises(orvane.OrvaneError) as info:
            cal.is_holiday(Date(1, 1, last + 1))
        assert error_text(info) == (
            f"cannot test a date in {last + 1}: the holidays of {name} are tabulated only through {last}"
        )


def test_moscow_exchange_refuses_2011():
    moex = Calendar.russia("MOEX")
    for d in (Date(1, 1, 2011), Date(30, 6, 2011), Date(31, 12, 2011)):
        with pytest.raises(orvane.OrvaneError) as info:
            moex.is_business_day(d)
        assert error_text(info) == (
            "cannot test a date in 2011: the holidays of Moscow exchange are available only from 2012"
        )
    # Sunday 1 January 2012 is the first date with an answer
    assert not moex.is_business_day(Date(1, 1, 2012))
    assert Calendar.russia().is_business_day(Date(15, 1, 1901))  # a Tuesday


# ---- the markets behind the names ---------------------------------------------------------------------


@pytest.mark.parametrize(
    "method, market, date, business",
    [
        ("germany", "Eurex", Date(31, 12, 2024), False),
        ("germany", "Settlement", Date(31, 12, 2024), True),
        ("germany", "xetra", Date(3, 10, 2024), True),
        ("germany", None, Date(3, 10, 2024), False),
        ("germany", "euwax", Date(20, 5, 2024), False),
        ("germany", "FrankfurtStockExchange", Date(20, 5, 2024), True),
        # Ascension and Whit Monday move with Easter: 10 and 21 May 2027 are ordinary days
        ("france", None, Date(6, 5, 2027), False),
        ("france", None, Date(17, 5, 2027), False),
        ("france", None, Date(10, 5, 2027), True),
        ("france", None, Date(21, 5, 2027), True),
        ("france", "exchange", Date(29, 3, 2024), False),
        ("france", "settlement", Date(29, 3, 2024), True),
        ("italy", None, Date(25, 4, 2025), False),
        ("italy", "exchange", Date(25, 4, 2025), True),
        ("austria", None, Date(26, 10, 1967), False),
        ("poland", "WSE", Date(24, 12, 2024), False),
        ("poland", None, Date(24, 12, 2024), True),
        ("romania", None, Date(13, 4, 2026), False),
        ("romania", "bvb", Date(24, 12, 2014), False),
        ("romania", "public", Date(24, 12, 2014), True),
        ("russia", "MOEX", Date(28, 4, 2018), True),
        ("russia", "moex", Date(11, 3, 2012), True),
        ("russia", None, Date(28, 4, 2018), False),
        ("north_macedonia", None, Date(20, 3, 2026), False),
        ("north_macedonia", None, Date(19, 3, 2026), True),
        ("turkey", None, Date(15, 7, 2019), False),
        ("turkey", None, Date(15, 7, 2016), True),
        ("saudi_arabia", None, Date(2, 5, 2022), False),
        ("saudi_arabia", "tadawul", Date(30, 6, 2013), True),
        ("china", "IB", Date(9, 2, 2024), True),
        ("china", "ib", Date(12, 2, 2024), False),
        ("china", None, Date(9, 2, 2024), False),
        ("china", "SSE", Date(31, 12, 2026), True),
        ("israel", None, Date(2, 1, 2026), False),
        ("israel", None, Date(4, 1, 2026), False),
        ("israel", "TASE", Date(9, 1, 2026), True),
        ("israel", "shir", Date(29, 3, 2024), False),
        ("israel", "telbor", Date(27, 5, 2002), True),
        ("israel", "Telbor", Date(26, 5, 2003), False),
        ("south_korea", "KRX", Date(31, 12, 2024), False),
        ("south_korea", None, Date(31, 12, 2024), True),
        ("south_korea", "krx", Date(6, 5, 2016), False),
        ("south_korea", "settlement", Date(30, 12, 2022), True),
        ("australia", None, Date(5, 8, 2024), False),
        ("australia", "asx", Date(5, 8, 2024), True),
        ("new_zealand", None, Date(22, 1, 2024), False),
        ("new_zealand", "auckland", Date(22, 1, 2024), True),
        ("new_zealand", "Auckland", Date(29, 1, 2024), False),
        ("indonesia", "jsx", Date(29, 5, 2014), False),
        ("india", None, Date(22, 1, 2024), False),
        ("taiwan", None, Date(28, 2, 2024), False),
        ("hong_kong", "hkex", Date(1, 7, 2024), False),
        ("singapore", None, Date(9, 8, 2024), False),
        ("thailand", None, Date(22, 10, 2021), False),
        ("uzbekistan", None, Date(20, 3, 2026), False),
        ("south_africa", None, Date(15, 12, 2023), False),
        ("botswana", None, Date(1, 7, 2024), False),
        ("botswana", None, Date(2, 7, 2024), True),
    ],
)
def test_market_rules_reach_python(method, market, date, business):
    assert make(method, market).is_business_day(date) is business


def test_malta_week_is_monday_to_friday():
    malta = Calendar.malta()
    sunday, friday, saturday = Date(7, 4, 2024), Date(5, 4, 2024), Date(6, 4, 2024)
    assert malta.is_business_day(friday) and not malta.is_weekend(friday)
    assert malta.is_weekend(saturday) and malta.is_weekend(sunday) and not malta.is_business_day(sunday)
    # Monday 31 March 2025 (Freedom Day) is a holiday that is no weekend day
    assert malta.is_holiday(Date(31, 3, 2025)) and not malta.is_weekend(Date(31, 3, 2025))


def test_saudi_weekend_moved_in_2013():
    tadawul = Calendar.saudi_arabia()
    assert tadawul.is_weekend(Date(27, 6, 2013))  # Thursday, before the move
    assert not tadawul.is_weekend(Date(4, 7, 2013))  # Thursday, after it
    assert tadawul.is_weekend(Date(29, 6, 2013))  # Saturday, after it


def test_turkey_holidays_of_2024():
    expected = [Date(1, 1, 2024), Date(10, 4, 2024), Date(11, 4, 2024), Date(12, 4, 2024), Date(23, 4, 2024),
                Date(1, 5, 2024), Date(17, 6, 2024), Date(18, 6, 2024), Date(19, 6, 2024), Date(15, 7, 2024),
                Date(30, 8, 2024), Date(29, 10, 2024)]
    assert Calendar.turkey().holiday_list(Date(1, 1, 2024), Date(31, 12, 2024)) == expected


def test_japan_holidays_of_2024():
    expected = [Date(1, 1, 2024), Date(2, 1, 2024), Date(3, 1, 2024), Date(8, 1, 2024), Date(12, 2, 2024),
                Date(23, 2, 2024), Date(20, 3, 2024), Date(29, 4, 2024), Date(3, 5, 2024), Date(6, 5, 2024),
                Date(15, 7, 2024), Date(12, 8, 2024), Date(16, 9, 2024), Date(23, 9, 2024), Date(14, 10, 2024),
                Date(4, 11, 2024), Date(31, 12, 2024)]
    assert Calendar.japan().holiday_list(Date(1, 1, 2024), Date(31, 12, 2024)) == expected


# The tabulated markets' closings: mended rows, the years they lacked, and the
# rows that reach 2027 (lunar and Islamic holidays included).
TABLE_DATES = [
    ("taiwan", Date(15, 2, 2010), False),  # Lunar New Year 2010 fell in February
    ("taiwan", Date(19, 2, 2010), False),
    ("taiwan", Date(13, 1, 2010), True),
    ("taiwan", Date(16, 6, 2010), False),  # Dragon Boat
    ("taiwan", Date(29, 9, 2025), False),  # Teachers' Day, a holiday again from 2025
    ("taiwan", Date(5, 2, 2027), False),  # Lunar New Year's Eve
    ("taiwan", Date(9, 6, 2027), False),
    ("singapore", Date(8, 2, 2016), False),  # Lunar New Year
    ("singapore", Date(6, 7, 2016), False),  # Hari Raya Puasa
    ("singapore", Date(12, 9, 2016), False),  # Hari Raya Haji
    ("singapore", Date(26, 12, 2016), False),  # Christmas on a Sunday
    ("singapore", Date(7, 11, 2011), False),  # Hari Raya Haji on a Sunday
    ("singapore", Date(30, 1, 2017), False),
    ("singapore", Date(11, 9, 2015), False),  # polling day
    ("singapore", Date(14, 11, 2001), False),  # Deepavali
    ("singapore", Date(8, 2, 2027), False),  # Lunar New Year's second day on a Sunday
    ("singapore", Date(10, 3, 2027), False),  # Hari Raya Puasa
    ("singapore", Date(17, 5, 2027), False),  # Hari Raya Haji
    ("singapore", Date(20, 3, 2026), True),  # Hari Raya Puasa 2026 is Saturday 21 March
    ("hong_kong", Date(13, 5, 2019), False),
    ("hong_kong", Date(6, 4, 2021), False),
    ("hong_kong", Date(27, 12, 2021), False),
    ("hong_kong", Date(27, 12, 2022), False),
    ("hong_kong", Date(17, 2, 2026), False),  # Lunar New Year
    ("hong_kong", Date(9, 2, 2027), False),
    ("hong_kong", Date(16, 9, 2027), False),  # the day after Mid-Autumn
    ("thailand", Date(3, 3, 2026), False),  # Makha Bucha
    ("thailand", Date(20, 5, 2027), False),  # Visakha Bucha
    ("indonesia", Date(17, 7, 2015), False),  # Eid al-Fitr
    ("indonesia", Date(1, 6, 2017), False),  # Pancasila Day
    ("indonesia", Date(10, 3, 2027), False),  # Eid al-Fitr
    ("indonesia", Date(17, 5, 2027), False),  # Eid al-Adha
    ("indonesia", Date(16, 5, 2017), True),
    ("saudi_arabia", Date(22, 2, 2022), False),  # Founding Day
    ("saudi_arabia", Date(23, 11, 2022), False),
    ("saudi_arabia", Date(10, 4, 2024), False),  # Eid al-Fitr
    ("saudi_arabia", Date(17, 5, 2027), False),  # Eid al-Adha
    ("saudi_arabia", Date(24, 5, 2027), True),
    ("china", Date(8, 2, 2027), False),  # Spring Festival
    ("china", Date(4, 10, 2027), False),
    ("india", Date(10, 3, 2027), False),  # Id-ul-Fitr
    ("india", Date(29, 10, 2027), False),  # Diwali
    ("india", Date(6, 3, 2015), False),  # Holi
    ("india", Date(19, 10, 2017), False),  # Diwali
]


@pytest.mark.parametrize("method, date, business", TABLE_DATES,
                         ids=[f"{m}-{d.year}-{d.month}-{d.day}" for m, d, _ in TABLE_DATES])
def test_tabulated_closings(method, date, business):
    assert getattr(Calendar, method)().is_business_day(date) is business


def test_indonesia_refuses_2028():
    for market in ("BEJ", "jsx", "idx"):
        cal = Calendar.indonesia(market)
        assert cal.is_holiday(Date(31, 12, 2027)) and cal.is_business_day(Date(30, 12, 2027))
        with pytest.raises(orvane.OrvaneError) as info:
            cal.is_business_day(Date(1, 1, 2028))
        assert error_text(info) == (
            "cannot test a date in 2028: the holidays of Jakarta stock exchange are tabulated only through 2027"
        )


def test_israel_weekend_moved_in_2026():
    tase = Calendar.israel()
    assert tase.is_weekend(Date(2, 1, 2026)) and tase.is_weekend(Date(4, 1, 2026))
    assert not tase.is_weekend(Date(1, 1, 2026)) and not tase.is_weekend(Date(5, 1, 2026))
    assert not tase.is_weekend(Date(9, 1, 2026)) and tase.is_weekend(Date(11, 1, 2026))


def test_joint_with_a_tabulated_market_keeps_its_horizon():
    joint = Calendar.joint([Calendar.germany(), Calendar.north_macedonia(), Calendar.russia("MOEX")])
    # 1 January 2040 is a Sunday: Monday 2 January is North Macedonia's day off
    assert joint.is_business_day(Date(3, 1, 2040)) is True
    with pytest.raises(orvane.OrvaneError, match=r"tabulated only through 2040$"):
        joint.is_business_day(Date(2, 1, 2041))
    # the latest first year of the members: North Macedonia's 2026, not the MOEX's 2012
    assert joint.is_business_day(Date(5, 1, 2026)) is True
    with pytest.raises(orvane.OrvaneError, match=r"available only from 2026$"):
        joint.is_business_day(Date(31, 12, 2025))
    # in either order of the members
    korea, moex = Calendar.south_korea(), Calendar.russia("MOEX")
    for members in ([korea, moex], [moex, korea]):
        joint = Calendar.joint(members, "JoinBusinessDays")
        with pytest.raises(orvane.OrvaneError, match=r"^cannot test a date in 2011: .* available only from 2012$"):
            joint.is_business_day(Date(30, 12, 2011))
        with pytest.raises(orvane.OrvaneError, match=r"tabulated only through 2050$"):
            joint.is_business_day(Date(1, 1, 2051))


# ---- the first tabulated years ------------------------------------------------------------------

# A date of a year before the table of each tabulated market, most of them a
# holiday the rules alone would miss; (method, market, date, calendar name, first year).
BEFORE_THE_TABLE = [
    ("hong_kong", None, Date(16, 2, 1999), "Hong Kong stock exchange", 2004),  # Lunar New Year
    ("china", "SSE", Date(3, 2, 2003), "Shanghai stock exchange", 2004),
    ("china", "IB", Date(3, 2, 2003), "China inter bank market", 2004),
    ("taiwan", None, Date(24, 1, 2001), "Taiwan stock exchange", 2002),
    ("india", None, Date(12, 11, 2004), "National Stock Exchange of India", 2005),  # Diwali
    ("indonesia", "IDX", Date(15, 11, 2004), "Jakarta stock exchange", 2005),  # Eid al-Fitr
    ("israel", "TASE", Date(4, 10, 1995), "Tel Aviv stock exchange", 2000),  # Yom Kippur
    ("israel", "SHIR", Date(31, 12, 1999), "SHIR fixing calendar", 2000),
    ("israel", "Telbor", Date(31, 12, 1999), "Telbor fixing calendar", 2000),
    ("thailand", None, Date(5, 3, 2004), "Thailand stock exchange", 2005),  # Makha Bucha
    ("saudi_arabia", None, Date(8, 1, 2000), "Tadawul", 2001),  # Eid al-Fitr
    ("singapore", None, Date(16, 2, 1999), "Singapore exchange", 2000),
    ("south_korea", "Settlement", Date(16, 2, 1999), "South-Korean settlement", 2000),  # Seollal
    ("south_korea", "KRX", Date(16, 2, 1999), "South-Korea exchange", 2000),
    ("turkey", None, Date(19, 1, 1999), "Turkey", 2000),  # Ramazan Bayrami
    ("north_macedonia", None, Date(31, 3, 2025), "Macedonian Stock Exchange", 2026),
    ("uzbekistan", None, Date(10, 4, 2024), "Uzbekistan Stock Exchange", 2026),  # Ramazon hayiti
]


@pytest.mark.parametrize("method, market, date, name, first", BEFORE_THE_TABLE,
                         ids=[f"{m}-{k}-{d.year}" for m, k, d, _, _ in BEFORE_THE_TABLE])
def test_years_before_the_table_are_refused(method, market, date, name, first):
    with pytest.raises(orvane.OrvaneError) as info:
        make(method, market).is_business_day(date)
    assert error_text(info) == (
        f"cannot test a date in {date.year}: the holidays of {name} are available only from {first}"
    )


# The days the exchange or the country closed for, added or moved in the tables
# of South Korea (lunar holidays and elections) and Turkey (the two feasts,
# their half-day eves trading); (method, date, business day).
MENDED_DATES = (
    [("south_korea", d, False) for d in [
        Date(4, 2, 2000), Date(13, 4, 2000), Date(11, 5, 2000), Date(11, 9, 2000), Date(13, 9, 2000),
        Date(23, 1, 2001), Date(25, 1, 2001), Date(1, 10, 2001), Date(2, 10, 2001),
        Date(11, 2, 2002), Date(13, 2, 2002), Date(13, 6, 2002), Date(1, 7, 2002), Date(20, 9, 2002),
        Date(19, 12, 2002), Date(31, 1, 2003), Date(8, 5, 2003), Date(10, 9, 2003), Date(12, 9, 2003),
        Date(3, 6, 2025), Date(3, 6, 2026)]]
    + [("turkey", d, False) for d in [
        Date(10, 1, 2000), Date(16, 3, 2000), Date(17, 3, 2000), Date(27, 12, 2000), Date(29, 12, 2000),
        Date(5, 3, 2001), Date(8, 3, 2001), Date(17, 12, 2001), Date(18, 12, 2001),
        Date(22, 2, 2002), Date(25, 2, 2002), Date(5, 12, 2002), Date(6, 12, 2002),
        Date(11, 2, 2003), Date(14, 2, 2003), Date(25, 11, 2003), Date(27, 11, 2003),
        Date(31, 8, 2011), Date(1, 9, 2011), Date(7, 11, 2011), Date(8, 11, 2011), Date(9, 11, 2011),
        Date(24, 9, 2015), Date(25, 9, 2015),
        Date(8, 5, 2028), Date(27, 4, 2029), Date(4, 2, 2030), Date(24, 1, 2031), Date(25, 3, 2032)]]
    + [("turkey", d, True) for d in [
        Date(15, 3, 2000), Date(26, 12, 2000),  # eves
        Date(10, 11, 2011), Date(11, 11, 2011), Date(26, 10, 2015), Date(27, 10, 2015), Date(2, 4, 2025),
        Date(4, 5, 2028), Date(7, 2, 2030), Date(27, 1, 2031), Date(5, 1, 2033), Date(28, 2, 2034)]]
)


@pytest.mark.parametrize("method, date, business", MENDED_DATES,
                         ids=[f"{m}-{d.year}-{d.month}-{d.day}" for m, d, _ in MENDED_DATES])
def test_mended_table_dates(method, date, business):
    markets = ["Settlement", "KRX"] if method == "south_korea" else [None]
    for market in markets:
        assert make(method, market).is_business_day(date) is business


@pytest.mark.parametrize("year, holidays", [
    # Kurban Bayrami Thursday 16 to Sunday 19 March, Ramazan Bayrami 8 to 10 January and 27 to 29 December
    (2000, [Date(10, 1, 2000), Date(16, 3, 2000), Date(17, 3, 2000), Date(19, 5, 2000), Date(30, 8, 2000),
            Date(27, 12, 2000), Date(28, 12, 2000), Date(29, 12, 2000)]),
    # Ramazan Bayrami from Tuesday 30 August (Victory Day), Kurban Bayrami from Sunday 6 November
    (2011, [Date(19, 5, 2011), Date(30, 8, 2011), Date(31, 8, 2011), Date(1, 9, 2011), Date(7, 11, 2011),
            Date(8, 11, 2011), Date(9, 11, 2011)]),
    # Ramazan Bayrami from Friday 17 July, Kurban Bayrami from Thursday 24 September
    (2015, [Date(1, 1, 2015), Date(23, 4, 2015), Date(1, 5, 2015), Date(19, 5, 2015), Date(17, 7, 2015),
            Date(24, 9, 2015), Date(25, 9, 2015), Date(29, 10, 2015)]),
])
def test_turkey_holidays_of_mended_years(year, holidays):
    assert Calendar.turkey().holiday_list(Date(1, 1, year), Date(31, 12, year)) == holidays


# (method, market, first year, last year) of the tabulated markets.
TABULATED = [(m, k, first, last) for m, k, _, first, last in MARKETS if first > 1901 or last is not None]


@pytest.mark.parametrize("method, market, first, last", TABULATED, ids=[f"{m}-{k}" for m, k, _, _ in TABULATED])
def test_operations_agree_with_is_business_day_at_the_span_ends(method, market, first, last):
    end = 2199 if last is None else last
    bdc = orvane.time.BusinessDayConvention
    # the calendar alone, and joined with TARGET under either rule
    market_calendar = make(method, market)
    for cal in (market_calendar, Calendar.joint([Calendar.target(), market_calendar]),
                Calendar.joint([market_calendar, Calendar.target()], "JoinBusinessDays")):
        for lo, length in ((Date(1, 1, first), 59), (Date(2, 11, end), 60)):
            days = [(lo + i, cal.is_business_day(lo + i)) for i in range(length)]
            hi = days[-1][0]
            open_at = [i for i, (_, b) in enumerate(days) if b]
            open_days = [days[i][0] for i in open_at]
            assert cal.business_days_between(lo, hi, True, True) == len(open_days)
            assert cal.holiday_list(lo, hi, True) == [d for d, b in days if not b]
            for i, (d, _) in enumerate(days):
                later = [days[j][0] for j in open_at if j >= i]
                earlier = [days[j][0] for j in open_at if j <= i]
                if later:
                    assert cal.adjust(d, bdc.Following) == later[0]
                if earlier:
                    assert cal.adjust(d, bdc.Preceding) == earlier[-1]
            # stepping one business day at a time visits the open days in order
            steps = [cal.advance(open_days[0], n, "Days", bdc.Following, False) for n in range(len(open_days))]
            assert steps == open_days


@pytest.mark.parametrize("method, market, first, last", [t for t in TABULATED if t[2] > 1901],
                         ids=[f"{m}-{k}" for m, k, f, _ in TABULATED if f > 1901])
def test_rolls_reaching_a_year_before_the_table_are_refused(method, market, first, last):
    cal = make(method, market)
    name = cal.name
    bdc = orvane.time.BusinessDayConvention
    first_open = cal.adjust(Date(1, 1, first), bdc.Following)
    refused = f"a date in {first - 1}: the holidays of {name} are available only from {first}"
    with pytest.raises(orvane.OrvaneError) as info:
        cal.advance(first_open, -1, "Days", bdc.Following, False)
    assert error_text(info) == f"cannot advance to {refused}"
    with pytest.raises(orvane.OrvaneError) as info:
        cal.advance(Date(15, 6, first), -1, "Years", bdc.Unadjusted, False)
    assert error_text(info) == f"cannot advance to {refused}"
    if not cal.is_business_day(Date(1, 1, first)):
        with pytest.raises(orvane.OrvaneError) as info:
            cal.adjust(Date(1, 1, first), bdc.Preceding)
        assert error_text(info) == f"cannot roll to {refused}"
    with pytest.raises(orvane.OrvaneError) as info:
        cal.business_days_between(Date(31, 12, first - 1), Date(31, 12, first))
    assert error_text(info) == f"cannot count business days from {refused}"
    # a joint calendar refuses the same year, whatever its other members
    joint = Calendar.joint([Calendar.target(), cal])
    with pytest.raises(orvane.OrvaneError, match=f"cannot test a date in {first - 1}: .* available only from {first}$"):
        joint.is_business_day(Date(31, 12, first - 1))
