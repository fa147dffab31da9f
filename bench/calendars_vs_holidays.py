"""Every orvane calendar against the independent `holidays` package, day by day, 2000-2035 by default.

Each market is compared with the reference's calendar of the same exchange where the reference has one (NYSE,
Federal Reserve, TSX, B3, BYMA, BMV, LSE, ECB/TARGET, Xetra, Frankfurt, Euronext Paris, Borsa Italiana, SIX,
Warsaw, SSE, NSE, JPX, TWSE, HKEX, SGX, KRX, ASX, Tadawul, JSE), else with the country's public holidays (also
in the years before the reference's exchange calendar starts). Only the market's working weekdays are compared:
a day on the market's own weekend (orvane's week, which moves with the market, as in Israel in 2026) is left out
on both sides. Left out too: the years the reference does not cover (before its first year for the country), the
years before a tabulated calendar's first year (it refuses them: "available only from") and the years after its
last ("tabulated only through").

Every day only one side closes is looked up in the rules of bench/calendar_rules.py, which say why the two sides
differ: the exchange's own closure, the exchange trading on a public holiday, a bank holiday, the market's
convention, a decreed day off, a one-off closure, a day the reference lacks or has wrong, a projected year. Each rule
names the markets it serves and the years it explains (a rule of dates by its dates; a rule of month-days, Easter
days or holiday names by its first and last year, or by a list of years where some years differ), and matches
whole holiday names ("Sukkot" is not "Sukkot holiday"; a day the reference gives two names matches only a rule
holding both). Days that neither side can confirm are classed "unconfirmed" and listed by date, each with what
would settle it (an exchange's list or a decree of a named year); a difference reported as a fault of the
calendar, not settled yet, is "a reported finding"; a day no rule covers is "unexplained". The table at the end
gives, per market, the differing days by class.

The run fails (status 1) on an unexplained day, and on a rule that breaks either of two checks that keep the
rules from explaining a wrong day: a rule that classed no differing day in the years compared is dead, and a rule
is loose when a day it names in those years (on the market's working weekdays: for a rule of days only orvane
closes, the days the reference leaves open; for one of days only the reference closes, the days it closes) is not
a day the two sides differ on. With no loose rule, every day a rule can explain is a difference it was written
for: a wrong closing or opening on any other day comes back "unexplained", and one on a day a rule names takes a
difference away and leaves that rule loose; either fails the run. tests/python/time/test_calendar_comparison_rules.py
feeds the rules, and this script, invented wrong days, without the `holidays` package.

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
from calendar_rules import (BANK, DECREE, EXCHANGE, FINDING, MARKET, ONE_OFF, PROJECTED, REF_LACKS, REF_WRONG,
                            TRADES, UNCONFIRMED, UNEXPLAINED, classify, dead_rules, differing, loose_rules)

FIRST, LAST = 2000, 2035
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
    """The years compared, each with (the days orvane closes, the reference's days and names, the market's
    weekend days), the first two on the market's working weekdays."""
    from orvane.time import Calendar

    build = getattr(Calendar, method)
    calendar = build() if market is None else build(market)
    years = {}
    for year in range(FIRST, LAST + 1):
        ours = orvane_closed(calendar, year)
        if ours is None:
            break
        if ours == "refused":
            continue
        ref, _ = reference(kind, code, subdiv, year)
        if ref is None:
            continue
        weekend = market_weekend(calendar, year)
        theirs = {d: ref.get(d) for d in ref if d.year == year and d not in weekend}
        years[year] = (ours, theirs, weekend)
    return years


_LISTS = {}


def country_list(code, subdiv, categories, year):
    """The reference's list of the country in the year, in the given categories: the `lists` the rules read."""
    import holidays

    k = (code, subdiv, categories, year)
    if k not in _LISTS:
        _LISTS[k] = holidays.country_holidays(code, subdiv=subdiv, years=year, categories=categories)
    return _LISTS[k]


