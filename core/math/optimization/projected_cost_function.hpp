// ProjectedCostFunction: a cost function restricted to the free parameters.
#pragma once

#include "core/math/optimization/cost_function.hpp"
#include "core/math/optimization/projection.hpp"

namespace orvane {

// Evaluates the full cost function at the vector rebuilt from the free
// entries; gradient and jacobian are the defaults over the free entries. The
// full cost function is referred to, not owned, and must outlive this one.
class ProjectedCostFunction final : public CostFunction {
public:
    ProjectedCostFunction(Projection projection, const CostFunction& cost_function)
        : projection_(std::move(projection)), cost_function_(cost_function) {}

    [[nodiscard]] Array values(const Array& x) const override;
    [[nodiscard]] Real value(const Array& x) const override;

    [[nodiscard]] const Projection& projection() const noexcept { return projection_; }

private:
    Projection projection_;
    const CostFunction& cost_function_;
};

}  // namespace orvane
