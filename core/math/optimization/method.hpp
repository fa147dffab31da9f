// OptimizationMethod: the interface of every minimiser of the calibration
// framework.
#pragma once

#include "core/math/optimization/end_criteria.hpp"

namespace orvane {

namespace opt {
struct Minimize;
}

class Problem;

class OptimizationMethod {
public:
    virtual ~OptimizationMethod() = default;

    // The optimizer library's record of the last run, for methods that keep
    // one (the global methods); null otherwise. Valid until the next run.
    [[nodiscard]] virtual const opt::Minimize* global_result() const noexcept { return nullptr; }
    // Runs the method on the problem; throws CoreError when the run fails.
    virtual EndCriteriaType minimize(Problem& problem, const EndCriteria& end_criteria) = 0;
};

}  // namespace orvane
