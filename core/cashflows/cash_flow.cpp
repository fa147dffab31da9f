/*
 * Decides whether a flow trades ex-coupon by setting its ex-coupon date against the event
 * reference date.
 */
#include "core/cashflows/cash_flow.hpp"

namespace orvane {

bool CashFlow::trading_ex_coupon(const Settings& settings, std::optional<Date> ref_date) const {
    const auto ex_coupon = ex_coupon_date();
    if (!ex_coupon) return false;
    return event_reference_date(settings, ref_date) >= *ex_coupon;
}

}  // namespace orvane
