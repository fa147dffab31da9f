"""The figures docs/calendars.md states from tools/hijri_months.py, run on the evenings they name: the Presidency's
criterion around the line drawn for land in the Americas (2012, 2015, 2016, 2032, 2036), the Tadawul's Eids against
the Umm al-Qura calendar's rule, and the MABIMS criterion behind Indonesia's Isra Mi'raj of 2027."""
import datetime as dt
import importlib.util
import re
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[3]
_spec = importlib.util.spec_from_file_location("hijri_months", ROOT / "tools/hijri_months.py")
hm = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(hm)

DOCS = (ROOT / "docs/calendars.md").read_text(encoding="utf-8")


def conjunction_on(day):
    """The conjunction falling on UTC day `day`."""
    k = round((day - dt.date(2000, 1, 6)).days / 29.530588861)
    (conj,) = [c for c in map(hm.conjunction, (k - 1, k, k + 1)) if hm.date_of(c) == day]
    return conj


def minutes(hours):
    return round(hours * 60.0)


def island_margins(day, conj):
    names, lat, lon = zip(*hm.ALASKA_ISLANDS)
    return dict(zip(names, np.round(hm.evening_margin(lat, lon, day, conj)[0], 2)))


def section(heading):
    return DOCS.split("\n## " + heading + "\n", 1)[1].split("\n## ", 1)[0]


# ---- the line ----

def test_the_line_runs_from_nunivak_island_to_cape_horn():
    lat, lon = hm.COAST[:, 0], hm.COAST[:, 1]
    assert (lat.max(), lon[np.argmax(lat)]) == (60.0, -167.1)  # Nunivak Island's west, at the limit of 60 degrees
    assert (lat.min(), lon[np.argmin(lat)]) == (-56.0, -67.3)  # Cape Horn
    # Unimak's western end, Cape Sarichef, is the line's westernmost point between Nunivak Island and Haida Gwaii
    unimak = (lat > 54.0) & (lat < 59.0)
    assert (lat[unimak][np.argmin(lon[unimak])], lon[unimak].min()) == (54.6, -164.93)


@pytest.mark.parametrize("name, lat, lon", hm.ALASKA_ISLANDS, ids=[i[0] for i in hm.ALASKA_ISLANDS])
def test_alaskas_islands_lie_off_the_line(name, lat, lon):
    # north of the rule's 60 degrees, or west of the line's westernmost land at their latitude by degrees
    near = hm.COAST[np.abs(hm.COAST[:, 0] - lat) < 0.25]
    assert lat > hm.LATITUDE_LIMIT or lon < near[:, 1].min() - 5.0


# ---- the Presidency's criterion ----

def test_kurban_bayrami_2032_meets_the_line_only_on_nunivak_island_and_fails_on_the_dawn():
    day = dt.date(2032, 3, 11)
    conj = conjunction_on(day)
    assert hm.datetime_of(conj).strftime("%H:%M") == "16:24"
    margin, lat, lon, fajr, mainland = hm.americas_rule(day, conj)
    assert (round(margin, 2), lat) == (0.04, 60.0)
    assert (minutes(fajr), minutes(mainland)) == (-27, 8)  # after the Chatham Islands' dawn, before the mainland's
    met = hm.COAST[hm.evening_margin(hm.COAST[:, 0], hm.COAST[:, 1], day, conj)[0] >= 0]
    assert len(met) and all(59.8 <= a <= 60.0 and -167.4 <= o <= -165.6 for a, o in met)  # Nunivak Island
    assert hm.month_start(conj)[0] == dt.date(2032, 3, 13)
    margins = island_margins(day, conj)
    assert {n: margins[n] for n in ("St Lawrence Island (Gambell)", "St Paul Island, Pribilofs",
                                    "Unalaska (Dutch Harbor)", "Umnak (Nikolski)", "Adak (the town)")} == {
        "St Lawrence Island (Gambell)": 0.17, "St Paul Island, Pribilofs": 0.16, "Unalaska (Dutch Harbor)": 0.05,
        "Umnak (Nikolski)": 0.13, "Adak (the town)": 0.40}
    assert hm.wider_americas(day, conj)[1] is False  # with the islands the clause still fails on its dawn


