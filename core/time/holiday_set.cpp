/*
 * Raises the fatal error for a refused borrow, naming the borrow that blocks it.
 */
#include "core/time/holiday_set.hpp"

#include "support/fatal.hpp"

namespace orvane {

void holiday_set_detail::borrow_conflict(bool wanted_exclusive) {
    fatal(wanted_exclusive ? "holiday set already borrowed" : "holiday set already mutably borrowed");
}

}  // namespace orvane
