/*
 * Checks the Douglas scheme on a diagonal operator, where a step reduces to scalar arithmetic that
 * can be written out by hand. The shared operator records the time intervals it is given, so the
 * tests see both the values and the times used. A step runs backwards from t to t - dt and needs
 * set_step to be called first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/methods/finitedifferences/schemes/douglas_scheme.hpp"
#include "tests/cpp/methods/finitedifferences/fd_test_ops.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using fd_testing::SharedDiagonalOp;

TEST(DouglasScheme, OneStepIsAThetaStepPerDirection) {
    struct Case {
        Real theta;
        std::vector<Real> lambdas;
    };
    // For theta = 0 and one lambda of 2, the step gives 1 - 0.2 = 0.8. For theta = 1 it gives (0.8
    // + 0.2) / 1.2 = 1 / 1.2, which is implicit Euler.
    const Case cases[] = {{0.5, {2.0}}, {0.0, {2.0}}, {1.0, {2.0}}, {0.5, {2.0, 3.0}}, {0.3, {1.0, 0.5, 4.0}}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Case& c = cases[row];
        SharedDiagonalOp shared(c.lambdas);
        DouglasScheme scheme(c.theta, shared.cell, {});
        const Real dt = 0.1;
        scheme.set_step(dt);
        Array a{1.0, -2.0};
        scheme.step(a, 0.5);

        // predictor a + dt L a, then (I + theta dt lambda_i) y = y + theta dt lambda_i a
        Real total = 0.0;
        for (const Real l : c.lambdas) total += l;
        for (const Real a0 : {1.0, -2.0}) {
            Real y = a0 - dt * total * a0;
            for (const Real l : c.lambdas) y = (y + c.theta * dt * l * a0) / (1.0 + c.theta * dt * l);
            EXPECT_NEAR(a[a0 > 0 ? 0 : 1], y, 1e-15);
        }
        // One interval, from 0.4 to 0.5, is expected whatever the number of directions: the
        // operator's time is set once per step, not once per direction.
        EXPECT_EQ(shared.op->intervals, (std::vector<std::pair<Real, Real>>{{0.5 - dt, 0.5}}));
    }
}

TEST(DouglasScheme, IsCrankNicolsonInOneDirection) {
    SharedDiagonalOp shared({3.0});
    DouglasScheme scheme(0.5, shared.cell, {});
    scheme.set_step(0.2);
    Array a{1.0};
    scheme.step(a, 1.0);
    // Here theta * dt * lambda = 0.5 * 0.2 * 3 = 0.3, so the factor is 0.7 / 1.3.
    EXPECT_NEAR(a[0], (1.0 - 0.3) / (1.0 + 0.3), 1e-15);
}

TEST(DouglasScheme, StepsEndingAtZeroClampTheInterval) {
    SharedDiagonalOp shared({1.0});
    DouglasScheme scheme(0.5, shared.cell, {});
    // The step would end at -5e-9, a rounding-sized overshoot, and is moved to 0. The Errors test
    // overshoots by 2e-8 and is refused, so the tolerance lies between the two.
    scheme.set_step(0.1 + 5e-9);
    Array a{1.0};
    scheme.step(a, 0.1);
    EXPECT_EQ(shared.op->intervals.back(), (std::pair<Real, Real>{0.0, 0.1}));
}

TEST(DouglasScheme, Errors) {
    SharedDiagonalOp shared({1.0});
    DouglasScheme scheme(0.5, shared.cell, {});
    Array a{1.0};
    EXPECT_CORE_ERROR(scheme.step(a, 1.0), "the timestep is not set: call set_step before stepping");
    scheme.set_step(0.1);
    EXPECT_CORE_ERROR(scheme.step(a, 0.1 - 2e-8), "a step towards negative time given");
    // Both refusals come before the array is changed.
    EXPECT_EQ(a[0], 1.0);
    // a step that is already running holds the operator
    auto held = shared.cell->borrow_mut();
    // The guard in held lives until the end of the test, so the step cannot obtain its own mutable
    // borrow of the operator.
    EXPECT_FATAL(scheme.step(a, 1.0), "already borrowed");
}

}  // namespace
}  // namespace orvane
