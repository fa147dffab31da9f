/*
 * Tests a volatility cube that adds interpolated spread quotes to an at-the-money surface. A query
 * rounds the swap length to whole months, takes the forward for that tenor from a swap index,
 * reads the at-the-money volatility there and adds the spreads for the strike's distance from the
 * forward. Rebuilding is lazy: a changed quote or relinked surface takes effect, or fails, at the
 * next query. Construction also switches extrapolation on in the shared at-the-money surface, and
 * undoes that if it fails.
 */
#include "core/termstructures/volatility/swaption/interpolated_swaption_volatility_cube.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/termstructures/volatility/swaption/constant_swaption_volatility.hpp"
#include "core/time/calendars/china.hpp"
#include "tests/cpp/termstructures/volatility/swaption/swaption_cube_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace interpolated_swaption_volatility_cube_test {

using namespace swaption_cube_test;

// Three option tenors by three swap tenors give nine spread rows, ordered with the swap tenor
// running fastest: node (i, j) is row i * 3 + j. The columns follow SPREADS.
const std::vector<Period> OPTIONS{y(1), y(2), y(5)};
const std::vector<Period> SWAPS{y(2), y(5), y(10)};
const std::vector<Real> SPREADS{-0.01, 0.0, 0.01};

// Spread k of node (i, j): distinct everywhere.
Real spread_of(std::size_t row, std::size_t k) {
    // Row 4 gives 0.005 - 0.01 = -0.005 for the lowest strike, 0.005 in the middle and 0.015 for
    // the highest, so a swapped row or column changes the result.
    return 0.001 * static_cast<Real>(row + 1) + 0.01 * (static_cast<Real>(k) - 1.0);
}

// Members are initialized in declaration order and later ones use earlier ones, so the market has
// to stay first and the surface ahead of the handle that links to it.
struct Fixture {
    CubeMarket m;
    // Quotes rise by 0.01 per option row and 0.005 per swap column, from 0.18 to 0.21, so that
    // reading the surface at a different length gives a different volatility.
    std::shared_ptr<SwaptionVolatilityMatrix> atm_surface =
        m.atm_matrix(OPTIONS, SWAPS, quote_rows(3, 3, [](std::size_t i, std::size_t j) {
                         return 0.18 + 0.01 * static_cast<Real>(i) + 0.005 * static_cast<Real>(j);
                     }));
    RelinkableHandle<SwaptionVolatilityStructure> atm{atm_surface};
    // Kept as a member so that tests can change a quote after the cube is built.
    QuoteRows spreads = quote_rows(9, 3, spread_of);

    // The default grid uses the fixture's own quotes. Other grids get fresh rows of matching size,
    // so the row count check passes and a failure comes from the grid itself.
    [[nodiscard]] std::shared_ptr<InterpolatedSwaptionVolatilityCube> cube(
        std::vector<Period> options = OPTIONS, std::vector<Period> swaps = SWAPS) const {
        QuoteRows rows = quote_rows(options.size() * swaps.size(), 3, spread_of);
        if (options == OPTIONS && swaps == SWAPS) rows = spreads;
        return InterpolatedSwaptionVolatilityCube::make(atm, std::move(options), std::move(swaps), SPREADS,
                                                        std::move(rows), m.long_index, m.short_index, false,
                                                        m.market.settings);
    }
};

// With all spreads zero the sum reduces to the flat 0.2, whatever the forward is. Strikes far
// beyond the quoted spreads are included to cover the ends of the smile.
TEST(InterpolatedSwaptionVolatilityCube, ZeroSpreadsOverAFlatSurfaceAnswerItEverywhere) {
    const CubeMarket m;
    const Handle<SwaptionVolatilityStructure> atm(ConstantSwaptionVolatility::moving(
        0, Target::make(), BusinessDayConvention::ModifiedFollowing, 0.2, Actual365Fixed::make(),
        VolatilityType::ShiftedLognormal, m.market.settings));
    const auto cube = InterpolatedSwaptionVolatilityCube::make(atm, OPTIONS, SWAPS, SPREADS, constant_rows(9, 3, 0.0),
                                                               m.long_index, m.short_index, false, m.market.settings);
    const auto state = cube->cube().discrete().state();
    for (const Real t : state->grid.option_times) {
        for (const Real k : {-0.05, 0.0, 0.02, 0.03, 0.045, 0.2}) {
            SCOPED_TRACE(::testing::Message() << "t " << t << " k " << k);
            EXPECT_NEAR(cube->volatility_time(t, 5.0, k), 0.2, 1e-15);
        }
    }
}

