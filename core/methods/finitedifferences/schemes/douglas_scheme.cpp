#include "core/methods/finitedifferences/schemes/douglas_scheme.hpp"

#include <algorithm>
#include <utility>

#include "core/error.hpp"

namespace orvane {

DouglasScheme::DouglasScheme(Real theta, std::shared_ptr<FdmLinearOpCell> op, BoundaryConditionSchemeHelper bc_set)
    : theta_(theta), op_(std::move(op)), bc_set_(std::move(bc_set)) {}

void DouglasScheme::step(Array& a, Real t) {
    ORV_REQUIRE(dt_.has_value(), "the timestep is not set: call set_step before stepping");
    const Real dt = *dt_;
    ORV_REQUIRE(t - dt > -1e-8, "a step towards negative time given");

    const std::size_t n = a.size();
    if (y_.size() != n) {
        y_ = Array::with_size(n);
        rhs_ = Array::with_size(n);
        applied_ = Array::with_size(n);
    }
    {
        auto op_ref = op_->borrow_mut();
        FdmLinearOpComposite& op = **op_ref;
        const Real t0 = std::max(0.0, t - dt);
        op.set_time(t0, t);
        bc_set_.set_time(t0);
        bc_set_.apply_before_applying(op);

        // predictor: y = a + dt L a
        op.apply_into(a.data(), applied_.data());
        for (std::size_t i = 0; i < n; ++i) y_[i] = a[i] + dt * applied_[i];
        bc_set_.apply_after_applying(y_);

        // corrector per direction: (I - theta dt L_i) y = y - theta dt L_i a
        const Real theta_dt = theta_ * dt;
        // an operator of one direction has just applied it in the predictor
        const bool reuse = op.size() == 1 && op.applies_one_direction();
        for (std::size_t d = 0; d < op.size(); ++d) {
            if (!reuse) op.apply_direction_into(d, a.data(), applied_.data());
            for (std::size_t i = 0; i < n; ++i) rhs_[i] = y_[i] - theta_dt * applied_[i];
            op.solve_splitting_into(d, rhs_.data(), -theta_dt, y_.data());
        }
    }
    bc_set_.apply_after_solving(y_);
    std::swap(a, y_);
}

}  // namespace orvane
