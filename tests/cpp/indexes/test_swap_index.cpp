/*
 * Checks an index whose fixing is the fair rate of a swap. A past fixing date is answered from the
 * history in Settings, and today's too when a value is stored; otherwise the index builds the
 * underlying swap, starting at the value date of the fixing date, and values it to obtain the
 * rate. The ibor index projects the floating leg, and its curve also discounts unless a separate
 * discount handle was given. Tests build their own SwapMarket, so fixings stored in one do not
 * show up in another.
 */
#include "core/indexes/swap_index.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/instruments/make_vanilla_swap.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/patterns/observer.hpp"
#include "tests/cpp/indexes/swap_index_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace swap_index_test {

struct Counter final : Observer {
    int count = 0;
    void update() override { ++count; }
};

TEST(SwapIndex, NamesTheNormalisedTenorWhileItsSwapKeepsTheGivenOne) {
    const SwapMarket m;
    const auto index = m.swap_index(Period(12, TimeUnit::Months));
    EXPECT_EQ(index->name(), "EuriborSwapIsdaFixA1Y 30/360 (Bond Basis)");
    EXPECT_EQ(index->tenor(), Period(1, TimeUnit::Years));
    // The name and tenor() use the normalised year, while the swap is built from the 12 months as
    // given. Length and unit are checked apart to tell the two forms from each other.
    EXPECT_EQ(index->swap_tenor().length(), 12);
    EXPECT_EQ(index->swap_tenor().unit(), TimeUnit::Months);
    EXPECT_EQ(index->fixing_days(), 2u);
    EXPECT_FALSE(index->exogenous_discount());
    EXPECT_TRUE(index->discount().is_empty());
    const auto swap = index->underlying_swap(m.today);
    EXPECT_EQ(swap->float_schedule().start_date(), Date(12, Month::January, 2024));
    EXPECT_EQ(swap->float_schedule().end_date(), Date(13, Month::January, 2025));  // 12 Jan 2025 is a Sunday
    EXPECT_EQ(swap->fixed_schedule().tenor(), Period(1, TimeUnit::Years));
    // The fair rate does not depend on the swap's own fixed rate, so zero is enough here.
    EXPECT_EQ(swap->fixed_rate(), 0.0);
    EXPECT_EQ(swap->fixed_day_count().name(), "30/360 (Bond Basis)");
}

TEST(SwapIndex, PastFixingsComeFromTheHistoryOnly) {
    const SwapMarket m;
    const auto index = m.swap_index();
    // Lies before m.today, so a missing value is an error and is not replaced by a forecast,
    // although m has a curve.
    const Date past(5, Month::January, 2024);
    EXPECT_CORE_ERROR((void)index->fixing(past),
                      "Missing EuriborSwapIsdaFixA10Y 30/360 (Bond Basis) fixing for Date { serial_number: 45296 }");
    index->add_fixing(past, 0.0275);
    EXPECT_EQ(index->fixing(past), 0.0275);
    // no swap is built for a stored fixing: even without a forwarding curve
    const SwapMarket empty;
    const auto blind = SwapIndex::make("EuriborSwapIsdaFixA", Period(10, TimeUnit::Years), 2, Currency::eur(),
                                       Target::make(), Period(1, TimeUnit::Years),
                                       BusinessDayConvention::ModifiedFollowing,
                                       Thirty360::with_convention(Thirty360::Convention::BondBasis),
                                       Euribor::six_months(Handle<YieldTermStructure>(), empty.settings),
                                       empty.settings);
    // blind has the same name as index but stores in empty.settings, so it needs its own fixing.
    // Today's stored value is returned before a curve is needed.
    blind->add_fixing(empty.today, 0.031);
    EXPECT_EQ(blind->fixing(empty.today), 0.031);
    // a forecast fails in the valuation of the underlying swap
    EXPECT_CORE_ERROR((void)blind->fixing(empty.today + 1), "discounting term structure handle is empty");
}

TEST(SwapIndex, TodaysFixingWithoutHistoryIsTheFairRateOfTheSpotSwap) {
    const SwapMarket m;
    const auto index = m.swap_index();
    const Real fixing = index->fixing(m.today);
    // Builds the expected swap without the index. The explicit effective date, 12 January 2024, is
    // the value date of m.today and must match the start the index derives.
    const auto spot_swap = MakeVanillaSwap(Period(10, TimeUnit::Years), m.euribor, 0.0, Period(0, TimeUnit::Days),
                                           m.settings)
                               .with_effective_date(Date(12, Month::January, 2024))
                               .with_fixed_leg_tenor(Period(1, TimeUnit::Years))
                               .with_fixed_leg_day_count(Thirty360::with_convention(Thirty360::Convention::BondBasis))
                               .build();
    EXPECT_DOUBLE_EQ(fixing, spot_swap->fair_rate());
    // an annual 30/360 par rate on a 3% continuous curve
    EXPECT_NEAR(fixing, std::exp(0.03) - 1.0, 2e-4);
    // With no stored value for today, fixing takes the forecast path, hence the exact equality.
    EXPECT_EQ(index->forecast_fixing(m.today), fixing);
    // a later fixing date is forecast on a later swap
    EXPECT_NE(index->fixing(Date(10, Month::January, 2025)), fixing);
}

TEST(SwapIndex, UnderlyingSwapRefusesNullAndHolidayFixingDates) {
    const SwapMarket m;
    const auto index = m.swap_index();
    EXPECT_CORE_ERROR((void)index->underlying_swap(Date()), "null fixing date");
    // 1 January 2025 is a Wednesday, so it is refused as a calendar holiday and not as a weekend
    // day.
    EXPECT_CORE_ERROR((void)index->underlying_swap(Date(1, Month::January, 2025)),
                      "Date { serial_number: 45658 } is not a valid fixing date");
}

