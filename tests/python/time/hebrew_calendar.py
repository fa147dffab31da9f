"""The Jewish holidays of a Gregorian year from the Hebrew calendar's arithmetic (the molad of Tishri and the
postponements of the New Year), for the tests of the Israel calendars: a count of its own, sharing nothing with
the calendars' feast table."""
import datetime as dt

DAY = dt.timedelta(days=1)
EPOCH = -1373427  # the proleptic Gregorian ordinal of 1 Tishri, anno mundi 1
PARTS_PER_DAY = 25920


def _elapsed_days(year):
    """Days from the epoch to the molad of Tishri of the Hebrew year, postponed when it falls on a Sunday,
    Wednesday or Friday."""
    months = (235 * year - 234) // 19
    parts = 12084 + 13753 * months
    day = 29 * months + parts // PARTS_PER_DAY
    return day + 1 if (3 * (day + 1)) % 7 < 3 else day


def _year_length_correction(year):
    """The two postponements that keep every year 353-355 or 383-385 days long."""
    before, this, after = _elapsed_days(year - 1), _elapsed_days(year), _elapsed_days(year + 1)
    if after - this == 356:
        return 2
    if this - before == 382:
        return 1
    return 0


def new_year(hebrew_year):
    """1 Tishri of the Hebrew year."""
    return dt.date.fromordinal(EPOCH + _elapsed_days(hebrew_year) + _year_length_correction(hebrew_year))


def feasts(year):
    """The feasts of the Gregorian year, by name: Purim, the first day of Passover, Independence Day as kept,
    Shavuot, Tisha B'Av as kept and the first day of the New Year."""
    rosh_hashanah = new_year(year + 3761)
    passover = rosh_hashanah - 163 * DAY  # 15 Nisan to 1 Tishri is 163 days in every year
    independence = passover + 20 * DAY  # 5 Iyar, moved off a Friday or Saturday, and from 2004 off a Monday
    if independence.weekday() in (4, 5):
        independence -= (independence.weekday() - 3) * DAY
    elif independence.weekday() == 0 and year >= 2004:
        independence += DAY
    tisha_b_av = passover + 112 * DAY  # 9 Av, put off to the Sunday when it falls on a Saturday
    if tisha_b_av.weekday() == 5:
        tisha_b_av += DAY
    return {"Purim": passover - 30 * DAY, "Passover": passover, "Independence Day": independence,
            "Shavuot": passover + 50 * DAY, "Tisha B'Av": tisha_b_av, "New Year": rosh_hashanah}


# The days each market closes, as (feast, offset in days): the exchange's, SHIR's and Telbor's. The exchange's lists
# mark its days "neither trade nor clearing" (the feasts, Purim, Tisha B'Av, the eve of Yom Kippur) or "closed for
# trading but clearing is carried out" (the other eves; Shavuot's read as one of them).
YOM_KIPPUR, SUKKOT, SIMCHAT_TORAH = 9, 14, 21
EXCHANGE_NO_CLEARING = [("Purim", 0), ("Passover", 0), ("Passover", 6), ("Independence Day", 0), ("Shavuot", 0),
                        ("Tisha B'Av", 0), ("New Year", 0), ("New Year", 1), ("New Year", YOM_KIPPUR - 1),
                        ("New Year", YOM_KIPPUR), ("New Year", SUKKOT), ("New Year", SIMCHAT_TORAH)]
EXCHANGE_CLEARING_EVES = [("Passover", -1), ("Passover", 5), ("Independence Day", -1), ("Shavuot", -1),
                          ("New Year", -1), ("New Year", SUKKOT - 1), ("New Year", SIMCHAT_TORAH - 1)]
EXCHANGE = EXCHANGE_NO_CLEARING + EXCHANGE_CLEARING_EVES
SHIR = [("Purim", 0), ("Purim", 1), ("Passover", -1), ("Passover", 0), ("Passover", 6), ("Independence Day", 0),
        ("Shavuot", 0), ("Tisha B'Av", 0), ("New Year", -1), ("New Year", 0), ("New Year", 1),
        ("New Year", YOM_KIPPUR - 1), ("New Year", YOM_KIPPUR), ("New Year", SUKKOT), ("New Year", SIMCHAT_TORAH)]
TELBOR = [("Purim", 0), ("Purim", 1), ("Passover", -1), ("Passover", 0), ("Passover", 6), ("Independence Day", 0),
          ("Shavuot", 0), ("Tisha B'Av", 0), ("New Year", 0), ("New Year", 1), ("New Year", YOM_KIPPUR),
          ("New Year", SUKKOT), ("New Year", SIMCHAT_TORAH)]


def jewish_days(kept, year):
    """The days of the Gregorian year that the feasts and offsets `kept` give (the offsets may cross the year)."""
    out = set()
    for y in (year - 1, year, year + 1):
        days = feasts(y)
        out.update(d for d in (days[name] + offset * DAY for name, offset in kept) if d.year == year)
    return out
