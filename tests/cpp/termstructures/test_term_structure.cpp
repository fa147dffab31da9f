/*
 * Exercises the common term structure behaviour through a minimal concrete structure, in two
 * modes: a fixed reference date, and a date that moves with the evaluation date of a Settings
 * object. Two helpers build one mode each, and the tests then query dates, times and range checks
 * and match the exact error texts. In the moving tests the Settings is shared between test and
 * structure: a changed date reaches the structure's updater, which empties the cached reference
 * date and passes the notification on to the observer that counts it. An evaluation date has to be
 * set before the first reference date query, though not before construction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "core/settings.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace termstructure_test {

// The smallest structure: a base and a maximum date, every other operation
// the default.
class PlainStructure final : public TermStructure {
public:
    // Nothing is checked here, so a base with a null date or without a day counter is accepted and
    // fails only when a query needs the missing part.
    PlainStructure(TermStructureBase base, Date max_date) : base_(std::move(base)), max_date_(max_date) {}
    // The inherited queries have no other way to the private state than this override and
    // max_date(), so the tests below run the default code and not something written for them.
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    [[nodiscard]] Date max_date() const override { return max_date_; }

private:
    TermStructureBase base_;
    Date max_date_;
};

// Builds the fixed mode without a calendar. The day counter is optional so that tests can leave it
// out, and a null reference date is let through to be refused later by the queries.
std::shared_ptr<PlainStructure> fixed(Date reference, std::optional<DayCounter> dc = Actual365Fixed::make(),
                                      Date max_date = Date(1, Month::January, 2030)) {
    return std::make_shared<PlainStructure>(TermStructureBase::with_reference_date(reference, std::nullopt, dc),
                                            max_date);
}

// Builds the moving mode. The maximum date is the last one Date can hold, so the structure's own
// range does not get in the way, and the weekends-only default lets expected dates be found by
// counting weekdays.
std::shared_ptr<PlainStructure> moving(std::uint32_t settlement_days, std::shared_ptr<Settings> settings,
                                       Calendar calendar = WeekendsOnly::make()) {
    return std::make_shared<PlainStructure>(
        TermStructureBase::moving(settlement_days, std::move(calendar), Actual365Fixed::make(), std::move(settings)),
        Date::from_serial(Date::MAX_SERIAL));
}

}  // namespace termstructure_test

namespace {

using termstructure_test::fixed;
using termstructure_test::moving;
using termstructure_testing::Watch;

TEST(TermStructure, FixedModeAnswersFromItsDateAndDayCounter) {
    const Date ref(15, Month::March, 2024);
    auto ts = fixed(ref);
    EXPECT_EQ(ts->reference_date(), ref);
    EXPECT_FALSE(ts->calendar().has_value());
    EXPECT_EQ(ts->require_day_counter().name(), "Actual/365 (Fixed)");
    // 73 of 365 days is 0.2. The same distance before the reference date gives a negative time and
    // no error, since only the range checks refuse early dates.
    EXPECT_DOUBLE_EQ(ts->time_from_reference(ref + 73), 0.2);
    EXPECT_DOUBLE_EQ(ts->time_from_reference(ref - 73), -0.2);
    EXPECT_EQ(ts->max_time(), Actual365Fixed::make().year_fraction(ref, Date(1, Month::January, 2030)));
    EXPECT_CORE_ERROR((void)ts->settlement_days(), "settlement days not provided for this instance");
}

// Building on a null date works; the error comes with each query that needs the date. That
// includes the range check with extrapolation on, because the lower bound is tested even then.
TEST(TermStructure, NullReferenceDateFailsEveryDateQuery) {
    const char* msg = "no reference date provided: construct with one or override reference_date";
    auto ts = fixed(Date());
    EXPECT_CORE_ERROR((void)ts->reference_date(), msg);
    EXPECT_CORE_ERROR((void)ts->time_from_reference(Date(1, Month::January, 2025)), msg);
    EXPECT_CORE_ERROR((void)ts->max_time(), msg);
    EXPECT_CORE_ERROR(ts->check_range_date(Date(1, Month::January, 2025), true), msg);
}

// Both parts are missing here, so the message shows which one is looked at first. Time queries
// report the day counter, and changing that order would change the error callers see.
TEST(TermStructure, DayCounterIsCheckedBeforeTheReferenceDate) {
    const char* msg = "no day counter provided for this term structure";
    auto ts = fixed(Date(), std::nullopt);
    EXPECT_FALSE(ts->day_counter().has_value());
    EXPECT_CORE_ERROR((void)ts->require_day_counter(), msg);
    EXPECT_CORE_ERROR((void)ts->time_from_reference(Date(1, Month::January, 2025)), msg);
    EXPECT_CORE_ERROR((void)ts->max_time(), msg);
}

TEST(TermStructure, DateRangeCheck) {
    const Date ref(15, Month::March, 2024);
    const Date last(1, Month::January, 2030);
    auto ts = fixed(ref, Actual365Fixed::make(), last);
    // Both ends belong to the range: the reference date and the maximum date pass even without
    // extrapolation.
    ts->check_range_date(ref, false);
    ts->check_range_date(last, false);
    // Extrapolation opens the range only at the far end. A date one day before the reference date
    // is refused with the argument set to true here, and with the structure's flag set at the end
    // of the test.
    EXPECT_CORE_ERROR(ts->check_range_date(ref - 1, true), "date (2024-03-14) before reference date (2024-03-15)");
    EXPECT_CORE_ERROR(ts->check_range_date(last + 1, false), "date (2030-01-02) is past max curve date (2030-01-01)");
    // The argument and the structure's own flag each suffice: this call passes on the argument
    // alone, and the same date passes below with false once the flag is on.
    ts->check_range_date(last + 1, true);
    ts->enable_extrapolation();
    ts->check_range_date(last + 1, false);
    EXPECT_CORE_ERROR(ts->check_range_date(ref - 1, false), "date (2024-03-14) before reference date (2024-03-15)");
}

TEST(TermStructure, TimeRangeCheck) {
    const Date ref(1, Month::January, 2024);
    auto ts = fixed(ref, Actual365Fixed::make(), ref + 730);  // max time exactly 2
    ts->check_range_time(0.0, false);
    // Negative zero compares equal to zero, so it counts as the reference date itself and not as a
    // negative time.
    ts->check_range_time(-0.0, false);
    ts->check_range_time(2.0, false);
    // The next double above 2 would fail a strict comparison with the maximum time. The tolerance
    // absorbs rounding of that size, while 2.001 is still refused.
    ts->check_range_time(std::nextafter(2.0, 3.0), false);  // within close_enough
    EXPECT_CORE_ERROR(ts->check_range_time(2.001, false), "time (2.001) is past max curve time (2)");
    ts->check_range_time(2.001, true);
    const Real inf = std::numeric_limits<Real>::infinity();
    // NaN compares false with every number, so a plain test for t below zero would let it through.
    // Positive infinity is refused with the same wording although it is not negative.
    const struct {
        Real t;
        const char* msg;
    } refused[] = {
        {-0.5, "negative time (-0.5) given"},
        {std::nan(""), "negative time (NaN) given"},
        {inf, "negative time (inf) given"},
        {-inf, "negative time (-inf) given"},
    };
    // Extrapolation is switched on before the loop, so these refusals hold whether the argument is
    // true or false.
    ts->enable_extrapolation();
    for (std::size_t row = 0; row < std::size(refused); ++row) {
        const auto& c = refused[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR(ts->check_range_time(c.t, true), c.msg);
        EXPECT_CORE_ERROR(ts->check_range_time(c.t, false), c.msg);
    }
}

TEST(TermStructure, ExtrapolationSkipsTheMaximumTime) {
    // Without a day counter there is no maximum time, which only matters
    // when extrapolation is off.
    auto ts = fixed(Date(1, Month::January, 2024), std::nullopt);
    EXPECT_CORE_ERROR(ts->check_range_time(1.0, false), "no day counter provided for this term structure");
    ts->enable_extrapolation();
    ts->check_range_time(1.0, false);
    // Only the range check stops asking for the maximum time; calling max_time() directly still
    // needs the day counter, whatever the flag says.
    EXPECT_CORE_ERROR((void)ts->max_time(), "no day counter provided for this term structure");
    EXPECT_CORE_ERROR((void)ts->time_from_reference(Date(1, Month::January, 2025)),
                      "no day counter provided for this term structure");
}

TEST(TermStructure, ExtrapolationFlagIsSharedAndSilent) {
    auto ts = fixed(Date(1, Month::January, 2024));
    const std::shared_ptr<const TermStructure> other = ts;
    Watch watch(ts->observable());
    EXPECT_FALSE(other->allows_extrapolation());
    ts->enable_extrapolation();
    EXPECT_TRUE(other->allows_extrapolation());
    // The flag can be changed through a pointer to const, so holding a const structure does not
    // protect it: whoever shares the object sees the new value.
    other->disable_extrapolation();
    EXPECT_FALSE(ts->allows_extrapolation());
    // Switching the flag notifies nobody. An observer that depends on it has to read it again for
    // itself.
    EXPECT_EQ(watch.count(), 0);
}

TEST(TermStructure, FixedUpdaterPassesNotificationsThrough) {
    const Date ref(1, Month::January, 2024);
    auto ts = fixed(ref);
    Watch watch(ts->observable());
    // With a fixed date there is nothing to recompute, yet the updater still forwards the
    // notification to its observers and the reference date stays as it was.
    EXPECT_TRUE(ts->updater().try_update());
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(ts->reference_date(), ref);
}

TEST(TermStructure, MovingNeedsAnEvaluationDateOnlyWhenAsked) {
    auto settings = Settings::make();
    // Construction succeeds with no evaluation date set. The same structure is then queried three
    // times, which shows that a failed query leaves nothing behind: it answers as soon as a real
    // date is there. A date never set and a null date set on purpose give different messages.
    auto ts = moving(0, settings);
    EXPECT_CORE_ERROR((void)ts->reference_date(), "no evaluation date set: a moving term structure needs one");
    settings->set_evaluation_date(Date());
    EXPECT_CORE_ERROR((void)ts->reference_date(), "null evaluation date set for a moving term structure");
    settings->set_evaluation_date(Date(3, Month::June, 2024));
    EXPECT_EQ(ts->reference_date(), Date(3, Month::June, 2024));
    EXPECT_EQ(ts->settlement_days(), 0u);
    EXPECT_EQ(ts->calendar()->name(), "weekends only");
}

TEST(TermStructure, MovingNeedsASettingsObject) {
    // A null Settings is refused when the base is made and not at the first query, and as a fatal
    // error, unlike the core errors the date queries raise.
    EXPECT_FATAL((void)TermStructureBase::moving(0, WeekendsOnly::make(), std::nullopt, nullptr),
                 "a moving term structure needs a Settings object");
}

TEST(TermStructure, AMovingBaseCannotBeAssembledWithoutItsParts) {
    // Assembled moving without Settings, settlement days or calendar, the
    // first reference-date query would dereference what is missing.
    const char* msg = "a moving term structure needs settlement days, a calendar and a Settings object";
    const Calendar cal = WeekendsOnly::make();
    auto settings = Settings::make();
    // Each of the three calls leaves out one part, first the Settings, then the settlement days,
    // then the calendar, with the moving flag true. All three give the same message, so it does
    // not tell which part was missing.
    EXPECT_FATAL((void)TermStructureBase::assemble(cal, 0u, std::nullopt, nullptr, true, std::nullopt), msg);
    EXPECT_FATAL((void)TermStructureBase::assemble(cal, std::nullopt, std::nullopt, settings, true, std::nullopt), msg);
    EXPECT_FATAL((void)TermStructureBase::assemble(std::nullopt, 0u, std::nullopt, settings, true, std::nullopt), msg);
    // Not moving: nothing is required.
    EXPECT_NO_THROW(
        (void)TermStructureBase::assemble(std::nullopt, std::nullopt, std::nullopt, nullptr, false, std::nullopt));
}

TEST(TermStructure, MovingDateIsTheSettlementDate) {
    const struct {
        std::uint32_t days;
        Date today;
        Date expected;
    } cases[] = {
        {0, Date(8, Month::June, 2024), Date(10, Month::June, 2024)},   // Saturday -> Monday
        {0, Date(7, Month::June, 2024), Date(7, Month::June, 2024)},    // a business day stays
        {2, Date(7, Month::June, 2024), Date(11, Month::June, 2024)},   // Friday -> Tuesday
        {1, Date(9, Month::June, 2024), Date(10, Month::June, 2024)},   // Sunday + 1 -> Monday
        {1, Date(11, Month::December, 2199), Date(12, Month::December, 2199)},
    };
    // Each row gets its own Settings and structure, so no cached date carries over from the row
    // before.
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        auto settings = Settings::make();
        settings->set_evaluation_date(c.today);
        EXPECT_EQ(moving(c.days, settings)->reference_date(), c.expected) << c.days << " " << to_display(c.today);
    }
}

TEST(TermStructure, MovingDateRefusesToWalkPastTheMaximumDate) {
    auto settings = Settings::make();
    settings->set_evaluation_date(Date(12, Month::December, 2199));
    // The refusal keeps a margin before the end of the range. One weekday after Thursday 12
    // December 2199 is the 13th, which Date can still hold, yet the query fails; starting from the
    // 11th it passes in the table above.
    EXPECT_CORE_ERROR((void)moving(1, settings)->reference_date(),
                      "evaluation date (2199-12-12) is too close to the maximum date to advance 1 settlement days");
    settings->set_evaluation_date(Date(21, Month::December, 2199));
    // In the null calendar every day is a business day, so zero settlement days gives back the
    // evaluation date itself. The 21st is accepted and the 22nd refused, so the margin applies
    // even when there is nothing to advance.
    EXPECT_EQ(moving(0, settings, NullCalendar::make())->reference_date(), Date(21, Month::December, 2199));
    settings->set_evaluation_date(Date(22, Month::December, 2199));
    EXPECT_CORE_ERROR((void)moving(0, settings, NullCalendar::make())->reference_date(),
                      "evaluation date (2199-12-22) is too close to the maximum date to advance 0 settlement days");
    settings->set_evaluation_date(Date(1, Month::January, 2024));
    // 2147483648 is one more than a signed 32-bit integer can hold, so it is refused before any
    // date is computed. The next value down fits, gets past this check and is then stopped by the
    // distance to the maximum date.
    EXPECT_CORE_ERROR((void)moving(2147483648u, settings)->reference_date(),
                      "settlement days (2147483648) overflow Integer");
    EXPECT_CORE_ERROR((void)moving(2147483647u, settings)->reference_date(),
                      "evaluation date (2024-01-01) is too close to the maximum date to advance 2147483647 "
                      "settlement days");
}

TEST(TermStructure, MovingDateFollowsTheEvaluationDate) {
    auto settings = Settings::make();
    settings->set_evaluation_date(Date(7, Month::June, 2024));
    auto ts = moving(2, settings);
    Watch watch(ts->observable());
    // Asking once before the change fills the cache, so a date that was not refreshed would show
    // up below. Friday 7 June plus two weekdays is Tuesday the 11th.
    EXPECT_EQ(ts->reference_date(), Date(11, Month::June, 2024));

    settings->set_evaluation_date(Date(7, Month::June, 2024));  // unchanged: nothing happens
    EXPECT_EQ(watch.count(), 0);

    settings->set_evaluation_date(Date(10, Month::June, 2024));
    // One change of date gives one notification, and the next query recomputes: Monday 10 June
    // plus two weekdays is Wednesday the 12th.
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(ts->reference_date(), Date(12, Month::June, 2024));
    // From 12 June 2024 to 12 June 2025 is 365 days, exactly 1.0, so times are measured from the
    // new reference date. From the old one it would be 366 days.
    EXPECT_DOUBLE_EQ(ts->time_from_reference(Date(12, Month::June, 2025)), 1.0);
}

TEST(TermStructure, MovingDateIsCachedUntilTheUpdaterIsNotified) {
    auto settings = Settings::make();
    settings->set_evaluation_date(Date(7, Month::June, 2024));
    const Calendar calendar = WeekendsOnly::make();
    auto ts = moving(1, settings, calendar);
    EXPECT_EQ(ts->reference_date(), Date(10, Month::June, 2024));
    // The test's calendar and the one inside the structure share their added holidays, so this
    // insertion reaches the structure but sends it no notification. The query below therefore
    // still returns the cached 10 June.
    calendar.added_holidays()->borrow_mut()->insert(Date(10, Month::June, 2024));
    EXPECT_EQ(ts->reference_date(), Date(10, Month::June, 2024));
    // Any notification of the updater empties the cache, even with the same
    // evaluation date.
    Watch watch(ts->observable());
    EXPECT_TRUE(ts->updater().try_update());
    EXPECT_EQ(watch.count(), 1);
    // Recomputed with the new holiday: one business day after Friday 7 June now skips Monday the
    // 10th and lands on Tuesday the 11th.
    EXPECT_EQ(ts->reference_date(), Date(11, Month::June, 2024));
}

TEST(TermStructure, DroppedStructureLeavesNoLiveRegistration) {
    auto settings = Settings::make();
    {
        auto ts = moving(0, settings);
        // The structure registers with the Settings on construction, before any date is set or
        // asked for.
        EXPECT_EQ(settings->observable().registration_count(), 1u);
    }
    // The count is read only after this change has sent a notification, so the test does not
    // promise that the entry goes at the moment the structure is destroyed. The notification must
    // also cope with a structure that no longer exists.
    settings->set_evaluation_date(Date(7, Month::June, 2024));
    EXPECT_EQ(settings->observable().registration_count(), 0u);
}

}  // namespace
}  // namespace orvane
