// ConjugateGradient: line searches along the Fletcher-Reeves conjugate direction.
#pragma once

#include "core/math/optimization/line_search.hpp"
#include "core/math/optimization/method.hpp"

namespace orvane {

class ConjugateGradient final : public OptimizationMethod {
public:
    ConjugateGradient() = default;

    // Reads max_iterations and function_epsilon of the end criteria.
    EndCriteriaType minimize(Problem& problem, const EndCriteria& end_criteria) override;

    [[nodiscard]] const ArmijoLineSearch& line_search() const noexcept { return line_search_; }

private:
    ArmijoLineSearch line_search_;
};

}  // namespace orvane
