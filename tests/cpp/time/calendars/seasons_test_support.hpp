// Equinoxes and solstices for the calendar tests that check holidays set by
// the sun: Meeus, Astronomical Algorithms, 2nd ed., chapter 27 (mean instant
// of table 27.B, years 1000..3000, corrected by the periodic terms of table
// 27.C); good to about a minute. Dynamical time is taken for universal time.
#pragma once

#include <cmath>
#include <cstdint>

namespace orvane::seasons_test {

enum class Season { MarchEquinox, JuneSolstice, SeptemberEquinox };

// The instant as a spreadsheet serial with its time of day (UT).
inline double season_serial(Season season, std::int32_t year) {
    constexpr double PI = 3.14159265358979323846;
    constexpr double A[24] = {485, 203, 199, 182, 156, 136, 77, 74, 70, 58, 52, 50,
                              45,  44,  29,  18,  17,  16,  14, 12, 12, 12, 9,  8};
    constexpr double B[24] = {324.96, 337.23, 342.08, 27.85,  73.14,  171.52, 222.54, 296.72,
                              243.58, 119.81, 297.17, 21.02,  247.54, 325.15, 60.93,  155.12,
                              288.79, 198.04, 199.76, 95.39,  287.11, 320.81, 227.73, 15.45};
    constexpr double C[24] = {1934.136,  32964.467, 20.186,    445267.112, 45036.886, 22518.443,
                              65928.934, 3034.906,  9037.513,  33718.147,  150.678,   2281.226,
                              29929.562, 31555.956, 4443.417,  67555.328,  4562.452,  62894.029,
                              31436.921, 14577.848, 31931.756, 34777.259,  1222.114,  16859.074};
    const double y = (year - 2000) / 1000.0;
    double jde0 = 0.0;
    switch (season) {
        case Season::MarchEquinox:
            jde0 = 2451623.80984 + 365242.37404 * y + 0.05169 * y * y - 0.00411 * y * y * y -
                   0.00057 * y * y * y * y;
            break;
        case Season::JuneSolstice:
            jde0 = 2451716.56767 + 365241.62603 * y + 0.00325 * y * y + 0.00888 * y * y * y -
                   0.00030 * y * y * y * y;
            break;
        case Season::SeptemberEquinox:
            jde0 = 2451810.21715 + 365242.01767 * y - 0.11575 * y * y + 0.00337 * y * y * y +
                   0.00078 * y * y * y * y;
            break;
    }
    const double t = (jde0 - 2451545.0) / 36525.0;
    const double w = (35999.373 * t - 2.47) * PI / 180.0;
    const double dl = 1.0 + 0.0334 * std::cos(w) + 0.0007 * std::cos(2.0 * w);
    double s = 0.0;
    for (int i = 0; i < 24; ++i) s += A[i] * std::cos((B[i] + C[i] * t) * PI / 180.0);
    const double jde = jde0 + 0.00001 * s / dl;
    return jde - 2415018.5;  // serial 0 is 30 December 1899, 0h
}

}  // namespace orvane::seasons_test
