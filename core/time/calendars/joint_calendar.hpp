// Joint calendars: several calendars combined under one rule.
//
// JoinHolidays: a business day only when it is one on every member (the
// holidays of all members). JoinBusinessDays: a business day when it is one
// on at least one member. Members are tested through their full
// Calendar::is_business_day, their added and removed holidays included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

enum class JointCalendarRule : std::uint8_t {
    JoinHolidays = 0,
    JoinBusinessDays = 1,
};

// "JoinHolidays" or "JoinBusinessDays".
[[nodiscard]] std::string_view joint_calendar_rule_name(JointCalendarRule rule);
void display(std::string& out, JointCalendarRule rule);

class JointCalendarImpl final : public CalendarImpl {
public:
    // Fatal "at least one calendar required" for an empty list.
    JointCalendarImpl(std::vector<Calendar> calendars, JointCalendarRule rule);

    // "JoinHolidays(" or "JoinBusinessDays(", the member names joined by ", ", then ")".
    [[nodiscard]] std::string name() const override;
    [[nodiscard]] bool is_business_day(Date d) const override;
    [[nodiscard]] bool is_weekend(Weekday w) const override;
    [[nodiscard]] bool is_weekend_on(Date d) const override;
    [[nodiscard]] bool has_constant_rules() const override;

    [[nodiscard]] const std::vector<Calendar>& calendars() const noexcept { return calendars_; }
    [[nodiscard]] JointCalendarRule rule() const noexcept { return rule_; }

private:
    std::vector<Calendar> calendars_;
    JointCalendarRule rule_;
};

struct JointCalendar {
    [[nodiscard]] static Calendar make(std::vector<Calendar> calendars, JointCalendarRule rule);
    [[nodiscard]] static Calendar of_two(Calendar c1, Calendar c2, JointCalendarRule rule);
};

}  // namespace orvane
