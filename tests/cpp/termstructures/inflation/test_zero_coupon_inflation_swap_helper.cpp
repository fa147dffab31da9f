/*
 * Checks the helper that feeds a zero-coupon inflation swap quote to a curve bootstrap. helper_on
 * builds it from an InflationMarket, and the tests then follow its dates, its refusals, its swap
 * and its implied rate. The dates come from the maturity less the observation lag, while the swap
 * starts at the evaluation date, so moving that date replaces the swap and leaves the dates alone.
 * The implied rate needs a linked curve, which the helper attaches to its own copy of the index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/indexes/cpi.hpp"
#include "core/termstructures/inflation/interpolated_zero_inflation_curve.hpp"
#include "core/termstructures/inflation/zero_coupon_inflation_swap_helper.hpp"
#include "tests/cpp/termstructures/inflation/inflation_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace inflation_test {
namespace zc_helper {
namespace {

const auto FLAT = CpiInterpolationType::Flat;
const auto LINEAR = CpiInterpolationType::Linear;

// The NullCalendar treats each day as a business day, so the dates expected below come from the
// lag and the index period alone. A null custom date stands for none given, which matters with
// Pillar::CustomDate.
std::shared_ptr<ZeroCouponInflationSwapHelper> helper_on(const InflationMarket& m, Date maturity,
                                                         CpiInterpolationType interpolation, Pillar pillar,
                                                         Date custom = Date(), Period lag = THREE_MONTHS,
                                                         Real rate = 0.02) {
    return ZeroCouponInflationSwapHelper::make(quote_handle(SimpleQuote::make(rate)), lag, maturity,
                                               NullCalendar::make(), BusinessDayConvention::Following,
                                               Actual365Fixed::make(), *m.rpi, interpolation, pillar, custom,
                                               m.settings);
}

// 15 March 2027 less three months is 15 December 2026, whose monthly period starts on 1 December.
// A flat observation reads that one fixing, so the whole range collapses to a single date.
TEST(ZeroCouponInflationSwapHelper, FlatObservationPutsEveryDateOnTheLaggedPeriodStart) {
    const InflationMarket m;
    const Date maturity(15, Month::March, 2027);
    for (const Pillar pillar : {Pillar::MaturityDate, Pillar::LastRelevantDate, Pillar::CustomDate}) {
        // The custom date lies years outside the range and is still accepted, because under flat
        // observation the pillar choice has no effect.
        const auto h = helper_on(m, maturity, FLAT, pillar, Date(1, Month::February, 2030));
        const Date first(1, Month::December, 2026);
        EXPECT_EQ(h->earliest_date(), first);
        EXPECT_EQ(h->latest_date(), first);
        EXPECT_EQ(h->pillar_date(), first);
        EXPECT_EQ(h->maturity_date(), first);
        EXPECT_EQ(h->latest_relevant_date(), first);
    }
}

// A linear observation blends two fixings, those of 1 December 2026 and 1 January 2027, so the
// helper depends on the curve at both dates.
TEST(ZeroCouponInflationSwapHelper, LinearObservationSpansTheLaggedPeriod) {
    const InflationMarket m;
    const Date december(1, Month::December, 2026);
    const Date january(1, Month::January, 2027);
    struct Case {
        Date maturity;
        Pillar pillar;
        Date pillar_date;
    };
    // Pillar::LastRelevantDate picks the fixing with the larger weight. On 15 March the weight of
    // January is 14/31, about 0.45, so December is chosen; on 20 March it is 19/31, about 0.61,
    // and January is chosen. Pillar::MaturityDate gives January whatever the weight, because the
    // helper's maturity date is the later fixing and not the swap's own maturity.
    const Case cases[] = {
        {Date(15, Month::March, 2027), Pillar::MaturityDate, january},
        // 14 of March's 31 days have passed: first half
        {Date(15, Month::March, 2027), Pillar::LastRelevantDate, december},
        {Date(20, Month::March, 2027), Pillar::LastRelevantDate, january},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto h = helper_on(m, c.maturity, LINEAR, c.pillar);
        EXPECT_EQ(h->earliest_date(), december);
        EXPECT_EQ(h->latest_date(), january);
        EXPECT_EQ(h->pillar_date(), c.pillar_date);
        EXPECT_EQ(h->maturity_date(), january);
        EXPECT_EQ(h->latest_relevant_date(), january);
    }
    const Date maturity(15, Month::March, 2027);
    // A custom pillar may lie anywhere from 1 December to 1 January. The two refused dates are one
    // day past the end and one day before the start.
    EXPECT_EQ(helper_on(m, maturity, LINEAR, Pillar::CustomDate, Date(20, Month::December, 2026))->pillar_date(),
              Date(20, Month::December, 2026));
    EXPECT_CORE_ERROR((void)helper_on(m, maturity, LINEAR, Pillar::CustomDate, Date(2, Month::January, 2027)),
                      "pillar date must be before or equal to the instrument's latest relevant date");
    EXPECT_CORE_ERROR((void)helper_on(m, maturity, LINEAR, Pillar::CustomDate, Date(30, Month::November, 2026)),
                      "pillar date must be later than or equal to the instrument's earliest date");
    // The null default is reported as a missing date, not as one before the earliest date.
    EXPECT_CORE_ERROR((void)helper_on(m, maturity, LINEAR, Pillar::CustomDate),
                      "custom pillar date must be provided");
}

// Interpolation needs the fixing one index period later, so the lag less that period must still
// cover the availability lag. The last case has a lag of zero, which would fail this rule too, but
// the period after December 2199 starts on 1 January 2200, one day past the last valid date. The
// date error is what surfaces, so the dates are computed before the lag is checked.
TEST(ZeroCouponInflationSwapHelper, LinearObservationChecksTheLagAgainstTheIndexPeriod) {
    const InflationMarket m;  // one month of availability lag
    const Date maturity(15, Month::March, 2027);
    // 1M less 1M leaves nothing, which is short of the one month of availability.
    EXPECT_CORE_ERROR((void)helper_on(m, maturity, LINEAR, Pillar::MaturityDate, Date(), Period(1, TimeUnit::Months)),
                      "inconsistency between swap observation lag 1M, index period 1M and index availability 1M: "
                      "need (obsLag-index period) >= availLag");
    // 2M less 1M leaves exactly 1M, and equality is enough.
    EXPECT_NO_THROW((void)helper_on(m, maturity, LINEAR, Pillar::MaturityDate, Date(), Period(2, TimeUnit::Months)));
    // Days and months have no fixed ratio, so the subtraction itself fails before any comparison
    // is made.
    EXPECT_CORE_ERROR((void)helper_on(m, maturity, LINEAR, Pillar::MaturityDate, Date(),
                                      Period(45, TimeUnit::Days)),
                      "impossible addition between 45D and -1M");
    // Dates past 2199 are errors, not faults.
    EXPECT_CORE_ERROR((void)helper_on(m, Date(31, Month::December, 2199), LINEAR, Pillar::MaturityDate, Date(),
                                      Period(0, TimeUnit::Months)),
                      "Date's serial number (109575) outside allowed range [367-109574], i.e. [1901-01-01, "
                      "2199-12-31]");
}

TEST(ZeroCouponInflationSwapHelper, RefusesAnIndexOnAnotherSettingsObject) {
    // The same date and fixings on another Settings object are still another one.
    InflationMarket m;
    const InflationMarket other;
    // From here the market's index belongs to the other market's settings, while the helper is
    // still built on the settings of m.
    m.rpi = other.rpi;
    EXPECT_CORE_ERROR((void)m.zc_helper(2, 0.03), "helper and index must share settings");
}

// The flat dates could be worked out from the maturity alone, but the swap inside the helper needs
// a start date, so construction fails.
TEST(ZeroCouponInflationSwapHelper, NeedsAnEvaluationDate) {
    InflationMarket m(Period(1, TimeUnit::Months), true, false);
    EXPECT_CORE_ERROR((void)helper_on(m, Date(15, Month::March, 2027), FLAT, Pillar::MaturityDate),
                      "no evaluation date set: the helper's swap starts at it");
}

TEST(ZeroCouponInflationSwapHelper, AnEvaluationDateMoveRestartsTheSwapNotTheDates) {
    const InflationMarket m;
    const auto h = helper_on(m, Date(15, Month::March, 2027), LINEAR, Pillar::MaturityDate);
    // Holding this pointer keeps the first swap alive, so the later inequality cannot be upset by
    // a new swap reusing its address.
    const auto first_swap = h->swap();
    EXPECT_EQ(first_swap->start_date(), TODAY);
    EXPECT_EQ(first_swap->type(), SwapType::Payer);
    // A unit notional and a zero fixed rate are enough, because the helper asks the swap for its
    // fair rate and not for a value at the quote.
    EXPECT_EQ(first_swap->nominal(), 1.0);
    EXPECT_EQ(first_swap->fixed_rate(), 0.0);
    EXPECT_EQ(first_swap->inflation_index(), h->index());

    auto counter = make_shared_cell<Counter>();
    h->observable().register_observer(counter);
    m.settings->set_evaluation_date(TODAY + 7);
    // At least one notification is required, and more than one is allowed.
    EXPECT_GE(counter->borrow()->count, 1);
    EXPECT_NE(h->swap(), first_swap);
    EXPECT_EQ(h->swap()->start_date(), TODAY + 7);
    // The maturity and lag are unchanged, so the pillar and the earliest date stay where they were
    // although the swap now starts a week later.
    EXPECT_EQ(h->pillar_date(), Date(1, Month::January, 2027));
    EXPECT_EQ(h->earliest_date(), Date(1, Month::December, 2026));
}

TEST(ZeroCouponInflationSwapHelper, ImpliesTheFairRateOnTheLinkedCurveThroughItsOwnIndexCopy) {
    const InflationMarket m;
    const auto h = helper_on(m, TODAY + Period(2, TimeUnit::Years), FLAT, Pillar::MaturityDate,
                             Date(), THREE_MONTHS, 0.03);
    // Before a curve is linked, the index copy's curve handle is empty, and forecasting fails on
    // it.
    EXPECT_CORE_ERROR((void)h->implied_quote(), "empty Handle cannot be dereferenced");

    const auto curve = InterpolatedZeroInflationCurve<Linear>::make(
        TODAY, {Date(1, Month::March, 2024), Date(1, Month::March, 2030)}, {0.025, 0.025}, Frequency::Monthly,
        Actual365Fixed::make());
    h->set_term_structure(curve);
    // The swap spans 730 days and the forecast the two years from March 2024.
    const Real implied = h->implied_quote();
    // Two years at 2.5% grow the index by 1.025 squared. The swap's 730 days are exactly 2 years
    // in Actual/365, so the annualised rate comes back to 0.025.
    EXPECT_NEAR(implied, 0.025, 1e-14);
    // The error is quote minus implied, here 0.03 - 0.025 = 0.005, and positive when the quote
    // lies above the curve.
    EXPECT_NEAR(h->quote_error(), 0.03 - implied, 1e-15);
    EXPECT_GT(h->quote_error(), 0.0);
    // The caller's index is untouched.
    EXPECT_TRUE(m.rpi->zero_inflation_term_structure().is_empty());
    EXPECT_FALSE(h->index()->zero_inflation_term_structure().is_empty());
}

TEST(ZeroCouponInflationSwapHelper, DescribesItselfByItsMaturity) {
    const InflationMarket m;
    // The text shows the swap's own maturity, 15 March 2027, although maturity_date() of such a
    // flat helper returns 1 December 2026.
    EXPECT_EQ(helper_on(m, Date(15, Month::March, 2027), FLAT, Pillar::MaturityDate)->description(),
              "zero-coupon inflation swap maturing 2027-03-15");
}

}  // namespace
}  // namespace zc_helper
}  // namespace inflation_test
}  // namespace orvane
