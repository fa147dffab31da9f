/*
 * Wraps a new WeekendsOnlyImpl, whose rule sits in the header, in a Calendar.
 */
#include "core/time/calendars/weekends_only.hpp"

#include <memory>

namespace orvane {

Calendar WeekendsOnly::make() { return Calendar::from_impl(std::make_shared<const WeekendsOnlyImpl>()); }

}  // namespace orvane
