// Which stored fixings reach a rate helper and its curve: exactly those its
// price reads.
#include "core/termstructures/yield/fixing_reads.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/indexes/ibor/estr.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/termstructures/yield/deposit_rate_helper.hpp"
#include "core/termstructures/yield/ibor_ibor_basis_swap_rate_helper.hpp"
#include "core/termstructures/yield/ois_rate_helper.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/termstructures/yield/swap_rate_helper.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/termstructures/yield/basis_swap_test_market.hpp"
#include "tests/cpp/termstructures/yield/rate_helper_test_market.hpp"

namespace orvane::fixing_reads_test {

using basis_swap_test::BasisMarket;
using rate_helper_testing::allocation_count;
using rate_helper_testing::handle_of;
using termstructure_testing::Watch;

// A Wednesday: the Monday before is two TARGET days back.
const Date TODAY(10, Month::January, 2024);
const Date MONDAY(8, Month::January, 2024);
const Date TUESDAY(9, Month::January, 2024);
const Date THURSDAY(11, Month::January, 2024);

DayCounter bond_basis() { return Thirty360::with_convention(Thirty360::Convention::BondBasis); }

std::shared_ptr<SwapRateHelper> swap(const BasisMarket& market, int years, Real rate,
                                     Period forward_start = Period(0, TimeUnit::Days)) {
    return SwapRateHelper::try_with_details(handle_of(SimpleQuote::make(rate)), Period(years, TimeUnit::Years),
                                            Target::make(), Frequency::Annual,
                                            BusinessDayConvention::ModifiedFollowing, bond_basis(), market.euribor6m,
                                            Handle<Quote>(), forward_start);
}

std::shared_ptr<OvernightIndex> estr(const BasisMarket& market) {
    return OvernightIndex::make(Estr::make(Handle<YieldTermStructure>(), market.settings));
}

std::shared_ptr<OISRateHelper> ois(const std::shared_ptr<OvernightIndex>& index, std::uint32_t settlement,
                                   Period tenor, Real rate) {
    return OISRateHelper::try_new(settlement, tenor, handle_of(SimpleQuote::make(rate)), index, std::nullopt, 0,
                                  BusinessDayConvention::Following, Frequency::Annual, Period(0, TimeUnit::Days),
                                  Handle<Quote>(), Pillar::LastRelevantDate, Date(), RateAveraging::Compound,
                                  index->settings());
}

TEST(FixingReads, AHelperHearsExactlyTheFixingsItsPriceReads) {
    // Each helper is built on a fresh market; one fixing is stored on one of
    // four dates under the index named, and the helper hears it only where
    // its price reads that date.
    struct Case {
        std::string name;
        std::function<std::shared_ptr<RateHelper>(const BasisMarket&, const std::shared_ptr<OvernightIndex>&)> make;
        // the index whose fixing is stored: 0 six-month, 1 three-month Euribor, 2 €STR
        int index;
        std::vector<Date> read;
    };
    const auto basis = [](std::uint32_t settlement) {
        return [settlement](const BasisMarket& m, const std::shared_ptr<OvernightIndex>&) -> std::shared_ptr<RateHelper> {
            return m.config(basis_swap_test::quote_handle(0.001), Period(2, TimeUnit::Years), true, settlement).build();
        };
    };
    const std::vector<Case> cases = {
        // the first coupon fixes today
        {"spot swap", [](const BasisMarket& m, const auto&) { return swap(m, 5, 0.03); }, 0, {TODAY}},
        {"forward-starting swap",
         [](const BasisMarket& m, const auto&) { return swap(m, 5, 0.03, Period(1, TimeUnit::Months)); }, 0, {}},
        // the first overnight rate fixes today
        {"OIS settling today", [](const BasisMarket&, const auto& on) { return ois(on, 0, Period(1, TimeUnit::Months), 0.03); },
         2, {TODAY}},
        {"OIS settling spot", [](const BasisMarket&, const auto& on) { return ois(on, 2, Period(1, TimeUnit::Months), 0.03); },
         2, {}},
        // both legs' first coupons fix today, or two days before a swap settling today
        {"spot basis swap, bootstrapped index", basis(2), 1, {TODAY}},
        {"spot basis swap, other index", basis(2), 0, {TODAY}},
        {"basis swap settling today, bootstrapped index", basis(0), 1, {MONDAY}},
        {"basis swap settling today, other index", basis(0), 0, {MONDAY}},
    };
    for (const Case& c : cases) {
        for (const Date date : {MONDAY, TUESDAY, TODAY, THURSDAY}) {
            SCOPED_TRACE(fmt("{}, fixing of {}", c.name, date));
            const BasisMarket market(TODAY);
            const auto overnight = estr(market);
            const auto helper = c.make(market, overnight);
            const Watch heard(helper->observable());
            const InterestRateIndex* indexes[] = {market.euribor6m.get(), market.euribor3m.get(), overnight.get()};
            indexes[c.index]->add_fixing(date, 0.031);
            const bool read = std::find(c.read.begin(), c.read.end(), date) != c.read.end();
            EXPECT_EQ(heard.count(), read ? 1 : 0);
            // stored again as it is: nothing read changed
            indexes[c.index]->add_fixing(date, 0.031);
            EXPECT_EQ(heard.count(), read ? 1 : 0);
        }
    }
}

TEST(FixingReads, ANotificationThatChangesNothingReadAllocatesNothing) {
    const BasisMarket market(TODAY);
    const auto& index = *market.euribor6m;
    auto [heard, forwarder] = ResetThenNotify::forwarder();
    const FixingReads reads(index, forwarder);
    reads.read({TUESDAY, TODAY, MONDAY, TODAY});
    const Watch watch(*heard);
    index.add_fixing(TODAY, 0.031);
    EXPECT_EQ(watch.count(), 1);
    // the notification alone, as a fixing of another date gives it
    const auto notifier = market.settings->fixing_notifier(index.base().fixing_key());
    const std::size_t before = allocation_count();
    notifier->notify_observers();
    EXPECT_EQ(allocation_count() - before, 0U);
    EXPECT_EQ(watch.count(), 1);
    // a stored value replaced by a close one is a change; a date stored
    // before it was read is not
    index.add_fixing(TODAY, 0.031 * (1.0 + 1e-15));
    EXPECT_EQ(watch.count(), 2);
    index.add_fixing(THURSDAY, 0.031);
    reads.read({THURSDAY});
    index.add_fixing(TODAY, 0.031);
    EXPECT_EQ(watch.count(), 2);
}

// A curve of a deposit and spot swaps, and one of OIS settling today and
// spot: storing a fixing no price reads neither tells them nor moves a bit of
// their nodes; today's fixing, which the swaps and the OIS settling today
// read, rebuilds both.
TEST(FixingReads, AFixingNoPriceReadsLeavesABuiltCurveAsItWas) {
    using Curve = PiecewiseYieldCurve<Discount, LogLinear>;
    const BasisMarket market(TODAY);
    const auto overnight = estr(market);
    std::vector<std::shared_ptr<RateHelper>> swaps{DepositRateHelper::make(handle_of(SimpleQuote::make(0.0236)),
                                                                           market.euribor6m)};
    for (const auto& [years, rate] : {std::pair{2, 0.0241}, {3, 0.0247}, {5, 0.0255}, {7, 0.0262}})
        swaps.push_back(swap(market, years, rate));
    std::vector<std::shared_ptr<RateHelper>> oiss{ois(overnight, 0, Period(1, TimeUnit::Weeks), 0.0265)};
    for (const auto& [years, rate] : {std::pair{1, 0.0250}, {5, 0.0240}})
        oiss.push_back(ois(overnight, 2, Period(years, TimeUnit::Years), rate));
    const auto swap_curve = Curve::make(TODAY, swaps, Actual365Fixed::make());
    const auto ois_curve = Curve::make(TODAY, oiss, Actual365Fixed::make());
    const std::vector<Real> swap_nodes = swap_curve->data();
    const std::vector<Real> ois_nodes = ois_curve->data();
    const Watch swap_heard(swap_curve->observable());
    const Watch ois_heard(ois_curve->observable());

    for (const Date date : {TUESDAY, THURSDAY, Date(10, Month::January, 2023)}) {
        market.euribor6m->add_fixing(date, 0.0419);
        overnight->add_fixing(date, 0.05);
    }
    EXPECT_EQ(swap_heard.count(), 0);
    EXPECT_EQ(ois_heard.count(), 0);
    EXPECT_EQ(swap_curve->data(), swap_nodes);
    EXPECT_EQ(ois_curve->data(), ois_nodes);

    market.euribor6m->add_fixing(TODAY, 0.0419);
    overnight->add_fixing(TODAY, 0.05);
    EXPECT_GE(swap_heard.count(), 1);
    EXPECT_GE(ois_heard.count(), 1);
    EXPECT_NE(swap_curve->data(), swap_nodes);
    EXPECT_NE(ois_curve->data(), ois_nodes);
}

}  // namespace orvane::fixing_reads_test
