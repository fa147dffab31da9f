#!/usr/bin/env python3
"""First days of Islamic months under Turkey's unified Hijri calendar criterion, computed from the sun and moon.

For each Shawwal (Ramazan Bayramı, Eid al-Fitr, on its first day) and Dhu al-Hijja (Kurban Bayramı, Eid al-Adha,
on its tenth day) the tool finds the conjunction and the first day of the month under the criterion Turkey's
Presidency of Religious Affairs has followed since 2016 (the Istanbul unified Hijri calendar criterion):

  the month starts on the day after Gregorian day D when, somewhere on Earth, at a sunset after the conjunction
  and before 24:00 UTC of D, the moon's altitude is at least 5 degrees and its elongation from the sun at least
  8 degrees;
  failing that, it still starts on the day after D when (1) the conjunction comes before dawn (fajr) in New
  Zealand on the morning of D + 1, local time, and (2) the same altitude and elongation are reached at the
  sunset of D on land in the Americas (the clause for the Americas);
  otherwise the month starts a day later.

Astronomy, from first principles (J. Meeus, Astronomical Algorithms, 2nd ed.): the sun by ch. 25 (low accuracy,
0.01 degree), the moon by ch. 47 (the truncated ELP-2000/82 series, 10 arcseconds), nutation by ch. 22, sidereal
time by ch. 12, horizontal coordinates by ch. 13 and the moon's parallax by ch. 40; Delta T from a smoothed table
of observed values. The conjunction is the root of the difference of the apparent ecliptic longitudes, found by
bisection around Meeus' mean new moon (ch. 49), to a second; it falls within a minute of the published times
(6 January 2000 18:14, 29 March 2025 10:58, 18 February 2034 23:10 UTC: here 18:13:52, 10:58:44, 23:11:06).

Conventions the criterion leaves open, each settled by the authority's own dates:
- The moon's altitude is topocentric (seen from sea level, parallax included) and airless (no refraction
  added); the elongation is geocentric (seen from the Earth's centre). A geocentric altitude would start Dhu
  al-Hijja 1437 on 2 September 2016 (Kurban Bayramı 11 September); the authority kept 12 September. A topocentric
  elongation would start Shawwal 1437 on 6 July 2016; the authority kept 5 July. (Column `geocentric`: the first
  day a geocentric altitude gives; --readings: every month each other reading moves.) A topocentric elongation
  would also start two projected months a day later, Shawwal 1449 and 1459 (Ramazan Bayramı 2028 and 2037); a
  refracted altitude moves no month of 2016 to 2040.
- Sunset is the sun's centre 0.833 degrees below the horizon (upper limb on the horizon, with refraction); fajr
  is the sun 18 degrees below it.
- The places looked at lie between 60 degrees south and 60 degrees north. "Land in the Americas" is, at each
  latitude, the westernmost land of the continent and of its coastal islands, from Alaska to Tierra del Fuego: a
  line through the points of AMERICAS_WEST_COAST, straight between them, with Nunivak Island, Unimak (to Cape
  Sarichef, its western end), Haida Gwaii, Vancouver Island and Chiloé on it; within the places looked at it runs
  from 60 degrees north, on Nunivak Island, to 56 degrees south, at Cape Horn. At one latitude the westernmost
  land sees the moon highest and oldest at its sunset. Islands far off the coast (the Pribilofs, the Aleutians
  beyond Unimak, Hawaii, the Galápagos) are not the continent, and St Lawrence Island lies north of 60 degrees;
  with Hawaii the 2016 Kurban Bayramı would come a day early. "New Zealand's dawn" is the earliest fajr in New
  Zealand, among North Cape, East Cape, Wellington, Bluff and the Chatham Islands (Chatham and Pitt Island): the
  Chatham Islands keep New Zealand's date and see its first dawn, some 35 minutes before East Cape. No month of
  2016 to 2026 turns on Nunivak Island or the Chatham Islands, so no published date settles these two; the first
  month that does is Dhu al-Hijja 1453 (below).
The dates these give agree with the Turkish table from 2016 on (the validation table).

Before 2016 the table holds the Presidency's published dates. They agree with the dates this tool gives in every
month of 2000 to 2015 but one: Kurban Bayramı 2012 began on 25 October, where the tool gives the 26th. On the
evening of 15 October no sunset before 24:00 UTC met the altitude and elongation; one did at 01:20 UTC on the 16th,
at 60 degrees south in the eastern Pacific, where it was still the evening of the 15th (column `after 0h`). No later
limit fits that month and the others together: the month of Kurban Bayramı 2015 was met sooner past 24:00 UTC, at
00:26 on 14 September (still the evening of the 13th in the Pacific), and began on the 15th all the same (Kurban
Bayramı on the 24th). A sunset anywhere on Earth at any hour would start six months a day before the table: Ramazan
Bayramı 2004 and 2012, Kurban Bayramı 2006, 2007, 2008 and 2015. The table's tags (turkey::islamic_feast_dates) keep
25 October 2012.

Two projected months sit on a convention. Dhu al-Hijja 1453 (Kurban Bayramı 22 March 2032): on the evening of
11 March the clause for the Americas reaches the altitude and elongation on the line only on Nunivak Island, at 60
degrees north, by 0.04 degree, and the conjunction (16:24 UTC) comes 27 minutes after the Chatham Islands' fajr
(Pitt Island) but 8 minutes before the fajr of East Cape, on New Zealand's mainland. With the Chatham Islands, as
here, the clause fails and the month starts on 13 March; with the mainland's dawn alone it would start on the 12th
(Kurban Bayramı on 21 March). Off the line, Alaska's islands (ALASKA_ISLANDS) meet the altitude and elongation that
evening too, St Lawrence Island by 0.17 degree, the Pribilofs by 0.14 to 0.16 and the Aleutians by 0.05 (Dutch
Harbor) to 0.74 (Attu); the clause fails on its dawn all the same. Dhu al-Hijja 1457 (Kurban Bayramı 8 February
2036) would start a day earlier if the Aleutians counted: on the evening of 28 January the line falls short by 0.47
degree (at Cape Sarichef), Adak and the Delarof Islands meet the altitude and elongation by 0.09 to 0.21, and the
conjunction (10:17 UTC) precedes New Zealand's fajr by 4.3 hours; Kurban Bayramı would be on 7 February. Those two
are the only months of 2000 to 2040 in which one of these islands meets them on an evening that starts no month,
besides Dhu al-Hijja 1447 (2026) and Shawwal 1451 (2030), whose conjunctions come after New Zealand's dawn (section
5 of the output).

The Tadawul's table (core/time/calendars/saudi_arabia.cpp) holds the days Saudi Arabia announced. Section 6
sets each of its Eids against the Umm al-Qura calendar's rule (a month begins on the day after its 29th when the
conjunction comes before sunset at Mecca and the moon sets after the sun there; moonset is the moon's centre at
0.7275 times its horizontal parallax less 34 arcminutes of refraction, Meeus ch. 15), today's rule applied to every
year, and prints the figures at Mecca on the evening where the two part.

The margins printed show how near each outcome is to its edge: a margin is the largest min(altitude - 5,
elongation - 8), in degrees, over the places and times the rule looks at (non-negative when met); fajr-conj is
the hours from the conjunction to New Zealand's fajr (positive when the conjunction comes first), followed by the
hours to its mainland's fajr where that falls on the other side of the conjunction.

Usage:
  python3 tools/hijri_months.py                    # the tables below, 2000 to 2040
  python3 tools/hijri_months.py --years 2026-2040  # any span within 1950..2100
  python3 tools/hijri_months.py --years 1998-2029  # every Eid of the Tadawul's table
  python3 tools/hijri_months.py --years 2016-2040 --readings  # and the months other readings would move

Prints: (1) every Shawwal and Dhu al-Hijja of the span with its conjunction, the rule that starts it and the
feast's first day; (2) Turkey's table rows (core/time/calendars/turkey.cpp) against the computed feasts; (3) the
weekday rows the computed feasts give, in the row format of turkey.cpp; (4) the first days of the two feasts in
the form of the moon-sighting tables (core/time/calendars/islamic_holidays.cpp); (5) the evenings on which
Alaska's islands off the line meet the altitude and elongation, and what the clause would then do; (6) the
Tadawul's Eids of the span against the Umm al-Qura calendar's rule; with --readings, (7) the months of the span
that each other reading of the moon (OTHER_READINGS) would move, with the margins of the evening that parts them.
Pure Python and NumPy.
"""

