// CashFlow: the interface every cash flow implements (an Event with an
// amount). The cash-flow types themselves live in core/cashflows/.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/event.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class Coupon;
class Settings;

class CashFlow : public Event {
public:
    // The amount paid; throws CoreError when it cannot be computed.
    [[nodiscard]] virtual Real amount() const = 0;
    // The ex-coupon date, for flows that have one.
    [[nodiscard]] virtual std::optional<Date> ex_coupon_date() const = 0;
    // This same object seen as a coupon, or null when it is not one.
    [[nodiscard]] virtual const Coupon* as_coupon() const = 0;
    // The Settings whose history and evaluation date the amount reads
    // through an index; null for a flow that reads none.
    [[nodiscard]] virtual const Settings* index_settings() const noexcept { return nullptr; }

    // Whether the flow trades ex-coupon at the reference date (`ref_date`, else
    // the evaluation date): false for a flow without an ex-coupon date (no date
    // is consulted then), otherwise whether the reference date is on or after
    // the ex-coupon date. Throws CoreError "no evaluation date set: an event
    // needs a reference date" when a reference date is needed and missing.
    [[nodiscard]] bool trading_ex_coupon(const Settings& settings, std::optional<Date> ref_date = std::nullopt) const;
};

// A leg: cash flows in payment order, shared (one flow may sit in several legs).
using Leg = std::vector<std::shared_ptr<CashFlow>>;

}  // namespace orvane
