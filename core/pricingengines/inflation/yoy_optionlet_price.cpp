/*
 * Maps the distribution to one of two pricing formulas, Black's with a displacement of 0 or 1 or
 * Bachelier's, and hands on the other inputs unchanged.
 */
#include "core/pricingengines/inflation/yoy_optionlet_price.hpp"

#include "core/pricingengines/black_formula.hpp"

namespace orvane {

Real yoy_optionlet_price(YoYOptionletDistribution distribution, OptionType type, Real strike, Real forward,
                         Real std_dev, Real discount) {
    switch (distribution) {
        case YoYOptionletDistribution::Black:
            return black_formula(type, strike, forward, std_dev, discount, 0.0);
        case YoYOptionletDistribution::UnitDisplaced:
            return black_formula(type, strike, forward, std_dev, discount, 1.0);
        case YoYOptionletDistribution::Bachelier:
            // The normal formula after the switch therefore also takes values outside the
            // enumerators.
            break;
    }
    return bachelier_black_formula(type, strike, forward, std_dev, discount);
}

}  // namespace orvane
