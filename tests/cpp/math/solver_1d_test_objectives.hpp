// Objectives shared by the one-dimensional solver tests: they record every
// point at which they are evaluated.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/types.hpp"

namespace orvane::solver_test {

inline const Real nan_ = std::numeric_limits<Real>::quiet_NaN();
inline const Real inf_ = std::numeric_limits<Real>::infinity();

struct Recorded {
    std::function<Real(Real)> fn;
    std::vector<Real> points;

    Real value(Real x) {
        points.push_back(x);
        return fn(x);
    }
    [[nodiscard]] std::size_t calls() const { return points.size(); }
};

struct RecordedWithDerivative {
    std::function<Real(Real)> fn;
    std::function<Real(Real)> dfn;
    std::vector<Real> points;
    std::vector<Real> derivative_points;

    Real value(Real x) {
        points.push_back(x);
        return fn(x);
    }
    Real derivative(Real x) {
        derivative_points.push_back(x);
        return dfn(x);
    }
};

// The CoreError thrown by statement, for checks of its file.
template <class Statement>
CoreError caught_core_error(Statement&& statement) {
    try {
        statement();
    } catch (const CoreError& e) {
        return e;
    }
    return CoreError("no error", "none", 0);
}

}  // namespace orvane::solver_test