// At a node neither the option time nor the swap length needs interpolation, so the quoted numbers
// must come back. Node (1, 2) is row 5, and its highest strike adds 0.006 + 0.01 = 0.016 to the
// at-the-money volatility.
TEST(InterpolatedSwaptionVolatilityCube, AtANodeTheSmileIsAtmPlusTheQuotedSpreads) {
    const Fixture f;
    const auto cube = f.cube();
    const auto state = cube->cube().discrete().state();
    for (std::size_t i = 0; i < OPTIONS.size(); ++i) {
        for (std::size_t j = 0; j < SWAPS.size(); ++j) {
            const Date date = state->grid.option_dates[i];
            const Real t = state->grid.option_times[i];
            const Real l = state->grid.swap_lengths[j];
            const Real forward = cube->cube().atm_strike(date, SWAPS[j]);
            // The surface is read at the forward, not at the queried strike. The smile comes from
            // the spreads alone.
            const Real atm_vol = f.atm_surface->volatility(date, l, forward);
            const auto section = cube->smile_section_impl(t, l);
            // The level is optional, hence the dereference. It must equal the index forward
            // exactly, as the strike spreads are measured from it.
            EXPECT_EQ(*section->atm_level(), forward);
            for (std::size_t k = 0; k < SPREADS.size(); ++k) {
                SCOPED_TRACE(::testing::Message() << "node " << i << "," << j << " spread " << k);
                EXPECT_NEAR(cube->volatility_time(t, l, forward + SPREADS[k]),
                            atm_vol + spread_of(i * SWAPS.size() + j, k), 1e-14);
            }
        }
    }
}

// Rounding happens once, ahead of every lookup, so forward, at-the-money volatility and spreads
// all refer to the same swap.
TEST(InterpolatedSwaptionVolatilityCube, ReadsEverythingAtTheRoundedSwapLength) {
    const Fixture f;
    const auto cube = f.cube();
    const Real t = cube->cube().discrete().state()->grid.option_times[1];
    // A length of 7.3 years is 87.6 months, which rounds to 88 months, or about 7.333 years.
    const Real months88 = 88.0 / 12.0;
    const auto section = cube->smile_section_impl(t, 7.3);
    const auto rounded = cube->smile_section_impl(t, months88);
    const Date fixing = cube->cube().discrete().state()->grid.option_dates[1];
    EXPECT_EQ(*section->atm_level(), cube->cube().atm_strike(fixing, mo(88)));
    for (const Real k : {0.01, 0.025, 0.03, 0.04}) {
        SCOPED_TRACE(k);
        // Exact equality is intended: both lengths round to the same month count and then follow
        // the same computation.
        EXPECT_EQ(section->volatility(k), rounded->volatility(k));
        EXPECT_EQ(cube->volatility_time(t, 7.3, k), cube->volatility_time(t, months88, k));
    }
    // ... and not at the length as given: the at-the-money surface differs there.
    EXPECT_NE(f.atm_surface->volatility_time(t, 7.3, 0.03), f.atm_surface->volatility_time(t, months88, 0.03));
    // 25 months takes the long index, 24 the short one.
    EXPECT_EQ(*cube->smile_section_impl(t, 2.05)->atm_level(), cube->cube().atm_strike(fixing, mo(25)));
    // A length of 2.05 years is 24.6 months and rounds to 25, just past the short index's tenor. A
    // 25-month index shaped like the short one would fix at another level.
    EXPECT_NE(*cube->smile_section_impl(t, 2.05)->atm_level(), f.m.index_like(mo(25), y(1))->fixing(fixing));
    EXPECT_EQ(*cube->smile_section_impl(t, 2.0)->atm_level(), f.m.index_like(mo(24), y(1))->fixing(fixing));
}

// No explicit recalculation is called here. Each changed input marks the cube as out of date and
// the next query rebuilds it.
TEST(InterpolatedSwaptionVolatilityCube, FollowsSpreadQuotesAndAtmRelinks) {
    const Fixture f;
    const auto cube = f.cube();
    const Real t = cube->cube().discrete().state()->grid.option_times[0];
    const Real before = cube->volatility_time(t, 2.0, 0.02);
    // Row 0, column 0 belongs to the 1Y by 2Y node, the same node that is queried. Its spread goes
    // from -0.009 to 0.05.
    std::dynamic_pointer_cast<SimpleQuote>(f.spreads[0][0].current_link())->set_value(0.05);
    const Real after_spread = cube->volatility_time(t, 2.0, 0.02);
    EXPECT_NE(after_spread, before);
    // Relinking swaps the whole surface for one quoted at 0.3, while the changed spread stays in
    // force.
    f.atm.link_to(f.m.atm_matrix(OPTIONS, SWAPS, constant_rows(3, 3, 0.3)));
    EXPECT_NE(cube->volatility_time(t, 2.0, 0.02), after_spread);
    EXPECT_EQ(cube->max_swap_tenor(), y(10));
}

