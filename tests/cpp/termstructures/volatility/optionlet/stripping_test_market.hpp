// Stripping fixtures: a 1Y/2Y/3Y/5Y by 2%..5% term-volatility surface over
// live quotes on the cap/floor test market, and cap prices on a flat
// term volatility or on an optionlet surface.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/indexes/ibor/euribor.hpp"
#include "core/instruments/make_cap_floor.hpp"
#include "core/pricingengines/capfloor/black_cap_floor_engine.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_stripper1.hpp"
#include "core/termstructures/volatility/optionlet/stripped_optionlet_adapter.hpp"
#include "tests/cpp/termstructures/volatility/capfloor/cap_floor_vol_test_market.hpp"

namespace orvane::stripping_test {

using namespace cap_floor_vol_test;

// Built on the first call and shared afterwards. The order is part of the contract: row i of
// smile(), of falling tables in the tests and of Strip::quotes belongs to tenors()[i], so a tenor
// added here needs a matching row in those tables.
inline const std::vector<Period>& tenors() {
    static const std::vector<Period> t{years(1), years(2), years(3), years(5)};
    return t;
}
inline const std::vector<Real>& strikes() {
    // Column j of a volatility table belongs to strikes()[j]; the uneven steps (0.5% up to 3%,
    // then 1%) put nodes on both sides of the market's forward rates.
    static const std::vector<Real> k{0.02, 0.025, 0.03, 0.04, 0.05};
    return k;
}

// A smile that flattens with the cap length.
inline const std::vector<std::vector<Real>>& smile() {
    // Rows run over tenors(), columns over strikes(). At 3% the values fall from 0.24 for the 1Y
    // cap to 0.20 for the 5Y cap, so the caplets that longer caps add have volatilities unlike the
    // quoted ones.
    static const std::vector<std::vector<Real>> v{{0.30, 0.26, 0.24, 0.25, 0.27},
                                                  {0.29, 0.25, 0.23, 0.24, 0.26},
                                                  {0.28, 0.24, 0.22, 0.23, 0.25},
                                                  {0.26, 0.22, 0.20, 0.21, 0.23}};
    return v;
}

// Market, live quotes and surface for one strip. The surface reads the quotes held here, so a
// change made through `quotes` or set() reaches strippers that were built earlier.
struct Strip {
    Market m;
    std::vector<std::vector<std::shared_ptr<SimpleQuote>>> quotes;
    std::shared_ptr<CapFloorTermVolSurface> surface;

    // Each quote starts at `vol`, so a Strip on which set() is not called is a flat term
    // volatility. The call also hands back the quote grid through its last argument, which set()
    // needs.
    explicit Strip(Real vol = 0.2) { surface = m.quoted_surface(tenors(), strikes(), vol, quotes); }

    // Writes the quotes one at a time, looping over the shape of `values`. That shape must fit
    // within the quote grid, 4 tenors by 5 strikes, because the indices are used as they come.
    void set(const std::vector<std::vector<Real>>& values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            for (std::size_t j = 0; j < values[i].size(); ++j) quotes[i][j]->set_value(values[i][j]);
    }

    // Each call makes a separate stripper on the shared surface, so tests can compare options over
    // the same quotes. The default accuracy of 1e-12 leaves room for the repricing checks at
    // 1e-10.
    [[nodiscard]] std::shared_ptr<OptionletStripper1> stripper(OptionletStripper1Options options = {},
                                                               Real accuracy = 1e-12,
                                                               VolatilityType type = VolatilityType::ShiftedLognormal)
        const {
        // Without a frequency the optionlets step by the index tenor; on this market a 5Y surface
        // then gives 19 of them. The displacement is zero, which the Normal type requires.
        return OptionletStripper1::make_with_options(surface, m.index, Handle<YieldTermStructure>(), 1000, type,
                                                     std::nullopt, options, accuracy, 0.0);
    }

    // The spot-starting cap or floor of `length` at `strike` on `engine`.
    [[nodiscard]] Real price(CapFloorType type, const Period& length, Real strike,
                             std::shared_ptr<PricingEngine> engine) const {
        return MakeCapFloor(type, length, m.index, strike, Period(0, TimeUnit::Days), m.settings)
            .with_pricing_engine(std::move(engine))
            .build()
            ->npv();
    }
    // The reference price of a quoted cap: a single volatility for the whole strip of caplets, on
    // the same curve and settings as the stripped price it is compared with.
    [[nodiscard]] Real flat_price(CapFloorType type, const Period& length, Real strike, Real vol) const {
        return price(type, length, strike,
                     BlackCapFloorEngine::with_flat_vol(m.curve, Handle<Quote>(SimpleQuote::make(vol)),
                                                        Actual365Fixed::make(), m.settings, 0.0));
    }
};

// A six-month Euribor market on a flat 3% moving curve with a moving 1Y..10Y
// by 2%..4% surface (two settlement days on TARGET), stripped at the default
// accuracy of the Python layer and served through an adapter. Its evaluation
// date may be moved.
struct SixMonthMarket {
    // Shared by the curve, the index, the surface and the adapter, so one call to
    // set_evaluation_date moves them together.
    std::shared_ptr<Settings> settings = Settings::make();
    RelinkableHandle<YieldTermStructure> curve;
    std::shared_ptr<IborIndex> index;
    std::shared_ptr<CapFloorTermVolSurface> surface;
    std::shared_ptr<OptionletStripper1> stripper;
    std::shared_ptr<StrippedOptionletAdapter> adapter;

