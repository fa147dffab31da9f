/*
 * Checks the range rules, period handling and seasonality hook of inflation curves, mostly on a
 * linear zero-rate curve and at the end on a year-on-year one. A dated query moves to the first
 * day of its period, is range-checked there, reads the interpolated rate by time and then passes
 * through any installed seasonality. A time-based query skips both the period step and the
 * correction. The tests build their own curves, so extrapolation flags and seasonalities set in
 * one do not reach another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/termstructures/inflation/inflation_term_structure.hpp"
#include "core/termstructures/inflation/interpolated_yoy_inflation_curve.hpp"
#include "core/termstructures/inflation/interpolated_zero_inflation_curve.hpp"
#include "core/termstructures/inflation/seasonality.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace inflation_term_structure_test {
namespace {

using termstructure_testing::Watch;
using ZeroCurve = InterpolatedZeroInflationCurve<Linear>;
using YoYCurve = InterpolatedYoYInflationCurve<Linear>;

// The base date lies 90 days before the reference date, so these curves start at a negative time
// and time 0 falls inside the first segment.
const Date BASE(1, Month::January, 2023);
const Date REF(1, Month::April, 2023);

// Adds 1 to every rate, records the date it was given and whether the curve
// could be read while it ran; is_consistent answers as told.
struct RecordingSeasonality final : Seasonality {
    explicit RecordingSeasonality(bool consistent = true) : consistent(consistent) {}
    Real correct_zero_rate(Date date, Real rate, const InflationTermStructure& curve) const override {
        seen = date;
        curve_readable = curve.has_seasonality();
        return rate + 1.0;
    }
    Real correct_yoy_rate(Date date, Real rate, const InflationTermStructure& curve) const override {
        return correct_zero_rate(date, rate, curve);
    }
    bool is_consistent(const InflationTermStructure& curve) const override {
        // A true flag after a refusal means the curve had already stored the candidate when it
        // asked, so refusing must put the earlier state back.
        curve_readable = curve.has_seasonality();
        return consistent;
    }
    bool consistent;
    mutable std::optional<Date> seen;
    mutable bool curve_readable = false;
};

std::shared_ptr<ZeroCurve> quarterly_curve() {
    // Last node on 15 June 2024: its publication period runs to 30 June.
    return ZeroCurve::make(REF, {BASE, Date(1, Month::January, 2024), Date(15, Month::June, 2024)},
                           {0.02, 0.03, 0.025}, Frequency::Quarterly, Actual365Fixed::make());
}

// The lower bound ignores both ways of allowing extrapolation, the argument and the curve's own
// flag, so each is tried. The dated query for 31 December names 1 October in its error because
// that day starts the quarter.
TEST(InflationTermStructure, DatesBeforeTheBaseDateFailEvenWithExtrapolation) {
    auto c = quarterly_curve();
    const Date before(31, Month::December, 2022);
    EXPECT_NO_THROW(c->check_inflation_range_date(BASE, false));
    const char* message = "date (2022-12-31) is before base date (2023-01-01)";
    EXPECT_CORE_ERROR(c->check_inflation_range_date(before, false), message);
    EXPECT_CORE_ERROR(c->check_inflation_range_date(before, true), message);
    c->enable_extrapolation();
    EXPECT_CORE_ERROR(c->check_inflation_range_date(before, false), message);
    // A dated query checks its period's first day.
    EXPECT_CORE_ERROR((void)c->zero_rate_date(before, true), "date (2022-10-01) is before base date (2023-01-01)");
}

TEST(InflationTermStructure, TimesBelowTheBaseTimeOrNaNFail) {
    auto c = quarterly_curve();
    // 1 January to 1 April 2023 is 90 days, so the base time is about -0.2466: that exact value is
    // accepted, and -0.25 lies just below it.
    const Real base_time = -90.0 / 365.0;
    EXPECT_EQ(c->zero_rate(base_time), 0.02);
    // NaN compares false with everything, so a plain "less than base time" test would let it
    // through. It has to be refused even when extrapolation is allowed.
    EXPECT_CORE_ERROR((void)c->zero_rate(std::nan(""), true), "time (NaN) is before base date");
    EXPECT_CORE_ERROR((void)c->zero_rate(-0.25, true), "time (-0.25) is before base date");
    c->enable_extrapolation();
    EXPECT_CORE_ERROR(c->check_inflation_range_time(std::nan(""), false), "time (NaN) is before base date");
}

TEST(InflationTermStructure, UpperBoundAppliesToThePeriodStartAndYieldsToExtrapolation) {
    auto c = quarterly_curve();
    const Date last(15, Month::June, 2024);
    EXPECT_EQ(c->max_date(), last);
    // 20 June belongs to the period starting 1 April, before the last node.
    EXPECT_NO_THROW((void)c->zero_rate_date(Date(20, Month::June, 2024)));
    EXPECT_CORE_ERROR((void)c->zero_rate_date(Date(1, Month::July, 2024)),
                      "date (2024-07-01) is past max curve date (2024-06-15)");
    EXPECT_NO_THROW((void)c->zero_rate_date(Date(1, Month::July, 2024), true));
    // 1 April 2023 to 15 June 2024 is 441 days, so max_time is 441 / 365, about 1.208. The bound
    // itself is still in range.
    const Real max_time = c->time_from_reference(last);
    EXPECT_CORE_ERROR((void)c->zero_rate(max_time + 0.5),
                      fmt("time ({}) is past max curve time ({})", max_time + 0.5, max_time));
    EXPECT_NO_THROW((void)c->zero_rate(max_time));
    c->enable_extrapolation();
    EXPECT_NO_THROW((void)c->zero_rate_date(Date(1, Month::July, 2024)));
    EXPECT_NO_THROW((void)c->zero_rate(max_time + 0.5));
}

TEST(InflationTermStructure, EveryDateOfAPeriodReadsThePeriodStart) {
    auto c = quarterly_curve();
    const Date april(1, Month::April, 2023);
    // 1 April is time 0, 90 of the 365 days between the first two nodes, so the rate is 0.02 +
    // 0.01 * 90 / 365, about 0.02247.
    const Real expected = c->zero_rate_impl(c->time_from_reference(april));
    EXPECT_EQ(c->zero_rate_date(april), expected);
    EXPECT_EQ(c->zero_rate_date(Date(30, Month::June, 2023)), expected);
    // Without this, a curve that answered with its base rate for both dates could pass the
    // equalities above.
    EXPECT_NE(expected, 0.02);
}

TEST(InflationTermStructure, SeasonalitySeesTheCallersDateAndOnlyDatedQueries) {
    auto c = quarterly_curve();
    auto s = std::make_shared<RecordingSeasonality>();
    c->set_seasonality(s);
    const Date june(30, Month::June, 2023);
    const Real plain = c->zero_rate_impl(c->time_from_reference(Date(1, Month::April, 2023)));
    // The rate is read at 1 April but the correction receives 30 June, so a seasonality can still
    // tell dates within one period apart.
    EXPECT_EQ(c->zero_rate_date(june), plain + 1.0);
    EXPECT_EQ(s->seen, june);
    EXPECT_TRUE(s->curve_readable);
    // Time-based queries are never corrected.
    EXPECT_EQ(c->zero_rate(c->time_from_reference(Date(1, Month::April, 2023))), plain);
}

TEST(InflationTermStructure, InstallingOrClearingASeasonalityNotifies) {
    auto c = quarterly_curve();
    Watch watch(c->observable());
    auto s = std::make_shared<RecordingSeasonality>();
    c->set_seasonality(s);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_TRUE(c->has_seasonality());
    EXPECT_EQ(c->seasonality(), s);
    c->set_seasonality(nullptr);
    EXPECT_EQ(watch.count(), 2);
    EXPECT_FALSE(c->has_seasonality());
    // Clearing a curve that has no seasonality still notifies: the count does not depend on the
    // value changing.
    c->set_seasonality(nullptr);
    EXPECT_EQ(watch.count(), 3);
}

TEST(InflationTermStructure, ARejectedSeasonalityLeavesTheCurveAsItWas) {
    auto c = quarterly_curve();
    Watch watch(c->observable());
    auto rejected = std::make_shared<RecordingSeasonality>(false);
    EXPECT_CORE_ERROR(c->set_seasonality(rejected), "Seasonality inconsistent with inflation term structure");
    EXPECT_TRUE(rejected->curve_readable);
    EXPECT_FALSE(c->has_seasonality());
    EXPECT_EQ(watch.count(), 0);

    auto good = std::make_shared<RecordingSeasonality>();
    c->set_seasonality(good);
    EXPECT_EQ(watch.count(), 1);
    // With good already in place, a refusal must restore that object rather than clear the curve.
    // The added 1 below shows it still corrects rates.
    EXPECT_CORE_ERROR(c->set_seasonality(rejected), "Seasonality inconsistent with inflation term structure");
    EXPECT_EQ(c->seasonality(), good);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(c->zero_rate_date(Date(1, Month::April, 2023)),
              c->zero_rate_impl(c->time_from_reference(Date(1, Month::April, 2023))) + 1.0);
}

TEST(InflationTermStructure, ARejectedSeasonalityFailsConstruction) {
    // Construction applies the same consistency check to the seasonality passed as the last
    // argument, so a refused one gives an error instead of a curve.
    EXPECT_CORE_ERROR((void)ZeroCurve::make(REF, {BASE, Date(1, Month::January, 2024)}, {0.02, 0.03},
                                            Frequency::Monthly, Actual365Fixed::make(),
                                            std::make_shared<RecordingSeasonality>(false)),
                      "Seasonality inconsistent with inflation term structure");
    auto accepted = ZeroCurve::make(REF, {BASE, Date(1, Month::January, 2024)}, {0.02, 0.03}, Frequency::Monthly,
                                    Actual365Fixed::make(), std::make_shared<RecordingSeasonality>());
    EXPECT_TRUE(accepted->has_seasonality());
}

TEST(InflationTermStructure, BaseRateOnlyOnYearOnYearCurves) {
    auto zero = quarterly_curve();
    EXPECT_CORE_ERROR((void)zero->base_rate(), "base rate not available");
    auto yoy = YoYCurve::make(REF, {BASE, Date(1, Month::January, 2024)}, {0.021, 0.03}, Frequency::Monthly,
                              Actual365Fixed::make());
    EXPECT_EQ(yoy->base_rate(), 0.021);
    EXPECT_EQ(yoy->base_date(), BASE);
    EXPECT_EQ(yoy->frequency(), Frequency::Monthly);
    auto s = std::make_shared<RecordingSeasonality>();
    yoy->set_seasonality(s);
    // With monthly periods 10 March reads the rate of 1 March, 31 days before the reference date:
    // a negative time, but above the base time.
    const Date d(10, Month::March, 2023);
    EXPECT_EQ(yoy->yoy_rate_date(d), yoy->yoy_rate_impl(yoy->time_from_reference(Date(1, Month::March, 2023))) + 1.0);
    EXPECT_EQ(s->seen, d);
    // The seasonality is still installed here, so equality shows that time-based year-on-year
    // rates stay uncorrected too.
    EXPECT_EQ(yoy->yoy_rate(0.0), yoy->yoy_rate_impl(0.0));
}

}  // namespace
}  // namespace inflation_term_structure_test
}  // namespace orvane
