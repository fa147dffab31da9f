/*
 * Each query passes x through projection_.include before asking constraint_; the two bounds then
 * go back through projection_.project, while test returns the verdict directly.
 */
#include "core/math/optimization/projected_constraint.hpp"

namespace orvane {

bool ProjectedConstraint::test(const Array& x) const { return constraint_->test(projection_.include(x)); }

Array ProjectedConstraint::upper_bound(const Array& x) const {
    return projection_.project(constraint_->upper_bound(projection_.include(x)));
}

Array ProjectedConstraint::lower_bound(const Array& x) const {
    return projection_.project(constraint_->lower_bound(projection_.include(x)));
}

}  // namespace orvane
