// The bootstrap traits of yield curves: Discount (nodes are discount
// factors), ZeroYield (continuously compounded zero rates) and ForwardRate
// (instantaneous forwards). Besides the BootstrapTraits operations each turns
// the node interpolation back into discount factors (discount_from_nodes),
// holding the last instantaneous forward flat beyond the last node.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <span>

#include "core/termstructures/bootstrap_traits.hpp"
#include "core/types.hpp"

namespace orvane {

// Traits whose nodes a yield curve reads its discount factors from.
template <class T, class Interp>
concept YieldBootstrapTraits = BootstrapTraits<T> && requires(const Interp& interpolation, Real t) {
    { T::discount_from_nodes(interpolation, t) } -> std::convertible_to<Real>;
};

namespace yield_traits_detail {
// The first-pillar guess and the start value of rate nodes.
inline constexpr Real AVERAGE_RATE = 0.05;
// How far a discount factor may move per year, and the bound of rate nodes
// without an earlier solution.
inline constexpr Real MAX_RATE = 1.0;
}  // namespace yield_traits_detail

struct Discount {
    static constexpr Real start_value = 1.0;
    static constexpr std::size_t pass_limit = 100;

    [[nodiscard]] static Real guess(std::size_t i, std::span<const Real> times, std::span<const Real> data,
                                    bool valid_data) {
        if (valid_data) return data[i];
        if (i == 1) return 1.0 / (1.0 + yield_traits_detail::AVERAGE_RATE * times[1]);
        // the flat zero rate of node i-1 carried to node i
        return std::exp(times[i] * (std::log(data[i - 1]) / times[i - 1]));
    }
    [[nodiscard]] static Real min_value_after(std::size_t i, std::span<const Real> times,
                                              std::span<const Real> data, bool valid_data) {
        if (valid_data) return bootstrap_traits_detail::smallest(data) / 2.0;
        return data[i - 1] * std::exp(-yield_traits_detail::MAX_RATE * (times[i] - times[i - 1]));
    }
    [[nodiscard]] static Real max_value_after(std::size_t i, std::span<const Real> times,
                                              std::span<const Real> data, bool /*valid_data*/) {
        return data[i - 1] * std::exp(yield_traits_detail::MAX_RATE * (times[i] - times[i - 1]));
    }
    // Node 0 stays at 1.
    static void store_node(std::span<Real> data, std::size_t i, Real value) noexcept { data[i] = value; }

    template <class Interp>
    [[nodiscard]] static Real discount_from_nodes(const Interp& interpolation, Real t) {
        const Real t_max = interpolation.x().back();
        if (t <= t_max) return interpolation.value(t);
        const Real d_max = interpolation.value(t_max);
        const Real slope = interpolation.derivative(t_max);
        return d_max * std::exp((t - t_max) * slope / d_max);
    }
};

// The bracket, guess and node rule shared by the two rate-valued traits.
struct RateNodeTraits {
    static constexpr Real start_value = yield_traits_detail::AVERAGE_RATE;
    static constexpr std::size_t pass_limit = 100;

    [[nodiscard]] static Real guess(std::size_t i, std::span<const Real> /*times*/, std::span<const Real> data,
                                    bool valid_data) {
        if (valid_data) return data[i];
        if (i == 1) return yield_traits_detail::AVERAGE_RATE;
        return data[i - 1];
    }
    [[nodiscard]] static Real min_value_after(std::size_t /*i*/, std::span<const Real> /*times*/,
                                              std::span<const Real> data, bool valid_data) {
        if (!valid_data) return -yield_traits_detail::MAX_RATE;
        const Real r = bootstrap_traits_detail::smallest(data);
        return r < 0.0 ? 2.0 * r : r / 2.0;
    }
    [[nodiscard]] static Real max_value_after(std::size_t /*i*/, std::span<const Real> /*times*/,
                                              std::span<const Real> data, bool valid_data) {
        if (!valid_data) return yield_traits_detail::MAX_RATE;
        const Real r = bootstrap_traits_detail::largest(data);
        return r < 0.0 ? r / 2.0 : 2.0 * r;
    }
    // Writing node 1 writes node 0 too: the curve is flat up to the first pillar.
    static void store_node(std::span<Real> data, std::size_t i, Real value) noexcept {
        data[i] = value;
        if (i == 1) data[0] = value;
    }
};

struct ZeroYield : RateNodeTraits {
    template <class Interp>
    [[nodiscard]] static Real discount_from_nodes(const Interp& interpolation, Real t) {
        const Real t_max = interpolation.x().back();
        if (t <= t_max) {
            const Real z = interpolation.value(t);
            return std::exp(-z * t);
        }
        const Real z_max = interpolation.value(t_max);
        const Real slope = interpolation.derivative(t_max);
        // the instantaneous forward at the last node, held flat
        const Real f = z_max + t_max * slope;
        const Real z = (z_max * t_max + f * (t - t_max)) / t;
        return std::exp(-z * t);
    }
};

struct ForwardRate : RateNodeTraits {
    template <class Interp>
    [[nodiscard]] static Real discount_from_nodes(const Interp& interpolation, Real t) {
        const Real t_max = interpolation.x().back();
        if (t <= t_max) return std::exp(-interpolation.primitive(t));
        const Real f_max = interpolation.value(t_max);
        const Real p_max = interpolation.primitive(t_max);
        return std::exp(-(p_max + f_max * (t - t_max)));
    }
};

}  // namespace orvane
