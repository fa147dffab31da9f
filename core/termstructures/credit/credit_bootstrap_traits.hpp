// The bootstrap traits of credit curves: HazardRate (nodes are hazard
// rates), DefaultDensity (default densities) and SurvivalProbability
// (survival probabilities). The first two also turn a curve's node
// interpolation into survival probabilities, densities and hazard rates;
// past the last node the last rate or density is held flat.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <span>

#include "core/termstructures/bootstrap_traits.hpp"
#include "core/termstructures/credit/interpolated_default_density_curve.hpp"
#include "core/termstructures/credit/interpolated_hazard_rate_curve.hpp"
#include "core/types.hpp"

namespace orvane {

// Traits whose nodes a default-probability curve reads its functions from.
template <class T, class Interp>
concept DefaultBootstrapTraits = BootstrapTraits<T> && requires(const Interp& interpolation, Real t) {
    { T::survival_from_nodes(interpolation, t) } -> std::convertible_to<Real>;
    { T::density_from_nodes(interpolation, t) } -> std::convertible_to<Real>;
    { T::hazard_from_nodes(interpolation, t) } -> std::convertible_to<Real>;
};

namespace credit_traits_detail {
// The start value and the first-pillar guess of rate and density nodes.
inline constexpr Real AVERAGE_RATE = 0.01;
// The bracket of a rate or density node without an earlier solution: from
// machine epsilon (2^-52) to 1.
inline constexpr Real MIN_RATE = 2.220446049250313e-16;
inline constexpr Real MAX_RATE = 1.0;
// 1 / 1.0025: the first survival node's guess.
inline constexpr Real FIRST_SURVIVAL_GUESS = 0.9975062344139651;

// The node value at min(t, tN), a NaN t reading the last node.
template <class Interp>
[[nodiscard]] Real node_value(const Interp& interpolation, Real t) {
    return interpolation.value(std::fmin(t, interpolation.x().back()));
}
}  // namespace credit_traits_detail

// The guess, bracket, start value and node rule shared by the two traits
// whose nodes are rates (hazard rates or densities).
struct CreditRateNodeTraits {
    static constexpr Real start_value = credit_traits_detail::AVERAGE_RATE;
    static constexpr std::size_t pass_limit = 30;

    [[nodiscard]] static Real guess(std::size_t i, std::span<const Real> /*times*/, std::span<const Real> data,
                                    bool valid_data) {
        if (valid_data) return data[i];
        if (i == 1) return credit_traits_detail::AVERAGE_RATE;
        return data[i - 1];
    }
    [[nodiscard]] static Real min_value_after(std::size_t /*i*/, std::span<const Real> /*times*/,
                                              std::span<const Real> data, bool valid_data) {
        if (valid_data) return bootstrap_traits_detail::smallest(data) / 2.0;
        return credit_traits_detail::MIN_RATE;
    }
    [[nodiscard]] static Real max_value_after(std::size_t /*i*/, std::span<const Real> /*times*/,
                                              std::span<const Real> data, bool valid_data) {
        if (valid_data) return 2.0 * bootstrap_traits_detail::largest(data);
        return credit_traits_detail::MAX_RATE;
    }
    // Writing node 1 writes node 0 too: the curve is flat up to the first pillar.
    static void store_node(std::span<Real> data, std::size_t i, Real value) noexcept {
        data[i] = value;
        if (i == 1) data[0] = value;
    }
};

struct HazardRate : CreditRateNodeTraits {
    template <class Interp>
    [[nodiscard]] static Real survival_from_nodes(const Interp& interpolation, Real t) {
        return survival_probability_from_nodes(interpolation, t);
    }
    // The rate is read before the survival probability.
    template <class Interp>
    [[nodiscard]] static Real density_from_nodes(const Interp& interpolation, Real t) {
        const Real rate = credit_traits_detail::node_value(interpolation, t);
        return rate * survival_probability_from_nodes(interpolation, t);
    }
    template <class Interp>
    [[nodiscard]] static Real hazard_from_nodes(const Interp& interpolation, Real t) {
        return credit_traits_detail::node_value(interpolation, t);
    }
};

struct DefaultDensity : CreditRateNodeTraits {
    template <class Interp>
    [[nodiscard]] static Real survival_from_nodes(const Interp& interpolation, Real t) {
        return survival_from_density_nodes(interpolation, t);
    }
    template <class Interp>
    [[nodiscard]] static Real density_from_nodes(const Interp& interpolation, Real t) {
        return credit_traits_detail::node_value(interpolation, t);
    }
    // Density over survival; 0 once nothing survives.
    template <class Interp>
    [[nodiscard]] static Real hazard_from_nodes(const Interp& interpolation, Real t) {
        const Real survival = survival_from_density_nodes(interpolation, t);
        if (survival == 0.0) return 0.0;
        return credit_traits_detail::node_value(interpolation, t) / survival;
    }
};

// Nodes are survival probabilities, log-linear between nodes: the guess of
// a new node carries the hazard rate of the previous interval on, and the
// bracket keeps the probability below the previous node.
struct SurvivalProbability {
    static constexpr Real start_value = 1.0;
    static constexpr std::size_t pass_limit = 50;

    [[nodiscard]] static Real guess(std::size_t i, std::span<const Real> times, std::span<const Real> data,
                                    bool valid_data) {
        if (valid_data) return data[i];
        if (i == 1) return credit_traits_detail::FIRST_SURVIVAL_GUESS;
        const Real hazard = std::log(data[i - 2] / data[i - 1]) / (times[i - 1] - times[i - 2]);
        return data[i - 1] * std::exp(-hazard * (times[i] - times[i - 1]));
    }
    [[nodiscard]] static Real min_value_after(std::size_t i, std::span<const Real> times,
                                              std::span<const Real> data, bool valid_data) {
        if (valid_data) return data.back() / 2.0;
        // the previous node decayed at a hazard rate of 1
        return data[i - 1] * std::exp(-(times[i] - times[i - 1]));
    }
    [[nodiscard]] static Real max_value_after(std::size_t i, std::span<const Real> /*times*/,
                                              std::span<const Real> data, bool /*valid_data*/) {
        return data[i - 1];
    }
    // Node 0 stays at 1.
    static void store_node(std::span<Real> data, std::size_t i, Real value) noexcept { data[i] = value; }
};

}  // namespace orvane
