// Quoted year-on-year cap/floor grids for the price-surface tests, priced
// consistently: a maturity T holds round(T) yearly optionlets on one
// year-on-year swap rate S(T), each a Bachelier option with volatility
// sigma over k years, discounted on the nominal curve and quoted in basis
// points of the notional. Cap minus floor at strike K is then A × (S − K),
// A = 10000 × Σ P(k), so the cap and floor prices cross at S.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/instruments/cap_floor.hpp"
#include "core/math/matrix.hpp"
#include "core/termstructures/inflation/interpolated_yoy_cap_floor_term_price_surface.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/cashflows/yoy_test_market.hpp"

namespace orvane::yoy_price_surface_test {

inline Real bachelier(CapFloorType type, Real forward, Real strike, Real std_dev) {
    // w = 1 for the call, -1 for the put, each written without cancellation
    const Real w = type == CapFloorType::Cap ? 1.0 : -1.0;
    const Real d = w * (forward - strike) / std_dev;
    const Real cdf = 0.5 * std::erfc(-d / std::sqrt(2.0));
    const Real pdf = std::exp(-0.5 * d * d) / std::sqrt(2.0 * M_PI);
    return w * (forward - strike) * cdf + std_dev * pdf;
}

struct Grid {
    std::vector<Real> cap_strikes{0.02, 0.03, 0.04, 0.05};
    std::vector<Real> floor_strikes{0.0, 0.01, 0.02, 0.03};
    std::vector<Period> maturities;
    Matrix cap_prices;
    Matrix floor_prices;
};

// Prices for `maturities` with the swap rate S(t) at the maturity's time t
// from `reference` (Actual/365 Fixed) on `nominal`.
inline Grid priced_grid(const YieldTermStructure& nominal, Date reference, std::vector<Period> maturities,
                        const std::function<Real(Real)>& swap_rate, Real sigma = 0.01) {
    Grid g;
    g.maturities = std::move(maturities);
    const std::size_t m = g.maturities.size();
    g.cap_prices = Matrix::with_size(g.cap_strikes.size(), m);
    g.floor_prices = Matrix::with_size(g.floor_strikes.size(), m);
    const DayCounter dc = Actual365Fixed::make();
    for (std::size_t j = 0; j < m; ++j) {
        const Real t = dc.year_fraction(reference, reference + g.maturities[j]);
        const Real s = swap_rate(t);
        const auto n = static_cast<int>(std::round(t));
        auto price = [&](CapFloorType type, Real strike) {
            Real sum = 0.0;
            for (int k = 1; k <= n; ++k)
                sum += nominal.discount(static_cast<Real>(k)) * bachelier(type, s, strike, sigma * std::sqrt(k));
            return 10000.0 * sum;
        };
        for (std::size_t i = 0; i < g.cap_strikes.size(); ++i)
            g.cap_prices(i, j) = price(CapFloorType::Cap, g.cap_strikes[i]);
        for (std::size_t i = 0; i < g.floor_strikes.size(); ++i)
            g.floor_prices(i, j) = price(CapFloorType::Floor, g.floor_strikes[i]);
    }
    return g;
}

inline std::vector<Period> years(std::initializer_list<int> counts) {
    std::vector<Period> result;
    for (int n : counts) result.emplace_back(n, TimeUnit::Years);
    return result;
}

// The surface over the market's index (monthly, Flat observation), a
// three-month lag, Actual/365 Fixed and TARGET.
inline std::shared_ptr<InterpolatedYoYCapFloorTermPriceSurface> surface(const yoy_test::YoYMarket& m, Grid g,
                                                                       Handle<YieldTermStructure> nominal,
                                                                       std::shared_ptr<Settings> settings = nullptr) {
    return InterpolatedYoYCapFloorTermPriceSurface::make(
        0, Period(3, TimeUnit::Months), m.index, false, std::move(nominal), Actual365Fixed::make(), Target::make(),
        BusinessDayConvention::ModifiedFollowing, std::move(g.cap_strikes), std::move(g.floor_strikes),
        std::move(g.maturities), std::move(g.cap_prices), std::move(g.floor_prices),
        settings ? std::move(settings) : m.settings);
}

}  // namespace orvane::yoy_price_surface_test
