// CapFloorTermVolatilityStructure: the flat (term) volatility at which the
// market quotes a whole cap or floor of a given length: every caplet of that
// cap is priced with it. It is not the volatility of one caplet; the optionlet
// strippers turn term volatilities into caplet volatilities.
//
// A structure supplies the raw term volatility at an option time; the three
// queries below (by time, end date or cap length) run the range and strike
// checks first, in that order.
#pragma once

#include <memory>
#include <utility>

#include "core/patterns/cell.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/patterns/observer.hpp"
#include "core/termstructures/volatility/volatility_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class CapFloorTermVolatilityStructure : public VolatilityTermStructure {
public:
    // The raw term volatility of a cap ending at option time t, unchecked.
    [[nodiscard]] virtual Real volatility_impl(Real t, Real strike) const = 0;

    // check_range_time, check_strike, then volatility_impl; an answer that is
    // not positive (NaN included) fails with "cap/floor term volatility {} at
    // strike {} and time {} is not positive: ...". A positive one is returned
    // as it is.
    [[nodiscard]] Real volatility_time(Real t, Real strike, bool extrapolate = false) const;
    // check_range_date, then volatility_time at the date's time.
    [[nodiscard]] Real volatility_date(Date end_date, Real strike, bool extrapolate = false) const;
    // volatility_date at the option date of the cap length.
    [[nodiscard]] Real volatility_tenor(const Period& option_tenor, Real strike, bool extrapolate = false) const;

protected:
    CapFloorTermVolatilityStructure() = default;
    CapFloorTermVolatilityStructure(const CapFloorTermVolatilityStructure&) = default;
    CapFloorTermVolatilityStructure& operator=(const CapFloorTermVolatilityStructure&) = default;
};

namespace capfloor_detail {
// An observer that only marks a lazy object stale, telling nobody: for lazy
// structures whose own notifier already tells their observers.
class StaleMarker final : public Observer {
public:
    explicit StaleMarker(LazyCell lazy) noexcept : lazy_(std::move(lazy)) {}
    [[nodiscard]] static std::shared_ptr<Cell<StaleMarker>> make(LazyCell lazy) {
        return make_shared_cell<StaleMarker>(std::move(lazy));
    }
    void update() override { LazyObject::mark_stale(lazy_); }

private:
    LazyCell lazy_;
};
}  // namespace capfloor_detail

}  // namespace orvane
