/*
 * Pins the integer value, text and success flag of the listed termination codes, and checks that a
 * Minimize result built from a code carries the same text and flag. A second test follows one
 * result from its constructor through two with_multipliers calls, each of which consumes the
 * result before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "optimize/outcome.hpp"
#include "support/format.hpp"

namespace orvane::opt {
namespace {

// Only the three converged codes count as success; running out of a budget or being cancelled does
// not.
TEST(OptTermination, ValuesTextsAndSuccess) {
    struct Case {
        Termination t;
        int value;
        const char* text;
        bool success;
    } cases[] = {
        {Termination::ConvergedXTol, 0, "converged: step below the x tolerance", true},
        {Termination::ConvergedFTol, 1, "converged: change below the f tolerance", true},
        {Termination::ConvergedGTol, 2, "converged: gradient below the g tolerance", true},
        {Termination::MaxIterations, 3, "maximum number of iterations reached", false},
        {Termination::MaxEvaluations, 4, "maximum number of function evaluations reached", false},
        {Termination::Cancelled, 5, "stopped by the callback", false},
        {Termination::Nonfinite, 6, "a nonfinite value ended the search", false},
        {Termination::LineSearchFailed, 7, "line search failed: no step satisfies the strong Wolfe conditions", false},
        {Termination::Infeasible, 8, "the constraints are infeasible", false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(static_cast<int>(c.t), c.value);
        EXPECT_EQ(termination_text(c.t), c.text);
        EXPECT_EQ(fmt("{}", c.t), c.text);
        EXPECT_EQ(is_success(c.t), c.success) << c.text;
        const Minimize m({1.0}, 2, 3, 4, c.t, 0.5);
        EXPECT_EQ(m.success, c.success);
        EXPECT_EQ(m.message, c.text);
    }
}

TEST(OptMinimize, StoresItsArgumentsAndAddsMultipliers) {
    // The three counts differ, so swapped constructor arguments would show up in the checks below.
    Minimize m({1.0, 2.0}, 7, 9, 3, Termination::MaxIterations, -1.5);
    EXPECT_EQ(m.x, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(m.nit, 7u);
    EXPECT_EQ(m.nfev, 9u);
    EXPECT_EQ(m.njev, 3u);
    EXPECT_EQ(m.fun, -1.5);
    EXPECT_FALSE(m.multipliers.has_value());
    // The message is edited first, so a with_multipliers that rebuilt it from the termination code
    // would lose the suffix.
    m.message += "; more";
    Minimize with = std::move(m).with_multipliers({0.5});
    // A second call replaces the earlier multipliers instead of appending to them: {0.5} becomes
    // {0.25, 4.0}.
    Minimize again = std::move(with).with_multipliers({0.25, 4.0});
    EXPECT_EQ(again.x, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(again.message, "maximum number of iterations reached; more");
    EXPECT_EQ(again.termination, Termination::MaxIterations);
    // ASSERT leaves the test here when the optional is empty, before it is dereferenced.
    ASSERT_TRUE(again.multipliers.has_value());
    EXPECT_EQ(*again.multipliers, (std::vector<double>{0.25, 4.0}));
}

}  // namespace
}  // namespace orvane::opt