import argparse
import collections
import datetime as dt
import math
import pathlib
import re
import sys

import numpy as np

ROOT = pathlib.Path(__file__).resolve().parent.parent

DEG = math.pi / 180.0
J2000 = 2451545.0
SUNSET_ALTITUDE = -0.833
DAWN_ALTITUDE = -18.0
MIN_ALTITUDE = 5.0
MIN_ELONGATION = 8.0
EARTH_RADIUS_KM = 6378.14
# The rule looks at places between these latitudes only (see the module's docstring).
LATITUDE_LIMIT = 60.0

# ---- time ----

# Delta T = TT - UT in seconds (IERS values, smoothed); outside the table a slow drift.
DELTA_T = [(1950, 29.1), (1960, 33.2), (1970, 40.2), (1980, 50.5), (1990, 56.9), (2000, 63.8), (2005, 64.7),
           (2010, 66.1), (2015, 67.6), (2020, 69.4), (2025, 69.2), (2030, 70.0)]


def delta_t_days(jd_ut):
    year = 2000.0 + (np.asarray(jd_ut) - J2000) / 365.25
    years, values = zip(*DELTA_T)
    seconds = np.interp(year, years, values) + np.where(year > 2030, (year - 2030) * 0.3, 0.0)
    return seconds / 86400.0


def jd_of(date):
    """The Julian day of 0h UT of a datetime.date."""
    return date.toordinal() + 1721424.5


def date_of(jd):
    return dt.date.fromordinal(int(math.floor(jd - 1721424.5)))


def datetime_of(jd):
    return dt.datetime(2000, 1, 1, 12) + dt.timedelta(days=float(jd) - J2000)


# ---- sun, moon, nutation (Meeus chs. 22, 25, 47) ----

def nutation(t):
    """Nutation in longitude and the true obliquity, degrees, for T in Julian centuries of TT (ch. 22)."""
    omega = (125.04452 - 1934.136261 * t) * DEG
    l_sun = (280.4665 + 36000.7698 * t) * DEG
    l_moon = (218.3165 + 481267.8813 * t) * DEG
    dpsi = (-17.20 * np.sin(omega) - 1.32 * np.sin(2 * l_sun) - 0.23 * np.sin(2 * l_moon)
            + 0.21 * np.sin(2 * omega)) / 3600.0
    deps = (9.20 * np.cos(omega) + 0.57 * np.cos(2 * l_sun) + 0.10 * np.cos(2 * l_moon)
            - 0.09 * np.cos(2 * omega)) / 3600.0
    eps0 = 23.0 + 26.0 / 60.0 + (21.448 - 46.8150 * t - 0.00059 * t**2 + 0.001813 * t**3) / 3600.0
    return dpsi, eps0 + deps


def sun_longitude(t):
    """The sun's geometric longitude referred to the mean equinox of date, less aberration (ch. 25)."""
    l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t**2
    m = (357.52911 + 35999.05029 * t - 0.0001537 * t**2) * DEG
    c = ((1.914602 - 0.004817 * t - 0.000014 * t**2) * np.sin(m) + (0.019993 - 0.000101 * t) * np.sin(2 * m)
         + 0.000289 * np.sin(3 * m))
    return l0 + c - 0.00569


# Periodic terms of the moon's longitude and distance: D, M, M', F, sum_l (1e-6 deg), sum_r (1e-3 km).
MOON_LR = np.array([
    (0, 0, 1, 0, 6288774, -20905355), (2, 0, -1, 0, 1274027, -3699111), (2, 0, 0, 0, 658314, -2955968),
    (0, 0, 2, 0, 213618, -569925), (0, 1, 0, 0, -185116, 48888), (0, 0, 0, 2, -114332, -3149),
    (2, 0, -2, 0, 58793, 246158), (2, -1, -1, 0, 57066, -152138), (2, 0, 1, 0, 53322, -170733),
    (2, -1, 0, 0, 45758, -204586), (0, 1, -1, 0, -40923, -129620), (1, 0, 0, 0, -34720, 108743),
    (0, 1, 1, 0, -30383, 104755), (2, 0, 0, -2, 15327, 10321), (0, 0, 1, 2, -12528, 0),
    (0, 0, 1, -2, 10980, 79661), (4, 0, -1, 0, 10675, -34782), (0, 0, 3, 0, 10034, -23210),
    (4, 0, -2, 0, 8548, -21636), (2, 1, -1, 0, -7888, 24208), (2, 1, 0, 0, -6766, 30824),
    (1, 0, -1, 0, -5163, -8379), (1, 1, 0, 0, 4987, -16675), (2, -1, 1, 0, 4036, -12831),
    (2, 0, 2, 0, 3994, -10445), (4, 0, 0, 0, 3861, -11650), (2, 0, -3, 0, 3665, 14403),
    (0, 1, -2, 0, -2689, -7003), (2, 0, -1, 2, -2602, 0), (2, -1, -2, 0, 2390, 10056),
    (1, 0, 1, 0, -2348, 6322), (2, -2, 0, 0, 2236, -9884), (0, 1, 2, 0, -2120, 5751),
    (0, 2, 0, 0, -2069, 0), (2, -2, -1, 0, 2048, -4950), (2, 0, 1, -2, -1773, 4130),
    (2, 0, 0, 2, -1595, 0), (4, -1, -1, 0, 1215, -3958), (0, 0, 2, 2, -1110, 0),
    (3, 0, -1, 0, -892, 3258), (2, 1, 1, 0, -810, 2616), (4, -1, -2, 0, 759, -1897),
    (0, 2, -1, 0, -713, -2117), (2, 2, -1, 0, -700, 2354), (2, 1, -2, 0, 691, 0),
    (2, -1, 0, -2, 596, 0), (4, 0, 1, 0, 549, -1423), (0, 0, 4, 0, 537, -1117),
    (4, -1, 0, 0, 520, -1571), (1, 0, -2, 0, -487, -1739), (2, 1, 0, -2, -399, 0),
    (0, 0, 2, -2, -381, -4421), (1, 1, 1, 0, 351, 0), (3, 0, -2, 0, -340, 0),
    (4, 0, -3, 0, 330, 0), (2, -1, 2, 0, 327, 0), (0, 2, 1, 0, -323, 1165),
    (1, 1, -1, 0, 299, 0), (2, 0, 3, 0, 294, 0), (2, 0, -1, -2, 0, 8752),
], dtype=float)

