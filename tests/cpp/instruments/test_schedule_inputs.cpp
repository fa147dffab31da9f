/*
 * Runs the schedule input check over a table of date ranges, tenors, generation rules and stub
 * dates, and compares the outcome with the expected error text or with silent acceptance. Rows
 * start from a valid five-year range and change what is needed to trigger one rule, so the table
 * also serves as a list of accepted boundary cases.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/instruments/schedule_inputs.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace schedule_inputs_test {

// Five years before the end date below, so a stub 40 days from either end lies well inside the
// range.
const Date start(15, Month::January, 2024);
const Date end(15, Month::January, 2029);

// One row of the table. An empty first or next_to_last means that no stub date is given at that
// end.
struct Case {
    const char* name;
    Date start;
    Date end;
    std::int32_t n;
    TimeUnit unit;
    DateGeneration rule;
    bool eom;
    std::optional<Date> first;
    std::optional<Date> next_to_last;
    const char* error;  // null: accepted
};

TEST(ValidateScheduleInputs, ChecksInOrder) {
    // The third Wednesday of a month has a day number from 15 to 21. The 17th qualifies, while the
    // same date plus 7 is the 24th, a fourth Wednesday, and is refused.
    const Date third_wednesday(17, Month::April, 2024);  // a Wednesday, day 17
    // Stub dates may equal the range ends, but one day outside is an error. The crossed row puts
    // the first stub on 16 December 2028 and the last on 14 February 2024. A zero tenor is
    // accepted without stubs, yet with one it gives the same error as the Zero rule, even under
    // Backward. The end-of-month flag is refused for Twentieth with a monthly tenor but passes
    // under Zero and with a weekly tenor.
    const Case cases[] = {
        {"plain", start, end, 6, TimeUnit::Months, DateGeneration::Backward, false, {}, {}, nullptr},
        {"null start", Date(), end, 6, TimeUnit::Months, DateGeneration::Backward, false, {}, {},
         "invalid schedule date range"},
        {"equal dates", end, end, 6, TimeUnit::Months, DateGeneration::Backward, false, {}, {},
         "invalid schedule date range"},
        {"reversed", end, start, 6, TimeUnit::Months, DateGeneration::Backward, false, {}, {},
         "invalid schedule date range"},
        {"negative tenor", start, end, -1, TimeUnit::Months, DateGeneration::Backward, false, {}, {},
         "non positive schedule tenor"},
        {"zero tenor", start, end, 0, TimeUnit::Months, DateGeneration::Backward, true, {}, {}, nullptr},
        {"stubs crossed", start, end, 6, TimeUnit::Months, DateGeneration::Backward, false, end - 30, start + 30,
         "first stub date later than next-to-last stub date"},
        {"stubs at the ends", start, end, 6, TimeUnit::Months, DateGeneration::Backward, false, start, end, nullptr},
        {"first stub inside", start, end, 6, TimeUnit::Months, DateGeneration::Forward, false, start + 40, {},
         nullptr},
        {"first stub at end", start, end, 6, TimeUnit::Months, DateGeneration::Forward, false, end, {}, nullptr},
        {"first stub outside", start, end, 6, TimeUnit::Months, DateGeneration::Backward, false, start - 1, {},
         "stub date outside schedule range"},
        {"last stub outside", start, end, 6, TimeUnit::Months, DateGeneration::Backward, false, {}, end + 1,
         "stub date outside schedule range"},
        {"imm stub", start, end, 3, TimeUnit::Months, DateGeneration::ThirdWednesday, false, third_wednesday, {},
         nullptr},
        {"not an imm stub", start, end, 3, TimeUnit::Months, DateGeneration::ThirdWednesday, false, {},
         third_wednesday + 7, "stub date is not an IMM date"},
        {"stub under Zero", start, end, 6, TimeUnit::Months, DateGeneration::Zero, false, start + 40, {},
         "stub date incompatible with Zero date generation rule"},
        {"stub with zero tenor", start, end, 0, TimeUnit::Months, DateGeneration::Backward, false, start + 40, {},
         "stub date incompatible with Zero date generation rule"},
        {"stub under CDS", start, end, 3, TimeUnit::Months, DateGeneration::CDS, false, {}, end - 40,
         "stub date incompatible with CDS date generation rule"},
        {"eom under Twentieth", start, end, 3, TimeUnit::Months, DateGeneration::Twentieth, true, {}, {},
         "endOfMonth convention incompatible with Twentieth date generation rule"},
        {"eom under Zero", start, end, 3, TimeUnit::Months, DateGeneration::Zero, true, {}, {}, nullptr},
        {"eom with a weekly tenor", start, end, 1, TimeUnit::Weeks, DateGeneration::ThirdWednesday, true, {}, {},
         nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Wraps the call so that both branches below run the same arguments.
        const auto call = [&] {
            validate_schedule_inputs(k.start, k.end, k.n, k.unit, k.rule, k.eom, k.first, k.next_to_last);
        };
        // A row without a message must pass silently; the others must fail with their own text, so
        // an earlier check that fires first would show up as a mismatch.
        if (k.error == nullptr)
            EXPECT_NO_THROW(call());
        else
            EXPECT_CORE_ERROR(call(), k.error);
    }
}

}  // namespace schedule_inputs_test
}  // namespace orvane
