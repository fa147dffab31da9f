/*
 * Builds and values an agreement on a simple interest rate for a period between two dates. The two
 * factories check the terms and choose where the forward rate comes from: make() reads the index
 * fixing, with_maturity() leaves it to be implied by the forwarding curve. Nothing is priced at
 * construction. An accessor calls calculate(), which leads to perform_calculations() before expiry
 * and to setup_expired() after it; both leave their outcome in the mutable members that the
 * accessors then read.
 */
#include "core/instruments/forward_rate_agreement.hpp"

#include <cmath>
#include <utility>

#include "core/cashflows/event.hpp"
#include "core/error.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace forward_rate_agreement_detail {

// The reference borrows from the caller's pointer, so that pointer must keep the index alive while
// the reference is in use.
const IborIndex& require_index(const std::shared_ptr<const IborIndex>& index) {
    ORV_ASSERT(index != nullptr, "a forward-rate agreement needs an index");
    return *index;
}

// Strike and forward both use this form with the index's day counter, growing by 1 + rate * t, so
// one can be subtracted from the other directly.
InterestRate simple_rate(const DayCounter& day_counter, Real rate) {
    return InterestRate(day_counter, Compounding::Simple, Frequency::Once, rate);
}

}  // namespace forward_rate_agreement_detail

std::shared_ptr<ForwardRateAgreement> ForwardRateAgreement::with_maturity(std::shared_ptr<const IborIndex> index,
                                                                          Date value_date, Date maturity_date,
                                                                          Position fra_type,
                                                                          Handle<YieldTermStructure> discount_curve,
                                                                          Real strike_forward_rate,
                                                                          Real notional_amount) {
    const IborIndex& ibor = forward_rate_agreement_detail::require_index(index);
    // The date check below uses the adjusted maturity, so one that the convention rolls back onto
    // the value date is refused even if the date passed in was later.
    const Date maturity = ibor.fixing_calendar().adjust(maturity_date, ibor.business_day_convention());
    // Written so that NaN fails too.
    ORV_REQUIRE(notional_amount > 0.0, "notionalAmount must be positive");
    ORV_REQUIRE(value_date < maturity, "valueDate must be earlier than maturityDate");
    ORV_REQUIRE(std::isfinite(strike_forward_rate), "strikeForwardRate must be finite, not {}", strike_forward_rate);
    // discounted on one evaluation date and forecast on another otherwise
    ORV_REQUIRE(share_settings(followed_settings(discount_curve), ibor.settings()), "FRA and discount curve must share settings");
    InterestRate strike = forward_rate_agreement_detail::simple_rate(ibor.day_counter(), strike_forward_rate);
    return std::make_shared<ForwardRateAgreement>(Key(), std::move(index), value_date, maturity, fra_type,
                                                  std::move(discount_curve), std::move(strike), notional_amount,
                                                  false);
}

std::shared_ptr<ForwardRateAgreement> ForwardRateAgreement::make(std::shared_ptr<const IborIndex> index,
                                                                 Date value_date, Position fra_type,
                                                                 Handle<YieldTermStructure> discount_curve,
                                                                 Real strike_forward_rate, Real notional_amount) {
    // The maturity has to be read before index is moved into the call below. The null check is
    // therefore needed here, ahead of the one in with_maturity().
    const Date maturity = forward_rate_agreement_detail::require_index(index).maturity_date(value_date);
    auto fra = with_maturity(std::move(index), value_date, maturity, fra_type, std::move(discount_curve),
                             strike_forward_rate, notional_amount);
    // Setting the flag after construction is early enough, because the first valuation happens
    // only when a result is queried.
    fra->use_indexed_coupon_ = true;
    return fra;
}

