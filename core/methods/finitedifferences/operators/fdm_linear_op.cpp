/*
 * Implements the value-returning operations on top of the virtual buffer-writing ones. Each
 * allocates a result as long as its input, which presumes a square operator, lets the derived
 * class fill it and returns it.
 */
#include "core/methods/finitedifferences/operators/fdm_linear_op.hpp"

namespace orvane {

Array FdmLinearOp::apply(const Array& r) const {
    Array out = Array::with_size(r.size());
    apply_into(r.data(), out.data());
    return out;
}

Array FdmLinearOpComposite::apply_mixed(const Array& r) const {
    Array out = Array::with_size(r.size());
    apply_mixed_into(r.data(), out.data());
    return out;
}

Array FdmLinearOpComposite::apply_direction(std::size_t direction, const Array& r) const {
    Array out = Array::with_size(r.size());
    apply_direction_into(direction, r.data(), out.data());
    return out;
}

// The result has its own buffer, so r stays unchanged even though the buffer form allows solving
// in place.
Array FdmLinearOpComposite::solve_splitting(std::size_t direction, const Array& r, Real s) const {
    Array out = Array::with_size(r.size());
    solve_splitting_into(direction, r.data(), s, out.data());
    return out;
}

Array FdmLinearOpComposite::preconditioner(const Array& r, Real s) const {
    Array out = Array::with_size(r.size());
    preconditioner_into(r.data(), s, out.data());
    return out;
}

}  // namespace orvane
