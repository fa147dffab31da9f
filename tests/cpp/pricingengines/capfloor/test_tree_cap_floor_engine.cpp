/*
 * Tests the engine that prices caps and floors on a Hull-White tree, with a step count or a time
 * grid given by the caller. Values are compared with closed-form zero-bond options, pinned bit for
 * bit, and recomputed on a grid taken from the instrument's own times. Bad steps and grids are
 * refused when the engine is made, but a grid that misses a coupon time only when pricing. The
 * last test checks that a model notification clears the engine's results.
 */
#include "core/pricingengines/capfloor/tree_cap_floor_engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/instruments/option_type.hpp"
#include "core/pricingengines/capfloor/discretized_cap_floor.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/models/shortrate/short_rate_test_market.hpp"
#include "tests/cpp/pricingengines/capfloor/hull_white_cap_market.hpp"

namespace orvane::tree_cap_floor_engine_test {

using hull_white_cap_test::CapMarket;

TEST(TreeCapFloorEngine, RefusesBadStepsAndGrids) {
    const CapMarket market;
    EXPECT_ERROR_MESSAGE((void)TreeCapFloorEngine::make(market.model, 0), "timeSteps must be positive");
    struct Case {
        const char* name;
        std::vector<Real> grid;
        const char* message;
    };
    // The last grid repeats a time as well but expects the bounds message, so the bounds are
    // checked before the order of the times.
    const Case cases[] = {
        {"repeated time", {0.0, 1.0, 1.0}, "invalid cap/floor time grid"},
        {"decreasing", {0.0, 2.0, 1.0}, "invalid cap/floor time grid"},
        {"one time", {1.0}, "invalid cap/floor time grid"},
        {"NaN", {0.0, std::nan(""), 1.0}, "invalid cap/floor time grid"},
        {"negative start", {-0.5, 1.0}, "invalid cap/floor time grid bounds"},
        {"no positive end", {0.0, 0.0}, "invalid cap/floor time grid bounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ERROR_MESSAGE((void)TreeCapFloorEngine::with_time_grid(market.model, c.grid), c.message);
    }
}

// Each caplet is (1 + K tau) zero-bond puts struck at 1 / (1 + K tau).
Real closed_form_cap(const CapMarket& market, const CapFloorArguments& a) {
    const DayCounter dc = Actual365Fixed::make();
    const auto model = market.model->borrow();
    Real value = 0.0;
    for (std::size_t i = 0; i < a.start_dates.size(); ++i) {
        // A payment of tau * max(L - K, 0) at the end is worth max(1 - factor * P, 0) at the
        // start, P being the zero bond to the end date. With K = 0.05 and tau = 0.5, factor is
        // 1.025 and the put strike about 0.9756.
        const Real factor = 1.0 + *a.cap_rates[i] * a.accrual_times[i];
        value += a.nominals[i] * a.gearings[i] * factor *
                 model->discount_bond_option(OptionType::Put, 1.0 / factor,
                                             dc.year_fraction(market.m.today, a.start_dates[i]),
                                             dc.year_fraction(market.m.today, a.end_dates[i]));
    }
    return value;
}

TEST(TreeCapFloorEngine, CapConvergesToTheZeroBondPutSum) {
    const CapMarket market;
    for (const Real strike : {0.04, 0.05, 0.065}) {
        SCOPED_TRACE(strike);
        // The first coupon starts six months ahead, so no rate is fixed yet and the closed form
        // can treat each one as an option.
        const auto cap = CapFloor::cap(market.coupons(6, 4), {strike}, market.m.settings);
        const Real expected = closed_form_cap(market, market.arguments(*cap));
        // the trinomial error oscillates with the step count: compare a coarse and a fine tree
        std::vector<Real> errors;
        for (std::size_t steps : {25u, 800u}) {
            cap->set_pricing_engine(TreeCapFloorEngine::make(market.model, steps));
            errors.push_back(std::fabs(cap->npv() - expected));
        }
        EXPECT_LT(errors[1], errors[0]);
        EXPECT_LT(errors[1], 2.5e-3 * expected);
    }
}

// The tree's values to the last bit: a faster build or roll-back must not move them.
TEST(TreeCapFloorEngine, ValuesArePinnedToTheBit) {
    const CapMarket market;
    const auto cap = CapFloor::cap(market.coupons(6, 4), {0.05}, market.m.settings);
    const auto floor = CapFloor::floor(market.coupons(6, 4), {0.045}, market.m.settings);
    struct Case {
        const char* name;
        std::shared_ptr<CapFloor> instrument;
        std::size_t steps;
        Real value;
    };
    // The cap is worth about 1.713 with 25 steps and 1.743 with 400, so a pinned value holds for
    // its step count alone.
    const Case cases[] = {
        {"cap, 25 steps", cap, 25, 0x1.b69cacac046e5p+0},
        {"cap, 400 steps", cap, 400, 0x1.be45a6344164dp+0},
        {"floor, 130 steps", floor, 130, 0x1.0853d99e96da7p+0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.instrument->set_pricing_engine(TreeCapFloorEngine::make(market.model, c.steps));
        const Real value = c.instrument->npv();
        // Comparing the bit patterns allows no rounding difference at all. A failure prints the
        // value in hexadecimal, the form used in the table.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value))
            << std::hexfloat << value << " against " << c.value;
    }
}

TEST(TreeCapFloorEngine, AGivenGridMustHoldEveryCouponTime) {
    const CapMarket market;
    const auto cap = CapFloor::cap(market.coupons(6, 1), {0.05}, market.m.settings);
    const CapFloorArguments a = market.arguments(*cap);
    const DayCounter dc = Actual365Fixed::make();
    const std::vector<Real> times = DiscretizedCapFloor(a, market.m.today, dc).mandatory_times();
    const TimeGrid stepped = TimeGrid::with_mandatory_times(times, 50);
    // These are the times of a 50-step grid, so the engine given them must reproduce the value of
    // the engine that makes its own 50 steps.
    std::vector<Real> grid(stepped.times().begin(), stepped.times().end());
    cap->set_pricing_engine(TreeCapFloorEngine::make(market.model, 50));
    const Real on_steps = cap->npv();
    cap->set_pricing_engine(TreeCapFloorEngine::with_time_grid(market.model, grid));
    EXPECT_NEAR(cap->npv(), on_steps, 1e-13);

    // drop the second start time
    grid.erase(std::find_if(grid.begin(), grid.end(), [&](Real t) { return std::fabs(t - times[1]) < 1e-12; }));
    cap->set_pricing_engine(TreeCapFloorEngine::with_time_grid(market.model, grid));
    // The shortened grid still increases, so making the engine succeeds. The coupon times are
    // known only once the cap is priced, and the error comes there.
    EXPECT_THROW((void)cap->npv(), CoreError);
}

TEST(TreeCapFloorEngine, ModelNotificationsResetTheResults) {
    const CapMarket market;
    const auto engine = TreeCapFloorEngine::make(market.model, 20);
    const auto cap = CapFloor::cap(market.coupons(6, 1), {0.05}, market.m.settings);
    cap->set_pricing_engine(engine);
    (void)cap->npv();
    // Read from the engine, not the cap. If nothing were stored at this point, the check after the
    // notification would prove nothing.
    ASSERT_TRUE(engine->results().as_instrument_results()->npv.has_value());
    // No parameter changes; the notification alone has to clear the results.
    market.model->borrow()->store().notify_observers();
    EXPECT_FALSE(engine->results().as_instrument_results()->npv.has_value());
}

}  // namespace orvane::tree_cap_floor_engine_test
