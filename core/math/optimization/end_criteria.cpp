/*
 * Names the reasons for stopping, validates the limits once at construction and turns a fired
 * convergence test into a reason. The check methods write the reason through a reference and leave
 * it alone when they do not apply, so whatever the caller stored before survives.
 */
#include "core/math/optimization/end_criteria.hpp"

#include <cmath>

#include "core/error.hpp"

namespace orvane {

// Appends to out and keeps what is already there.
void display(std::string& out, EndCriteriaType type) {
    switch (type) {
        case EndCriteriaType::None: out += "None"; return;
        case EndCriteriaType::MaxIterations: out += "MaxIterations"; return;
        case EndCriteriaType::StationaryPoint: out += "StationaryPoint"; return;
        case EndCriteriaType::StationaryFunctionValue: out += "StationaryFunctionValue"; return;
        case EndCriteriaType::StationaryFunctionAccuracy: out += "StationaryFunctionAccuracy"; return;
        case EndCriteriaType::ZeroGradientNorm: out += "ZeroGradientNorm"; return;
        case EndCriteriaType::FunctionEpsilonTooSmall: out += "FunctionEpsilonTooSmall"; return;
        case EndCriteriaType::Unknown: out += "Unknown"; return;
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    out += "Unknown";
}

namespace endcriteria_detail {

void check_epsilon(const char* name, Real value) {
    // -0.0 passes: it is not less than 0
    ORV_REQUIRE(std::isfinite(value) && !(value < 0.0), "{} ({}) must be finite and non-negative", name, value);
}

}  // namespace endcriteria_detail

// The default stationary count is derived from the constructor arguments, not from members: 150
// iterations give 75, 1000 give 100. With the count left out, 4 is the smallest max_iterations
// accepted, since 3 gives 3 / 2 = 1 and fails the first check below.
EndCriteria::EndCriteria(std::size_t max_iterations, std::optional<std::size_t> max_stationary_state_iterations,
                         Real root_epsilon, Real function_epsilon, std::optional<Real> gradient_norm_epsilon)
    : max_iterations_(max_iterations),
      max_stationary_state_iterations_(max_stationary_state_iterations.value_or(
          max_iterations < 200 ? max_iterations / 2 : std::size_t{100})),
      root_epsilon_(root_epsilon),
      function_epsilon_(function_epsilon),
      gradient_norm_epsilon_(gradient_norm_epsilon.value_or(function_epsilon)) {
    ORV_REQUIRE(max_stationary_state_iterations_ >= 2, "maxStationaryStateIterations ({}) must be greater than one",
                max_stationary_state_iterations_);
    ORV_REQUIRE(max_stationary_state_iterations_ < max_iterations_,
                "maxStationaryStateIterations ({}) must be less than maxIterations ({})",
                max_stationary_state_iterations_, max_iterations_);
    endcriteria_detail::check_epsilon("rootEpsilon", root_epsilon_);
    endcriteria_detail::check_epsilon("functionEpsilon", function_epsilon_);
    // Only a value the caller passed is checked under this name; an absent one is a copy of
    // function_epsilon, which has just been checked.
    if (gradient_norm_epsilon) endcriteria_detail::check_epsilon("gradientNormEpsilon", *gradient_norm_epsilon);
}

// With a limit of 100, iteration 99 goes on and iteration 100 stops.
bool EndCriteria::check_max_iterations(std::size_t iteration, EndCriteriaType& type) const noexcept {
    if (iteration < max_iterations_) return false;
    type = EndCriteriaType::MaxIterations;
    return true;
}

void EndCriteria::check_stationary_point(EndCriteriaType& type) const noexcept {
    if (root_epsilon_ > 0.0) type = EndCriteriaType::StationaryPoint;
}

void EndCriteria::check_stationary_function_value(EndCriteriaType& type) const noexcept {
    if (function_epsilon_ > 0.0) type = EndCriteriaType::StationaryFunctionValue;
}

// Every other reason gives false, ZeroGradientNorm and None included.
bool is_stationary(EndCriteriaType type) noexcept {
    return type == EndCriteriaType::StationaryPoint || type == EndCriteriaType::StationaryFunctionValue ||
           type == EndCriteriaType::StationaryFunctionAccuracy;
}

}  // namespace orvane