    static const std::vector<Period>& tenors() {
        static const std::vector<Period> t{years(1), years(2), years(3), years(5), years(7), years(10)};
        return t;
    }
    static const std::vector<Real>& strikes() {
        static const std::vector<Real> k{0.02, 0.03, 0.04};
        return k;
    }
    static const std::vector<std::vector<Real>>& vols() {
        // Rows follow tenors() and columns strikes(); both the surface and worst_repricing_error()
        // read this table by those indices, so the three must change together.
        static const std::vector<std::vector<Real>> v{{0.30, 0.27, 0.28}, {0.28, 0.25, 0.26}, {0.27, 0.24, 0.25},
                                                      {0.25, 0.22, 0.23}, {0.24, 0.21, 0.22}, {0.23, 0.21, 0.215}};
        return v;
    }

    explicit SixMonthMarket(Date today) {
        // The evaluation date comes first because the curve and the surface derive their reference
        // dates from it. The later steps build on one another: curve, index, surface, stripper,
        // adapter.
        settings->set_evaluation_date(today);
        curve.link_to(FlatForward::moving_with_rate(0, Target::make(), Actual365Fixed::make(), Compounding::Continuous,
                                                    Frequency::Annual, settings, 0.03));
        index = Euribor::six_months(curve, settings);
        // The surface gets plain numbers, not quotes, so in this market the strip changes with the
        // evaluation date and the curve handle.
        Matrix m = Matrix::with_size(tenors().size(), strikes().size());
        for (std::size_t i = 0; i < tenors().size(); ++i)
            for (std::size_t j = 0; j < strikes().size(); ++j) m(i, j) = vols()[i][j];
        surface = CapFloorTermVolSurface::moving_from_matrix(2, Target::make(), BusinessDayConvention::Following,
                                                             tenors(), strikes(), m, Actual365Fixed::make(), settings);
        // Without a frequency the optionlets step by the six-month index tenor: 10Y holds 20
        // half-years, and leaving out the first gives 19 optionlets.
        stripper = OptionletStripper1::make_with_options(surface, index, Handle<YieldTermStructure>(), 100,
                                                         VolatilityType::ShiftedLognormal, std::nullopt, {}, 1e-6,
                                                         0.0);
        adapter = StrippedOptionletAdapter::make(stripper, settings);
        adapter->enable_extrapolation();  // the 10Y cap's last caplet fixes on the adapter's last date
    }

    // The largest relative difference between a quoted cap priced at its term
    // volatility and on the adapter, over every quote.
    [[nodiscard]] Real worst_repricing_error() const {
        // One quote and two engines serve all the caps. The 0.2 is overwritten before the first
        // price is taken.
        const auto quote = SimpleQuote::make(0.2);
        const auto flat =
            BlackCapFloorEngine::with_flat_vol(curve, Handle<Quote>(quote), Actual365Fixed::make(), settings, 0.0);
        const auto on_adapter = BlackCapFloorEngine::make(curve, Handle<OptionletVolatilityStructure>(adapter));
        Real worst = 0.0;
        for (std::size_t i = 0; i < tenors().size(); ++i)
            for (std::size_t j = 0; j < strikes().size(); ++j) {
                // The cap is rebuilt on each call, so its schedule starts from the spot date of
                // the current evaluation date.
                const auto cap =
                    MakeCapFloor(CapFloorType::Cap, tenors()[i], index, strikes()[j], Period(0, TimeUnit::Days),
                                 settings)
                        .build();
                quote->set_value(vols()[i][j]);
                cap->set_pricing_engine(flat);
                // Kept as a number before the engine is swapped, since the next npv() on the same
                // cap gives the adapter price.
                const Real quoted = cap->npv();
                cap->set_pricing_engine(on_adapter);
                // Relative to the quoted price, which must not be zero: an adapter price of
                // 0.01000001 against 0.01 counts as 1e-6.
                worst = std::max(worst, std::abs(cap->npv() / quoted - 1.0));
            }
        return worst;
    }
};

}  // namespace orvane::stripping_test
