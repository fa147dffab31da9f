#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/patterns/handle.hpp"
#include "core/termstructures/volatility/black_variance_curve.hpp"
#include "core/termstructures/volatility/local_vol_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

// The allocation counter of the test binary (replacement operator new).
namespace orvane::opt::global_test {
std::size_t allocation_count() noexcept;
}

namespace orvane {
namespace local_vol_curve_test {

using termstructure_testing::Watch;
const Date LV_REF(15, Month::June, 2024);
const Date LV_Y1 = LV_REF + 365;
const Date LV_Y2 = LV_REF + 730;

std::shared_ptr<BlackVarianceCurve> variance_curve(const std::vector<Date>& dates, const std::vector<Real>& vols,
                                                   BlackVolTimeExtrapolation rule =
                                                       BlackVolTimeExtrapolation::FlatVolatility) {
    return BlackVarianceCurve::with_interpolator(LV_REF, dates, vols, Actual365Fixed::make(), false, rule);
}

std::shared_ptr<LocalVolCurve> local(std::shared_ptr<BlackVarianceCurve> curve) {
    return LocalVolCurve::make(Handle<BlackVarianceCurve>(std::move(curve)));
}

TEST(LocalVolCurve, ForwardRateOfTotalVariance) {
    // Variances 0.04 at 1y and 0.18 at 2y: 0.14 per year between them.
    const auto lv = local(variance_curve({LV_Y1, LV_Y2}, {0.2, 0.3}));
    for (const Real s : {0.01, 1.0, 250.0}) {
        SCOPED_TRACE(s);
        EXPECT_NEAR(lv->local_vol(1.5, s), std::sqrt(0.14), 1e-12);
        EXPECT_NEAR(lv->local_vol(0.5, s), 0.2, 1e-12);
    }
    EXPECT_NEAR(lv->local_vol_date(LV_REF + 547, 1.0), std::sqrt(0.14), 1e-12);
    // Past the last date: the range check, or the curve's rule (the last
    // volatility held flat) when extrapolating.
    EXPECT_CORE_ERROR((void)lv->local_vol(2.5, 1.0), "time (2.5) is past max curve time (2)");
    EXPECT_NEAR(lv->local_vol(2.5, 1.0, true), 0.3, 1e-12);
    // The step from the last node time crosses it: extrapolation is forced
    // on the curve.
    EXPECT_NEAR(lv->local_vol(2.0, 1.0), 0.3, 1e-12);
}

TEST(LocalVolCurve, FlatCurveStaysFlatAcrossItsNode) {
    const auto lv = local(variance_curve({LV_Y1}, {0.2}));
    EXPECT_NEAR(lv->local_vol(0.5, 1.0), 0.2, 1e-12);
    // Half a day before the node the one-day step crosses it.
    EXPECT_NEAR(lv->local_vol(1.0 - 1.0 / 730.0, 1.0), 0.2, 1e-12);
    EXPECT_NEAR(lv->local_vol(0.0, 1.0), 0.2, 1e-12);
}

TEST(LocalVolCurve, DecreasingVarianceGivesNoVolatility) {
    const auto lv = local(variance_curve({LV_Y1, LV_Y2}, {0.3, 0.2}));
    EXPECT_NEAR(lv->local_vol(0.5, 1.0), 0.3, 1e-12);
    try {
        (void)lv->local_vol(1.5, 1.0);
        ADD_FAILURE() << "expected a CoreError";
    } catch (const CoreError& e) {
        EXPECT_EQ(e.message(), "volatility (NaN) must be finite");
        EXPECT_NE(std::string_view(e.file()).find("local_vol_term_structure"), std::string_view::npos) << e.file();
    }
}

TEST(LocalVolCurve, CurveErrorsPassThrough) {
    const auto lv = local(variance_curve({LV_Y1, LV_Y2}, {0.2, 0.3}, BlackVolTimeExtrapolation::UseInterpolator));
    EXPECT_NEAR(lv->local_vol(1.5, 1.0), std::sqrt(0.14), 1e-12);
    // Within the range, but the step reaches past the last node.
    EXPECT_CORE_ERROR((void)lv->local_vol(2.0 - 1e-4, 1.0),
                      "UseInterpolator time extrapolation needs an extrapolating interpolation, which the "
                      "interpolation layer does not expose yet");
}

TEST(LocalVolCurve, AnswersWithTheCurvesAxis) {
    const auto curve = variance_curve({LV_Y1, LV_Y2}, {0.2, 0.3});
    const auto lv = local(curve);
    EXPECT_EQ(lv->reference_date(), LV_REF);
    EXPECT_EQ(lv->max_date(), LV_Y2);
    EXPECT_EQ(lv->max_time(), 2.0);
    EXPECT_EQ(lv->time_from_reference(LV_Y1), 1.0);
    ASSERT_TRUE(lv->day_counter().has_value());
    EXPECT_EQ(lv->day_counter()->name(), "Actual/365 (Fixed)");
    EXPECT_FALSE(lv->calendar().has_value());
    EXPECT_EQ(lv->business_day_convention(), BusinessDayConvention::Following);
    EXPECT_EQ(lv->min_strike(), -MAX_REAL);
    EXPECT_EQ(lv->max_strike(), MAX_REAL);
    EXPECT_CORE_ERROR((void)lv->option_date_from_tenor(Period(1, TimeUnit::Months)),
                      "no calendar provided for this volatility term structure");
    // The extrapolation flags are separate.
    curve->enable_extrapolation();
    EXPECT_FALSE(lv->allows_extrapolation());
    EXPECT_CORE_ERROR((void)lv->local_vol(2.5, 1.0), "time (2.5) is past max curve time (2)");
    curve->disable_extrapolation();
    lv->enable_extrapolation();
    EXPECT_FALSE(curve->allows_extrapolation());
    EXPECT_NEAR(lv->local_vol(2.5, 1.0), 0.3, 1e-12);
}

TEST(LocalVolCurve, EmptyHandle) {
    const RelinkableHandle<BlackVarianceCurve> handle;
    const auto lv = LocalVolCurve::make(handle);
    // The structure answers without failing where it can.
    EXPECT_EQ(lv->max_date(), Date());
    EXPECT_FALSE(lv->day_counter().has_value());
    EXPECT_FALSE(lv->calendar().has_value());
    EXPECT_EQ(lv->business_day_convention(), BusinessDayConvention::Following);
    const char* empty = "empty Handle cannot be dereferenced";
    EXPECT_CORE_ERROR((void)lv->reference_date(), empty);
    EXPECT_CORE_ERROR((void)lv->time_from_reference(LV_Y1), empty);
    EXPECT_CORE_ERROR((void)lv->max_time(), empty);
    EXPECT_CORE_ERROR((void)lv->local_vol(0.5, 1.0), empty);
    EXPECT_CORE_ERROR((void)lv->local_vol(0.5, 1.0, true), empty);
    EXPECT_CORE_ERROR((void)lv->local_vol_date(LV_Y1, 1.0), empty);
    // The negative-time and strike checks still come first.
    EXPECT_CORE_ERROR((void)lv->local_vol(-1.0, 1.0), "negative time (-1) given");

    // Linking the handle notifies the structure's observers; the next query
    // reads the new curve.
    const Watch watch(lv->observable());
    handle.link_to(variance_curve({LV_Y1}, {0.2}));
    EXPECT_EQ(watch.count(), 1);
    EXPECT_NEAR(lv->local_vol(0.5, 1.0), 0.2, 1e-12);
    handle.link_to(variance_curve({LV_Y1, LV_Y2}, {0.2, 0.3}));
    EXPECT_EQ(watch.count(), 2);
    EXPECT_NEAR(lv->local_vol(1.5, 1.0), std::sqrt(0.14), 1e-12);
    EXPECT_EQ(lv->max_date(), LV_Y2);
}

// The queries of the engines' inner loops allocate nothing.
TEST(LocalVolCurve, QueriesAllocateNothing) {
    const auto lv = local(variance_curve({LV_Y1, LV_Y2}, {0.2, 0.3}));
    Real sum = 0.0;
    const std::size_t start = opt::global_test::allocation_count();
    for (int i = 0; i < 100; ++i) {
        sum += lv->local_vol(0.025 * i, 1.0, true);
        sum += lv->local_vol_date(LV_REF + i, 1.0);
    }
    EXPECT_EQ(opt::global_test::allocation_count() - start, 0u);
    EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace local_vol_curve_test
}  // namespace orvane
