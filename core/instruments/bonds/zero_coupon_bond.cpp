/*
 * Builds a Bond around one Redemption flow, filling the flow, notional and maturity fields
 * directly since there are no coupons to derive them from.
 */
#include "core/instruments/bonds/zero_coupon_bond.hpp"

#include <cmath>
#include <utility>

#include "core/cashflows/simple_cash_flow.hpp"
#include "core/error.hpp"

namespace orvane {

std::shared_ptr<Bond> ZeroCouponBond::make(std::uint32_t settlement_days, const Calendar& calendar, Real face_amount,
                                           Date maturity_date, BusinessDayConvention payment_convention,
                                           Real redemption, std::optional<Date> issue_date,
                                           std::shared_ptr<Settings> settings) {
    ORV_REQUIRE(std::isfinite(face_amount), "face amount must be finite");
    ORV_REQUIRE(std::isfinite(redemption), "redemption must be finite");
    // A face of 1000 with redemption 105 gives 1050.
    const Real amount = face_amount * redemption / 100.0;
    ORV_REQUIRE(std::isfinite(amount), "redemption amount must be finite");
    ORV_REQUIRE(!maturity_date.is_null(), "null maturity date");

    const Date payment = calendar.adjust(maturity_date, payment_convention);
    auto bond = Bond::make(settlement_days, calendar, issue_date, Leg{}, std::move(settings));
    auto flow = Redemption::make(payment, amount);
    // The bond was constructed with an empty leg, so it does not yet observe this flow; without
    // the registration, its notifications would not reach the bond.
    bond->register_with(flow->observable());
    bond->cashflows_ = Leg{flow};
    bond->redemptions_ = Leg{std::move(flow)};
    // The two lists run in parallel: the face amount is in force until the adjusted payment date,
    // and 0 from then on.
    bond->notional_schedule_ = {Date(), payment};
    bond->notionals_ = {face_amount, 0.0};
    bond->maturity_date_ = maturity_date;
    return bond;
}

}  // namespace orvane
