#include "core/methods/finitedifferences/stepconditions/fdm_snapshot_condition.hpp"

namespace orvane {

void FdmSnapshotCondition::apply_to(Array& a, Real t) const {
    if (t == t_) *values_.borrow_mut() = a;  // reuses the stored buffer once it has the size
}

}  // namespace orvane
