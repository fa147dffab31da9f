/*
 * Checks a local volatility structure that holds one constant: the same value must come back by
 * time and by date, for finite strikes out to both ends of the real range. Then come the refusals:
 * a NaN strike, a negative time, a date before the reference date, a tenor with no calendar to
 * roll it, and a constant that is itself not finite.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/termstructures/volatility/local_constant_vol.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace local_constant_vol_test {

const Date LC_REF(15, Month::June, 2024);

TEST(LocalConstantVol, OneVolatilityEverywhere) {
    const auto vol = LocalConstantVol::make(LC_REF, 0.2, Actual365Fixed::make());
    for (const Real s : {-MAX_REAL, 0.0, 1.0, 100.0, MAX_REAL}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(vol->local_vol(0.0, s), 0.2);
        EXPECT_EQ(vol->local_vol(30.0, s), 0.2);
        EXPECT_EQ(vol->local_vol_date(Date(31, Month::December, 2199), s), 0.2);
    }
    EXPECT_EQ(vol->max_date(), Date(31, Month::December, 2199));
    EXPECT_EQ(vol->business_day_convention(), BusinessDayConvention::Following);
    EXPECT_CORE_ERROR((void)vol->local_vol(1.0, std::numeric_limits<Real>::quiet_NaN()),
                      "strike (NaN) must be finite");
    EXPECT_CORE_ERROR((void)vol->local_vol(-1.0, 1.0), "negative time (-1) given");
    EXPECT_CORE_ERROR((void)vol->local_vol_date(LC_REF - 1, 1.0),
                      "date (2024-06-14) before reference date (2024-06-15)");
    EXPECT_CORE_ERROR((void)vol->option_date_from_tenor(Period(1, TimeUnit::Months)),
                      "no calendar provided for this volatility term structure");
}

TEST(LocalConstantVol, NonFiniteVolatilityIsRefused) {
    // Construction accepts the infinite volatility; the queries by time and by date are what
    // refuse it.
    const auto vol = LocalConstantVol::make(LC_REF, std::numeric_limits<Real>::infinity(), Actual365Fixed::make());
    EXPECT_CORE_ERROR((void)vol->local_vol(1.0, 1.0), "volatility (inf) must be finite");
    EXPECT_CORE_ERROR((void)vol->local_vol_date(LC_REF + 1, 1.0), "volatility (inf) must be finite");
}

}  // namespace local_constant_vol_test
}  // namespace orvane