# Periodic terms of the moon's latitude: D, M, M', F, sum_b (1e-6 deg).
MOON_B = np.array([
    (0, 0, 0, 1, 5128122), (0, 0, 1, 1, 280602), (0, 0, 1, -1, 277693), (2, 0, 0, -1, 173237),
    (2, 0, -1, 1, 55413), (2, 0, -1, -1, 46271), (2, 0, 0, 1, 32573), (0, 0, 2, 1, 17198),
    (2, 0, 1, -1, 9266), (0, 0, 2, -1, 8822), (2, -1, 0, -1, 8216), (2, 0, -2, -1, 4324),
    (2, 0, 1, 1, 4200), (2, 1, 0, -1, -3359), (2, -1, -1, 1, 2463), (2, -1, 0, 1, 2211),
    (2, -1, -1, -1, 2065), (0, 1, -1, -1, -1870), (4, 0, -1, -1, 1828), (0, 1, 0, 1, -1794),
    (0, 0, 0, 3, -1749), (0, 1, -1, 1, -1565), (1, 0, 0, 1, -1491), (0, 1, 1, 1, -1475),
    (0, 1, 1, -1, -1410), (0, 1, 0, -1, -1344), (1, 0, 0, -1, -1335), (0, 0, 3, 1, 1107),
    (4, 0, 0, -1, 1021), (4, 0, -1, 1, 833), (0, 0, 1, -3, 777), (4, 0, -2, 1, 671),
    (2, 0, 0, -3, 607), (2, 0, 2, -1, 596), (2, -1, 1, -1, 491), (2, 0, -2, 1, -451),
    (0, 0, 3, -1, 439), (2, 0, 2, 1, 422), (2, 0, -3, -1, 421), (2, 1, -1, 1, -366),
    (2, 1, 0, 1, -351), (4, 0, 0, 1, 331), (2, -1, 1, 1, 315), (2, -2, 0, -1, 302),
    (0, 0, 1, 3, -283), (2, 1, 1, -1, -229), (1, 1, 0, -1, 223), (1, 1, 0, 1, 223),
    (0, 1, -2, -1, -220), (2, 1, -1, -1, -220), (1, 0, 1, 1, -185), (2, -1, -2, -1, 181),
    (0, 1, 2, 1, -177), (4, 0, -2, -1, 176), (4, -1, -1, -1, 166), (1, 0, 1, -1, -164),
    (4, 0, 1, -1, 132), (1, 0, -1, -1, -119), (4, -1, 0, -1, 115), (2, -2, 0, 1, 107),
], dtype=float)


def moon_position(t):
    """The moon's geometric longitude and latitude (degrees, mean equinox of date) and distance (km) (ch. 47)."""
    t = np.asarray(t, dtype=float)
    lp = 218.3164477 + 481267.88123421 * t - 0.0015786 * t**2 + t**3 / 538841.0 - t**4 / 65194000.0
    d = 297.8501921 + 445267.1114034 * t - 0.0018819 * t**2 + t**3 / 545868.0 - t**4 / 113065000.0
    m = 357.5291092 + 35999.0502909 * t - 0.0001536 * t**2 + t**3 / 24490000.0
    mp = 134.9633964 + 477198.8675055 * t + 0.0087414 * t**2 + t**3 / 69699.0 - t**4 / 14712000.0
    f = 93.2720950 + 483202.0175233 * t - 0.0036539 * t**2 - t**3 / 3526000.0 + t**4 / 863310000.0
    a1 = 119.75 + 131.849 * t
    a2 = 53.09 + 479264.290 * t
    a3 = 313.45 + 481266.484 * t
    e = 1.0 - 0.002516 * t - 0.0000074 * t**2

    def series(table, column, trig):
        args = (np.multiply.outer(d, table[:, 0]) + np.multiply.outer(m, table[:, 1])
                + np.multiply.outer(mp, table[:, 2]) + np.multiply.outer(f, table[:, 3])) * DEG
        # Terms with the sun's anomaly M shrink with the eccentricity of the earth's orbit.
        scale = np.power.outer(e, np.abs(table[:, 1]))
        return np.sum(table[:, column] * scale * trig(args), axis=-1)

    sum_l = series(MOON_LR, 4, np.sin) + 3958 * np.sin(a1 * DEG) + 1962 * np.sin((lp - f) * DEG) \
        + 318 * np.sin(a2 * DEG)
    sum_r = series(MOON_LR, 5, np.cos)
    sum_b = series(MOON_B, 4, np.sin) - 2235 * np.sin(lp * DEG) + 382 * np.sin(a3 * DEG) \
        + 175 * np.sin((a1 - f) * DEG) + 175 * np.sin((a1 + f) * DEG) + 127 * np.sin((lp - mp) * DEG) \
        - 115 * np.sin((lp + mp) * DEG)
    return lp + sum_l / 1e6, sum_b / 1e6, 385000.56 + sum_r / 1000.0


def centuries(jd_ut):
    return (jd_ut + delta_t_days(jd_ut) - J2000) / 36525.0


def elongation_of_longitudes(jd_ut):
    """The moon's apparent longitude less the sun's, in (-180, 180] (nutation cancels)."""
    t = centuries(jd_ut)
    lam, _, _ = moon_position(t)
    return (lam - sun_longitude(t) + 180.0) % 360.0 - 180.0


def equatorial(lam, beta, eps):
    lam, beta, eps = lam * DEG, beta * DEG, eps * DEG
    ra = np.arctan2(np.sin(lam) * np.cos(eps) - np.tan(beta) * np.sin(eps), np.cos(lam))
    dec = np.arcsin(np.sin(beta) * np.cos(eps) + np.cos(beta) * np.sin(eps) * np.sin(lam))
    return ra, dec


