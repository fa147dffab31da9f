/*
 * Tests a constraint on the free parameters alone, which puts the fixed ones back in and asks an
 * inner constraint about the full vector. Bounds come back with the free entries only.
 */
#include "core/math/optimization/projected_constraint.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace orvane::projectedconstraint_test {

TEST(ProjectedConstraint, AsksTheInnerConstraintAboutTheRebuiltVector) {
    // the fixed entry -1 is outside the inner box, so nothing is admitted
    const ProjectedConstraint blocked(Projection(Array{1.0, -1.0}, {false, true}),
                                      std::make_shared<BoundaryConstraint>(0.0, 2.0));
    EXPECT_FALSE(blocked.test(Array{1.0}));

    const ProjectedConstraint c(Projection(Array{1.0, 1.5, 0.5}, {false, true, false}),
                                std::make_shared<BoundaryConstraint>(0.0, 2.0));
    EXPECT_TRUE(c.test(Array{0.0, 2.0}));
    EXPECT_FALSE(c.test(Array{2.5, 1.0}));
    EXPECT_EQ(c.lower_bound(Array{1.0, 1.0}), Array::filled(2, 0.0));
    EXPECT_EQ(c.upper_bound(Array{1.0, 1.0}), Array::filled(2, 2.0));

    Array params{1.0, 1.0};
    // A full step would take the first entry from 1 to 5, and half of it to 3, both above 2. A
    // quarter lands on 2, which the inclusive bound admits.
    EXPECT_EQ(c.update(params, Array{4.0, 0.0}, 1.0), 0.25);
    EXPECT_EQ(params, (Array{2.0, 1.0}));
}

}  // namespace orvane::projectedconstraint_test
