/*
 * Pins down how a BMA swap rate helper is validated, dated, priced and refreshed. A helper takes a
 * quoted fraction of IBOR, builds a swap from the shared evaluation date, and reports the fair
 * fraction once a BMA curve is linked to it; the bootstrap tests let a piecewise curve do that
 * linking. The two indexes carry the Settings object, so a moved date or a new fixing reaches the
 * helper through them. A curve linked by hand has to stay in a local variable, because the helper
 * does not keep it alive.
 */
#include "core/termstructures/yield/bma_swap_rate_helper.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/indexes/bma_index.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/instruments/bma_swap.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/time/calendars/united_states.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/actual_actual.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::bma_swap_rate_helper_test {

const Date TODAY(17, Month::January, 2024);  // a Wednesday

// A 3M USD IBOR index forecasting on a flat 4% curve and a BMA index on an
// empty handle, both on one Settings object.
struct Market {
    // The default member initialisers run in declaration order before the constructor body, so the
    // settings, calendar and IBOR curve already exist when the body builds the indexes from them.
    std::shared_ptr<Settings> settings = Settings::make();
    Calendar calendar = UnitedStates::make(unitedstates::Market::GovernmentBond);
    std::shared_ptr<YieldTermStructure> libor_curve =
        FlatForward::with_rate(TODAY, 0.04, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual);
    std::shared_ptr<IborIndex> libor;
    std::shared_ptr<BMAIndex> bma;
    // Helpers made through helper() read this one quote, so setting its value moves all of them at
    // once.
    std::shared_ptr<SimpleQuote> quote = SimpleQuote::make(0.7);

    Market() {
        // The date goes in first because the helpers derive their swap dates from it as soon as
        // they are constructed.
        settings->set_evaluation_date(TODAY);
        libor = IborIndex::make("USDLibor", Period(3, TimeUnit::Months), 2, Currency::usd(), calendar,
                                BusinessDayConvention::ModifiedFollowing, true, Actual360::make(),
                                Handle<YieldTermStructure>(libor_curve), settings);
        bma = BMAIndex::make(Handle<YieldTermStructure>(), settings);
    }
    [[nodiscard]] Handle<Quote> quote_handle() const { return Handle<Quote>(std::shared_ptr<Quote>(quote)); }
    // Settlement lag and BMA period default to 2 days and one month; the remaining terms are
    // fixed, so two helpers from one Market differ just by these three arguments.
    [[nodiscard]] std::shared_ptr<BMASwapRateHelper> helper(Period tenor, std::uint32_t settlement_days = 2,
                                                            Period bma_period = Period(1, TimeUnit::Months)) const {
        return BMASwapRateHelper::make(quote_handle(), tenor, settlement_days, calendar, bma_period,
                                       BusinessDayConvention::Following,
                                       ActualActual::with_convention(ActualActual::Convention::ISDA), bma, libor);
    }
};

// Returns the message of a CoreError, or an empty string when nothing is thrown, so a comparison
// with an expected message also fails if the call succeeds. Other exception types pass through to
// the test framework.
std::string failure_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const CoreError& e) {
        return e.message();
    }
    return "";
}