def sky(jd_ut):
    """Apparent right ascensions and declinations (radians) of the sun and the moon, the moon's distance (km),
    the apparent sidereal time at Greenwich (radians) and the geocentric elongation (degrees)."""
    jd_ut = np.asarray(jd_ut, dtype=float)
    t = centuries(jd_ut)
    dpsi, eps = nutation(t)
    sun_ra, sun_dec = equatorial(sun_longitude(t) + dpsi, 0.0 * t, eps)
    lam, beta, dist = moon_position(t)
    moon_ra, moon_dec = equatorial(lam + dpsi, beta, eps)
    tu = (jd_ut - J2000) / 36525.0
    theta = (280.46061837 + 360.98564736629 * (jd_ut - J2000) + 0.000387933 * tu**2 - tu**3 / 38710000.0
             + dpsi * np.cos(eps * DEG))
    cos_elong = (np.sin(sun_dec) * np.sin(moon_dec) + np.cos(sun_dec) * np.cos(moon_dec) * np.cos(sun_ra - moon_ra))
    elong = np.degrees(np.arccos(np.clip(cos_elong, -1.0, 1.0)))
    return sun_ra, sun_dec, moon_ra, moon_dec, dist, np.radians(theta % 360.0), elong


def altitude(lat, hour_angle, dec):
    return np.degrees(np.arcsin(np.sin(lat) * np.sin(dec) + np.cos(lat) * np.cos(dec) * np.cos(hour_angle)))


def parallax(lat, hour_angle, dec, dist):
    """The moon's shift in right ascension and its declination (radians) seen from sea level at latitude lat
    (ch. 40)."""
    u = np.arctan(0.99664719 * np.tan(lat))
    rho_sin, rho_cos = 0.99664719 * np.sin(u), np.cos(u)
    sin_pi = EARTH_RADIUS_KM / dist
    den = np.cos(dec) - rho_cos * sin_pi * np.cos(hour_angle)
    d_ra = np.arctan2(-rho_cos * sin_pi * np.sin(hour_angle), den)
    dec_t = np.arctan2((np.sin(dec) - rho_sin * sin_pi) * np.cos(d_ra), den)
    return d_ra, dec_t


def refraction(alt):
    """The refraction (degrees) that lifts a body at true altitude alt (degrees) (Saemundsson, ch. 16); none
    below -1 degree, where no margin of the rule lies."""
    safe = np.maximum(alt, -1.0)
    return np.where(alt > -1.0, 1.02 / np.tan(np.radians(safe + 10.3 / (safe + 5.11))) / 60.0, 0.0)


# How the moon's altitude and elongation are read: each from the observer at sea level ("topocentric") or from the
# Earth's centre ("geocentric"), and the altitude with refraction or airless. TABLES is the tables' reading; the
# others are those the Presidency's published dates would settle, or that a projected month turns on.
Reading = collections.namedtuple("Reading", "altitude elongation refracted")
TABLES = Reading("topocentric", "geocentric", False)
GEOCENTRIC_ALTITUDE = Reading("geocentric", "geocentric", False)
OTHER_READINGS = {
    "a geocentric altitude": GEOCENTRIC_ALTITUDE,
    "a topocentric elongation": Reading("topocentric", "topocentric", False),
    "a refracted altitude": Reading("topocentric", "geocentric", True),
}


def moon_seen(lat, hour_angle, sun_ra, sun_dec, moon_ra, moon_dec, dist, elong, reading):
    """The moon's altitude and elongation (degrees) at latitude lat under `reading`, from its geocentric place,
    the sun's, and the geocentric elongation elong (as sky gives them)."""
    d_ra, dec_t = parallax(lat, hour_angle, moon_dec, dist)
    if reading.altitude == "topocentric":
        alt = altitude(lat, hour_angle - d_ra, dec_t)
    else:
        alt = altitude(lat, hour_angle, moon_dec)
    if reading.refracted:
        alt = alt + refraction(alt)
    if reading.elongation == "topocentric":
        # the sun's own parallax (9 arcseconds) is left out
        cos_elong = (np.sin(sun_dec) * np.sin(dec_t)
                     + np.cos(sun_dec) * np.cos(dec_t) * np.cos(sun_ra - (moon_ra + d_ra)))
        elong = np.degrees(np.arccos(np.clip(cos_elong, -1.0, 1.0)))
    return alt, np.broadcast_to(elong, np.shape(alt))


# ---- conjunction (ch. 49 for the first guess) ----

def conjunction(k):
    """The conjunction of lunation k (k = 0: January 2000), JD UT, to a second."""
    tk = k / 1236.85
    mean = 2451550.09766 + 29.530588861 * k + 0.00015437 * tk**2
    lo, hi = mean - 1.0, mean + 1.0
    assert elongation_of_longitudes(lo) < 0 < elongation_of_longitudes(hi)
    while hi - lo > 1e-6:
        mid = 0.5 * (lo + hi)
        if elongation_of_longitudes(mid) < 0:
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi)


# ---- the criterion ----

# The westernmost land of the Americas, north to south (latitude, east longitude); places in between are
# interpolated along the coast.
AMERICAS_WEST_COAST = [
    (71.3, -156.8), (70.3, -161.9), (68.9, -166.2), (68.3, -166.8), (66.6, -164.5), (65.6, -168.1),
    (64.5, -165.4), (63.5, -164.9), (62.5, -165.5), (61.8, -166.1), (60.7, -165.3),
    # Nunivak Island
    (60.4, -166.2), (60.3, -166.8), (60.2, -167.4), (60.1, -167.3), (60.0, -167.1), (59.9, -166.8), (59.8, -166.2),
    (59.8, -164.2),
    (58.7, -162.0), (57.5, -158.5), (56.0, -161.0), (55.0, -163.5), (54.8, -164.4),
    # Unimak's western end, Cape Sarichef
    (54.6, -164.93),
    (54.0, -133.1), (52.5, -131.6), (50.8, -128.4), (49.0, -126.0), (48.4, -124.7), (46.0, -124.0),
    (43.0, -124.5), (40.4, -124.4), (38.0, -123.0), (36.0, -121.5), (34.5, -120.6), (32.5, -117.1),
    (30.0, -115.8), (27.85, -115.1), (25.0, -112.2), (22.9, -109.9), (21.5, -105.3), (20.4, -105.7),
    (18.0, -102.5), (16.0, -97.5), (14.5, -92.5), (13.0, -89.0), (11.5, -86.5), (10.0, -85.8),
    (8.0, -82.9), (7.2, -80.5), (5.0, -77.4), (1.8, -78.8), (0.8, -80.1), (-1.0, -80.9), (-2.2, -81.0),
    (-4.7, -81.3), (-6.0, -81.0), (-8.0, -79.5), (-10.0, -78.2), (-12.0, -77.2), (-14.0, -76.3),
    (-16.0, -74.5), (-18.0, -71.4), (-20.0, -70.2), (-24.0, -70.5), (-27.0, -71.0), (-30.0, -71.6),
    (-33.0, -71.7), (-36.0, -72.8), (-38.0, -73.5), (-40.0, -73.7), (-42.0, -74.2), (-46.6, -75.6),
    (-48.0, -75.6), (-50.0, -75.4), (-52.0, -75.0), (-53.5, -73.5), (-55.0, -70.0), (-56.0, -67.3),
]

