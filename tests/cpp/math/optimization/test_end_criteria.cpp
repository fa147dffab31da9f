/*
 * Checks the rules for building end criteria and the tests an optimizer runs against them.
 * Construction settles the stationary count first by default or argument, then refuses counts and
 * epsilons outside their ranges with exact messages. The check functions report through a type
 * passed by reference, which they write only when their condition holds, so a caller can run
 * several in sequence and read the type afterwards.
 */
#include "core/math/optimization/end_criteria.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "tests/cpp/test_support.hpp"

namespace orvane::endcriteria_test {

TEST(EndCriteria, DefaultStationaryCountIsHalfTheBudgetCappedAt100) {
    // Half the budget is rounded down: 199 gives 99 and 5 gives 2, the smallest count accepted. At
    // 200 the half first reaches the cap of 100.
    const struct {
        std::size_t max_iterations;
        std::size_t expected;
    } cases[] = {{1000, 100}, {150, 75}, {200, 100}, {199, 99}, {5, 2}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const EndCriteria ec(c.max_iterations, std::nullopt, 1e-8, 1e-8);
        EXPECT_EQ(ec.max_stationary_state_iterations(), c.expected) << c.max_iterations;
    }
}

TEST(EndCriteria, RefusesStationaryCountsOutsideTwoToTheBudget) {
    // The omitted count becomes 3 / 2 = 1, so a default is validated like a given count.
    EXPECT_CORE_ERROR(EndCriteria(3, std::nullopt, 0.0, 0.0),
                      "maxStationaryStateIterations (1) must be greater than one");
    EXPECT_CORE_ERROR(EndCriteria(100, 1, 0.0, 0.0), "maxStationaryStateIterations (1) must be greater than one");
    // The upper limit is strict: a count equal to the budget is refused.
    EXPECT_CORE_ERROR(EndCriteria(10, 10, 0.0, 0.0),
                      "maxStationaryStateIterations (10) must be less than maxIterations (10)");
    EXPECT_CORE_ERROR(EndCriteria(0, 5, 0.0, 0.0),
                      "maxStationaryStateIterations (5) must be less than maxIterations (0)");
    // Counts start at 2 and must stay below the budget, so 3 is the smallest budget that can pass,
    // and only with an explicit count.
    EXPECT_NO_THROW(EndCriteria(3, 2, 0.0, 0.0));
}

TEST(EndCriteria, RefusesTheFirstEpsilonThatIsNotFiniteAndNonNegative) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const Real inf = std::numeric_limits<Real>::infinity();
    // Both epsilons are bad here; the message shows that the root epsilon is checked first.
    EXPECT_CORE_ERROR(EndCriteria(100, std::nullopt, -1.0, -1.0), "rootEpsilon (-1) must be finite and non-negative");
    EXPECT_CORE_ERROR(EndCriteria(100, std::nullopt, nan, 0.0), "rootEpsilon (NaN) must be finite and non-negative");
    EXPECT_CORE_ERROR(EndCriteria(100, std::nullopt, 0.0, inf),
                      "functionEpsilon (inf) must be finite and non-negative");
    EXPECT_CORE_ERROR(EndCriteria(100, std::nullopt, 0.0, 0.0, -1e-8),
                      "gradientNormEpsilon (-0.00000001) must be finite and non-negative");
    // Negative zero compares equal to 0 and so counts as non-negative.
    EXPECT_NO_THROW(EndCriteria(100, std::nullopt, -0.0, -0.0, -0.0));
}

TEST(EndCriteria, AbsentGradientNormEpsilonTakesFunctionEpsilon) {
    // The two epsilons differ so that the result shows which one was taken.
    EXPECT_EQ(EndCriteria(100, std::nullopt, 1e-3, 2e-5).gradient_norm_epsilon(), 2e-5);
    EXPECT_EQ(EndCriteria(100, std::nullopt, 1e-3, 2e-5, 7.0).gradient_norm_epsilon(), 7.0);
}

TEST(EndCriteria, EndTestsSetTheirTypesOnlyWhenTheyApply) {
    const EndCriteria positive(10, std::nullopt, 1e-8, 1e-8);
    const EndCriteria zero(10, std::nullopt, 0.0, 0.0);
    EndCriteriaType type = EndCriteriaType::None;
    // Nine of ten iterations is still within the budget; the limit applies once the count equals
    // it.
    EXPECT_FALSE(positive.check_max_iterations(9, type));
    EXPECT_EQ(type, EndCriteriaType::None);
    EXPECT_TRUE(positive.check_max_iterations(10, type));
    EXPECT_EQ(type, EndCriteriaType::MaxIterations);

    type = EndCriteriaType::None;
    // With epsilons of 0 neither check applies, so the type stays as it was.
    zero.check_stationary_point(type);
    zero.check_stationary_function_value(type);
    EXPECT_EQ(type, EndCriteriaType::None);
    positive.check_stationary_point(type);
    EXPECT_EQ(type, EndCriteriaType::StationaryPoint);
    // A check that applies overwrites a type set earlier, so the last one wins.
    positive.check_stationary_function_value(type);
    EXPECT_EQ(type, EndCriteriaType::StationaryFunctionValue);
}

TEST(EndCriteriaType, DisplaysItsMemberName) {
    const struct {
        EndCriteriaType type;
        const char* text;
    } cases[] = {{EndCriteriaType::None, "None"},
                 {EndCriteriaType::MaxIterations, "MaxIterations"},
                 {EndCriteriaType::StationaryPoint, "StationaryPoint"},
                 {EndCriteriaType::StationaryFunctionValue, "StationaryFunctionValue"},
                 {EndCriteriaType::StationaryFunctionAccuracy, "StationaryFunctionAccuracy"},
                 {EndCriteriaType::ZeroGradientNorm, "ZeroGradientNorm"},
                 {EndCriteriaType::FunctionEpsilonTooSmall, "FunctionEpsilonTooSmall"},
                 {EndCriteriaType::Unknown, "Unknown"}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(fmt("{}", c.type), c.text);
        // The pointer difference is the row index, which works because c is a reference into the
        // table. It fixes the numeric values 0 to 7, so inserting or reordering members fails
        // here.
        EXPECT_EQ(static_cast<int>(c.type), &c - cases);
    }
}

}  // namespace orvane::endcriteria_test
