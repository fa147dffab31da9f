/*
 * Checks what a constraint offers an optimiser: a test of whether a point is admitted, lower and
 * upper bounds per parameter, and an update that moves a point along a direction by a step it
 * shortens until the result is admitted. The composite combines two constraints, admitting a point
 * only when both do and taking the tighter bound on each side. Small constraints defined for the
 * tests, with a fixed answer or a counting predicate, reach the failure paths.
 */
#include "core/math/optimization/constraint.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "tests/cpp/math/optimization/optimization_test_costs.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::constraint_test {

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real Inf = std::numeric_limits<Real>::infinity();

TEST(Constraint, KindsAdmitTheirRegions) {
    const NoConstraint none;
    const PositiveConstraint positive;
    const BoundaryConstraint box(-1.0, 2.0);
    // Both limits are inclusive, so equal ones admit exactly that value, while crossed ones and a
    // NaN limit admit no component at all.
    const BoundaryConstraint ones(1.0, 1.0);
    const BoundaryConstraint crossed(2.0, 1.0);
    const BoundaryConstraint nan_bound(NaN, 1.0);
    const CompositeConstraint both(std::make_shared<PositiveConstraint>(),
                                   std::make_shared<BoundaryConstraint>(-1.0, 2.0));
    // The rows point at the constraints above, which must stay alive while the table is used. The
    // long decimals are the doubles next to 2 and 1, so they miss the bound by the smallest
    // possible amount. The positive constraint is strict: 1e-300 passes, while 0 and -0, which
    // compare equal, do not.
    const struct {
        const Constraint* constraint;
        Array x;
        bool admitted;
    } cases[] = {
        {&none, {NaN, Inf}, true},
        {&positive, {1e-300, 5.0}, true},
        {&positive, {1.0, 0.0}, false},
        {&positive, {1.0, -0.0}, false},
        {&positive, {NaN}, false},
        {&box, {-1.0, 2.0}, true},
        {&box, {-1.0, 2.0000000000000004}, false},
        {&box, {NaN}, false},
        {&ones, {1.0, 1.0}, true},
        {&ones, {1.0, 0.9999999999999999}, false},
        {&crossed, {1.5}, false},
        {&nan_bound, {0.0}, false},
        {&both, {2.0, 1e-9}, true},
        {&both, {0.0, 1.0}, false},
        {&both, {1.0, 2.5}, false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(c.constraint->test(c.x), c.admitted) << fmt("{}", debug(c.x));
    }
    // the empty vector is admitted whatever the bounds
    for (const Constraint* c : {static_cast<const Constraint*>(&none), static_cast<const Constraint*>(&positive),
                                static_cast<const Constraint*>(&crossed), static_cast<const Constraint*>(&nan_bound),
                                static_cast<const Constraint*>(&both)})
        EXPECT_TRUE(c->test(Array{}));
}

TEST(Constraint, BoundsOfTheKinds) {
    // Only the length of x matters for these bounds: 5 and 6 lie outside the box from -1 to 2, and
    // the answers are the same as for a point inside.
    const Array x{5.0, 6.0};
    // A missing limit is given as the largest finite value, not as infinity.
    EXPECT_EQ(NoConstraint().lower_bound(x), Array::filled(2, -MAX_REAL));
    EXPECT_EQ(NoConstraint().upper_bound(x), Array::filled(2, MAX_REAL));
    EXPECT_EQ(PositiveConstraint().lower_bound(x), Array::filled(2, 0.0));
    EXPECT_EQ(PositiveConstraint().upper_bound(x), Array::filled(2, MAX_REAL));
    EXPECT_EQ(BoundaryConstraint(-1.0, 2.0).lower_bound(x), Array::filled(2, -1.0));
    EXPECT_EQ(BoundaryConstraint(-1.0, 2.0).upper_bound(x), Array::filled(2, 2.0));

    const CompositeConstraint both(std::make_shared<PositiveConstraint>(),
                                   std::make_shared<BoundaryConstraint>(-1.0, 2.0));
    // The larger lower bound wins, 0 over -1, and the smaller upper bound, 2 over MAX_REAL.
    EXPECT_EQ(both.lower_bound(x), Array::filled(2, 0.0));
    EXPECT_EQ(both.upper_bound(x), Array::filled(2, 2.0));
    // a NaN bound on one side takes the other side's
    const CompositeConstraint with_nan(std::make_shared<BoundaryConstraint>(NaN, NaN),
                                       std::make_shared<BoundaryConstraint>(-3.0, 4.0));
    EXPECT_EQ(with_nan.lower_bound(x), Array::filled(2, -3.0));
    EXPECT_EQ(with_nan.upper_bound(x), Array::filled(2, 4.0));
}

// A constraint whose bounds have the wrong length.
class ShortBounds final : public Constraint {
public:
    // Admits everything, so that only the length of its bounds can cause a failure.
    [[nodiscard]] bool test(const Array&) const override { return true; }
    [[nodiscard]] Array lower_bound(const Array&) const override { return Array{0.0}; }
    [[nodiscard]] Array upper_bound(const Array&) const override { return Array{0.0}; }
};

TEST(Constraint, CompositeBoundsAssertTheirLengths) {
    // The first constraint returns two bounds for two parameters, so the size 1 in the messages
    // comes from the second.
    const CompositeConstraint c(std::make_shared<NoConstraint>(), std::make_shared<ShortBounds>());
    EXPECT_FATAL((void)c.lower_bound(Array{1.0, 2.0}), "lower bound size (1) not equal to params size (2)");
    EXPECT_FATAL((void)c.upper_bound(Array{1.0, 2.0}), "upper bound size (1) not equal to params size (2)");
}

TEST(Constraint, UpdateHalvesTheStepUntilAdmissible) {
    Array params{1.0};
    // The steps 1, 0.5 and 0.25 lead to -3, -1 and 0, none of them positive; 0.125 leads to 1 - 4
    // * 0.125 = 0.5. The accepted step is returned and the new point is written into params.
    EXPECT_EQ(PositiveConstraint().update(params, Array{-4.0}, 1.0), 0.125);
    EXPECT_EQ(params, Array{0.5});

    Array free{1.0, 2.0};
    // With no constraint the first try is accepted, so the step stays 3 even though the new point
    // is not finite.
    EXPECT_EQ(NoConstraint().update(free, Array{NaN, Inf}, 3.0), 3.0);
    EXPECT_TRUE(std::isnan(free[0]));
    EXPECT_EQ(free[1], Inf);
}

TEST(Constraint, UpdateGivesUpAfter201HalvingsLeavingParamsUnchanged) {
    const optimization_test::PredicateConstraint never([](const Array&) { return false; });
    Array params{-1.0, 3.0};
    EXPECT_CORE_ERROR((void)never.update(params, Array{1.0, 1.0}, 1.0), "can't update parameter vector");
    // One test for the full step and one after each of the 201 halvings.
    EXPECT_EQ(never.tests, 202);
    // A failed update must not leave a trial point behind.
    EXPECT_EQ(params, (Array{-1.0, 3.0}));

    // the smallest step tried is beta / 2^201, never 0
    const optimization_test::PredicateConstraint tiny([](const Array& x) { return x[0] <= std::ldexp(1.0, -201); });
    // Starting from 0 along 1 makes the trial point equal to the step, so the predicate admits
    // only the very last one.
    Array p{0.0};
    EXPECT_EQ(tiny.update(p, Array{1.0}, 1.0), std::ldexp(1.0, -201));
    const optimization_test::PredicateConstraint zero_only([](const Array& x) { return x[0] == 0.0; });
    // The starting point itself would be admitted, but the trial points are all above 0, so the
    // update still fails. A step that had become 0 would wrongly succeed here.
    Array q{0.0};
    EXPECT_CORE_ERROR((void)zero_only.update(q, Array{1.0}, 1.0), "can't update parameter vector");
}

}  // namespace orvane::constraint_test