# New Zealand's dawn is its earliest among these places (latitude, east longitude): North Cape, East Cape,
# Wellington, Bluff, and Chatham Island and Pitt Island, whose dawn comes first. The Chatham Islands lie east of
# 180 degrees but keep New Zealand's date: their longitudes run past 180 so that the morning looked at is the one
# of that date.
NEW_ZEALAND = [(-34.43, 172.68), (-37.69, 178.55), (-41.29, 174.78), (-46.60, 168.35), (-43.95, 183.45),
               (-44.30, 183.80)]
MAINLAND = 4  # the first four places are on the mainland

# Alaska's islands off the line (a village or a summit on each, latitude and east longitude): St Lawrence Island,
# north of 60 degrees, the Pribilof Islands and the Aleutians west of Unimak. The Aleutians west of 180 keep
# America's date: their longitudes run past -180 so that the evening looked at is the one of that date. A wider
# reading of "land in the Americas" would count them; the tables do not.
ALASKA_ISLANDS = [
    ("St Lawrence Island (Gambell)", 63.78, -171.74), ("St Paul Island, Pribilofs", 57.12, -170.28),
    ("St George Island, Pribilofs", 56.60, -169.55), ("Unalaska (Dutch Harbor)", 53.89, -166.54),
    ("Umnak (Nikolski)", 52.94, -168.87), ("Adak (the town)", 51.88, -176.65),
    ("Gareloi, Delarof Islands", 51.79, -178.79), ("Amatignak, Delarof Islands", 51.26, -179.10),
    ("Amchitka", 51.45, -180.75), ("Kiska", 52.10, -182.40), ("Attu", 52.85, -186.82),
]


def coast_points(step=0.25):
    pts = np.array(AMERICAS_WEST_COAST)
    out = []
    for (a, b) in zip(pts[:-1], pts[1:]):
        n = max(1, int(math.ceil(np.max(np.abs(b - a)) / step)))
        for i in range(n):
            out.append(a + (b - a) * i / n)
    out.append(pts[-1])
    return np.array(out)


COAST = coast_points()
COAST = COAST[np.abs(COAST[:, 0]) <= LATITUDE_LIMIT]


def sun_event(lat, lon, jd_noon_guess, altitude_deg, evening):
    """The UT of the sun at altitude_deg on the given side of the local noon nearest jd_noon_guess (vectorized
    over places); NaN where the sun does not reach it."""
    lat_r = np.radians(lat)
    jd = np.array(jd_noon_guess, dtype=float)
    for _ in range(4):
        sun_ra, sun_dec, _, _, _, theta, _ = sky(jd)
        cos_h = (np.sin(np.radians(altitude_deg)) - np.sin(lat_r) * np.sin(sun_dec)) / (np.cos(lat_r) * np.cos(sun_dec))
        h0 = np.arccos(np.clip(cos_h, -1.0, 1.0))
        # The sun's present hour angle, and the step to the wanted one (sidereal rate, sun's motion neglected).
        h = (theta + np.radians(lon) - sun_ra + math.pi) % (2 * math.pi) - math.pi
        target = h0 if evening else -h0
        jd = jd + (target - h) / (2 * math.pi) / 1.0027379
    return np.where(np.abs(cos_h) <= 1.0, jd, np.nan)


LATITUDES = np.radians(np.arange(-LATITUDE_LIMIT, LATITUDE_LIMIT + 0.01, 0.5))


def sunset_margins(jd_ut, conj, reading):
    """At each instant of jd_ut (rows) and latitude of LATITUDES (columns), min(altitude - 5, elongation - 8) where
    the sun is setting (-inf where it does not set, or before conj), and the east longitude of that sunset."""
    jd_ut = np.asarray(jd_ut, dtype=float)
    sun_ra, sun_dec, moon_ra, moon_dec, dist, theta, elong = (x[:, None] for x in sky(jd_ut))
    lat = LATITUDES[None, :]
    cos_h = (np.sin(np.radians(SUNSET_ALTITUDE)) - np.sin(lat) * np.sin(sun_dec)) / (np.cos(lat) * np.cos(sun_dec))
    has_sunset = np.abs(cos_h) <= 1.0
    h_sun = np.arccos(np.clip(cos_h, -1.0, 1.0))
    local_sidereal = sun_ra + h_sun
    h_moon = local_sidereal - moon_ra
    alt, elong = moon_seen(lat, h_moon, sun_ra, sun_dec, moon_ra, moon_dec, dist, elong, reading)
    margin = np.minimum(alt - MIN_ALTITUDE, elong - MIN_ELONGATION)
    margin = np.where(has_sunset & (jd_ut[:, None] > conj), margin, -np.inf)
    return margin, np.degrees(local_sidereal - theta + math.pi) % 360.0 - 180.0


def terminator_margin(jd_ut, conj, reading):
    """At each instant of jd_ut (after conj), the best min(altitude - 5, elongation - 8) over the places where
    the sun is setting; with the latitude and east longitude of that place."""
    margin, lon = sunset_margins(jd_ut, conj, reading)
    best = np.unravel_index(np.argmax(margin), margin.shape)
    return margin[best], np.degrees(LATITUDES[best[1]]), lon[best]