def test_eid_al_adha_2036_would_come_a_day_sooner_with_the_aleutians():
    day = dt.date(2036, 1, 28)
    conj = conjunction_on(day)
    assert hm.datetime_of(conj).strftime("%H:%M") == "10:17"
    margin, lat, lon, fajr, _ = hm.americas_rule(day, conj)
    assert (round(margin, 2), lat, lon, round(fajr, 1)) == (-0.47, 54.6, -164.93, 4.3)  # at Cape Sarichef
    criterion = " ".join(section("The Presidency's criterion for the Islamic months").split())
    assert "by 0.47°, at Cape Sarichef" in criterion
    margins = island_margins(day, conj)
    assert (margins["Adak (the town)"], margins["Gareloi, Delarof Islands"],
            margins["Amatignak, Delarof Islands"]) == (0.09, 0.14, 0.21)
    assert hm.month_start(conj)[0] + dt.timedelta(days=9) == dt.date(2036, 2, 8)
    met, starts = hm.wider_americas(day, conj)
    assert starts and day + dt.timedelta(days=10) == dt.date(2036, 2, 7)


@pytest.fixture(scope="module")
def months_2016_2040():
    """(Hijri year, month, conjunction, the evenings month_start tried) of each Shawwal and Dhu al-Hijja."""
    out = []
    for k, hyear, hmonth in hm.lunations_of_years(2016, 2040):
        conj = hm.conjunction(k)
        out.append((hyear, hmonth, conj, hm.month_start(conj)[2]))
    return out


def test_alaskas_islands_move_no_other_month_from_2016_to_2040(months_2016_2040):
    moved = [(hyear, hmonth) for hyear, hmonth, conj, evenings in months_2016_2040
             if any(hm.wider_americas(evening[0], conj)[1] for evening in evenings[:-1])]
    assert moved == [(1457, 12)]


def test_no_published_date_turns_on_the_dawn(months_2016_2040):
    # Up to 2026, wherever land in the Americas (with Alaska's islands or not) meets the altitude and elongation and
    # the world rule does not, the conjunction is more than an hour and a half from New Zealand's fajr: a dawn read
    # as sunrise, or on the mainland, would decide alike.
    for _, _, conj, evenings in months_2016_2040:
        for day, world, americas, _, _, fajr, _ in evenings:
            if day.year <= 2026 and world < 0 and (americas >= 0 or hm.wider_americas(day, conj)[0]):
                assert abs(fajr) > 1.5, day


# (reading, [(Hijri year, month, the tables' first day, the reading's)]) from 2016 to 2040
MOVED_BY_READING = {
    "a geocentric altitude": [(1437, 12, dt.date(2016, 9, 3), dt.date(2016, 9, 2))],
    "a topocentric elongation": [(1437, 10, dt.date(2016, 7, 5), dt.date(2016, 7, 6)),
                                 (1449, 10, dt.date(2028, 2, 26), dt.date(2028, 2, 27)),
                                 (1459, 10, dt.date(2037, 11, 8), dt.date(2037, 11, 9))],
    "a refracted altitude": [],
}


def test_the_months_each_other_reading_of_the_moon_moves(months_2016_2040):
    moved = {label: [] for label in hm.OTHER_READINGS}
    for hyear, hmonth, conj, evenings in months_2016_2040:
        start = evenings[-1][0] + dt.timedelta(days=1)
        for label, reading in hm.OTHER_READINGS.items():
            other = hm.month_start(conj, reading)[0]
            if other != start:
                moved[label].append((hyear, hmonth, start, other))
    assert moved == MOVED_BY_READING


@pytest.mark.parametrize("day, tables, topocentric, stated", [
    # Ramazan Bayrami 2028 by the clause for the Americas, met at Cape Sarichef; a topocentric elongation fails it
    (dt.date(2028, 2, 25), (-1.08, 0.80), (-1.70, -0.08), ("1.08", "0.80", "0.08")),
    # Ramazan Bayrami 2037 by the world rule and the clause alike; a topocentric elongation fails both
    (dt.date(2037, 11, 7), (0.11, 0.64), (-0.63, -0.21), ("0.11", "0.64", "0.63", "0.21")),
])
def test_the_margins_of_the_projected_months_that_turn_on_the_elongation(day, tables, topocentric, stated):
    conj = conjunction_on(day)
    for reading, (world, americas) in ((hm.TABLES, tables), (hm.OTHER_READINGS["a topocentric elongation"],
                                                             topocentric)):
        assert round(hm.world_rule(day, conj, reading)[0], 2) == world
        assert round(hm.americas_rule(day, conj, reading)[0], 2) == americas
    # the page states these margins, met or short
    criterion = " ".join(section("The Presidency's criterion for the Islamic months").split())
    assert all(f"{figure}°" in criterion for figure in stated)