// index_ is declared before the members initialised from it, so they can read it once the
// parameter has been moved from; keep that order in the class. Key is private, so outside code
// cannot name it and has to go through the factories and their checks.
ForwardRateAgreement::ForwardRateAgreement(Key, std::shared_ptr<const IborIndex> index, Date value_date,
                                           Date maturity_date, Position fra_type,
                                           Handle<YieldTermStructure> discount_curve, InterestRate strike,
                                           Real notional_amount, bool use_indexed_coupon)
    : index_(std::move(index)),
      settings_(index_->settings()),
      strike_(std::move(strike)),
      day_counter_(index_->day_counter()),
      calendar_(index_->fixing_calendar()),
      discount_curve_(std::move(discount_curve)),
      notional_amount_(notional_amount),
      value_date_(value_date),
      maturity_date_(maturity_date),
      fra_type_(fra_type),
      use_indexed_coupon_(use_indexed_coupon),
      convention_(index_->business_day_convention()) {
    register_with(settings_->observable());
    register_with(*discount_curve_.observable());
    register_with(index_->observable());
}

// Stores nothing itself. Errors from the index or the curve leave through here:
// perform_calculations() lets them pass, while setup_expired() catches a CoreError.
InterestRate ForwardRateAgreement::compute_forward_rate() const {
    if (use_indexed_coupon_) {
        const Real fixing = index_->fixing(index_->fixing_date(value_date_), false);
        return forward_rate_agreement_detail::simple_rate(day_counter_, fixing);
    }
    const std::shared_ptr<YieldTermStructure> curve = index_->forwarding_term_structure().current_link();
    const Real d1 = curve->discount_date(value_date_, false);
    const Real d2 = curve->discount_date(maturity_date_, false);
    const Real tau = day_counter_.year_fraction(value_date_, maturity_date_);
    // Solves 1 + rate * tau = d1 / d2. With d1 = 0.99, d2 = 0.98 and tau = 0.5, the ratio is about
    // 1.0102 and the rate about 0.0204.
    return forward_rate_agreement_detail::simple_rate(day_counter_, (d1 / d2 - 1.0) / tau);
}

void ForwardRateAgreement::perform_calculations() const {
    InterestRate forward = compute_forward_rate();
    const Real f = forward.rate();
    const Real k = strike_.rate();
    const Real tau = forward.day_counter().year_fraction(value_date_, maturity_date_);
    // The notional carries the side's sign: a long position gains when the forward is above the
    // strike, a short one when it is below.
    const Real sign = fra_type_ == Position::Long ? notional_amount_ : -notional_amount_;
    // The interest difference belongs to the end of the period, so dividing by 1 + f * tau brings
    // it back to the value date. Long 1,000,000 with f = 0.03, k = 0.02 and tau = 0.5 gives 5,000
    // / 1.015, about 4,926.11.
    const Real amount = tau * ((f - k) * sign) / (f * tau + 1.0);
    amount_ = amount;
    forward_rate_ = std::move(forward);

    // The handle is examined on each calculation, so a curve linked to an empty handle later takes
    // over from the forwarding curve.
    const Handle<YieldTermStructure>& discounting =
        discount_curve_.is_empty() ? index_->forwarding_term_structure() : discount_curve_;
    // Discounted from the value date, not the maturity, because the amount is already expressed in
    // value-date money.
    const Real npv = amount * discounting.current_link()->discount_date(value_date_, false);

    // Stored as an engine's results are, through the same finiteness check
    // (an overflowing amount makes a non-finite NPV).
    InstrumentResults results;
    results.npv = npv;
    store_results(results);
}

bool ForwardRateAgreement::is_expired() const { return date_has_occurred(value_date_, *settings_); }

void ForwardRateAgreement::setup_expired() const {
    Instrument::setup_expired();
    // A forward that cannot be computed must not stop an expired agreement from reporting its zero
    // NPV. Errors other than CoreError still reach the caller.
    try {
        forward_rate_ = compute_forward_rate();
    } catch (const CoreError&) {
        // Dropping the earlier rate makes forward_rate() try again, so its caller gets the actual
        // error instead of an outdated number.
        forward_rate_.reset();
    }
}

InterestRate ForwardRateAgreement::forward_rate() const {
    calculate();
    if (forward_rate_) return *forward_rate_;
    return compute_forward_rate();
}

Real ForwardRateAgreement::amount() const {
    calculate();
    ORV_REQUIRE(amount_.has_value(), "amount not provided");
    return *amount_;
}

}  // namespace orvane
