// Bootstrap traits of the year-on-year optionlet volatility curve: nodes are
// volatilities, node 0 on the base date holding the base volatility (never
// solved). Each node is searched within 0.02 of the previous one, never
// below zero.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "core/termstructures/bootstrap_traits.hpp"
#include "core/types.hpp"

namespace orvane {

struct YoYOptionletVolatilityTraits {
    static constexpr std::size_t pass_limit = 25;

    [[nodiscard]] static Real guess(std::size_t i, std::span<const Real> /*times*/, std::span<const Real> data,
                                    bool valid_data) {
        if (valid_data) return data[i];
        return i == 1 ? 0.005 : 0.002;
    }
    [[nodiscard]] static Real min_value_after(std::size_t i, std::span<const Real> /*times*/,
                                              std::span<const Real> data, bool /*valid_data*/) {
        return std::max(data[i - 1] - 0.02, 0.0);
    }
    [[nodiscard]] static Real max_value_after(std::size_t i, std::span<const Real> /*times*/,
                                              std::span<const Real> data, bool /*valid_data*/) {
        return data[i - 1] + 0.02;
    }
    static void store_node(std::span<Real> data, std::size_t i, Real value) noexcept { data[i] = value; }
};

static_assert(BootstrapTraits<YoYOptionletVolatilityTraits>);

}  // namespace orvane
