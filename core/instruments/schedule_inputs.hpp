// The guard that keeps inconsistent inputs away from schedule generation
// (which treats them as programming faults): swap builders run it on each
// schedule's inputs before generating the schedule.
#pragma once

#include <cstdint>
#include <optional>

#include "core/time/date.hpp"
#include "core/time/date_generation.hpp"
#include "core/time/time_unit.hpp"

namespace orvane {

// Throws CoreError, checks in this order: "invalid schedule date range"
// (null dates or start not before end); "non positive schedule tenor" (a
// zero tenor is accepted and generates under Zero); "first stub date later
// than next-to-last stub date"; "stub date outside schedule range" (Backward
// and Forward); "stub date is not an IMM date" (ThirdWednesday); "stub date
// incompatible with {rule} date generation rule" (every other rule);
// "endOfMonth convention incompatible with {rule} date generation rule". A
// first date equal to the start, or a next-to-last date equal to the end,
// counts as no stub.
void validate_schedule_inputs(Date start, Date end, std::int32_t tenor_length, TimeUnit tenor_unit,
                              DateGeneration rule, bool end_of_month, std::optional<Date> first_date,
                              std::optional<Date> next_to_last_date);

}  // namespace orvane