def world_rule(day, conj, reading):
    """The main rule for Gregorian day `day`: the best margin over sunsets from the conjunction to 24:00 UTC."""
    end = jd_of(day) + 1.0
    start = max(conj, end - 1.5)
    times = np.arange(end, start, -2.0 / 1440.0)  # every two minutes back from 24:00 UTC
    best = (-np.inf, 0.0, 0.0)
    for chunk in np.array_split(times, max(1, len(times) // 120)):
        m = terminator_margin(chunk, conj, reading)
        if m[0] > best[0]:
            best = m
    return best


def after_midnight(day, conj):
    """The rule without its limit of 24:00 UTC: the first instant after 24:00 UTC of `day` when a sunset of local
    day `day` (mean solar time) meets the altitude and elongation, with its latitude and east longitude; None when
    none does."""
    end = jd_of(day) + 1.0
    times = np.arange(end + 1.0 / 1440.0, end + 0.5, 2.0 / 1440.0)  # every two minutes, to 12:00 UTC
    for chunk in np.array_split(times, len(times) // 60):
        margin, lon = sunset_margins(chunk, conj, TABLES)
        margin = np.where(chunk[:, None] + lon / 360.0 < end, margin, -np.inf)
        rows = np.nonzero(np.max(margin, axis=1) >= 0)[0]
        if len(rows):
            i = rows[0]
            j = int(np.argmax(margin[i]))
            return chunk[i], np.degrees(LATITUDES[j]), lon[i, j]
    return None


def evening_margin(lat, lon, day, conj, reading=TABLES, min_altitude=MIN_ALTITUDE, min_elongation=MIN_ELONGATION):
    """At the sunset of local day `day` at each place (arrays of latitude and east longitude, degrees): the margin
    min(altitude - min_altitude, elongation - min_elongation), -inf where the sun does not set or sets before conj;
    and the moon's altitude and elongation there, in degrees."""
    lat, lon = np.asarray(lat, dtype=float), np.asarray(lon, dtype=float)
    sunset = sun_event(lat, lon, jd_of(day) + 0.5 - lon / 360.0, SUNSET_ALTITUDE, evening=True)
    ok = ~np.isnan(sunset) & (sunset > conj)
    sunset = np.where(ok, sunset, jd_of(day) + 0.5)
    sun_ra, sun_dec, moon_ra, moon_dec, dist, theta, elong = sky(sunset)
    h_moon = theta + np.radians(lon) - moon_ra
    lat_r = np.radians(lat)
    alt, elong = moon_seen(lat_r, h_moon, sun_ra, sun_dec, moon_ra, moon_dec, dist, elong, reading)
    margin = np.where(ok, np.minimum(alt - min_altitude, elong - min_elongation), -np.inf)
    return margin, alt, elong


def americas_rule(day, conj, reading=TABLES):
    """The clause for the Americas on Gregorian day `day`: the best margin over the sunsets of that local day on
    the western coast, and the hours from the conjunction to New Zealand's dawn of the next local day."""
    lat, lon = COAST[:, 0], COAST[:, 1]
    margin = evening_margin(lat, lon, day, conj, reading)[0]
    i = int(np.argmax(margin))
    nz_lat, nz_lon = np.array(NEW_ZEALAND).T
    next_day = day + dt.timedelta(days=1)
    dawn = sun_event(nz_lat, nz_lon, jd_of(next_day) + 0.5 - nz_lon / 360.0, DAWN_ALTITUDE, evening=False)
    fajr, mainland = float(np.nanmin(dawn)), float(np.nanmin(dawn[:MAINLAND]))
    return margin[i], lat[i], lon[i], (fajr - conj) * 24.0, (mainland - conj) * 24.0


def month_start(conj, reading=TABLES):
    """The first day of the month whose conjunction is conj, the rule that starts it, and each evening tried:
    (day, world margin, Americas margin, its latitude and longitude, hours from the conjunction to New Zealand's
    fajr and to its mainland's)."""
    day = date_of(conj)
    evenings = []
    while True:
        world = world_rule(day, conj, reading)
        americas = americas_rule(day, conj, reading)
        evenings.append((day, world[0]) + tuple(americas))
        if world[0] >= 0:
            return day + dt.timedelta(days=1), "world", evenings
        if americas[0] >= 0 and americas[3] > 0:
            return day + dt.timedelta(days=1), "Americas", evenings
        day += dt.timedelta(days=1)
        if day > date_of(conj) + dt.timedelta(days=2):
            raise RuntimeError("no month start within two days of the conjunction")


def wider_americas(day, conj):
    """The clause for the Americas on Gregorian day `day` with Alaska's islands off the line: each island's margin
    (only those that meet the altitude and elongation), and whether the clause would then start the month."""
    names, lat, lon = zip(*ALASKA_ISLANDS)
    margin = evening_margin(lat, lon, day, conj)[0]
    met = [(name, float(m)) for name, m in zip(names, margin) if m >= 0]
    fajr_after_conj = americas_rule(day, conj)[3] > 0
    return met, bool(met) and fajr_after_conj


# ---- the Umm al-Qura calendar (the Tadawul's computed dates) ----

MECCA = (21.4225, 39.8262)


def mecca_evening(day, conj):
    """At sunset at Mecca on `day`: the hours from the conjunction to sunset, and the moon's altitude above its
    altitude at moonset (degrees; positive when the moon sets after the sun)."""
    lat, lon = MECCA
    sunset = float(sun_event(np.array([lat]), np.array([lon]), np.array([jd_of(day) + 0.5 - lon / 360.0]),
                             SUNSET_ALTITUDE, evening=True)[0])
    sun_ra, sun_dec, moon_ra, moon_dec, dist, theta, elong = sky(np.array([sunset]))
    alt = float(altitude(math.radians(lat), theta + math.radians(lon) - moon_ra, moon_dec)[0])
    # The moon's centre sets at 0.7275 times its horizontal parallax less 34' of refraction (Meeus, ch. 15).
    moonset_altitude = 0.7275 * math.degrees(math.asin(EARTH_RADIUS_KM / float(dist[0]))) - 34.0 / 60.0
    return (sunset - conj) * 24.0, alt - moonset_altitude


def umm_al_qura_start(conj):
    """The first day of the month whose conjunction is conj by the Umm al-Qura calendar's rule: the day after the
    first evening at which the conjunction precedes sunset at Mecca and the moon sets after the sun there. The rule
    looks at the month's 29th evening only; the months it gives are 29 or 30 days long, so that evening is the
    first that meets it. Also returns the figures of the evening before the first day (mecca_evening)."""
    day = date_of(conj) - dt.timedelta(days=1)
    while True:
        hours, moon_after_sun = mecca_evening(day, conj)
        if hours > 0 and moon_after_sun > 0:
            return day + dt.timedelta(days=1), (hours, moon_after_sun)
        day += dt.timedelta(days=1)


def tadawul_rows():
    """The Tadawul table's first days of each Eid (core/time/calendars/saudi_arabia.cpp), by Hijri month (10 for
    Eid al-Fitr, 12 for Eid al-Adha)."""
    text = (ROOT / "core/time/calendars/saudi_arabia.cpp").read_text()
    rows = {}
    for hmonth, name in ((10, "EID_AL_FITR"), (12, "EID_AL_ADHA")):
        start = text.index(name + "{{")
        block = text[start:text.index("}};", start)]
        rows[hmonth] = [dt.date(int(y), int(m), int(d)) for d, m, y in re.findall(r"\{(\d+), (\d+), (\d{4})\}", block)]
    return rows


def tadawul_against_umm_al_qura():
    """Each Eid of the Tadawul's table with the first day the Umm al-Qura rule gives: (name, Hijri year, the
    table's day, the rule's day, the figures at Mecca (mecca_evening) on the evening before the sooner of the
    two months' first days, the evening on which they part)."""
    out = []
    for hmonth, days in tadawul_rows().items():
        name, offset = {10: ("Eid al-Fitr", 0), 12: ("Eid al-Adha", 9)}[hmonth]
        for day in days:
            first = day - dt.timedelta(days=offset)
            k = round((first - dt.date(2000, 1, 7)).days / 29.530588861)
            hyear, month = hijri_of_lunation(k)
            assert month == hmonth, (day, hyear, month)
            conj = conjunction(k)
            rule_first = umm_al_qura_start(conj)[0]
            evening = min(first, rule_first) - dt.timedelta(days=1)
            out.append((name, hyear, day, rule_first + dt.timedelta(days=offset), mecca_evening(evening, conj)))
    return out


# ---- Hijri months ----

# Lunation 0 (the conjunction of 6 January 2000) began Shawwal 1420.
LUNATION0_INDEX = 12 * 1419 + 9
MONTH_NAMES = {10: "Shawwal", 12: "Dhu al-Hijja"}
FEASTS = {10: ("Ramazan Bayrami", 0, 3), 12: ("Kurban Bayrami", 9, 4)}  # first day offset, length in days


def hijri_of_lunation(k):
    n = LUNATION0_INDEX + k
    return n // 12 + 1, n % 12 + 1


def lunations_of_years(first, last):
    """The lunations whose Shawwal or Dhu al-Hijja feast can fall in first..last."""
    k0 = int(math.floor((first - 2000) * 12.3685)) - 2
    k1 = int(math.ceil((last + 1 - 2000) * 12.3685)) + 1
    for k in range(k0, k1 + 1):
        year, month = hijri_of_lunation(k)
        if month in FEASTS:
            yield k, year, month


def compute(first, last, readings=False):
    """The months of the span; with readings, each month's start and evenings under OTHER_READINGS too."""
    rows = []
    for k, hyear, hmonth in lunations_of_years(first, last):
        conj = conjunction(k)
        start, rule, evenings = month_start(conj)
        name, offset, length = FEASTS[hmonth]
        feast = start + dt.timedelta(days=offset)
        if first <= feast.year <= last:
            other = {label: month_start(conj, reading) for label, reading in OTHER_READINGS.items()
                     if readings or reading == GEOCENTRIC_ALTITUDE}
            late = [after_midnight(e[0], conj) for e in evenings[:-1]]
            rows.append(dict(k=k, hyear=hyear, hmonth=hmonth, conj=conj, start=start, rule=rule, evenings=evenings,
                             late=late, geo_start=other["a geocentric altitude"][0], other=other, feast=feast,
                             name=name, length=length))
    return rows


# ---- Turkey's table ----

MONTHS = {m: i + 1 for i, m in enumerate("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split())}


def parse_row(year, text):
    days = set()
    pending = []
    for token in re.findall(r"\d+(?:-\d+)?|[A-Z][a-z]{2}", text):
        if token in MONTHS:
            for a, b in pending:
                for d in range(a, b + 1):
                    days.add(dt.date(year, MONTHS[token], d))
            pending = []
        else:
            a, _, b = token.partition("-")
            pending.append((int(a), int(b or a)))
    return days


def turkey_rows():
    """The years of Turkey's Islamic table and the weekday holidays its rows list."""
    text = (ROOT / "core/time/calendars/turkey.cpp").read_text()
    block = text[text.index("ISLAMIC_ROWS"):text.index("});", text.index("ISLAMIC_ROWS"))]
    rows = re.findall(r'\{(\d{4}), "([^"]*)"\}', block)
    return {int(y) for y, _ in rows}, set().union(*(parse_row(int(y), s) for y, s in rows))


def turkey_fixed_holiday(d):
    """Turkey's national holidays, on which a feast day needs no row."""
    return ((d.month, d.day) in {(1, 1), (4, 23), (5, 19), (8, 30), (10, 29)} or
            ((d.month, d.day) == (5, 1) and d.year >= 2009) or ((d.month, d.day) == (7, 15) and d.year >= 2017))


def is_weekday(d):
    return d.weekday() < 5


def feast_days(first, length):
    return [first + dt.timedelta(days=i) for i in range(length)]


def row_extras(rowdays, first, length):
    """The days the table's rows close near the feast starting on `first` besides the feast itself, or None when
    the rows leave a weekday of the feast open or close a day near it that is neither its eve (a decreed full
    day off) nor a bridge day (a lone weekday between the feast and a weekend or another holiday)."""
    feast = feast_days(first, length)
    if any(is_weekday(d) and d not in rowdays and not turkey_fixed_holiday(d) for d in feast):
        return None

    def off(d):
        return not is_weekday(d) or d in feast or turkey_fixed_holiday(d)

    extras = []
    for d in sorted(rowdays):
        if d in feast or not first - dt.timedelta(days=4) <= d <= first + dt.timedelta(days=length + 3):
            continue
        eve = d == first - dt.timedelta(days=1)
        bridge = off(d - dt.timedelta(days=1)) and off(d + dt.timedelta(days=1))
        if not (eve or bridge):
            return None
        extras.append(d)
    return extras


def row_outcome(rowdays, computed, length):
    """The first day the table's rows give for a feast near `computed`: of the first days within three days
    whose feast the rows close, those that need the fewest eves and bridge days; and the verdict."""
    fits = {}
    for shift in range(-3, 4):
        first = computed + dt.timedelta(days=shift)
        extras = row_extras(rowdays, first, length)
        if extras is not None:
            fits[first] = extras
    if not fits:
        return [], "DIFFERS"
    fewest = min(len(e) for e in fits.values())
    best = sorted(d for d, e in fits.items() if len(e) == fewest)
    if best == [computed]:
        return best, "agrees"
    if computed in best:
        return best, "agrees (the rows cannot tell these apart)"
    if computed in fits:
        closed = ", ".join(d.isoformat() for d in fits[computed])
        return best, f"agrees if {closed} was a decreed day off (an eve or a bridge day)"
    return best, "DIFFERS"


def weekday_rows(first, length):
    """The weekdays of a feast that Turkey's rows list: not the weekend, not a national holiday."""
    return {d for d in feast_days(first, length) if is_weekday(d) and not turkey_fixed_holiday(d)}


def format_row(dates):
    """Weekday dates in the row format of turkey.cpp: ranges of consecutive days, grouped by month."""
    out = []
    dates = sorted(dates)
    i = 0
    while i < len(dates):
        month = dates[i].month
        groups = []
        while i < len(dates) and dates[i].month == month:
            j = i
            while j + 1 < len(dates) and dates[j + 1].month == month and dates[j + 1] - dates[j] == dt.timedelta(1):
                j += 1
            groups.append(str(dates[i].day) if i == j else f"{dates[i].day}-{dates[j].day}")
            i = j + 1
        out.append(",".join(groups) + " " + dates[i - 1].strftime("%b"))
    return "; ".join(out)


# ---- output ----

def fmt_time(jd):
    return datetime_of(jd).strftime("%Y-%m-%d %H:%M")


def print_months(rows):
    print("Months: the conjunction (UTC), the month's first day and the rule that starts it. For each evening")
    print("tried (the conjunction's UTC day first): the world rule's margin, the Americas clause's margin with its")
    print("place, and the hours from the conjunction to New Zealand's fajr (and to its mainland's, where that falls")
    print("on the other side of the conjunction); margins in degrees. An evening that starts no month ends with")
    print("`after 0h`: the UTC time and place of the first sunset of that local day, past 24:00 UTC, at which the")
    print("moon reached the altitude and elongation (the rule without its limit), or `-`.")
    print(f"{'month':<18} {'conjunction':<17} {'1st day':<10} {'rule':<8} {'geocentric':<10} {'feast':<15}"
          f" {'first day':<10}  evenings: day world Americas (lat, lon) fajr-conj [after 0h]")

    def after(late):
        if late is None:
            return " after 0h -"
        t, lat, lon = late
        return f" after 0h {datetime_of(t):%H:%M} ({lat:+5.1f}, {lon:+6.1f})"

    for r in rows:
        geo = "same" if r["geo_start"] == r["start"] else r["geo_start"].isoformat()
        month = f"{MONTH_NAMES[r['hmonth']]} {r['hyear']}"
        lates = [after(late) for late in r["late"]] + [""]
        evenings = " | ".join(f"{day:%m-%d} {w:+6.2f} {a:+6.2f} ({lat:+5.1f}, {lon:+6.1f}) {f:+6.2f}h"
                              + (f" (mainland {m:+.2f}h)" if (f > 0) != (m > 0) else "") + late
                              for (day, w, a, lat, lon, f, m), late in zip(r["evenings"], lates))
        print(f"{month:<18} {fmt_time(r['conj']):<17} {r['start'].isoformat():<10} {r['rule']:<8} {geo:<10}"
              f" {r['name']:<15} {r['feast'].isoformat():<10}  {evenings}")


def print_turkey(rows):
    years, rowdays = turkey_rows()
    print()
    print("Turkey's table (core/time/calendars/turkey.cpp) against the computed feasts")
    print(f"{'feast':<15} {'computed':<10} {'the rows fit':<23} {'outcome'}")
    counts = {}
    for r in rows:
        if r["feast"].year not in years:
            continue
        fits, outcome = row_outcome(rowdays, r["feast"], r["length"])
        span = "from 2016" if r["feast"].year >= 2016 else "2000-2015"
        key = (span, outcome.split(" ")[0])
        counts[key] = counts.get(key, 0) + 1
        print(f"{r['name']:<15} {r['feast'].isoformat():<10} {', '.join(d.isoformat() for d in fits) or '-':<23}"
              f" {outcome}")
    print("summary:", "; ".join(f"{span}: {n} {what}" for (span, what), n in sorted(counts.items())))


def print_rows(rows):
    print()
    print("Turkey's weekday rows of the computed feasts (Ramazan Bayrami 3 days, Kurban Bayrami 4 days; no eve, "
          "no national holiday)")
    by_year = {}
    for r in rows:
        for d in weekday_rows(r["feast"], r["length"]):
            by_year.setdefault(d.year, set()).add(d)
    for year in sorted(by_year):
        print(f'    {{{year}, "{format_row(by_year[year])}"}},')


def print_first_days(rows):
    print()
    print("First days of the feasts (moon-sighting table form: day, month, year)")
    for hmonth, label in ((10, "Eid al-Fitr"), (12, "Eid al-Adha")):
        print(label + ":")
        print("    " + " ".join(f"{{{r['feast'].day}, {r['feast'].month}, {r['feast'].year}}},"
                                 for r in rows if r["hmonth"] == hmonth))


def print_wider(rows):
    print()
    print("With Alaska's islands off the line (ALASKA_ISLANDS): each evening that starts no month on which one of")
    print("them meets the altitude and elongation, its margins, and what the clause for the Americas would then do")
    for r in rows:
        for evening in r["evenings"][:-1]:
            met, starts = wider_americas(evening[0], r["conj"])
            if not met:
                continue
            month = f"{MONTH_NAMES[r['hmonth']]} {r['hyear']}"
            if starts:
                feast = evening[0] + dt.timedelta(days=1 + FEASTS[r["hmonth"]][1])
                outcome = f"would start the month on {evening[0] + dt.timedelta(days=1)} ({r['name']} {feast})"
            else:
                outcome = "still fails: the conjunction comes after New Zealand's dawn"
            print(f"{month:<18} evening {evening[0]}: {', '.join(f'{n} {m:+.2f}' for n, m in met)}; the clause "
                  + outcome)


def print_readings(rows):
    print()
    print("Other readings of the moon (OTHER_READINGS): each month of the span whose first day one of them moves,")
    print("and on the evening before the sooner of the two first days the world rule's margin, the Americas clause's")
    print("margin with its place and the hours from the conjunction to New Zealand's fajr, under the tables' reading")
    print("and under the other (tables / other)")
    for label in OTHER_READINGS:
        moved = [r for r in rows if r["other"][label][0] != r["start"]]
        print(f"{label}: {len(moved)} month(s) move")
        for r in moved:
            start, _, evenings = r["other"][label]
            day = min(start, r["start"]) - dt.timedelta(days=1)
            offset = FEASTS[r["hmonth"]][1]
            (_, w0, a0, lat0, lon0, f0, _), = [e for e in r["evenings"] if e[0] == day]
            (_, w1, a1, lat1, lon1, _, _), = [e for e in evenings if e[0] == day]
            print(f"  {MONTH_NAMES[r['hmonth']]} {r['hyear']} ({r['name']} {r['feast']}): starts on {start}"
                  f" ({r['name']} {start + dt.timedelta(days=offset)}), not {r['start']}; evening {day}:"
                  f" world {w0:+.2f} / {w1:+.2f}, Americas {a0:+.2f} ({lat0:+.1f}, {lon0:+.1f}) /"
                  f" {a1:+.2f} ({lat1:+.1f}, {lon1:+.1f}), fajr-conj {f0:+.2f}h")


def print_tadawul(first, last):
    print()
    print("The Tadawul's Eids (core/time/calendars/saudi_arabia.cpp) against the Umm al-Qura calendar's rule, and at")
    print("Mecca on the evening before the sooner of the two months' first days: the hours from the conjunction to")
    print("sunset and the moon's altitude above its altitude at moonset (positive when the moon sets after the sun)")
    rows = [r for r in tadawul_against_umm_al_qura() if first <= r[2].year <= last]
    for name, hyear, day, rule, (hours, moon) in rows:
        verdict = "agrees" if day == rule else f"the rule gives {rule} ({(day - rule).days:+d} day)"
        print(f"{name:<11} {hyear} {day}  {hours:+7.2f}h {moon:+6.2f}  {verdict}")
    print(f"summary: {sum(r[2] != r[3] for r in rows)} of {len(rows)} differ")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--years", default="2000-2040", help="Gregorian years, e.g. 2000-2040")
    parser.add_argument("--readings", action="store_true",
                        help="also print the months other readings of the moon would move (OTHER_READINGS)")
    args = parser.parse_args(argv)
    first, _, last = args.years.partition("-")
    try:
        first, last = int(first), int(last or first)
    except ValueError:
        parser.error("years must read FIRST-LAST, e.g. 2000-2040")
    if not 1950 <= first <= last <= 2100:
        parser.error("years must lie within 1950..2100")
    rows = compute(first, last, args.readings)
    print_months(rows)
    print_turkey(rows)
    print_rows(rows)
    print_first_days(rows)
    print_wider(rows)
    print_tadawul(first, last)
    if args.readings:
        print_readings(rows)


if __name__ == "__main__":
    sys.exit(main())
