/*
 * Counts the periods of a schedule, refuses vectors that do not fit them, and finds the reference
 * period of an irregular first or last period by stepping one tenor on the schedule's calendar.
 */
#include "core/cashflows/leg_conventions.hpp"

#include "core/error.hpp"

namespace orvane::leg_conventions {

void require_periods(std::size_t dates) {
    ORV_REQUIRE(dates >= 2, "schedule with {} date(s) spans no period", dates);
}

void require_at_most(const char* what, std::size_t size, std::size_t periods) {
    ORV_REQUIRE(size <= periods, "too many {} ({}), only {} required", what, size, periods);
}

std::size_t checked_periods(std::size_t dates, const PerPeriodCounts& counts) {
    require_periods(dates);
    // Dates bound the periods, so five dates make four. The check above keeps this unsigned
    // subtraction from wrapping when there are no dates.
    const std::size_t n = dates - 1;
    require_at_most("notionals", counts.notionals, n);
    require_at_most("gearings", counts.gearings, n);
    require_at_most("spreads", counts.spreads, n);
    require_at_most("caps", counts.caps, n);
    require_at_most("floors", counts.floors, n);
    return n;
}

Date tenor_before(const Schedule& schedule, Date end, BusinessDayConvention convention, bool end_of_month) {
    const Period& tenor = schedule.tenor();
    return schedule.calendar().advance(end, -tenor.length(), tenor.unit(), convention, end_of_month);
}

Date tenor_after(const Schedule& schedule, Date start, BusinessDayConvention convention, bool end_of_month) {
    const Period& tenor = schedule.tenor();
    return schedule.calendar().advance(start, tenor.length(), tenor.unit(), convention, end_of_month);
}

ReferencePeriod stub_reference_period(const Schedule& schedule, std::size_t i, BusinessDayConvention convention) {
    const Date start = schedule[i];
    const Date end = schedule[i + 1];
    ReferencePeriod reference{start, end};
    const std::vector<bool>& regular = schedule.is_regular();
    // The emptiness test must precede the lookups of regular[i] below.
    if (!schedule.has_tenor() || regular.empty()) return reference;
    if (i == 0 && !regular[i]) reference.start = tenor_before(schedule, end, convention, false);
    // size() - 2 is the index of the last period: 3 for five dates. In a two-date schedule it is
    // 0, so both adjustments can apply; each starts from the accrual dates, not from the other's
    // result.
    if (i == schedule.size() - 2 && !regular[i]) reference.end = tenor_after(schedule, start, convention, false);
    return reference;
}

}  // namespace orvane::leg_conventions
