/*
 * Checks the date and amount of fixed cash flows in one shared constructor, and makes each of the
 * three concrete types as a shared object.
 */
#include "core/cashflows/simple_cash_flow.hpp"

#include "core/error.hpp"

namespace orvane {

namespace cashflow_detail {

FixedAmountFlow::FixedAmountFlow(Date date, Real amount) : amount_(amount), date_(date) {
    ORV_REQUIRE(!date.is_null(), "null date SimpleCashFlow");
    // Only the null marker is refused here; the sign and size of the amount are not checked.
    ORV_REQUIRE(amount != NULL_REAL, "null amount SimpleCashFlow");
}

}  // namespace cashflow_detail

std::shared_ptr<SimpleCashFlow> SimpleCashFlow::make(Date date, Real amount) {
    return std::make_shared<SimpleCashFlow>(date, amount);
}

std::shared_ptr<Redemption> Redemption::make(Date date, Real amount) {
    return std::make_shared<Redemption>(date, amount);
}

std::shared_ptr<AmortizingPayment> AmortizingPayment::make(Date date, Real amount) {
    return std::make_shared<AmortizingPayment>(date, amount);
}

}  // namespace orvane
