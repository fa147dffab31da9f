/*
 * Builds overnight indexed swaps on a SOFR index and checks how the last fixing follows from the
 * schedule, what the swap hands to a pricing engine, and which inputs it refuses. Each test makes
 * its own Market, whose settings object is shared by the index and the swaps built from it, so a
 * new evaluation date set there reaches them. Calling npv() makes the swap fill the engine's
 * arguments, which the recording engine copies so that the test can compare them with the swap's
 * own coupons afterwards.
 */
#include "core/instruments/overnight_indexed_swap.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/cashflows/overnight_indexed_coupon.hpp"
#include "core/indexes/ibor/sofr.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/united_states.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/schedule.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace overnight_indexed_swap_test {

// SOFR on a flat 5% continuous curve; evaluation date Wednesday 10 January 2024.
struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    // With continuous compounding the discount factor is exp(-0.05 * days / 365); the annual
    // frequency plays no part in it.
    Handle<YieldTermStructure> curve{FlatForward::with_rate(Date(10, Month::January, 2024), 0.05,
                                                            Actual365Fixed::make(), Compounding::Continuous,
                                                            Frequency::Annual)};
    // Assigned in the constructor body because the index is built from the curve and settings
    // above, after the evaluation date is in place.
    std::shared_ptr<OvernightIndex> sofr;
    Calendar calendar = UnitedStates::make(unitedstates::Market::Sofr);

    Market() {
        settings->set_evaluation_date(Date(10, Month::January, 2024));
        sofr = OvernightIndex::make(Sofr::make(curve, settings));
    }
    // Generates dates backward from the end, then adjusts both the inner dates and the end date on
    // the SOFR calendar. An end that falls on a holiday therefore moves, which the tests rely on.
    [[nodiscard]] Schedule schedule(Date start, Date end, Period tenor) const {
        return Schedule(start, end, tenor, calendar, BusinessDayConvention::ModifiedFollowing,
                        BusinessDayConvention::ModifiedFollowing, DateGeneration::Backward, false);
    }
};

// Keeps the rich arguments it was given.
class RecordingEngine final : public GenericEngine<FixedVsFloatingSwapArguments, SwapResults> {
public:
    // A copy taken on every run, so after several calculations it shows the latest arguments.
    FixedVsFloatingSwapArguments seen;
    void calculate() override {
        seen = arguments_;
        // Gives npv() a number to return; the tests discard it.
        results_.npv = 0.0;
    }
};

TEST(OvernightIndexedSwap, LastFixingEndsTheOvernightAccrual) {
    const Market m;
    // Ends on Monday 20 January 2025, the US Martin Luther King holiday, rolled to Tuesday.
    const Schedule s = m.schedule(Date(18, Month::January, 2024), Date(20, Month::January, 2025),
                                  Period(1, TimeUnit::Years));
    const auto swap = OvernightIndexedSwap::with_nominal(SwapType::Receiver, s, Actual360::make(), s, m.sofr, 0,
                                                         BusinessDayConvention::Following, 100.0, 0.04, 0.001,
                                                         std::nullopt, RateAveraging::Compound, m.settings);
    ASSERT_TRUE(swap->last_fixing_date().has_value());
    // The last fixing covers Friday 17 January to Tuesday 21 January: the weekend and the Monday
    // holiday make it a four-day accrual, so the fixing date and its end lie four days apart.
    EXPECT_EQ(*swap->last_fixing_date(), Date(17, Month::January, 2025));  // Friday before the long weekend
    EXPECT_EQ(swap->last_fixing_end_date(), Date(21, Month::January, 2025));
    EXPECT_EQ(swap->swap_type(), SwapType::Receiver);
    // The fixed leg comes first and the overnight leg second. A receiver swap collects fixed (1.0)
    // and pays overnight (-1.0).
    EXPECT_EQ(swap->payer(), (std::vector<Real>{1.0, -1.0}));
    EXPECT_EQ(swap->spread(), 0.001);
    EXPECT_EQ(swap->floating_day_count().name(), "Actual/360");
    // The name joins the family name, the overnight tenor "ON" and the day count.
    EXPECT_EQ(swap->index()->name(), "SOFRON Actual/360");
    EXPECT_EQ(swap->payment_calendar().name(), m.calendar.name());
    // Viewed as its more general type, the swap still reports the fixed rate it was built with.
    const std::shared_ptr<FixedVsFloatingSwap> core = OvernightIndexedSwap::into_fixed_vs_floating(swap);
    EXPECT_EQ(core->fixed_rate(), 0.04);
}

