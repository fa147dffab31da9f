/*
 * Checks how the ISDA engine's integration dates are gathered from a discount curve and a credit
 * curve. The helpers build handles to flat or interpolated curves, and each test passes a pair to
 * isda_node_grid, then compares the dates or the error. Pillars are taken from curves whose
 * forward or hazard rates are constant between them; other interpolations are refused. The
 * maturity is used only when neither curve has pillars.
 */
#include "core/pricingengines/credit/isda_node_grid.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/credit/flat_hazard_rate.hpp"
#include "core/termstructures/credit/interpolated_default_density_curve.hpp"
#include "core/termstructures/credit/interpolated_hazard_rate_curve.hpp"
#include "core/termstructures/credit/piecewise_default_curve.hpp"
#include "core/termstructures/yield/discount_curve.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/termstructures/yield/forward_curve.hpp"
#include "core/termstructures/yield/zero_curve.hpp"
#include "core/time/compounding.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace isda_node_grid_test {
namespace {

const Date kToday(15, Month::February, 2024);
const Date kOneYear(17, Month::February, 2025);
const Date kTwoYears(16, Month::February, 2026);
const Date kThreeYears(15, Month::February, 2027);
const Date kMaturity(20, Month::March, 2029);

Handle<YieldTermStructure> flat_discount() {
    return Handle<YieldTermStructure>(
        FlatForward::with_rate(kToday, 0.03, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
}
Handle<DefaultProbabilityTermStructure> flat_credit() {
    return Handle<DefaultProbabilityTermStructure>(FlatHazardRate::with_rate(kToday, Actual365Fixed::make(), 0.02));
}
Handle<DefaultProbabilityTermStructure> hazard_nodes(std::vector<Date> dates) {
    // Sized from the dates before they are moved away below. Equal rates are enough because the
    // grid depends on the dates.
    std::vector<Real> rates(dates.size(), 0.02);
    return Handle<DefaultProbabilityTermStructure>(InterpolatedHazardRateCurve<BackwardFlat>::with_calendar(
        std::move(dates), std::move(rates), Actual365Fixed::make(), std::nullopt));
}

TEST(IsdaNodeGrid, TwoFlatCurvesGiveTheMaturityAlone) {
    // A flat curve has no pillars to contribute, so one interval up to the maturity covers
    // everything.
    EXPECT_EQ(isda_node_grid(flat_discount(), flat_credit(), kMaturity), std::vector<Date>{kMaturity});
}

TEST(IsdaNodeGrid, UnitesBothCurvesPillarsAscendingAndOnce) {
    // Log-linear discount factors mean a constant forward rate between pillars, which is what the
    // grid needs.
    const Handle<YieldTermStructure> discount(InterpolatedDiscountCurve<LogLinear>::make(
        {kToday, kTwoYears, kThreeYears}, {1.0, 0.95, 0.9}, Actual365Fixed::make(), std::nullopt));
    const auto credit = hazard_nodes({kToday, kOneYear, kTwoYears});
    // Today and the two-year date are on both curves but appear once. The last date is in 2027 and
    // the 2029 maturity is not added, so a caller has to cover the stretch after the last node
    // itself.
    EXPECT_EQ(isda_node_grid(discount, credit, kMaturity),
              (std::vector<Date>{kToday, kOneYear, kTwoYears, kThreeYears}));

    const Handle<YieldTermStructure> forwards(InterpolatedForwardCurve<BackwardFlat>::with_calendar(
        {kToday, kThreeYears}, {0.03, 0.03}, Actual365Fixed::make(), std::nullopt));
    // The flat credit curve adds nothing, leaving the forward curve's own pillars, again without
    // the maturity.
    EXPECT_EQ(isda_node_grid(forwards, flat_credit(), kMaturity), (std::vector<Date>{kToday, kThreeYears}));
}

TEST(IsdaNodeGrid, RefusesCurvesThatAreNotFlatBetweenPillars) {
    // Both pillars have the same 3% rate, so the refusal follows from the kind of interpolation
    // and not from the values.
    const Handle<YieldTermStructure> zeros(InterpolatedZeroCurve<Linear>::with_compounding(
        {kToday, kThreeYears}, {0.03, 0.03}, Actual365Fixed::make(), std::nullopt, Compounding::Continuous,
        Frequency::Annual));
    EXPECT_CORE_ERROR((void)isda_node_grid(zeros, flat_credit(), kMaturity),
                      "Yield curve must be flat forward interpolated");

    const Handle<DefaultProbabilityTermStructure> densities(InterpolatedDefaultDensityCurve<Linear>::with_calendar(
        {kToday, kThreeYears}, {0.02, 0.02}, Actual365Fixed::make(), std::nullopt));
    // The discount curve is acceptable here, so the credit curve alone causes the error.
    EXPECT_CORE_ERROR((void)isda_node_grid(flat_discount(), densities, kMaturity),
                      "Credit curve must be flat forward interpolated");
}

TEST(IsdaNodeGrid, EmptyHandlesAndCurveErrorsPassThrough) {
    EXPECT_CORE_ERROR((void)isda_node_grid(Handle<YieldTermStructure>(), flat_credit(), kMaturity),
                      "empty Handle cannot be dereferenced");
    EXPECT_CORE_ERROR((void)isda_node_grid(flat_discount(), Handle<DefaultProbabilityTermStructure>(), kMaturity),
                      "empty Handle cannot be dereferenced");
    // A hazard quote without a value fails the probe at time 0.
    const Handle<DefaultProbabilityTermStructure> unset(
        FlatHazardRate::make(kToday, Handle<Quote>(SimpleQuote::make()), Actual365Fixed::make()));
    // Only the error type is checked, as the message comes from the curve and not from the grid.
    EXPECT_THROW((void)isda_node_grid(flat_discount(), unset, kMaturity), CoreError);
}

}  // namespace
}  // namespace isda_node_grid_test
}  // namespace orvane
