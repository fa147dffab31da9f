/*
 * Checks how a rollback divides its time span between implicit damping steps and steps of the
 * chosen scheme. The diagonal operator records intervals and explicit applications, so the tests
 * can tell the phases apart and compare the final value with a product of per-step factors.
 * Schemes without an implementation must be refused before the operator is touched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/methods/finitedifferences/solvers/fdm_backward_solver.hpp"
#include "tests/cpp/methods/finitedifferences/fd_test_ops.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using fd_testing::SharedDiagonalOp;

// With no stopping times and no conditions the rollback consists of plain steps, so the interval
// counts below follow from the step arguments alone.
std::shared_ptr<const FdmStepConditionComposite> no_conditions() {
    return std::make_shared<const FdmStepConditionComposite>(std::vector<std::vector<Real>>{},
                                                             FdmStepConditionComposite::Conditions{});
}

TEST(FdmBackwardSolver, DouglasAfterImplicitDampingSteps) {
    SharedDiagonalOp shared({1.0});
    const FdmBackwardSolver solver(shared.cell, {}, no_conditions(), {FdmSchemeType::Douglas, 0.5, 0.0});
    Array a{1.0};
    // The arguments are 100 regular steps and 10 damping steps from time 1 back to 0. Damping
    // comes first, next to maturity.
    solver.rollback(a, 100, 10, 1.0, 0.0);

    const auto& intervals = shared.op->intervals;
    // The span is cut into 100 + 10 parts, so damping covers 10/110 of it and ends at about 0.909.
    ASSERT_EQ(intervals.size(), 110u);
    EXPECT_EQ(intervals[0].second, 1.0);
    EXPECT_NEAR(intervals[9].first, 0.9090909090909091, 1e-15);
    EXPECT_EQ(intervals[10].second, 1.0 - 1.0 * 10.0 / 110.0);  // the Douglas phase starts where damping ended
    EXPECT_NEAR(intervals.back().first, 0.0, 1e-14);  // the regular step from the accumulated time
    EXPECT_EQ(shared.op->applications, 100);  // only Douglas steps apply the operator explicitly

    // ten implicit steps of 1/110, then a hundred Crank-Nicolson steps of 0.9090.../100
    const Real dt_damp = 1.0 / 110.0;
    const Real dt = (1.0 - 10.0 / 110.0) / 100.0;
    // Both step sizes come to 1/110, since the remaining 100/110 is split into 100 parts. With
    // lambda = 1, a damping step divides by 1 + dt and a Douglas step with theta 0.5 multiplies by
    // (1 - dt/2) / (1 + dt/2).
    const Real expected = std::pow(1.0 / (1.0 + dt_damp), 10) * std::pow((1.0 - dt / 2.0) / (1.0 + dt / 2.0), 100);
    EXPECT_NEAR(a[0], expected, 1e-13);
}

TEST(FdmBackwardSolver, ImplicitEulerRunsEveryStepImplicitly) {
    SharedDiagonalOp shared({2.0});
    const FdmBackwardSolver solver(shared.cell, {}, no_conditions(), {FdmSchemeType::ImplicitEuler, 0.0, 0.0});
    Array a{3.0};
    solver.rollback(a, 100, 10, 1.0, 0.0);
    EXPECT_EQ(shared.op->intervals.size(), 110u);
    EXPECT_EQ(shared.op->applications, 0);
    // Damping and regular steps are the same implicit step here, so the 110 factors of 1 / (1 +
    // 2/110) merge into one power.
    EXPECT_NEAR(a[0], 3.0 * std::pow(1.0 / (1.0 + 2.0 / 110.0), 110), 1e-13);

    // without damping, Douglas takes exactly the given steps
    SharedDiagonalOp plain({2.0});
    const FdmBackwardSolver douglas(plain.cell, {}, no_conditions(), {FdmSchemeType::Douglas, 0.5, 0.0});
    Array b{3.0};
    douglas.rollback(b, 20, 0, 1.0, 0.0);
    EXPECT_EQ(plain.op->intervals.size(), 20u);
    // With 20 steps dt is 0.05, and theta * dt * lambda = 0.5 * 0.05 * 2 = 0.05 gives the factor
    // 0.95 / 1.05.
    EXPECT_NEAR(b[0], 3.0 * std::pow(0.95 / 1.05, 20), 1e-13);
}

TEST(FdmBackwardSolver, RefusesTheSchemesItDoesNotHave) {
    const FdmSchemeType refused[] = {FdmSchemeType::Hundsdorfer,   FdmSchemeType::CraigSneyd,
                                     FdmSchemeType::ModifiedCraigSneyd, FdmSchemeType::ExplicitEuler,
                                     FdmSchemeType::MethodOfLines, FdmSchemeType::TrBDF2,
                                     FdmSchemeType::CrankNicolson};
    // The names run parallel to the array above and form part of the expected message, so a scheme
    // added to one must be added at the same place in the other.
    const char* names[] = {"Hundsdorfer",  "CraigSneyd", "ModifiedCraigSneyd", "ExplicitEuler",
                           "MethodOfLines", "TrBDF2",     "CrankNicolson"};
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        SCOPED_TRACE(names[i]);
        SharedDiagonalOp shared({1.0});
        const FdmBackwardSolver solver(shared.cell, {}, no_conditions(), {refused[i], 0.5, 0.0});
        Array a{1.0};
        // The solver is constructed without complaint and refuses on rollback.
        EXPECT_CORE_ERROR(solver.rollback(a, 10, 2, 1.0, 0.0),
                          std::string("the ") + names[i] +
                              " scheme is not available: the backward solver has Douglas and implicit Euler only");
        // Two damping steps were requested, and they would have been possible for these schemes.
        // No recorded interval means the refusal comes before damping starts.
        EXPECT_TRUE(shared.op->intervals.empty());
    }
    // Pins the numeric values at both ends of the enumeration, so reordering or inserting schemes
    // there is noticed by code that relies on the numbers.
    EXPECT_EQ(static_cast<int>(FdmSchemeType::Hundsdorfer), 0);
    EXPECT_EQ(static_cast<int>(FdmSchemeType::CrankNicolson), 8);
}

}  // namespace
}  // namespace orvane