def test_a_topocentric_elongation_is_the_geocentric_one_less_the_parallax_toward_the_sun():
    # an independent check of the reading: the moon's topocentric place from its geocentric vector less the
    # observer's, in rectangular equatorial coordinates
    jd = hm.jd_of(dt.date(2028, 2, 25)) + 1.2
    sun_ra, sun_dec, moon_ra, moon_dec, dist, theta, elong = (float(x[0]) for x in hm.sky(np.array([jd])))
    lat, lon = np.radians(54.6), np.radians(-164.93)
    hour_angle = theta + lon - moon_ra
    _, topo = hm.moon_seen(lat, hour_angle, sun_ra, sun_dec, moon_ra, moon_dec, dist, elong,
                           hm.OTHER_READINGS["a topocentric elongation"])

    def unit(ra, dec):
        return np.array([np.cos(dec) * np.cos(ra), np.cos(dec) * np.sin(ra), np.sin(dec)])

    u = np.arctan(0.99664719 * np.tan(lat))
    observer = hm.EARTH_RADIUS_KM * np.array([np.cos(u) * np.cos(theta + lon), np.cos(u) * np.sin(theta + lon),
                                              0.99664719 * np.sin(u)])
    seen = dist * unit(moon_ra, moon_dec) - observer
    expected = np.degrees(np.arccos(seen @ unit(sun_ra, sun_dec) / np.linalg.norm(seen)))
    assert float(topo) == pytest.approx(expected, abs=1e-6)
    assert 0.3 < elong - float(topo) < 1.0  # the parallax brings the moon toward the sun at sunset


def test_the_dates_of_2016_leave_out_a_geocentric_altitude_and_hawaii():
    conj = conjunction_on(dt.date(2016, 9, 1))
    assert hm.month_start(conj)[0] == dt.date(2016, 9, 3)  # Kurban Bayrami on 12 September, as kept
    assert hm.month_start(conj, hm.GEOCENTRIC_ALTITUDE)[0] == dt.date(2016, 9, 2)
    # Kauai and Niihau meet the altitude and elongation, and the conjunction precedes New Zealand's dawn
    kauai_niihau = hm.evening_margin([22.05, 21.9], [-159.75, -160.2], dt.date(2016, 9, 1), conj)[0]
    assert kauai_niihau.min() > 0.2 and hm.americas_rule(dt.date(2016, 9, 1), conj)[3] > 0


@pytest.mark.parametrize("day, at, lat", [
    (dt.date(2012, 10, 15), "2012-10-16 01:20", -60.0),  # Kurban Bayrami 2012, kept on 25 October
    (dt.date(2015, 9, 13), "2015-09-14 00:26", None),  # Kurban Bayrami 2015, kept on 24 September all the same
])
def test_the_first_sunset_past_0h_that_meets_the_altitude_and_elongation(day, at, lat):
    t, where, _ = hm.after_midnight(day, conjunction_on(day))
    assert hm.datetime_of(t).strftime("%Y-%m-%d %H:%M") == at
    assert lat is None or where == pytest.approx(lat)


# ---- the Umm al-Qura calendar's rule against the Tadawul's table ----

# (feast, the table's day, the rule's day): every Eid of the table that the rule dates otherwise.
DIFFERENCES = [
    ("Eid al-Fitr", dt.date(2004, 11, 13), dt.date(2004, 11, 14)),
    ("Eid al-Fitr", dt.date(2007, 10, 12), dt.date(2007, 10, 13)),
    ("Eid al-Fitr", dt.date(2008, 9, 30), dt.date(2008, 10, 1)),
    ("Eid al-Fitr", dt.date(2016, 7, 5), dt.date(2016, 7, 6)),
    ("Eid al-Adha", dt.date(1999, 3, 27), dt.date(1999, 3, 28)),
    ("Eid al-Adha", dt.date(2002, 2, 23), dt.date(2002, 2, 22)),
    ("Eid al-Adha", dt.date(2005, 1, 20), dt.date(2005, 1, 21)),
    ("Eid al-Adha", dt.date(2006, 12, 30), dt.date(2006, 12, 31)),
    ("Eid al-Adha", dt.date(2007, 12, 19), dt.date(2007, 12, 20)),
    ("Eid al-Adha", dt.date(2015, 9, 24), dt.date(2015, 9, 23)),
    ("Eid al-Adha", dt.date(2016, 9, 12), dt.date(2016, 9, 11)),
]


@pytest.fixture(scope="module")
def tadawul():
    return hm.tadawul_against_umm_al_qura()


def test_the_tadawuls_eids_that_differ_from_the_umm_al_qura_rule(tadawul):
    assert sorted((name, day, rule) for name, _, day, rule, _ in tadawul if day != rule) == sorted(DIFFERENCES)
    in_years = [r for r in tadawul if 2001 <= r[2].year <= 2027]
    assert (len(in_years), sum(r[2] != r[3] for r in in_years)) == (55, 10)


