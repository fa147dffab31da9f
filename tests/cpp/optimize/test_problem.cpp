/*
 * Tests the checks made on a problem and on the common run limits before a search. Table rows pair
 * an input with the fault kind and message it must produce, and several rows hold more than one
 * fault, which fixes the order of the checks as well as their wording. Accepted inputs and the two
 * small number predicates are tested at their edges: signed zero, the smallest subnormal, infinity
 * and NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "optimize/error.hpp"
#include "optimize/problem.hpp"
#include "tests/cpp/optimize/opt_test_support.hpp"

namespace orvane::opt {
namespace {

// The start point is checked before the bounds: an empty x0 wins even when the bounds have length
// 1. Lower is then checked for length and NaN before upper. Equal infinite bounds are not crossed,
// but no finite number lies between them, so they get their own kind.
TEST(OptProblem, ValidationReportsTheFirstFault) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        Problem problem;
        InvalidKind kind;
        const char* text;
    } cases[] = {
        {{{}, std::nullopt}, InvalidKind::EmptyStart, "x0 must not be empty"},
        {{{}, Bounds{{0.0}, {1.0}}}, InvalidKind::EmptyStart, "x0 must not be empty"},
        {{{1.0, nan}, std::nullopt}, InvalidKind::NonFiniteStart, "x0[1] is not finite"},
        {{{inf}, std::nullopt}, InvalidKind::NonFiniteStart, "x0[0] is not finite"},
        {{{1.0, 2.0, 3.0}, Bounds{{0.0, 0.0}, {1.0, 1.0, 1.0}}}, InvalidKind::BoundsLength,
         "bounds length 2 does not match x0 length 3"},
        // a NaN in lower is found before the length of upper is looked at
        {{{1.0, 2.0}, Bounds{{0.0, nan}, {1.0}}}, InvalidKind::NanBound, "the bound at index 1 is NaN"},
        {{{1.0, 2.0}, Bounds{{0.0, 0.0}, {1.0}}}, InvalidKind::BoundsLength,
         "bounds length 1 does not match x0 length 2"},
        {{{1.0, 2.0}, Bounds{{0.0, 0.0}, {nan, 1.0}}}, InvalidKind::NanBound, "the bound at index 0 is NaN"},
        {{{1.0}, Bounds{{2.0}, {1.0}}}, InvalidKind::CrossedBounds,
         "the lower bound at index 0 exceeds the upper bound"},
        {{{1.0}, Bounds{{inf}, {inf}}}, InvalidKind::EmptyBox, "the bounds at index 0 admit no finite coordinate"},
        {{{1.0, 1.0}, Bounds{{0.0, -inf}, {1.0, -inf}}}, InvalidKind::EmptyBox,
         "the bounds at index 1 admit no finite coordinate"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_INVALID(c.problem.validate(), c.kind, c.text);
    }
}

// An infinite bound is fine as long as finite numbers remain between the two, unlike the inf to
// inf box rejected above.
TEST(OptProblem, AcceptsOpenEqualAndOutsideBounds) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Problem cases[] = {
        {{1.0}, std::nullopt},
        {{1.0}, Bounds{{-inf}, {inf}}},
        {{1.0, 5.0}, Bounds{{2.0, 3.0}, {2.0, 4.0}}},  // equal bounds; x0 outside is allowed here
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& p = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_NO_THROW(p.validate());
    }
}

// The order is maxiter, maxfev, tol. The first row breaks all three and reports maxiter; the
// second leaves maxiter unset, which is allowed, so maxfev is reported.
TEST(OptCommon, ValidationInOrder) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        Common common;
        InvalidKind kind;
        const char* text;
    } cases[] = {
        {{0, 0, 0.0}, InvalidKind::NotPositive, "maxiter must be positive"},
        {{std::nullopt, 0, 0.0}, InvalidKind::NotPositive, "maxfev must be positive"},
        {{1, 1, 0.0}, InvalidKind::NotFinitePositive, "tol must be finite and positive"},
        {{1, 1, -0.0}, InvalidKind::NotFinitePositive, "tol must be finite and positive"},
        {{1, 1, inf}, InvalidKind::NotFinitePositive, "tol must be finite and positive"},
        {{1, 1, nan}, InvalidKind::NotFinitePositive, "tol must be finite and positive"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_INVALID(c.common.validate(), c.kind, c.text);
    }
    EXPECT_NO_THROW((Common{}.validate()));
    // The outer parentheses keep the commas inside the braces from being read as macro argument
    // separators.
    EXPECT_NO_THROW((Common{1, 1, 1e-300}.validate()));
}

TEST(OptValueTests, ZerosAndNonFiniteValues) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    EXPECT_FALSE(is_finite_positive(0.0));
    EXPECT_FALSE(is_finite_positive(-0.0));
    EXPECT_FALSE(is_finite_positive(inf));
    // 5e-324 is the smallest positive double, so a check against the smallest normal value would
    // wrongly refuse it.
    EXPECT_TRUE(is_finite_positive(5e-324));
    EXPECT_TRUE(is_finite_non_negative(0.0));
    // Negative zero compares equal to zero, so it is non-negative here but not positive above.
    EXPECT_TRUE(is_finite_non_negative(-0.0));
    EXPECT_FALSE(is_finite_non_negative(-5e-324));
    // NaN must be refused explicitly or through a comparison that is false for it.
    EXPECT_FALSE(is_finite_non_negative(nan));
}

}  // namespace
}  // namespace orvane::opt
