// The instants of the new moons, for checking tabulated Islamic feasts
// against the months they belong to.
//
// The true new moon is the mean lunation corrected by its periodic terms in
// the Sun's and the Moon's anomalies and the Moon's argument of latitude, and
// by the fourteen planetary arguments (Meeus, Astronomical Algorithms, 2nd ed.,
// ch. 49), within a minute of the full lunar theory over these years. It comes
// in Terrestrial Time and is brought to UTC with the Espenak-Meeus estimate of
// delta T (a minute or so over 1986-2050, known to within seconds).
#pragma once

#include <cmath>
#include <cstdint>

#include "core/time/date.hpp"

namespace orvane::new_moon_test {

// Julian day of 30 December 1899 at 0h UTC, the date serial's origin.
inline constexpr double SERIAL_EPOCH_JD = 2415018.5;
inline constexpr double MEAN_SYNODIC_MONTH = 29.530588861;
// Lunation 0 of the series, the new moon of 6 January 2000.
inline constexpr double LUNATION_ZERO_JDE = 2451550.09766;

// The Julian Ephemeris Day of new moon number k (0 on 6 January 2000).
inline double new_moon_jde(std::int32_t k) {
    constexpr double DEG = 3.14159265358979323846 / 180.0;
    const double kk = k;
    const double t = kk / 1236.85;  // Julian centuries from J2000.0
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    const double mean = LUNATION_ZERO_JDE + MEAN_SYNODIC_MONTH * kk + 0.00015437 * t2 - 0.000000150 * t3 +
                        0.00000000073 * t4;
    const double e = 1.0 - 0.002516 * t - 0.0000074 * t2;  // the eccentricity of the Earth's orbit
    const double m = (2.5534 + 29.10535670 * kk - 0.0000014 * t2 - 0.00000011 * t3) * DEG;
    const double mp = (201.5643 + 385.81693528 * kk + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4) * DEG;
    const double f = (160.7108 + 390.67050284 * kk - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4) * DEG;
    const double omega = (124.7746 - 1.56375588 * kk + 0.0020672 * t2 + 0.00000215 * t3) * DEG;
    using std::sin;
    const double periodic =
        -0.40720 * sin(mp) + 0.17241 * e * sin(m) + 0.01608 * sin(2 * mp) + 0.01039 * sin(2 * f) +
        0.00739 * e * sin(mp - m) - 0.00514 * e * sin(mp + m) + 0.00208 * e * e * sin(2 * m) -
        0.00111 * sin(mp - 2 * f) - 0.00057 * sin(mp + 2 * f) + 0.00056 * e * sin(2 * mp + m) -
        0.00042 * sin(3 * mp) + 0.00042 * e * sin(m + 2 * f) + 0.00038 * e * sin(m - 2 * f) -
        0.00024 * e * sin(2 * mp - m) - 0.00017 * sin(omega) - 0.00007 * sin(mp + 2 * m) +
        0.00004 * sin(2 * mp - 2 * f) + 0.00004 * sin(3 * m) + 0.00003 * sin(mp + m - 2 * f) +
        0.00003 * sin(2 * mp + 2 * f) - 0.00003 * sin(mp + m + 2 * f) + 0.00003 * sin(mp - m + 2 * f) -
        0.00002 * sin(mp - m - 2 * f) - 0.00002 * sin(3 * mp + m) + 0.00002 * sin(4 * mp);
    constexpr struct {
        double amplitude, phase, rate;
    } PLANETARY[14] = {
        {0.000325, 299.77, 0.107408}, {0.000165, 251.88, 0.016321}, {0.000164, 251.83, 26.651886},
        {0.000126, 349.42, 36.412478}, {0.000110, 84.66, 18.206239}, {0.000062, 141.74, 53.303771},
        {0.000060, 207.14, 2.453732},  {0.000056, 154.84, 7.306860},  {0.000047, 34.52, 27.261239},
        {0.000042, 207.19, 0.121824},  {0.000040, 291.34, 1.844379},  {0.000037, 161.72, 24.198154},
        {0.000035, 239.56, 25.513099}, {0.000023, 331.55, 3.592518},
    };
    double planetary = 0.0;
    for (std::int32_t i = 0; i < 14; ++i) {
        double argument = PLANETARY[i].phase + PLANETARY[i].rate * kk;
        if (i == 0) argument -= 0.009173 * t2;
        planetary += PLANETARY[i].amplitude * sin(argument * DEG);
    }
    return mean + periodic + planetary;
}

// TT - UTC in seconds (Espenak and Meeus's polynomials, 1986-2050).
inline double delta_t_seconds(double year) {
    const double t = year - 2000.0;
    if (year < 2005.0)
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * t * t * t * t +
               0.00002373599 * t * t * t * t * t;
    return 62.92 + 0.32217 * t + 0.005589 * t * t;
}

// New moon number k in UTC, as days since the serial origin: its floor is the
// Date serial of its UTC day, its fraction the time of day.
inline double new_moon_utc(std::int32_t k) {
    const double jde = new_moon_jde(k);
    const double year = 2000.0 + (jde - 2451545.0) / 365.25;
    return jde - delta_t_seconds(year) / 86400.0 - SERIAL_EPOCH_JD;
}

// The number of the new moon nearest to the UTC instant given in serial days.
inline std::int32_t nearest_new_moon(double serial_days) {
    const double guess = (serial_days + SERIAL_EPOCH_JD - LUNATION_ZERO_JDE) / MEAN_SYNODIC_MONTH;
    std::int32_t k = static_cast<std::int32_t>(std::lround(guess));
    // The true new moon strays from the mean one by up to about 14 hours.
    while (new_moon_utc(k) - serial_days > MEAN_SYNODIC_MONTH / 2) --k;
    while (serial_days - new_moon_utc(k) > MEAN_SYNODIC_MONTH / 2) ++k;
    return k;
}

// Sunset at a place (degrees of latitude, north positive, and of longitude,
// east positive) on the UTC day `day`, as an instant in serial days: the Sun's
// centre 0.833 degrees below the horizon, its upper limb on the horizon with
// refraction. The Sun's position comes from the Astronomical Almanac's
// low-precision formulas (0.01 degree over 1950-2050), which put sunset within
// a minute at low latitudes. Meant for places east of Greenwich and south of
// the polar circles, whose sunset falls on the same UTC day.
inline double sunset_utc(Date day, double latitude, double longitude) {
    constexpr double DEG = 3.14159265358979323846 / 180.0;
    constexpr double SIDEREAL_DEGREES_PER_DAY = 360.98564736629;
    const double lat = latitude * DEG;
    double t = day.serial_number() + 0.75 - longitude / 360.0;  // about 18h local mean time
    for (std::int32_t i = 0; i < 4; ++i) {
        const double n = t + SERIAL_EPOCH_JD - 2451545.0;
        const double mean_longitude = 280.460 + 0.9856474 * n;
        const double g = (357.528 + 0.9856003 * n) * DEG;
        const double lambda = (mean_longitude + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g)) * DEG;
        const double eps = (23.439 - 0.0000004 * n) * DEG;
        const double ra = std::atan2(std::cos(eps) * std::sin(lambda), std::cos(lambda));
        const double dec = std::asin(std::sin(eps) * std::sin(lambda));
        const double sidereal = 280.46061837 + SIDEREAL_DEGREES_PER_DAY * n;
        const double hour_angle = std::remainder(sidereal + longitude - ra / DEG, 360.0);
        const double setting = std::acos((std::sin(-0.833 * DEG) - std::sin(lat) * std::sin(dec)) /
                                         (std::cos(lat) * std::cos(dec))) /
                               DEG;
        t += (setting - hour_angle) / SIDEREAL_DEGREES_PER_DAY;
    }
    return t;
}

// Islamic months counted from 1 Muharram of year 1 AH: new moon 0 (6 January
// 2000) began Shawwal 1420, month 17037 of the count.
inline constexpr std::int32_t ISLAMIC_MONTH_OF_LUNATION_ZERO = 12 * 1419 + 9;

// The Islamic month (1 = Muharram ... 12 = Dhu al-Hijja) new moon k begins.
inline std::int32_t islamic_month_begun_by(std::int32_t k) {
    const std::int32_t n = ISLAMIC_MONTH_OF_LUNATION_ZERO + k;
    return n % 12 + 1;
}

// The Hijri year of the month new moon k begins.
inline std::int32_t islamic_year_begun_by(std::int32_t k) {
    const std::int32_t n = ISLAMIC_MONTH_OF_LUNATION_ZERO + k;
    return n / 12 + 1;
}

}  // namespace orvane::new_moon_test
