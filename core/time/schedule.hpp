// Schedule: the dates that bound the coupon periods of a leg, with the
// conventions that produced them; MakeSchedule: its builder.
//
// Generation steps on the null calendar and compares dates after rolling them
// on the schedule's own calendar. Inconsistent inputs (stub dates outside the
// range or incompatible with the rule, a degenerate result, dates stepped past
// 2199) are callers' faults and throw FatalError; no CoreError is raised here.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/date_generation.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"

namespace orvane {

// Whether a tenor can carry the end-of-month rule: months or years, and not
// shorter than one month.
[[nodiscard]] bool allows_end_of_month(const Period& tenor);

// The 20th of d's month, or of the next month when that is before d; under
// TwentiethIMM, OldCDS, CDS and CDS2015 then the first March, June, September
// or December 20th not earlier.
[[nodiscard]] Date next_twentieth(Date d, DateGeneration rule);
// The 20th of d's month, or of the previous month when that is after d; under
// the same four rules then the last quarterly 20th not later.
[[nodiscard]] Date previous_twentieth(Date d, DateGeneration rule);

class Schedule {
public:
    // Generates the dates. A first date equal to the effective date, or a
    // next-to-last date equal to the termination date, counts as absent; a
    // null first or next-to-last date is absent.
    Schedule(Date effective, Date termination, const Period& tenor, const Calendar& calendar,
             BusinessDayConvention convention, BusinessDayConvention termination_convention, DateGeneration rule,
             bool end_of_month, Date first_date = Date(), Date next_to_last_date = Date());

    // The given dates on the null calendar, Unadjusted, with no tenor, rule,
    // end-of-month flag, termination convention or regularity flags.
    [[nodiscard]] static Schedule from_dates(std::vector<Date> dates);
    // The given dates with the given conventions; regularity flags must be
    // empty or one fewer than the dates.
    [[nodiscard]] static Schedule with_metadata(std::vector<Date> dates, Calendar calendar,
                                                BusinessDayConvention convention,
                                                std::optional<BusinessDayConvention> termination_convention,
                                                std::optional<Period> tenor, std::optional<DateGeneration> rule,
                                                std::optional<bool> end_of_month, std::vector<bool> is_regular);

    [[nodiscard]] const std::vector<Date>& dates() const noexcept { return dates_; }
    [[nodiscard]] std::size_t size() const noexcept { return dates_.size(); }
    [[nodiscard]] Date operator[](std::size_t i) const { return dates_[i]; }
    // The first and last dates; fatal for a schedule built from no dates.
    [[nodiscard]] Date start_date() const;
    [[nodiscard]] Date end_date() const;

    // One flag per period, true for a full tenor; empty for bare dates.
    [[nodiscard]] const std::vector<bool>& is_regular() const noexcept { return is_regular_; }
    // Flag of period i, counted from 1; fatal without flags or out of range.
    [[nodiscard]] bool is_regular_at(std::size_t i) const;

    [[nodiscard]] bool has_tenor() const noexcept { return tenor_.has_value(); }
    // Fatal when absent.
    [[nodiscard]] const Period& tenor() const;
    [[nodiscard]] bool has_end_of_month() const noexcept { return end_of_month_.has_value(); }
    // Fatal when absent.
    [[nodiscard]] bool end_of_month() const;

    [[nodiscard]] const Calendar& calendar() const noexcept { return calendar_; }
    [[nodiscard]] BusinessDayConvention convention() const noexcept { return convention_; }
    [[nodiscard]] std::optional<BusinessDayConvention> termination_convention() const noexcept {
        return termination_convention_;
    }
    [[nodiscard]] std::optional<DateGeneration> rule() const noexcept { return rule_; }
    // The end of an irregular first period; null when absent.
    [[nodiscard]] Date first_date() const noexcept { return first_date_; }
    // The start of an irregular last period; null when absent.
    [[nodiscard]] Date next_to_last_date() const noexcept { return next_to_last_date_; }

private:
    Schedule(std::vector<Date> dates, Calendar calendar, BusinessDayConvention convention);

    std::vector<Date> dates_;
    std::vector<bool> is_regular_;
    std::optional<Period> tenor_;
    Calendar calendar_;
    BusinessDayConvention convention_;
    std::optional<BusinessDayConvention> termination_convention_;
    std::optional<DateGeneration> rule_;
    std::optional<bool> end_of_month_;
    Date first_date_;
    Date next_to_last_date_;
};

// Builder of a Schedule. Each setter replaces one field and returns the
// builder. Defaults: rule Backward, no end of month; without a calendar the
// null calendar and Unadjusted, with one Following; the termination
// convention follows the convention.
class MakeSchedule {
public:
    MakeSchedule& with_effective_date(Date d);
    MakeSchedule& with_termination_date(Date d);
    MakeSchedule& with_tenor(const Period& tenor);
    // Fatal "no period equivalent for the given frequency" for OtherFrequency.
    MakeSchedule& with_frequency(Frequency f);
    MakeSchedule& with_calendar(const Calendar& calendar);
    MakeSchedule& with_convention(BusinessDayConvention c);
    MakeSchedule& with_termination_convention(BusinessDayConvention c);
    MakeSchedule& with_rule(DateGeneration rule);
    MakeSchedule& with_end_of_month(bool flag);
    MakeSchedule& with_first_date(Date d);
    MakeSchedule& with_next_to_last_date(Date d);

    // Fatal when the effective date, termination date or tenor is missing.
    [[nodiscard]] Schedule build() const;

private:
    std::optional<Date> effective_;
    std::optional<Date> termination_;
    std::optional<Period> tenor_;
    std::optional<Calendar> calendar_;
    std::optional<BusinessDayConvention> convention_;
    std::optional<BusinessDayConvention> termination_convention_;
    DateGeneration rule_ = DateGeneration::Backward;
    bool end_of_month_ = false;
    Date first_date_;
    Date next_to_last_date_;
};

}  // namespace orvane
