/*
 * Checks how a swaption helper turns strike, settlement days and swap length into a swaption, and
 * when it builds and prices it. The tests go through the fixture, which fixes a two-year option on
 * one market. Calling build_and_store() gives the swaption whose underlying swap is inspected,
 * while the pricing calls build it on demand and keep it for later calls.
 */
#include "core/models/shortrate/calibrationhelpers/swaption_helper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "core/indexes/ibor_index.hpp"
#include "core/models/shortrate/hull_white.hpp"
#include "core/pricingengines/swaption/jamshidian_swaption_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/indexes/swap_index_market.hpp"
#include "tests/cpp/models/shortrate/short_rate_test_market.hpp"

namespace orvane::swaption_helper_test {

using swap_index_test::SwapMarket;

// Each helper() call makes a new helper on the same market, so one test can compare several
// without sharing a built swaption.
struct Fixture {
    SwapMarket m{Date(10, Month::January, 2024), 0.05};

    // An empty strike means at the money, and empty settlement days mean the index's own value
    // date; the tests below pin both.
    [[nodiscard]] std::shared_ptr<SwaptionHelper> helper(std::optional<Real> strike = std::nullopt,
                                                         std::optional<std::uint32_t> settlement_days = std::nullopt,
                                                         Period length = Period(5, TimeUnit::Years)) const {
        return SwaptionHelper::make(Period(2, TimeUnit::Years), length, make_quote_handle(0.2), m.euribor,
                                    Period(1, TimeUnit::Years),
                                    Thirty360::with_convention(Thirty360::Convention::BondBasis),
                                    Actual365Fixed::make(), m.curve, CalibrationErrorType::RelativePriceError, 100.0,
                                    strike, settlement_days, VolatilityType::ShiftedLognormal, 0.0);
    }
};

// With no strike the helper fixes the swap at its fair rate, so reading the fixed rate back gives
// that rate.
Real fair_rate(const Fixture& f) {
    return f.helper()->build_and_store()->underlying_swap()->fixed_rate();
}

TEST(SwaptionHelper, AtTheMoneyIsAReceiverOnAZeroValueSwap) {
    const Fixture f;
    const auto swaption = f.helper()->build_and_store();
    const auto& swap = swaption->underlying_swap();
    EXPECT_EQ(swap->swap_type(), SwapType::Receiver);
    EXPECT_NEAR(swap->npv(), 0.0, 1e-10);
    EXPECT_NEAR(swap->fair_rate(), swap->fixed_rate(), 1e-12);
}

TEST(SwaptionHelper, AStrikeTakesTheOutOfTheMoneySide) {
    const Fixture f;
    const Real fair = fair_rate(f);
    struct Case {
        const char* name;
        Real strike;
        SwapType type;
    };
    // A receiver collects the fixed rate, so it is out of the money when the strike is below the
    // fair rate, and a payer when it is above. A tie goes to the receiver, as with no strike at
    // all.
    const Case cases[] = {
        {"at the fair rate", fair, SwapType::Receiver},
        {"one basis point below", fair - 1e-4, SwapType::Receiver},
        {"one basis point above", fair + 1e-4, SwapType::Payer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto swap = f.helper(c.strike)->build_and_store()->underlying_swap();
        EXPECT_EQ(swap->swap_type(), c.type);
        EXPECT_EQ(swap->fixed_rate(), c.strike);
    }
}

TEST(SwaptionHelper, SettlementDaysPlaceTheSwapStart) {
    const Fixture f;
    const auto spot = f.helper()->build_and_store();
    const Date exercise = spot->exercise()->dates().front();
    EXPECT_EQ(spot->underlying_swap()->fixed_schedule().dates().front(), f.m.euribor->value_date(exercise));
    // Zero settlement days start the swap on the exercise date itself, which is not the same as
    // leaving the argument empty.
    const auto same_day = f.helper(std::nullopt, 0u)->build_and_store();
    EXPECT_EQ(same_day->underlying_swap()->fixed_schedule().dates().front(), exercise);
}

TEST(SwaptionHelper, ModelValueNeedsAnEngine) {
    const Fixture f;
    const auto fresh = f.helper();
    EXPECT_ERROR_MESSAGE((void)fresh->model_value(), "no model pricing engine set on the swaption helper");
    EXPECT_NE(fresh->swaption(), nullptr);  // built before the engine was looked for

    const auto priced = f.helper();
    priced->set_pricing_engine(JamshidianSwaptionEngine::make(HullWhite::make(f.m.curve, 0.1, 0.01)));
    const Real market = priced->black_price(0.2);
    // Taken before model_value() runs, so the comparison below would show a second build as a
    // different pointer.
    const auto built = priced->swaption();
    const Real model = priced->model_value();
    EXPECT_EQ(priced->swaption(), built);  // the very swaption the Black price built
    EXPECT_GT(market, 0.0);
    EXPECT_GT(model, 0.0);
    EXPECT_TRUE(std::isfinite(priced->calibration_error()));
}

// A swap of zero years would start and end together; the helper reports this with a message of its
// own.
TEST(SwaptionHelper, ImpossibleDatesAreReported) {
    const Fixture f;
    EXPECT_ERROR_MESSAGE((void)f.helper(std::nullopt, std::nullopt, Period(0, TimeUnit::Years))->build_and_store(),
                         "invalid swaption helper dates or schedule");
}

}  // namespace orvane::swaption_helper_test
