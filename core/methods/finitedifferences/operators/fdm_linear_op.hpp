// The linear operators the time-stepping schemes drive. Every operation has
// a form writing into a caller's buffer (no allocation, for the time steps)
// and the value-returning form built on it.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "core/math/array.hpp"
#include "core/patterns/cell.hpp"
#include "core/types.hpp"

namespace orvane {

class FdmLinearOp {
public:
    virtual ~FdmLinearOp() = default;

    // out = L r; r and out have the operator's size and must not overlap.
    virtual void apply_into(std::span<const Real> r, std::span<Real> out) const = 0;
    [[nodiscard]] Array apply(const Array& r) const;

protected:
    FdmLinearOp() = default;
    FdmLinearOp(const FdmLinearOp&) = default;
    FdmLinearOp& operator=(const FdmLinearOp&) = default;
};

// A time-dependent operator split into directions.
class FdmLinearOpComposite : public FdmLinearOp {
public:
    // The number of splitting directions.
    [[nodiscard]] virtual std::size_t size() const = 0;
    // Rebuilds the operator in place for the step from t1 to t2; CoreError on
    // failure (the operator is then left as it was).
    virtual void set_time(Real t1, Real t2) = 0;
    // The mixed-derivative part.
    virtual void apply_mixed_into(std::span<const Real> r, std::span<Real> out) const = 0;
    // The part of one direction.
    virtual void apply_direction_into(std::size_t direction, std::span<const Real> r,
                                      std::span<Real> out) const = 0;
    // Solves (I + s L_direction) x = r into x; CoreError on failure. x may be r.
    virtual void solve_splitting_into(std::size_t direction, std::span<const Real> r, Real s,
                                      std::span<Real> x) const = 0;
    // An approximate inverse of (I + s L) applied to r; CoreError on failure.
    virtual void preconditioner_into(std::span<const Real> r, Real s, std::span<Real> x) const = 0;

    // True when apply_into gives exactly apply_direction_into(0) (one
    // direction, no mixed part): a scheme may then reuse one for the other.
    [[nodiscard]] virtual bool applies_one_direction() const noexcept { return false; }

    [[nodiscard]] Array apply_mixed(const Array& r) const;
    [[nodiscard]] Array apply_direction(std::size_t direction, const Array& r) const;
    [[nodiscard]] Array solve_splitting(std::size_t direction, const Array& r, Real s) const;
    [[nodiscard]] Array preconditioner(const Array& r, Real s) const;
};

// The operator as the schemes share it: rebuilt in place by set_time, so
// reached through a run-time checked exclusive borrow.
using FdmLinearOpCell = Cell<std::unique_ptr<FdmLinearOpComposite>>;

[[nodiscard]] inline std::shared_ptr<FdmLinearOpCell> make_op_cell(std::unique_ptr<FdmLinearOpComposite> op) {
    return std::make_shared<FdmLinearOpCell>(std::move(op));
}

}  // namespace orvane
