// The price of one year-on-year inflation optionlet under the distribution
// chosen for the year-on-year rate, shared by the optionlet coupon pricer and
// the year-on-year cap/floor engine.
#pragma once

#include <cstdint>

#include "core/instruments/option_type.hpp"
#include "core/types.hpp"

namespace orvane {

enum class YoYOptionletDistribution : std::int32_t {
    // Lognormal rate.
    Black = 0,
    // Lognormal in one plus the rate: negative rates down to -100% are priced.
    UnitDisplaced = 1,
    // Normal rate.
    Bachelier = 2,
};

// black_formula with displacement 0 (Black) or 1 (UnitDisplaced), or
// bachelier_black_formula (Bachelier), on the given inputs; the formulas'
// errors pass through.
[[nodiscard]] Real yoy_optionlet_price(YoYOptionletDistribution distribution, OptionType type, Real strike,
                                       Real forward, Real std_dev, Real discount);

}  // namespace orvane