TEST(InterpolatedSwaptionVolatilityCube, ConstructionAndQueryFailures) {
    const Fixture f;
    // Option tenors form the y axis and swap tenors the x axis of the bilinear grid, so each
    // direction needs two points. The inputs pass the cube's own checks and fail when the
    // interpolation is built.
    EXPECT_CORE_ERROR((void)f.cube({y(1)}, SWAPS), "bilinear interpolation needs at least 2 y points, got 1");
    EXPECT_FALSE(f.atm_surface->allows_extrapolation());  // switched back after the failure
    EXPECT_CORE_ERROR((void)f.cube(OPTIONS, {y(5)}), "bilinear interpolation needs at least 2 x points, got 1");

    const auto cube = f.cube();
    // A successful construction leaves extrapolation on in the surface that the caller handed in.
    EXPECT_TRUE(f.atm_surface->allows_extrapolation());
    // A NaN spread fails the next rebuild, and the one after.
    const auto quote = std::dynamic_pointer_cast<SimpleQuote>(f.spreads[3][2].current_link());
    quote->set_value(std::nan(""));
    // The first failure must not mark the cube as calculated, or the second query would answer
    // from stale or half-built data.
    EXPECT_THROW((void)cube->volatility_time(1.0, 5.0, 0.03), CoreError);
    EXPECT_THROW((void)cube->volatility_time(1.0, 5.0, 0.03), CoreError);
    // A finite quote is enough to recover, and the same cube object can be queried again.
    quote->set_value(0.0);
    EXPECT_NO_THROW((void)cube->volatility_time(1.0, 5.0, 0.03));
    // Below half a month the swap has no tenor.
    EXPECT_THROW((void)cube->volatility_time(1.0, 0.01, 0.03), CoreError);
    // Huge extrapolated lengths fail cleanly: the month count saturates and
    // the swap would end after 2199.
    for (const Real length : {200.0, 1e12, 1e300}) {
        // Extrapolation is requested, so the length limit is not what stops these queries.
        SCOPED_TRACE(length);
        EXPECT_THROW((void)cube->volatility_time(1.0, length, 0.03, true), CoreError);
    }
    EXPECT_CORE_ERROR((void)cube->discrete_grid(),
                      "swaption vol structure is not grid-backed (not a SwaptionVolatilityDiscrete); the SABR cube "
                      "dense ATM-calibration fill requires a discrete ATM surface");
}

TEST(InterpolatedSwaptionVolatilityCube, AFixingDatePastTheIndexCalendarIsAnError) {
    // Indexes fixing on a calendar tabulated through 2026: an extrapolated
    // query in 2034 has no fixing date.
    const Fixture f;
    // Both indexes share this shape and differ in tenor alone, so the calendar limit applies to
    // short and long swaps alike.
    const auto china = [&](Period tenor) {
        return SwapIndex::make("CnySwap", tenor, 2, Currency::eur(), China::make(china::Market::Sse), y(1),
                               BusinessDayConvention::ModifiedFollowing,
                               Thirty360::with_convention(Thirty360::Convention::BondBasis), f.m.market.euribor,
                               f.m.market.settings);
    };
    const auto cube = InterpolatedSwaptionVolatilityCube::make(f.atm, OPTIONS, SWAPS, SPREADS, f.spreads,
                                                               china(y(10)), china(y(2)), false, f.m.market.settings);
    EXPECT_NO_THROW((void)cube->volatility_time(1.0, 1.0, 0.03));  // a swap ending in 2026
    try {
        (void)cube->volatility_time(10.0, 5.0, 0.03, true);
        // Without this line a query that wrongly succeeds would leave the test passing.
        ADD_FAILURE() << "expected CoreError";
    } catch (const CoreError& e) {
        // Searching backwards from position 0 tests for a prefix. The month and day are left open
        // because they depend on how the option time converts to a date.
        EXPECT_EQ(e.message().rfind("no fixing date for option date 2034-", 0), 0u) << e.message();
    }
}

// Construction succeeds and the cube reports the Normal type. The failure appears at the query,
// because building the smile asks the at-the-money surface for its shift.
TEST(InterpolatedSwaptionVolatilityCube, NormalConstantAtmRefusesTheShift) {
    const CubeMarket m;
    const Handle<SwaptionVolatilityStructure> atm(ConstantSwaptionVolatility::moving(
        0, Target::make(), BusinessDayConvention::ModifiedFollowing, 0.005, Actual365Fixed::make(),
        VolatilityType::Normal, m.market.settings));
    const auto cube = InterpolatedSwaptionVolatilityCube::make(atm, OPTIONS, SWAPS, SPREADS, constant_rows(9, 3, 0.0),
                                                               m.long_index, m.short_index, false, m.market.settings);
    EXPECT_EQ(cube->volatility_type(), VolatilityType::Normal);
    EXPECT_CORE_ERROR((void)cube->volatility_time(1.0, 5.0, 0.03),
                      "shift parameter only makes sense for lognormal volatilities");
}

}  // namespace interpolated_swaption_volatility_cube_test
}  // namespace orvane
