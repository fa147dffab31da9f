/*
 * Checks a yield curve built from dated zero rates: how quoted rates are turned into continuous
 * yields, how they are read back at and between the nodes, how the curve continues past its last
 * date, and which inputs it refuses. The tests build on one set of four dates and rates, so the
 * node times under Actual/365 are 0, 1, 2 and 5 years. Linear interpolation carries the
 * hand-worked figures; the cubic variant is checked at the nodes and for consistency between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/termstructures/yield/zero_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace zero_curve_test {

const Date ZC_REF(15, Month::March, 2024);
std::vector<Date> zc_dates() { return {ZC_REF, ZC_REF + 365, ZC_REF + 730, ZC_REF + 1825}; }
const std::vector<Real> ZC_RATES{0.05, 0.04, 0.045, 0.05};

}  // namespace zero_curve_test

namespace {

using termstructure_testing::CONT;
using termstructure_testing::NOFREQ;
using zero_curve_test::ZC_RATES;
using zero_curve_test::ZC_REF;
using zero_curve_test::zc_dates;
using LinearZero = InterpolatedZeroCurve<Linear>;
using CubicZero = InterpolatedZeroCurve<Cubic>;

TEST(InterpolatedZeroCurve, SimpleRatesAreStoredAsContinuousYields) {
    auto c = LinearZero::with_compounding(zc_dates(), ZC_RATES, Actual365Fixed::make(), std::nullopt,
                                          Compounding::Simple, NOFREQ);
    const auto z = c->zero_yields();
    EXPECT_EQ(z[0], 0.04999657565517335);  // over one day: 365 log(1 + 0.05/365)
    const Real t[] = {0.0, 1.0, 2.0, 5.0};
    // Simple growth 1 + r t is equated with exp(z t), so z = log(1 + r t) / t: at two years
    // log(1.09) / 2 = 0.04309. The loop starts at 1 because the formula divides by zero at the
    // first node.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_NEAR(z[i], std::log(1.0 + ZC_RATES[i] * t[i]) / t[i], 1e-16) << i;
}

TEST(InterpolatedZeroCurve, AnnualRatesAreStoredAsContinuousYields) {
    auto c = LinearZero::with_compounding(zc_dates(), ZC_RATES, Actual365Fixed::make(), std::nullopt,
                                          Compounding::Compounded, Frequency::Annual);
    // The first node goes through a 365th root: a few hundred ulps of the rate.
    EXPECT_NEAR(c->zero_yields()[0], std::log(1.0 + ZC_RATES[0]), 1e-12);
    // With annual compounding the time cancels out, log((1 + r)^t) / t = log(1 + r), so 0.04
    // becomes 0.03922 whatever the node.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_NEAR(c->zero_yields()[i], std::log(1.0 + ZC_RATES[i]), 1e-15) << i;
    EXPECT_CORE_ERROR((void)LinearZero::with_compounding(zc_dates(), ZC_RATES, Actual365Fixed::make(), std::nullopt,
                                                         Compounding::Compounded, NOFREQ),
                      "frequency not allowed for this interest rate");
}

TEST(InterpolatedZeroCurve, ContinuousRatesComeBackAtTheNodes) {
    for (const bool cubic : {false, true}) {
        std::shared_ptr<YieldTermStructure> c;
        if (cubic)
            c = CubicZero::with_compounding(zc_dates(), ZC_RATES, Actual365Fixed::make(), std::nullopt, CONT,
                                            Frequency::Annual);  // the frequency is ignored
        else
            c = LinearZero::with_compounding(zc_dates(), ZC_RATES, Actual365Fixed::make(), std::nullopt, CONT,
                                             NOFREQ);
        const Real t[] = {0.0, 1.0, 2.0, 5.0};
        for (std::size_t i = 1; i < 4; ++i)
            EXPECT_NEAR(c->zero_rate(t[i], CONT, NOFREQ).rate(), ZC_RATES[i], 1e-15) << cubic << i;
        EXPECT_EQ(c->discount(0.0), 1.0);
        // Halfway between the 1 and 2 year nodes the linear yield is (0.04 + 0.045) / 2 = 0.0425.
        // The cubic yield there has no such simple value, so that case only checks that discount
        // and zero_rate agree.
        EXPECT_NEAR(c->discount(1.5), std::exp(-(cubic ? c->zero_rate(1.5, CONT, NOFREQ).rate() : 0.0425) * 1.5),
                    1e-15);
        EXPECT_EQ(c->as_any(), nullptr);
        EXPECT_EQ(c->max_date(), ZC_REF + 1825);
        EXPECT_EQ(c->reference_date(), ZC_REF);
    }
}

TEST(InterpolatedZeroCurve, ExtrapolatesWithTheLastForward) {
    auto c = LinearZero::with_compounding(zc_dates(), ZC_RATES, Actual365Fixed::make(), std::nullopt, CONT, NOFREQ);
    // Last segment: z(t) = 0.045 + (t - 2) 0.005 / 3, so f_T = z_T + T z'(T).
    const Real f_last = 0.05 + 5.0 * (0.005 / 3.0);
    // Ranges near and far give the same 0.058333, as the forward stays flat past 5 years.
    EXPECT_NEAR(c->forward_rate(6.0, 7.0, CONT, NOFREQ, true).rate(), f_last, 1e-13);
    EXPECT_NEAR(c->forward_rate(30.0, 40.0, CONT, NOFREQ, true).rate(), f_last, 1e-13);
    // The flat forward continues from the last node's exponent: 5 * 0.05 + 3 * 0.058333 = 0.425.
    EXPECT_NEAR(c->discount(8.0, true), std::exp(-(5.0 * 0.05 + 3.0 * f_last)), 1e-15);
    // The zero yield tends to the last forward.
    EXPECT_NEAR(c->zero_rate(1000.0, CONT, NOFREQ, true).rate(), f_last, 1e-4);
    EXPECT_CORE_ERROR((void)c->discount(6.0), "time (6) is past max curve time (5)");
}

TEST(InterpolatedZeroCurve, ConstructionRefusals) {
    const DayCounter dc = Actual365Fixed::make();
    EXPECT_CORE_ERROR((void)LinearZero::with_compounding({ZC_REF}, {0.05}, dc, std::nullopt, CONT, NOFREQ),
                      "not enough input dates given");
    EXPECT_CORE_ERROR((void)LinearZero::with_compounding(zc_dates(), {0.05}, dc, std::nullopt, CONT, NOFREQ),
                      "dates/data count mismatch");
    // Both the date order and the missing frequency are wrong here; the date message shows that
    // the order is checked before rates are converted.
    EXPECT_CORE_ERROR((void)LinearZero::with_compounding({ZC_REF + 3, ZC_REF}, {0.05, 0.05}, dc, std::nullopt,
                                                         Compounding::Compounded, NOFREQ),
                      "dates not sorted: 2024-03-15 passed after 2024-03-18");
}

}  // namespace
}  // namespace orvane