// The calls start with several bad arguments and repair them one at a time. The message that comes
// back therefore shows which check runs first: quote, then shared settings, then settlement days,
// before the periods and the dates.
TEST(BMASwapRateHelper, ConstructionChecksInOrder) {
    const Market m;
    const auto other_settings = Settings::make();
    // This index is sound in itself; it is refused because its Settings object is a different one
    // from that of the IBOR index, even though neither date is compared.
    const auto foreign_bma = BMAIndex::make(Handle<YieldTermStructure>(), other_settings);
    const auto dc = ActualActual::with_convention(ActualActual::Convention::ISDA);
    const auto make = [&](Handle<Quote> quote, std::shared_ptr<const BMAIndex> bma, std::uint32_t days, Period tenor,
                          Period bma_period) {
        (void)BMASwapRateHelper::make(std::move(quote), tenor, days, m.calendar, bma_period,
                                      BusinessDayConvention::Following, dc, std::move(bma), m.libor);
    };
    const Period year(1, TimeUnit::Years);
    const Period month(1, TimeUnit::Months);
    // each failure is reported even when every later check would fail too
    EXPECT_CORE_ERROR(make(Handle<Quote>(), foreign_bma, 109208, Period(0, TimeUnit::Months), month),
                      "BMA fraction quote is empty");
    EXPECT_CORE_ERROR(make(m.quote_handle(), foreign_bma, 109208, Period(0, TimeUnit::Months), month),
                      "BMA and Ibor indexes must share settings");
    EXPECT_CORE_ERROR(make(m.quote_handle(), m.bma, 109208, Period(0, TimeUnit::Months), month),
                      "BMA settlement days outside supported range");
    // One day fewer than the refused 109208 gets past the settlement-day check, and the failure
    // moves on to the date calculation, which fixes the limit from both sides.
    EXPECT_EQ(failure_of([&] { make(m.quote_handle(), m.bma, 109207, year, month); }),
              "invalid BMA schedule or date range");
    // The unit is tested apart from the length: three hours is a positive period, yet it is
    // refused with its own message.
    EXPECT_CORE_ERROR(make(m.quote_handle(), m.bma, 2, Period(3, TimeUnit::Hours), month),
                      "BMA periods must use calendar units");
    // Here the swap tenor is good and the BMA period is zero, so the check is shown to cover both
    // periods.
    EXPECT_CORE_ERROR(make(m.quote_handle(), m.bma, 2, year, Period(0, TimeUnit::Weeks)),
                      "BMA periods must be positive and within supported range");
    // The upper limits depend on the unit. 300 years is refused here while 3900 months, which is
    // 325 years, passes the period check below and fails later on its dates; 3901 months is
    // refused at once.
    for (const Period bad : {Period(0, TimeUnit::Months), Period(-1, TimeUnit::Years), Period(300, TimeUnit::Years),
                             Period(109208, TimeUnit::Days), Period(3901, TimeUnit::Months)})
        EXPECT_CORE_ERROR(make(m.quote_handle(), m.bma, 2, bad, month),
                          "BMA periods must be positive and within supported range");
    // 299 years pass the period check; the end date then leaves the range
    EXPECT_CORE_ERROR(make(m.quote_handle(), m.bma, 2, Period(299, TimeUnit::Years), month),
                      "invalid BMA schedule or date range");
    EXPECT_EQ(failure_of([&] { make(m.quote_handle(), m.bma, 2, Period(3900, TimeUnit::Months), month); }),
              "invalid BMA schedule or date range");
}

// The swap tenor and the BMA period are both valid here, so the message can come from nothing but
// the one-hour tenor of the IBOR index.
TEST(BMASwapRateHelper, TheIborTenorIsCheckedToo) {
    const Market m;
    const auto hourly = IborIndex::make("USDLibor", Period(1, TimeUnit::Hours), 2, Currency::usd(), m.calendar,
                                        BusinessDayConvention::Following, false, Actual360::make(),
                                        Handle<YieldTermStructure>(), m.settings);
    EXPECT_CORE_ERROR((void)BMASwapRateHelper::make(m.quote_handle(), Period(1, TimeUnit::Years), 2, m.calendar,
                                                    Period(1, TimeUnit::Months), BusinessDayConvention::Following,
                                                    Actual360::make(), m.bma, hourly),
                      "BMA periods must use calendar units");
}

// Walks both edges of the accepted evaluation dates: serials 380 and 109561 are refused as
// outside, 381 and 109560 are not. Passing this check does not mean that the swap can be built, as
// the upper edge shows.
TEST(BMASwapRateHelper, EvaluationDateRange) {
    const Market m;
    const std::string outside = "BMA evaluation date outside supported range";
    m.settings->set_evaluation_date(Date::from_serial(380));
    EXPECT_CORE_ERROR((void)m.helper(Period(1, TimeUnit::Years)), outside);
    m.settings->set_evaluation_date(Date::from_serial(381));
    // This rules out the range message and nothing more; whether the helper is then built or fails
    // for another reason is left open.
    EXPECT_NE(failure_of([&] { (void)m.helper(Period(1, TimeUnit::Years)); }), outside);
    m.settings->set_evaluation_date(Date::from_serial(109560));
    // The date itself is accepted, but a one-year swap starting there runs past the last supported
    // date, so the schedule reports the failure.
    EXPECT_EQ(failure_of([&] { (void)m.helper(Period(1, TimeUnit::Years)); }), "invalid BMA schedule or date range");
    m.settings->set_evaluation_date(Date::from_serial(109561));
    EXPECT_CORE_ERROR((void)m.helper(Period(1, TimeUnit::Years)), outside);
    // Both indexes are built on this same undated object, so the shared-settings check passes and
    // the missing date is what gets reported.
    const auto unset = Settings::make();
    EXPECT_EQ(failure_of([&] {
                  (void)BMASwapRateHelper::make(
                      m.quote_handle(), Period(1, TimeUnit::Years), 2, m.calendar, Period(1, TimeUnit::Months),
                      BusinessDayConvention::Following, Actual360::make(),
                      BMAIndex::make(Handle<YieldTermStructure>(), unset),
                      IborIndex::make("USDLibor", Period(3, TimeUnit::Months), 2, Currency::usd(), m.calendar,
                                      BusinessDayConvention::ModifiedFollowing, true, Actual360::make(),
                                      Handle<YieldTermStructure>(), unset));
              }),
              "evaluation date is not set");
}

