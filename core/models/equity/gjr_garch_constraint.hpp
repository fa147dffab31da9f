// The admissible GJR-GARCH parameters, as the model's calibration sees them:
// GjrGarchConstraint over the whole vector [omega, alpha, beta, gamma,
// lambda, v0] and ScalarDomain over the values of one parameter. Neither ever
// fails: they answer false.
#pragma once

#include <cstddef>

#include "core/math/array.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/types.hpp"

namespace orvane {

class GjrGarchConstraint final : public Constraint {
public:
    explicit GjrGarchConstraint(Real days_per_year) noexcept : days_per_year_(days_per_year) {}

    // Six values with 0 < omega, v0 <= MAX_REAL; alpha, beta in [0, 1];
    // |gamma| <= 1; lambda finite; beta + gamma >= 0; and annual coefficients
    // that GjrGarchParameters::coefficients accepts at this D.
    [[nodiscard]] bool test(const Array& x) const override;
    // 1 for alpha, beta and gamma, MAX_REAL elsewhere.
    [[nodiscard]] Array upper_bound(const Array& x) const override;
    // [0, 0, 0, -1, -MAX_REAL, 0], then -MAX_REAL.
    [[nodiscard]] Array lower_bound(const Array& x) const override;

    [[nodiscard]] Real days_per_year() const noexcept { return days_per_year_; }

private:
    Real days_per_year_;
};

// The domain of parameter `kind` of the vector (0 omega, 1 alpha, 2 beta,
// 3 gamma, 4 lambda, 5 v0; any other kind: every finite value):
//   omega, v0: (0, MAX_REAL]; alpha, beta: [0, 1]; gamma: [-1, 1]; lambda: finite.
class ScalarDomain final : public Constraint {
public:
    explicit ScalarDomain(std::size_t kind) noexcept : kind_(kind) {}

    // Every element in the kind's domain (an empty array passes).
    [[nodiscard]] bool test(const Array& x) const override;
    [[nodiscard]] Array upper_bound(const Array& x) const override;
    [[nodiscard]] Array lower_bound(const Array& x) const override;

    [[nodiscard]] std::size_t kind() const noexcept { return kind_; }

private:
    std::size_t kind_;
};

}  // namespace orvane
