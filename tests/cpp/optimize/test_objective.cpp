/*
 * Checks the layer through which solvers talk to an objective. The call_ functions and
 * constraint_count forward to the operations an object has and fall back to defaults for those it
 * lacks, so a bare lambda and a full class can be used alike.
 */
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "optimize/objective.hpp"
#include "support/fatal.hpp"

namespace orvane::opt {
namespace objective_test {

// Each operation returns something its default would not, so a result shows whether the call
// really reached the object.
struct Full {
    double value(std::span<const double> x) { return x[0]; }
    bool gradient(std::span<const double>, std::span<double> out) {
        out[0] = 7.0;
        return true;
    }
    std::size_t constraint_count() { return 2; }
    ConstraintKind constraint_kind(std::size_t i) {
        return i == 0 ? ConstraintKind::Equality : ConstraintKind::Inequality;
    }
    double constraint(std::size_t i, std::span<const double> x) { return static_cast<double>(i) + x[0]; }
    Flow callback(const IterationReport& r) { return r.nit > 1 ? Flow::Stop : Flow::Continue; }
};

// Both a value operation and a call operator: value wins.
struct Both {
    double value(std::span<const double>) { return 1.0; }
    double operator()(std::span<const double>) { return 2.0; }
};

static_assert(Objective<Full>);
static_assert(Objective<Both>);
static_assert(!Objective<int>);

}  // namespace objective_test

namespace {

TEST(OptObjective, PlainFunctionObjectTakesEveryDefault) {
    auto f = [](std::span<const double> x) { return 2.0 * x[0]; };
    static_assert(Objective<decltype(f)>);
    const std::vector<double> x{3.0};
    // A marker value, so that a write by a missing gradient or Jacobian would show.
    std::vector<double> out{-1.0};
    EXPECT_EQ(call_value(f, x), 6.0);
    EXPECT_FALSE(call_gradient(f, x, out));
    EXPECT_EQ(out[0], -1.0);  // left untouched
    EXPECT_EQ(constraint_count(f), 0u);
    EXPECT_FALSE(call_constraint_jacobian(f, 0, x, out));
    EXPECT_EQ(call_callback(f, IterationReport{x, 6.0, 1, 1, 0}), Flow::Continue);
    // Constraint values have no default: asking for one from an object with a count of 0 is fatal,
    // so the count must be read first.
    EXPECT_THROW((void)call_constraint(f, 0, x), FatalError);
}

TEST(OptObjective, OperationsAreForwarded) {
    objective_test::Full full;
    const std::vector<double> x{3.0};
    std::vector<double> out{0.0};
    EXPECT_TRUE(call_gradient(full, x, out));
    EXPECT_EQ(out[0], 7.0);
    EXPECT_EQ(constraint_count(full), 2u);
    EXPECT_EQ(call_constraint_kind(full, 1), ConstraintKind::Inequality);
    // The index and the point both have to arrive: 1 + 3 = 4.
    EXPECT_EQ(call_constraint(full, 1, x), 4.0);
    // The third field is nit, and 2 is above the limit of 1 in Full.
    EXPECT_EQ(call_callback(full, IterationReport{x, 0.0, 2, 0, 0}), Flow::Stop);
    objective_test::Both both;
    EXPECT_EQ(call_value(both, x), 1.0);
}

}  // namespace
}  // namespace orvane::opt
