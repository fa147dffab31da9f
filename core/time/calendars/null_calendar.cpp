/*
 * Builds the calendar on which no day is ever closed.
 */
#include "core/time/calendars/null_calendar.hpp"

#include <memory>

namespace orvane {

Calendar NullCalendar::make() { return Calendar::from_impl(std::make_shared<const NullCalendarImpl>()); }

}  // namespace orvane
