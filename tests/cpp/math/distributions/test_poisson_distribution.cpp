/*
 * Checks the Poisson quantile, the smallest count whose cumulative probability reaches the given
 * uniform, for a small and a larger mean. It then checks the refusals: uniforms outside [0, 1),
 * and a mean so large that the summation cannot start.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/distributions/inverse_cumulative.hpp"
#include "core/math/distributions/poisson_distribution.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

static_assert(FallibleInverseCumulative<InverseCumulativePoisson>);

TEST(InverseCumulativePoisson, QuantilesForUnitMean) {
    const InverseCumulativePoisson poisson(1.0);
    // P(K <= 0) = 0.3679, P(K <= 1) = 0.7358, P(K <= 2) = 0.9197
    struct Case {
        Real u, k;
    } cases[] = {
        {0.0, 0.0}, {1e-300, 0.0}, {0.3, 0.0}, {std::exp(-1.0), 0.0}, {0.5, 1.0}, {0.9, 2.0}, {0.95, 3.0},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The row with u = exp(-1) sits exactly on P(K <= 0) and must stay at 0, so a tie goes to
        // the lower count. u = 0.95 exceeds P(K <= 2) = 0.9197 and moves on to 3.
        EXPECT_EQ(poisson.try_evaluate(c.u), c.k) << c.u;
    }
}

TEST(InverseCumulativePoisson, LargerMean) {
    const InverseCumulativePoisson poisson(10.0);
    // median of Poisson(10) is 10; P(K <= 9) = 0.4579, P(K <= 10) = 0.5830
    EXPECT_EQ(poisson.try_evaluate(0.5), 10.0);
    EXPECT_EQ(poisson.try_evaluate(0.45), 9.0);
}

TEST(InverseCumulativePoisson, Failures) {
    const InverseCumulativePoisson poisson(1.0);
    // The interval is half open: 0 is a valid uniform, 1 is not.
    for (Real u : {1.0, -0.1, std::nan("")})
        EXPECT_CORE_ERROR((void)poisson.try_evaluate(u), "Poisson uniform must lie in [0, 1)");
    // exp(-800) underflows to 0: the sum never grows
    const InverseCumulativePoisson huge(800.0);
    EXPECT_CORE_ERROR((void)huge.try_evaluate(0.5),
                      "Poisson quantile cannot resolve p=0.5 (too close to 1) for lambda=800");
    // A sum stuck at 0 already reaches u = 0, so this uniform still has an answer.
    EXPECT_EQ(huge.try_evaluate(0.0), 0.0);
}

}  // namespace
}  // namespace orvane
