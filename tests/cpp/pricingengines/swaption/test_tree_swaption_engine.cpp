/*
 * Tests TreeSwaptionEngine, which prices European and Bermudan swaptions on a lattice with a
 * chosen number of time steps. Accuracy is judged against JamshidianSwaptionEngine for European
 * deals, while Bermudan ones are bounded from below by their European counterpart and pinned to
 * exact bits. Most tests go through tree_npv; two hold on to the engine itself, to fill its
 * arguments by hand or to look at its stored results.
 */
#include "core/pricingengines/swaption/tree_swaption_engine.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/pricingengines/swaption/jamshidian_swaption_engine.hpp"
#include "tests/cpp/models/shortrate/short_rate_test_market.hpp"
#include "tests/cpp/pricingengines/swaption/hull_white_swaption_market.hpp"

namespace orvane::tree_swaption_engine_test {

using hull_white_swaption_test::bermudan;
using hull_white_swaption_test::european;
using hull_white_swaption_test::HwMarket;

// Builds a new engine per call, so the same swaption can be valued at several step counts in a row
// without sharing an engine between them.
Real tree_npv(const HwMarket& hw, const std::shared_ptr<Swaption>& swaption, std::size_t steps) {
    swaption->set_pricing_engine(TreeSwaptionEngine::make(hw.model, steps, hw.m.settings));
    return swaption->npv();
}

TEST(TreeSwaptionEngine, RefusesZeroTimeSteps) {
    const HwMarket hw;
    EXPECT_ERROR_MESSAGE((void)TreeSwaptionEngine::make(hw.model, 0, hw.m.settings),
                         "timeSteps must be positive, 0 not allowed");
    // one step still puts every mandatory time on the grid
    const auto swaption = hw.swaption(hw.swap(SwapType::Payer, hw.years(1), 3, 0.05),
                                      bermudan({hw.years(1), hw.years(2), hw.years(3)}));
    // One requested step is fewer than the three exercise dates, so a finite, positive value shows
    // that the grid gained the times it needs.
    const Real value = tree_npv(hw, swaption, 1);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_GT(value, 0.0);
}

TEST(TreeSwaptionEngine, ExerciseDatesBeforeTheReferenceDateAreIgnored) {
    const HwMarket hw;
    const auto swap = hw.swap(SwapType::Payer, hw.years(1), 4, 0.05);
    const std::vector<Date> live{hw.years(1), hw.years(2), hw.years(3)};
    std::vector<Date> with_past = live;
    // Inserted at the front to keep the dates in ascending order. The past date must leave the
    // value unchanged up to rounding, hence the relative tolerance of 1e-12.
    with_past.insert(with_past.begin(), hw.m.today - 30);
    const Real expected = tree_npv(hw, hw.swaption(swap, bermudan(live)), 200);
    const Real value = tree_npv(hw, hw.swaption(swap, bermudan(with_past)), 200);
    EXPECT_NEAR(value, expected, 1e-12 * expected);

    // an expired swaption never reaches its engine: call the engine directly
    const auto engine = TreeSwaptionEngine::make(hw.model, 50, hw.m.settings);
    // This does by hand what a valuation through the swaption would do: fill the engine's own
    // argument block, then calculate. The reference points into the engine and is valid while the
    // engine lives.
    auto& args = dynamic_cast<SwaptionArguments&>(engine->arguments_mut());
    args.swap = swap;
    // Both dates lie before today, so no exercise time is left once the past ones are dropped.
    args.exercise = bermudan({hw.m.today - 30, hw.m.today - 10});
    swap->fill_arguments(args.swap_arguments);
    EXPECT_ERROR_MESSAGE(engine->calculate(), "swaption has no non-negative exercise time");
}

TEST(TreeSwaptionEngine, RefusesCashSettlementOnTheParYieldCurve) {
    const HwMarket hw;
    const auto swaption = hw.swaption(hw.swap(SwapType::Payer, hw.years(1), 3, 0.05), european(hw.years(1)),
                                      SettlementType::Cash, SettlementMethod::ParYieldCurve);
    EXPECT_ERROR_MESSAGE((void)tree_npv(hw, swaption, 50),
                         "cash settled (ParYieldCurve) swaptions not priced with TreeSwaptionEngine");
}

TEST(TreeSwaptionEngine, EuropeanValueConvergesToJamshidian) {
    // the swap starts on the exercise date: nothing to snap, the same deal on both sides
    const HwMarket hw;
    struct Case {
        const char* name;
        SwapType type;
        Real rate;
    };
    const Case cases[] = {
        {"at-the-money payer", SwapType::Payer, 0.0513},
        {"out-of-the-money payer", SwapType::Payer, 0.065},
        {"in-the-money receiver", SwapType::Receiver, 0.065},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto swaption = hw.swaption(hw.swap(c.type, hw.years(2), 5, c.rate), european(hw.years(2)));
        swaption->set_pricing_engine(JamshidianSwaptionEngine::make(hw.model));
        // Read the closed form before the loop: tree_npv replaces the engine on this same
        // swaption.
        const Real closed_form = swaption->npv();
        // Infinity lets the first step count pass whatever its error. After that the error must
        // shrink strictly from 25 to 100 to 400 steps.
        Real previous_error = INFINITY;
        for (std::size_t steps : {25u, 100u, 400u}) {
            const Real error = std::fabs(tree_npv(hw, swaption, steps) - closed_form);
            EXPECT_LT(error, previous_error) << steps << " steps";
            previous_error = error;
        }
        // previous_error now holds the 400-step error, which must stay below 0.2% of the closed
        // form.
        EXPECT_LT(previous_error, 2e-3 * closed_form);
    }
}

TEST(TreeSwaptionEngine, BermudanIsWorthAtLeastItsEuropeanLegs) {
    const HwMarket hw;
    const auto swap = hw.swap(SwapType::Payer, hw.years(1), 5, 0.05);
    const Real european_value = tree_npv(hw, hw.swaption(swap, european(hw.years(1))), 200);
    // The exercise dates include the European one, so the holder can do at least as well. Three
    // further dates before the swap ends in year six must add value, hence the strict comparison
    // below.
    const Real bermudan_value =
        tree_npv(hw, hw.swaption(swap, bermudan({hw.years(1), hw.years(2), hw.years(3), hw.years(4)})), 200);
    EXPECT_GT(bermudan_value, european_value);
}

// The tree's values to the last bit, as the lattice computes them with its
// order of operations fixed: a faster build or roll-back must not move them.
TEST(TreeSwaptionEngine, BermudanValuesArePinnedToTheBit) {
    const HwMarket hw;
    const auto payer = hw.swaption(hw.swap(SwapType::Payer, hw.years(1), 5, 0.05),
                                   bermudan({hw.years(1), hw.years(2), hw.years(3), hw.years(4), hw.years(5)}));
    // exercise dates off the coupon dates are snapped onto them
    const auto receiver = hw.swaption(hw.swap(SwapType::Receiver, hw.years(1), 5, 0.045, 0.001),
                                      bermudan({hw.years(1), hw.years(2) + 3, hw.years(3), hw.years(4) - 2}));
    struct Case {
        const char* name;
        std::shared_ptr<Swaption> swaption;
        std::size_t steps;
        Real value;
    };
    // The values are hexadecimal so that no decimal rounding intervenes. The payer's go from about
    // 2.261 at 7 steps to 2.207 at 1000, so a change of step count shows up far above the last
    // bit.
    const Case cases[] = {
        {"payer, 7 steps", payer, 7, 0x1.216acb6ba9296p+1},
        {"payer, 60 steps", payer, 60, 0x1.1a725a646390ep+1},
        {"payer, 250 steps", payer, 250, 0x1.1a9828a84ba6dp+1},
        {"payer, 1000 steps", payer, 1000, 0x1.1a8daf7491667p+1},
        {"receiver with a spread, snapped exercises, 90 steps", receiver, 90, 0x1.8d3dc505f9035p-1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Real value = tree_npv(hw, c.swaption, c.steps);
        // Comparing bit patterns is stricter than comparing doubles, which would treat 0.0 and
        // -0.0 as equal. On failure the value is printed in the notation of the table.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value))
            << std::hexfloat << value << " against " << c.value;
    }
}

TEST(TreeSwaptionEngine, ModelNotificationsResetTheResults) {
    const HwMarket hw;
    const auto engine = TreeSwaptionEngine::make(hw.model, 50, hw.m.settings);
    const auto swaption = hw.swaption(hw.swap(SwapType::Payer, hw.years(1), 3, 0.05), european(hw.years(1)));
    swaption->set_pricing_engine(engine);
    (void)swaption->npv();
    // Without a stored result beforehand, the final check would hold even if the notification did
    // nothing.
    ASSERT_TRUE(engine->results().as_instrument_results()->npv.has_value());
    // No parameter changes here: the notification alone must clear the results. They are read from
    // the engine, since asking the swaption for its value could trigger a new calculation.
    hw.model->borrow()->store().notify_observers();
    EXPECT_FALSE(engine->results().as_instrument_results()->npv.has_value());
}

}  // namespace orvane::tree_swaption_engine_test
