#include "core/cashflows/leg_conventions.hpp"

#include "core/error.hpp"

namespace orvane::leg_conventions {

void require_periods(std::size_t dates) {
    ORV_REQUIRE(dates >= 2, "schedule with {} date(s) spans no period", dates);
}

void require_at_most(const char* what, std::size_t size, std::size_t periods) {
    ORV_REQUIRE(size <= periods, "too many {} ({}), only {} required", what, size, periods);
}

}  // namespace orvane::leg_conventions
