/*
 * Checks how seasonal factors are selected by date and turned into corrections of inflation rates.
 * A multiplicative set picks a factor by counting periods from its anchor and wrapping round,
 * while the Kerkhof form multiplies monthly factors from the anchor month to the target month.
 * Both are tried directly and then installed on interpolated curves, where date-taking queries
 * apply the correction and time-taking ones do not. Installing runs the consistency check first,
 * so a refused set leaves the curve as it was. Many expectations are exact, and they rely on
 * factors being built with the same arithmetic on both sides.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/termstructures/inflation/interpolated_yoy_inflation_curve.hpp"
#include "core/termstructures/inflation/interpolated_zero_inflation_curve.hpp"
#include "core/termstructures/inflation/kerkhof_seasonality.hpp"
#include "core/termstructures/inflation/multiplicative_price_seasonality.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace seasonality_test {
namespace {

using ZeroCurve = InterpolatedZeroInflationCurve<Linear>;
using YoYCurve = InterpolatedYoYInflationCurve<Linear>;

const Date ANCHOR(1, Month::January, 2020);

// 1.01, 1.02, ..., one per period: each factor names its position.
std::vector<Real> numbered(std::size_t n) {
    std::vector<Real> f(n);
    for (std::size_t i = 0; i < n; ++i) f[i] = 1.0 + 0.01 * static_cast<Real>(i + 1);
    return f;
}

// The reference date is 90 days after the base, 1 April 2023 for the default, so the base period
// is already past. Two nodes suffice because only the base date and the period matter to most
// callers.
std::shared_ptr<ZeroCurve> monthly_zero_curve(Date base = Date(1, Month::January, 2023)) {
    return ZeroCurve::make(base + 90, {base, base.advance(2, TimeUnit::Years)}, {0.02, 0.03}, Frequency::Monthly,
                           Actual365Fixed::make());
}

TEST(MultiplicativePriceSeasonality, ConstructionChecksFrequencyThenFactors) {
    // The factor list is empty as well, so the message shows that the frequency is checked before
    // the factors.
    EXPECT_CORE_ERROR(MultiplicativePriceSeasonality(ANCHOR, Frequency::Annual, {}),
                      "bad frequency specified: Annual, only semi-annual through daily permitted.");
    // Thirteen factors would fill a year of four-week periods, so the refusal concerns the
    // frequency and not the count.
    EXPECT_CORE_ERROR(MultiplicativePriceSeasonality(ANCHOR, Frequency::EveryFourthWeek, numbered(13)),
                      "bad frequency specified: Every-fourth-week, only semi-annual through daily permitted.");
    EXPECT_CORE_ERROR(MultiplicativePriceSeasonality(ANCHOR, Frequency::Monthly, {}), "no seasonality factors given");
    EXPECT_CORE_ERROR(MultiplicativePriceSeasonality(ANCHOR, Frequency::Monthly, numbered(13)),
                      "For frequency Monthly require multiple of 12 factors 13 were given.");
    EXPECT_CORE_ERROR(MultiplicativePriceSeasonality(ANCHOR, Frequency::Quarterly, numbered(6)),
                      "For frequency Quarterly require multiple of 4 factors 6 were given.");
    // Whole multiples of a year are accepted, which allows sets whose factors differ from one year
    // to the next.
    for (std::size_t n : {12u, 24u, 36u})
        EXPECT_NO_THROW(MultiplicativePriceSeasonality(ANCHOR, Frequency::Monthly, numbered(n)));
    const MultiplicativePriceSeasonality s(ANCHOR, Frequency::Semiannual, {1.1, 0.9});
    EXPECT_EQ(s.seasonality_base_date(), ANCHOR);
    EXPECT_EQ(s.frequency(), Frequency::Semiannual);
    EXPECT_EQ(s.seasonality_factors().size(), 2u);
}

TEST(MultiplicativePriceSeasonality, FactorsRepeatEveryYearAndWrapBackwards) {
    const MultiplicativePriceSeasonality s(ANCHOR, Frequency::Monthly, numbered(12));
    // Repeats the arithmetic of numbered, so the comparisons below can be exact: k = 3 gives the
    // third factor, 1.03.
    const auto factor = [](int k) { return 1.0 + 0.01 * k; };
    struct Case {
        Date date;
        int factor;
    };
    // March 2027 is 86 months after the anchor and 86 mod 12 is 2, the third factor. March 1995 is
    // 298 months before it, which also wraps to 2. The day within the month has no effect.
    const Case cases[] = {
        {ANCHOR, 1},
        {Date(1, Month::March, 2020), 3},
        {Date(31, Month::March, 2020), 3},
        {Date(15, Month::March, 2027), 3},
        {Date(15, Month::March, 1995), 3},
        {Date(31, Month::December, 2019), 12},
        {Date(1, Month::December, 2019), 12},
        {Date(30, Month::November, 2019), 11},
        {Date(29, Month::February, 2024), 2},
        {Date(31, Month::December, 2199), 12},
        {Date(1, Month::January, 1901), 1},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(s.seasonality_factor(c.date), factor(c.factor)) << fmt("{}", c.date);
    }

    // An anchor in mid-month counts from its own month.
    const MultiplicativePriceSeasonality mid(Date(31, Month::January, 2020), Frequency::Monthly, numbered(12));
    EXPECT_EQ(mid.seasonality_factor(Date(1, Month::March, 2020)), factor(3));
    EXPECT_EQ(mid.seasonality_factor(Date(1, Month::January, 2020)), factor(1));
    EXPECT_EQ(mid.seasonality_factor(Date(31, Month::December, 2019)), factor(12));

    // Two years of factors: the second year reads the second dozen.
    const MultiplicativePriceSeasonality two(ANCHOR, Frequency::Monthly, numbered(24));
    // 14 months after the anchor gives position 15; 26 months wraps past 24 to position 3; one
    // month before it wraps to position 24.
    EXPECT_EQ(two.seasonality_factor(Date(15, Month::March, 2021)), factor(15));
    EXPECT_EQ(two.seasonality_factor(Date(15, Month::March, 2022)), factor(3));
    EXPECT_EQ(two.seasonality_factor(Date(15, Month::December, 2019)), factor(24));

    const MultiplicativePriceSeasonality quarterly(ANCHOR, Frequency::Quarterly, numbered(4));
    // August 2031 is 46 quarters after the anchor, and 46 mod 4 is 2, the third factor. November
    // 2019 is one quarter before it and wraps to the fourth.
    EXPECT_EQ(quarterly.seasonality_factor(Date(15, Month::August, 2031)), factor(3));
    EXPECT_EQ(quarterly.seasonality_factor(Date(15, Month::November, 2019)), factor(4));
}

TEST(MultiplicativePriceSeasonality, WeeklyAndDailyFactorsCountWholePeriods) {
    const MultiplicativePriceSeasonality weekly(ANCHOR, Frequency::Weekly, numbered(52));
    // Thirteen days hold one whole week, so the second factor applies.
    EXPECT_EQ(weekly.seasonality_factor(ANCHOR + 13), 1.02);
    // A partial period before the anchor still reads the first factor.
    EXPECT_EQ(weekly.seasonality_factor(ANCHOR - 1), 1.01);
    // A full week before the anchor is the first step that wraps, to the 52nd factor.
    EXPECT_EQ(weekly.seasonality_factor(ANCHOR - 7), 1.52);
    // A biweekly set steps once every two weeks, so 26 factors span a year.
    const MultiplicativePriceSeasonality biweekly(ANCHOR, Frequency::Biweekly, numbered(26));
    EXPECT_EQ(biweekly.seasonality_factor(ANCHOR + 13), 1.01);
    EXPECT_EQ(biweekly.seasonality_factor(ANCHOR + 14), 1.02);
    // 364 days are 26 whole two-week periods, so the set starts again at its first factor.
    EXPECT_EQ(biweekly.seasonality_factor(ANCHOR + 364), 1.01);
    EXPECT_EQ(biweekly.seasonality_factor(ANCHOR - 14), 1.26);
    const MultiplicativePriceSeasonality daily(ANCHOR, Frequency::Daily, numbered(365));
    EXPECT_EQ(daily.seasonality_factor(ANCHOR + 2), 1.03);
    // Written as the expression used in numbered, so that the exact comparison meets the same
    // rounding.
    EXPECT_EQ(daily.seasonality_factor(ANCHOR - 1), 1.0 + 0.01 * 365);
}

TEST(MultiplicativePriceSeasonality, ZeroRateCorrection) {
    const auto curve = monthly_zero_curve();
    const auto s = MultiplicativePriceSeasonality::make(ANCHOR, Frequency::Monthly, numbered(12));
    const Real r = 0.025;
    // Any date of the base month: both factors are read in January.
    EXPECT_NEAR(s->correct_zero_rate(Date(1, Month::January, 2023), r, *curve), r, 1e-15);
    EXPECT_NEAR(s->correct_zero_rate(Date(31, Month::January, 2023), r, *curve), r, 1e-15);
    // 15 July: the July factor against January's, over 181 days.
    const Real expected = (1.0 + r) * std::pow(1.07 / 1.01, 365.0 / 181.0) - 1.0;
    EXPECT_NEAR(s->correct_zero_rate(Date(15, Month::July, 2023), r, *curve), expected, 1e-15);

    // On the curve: the correction applies to the period's rate.
    curve->set_seasonality(s);
    // Reads the interpolated rate without the seasonality already installed, at the period's start
    // because that is where the date query reads it too.
    const Real plain = curve->zero_rate_impl(curve->time_from_reference(Date(1, Month::July, 2023)));
    EXPECT_NEAR(curve->zero_rate_date(Date(15, Month::July, 2023)),
                (1.0 + plain) * std::pow(1.07 / 1.01, 365.0 / 181.0) - 1.0, 1e-15);

    // A weekly set cannot find the seasonal period of a date.
    const auto weekly = MultiplicativePriceSeasonality::make(ANCHOR, Frequency::Weekly, numbered(52));
    EXPECT_CORE_ERROR((void)weekly->correct_zero_rate(Date(15, Month::July, 2023), r, *curve),
                      "frequency not handled: Weekly");
}

// A forecast fixing compounds the corrected rate over the curve's year
// fraction from its base date to the fixing's period start, so a set of any
// period length must move the level by exactly its factor ratio.
TEST(MultiplicativePriceSeasonality, ZeroRateCorrectionMovesTheLevelByTheFactor) {
    // The base lies inside a quarter and a half-year, so the seasonal period's start and the
    // curve's base date differ.
    const Date base(1, Month::February, 2023);
    const DayCounter dc = Actual365Fixed::make();
    // Returns a fresh curve on each call, so a seasonality set on one case does not reach the next
    // or the plain curve.
    const auto flat = [&] {
        return ZeroCurve::make(Date(15, Month::March, 2023), {base, Date(1, Month::January, 2030)}, {0.02, 0.02},
                               Frequency::Monthly, dc);
    };
    const auto plain = flat();
    const auto level = [&](const ZeroCurve& curve, Date p) {
        // Compounding from the base date turns a rate into a price level relative to the base, the
        // quantity a factor should scale.
        return std::pow(1.0 + curve.zero_rate_date(p), dc.year_fraction(base, p));
    };
    const std::vector<Real> quarters = {1.0, 0.99, 1.02, 0.97};
    std::vector<Real> months;
    // Each quarterly factor is repeated three times, so the monthly set describes the same pattern
    // and must give the same ratios.
    for (const Real f : quarters) months.insert(months.end(), 3, f);
    const Date anchor(1, Month::January, 2023);
    struct Case {
        const char* name;
        std::shared_ptr<MultiplicativePriceSeasonality> seasonality;
        Real (*factor)(int month);  // relative to the base period's, for months 1 to 12
    };
    const Case cases[] = {
        {"quarterly", MultiplicativePriceSeasonality::make(anchor, Frequency::Quarterly, quarters),
         [](int m) { return std::array{1.0, 0.99, 1.02, 0.97}[(m - 1) / 3]; }},
        {"monthly", MultiplicativePriceSeasonality::make(anchor, Frequency::Monthly, months),
         [](int m) { return std::array{1.0, 0.99, 1.02, 0.97}[(m - 1) / 3]; }},
        {"semiannual", MultiplicativePriceSeasonality::make(anchor, Frequency::Semiannual, {1.01, 0.99}),
         [](int m) { return m <= 6 ? 1.0 : 0.99 / 1.01; }},
    };
    for (const Case& c : cases) {
        const auto curve = flat();
        curve->set_seasonality(c.seasonality);
        for (const int year : {2024, 2025}) {
            for (int m = 1; m <= 12; ++m) {
                const Date p(1, month_from_ordinal(m), year);
                // Both levels contain the same 2% growth, which cancels and leaves just the
                // seasonal ratio, 1.02 for August under the quarterly set.
                const Real ratio = level(*curve, p) / level(*plain, p);
                EXPECT_NEAR(ratio, c.factor(m), 1e-12) << c.name << " " << fmt("{}", p);
            }
        }
    }

    // Monthly sets on a monthly curve read as they always have.
    const auto monthly = flat();
    monthly->set_seasonality(cases[1].seasonality);
    // Reads from 1 August 2024, 547 days after the base: 1.02 * 1.02^(365/547) - 1, about 0.03357.
    EXPECT_EQ(monthly->zero_rate_date(Date(15, Month::August, 2024)), 0.033567537402882763);
    // November's 0.97 over 1004 days gives 1.02 * 0.97^(365/1004) - 1, about 0.00877.
    EXPECT_EQ(monthly->zero_rate_date(Date(1, Month::November, 2025)), 0.0087675213650344475);
}

TEST(MultiplicativePriceSeasonality, YearOnYearCorrection) {
    const auto curve = YoYCurve::make(Date(1, Month::April, 2023),
                                      {Date(1, Month::January, 2023), Date(1, Month::January, 2025)}, {0.02, 0.03},
                                      Frequency::Monthly, Actual365Fixed::make());
    // Two years of factors are needed: with twelve, a month and the same month a year earlier
    // share one factor and the correction cancels.
    const MultiplicativePriceSeasonality two(ANCHOR, Frequency::Monthly, numbered(24));
    // March 2021 reads factor 15, March 2020 factor 3.
    EXPECT_NEAR(two.correct_yoy_rate(Date(10, Month::March, 2021), 0.02, *curve), 1.02 * 1.15 / 1.03 - 1.0, 1e-15);
    // A year back from 1901 leaves the date range.
    EXPECT_CORE_ERROR(
        (void)two.correct_yoy_rate(Date(10, Month::March, 1901), 0.02, *curve),
        "Date's serial number (70) outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]");
}

TEST(MultiplicativePriceSeasonality, ConsistencyOfMultiYearSets) {
    const auto curve = monthly_zero_curve();  // base period ends 31 January 2023
    // A single year of factors repeats exactly, so a later anniversary cannot disagree with the
    // base period.
    EXPECT_TRUE(MultiplicativePriceSeasonality(ANCHOR, Frequency::Monthly, numbered(12)).is_consistent(*curve));
    // Accepted although the second 365 factors differ from the first, so the anniversary
    // comparison does not restrict a daily set.
    EXPECT_TRUE(MultiplicativePriceSeasonality(ANCHOR, Frequency::Daily, numbered(730)).is_consistent(*curve));

    std::vector<Real> factors = numbered(12);
    factors.insert(factors.end(), factors.begin(), factors.end());
    factors[12] += 0.9e-5;  // the January a year after the base period
    // A difference of 0.9e-5 is tolerated, while 2e-5 below is not.
    EXPECT_TRUE(MultiplicativePriceSeasonality(ANCHOR, Frequency::Monthly, factors).is_consistent(*curve));
    // The base period (January 2023) reads the second dozen's first factor.
    factors[12] = 1.01 + 2e-5;
    // January 2023 is 36 months after the anchor, and 36 mod 24 is 12, the changed factor. January
    // 2024 wraps to position 0, which still holds 1.01, so the two disagree.
    EXPECT_CORE_ERROR(
        (void)MultiplicativePriceSeasonality(ANCHOR, Frequency::Monthly, factors).is_consistent(*curve),
        fmt("seasonality is inconsistent with inflation term structure, factors {} and later factor 1.01, 1 years "
            "later from inflation curve with base date at 2023-01-31",
            1.01 + 2e-5));
    // Installing it fails and leaves nothing behind.
    EXPECT_THROW(curve->set_seasonality(MultiplicativePriceSeasonality::make(ANCHOR, Frequency::Monthly, factors)),
                 CoreError);
    // The check must come before the assignment inside set_seasonality for this to hold after the
    // throw.
    EXPECT_FALSE(curve->has_seasonality());

    // No anniversary exists after a base period in 2199.
    const auto late = ZeroCurve::make(Date(1, Month::March, 2199),
                                      {Date(1, Month::January, 2199), Date(1, Month::July, 2199)}, {0.02, 0.03},
                                      Frequency::Monthly, Actual365Fixed::make());
    // The base period ends on 31 January 2199, so the first anniversary falls in 2200, past the
    // last supported date.
    EXPECT_CORE_ERROR(
        (void)MultiplicativePriceSeasonality(ANCHOR, Frequency::Monthly, numbered(24)).is_consistent(*late),
        "seasonality consistency date exceeds the supported date range: 1 years after 2199-01-31");
}

TEST(KerkhofSeasonality, TwelveFactorsAccumulatedFromTheAnchorMonth) {
    EXPECT_CORE_ERROR(KerkhofSeasonality(ANCHOR, numbered(11)),
                      "12 monthly seasonal factors needed for Kerkhof Seasonality: got 11");
    const KerkhofSeasonality s(Date(10, Month::March, 2020), numbered(12));
    EXPECT_EQ(s.seasonality_factor(Date(20, Month::March, 1990)), 1.0);
    // The anchor month has factor 1, so the product starts with April: April, May and June. Day
    // and year play no part.
    EXPECT_EQ(s.seasonality_factor(Date(1, Month::June, 2030)), 1.04 * 1.05 * 1.06);
    // Months before the anchor divide: going from March back to January undoes the March and
    // February factors.
    EXPECT_EQ(s.seasonality_factor(Date(31, Month::January, 2020)), 1.0 / (1.02 * 1.03));
    EXPECT_EQ(s.seasonality_factor(Date(31, Month::December, 2020)), 1.04 * 1.05 * 1.06 * 1.07 * 1.08 * 1.09 * 1.10 *
                                                                         1.11 * 1.12);
}

TEST(KerkhofSeasonality, ZeroRateCorrection) {
    const auto curve = monthly_zero_curve();  // base 1 January 2023
    const auto s = KerkhofSeasonality::make(Date(1, Month::March, 2020), numbered(12));
    const Real r = 0.025;
    const Real k = 1.04 * 1.05 * 1.06;  // March to June
    // June's accumulated factor is used whole, not relative to January's. The 151 days run from 1
    // January to 1 June.
    EXPECT_NEAR(s->correct_zero_rate(Date(15, Month::June, 2023), r, *curve),
                (1.0 + r) * std::pow(k, 365.0 / 151.0) - 1.0, 1e-15);
    // In the base period there is no time to spread the factor over: the
    // rate comes back unchanged although January's factor is not 1.
    EXPECT_EQ(s->correct_zero_rate(Date(15, Month::January, 2023), r, *curve), r);
    // An exact match with an unusual rate shows that the input is returned as it is, without a
    // round trip through a power.
    EXPECT_EQ(s->correct_zero_rate(Date(1, Month::January, 2023), -0.5, *curve), -0.5);
}

TEST(KerkhofSeasonality, AcceptedOnYearOnYearCurvesButNeverCorrectsThem) {
    const auto curve = YoYCurve::make(Date(1, Month::April, 2023),
                                      {Date(1, Month::January, 2023), Date(1, Month::January, 2025)}, {0.02, 0.03},
                                      Frequency::Monthly, Actual365Fixed::make());
    const auto s = KerkhofSeasonality::make(ANCHOR, numbered(12));
    EXPECT_TRUE(s->is_consistent(*curve));
    curve->set_seasonality(s);
    // Installing the set succeeds; the error appears when a date-taking query first asks for a
    // correction.
    EXPECT_CORE_ERROR((void)curve->yoy_rate_date(Date(1, Month::June, 2023)),
                      "Seasonal Kerkhof model is not defined on YoY rates");
    // A query by time does not apply the seasonality, so it still works with the same set
    // installed.
    EXPECT_NO_THROW((void)curve->yoy_rate(0.5));
}

}  // namespace
}  // namespace seasonality_test
}  // namespace orvane
