#include <gtest/gtest.h>

#include <memory>

#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation/uk_rpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/settings.hpp"
#include "core/termstructures/inflation/interpolated_yoy_inflation_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace cpi_test {
namespace {

Date day(int d, Month m, int y) { return Date(d, m, y); }
const Period TWO_MONTHS(2, TimeUnit::Months);

// UK RPI with figures for January to April 2023 (and a year earlier), today
// 15 May 2023.
struct CpiTest : ::testing::Test {
    CpiTest() {
        settings->set_evaluation_date(day(15, Month::May, 2023));
        const Real levels[] = {100.0, 101.0, 103.0, 104.0};
        for (int m = 1; m <= 4; ++m) {
            rpi->add_fixing(day(1, month_from_ordinal(m), 2023), levels[m - 1]);
            rpi->add_fixing(day(1, month_from_ordinal(m), 2022), 90.0 + m);
        }
    }
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<ZeroInflationIndex> rpi = UkRpi::make(settings);
};

TEST_F(CpiTest, LaggedFixingFlatOrBlendedThroughTheDatesOwnPeriod) {
    // 16 April, lagged two months: February's figure, blended towards March's
    // by 15 of April's 30 days.
    const Date d = day(16, Month::April, 2023);
    EXPECT_EQ(Cpi::lagged_fixing(*rpi, d, TWO_MONTHS, CpiInterpolationType::Flat), 101.0);
    EXPECT_EQ(Cpi::lagged_fixing(*rpi, d, TWO_MONTHS, CpiInterpolationType::Linear),
              101.0 + (103.0 - 101.0) * 15.0 / 30.0);
    // The first day of a period reads the flat figure.
    EXPECT_EQ(Cpi::lagged_fixing(*rpi, day(1, Month::April, 2023), TWO_MONTHS, CpiInterpolationType::Linear), 101.0);
    // 31 March: 30 of 31 days into the month.
    EXPECT_EQ(Cpi::lagged_fixing(*rpi, day(31, Month::March, 2023), TWO_MONTHS, CpiInterpolationType::Linear),
              100.0 + (101.0 - 100.0) * 30.0 / 31.0);
    EXPECT_CORE_ERROR(
        (void)Cpi::lagged_fixing(*rpi, day(16, Month::April, 2023), Period(5, TimeUnit::Months),
                                 CpiInterpolationType::Flat),
        "Missing UK RPI fixing for 2022-11-01");
}

TEST_F(CpiTest, LaggedYearOnYearRates) {
    const auto ratio = YoYInflationIndex::from_underlying(rpi);
    const Date d = day(16, Month::April, 2023);
    // Flat: the rate of the lagged period, February.
    EXPECT_NEAR(Cpi::lagged_yoy_rate(*ratio, d, TWO_MONTHS, CpiInterpolationType::Flat), 101.0 / 92.0 - 1.0, 1e-15);
    // Linear on history: the rate of the two blended levels.
    const Real now = 101.0 + (103.0 - 101.0) * 15.0 / 30.0;
    const Real before = 92.0 + (93.0 - 92.0) * 15.0 / 30.0;
    EXPECT_NEAR(Cpi::lagged_yoy_rate(*ratio, d, TWO_MONTHS, CpiInterpolationType::Linear), now / before - 1.0, 1e-15);

    // A quoted index blends its rates.
    const auto quoted = YoYInflationIndex::make("CPI", Region("Generic", "GENERIC"), false, Frequency::Monthly,
                                                Period(1, TimeUnit::Months), Currency::eur(), settings);
    quoted->add_fixing(day(1, Month::February, 2023), 0.03);
    quoted->add_fixing(day(1, Month::March, 2023), 0.05);
    EXPECT_EQ(Cpi::lagged_yoy_rate(*quoted, d, TWO_MONTHS, CpiInterpolationType::Flat), 0.03);
    EXPECT_EQ(Cpi::lagged_yoy_rate(*quoted, d, TWO_MONTHS, CpiInterpolationType::Linear),
              0.03 + (0.05 - 0.03) * 15.0 / 30.0);

    // A ratio index that must forecast at the date blends the curve's rates.
    const auto curve = InterpolatedYoYInflationCurve<Linear>::make(
        day(15, Month::May, 2023), {day(1, Month::January, 2023), day(1, Month::January, 2025)}, {0.04, 0.04},
        Frequency::Monthly, Actual365Fixed::make());
    const auto linked = YoYInflationIndex::with_term_structure(YoYInflationIndex::from_underlying(rpi),
                                                               Handle<YoYInflationTermStructure>(curve));
    // 16 June is forecast; lagged to April (history) and May (forecast).
    EXPECT_NEAR(Cpi::lagged_yoy_rate(*linked, day(16, Month::June, 2023), TWO_MONTHS, CpiInterpolationType::Linear),
                (104.0 / 94.0 - 1.0) + (0.04 - (104.0 / 94.0 - 1.0)) * 15.0 / 30.0, 1e-15);
}

TEST_F(CpiTest, ANextPeriodPastTheDateRangeIsACoreError) {
    // Published without delay, so December 2199 can be history.
    const auto prompt = ZeroInflationIndex::make("CPI", Region("Prompt", "PR"), false, Frequency::Monthly,
                                                 Period(0, TimeUnit::Months), Currency::eur(), settings);
    settings->set_evaluation_date(day(15, Month::December, 2199));
    prompt->add_fixing(day(1, Month::December, 2199), 500.0);
    const Date d = day(16, Month::December, 2199);
    EXPECT_EQ(Cpi::lagged_fixing(*prompt, d, Period(0, TimeUnit::Months), CpiInterpolationType::Flat), 500.0);
    EXPECT_CORE_ERROR(
        (void)Cpi::lagged_fixing(*prompt, d, Period(0, TimeUnit::Months), CpiInterpolationType::Linear),
        "Date's serial number (109575) outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]");
}

}  // namespace
}  // namespace cpi_test
}  // namespace orvane
