// Simplex: the calibration framework's downhill simplex method, keeping its
// trial points inside the problem's constraint.
#pragma once

#include <cstddef>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/optimization/method.hpp"
#include "core/types.hpp"

namespace orvane {

class Simplex final : public OptimizationMethod {
public:
    // lambda: the edge length of the initial simplex along the axes; finite
    // and positive (callers check; FatalError otherwise).
    explicit Simplex(Real lambda);

    [[nodiscard]] Real lambda() const noexcept { return lambda_; }

    // Reads max_iterations and root_epsilon of the end criteria.
    EndCriteriaType minimize(Problem& problem, const EndCriteria& end_criteria) override;

    // Moves the highest vertex along the line through the centroid of the
    // others by factor, halving factor until the point is feasible. Returns
    // the trial cost, or the vertex's own cost when no feasible point was
    // found (factor then holds its last halved value).
    Real extrapolate(Problem& problem, std::size_t i_highest, Real& factor);

    // The work state of the last run.
    [[nodiscard]] const std::vector<Array>& vertices() const noexcept { return vertices_; }
    [[nodiscard]] const Array& vertex_values() const noexcept { return vertex_values_; }

private:
    std::vector<Array> vertices_;
    Array vertex_values_;
    Array vertex_sum_;
    Real lambda_;
    Array trial_;
};

}  // namespace orvane
