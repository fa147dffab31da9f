/*
 * Checks implicit Euler steps on a diagonal operator, for which the solve is a plain division by 1
 * + dt * lambda. The operator's records show which interval was used and that it was not applied
 * explicitly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/methods/finitedifferences/schemes/implicit_euler_scheme.hpp"
#include "tests/cpp/methods/finitedifferences/fd_test_ops.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using fd_testing::SharedDiagonalOp;

TEST(ImplicitEulerScheme, OneStepSolvesTheImplicitSystem) {
    SharedDiagonalOp shared({2.0});
    ImplicitEulerScheme scheme(shared.cell, {});
    scheme.set_step(0.25);
    Array a{1.0, 3.0};
    scheme.step(a, 1.0);
    // The divisor is 1 + 0.25 * 2 = 1.5 for both entries, since they share the same lambda.
    EXPECT_NEAR(a[0], 1.0 / 1.5, 1e-15);
    EXPECT_NEAR(a[1], 3.0 / 1.5, 1e-15);
    EXPECT_EQ(shared.op->intervals, (std::vector<std::pair<Real, Real>>{{0.75, 1.0}}));
    EXPECT_EQ(shared.op->applications, 0);  // nothing explicit
}

TEST(ImplicitEulerScheme, Errors) {
    SharedDiagonalOp shared({1.0});
    ImplicitEulerScheme scheme(shared.cell, {});
    Array a{1.0};
    EXPECT_CORE_ERROR(scheme.step(a, 1.0), "the timestep is not set: call set_step before stepping");
    scheme.set_step(0.5);
    // The step would end at -0.1, far beyond rounding, so it is refused rather than clamped to
    // zero.
    EXPECT_CORE_ERROR(scheme.step(a, 0.4), "a step towards negative time given");

    SharedDiagonalOp split({1.0, 2.0});
    ImplicitEulerScheme split_scheme(split.cell, {});
    split_scheme.set_step(0.1);
    // Construction and set_step accept the two-direction operator; the refusal comes from step,
    // which would otherwise need one solve over both directions together.
    EXPECT_CORE_ERROR(split_scheme.step(a, 1.0),
                      "implicit Euler over an operator splitting into 2 directions needs the iterative solvers, "
                      "which the backward solver does not have");
    // The same array went through the three refused steps, so this one check covers them together.
    EXPECT_EQ(a[0], 1.0);
}

}  // namespace
}  // namespace orvane
