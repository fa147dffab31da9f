// Boundary conditions and the set of them that the schemes call at fixed
// points of every step. No boundary-condition kind exists yet, so the sets
// are empty; the hooks fix where a future kind would act.
#pragma once

#include <memory>
#include <vector>

#include "core/math/array.hpp"
#include "core/methods/finitedifferences/operators/fdm_linear_op.hpp"
#include "core/types.hpp"

namespace orvane {

class BoundaryCondition {
public:
    virtual ~BoundaryCondition() = default;
    virtual void set_time(Real t) = 0;
    virtual void apply_before_applying(FdmLinearOpComposite& op) const = 0;
    virtual void apply_after_applying(Array& a) const = 0;
    virtual void apply_before_solving(FdmLinearOpComposite& op, Array& a) const = 0;
    virtual void apply_after_solving(Array& a) const = 0;

protected:
    BoundaryCondition() = default;
    BoundaryCondition(const BoundaryCondition&) = default;
    BoundaryCondition& operator=(const BoundaryCondition&) = default;
};

class BoundaryConditionSchemeHelper {
public:
    using Conditions = std::vector<std::shared_ptr<BoundaryCondition>>;

    BoundaryConditionSchemeHelper() = default;
    explicit BoundaryConditionSchemeHelper(Conditions conditions) : conditions_(std::move(conditions)) {}

    void set_time(Real t) const {
        for (const auto& c : conditions_) c->set_time(t);
    }
    void apply_before_applying(FdmLinearOpComposite& op) const {
        for (const auto& c : conditions_) c->apply_before_applying(op);
    }
    void apply_after_applying(Array& a) const {
        for (const auto& c : conditions_) c->apply_after_applying(a);
    }
    void apply_before_solving(FdmLinearOpComposite& op, Array& a) const {
        for (const auto& c : conditions_) c->apply_before_solving(op, a);
    }
    void apply_after_solving(Array& a) const {
        for (const auto& c : conditions_) c->apply_after_solving(a);
    }

    [[nodiscard]] const Conditions& conditions() const noexcept { return conditions_; }

private:
    Conditions conditions_;
};

}  // namespace orvane
