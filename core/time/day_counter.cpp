/*
 * Holds the default day count and the handle's construction, comparison and display; construction
 * refuses a null implementation.
 */
#include "core/time/day_counter.hpp"

#include <utility>

#include "support/assert.hpp"

namespace orvane {

std::int32_t DayCounterImpl::day_count(Date d1, Date d2) const { return d2 - d1; }

DayCounter::DayCounter(std::shared_ptr<const DayCounterImpl> impl) : impl_(std::move(impl)) {
    ORV_ASSERT(impl_ != nullptr, "day counter without an implementation");
}

// Copies share a pointer, so comparing pointers first avoids building two name strings.
bool operator==(const DayCounter& a, const DayCounter& b) {
    return a.impl() == b.impl() || a.name() == b.name();
}

void display(std::string& out, const DayCounter& dc) { out += dc.name(); }

}  // namespace orvane