TEST(BMASwapRateHelper, DatesFollowTheSwap) {
    const Market m;
    // settlement 0: the swap starts on Wednesday 17 January 2024
    const auto wednesday_maturity = m.helper(Period(52, TimeUnit::Weeks), 0);
    // 52 weeks are 364 days, and 2024 is a leap year, so the swap from 17 January 2024 ends on 15
    // January 2025, two days short of the anniversary.
    EXPECT_EQ(wednesday_maturity->earliest_date(), TODAY);
    EXPECT_EQ(wednesday_maturity->maturity_date(), Date(15, Month::January, 2025));  // a Wednesday
    // the fixing of the following Wednesday (22 January), valued a day later
    EXPECT_EQ(wednesday_maturity->latest_date(), Date(23, Month::January, 2025));
    EXPECT_EQ(wednesday_maturity->pillar_date(), Date(23, Month::January, 2025));
    EXPECT_EQ(wednesday_maturity->latest_relevant_date(), Date(23, Month::January, 2025));

    const auto spot = m.helper(Period(1, TimeUnit::Years));
    // Two business days after Wednesday the 17th is Friday the 19th.
    EXPECT_EQ(spot->earliest_date(), Date(19, Month::January, 2024));
    EXPECT_EQ(spot->maturity_date(), Date(21, Month::January, 2025));  // off Sunday 19 and a holiday Monday
    // The maturity differs from that of the 52-week swap, but both are followed by the same
    // Wednesday fixing on the 22nd, so the curve is needed up to the same day.
    EXPECT_EQ(spot->latest_date(), Date(23, Month::January, 2025));
    // The swap is built with a fixed fraction of 0.75, not with the quoted 0.7. The fair fraction
    // is solved from its legs, so code that reads the IBOR leg has to allow for this factor.
    EXPECT_DOUBLE_EQ(spot->swap()->libor_fraction(), 0.75);
    EXPECT_DOUBLE_EQ(spot->swap()->nominal(), 100.0);
    EXPECT_EQ(spot->swap()->swap_type(), SwapType::Payer);
}

