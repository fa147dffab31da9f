/*
 * Divides the serial difference by a constant 365, leap years included, so 366 days give slightly
 * more than 1; reference dates are ignored.
 */
#include "core/time/daycounters/actual365_fixed.hpp"

#include <memory>

namespace orvane {

DayCounter Actual365Fixed::make() { return DayCounter(std::make_shared<const Actual365Fixed>()); }

std::string Actual365Fixed::name() const { return "Actual/365 (Fixed)"; }

Real Actual365Fixed::year_fraction(Date d1, Date d2, std::optional<Date>, std::optional<Date>) const {
    return static_cast<Real>(d2 - d1) / 365.0;
}

}  // namespace orvane
