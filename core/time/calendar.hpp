// Calendar: business-day questions and date rolling over a market's holidays.
//
// A Calendar is a cheap, shareable value of three parts: the market's rule
// object (CalendarImpl) and two shared holiday sets, the added holidays (dates
// that are holidays whatever the rule says) and the removed holidays (dates
// that are business days whatever the rule says). Copies share all three.
// Calendar::from_impl builds every calendar with two fresh empty sets.
//
// Broken preconditions throw FatalError: the null date given to adjust,
// advance, end_of_month or is_end_of_month ("null date"), a step leaving
// 1901..2199 (the serial message of Date), and a date beyond a market's
// holiday tables (the market's own text).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/patterns/cell.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/date.hpp"
#include "core/time/time_unit.hpp"

namespace orvane {

class Period;

// The added and removed holidays: shared cells, read during every business-day
// test and never to be mutated while one runs.
using HolidaySet = std::set<Date>;
using HolidaySetCell = Cell<HolidaySet>;

class Calendar {
public:
    // The calendar of a rule object, with empty added and removed sets.
    [[nodiscard]] static Calendar from_impl(std::shared_ptr<const CalendarImpl> impl);

    [[nodiscard]] std::string name() const { return impl_->name(); }
    [[nodiscard]] const CalendarImpl& impl() const noexcept { return *impl_; }
    [[nodiscard]] const std::shared_ptr<HolidaySetCell>& added_holidays() const noexcept { return added_; }
    [[nodiscard]] const std::shared_ptr<HolidaySetCell>& removed_holidays() const noexcept { return removed_; }

    // Whether every answer comes from the market's constant rules: no added
    // or removed holiday here (nor in the calendars a joint rule is built
    // over). Dates rolled on such a calendar can be kept.
    [[nodiscard]] bool has_constant_rules() const;

    // The added set first, then the removed set, then the rule.
    [[nodiscard]] bool is_business_day(Date d) const;
    [[nodiscard]] bool is_holiday(Date d) const { return !is_business_day(d); }
    // The rule's weekend on that date; the holiday sets play no part.
    [[nodiscard]] bool is_weekend_on(Date d) const { return impl_->is_weekend_on(d); }

    [[nodiscard]] Date adjust(Date d, BusinessDayConvention c) const;
    // Days move over business days (the result is not adjusted further);
    // weeks, months and years move on the calendar and then adjust, with the
    // end-of-month rule for months and years when eom is set.
    [[nodiscard]] Date advance(Date d, std::int32_t n, TimeUnit unit, BusinessDayConvention c, bool eom) const;
    [[nodiscard]] Date advance_by_period(Date d, const Period& p, BusinessDayConvention c, bool eom) const;

    // The last business day of the date's month.
    [[nodiscard]] Date end_of_month(Date d) const;
    // Whether d is on or after the last business day of its month.
    [[nodiscard]] bool is_end_of_month(Date d) const;

    // Signed count of business days between two dates (negative when from is
    // after to); include_first and include_last say whether the ends count.
    [[nodiscard]] std::int32_t business_days_between(Date from, Date to, bool include_first = true,
                                                     bool include_last = false) const;
    // The business days from `from` to `to`, both inclusive, in order.
    [[nodiscard]] std::vector<Date> business_day_list(Date from, Date to) const;
    // The holidays from `from` to `to`, both inclusive, in order; without
    // include_weekends the rule's weekend days are left out.
    [[nodiscard]] std::vector<Date> holiday_list(Date from, Date to, bool include_weekends = false) const;

private:
    Calendar(std::shared_ptr<const CalendarImpl> impl, std::shared_ptr<HolidaySetCell> added,
             std::shared_ptr<HolidaySetCell> removed) noexcept;

    // Business days in [begin, end) by serial.
    [[nodiscard]] std::int32_t count_business_days(std::int32_t begin, std::int32_t end) const;

    std::shared_ptr<const CalendarImpl> impl_;
    std::shared_ptr<HolidaySetCell> added_;
    std::shared_ptr<HolidaySetCell> removed_;
};

}  // namespace orvane
