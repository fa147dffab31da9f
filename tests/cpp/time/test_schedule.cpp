/*
 * Exercises schedule generation from rules, the wrapping of ready-made date lists, the
 * twentieth-of-month searches and the MakeSchedule builder. A table of inputs goes through the
 * full Schedule constructor, and the resulting dates and regularity flags are compared with
 * hand-written lists. Other tests pin down the metadata a schedule reports after construction, and
 * the exact message for refused input. Most expectations hinge on weekends and month lengths, so
 * changing a date in a row usually means working out its weekday again. The tests share only
 * constants and small helpers; each one builds its own calendars and schedules.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/time/calendars/null_calendar.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "core/time/schedule.hpp"
#include "support/format.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {

namespace schedule_test_detail {

// Keeps the table rows short. The argument order is day, month, year, so D(15, M::March, 2024) is
// 15 March 2024.
inline Date D(std::int32_t d, Month m, std::int32_t y) { return Date(d, m, y); }

inline constexpr Period Y1(1, TimeUnit::Years);
inline constexpr Period M6(6, TimeUnit::Months);
inline constexpr Period M3(3, TimeUnit::Months);
inline constexpr Period M1(1, TimeUnit::Months);

// One row of the generation table. Rows are brace-initialised by position, so adding or reordering
// a field means editing every row; two neighbouring fields of the same type can be swapped without
// a compile error.
struct Case {
    // Printed as the trace when a row fails, so it should stay distinct from row to row.
    const char* what;
    // Unadjusted inputs. The expected first and last dates may differ from them, as when a
    // termination on Sunday 15 June 2025 comes out as 16 June under Following.
    Date effective, termination;
    Period tenor;
    // The second convention applies to the last date alone. With Following for the other dates and
    // Unadjusted for the end, a termination on Sunday 31 March 2024 stays put while 30 March would
    // roll to 1 April. That rolled date now lies past the end, so it is dropped and the last
    // period is irregular.
    BusinessDayConvention convention, termination_convention;
    // Decides the direction of stepping and where it is anchored. From 1 February 2024 to 15 June
    // 2025 in six-month steps, Backward counts from the end (15 December, 15 June 2024) and leaves
    // a short first period. Forward counts from the start (1 August, 1 February 2025) and leaves a
    // short last one.
    DateGeneration rule;
    // Stepping back monthly from 30 April 2024 gives 30 March and 29 February without the flag,
    // and 31 March and 29 February with it. With the flag the next step back is 31 January, which
    // matches the effective date, so the first period turns regular.
    bool eom;
    // A null Date means no explicit stub boundary. Given 15 March 2024 and 15 September 2025
    // inside a January to November range, the six-month steps run between those two dates and the
    // outer periods are irregular. A first date equal to the effective date, or a next-to-last
    // date equal to the termination, makes no stub.
    Date first, next_to_last;
    // Expected dates after rolling and after duplicates are removed. Steps from 30 January 2024
    // reach Saturday 30 March, which rolls to Monday 1 April, the termination itself, so that date
    // appears once and its period counts as regular.
    std::vector<Date> dates;
    // One flag per period, not per date, so this list is one shorter than dates. Flag 0 covers the
    // span from dates[0] to dates[1].
    std::vector<bool> regular;
};

// Joins the dates into one line for failure messages, where the raw vector would be hard to read.
// An empty list gives an empty string.
inline std::string show(const std::vector<Date>& dates) {
    std::string out;
    for (Date d : dates) out += to_display(d) + " ";
    return out;
}

}  // namespace schedule_test_detail

namespace {

using BDC = BusinessDayConvention;
using DG = DateGeneration;
using M = Month;

// Every case on the weekends-only calendar.
TEST(Schedule, GeneratesDatesAndRegularityFlags) {
    using schedule_test_detail::D;
    using schedule_test_detail::M1;
    using schedule_test_detail::M3;
    using schedule_test_detail::M6;
    using schedule_test_detail::Y1;
    using schedule_test_detail::Case;
    // The twentieth-based rows treat the start differently. OldCDS from 1 June 2024 skips 20 June,
    // only 19 days off, and goes on to 20 September, leaving the Saturday start unrolled. CDS from
    // 10 May 2024 replaces the start with 20 March. CDS2015 from Sunday 21 September 2025 finds
    // Saturday 20 September, which rolls to the 22nd, past the effective date, so 20 June is put
    // in front to cover it. Its termination stays on Saturday 20 December although Following is
    // passed.
    const Case cases[] = {
        {"10Y annual backward, Saturday rolls to Monday", D(15, M::March, 2024), D(15, M::March, 2034), Y1,
         BDC::Following, BDC::Following, DG::Backward, false, Date(), Date(),
         {D(15, M::March, 2024), D(17, M::March, 2025), D(16, M::March, 2026), D(15, M::March, 2027),
          D(15, M::March, 2028), D(15, M::March, 2029), D(15, M::March, 2030), D(17, M::March, 2031),
          D(15, M::March, 2032), D(15, M::March, 2033), D(15, M::March, 2034)},
         std::vector<bool>(10, true)},
        {"backward short first period", D(1, M::February, 2024), D(15, M::June, 2025), M6, BDC::Unadjusted,
         BDC::Unadjusted, DG::Backward, false, Date(), Date(),
         {D(1, M::February, 2024), D(15, M::June, 2024), D(15, M::December, 2024), D(15, M::June, 2025)},
         {false, true, true}},
        {"forward short last period", D(1, M::February, 2024), D(15, M::June, 2025), M6, BDC::Unadjusted,
         BDC::Unadjusted, DG::Forward, false, Date(), Date(),
         {D(1, M::February, 2024), D(1, M::August, 2024), D(1, M::February, 2025), D(15, M::June, 2025)},
         {true, true, false}},
        {"zero", D(1, M::February, 2024), D(15, M::June, 2025), M6, BDC::Following, BDC::Following, DG::Zero, false,
         Date(), Date(), {D(1, M::February, 2024), D(16, M::June, 2025)}, {true}},
        {"zero-length tenor forces zero", D(1, M::February, 2024), D(15, M::June, 2025), Period(0, TimeUnit::Months),
         BDC::Following, BDC::Following, DG::Backward, false, Date(), Date(),
         {D(1, M::February, 2024), D(16, M::June, 2025)}, {true}},
        {"month ends without end of month", D(31, M::January, 2024), D(30, M::April, 2024), M1, BDC::Unadjusted,
         BDC::Unadjusted, DG::Backward, false, Date(), Date(),
         {D(31, M::January, 2024), D(29, M::February, 2024), D(30, M::March, 2024), D(30, M::April, 2024)},
         {false, true, true}},
        {"month ends with end of month", D(31, M::January, 2024), D(30, M::April, 2024), M1, BDC::Unadjusted,
         BDC::Unadjusted, DG::Backward, true, Date(), Date(),
         {D(31, M::January, 2024), D(29, M::February, 2024), D(31, M::March, 2024), D(30, M::April, 2024)},
         {true, true, true}},
        {"end of month rolls inner month ends back under ModifiedFollowing", D(31, M::January, 2024),
         D(30, M::April, 2024), M1, BDC::ModifiedFollowing, BDC::ModifiedFollowing, DG::Backward, true, Date(),
         Date(), {D(31, M::January, 2024), D(29, M::February, 2024), D(29, M::March, 2024), D(30, M::April, 2024)},
         {true, true, true}},
        {"end of month ignored for a weekly tenor", D(31, M::January, 2024), D(14, M::February, 2024),
         Period(1, TimeUnit::Weeks), BDC::Unadjusted, BDC::Unadjusted, DG::Forward, true, Date(), Date(),
         {D(31, M::January, 2024), D(7, M::February, 2024), D(14, M::February, 2024)}, {true, true}},
        {"backward with both stubs", D(15, M::January, 2024), D(15, M::November, 2025), M6, BDC::Unadjusted,
         BDC::Unadjusted, DG::Backward, false, D(15, M::March, 2024), D(15, M::September, 2025),
         {D(15, M::January, 2024), D(15, M::March, 2024), D(15, M::September, 2024), D(15, M::March, 2025),
          D(15, M::September, 2025), D(15, M::November, 2025)},
         {false, true, true, true, false}},
        {"forward with both stubs", D(15, M::January, 2024), D(15, M::November, 2025), M6, BDC::Unadjusted,
         BDC::Unadjusted, DG::Forward, false, D(15, M::March, 2024), D(15, M::September, 2025),
         {D(15, M::January, 2024), D(15, M::March, 2024), D(15, M::September, 2024), D(15, M::March, 2025),
          D(15, M::September, 2025), D(15, M::November, 2025)},
         {false, true, true, true, false}},
        {"first date equal to the effective date is no stub", D(15, M::January, 2024), D(15, M::January, 2025), M6,
         BDC::Unadjusted, BDC::Unadjusted, DG::Forward, false, D(15, M::January, 2024), D(15, M::January, 2025),
         {D(15, M::January, 2024), D(15, M::July, 2024), D(15, M::January, 2025)}, {true, true}},
        {"last regular date rolls onto the termination", D(30, M::January, 2024), D(1, M::April, 2024), M1,
         BDC::Following, BDC::Following, DG::Forward, false, Date(), Date(),
         {D(30, M::January, 2024), D(29, M::February, 2024), D(1, M::April, 2024)}, {true, true}},
        {"next-to-last rolled past an unadjusted termination", D(30, M::January, 2024), D(31, M::March, 2024), M1,
         BDC::Following, BDC::Unadjusted, DG::Forward, false, Date(), Date(),
         {D(30, M::January, 2024), D(29, M::February, 2024), D(31, M::March, 2024)}, {true, false}},
        {"third Wednesday", D(20, M::March, 2024), D(18, M::December, 2024), M3, BDC::Following, BDC::Following,
         DG::ThirdWednesday, false, Date(), Date(),
         {D(20, M::March, 2024), D(19, M::June, 2024), D(18, M::September, 2024), D(18, M::December, 2024)},
         {true, true, false}},
        {"third Wednesday inclusive moves the ends too", D(1, M::March, 2024), D(1, M::December, 2024), M3,
         BDC::Following, BDC::Following, DG::ThirdWednesdayInclusive, false, Date(), Date(),
         {D(20, M::March, 2024), D(19, M::June, 2024), D(18, M::September, 2024), D(18, M::December, 2024)},
         {true, true, true}},
        {"third Wednesday: a first date that is an IMM date", D(1, M::March, 2024), D(18, M::December, 2024), M3,
         BDC::Following, BDC::Following, DG::ThirdWednesday, false, D(17, M::April, 2024), Date(),
         {D(1, M::March, 2024), D(17, M::April, 2024), D(17, M::July, 2024), D(16, M::October, 2024),
          D(18, M::December, 2024)},
         {false, true, true, false}},
        {"third Wednesday: inner date before the effective date drops the effective date", D(25, M::March, 2024),
         D(27, M::March, 2024), Period(1, TimeUnit::Days), BDC::Following, BDC::Following, DG::ThirdWednesday, false,
         Date(), Date(), {D(20, M::March, 2024), D(27, M::March, 2024)}, {false}},
        {"third Wednesday: inner date after the termination is dropped", D(25, M::March, 2024),
         D(10, M::April, 2024), Period(2, TimeUnit::Weeks), BDC::Following, BDC::Following, DG::ThirdWednesday,
         false, Date(), Date(), {D(25, M::March, 2024), D(10, M::April, 2024)}, {false}},
        {"twentieth", D(10, M::May, 2024), D(10, M::May, 2025), M3, BDC::Following, BDC::Following, DG::Twentieth,
         false, Date(), Date(),
         {D(10, M::May, 2024), D(20, M::May, 2024), D(20, M::August, 2024), D(20, M::November, 2024),
          D(20, M::February, 2025), D(20, M::May, 2025)},
         {false, true, true, true, true}},
        {"twentieth IMM", D(10, M::May, 2024), D(10, M::May, 2025), M3, BDC::Following, BDC::Following,
         DG::TwentiethIMM, false, Date(), Date(),
         {D(10, M::May, 2024), D(20, M::June, 2024), D(20, M::September, 2024), D(20, M::December, 2024),
          D(20, M::March, 2025), D(20, M::June, 2025)},
         {false, true, true, true, true}},
        {"old CDS skips a twentieth fewer than 30 days away; the start is not rolled", D(1, M::June, 2024),
         D(20, M::December, 2024), M3, BDC::Following, BDC::Following, DG::OldCDS, false, Date(), Date(),
         {D(1, M::June, 2024), D(20, M::September, 2024), D(20, M::December, 2024)}, {false, true}},
        {"CDS starts on the previous twentieth", D(10, M::May, 2024), D(20, M::December, 2024), M3, BDC::Following,
         BDC::Following, DG::CDS, false, Date(), Date(),
         {D(20, M::March, 2024), D(20, M::June, 2024), D(20, M::September, 2024), D(20, M::December, 2024)},
         {true, true, true}},
        {"CDS2015 whose previous twentieth rolls past the effective date; termination kept", D(21, M::September, 2025),
         D(20, M::December, 2025), M3, BDC::Following, BDC::Following, DG::CDS2015, false, Date(), Date(),
         {D(20, M::June, 2025), D(22, M::September, 2025), D(20, M::December, 2025)}, {true, true}},
    };
    const Calendar cal = WeekendsOnly::make();
    // Checks inside the loop are EXPECT rather than ASSERT, so one failing row does not hide the
    // results of later ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The calendar sits between tenor and convention in the constructor but is not part of the
        // row; the remaining arguments follow the field order of Case.
        const Schedule s(c.effective, c.termination, c.tenor, cal, c.convention, c.termination_convention, c.rule,
                         c.eom, c.first, c.next_to_last);
        // The streamed text is only built when the comparison fails.
        EXPECT_EQ(s.dates(), c.dates) << schedule_test_detail::show(s.dates());
        // Compared apart from the dates because rows can share dates and still differ here. Third
        // Wednesday from 20 March 2024 steps to 20 December, past the 18 December end, so its last
        // flag is false. The inclusive row starts from 1 March, steps exactly onto 1 December and
        // has every flag true.
        EXPECT_EQ(s.is_regular(), c.regular);
    }
}

// Covers what the constructor stores when it normalises its arguments, so the getters may return
// something other than what was passed in.
TEST(Schedule, StoredMetadata) {
    using schedule_test_detail::D;
    using schedule_test_detail::M6;
    const Calendar cal = WeekendsOnly::make();
    // A zero-length tenor overrides the requested Backward rule and the end-of-month flag; the
    // termination convention is kept as passed.
    const Schedule zero(D(1, M::February, 2024), D(1, M::February, 2025), Period(0, TimeUnit::Months), cal,
                        BDC::Following, BDC::Preceding, DG::Backward, true);
    EXPECT_EQ(zero.tenor(), Period(0, TimeUnit::Years));
    // The unit is read on its own because 0 Months went in and Years must come out, however Period
    // equality treats two zero lengths.
    EXPECT_EQ(zero.tenor().unit(), TimeUnit::Years);
    EXPECT_EQ(zero.rule(), DG::Zero);
    EXPECT_FALSE(zero.end_of_month());  // a zero tenor cannot carry it
    EXPECT_EQ(zero.termination_convention(), BDC::Preceding);

    // The flag is passed with dates on the 15th, which is accepted: it depends on the tenor being
    // able to carry it, not on the ends being month ends.
    const Schedule stubs(D(15, M::January, 2024), D(15, M::November, 2025), M6, cal, BDC::Following,
                         BDC::Following, DG::Backward, true, D(15, M::March, 2024), D(15, M::November, 2025));
    EXPECT_TRUE(stubs.end_of_month());
    EXPECT_EQ(stubs.first_date(), D(15, M::March, 2024));
    EXPECT_TRUE(stubs.next_to_last_date().is_null());  // equal to the termination date
    EXPECT_EQ(stubs.calendar().name(), "weekends only");
    // Indices start at 1, so the number of flags is itself the index of the last period. Stepping
    // back from 15 November 2025 with no next-to-last stub makes that period regular.
    EXPECT_TRUE(stubs.is_regular_at(stubs.is_regular().size()));
    // Period 1 runs from 15 January to the explicit first date, 15 March 2024: two months instead
    // of six.
    EXPECT_FALSE(stubs.is_regular_at(1));
}

// Each call breaks one rule and matches the message, so rewording an error in the library means
// updating it here. The final case steps from 15 July 2199 to 15 January 2200, which leaves the
// supported year range before the termination check can end the loop.
TEST(Schedule, InvalidInputsAreFatal) {
    using schedule_test_detail::D;
    using schedule_test_detail::M6;
    const Calendar cal = WeekendsOnly::make();
    // Both ends are weekdays, so rolling does not interfere with the checks below.
    const Date a = D(15, M::January, 2024), b = D(15, M::January, 2026);
    // Fixes the calendar and both conventions so that a call shows only the inputs under test. A
    // null first or ntl means that stub is not given.
    const auto make = [&](Date eff, Date term, Period tenor, DG rule, bool eom, Date first, Date ntl) {
        return Schedule(eff, term, tenor, cal, BDC::Following, BDC::Following, rule, eom, first, ntl);
    };
    EXPECT_FATAL((void)make(a, Date(), M6, DG::Backward, false, Date(), Date()), "null termination date");
    EXPECT_FATAL((void)make(Date(), b, M6, DG::Backward, false, Date(), Date()), "null effective date");
    EXPECT_FATAL((void)make(b, a, M6, DG::Backward, false, Date(), Date()),
                 "effective date (2026-01-15) later than or equal to termination date (2024-01-15)");
    // Equal ends are refused as well: the effective date must be strictly earlier.
    EXPECT_FATAL((void)make(a, a, M6, DG::Backward, false, Date(), Date()),
                 "effective date (2024-01-15) later than or equal to termination date (2024-01-15)");
    EXPECT_FATAL((void)make(a, b, Period(-6, TimeUnit::Months), DG::Backward, false, Date(), Date()),
                 "non positive tenor (-6M) not allowed");
    // One day past the termination. The upper bound is closed, so 15 January 2026 itself would be
    // within the range.
    EXPECT_FATAL((void)make(a, b, M6, DG::Forward, false, D(16, M::January, 2026), Date()),
                 "first date (2026-01-16) out of effective-termination date range (2024-01-15, 2026-01-15]");
    // One day before the effective date, probing the other end of the same range.
    EXPECT_FATAL((void)make(a, b, M6, DG::Backward, false, D(14, M::January, 2024), Date()),
                 "first date (2024-01-14) out of effective-termination date range (2024-01-15, 2026-01-15]");
    // 16 January 2024 is a Tuesday inside the range; the third Wednesday of that month is the
    // 17th. The refusal is therefore about the weekday, not the range.
    EXPECT_FATAL((void)make(a, b, M6, DG::ThirdWednesday, false, D(16, M::January, 2024), Date()),
                 "first date (2024-01-16) is not an IMM date");
    EXPECT_FATAL((void)make(a, b, M6, DG::CDS, false, D(16, M::January, 2024), Date()),
                 "first date incompatible with CDS date generation rule");
    // The message names Zero although Backward is passed, because the zero-length tenor has
    // already replaced the rule when the first date is checked.
    EXPECT_FATAL((void)make(a, b, Period(0, TimeUnit::Days), DG::Backward, false, D(16, M::January, 2024), Date()),
                 "first date incompatible with Zero date generation rule");
    // 17 January 2024 is a third Wednesday, so the rule itself refuses an explicit first date
    // here, whatever day it falls on.
    EXPECT_FATAL((void)make(a, b, M6, DG::ThirdWednesdayInclusive, false, D(17, M::January, 2024), Date()),
                 "first date incompatible with ThirdWednesdayInclusive date generation rule");
    // The bounds are mirrored compared with the first date: the effective date is included and the
    // termination excluded.
    EXPECT_FATAL((void)make(a, b, M6, DG::Backward, false, Date(), D(14, M::January, 2024)),
                 "next to last date (2024-01-14) out of effective-termination date range [2024-01-15, 2026-01-15)");
    // 16 January 2025 is a Thursday, one day after the third Wednesday.
    EXPECT_FATAL((void)make(a, b, M6, DG::ThirdWednesday, false, Date(), D(16, M::January, 2025)),
                 "next-to-last date (2025-01-16) is not an IMM date");
    EXPECT_FATAL((void)make(a, b, M6, DG::Twentieth, false, Date(), D(16, M::January, 2025)),
                 "next to last date incompatible with Twentieth date generation rule");
    // The six-month tenor can carry the end-of-month flag, so the conflict comes from the rule,
    // which fixes the day of the month by itself.
    for (DG rule : {DG::ThirdWednesday, DG::Twentieth, DG::OldCDS, DG::CDS}) {
        EXPECT_FATAL((void)make(a, b, M6, rule, true, Date(), Date()),
                     fmt("endOfMonth convention incompatible with {} date generation rule", rule));
    }
    // Both ends roll onto Friday 29 March 2024.
    EXPECT_FATAL(
        (void)Schedule(D(30, M::March, 2024), D(31, M::March, 2024), M6, cal, BDC::Preceding, BDC::Preceding,
                       DG::Zero, false),
        "degenerate single date (2024-03-29) schedule: effective date: 2024-03-30, termination date: 2024-03-31, "
        "generation rule: Zero, end of month: false");
    // Stepping past 2199 stops in the date arithmetic.
    EXPECT_FATAL((void)make(D(15, M::January, 2199), D(15, M::October, 2199), M6, DG::Forward, false, Date(), Date()),
                 "year 2200 out of bounds. It must be in [1901,2199]");
}

// Schedules built from given dates take them as they are. Metadata that was not supplied stays
// absent, and some getters then fail instead of returning a default.
TEST(Schedule, FromDatesAndWithMetadata) {
    using schedule_test_detail::D;
    const std::vector<Date> dates = {D(15, M::January, 2024), D(15, M::July, 2024), D(15, M::January, 2025)};
    // Only dates go in; the null calendar and the Unadjusted convention are filled in, while rule,
    // tenor, flags and termination convention remain unset.
    const Schedule bare = Schedule::from_dates(dates);
    EXPECT_EQ(bare.dates(), dates);
    EXPECT_EQ(bare.size(), 3u);
    EXPECT_EQ(bare[1], D(15, M::July, 2024));
    EXPECT_EQ(bare.start_date(), D(15, M::January, 2024));
    EXPECT_EQ(bare.end_date(), D(15, M::January, 2025));
    // a schedule of no dates has no ends to read
    const Schedule empty = Schedule::from_dates({});
    // Reading either end of an empty schedule is a fatal error with its own message, although
    // building one is allowed.
    EXPECT_FATAL((void)empty.start_date(), "empty schedule");
    EXPECT_FATAL((void)empty.end_date(), "empty schedule");
    EXPECT_EQ(bare.calendar().name(), "Null");
    EXPECT_EQ(bare.convention(), BDC::Unadjusted);
    EXPECT_FALSE(bare.termination_convention().has_value());
    EXPECT_FALSE(bare.rule().has_value());
    EXPECT_FALSE(bare.has_tenor());
    // Index 1 would be in range for three dates; the failure is due to the missing flags.
    EXPECT_FATAL((void)bare.is_regular_at(1), "full interface (isRegular) not available");
    EXPECT_FATAL((void)bare.tenor(), "full interface (tenor) not available");
    EXPECT_FATAL((void)bare.end_of_month(), "full interface (end of month) not available");

    // Three dates make two periods, hence two flags.
    const Schedule meta = Schedule::with_metadata(dates, WeekendsOnly::make(), BDC::Following, std::nullopt,
                                                  Period(2, TimeUnit::Weeks), DG::Forward, true, {true, false});
    EXPECT_FALSE(meta.end_of_month());  // a weekly tenor drops the flag
    EXPECT_EQ(meta.tenor(), Period(2, TimeUnit::Weeks));
    // Index 2 is the second and last flag, false as supplied.
    EXPECT_FALSE(meta.is_regular_at(2));
    // Index 0 and index 3 sit just outside the valid range on either side, guarding against a slip
    // to zero-based access.
    EXPECT_FATAL((void)meta.is_regular_at(0), "index (0) must be in [1, 2]");
    EXPECT_FATAL((void)meta.is_regular_at(3), "index (3) must be in [1, 2]");
    // With no tenor there is nothing to rule the flag out, so the supplied true is kept.
    EXPECT_TRUE(Schedule::with_metadata(dates, NullCalendar::make(), BDC::Following, std::nullopt, std::nullopt,
                                        std::nullopt, true, {})
                    .end_of_month());
    // without a flag, a tenor that cannot carry the rule still sets it to false; one that can leaves it absent
    const Schedule weekly = Schedule::with_metadata(dates, NullCalendar::make(), BDC::Following, std::nullopt,
                                                    Period(1, TimeUnit::Weeks), std::nullopt, std::nullopt, {});
    // ASSERT stops the test here if the flag is absent, because reading it on the next line would
    // then be a fatal error.
    ASSERT_TRUE(weekly.has_end_of_month());
    EXPECT_FALSE(weekly.end_of_month());
    EXPECT_FALSE(Schedule::with_metadata(dates, NullCalendar::make(), BDC::Following, std::nullopt,
                                         Period(6, TimeUnit::Months), std::nullopt, std::nullopt, {})
                     .has_end_of_month());
    // One flag for two periods. An empty flag list would be accepted and means the flags are
    // unknown.
    EXPECT_FATAL((void)Schedule::with_metadata(dates, NullCalendar::make(), BDC::Following, std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt, {true}),
                 "isRegular size (1) must be zero or equal to the number of dates minus 1 (2)");
    // With no dates the required count is held at 0 instead of going below it, so a single flag is
    // still refused.
    EXPECT_FATAL((void)Schedule::with_metadata({}, NullCalendar::make(), BDC::Following, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt, {true}),
                 "isRegular size (1) must be zero or equal to the number of dates minus 1 (0)");
}

// Checks both search directions around the 20th. Twentieth may stop in any month, while the other
// rules tested stop only in March, June, September and December. From 21 May 2024 the previous
// date is 20 May under Twentieth but 20 March under TwentiethIMM.
TEST(Schedule, TwentiethSearches) {
    using schedule_test_detail::D;
    // Local row type with the expected result of each search. The 20 June row expects the same day
    // from both, since a date already on a valid twentieth is returned unchanged. The December and
    // January rows cross a year end in one direction each.
    struct Case {
        Date d;
        DG rule;
        Date next, previous;
    } cases[] = {
        {D(10, M::May, 2024), DG::CDS, D(20, M::June, 2024), D(20, M::March, 2024)},
        {D(21, M::May, 2024), DG::Twentieth, D(20, M::June, 2024), D(20, M::May, 2024)},
        {D(21, M::May, 2024), DG::TwentiethIMM, D(20, M::June, 2024), D(20, M::March, 2024)},
        {D(21, M::June, 2024), DG::TwentiethIMM, D(20, M::September, 2024), D(20, M::June, 2024)},
        {D(20, M::June, 2024), DG::OldCDS, D(20, M::June, 2024), D(20, M::June, 2024)},
        {D(21, M::December, 2024), DG::CDS2015, D(20, M::March, 2025), D(20, M::December, 2024)},
        {D(5, M::January, 2025), DG::Twentieth, D(20, M::January, 2025), D(20, M::December, 2024)},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        // Rows carry no label, so the trace gives the position in the table, counted from 0.
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(next_twentieth(c.d, c.rule), c.next) << to_display(c.d) << " " << to_display(c.rule);
        EXPECT_EQ(previous_twentieth(c.d, c.rule), c.previous) << to_display(c.d) << " " << to_display(c.rule);
    }
}

// The tenor must be positive and expressed in months or years. Length alone does not qualify: 31
// days and 5 weeks are refused although they span a month.
TEST(Schedule, AllowsEndOfMonth) {
    using schedule_test_detail::M1;
    using schedule_test_detail::Y1;
    EXPECT_TRUE(allows_end_of_month(M1));
    EXPECT_TRUE(allows_end_of_month(Y1));
    EXPECT_FALSE(allows_end_of_month(Period(0, TimeUnit::Months)));
    EXPECT_FALSE(allows_end_of_month(Period(-1, TimeUnit::Years)));
    EXPECT_FALSE(allows_end_of_month(Period(5, TimeUnit::Weeks)));
    EXPECT_FALSE(allows_end_of_month(Period(31, TimeUnit::Days)));
}

// Checks the builder's defaults and how the optional setters change them. The same dates are used
// throughout so that differences come from the settings.
TEST(MakeSchedule, DefaultsAndBuild) {
    using schedule_test_detail::D;
    using schedule_test_detail::M6;
    using schedule_test_detail::Y1;
    const Date eff = D(15, M::March, 2024), term = D(15, M::March, 2026);
    // Without a calendar: null calendar, Unadjusted, backward.
    const Schedule plain = MakeSchedule().with_effective_date(eff).with_termination_date(term).with_tenor(M6).build();
    EXPECT_EQ(plain.calendar().name(), "Null");
    EXPECT_EQ(plain.convention(), BDC::Unadjusted);
    EXPECT_EQ(plain.termination_convention(), BDC::Unadjusted);
    EXPECT_EQ(plain.rule(), DG::Backward);
    // 15 September 2024 is a Sunday and stays, since neither the null calendar nor Unadjusted
    // moves it.
    EXPECT_EQ(plain.dates(), (std::vector<Date>{eff, D(15, M::September, 2024), D(15, M::March, 2025),
                                                D(15, M::September, 2025), term}));
    // With a calendar: Following, and the termination convention follows it.
    const Schedule rolled = MakeSchedule()
                                .with_effective_date(eff)
                                .with_termination_date(term)
                                .with_frequency(Frequency::Semiannual)
                                .with_calendar(WeekendsOnly::make())
                                .with_rule(DG::Forward)
                                .build();
    EXPECT_EQ(rolled.convention(), BDC::Following);
    EXPECT_EQ(rolled.termination_convention(), BDC::Following);
    // The same six-month steps as above, now rolled: Sunday 15 September 2024 to the 16th,
    // Saturday 15 March 2025 to the 17th, and the Sunday termination to 16 March 2026.
    EXPECT_EQ(rolled.dates(), (std::vector<Date>{eff, D(16, M::September, 2024), D(17, M::March, 2025),
                                                 D(15, M::September, 2025), D(16, M::March, 2026)}));
    // Sets both conventions explicitly, so the end no longer takes the convention of the other
    // dates.
    const Schedule kept = MakeSchedule()
                              .with_effective_date(eff)
                              .with_termination_date(term)
                              .with_tenor(Y1)
                              .with_calendar(WeekendsOnly::make())
                              .with_convention(BDC::ModifiedFollowing)
                              .with_termination_convention(BDC::Unadjusted)
                              .with_end_of_month(true)
                              .with_first_date(D(15, M::June, 2024))
                              .build();
    // Yearly steps back from the termination reach 15 March 2025, a Saturday that rolls to the
    // 17th. The first date, Saturday 15 June 2024, also rolls to Monday, while the termination
    // stays on its Sunday. The end-of-month flag changes nothing because the 15th is not a month
    // end.
    EXPECT_EQ(kept.dates(), (std::vector<Date>{eff, D(17, M::June, 2024), D(17, M::March, 2025), term}));
    EXPECT_EQ(kept.convention(), BDC::ModifiedFollowing);
    EXPECT_EQ(kept.termination_convention(), BDC::Unadjusted);
    const Schedule ntl = MakeSchedule()
                             .with_effective_date(eff)
                             .with_termination_date(term)
                             .with_tenor(Y1)
                             .with_next_to_last_date(D(15, M::December, 2025))
                             .build();
    // Stepping starts from the explicit next-to-last date: 15 December 2025, then 15 December
    // 2024. One more year back would fall before the effective date, so that date closes the list.
    EXPECT_EQ(ntl.dates(), (std::vector<Date>{eff, D(15, M::December, 2024), D(15, M::December, 2025), term}));
}

// Each of the first three chains leaves out one required field, and the error surfaces in build().
TEST(MakeSchedule, MissingFieldsAreFatal) {
    using schedule_test_detail::D;
    using schedule_test_detail::M6;
    const Date eff = D(15, M::March, 2024), term = D(15, M::March, 2026);
    EXPECT_FATAL((void)MakeSchedule().with_termination_date(term).with_tenor(M6).build(),
                 "effective date not provided");
    EXPECT_FATAL((void)MakeSchedule().with_effective_date(eff).with_tenor(M6).build(),
                 "termination date not provided");
    EXPECT_FATAL((void)MakeSchedule().with_effective_date(eff).with_termination_date(term).build(),
                 "tenor/frequency not provided");
    // Fails in the setter itself, without build(), because the frequency is turned into a tenor
    // there and this one has no matching period.
    EXPECT_FATAL((void)MakeSchedule().with_frequency(Frequency::OtherFrequency),
                 "no period equivalent for the given frequency");
}

}  // namespace
}  // namespace orvane