TEST(BMASwapRateHelper, ImpliedQuoteIsTheFairFractionOffTheLinkedCurve) {
    const Market m;
    const auto helper = m.helper(Period(2, TimeUnit::Years));
    // Dates and swap are ready after construction, but without a linked curve there is nothing to
    // forecast the BMA leg with.
    EXPECT_CORE_ERROR((void)helper->implied_quote(), "term structure not set to this instance of bootstrap helper");
    const auto bma_curve =
        FlatForward::with_rate(TODAY, 0.03, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual);
    helper->set_term_structure(bma_curve);
    const Real fraction = helper->implied_quote();
    // the BMA rate is below the IBOR rate: the fair fraction is below one
    EXPECT_GT(fraction, 0.6);
    // The flat rates alone give about 0.03 / 0.04 = 0.75; day counts and compounding shift the
    // result slightly, hence a band and not an exact figure.
    EXPECT_LT(fraction, 0.85);
    // the same swap at that fraction is worth nothing
    const auto swap = helper->swap();
    const Real bma_npv = swap->leg_npv(1);
    const Real libor_npv = swap->leg_npv(0);
    // Leg 0 is the IBOR leg, valued at the built-in fraction of 0.75. Dividing by 0.75 gives its
    // value at a fraction of one, and multiplying by the fair fraction must then cancel the BMA
    // leg, which has the opposite sign.
    EXPECT_NEAR(fraction * libor_npv / 0.75 + bma_npv, 0.0, 1e-10);
    // linking another curve moves the answer without any notification
    const auto higher =
        FlatForward::with_rate(TODAY, 0.035, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual);
    helper->set_term_structure(higher);
    EXPECT_GT(helper->implied_quote(), fraction);
    // the helper holds the curve only weakly
    helper->set_term_structure(
        FlatForward::with_rate(TODAY, 0.035, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    EXPECT_CORE_ERROR((void)helper->implied_quote(), "term structure not set to this instance of bootstrap helper");
}

TEST(BMASwapRateHelper, BootstrapRepricesTheQuotes) {
    const Market m;
    std::vector<std::shared_ptr<RateHelper>> helpers;
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    // The quotes are kept in a list parallel to the helpers, so that each repriced value can be
    // compared with its own input. m.helper() would tie all three to the single quote of the
    // Market.
    for (const auto& [years, fraction] : std::vector<std::pair<int, Real>>{{1, 0.70}, {2, 0.72}, {5, 0.74}}) {
        quotes.push_back(SimpleQuote::make(fraction));
        helpers.push_back(BMASwapRateHelper::make(
            Handle<Quote>(std::shared_ptr<Quote>(quotes.back())), Period(years, TimeUnit::Years), 2, m.calendar,
            Period(1, TimeUnit::Months), BusinessDayConvention::Following,
            ActualActual::with_convention(ActualActual::Convention::ISDA), m.bma, m.libor));
    }
    const auto curve = PiecewiseYieldCurve<Discount, LogLinear>::make(TODAY, helpers, Actual365Fixed::make());
    (void)curve->discount(1.0);
    // No set_term_structure call is needed here: the curve links itself to its helpers. Asking for
    // a discount beforehand has already made it solve its nodes.
    for (std::size_t i = 0; i < helpers.size(); ++i)
        EXPECT_NEAR(helpers[i]->implied_quote(), quotes[i]->value(), 1e-9) << i;
}

// A date change that cannot be turned into a swap does not throw from the setter. The helper
// records the error, keeps its old dates, and throws the recorded error when a quote is asked for;
// the next date that works clears it.
TEST(BMASwapRateHelper, FailedRedatingIsReportedUntilAValidDate) {
    const Market m;
    const auto helper = m.helper(Period(2, TimeUnit::Years));
    const auto curve =
        FlatForward::with_rate(TODAY, 0.03, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual);
    helper->set_term_structure(curve);
    // Kept to show that a round trip through bad dates gives back the same value, with no trace of
    // the failed attempts.
    const Real before = helper->implied_quote();
    const Date earliest = helper->earliest_date();
    const Date latest = helper->latest_date();

    m.settings->set_evaluation_date(Date::from_serial(109561));
    EXPECT_CORE_ERROR((void)helper->implied_quote(), "BMA evaluation date outside supported range");
    EXPECT_EQ(helper->earliest_date(), earliest);  // the last good dates stay
    EXPECT_EQ(helper->latest_date(), latest);
    // The recorded error can be read without triggering a throw; the date getters above do not
    // reveal that they are stale.
    ASSERT_TRUE(helper->initialization_error().has_value());

    // A second failure of another kind replaces the recorded message, so the caller sees the
    // reason that applies to the current date.
    m.settings->set_evaluation_date(Date::from_serial(109560));
    EXPECT_CORE_ERROR((void)helper->implied_quote(), "invalid BMA schedule or date range");

    m.settings->set_evaluation_date(TODAY);
    EXPECT_FALSE(helper->initialization_error().has_value());
    EXPECT_NEAR(helper->implied_quote(), before, 1e-15);

    // a later date re-dates the swap
    m.settings->set_evaluation_date(Date(24, Month::January, 2024));
    // Two business days after Wednesday the 24th is Friday the 26th, which shows that recovery
    // restores normal re-dating and not just the old state.
    EXPECT_EQ(helper->earliest_date(), Date(26, Month::January, 2024));
}

TEST(BMASwapRateHelper, ForwardsQuoteAndIndexNotifications) {
    const Market m;
    const auto helper = m.helper(Period(1, TimeUnit::Years));
    const auto curve = PiecewiseYieldCurve<Discount, LogLinear>::make(
        TODAY, std::vector<std::shared_ptr<RateHelper>>{helper}, Actual365Fixed::make());
    const Real d1 = curve->discount(1.0);
    // The curve is not told directly. The quote notifies the helper, the helper notifies the
    // curve, and the next discount is solved again.
    m.quote->set_value(0.8);
    EXPECT_NE(curve->discount(1.0), d1);
    // a relinked IBOR forwarding curve reaches the helper through the index
    const Real d2 = curve->discount(1.0);
    const auto libor_handle = RelinkableHandle<YieldTermStructure>::empty();
    libor_handle.link_to(m.libor_curve);
    // The clone has the terms of m.libor but forecasts through the relinkable handle, which first
    // points to the same 4% curve, so the two bootstraps have to agree before the relink.
    const auto libor = m.libor->clone_with(libor_handle);
    const auto relinked = BMASwapRateHelper::make(m.quote_handle(), Period(1, TimeUnit::Years), 2, m.calendar,
                                                  Period(1, TimeUnit::Months), BusinessDayConvention::Following,
                                                  ActualActual::with_convention(ActualActual::Convention::ISDA),
                                                  m.bma, libor);
    const auto curve2 = PiecewiseYieldCurve<Discount, LogLinear>::make(
        TODAY, std::vector<std::shared_ptr<RateHelper>>{relinked}, Actual365Fixed::make());
    EXPECT_NEAR(curve2->discount(1.0), d2, 1e-12);
    libor_handle.link_to(
        FlatForward::with_rate(TODAY, 0.05, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    EXPECT_LT(curve2->discount(1.0), d2);  // higher IBOR forwards: higher fair BMA rates
}

TEST(BMASwapRateHelper, HearsOfEachIndexsFixingsOnlyThoseItsSwapReads) {
    const Market m;
    const auto helper = m.helper(Period(1, TimeUnit::Years));
    // Counts the notifications sent by the helper from here on, so those from its construction are
    // left out.
    const termstructure_testing::Watch heard(helper->observable());
    // Settling on Friday 19 January: the first BMA week fixes on Wednesday
    // the 17th, today, and so does the first IBOR coupon. Last week's BMA
    // fixing and yesterday's IBOR one are read by nothing.
    m.bma->add_fixing(Date(10, Month::January, 2024), 0.031);
    m.libor->add_fixing(Date(16, Month::January, 2024), 0.052);
    // Both fixings go to indexes the helper depends on, so a helper that passed on every index
    // notification would show 2 here.
    EXPECT_EQ(heard.count(), 0);
    m.bma->add_fixing(TODAY, 0.032);
    EXPECT_EQ(heard.count(), 1);
    m.libor->add_fixing(TODAY, 0.053);
    EXPECT_EQ(heard.count(), 2);
    // From Friday the swap settles on Tuesday the 23rd: its first BMA week
    // still fixes on the 17th, now from the history, while its first IBOR
    // coupon fixes on the Friday.
    m.settings->set_evaluation_date(Date(19, Month::January, 2024));
    // The date change may notify by itself, so the count is read again and the checks below are
    // relative to it.
    const int moved = heard.count();
    m.libor->add_fixing(Date(18, Month::January, 2024), 0.054);
    EXPECT_EQ(heard.count(), moved);
    m.libor->add_fixing(Date(19, Month::January, 2024), 0.055);
    EXPECT_EQ(heard.count(), moved + 1);
    // The value differs from the stored 0.032 in its last bits alone. It is accepted as a repeat
    // of that fixing and still sends a notification.
    m.bma->add_fixing(TODAY, 0.032 * (1.0 + 1e-15));
    EXPECT_EQ(heard.count(), moved + 2);
}

TEST(BMASwapRateHelper, DescribesItselfByItsTenor) {
    const Market m;
    // The label takes the swap tenor, not the one-month BMA period or the three-month tenor of the
    // IBOR index.
    EXPECT_EQ(m.helper(Period(5, TimeUnit::Years))->description(), "5Y BMA swap");
}

}  // namespace orvane::bma_swap_rate_helper_test
