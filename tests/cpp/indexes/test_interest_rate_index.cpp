/*
 * Checks how interest-rate indexes name themselves, look up or forecast fixings, derive dates and
 * notify observers. A fixing request first validates the date, then compares it with the
 * evaluation date held in Settings: earlier dates come from the stored history, later ones from
 * the forwarding curve, and the evaluation date itself from the history if it has a value, else
 * from the curve. The history belongs to the Settings object and is keyed by index name, so index
 * objects of equal name on the same Settings see the same values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace irindex_test {

using Fixings = std::vector<std::pair<Date, Real>>;

std::shared_ptr<IborIndex> index_with(Period tenor, std::uint32_t fixing_days, std::shared_ptr<Settings> settings,
                                      Handle<YieldTermStructure> forwarding = Handle<YieldTermStructure>()) {
    return IborIndex::make("Fam", tenor, fixing_days, Currency::eur(), Target::make(),
                           BusinessDayConvention::ModifiedFollowing, true, Actual360::make(), std::move(forwarding),
                           std::move(settings));
}

// Times on the curve run in Actual/365 Fixed with continuous compounding, while the indexes here
// accrue in Actual/360, so a forecast is close to the given rate but not equal to it.
Handle<YieldTermStructure> flat_curve(Date reference, Real rate) {
    return Handle<YieldTermStructure>(
        FlatForward::with_rate(reference, rate, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
}

struct Counter final : Observer {
    int count = 0;
    void update() override { ++count; }
};

}  // namespace irindex_test

namespace irindex_cases {

using irindex_test::flat_curve;
using irindex_test::index_with;

// The serials appear in the expected error texts, so changing a date here means changing those
// texts too. Friday and Tuesday are two business days apart, with the weekend between them.
const Date friday_1_march(1, Month::March, 2024);     // serial 45352
const Date saturday_2_march(2, Month::March, 2024);   // serial 45353
const Date tuesday_5_march(5, Month::March, 2024);

// Whole years given in months become years, 12 to 1Y and 0 to 0Y, while 18 months and 7 days stay
// as given. A one-day tenor takes its label from the fixing days: 0, 1 and 2 give ON, TN and SN,
// and 3 falls back to 1D.
TEST(InterestRateIndex, NamesAndNormalisedTenors) {
    const auto s = Settings::make();
    struct Case {
        Period tenor;
        std::uint32_t fixing_days;
        const char* name;
        Period stored;
    } cases[] = {
        {Period(12, TimeUnit::Months), 2, "Fam1Y Actual/360", Period(1, TimeUnit::Years)},
        {Period(24, TimeUnit::Months), 2, "Fam2Y Actual/360", Period(2, TimeUnit::Years)},
        {Period(0, TimeUnit::Months), 2, "Fam0Y Actual/360", Period(0, TimeUnit::Years)},
        {Period(18, TimeUnit::Months), 2, "Fam18M Actual/360", Period(18, TimeUnit::Months)},
        {Period(6, TimeUnit::Months), 2, "Fam6M Actual/360", Period(6, TimeUnit::Months)},
        {Period(1, TimeUnit::Days), 0, "FamON Actual/360", Period(1, TimeUnit::Days)},
        {Period(1, TimeUnit::Days), 1, "FamTN Actual/360", Period(1, TimeUnit::Days)},
        {Period(1, TimeUnit::Days), 2, "FamSN Actual/360", Period(1, TimeUnit::Days)},
        {Period(1, TimeUnit::Days), 3, "Fam1D Actual/360", Period(1, TimeUnit::Days)},
        {Period(7, TimeUnit::Days), 0, "Fam7D Actual/360", Period(7, TimeUnit::Days)},
        {Period(2, TimeUnit::Weeks), 2, "Fam2W Actual/360", Period(2, TimeUnit::Weeks)},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto index = index_with(c.tenor, c.fixing_days, s);
        EXPECT_EQ(index->name(), c.name);
        // Length and unit are compared apart, so a tenor left at 12 months fails here even if
        // Period equality treats it as equal to one year.
        EXPECT_EQ(index->tenor().length(), c.stored.length()) << c.name;
        EXPECT_EQ(index->tenor().unit(), c.stored.unit()) << c.name;
    }
}

TEST(InterestRateIndex, InvalidFixingDateIsRefusedFirst) {
    const auto s = Settings::make();
    const auto index = Euribor::six_months(Handle<YieldTermStructure>(), s);
    // No evaluation date is set, so getting the date error here proves that validity is checked
    // before the evaluation date is read.
    EXPECT_CORE_ERROR((void)index->fixing(saturday_2_march), "Fixing date Date { serial_number: 45353 } is not valid");
    EXPECT_CORE_ERROR((void)index->fixing(friday_1_march),
                      "no evaluation date set: an index fixing needs a reference date");
    // past_fixing needs no evaluation date.
    EXPECT_EQ(index->past_fixing(friday_1_march), std::nullopt);
    EXPECT_CORE_ERROR((void)index->past_fixing(saturday_2_march),
                      "Date { serial_number: 45353 } is not a valid fixing date");
    EXPECT_CORE_ERROR((void)index->value_date(saturday_2_march),
                      "Date { serial_number: 45353 } is not a valid fixing date");
}

TEST(InterestRateIndex, FixingRuleAroundTheEvaluationDate) {
    const auto s = Settings::make();
    s->set_evaluation_date(tuesday_5_march);
    // A 5% curve gives forecasts near 0.05, away from the stored 0.039, 0.0395 and 0.5, so each
    // expected value below reveals its source.
    const auto curve = flat_curve(tuesday_5_march, 0.05);
    const auto index = Euribor::six_months(curve, s);
    // Shares Settings and name with index, and so its history, but has no curve to forecast from.
    const auto empty = Euribor::six_months(Handle<YieldTermStructure>(), s);

    EXPECT_CORE_ERROR((void)index->fixing(friday_1_march),
                      "Missing Euribor6M Actual/360 fixing for Date { serial_number: 45352 }");

    const Date tomorrow = tuesday_5_march + 1;
    index->add_fixings(irindex_test::Fixings{{friday_1_march, 0.039}, {tuesday_5_march, 0.0395}, {tomorrow, 0.5}});
    const Real forecast_today = index->forecast_fixing(tuesday_5_march);
    const Real forecast_tomorrow = index->forecast_fixing(tomorrow);
    EXPECT_EQ(index->fixing(friday_1_march), 0.039);
    // Today: the stored value unless the forecast is asked for.
    EXPECT_EQ(index->fixing(tuesday_5_march), 0.0395);
    EXPECT_EQ(index->fixing(tuesday_5_march, true), forecast_today);
    // Later dates are forecast whatever is stored.
    EXPECT_EQ(index->fixing(tomorrow), forecast_tomorrow);
    // Today without a stored value: the forecast, failing as it fails.
    s->clear_fixing("EURIBOR6M ACTUAL/360");
    // The clear also removed Friday's 0.039, which is what lets 0.04 be added for that date below
    // without a duplicate error.
    EXPECT_EQ(index->fixing(tuesday_5_march), forecast_today);
    EXPECT_CORE_ERROR((void)empty->fixing(tuesday_5_march),
                      "null term structure set to this instance of Euribor6M Actual/360");
    // Past dates from the history need no curve.
    empty->add_fixing(friday_1_march, 0.04);
    EXPECT_EQ(empty->fixing(friday_1_march), 0.04);
    EXPECT_EQ(index->past_fixing(friday_1_march), 0.04);
}

TEST(InterestRateIndex, FixingsAreSharedByNameWithinOneSettingsOnly) {
    const auto s = Settings::make();
    const auto other_settings = Settings::make();
    s->set_evaluation_date(tuesday_5_march);
    other_settings->set_evaluation_date(tuesday_5_march);
    const auto a = Euribor::six_months(Handle<YieldTermStructure>(), s);
    const auto b = Euribor::six_months(Handle<YieldTermStructure>(), s);
    const auto c = Euribor::six_months(Handle<YieldTermStructure>(), other_settings);
    const auto three_months = Euribor::three_months(Handle<YieldTermStructure>(), s);
    a->add_fixing(friday_1_march, 0.04);
    EXPECT_EQ(b->fixing(friday_1_march), 0.04);
    // c has the same name but another Settings, three_months the same Settings but another name;
    // both must miss the value.
    EXPECT_EQ(c->past_fixing(friday_1_march), std::nullopt);
    EXPECT_EQ(three_months->past_fixing(friday_1_march), std::nullopt);
    // Stored under the upper-cased name.
    EXPECT_EQ(s->fixing("euribor6m actual/360", friday_1_march), 0.04);
}

TEST(InterestRateIndex, AddFixingsIsAllOrNothing) {
    const auto s = Settings::make();
    const auto index = Euribor::six_months(Handle<YieldTermStructure>(), s);
    // The valid Friday entry precedes the bad one, so code that stored while validating would
    // leave 0.04 behind and fail the past_fixing check below.
    EXPECT_CORE_ERROR(index->add_fixings(irindex_test::Fixings{{friday_1_march, 0.04}, {Date(), 0.05}}),
                      "cannot add fixing on a null date");
    EXPECT_CORE_ERROR(index->add_fixings(irindex_test::Fixings{{friday_1_march, 0.04}, {saturday_2_march, 0.05}}),
                      "Date { serial_number: 45353 } is not a valid fixing date");
    EXPECT_EQ(index->past_fixing(friday_1_march), std::nullopt);
    // A date that already has a value refuses a different one instead of overwriting it.
    index->add_fixing(friday_1_march, 0.04);
    EXPECT_CORE_ERROR(index->add_fixing(friday_1_march, 0.05),
                      "duplicated fixing 0.05 on Date { serial_number: 45352 } while 0.04 is already present");
}

TEST(InterestRateIndex, DefaultDateRules) {
    const auto s = Settings::make();
    const auto two_days = index_with(Period(3, TimeUnit::Months), 2, s);
    const auto none = index_with(Period(3, TimeUnit::Months), 0, s);
    // Through the default rules of the interface, not IborIndex's own.
    const InterestRateIndex& zero_days = *none;
    // The qualified call switches off virtual dispatch, so the base rule runs although the object
    // is an IborIndex. With zero fixing days a business day maps to itself, while the Saturday
    // further down rolls forward to Monday.
    EXPECT_EQ(zero_days.InterestRateIndex::value_date(friday_1_march), friday_1_march);
    EXPECT_EQ(two_days->InterestRateIndex::value_date(friday_1_march), tuesday_5_march);
    EXPECT_EQ(two_days->InterestRateIndex::fixing_date(tuesday_5_march), friday_1_march);
    // fixing_date never fails, even on a holiday.
    EXPECT_EQ(zero_days.InterestRateIndex::fixing_date(saturday_2_march), Date(4, Month::March, 2024));
}

TEST(InterestRateIndex, ChangesReachTheIndexObservers) {
    const auto s = Settings::make();
    const auto quote = SimpleQuote::make(0.05);
    RelinkableHandle<YieldTermStructure> forwarding(FlatForward::make(
        tuesday_5_march, Handle<Quote>(quote), Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    const auto index = Euribor::six_months(forwarding, s);
    const auto counter = make_shared_cell<irindex_test::Counter>();
    index->observable().register_observer(counter);
    // Read afresh after each step. The expected counts are totals since registration, so each
    // change must add exactly one, and inserting a step shifts the later numbers.
    const auto count = [&] { return counter->borrow()->count; };

    s->set_evaluation_date(tuesday_5_march);
    EXPECT_EQ(count(), 1);
    index->add_fixing(friday_1_march, 0.04);
    EXPECT_EQ(count(), 2);
    // Another index object of the same name stores through the same notifier.
    Euribor::six_months(Handle<YieldTermStructure>(), s)->add_fixing(friday_1_march - 1, 0.04);
    // The one-day shift to Thursday 29 February keeps the date apart from Friday's stored fixing,
    // so the addition is no duplicate.
    EXPECT_EQ(count(), 3);
    s->clear_fixing("Euribor6M Actual/360");
    EXPECT_EQ(count(), 4);
    quote->set_value(0.06);
    EXPECT_EQ(count(), 5);
    forwarding.link_to(flat_curve(tuesday_5_march, 0.02).current_link());
    EXPECT_EQ(count(), 6);
    // The next forecast reads the new curve.
    const Date fixing(11, Month::March, 2024);
    // The value date is 13 March and six months from it are 184 days: (exp(0.02 * 184 / 365) - 1)
    // * 360 / 184 is about 0.0198, inside the tolerance, whereas the previous 6% curve would miss
    // it widely.
    const Real expected = index->forecast_fixing(fixing);
    EXPECT_NEAR(expected, 0.02, 1e-3);
}

}  // namespace irindex_cases
}  // namespace orvane