def print_unsound(unexplained, dead, loose):
    """The unexplained days (market key, day, side), the dead rows (they classed no differing day) and the loose
    ones (they name a day the two sides do not differ on); any of them fails the run."""
    if unexplained:
        print(f"\nUNEXPLAINED DAYS: {len(unexplained)} differing day(s) no rule explains (mend the calendar, or add a "
              "rule that names the difference and why):")
        for k, day, side in unexplained:
            print(f"    {k}: {day.isoformat()} {day.strftime('%a')}, {SIDE[side]}")
    if not dead and not loose:
        print(f"\nno dead or loose rule: every rule of the markets compared classed a differing day in {FIRST}-{LAST}, "
              "and every day a rule names in the years compared is one the two sides differ on")
        return
    if dead:
        print(f"\nDEAD RULES: {len(dead)} rule(s) of RULES classed no differing day in {FIRST}-{LAST} (remove them; a "
              "run over fewer years also lists the rules only its other years need):")
        for keys, (side, rule, cls, why) in dead:
            print(f"    {'/'.join(keys)}: {side} {rule!r}, {cls}: {why}")
    if loose:
        print(f"\nLOOSE RULES: {len(loose)} rule(s) of RULES name days the two sides do not differ on (narrow the "
              "rule's years or days, or mend the calendar):")
        for k, (side, rule, cls, why), idle in loose:
            print(f"    {k}: {side} {rule!r}, {cls}: {' '.join(d.isoformat() for d in idle)}")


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


def main(argv=None):
    global FIRST, LAST
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/dev", help="build directory holding python/orvane*.so")
    parser.add_argument("--market", help="only the markets whose key (method or method:market) contains this")
    parser.add_argument("--detail", action="store_true", help="list every differing day with its class")
    parser.add_argument("--save", help="write the counts, per market and per class, to this JSON file")
    parser.add_argument("--before", help="counts saved from another build, shown beside these")
    parser.add_argument("--years", default=f"{FIRST}-{LAST}", help="the years compared, FIRST-LAST")
    args = parser.parse_args(argv)
    FIRST, LAST = (int(y) for y in args.years.split("-"))
    build = Path(args.build)
    if not build.is_absolute() and not build.exists():
        build = ROOT / build
    use_build(build)
    import holidays

    warnings.simplefilter("ignore")  # the reference warns when asked for years past its own range

    before = json.load(open(args.before)) if args.before else None
    saved, totals, compared, used, loose, unexplained = {}, {}, {}, {}, [], []
    print(f"orvane calendars against holidays {holidays.__version__}, {FIRST}-{LAST}: the market's working "
          "weekdays only one side closes, by class")
    head = f"{'market':40} {'years':>9} {'orvane only':>11} {'ref only':>8} {'unexplained':>11}"
    print(head + ("   before: orvane only, ref only, unexplained" if before else ""))
    for method, market, kind, code, subdiv in MARKETS:
        k = key(method, market)
        if args.market and args.market.lower() not in k.lower():
            continue
        by_year = compare(method, market, kind, code, subdiv)
        years = sorted(by_year)
        diffs = [d for y in years for d in differing(*by_year[y][:2])]
        classes, rows, n_unx, by_class = {}, [], 0, {}
        compared[k] = set(years)
        loose += [(k, row, idle) for row, idle in loose_rules(k, by_year, country_list)]
        for day, side, name in diffs:
            cls, why, row = classify(k, side, day, name, country_list)
            if row is not None:
                used.setdefault(id(row), set()).add(day.isoformat())
            if cls == UNEXPLAINED:
                n_unx += 1
                unexplained.append((k, day, side))
            label = f"{SIDE[side]}, {cls}{': ' + why if why else ''}"
            entry = classes.setdefault(label, {"n": 0, "days": []})
            entry["n"] += 1
            entry["days"].append(day.isoformat())
            rows.append((day, side, name, label))
            totals[cls] = totals.get(cls, 0) + 1
            by_class[cls] = by_class.get(cls, 0) + 1
        n_orv = sum(1 for r in rows if r[1] == "orvane")
        n_ref = len(rows) - n_orv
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
    print_unsound(unexplained, dead, loose)
    return 1 if unexplained or dead or loose else 0


if __name__ == "__main__":
    sys.exit(main())