// The failures come from three stages: the null check, the value date and the swap's end date. 1
// June 2195 has a valid value date, but ten years later is 2205, and the message then names both
// the index and the fixing date.
TEST(SwapIndex, FixingsPastTheDateRangeOrOnANullDateAreCoreErrors) {
    const SwapMarket m;
    const auto index = m.swap_index();
    EXPECT_CORE_ERROR((void)index->fixing(Date()), "null fixing date");
    EXPECT_CORE_ERROR((void)m.euribor->fixing(Date()), "null fixing date");
    // the swap would end in 2205
    EXPECT_CORE_ERROR((void)index->fixing(Date(1, Month::June, 2195)),
                      "EuriborSwapIsdaFixA10Y 30/360 (Bond Basis): no underlying swap for fixing date Date { "
                      "serial_number: 107900 }: year 2205 out of bounds. It must be in [1901,2199]");
    // the value date itself would fall in 2200, for the swap index and its Euribor alike
    const std::string past_range =
        "value date of fixing date Date { serial_number: 109573 } out of range: Date's serial number (109575) "
        "outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]";
    // Serial 109573 plus two days is 109575, one past the last supported serial. The step fails
    // there, before a swap is built, so both indexes report the same text.
    EXPECT_CORE_ERROR((void)index->fixing(Date(30, Month::December, 2199)), past_range);
    EXPECT_CORE_ERROR((void)m.euribor->fixing(Date(30, Month::December, 2199)), past_range);
}

TEST(SwapIndex, ExogenousDiscountingChangesTheForecastButNotTheFloatingLeg) {
    const SwapMarket m;
    const auto plain = m.swap_index();
    const Handle<YieldTermStructure> discount = flat(m.today, 0.01);
    const auto exogenous = SwapIndex::with_exogenous_discount(
        "EuriborSwapIsdaFixA", Period(10, TimeUnit::Years), 2, Currency::eur(), Target::make(),
        Period(1, TimeUnit::Years), BusinessDayConvention::ModifiedFollowing,
        Thirty360::with_convention(Thirty360::Convention::BondBasis), m.euribor, discount, m.settings);
    EXPECT_TRUE(exogenous->exogenous_discount());
    const Date fixing(10, Month::July, 2024);
    // Both indexes project the same Euribor coupons; the 1% curve only changes how they are
    // weighted in the fair rate, which is why the rates differ while the amounts below match
    // exactly.
    EXPECT_NE(exogenous->fixing(fixing), plain->fixing(fixing));
    const auto a = plain->underlying_swap(fixing);
    const auto b = exogenous->underlying_swap(fixing);
    EXPECT_EQ(a->floating_leg().size(), b->floating_leg().size());
    for (std::size_t i = 0; i < a->floating_leg().size(); ++i)
        EXPECT_EQ(a->floating_leg()[i]->amount(), b->floating_leg()[i]->amount());
}

TEST(SwapIndex, DependantsHearTheIborIndexAndTheDiscountHandle) {
    const SwapMarket m;
    // The test keeps this handle because relinking through it is what the index has to notice.
    // Being const does not prevent that: link_to changes the shared link, not the handle.
    const RelinkableHandle<YieldTermStructure> discount(flat(m.today, 0.01).current_link());
    const auto index = SwapIndex::with_exogenous_discount(
        "EuriborSwapIsdaFixA", Period(10, TimeUnit::Years), 2, Currency::eur(), Target::make(),
        Period(1, TimeUnit::Years), BusinessDayConvention::ModifiedFollowing,
        Thirty360::with_convention(Thirty360::Convention::BondBasis), m.euribor, discount, m.settings);
    auto counter = make_shared_cell<Counter>();
    index->observable().register_observer(counter);
    // The fixing goes into the Euribor's history, not the swap index's, and is heard here because
    // the swap index passes on the notifications of its ibor index.
    m.euribor->add_fixing(Date(8, Month::January, 2024), 0.04);
    EXPECT_EQ(counter->borrow()->count, 1);
    discount.link_to(flat(m.today, 0.02).current_link());
    EXPECT_EQ(counter->borrow()->count, 2);
}

TEST(SwapIndex, RefusesAnIborIndexOnAnotherSettings) {
    const SwapMarket m;
    // Equal dates do not help, since the check is on object identity. Evaluation date and
    // histories live in Settings, so with two objects the swap index and its floating leg could
    // disagree about which fixings are past or stored.
    const SwapMarket other;  // equal dates, another object
    const auto thirty360 = Thirty360::with_convention(Thirty360::Convention::BondBasis);
    EXPECT_CORE_ERROR((void)SwapIndex::make("EuriborSwapIsdaFixA", Period(10, TimeUnit::Years), 2, Currency::eur(),
                                            Target::make(), Period(1, TimeUnit::Years),
                                            BusinessDayConvention::ModifiedFollowing, thirty360, other.euribor,
                                            m.settings),
                      "swap index and ibor index must share settings");
    // The second factory takes its own Settings argument too, so it has to enforce the same rule.
    EXPECT_CORE_ERROR((void)SwapIndex::with_exogenous_discount(
                          "EuriborSwapIsdaFixA", Period(10, TimeUnit::Years), 2, Currency::eur(), Target::make(),
                          Period(1, TimeUnit::Years), BusinessDayConvention::ModifiedFollowing, thirty360,
                          other.euribor, m.curve, m.settings),
                      "swap index and ibor index must share settings");
}

}  // namespace swap_index_test
}  // namespace orvane
