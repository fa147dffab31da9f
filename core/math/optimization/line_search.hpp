// LineSearch: one-dimensional searches along a direction, for the gradient
// methods; ArmijoLineSearch: backtracking with the Armijo test.
#pragma once

#include "core/math/array.hpp"
#include "core/math/optimization/end_criteria.hpp"
#include "core/types.hpp"

namespace orvane {

class Problem;

class LineSearch {
public:
    virtual ~LineSearch() = default;

    // One search from the problem's current_value along search_direction(),
    // first trying step t_ini; returns the step taken. Throws CoreError when
    // the constraint cannot take a step; sets end_type when it gives up.
    virtual Real search(Problem& problem, EndCriteriaType& end_type, const EndCriteria& end_criteria,
                        Real t_ini) = 0;

    [[nodiscard]] const Array& last_x() const noexcept { return last_x_; }
    [[nodiscard]] Real last_function_value() const noexcept { return last_function_value_; }
    [[nodiscard]] const Array& last_gradient() const noexcept { return last_gradient_; }
    [[nodiscard]] Real last_gradient_norm2() const noexcept { return last_gradient_norm2_; }
    // False when the last search ran out of iterations.
    [[nodiscard]] bool succeeded() const noexcept { return succeeded_; }
    [[nodiscard]] const Array& search_direction() const noexcept { return search_direction_; }
    void set_search_direction(Array direction) noexcept { search_direction_ = std::move(direction); }
    // Forgets the stored gradient and marks success; nothing else.
    void reset() noexcept {
        last_gradient_ = Array();
        succeeded_ = true;
    }

protected:
    Array search_direction_;
    Array last_x_;
    Array last_gradient_;
    Real last_function_value_ = 0.0;
    // during a search the predicted decrease rate, after it |last_gradient|^2
    Real last_gradient_norm2_ = 0.0;
    bool succeeded_ = true;
};

class ArmijoLineSearch final : public LineSearch {
public:
    ArmijoLineSearch() = default;

    Real search(Problem& problem, EndCriteriaType& end_type, const EndCriteria& end_criteria, Real t_ini) override;

    // sufficient-decrease factor and step reduction per backtracking pass
    static constexpr Real ALPHA = 0.05;
    static constexpr Real BETA = 0.65;
};

}  // namespace orvane
