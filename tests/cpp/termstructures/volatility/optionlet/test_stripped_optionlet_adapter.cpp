/*
 * Checks the adapter that turns a stripper's rows of optionlet volatilities into a surface
 * readable at any time and strike in its range. A read interpolates linearly in strike within the
 * rows and then linearly in time between them, while a smile section is a cubic through the same
 * strikes. The adapter takes its reference date and its last date from the stripper's side, so it
 * follows quote and evaluation date changes. Most tests compare its answers with the rows of the
 * stripper beneath it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/termstructures/volatility/optionlet/optionlet_cubic_smile.hpp"
#include "core/termstructures/volatility/optionlet/stripped_optionlet_adapter.hpp"
#include "tests/cpp/cashflows/coupon_test_market.hpp"
#include "tests/cpp/termstructures/volatility/optionlet/stripping_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::opt::global_test {
// The count keeps running across the program, so only the difference between two readings says
// anything.
std::size_t allocation_count() noexcept;
}

namespace orvane {
namespace stripped_optionlet_adapter_test {

using namespace stripping_test;

// Joins a smile-quoted market to a stripper and an adapter built on that same stripper, so a test
// can read the raw rows and the interpolated values side by side, or move a quote and see both
// change.
struct Adapted : Strip {
    // This member hides the base class function of the same name, which is why the constructor has
    // to call Strip::stripper() with its qualifier.
    std::shared_ptr<OptionletStripper1> stripper;
    std::shared_ptr<StrippedOptionletAdapter> adapter;
    Adapted() {
        set(smile());
        stripper = Strip::stripper();
        adapter = StrippedOptionletAdapter::make(stripper, m.settings);
    }
};

TEST(StrippedOptionletAdapter, ConstructionNeedsAMovingSurface) {
    const Market m;
    Matrix vols = Matrix::with_size(2, 2);
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = 0; j < 2; ++j) vols(i, j) = 0.2;
    // A surface with a fixed reference date has no settlement days to give. The stripper accepts
    // it, so the error must come from building the adapter.
    const auto fixed = CapFloorTermVolSurface::with_reference_date_from_matrix(
        m.today, Target::make(), BusinessDayConvention::Following, {years(1), years(2)}, {0.01, 0.02}, vols,
        Actual365Fixed::make());
    const auto stripper = OptionletStripper1::make_with_options(fixed, m.index, Handle<YieldTermStructure>(), 100,
                                                                VolatilityType::ShiftedLognormal, std::nullopt, {},
                                                                1e-6, 0.0);
    EXPECT_CORE_ERROR((void)StrippedOptionletAdapter::make(stripper, m.settings),
                      "settlement days not provided for this instance");
}

TEST(StrippedOptionletAdapter, LinearInStrikeThenInTime) {
    const Adapted a;
    const std::vector<Real> times = a.stripper->optionlet_fixing_times();
    const auto row = [&](std::size_t i) { return a.stripper->optionlet_volatilities(i); };
    // First, an inner and the last row: at a fixing time and a grid strike, interpolation must
    // give back the stored volatility.
    for (const std::size_t i : {0u, 5u, 18u})
        for (std::size_t j = 0; j < strikes().size(); ++j) {
            SCOPED_TRACE(i);
            SCOPED_TRACE(j);
            EXPECT_NEAR(a.adapter->volatility(times[i], strikes()[j]), row(i)[j], 1e-15);
        }
    // The strike 0.0275 is midway between 0.025 and 0.03, strikes 1 and 2, so the result is their
    // plain average. The next check does the same in time, halfway between rows 3 and 4.
    EXPECT_NEAR(a.adapter->volatility(times[5], 0.0275), 0.5 * (row(5)[1] + row(5)[2]), 1e-15);
    const Real mid = 0.5 * (times[3] + times[4]);
    EXPECT_NEAR(a.adapter->volatility(mid, 0.03), 0.5 * (row(3)[2] + row(4)[2]), 1e-15);
    // Before the first fixing time the first segment continues.
    const Real slope = (row(1)[2] - row(0)[2]) / (times[1] - times[0]);
    // No extrapolation flag is passed: times ahead of the first fixing are accepted as they are,
    // and the line through rows 0 and 1 is carried back to 0.1.
    EXPECT_NEAR(a.adapter->volatility(0.1, 0.03), row(0)[2] + (0.1 - times[0]) * slope, 1e-14);
    // Beyond row 0's strikes only with extrapolation, continuing the end segment.
    EXPECT_CORE_ERROR((void)a.adapter->volatility(times[5], 0.06),
                      "strike (0.06) is outside the curve domain [0.02,0.05]");
    // The last segment runs from 0.04 to 0.05, so 0.06 is one more step of equal width: v4 + (v4 -
    // v3) = 2 * v4 - v3.
    EXPECT_NEAR(a.adapter->volatility(times[5], 0.06, true), 2.0 * row(5)[4] - row(5)[3], 1e-14);
    EXPECT_EQ(a.adapter->volatility_type(), VolatilityType::ShiftedLognormal);
    EXPECT_EQ(a.adapter->displacement(), 0.0);
    EXPECT_EQ(a.adapter->business_day_convention(), BusinessDayConvention::Following);
}

TEST(StrippedOptionletAdapter, RangeEndsAtTheLastFixingDate) {
    const Adapted a;
    const Date last = a.stripper->optionlet_fixing_dates().back();
    // The range stops at the last fixing, not at the last optionlet's payment, because the rows
    // are placed at fixing times.
    EXPECT_EQ(a.adapter->max_date(), last);
    EXPECT_EQ(a.adapter->max_time(), a.adapter->time_from_reference(last));
    EXPECT_NO_THROW((void)a.adapter->volatility_date(last, 0.03));
    EXPECT_CORE_ERROR((void)a.adapter->volatility_date(last + 1, 0.03),
                      fmt("date ({}) is past max curve date ({})", last + 1, last));
    EXPECT_NO_THROW((void)a.adapter->volatility_date(last + 1, 0.03, true));
    // Extrapolation opens the far end of the range only; a date before the reference date fails
    // even with the flag set.
    EXPECT_CORE_ERROR((void)a.adapter->volatility_date(a.m.today - 1, 0.03, true),
                      "date (2024-01-09) before reference date (2024-01-10)");
    // This switch lives on the adapter and has the effect of the per-call flag for later reads. It
    // works on a const fixture because constness does not pass through the shared pointer.
    a.adapter->enable_extrapolation();
    EXPECT_NO_THROW((void)a.adapter->volatility_date(last + 1, 0.03));
    a.adapter->disable_extrapolation();
}

TEST(StrippedOptionletAdapter, OneRowCannotBeInterpolatedInTime) {
    const Market m;
    const auto surface = m.flat_surface({months(3), months(6)}, {0.02, 0.03}, 0.2);
    const auto stripper = OptionletStripper1::make_with_options(surface, m.index, Handle<YieldTermStructure>(), 100,
                                                                VolatilityType::ShiftedLognormal, months(3), {}, 1e-8,
                                                                0.0);
    // Two cap maturities, 3M and 6M, with a 3M optionlet tenor leave a single row, and the test
    // depends on exactly that.
    ASSERT_EQ(stripper->optionlet_maturities(), 1u);
    const auto adapter = StrippedOptionletAdapter::make(stripper, m.settings);
    for (const Real t : {0.1, 0.3}) {
        SCOPED_TRACE(t);
        // Building the adapter on one row succeeds; the read fails, and allowing extrapolation
        // does not help, because one point in time defines no line.
        EXPECT_CORE_ERROR((void)adapter->volatility(t, 0.025, true), "linear interpolation needs at least 2 points, got 1");
    }
}

TEST(StrippedOptionletAdapter, FollowsTheStripperAndTheEvaluationDate) {
    Adapted a;
    const auto counter = make_shared_cell<coupon_test::Counter>();
    a.adapter->observable().register_observer(counter);
    const Real t = a.stripper->optionlet_fixing_times()[18];
    const Real before = a.adapter->volatility(t, 0.03);
    a.quotes[3][2]->set_value(0.25);
    EXPECT_GE(counter->borrow()->count, 1);
    // The adapter must drop its old values after the quote moves; serving the earlier rows would
    // return the volatility read before.
    EXPECT_GT(a.adapter->volatility(t, 0.03), before + 0.01);

    // Earlier notifications are already in the counter, so the evaluation date change is measured
    // against this value.
    const int seen = counter->borrow()->count;
    const Date later(10, Month::April, 2024);
    a.m.settings->set_evaluation_date(later);
    EXPECT_GT(counter->borrow()->count, seen);
    // The settlement lag is zero and 10 April 2024 is a Wednesday, so the reference date lands on
    // the new evaluation date unshifted.
    EXPECT_EQ(a.adapter->reference_date(), later);
    EXPECT_EQ(a.adapter->max_date(), a.stripper->optionlet_fixing_dates().back());
}

TEST(StrippedOptionletAdapter, CalculatedQueriesAllocateNothing) {
    const Adapted a;
    // The date is copied out up front because the getter returns a whole vector, which would
    // allocate if called inside the counted loop.
    const Date fixing = a.stripper->optionlet_fixing_dates()[7];
    (void)a.adapter->volatility(1.3, 0.027);
    // Counting starts after one read has made the adapter calculate, since that first read may
    // allocate while it strips and builds its rows.
    const std::size_t start = opt::global_test::allocation_count();
    Real sum = 0.0;
    for (int i = 0; i < 200; ++i) {
        // Times run from 0.5 to 4.48 and strikes from 0.021 to 0.0409, so the reads move through
        // many segments yet stay inside the range and raise no error. Summing keeps the results in
        // use.
        sum += a.adapter->volatility(0.5 + 0.02 * i, 0.021 + 0.0001 * i);
        sum += a.adapter->black_variance_date(fixing, 0.03);
    }
    EXPECT_EQ(opt::global_test::allocation_count() - start, 0u);
    EXPECT_GT(sum, 0.0);
}

TEST(StrippedOptionletAdapter, SmileSectionIsTheCubicSmileThroughRowZeroStrikes) {
    const Adapted a;
    const Real t = 2.2;
    const auto section = a.adapter->smile_section(t);
    // The cast on a raw pointer gives null if the section has another type, and the assertion then
    // stops the test.
    const auto* cubic = dynamic_cast<const OptionletCubicSmile*>(section.get());
    ASSERT_NE(cubic, nullptr);
    EXPECT_EQ(section->exercise_time(), t);
    // Cubic and linear interpolation must agree at the nodes but can differ between them, so just
    // the grid strikes are compared.
    for (const Real k : strikes()) EXPECT_NEAR(section->volatility(k), a.adapter->volatility(t, k), 1e-15);
    EXPECT_EQ(section->min_strike(), 0.02);
    EXPECT_EQ(section->max_strike(), 0.05);
    // A smile needs a positive exercise time, and the extrapolation flag does not lift that rule.
    EXPECT_CORE_ERROR((void)a.adapter->smile_section(0.0, true), "smile exercise time must be positive");
}

}  // namespace stripped_optionlet_adapter_test
}  // namespace orvane