def test_the_saudi_entry_names_each_difference():
    entry = " ".join(section("Saudi Arabia").split())
    for _, day, _ in DIFFERENCES:
        assert f"{day.day} {day:%B %Y}" in entry


def moonset_minutes(day, moon_above_setting):
    """The minutes from sunset to moonset at Mecca on `day`, from the moon's altitude above its setting altitude at
    sunset and the rate at which the moon sinks there."""
    lat, lon = hm.MECCA
    sunset = float(hm.sun_event(np.array([lat]), np.array([lon]), np.array([hm.jd_of(day) + 0.5 - lon / 360.0]),
                                hm.SUNSET_ALTITUDE, evening=True)[0])
    _, _, moon_ra, moon_dec, _, theta, _ = hm.sky(np.array([sunset, sunset + 1.0 / 1440.0]))
    alt = hm.altitude(np.radians(lat), theta + np.radians(lon) - moon_ra, moon_dec)
    return moon_above_setting / (alt[0] - alt[1])


def test_the_evenings_on_which_the_table_and_the_rule_part(tadawul):
    figures = {(name, day.year): (rule, evening) for name, _, day, rule, evening in tadawul}

    def minutes_after_sun(name, year, evening):
        return moonset_minutes(evening, figures[name, year][1][1])

    # The nearest: the moon set about a minute before the sun at Mecca on 11 October 2007, under a minute after it
    # on 22 October 2006 and about four minutes after it on 1 February 2003, whose Eids agree with the rule.
    assert round(minutes_after_sun("Eid al-Fitr", 2007, dt.date(2007, 10, 11))) == -1
    assert 0 < minutes_after_sun("Eid al-Fitr", 2006, dt.date(2006, 10, 22)) < 1
    assert round(minutes_after_sun("Eid al-Adha", 2003, dt.date(2003, 2, 1))) == 4
    # A day before the rule: on the evening the month was announced the moon set before the sun at Mecca, or (9
    # December 2007, 17 March 1999) the conjunction had not yet come.
    for name, year in (("Eid al-Fitr", 2004), ("Eid al-Fitr", 2008), ("Eid al-Fitr", 2016), ("Eid al-Adha", 2005),
                       ("Eid al-Adha", 2006)):
        assert figures[name, year][1][1] < 0, (name, year)
    assert figures["Eid al-Adha", 2007][1][0] < 0 and figures["Eid al-Adha", 1999][1][0] < 0


def test_the_rules_months_before_each_eid_last_29_or_30_days():
    # The rule looks at the 29th evening only; where every month lasts 29 or 30 days, the first evening that meets
    # it is that evening.
    for hmonth, days in hm.tadawul_rows().items():
        for day in days:
            first = day - dt.timedelta(days=0 if hmonth == 10 else 9)
            k = round((first - dt.date(2000, 1, 7)).days / 29.530588861)
            length = (hm.umm_al_qura_start(hm.conjunction(k))[0] - hm.umm_al_qura_start(hm.conjunction(k - 1))[0])
            assert length.days in (29, 30), day


# ---- MABIMS in Indonesia, 9 December 2026 ----

def test_rajab_2026_meets_mabims_on_enggano_island_not_at_jakarta():
    day = dt.date(2026, 12, 9)
    conj = conjunction_on(day)
    places = {"Enggano Island": (-5.40, 102.20), "Jakarta": (-6.21, 106.85), "Java's western tip": (-6.75, 105.20),
              "Sumatra's south-western tip": (-5.93, 104.57), "Sabang": (5.89, 95.32), "Bengkulu": (-3.80, 102.27)}
    lat, lon = zip(*places.values())
    margin, alt, elong = hm.evening_margin(lat, lon, day, conj, min_altitude=3.0, min_elongation=6.4)
    got = {name: (m, a, e) for name, m, a, e in zip(places, margin, alt, elong)}
    assert round(got["Enggano Island"][0], 2) == 0.06
    assert (round(got["Jakarta"][1], 2), round(got["Jakarta"][2], 2)) == (2.99, 6.37)
    assert all(0 <= round(got[n][0], 2) <= 0.01 for n in ("Java's western tip", "Sumatra's south-western tip"))
    assert got["Sabang"][0] < -0.5 and got["Bengkulu"][0] < -0.05
    # the table's comment and the entry say so
    comment = " ".join(re.sub(r"\s*//", " ", (ROOT / "core/time/calendars/indonesia.cpp").read_text()).split())
    assert "barely met at Jakarta" not in comment and "met on Enggano Island by 0.06 degree" in comment
    assert "met on Enggano Island by 0.06°" in " ".join(section("Indonesia").split())
