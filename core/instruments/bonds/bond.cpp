/*
 * Keeps a bond's payments in date order, derives from its coupons how much notional is outstanding
 * when, and expresses prices and accruals per 100 of that notional. Construction sorts the flows
 * and subscribes to them; add_redemptions_to_cashflows then adds the repayments and fills the
 * notional schedule, which notional, accrued_amount and the price methods need. Pricing passes the
 * flows and settlement date out through setup_arguments and brings values back through
 * fetch_results. Where a date is optional, the settlement date derived from the evaluation date
 * stands in.
 */
#include "core/instruments/bonds/bond.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "core/cashflows/cash_flows.hpp"
#include "core/cashflows/coupon.hpp"
#include "core/cashflows/simple_cash_flow.hpp"
#include "core/error.hpp"
#include "core/math/comparison.hpp"
#include "core/settings.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/time_unit.hpp"
#include "support/assert.hpp"

namespace orvane {

BondArguments::BondArguments() : calendar(NullCalendar::make()) {}

void BondArguments::validate() const {
    ORV_REQUIRE(settlement_date.has_value(), "no settlement date provided");
    ORV_REQUIRE(!cashflows.empty(), "no cash flow provided");
}

// Clears the base part as well as the field added here, so that a reused record cannot carry an
// old settlement value into the next pricing.
void BondResults::reset() {
    InstrumentResults::reset();
    settlement_value.reset();
}

void BondResults::require_finite() const {
    InstrumentResults::require_finite();
    require_finite_result("settlement value", settlement_value);
}

Bond::Bond(std::uint32_t settlement_days, Calendar calendar, std::optional<Date> issue_date, Leg cashflows,
           std::shared_ptr<Settings> settings)
    : cashflows_(std::move(cashflows)),
      issue_date_(issue_date),
      settings_(std::move(settings)),
      calendar_(std::move(calendar)),
      settlement_days_(settlement_days) {
    ORV_ASSERT(settings_ != nullptr, "a bond needs a Settings object");
    register_with(settings_->observable());
    // A bond may start without flows; it then has no stored maturity and skips the issue date
    // check.
    if (cashflows_.empty()) return;
    // The first and last payment below, the coupon walk in add_redemptions_to_cashflows and the
    // backward scan in is_expired count on this order. Stability keeps same-day flows in the order
    // given.
    std::stable_sort(cashflows_.begin(), cashflows_.end(),
                     [](const auto& a, const auto& b) { return a->date() < b->date(); });
    if (issue_date_)
        ORV_REQUIRE(*issue_date_ < cashflows_.front()->date(), "issue date must be earlier than first payment date");
    maturity_date_ = cashflows_.back()->date();
    for (const auto& flow : cashflows_) register_with(flow->observable());
}

std::shared_ptr<Bond> Bond::make(std::uint32_t settlement_days, Calendar calendar, std::optional<Date> issue_date,
                                 Leg cashflows, std::shared_ptr<Settings> settings) {
    return std::make_shared<Bond>(settlement_days, std::move(calendar), issue_date, std::move(cashflows),
                                  std::move(settings));
}

// Coupons on nominals 100, 100 and 60, paid on D1, D2 and D3, give the notionals {100, 60, 0} and
// the schedule {null date, D2, D3}. notionals[i] is in force from schedule[i], and the drop at
// each later date becomes a repayment: 40 on D2 and 60 on D3.
void Bond::add_redemptions_to_cashflows(const std::vector<Real>& redemptions) {
    // The notional schedule from the coupons, in cash-flow order: a new
    // notional starts after the payment of the last coupon on the old one.
    std::vector<Date> schedule{Date()};
    std::vector<Real> notionals;
    Date last_payment;
    for (const auto& flow : cashflows_) {
        const Coupon* coupon = flow->as_coupon();
        if (coupon == nullptr) continue;
        const Real nominal = coupon->nominal();
        if (notionals.empty()) {
            notionals.push_back(nominal);
        } else {
            const Real current = notionals.back();
            // The tolerance keeps rounding noise from creating tiny repayments. A non-finite
            // nominal counts as a change.
            const bool same = std::isfinite(nominal) && std::isfinite(current) && close(nominal, current);
            if (!same) {
                notionals.push_back(nominal);
                // Still the payment date of the preceding coupon, because last_payment is updated
                // only after this test.
                schedule.push_back(last_payment);
            }
        }
        last_payment = coupon->date();
    }
    ORV_REQUIRE(!notionals.empty(), "no coupons provided");
    notionals.push_back(0.0);
    schedule.push_back(last_payment);

    // Built aside first, so that a refused repayment leaves the bond as it was.
    Leg repayments;
    repayments.reserve(schedule.size() - 1);
    for (std::size_t i = 1; i < schedule.size(); ++i) {
        // Prices are percentages matched to schedule positions, starting at 1, so entry 0 is used
        // only when it is the sole one. A short list repeats its last price, and an empty one
        // means repayment at 100.
        const Real r = redemptions.size() > i ? redemptions[i] : (redemptions.empty() ? 100.0 : redemptions.back());
        const Real amount = r / 100.0 * (notionals[i - 1] - notionals[i]);
        if (i + 1 == schedule.size())
            repayments.push_back(Redemption::make(schedule[i], amount));
        else
            repayments.push_back(AmortizingPayment::make(schedule[i], amount));
    }

    notional_schedule_ = std::move(schedule);
    notionals_ = std::move(notionals);
    redemptions_.clear();
    cashflows_.reserve(cashflows_.size() + repayments.size());
    for (auto& flow : repayments) {
        register_with(flow->observable());
        // Copied here and moved below, so both lists share the same flow object.
        cashflows_.push_back(flow);
        redemptions_.push_back(std::move(flow));
    }
    // Stable: each repayment stays after the coupons paying on its date.
    std::stable_sort(cashflows_.begin(), cashflows_.end(),
                     [](const auto& a, const auto& b) { return a->date() < b->date(); });
}

void Bond::update() const {
    // Observers are notified only when deferred_update hands something back; otherwise the call
    // ends here.
    if (auto deferred = LazyObject::deferred_update(lazy())) deferred->notify_observers();
}

Date Bond::settlement_date() const {
    const std::optional<Date> today = settings_->evaluation_date();
    ORV_REQUIRE(today.has_value(), "no evaluation date set: a bond needs a settlement date");
    // A count past the int32 range leaves the date range anyway; kept from
    // wrapping to a negative count.
    constexpr auto max_days = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    const auto days = static_cast<std::int32_t>(std::min(settlement_days_, max_days));
    const Date settlement = calendar_.advance(*today, days, TimeUnit::Days, BusinessDayConvention::Following, false);
    // Before issue, the bond settles on its issue date rather than earlier.
    if (issue_date_ && settlement < *issue_date_) return *issue_date_;
    return settlement;
}

// With notionals {100, 60, 0} and the schedule {null date, D2, D3}, a date before D2 gives 100, D2
// itself gives 60, and D3 or later gives 0. The search skips the null first entry, and the early
// return ensures that it finds a date.
Real Bond::notional(std::optional<Date> date) const {
    ORV_REQUIRE(!notional_schedule_.empty(), "no notional schedule provided");
    const Date d = date ? *date : settlement_date();
    if (d > notional_schedule_.back()) return 0.0;
    // The first schedule date not earlier than d; on it, its repayment has
    // already reduced the notional.
    const auto it = std::lower_bound(notional_schedule_.begin() + 1, notional_schedule_.end(), d);
    const auto i = static_cast<std::size_t>(it - notional_schedule_.begin());
    return d < *it ? notionals_[i - 1] : notionals_[i];
}

Date Bond::maturity_date() const {
    if (maturity_date_) return *maturity_date_;
    return CashFlows::maturity_date(cashflows_);
}

Real Bond::accrued_amount(std::optional<Date> date) const {
    const Date d = date ? *date : settlement_date();
    const Real n = notional(d);
    // A repaid bond accrues nothing, and returning here avoids dividing by zero.
    if (n == 0.0) return 0.0;
    const Real result = CashFlows::accrued_amount(cashflows_, *settings_, false, d) / n * 100.0;
    ORV_REQUIRE(std::isfinite(result), "accrued amount must be finite");
    return result;
}

std::optional<Date> Bond::next_cash_flow_date(std::optional<Date> date) const {
    const Date d = date ? *date : settlement_date();
    // The result is a position in cashflows_, not a date, and is empty when no flow remains.
    const auto next = CashFlows::next_cash_flow(cashflows_, *settings_, false, d);
    if (!next) return std::nullopt;
    return cashflows_[*next]->date();
}

Real Bond::settlement_value() const {
    // Must come first: it brings the stored value up to date. A pricing that supplies no
    // settlement value ends in the error below.
    calculate();
    ORV_REQUIRE(settlement_value_.has_value(), "settlement value not provided");
    return *settlement_value_;
}

// A settlement value of 612 on a notional of 600 gives 102. With no notional left, it returns 0
// without pricing.
Real Bond::dirty_price() const {
    const Real n = notional(settlement_date());
    if (n == 0.0) return 0.0;
    return settlement_value() * 100.0 / n;
}

// Both terms use the same settlement date: 102 dirty with 2 accrued gives 100.
Real Bond::clean_price() const { return dirty_price() - accrued_amount(settlement_date()); }

bool Bond::is_expired() const {
    // Scanning from the latest payment lets a live bond answer at the first unpaid flow. A bond
    // without flows counts as expired.
    for (auto it = cashflows_.rbegin(); it != cashflows_.rend(); ++it)
        if (!(*it)->has_occurred(*settings_)) return false;
    return true;
}

void Bond::setup_expired() const {
    Instrument::setup_expired();
    // Zero rather than empty, so settlement_value on an expired bond returns a number instead of
    // failing.
    settlement_value_ = 0.0;
}

void Bond::setup_arguments(Arguments& arguments) const {
    auto* bond_arguments = exact_record_cast<BondArguments>(arguments);
    ORV_REQUIRE(bond_arguments != nullptr, "wrong argument type");
    // Throws when no evaluation date is set, so the pricing stops before the flows are copied.
    bond_arguments->settlement_date = settlement_date();
    // Assigned in place so that the record keeps its capacity.
    bond_arguments->cashflows.assign(cashflows_.begin(), cashflows_.end());
    bond_arguments->calendar = calendar_;
}

void Bond::fetch_results(const Results& results) const {
    const auto* bond_results = exact_record_cast<BondResults>(results);
    ORV_REQUIRE(bond_results != nullptr, "wrong result type");
    // The base results are stored first, then the bond's own value; the type check above runs
    // before either is touched.
    store_results(*bond_results);
    settlement_value_ = bond_results->settlement_value;
}

}  // namespace orvane
