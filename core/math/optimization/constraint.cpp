/*
 * Decides which parameter vectors are admissible and shortens a step until it lands on one.
 * Constraint::update relies only on the virtual test, so a subclass that supplies just test still
 * gets step halving and an unbounded box. The composite asks its two parts and intersects their
 * boxes.
 */
#include "core/math/optimization/constraint.hpp"

#include <cmath>

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

Array Constraint::upper_bound(const Array& x) const { return Array::filled(x.size(), MAX_REAL); }

Array Constraint::lower_bound(const Array& x) const { return Array::filled(x.size(), -MAX_REAL); }

Real Constraint::update(Array& params, const Array& direction, Real beta) const {
    ORV_ASSERT(params.size() == direction.size(), "array size mismatch");
    Array candidate = Array::with_size(params.size());
    // Each trial starts from the untouched params, not from the previous trial: a beta of 1
    // refused twice tries 1, 0.5 and 0.25, and returns 0.25.
    auto step = [&](Real b) {
        for (std::size_t i = 0; i < params.size(); ++i) candidate[i] = params[i] + direction[i] * b;
    };
    step(beta);
    for (int halvings = 0; !test(candidate); ++halvings) {
        // Checked before halving, so up to 202 points are tested: the full step and 201 halved
        // ones.
        ORV_REQUIRE(halvings < 201, "can't update parameter vector");
        beta *= 0.5;
        step(beta);
    }
    params = std::move(candidate);
    return beta;
}

bool NoConstraint::test(const Array&) const { return true; }

bool PositiveConstraint::test(const Array& x) const {
    // The negated comparison also refuses a NaN entry; an empty vector passes.
    for (const Real xi : x)
        if (!(xi > 0.0)) return false;
    return true;
}

// test refuses 0 itself, so this bound is open and a point placed on it is not admissible.
Array PositiveConstraint::lower_bound(const Array& x) const { return Array::filled(x.size(), 0.0); }

bool BoundaryConstraint::test(const Array& x) const {
    for (const Real xi : x)
        if (!(low_ <= xi && xi <= high_)) return false;
    return true;
}

Array BoundaryConstraint::upper_bound(const Array& x) const { return Array::filled(x.size(), high_); }

Array BoundaryConstraint::lower_bound(const Array& x) const { return Array::filled(x.size(), low_); }

bool CompositeConstraint::test(const Array& x) const { return c1_->test(x) && c2_->test(x); }

Array CompositeConstraint::upper_bound(const Array& x) const {
    Array upper_1 = c1_->upper_bound(x);
    const Array upper_2 = c2_->upper_bound(x);
    ORV_ASSERT(upper_1.size() == x.size(), "{} bound size ({}) not equal to params size ({})", "upper",
               upper_1.size(), x.size());
    ORV_ASSERT(upper_2.size() == x.size(), "{} bound size ({}) not equal to params size ({})", "upper",
               upper_2.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i) upper_1[i] = std::fmin(upper_1[i], upper_2[i]);
    return upper_1;
}

Array CompositeConstraint::lower_bound(const Array& x) const {
    Array lower_1 = c1_->lower_bound(x);
    const Array lower_2 = c2_->lower_bound(x);
    ORV_ASSERT(lower_1.size() == x.size(), "{} bound size ({}) not equal to params size ({})", "lower",
               lower_1.size(), x.size());
    ORV_ASSERT(lower_2.size() == x.size(), "{} bound size ({}) not equal to params size ({})", "lower",
               lower_2.size(), x.size());
    // The boxes need not overlap: [0, 1] with [2, 3] gives lower 2 and upper 1, which is returned
    // as it is.
    for (std::size_t i = 0; i < x.size(); ++i) lower_1[i] = std::fmax(lower_1[i], lower_2[i]);
    return lower_1;
}

}  // namespace orvane
