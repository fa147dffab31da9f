// ZeroCouponBond: a bond whose only flow is the repayment of its face amount
// (times redemption / 100) on the maturity date adjusted on its calendar.
// The bond keeps the contractual maturity date; only the payment moves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/instruments/bonds/bond.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"

namespace orvane {

class Settings;

struct ZeroCouponBond {
    ZeroCouponBond() = delete;

    // Fails, in this order, with "face amount must be finite", "redemption
    // must be finite", "redemption amount must be finite", "null maturity
    // date", then as the bond and its redemption flow do.
    [[nodiscard]] static std::shared_ptr<Bond> make(std::uint32_t settlement_days, const Calendar& calendar,
                                                    Real face_amount, Date maturity_date,
                                                    BusinessDayConvention payment_convention, Real redemption,
                                                    std::optional<Date> issue_date, std::shared_ptr<Settings> settings);
};

}  // namespace orvane
