// EndCriteria: when a calibration run stops; EndCriteriaType: why it stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/types.hpp"

namespace orvane {

enum class EndCriteriaType : std::uint8_t {
    None = 0,
    MaxIterations = 1,
    StationaryPoint = 2,
    StationaryFunctionValue = 3,
    StationaryFunctionAccuracy = 4,
    ZeroGradientNorm = 5,
    FunctionEpsilonTooSmall = 6,
    Unknown = 7,
};

// The member's name.
void display(std::string& out, EndCriteriaType type);

// StationaryPoint, StationaryFunctionValue or StationaryFunctionAccuracy: the
// ends that accept the point a method stopped on.
[[nodiscard]] bool is_stationary(EndCriteriaType type) noexcept;

class EndCriteria {
public:
    // An absent max_stationary_state_iterations is half of max_iterations,
    // capped at 100; an absent gradient_norm_epsilon is function_epsilon.
    // Throws CoreError for a stationary count outside [2, max_iterations) or
    // an epsilon that is not finite and non-negative.
    EndCriteria(std::size_t max_iterations, std::optional<std::size_t> max_stationary_state_iterations,
                Real root_epsilon, Real function_epsilon, std::optional<Real> gradient_norm_epsilon = std::nullopt);

    [[nodiscard]] std::size_t max_iterations() const noexcept { return max_iterations_; }
    [[nodiscard]] std::size_t max_stationary_state_iterations() const noexcept {
        return max_stationary_state_iterations_;
    }
    [[nodiscard]] Real root_epsilon() const noexcept { return root_epsilon_; }
    [[nodiscard]] Real function_epsilon() const noexcept { return function_epsilon_; }
    [[nodiscard]] Real gradient_norm_epsilon() const noexcept { return gradient_norm_epsilon_; }

    // iteration >= max_iterations: type := MaxIterations and true.
    bool check_max_iterations(std::size_t iteration, EndCriteriaType& type) const noexcept;
    // Applied once a method's own convergence test has fired; an epsilon of 0
    // leaves the type unchanged.
    void check_stationary_point(EndCriteriaType& type) const noexcept;
    void check_stationary_function_value(EndCriteriaType& type) const noexcept;

private:
    std::size_t max_iterations_;
    std::size_t max_stationary_state_iterations_;
    Real root_epsilon_;
    Real function_epsilon_;
    Real gradient_norm_epsilon_;
};

}  // namespace orvane
