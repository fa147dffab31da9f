/*
 * Folds the answers of several member calendars into one, asking them afresh on each query. The
 * rule fixed at construction decides whether one closed member closes the whole or one open member
 * opens it. The result is an ordinary Calendar, so it can be a member of another joint calendar.
 */
#include "core/time/calendars/joint_calendar.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "support/assert.hpp"

namespace orvane {

std::string_view joint_calendar_rule_name(JointCalendarRule rule) {
    switch (rule) {
        case JointCalendarRule::JoinHolidays: return "JoinHolidays";
        case JointCalendarRule::JoinBusinessDays: return "JoinBusinessDays";
    }
    fatal("unknown joint calendar rule");
}

void display(std::string& out, JointCalendarRule rule) { out += joint_calendar_rule_name(rule); }

JointCalendarImpl::JointCalendarImpl(std::vector<Calendar> calendars, JointCalendarRule rule)
    : calendars_(std::move(calendars)), rule_(rule) {
    // With no members the loops would fall through to their defaults, and JoinHolidays would call
    // every date a business day.
    ORV_ASSERT(!calendars_.empty(), "at least one calendar required");
}

std::string JointCalendarImpl::name() const {
    std::string out(joint_calendar_rule_name(rule_));
    out += '(';
    for (std::size_t i = 0; i < calendars_.size(); ++i) {
        if (i > 0) out += ", ";
        out += calendars_[i].name();
    }
    out += ')';
    return out;
}

// JoinHolidays needs every member to agree on "business day"; JoinBusinessDays
// needs only one. The weekend tests combine the other way round.
bool JointCalendarImpl::is_business_day(Date d) const {
    const bool all = rule_ == JointCalendarRule::JoinHolidays;
    // The first member that differs from `all` settles the answer; later ones are not asked, so
    // member order decides whether a calendar past its tabulated years is reached.
    for (const Calendar& c : calendars_)
        if (c.is_business_day(d) != all) return !all;
    return all;
}

bool JointCalendarImpl::is_weekend(Weekday w) const {
    const bool any = rule_ == JointCalendarRule::JoinHolidays;
    // Friday-Saturday joined with Saturday-Sunday gives Friday to Sunday under JoinHolidays,
    // Saturday alone under JoinBusinessDays.
    for (const Calendar& c : calendars_)
        if (c.impl().is_weekend(w) == any) return any;
    return !any;
}

bool JointCalendarImpl::has_constant_rules() const {
    return std::all_of(calendars_.begin(), calendars_.end(), [](const Calendar& c) { return c.has_constant_rules(); });
}

bool JointCalendarImpl::is_weekend_on(Date d) const {
    const bool any = rule_ == JointCalendarRule::JoinHolidays;
    // Asked by date because a member's weekend can move, as Tel Aviv's does in January 2026.
    for (const Calendar& c : calendars_)
        if (c.impl().is_weekend_on(d) == any) return any;
    return !any;
}

Calendar JointCalendar::make(std::vector<Calendar> calendars, JointCalendarRule rule) {
    return Calendar::from_impl(std::make_shared<const JointCalendarImpl>(std::move(calendars), rule));
}

Calendar JointCalendar::of_two(Calendar c1, Calendar c2, JointCalendarRule rule) {
    std::vector<Calendar> calendars;
    calendars.reserve(2);
    calendars.push_back(std::move(c1));
    calendars.push_back(std::move(c2));
    return make(std::move(calendars), rule);
}

}  // namespace orvane
