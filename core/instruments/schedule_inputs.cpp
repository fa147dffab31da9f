/*
 * Rejects inconsistent dates, tenors, rules and stubs before a schedule is generated from them.
 * The checks run in a fixed order and the first failure throws, so the stub comparisons can rely
 * on non-null ends with start before end. Stubs are normalised first, then judged by the rule that
 * takes effect, and the end-of-month flag is judged last.
 */
#include "core/instruments/schedule_inputs.hpp"

#include "core/error.hpp"

namespace orvane {

namespace schedule_inputs_detail {

// A month's third Wednesday falls on the 15th when the 1st is a Wednesday and on the 21st when the
// 1st is a Thursday, so weekday and day range together identify it.
bool is_imm_wednesday(Date d) {
    const std::int32_t day = d.day_of_month();
    return d.weekday() == Weekday::Wednesday && day >= 15 && day <= 21;
}

}  // namespace schedule_inputs_detail

void validate_schedule_inputs(Date start, Date end, std::int32_t tenor_length, TimeUnit tenor_unit,
                              DateGeneration rule, bool end_of_month, std::optional<Date> first_date,
                              std::optional<Date> next_to_last_date) {
    ORV_REQUIRE(!start.is_null() && !end.is_null() && start < end, "invalid schedule date range");
    ORV_REQUIRE(tenor_length >= 0, "non positive schedule tenor");
    // A zero tenor lands in the default branch below whatever rule was passed, so it admits no
    // real stub.
    const DateGeneration effective = tenor_length == 0 ? DateGeneration::Zero : rule;

    // Stub dates equal to the schedule's own ends are no stubs.
    const std::optional<Date> first = first_date && *first_date != start ? first_date : std::nullopt;
    const std::optional<Date> next_to_last =
        next_to_last_date && *next_to_last_date != end ? next_to_last_date : std::nullopt;

    // Equal stubs pass.
    ORV_REQUIRE(!(first && next_to_last && *first > *next_to_last),
                "first stub date later than next-to-last stub date");

    switch (effective) {
        case DateGeneration::Backward:
        case DateGeneration::Forward:
            ORV_REQUIRE(!first || (start < *first && *first <= end), "stub date outside schedule range");
            ORV_REQUIRE(!next_to_last || (start <= *next_to_last && *next_to_last < end),
                        "stub date outside schedule range");
            break;
        case DateGeneration::ThirdWednesday:
            ORV_REQUIRE(!first || schedule_inputs_detail::is_imm_wednesday(*first), "stub date is not an IMM date");
            ORV_REQUIRE(!next_to_last || schedule_inputs_detail::is_imm_wednesday(*next_to_last),
                        "stub date is not an IMM date");
            break;
        default:
            ORV_REQUIRE(!first && !next_to_last, "stub date incompatible with {} date generation rule", effective);
            break;
    }

    const bool monthly_tenor =
        tenor_length > 0 && (tenor_unit == TimeUnit::Months || tenor_unit == TimeUnit::Years);
    // The comparison depends on the order of the DateGeneration enumerators: moving one across
    // Zero changes which rules refuse end of month.
    ORV_REQUIRE(!(end_of_month && monthly_tenor && rule > DateGeneration::Zero),
                "endOfMonth convention incompatible with {} date generation rule", rule);
}

}  // namespace orvane
