// EarlyExercisePathPricer: what an early-exercise product tells the
// Longstaff-Schwartz pricer about a path: the exercise value and the
// regression state at a grid index, and the basis functions of the state on
// which the continuation value is regressed.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "core/types.hpp"

namespace orvane {

template <class PathType>
class EarlyExercisePathPricer {
public:
    using path_type = PathType;
    using basis_function = std::function<Real(Real)>;

    virtual ~EarlyExercisePathPricer() = default;

    // The exercise value at grid index t (0 or less: not in the money).
    [[nodiscard]] virtual Real value(const PathType& path, std::size_t t) const = 0;
    // The regression state at grid index t.
    [[nodiscard]] virtual Real state(const PathType& path, std::size_t t) const = 0;
    [[nodiscard]] virtual std::vector<basis_function> basis_system() const = 0;

protected:
    EarlyExercisePathPricer() = default;
    EarlyExercisePathPricer(const EarlyExercisePathPricer&) = default;
    EarlyExercisePathPricer& operator=(const EarlyExercisePathPricer&) = default;
};

}  // namespace orvane
