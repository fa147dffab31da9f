#include "core/instruments/payoffs.hpp"

#include <cmath>

#include "support/format.hpp"

namespace orvane {

std::string PlainVanillaPayoff::name() const { return "Vanilla"; }

std::string PlainVanillaPayoff::description() const { return fmt("{} {}, {} strike", name(), type_, strike_); }

Real PlainVanillaPayoff::value(Real price) const {
    const Real difference = type_ == OptionType::Call ? price - strike_ : strike_ - price;
    // std::fmax would drop a NaN difference in favour of 0
    if (std::isnan(difference)) return difference;
    return difference > 0.0 ? difference : 0.0;
}

}  // namespace orvane
