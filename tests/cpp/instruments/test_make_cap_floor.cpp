/*
 * Checks how the cap and floor builder turns a tenor, an index and a forward start into a floating
 * leg with one strike per coupon. A swap leg built from the same market serves as the yardstick
 * for which coupons are kept. A small engine reports the number of caplets it was handed, which
 * shows that the builder attaches the engine and passes on the shortened leg. The remaining checks
 * cover refused collars and which error comes first.
 */
#include "core/instruments/make_cap_floor.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/instruments/cap_floor.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/instruments/make_vanilla_swap.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "tests/cpp/indexes/swap_index_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace make_cap_floor_test {

using swap_index_test::SwapMarket;

class CountingEngine final : public GenericEngine<CapFloorArguments, InstrumentResults> {
public:
    // The value is simply the number of end dates received, so a test can read the caplet count
    // from npv().
    void calculate() override { results_.npv = static_cast<Real>(arguments_.end_dates.size()); }
};

TEST(MakeCapFloor, SpotCapsDropTheFirstCapletForAnyZeroForwardStart) {
    const SwapMarket m;
    const Period tenor(5, TimeUnit::Years);
    const auto full_leg =
        MakeVanillaSwap(tenor, m.euribor, 0.0, Period(0, TimeUnit::Days), m.settings).floating_leg();
    ASSERT_EQ(full_leg.size(), 10u);
    // A zero period means a spot start whatever its unit, so the exclusion must not depend on
    // comparing with zero days alone.
    for (TimeUnit unit : {TimeUnit::Days, TimeUnit::Months, TimeUnit::Years}) {
        SCOPED_TRACE(static_cast<int>(unit));
        const MakeCapFloor builder(CapFloorType::Cap, tenor, m.euribor, 0.04, Period(0, unit), m.settings);
        EXPECT_TRUE(builder.first_caplet_excluded());
        const auto cap = MakeCapFloor(builder).build();
        ASSERT_EQ(cap->floating_leg().size(), 9u);
        // The coupon dropped is the one at the front: five years of six-month periods give ten
        // coupons, and the cap starts where the second one does.
        EXPECT_EQ(cap->floating_leg()[0]->accrual_start_date(), full_leg[1]->accrual_start_date());
        EXPECT_EQ(cap->cap_rates(), std::vector<Real>(9, 0.04));
        EXPECT_EQ(cap->floating_leg()[0]->nominal(), 1.0);
    }
    // a forward start of one month keeps every coupon
    const auto forward = MakeCapFloor(CapFloorType::Floor, tenor, m.euribor, 0.01, Period(1, TimeUnit::Months),
                                      m.settings)
                             .build();
    EXPECT_EQ(forward->floating_leg().size(), 10u);
    EXPECT_EQ(forward->cap_floor_type(), CapFloorType::Floor);
    EXPECT_EQ(forward->floor_rates(), std::vector<Real>(10, 0.01));
    EXPECT_TRUE(forward->cap_rates().empty());
    EXPECT_EQ(forward->floating_leg()[0]->accrual_start_date(), Date(12, Month::February, 2024));
}

TEST(MakeCapFloor, EngineIsSetAndCollarsAreRefused) {
    const SwapMarket m;
    const Period tenor(2, TimeUnit::Years);
    const auto cap = MakeCapFloor(CapFloorType::Cap, tenor, m.euribor, 0.04, Period(0, TimeUnit::Days), m.settings)
                         .with_pricing_engine(std::make_shared<CountingEngine>())
                         .build();
    // Two years of six-month periods make four coupons; the spot start drops the first, leaving
    // three.
    EXPECT_EQ(cap->npv(), 3.0);
    EXPECT_CORE_ERROR((void)MakeCapFloor(CapFloorType::Collar, tenor, m.euribor, 0.04, Period(0, TimeUnit::Days),
                                         m.settings)
                          .build(),
                      "MakeCapFloor builds only caps and floors, not collars");
    // the leg comes first: without an evaluation date its error wins
    const auto undated = std::make_shared<Settings>();
    EXPECT_CORE_ERROR((void)MakeCapFloor(CapFloorType::Collar, tenor, Euribor::six_months(m.curve, undated), 0.04,
                                         Period(0, TimeUnit::Days), undated)
                          .build(),
                      "no evaluation date set: MakeVanillaSwap needs a reference date to derive the start date");
}

}  // namespace make_cap_floor_test
}  // namespace orvane
