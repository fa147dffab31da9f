/*
 * Checks Simpson integration by repeated halving: how many integrand calls it makes, when it may
 * first stop, its accuracy on smooth functions, and the error raised when the iteration limit runs
 * out. Convergence is not accepted before a minimum number of refinements, even for an integrand
 * that Simpson's rule integrates exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/math/integrals/simpson_integral.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(SimpsonIntegral, ExactForCubicsAtTheFirstAllowedCheck) {
    int calls = 0;
    auto square = [&calls](Real x) {
        ++calls;
        return x * x;
    };
    EXPECT_NEAR(SimpsonIntegral(1e-10, 100).integrate(square, 0.0, 1.0), 1.0 / 3.0, 1e-16);
    // 2 end points, then 1 + 2 + ... + 32 midpoints over six refinements
    EXPECT_EQ(calls, 2 + 63);
    EXPECT_CORE_ERROR((void)SimpsonIntegral(1e-10, 6).integrate(square, 0.0, 1.0),
                      "Simpson integration did not converge within 6 iterations");
    EXPECT_CORE_ERROR((void)SimpsonIntegral(1e-10, 0).integrate(square, 0.0, 1.0),
                      "Simpson integration did not converge within 0 iterations");
    // Stopping at the sixth refinement needs a limit above 6: a limit of 6 fails even though the
    // result is already exact, and 7 is the smallest that works.
    EXPECT_NO_THROW((void)SimpsonIntegral(1e-10, 7).integrate(square, 0.0, 1.0));
}

TEST(SimpsonIntegral, ConvergesOnSmoothIntegrands) {
    const SimpsonIntegral simpson(1e-12, 30);
    EXPECT_NEAR(simpson.integrate([](Real x) { return std::sin(x); }, 0.0, std::numbers::pi), 2.0, 1e-11);
    EXPECT_NEAR(simpson.integrate([](Real x) { return std::exp(-x * x); }, -3.0, 3.0),
                std::sqrt(std::numbers::pi) * std::erf(3.0), 1e-11);
}

TEST(SimpsonIntegral, ANaNIntegrandNeverConverges) {
    // The NaN sits on the lower end point, which is part of every refinement's sum, so no later
    // estimate can shed it and no convergence comparison becomes true.
    auto bad = [](Real x) { return x == 0.0 ? std::nan("") : 1.0; };
    EXPECT_CORE_ERROR((void)SimpsonIntegral(1e-10, 20).integrate(bad, 0.0, 1.0),
                      "Simpson integration did not converge within 20 iterations");
}

}  // namespace
}  // namespace orvane
