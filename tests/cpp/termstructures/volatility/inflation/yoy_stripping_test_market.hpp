// A quoted year-on-year cap/floor price surface for the stripping tests:
// the price-surface test grid (floor strikes 0-3%, cap strikes 2-5%, a flat
// 2.5% year-on-year swap rate, 1% normal volatility) on the coupon tests'
// market, for maturities of 1, 2, 3 and 5 years.
#pragma once

#include <functional>
#include <memory>

#include "tests/cpp/termstructures/inflation/yoy_price_surface_test_grid.hpp"
#include "tests/cpp/termstructures/volatility/inflation/yoy_volatility_test_market.hpp"

namespace orvane::yoy_stripping_test {

using yoy_test::YoYMarket;

inline yoy_price_surface_test::Grid grid(const YoYMarket& m) {
    return yoy_price_surface_test::priced_grid(*m.nominal.current_link(), m.today,
                                               yoy_price_surface_test::years({1, 2, 3, 5}),
                                               [](Real) { return 0.025; });
}

inline std::shared_ptr<InterpolatedYoYCapFloorTermPriceSurface> price_surface(const YoYMarket& m,
                                                                             yoy_price_surface_test::Grid g) {
    return yoy_price_surface_test::surface(m, std::move(g), m.nominal);
}

inline std::shared_ptr<InterpolatedYoYCapFloorTermPriceSurface> price_surface(const YoYMarket& m) {
    return price_surface(m, grid(m));
}

}  // namespace orvane::yoy_stripping_test
