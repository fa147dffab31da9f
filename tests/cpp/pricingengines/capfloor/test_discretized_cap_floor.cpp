/*
 * Tests the cap/floor as an asset rolled back on a short-rate lattice. The arguments helper turns
 * day offsets into a CapFloorArguments record, DiscretizedCapFloor is built from it for a
 * reference date and day counter, and tree_value builds a lattice through its times, initializes
 * it at the last end and rolls it back to 0. Coupons whose rate is already fixed must come out as
 * discounted known amounts, later ones as options. The constructor refuses unusable records, so
 * those tests need no model.
 */
#include "core/pricingengines/capfloor/discretized_cap_floor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/math/time_grid.hpp"
#include "core/methods/lattices/tree_lattice_1d.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/models/shortrate/short_rate_test_market.hpp"
#include "tests/cpp/pricingengines/capfloor/hull_white_cap_market.hpp"

namespace orvane::discretized_cap_floor_test {

using hull_white_cap_test::CapMarket;

// Actual/365 turns n days into n / 365, which is why the helper and the expected values may divide
// day counts by 365.0.
const DayCounter DC = Actual365Fixed::make();

// Offsets may be negative, for a coupon that has already started. An empty optional goes into the
// record as a missing value, which the refusal cases rely on.
struct Coupon {
    int start;  // days from the reference date
    int end;
    std::optional<Real> cap;
    std::optional<Real> floor;
    std::optional<Real> forward;
};

// Each coupon fixes on its start date; tests that need another fixing overwrite fixing_dates
// afterwards. Nominal and gearing are the same for all coupons.
CapFloorArguments arguments(const Date today, std::optional<CapFloorType> type, const std::vector<Coupon>& coupons,
                            Real nominal = 100.0, Real gearing = 1.0) {
    CapFloorArguments a;
    a.cap_floor_type = type;
    for (const Coupon& c : coupons) {
        a.start_dates.push_back(today + c.start);
        a.fixing_dates.push_back(today + c.start);
        a.end_dates.push_back(today + c.end);
        // For days -30 to 152 this is 182 / 365, about 0.4986: the full period counts, also the
        // part before the reference date.
        a.accrual_times.push_back((c.end - c.start) / 365.0);
        a.cap_rates.push_back(c.cap);
        a.floor_rates.push_back(c.floor);
        a.forwards.push_back(c.forward);
        a.gearings.push_back(gearing);
        a.nominals.push_back(nominal);
    }
    return a;
}

// Initialized at the last end time on a fitted tree, rolled back to 0.
Real tree_value(const CapMarket& market, DiscretizedCapFloor& asset, std::size_t steps = 60) {
    std::vector<Real> times;
    // A started coupon has a negative start time, such as -30 / 365, which cannot lie on a grid
    // that begins at 0. Its end time is still kept.
    for (Real t : asset.mandatory_times())
        if (t >= 0.0) times.push_back(t);
    const auto lattice = market.model->borrow()->tree(TimeGrid::with_mandatory_times(times, steps));
    // The last entry of end_times is taken as the latest, so coupons have to be listed in order of
    // their end dates.
    asset.initialize(lattice, asset.end_times().back());
    asset.rollback(0.0);
    return asset.present_value();
}

TEST(DiscretizedCapFloor, ACouponStartedBeforeTheReferenceDateIsAKnownAmount) {
    const CapMarket market;
    const Date today = market.m.today;
    struct Case {
        const char* name;
        CapFloorType type;
        Real forward;
        Real payoff;  // per unit of nominal x tau x gearing
    };
    // Payoffs follow from the rates 0.05 (cap) and 0.04 (floor): 0.07 - 0.05 = 0.02, and 0.04 -
    // 0.03 = 0.01. A collar is long the cap and short the floor, so a forward of 0.03 costs its
    // holder 0.01.
    const Case cases[] = {
        {"cap in the money", CapFloorType::Cap, 0.07, 0.02},
        {"cap out of the money", CapFloorType::Cap, 0.03, 0.0},
        {"floor in the money", CapFloorType::Floor, 0.03, 0.01},
        {"collar below the floor", CapFloorType::Collar, 0.03, -0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapFloorArguments a = arguments(today, c.type, {{-30, 152, 0.05, 0.04, c.forward}}, 100.0, 2.0);
        DiscretizedCapFloor asset(a, today, DC);
        const Real t_end = DC.year_fraction(today, today + 152);
        // With payoff 0.02 this is 0.02 * 100 * 182 / 365 * 2, about 1.9945, discounted from the
        // end date. No volatility enters, so the fitted tree has to meet it almost exactly.
        const Real expected = c.payoff * 100.0 * (182.0 / 365.0) * 2.0 * market.m.curve.current_link()->discount(t_end);
        EXPECT_NEAR(tree_value(market, asset), expected, 1e-10);
    }
}

// Fixed on or before the reference date but accruing later: the rate is
// known, so the optionlet pays its payoff on it, as the closed-form engines
// value it; one fixing a day later is still an option.
TEST(DiscretizedCapFloor, ACouponFixedBeforeItStartsIsAKnownAmount) {
    const CapMarket market;
    const Date today = market.m.today;
    const Real t_end = DC.year_fraction(today, today + 184);
    // Nominal, accrual, gearing and discount factor in one number, about 99.73 before discounting;
    // the cases multiply it by their payoff rate.
    const Real weight = 100.0 * (182.0 / 365.0) * 2.0 * market.m.curve.current_link()->discount(t_end);
    struct Case {
        const char* name;
        CapFloorType type;
        int fixing;  // days from the reference date
        Real payoff;  // per unit of nominal x tau x gearing
    };
    const Case cases[] = {
        {"cap fixed today", CapFloorType::Cap, 0, 0.02},
        {"cap fixed yesterday", CapFloorType::Cap, -1, 0.02},
        {"floor fixed today", CapFloorType::Floor, 0, 0.0},
        {"collar fixed today", CapFloorType::Collar, 0, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapFloorArguments a = arguments(today, c.type, {{2, 184, 0.05, 0.04, 0.07}}, 100.0, 2.0);
        // The helper put the fixing on day 2, the start. Moved to day 0 or -1 it lies on or before
        // the reference date, and today already counts as fixed.
        a.fixing_dates[0] = today + c.fixing;
        DiscretizedCapFloor asset(a, today, DC);
        EXPECT_NEAR(tree_value(market, asset), c.payoff * weight, 1e-12);
    }
    // fixing tomorrow: an option on the tree's own forward, the recorded 7% ignored
    CapFloorArguments tomorrow = arguments(today, CapFloorType::Cap, {{2, 184, 0.05, {}, 0.07}}, 100.0, 2.0);
    tomorrow.fixing_dates[0] = today + 1;
    DiscretizedCapFloor option(tomorrow, today, DC);
    const Real value = tree_value(market, option);
    EXPECT_GT(value, 0.0);
    // Had the recorded 7% been used, the value would be 0.02 * weight. Staying below half of that
    // shows that the forward came from the tree.
    EXPECT_LT(value, 0.5 * 0.02 * weight);
}

TEST(DiscretizedCapFloor, RefusesUnusableCoupons) {
    const Date today(10, Month::January, 2024);
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    struct Case {
        const char* name;
        CapFloorArguments args;
        Date reference;
        const char* message;
    };
    CapFloorArguments inverted = arguments(today, CapFloorType::Cap, {{30, 210, 0.05, {}, {}}});
    // Only the two dates trade places. The accrual time stays at 180 / 365, so the date order is
    // the one thing wrong with the record.
    std::swap(inverted.start_dates[0], inverted.end_dates[0]);
    // Nominal and gearing are each finite, but their product overflows to infinity, so checking
    // them one by one would not be enough.
    CapFloorArguments huge = arguments(today, CapFloorType::Cap, {{30, 210, 0.05, {}, {}}}, 1e308, 1e308);
    // With tau = 1, a cap rate of -1 makes 1 + K * tau zero, and the bond option's strike 1 / (1 +
    // K * tau) does not exist. The coupons with a bad rate start on day 0 and lack a forward as
    // well, yet expect the rate's message, so rates are checked before forwards.
    const Case cases[] = {
        {"a live coupon without forward", arguments(today, CapFloorType::Cap, {{-30, 152, 0.05, {}, {}}}), today,
         "a still-live cap/floor coupon has no finite forward set"},
        {"a live coupon with a NaN forward", arguments(today, CapFloorType::Cap, {{-30, 152, 0.05, {}, nan}}), today,
         "a still-live cap/floor coupon has no finite forward set"},
        {"a coupon fixed today without forward", arguments(today, CapFloorType::Cap, {{0, 182, 0.05, {}, {}}}), today,
         "a still-live cap/floor coupon has no finite forward set"},
        {"cap rate -1/tau", arguments(today, CapFloorType::Cap, {{0, 365, -1.0, {}, {}}}), today, "invalid cap rate"},
        {"missing cap rate", arguments(today, CapFloorType::Cap, {{0, 365, {}, {}, {}}}), today, "invalid cap rate"},
        {"collar without floor rate", arguments(today, CapFloorType::Collar, {{0, 365, 0.05, {}, {}}}), today,
         "invalid floor rate"},
        {"end before start", inverted, today, "payment precedes accrual start"},
        {"nominal times gearing overflows", huge, today, "invalid nominal or gearing"},
        {"null reference date", arguments(today, CapFloorType::Cap, {{0, 365, 0.05, {}, {}}}), Date(),
         "cap/floor reference date is null"},
        {"no type", arguments(today, std::nullopt, {{0, 365, 0.05, {}, {}}}), today, "cap/floor type not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ERROR_MESSAGE(DiscretizedCapFloor(c.args, c.reference, DC), c.message);
    }
    // a floor never reads its cap rates
    EXPECT_NO_THROW(
        DiscretizedCapFloor(arguments(today, CapFloorType::Floor, {{0, 365, {}, 0.03, 0.05}}), today, DC));
}

TEST(DiscretizedCapFloor, CollarIsTheCapMinusTheFloor) {
    const CapMarket market;
    const Date today = market.m.today;
    // the first coupon fixes today: a known amount in all three
    const std::vector<Coupon> coupons{{0, 182, 0.055, 0.045, 0.05}, {182, 365, 0.055, 0.045, {}},
                                      {365, 547, 0.055, 0.045, {}}, {547, 730, 0.055, 0.045, {}}};
    // The first coupon's 5% lies between the floor rate 0.045 and the cap rate 0.055, so it adds 0
    // to each value. The three later coupons make cap and floor worth more than 0.
    DiscretizedCapFloor cap(arguments(today, CapFloorType::Cap, coupons), today, DC);
    DiscretizedCapFloor floor(arguments(today, CapFloorType::Floor, coupons), today, DC);
    DiscretizedCapFloor collar(arguments(today, CapFloorType::Collar, coupons), today, DC);
    const Real cap_value = tree_value(market, cap);
    const Real floor_value = tree_value(market, floor);
    EXPECT_GT(cap_value, 0.0);
    EXPECT_GT(floor_value, 0.0);
    // The three assets have the same coupon times, so tree_value builds the same lattice for each.
    // The relation therefore holds to rounding, not just to the tree's error.
    EXPECT_NEAR(tree_value(market, collar), cap_value - floor_value, 1e-12);
}

TEST(DiscretizedCapFloor, MandatoryTimesAreStartsThenEndsAndMustBeOnTheGrid) {
    const CapMarket market;
    const Date today = market.m.today;
    DiscretizedCapFloor asset(
        arguments(today, CapFloorType::Cap, {{-30, 152, 0.05, {}, 0.05}, {152, 335, 0.05, {}, {}}}), today, DC);
    // The list is neither sorted nor cleared of duplicates: the past start stays in as a negative
    // time, and day 152 appears as second start and again as first end.
    const std::vector<Real> expected{DC.year_fraction(today, today - 30), DC.year_fraction(today, today + 152),
                                     DC.year_fraction(today, today + 152), DC.year_fraction(today, today + 335)};
    EXPECT_EQ(asset.mandatory_times(), expected);
    // a grid without the second start time
    const std::vector<Real> grid_times{DC.year_fraction(today, today + 335)};
    // Only the last end is mandatory here, so nothing puts a grid point on day 152. Initializing
    // has to fail rather than move the coupon to a nearby time.
    const auto lattice = market.model->borrow()->tree(TimeGrid::with_mandatory_times(grid_times, 3));
    EXPECT_THROW(asset.initialize(lattice, grid_times[0]), CoreError);
}

}  // namespace orvane::discretized_cap_floor_test