TEST(OvernightIndexedSwap, EmptyOvernightLegHasNoLastFixing) {
    const Market m;
    const Schedule s = m.schedule(Date(18, Month::January, 2024), Date(18, Month::January, 2025),
                                  Period(1, TimeUnit::Years));
    // The constructor is called directly because it accepts ready-made overnight flows as its last
    // argument; here that leg is empty.
    const OvernightIndexedSwap swap(SwapType::Payer, {1.0}, s, Actual360::make(), {1.0}, s, m.sofr, 0.04, 0.0, 0,
                                    m.calendar, m.settings, {});
    // The two accessors treat an empty leg differently: the fixing date comes back as an empty
    // optional, while the end date raises an error.
    EXPECT_FALSE(swap.last_fixing_date().has_value());
    EXPECT_CORE_ERROR((void)swap.last_fixing_end_date(), "empty overnight leg");
}

TEST(OvernightIndexedSwap, DescribesItsOvernightCouponsToEngines) {
    const Market m;
    // 18 January is a Saturday in 2025 and a Sunday in 2026, both followed by the Monday holiday,
    // so the two annual periods end on 21 January 2025 and 20 January 2026.
    const Schedule s = m.schedule(Date(18, Month::January, 2024), Date(18, Month::January, 2026),
                                  Period(1, TimeUnit::Years));
    const auto swap = OvernightIndexedSwap::make(SwapType::Payer, {100.0}, s, Actual360::make(), {100.0, 50.0}, s,
                                                 m.sofr, 0.04, 0.002, 0, BusinessDayConvention::Following,
                                                 std::nullopt, RateAveraging::Compound, m.settings);
    auto engine = std::make_shared<RecordingEngine>();
    swap->set_pricing_engine(engine);
    (void)swap->npv();
    const FixedVsFloatingSwapArguments& a = engine->seen;
    // Stops the test here on a wrong count, since the loop below indexes the lists with 0 and 1.
    ASSERT_EQ(a.floating_coupons.size(), 2u);
    EXPECT_FALSE(a.nominal.has_value());  // nominals differ
    for (std::size_t i = 0; i < 2; ++i) {
        // The leg holds general cash flows, so the accrual and fixing details are reachable after
        // a downcast.
        const auto coupon = std::dynamic_pointer_cast<OvernightIndexedCoupon>(swap->overnight_leg()[i]);
        ASSERT_NE(coupon, nullptr);
        EXPECT_EQ(a.floating_start_dates[i], coupon->accrual_start_date());
        EXPECT_EQ(a.floating_payment_dates[i], coupon->date());
        EXPECT_EQ(a.floating_nominals[i], i == 0 ? 100.0 : 50.0);
        // The last value date closes the accrual, so the one before it starts the final overnight
        // period. For the first coupon the dates end with 17 and 21 January 2025, which gives the
        // 17th.
        EXPECT_EQ(a.floating_fixing_dates[i], coupon->schedule()->value_dates().end()[-2]);
        EXPECT_EQ(a.floating_accrual_times[i], coupon->accrual_period());
        EXPECT_EQ(a.floating_spreads[i], 0.002);
        EXPECT_EQ(a.floating_coupons[i], coupon->rate() * coupon->accrual_period() * coupon->nominal());
    }
    // A second calculation refills the lists instead of appending.
    m.settings->set_evaluation_date(Date(11, Month::January, 2024));
    (void)swap->npv();
    // Moving the date discards the cached value, so npv() runs the engine again. Appending would
    // have left four entries.
    EXPECT_EQ(engine->seen.floating_coupons.size(), 2u);
}

TEST(OvernightIndexedSwap, PaymentLagBeyondTheDateRangeIsRefused) {
    const Market m;
    const Schedule s = m.schedule(Date(18, Month::January, 2024), Date(18, Month::January, 2025),
                                  Period(1, TimeUnit::Years));
    // The lag fits an unsigned 32-bit integer but not a signed one, whose maximum is 2147483647.
    // As days it spans about eleven million years, so it must be refused before any date
    // arithmetic can use it.
    EXPECT_CORE_ERROR((void)OvernightIndexedSwap::with_nominal(
                          SwapType::Payer, s, Actual360::make(), s, m.sofr, 4000000000u,
                          BusinessDayConvention::Following, 1.0, 0.04, 0.0, std::nullopt, RateAveraging::Compound,
                          m.settings),
                      "overnight payment lag outside supported date range");
}

}  // namespace overnight_indexed_swap_test
}  // namespace orvane
