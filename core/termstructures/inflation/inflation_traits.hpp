// Bootstrap traits of the inflation curves: nodes are zero-coupon inflation
// rates (ZeroInflationTraits) or year-on-year rates (YoYInflationTraits).
// Node 0 sits on the curve's base date. The zero curve keeps node 0 equal to
// node 1, so the curve is flat from the base date to the first pillar; the
// year-on-year curve keeps its base rate in node 0 and never solves it.
#pragma once

#include <cstddef>
#include <span>

#include "core/termstructures/bootstrap_traits.hpp"
#include "core/types.hpp"

namespace orvane {

namespace inflation_traits_detail {

// Guess and bracket, common to both kinds. Without an earlier solution the
// search starts at 2 % inside [-50 %, 50 %]; with one it starts from the node's
// value and the bracket scales the extreme node values (NaN skipped).
struct RateBracket {
    static constexpr std::size_t pass_limit = 40;

    [[nodiscard]] static Real guess(std::size_t i, std::span<const Real> /*times*/, std::span<const Real> data,
                                    bool valid_data) {
        return valid_data ? data[i] : 0.02;
    }
    [[nodiscard]] static Real min_value_after(std::size_t /*i*/, std::span<const Real> /*times*/,
                                              std::span<const Real> data, bool valid_data) {
        if (!valid_data) return -0.5;
        const Real r = bootstrap_traits_detail::smallest(data);
        return r < 0.0 ? 2.0 * r : r / 2.0;
    }
    [[nodiscard]] static Real max_value_after(std::size_t /*i*/, std::span<const Real> /*times*/,
                                              std::span<const Real> data, bool valid_data) {
        if (!valid_data) return 0.5;
        const Real r = bootstrap_traits_detail::largest(data);
        return r < 0.0 ? r / 2.0 : 2.0 * r;
    }
};

}  // namespace inflation_traits_detail

struct ZeroInflationTraits : inflation_traits_detail::RateBracket {
    static constexpr Real start_value = 0.02;
    // Node 1 also writes node 0.
    static void store_node(std::span<Real> data, std::size_t i, Real value) noexcept {
        data[i] = value;
        if (i == 1) data[0] = value;
    }
};

struct YoYInflationTraits : inflation_traits_detail::RateBracket {
    // Node 0 keeps the curve's base rate.
    static void store_node(std::span<Real> data, std::size_t i, Real value) noexcept { data[i] = value; }
};

static_assert(BootstrapTraits<ZeroInflationTraits>);
static_assert(BootstrapTraits<YoYInflationTraits>);

}  // namespace orvane
