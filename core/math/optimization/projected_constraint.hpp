// ProjectedConstraint: a constraint on the full vector asked about the free
// parameters only.
#pragma once

#include <memory>

#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/projection.hpp"

namespace orvane {

class ProjectedConstraint final : public Constraint {
public:
    ProjectedConstraint(Projection projection, std::shared_ptr<const Constraint> constraint)
        : projection_(std::move(projection)), constraint_(std::move(constraint)) {}

    // The inner constraint at the full vector rebuilt from x.
    [[nodiscard]] bool test(const Array& x) const override;
    // The inner bounds at the rebuilt vector, projected back to the free entries.
    [[nodiscard]] Array upper_bound(const Array& x) const override;
    [[nodiscard]] Array lower_bound(const Array& x) const override;

private:
    Projection projection_;
    std::shared_ptr<const Constraint> constraint_;
};

}  // namespace orvane
